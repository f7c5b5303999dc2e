// Assembly contexts (xforms/assy_context.h): the rules by which the stub entries of
// a context's paths resolve when revisions are resolved along instance paths, and
// the instance-path rule of the transform family (XFORM_ip_resolve_rule).
#include <algorithm>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_resolve_rule.h"
#include "docu/stub_links.h"
#include "instances/link_context.h"
#include "xforms/XFORM.h"
#include "xforms/XFORM_RESOLVE_RULE.h"
#include "xforms/assy_context.h"
#include "assy_context_internal.h"

using namespace Orvo;

namespace {

OM_stubref_resolve_rule_s RevisionIndependent(tag_t stub) {
    // Only the kind is filled in; the null second member means that no instance-path rule takes
    // part in resolving the stub.
    return {PART_ask_revision_independent_psrr_for_stub(stub), nullptr};
}

// What SameIPathRuleCallback compares a kept rule with.
struct WantedPath {
    int count;
    // Borrowed, top first, `count` entries long; the array must outlive the search that uses it.
    const tag_t* instances;
};

// Accepts a rule exactly of the family's class along the same path.
bool SameIPathRuleCallback(OM_ip_resolve_rule* rule, void* data) {
    const auto* wanted = static_cast<const WantedPath*>(data);
    // The class test must come first: the cast is valid only once the class is known, and a rule
    // of another class along the same path is no match.
    return rule->GetClassId() == XFORM_ip_resolve_ruleClassId &&
           static_cast<Assy::Core::IPathResolveRule*>(rule)->DoesRuleHaveSameIPath(wanted->count, wanted->instances);
}

}  // namespace

// Takes the path bottom first and returns a rule shared through the placeholder of the stub's
// file: the placeholder is searched under the path's hash, and a new rule is built and added only
// on a miss. Without a placeholder, each call builds a new rule that is not registered.
XFORM_ip_resolve_rule* XFORM_establish_xform_resolve_rule_from_inverted_ipath(tag_t stub, int count,
                                                                              const tag_t* instances) {
    // The rule keeps the path top first.
    std::vector<tag_t> inverted(instances, instances + count);
    // Hash, comparison and construction all use this reversed copy; mixing the two orders would
    // make an existing rule impossible to find. The caller's array stays as it is.
    std::reverse(inverted.begin(), inverted.end());
    const unsigned hash = OCC_ask_resolve_rule_hash_of_ipath(count, inverted.data());
    OM::FilePlaceholder* placeholder = TAG_ask_placeholder_of_file_id(TAG_ask_file_id_of_tag(stub));
    WantedPath wanted{count, inverted.data()};
    auto* rule = placeholder
                     ? static_cast<XFORM_ip_resolve_rule*>(placeholder->FindRule(hash, SameIPathRuleCallback, &wanted))
                     : nullptr;
    if (!rule) {
        rule = XFORM_ip_resolve_ruleFactory::FromInstances(count, inverted.data());
        if (placeholder) placeholder->AddRule(hash, rule);
    }
    if (!rule && MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "rule != NULL");
    return rule;
}

namespace Orvo {

// The stub's role decides: the used configuration and the top entry of either path resolve
// independently of revisions, while a lower entry gets a rule made from the entries above it on
// its own side.
OM_stubref_resolve_rule_s XFORM_assy_context::implement_ask_stubref_resolve_rule(const OM::AttributeId& attribute,
                                                                                 int index, tag_t stub,
                                                                                 OM_stubref_resolve_rule_s baseResult) {
    if (!PART_resolve_revisions_using_ipath()) return baseResult;
    if (attribute == used_configAttId) return RevisionIndependent(stub);
    if (!(attribute == up_pathAttId) && !(attribute == down_pathAttId)) return baseResult;
    const std::vector<tag_t> entries = attribute == up_pathAttId ? Xforms::UpEntries(this) : Xforms::DownEntries(this);
    const int length = static_cast<int>(entries.size());
    // The top entry lies in the ancestor's part: its part's revisions decide.
    if (index == length - 1) return RevisionIndependent(stub);
    // Number of entries above this one. With 4 entries and index 1, k is 2 and `above` points at
    // entries 2 and 3; an index past the end makes k negative and falls back to the base result.
    const int k = length - index - 1;
    if (index < 0 || k <= 0) return baseResult;
    const tag_t* above = entries.data() + index + 1;
    // The up path selects the rule family for both sides, so even a down path entry gets the XFORM
    // rule when the context has up instances.
    OM_ip_resolve_rule* rule = GetNumberOfUpPathInstances() > 0
                                   ? XFORM_establish_xform_resolve_rule_from_inverted_ipath(stub, k, above)
                                   : OCC_establish_osrr_from_inverted_ipath(stub, k, above);
    // Only the rule is replaced; the kind stays the one the base result chose.
    return rule ? OM_stubref_resolve_rule_s{baseResult.kind, rule} : baseResult;
}

// A path of 12 and 7 adds "Ipath: [12, 7] " after the address; an empty path adds no brackets.
char* XFORM_ip_resolve_rule::ask_debug_object_name() const {
    char* head = SM_sprintf("XFORM_SRR: &%p: ", static_cast<const void*>(this));
    std::string name = head;
    SM_free(head);
    const std::vector<tag_t> path = GetIPath();
    for (std::size_t i = 0; i < path.size(); ++i) {
        char* entry = SM_sprintf(i == 0 ? "Ipath: [%d" : ", %d", static_cast<int>(path[i]));
        name += entry;
        SM_free(entry);
    }
    if (!path.empty()) name += "] ";
    if (const OM::Object* held = ask_held_object()) name += OM_ask_debug_object_name(held);
    return SM_string_copy(name.c_str());
}

OM_stubref_resolve_rule_s XFORM_ip_resolve_rule::ask_stubref_resolve_rule(const OM::AttributeId& attribute, int index,
                                                                          tag_t stub) {
    // Index 0 is the top entry because the rule stores its path top first, so this matches how the
    // context treats its own top entries.
    if (attribute == m_ipathAttId && index == 0) return RevisionIndependent(stub);
    return Assy::Core::IPathResolveRule::ask_stubref_resolve_rule(attribute, index, stub);
}

bool XFORM_ip_resolve_rule::uses_ip_resolve_rule(OM::Object* object, const OM::AttributeId& attribute, int index,
                                                 tag_t stub) {
    // Keep this condition the same as in ask_stubref_resolve_rule, which also handles the top
    // entry itself and leaves the rest to the base class.
    if (attribute == m_ipathAttId && index == 0) return true;
    return Assy::Core::IPathResolveRule::uses_ip_resolve_rule(object, attribute, index, stub);
}

}  // namespace Orvo
