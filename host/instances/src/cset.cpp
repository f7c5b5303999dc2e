// Component sets (schema Orvo::CSET): creation, class test and members.
#include "instances/cset.h"

#include <algorithm>

#include "bedrock/om_cast.h"
#include "docu/om_table.h"
#include "instances/occ.h"
#include "occ_internal.h"

using Orvo::CSET;
using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Defines the stored component set class, creates sets in a part and reads their members back. A
// set holds references to part occurrences from the tree of its own part, without duplicates.
// Creation checks the members, while reading filters them again, since a stored reference may no
// longer lead to a part occurrence. The list of all part occurrences starts from that filtered
// list and adds everything below it.
int CSETClassId = 0;

namespace Orvo {
int& CSET::ThisClassId = CSETClassId;
OM::AttributeId CSET::componentsAttId;
}  // namespace Orvo

namespace {

// The single entry matches the attribute count of 1 given to the registrant below; the two must
// change together.
OM::ClassAttributeStruct g_csetAtts[] = {
    AttributeEntry(&CSETClassId, &CSET::componentsAttId, "components", 101, OM_FIELD_OFFSET(CSET, m_components),
                   OM::kTypeTag, OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
};

constexpr const char* kCsetSchema = "Orvo::CSET";
const char* const kCsetSchemaNames[] = {"Orvo::CSET"};

OM::ClassRegistrant g_cset("Orvo::CSET", 0, nullptr, &CSETClassId, 1, 0, 1, g_csetAtts, "Orvo::OM::TaggedObject",
                           kCsetSchema, 1, kCsetSchemaNames, 1, ClassAccess::Create<CSET>, ClassAccess::Size<CSET>,
                           nullptr, nullptr);

}  // namespace

tag_t CSET_create(tag_t part, int count, const tag_t* components) {
    // The part and the members are checked before the set is made, so a raise leaves no set
    // behind.
    Orvo::Instances::NeedPart(part);
    // A count of 0 is valid, with or without a list, and gives an empty set.
    if (count < 0 || (count > 0 && !components))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Bad component count %d", count);
    std::vector<tag_t> members;
    for (int i = 0; i < count; ++i) {
        const tag_t c = components[i];
        if (c == NULL_TAG || !OCC_is_part_occurrence(c) ||
            OCC_ask_part_of_occ_part(OCC_ask_root_part_of_part_occ(c)) != part)
            ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Tag %u is no component of part %u", c, part);
        // Repeats are dropped silently and the first position is kept: members 5, 8, 5 are stored
        // as 5, 8.
        if (std::find(members.begin(), members.end(), c) == members.end()) members.push_back(c);
    }
    OM::Object* set = Orvo::Instances::CreateIn(CSETClassId, part);
    const int n = static_cast<int>(members.size());
    // Makes room for the elements that OM_set_tags then writes.
    OM_set_array_length(set, CSET::componentsAttId, n);
    if (n > 0) OM_set_tags(set, CSET::componentsAttId, 0, n, members.data());
    return OM_ask_object_tag(set);
}

bool CSET_is_cset(tag_t tag) { return tag != NULL_TAG && OM::TagIfOfClass<CSET>(tag) != nullptr; }

// The result can be shorter than the stored list, so its indices need not match the attribute's. A
// tag that is no component set gives an empty list.
std::vector<tag_t> CSET_ask_components(tag_t set) {
    std::vector<tag_t> members;
    const CSET* s = OM::TagIfOfClass<CSET>(set);
    if (!s) return members;
    const int n = OM_ask_array_length(s, CSET::componentsAttId);
    for (int i = 0; i < n; ++i) {
        const tag_t c = OM_ask_tag_elem(s, CSET::componentsAttId, i);
        if (c != NULL_TAG && OCC_is_part_occurrence(c)) members.push_back(c);
    }
    return members;
}

std::vector<tag_t> CSET_ask_all_part_occs(tag_t set) {
    // The list serves as its own queue: children are appended while the index moves on, and the
    // size is read anew at each step. If A has children B and C, and B has child D, a set of A
    // gives A, B, C, D. Access is by index because appending can move the vector's storage.
    std::vector<tag_t> all = CSET_ask_components(set);
    // Breadth-first below the members; a member below another member is kept once.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (tag_t child : OCC_ask_children_of_part_occ(all[i]))
            if (std::find(all.begin(), all.end(), child) == all.end()) all.push_back(child);
    return all;
}
