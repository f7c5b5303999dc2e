// Object manager: class registration, objects and tags, typed attribute access
// through bound identifiers, sub-objects, references, sets, tag maps and groups.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <new>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "om_internal.h"

// Keeps a process-wide registry of class descriptions, attribute descriptions and live objects,
// and builds every object from it. Registration turns attribute tables into slots, and a class
// becomes usable once its superclass chain is resolved. Creation then checks the class, takes
// memory, runs the create callback, fills the attribute cells and assigns a tag, which is the
// object's index in the tag table. Cell helpers own the strings and arrays kept outside the
// instance, and destruction walks the same slots to free them. Changes to objects and groups are
// announced through NoteChange, and creations and tag exchanges are logged for undo while logging
// is active.
extern int MACH__checking_level;

namespace Orvo::OM {

// These ids start from constants, so a registration that runs during another file's static
// initialisation is not reset later. Zero means not yet registered, since real ids start at 1.
int ObjectClassId = 0;
int MethodicObjectClassId = 0;
int StorableObjectClassId = 0;
int TaggedObjectClassId = 0;
int VersionedObjectClassId = 0;
int SubObjectClassId = 0;
int OptAttValueClassId = 0;
int SetClassId = 0;
int AutoSetClassId = 0;
int StubClassId = 0;

int& Object::ThisClassId = ObjectClassId;
int& MethodicObject::ThisClassId = MethodicObjectClassId;
int& StorableObject::ThisClassId = StorableObjectClassId;
int& TaggedObject::ThisClassId = TaggedObjectClassId;
int& VersionedObject::ThisClassId = VersionedObjectClassId;
int& SubObject::ThisClassId = SubObjectClassId;
int& OptAttValue::ThisClassId = OptAttValueClassId;
int& Set::ThisClassId = SetClassId;
int& AutoSet::ThisClassId = AutoSetClassId;

namespace {

// The closing entry with code 0 ends the search in ERROR_decode_in_table.
const ERROR_table_entry_s kErrorTexts[] = {
    {kDeletedTagError, "Object of tag has been deleted"},
    {kBadObjectError, "Object is not of the expected class"},
    {kIndexOutOfRangeError, "Array index out of range"},
    {kUnknownClassError, "Unknown class"},
    {kBadAttributeError, "Attribute does not belong to the object's class"},
    {kAttributeTypeError, "Attribute accessed with the wrong type"},
    {kRegistrationError, "Inconsistent class registration"},
    {kBadValueError, "Value not acceptable for the attribute"},
    {kUndoMarkError, "Unknown undo mark"},
    {kFileIoError, "Part file cannot be read or written"},
    {kFileCorruptError, "Part file is truncated or corrupt"},
    {kFileNewerSchemaError, "Part file was stored by a newer schema version"},
    {kFileUnknownClassError, "Part file holds a class that is not registered"},
    {kFileAttributeError, "Part file attribute does not match the registered class"},
    {kGroupError, "Bad root object group"},
    {kDeleteRefusedError, "An object that refers to it refuses the deletion"},
    {0, nullptr},
};

// Stub: tagged object standing for an object that is not loaded; remembers the
// class name of the object it stands for.
struct StubObject final : TaggedObject {
    // Registered as a string attribute, so InitCell sets it to null and DestroyFinal frees it; the
    // struct needs no destructor for it.
    String className;
    StubObject(int id, void* d) : TaggedObject(id, d) {}
};
AttributeId g_stubClassNameAtt;
AttributeId g_setMembersAtt;

int g_creatingToken;  // address passed as omData to create callbacks

// A result of 0 means an unknown type code, which RegisterClass refuses.
std::uint32_t ElementSize(std::uint16_t type) {
    switch (type) {
    case kTypeLogical: return sizeof(Logical);
    case kTypeShort: return sizeof(short);
    case kTypeInt: return sizeof(int);
    case kTypeSubObject: return sizeof(Object*);
    case kTypeDouble: return sizeof(double);
    case kTypeChar: return sizeof(char);
    case kTypeTag: return sizeof(tag_t);
    case kTypeString: return sizeof(String);
    case kTypePointer:
    case kTypeTransientData: return sizeof(void*);
    default: return 0;
    }
}

void ResolvePending();

}  // namespace

[[noreturn]] void Raise(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ERROR_vraise("om", 0, code, format, args);
}

Registry* g_registry = nullptr;

Registry& MakeRegistry() {
    if (!g_registry) g_registry = new Registry();  // lives to the end of the process
    return *g_registry;
}

Registry::Registry() {
    // Index 0 is filled in classes, tags and groups so that 0 can mean no class, no object and no
    // group. The first registered class therefore gets id 1, and the first created object gets tag
    // 2 because tag 1 is taken as well.
    classes.push_back(nullptr);
    tags.push_back(nullptr);  // tag 0 null
    tags.push_back(nullptr);  // tag 1 tombstone
    groups.emplace_back();
    ERROR_register_decoder_fn(kErrorBase, 5000, ERROR_decode_in_table, kErrorTexts);
}

namespace {

// Builds the class description and its attributes aside and raises on any inconsistency before the
// registry is touched, so a refused class leaves no trace. Only then are the attributes and the
// class added and the caller's id variables written. The superclass need not be registered yet;
// ResolvePending links the class once it is.
int RegisterClass(const char* className, unsigned formerCount, const char* const* formerNames, int* classIdVar,
                  unsigned number, unsigned flags, unsigned attributeCount, ClassAttributeStruct* table,
                  const char* superName, const char* schema, unsigned schemaNameCount, const char* const* schemaNames,
                  unsigned schemaVersion, CreateCallback create, SizeCallback size) {
    Registry& r = R();
    if (!className || !*className) Raise(kRegistrationError, "Class registered without a name");
    if (r.byName.count(className)) Raise(kRegistrationError, "Class %s registered twice", className);
    if (attributeCount && !table)
        Raise(kRegistrationError, "Class %s: %u attributes but no table", className, attributeCount);
    // A concrete class may come without a size callback: it registers (so that its
    // subclasses and stored instances can name it) but no instance can be created.
    if (!(flags & kClassAbstract) && !create) {
        Raise(kRegistrationError, "Concrete class %s registered without a create callback", className);
    }
    auto owned = std::make_unique<ClassDesc>();
    ClassDesc* c = owned.get();
    c->id = static_cast<int>(r.classes.size());
    c->name = className;
    for (unsigned i = 0; i < formerCount; ++i) {
        if (formerNames && formerNames[i]) c->formerNames.emplace_back(formerNames[i]);
    }
    c->number = number;
    c->flags = flags;
    c->superName = superName ? superName : "";
    c->schema = schema ? schema : "";
    for (unsigned i = 0; i < schemaNameCount; ++i) {
        if (schemaNames && schemaNames[i]) c->schemaNames.emplace_back(schemaNames[i]);
    }
    c->schemaVersion = schemaVersion;
    c->create = create;
    c->size = size;

    // Bind every attribute: its slot is its index in the global attribute table.
    // Everything is checked before the registry changes.
    std::vector<std::uint32_t> numbers;
    std::vector<AttrDesc> pending;
    for (unsigned i = 0; i < attributeCount; ++i) {
        const ClassAttributeStruct& a = table[i];
        AttrDesc d;
        // Predicts the index the attribute will have once pending is appended to the table. With
        // 40 attributes registered, the third of this class gets slot 42. The order of pending
        // must therefore not change before it is appended.
        d.slot = static_cast<std::uint32_t>(r.attrs.size() + pending.size());
        d.classId = c->id;
        d.number = a.number;
        d.name = a.name ? a.name : "";
        d.type = a.type;
        d.flags = a.flags;
        d.offset = a.fieldOffset;
        // The special offset says that the value is not in the instance but in the optional value
        // list, so the offset must not be used as an address.
        d.optional = a.fieldOffset == kOptionalFieldOffset;
        d.storedCount = a.elementCount;
        d.legacyFieldCode = a.legacyFieldCode;
        d.elemSize = ElementSize(a.type);
        if (d.elemSize == 0)
            Raise(kRegistrationError, "Class %s attribute %s: unknown type code %u", className, d.name.c_str(), a.type);
        if (std::find(numbers.begin(), numbers.end(), a.number) != numbers.end()) {
            Raise(kRegistrationError, "Class %s: attribute number %u used twice", className, a.number);
        }
        numbers.push_back(a.number);
        // Flag 0x200 marks out-of-line storage: a variable-length array, or on a
        // single string (kept out of line anyway) nothing more.
        if (a.elementCount == kVariableLength || ((a.flags & kAttVariableArray) && a.type != kTypeString)) {
            d.vla = true;
            d.isArray = true;
            d.count = 0;
            d.inlineSize = sizeof(VarArray);
        } else {
            std::uint32_t n = a.elementCount == 0 ? 1 : a.elementCount;
            // With a dimension list, elementCount is the number of dimensions and not of elements.
            // Two dimensions of 3 and 4 give 12 elements, and for doubles of 8 bytes an inline
            // size of 96. Without a list, elementCount is the length itself, and 0 means a single
            // value that is not an array.
            if (a.dimensions && a.elementCount > 0) {
                n = 1;
                for (unsigned k = 0; k < a.elementCount; ++k) {
                    if (a.dimensions[k] <= 0)
                        Raise(kRegistrationError, "Class %s attribute %s: bad dimension", className, d.name.c_str());
                    n *= static_cast<std::uint32_t>(a.dimensions[k]);
                }
            }
            d.count = n;
            d.isArray = a.elementCount != 0;
            d.inlineSize = d.elemSize * n;
        }
        // The holder is recognised by its type together with this exact name, so renaming the
        // attribute in a class table would leave its optional attributes without a home.
        d.optHolder = a.type == kTypeSubObject && d.name == "om_opt_att_values";
        if (a.defaultValue) {
            if (a.type == kTypeString) {
                d.defaultString = static_cast<const char*>(a.defaultValue);
                d.hasDefaultString = true;
            } else if (a.type != kTypeSubObject && a.type != kTypePointer && a.type != kTypeTransientData) {
                const auto* p = static_cast<const unsigned char*>(a.defaultValue);
                // One element is copied, whatever the length of the array. InitCell repeats it, so
                // a default of 7 on an int array of 3 gives 7, 7, 7. Pointer-like types take no
                // default, as copies of one pointer would share what it points to.
                d.defaultElem.assign(p, p + d.elemSize);
            }
        }
        // The slot at 48 holds an int attribute's range (lowest, highest) when it has one.
        if (const auto* range = static_cast<const std::int32_t*>(a.reserved48)) {
            if (a.type != kTypeInt || range[0] > range[1])
                Raise(kRegistrationError, "Class %s attribute %s: a range is [lowest, highest] of an int", className,
                      d.name.c_str());
            d.hasRange = true;
            d.rangeLow = range[0];
            d.rangeHigh = range[1];
        }
        c->ownSlots.push_back(d.slot);
        if (d.optHolder) c->optHolderSlot = d.slot;
        pending.push_back(std::move(d));
    }
    // Optional attributes live in the class's own holder; without one the first write
    // would have nowhere to go.
    if (c->optHolderSlot == 0xFFFFFFFFu) {
        for (const AttrDesc& d : pending) {
            if (d.optional) {
                Raise(kRegistrationError, "Class %s: optional attribute %s but no om_opt_att_values holder", className,
                      d.name.c_str());
            }
        }
    }
    for (AttrDesc& d : pending) r.attrs.push_back(std::move(d));
    r.classes.push_back(owned.release());
    r.byName[c->name] = c->id;
    // emplace keeps an existing entry, so the first class to claim a former name holds it.
    for (const std::string& f : c->formerNames) r.byFormerName.emplace(f, c->id);
    if (classIdVar) *classIdVar = c->id;
    // The ids are handed out only now, after the slots exist in the registry; a caller never gets
    // an id from a refused registration.
    for (unsigned i = 0; i < attributeCount; ++i) {
        const AttrDesc& d = r.attrs[c->ownSlots[i]];
        if (table[i].attributeId)
            *table[i].attributeId = AttributeId{static_cast<std::uint32_t>(c->id), d.slot, d.offset};
        if (table[i].classIdVariable && table[i].classIdVariable != classIdVar) *table[i].classIdVariable = c->id;
    }
    // The new class may be the superclass that earlier registrations have been waiting for.
    ResolvePending();
    return c->id;
}

// Links classes to their superclasses once those are known, and computes the
// ancestor display used by the constant-time subclass test.
void ResolvePending() {
    Registry& r = R();
    // Passes repeat until one resolves nothing, because a class can come before its superclass. If
    // C was registered first, then its superclass B, then the root A, the first pass resolves A,
    // the second B and the third C. A class whose superclass is missing stays unresolved and is
    // tried again at the next registration.
    bool progress = true;
    while (progress) {
        progress = false;
        for (std::size_t i = 1; i < r.classes.size(); ++i) {
            ClassDesc* c = r.classes[i];
            if (c->resolved) continue;
            const ClassDesc* super = nullptr;
            if (!c->superName.empty()) {
                auto it = r.byName.find(c->superName);
                if (it == r.byName.end()) continue;
                super = r.classes[static_cast<std::size_t>(it->second)];
                if (!super->resolved) continue;
            }
            if (super) {
                c->superId = super->id;
                c->ancestors = super->ancestors;
                // Inherited slots go in front of the class's own, so walks over allSlots meet the
                // ancestors' attributes first.
                c->allSlots = super->allSlots;
                // A class with its own holder keeps it; only a class without one uses the holder
                // of its superclass.
                if (c->optHolderSlot == 0xFFFFFFFFu) c->optHolderSlot = super->optHolderSlot;
            }
            c->ancestors.push_back(c->id);
            // The root has depth 0, and ancestors[depth] is the class itself. IsSubClass relies on
            // this.
            c->depth = static_cast<int>(c->ancestors.size()) - 1;
            c->allSlots.insert(c->allSlots.end(), c->ownSlots.begin(), c->ownSlots.end());
            // Runs over inherited slots as well, so the flags speak for the whole instance.
            // DestroyFinal skips the cell walk when hasOutOfLine is false, so a flag missed here
            // would leak strings and arrays.
            for (std::uint32_t s : c->allSlots) {
                const AttrDesc& d = r.attrs[s];
                if (d.vla || d.type == kTypeString) c->hasOutOfLine = true;
                if (d.IsReference()) c->hasReferences = true;
                if (d.type == kTypeSubObject) c->hasSubObjects = true;
            }
            c->resolved = true;
            progress = true;
        }
    }
}

// Registers superclasses before subclasses, so each class resolves at once.
void RegisterBuiltins() {
    static bool done = false;
    if (done) return;
    // Set before the work, so that a nested call made during these registrations returns at once.
    done = true;
    auto reg = [](const char* name, int* var, unsigned flags, const char* super, CreateCallback cr, SizeCallback sz,
                  unsigned natt = 0, ClassAttributeStruct* table = nullptr) {
        RegisterClass(name, 0, nullptr, var, 0, flags, natt, table, super, "Orvo::OM", 0, nullptr, 1, cr, sz);
    };
    reg("Orvo::OM::Object", &ObjectClassId, kClassAbstract, nullptr, nullptr, nullptr);
    reg("Orvo::OM::MethodicObject", &MethodicObjectClassId, kClassAbstract, "Orvo::OM::Object", nullptr, nullptr);
    reg("Orvo::OM::StorableObject", &StorableObjectClassId, kClassAbstract, "Orvo::OM::MethodicObject", nullptr,
        nullptr);
    reg("Orvo::OM::TaggedObject", &TaggedObjectClassId, 0, "Orvo::OM::StorableObject", Builtin<TaggedObject>::Create,
        Builtin<TaggedObject>::Size);
    reg("Orvo::OM::VersionedObject", &VersionedObjectClassId, 0, "Orvo::OM::TaggedObject",
        Builtin<VersionedObject>::Create, Builtin<VersionedObject>::Size);
    reg("Orvo::OM::SubObject", &SubObjectClassId, kClassSubObject, "Orvo::OM::MethodicObject",
        Builtin<SubObject>::Create, Builtin<SubObject>::Size);
    reg("Orvo::OM::OptAttValue", &OptAttValueClassId, kClassSubObject, "Orvo::OM::SubObject",
        Builtin<OptAttValue>::Create, Builtin<OptAttValue>::Size);

    // The members are an ordinary variable-length tag attribute, so creating, copying and freeing
    // a set's member array goes through the same cell functions as any other attribute.
    static ClassAttributeStruct setTable[] = {AttributeRow(&SetClassId, &g_setMembersAtt, "members", 101,
                                                           ObjectAccess::SetMembersOffset(), kTypeTag, kVariableLength,
                                                           kAttVariableArray)};
    reg("Orvo::OM::Set", &SetClassId, kClassSubObject, "Orvo::OM::SubObject", Builtin<Set>::Create, Builtin<Set>::Size,
        1, setTable);
    reg("Orvo::OM::AutoSet", &AutoSetClassId, kClassSubObject, "Orvo::OM::Set", Builtin<AutoSet>::Create,
        Builtin<AutoSet>::Size);
    static ClassAttributeStruct stubTable[] = {AttributeRow(&StubClassId, &g_stubClassNameAtt, "class_name", 201,
                                                            OM_FIELD_OFFSET(StubObject, className), kTypeString, 0, 0)};
    reg(
        "Orvo::OM::Stub", &StubClassId, 0, "Orvo::OM::TaggedObject",
        [](void* m, int id, void* d) -> Object* { return m ? new (m) StubObject(id, d) : nullptr; },
        [](void*) -> std::size_t { return sizeof(StubObject); }, 1, stubTable);
    RegisterUserNamesClass();
    RegisterRefCacheClasses();
    RegisterUtf8StringClass();
}

// Registers the built-in classes during static initialisation. The order between source files is
// not fixed, so ClassRegistrant and CheckedClass also call RegisterBuiltins and whichever runs
// first does the work.
struct BuiltinInit {
    BuiltinInit() { RegisterBuiltins(); }
} g_builtinInit;

}  // namespace

const ClassDesc& CheckedClass(int classId) {
    RegisterBuiltins();
    Registry& r = R();
    if (classId <= 0 || static_cast<std::size_t>(classId) >= r.classes.size()) {
        Raise(kUnknownClassError, "Unknown class id %d", classId);
    }
    return *r.classes[static_cast<std::size_t>(classId)];
}

// ---- Registrant ---------------------------------------------------------------

ClassRegistrant::ClassRegistrant(const char* className, unsigned formerNameCount, const char* const* formerNames,
                                 int* classIdVariable, unsigned classNumber, unsigned classFlags,
                                 unsigned attributeCount, ClassAttributeStruct* attributes, const char* superclassName,
                                 const char* schemaName, unsigned schemaNameCount, const char* const* schemaNames,
                                 unsigned schemaVersion, CreateCallback create, SizeCallback size, AllocationCallback,
                                 DestructionCallback) {
    RegisterBuiltins();
    m_classId = RegisterClass(className, formerNameCount, formerNames, classIdVariable, classNumber, classFlags,
                              attributeCount, attributes, superclassName, schemaName, schemaNameCount, schemaNames,
                              schemaVersion, create, size);
}

ClassRegistrant::~ClassRegistrant() = default;

// Before the class is resolved only its own attributes can be found, afterwards the inherited ones
// too. An unknown or null name gives a default AttributeId.
AttributeId ClassRegistrant::Name2AttributeId(const char* attributeName) const {
    const ClassDesc& c = Cls(m_classId);
    const auto& slots = c.resolved ? c.allSlots : c.ownSlots;
    for (std::uint32_t s : slots) {
        const AttrDesc& d = R().attrs[s];
        if (attributeName && d.name == attributeName)
            return AttributeId{static_cast<std::uint32_t>(d.classId), d.slot, d.offset};
    }
    return AttributeId{};
}

// Frees the registrant only; the class it registered stays in the registry.
void ClassRegistrant::Destroy(ClassRegistrant* registrant) {
    if (!registrant) return;
    registrant->~ClassRegistrant();
    Orvo::Memory::CppMemory::free(registrant);
}

void* ClassRegistrant::operator new(std::size_t bytes) { return Orvo::Memory::CppMemory::allocate(bytes); }
void ClassRegistrant::operator delete(void* memory) { Orvo::Memory::CppMemory::free(memory); }

// ---- Classes ------------------------------------------------------------------

bool IsSubClass(int classId, int superClassId) {
    Registry& r = R();
    if (classId <= 0 || superClassId <= 0 || static_cast<std::size_t>(classId) >= r.classes.size() ||
        static_cast<std::size_t>(superClassId) >= r.classes.size()) {
        return false;
    }
    if (classId == superClassId) return true;
    const ClassDesc& a = *r.classes[static_cast<std::size_t>(classId)];
    const ClassDesc& b = *r.classes[static_cast<std::size_t>(superClassId)];
    // Until both classes are resolved, their depth and ancestors mean nothing, so only equality
    // counts.
    if (!a.resolved || !b.resolved) return classId == superClassId;
    return a.depth >= b.depth && a.ancestors[static_cast<std::size_t>(b.depth)] == superClassId;
}

bool Object::IsOfClass(int classId) const noexcept { return IsSubClass(m_classId, classId); }

Object::Object(int classId, void* omData)
    : m_classId(classId), m_omFlags(0), m_tag(0), m_group(0), m_owner(nullptr) {
    // CreateObjectRaw passes the address of this private variable through the create callback. An
    // object built any other way lacks it and is refused, since it would have no tag and no
    // initialised cells.
    if (omData != &g_creatingToken) {
        ERROR_internal(__FILE__, __LINE__, "Object of class %d constructed outside the object manager", classId);
    }
}

Object::~Object() = default;
OptAttValue::~OptAttValue() = default;

void ObjectAccess::OwnedAndGrouped(const Object* o) {
    ERROR_internal(__FILE__, __LINE__, "%s would be both a member of root object group %u and owned",
                   OM_ask_debug_object_name(o), o->m_group);
}

tag_t TaggedObject::ask_tag() const noexcept { return OM_ask_object_tag(this); }

// ---- Values -------------------------------------------------------------------

void FreeElementOutOfLine(const AttrDesc& d, unsigned char* elem) {
    if (d.type == kTypeString) {
        String* s = reinterpret_cast<String*>(elem);
        std::free(*s);
        *s = nullptr;
    }
}

// Frees what the cell owns outside the instance and leaves it empty, so a second call does no
// harm. The strings go before the array, because the array holds the pointers to them.
void FreeCellOutOfLine(const AttrDesc& d, unsigned char* cell) {
    if (d.type == kTypeString) {
        auto [data, n] = Elements(d, cell);
        for (std::uint32_t i = 0; i < n; ++i) FreeElementOutOfLine(d, data + i * d.elemSize);
    }
    if (d.vla) {
        auto* v = reinterpret_cast<VarArray*>(cell);
        std::free(v->data);
        *v = VarArray{nullptr, 0, 0};
    }
}

namespace {
char* DupString(const char* s) {
    if (!s) return nullptr;
    std::size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (!p) throw Orvo::Error::OutOfMemory(n);
    std::memcpy(p, s, n);
    return p;
}
void* CheckedAlloc(std::size_t bytes) {
    // malloc may answer a request for 0 bytes with null; asking for at least one makes null mean
    // failure only.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw Orvo::Error::OutOfMemory(bytes);
    return p;
}
}  // namespace

// dst must hold no out-of-line data of its own.
void CopyCellDeep(const AttrDesc& d, unsigned char* dst, const unsigned char* src) {
    // Takes the flat bytes first, which leaves dst sharing src's strings and array; the steps
    // below replace each shared pointer with a copy of its own. Without them both cells would free
    // the same memory.
    std::memcpy(dst, src, d.inlineSize);
    if (d.vla) {
        auto* v = reinterpret_cast<VarArray*>(dst);
        const auto* s = reinterpret_cast<const VarArray*>(src);
        // Emptied before the allocation, so that if it throws, dst does not still point at src's
        // array.
        v->data = nullptr;
        v->capacity = v->length = 0;
        if (s->length) {
            v->data = CheckedAlloc(std::size_t(s->length) * d.elemSize);
            std::memcpy(v->data, s->data, std::size_t(s->length) * d.elemSize);
            // The copy's capacity is trimmed to the length; spare room in the source is not
            // carried over.
            v->length = v->capacity = s->length;
        }
    }
    if (d.type == kTypeString) {
        auto [data, n] = Elements(d, dst);
        for (std::uint32_t i = 0; i < n; ++i) {
            String* e = reinterpret_cast<String*>(data + i * d.elemSize);
            *e = DupString(*e);
        }
    }
}

// Overwrites the cell without freeing anything, so it is meant for fresh memory or a cell already
// emptied. A variable-length array starts empty and takes no default.
void InitCell(const AttrDesc& d, unsigned char* cell) {
    std::memset(cell, 0, d.inlineSize);
    if (d.vla) return;
    for (std::uint32_t i = 0; i < d.count; ++i) {
        unsigned char* e = cell + i * d.elemSize;
        if (!d.defaultElem.empty()) std::memcpy(e, d.defaultElem.data(), d.elemSize);
        // Each element gets its own duplicate, because each is freed separately later.
        if (d.hasDefaultString) *reinterpret_cast<String*>(e) = DupString(d.defaultString.c_str());
    }
}

// Shrinking only lowers the length and keeps the memory, so strings in the dropped elements must
// be freed by the caller first.
void ResizeVla(const AttrDesc& d, VarArray* v, std::uint32_t length) {
    if (length > v->capacity) {
        // A length no memory can hold is refused before anything is allocated or
        // cleared; growth by doubling only as far as memory can be meant.
        if (!Orvo::Memory::SizeCanBeMeant(length, d.elemSize))
            throw Orvo::Error::OutOfMemory(std::size_t(length) * d.elemSize);
        // Doubling keeps repeated appending cheap. A capacity of 8 grows to 16 for length 9, but
        // to 40 for length 40. If the doubled size is too large, exactly the requested length is
        // taken.
        std::uint64_t cap = std::max<std::uint64_t>(length, std::uint64_t(v->capacity) * 2);
        if (cap > UINT32_MAX || !Orvo::Memory::SizeCanBeMeant(cap, d.elemSize)) cap = length;
        void* p = std::realloc(v->data, std::size_t(cap) * d.elemSize);
        // The array fields change only after this test, so on failure the old block and its
        // contents remain in place.
        if (!p) throw Orvo::Error::OutOfMemory(std::size_t(cap) * d.elemSize);
        v->data = p;
        v->capacity = static_cast<std::uint32_t>(cap);
    }
    if (length > v->length) {
        // Memory kept from an earlier shrink still holds old values. Going from 10 to 4 and back
        // to 10 must give zeros in elements 4 to 9, not the former contents.
        std::memset(static_cast<unsigned char*>(v->data) + std::size_t(v->length) * d.elemSize, 0,
                    std::size_t(length - v->length) * d.elemSize);
    }
    v->length = length;
}

// ---- Optional values ----------------------------------------------------------

OptList* OptListOf(Object* object, bool create) {
    const ClassDesc& c = Cls(OA::ClassId(object));
    if (c.optHolderSlot == 0xFFFFFFFFu) return nullptr;
    const AttrDesc& hd = R().attrs[c.optHolderSlot];
    Object** holderField = reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(object) + hd.offset);
    if (!*holderField) {
        if (!create) return nullptr;
        Object* holder = CreateObjectRaw(OptAttValueClassId);
        OA::SetOwner(holder, object);
        *holderField = holder;
        LogCreated(holder);
    }
    void*& values = OA::OptValues(static_cast<OptAttValue*>(*holderField));
    if (!values) {
        if (!create) return nullptr;
        values = new OptList();
    }
    return static_cast<OptList*>(values);
}

