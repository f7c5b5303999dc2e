// Reference caches: elements, ids, states and signatures as sub-object classes of
// the object manager, the session's signature names and resolvers, tag files, the
// tombstone object and the switches. The base reference-cache operations of objects.
#include "bedrock/om_refcache.h"

#include <memory>
#include <unordered_map>

#include "bedrock/env.h"
#include "bedrock/error.h"
#include "om_internal.h"

using namespace Orvo::OM;

// A handle that carries nothing but its group number; TAG_ask_file_of_group makes one for each
// group asked for.
struct TAG_file_s {
    OM_rog_t group;
};

namespace {

// Class ids, 0 at the start. RegisterRefCacheClasses hands their addresses to the registrants, and
// the public ThisClassId references are bound to them.
int ReferenceCacheElementClassId = 0;
int ReferenceCacheClassId = 0;
int ReferenceIdClassId = 0;
int ReferenceStateClassId = 0;
int ReferenceStateSignatureClassId = 0;
AttributeId g_signatureAtt, g_integersAtt, g_stringsAtt, g_userNamesAtt, g_elementsAtt, g_namesAtt;

// The two-way table of signature names and ids. Ids run from 1 without gaps in order of first use,
// so they can differ between sessions; for that reason elements store the name and not the id.
struct Signatures {
    std::vector<std::string> names;  // index = id - 1
    std::unordered_map<std::string, int> ids;
};
// A static inside the function is built on the first call, so the table can be used even while
// other files are still setting up their globals.
Signatures& SignatureRegistry() {
    static Signatures s;
    return s;
}
// Resolver functions by signature name; ReferenceId::Resolve looks them up with the name stored in
// an element.
std::unordered_map<std::string, ReferenceId::ResolveFn>& Resolvers() {
    static std::unordered_map<std::string, ReferenceId::ResolveFn> r;
    return r;
}

std::vector<std::string> Texts(const Object* o, const AttributeId& a) {
    std::vector<std::string> out(static_cast<std::size_t>(OM_ask_array_length(o, a)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char* text = OM_ask_string_elem(o, a, static_cast<int>(i));
        // An element without text becomes an empty string, since std::string cannot be made from
        // null. Null and empty are therefore the same to callers.
        out[i] = text ? text : "";
    }
    return out;
}

// Replaces the whole array: the length is set first so that each index written exists, and an
// empty list leaves length 0.
void SetTexts(Object* o, const AttributeId& a, const std::vector<std::string>& values) {
    OM_set_array_length(o, a, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) OM_set_string_elem(o, a, static_cast<int>(i), values[i].c_str());
}

// Caches are on unless KVTR_OM_USE_REF_CACHES says off.
bool CachesOn() {
    Orvo::System::EnvironmentVariable use("KVTR_OM_USE_REF_CACHES");
    return !use.IsSet() || use.IsEnabled();
}

void ReportFailure(const char* what, int code, const Object* object) {
    // A null object is allowed and printed as "no object", so that a failure can be reported even
    // when there was nothing to work on.
    ERROR_note("%s of %s not made: %d %s", what, object ? OM_ask_debug_object_name(object) : "no object", code,
               ERROR_decode(code));
}

}  // namespace

Object* OM_ask_tombstone() {
    // The lambda runs once, on the first call; later calls return the same object.
    static Object* tombstone = [] {
        // An object of the plain tagged class that the tag table does not know,
        // answering to the tombstone tag and marked deleted, so that nothing writes it.
        Registry& r = R();
        Object* o = CreateObjectRaw(TaggedObjectClassId);
        // The table entry has to be cleared while the object still holds the tag it was created
        // with. Once the tag is overwritten below, that entry could no longer be found.
        r.tags[OA::Tag(o)] = nullptr;
        // The tombstone is taken out of the count of live objects, as it is no object of the
        // session's data.
        --r.liveObjects;
        OA::Tag(o) = OM_ask_tombstone_tag();
        OA::Flags(o) |= kOmFlagDeleted;
        return o;
    }();
    return tombstone;
}

TAG_file_s* TAG_ask_file_of_group(OM_rog_t group) {
    (void)OM_ask_root_object_group_name(group);  // raises for a group that is not live
    // Holds pointers rather than the handles themselves, so a handle keeps its address when the
    // vector grows and callers may hold on to it.
    static std::vector<std::unique_ptr<TAG_file_s>> files;
    // The group number is the index: asking for group 3 first makes four places, of which only the
    // last is filled. Later calls for the same group return the same handle.
    if (files.size() <= group) files.resize(std::size_t(group) + 1);
    if (!files[group]) files[group] = std::make_unique<TAG_file_s>(TAG_file_s{group});
    return files[group].get();
}

// No file gives group 0.
OM_rog_t TAG_ask_group_of_file(const TAG_file_s* file) { return file ? file->group : 0; }

namespace Orvo::OM {

ObjectAccess::RefCacheOffsets ObjectAccess::RefCacheFieldOffsets() {
    // The braces fill the struct by position, so this order must match its declaration; the
    // attribute rows read the offsets by name.
    return {OM_FIELD_OFFSET(ReferenceCacheElement, m_signature), OM_FIELD_OFFSET(ReferenceCacheElement, m_integers),
            OM_FIELD_OFFSET(ReferenceCacheElement, m_strings),   OM_FIELD_OFFSET(ReferenceCacheElement, m_userNames),
            OM_FIELD_OFFSET(ReferenceCache, m_elements),         OM_FIELD_OFFSET(ReferenceStateSignature, m_names)};
}

// These are references to the ids above, not copies, so an id set by registration is seen through
// them at once.
int& ReferenceCacheElement::ThisClassId = ReferenceCacheElementClassId;
int& ReferenceCache::ThisClassId = ReferenceCacheClassId;
int& ReferenceId::ThisClassId = ReferenceIdClassId;
int& ReferenceState::ThisClassId = ReferenceStateClassId;
int& ReferenceStateSignature::ThisClassId = ReferenceStateSignatureClassId;

// Describes the five classes to the object manager. The rows and registrants are static: they are
// built on the first call, stay in place until the program ends, and a second call registers
// nothing again.
void RegisterRefCacheClasses() {
    const ObjectAccess::RefCacheOffsets at = ObjectAccess::RefCacheFieldOffsets();
    constexpr std::uint32_t kVar = kAttVariableArray;
    // The row count is passed by hand to the registrant below (4 here), so adding a row means
    // changing that number too.
    static ClassAttributeStruct element[] = {
        AttributeRow(&ReferenceCacheElementClassId, &g_signatureAtt, "signature", 501, at.signature, kTypeString),
        AttributeRow(&ReferenceCacheElementClassId, &g_integersAtt, "integers", 502, at.integers, kTypeInt,
                     kVariableLength, kVar),
        AttributeRow(&ReferenceCacheElementClassId, &g_stringsAtt, "strings", 503, at.strings, kTypeString,
                     kVariableLength, kVar),
        AttributeRow(&ReferenceCacheElementClassId, &g_userNamesAtt, "user_names", 504, at.userNames, kTypeString,
                     kVariableLength, kVar),
    };
    // The elements are flagged as owned sub-objects, so they belong to the cache that holds them.
    static ClassAttributeStruct cache[] = {
        AttributeRow(&ReferenceCacheClassId, &g_elementsAtt, "elements", 601, at.elements, kTypeSubObject,
                     kVariableLength, kVar | kAttOwnedSubObject),
    };
    static ClassAttributeStruct signature[] = {
        AttributeRow(&ReferenceStateSignatureClassId, &g_namesAtt, "names", 801, at.names, kTypeString, kVariableLength,
                     kVar),
    };
    const char* schema = "Orvo::OM";
    static ClassRegistrant elementR("Orvo::OM::ReferenceCacheElement", 0, nullptr, &ReferenceCacheElementClassId, 0,
                                    kClassSubObject, 4, element, "Orvo::OM::SubObject", schema, 0, nullptr, 1,
                                    Builtin<ReferenceCacheElement>::Create, Builtin<ReferenceCacheElement>::Size,
                                    nullptr, nullptr);
    // Abstract, hence without functions for creation and size. Ids and states name it as their
    // base and add no attributes of their own, which is why their rows are null with count 0.
    static ClassRegistrant cacheR("Orvo::OM::ReferenceCache", 0, nullptr, &ReferenceCacheClassId, 0,
                                  kClassSubObject | kClassAbstract, 1, cache, "Orvo::OM::SubObject", schema, 0, nullptr,
                                  1, nullptr, nullptr, nullptr, nullptr);
    static ClassRegistrant idR("Orvo::OM::ReferenceId", 0, nullptr, &ReferenceIdClassId, 0, kClassSubObject, 0, nullptr,
                               "Orvo::OM::ReferenceCache", schema, 0, nullptr, 1, Builtin<ReferenceId>::Create,
                               Builtin<ReferenceId>::Size, nullptr, nullptr);
    static ClassRegistrant stateR("Orvo::OM::ReferenceState", 0, nullptr, &ReferenceStateClassId, 0, kClassSubObject, 0,
                                  nullptr, "Orvo::OM::ReferenceCache", schema, 0, nullptr, 1,
                                  Builtin<ReferenceState>::Create, Builtin<ReferenceState>::Size, nullptr, nullptr);
    static ClassRegistrant signatureR("Orvo::OM::ReferenceStateSignature", 0, nullptr, &ReferenceStateSignatureClassId,
                                      0, kClassSubObject, 1, signature, "Orvo::OM::SubObject", schema, 0, nullptr, 1,
                                      Builtin<ReferenceStateSignature>::Create, Builtin<ReferenceStateSignature>::Size,
                                      nullptr, nullptr);
}

bool IsCreateQkRefCacheEnabled() { return CachesOn(); }
// Name caches need both switches: with KVTR_OM_USE_REF_CACHES off they are off whatever their own
// variable says, and with neither set they are on.
bool IsCreateQkNameRefCacheEnabled() {
    Orvo::System::EnvironmentVariable useNames("KVTR_OM_USE_NAME_REF_CACHES");
    return CachesOn() && (!useNames.IsSet() || useNames.IsEnabled());
}
bool IsResolveQkRefCacheEnabled() { return CachesOn(); }

// ---- Elements -----------------------------------------------------------------------------

int ReferenceCacheElement::GetSignatureId() const { return ReferenceCache::GetSignatureId(GetSignatureName()); }
// An element without a stored name gives "", never null, so callers can compare it directly.
// Asking such an element for its signature id raises, because an empty name has none.
const char* ReferenceCacheElement::GetSignatureName() const {
    const char* name = OM_ask_string(this, g_signatureAtt);
    return name ? name : "";
}

std::vector<int> ReferenceCacheElement::GetIntegers() const {
    std::vector<int> out(static_cast<std::size_t>(OM_ask_array_length(this, g_integersAtt)));
    // The read is skipped for an empty array, which has no first element to start from.
    if (!out.empty()) OM_ask_ints(this, g_integersAtt, 0, static_cast<int>(out.size()), out.data());
    return out;
}

void ReferenceCacheElement::SetIntegers(const std::vector<int>& values) {
    // The length is set before the values, because OM_set_ints writes into places that must
    // already exist. Old values beyond the new length go away.
    OM_set_array_length(this, g_integersAtt, static_cast<int>(values.size()));
    if (!values.empty()) OM_set_ints(this, g_integersAtt, 0, static_cast<int>(values.size()), values.data());
}

std::vector<std::string> ReferenceCacheElement::GetStrings() const { return Texts(this, g_stringsAtt); }
void ReferenceCacheElement::SetStrings(const std::vector<std::string>& values) { SetTexts(this, g_stringsAtt, values); }
std::vector<std::string> ReferenceCacheElement::GetUserNames() const { return Texts(this, g_userNamesAtt); }
void ReferenceCacheElement::SetUserNames(const std::vector<std::string>& values) {
    SetTexts(this, g_userNamesAtt, values);
}

// Compares content, not identity: the signature name and then the three lists, where the order of
// entries counts. A null element is equal to nothing. The name is wrapped in a string so that text
// and not addresses are compared.
bool ReferenceCacheElement::IsEqual(const ReferenceCacheElement* other) const {
    return other && std::string(GetSignatureName()) == other->GetSignatureName() &&
           GetIntegers() == other->GetIntegers() && GetStrings() == other->GetStrings() &&
           GetUserNames() == other->GetUserNames();
}

ReferenceCacheElement* ReferenceCacheElementFactory::Create(int signatureId) {
    const char* name = ReferenceCache::GetSignatureName(signatureId);
    // Checked before the object is created, so an unknown id leaves no half-made element behind.
    if (!name) Raise(kBadValueError, "Signature id %d names no signature", signatureId);
    auto* e = static_cast<ReferenceCacheElement*>(OM_create_object(ReferenceCacheElementClassId));
    OM_set_string(e, g_signatureAtt, name);
    return e;
}

// ---- Caches, ids and states -------------------------------------------------------------------

int ReferenceCache::GetSignatureId(const char* name) {
    if (!name || !*name) Raise(kBadValueError, "A signature needs a name");
    Signatures& s = SignatureRegistry();
    // emplace leaves a known name untouched and returns its old id. With two names known, a new
    // one gets id 3 and is appended at index 2, which keeps the rule that index = id - 1.
    auto [it, added] = s.ids.emplace(name, static_cast<int>(s.names.size()) + 1);
    if (added) s.names.emplace_back(name);
    return it->second;
}

// Returns null for ids outside 1 to the number of names. The text belongs to the table, and a
// newly registered name can move it, so copy it if it must last longer.
const char* ReferenceCache::GetSignatureName(int signatureId) {
    const Signatures& s = SignatureRegistry();
    if (signatureId < 1 || static_cast<std::size_t>(signatureId) > s.names.size()) return nullptr;
    return s.names[static_cast<std::size_t>(signatureId) - 1].c_str();
}

int ReferenceCache::GetElementCount() const { return OM_ask_array_length(this, g_elementsAtt); }

// A place can be empty, so the callers here test the result for null before they use it.
ReferenceCacheElement* ReferenceCache::GetElement(int index) const {
    return static_cast<ReferenceCacheElement*>(OM_ask_pointer_elem(this, g_elementsAtt, index));
}

// The id is turned into its name first, since that is what elements store. An id without a name
// finds nothing, and the first match wins.
ReferenceCacheElement* ReferenceCache::FindElement(int signatureId) const {
    const char* name = GetSignatureName(signatureId);
    if (!name) return nullptr;
    for (int i = 0, n = GetElementCount(); i < n; ++i) {
        ReferenceCacheElement* e = GetElement(i);
        if (e && std::string(e->GetSignatureName()) == name) return e;
    }
    return nullptr;
}

// Keeps at most one element for each signature: one with the same name takes over the place of the
// old element, which is deleted, and a new name goes to the end. The order matters, as Resolve
// tries the elements from the front.
void ReferenceCache::InsertElement(ReferenceCacheElement* element) {
    if (!element) Raise(kBadValueError, "No element to insert into %s", OM_ask_debug_object_name(this));
    const std::string name = element->GetSignatureName();
    for (int i = 0, n = GetElementCount(); i < n; ++i) {
        ReferenceCacheElement* old = GetElement(i);
        if (old && name == old->GetSignatureName()) {
            // The place is refilled before the old element is deleted, so the cache does not point
            // to a deleted object in between.
            OM_set_pointer_elem(this, g_elementsAtt, i, element);
            OM_delete_object(old);
            return;
        }
    }
    // No element has this signature yet: the array grows by one and the new last place, index n,
    // takes the element.
    int n = GetElementCount();
    OM_set_array_length(this, g_elementsAtt, n + 1);
    OM_set_pointer_elem(this, g_elementsAtt, n, element);
}

void ReferenceId::RegisterResolveRefIdFn(const char* name, ResolveFn resolver) {
    if (!name || !*name || !resolver) Raise(kBadValueError, "A resolver needs a name and a function");
    // A second registration under the same name replaces the first.
    Resolvers()[name] = resolver;
}

void ReferenceId::ReportCreateFailure(int code, const Object* object) { ReportFailure("Reference id", code, object); }
void ReferenceState::ReportCreateFailure(int code, const Object* object) {
    ReportFailure("Reference state", code, object);
}

// Null comes back for a null object and also for an object whose class makes no id, as the base
// CreateRefId does.
ReferenceId* ReferenceId::CreateFromObject(Object* object) { return object ? object->CreateRefId() : nullptr; }

// Tries the elements in order and returns the first object a resolver finds. An element whose
// signature has no resolver is skipped, and a resolver that returns null passes the turn to the
// next element, so null means that every way failed. The file is handed on unchecked.
Object* ReferenceId::Resolve(TAG_file_s* file) {
    const auto& resolvers = Resolvers();
    for (int i = 0, n = GetElementCount(); i < n; ++i) {
        ReferenceCacheElement* e = GetElement(i);
        if (!e) continue;
        auto it = resolvers.find(e->GetSignatureName());
        if (it == resolvers.end()) continue;
        if (Object* o = it->second(file, this, it->first.c_str())) return o;
    }
    return nullptr;
}

// Writes each element as its name and three bracketed lists, with a blank between elements. Name
// EDGE with integers 3 and 4, string a and no user names gives "EDGE[3,4][a][]"; empty lists keep
// their brackets, so the position tells which list is which.
std::string ReferenceId::GetText() const {
    std::string text;
    auto join = [&text](const std::vector<std::string>& items) {
        text += '[';
        for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
        text += ']';
    };
    for (int i = 0, n = GetElementCount(); i < n; ++i) {
        const ReferenceCacheElement* e = GetElement(i);
        if (!e) continue;
        if (!text.empty()) text += ' ';
        text += e->GetSignatureName();
        // The integers are made into text first so that one join serves all three lists.
        std::vector<std::string> integers;
        for (int v : e->GetIntegers()) integers.push_back(std::to_string(v));
        join(integers);
        join(e->GetStrings());
        join(e->GetUserNames());
    }
    return text;
}

// A new id has no elements; it can resolve to an object only after InsertElement has filled it.
ReferenceId* ReferenceIdFactory::Create() { return static_cast<ReferenceId*>(OM_create_object(ReferenceIdClassId)); }
ReferenceState* ReferenceStateFactory::Create() {
    return static_cast<ReferenceState*>(OM_create_object(ReferenceStateClassId));
}

// ---- Signatures -------------------------------------------------------------------------------

void ReferenceStateSignature::AddName(const char* name) {
    if (!name || !*name) Raise(kBadValueError, "A signature name cannot be empty");
    // A name already present is ignored, so the list works as a set that keeps the order of
    // adding.
    if (Contains(name)) return;
    int n = GetNameCount();
    OM_set_array_length(this, g_namesAtt, n + 1);
    OM_set_string_elem(this, g_namesAtt, n, name);
}

bool ReferenceStateSignature::Contains(const char* name) const {
    for (int i = 0, n = GetNameCount(); i < n; ++i) {
        // A null name matches nothing, and the result is false.
        if (name && std::string(GetName(i)) == name) return true;
    }
    return false;
}

int ReferenceStateSignature::GetNameCount() const { return OM_ask_array_length(this, g_namesAtt); }
const char* ReferenceStateSignature::GetName(int index) const {
    const char* name = OM_ask_string_elem(this, g_namesAtt, index);
    return name ? name : "";
}

ReferenceStateSignature* ReferenceStateSignatureFactory::Create() {
    return static_cast<ReferenceStateSignature*>(OM_create_object(ReferenceStateSignatureClassId));
}

// ---- Base operations of objects -----------------------------------------------------------------

ReferenceId* Object::CreateRefId() { return nullptr; }
// The base version names no signature, so null has to be expected by callers.
ReferenceStateSignature* Object::AskDefaultRefStateSignature() { return nullptr; }
// The base version ignores the signature and returns a new state without elements.
ReferenceState* Object::CreateRefState(const ReferenceStateSignature*) { return ReferenceStateFactory::Create(); }
// The base version looks at neither argument and reports no change, so a class whose objects can
// change has to supply its own comparison.
ReferenceChangeData::Type Object::CompareRefState(const ReferenceState*, const ReferenceStateSignature*) {
    return ReferenceChangeData::kUnchanged;
}

}  // namespace Orvo::OM
