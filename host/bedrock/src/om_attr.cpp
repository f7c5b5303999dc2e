// Typed attribute access of the object manager: the check of an attribute
// identifier against its object, scalar values, array elements and runs, array
// lengths, optional attributes, and the writes of references and sub-objects,
// which keep the reference index and ownership current.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_range.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

// Checks that the identifier is bound and belongs to the object's class. Runs
// before anything is logged or written.
inline const AttrDesc& Check(const Object* o, const AttributeId& a) {
    // The order of the tests matters: null object and slot bounds come first, because the lines
    // after them read the object and index `r.attrs`. The identifier's own `classId` is tested
    // only against zero; the class comparison uses the one in the registry's descriptor.
    Registry& r = R();
    if (!o) Raise(kBadObjectError, "Attribute access on a null object");
    if (a.classId == 0 || a.slot >= r.attrs.size()) Raise(kBadAttributeError, "Null or unbound attribute identifier");
    const AttrDesc& d = r.attrs[a.slot];
    if (OA::Flags(const_cast<Object*>(o)) & kOmFlagDeleted) ThrowDeletedObject(o);
    // Inherited attributes pass: an attribute declared by class A is accepted on an object of
    // class B when B is a subclass of A. The equality test comes first and spares the hierarchy
    // lookup for an object of exactly that class.
    if (o->GetClassId() != d.classId && !IsSubClass(o->GetClassId(), d.classId)) {
        Raise(kBadAttributeError, "Attribute %s of class %s is not an attribute of class %s", d.name.c_str(),
              OM_ask_class_name(d.classId), OM_ask_class_name(o->GetClassId()));
    }
    return d;
}

inline bool IsPointerType(std::uint16_t t) {
    return t == kTypeSubObject || t == kTypePointer || t == kTypeTransientData;
}

inline void CheckType(const AttrDesc& d, std::uint16_t type, bool array) {
    // `kTypePointer` acts as a wildcard over the three pointer types, but not the other way round.
    // A sub-object attribute can be read or set through the pointer calls, while a plain pointer
    // attribute accessed as `kTypeSubObject` raises an error.
    bool typeOk = d.type == type || (type == kTypePointer && IsPointerType(d.type));
    if (!typeOk || d.isArray != array) {
        Raise(kAttributeTypeError, "Attribute %s (type %u%s) accessed as type %u%s", d.name.c_str(), d.type,
              d.isArray ? " array" : "", type, array ? " array" : "");
    }
}

inline const unsigned char* ReadCell(const Object* o, const AttrDesc& d) {
    // A mandatory attribute lives inside the object at a fixed offset; an optional one has a
    // separate buffer found through `CellStorage`. Reading an absent optional attribute does not
    // create it, so the result may be a default cell shared by every object and must not be
    // written through.
    if (!d.optional) return reinterpret_cast<const unsigned char*>(o) + d.offset;
    unsigned char* c = CellStorage(const_cast<Object*>(o), d);
    if (c) return c;
    return OptDefaultCell(d);  // absent optional value: its default
}

// Returns the cell for writing and creates an absent optional one. The setters call `LogWrite`
// before this, since creating the cell already changes the object's list of optional values.
inline unsigned char* WriteCell(Object* o, const AttrDesc& d) {
    if (!d.optional) return reinterpret_cast<unsigned char*>(o) + d.offset;
    unsigned char* c = CellStorage(o, d);
    if (c) return c;
    OptList* list = OptListOf(o, true);
    // At least one byte is requested because `malloc(0)` may return null, which would be mistaken
    // for running out of memory. The list takes over the buffer, and `OM_remove_opt_att` later
    // releases it with `std::free`, so it has to come from `malloc`.
    auto* buffer = static_cast<unsigned char*>(std::malloc(d.inlineSize ? d.inlineSize : 1));
    if (!buffer) throw Orvo::Error::OutOfMemory(d.inlineSize);
    // The new cell starts from the same `InitCell` defaults that `ReadCell` shows for an absent
    // value. An index checked against the default cell therefore still fits the cell created here.
    InitCell(d, buffer);
    list->push_back(OptEntry{d.slot, buffer});
    return buffer;
}

inline std::uint32_t LengthOf(const AttrDesc& d, const unsigned char* cell) {
    // A variable-length array carries its current length in its cell; a fixed one takes it from
    // the descriptor, the same for every object.
    return d.vla ? reinterpret_cast<const VarArray*>(cell)->length : d.count;
}

