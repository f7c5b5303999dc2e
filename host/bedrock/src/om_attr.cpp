// Typed attribute access, owned sub-objects, references, deletion, sets, tag maps
// and root object groups of the object manager.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

[[noreturn]] void DeletedObject(const Object* o) {
    ThrowDeletedTagError(OA::Tag(const_cast<Object*>(o)), OM_ask_class_name(o->GetClassId()));
}

// Checks that the identifier is bound and belongs to the object's class. Runs
// before anything is logged or written.
inline const AttrDesc& Check(const Object* o, const AttributeId& a) {
    Registry& r = R();
    if (!o) Raise(kBadObjectError, "Attribute access on a null object");
    if (a.classId == 0 || a.slot >= r.attrs.size()) Raise(kBadAttributeError, "Null or unbound attribute identifier");
    const AttrDesc& d = r.attrs[a.slot];
    if (OA::Flags(const_cast<Object*>(o)) & kOmFlagDeleted) DeletedObject(o);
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
    bool typeOk = d.type == type || (type == kTypePointer && IsPointerType(d.type));
    if (!typeOk || d.isArray != array) {
        Raise(kAttributeTypeError, "Attribute %s (type %u%s) accessed as type %u%s", d.name.c_str(), d.type,
              d.isArray ? " array" : "", type, array ? " array" : "");
    }
}

inline const unsigned char* ReadCell(const Object* o, const AttrDesc& d) {
    if (!d.optional) return reinterpret_cast<const unsigned char*>(o) + d.offset;
    unsigned char* c = CellStorage(const_cast<Object*>(o), d);
    if (c) return c;
    return OptDefaultCell(d);  // absent optional value: its default
}

inline void LogWrite(Object* o) {
    if (!(OA::Flags(o) & kOmFlagLoading) && !LoggedInMark(o)) OM__log(o);
}

inline unsigned char* WriteCell(Object* o, const AttrDesc& d) {
    if (!d.optional) return reinterpret_cast<unsigned char*>(o) + d.offset;
    unsigned char* c = CellStorage(o, d);
    if (c) return c;
    OptList* list = OptListOf(o, true);
    auto* buffer = static_cast<unsigned char*>(std::malloc(d.inlineSize ? d.inlineSize : 1));
    if (!buffer) throw Orvo::Error::OutOfMemory(d.inlineSize);
    InitCell(d, buffer);
    list->push_back(OptEntry{d.slot, buffer});
    return buffer;
}

inline std::uint32_t LengthOf(const AttrDesc& d, const unsigned char* cell) {
    return d.vla ? reinterpret_cast<const VarArray*>(cell)->length : d.count;
}

inline void CheckIndex(const AttrDesc& d, const unsigned char* cell, long long index) {
    std::uint32_t n = LengthOf(d, cell);
    if (index < 0 || index >= static_cast<long long>(n)) ThrowIndexOutOfRange(index, 0, n);
}

inline unsigned char* ElemPtr(const AttrDesc& d, const unsigned char* cell, int index) {
    auto [data, n] = Elements(d, const_cast<unsigned char*>(cell));
    (void)n;
    return data + std::size_t(index) * d.elemSize;
}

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

template <class T>
void SetScalar(Object* o, const AttributeId& a, std::uint16_t type, T value) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, false);
    LogWrite(o);
    std::memcpy(WriteCell(o, d), &value, sizeof(T));
}

template <class T>
void SetElem(Object* o, const AttributeId& a, std::uint16_t type, int index, T value) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, true);
    CheckIndex(d, ReadCell(o, d), index);
    LogWrite(o);
    std::memcpy(ElemPtr(d, WriteCell(o, d), index), &value, sizeof(T));
}

// A reference must name a live object (or be null or the tombstone).
void CheckTagValue(const AttrDesc& d, tag_t value) {
    if (!d.IsReference() || value == NULL_TAG || value == kTombstoneTag) return;
    if (!TAG_ask_pointer_of_tag(value)) ThrowDeletedTagError(value, "Orvo::OM::Object");
}

// Stores a tag element, keeping the reference index.
void StoreTag(Object* o, const AttrDesc& d, tag_t* elem, tag_t value) {
    if (d.IsReference() && *elem != value) {
        RemoveReference(*elem, o, d.slot);
        AddReference(value, o, d.slot);
    }
    *elem = value;
}