// Null means that an optional attribute has no stored value, so the caller must handle it; for
// other attributes the cell lies in the instance.
unsigned char* CellStorage(Object* object, const AttrDesc& d) {
    if (!d.optional) return reinterpret_cast<unsigned char*>(object) + d.offset;
    OptList* list = OptListOf(object, false);
    if (list) {
        for (OptEntry& e : *list) {
            if (e.slot == d.slot) return e.buffer;
        }
    }
    return nullptr;
}

// ---- Groups ---------------------------------------------------------------------

void GroupLink(std::uint32_t group, Object* object) { GroupLinkBefore(group, object, nullptr); }

// Members form a doubly linked list whose links are tags, not addresses, with the ends kept in the
// group. A null next appends the object. The object must not be linked already, as its old links
// are overwritten.
void GroupLinkBefore(std::uint32_t group, Object* object, Object* next) {
    NoteChange();
    Group& g = R().groups[group];
    // A neighbour in another group, or a deleted one, is no valid place in this list; the object
    // then goes to the end.
    if (next && (OA::Group(next) != group || (OA::Flags(next) & kOmFlagDeleted))) next = nullptr;
    const tag_t self = OA::Tag(object);
    const tag_t prev = next ? OA::Prev(next) : g.last;
    OA::SetGroup(object, group);
    OA::Prev(object) = prev;
    OA::Next(object) = next ? OA::Tag(next) : NULL_TAG;
    if (prev)
        OA::Next(Linked(prev)) = self;
    else
        g.first = self;
    if (next)
        OA::Prev(next) = self;
    else
        g.last = self;
    ++g.size;
    const auto classId = static_cast<std::size_t>(object->GetClassId());
    // The counts are indexed by class id and grow when a class first appears in the group.
    if (g.classCount.size() <= classId) g.classCount.resize(classId + 1, 0);
    ++g.classCount[classId];
}