inline void CheckIndex(const AttrDesc& d, const unsigned char* cell, long long index) {
    std::uint32_t n = LengthOf(d, cell);
    // Valid indexes run from 0 to n - 1, so an empty array refuses every index. The length is
    // widened to `long long` so that the comparison stays signed and the error reports the index
    // as the caller gave it.
    if (index < 0 || index >= static_cast<long long>(n)) ThrowIndexOutOfRange(index, 0, n);
}

// Does no bounds check of its own: callers run `CheckIndex` or `CheckRun` first. It also casts
// away const, so a pointer obtained from a read cell must be used for reading only.
inline unsigned char* ElemPtr(const AttrDesc& d, const unsigned char* cell, int index) {
    auto [data, n] = Elements(d, const_cast<unsigned char*>(cell));
    (void)n;
    // The index is widened before the multiplication. Element 300,000,000 of 8 bytes starts at
    // byte 2,400,000,000, which a 32-bit int could not hold.
    return data + std::size_t(index) * d.elemSize;
}

// `T` must have the size of the values stored under `type`, since the copy takes `sizeof(T)` bytes
// and only the type code is checked. The one-line wrappers below fix each pairing.
template <class T>
T AskScalar(const Object* o, const AttributeId& a, std::uint16_t type) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, false);
    T v;
    std::memcpy(&v, ReadCell(o, d), sizeof(T));
    return v;
}

template <class T>
T AskElem(const Object* o, const AttributeId& a, std::uint16_t type, int index) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, true);
    const unsigned char* cell = ReadCell(o, d);
    CheckIndex(d, cell, index);
    T v;
    std::memcpy(&v, ElemPtr(d, cell, index), sizeof(T));
    return v;
}

// Meant for plain values only: it overwrites the bytes without freeing a string, updating the
// reference index or changing an owner. Strings, tags and pointers have setters of their own for
// that reason.
template <class T>
void SetScalar(Object* o, const AttributeId& a, std::uint16_t type, T value) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, false);
    // Logging comes after both checks, so a refused call leaves no trace, and before `WriteCell`,
    // so that the object is logged in its old state.
    LogWrite(o);
    std::memcpy(WriteCell(o, d), &value, sizeof(T));
}

template <class T>
void SetElem(Object* o, const AttributeId& a, std::uint16_t type, int index, T value) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, true);
    CheckIndex(d, ReadCell(o, d), index);
    // Where the attribute allows it, only the changed bytes are logged instead of the whole
    // object. Setting element 3 of an array of doubles logs 8 bytes at offset 24 of the array
    // data.
    if (RunLoggable(d))
        LogRunWrite(o, d, std::size_t(index) * d.elemSize, sizeof(T));
    else
        LogWrite(o);
    std::memcpy(ElemPtr(d, WriteCell(o, d), index), &value, sizeof(T));
}

// A string value's own copy in C memory (null for null), made before anything is
// logged or written so that running out of memory changes nothing.
char* CopyString(const char* v) {
    if (!v) return nullptr;
    const std::size_t size = std::strlen(v) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (!copy) throw Orvo::Error::OutOfMemory(size);
    std::memcpy(copy, v, size);
    return copy;
}

// A reference must name a live object (or be null or the tombstone).
void CheckTagValue(const AttrDesc& d, tag_t value) {
    // Tags of attributes that are not references are stored unchecked, whatever their value.
    if (!d.IsReference() || value == NULL_TAG || value == kTombstoneTag) return;
    if (!TAG_ask_pointer_of_tag(value)) ThrowDeletedTagError(value, "Orvo::OM::Object");
}

// Stores a tag element, keeping the reference index.
void StoreTag(Object* o, const AttrDesc& d, tag_t* elem, tag_t value) {
    // Storing the value already held skips the index, so it is neither removed nor added again.
    // Otherwise the old entry must go before `elem` is overwritten, as the element is the only
    // place the old tag can be read from. Null tags are passed to both index calls without being
    // filtered out.
    if (d.IsReference() && *elem != value) {
        RemoveReference(*elem, o, d.slot);
        AddReference(value, o, d.slot);
    }
    *elem = value;
}

