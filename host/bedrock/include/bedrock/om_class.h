// Object-manager classes: tags, the base object classes, attribute identifiers,
// the attribute table entry and the class registrant that makes a class known.
#pragma once

#include <cstddef>
#include <cstdint>

using tag_t = std::uint32_t;
inline constexpr tag_t NULL_TAG = 0;

namespace Orvo {
class UString;
}

namespace Orvo::OM {

class Object;

// Error codes of the object manager (texts registered with the error decoder).
inline constexpr int kErrorBase = 910000;
inline constexpr int kDeletedTagError = 910001;        // the tag's object no longer exists
inline constexpr int kBadObjectError = 910002;         // object of the wrong class
inline constexpr int kIndexOutOfRangeError = 910003;   // array index outside its bounds
inline constexpr int kUnknownClassError = 910004;      // class id or name not registered
inline constexpr int kBadAttributeError = 910005;      // null, unbound or foreign attribute id
inline constexpr int kAttributeTypeError = 910006;     // typed access of another type
inline constexpr int kRegistrationError = 910007;      // inconsistent class registration
inline constexpr int kBadValueError = 910008;          // value not acceptable for the attribute
inline constexpr int kUndoMarkError = 910009;          // unknown undo mark
inline constexpr int kFileIoError = 910020;            // the part file cannot be read or written
inline constexpr int kFileCorruptError = 910021;       // truncated file or checksum mismatch
inline constexpr int kFileNewerSchemaError = 910022;   // stored by a newer schema version
inline constexpr int kFileUnknownClassError = 910023;  // stored class not registered
inline constexpr int kFileAttributeError = 910024;     // stored attribute number/type mismatch
inline constexpr int kGroupError = 910025;             // bad root object group
inline constexpr int kDeleteRefusedError = 910026;     // an object that refers to it refuses the deletion

// Class flags.
inline constexpr unsigned kClassAbstract = 0x1;
inline constexpr unsigned kClassSubObject = 0x200;
inline constexpr unsigned kClassTransient = 0x1000;

// Attribute type codes.
enum AttributeType : std::uint16_t {
    kTypeLogical = 0,
    kTypeShort = 2,
    kTypeInt = 3,
    kTypeSubObject = 4,
    kTypeDouble = 6,
    kTypeChar = 7,
    kTypeTag = 9,
    kTypeString = 13,
    kTypePointer = 15,
    kTypeTransientData = 16,  // held like a transient pointer
};

// Attribute flag bits the object manager interprets.
inline constexpr std::uint32_t kAttTransient = 0x1;
inline constexpr std::uint32_t kAttVariableArray = 0x200;
inline constexpr std::uint32_t kAttReference = 0x4000;
inline constexpr std::uint32_t kAttOwnedSubObject = 0x10000;
// Lets an allow-delete handler grant the deletion of the referent while the
// reference stays; it never carries the referrer's own deletion on to the referent.
inline constexpr std::uint32_t kAttDeleteReferent = 0x400000;

inline constexpr std::uint16_t kVariableLength = 0xFFFF;
inline constexpr std::uint32_t kOptionalFieldOffset = 0xFFFFFFFFu;

// Object-manager flags of an object (GetOmFlags).
inline constexpr unsigned kOmFlagLogged = 0x4;    // already logged in the current undo mark
inline constexpr unsigned kOmFlagDeleted = 0x8;   // deleted, kept for undo
inline constexpr unsigned kOmFlagLoading = 0x20;  // being filled by the loader

// Whether an object is logged in the current undo mark is not a bit of its own:
// the upper bits of its flag word hold the undo stamp it was logged with, and it
// is logged when that stamp is at least the current mark's (g_undoStampFloor;
// above every stamp while no mark is set). Setting, discarding or rolling back a
// mark thus touches no object. Bit 31 is the object manager's transient marking.
inline constexpr unsigned kOmStampMask = 0x7FFFFF00u;
inline constexpr unsigned kOmStampStep = 0x100u;
inline constexpr unsigned kOmNoUndoMark = 0xFFFFFFFFu;
// Flag bits that only the object manager reads (not answered by GetOmFlags).
inline constexpr unsigned kOmPrivateFlags = kOmStampMask | 0x10u;
extern unsigned g_undoStampFloor;

// In-object storage of the attribute types. Generated classes declare their
// attribute fields with these types; the table gives each field's offset.
using Logical = bool;  // type 0
using String = char*;  // type 13, owned by the object manager
struct VarArray {      // any type with element count 0xFFFF
    void* data;
    std::uint32_t length;
    std::uint32_t capacity;
};
// Fixed arrays are inline: n elements of the element type. Owned sub-objects
// (type 4) are held as Object*, transient pointers as void*.

// Identifies one attribute. Null until registration binds it; then it names the
// declaring class, the object manager's slot of the attribute and the field offset,
// so a typed access finds the storage without a lookup.
struct AttributeId {
    std::uint32_t classId = 0;
    std::uint32_t slot = 0xFFFFFFFFu;
    std::uint32_t offset = 0xFFFFFFFFu;