// Call it only for an object that is linked now. Its group number survives the unlinking, so the
// test for 0 does not recognise a second call, which would lower the size and class count again.
void GroupUnlink(Object* object) {
    NoteChange();
    std::uint32_t group = OA::Group(object);
    if (!group) return;
    Group& g = R().groups[group];
    const tag_t p = OA::Prev(object);
    const tag_t n = OA::Next(object);
    if (p)
        OA::Next(Linked(p)) = n;
    else
        g.first = n;
    if (n)
        OA::Prev(Linked(n)) = p;
    else
        g.last = p;
    OA::Prev(object) = OA::Next(object) = NULL_TAG;
    --g.size;
    --g.classCount[static_cast<std::size_t>(object->GetClassId())];
    // the group number stays in the object so that undo can put it back
}

// ---- Object life cycle ------------------------------------------------------------

Object* CreateObjectRaw(int classId) {
    NoteChange();
    const ClassDesc& c = CheckedClass(classId);
    if (c.flags & kClassAbstract)
        Raise(kUnknownClassError, "Cannot create an object of abstract class %s", c.name.c_str());
    if (!c.resolved)
        Raise(kUnknownClassError, "Class %s: superclass %s is not registered", c.name.c_str(), c.superName.c_str());
    if (!c.create || !c.size)
        Raise(kUnknownClassError, "Class %s has no create or size callback: it cannot be instantiated", c.name.c_str());
    std::size_t size = c.size(nullptr);
    if (size < sizeof(Object)) Raise(kRegistrationError, "Class %s: instance size %zu too small", c.name.c_str(), size);
    Registry& r = R();
    // The field check runs only when the size differs from the last one checked. DestroyFinal
    // returns checkedSize bytes, so a size callback must keep giving the same size for its class.
    if (c.checkedSize != size) {
        // every field must lie inside the instance, after the object manager's header
        for (std::uint32_t s : c.allSlots) {
            const AttrDesc& d = r.attrs[s];
            if (!d.optional && (d.offset < sizeof(Object) || d.offset + d.inlineSize > size)) {
                Raise(kRegistrationError, "Class %s attribute %s lies outside the instance", c.name.c_str(),
                      d.name.c_str());
            }
        }
        c.checkedSize = size;
    }
    if (r.tags.size() >= 0xFFFFFFF0u) Raise(kUnknownClassError, "No tags left in this session");
    void* memory = TakeObjectMemory(size);
    Object* o = nullptr;
    try {
        // A callback that throws or gives null must not leave an object behind, since the memory
        // is handed back in both cases.
        o = c.create(memory, classId, &g_creatingToken);
    } catch (...) {
        GiveObjectMemory(memory, size);
        throw;
    }
    if (!o) {
        GiveObjectMemory(memory, size);
        Raise(kRegistrationError, "Create callback of class %s gave no object", c.name.c_str());
    }
    OA::ClassId(o) = classId;
    // Runs after the constructor, so registered fields end up with their registered defaults or
    // zero, whatever the constructor put there. Optional attributes have no cell yet and are left
    // out.
    for (std::uint32_t s : c.allSlots) {
        const AttrDesc& d = r.attrs[s];
        if (d.optional) continue;
        InitCell(d, reinterpret_cast<unsigned char*>(o) + d.offset);
    }
    // The tag is the index the next push_back fills, so nothing may be added to the table between
    // these two lines.
    OA::Tag(o) = static_cast<tag_t>(r.tags.size());
    r.tags.push_back(o);
    ++r.liveObjects;
    return o;
}