// Used by `CheckSubObjectValue` to decide whether the walk up the owner chain can be skipped. A
// true result only costs that walk, whereas a false one for an object that does own something
// could let a cycle through.
bool OwnsAnything(Object* o) {
    const ClassDesc& c = Cls(o->GetClassId());
    if (!c.hasSubObjects) return false;
    bool owns = false;
    ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
        if (owns || d.type != kTypeSubObject) return;
        auto [data, n] = Elements(d, cell);
        // A pointer in a sub-object cell is not proof of ownership, because `SetPointerElem` can
        // also store a top object held by reference. `OwnedBy` tells the two apart.
        for (std::uint32_t i = 0; i < n && !owns; ++i) owns = OwnedBy(reinterpret_cast<Object**>(data)[i], o);
    });
    // All ones in `optHolderSlot` means that the class has no holder, and it must be ruled out
    // before it is used as an index. A holder that exists counts as owned without looking at what
    // it contains.
    if (c.optHolderSlot != 0xFFFFFFFFu) {
        owns = owns ||
               *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) + R().attrs[c.optHolderSlot].offset);
    }
    return owns;
}

// Checks that a sub-object may be given to `o` in place of `current`.
void CheckSubObjectValue(Object* o, Object* sub, Object* current) {
    // Clearing the element and storing the same sub-object again are both allowed. The second must
    // be let through here, because a sub-object already in place has an owner and would fail the
    // test further down.
    if (!sub || sub == current) return;
    if (OA::Flags(sub) & kOmFlagDeleted) ThrowDeletedObject(sub);
    const ClassDesc& c = Cls(sub->GetClassId());
    if (!(c.flags & kClassSubObject) && !IsSubClass(sub->GetClassId(), SubObjectClassId)) {
        Raise(kBadValueError, "Object of class %s is not a sub-object", c.name.c_str());
    }
    // This also refuses a sub-object that `o` itself owns through another element or attribute, so
    // an owned sub-object sits in one place at a time. To move it, clear the old element first.
    if (OA::Owner(sub)) Raise(kBadValueError, "Sub-object of class %s already has an owner", c.name.c_str());
    // `sub` heads a tree of its own; `o` would close a cycle only by lying in it,
    // which needs `sub` to own something (a new sub-object owns nothing: chains
    // built from the top down are checked in constant time per link).
    if (o == sub) Raise(kBadValueError, "Sub-object cannot own its own owner");
    if (!OwnsAnything(sub)) return;
    // `sub` has no owner at this point, so it can only be above `o` as the root of its tree. If S
    // owns A and A owns `o`, the walk goes `o`, A, S and stops with an error when S is offered to
    // `o`.
    for (Object* p = o; p; p = OA::Owner(p)) {
        if (p == sub) Raise(kBadValueError, "Sub-object cannot own its own owner");
    }
}

// Stores a sub-object element: the old one loses its owner (a held top object
// has none to lose), the new one gains it.
void StoreSubObject(Object* o, Object** elem, Object* sub) {
    Object* old = *elem;
    if (old == sub) return;
    // The displaced sub-object is only detached, not deleted. Callers that want it gone, such as
    // the array and optional removals, must note that it was owned before calling this, because
    // afterwards `OwnedBy` no longer says so.
    if (OwnedBy(old, o)) {
        LogWrite(old);
        OA::SetOwner(old, nullptr);
    }
    if (sub) {
        LogWrite(sub);
        // An object that gains an owner leaves its group. The move is logged while the group is
        // still set, then the object is unlinked, and only then is the group field cleared.
        if (OA::Group(sub)) {
            LogGroupMove(sub);
            GroupUnlink(sub);
            OA::SetGroup(sub, 0);
        }
        OA::SetOwner(sub, o);
    }
    *elem = sub;
}

