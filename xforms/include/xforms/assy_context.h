// Assembly contexts (class XFORM_assy_context of "xforms/XFORM.h"): how one part
// occurrence of an assembly sees another. A context lives in the part that holds
// the links through it and holds two instance paths, both bottom first: the up
// path from the target part occurrence up to the lowest common ancestor, and the
// down path from the source part occurrence up to the same ancestor. The target
// part is the part placed by the bottom up entry (the ancestor's part when the up
// path is empty), the source part the one placed by the bottom down entry. The
// context's transform carries source part coordinates, scaled into the target
// part's units, into target part coordinates: the down path's levels composed
// (source up to the ancestor), then the up path's undone (ancestor down to the
// target), each level brought into the target part's units first; it carries no
// unit scale.
#pragma once

#include "bedrock/om.h"
#include "instances/link_context.h"
#include "numera/types.h"

// Whether the tag names an assembly context.
bool XFORM_is_assy_context(tag_t tag);
// Whether the context's link is broken (an empty path or a null entry). The tag
// must name a context.
bool XFORM_is_assy_context_dumb(tag_t context);
// FixupOutOfSynchPath of every context of the set (nothing for a null set or a stub).
void XFORM_fixup_out_of_synch_assy_context(Orvo::Assy::Core::InterPartLinkContextSet* set);
// The delta of the context's next update (see XFORM_assy_context::EvaluateNextDelta).
bool XFORM_assy_context_ask_next_delta(tag_t context, MTX4_s* delta);

namespace Orvo {
class XFORM_ip_resolve_rule;
}
// The family's rule of the stub along the `count` path entries above it (given
// bottom first, kept top first): the one its file's placeholder keeps for that
// path, else a new one kept there.
Orvo::XFORM_ip_resolve_rule* XFORM_establish_xform_resolve_rule_from_inverted_ipath(tag_t stub, int count,
                                                                                    const tag_t* instances);
