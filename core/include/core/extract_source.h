// What extracted objects (points, curves, directions and axes) answer about their source
// reference, one implementation for all of them. Declared in the base for the curves,
// which do not see the transforms; defined with the transforms
// (xforms/src/xform_extract.cpp; the frame of a pasted copy in
// xforms/src/extract_utils.cpp), whose frames decide the rule.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "docu/stub_links.h"

// Extracted objects: the rule by which their source, saved as an unloaded stub, may resolve: the
// object manager's default rule when the link's frame is a smart assembly-context
// frame (the context places the very part), else the revision-independent rule
// of the stub's part.
PART_stub_resolve_rule_t XFORM_ask_extract_stubref_resolve_rule(tag_t xform, tag_t stub);
// The owner carries its source's attributes again (ES_cache_entity_attributes)
// when its source reference resolved to an object that changed or could not be
// compared (change type 1 or 2), or when the source's user attributes changed
// (changed flag 0x40000). `isSource` says whether the reference is the source.
void XFORM_extract_source_resolved(tag_t owner, bool isSource, const Orvo::OM::ReferenceChangeData& change);
void XFORM_extract_source_notified(tag_t owner, bool isSource, Orvo::OM::MethodicObject* changed,
                                   Orvo::OM::ChangedFlags flags);

// The occurrence of `prototype` in the assembly of the frame's context, made
// when needed; the prototype for a frame with no context (declared with the
// assembly-context frames, xforms/assy_context_xform.h).
tag_t XFORM_ask_occ_in_assembly(tag_t xform, tag_t prototype);

// The frame for the copy of a linked object (`original`, read through `xform`
// from the parent the user picked, `uiParent`) whose parent was copied too: the
// copy `copy` reads the first of `copiedParents` (the copies of the original's
// picked parents). Made in the copy's part and handed to the update within
// modeling:
//  - a copied parent that is an occurrence: an assembly-context frame from the
//    root part occurrence of the copy's part to it (raises as
//    XFORM_assy_context_parms_create when they share no ancestor);
//  - one that lies in the copy's own part: none (0), the copy reads it in place;
//  - one of another part, with the copy in the part of the original's
//    assembly-context frame and the copied parent in the part of the original's
//    parent: a new frame through the same context (XFORM_copy_assy_context_xform).
// 0 otherwise (no parent copied, or no context known to carry it), said through
// RDEBUG_REFUSE.
tag_t EXTRACT_UTILS_CreateXformForRiplLinkCopy(tag_t original, tag_t xform, tag_t uiParent, tag_t copy,
                                               const std::vector<tag_t>& copiedParents);

// The per-part identity frame of the part (made when it has none, handed to the
// update within modeling): the frame of an object whose source lies in its own
// part.
tag_t EXTRACT_UTILS_CreatePiloXform(tag_t part);