void SetPointerElem(Object* o, const AttrDesc& d, unsigned char* readCell, int index, void* value, bool array) {
    auto* held = static_cast<Object*>(value);
    // Three cases follow: a top object held without ownership, a sub-object or null that goes
    // through the ownership rules, and a plain pointer stored as it is. An attribute flagged
    // `kAttOwnedSubObject` never takes the first; its value must pass `CheckSubObjectValue`.
    if (d.type == kTypeSubObject && held && !(d.flags & kAttOwnedSubObject) && !IsSubObjectClass(held->GetClassId())) {
        // A top object given to an attribute that need not own: held by reference.
        if (OA::Flags(held) & kOmFlagDeleted) ThrowDeletedObject(held);
        LogWrite(o);
        unsigned char* cell = WriteCell(o, d);
        // Storing null first detaches a sub-object that `o` owned in this element. Writing the new
        // pointer directly over it would leave the old one naming an owner that no longer holds
        // it.
        StoreSubObject(o, reinterpret_cast<Object**>(array ? ElemPtr(d, cell, index) : cell), nullptr);
        *reinterpret_cast<Object**>(array ? ElemPtr(d, cell, index) : cell) = held;
    } else if (d.type == kTypeSubObject) {
        // The current value is read through `readCell`, before `WriteCell` can create an absent
        // optional cell, so that the check finishes before anything is logged or changed.
        Object* current = array ? *reinterpret_cast<Object**>(ElemPtr(d, readCell, index))
                                : *reinterpret_cast<Object* const*>(readCell);
        CheckSubObjectValue(o, static_cast<Object*>(value), current);
        LogWrite(o);
        unsigned char* cell = WriteCell(o, d);
        StoreSubObject(o, reinterpret_cast<Object**>(array ? ElemPtr(d, cell, index) : cell),
                       static_cast<Object*>(value));
    } else {
        LogWrite(o);
        // Plain and transient pointers carry no ownership here: the old value is overwritten
        // without being freed.
        unsigned char* cell = WriteCell(o, d);
        *reinterpret_cast<void**>(array ? ElemPtr(d, cell, index) : cell) = value;
    }
}

// An element leaving its array: a string is freed, a reference leaves the index,
// an owned sub-object is detached and listed for deletion once the array is done.
void ReleaseElement(Object* o, const AttrDesc& d, unsigned char* e, std::vector<Object*>& dropped) {
    if (d.type == kTypeString) FreeElementOutOfLine(d, e);
    if (d.IsReference()) RemoveReference(*reinterpret_cast<tag_t*>(e), o, d.slot);
    if (d.type == kTypeSubObject) {
        Object* sub = *reinterpret_cast<Object**>(e);
        // Ownership has to be recorded before `StoreSubObject` clears the owner. A top object held
        // by reference is not listed, so it leaves the array but is not deleted.
        if (OwnedBy(sub, o)) dropped.push_back(sub);
        StoreSubObject(o, reinterpret_cast<Object**>(e), nullptr);
    }
}

// An empty run is valid anywhere from 0 up to and including the length. With 5 elements, first 5
// and count 0 pass, while first 3 and count 4 reach 7 and are reported as index 6. The sum is
// formed in `long long` so that two large ints cannot overflow.
void CheckRun(const AttrDesc& d, const unsigned char* cell, int first, int count) {
    std::uint32_t n = LengthOf(d, cell);
    if (first < 0) ThrowIndexOutOfRange(first, 0, n);
    if (count < 0 || static_cast<long long>(first) + count > n)
        ThrowIndexOutOfRange(static_cast<long long>(first) + count - 1, 0, n);
}

}  // namespace

namespace Orvo::OM {
const unsigned char* OptDefaultCell(const AttrDesc& d) {
    // One default cell is built per attribute slot on first use and kept. The returned pointer
    // stays valid as the cache grows, since rehashing an `unordered_map` does not move its
    // elements and moving a vector hands over its buffer.
    static std::unordered_map<std::uint32_t, std::vector<unsigned char>> cache;
    auto it = cache.find(d.slot);
    if (it == cache.end()) {
        std::vector<unsigned char> cell(d.inlineSize ? d.inlineSize : 1);
        InitCell(d, cell.data());  // a default string stays allocated for the session
        it = cache.emplace(d.slot, std::move(cell)).first;
    }
    return it->second.data();
}
}  // namespace Orvo::OM

// ---- Scalars ------------------------------------------------------------------------

bool OM_ask_logical(const Object* o, const AttributeId& a) { return AskScalar<Logical>(o, a, kTypeLogical); }
short OM_ask_short(const Object* o, const AttributeId& a) { return AskScalar<short>(o, a, kTypeShort); }
int OM_ask_int(const Object* o, const AttributeId& a) { return AskScalar<int>(o, a, kTypeInt); }
double OM_ask_real(const Object* o, const AttributeId& a) { return AskScalar<double>(o, a, kTypeDouble); }
double OM_ask_double(const Object* o, const AttributeId& a) { return AskScalar<double>(o, a, kTypeDouble); }
char OM_ask_char(const Object* o, const AttributeId& a) { return AskScalar<char>(o, a, kTypeChar); }
tag_t OM_ask_tag(const Object* o, const AttributeId& a) { return AskScalar<tag_t>(o, a, kTypeTag); }
// Returns the stored pointer, not a copy. The caller must not free it, and setting the attribute
// again frees the text it points to.
const char* OM_ask_string(const Object* o, const AttributeId& a) { return AskScalar<String>(o, a, kTypeString); }
// Also answers for sub-object and transient data attributes, since `CheckType` lets `kTypePointer`
// stand for them.
void* OM_ask_pointer(const Object* o, const AttributeId& a) { return AskScalar<void*>(o, a, kTypePointer); }

