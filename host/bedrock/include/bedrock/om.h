// The object manager: objects and tags, typed attribute access through bound
// attribute identifiers, owned sub-objects, references, sets, tag maps and root
// object groups. Undo marks are in om_undo.h, part files in om_persist.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/om_class.h"

// ---- Objects and tags -------------------------------------------------------

// Creates an object of a registered concrete class; its attributes take their defaults.
Orvo::OM::Object* OM_create_object(int classId);
// Deletes an object: its owned sub-objects and the referents of its
// delete-with-referrer tag attributes go with it. Logged for undo.
void OM_delete_object(Orvo::OM::Object* object);
void OM_delete_object_of_tag(tag_t tag);
// Exchanges the tags of two live top objects of one root object group (or of no
// group): each answers to the other's former tag from then on, so references,
// set members and tag map entries, which hold tags, reach the other object,
// while the values the two objects hold (their own tag attributes included) stay
// as they are. Each also takes the other's place in the group's order. Logged
// for undo. Raises, changing nothing, for a null or the same object, deleted
// objects, sub-objects, unloaded stubs and objects of different groups.
void OM_exchange_tags(Orvo::OM::Object* a, Orvo::OM::Object* b);

tag_t OM_ask_object_tag(const Orvo::OM::Object* object);
// The object of a live tag; null for 0, a deleted or an unknown tag.
Orvo::OM::Object* TAG_ask_pointer_of_tag(tag_t tag);
// True when the tag names a live object that is not an unloaded stub.
bool TAG_ask_tag_loaded(tag_t tag);
// True when the object is a stub standing for an object that is not loaded.
bool OM_is_stub(const Orvo::OM::Object* object);
// The registered class of the object a stub stands for; 0 when that class is not
// registered or the object is no stub.
int OM_ask_stub_class(const Orvo::OM::Object* object);
// The tag that stands for deleted objects; it names no object.
tag_t OM_ask_tombstone_tag();
// The identifier of an object within the files of the session, for hashes of
// objects that refer to others: the tag itself, since part files renumber their
// objects when they load.
tag_t TAG_ask_sub_file_id_of_tag(tag_t tag);
// Number of live objects (stubs included).
std::size_t OM_ask_object_count();

// Owner of a sub-object (null for a top object) and the top object above it.
Orvo::OM::Object* OM_ask_subobject_owner(const Orvo::OM::Object* object);
Orvo::OM::Object* OM_ask_top_object(const Orvo::OM::Object* object);

// Readable names for messages: class and tag ("Test::Thing 42"; a dead tag reads
// "deleted object 42"). The text lives in a small rotating buffer and stays valid
// for the next seven calls.
const char* OM_ask_debug_object_name(const Orvo::OM::Object* object);
const char* OM_ask_debug_object_name_of_tag(tag_t tag);
// Writes the object's class, tag, owner and attribute values to the host log.
void OM_error_print_object(const Orvo::OM::Object* object);

// ---- Class checks -----------------------------------------------------------

// Return their input when it is of the class or a subclass; otherwise raise the
// bad-object error (the deleted-tag error for a dead tag). Null passes.
Orvo::OM::Object* OM_check_ptr_class(const char* file, int line, Orvo::OM::Object* object, int classId);
tag_t OM_check_tag_class(const char* file, int line, tag_t tag, int classId);

namespace Orvo::OM {

[[noreturn]] void ThrowDeletedTagError(tag_t tag, const char* className);
[[noreturn]] void ThrowBadObjectError(tag_t tag, const char* className);
[[noreturn]] void ThrowIndexOutOfRange(long long index, long long low, long long high);

bool TagToPointerCheckingOn();

// Class-verifying conversion of a tag: 0 gives null; a dead tag raises the
// deleted-tag error, an object of another class the bad-object error.
template <class T>
T* TagToPointer(tag_t tag) {
    if (tag == NULL_TAG) return nullptr;
    if (TagToPointerCheckingOn()) OM_check_tag_class(__FILE__, __LINE__, tag, T::ThisClassId);
    Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object) ThrowDeletedTagError(tag, OM_ask_class_name(T::ThisClassId));
    if (!IsSubClass(object->GetClassId(), T::ThisClassId)) ThrowBadObjectError(tag, OM_ask_class_name(T::ThisClassId));
    return static_cast<T*>(object);
}

// The same where an absent object is accepted.
template <class T>
T* TagToPointerOrNull(tag_t tag) {
    return tag == NULL_TAG ? nullptr : TagToPointer<T>(tag);
}

}  // namespace Orvo::OM

// ---- Typed attributes -------------------------------------------------------
// Every read and write checks that the attribute belongs to the object's class
// and has the type asked for; a write is logged for undo once per mark. A failed
// check raises and leaves the object unchanged and nothing logged.

