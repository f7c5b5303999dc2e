// Shared by the sources of assembly contexts (xforms/assy_context.h):
//   assy_context.cpp            the path: its entries, versions and overrides, the
//                               lowest common ancestor's part, initialisation
//   assy_context_transform.cpp  the transform of the path, its compression, the
//                               override paths, the configuration and shadow part
//                               occurrence used, the update, the mapping of part
//                               occurrences between source and target
//   assy_context_repair.cpp     establishing a context and mending broken ones,
//                               loading, save-as, import, deleted and resolved
//                               references, the validity check
//   assy_context_dependents.cpp the features linking through a context, told of a
//                               deleted instance, and their rule-language links
//   assy_context_rules.cpp      the resolve rules of the context's stubs and the
//                               instance-path resolve rule
#pragma once

#include <vector>

#include "docu/part.h"
#include "xforms/assy_context.h"
#include "xform_internal.h"

namespace Orvo::Xforms {

// The part that holds an object (for an instance: the part it places its child in).
inline tag_t HolderPart(tag_t object) { return PART_ask_part_of_object(object); }

// Takes the context out of its part's set for the life of the guard and puts it
// back (with its new hash) at the end, also when a write raises.
class OutOfOwningSet {
public:
    explicit OutOfOwningSet(XFORM_assy_context* context);
    ~OutOfOwningSet();
    OutOfOwningSet(const OutOfOwningSet&) = delete;
    OutOfOwningSet& operator=(const OutOfOwningSet&) = delete;

private:
    XFORM_assy_context* m_context;
    Assy::Core::InterPartLinkContextSet* m_set;
};

// The elements of one of the context's variable arrays, through its accessors.
template <class Elem>
std::vector<Elem> ReadArray(const XFORM_assy_context* c, int (XFORM_assy_context::*length)() const,
                            Elem (XFORM_assy_context::*elem)(int) const) {
    std::vector<Elem> v(static_cast<std::size_t>((c->*length)()));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = (c->*elem)(static_cast<int>(i));
    return v;
}

// The stored entries and overrides of each side (bottom first), and all entries
// (the up path's, then the down path's).
std::vector<tag_t> UpEntries(const XFORM_assy_context* c);
std::vector<tag_t> DownEntries(const XFORM_assy_context* c);
std::vector<tag_t> UpOverrides(const XFORM_assy_context* c);
std::vector<tag_t> DownOverrides(const XFORM_assy_context* c);
std::vector<tag_t> AllEntries(const XFORM_assy_context* c);

// Takes every feature that links through the context out of the assembly cuts
// it is a member of (its configuration was deleted).
void RemoveFeaturesFromAcuts(tag_t context);
// Clears the link data of every linked feature that goes through the context (its
// configuration was deleted: there are no positions left to link through).
void ClearLinkDataOfFeatures(tag_t context);

}  // namespace Orvo::Xforms
