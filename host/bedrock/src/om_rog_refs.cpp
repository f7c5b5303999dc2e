// Groups referring to a group, from the reference index of its members.
#include "bedrock/om_rog_refs.h"

#include <algorithm>

#include "bedrock/memory.h"

// Collects the distinct groups whose objects refer to members of the given group, in the order
// they are first met; group 0 gives an empty list.
std::vector<OM_rog_t> OM_rog_ask_referencing_rogs(OM_rog_t group) {
    std::vector<OM_rog_t> groups;
    if (group == 0) return groups;
    tag_t* members = nullptr;
    const int n = OM_ask_root_object_group_members(group, &members);
    std::vector<OM_reference_s> references;
    for (int i = 0; i < n; ++i) {
        OM_ask_references_to_tag(members[i], references);
        for (const OM_reference_s& r : references) {
            // A reference without a referrer counts as group 0, which is dropped like references
            // from inside the group.
            const OM_rog_t from = r.referrer ? OM_ask_root_object_group(r.referrer) : 0;
            if (from != 0 && from != group && std::find(groups.begin(), groups.end(), from) == groups.end())
                groups.push_back(from);
        }
    }
    SM_free(members);
    return groups;
}
