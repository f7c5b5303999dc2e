// Orientation frames on a plane and on a region of faces. Each creator makes a
// frame with its definition, stores the inputs and hands the frame to the
// update with the option; a creator that fails leaves nothing.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

// Error of the evaluation of a plane whose kernel face is gone (the frame's
// update fails).
inline constexpr int XFORM_ERR_INVALID_FACE = 674072;

// Z along the plane's normal (a plane, a datum plane or a planar face), X along
// the direction projected into the plane, the origin the point projected onto
// the plane; the scale may be null (1). flip_x reverses the direction and
// flip_z the normal before the frame is built.
tag_t XformPlaneXaxisPointParmsCreate(tag_t part, SO_update_option_t option, tag_t plane, tag_t xAxis, tag_t point,
                                      tag_t scale, bool flipX, bool flipZ);
// The unit normal of a plane, a datum plane or a face: 0, 1 for a null tag,
// XFORM_ERR_INVALID_FACE for a face without kernel face.
int XformPlaneXaxisPointAskNormal(tag_t plane, Orvo::Math::Vector3* n);
// A point of the plane (for a face the first end of its first edge; zero when
// the face has none). 1 for a null tag, else 0.
int XformPlaneXaxisPointAskOrigin(tag_t plane, Orvo::Math::Point3* q);
// The direction of a direction object: 0; 1 (and x zero) for a null tag or an
// object that is no direction.
int XformPlaneXaxisPointAskXDir(tag_t axis, Orvo::Math::Vector3* x);

// A frame at the origin point with Z along the normal of the region's face at
// that point (the last face the point lies on with onFace, else the first of
// coplanar faces) and X within a quarter turn of the default frame's X; without
// such a face Z is the default frame's Z. Answers 0 and makes nothing when a
// face is not loaded, belongs to a suppressed feature or is asleep. The default
// frame is required: a null one raises XFORM_ERR_INVALID_INPUT.
tag_t XformCreateRegion(tag_t part, SO_update_option_t option, tag_t defaultFrame, tag_t origin, int count,
                        const tag_t faces[], bool onFace);
