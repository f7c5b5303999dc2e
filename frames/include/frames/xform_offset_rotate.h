// Frames offset and rotated from a coordinate system: the base coordinate system,
// optionally carried through a frame, turned about its own (fixed) axes by three
// angle scalars in degrees (X, then Y, then Z) and moved by an offset given by
// two points, a point, or an offset object.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The mirror options of an offset frame carried through a frame.
inline constexpr int XFORM_MIRROR_NONE = 0;
inline constexpr int XFORM_MIRROR_X_FROM_Y_Z = 1;  // X recomputed as Y x Z
inline constexpr int XFORM_MIRROR_Y_FROM_Z_X = 2;  // Y recomputed as Z x X

// `rotations` holds the three angle scalars (each may be null); `rotationOption`
// 1 takes an offset object in the rotated axes; `xform` (may be null) carries the
// base coordinate system. `loadParents` (false: the definition need not have its
// interpart parents loaded) changes nothing in this host, which keeps no such
// demand per definition.
tag_t XFORM_create_offset_xform(tag_t part, SO_update_option_t option, tag_t csys, tag_t point0, tag_t point1,
                                const tag_t rotations[3], tag_t scale, int rotationOption, tag_t xform);
tag_t XFORM_create_offset_xform_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t csys, tag_t point0,
                                                        tag_t point1, const tag_t rotations[3], tag_t scale,
                                                        int rotationOption, tag_t xform, bool loadParents);
// Gives the frame the base coordinate system and the frame it is carried through
// (an offset definition is made for a frame without one; a frame defined
// otherwise is refused with XFORM_ERR_INVALID_INPUT); a replaced condemned frame
// that nothing uses any more is logged for deletion; then the update.
void XFORM_offset_xform_set_definition(tag_t frame, SO_update_option_t option, tag_t csys, tag_t xform, bool mayDelay);