// Releases an object for good: its values, its optional values and its memory.
void DestroyFinal(Object* o) {
    Registry& r = R();
    ForgetSetIndex(r, o);
    const ClassDesc& c = Cls(OA::ClassId(o));
    if (c.hasOutOfLine) {
        for (std::uint32_t s : c.allSlots) {
            const AttrDesc& d = r.attrs[s];
            if (!d.optional) FreeCellOutOfLine(d, reinterpret_cast<unsigned char*>(o) + d.offset);
        }
    }
    // The optional values hang on the holder and not on its owner, so they are freed when the
    // holder itself is destroyed. In each entry the cell's strings and arrays go first, then the
    // buffer that held their pointers.
    if (OA::ClassId(o) == OptAttValueClassId) {
        void*& values = OA::OptValues(static_cast<OptAttValue*>(o));
        if (values) {
            auto* list = static_cast<OptList*>(values);
            for (OptEntry& e : *list) {
                FreeCellOutOfLine(r.attrs[e.slot], e.buffer);
                std::free(e.buffer);
            }
            delete list;
            values = nullptr;
        }
    }
    // The cells are freed before this because reading them needs a live object; the memory goes
    // back last.
    ObjectAccess::RunDestructor(o);
    GiveObjectMemory(o, c.checkedSize);
}