bool OwnsAnything(Object* o) {
    const ClassDesc& c = Cls(o->GetClassId());
    if (!c.hasSubObjects) return false;
    bool owns = false;
    ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
        if (owns || d.type != kTypeSubObject) return;
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n && !owns; ++i) owns = OwnedBy(reinterpret_cast<Object**>(data)[i], o);
    });
    if (c.optHolderSlot != 0xFFFFFFFFu) {
        owns = owns ||
               *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) + R().attrs[c.optHolderSlot].offset);
    }
    return owns;
}

// Checks that a sub-object may be given to `o` in place of `current`.
void CheckSubObjectValue(Object* o, Object* sub, Object* current) {
    if (!sub || sub == current) return;
    if (OA::Flags(sub) & kOmFlagDeleted) DeletedObject(sub);
    const ClassDesc& c = Cls(sub->GetClassId());
    if (!(c.flags & kClassSubObject) && !IsSubClass(sub->GetClassId(), SubObjectClassId)) {
        Raise(kBadValueError, "Object of class %s is not a sub-object", c.name.c_str());
    }
    if (OA::Owner(sub)) Raise(kBadValueError, "Sub-object of class %s already has an owner", c.name.c_str());
    // `sub` heads a tree of its own; `o` would close a cycle only by lying in it,
    // which needs `sub` to own something (a new sub-object owns nothing: chains
    // built from the top down are checked in constant time per link).
    if (o == sub) Raise(kBadValueError, "Sub-object cannot own its own owner");
    if (!OwnsAnything(sub)) return;
    for (Object* p = o; p; p = OA::Owner(p)) {
        if (p == sub) Raise(kBadValueError, "Sub-object cannot own its own owner");
    }
}

// Stores a sub-object element: the old one loses its owner (a held top object
// has none to lose), the new one gains it.
void StoreSubObject(Object* o, Object** elem, Object* sub) {
    Object* old = *elem;
    if (old == sub) return;
    if (OwnedBy(old, o)) {
        LogWrite(old);
        OA::Owner(old) = nullptr;
    }
    if (sub) {
        LogWrite(sub);
        if (OA::Group(sub)) {
            LogGroupMove(sub);
            GroupUnlink(sub);
            OA::Group(sub) = 0;
        }
        OA::Owner(sub) = o;
    }
    *elem = sub;
}

void SetPointerElem(Object* o, const AttrDesc& d, unsigned char* readCell, int index, void* value, bool array) {
    auto* held = static_cast<Object*>(value);
    if (d.type == kTypeSubObject && held && !(d.flags & kAttOwnedSubObject) && !IsSubObjectClass(held->GetClassId())) {
        // A top object given to an attribute that need not own: held by reference.
        if (OA::Flags(held) & kOmFlagDeleted) DeletedObject(held);
        LogWrite(o);
        unsigned char* cell = WriteCell(o, d);
        StoreSubObject(o, reinterpret_cast<Object**>(array ? ElemPtr(d, cell, index) : cell), nullptr);
        *reinterpret_cast<Object**>(array ? ElemPtr(d, cell, index) : cell) = held;
    } else if (d.type == kTypeSubObject) {
        Object* current = array ? *reinterpret_cast<Object**>(ElemPtr(d, readCell, index))
                                : *reinterpret_cast<Object* const*>(readCell);
        CheckSubObjectValue(o, static_cast<Object*>(value), current);
        LogWrite(o);
        unsigned char* cell = WriteCell(o, d);
        StoreSubObject(o, reinterpret_cast<Object**>(array ? ElemPtr(d, cell, index) : cell),
                       static_cast<Object*>(value));
    } else {
        LogWrite(o);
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
        if (OwnedBy(sub, o)) dropped.push_back(sub);
        StoreSubObject(o, reinterpret_cast<Object**>(e), nullptr);
    }
}

void CheckRun(const AttrDesc& d, const unsigned char* cell, int first, int count) {
    std::uint32_t n = LengthOf(d, cell);
    if (first < 0) ThrowIndexOutOfRange(first, 0, n);
    if (count < 0 || static_cast<long long>(first) + count > n)
        ThrowIndexOutOfRange(static_cast<long long>(first) + count - 1, 0, n);
}

}  // namespace