Object* OM_ask_subobject(const Object* o, const AttributeId& a) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeSubObject, false);
    return *reinterpret_cast<Object* const*>(ReadCell(o, d));
}

void OM_set_logical(Object* o, const AttributeId& a, bool v) { SetScalar<Logical>(o, a, kTypeLogical, v); }
void OM_set_short(Object* o, const AttributeId& a, short v) { SetScalar<short>(o, a, kTypeShort, v); }
void OM_set_int(Object* o, const AttributeId& a, int v) { SetScalar<int>(o, a, kTypeInt, v); }
void OM_set_real(Object* o, const AttributeId& a, double v) { SetScalar<double>(o, a, kTypeDouble, v); }
void OM_set_double(Object* o, const AttributeId& a, double v) { SetScalar<double>(o, a, kTypeDouble, v); }
void OM_set_char(Object* o, const AttributeId& a, char v) { SetScalar<char>(o, a, kTypeChar, v); }

void OM_set_tag(Object* o, const AttributeId& a, tag_t v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeTag, false);
    // A dead reference is refused before logging, so the old tag and its index entry stay as they
    // were.
    CheckTagValue(d, v);
    LogWrite(o);
    StoreTag(o, d, reinterpret_cast<tag_t*>(WriteCell(o, d)), v);
}

void OM_set_string(Object* o, const AttributeId& a, const char* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeString, false);
    // Copying before the old text is freed also makes it possible to pass the attribute's own
    // current string back in.
    char* copy = CopyString(v);
    LogWrite(o);
    String* s = reinterpret_cast<String*>(WriteCell(o, d));
    std::free(*s);
    *s = copy;
}

void OM_set_pointer(Object* o, const AttributeId& a, void* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypePointer, false);
    // A sub-object attribute may arrive here as well, so the value goes through `SetPointerElem`
    // to keep ownership right. The index 0 is not used when `array` is false.
    SetPointerElem(o, d, const_cast<unsigned char*>(ReadCell(o, d)), 0, v, false);
}

void OM_set_subobject(Object* o, const AttributeId& a, Object* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeSubObject, false);
    SetPointerElem(o, d, const_cast<unsigned char*>(ReadCell(o, d)), 0, v, false);
}

// ---- Elements ------------------------------------------------------------------------

bool OM_ask_logical_elem(const Object* o, const AttributeId& a, int i) {
    return AskElem<Logical>(o, a, kTypeLogical, i);
}
short OM_ask_short_elem(const Object* o, const AttributeId& a, int i) { return AskElem<short>(o, a, kTypeShort, i); }
int OM_ask_int_elem(const Object* o, const AttributeId& a, int i) { return AskElem<int>(o, a, kTypeInt, i); }
double OM_ask_real_elem(const Object* o, const AttributeId& a, int i) { return AskElem<double>(o, a, kTypeDouble, i); }
char OM_ask_char_elem(const Object* o, const AttributeId& a, int i) { return AskElem<char>(o, a, kTypeChar, i); }
tag_t OM_ask_tag_elem(const Object* o, const AttributeId& a, int i) { return AskElem<tag_t>(o, a, kTypeTag, i); }
const char* OM_ask_string_elem(const Object* o, const AttributeId& a, int i) {
    return AskElem<String>(o, a, kTypeString, i);
}
void* OM_ask_pointer_elem(const Object* o, const AttributeId& a, int i) {
    return AskElem<void*>(o, a, kTypePointer, i);
}

void OM_set_logical_elem(Object* o, const AttributeId& a, int i, bool v) { SetElem<Logical>(o, a, kTypeLogical, i, v); }
void OM_set_short_elem(Object* o, const AttributeId& a, int i, short v) { SetElem<short>(o, a, kTypeShort, i, v); }
void OM_set_int_elem(Object* o, const AttributeId& a, int i, int v) { SetElem<int>(o, a, kTypeInt, i, v); }
void OM_set_real_elem(Object* o, const AttributeId& a, int i, double v) { SetElem<double>(o, a, kTypeDouble, i, v); }
void OM_set_char_elem(Object* o, const AttributeId& a, int i, char v) { SetElem<char>(o, a, kTypeChar, i, v); }