void LogCreated(Object* object) {
    NoteChange();  // also each object a load has filled
    if (!LoggingActive()) return;
    Log(UndoEntry::kCreated, object);
    // rolling back deletes it, so its writes and moves in this mark need no record
    StampLogged(object, true);
}

Object* ObjectFactory::CreateObject(int classId, int memoryType, void* placement) {
    if (memoryType != 1 || placement) {
        Raise(kBadValueError, "Objects are created in the object manager's memory (type 1, no placement)");
    }
    Object* o = CreateObjectRaw(classId);
    LogCreated(o);
    return o;
}

// ---- Errors -------------------------------------------------------------------------

void ThrowDeletedTagError(tag_t tag, const char* className) {
    Raise(kDeletedTagError, "Tag %u of class %s has been deleted", tag, className ? className : "?");
}

void ThrowBadObjectError(tag_t tag, const char* className) {
    Object* o = TAG_ask_pointer_of_tag(tag);
    Raise(kBadObjectError, "Tag %u (class %s) is not an object of class %s", tag,
          o ? OM_ask_class_name(OA::ClassId(o)) : "?", className ? className : "?");
}

void ThrowIndexOutOfRange(long long index, long long low, long long high) {
    Raise(kIndexOutOfRangeError, "Index %lld out of range [%lld, %lld)", index, low, high);
}