using Orvo::OM::AttributeId;

bool OM_ask_logical(const Orvo::OM::Object* object, const AttributeId& attribute);
short OM_ask_short(const Orvo::OM::Object* object, const AttributeId& attribute);
int OM_ask_int(const Orvo::OM::Object* object, const AttributeId& attribute);
double OM_ask_real(const Orvo::OM::Object* object, const AttributeId& attribute);
double OM_ask_double(const Orvo::OM::Object* object, const AttributeId& attribute);
char OM_ask_char(const Orvo::OM::Object* object, const AttributeId& attribute);
tag_t OM_ask_tag(const Orvo::OM::Object* object, const AttributeId& attribute);
// The stored string (owned by the object manager), null when unset.
const char* OM_ask_string(const Orvo::OM::Object* object, const AttributeId& attribute);
// Transient pointer attributes, and owned sub-object attributes (the sub-object).
void* OM_ask_pointer(const Orvo::OM::Object* object, const AttributeId& attribute);
Orvo::OM::Object* OM_ask_subobject(const Orvo::OM::Object* object, const AttributeId& attribute);

void OM_set_logical(Orvo::OM::Object* object, const AttributeId& attribute, bool value);
void OM_set_short(Orvo::OM::Object* object, const AttributeId& attribute, short value);
void OM_set_int(Orvo::OM::Object* object, const AttributeId& attribute, int value);
void OM_set_real(Orvo::OM::Object* object, const AttributeId& attribute, double value);
void OM_set_double(Orvo::OM::Object* object, const AttributeId& attribute, double value);
void OM_set_char(Orvo::OM::Object* object, const AttributeId& attribute, char value);
// Tag attributes; a reference attribute records the reference.
void OM_set_tag(Orvo::OM::Object* object, const AttributeId& attribute, tag_t value);
// Copies the string; null clears it.
void OM_set_string(Orvo::OM::Object* object, const AttributeId& attribute, const char* value);
// Transient pointer attributes; on an owned sub-object attribute the value must be
// a sub-object (or null), and the object becomes its owner. A sub-object attribute
// without the owned flag (kAttOwnedSubObject) may instead hold a live top object,
// which it only refers to: deleting, copying or saving the holder leaves that
// object alone (a saved holder keeps it when its group saves the object too), and
// whoever made the object deletes it after the holders let go of it.
void OM_set_pointer(Orvo::OM::Object* object, const AttributeId& attribute, void* value);
void OM_set_subobject(Orvo::OM::Object* object, const AttributeId& attribute, Orvo::OM::Object* value);

// Element access of fixed and variable arrays.
bool OM_ask_logical_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
short OM_ask_short_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
int OM_ask_int_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
double OM_ask_real_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
char OM_ask_char_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
tag_t OM_ask_tag_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
const char* OM_ask_string_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
void* OM_ask_pointer_elem(const Orvo::OM::Object* object, const AttributeId& attribute, int index);
void OM_set_logical_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, bool value);
void OM_set_short_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, short value);
void OM_set_int_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, int value);
void OM_set_real_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, double value);
void OM_set_char_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, char value);
void OM_set_tag_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, tag_t value);
void OM_set_string_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, const char* value);
void OM_set_pointer_elem(Orvo::OM::Object* object, const AttributeId& attribute, int index, void* value);

// Runs of elements [first, first + count).
void OM_ask_reals(const Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, double* values);
void OM_set_reals(Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, const double* values);
void OM_ask_ints(const Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, int* values);
void OM_set_ints(Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, const int* values);
void OM_ask_chars(const Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, char* values);
void OM_set_chars(Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, const char* values);
void OM_ask_tags(const Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, tag_t* values);
void OM_set_tags(Orvo::OM::Object* object, const AttributeId& attribute, int first, int count, const tag_t* values);

// Length of an array: the fixed count, or the current length of a variable array.
int OM_ask_array_length(const Orvo::OM::Object* object, const AttributeId& attribute);
// Sets the length of a variable array: new elements are zero (null), removed
// owned sub-objects are deleted.
void OM_set_array_length(Orvo::OM::Object* object, const AttributeId& attribute, int length);
// The same with a capacity hint for later growth (0: none).
void OM_vset_array_length(Orvo::OM::Object* object, const AttributeId& attribute, int length, int capacityHint);
// Removes `count` elements of a variable array from index `first` on; the later
// elements move down. Removed owned sub-objects are deleted and removed references
// dropped. A run outside the array raises the index error and changes nothing.
void OM_remove_elems(Orvo::OM::Object* object, const AttributeId& attribute, int first, int count);