namespace Orvo::OM {
const unsigned char* OptDefaultCell(const AttrDesc& d) {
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
const char* OM_ask_string(const Object* o, const AttributeId& a) { return AskScalar<String>(o, a, kTypeString); }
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
    CheckTagValue(d, v);
    LogWrite(o);
    StoreTag(o, d, reinterpret_cast<tag_t*>(WriteCell(o, d)), v);
}

void OM_set_string(Object* o, const AttributeId& a, const char* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeString, false);
    char* copy = nullptr;
    if (v) {
        copy = static_cast<char*>(std::malloc(std::strlen(v) + 1));
        if (!copy) throw Orvo::Error::OutOfMemory(std::strlen(v) + 1);
        std::strcpy(copy, v);
    }
    LogWrite(o);
    String* s = reinterpret_cast<String*>(WriteCell(o, d));
    std::free(*s);
    *s = copy;
}

void OM_set_pointer(Object* o, const AttributeId& a, void* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypePointer, false);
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
    CheckIndex(d, ReadCell(o, d), i);
    CheckTagValue(d, v);
    LogWrite(o);
    StoreTag(o, d, reinterpret_cast<tag_t*>(ElemPtr(d, WriteCell(o, d), i)), v);
}

void OM_set_string_elem(Object* o, const AttributeId& a, int i, const char* v) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, kTypeString, true);
    CheckIndex(d, ReadCell(o, d), i);
    char* copy = nullptr;
    if (v) {
        copy = static_cast<char*>(std::malloc(std::strlen(v) + 1));
        if (!copy) throw Orvo::Error::OutOfMemory(std::strlen(v) + 1);
        std::strcpy(copy, v);
    }
    LogWrite(o);
    String* s = reinterpret_cast<String*>(ElemPtr(d, WriteCell(o, d), i));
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
    if (count) std::memcpy(out, ElemPtr(d, cell, first), std::size_t(count) * sizeof(T));
}
template <class T>
void SetRun(Object* o, const AttributeId& a, std::uint16_t type, int first, int count, const T* in) {
    const AttrDesc& d = Check(o, a);
    CheckType(d, type, true);
    CheckRun(d, ReadCell(o, d), first, count);
    if (!count) return;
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
    for (int i = 0; i < count; ++i) CheckTagValue(d, v[i]);
    if (!count) return;
    LogWrite(o);
    auto* elems = reinterpret_cast<tag_t*>(ElemPtr(d, WriteCell(o, d), first));
    for (int i = 0; i < count; ++i) StoreTag(o, d, elems + i, v[i]);
}

// ---- Array length ------------------------------------------------------------------------

int OM_ask_array_length(const Object* o, const AttributeId& a) {
    const AttrDesc& d = Check(o, a);
    if (!d.isArray) Raise(kAttributeTypeError, "Attribute %s is not an array", d.name.c_str());
    return static_cast<int>(LengthOf(d, ReadCell(o, d)));
}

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
    for (std::uint32_t i = n; i < v->length; ++i)
        ReleaseElement(o, d, static_cast<unsigned char*>(v->data) + std::size_t(i) * d.elemSize, dropped);
    if (n > v->length) {
        ResizeVla(d, v, n);
    } else {
        v->length = n;
    }
    if (capacityHint > 0 && static_cast<std::uint32_t>(capacityHint) > v->capacity) {
        std::uint32_t len = v->length;
        ResizeVla(d, v, static_cast<std::uint32_t>(capacityHint));
        v->length = len;
    }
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
    for (int i = first; i < first + count; ++i) ReleaseElement(o, d, data + std::size_t(i) * d.elemSize, dropped);
    const std::size_t tail = std::size_t(v->length) - std::size_t(first) - std::size_t(count);
    std::memmove(data + std::size_t(first) * d.elemSize, data + std::size_t(first + count) * d.elemSize,
                 tail * d.elemSize);
    std::memset(data + (std::size_t(first) + tail) * d.elemSize, 0, std::size_t(count) * d.elemSize);
    v->length -= static_cast<std::uint32_t>(count);
    for (Object* sub : dropped) OM_delete_object(sub);
}

// ---- Optional attributes -------------------------------------------------------------------

bool OM_is_opt_att_present(const Object* o, const AttributeId& a) {
    const AttrDesc& d = Check(o, a);
    if (!d.optional) return true;
    return CellStorage(const_cast<Object*>(o), d) != nullptr;
}

