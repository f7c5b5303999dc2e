// Interpart link contexts: the base class with its count of users and its
// transforms, the set of contexts of a part, and instance-path resolve rules.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "docu/om_table.h"
#include "docu/update.h"
#include "instances/link_context.h"
#include "instances/occ.h"
#include "occ_internal.h"

using namespace Orvo;
using namespace Orvo::Assy::Core;
using Orvo::Docu::AttributeEntry;
using Orvo::OM::AttributeId;
using namespace Orvo::Instances;

// Keeps the contexts of a part in one set, found through the set's reference to the occurrence
// part, and keeps resolve rules that name an instance path. The set holds two parallel arrays,
// member tags and member hashes; a lookup filters by hash and then compares keys, so both arrays
// must change together. Contexts carry a user count and an old and a new transform, from which the
// delta is computed. Rules are shared: a request first searches the placeholder of the stub's file
// by path hash and creates a rule only when none matches.
int InterPartLinkContextClassId = 0;
int InterPartLinkContextSetClassId = 0;
int IPathResolveRuleClassId = 0;
int OccurrenceResolveRuleClassId = 0;

namespace Orvo::Assy::Core {
int& InterPartLinkContext::ThisClassId = InterPartLinkContextClassId;
int& InterPartLinkContextSet::ThisClassId = InterPartLinkContextSetClassId;
int& IPathResolveRule::ThisClassId = IPathResolveRuleClassId;
int& OccurrenceResolveRule::ThisClassId = OccurrenceResolveRuleClassId;
AttributeId InterPartLinkContext::referenceCountAttId;
AttributeId InterPartLinkContext::oldTransformAttId;
AttributeId InterPartLinkContext::newTransformAttId;
AttributeId InterPartLinkContext::linkUsageTypeAttId;
AttributeId InterPartLinkContextSet::occPartAttId;
AttributeId InterPartLinkContextSet::membersAttId;
AttributeId InterPartLinkContextSet::hashesAttId;
AttributeId IPathResolveRule::m_ipathAttId;

// Create and size callbacks of the set, whose constructor is protected.
struct InterPartLinkContextSetAccess {
    // Builds the set in storage the caller supplies, so nothing is allocated here and null storage
    // gives a null object.
    static OM::Object* Create(void* memory, int classId, void* omData) {
        return memory ? new (memory) InterPartLinkContextSet(classId, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(InterPartLinkContextSet); }
};
// The same pair of callbacks for the occurrence rule: construction in the caller's storage, and
// the size that storage needs.
struct OccurrenceResolveRuleAccess {
    static OM::Object* Create(void* memory, int classId, void* omData) {
        return memory ? new (memory) OccurrenceResolveRule(classId, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(OccurrenceResolveRule); }
};
}  // namespace Orvo::Assy::Core

namespace {

namespace OMn = Orvo::OM;

// Each row ties an attribute id to a field offset, so a value written through OM_set_int or
// OM_set_reals is the one the methods read straight from the member. The number of rows must agree
// with the count given to the registrant, here 4.
OMn::ClassAttributeStruct g_contextAtts[] = {
    AttributeEntry(&InterPartLinkContextClassId, &InterPartLinkContext::referenceCountAttId, "m_referenceCount", 501,
                   OM_FIELD_OFFSET(InterPartLinkContext, m_referenceCount), OMn::kTypeInt),
    AttributeEntry(&InterPartLinkContextClassId, &InterPartLinkContext::oldTransformAttId, "m_oldTransform", 502,
                   OM_FIELD_OFFSET(InterPartLinkContext, m_oldTransform), OMn::kTypeDouble, 0, 16),
    AttributeEntry(&InterPartLinkContextClassId, &InterPartLinkContext::newTransformAttId, "m_newTransform", 503,
                   OM_FIELD_OFFSET(InterPartLinkContext, m_newTransform), OMn::kTypeDouble, 0, 16),
    AttributeEntry(&InterPartLinkContextClassId, &InterPartLinkContext::linkUsageTypeAttId, "m_linkUsageType", 504,
                   OM_FIELD_OFFSET(InterPartLinkContext, m_linkUsageType), OMn::kTypeInt),
};
// The hashes are transient while the members are not, so the two arrays can differ in length after
// a load. Hashes() relies on that difference to notice that it has to compute them.
OMn::ClassAttributeStruct g_setAtts[] = {
    AttributeEntry(&InterPartLinkContextSetClassId, &InterPartLinkContextSet::occPartAttId, "occ_part", 1101,
                   OM_FIELD_OFFSET(InterPartLinkContextSet, m_occPart), OMn::kTypeTag, OMn::kAttReference),
    AttributeEntry(&InterPartLinkContextSetClassId, &InterPartLinkContextSet::membersAttId, "members", 1102,
                   OM_FIELD_OFFSET(InterPartLinkContextSet, m_members), OMn::kTypeTag,
                   OMn::kAttReference | OMn::kAttVariableArray, OMn::kVariableLength),
    AttributeEntry(&InterPartLinkContextSetClassId, &InterPartLinkContextSet::hashesAttId, "hashes", 0x80000000u,
                   OM_FIELD_OFFSET(InterPartLinkContextSet, m_hashes), OMn::kTypeInt,
                   OMn::kAttTransient | OMn::kAttVariableArray, OMn::kVariableLength),
};
OMn::ClassAttributeStruct g_ruleAtts[] = {
    AttributeEntry(&IPathResolveRuleClassId, &IPathResolveRule::m_ipathAttId, "m_ipath", 0x80000001u,
                   OM_FIELD_OFFSET(IPathResolveRule, m_ipath), OMn::kTypeTag,
                   OMn::kAttTransient | OMn::kAttVariableArray | OMn::kAttReference, OMn::kVariableLength),
};

// The context base is abstract: the library's context class is instantiated.
OMn::ClassRegistrant g_contextRegistrant("Orvo::Assy::Core::InterPartLinkContext", 0, nullptr,
                                         &InterPartLinkContextClassId, 500, OMn::kClassAbstract, 4, g_contextAtts,
                                         "Orvo::OM::VersionedObject", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr,
                                         nullptr, nullptr, nullptr);
OMn::ClassRegistrant g_setRegistrant("Orvo::Assy::Core::InterPartLinkContextSet", 0, nullptr,
                                     &InterPartLinkContextSetClassId, 1100, 0, 3, g_setAtts, "Orvo::OM::TaggedObject",
                                     kSchema, 2, kSchemaNames, kSchemaVersion, InterPartLinkContextSetAccess::Create,
                                     InterPartLinkContextSetAccess::Size, nullptr, nullptr);
// Abstract like the context base, hence the null create and size callbacks; OccurrenceResolveRule
// below is the class that gets instantiated.
OMn::ClassRegistrant g_ruleRegistrant("Orvo::Assy::Core::IPathResolveRule", 0, nullptr, &IPathResolveRuleClassId,
                                      0x80000002u, OMn::kClassTransient | OMn::kClassAbstract, 1, g_ruleAtts,
                                      "Orvo::OM_ip_resolve_rule", kSchema, 2, kSchemaNames, kSchemaVersion, nullptr,
                                      nullptr, nullptr, nullptr);
// Adds no attributes of its own: the path is stored in the m_ipath attribute of the parent class.
OMn::ClassRegistrant g_occRuleRegistrant("Orvo::Assy::Core::OccurrenceResolveRule", 0, nullptr,
                                         &OccurrenceResolveRuleClassId, 0x80000003u, OMn::kClassTransient, 0, nullptr,
                                         "Orvo::Assy::Core::IPathResolveRule", kSchema, 2, kSchemaNames, kSchemaVersion,
                                         Orvo::Assy::Core::OccurrenceResolveRuleAccess::Create,
                                         Orvo::Assy::Core::OccurrenceResolveRuleAccess::Size, nullptr, nullptr);

// Returns a copy, so callers such as Remove can edit the list before writing it back. An empty
// array skips the read.
std::vector<tag_t> TagsOf(const OMn::Object* object, const AttributeId& attribute) {
    std::vector<tag_t> tags(static_cast<std::size_t>(OM_ask_array_length(object, attribute)));
    if (!tags.empty()) OM_ask_tags(object, attribute, 0, static_cast<int>(tags.size()), tags.data());
    return tags;
}

}  // namespace

// ---- Key ------------------------------------------------------------------------------------

unsigned InterPartLinkContextKey::HashOf(int upCount, const tag_t* up, int downCount, const tag_t* down) {
    // XOR ignores order and does not tell up from down: sub-file ids 5 and 3 give 6 whichever list
    // holds which, and the same id twice cancels to 0. Different keys can therefore share a hash,
    // and Lookup has to confirm a match with HasKey. Null tags add nothing.
    unsigned hash = 0;
    for (int i = 0; i < upCount; ++i)
        if (up[i] != NULL_TAG) hash ^= TAG_ask_sub_file_id_of_tag(up[i]);
    for (int i = 0; i < downCount; ++i)
        if (down[i] != NULL_TAG) hash ^= TAG_ask_sub_file_id_of_tag(down[i]);
    return hash;
}

unsigned InterPartLinkContextKey::Hash() const {
    return HashOf(static_cast<int>(up.size()), up.data(), static_cast<int>(down.size()), down.data());
}

// ---- Context base -----------------------------------------------------------------------------

OM::UpdateResult InterPartLinkContext::update() { return OM::kUpdateResultNone; }

void InterPartLinkContext::IncrementReferenceCount() { OM_set_int(this, referenceCountAttId, m_referenceCount + 1); }

// Reaching zero does not delete the context here; the count just stays at 0. From 1 a call stores
// 0, and a further call raises the error.
void InterPartLinkContext::DecrementReferenceCount() {
    if (m_referenceCount <= 0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Context %u has no user to release", ask_tag());
    OM_set_int(this, referenceCountAttId, m_referenceCount - 1);
}

void InterPartLinkContext::SetReferenceCount(int count) {
    // Zero is accepted, since it is the valid count of a context without users.
    if (count < 0) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Negative user count %d", count);
    OM_set_int(this, referenceCountAttId, count);
}

void InterPartLinkContext::GetOldTransform(double transform[16]) const {
    // The size is taken from the member array because the parameter is only a pointer, whose
    // sizeof would cover a single address.
    std::memcpy(transform, m_oldTransform, sizeof m_oldTransform);
}

void InterPartLinkContext::GetNewTransform(double transform[16]) const {
    std::memcpy(transform, m_newTransform, sizeof m_newTransform);
}

void InterPartLinkContext::SetOldTransform(const double transform[16]) {
    OM_set_reals(this, oldTransformAttId, 0, 16, transform);
}

void InterPartLinkContext::SetNewTransform(const double transform[16]) {
    OM_set_reals(this, newTransformAttId, 0, 16, transform);
}

// The new transform is the one that counts as the context's current transform.
void InterPartLinkContext::GetTransform(double transform[16]) const { GetNewTransform(transform); }

// Computes new times the inverse of old, so that delta times old gives new again. For pure
// translations, an old shift of 2 and a new shift of 5 along x give a delta shift of 3.
void InterPartLinkContext::GetDeltaTransform(double delta[16]) const {
    Mtx4 inverse;
    // A singular old transform, for instance one that is all zeros, has no inverse and thus no
    // delta.
    if (!Invert(Load(m_oldTransform), inverse))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "The old transform of context %u cannot be inverted", ask_tag());
    const Mtx4 m = Product(Load(m_newTransform), inverse);
    std::copy(m.begin(), m.end(), delta);
}

void InterPartLinkContext::SetLinkUsageType(int type) { OM_set_int(this, linkUsageTypeAttId, type); }

// Goes from the context to its part, then to the occurrence part, then to the set. Although const,
// the call creates the set when the part has none yet.
InterPartLinkContextSet* InterPartLinkContext::GetOwningSet() const {
    tag_t part = PART_ask_part_of_object_p(this);
    return OCC_establish_link_context_set(OCC_ask_occ_part_of_part(part));
}

// The set stores copies of its members' hash values. When a context's key changes, this has to
// follow, or Lookup compares against the old hash and passes the context over.
void InterPartLinkContext::RehashOwningSet() const { GetOwningSet()->Rehash(); }

// ---- The set of a part ---------------------------------------------------------------------------

std::vector<int> InterPartLinkContextSet::Hashes() const {
    // Equal lengths are the sign that the stored hashes are usable. Code that changes the members
    // must store hashes of the same length, or every later call falls through to the computation
    // below.
    std::vector<int> hashes(m_hashes.length);
    if (m_hashes.length == m_members.length) {
        if (!hashes.empty()) OM_ask_ints(this, hashesAttId, 0, static_cast<int>(hashes.size()), hashes.data());
        return hashes;
    }
    // Hashes are not saved: a loaded set hashes its members when first asked.
    hashes.clear();
    for (int i = 0; i < Size(); ++i) {
        InterPartLinkContext* member = Member(i);
        // A member that cannot be had still takes a slot, with hash 0, so that index i means the
        // same context in both arrays. The computed list is returned but not stored, as the method
        // is const; Insert, Remove or Rehash stores it.
        hashes.push_back(member ? static_cast<int>(member->GetHashValue()) : 0);
    }
    return hashes;
}

void InterPartLinkContextSet::StoreHashes(const std::vector<int>& hashes) {
    // The length is set first so that the write below has slots for every element.
    OM_set_array_length(this, hashesAttId, static_cast<int>(hashes.size()));
    if (!hashes.empty()) OM_set_ints(this, hashesAttId, 0, static_cast<int>(hashes.size()), hashes.data());
}

bool InterPartLinkContextSet::Insert(InterPartLinkContext* context) {
    if (Contains(context)) return false;
    // Read before the member array grows. Afterwards the lengths would differ, Hashes() would
    // compute a list that already covers the new slot, and the push_back below would make it one
    // too long.
    std::vector<int> hashes = Hashes();
    int n = Size();
    OM_set_array_length(this, membersAttId, n + 1);
    OM_set_tag_elem(this, membersAttId, n, context->ask_tag());
    hashes.push_back(static_cast<int>(context->GetHashValue()));
    StoreHashes(hashes);
    return true;
}

bool InterPartLinkContextSet::Remove(InterPartLinkContext* context) {
    std::vector<tag_t> members = TagsOf(this, membersAttId);
    auto at = std::find(members.begin(), members.end(), context->ask_tag());
    if (at == members.end()) return false;
    // Also read while both arrays still match; index then points at the same context in each.
    std::vector<int> hashes = Hashes();
    const auto index = at - members.begin();
    members.erase(at);
    hashes.erase(hashes.begin() + index);
    // The shortened list is written over the front before the array is cut. Removing B from A, B,
    // C writes A, C to slots 0 and 1 and then sets the length to 2, which drops the old C.
    OM_set_tags(this, membersAttId, 0, static_cast<int>(members.size()), members.data());
    OM_set_array_length(this, membersAttId, static_cast<int>(members.size()));
    StoreHashes(hashes);
    return true;
}

// Compares tags directly in the member array without fetching the contexts; a null context is
// never contained.
bool InterPartLinkContextSet::Contains(const InterPartLinkContext* context) const {
    const auto* members = static_cast<const tag_t*>(m_members.data);
    return context && std::find(members, members + m_members.length, context->ask_tag()) != members + m_members.length;
}

int InterPartLinkContextSet::Size() const { return static_cast<int>(m_members.length); }

InterPartLinkContext* InterPartLinkContextSet::Member(int index) const {
    return As<InterPartLinkContext>(OM_ask_tag_elem(this, membersAttId, index));
}

// Scans linearly and compares the integer hashes first, so only members whose hash agrees are
// fetched and asked for their key. Returns null when no member has the key.
InterPartLinkContext* InterPartLinkContextSet::Lookup(const InterPartLinkContextKey& key) const {
    const int hash = static_cast<int>(key.Hash());
    const std::vector<int> hashes = Hashes();
    for (int i = 0; i < Size(); ++i) {
        if (hashes[static_cast<std::size_t>(i)] != hash) continue;
        InterPartLinkContext* member = Member(i);
        if (member && member->HasKey(key)) return member;
    }
    return nullptr;
}

// Unlike Hashes(), this ignores what is stored, which matters when a key changed but the number of
// members did not: the lengths still match, and Hashes() would return the outdated values.
void InterPartLinkContextSet::Rehash() {
    std::vector<int> hashes;
    for (int i = 0; i < Size(); ++i) {
        InterPartLinkContext* member = Member(i);
        hashes.push_back(member ? static_cast<int>(member->GetHashValue()) : 0);
    }
    StoreHashes(hashes);
}

void InterPartLinkContextSet::on_reference_deleted(OM::MethodicObject* referrer, const AttributeId& attribute,
                                                   OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) {
    OM::TaggedObject::on_reference_deleted(referrer, attribute, deleted, action);
    // Only the loss of a member is dealt with here; for other referrers or attributes the base
    // class's answer stands. The check also justifies the cast below, because the members
    // attribute holds contexts.
    if (referrer != this || !(attribute == membersAttId)) return;
    // A deleted context leaves the set.
    Remove(static_cast<InterPartLinkContext*>(deleted));
    *action = OM_deleted_ref_handled;
}

InterPartLinkContextSet* OCC_part::EstablishInterPartLinkContextSet() {
    if (InterPartLinkContextSet* found = FindInterPartLinkContextSet()) return found;
    auto* set = static_cast<InterPartLinkContextSet*>(
        CreateIn(InterPartLinkContextSetClassId, PART_ask_part_of_object_p(this)));
    // This reference is what FindInterPartLinkContextSet searches for. Without it the next call
    // would not find the set and would create a second one.
    OM_set_tag(set, InterPartLinkContextSet::occPartAttId, ask_tag());
    return set;
}

// The occurrence part holds no pointer to its set; the set is found backwards, through the objects
// whose occ_part attribute refers to this tag.
InterPartLinkContextSet* OCC_part::FindInterPartLinkContextSet() const {
    std::vector<InterPartLinkContextSet*> sets = Referrers<InterPartLinkContextSet>(
        ask_tag(), InterPartLinkContextSet::occPartAttId);
    return sets.empty() ? nullptr : sets.front();
}

InterPartLinkContextSet* OCC_establish_link_context_set(tag_t occPart) {
    return Need<OCC_part>(occPart, "an occurrence part")->EstablishInterPartLinkContextSet();
}

// ---- Resolve rules ------------------------------------------------------------------------------

void IPathResolveRule::InitFromInstances(int count, const tag_t* instances) {
    // A null array is acceptable only together with a count of 0, which stores an empty path.
    if (count < 0 || (count > 0 && !instances))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad instance count %d", count);
    OM_set_array_length(this, m_ipathAttId, count);
    if (count > 0) OM_set_tags(this, m_ipathAttId, 0, count, instances);
}

bool IPathResolveRule::DoesRuleHaveSameIPath(int count, const tag_t* instances) const {
    std::vector<tag_t> path = GetIPath();
    // The lengths are compared first, so std::equal does not read past the end of the caller's
    // array.
    return static_cast<int>(path.size()) == count && std::equal(path.begin(), path.end(), instances);
}

std::vector<tag_t> IPathResolveRule::GetIPath() const { return TagsOf(this, m_ipathAttId); }

// The group is that of the part the path leads to, whatever tag is passed; 0 means that the part
// is not loaded or the path is empty.
OM_rog_t IPathResolveRule::ask_group_to_resolve_in(tag_t) const {
    const OM::Object* part = ask_held_object();
    return part ? OM_ask_root_object_group(part) : 0;
}

// The last instance of the path decides: its child is the held part. Both the instance and the
// part are checked for being loaded before they are used, and a failed check gives null.
OM::Object* IPathResolveRule::ask_held_object() const {
    const std::vector<tag_t> path = GetIPath();
    if (path.empty() || !TAG_ask_tag_loaded(path.back())) return nullptr;
    const tag_t part = OCC_ask_child_of_instance(path.back());
    return TAG_ask_tag_loaded(part) ? TAG_ask_pointer_of_tag(part) : nullptr;
}

bool OCC_ask_should_be_logged(tag_t context, tag_t changed) {
    OM::Object* c = context != NULL_TAG ? TAG_ask_pointer_of_tag(context) : nullptr;
    OM::Object* o = changed != NULL_TAG ? TAG_ask_pointer_of_tag(changed) : nullptr;
    // A null tag or a stub on either side ends the question with false, before the state of the
    // context is looked at.
    if (!c || !o || OM_is_stub(c) || OM_is_stub(o)) return false;
    return !DUC_is_object_deferred(context) && !UPDATE_is_object_logged_to_delete(c);
}

unsigned OCC_ask_resolve_rule_hash_of_ipath(int count, const tag_t* instances) {
    // Order matters: a path and its reverse are different paths.
    unsigned hash = 0;
    // Multiplying before the XOR makes the position count, and overflow simply wraps. Ids 1, 2
    // give 16777617, while 2, 1 give 33554439.
    for (int i = 0; i < count; ++i) hash = hash * 16777619u ^ TAG_ask_sub_file_id_of_tag(instances[i]);
    return hash;
}

// Takes the path in the opposite order to the one the rule stores, and returns an existing rule
// for the same path where there is one.
OM_ip_resolve_rule* OCC_establish_osrr_from_inverted_ipath(tag_t stub, int count, const tag_t* instances) {
    if (count < 0 || (count > 0 && !instances))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad instance count %d", count);
    // For instances a, b, c the stored path is c, b, a. The held object of the rule is thus the
    // child of the caller's first instance.
    const std::vector<tag_t> inverted(std::make_reverse_iterator(instances + count),
                                      std::make_reverse_iterator(instances));
    const unsigned hash = OCC_ask_resolve_rule_hash_of_ipath(count, inverted.data());
    OM::FilePlaceholder* placeholder = TAG_ask_placeholder_of_file_id(TAG_ask_file_id_of_tag(stub));
    struct Wanted {
        const std::vector<tag_t>* path;
    } wanted{&inverted};
    // Captures nothing and receives the wanted path through the data pointer. The class is tested
    // before the cast because a rule of another class may be stored under the same hash, and the
    // whole path is compared because hashes can collide.
    auto same = [](OM_ip_resolve_rule* rule, void* data) {
        const auto* w = static_cast<Wanted*>(data);
        return rule->GetClassId() == OccurrenceResolveRuleClassId &&
               static_cast<IPathResolveRule*>(rule)->DoesRuleHaveSameIPath(static_cast<int>(w->path->size()),
                                                                           w->path->data());
    };
    if (placeholder)
        if (OM_ip_resolve_rule* found = placeholder->FindRule(hash, same, &wanted)) return found;
    auto* rule = static_cast<OccurrenceResolveRule*>(OM_create_object(OccurrenceResolveRuleClassId));
    rule->InitFromInstances(count, inverted.data());
    // Filed under the same hash the search uses, so the next request finds it. Without a
    // placeholder the rule is not filed, and each request creates a new one.
    if (placeholder) placeholder->AddRule(hash, rule);
    return rule;
}
