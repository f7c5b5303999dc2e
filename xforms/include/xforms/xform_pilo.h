// Per-part frames and shadow frames.
//  - A per-part identity frame stands for a part's own coordinates (at most one
//    per part): linked objects whose source lies in the same part use it. Its
//    definition always evaluates to the absolute frame, so the frame given at
//    creation holds only until the first update.
//  - A moved per-part frame accumulates the moves applied to it (set_transform)
//    and offers the last one as its update delta; its first update evaluates the
//    identity it starts with, whatever frame was given at creation.
//  - A shadow delta frame carries geometry between two shadow part occurrences
//    of an explosion: the source side's shadow displacements undone, the
//    destination side's applied. It fails its update once either of its
//    assembly-context frames is gone.
//  - A shadow promotion frame positions a promoted shadow part occurrence.
// The shadow frames hold two assembly-context frames with the explosion
// ("xforms/assy_context_xform.h"), made by their creators.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

namespace Orvo {
class XFORM_shadow_prom_parms;
}

// The part's identity per-part frame, made when there is none. The frame given
// is checked as XFORM_create_doubles checks it (before the look-up) and stored
// as the new frame's first values; an existing frame is returned unchanged.
tag_t XFORM_create_pilo_xform(tag_t part, SO_update_option_t option, const Orvo::Math::Point3* origin,
                              const Orvo::Math::Vector3* x_dir, const Orvo::Math::Vector3* y_dir, double scale);
tag_t XFORM_create_identity_pilo_xform(tag_t part, SO_update_option_t option);
// A new moved per-part frame on every call (same checks), starting at the identity.
tag_t XFORM_create_moved_pilo_xform(tag_t part, SO_update_option_t option, const Orvo::Math::Point3* origin,
                                    const Orvo::Math::Vector3* x_dir, const Orvo::Math::Vector3* y_dir, double scale);
bool XFORM__is_identity_pilo_xform(tag_t xform);
bool XFORM_is_moved_pilo(tag_t xform);
// Whether the per-part frame is the one a linked feature record (with a link)
// or an extracted smart object takes its source through.
bool XFORM_is_source_of_pilo(tag_t xform, tag_t object);

// Shadow frames in the explosion's assembly, from two (real) part occurrences.
tag_t XFORM_create_shadow_delta(tag_t explosion, SO_update_option_t option, tag_t sourcePartOcc, tag_t destPartOcc);
tag_t XFORM_create_shadow_prom(tag_t explosion, SO_update_option_t option, tag_t promPartOcc, tag_t partOcc);
// A new shadow promotion frame through the same part occurrences and explosion;
// 0 for another frame or one whose part occurrences are both gone.
tag_t XFORM_copy_shadow_prom_xform(tag_t xform, SO_update_option_t option);
// The definition of a shadow promotion frame (null for 0 and any other tag).
Orvo::XFORM_shadow_prom_parms* AskShadowPromParms(tag_t xform);

// The shadow displacements of the part occurrence and of its ancestors (each
// taken from the shadow part occurrence of that level in the shadow part
// occurrence's explosion, brought into that level's coordinates with
// OCC_untrans_xform_to_part_occ), from the part occurrence upward: a new array
// of 16 doubles per transform (SM_free; null for none) and its count. A shadow
// part occurrence of 0 or a real part occurrence has none.
void CollectShadowTransforms(tag_t shadowPartOcc, int* count, double** transforms);