    bool IsNull() const noexcept { return classId == 0; }
    bool operator==(const AttributeId&) const = default;
};
static_assert(sizeof(AttributeId) == 12);

// One entry of a unit property: the first word is the unit code.
struct UnitEntry {
    std::uint32_t code;  // 0x889 length, 0x888 unitless
    std::uint32_t reserved0;
    std::uint64_t reserved1;
    std::uint64_t reserved2;
};
static_assert(sizeof(UnitEntry) == 24);
struct UnitProperty {
    std::int64_t count;
    const UnitEntry* entries;
};

// One attribute's description in a class's attribute table (112 bytes).
struct ClassAttributeStruct {
    int* classIdVariable;                 // 0
    AttributeId* attributeId;             // 8
    const char* name;                     // 16
    const std::int32_t* dimensions;       // 24
    const void* defaultValue;             // 32
    const char* const* targetClassNames;  // 40
    void* reserved48;                     // 48: an int attribute's range, std::int32_t[2] (om_range.h), or null
    const UnitProperty* unitProperty;     // 56
    void* reserved64;                     // 64
    AttributeId nullId;                   // 72
    std::uint32_t number;                 // 84
    std::uint32_t legacyFieldCode;        // 88
    std::uint32_t fieldOffset;            // 92
    std::uint32_t flags;                  // 96
    std::uint32_t reserved100;            // 100
    std::uint16_t type;                   // 104
    std::uint16_t elementCount;           // 106
    std::uint16_t defaultKind;            // 108
    std::uint16_t targetCount;            // 110
};
static_assert(sizeof(ClassAttributeStruct) == 112);
static_assert(offsetof(ClassAttributeStruct, attributeId) == 8);
static_assert(offsetof(ClassAttributeStruct, name) == 16);
static_assert(offsetof(ClassAttributeStruct, dimensions) == 24);
static_assert(offsetof(ClassAttributeStruct, defaultValue) == 32);
static_assert(offsetof(ClassAttributeStruct, targetClassNames) == 40);
static_assert(offsetof(ClassAttributeStruct, unitProperty) == 56);
static_assert(offsetof(ClassAttributeStruct, nullId) == 72);
static_assert(offsetof(ClassAttributeStruct, number) == 84);
static_assert(offsetof(ClassAttributeStruct, legacyFieldCode) == 88);
static_assert(offsetof(ClassAttributeStruct, fieldOffset) == 92);
static_assert(offsetof(ClassAttributeStruct, flags) == 96);
static_assert(offsetof(ClassAttributeStruct, type) == 104);
static_assert(offsetof(ClassAttributeStruct, elementCount) == 106);
static_assert(offsetof(ClassAttributeStruct, defaultKind) == 108);
static_assert(offsetof(ClassAttributeStruct, targetCount) == 110);

// One row of a class's attribute table with the fields the object manager reads;
// the others zero (a null attribute identifier where one is due).
inline ClassAttributeStruct AttributeRow(int* classIdVariable, AttributeId* id, const char* name, std::uint32_t number,
                                         std::uint32_t fieldOffset, std::uint16_t type, std::uint16_t elementCount = 0,
                                         std::uint32_t flags = 0, const void* defaultValue = nullptr) {
    ClassAttributeStruct row{};
    row.classIdVariable = classIdVariable;
    row.attributeId = id;
    row.name = name;
    row.defaultValue = defaultValue;
    row.nullId = AttributeId{};
    row.number = number;
    row.fieldOffset = fieldOffset;
    row.flags = flags;
    row.type = type;
    row.elementCount = elementCount;
    return row;
}

// Callbacks of a registration.
using CreateCallback = Object* (*)(void* memory, int classId, void* omData);
using SizeCallback = std::size_t (*)(void* object);
using AllocationCallback = void* (*)(std::size_t bytes);
using DestructionCallback = void (*)(Object* object);

// Makes a class known to the object manager. Construction registers the class:
// the class id variable is filled and every attribute identifier of the table is
// bound. The superclass may register later; it is linked when it arrives.
class ClassRegistrant {
public:
    ClassRegistrant(const char* className, unsigned formerNameCount, const char* const* formerNames,
                    int* classIdVariable, unsigned classNumber, unsigned classFlags, unsigned attributeCount,
                    ClassAttributeStruct* attributes, const char* superclassName, const char* schemaName,
                    unsigned schemaNameCount, const char* const* schemaNames, unsigned schemaVersion,
                    CreateCallback create, SizeCallback size, AllocationCallback allocate, DestructionCallback destroy);
    ~ClassRegistrant();
    ClassRegistrant(const ClassRegistrant&) = delete;
    ClassRegistrant& operator=(const ClassRegistrant&) = delete;