// Optional attributes: absent until first written; an absent one reads as its default.
bool OM_is_opt_att_present(const Orvo::OM::Object* object, const AttributeId& attribute);
void OM_remove_opt_att(Orvo::OM::Object* object, const AttributeId& attribute);

// ---- References ---------------------------------------------------------------

// Objects that refer to the object through a reference attribute (one entry per
// referring object, in the order the references were made); attribute null means
// any. The array is the caller's to SM_free. Returns the count.
int OM_ask_referencing_objects(const Orvo::OM::Object* object, const AttributeId* attribute,
                               Orvo::OM::Object*** objects);
// Top objects (owners of the referring sub-objects) of the class or a subclass.
int OM_ask_referencing_top_objects(const Orvo::OM::Object* object, int classId, Orvo::OM::Object*** objects);
// The same into a caller's vector (cleared first), for callers that ask often.
int OM_ask_referencing_top_objects(const Orvo::OM::Object* object, int classId,
                                   std::vector<Orvo::OM::Object*>& objects);
int OM_count_referencing_top_objects(const Orvo::OM::Object* object, int classId);

// One reference to an object: the referring object and its reference attribute.
struct OM_reference_s {
    Orvo::OM::Object* referrer;
    Orvo::OM::AttributeId attribute;
};
// The references made to the object, one per attribute element that names it, in
// the order they were made, into a caller's vector (cleared first). Returns the count.
int OM_ask_references(const Orvo::OM::Object* object, std::vector<OM_reference_s>& references);
// The same for the object of a tag, found in the reference index alone: a caller
// going through many objects learns which have referrers without touching them.
int OM_ask_references_to_tag(tag_t tag, std::vector<OM_reference_s>& references);
// How many references are made to the object of a tag (one per attribute element
// that names it), from the reference index alone, listing none.
int OM_count_references_to_tag(tag_t tag);

namespace Orvo::OM {

void OM__log(Object* object);

void SetReferencedObject(Object* object, const AttributeId& attribute, tag_t value);
void SetReferencedObject(Object* object, const AttributeId& attribute, Object* value);
void SetReferencedSubObject(Object* object, const AttributeId& attribute, Object* subObject);

struct PointerVla {
    // Stores an owned sub-object at an index of a variable sub-object array.
    static void SetSubObjectPointerValue(Object* object, const AttributeId& attribute, int index, Object* subObject);
};
struct TagVla {
    static void SetTwoWayTagValue(Object* object, const AttributeId& attribute, int index, tag_t value);
};

// Stores element `index` of a variable array through `setElem`, which writes that
// element by the attribute's own typed call. An index equal to the length appends:
// the array grows by one first, and a write that raises shrinks it back, so a
// refused value leaves the array as it was. Beyond the length there is no element
// to set: that, and a negative index, raise the index error and change nothing.
template <class SetElem>
void SetOrAppendElem(Object* object, const AttributeId& attribute, int index, SetElem&& setElem) {
    const int length = OM_ask_array_length(object, attribute);
    if (index < 0 || index > length) ThrowIndexOutOfRange(index, 0, -1);
    if (index < length) {
        setElem();
        return;
    }
    OM_set_array_length(object, attribute, length + 1);
    try {
        setElem();
    } catch (...) {
        OM_set_array_length(object, attribute, length);
        throw;
    }
}

// ---- Sets -------------------------------------------------------------------

// A set of tags (members in insertion order), usable as a set of objects. A set is
// a sub-object: it can be held by an owned sub-object attribute.
class Set : public SubObject {
public:
    static int& ThisClassId;
    bool Insert(tag_t tag);  // false when already a member
    bool Remove(tag_t tag);  // false when not a member
    bool Contains(tag_t tag) const;
    int Size() const;
    tag_t Member(int index) const;

protected:
    Set(int classId, void* omData) : SubObject(classId, omData) {}
    ~Set() override = default;

private:
    friend struct ObjectAccess;
    VarArray m_members;
};

// A set of tags that the object holding it owns (through an owned sub-object
// attribute): it goes with its owner.
class AutoSet : public Set {
public:
    static int& ThisClassId;

protected:
    AutoSet(int classId, void* omData) : Set(classId, omData) {}
    ~AutoSet() override = default;
};

}  // namespace Orvo::OM

using Orvo::OM::OM__log;

Orvo::OM::Set* OM_create_set();
Orvo::OM::Set* OM_create_tag_set();
Orvo::OM::AutoSet* OM_create_auto_set();
bool OM_insert_into_auto_set(Orvo::OM::AutoSet* set, tag_t tag);
bool OM_insert_into_set(Orvo::OM::Set* set, Orvo::OM::Object* object);
bool OM_insert_into_tag_set(Orvo::OM::Set* set, tag_t tag);
bool OM_remove_from_set(Orvo::OM::Set* set, tag_t tag);
bool OM_is_in_set(const Orvo::OM::Set* set, tag_t tag);
int OM_ask_set_size(const Orvo::OM::Set* set);
// Members as tags (caller frees with SM_free); returns the count.
int OM_ask_set_members(const Orvo::OM::Set* set, tag_t** members);