void OM_set_tag_elem(Object* o, const AttributeId& a, int i, tag_t v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeTag, true);
    // The index is checked against the read cell, which for an absent optional array is the
    // default one, so a bad index does not cause a cell to be created.
    CheckIndex(d, ReadCell(o, d), i);
    CheckTagValue(d, v);
    LogWrite(o);
    StoreTag(o, d, reinterpret_cast<tag_t*>(ElemPtr(d, WriteCell(o, d), i)), v);
}

void OM_set_string_elem(Object* o, const AttributeId& a, int i, const char* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeString, true);
    CheckIndex(d, ReadCell(o, d), i);
    char* copy = CopyString(v);
    LogWrite(o);
    String* s = reinterpret_cast<String*>(ElemPtr(d, WriteCell(o, d), i));
    // Each element owns its text separately, so only this element's old string is released.
    std::free(*s);
    *s = copy;
}

void OM_set_pointer_elem(Object* o, const AttributeId& a, int i, void* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypePointer, true);
    unsigned char* cell = const_cast<unsigned char*>(ReadCell(o, d));
    CheckIndex(d, cell, i);
    SetPointerElem(o, d, cell, i, v, true);
}

// ---- Runs ------------------------------------------------------------------------------

namespace {
template <class T>
void AskRun(const Object* o, const AttributeId& a, std::uint16_t type, int first, int count, T* out) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, true);
    const unsigned char* cell = ReadCell(o, d);
    CheckRun(d, cell, first, count);
    // An empty run skips the copy, so `out` may be null then, and an empty array's data pointer is
    // not touched.
    if (count) std::memcpy(out, ElemPtr(d, cell, first), std::size_t(count) * sizeof(T));
}
template <class T>
void SetRun(Object* o, const AttributeId& a, std::uint16_t type, int first, int count, const T* in) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, true);
    CheckRun(d, ReadCell(o, d), first, count);
    // The bounds of an empty run are still checked, but nothing is logged and an absent optional
    // array is not created.
    if (!count) return;
    if (RunLoggable(d))
        LogRunWrite(o, d, std::size_t(first) * d.elemSize, std::size_t(count) * sizeof(T));
    else
        LogWrite(o);
    std::memcpy(ElemPtr(d, WriteCell(o, d), first), in, std::size_t(count) * sizeof(T));
}
}  // namespace

void OM_ask_reals(const Object* o, const AttributeId& a, int first, int count, double* v) {
    AskRun(o, a, kTypeDouble, first, count, v);
}
void OM_set_reals(Object* o, const AttributeId& a, int first, int count, const double* v) {
    SetRun(o, a, kTypeDouble, first, count, v);
}
void OM_ask_ints(const Object* o, const AttributeId& a, int first, int count, int* v) {
    AskRun(o, a, kTypeInt, first, count, v);
}
void OM_set_ints(Object* o, const AttributeId& a, int first, int count, const int* v) {
    SetRun(o, a, kTypeInt, first, count, v);
}
void OM_ask_chars(const Object* o, const AttributeId& a, int first, int count, char* v) {
    AskRun(o, a, kTypeChar, first, count, v);
}
void OM_set_chars(Object* o, const AttributeId& a, int first, int count, const char* v) {
    SetRun(o, a, kTypeChar, first, count, v);
}
void OM_ask_tags(const Object* o, const AttributeId& a, int first, int count, tag_t* v) {
    AskRun(o, a, kTypeTag, first, count, v);
}

void OM_set_tags(Object* o, const AttributeId& a, int first, int count, const tag_t* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeTag, true);
    CheckRun(d, ReadCell(o, d), first, count);
    // All values are checked before the first is stored, so one dead reference in the middle of
    // the run leaves the whole array unchanged.
    for (int i = 0; i < count; ++i) CheckTagValue(d, v[i]);
    if (!count) return;
    LogWrite(o);
    auto* elems = reinterpret_cast<tag_t*>(ElemPtr(d, WriteCell(o, d), first));
    // Elements are stored one at a time, not with a single copy, because each changed tag needs
    // its own update of the reference index.
    for (int i = 0; i < count; ++i) StoreTag(o, d, elems + i, v[i]);
}

// ---- Array length ------------------------------------------------------------------------