    int ClassId() const noexcept { return m_classId; }
    // The bound identifier of an attribute of this class (inherited ones included);
    // a null identifier when there is none of that name.
    AttributeId Name2AttributeId(const char* attributeName) const;

    // Ends a registrant built in Orvo::Memory::CppMemory: runs its destructor and
    // gives the memory back. The class stays known for the rest of the session.
    static void Destroy(ClassRegistrant* registrant);

    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void* memory);

private:
    int m_classId;
};

// Kinds of change that the objects referring to a changed object are told of.
// Bits outside the minor mask are major: the object's own data changed.
class ChangedFlags {
public:
    static constexpr std::uint32_t kData = 0x20000;            // values or geometry changed
    static constexpr std::uint32_t kUserAttributes = 0x40000;  // user attributes (names and the like) only
    static constexpr std::uint32_t kMinorMask = kUserAttributes;

    constexpr ChangedFlags() = default;
    constexpr explicit ChangedFlags(std::uint32_t bits) : m_bits(bits) {}
    constexpr std::uint32_t Bits() const { return m_bits; }
    constexpr bool Has(std::uint32_t bits) const { return (m_bits & bits) != 0; }
    constexpr bool HasAnyMajorFlags() const { return (m_bits & ~kMinorMask) != 0; }

private:
    std::uint32_t m_bits = 0;
};

// What the referrers of a resolved reference are told: how the object now
// referred to compares with the one the reference was made to.
struct ReferenceChangeData {
    enum Type : int {
        kNone = 0,
        kChanged = 1,          // the object differs from the state stored with the reference
        kResolvedNoState = 2,  // resolved without a stored state to compare: treated as changed
        kUnchanged = 3,        // the object matches the stored state
    };
    Type type = kNone;
    Object* object = nullptr;  // the object the reference resolved to
};

// A referrer's answer to a resolved reference.
enum class ReferenceResolvedResult { DoNotLog, LogToUpdate };

class ReferenceId;
class ReferenceState;
class ReferenceStateSignature;