const AttributeId& SetMembersAttribute() { return g_setMembersAtt; }
const AttributeId& StubClassNameAttribute() { return g_stubClassNameAtt; }

std::uint32_t ObjectAccess::SetMembersOffset() { return OM_FIELD_OFFSET(Set, m_members); }

bool TagToPointerCheckingOn() { return MACH__checking_level > 0; }

}  // namespace Orvo::OM

using namespace Orvo::OM;

// ---- Classes (plain interface) ------------------------------------------------------

const char* OM_ask_class_name(int classId) { return CheckedClass(classId).name.c_str(); }

// Current names win over former ones, so a class may take a name that another class has given up.
// An unknown or null name gives 0, which is no class id.
int OM_lookup_class(const char* name) {
    if (!name) return 0;
    CheckedClass(ObjectClassId);
    Registry& r = R();
    auto it = r.byName.find(name);
    if (it != r.byName.end()) return it->second;
    auto f = r.byFormerName.find(name);
    return f == r.byFormerName.end() ? 0 : f->second;
}

bool OM_IsSubClass(int classId, int superClassId) { return IsSubClass(classId, superClassId); }
int OM_ask_superclass(int classId) { return CheckedClass(classId).superId; }
unsigned OM_ask_class_number(int classId) { return CheckedClass(classId).number; }
unsigned OM_ask_class_flags(int classId) { return CheckedClass(classId).flags; }