void OM_remove_opt_att(Object* o, const AttributeId& a) {
    const AttrDesc& d = Check(o, a);
    if (!d.optional) Raise(kAttributeTypeError, "Attribute %s is not optional", d.name.c_str());
    if (!CellStorage(o, d)) return;
    LogWrite(o);
    OptList* list = OptListOf(o, false);
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->slot != d.slot) continue;
        if (d.IsReference()) {
            auto [data, n] = Elements(d, it->buffer);
            for (std::uint32_t i = 0; i < n; ++i) RemoveReference(reinterpret_cast<tag_t*>(data)[i], o, d.slot);
        }
        if (d.type == kTypeSubObject) {
            auto [data, n] = Elements(d, it->buffer);
            for (std::uint32_t i = 0; i < n; ++i) {
                Object* sub = reinterpret_cast<Object**>(data)[i];
                const bool owned = OwnedBy(sub, o);
                StoreSubObject(o, reinterpret_cast<Object**>(data) + i, nullptr);
                if (owned) OM_delete_object(sub);
            }
        }
        FreeCellOutOfLine(d, it->buffer);
        std::free(it->buffer);
        list->erase(it);
        break;
    }
}

// ---- Referenced setters ------------------------------------------------------------------------

namespace Orvo::OM {

void SetReferencedObject(Object* object, const AttributeId& attribute, tag_t value) {
    OM_set_tag(object, attribute, value);
}

void SetReferencedObject(Object* object, const AttributeId& attribute, Object* value) {
    if (value && (OA::Flags(value) & kOmFlagDeleted)) DeletedObject(value);
    OM_set_tag(object, attribute, value ? OA::Tag(value) : NULL_TAG);
}

void SetReferencedSubObject(Object* object, const AttributeId& attribute, Object* subObject) {
    OM_set_subobject(object, attribute, subObject);
}

void PointerVla::SetSubObjectPointerValue(Object* object, const AttributeId& attribute, int index, Object* subObject) {
    const AttrDesc& d = Check(object, attribute);
    CheckType(d, kTypeSubObject, true);
    OM_set_pointer_elem(object, attribute, index, subObject);
}

void TagVla::SetTwoWayTagValue(Object* object, const AttributeId& attribute, int index, tag_t value) {
    OM_set_tag_elem(object, attribute, index, value);
}

}  // namespace Orvo::OM

// ---- Referencing objects -------------------------------------------------------------------------

namespace {
// Objects in first-seen order without repeats. A transient flag on each object
// listed tells repeats apart, which keeps wide fans linear without hashing.
struct UniqueObjects {
    std::vector<Object*>& list;
    explicit UniqueObjects(std::vector<Object*>& into) : list(into) { list.clear(); }
    UniqueObjects(const UniqueObjects&) = delete;
    UniqueObjects& operator=(const UniqueObjects&) = delete;
    ~UniqueObjects() {
        for (Object* o : list) OA::Flags(o) &= ~kOmFlagSeen;
    }
    void Add(Object* o) {
        if (OA::Flags(o) & kOmFlagSeen) return;
        list.push_back(o);
        OA::Flags(o) |= kOmFlagSeen;
    }
};

// Hands the list to the caller in host memory (freed with SM_free) and returns its size.
int Hand(const std::vector<Object*>& list, Object*** objects) {
    if (objects && !list.empty()) {
        *objects = static_cast<Object**>(SM_alloc(list.size() * sizeof(Object*)));
        std::copy(list.begin(), list.end(), *objects);
    }
    return static_cast<int>(list.size());
}

void ReferencingTopObjects(const Object* object, int classId, std::vector<Object*>& objects) {
    UniqueObjects found(objects);
    if (!object) return;
    Registry& r = R();
    auto it = r.referrers.find(OA::Tag(const_cast<Object*>(object)));
    if (it == r.referrers.end()) return;
    int lastClass = 0;  // the class test of the previous top object, which is mostly the next one's
    bool lastWanted = true;
    for (const RefEntry& e : it->second) {
        Object* top = OM_ask_top_object(e.from);
        if (classId > 0) {
            if (top->GetClassId() != lastClass) {
                lastClass = top->GetClassId();
                lastWanted = IsSubClass(lastClass, classId);
            }
            if (!lastWanted) continue;
        }
        found.Add(top);
    }
}
}  // namespace

int OM_ask_referencing_objects(const Object* object, const AttributeId* attribute, Object*** objects) {
    if (objects) *objects = nullptr;
    if (!object) return 0;
    Registry& r = R();
    std::vector<Object*> list;
    {
        UniqueObjects found(list);
        auto it = r.referrers.find(OA::Tag(const_cast<Object*>(object)));
        if (it != r.referrers.end()) {
            for (const RefEntry& e : it->second) {
                if (attribute && !attribute->IsNull() && e.slot != attribute->slot) continue;
                found.Add(e.from);
            }
        }
    }
    return Hand(list, objects);
}