// Base of every managed object. Objects are created only by the object manager,
// which allocates their memory, runs the class's create callback and owns them.
class Object {
public:
    static int& ThisClassId;
    int GetClassId() const noexcept { return m_classId; }
    unsigned GetOmFlags() const noexcept {
        return (m_omFlags & ~kOmPrivateFlags) | ((m_omFlags & kOmStampMask) >= g_undoStampFloor ? kOmFlagLogged : 0u);
    }
    bool IsOfClass(int classId) const noexcept;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Reference caches (om_refcache.h): how a reference to this object is found
    // again where its tag means nothing (an object of a transient part), and a
    // record of its state to tell later whether it changed. The base offers no
    // reference id and no default signature (null), records an empty state and
    // finds any state unchanged.
    virtual ReferenceId* CreateRefId();
    virtual ReferenceStateSignature* AskDefaultRefStateSignature();
    virtual ReferenceState* CreateRefState(const ReferenceStateSignature* signature);
    virtual ReferenceChangeData::Type CompareRefState(const ReferenceState* stored,
                                                      const ReferenceStateSignature* signature);

protected:
    Object(int classId, void* omData);
    virtual ~Object();

private:
    friend struct ObjectAccess;
    int m_classId;
    unsigned m_omFlags;
    tag_t m_tag;
    std::uint32_t m_group;  // root object group of a top object, 0 for none
    // Root object group member list, linked by tag: 4 bytes a link, and an
    // exchange of tags exchanges the two objects' places with their links.
    struct GroupLinks {
        tag_t prev;
        tag_t next;
    };
    // A member of a root object group is a top object, which has no owner, and a
    // sub-object is in no group: the two share these bytes. While m_group is set
    // they hold the group links (kept, zero, while a deleted member waits for
    // undo), otherwise the owner of a sub-object (null for a top object).
    union {
        Object* m_owner;
        GroupLinks m_links;
    };
};
static_assert(sizeof(Object) == 32, "the header every object of the object manager carries");
static_assert(alignof(Object) == 8);

class MethodicObject;

}  // namespace Orvo::OM

// What becomes of a reference whose object is deleted; the object manager starts
// from OM_deleted_ref_keep and applies the referrer's answer.
enum OM_deleted_ref_action_t : int {
    OM_deleted_ref_keep = 0,             // the reference keeps the tag, which now names a deleted object
    OM_deleted_ref_handled = 1,          // the referrer has rewritten the reference itself
    OM_deleted_ref_tombstone = 2,        // the object manager writes the tombstone tag into it
    OM_deleted_ref_clear = 3,            // the object manager writes the null tag into it
    OM_deleted_ref_delete_referrer = 4,  // the referring top object is deleted as well
};

// Records of a transfer of objects between parts (copy and import). The part
// library makes transfers of entities and defines the transfer record
// (docu/xfer.h); the traversal record is declared so that the hooks have their
// signatures.
struct OM_xfer_data_s;
struct TRAV_data_s;
struct OM_check_control_s;

namespace Orvo {
class OM_ip_resolve_rule;
}

// How a reference to an unloaded stub may be resolved (bedrock/om_resolve_rule.h):
// by the kind of rule of the stub's part (OM_STUBREF_RULE_*), or, when `ip_rule`
// is set, along the instance path that rule holds.
struct OM_stubref_resolve_rule_s {
    int kind = 0;
    Orvo::OM_ip_resolve_rule* ip_rule = nullptr;
};
inline constexpr int OM_STUBREF_RULE_SAME_FILE = 0;     // only the part of the file the stub was saved from
inline constexpr int OM_STUBREF_RULE_ANY_REVISION = 1;  // any loaded revision of that part

namespace Orvo::OM {

// Result of an object's update operation: 0 nothing was brought up to date, 1 the
// object is up to date.
enum UpdateResult : int { kUpdateResultNone = 0, kUpdateResultDone = 1 };

// Objects with operations the object manager calls on their life-cycle events.
// Reference hooks are called on the top object of the referring object, with the
// referring (sub-)object as `referrer`; a top object whose references lie in a
// sub-object passes the call on to it.
class MethodicObject : public Object {
public:
    static int& ThisClassId;