const char* OM_ask_attribute_name(const AttributeId& attribute) {
    if (attribute.IsNull() || attribute.slot >= R().attrs.size())
        Raise(kBadAttributeError, "Null or unbound attribute id");
    return R().attrs[attribute.slot].name.c_str();
}

unsigned OM_ask_attribute_type(const AttributeId& attribute) {
    if (attribute.IsNull() || attribute.slot >= R().attrs.size())
        Raise(kBadAttributeError, "Null or unbound attribute id");
    return R().attrs[attribute.slot].type;
}

// Code 0 means that an attribute has no legacy code, so it matches nothing. Inherited attributes
// are searched first and win if a code occurs twice.
AttributeId OM_ask_attribute_of_legacy_field(int classId, unsigned code) {
    const ClassDesc& c = CheckedClass(classId);
    if (code == 0) return AttributeId{};
    for (std::uint32_t slot : c.allSlots) {
        const AttrDesc& d = R().attrs[slot];
        if (d.legacyFieldCode == code) return AttributeId{static_cast<std::uint32_t>(d.classId), d.slot, d.offset};
    }
    return AttributeId{};
}

void OM_declare_class_moved(const char* oldSchema, unsigned oldSchemaVersion, const char* oldClassName,
                            const char* newSchema, unsigned newSchemaVersion, const char* newClassName,
                            unsigned attributeMappingCount, const void* attributeMappings) {
    if (!oldClassName || !newClassName) Raise(kRegistrationError, "Moved class declared without names");
    if (attributeMappingCount || attributeMappings) {
        Raise(kRegistrationError, "Moved class %s: attribute mappings are not supported", oldClassName);
    }
    // The newline separates schema and class name, so that "ab" with "c" and "a" with "bc" stay
    // different keys. A second declaration for the same pair replaces the first.
    std::string key = std::string(oldSchema ? oldSchema : "") + '\n' + oldClassName;
    R().moved[key] = MovedClass{newSchema ? newSchema : "", newSchemaVersion, newClassName, oldSchemaVersion};
}

// ---- Objects and tags ------------------------------------------------------------

Object* OM_create_object(int classId) { return ObjectFactory::CreateObject(classId, 1, nullptr); }