// ---- UTF-8 string objects ----------------------------------------------------------
// A text as a sub-object of class Orvo::OM::Utf8String, for owned sub-object
// attributes that hold a text: the holder keeps a new string object when its text
// changes and deletes the one it held.

namespace Orvo::OM {
extern int Utf8StringClassId;
}
// A new string object holding a copy of the text (null reads as "").
Orvo::OM::Object* OM_create_utf8_string(const char* text);
// Its text, never null; raises for an object that is no string object.
const char* OM_ask_utf8_string_text(const Orvo::OM::Object* string);
// Deletes a string object (null accepted); raises for any other object.
void OM__delete_utf8_string(Orvo::OM::Object* string);

// ---- Tag maps -----------------------------------------------------------------

namespace Orvo {
// Map from tag to tag (parent replacement, copies). Plain memory, not an object.
class OM_tag_map {
public:
    OM_tag_map();
    ~OM_tag_map();
    OM_tag_map(const OM_tag_map&) = delete;
    OM_tag_map& operator=(const OM_tag_map&) = delete;
    void Insert(tag_t from, tag_t to);
    tag_t Lookup(tag_t from) const;  // 0 when absent
    // The lowest tag mapped to `to`; 0 when none is. A walk of the map.
    tag_t KeyOf(tag_t to) const;
    std::size_t Size() const;
private:
    struct Impl;
    Impl* m_impl;
};
}  // namespace Orvo
using Orvo::OM_tag_map;

OM_tag_map* OM_create_tag_map();
void OM_delete_tag_map(OM_tag_map* map);
void OM_insert_into_tag_map(OM_tag_map* map, tag_t from, tag_t to);
tag_t OM_lookup_in_tag_map(const OM_tag_map* map, tag_t from);

// ---- User names and versions ------------------------------------------------------

namespace Orvo::OM {
// The name a user gave an object. Names belong to the objects of root object
// groups (parts): each group keeps them in a table object of its own, saved and
// loaded with it; a name leaves with its object and follows its tag.
struct UserObjectName {
    // The object's user name, "" for none (and for a null object).
    static std::string Get(const Object* object);
    // Gives the object a name; null or "" removes it. Logged for undo. Raises
    // kGroupError for a name given to an object outside any group.
    static void Set(Object* object, const char* name);
};
// The same as UserObjectName::Get.
std::string GetUserObjectName(const Object* object);
}  // namespace Orvo::OM

// Major version of object data: the part-file format whose data an object stands
// at. The loader reads only the current format and converts nothing, so every live
// object, made in this session or loaded, stands at the current one.
inline constexpr unsigned OM_MAJOR_VERSION = 1;
// The major version of an object's data: 0 for an unloaded stub, whose data are
// not here. Raises for a null or deleted object.
unsigned OM_ask_major_version(const Orvo::OM::Object* object);
// The same for the root object of a group (OM_ask_root_object); raises for a tag
// of no live object.
unsigned OM_ask_root_object_version(tag_t root);

// ---- Root object groups ----------------------------------------------------------
// A root object group holds the top objects of one part. Owned sub-objects belong
// to the group of their top object.

using OM_rog_t = std::uint32_t;

// Creates a group of a unique name; raises when the name is taken.
OM_rog_t OM_create_root_object_group(const char* name);
// Deletes the group and every object in it.
void OM_delete_root_object_group(OM_rog_t group);
OM_rog_t TAG_ask_group_of_name(const char* name);  // 0 when none
const char* OM_ask_root_object_group_name(OM_rog_t group);
// Puts a top object (not a sub-object) into a group, taking it out of its former one.
void OM_add_to_root_object_group(OM_rog_t group, Orvo::OM::Object* object);
void OM_remove_from_root_object_group(Orvo::OM::Object* object);
OM_rog_t OM_ask_root_object_group(const Orvo::OM::Object* object);
int OM_ask_root_object_group_size(OM_rog_t group);
// Iteration in insertion order: pass 0 to get the first member; 0 ends.
tag_t OM_cycle_root_object_group(OM_rog_t group, tag_t previous);
// Members as tags in insertion order (caller frees with SM_free); returns the count.
int OM_ask_root_object_group_members(OM_rog_t group, tag_t** members);
// The group's root object (its first designated object, such as the part), or 0.
void OM_set_root_object(OM_rog_t group, tag_t object);
tag_t OM_ask_root_object(OM_rog_t group);
