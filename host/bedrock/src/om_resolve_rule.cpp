// Resolve rules of references to stubs and the placeholders of files
// (bedrock/om_resolve_rule.h).
#include "bedrock/om_resolve_rule.h"

#include <algorithm>
#include <memory>

#include "bedrock/memory.h"
#include "om_internal.h"

using namespace Orvo;
using namespace Orvo::OM;

// ThisClassId below is a reference to this variable and the registrant takes its address, so both
// names always read the same class id.
int OM_ip_resolve_ruleClassId = 0;

namespace Orvo {
int& OM_ip_resolve_rule::ThisClassId = OM_ip_resolve_ruleClassId;
}

namespace {

// Rules live for the session only; the class is abstract (no create callback).
ClassRegistrant g_ruleRegistrant("Orvo::OM_ip_resolve_rule", 0, nullptr, &OM_ip_resolve_ruleClassId, 0,
                                 kClassTransient | kClassAbstract, 0, nullptr, "Orvo::OM::StorableObject", "Orvo::OM",
                                 0, nullptr, 1, nullptr, nullptr, nullptr, nullptr);

// The file id recorded for a stub, by the stub's tag. A stub without an entry counts as file 0.
std::unordered_map<tag_t, unsigned>& StubFiles() {
    static std::unordered_map<tag_t, unsigned> files;
    return files;
}

// The map owns the placeholders. Each sits behind its own pointer, so an address handed out stays
// good when the map rehashes.
std::unordered_map<unsigned, std::unique_ptr<FilePlaceholder>>& Placeholders() {
    static std::unordered_map<unsigned, std::unique_ptr<FilePlaceholder>> placeholders;
    return placeholders;
}

// Lists of rules hold tags, not pointers, so a deleted rule is found out here by lookup. The class
// test must come before the cast, as a tag may lead to an object of another class.
OM_ip_resolve_rule* LiveRule(tag_t tag) {
    Object* object = TAG_ask_pointer_of_tag(tag);
    return object && IsSubClass(object->GetClassId(), OM_ip_resolve_ruleClassId)
               ? static_cast<OM_ip_resolve_rule*>(object)
               : nullptr;
}

}  // namespace

OM_stubref_resolve_rule_s OM_ask_base_stubref_resolve_rule() { return {OM_STUBREF_RULE_SAME_FILE, nullptr}; }

OM_stubref_resolve_rule_s VersionedObject::ask_stubref_resolve_rule(const AttributeId&, int, tag_t) {
    return OM_ask_base_stubref_resolve_rule();
}

char* OM_ip_resolve_rule::ask_debug_object_name() const {
    return SM_sprintf("%s &%p", OM_ask_class_name(GetClassId()), static_cast<const void*>(this));
}

OM_stubref_resolve_rule_s OM_ip_resolve_rule::ask_stubref_resolve_rule(const AttributeId&, int, tag_t) {
    return OM_ask_base_stubref_resolve_rule();
}

bool OM_ip_resolve_rule::uses_ip_resolve_rule(Object*, const AttributeId&, int, tag_t) { return false; }

OM_rog_t OM_ip_resolve_rule::ask_group_to_resolve_in(tag_t) const { return 0; }

Object* OM_ip_resolve_rule::ask_held_object() const { return nullptr; }

// Several rules may share a hash, so `accept` tells them apart. The live rule added first wins,
// and without `accept` any live rule will do. The lookup adds no entry for an unknown hash.
OM_ip_resolve_rule* FilePlaceholder::FindRule(unsigned hash, AcceptFn accept, void* data) const {
    const auto it = m_rules.find(hash);
    if (it == m_rules.end()) return nullptr;
    for (tag_t t : it->second)
        if (OM_ip_resolve_rule* rule = LiveRule(t); rule && (!accept || accept(rule, data))) return rule;
    return nullptr;
}

// Keeps each tag once per hash, in the order added. With A and B listed and B deleted since,
// adding C leaves A, C; adding A again then changes nothing.
void FilePlaceholder::AddRule(unsigned hash, OM_ip_resolve_rule* rule) {
    if (!rule) return;
    std::vector<tag_t>& rules = m_rules[hash];
    // Rules deleted since are dropped as the list grows.
    rules.erase(std::remove_if(rules.begin(), rules.end(), [](tag_t t) { return !LiveRule(t); }), rules.end());
    const tag_t tag = OM_ask_object_tag(rule);
    if (std::find(rules.begin(), rules.end(), tag) == rules.end()) rules.push_back(tag);
}

// Tags of deleted rules stay listed until the next AddRule under their hash, so the list sizes
// would count too many. A rule added under two hashes counts twice.
int FilePlaceholder::RuleCount() const {
    int count = 0;
    for (const auto& [hash, rules] : m_rules)
        count += static_cast<int>(std::count_if(rules.begin(), rules.end(), [](tag_t t) { return LiveRule(t); }));
    return count;
}

unsigned TAG_ask_file_id_of_tag(tag_t tag) {
    Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object) return 0;
    if (OM_is_stub(object)) {
        const auto it = StubFiles().find(tag);
        return it != StubFiles().end() ? it->second : 0;
    }
    return OM_ask_root_object_group(OM_ask_top_object(object));
}

// File 0 removes the entry, which reads back as 0 just the same.
void OM_set_file_id_of_stub(tag_t stub, unsigned fileId) {
    if (fileId == 0)
        StubFiles().erase(stub);
    else
        StubFiles()[stub] = fileId;
}

FilePlaceholder* TAG_ask_placeholder_of_file_id(unsigned fileId) {
    if (fileId == 0) return nullptr;
    // Makes an empty entry for a new file id, filled on the next line; later calls return the same
    // placeholder.
    std::unique_ptr<FilePlaceholder>& placeholder = Placeholders()[fileId];
    if (!placeholder) placeholder = std::make_unique<FilePlaceholder>();
    return placeholder.get();
}
