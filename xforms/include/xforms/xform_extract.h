// What linked objects share when they carry their source through a frame: the
// anchor of an extracted point or direction, and the queries and copies of the
// frames of such links (assembly-context, per-part and shadow promotion frames).
#pragma once

#include "bedrock/om.h"
#include "core/extract_source.h"
#include "docu/so.h"
#include "numera/types.h"

// The image of a source position p under the matrix of a link's frame. Objects
// with the qv6 version gate take t + m[3][3] (R p), R the upper 3x3 block and t
// column 3: the frame's scale multiplies the rotated point. Older objects take the
// homogeneous image (R p + t) / w with w = m[3][3], kept at least
// Numera::kMinHomogeneousW in magnitude. The two agree for scale 1 only.
Orvo::Math::Point3 XFORM_carry_extract_anchor(const MTX4_s& m, const Orvo::Math::Point3& p, bool qv6);

// True when the tag is a loaded assembly-context frame whose context is set,
// loaded and not broken. Never raises.
bool XFORM_is_smart_assy_context_xform(tag_t xform);

// A new assembly-context frame in the part of `xform` through the same context
// (whose count of users grows by one), handed to the update with the option; 0
// for a frame that is no assembly-context frame or whose context is gone.
tag_t XFORM_copy_assy_context_xform(tag_t xform, SO_update_option_t option);

// True when the frame's definition is a shadow promotion definition (or a
// subclass); false for 0 and any other tag.
bool XFORM_is_shadow_prom_xform(tag_t xform);