int OM_ask_referencing_top_objects(const Object* object, int classId, Object*** objects) {
    if (objects) *objects = nullptr;
    std::vector<Object*> list;
    ReferencingTopObjects(object, classId, list);
    return Hand(list, objects);
}

int OM_ask_referencing_top_objects(const Object* object, int classId, std::vector<Object*>& objects) {
    ReferencingTopObjects(object, classId, objects);
    return static_cast<int>(objects.size());
}

int OM_count_referencing_top_objects(const Object* object, int classId) {
    Object** list = nullptr;
    int n = OM_ask_referencing_top_objects(object, classId, &list);
    SM_free(list);
    return n;
}

// ---- Deletion ------------------------------------------------------------------------------------

namespace {

// The object, its owned sub-objects and the referents it deletes with itself, depth
// first in attribute order. The walk keeps its own stack, since chains of owned
// sub-objects can be as long as a part is large: each open object has a frame
// over its outgoing steps, which lie on one shared stack of steps.
void Collect(Object* object, std::vector<Object*>& out, std::unordered_set<Object*>& seen) {
    struct Step {
        Object* from;
        const AttrDesc* attribute;  // null: an owned sub-object
        Object* sub;
        tag_t referent;
    };
    struct Frame {
        std::size_t begin, next, end;
    };
    std::vector<Step> steps;
    std::vector<Frame> frames;
    TopObjects tops;  // of the referring objects, asked for every reference
    Registry& r = R();
    auto visit = [&](Object* o) {
        if (!seen.insert(o).second) return;
        out.push_back(o);
        const std::size_t begin = steps.size();
        const ClassDesc& c = Cls(o->GetClassId());
        if (c.optHolderSlot != 0xFFFFFFFFu) {
            Object* holder = *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) +
                                                         r.attrs[c.optHolderSlot].offset);
            if (holder) steps.push_back(Step{o, nullptr, holder, NULL_TAG});
        }
        if (c.hasSubObjects || c.hasReferences) {
            ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
                auto [data, n] = Elements(d, cell);
                if (d.type == kTypeSubObject) {
                    for (std::uint32_t i = 0; i < n; ++i) {
                        Object* sub = reinterpret_cast<Object**>(data)[i];
                        if (OwnedBy(sub, o)) steps.push_back(Step{o, nullptr, sub, NULL_TAG});
                    }
                } else if (d.IsReference()) {
                    for (std::uint32_t i = 0; i < n; ++i)
                        steps.push_back(Step{o, &d, nullptr, reinterpret_cast<tag_t*>(data)[i]});
                }
            });
        }
        frames.push_back(Frame{begin, begin, steps.size()});
    };
    visit(object);
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.next == f.end) {
            steps.resize(f.begin);
            frames.pop_back();
            continue;
        }
        const Step step = steps[f.next++];
        if (!step.attribute) {
            visit(step.sub);
        } else if (Object* t = TAG_ask_pointer_of_tag(step.referent)) {
            if (!seen.count(t) && TraverseOnDelete(step.from, *step.attribute, t, tops)) visit(t);
        }
    }
}

}  // namespace

namespace Orvo::OM {
// Clears the cell of the owner that holds `o` (optionally logging the owner).
void DetachFromOwner(Object* o, bool log) {
    Object* owner = OA::Owner(o);
    if (!owner || (OA::Flags(owner) & kOmFlagDeleted)) return;
    const ClassDesc& c = Cls(owner->GetClassId());
    if (c.optHolderSlot != 0xFFFFFFFFu) {
        auto** holder = reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(owner) +
                                                   R().attrs[c.optHolderSlot].offset);
        if (*holder == o) {
            *holder = nullptr;
            return;
        }
    }
    bool done = false;
    ForEachCell(owner, [&](const AttrDesc& d, unsigned char* cell) {
        if (done || d.type != kTypeSubObject) return;
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n; ++i) {
            Object** e = reinterpret_cast<Object**>(data) + i;
            if (*e == o) {
                if (log) LogWrite(owner);  // the snapshot copies values; the cell stays where it is
                *e = nullptr;
                done = true;
                return;
            }
        }
    });
}
}  // namespace Orvo::OM

