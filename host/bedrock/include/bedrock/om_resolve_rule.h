// Rules that say how references to objects of unloaded parts are resolved, and the
// placeholders of files that keep them.
//
// A reference to an object of a part that is not loaded is an unloaded stub. When
// a part loads, the part library resolves each stub to the object it stands for in
// a loaded part, asking every object that refers to the stub for its rule
// (VersionedObject::ask_stubref_resolve_rule and the definitions' own operation):
// the kind of rule of the stub's part (the same file only, or any revision of
// it), or an instance-path rule, which resolves the stub in the part that its
// path places, whichever file that is.
//
// Instance-path rules are objects of the session only (transient classes). The
// placeholder of a file keeps the rules made for its stubs by a hash, so that the
// referrers of the same path share one rule. A file is known by its id: a loaded
// object's root object group, or the id the part library told for a stub.
#pragma once

#include <unordered_map>
#include <vector>

#include "bedrock/om.h"

namespace Orvo {

class OM_ip_resolve_rule : public OM::StorableObject {
public:
    static int& ThisClassId;

    // A name for messages, a new string (SM_free): the base gives the class and
    // the address.
    virtual char* ask_debug_object_name() const;
    // The rule for the rule's own reference at `index` of `attribute` to the
    // stub. The base: only the part of the stub's own file.
    virtual OM_stubref_resolve_rule_s ask_stubref_resolve_rule(const OM::AttributeId& attribute, int index, tag_t stub);
    // Whether the reference of `object` at `index` of `attribute` to the stub is
    // resolved by an instance-path rule (the rule's answer then decides for it);
    // the base answers false, and such a reference has no say.
    virtual bool uses_ip_resolve_rule(OM::Object* object, const OM::AttributeId& attribute, int index, tag_t stub);
    // The root object group in which a stub the rule is asked for resolves; 0
    // when the rule cannot tell (yet).
    virtual OM_rog_t ask_group_to_resolve_in(tag_t stub) const;
    // The object the rule holds (for messages); the base holds none.
    virtual OM::Object* ask_held_object() const;

protected:
    OM_ip_resolve_rule(int classId, void* omData) : OM::StorableObject(classId, omData) {}
    ~OM_ip_resolve_rule() override = default;
};

namespace OM {

// The rules made for the stubs of one file, by hash. A rule that was deleted is
// no longer found.
class FilePlaceholder {
public:
    // Calls `accept` on the live rules of the hash in the order they were added;
    // the first it accepts, or null.
    using AcceptFn = bool (*)(OM_ip_resolve_rule* rule, void* data);
    OM_ip_resolve_rule* FindRule(unsigned hash, AcceptFn accept, void* data) const;
    // Keeps the rule under the hash (once).
    void AddRule(unsigned hash, OM_ip_resolve_rule* rule);
    // The number of live rules kept.
    int RuleCount() const;

private:
    std::unordered_map<unsigned, std::vector<tag_t>> m_rules;
};

}  // namespace OM
}  // namespace Orvo

extern int OM_ip_resolve_ruleClassId;

// The rule that lets a stub resolve only in the part of its own file.
OM_stubref_resolve_rule_s OM_ask_base_stubref_resolve_rule();

// The id of the file an object belongs to: the root object group of a loaded
// object's top object, the id told for a stub (OM_set_file_id_of_stub); 0 for
// anything else.
unsigned TAG_ask_file_id_of_tag(tag_t tag);
// Tells which file a stub stands in (the part library, when it learns it).
void OM_set_file_id_of_stub(tag_t stub, unsigned fileId);
// The placeholder of a file (made on first ask, kept for the session); null for 0.
Orvo::OM::FilePlaceholder* TAG_ask_placeholder_of_file_id(unsigned fileId);