namespace Orvo::OM {

// The objects stay where they are in memory; what moves is identity and place in the group. Say a
// has tag 5, b has tag 6 and they are neighbours in that order. Afterwards b has tag 5 with next
// 6, and a has tag 6 with b's former next, so the list still reads 5, 6.
void SwapTags(Object* a, Object* b) {
    Registry& r = R();
    std::swap(OA::Tag(a), OA::Tag(b));
    r.tags[OA::Tag(a)] = a;
    r.tags[OA::Tag(b)] = b;
    // The referrer index is keyed by the tags held in referring cells and lists
    // referring objects by address: neither changes, so it stays right.
    // Each takes the other's place in the member list: the links name places by
    // tag, so the neighbours' links (and the group's ends) now lead to the
    // other object, which takes over the links of the place along with its tag,
    // neighbours of each other included.
    if (!OA::Group(a)) return;
    std::swap(OA::Prev(a), OA::Prev(b));
    std::swap(OA::Next(a), OA::Next(b));
}

}  // namespace Orvo::OM

void OM_exchange_tags(Object* a, Object* b) {
    if (!a || !b) Raise(kBadValueError, "Tags are exchanged between two objects, not a null object");
    if (a == b) Raise(kBadValueError, "%s cannot exchange its tag with itself", OM_ask_debug_object_name(a));
    // Every check for both objects is made before the first change, so a refused exchange alters
    // nothing. Two objects without a group pass the group test, as both have group 0.
    for (Object* o : {a, b}) {
        if (OA::Flags(o) & kOmFlagDeleted) ThrowDeletedObject(o);
        if (OA::Owner(o) || IsSubClass(o->GetClassId(), SubObjectClassId)) {
            Raise(kBadObjectError, "%s is a sub-object: only top objects exchange tags", OM_ask_debug_object_name(o));
        }
        if (OM_is_stub(o)) {
            // a stub's tag is the identity of an object stored elsewhere
            Raise(kBadObjectError, "%s stands for an unloaded object and keeps its tag", OM_ask_debug_object_name(o));
        }
    }
    if (OA::Group(a) != OA::Group(b)) {
        Raise(kGroupError, "%s and %s are in different root object groups and cannot exchange tags",
              OM_ask_debug_object_name(a), OM_ask_debug_object_name(b));
    }
    NoteChange();
    // Logged before the swap, while both objects still hold their old tags.
    if (LoggingActive()) Log(UndoEntry::kTagsExchanged, a, b);
    SwapTags(a, b);
}

tag_t OM_ask_object_tag(const Object* object) {
    if (!object) return NULL_TAG;
    return OA::Tag(const_cast<Object*>(object));
}

// Gives null for tags 0 and 1 and for any tag beyond the table, so callers need no range check of
// their own.
Object* TAG_ask_pointer_of_tag(tag_t tag) {
    Registry& r = R();
    return tag < r.tags.size() ? r.tags[tag] : nullptr;
}

// A stub has a pointer in the table but only stands for its object, so it does not count as
// loaded.
bool TAG_ask_tag_loaded(tag_t tag) {
    Object* o = TAG_ask_pointer_of_tag(tag);
    return o && OA::ClassId(o) != StubClassId;
}

bool OM_is_stub(const Object* object) { return object && object->GetClassId() == StubClassId; }

// Gives 0 if the object is no stub or the class it names is not registered.
int OM_ask_stub_class(const Object* object) {
    if (!OM_is_stub(object)) return 0;
    const char* name = OM_ask_string(object, StubClassNameAttribute());
    return name ? OM_lookup_class(name) : 0;
}
tag_t OM_ask_tombstone_tag() { return kTombstoneTag; }
std::size_t OM_ask_object_count() { return R().liveObjects; }

Object* OM_ask_subobject_owner(const Object* object) {
    return object ? OA::Owner(const_cast<Object*>(object)) : nullptr;
}

Object* OM_ask_top_object(const Object* object) {
    auto* o = const_cast<Object*>(object);
    while (o && OA::Owner(o)) o = OA::Owner(o);
    return o;
}

// Climbs the owner chain and remembers the answer for every sub-object passed. If a is owned by b
// and b by t, both a and b are stored with t, and another child of b then stops at b. Stored
// answers are not renewed, so they hold only while owners stay the same.
Object* Orvo::OM::TopObjects::Of(Object* object) {
    Object* p = object;
    Object* top = nullptr;
    m_path.clear();
    while (p && OA::Owner(p)) {
        auto known = m_known.find(p);
        if (known != m_known.end()) {
            top = known->second;
            break;
        }
        m_path.push_back(p);
        p = OA::Owner(p);
    }
    if (!top) top = p;
    for (Object* o : m_path) m_known.emplace(o, top);
    return top;
}

// Null passes unchecked. The deleted flag is tested before the class, so a deleted object is
// reported as deleted even when its class is wrong too.
Object* OM_check_ptr_class(const char* file, int line, Object* object, int classId) {
    if (!object) return object;
    if (OA::Flags(object) & kOmFlagDeleted) ThrowDeletedTagError(OA::Tag(object), OM_ask_class_name(classId));
    if (!IsSubClass(OA::ClassId(object), classId)) ThrowBadObjectError(OA::Tag(object), OM_ask_class_name(classId));
    return object;
}

// A null tag passes, while a tag without an object, tag 1 included, is reported as deleted. A stub
// is judged by its own class and not by the class it stands for: it passes as a TaggedObject but
// not as the class named in it.
tag_t OM_check_tag_class(const char* file, int line, tag_t tag, int classId) {
    if (tag == NULL_TAG) return tag;
    Object* o = TAG_ask_pointer_of_tag(tag);
    if (!o) ThrowDeletedTagError(tag, OM_ask_class_name(classId));
    if (!IsSubClass(OA::ClassId(o), classId)) ThrowBadObjectError(tag, OM_ask_class_name(classId));
    return tag;
}