    // Deletion of `referent`, to which `referrer` refers through `attribute`, as
    // part of deleting `referrer`: whether the deletion carries on to the referent.
    // The object manager starts from false (no reference flag carries a deletion
    // on); the base leaves the answer.
    virtual void traverse_on_delete(MethodicObject* referrer, const AttributeId& attribute, MethodicObject* referent,
                                    bool* traverse);
    // Deletion of `referent` while `referrer` stays and refers to it through
    // `attribute`: whether it may be deleted. The object manager starts from true
    // and refuses the whole deletion on a false answer; the base leaves it.
    virtual void allow_delete(MethodicObject* referrer, const AttributeId& attribute, MethodicObject* referent,
                              bool* allow);
    // Before the object is transferred: the base brings nothing else along.
    virtual void prepare_for_xfer(TRAV_data_s* traversal, OM_xfer_data_s* transfer);
    // After the object was transferred from `source`: the base has nothing to fix.
    virtual void fixup_xfered_object(MethodicObject* source, OM_xfer_data_s* transfer);
    // Whether the object may be transferred to another part; `answer` (in/out) is
    // 0 not transferable, 1 transferable as it is, 2 transferable with a fix-up of
    // its own after the copy (fixup_xfered_object). The base leaves the answer.
    virtual void is_xferable(int* answer);
    // A reference of `referrer` through `attribute` came to name a live object;
    // `result` says whether the referrer wants to be logged for update. The
    // object manager starts from DoNotLog; the base leaves it.
    virtual void OnReferenceResolved(MethodicObject* referrer, const AttributeId& attribute,
                                     const ReferenceChangeData& change, ReferenceResolvedResult* result);
    // `changed`, to which `referrer` refers through `attribute`, changed as
    // `flags` say; `logged` (in/out, false to start) says whether the referrer's
    // top object must be updated. The base leaves it.
    virtual void notify_on_update(MethodicObject* referrer, const AttributeId& attribute, MethodicObject* changed,
                                  ChangedFlags flags, bool* logged);
    // `deleted`, to which `referrer` refers through `attribute`, is being deleted
    // while the referrer stays; `action` (in/out) says what becomes of the
    // reference. The base leaves it.
    virtual void on_reference_deleted(MethodicObject* referrer, const AttributeId& attribute, MethodicObject* deleted,
                                      OM_deleted_ref_action_t* action);
    // The object is about to be logged for deletion at the end of the update:
    // false keeps it out of the log. The base answers true.
    virtual bool on_logged_to_delete();
    // Called back for each further dependent of a changed object, with a reason
    // value and the caller's data; true stops the listing.
    using MoreDependentsFn = bool (*)(MethodicObject* dependent, int reason, void* data);
    // The object changed as `flags` say: names, through `add`, the objects beyond
    // its referrers that depend on it (the update takes them in). The base names
    // none.
    virtual void ask_more_dependents(ChangedFlags flags, MoreDependentsFn add, void* data);
    // Adds what the object shows below itself in the part navigator to the
    // navigator node; the base shows nothing.
    virtual void get_navigator_substructure(Object* navigator);
    // The object that the journal identifier `sid` names relative to this one (a
    // part answers its entities by their identifiers); null when none. The base
    // names nothing.
    virtual MethodicObject* GetObjectOfSid(const UString& sid);
    // Called before the object (and its owned sub-objects) are deleted.
    virtual void cascade_destroy() {}
    // Called on every object of a group being loaded, once all the group's values
    // are read and before any of its objects joins the session: an exception
    // refuses the file and nothing of it is loaded. For data whose soundness the
    // file format cannot judge. The base accepts.
    virtual void verify_load() {}
    // Called on every object of a group after the group has been loaded.
    virtual void cascade_post_load() {}

protected:
    MethodicObject(int classId, void* omData) : Object(classId, omData) {}
    ~MethodicObject() override = default;
};

class StorableObject : public MethodicObject {
public:
    static int& ThisClassId;
protected:
    StorableObject(int classId, void* omData) : MethodicObject(classId, omData) {}
    ~StorableObject() override = default;
};

// Top objects: the members of root object groups.
class TaggedObject : public StorableObject {
public:
    static int& ThisClassId;
    tag_t ask_tag() const noexcept;
    // Initialises a new top object in the context of `context`: it joins the root
    // object group (part) of the context's top object, or no group for a null
    // context or one outside any group.
    void init_object(Object* context);
protected:
    TaggedObject(int classId, void* omData) : StorableObject(classId, omData) {}
    ~TaggedObject() override = default;
};

class VersionedObject : public TaggedObject {
public:
    static int& ThisClassId;
    // Reports what is wrong with the object to the check under way
    // (bedrock/om_check.h: OM_check_message, OM_set_check_status). The base finds
    // nothing wrong.
    virtual void check_validity(OM_check_control_s* control);
    // The rule by which the reference at `index` of `attribute` to the unloaded
    // stub may resolve. The base: only the part of the stub's own file.
    virtual OM_stubref_resolve_rule_s ask_stubref_resolve_rule(const AttributeId& attribute, int index, tag_t stub);
protected:
    VersionedObject(int classId, void* omData) : TaggedObject(classId, omData) {}
    ~VersionedObject() override = default;
};

// Objects owned by another object through an owned sub-object attribute; they are
// deleted with their owner.
class SubObject : public MethodicObject {
public:
    static int& ThisClassId;
protected:
    SubObject(int classId, void* omData) : MethodicObject(classId, omData) {}
    ~SubObject() override = default;
};

// Holder of the optional attribute values of one object (attribute om_opt_att_values).
class OptAttValue : public SubObject {
public:
    static int& ThisClassId;
protected:
    OptAttValue(int classId, void* omData) : SubObject(classId, omData) {}
    ~OptAttValue() override;
private:
    friend struct ObjectAccess;
    void* m_values = nullptr;  // object manager's list of present optional values
};

// Class ids of the built-in classes.
extern int ObjectClassId;
extern int MethodicObjectClassId;
extern int StorableObjectClassId;
extern int TaggedObjectClassId;
extern int VersionedObjectClassId;
extern int SubObjectClassId;
extern int OptAttValueClassId;
extern int SetClassId;
extern int AutoSetClassId;
extern int StubClassId;  // unloaded stubs: objects referred to but not loaded

bool IsSubClass(int classId, int superClassId);

// Creates an object of a registered, concrete class. memoryType 1 is the object
// manager's own memory; placement must be null.
struct ObjectFactory {
    static Object* CreateObject(int classId, int memoryType, void* placement);
};

}  // namespace Orvo::OM