void OM_delete_object(Object* object) {
    if (!object) return;
    if (OA::Flags(object) & kOmFlagDeleted) DeletedObject(object);
    std::vector<Object*> doomed;
    std::unordered_set<Object*> seen;
    const ClassDesc& c = Cls(object->GetClassId());
    if (c.hasSubObjects || c.hasReferences) {
        Collect(object, doomed, seen);
    } else {
        doomed.push_back(object);  // nothing goes with it
    }
    CheckDeletionAllowed(doomed, seen);
    std::vector<tag_t> tags(doomed.size());
    for (std::size_t i = 0; i < doomed.size(); ++i) tags[i] = OA::Tag(doomed[i]);
    Registry& r = R();
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        // a hook may itself delete objects of the list
        if (r.tags[tags[i]] != doomed[i]) continue;
        if (IsSubClass(doomed[i]->GetClassId(), MethodicObjectClassId))
            static_cast<MethodicObject*>(doomed[i])->cascade_destroy();
    }
    if (r.tags[tags[0]] != object) return;
    std::size_t alive = 0;
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        if (r.tags[tags[i]] == doomed[i]) doomed[alive++] = doomed[i];
    }
    doomed.resize(alive);
    std::vector<Object*> alsoDelete = TellReferrersOfDeletion(doomed, seen);
    Object* owner = OA::Owner(object);
    if (owner && !(OA::Flags(owner) & kOmFlagDeleted) &&
        std::find(doomed.begin(), doomed.end(), owner) == doomed.end()) {
        LogWrite(owner);
        DetachFromOwner(object, false);
    }
    bool keep = LoggingActive();
    for (Object* o : doomed) {
        UnregisterReferences(o);
        const tag_t next = NextInGroup(o);
        if (OA::Group(o) && !OA::Owner(o)) GroupUnlink(o);
        r.tags[OA::Tag(o)] = nullptr;
        --r.liveObjects;
        if (keep) {
            OA::Flags(o) |= kOmFlagDeleted;
            LogForDrop(UndoEntry::kDeleted, o, nullptr, next);
        }
    }
    if (!keep) {
        if (r.deferredFrees)
            r.deferredFrees->insert(r.deferredFrees->end(), doomed.begin(), doomed.end());
        else
            for (Object* o : doomed) DestroyFinal(o);
    }
    for (Object* o : alsoDelete) {
        if (r.tags[OA::Tag(o)] == o) OM_delete_object(o);
    }
}

void OM_delete_object_of_tag(tag_t tag) {
    Object* o = TAG_ask_pointer_of_tag(tag);
    if (!o) ThrowDeletedTagError(tag, "Orvo::OM::Object");
    OM_delete_object(o);
}

// ---- Sets ------------------------------------------------------------------------------------------

namespace Orvo::OM {

namespace {

// Small sets are searched; larger ones keep a hash index beside the member array.
constexpr std::uint32_t kSetIndexThreshold = 16;

// Member lists of sets and auto sets: a variable tag array of the set object.
bool ListContains(const Object* set, const VarArray& m, tag_t tag) {
    const auto* t = static_cast<const tag_t*>(m.data);
    if (m.length <= kSetIndexThreshold) return std::find(t, t + m.length, tag) != t + m.length;
    auto& index = R().setIndex;
    auto it = index.find(set);
    if (it == index.end()) it = index.emplace(set, std::unordered_set<tag_t>(t, t + m.length)).first;
    return it->second.count(tag) != 0;
}

bool ListInsert(Object* set, const AttributeId& members, const VarArray& m, tag_t tag) {
    if (ListContains(set, m, tag)) return false;
    int n = static_cast<int>(m.length);
    OM_set_array_length(set, members, n + 1);
    try {
        OM_set_tag_elem(set, members, n, tag);
    } catch (...) {
        OM_set_array_length(set, members, n);
        throw;
    }
    auto& index = R().setIndex;
    auto it = index.find(set);
    if (it != index.end()) it->second.insert(tag);
    return true;
}

bool ListRemove(Object* set, const AttributeId& members, VarArray& m, tag_t tag) {
    auto* t = static_cast<tag_t*>(m.data);
    auto* p = std::find(t, t + m.length, tag);
    if (p == t + m.length) return false;
    LogWrite(set);
    if (R().attrs[members.slot].IsReference()) RemoveReference(tag, set, members.slot);
    std::copy(p + 1, t + m.length, p);
    --m.length;
    auto& index = R().setIndex;
    auto it = index.find(set);
    if (it != index.end()) it->second.erase(tag);
    return true;
}

tag_t ListMember(const VarArray& m, int index) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= m.length) ThrowIndexOutOfRange(index, 0, m.length);
    return static_cast<const tag_t*>(m.data)[index];
}