int OM_ask_array_length(const Object* o, const AttributeId& a) {
    const AttrDesc& d = Check(o, a);
    if (!d.isArray) Raise(kAttributeTypeError, "Attribute %s is not an array", d.name.c_str());
    return static_cast<int>(LengthOf(d, ReadCell(o, d)));
}

// Sets the length and, with a positive hint larger than the present capacity, reserves room as
// well. A smaller hint is ignored, so this call does not use it to give memory back.
void OM_vset_array_length(Object* o, const AttributeId& a, int length, int capacityHint) {
    const AttrDesc& d = Check(o, a);
    if (!d.vla) Raise(kAttributeTypeError, "Attribute %s is not a variable-length array", d.name.c_str());
    if (length < 0) ThrowIndexOutOfRange(length, 0, -1);
    const auto* current = reinterpret_cast<const VarArray*>(ReadCell(o, d));
    std::uint32_t n = static_cast<std::uint32_t>(length);
    if (n == current->length && capacityHint <= 0) return;
    LogWrite(o);
    auto* v = reinterpret_cast<VarArray*>(WriteCell(o, d));
    std::vector<Object*> dropped;
    // Runs only when the array gets shorter. Going from 5 to 3 releases elements 3 and 4, while
    // `v->length` still holds the old length as the loop's end.
    for (std::uint32_t i = n; i < v->length; ++i)
        ReleaseElement(o, d, static_cast<unsigned char*>(v->data) + std::size_t(i) * d.elemSize, dropped);
    if (n > v->length) {
        ResizeVla(d, v, n);
    } else {
        v->length = n;
    }
    if (capacityHint > 0 && static_cast<std::uint32_t>(capacityHint) > v->capacity) {
        // `ResizeVla` sets the length as well, which the growing branch above relies on. Here only
        // the capacity should change, so the length is saved and put back: length 3 with hint 10
        // stays at 3.
        std::uint32_t len = v->length;
        ResizeVla(d, v, static_cast<std::uint32_t>(capacityHint));
        v->length = len;
    }
    // Deletion waits until the array has its final length and storage, so the deleted objects are
    // no longer reachable through it.
    for (Object* sub : dropped) OM_delete_object(sub);
}

void OM_set_array_length(Object* o, const AttributeId& a, int length) { OM_vset_array_length(o, a, length, 0); }

// Elements [first, first + count) leave; the tail moves down over them. Removed
// strings are freed, removed references leave the reference index and removed
// owned sub-objects are deleted, as a shortened array's would be; the elements
// that move keep theirs, since references and owners are kept per attribute.
void OM_remove_elems(Object* o, const AttributeId& a, int first, int count) {
    const AttrDesc& d = Check(o, a);
    if (!d.vla) Raise(kAttributeTypeError, "Attribute %s is not a variable-length array", d.name.c_str());
    CheckRun(d, ReadCell(o, d), first, count);
    if (count == 0) return;
    LogWrite(o);
    auto* v = reinterpret_cast<VarArray*>(WriteCell(o, d));
    auto* data = static_cast<unsigned char*>(v->data);
    std::vector<Object*> dropped;
    // The leaving elements must be released before the tail moves, since the move overwrites their
    // strings, tags and pointers.
    for (int i = first; i < first + count; ++i) ReleaseElement(o, d, data + std::size_t(i) * d.elemSize, dropped);
    // With 5 elements, first 1 and count 2, the tail is 5 - 1 - 2 = 2: elements 3 and 4 move to 1
    // and 2, places 3 and 4 are zeroed and the length becomes 3.
    const std::size_t tail = std::size_t(v->length) - std::size_t(first) - std::size_t(count);
    // Source and destination overlap when the tail is longer than the gap, which `memmove` allows
    // and `memcpy` does not.
    std::memmove(data + std::size_t(first) * d.elemSize, data + std::size_t(first + count) * d.elemSize,
                 tail * d.elemSize);
    // The vacated places still hold bitwise copies of moved elements. Zeroing them keeps a string
    // pointer from appearing twice in the storage.
    std::memset(data + (std::size_t(first) + tail) * d.elemSize, 0, std::size_t(count) * d.elemSize);
    v->length -= static_cast<std::uint32_t>(count);
    for (Object* sub : dropped) OM_delete_object(sub);
}

// ---- Optional attributes -------------------------------------------------------------------

bool OM_is_opt_att_present(const Object* o, const AttributeId& a) {
    const AttrDesc& d = Check(o, a);
    // A mandatory attribute counts as present. For an optional one the answer depends on whether a
    // cell exists, not on its value, so one explicitly set to its default is present too.
    if (!d.optional) return true;
    return CellStorage(const_cast<Object*>(o), d) != nullptr;
}