// Field offset of an attribute member, for attribute tables.
#define OM_FIELD_OFFSET(Class, member)                                                                  \
    ([]() -> std::uint32_t {                                                                            \
        _Pragma("GCC diagnostic push")                                                                  \
            _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return static_cast<std::uint32_t>( \
                offsetof(Class, member));                                                               \
        _Pragma("GCC diagnostic pop")                                                                   \
    }())

// Declares that objects stored under an old schema and class name load as a new
// class. This library passes no attribute mappings (0, null).
void OM_declare_class_moved(const char* oldSchema, unsigned oldSchemaVersion, const char* oldClassName,
                            const char* newSchema, unsigned newSchemaVersion, const char* newClassName,
                            unsigned attributeMappingCount, const void* attributeMappings);

const char* OM_ask_class_name(int classId);
// The class id of a qualified or former class name, 0 when none is registered.
int OM_lookup_class(const char* name);
bool OM_IsSubClass(int classId, int superClassId);
int OM_ask_superclass(int classId);
unsigned OM_ask_class_number(int classId);
unsigned OM_ask_class_flags(int classId);
const char* OM_ask_attribute_name(const Orvo::OM::AttributeId& attribute);
// The type code of an attribute (AttributeType).
unsigned OM_ask_attribute_type(const Orvo::OM::AttributeId& attribute);
// The attribute of the class (its own or inherited) that mirrors the classic record
// field `code` (the legacy field code of its table entry); null when none does.
Orvo::OM::AttributeId OM_ask_attribute_of_legacy_field(int classId, unsigned code);