int HandMembers(int n, tag_t (*member)(const void*, int), const void* set, tag_t** members) {
    *members = nullptr;
    if (n) {
        *members = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::size_t(n)));
        for (int i = 0; i < n; ++i) (*members)[i] = member(set, i);
    }
    return n;
}

}  // namespace

bool Set::Contains(tag_t tag) const { return ListContains(this, m_members, tag); }
bool Set::Insert(tag_t tag) { return ListInsert(this, SetMembersAttribute(), m_members, tag); }
bool Set::Remove(tag_t tag) { return ListRemove(this, SetMembersAttribute(), m_members, tag); }
int Set::Size() const { return static_cast<int>(m_members.length); }
tag_t Set::Member(int index) const { return ListMember(m_members, index); }


}  // namespace Orvo::OM

Set* OM_create_set() { return static_cast<Set*>(OM_create_object(SetClassId)); }
Set* OM_create_tag_set() { return OM_create_set(); }
AutoSet* OM_create_auto_set() { return static_cast<AutoSet*>(OM_create_object(AutoSetClassId)); }
bool OM_insert_into_auto_set(AutoSet* set, tag_t tag) { return OM_insert_into_tag_set(set, tag); }

bool OM_insert_into_set(Set* set, Object* object) {
    if (!set || !object) Raise(kBadValueError, "Null set or object");
    return set->Insert(OA::Tag(object));
}
bool OM_insert_into_tag_set(Set* set, tag_t tag) {
    if (!set) Raise(kBadValueError, "Null set");
    return set->Insert(tag);
}
bool OM_remove_from_set(Set* set, tag_t tag) {
    if (!set) Raise(kBadValueError, "Null set");
    return set->Remove(tag);
}
bool OM_is_in_set(const Set* set, tag_t tag) { return set && set->Contains(tag); }
int OM_ask_set_size(const Set* set) { return set ? set->Size() : 0; }

int OM_ask_set_members(const Set* set, tag_t** members) {
    return HandMembers(
        OM_ask_set_size(set), [](const void* s, int i) { return static_cast<const Set*>(s)->Member(i); }, set, members);
}


// ---- Tag maps -----------------------------------------------------------------------------------------

struct Orvo::OM_tag_map::Impl {
    std::unordered_map<tag_t, tag_t> map;
};
Orvo::OM_tag_map::OM_tag_map() : m_impl(new Impl()) {}
Orvo::OM_tag_map::~OM_tag_map() { delete m_impl; }
void Orvo::OM_tag_map::Insert(tag_t from, tag_t to) { m_impl->map[from] = to; }
tag_t Orvo::OM_tag_map::Lookup(tag_t from) const {
    auto it = m_impl->map.find(from);
    return it == m_impl->map.end() ? NULL_TAG : it->second;
}
std::size_t Orvo::OM_tag_map::Size() const { return m_impl->map.size(); }

OM_tag_map* OM_create_tag_map() { return new OM_tag_map(); }
void OM_delete_tag_map(OM_tag_map* map) { delete map; }
void OM_insert_into_tag_map(OM_tag_map* map, tag_t from, tag_t to) {
    if (!map) Raise(kBadValueError, "Null tag map");
    map->Insert(from, to);
}
tag_t OM_lookup_in_tag_map(const OM_tag_map* map, tag_t from) { return map ? map->Lookup(from) : NULL_TAG; }

// ---- Root object groups ----------------------------------------------------------------------------------

namespace {
Group& CheckedGroup(OM_rog_t group) {
    Registry& r = R();
    if (group == 0 || group >= r.groups.size() || !r.groups[group].alive)
        Raise(kGroupError, "No root object group %u", group);
    return r.groups[group];
}
}  // namespace

OM_rog_t OM_create_root_object_group(const char* name) {
    if (!name || !*name) Raise(kGroupError, "A root object group needs a name");
    if (TAG_ask_group_of_name(name)) Raise(kGroupError, "Root object group %s already exists", name);
    Registry& r = R();
    Group g;
    g.name = name;
    g.alive = true;
    r.groups.push_back(std::move(g));
    OM_rog_t group = static_cast<OM_rog_t>(r.groups.size() - 1);
    if (LoggingActive()) {
        Log(UndoEntry::kGroupCreated, nullptr, reinterpret_cast<void*>(std::uintptr_t{group}));
    }
    return group;
}

