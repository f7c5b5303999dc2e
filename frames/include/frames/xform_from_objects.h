// Frames copied or derived from one other object: another frame carried through
// a second one, a frame with X or Y reversed, the absolute frame with a scale,
// the coordinate system of an object, the plane of an extracted face set, a frame
// with its normal reversed, and a frame placed in a coordinate system by a matrix
// of scalars and an offset. Each creator makes the frame with its definition,
// stores the inputs and hands it to the update; a creator that fails leaves
// nothing behind.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The error of an object without a coordinate system ("Object %s must be planar")
// and of one whose coordinate system cannot be computed ("Cannot compute csys
// from %s").
inline constexpr int XFORM_ERR_NO_CSYS = 1520038;

// The source frame's origin, X and effective Y and scale; through `xform2` (may be
// null) the origin is mapped as a point, X and Y by its rotation block and the
// scales multiply. The second frame's handedness is not taken into account.
tag_t XFORM_create_extract(tag_t part, SO_update_option_t option, tag_t xform1, tag_t xform2);
// The base frame's axes with X and/or Y reversed, at its origin, of scale 1.
tag_t XFORM_create_flipped(tag_t part, SO_update_option_t option, tag_t plane, bool flipX, bool flipY);
// Reverse the flag of a flipped frame (the caller requests the update); a frame
// that is not a flipped one is refused with XFORM_ERR_INVALID_INPUT.
void XFORM_flipped_reverse_x(tag_t xform);
void XFORM_flipped_reverse_y(tag_t xform);
bool XFORM_is_flipped_xform(tag_t xform);
// The base frame of a flipped frame.
tag_t XFORM_flipped_ask_base_plane(tag_t xform);
// The absolute frame with the scale the scalar holds (1 without one).
tag_t XFORM_create_from_absolute(tag_t part, SO_update_option_t option, tag_t scale);
// The coordinate system of the object: a coordinate system's own rows and origin,
// or the frame of an object that lies in a plane. A null object is refused
// (internal error "Object tag passed is NULL\n") before anything is made; an
// object of the analysis application is handed to its creator.
tag_t XFORM_create_from_object(tag_t part, SO_update_option_t option, tag_t object);
bool XFORM_is_from_object_xform(tag_t xform);
tag_t XFORM_from_object_ask_original_object(tag_t xform);
// The plane of an extracted face set: origin at its point, Z = -N (kept as the
// frame has always been made: opposite to the face set's normal).
tag_t XFORM_extract_from_face_set(tag_t part, SO_update_option_t option, tag_t faceSet);
// The source frame with X reversed (and so Z).
tag_t XFORM_reverse_normal(tag_t part, SO_update_option_t option, tag_t xform);
// Rows X and Y of T·M (M the coordinate system's axes, T the nine scalars row by
// row) at the coordinate system's origin plus the offset taken in its axes.
tag_t XFORM_create_dynamic_offset(tag_t part, SO_update_option_t option, tag_t csys, const tag_t transform[9],
                                  tag_t offset, tag_t scale);

// How the frames of extracted face sets ask a face set for its plane: true with a
// point and a normal when the face set is planar. The extraction module installs
// it; without one (null) no face set is planar.
using XFORM_face_set_plane_fn = bool (*)(tag_t faceSet, double point[3], double normal[3]);
void XFORM_set_face_set_plane_query(XFORM_face_set_plane_fn query);