// Once the cell is gone, reads return the attribute's default again. Removing an absent value does
// nothing and logs nothing.
void OM_remove_opt_att(Object* o, const AttributeId& a) {
    const AttrDesc& d = Check(o, a);
    if (!d.optional) Raise(kAttributeTypeError, "Attribute %s is not optional", d.name.c_str());
    if (!CellStorage(o, d)) return;
    LogWrite(o);
    OptList* list = OptListOf(o, false);
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->slot != d.slot) continue;
        // The index entries must go while the tags can still be read, before the buffer is freed.
        if (d.IsReference()) {
            auto [data, n] = Elements(d, it->buffer);
            for (std::uint32_t i = 0; i < n; ++i) RemoveReference(reinterpret_cast<tag_t*>(data)[i], o, d.slot);
        }
        if (d.type == kTypeSubObject) {
            auto [data, n] = Elements(d, it->buffer);
            for (std::uint32_t i = 0; i < n; ++i) {
                Object* sub = reinterpret_cast<Object**>(data)[i];
                // Read before `StoreSubObject` clears the owner. Only owned sub-objects are
                // deleted; a top object held by reference survives.
                const bool owned = OwnedBy(sub, o);
                StoreSubObject(o, reinterpret_cast<Object**>(data) + i, nullptr);
                if (owned) OM_delete_object(sub);
            }
        }
        // Memory the cell points to goes first, because its pointers are in the buffer freed on
        // the next line.
        FreeCellOutOfLine(d, it->buffer);
        std::free(it->buffer);
        list->erase(it);
        // Erasing invalidates the iterator, so the loop has to end here.
        break;
    }
}

// ---- Referenced setters ------------------------------------------------------------------------

namespace Orvo::OM {

void SetReferencedObject(Object* object, const AttributeId& attribute, tag_t value) {
    OM_set_tag(object, attribute, value);
}

void SetReferencedObject(Object* object, const AttributeId& attribute, Object* value) {
    // Checked before the object is turned into its tag, so a deleted object is reported as such. A
    // null object becomes `NULL_TAG` and clears the reference.
    if (value && (OA::Flags(value) & kOmFlagDeleted)) ThrowDeletedObject(value);
    OM_set_tag(object, attribute, value ? OA::Tag(value) : NULL_TAG);
}

void SetReferencedSubObject(Object* object, const AttributeId& attribute, Object* subObject) {
    OM_set_subobject(object, attribute, subObject);
}

void PointerVla::SetSubObjectPointerValue(Object* object, const AttributeId& attribute, int index, Object* subObject) {
    const AttrDesc& d = Check(object, attribute);
    // `OM_set_pointer_elem` accepts every pointer type, so this stricter test is what keeps the
    // call to sub-object arrays.
    CheckType(d, kTypeSubObject, true);
    OM_set_pointer_elem(object, attribute, index, subObject);
}

void TagVla::SetTwoWayTagValue(Object* object, const AttributeId& attribute, int index, tag_t value) {
    OM_set_tag_elem(object, attribute, index, value);
}

}  // namespace Orvo::OM

namespace Orvo::OM {

bool CheckAttributeValue(const Object* object, const AttributeId& attribute, long long value) {
    const AttrDesc& d = Check(object, attribute);
    // Both limits are included: with a range of 0 to 10, the value 10 passes and 11 does not. An
    // attribute without a range accepts every value. Nothing is stored or raised for a value
    // outside it; the caller acts on the result.
    return !d.hasRange || (value >= d.rangeLow && value <= d.rangeHigh);
}

void ThrowAttributeOutOfRange(const Object* object, const AttributeId& attribute, long long value) {
    // The value is not compared with the range again, so the caller must already have found it
    // outside. A bad object or identifier raises its own error here first.
    const AttrDesc& d = Check(object, attribute);
    Raise(kBadValueError, "Value %lld of attribute %s is outside %lld to %lld", value, d.name.c_str(), d.rangeLow,
          d.rangeHigh);
}

void ThrowNonFiniteValue(const Object* object, const AttributeId& attribute, double value) {
    const AttrDesc& d = Check(object, attribute);
    Raise(kBadValueError, "Value %g of attribute %s is not finite", value, d.name.c_str());
}

}  // namespace Orvo::OM