void OM_delete_root_object_group(OM_rog_t group) {
    Group& g = CheckedGroup(group);
    Registry& r = R();
    std::uint32_t outer = r.deletingGroup;
    r.deletingGroup = group;
    // The outermost group deletion frees what it deleted once it is done.
    std::vector<Object*> frees;
    const bool outermost = !r.deferredFrees;
    if (outermost) r.deferredFrees = &frees;
    auto freeDeleted = [&] {
        if (!outermost) return;
        r.deferredFrees = nullptr;
        for (Object* o : frees) DestroyFinal(o);
    };
    try {
        while (r.groups[group].first) OM_delete_object(r.groups[group].first);
        r.deletingGroup = outer;
        // stubs the group brought in go with it unless something else still refers to them
        std::vector<tag_t> stubs;
        stubs.swap(R().groups[group].stubs);
        for (tag_t t : stubs) {
            Object* stub = TAG_ask_pointer_of_tag(t);
            if (stub && OM_is_stub(stub) && !R().referrers.count(t)) OM_delete_object(stub);
        }
    } catch (...) {
        r.deletingGroup = outer;
        freeDeleted();
        throw;
    }
    freeDeleted();
    if (!LoggingActive()) {
        g.alive = false;
        g.name.clear();
    }
}

OM_rog_t TAG_ask_group_of_name(const char* name) {
    if (!name) return 0;
    Registry& r = R();
    for (std::size_t i = 1; i < r.groups.size(); ++i) {
        if (r.groups[i].alive && r.groups[i].name == name) return static_cast<OM_rog_t>(i);
    }
    return 0;
}

const char* OM_ask_root_object_group_name(OM_rog_t group) { return CheckedGroup(group).name.c_str(); }

void OM_add_to_root_object_group(OM_rog_t group, Object* object) {
    CheckedGroup(group);
    if (!object) Raise(kBadValueError, "Null object");
    if (OA::Flags(object) & kOmFlagDeleted) DeletedObject(object);
    if (OA::Owner(object) || IsSubClass(object->GetClassId(), SubObjectClassId)) {
        Raise(kGroupError, "Only top objects belong to root object groups, not %s",
              OM_ask_class_name(object->GetClassId()));
    }
    if (OA::Group(object) == group) return;
    LogWrite(object);
    LogGroupMove(object);
    if (OA::Group(object)) GroupUnlink(object);
    GroupLink(group, object);
}

void OM_remove_from_root_object_group(Object* object) {
    if (!object || !OA::Group(object)) return;
    LogWrite(object);
    LogGroupMove(object);
    GroupUnlink(object);
    OA::Group(object) = 0;
}

OM_rog_t OM_ask_root_object_group(const Object* object) {
    const Object* top = OM_ask_top_object(object);
    return top ? OA::Group(const_cast<Object*>(top)) : 0;
}

int OM_ask_root_object_group_size(OM_rog_t group) { return CheckedGroup(group).size; }

tag_t OM_cycle_root_object_group(OM_rog_t group, tag_t previous) {
    Group& g = CheckedGroup(group);
    if (previous == NULL_TAG) return g.first ? OA::Tag(g.first) : NULL_TAG;
    Object* p = TAG_ask_pointer_of_tag(previous);
    if (!p || OA::Group(p) != group) Raise(kGroupError, "Tag %u is not a member of group %s", previous, g.name.c_str());
    Object* n = OA::Next(p);
    return n ? OA::Tag(n) : NULL_TAG;
}

int OM_ask_root_object_group_members(OM_rog_t group, tag_t** members) {
    Group& g = CheckedGroup(group);
    *members = nullptr;
    if (!g.size) return 0;
    *members = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * std::size_t(g.size)));
    int i = 0;
    for (Object* o = g.first; o; o = OA::Next(o)) (*members)[i++] = OA::Tag(o);
    return i;
}

void OM_set_root_object(OM_rog_t group, tag_t object) {
    Group& g = CheckedGroup(group);
    if (object) {
        Object* o = TAG_ask_pointer_of_tag(object);
        if (!o) ThrowDeletedTagError(object, "Orvo::OM::Object");
        if (OA::Group(o) != group) Raise(kGroupError, "Tag %u is not a member of group %s", object, g.name.c_str());
    }
    g.root = object;
}

tag_t OM_ask_root_object(OM_rog_t group) {
    Group& g = CheckedGroup(group);
    return TAG_ask_pointer_of_tag(g.root) ? g.root : NULL_TAG;
}
