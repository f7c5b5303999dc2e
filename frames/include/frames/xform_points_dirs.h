// Frames placed from points and directions: a plane and an axis, a point with one
// or two directions, a point and a curve, two directions, a Z axis and an X
// point. Each creator makes a frame with its definition, stores the inputs and
// hands the frame to the update with the option; a creator that fails leaves
// nothing behind. The creators of a plane and axis, a point and a curve, two
// directions and a Z axis with an X point hand the job to the analysis
// application when one of the two inputs they test belongs to it, and answer
// what its creator answers (the null tag when it registered none).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Errors of the evaluations (besides XFORM_ERR_ZERO_DIRECTION, XFORM_ERR_ZERO_SCALE
// and XFORM_ERR_PARALLEL of xforms/xform.h). "No intersection found, vector on
// plane" and "... parallel to plane" are raised with code 0.
inline constexpr int XFORM_ERR_FACE_NOT_PLANAR = 1520005;    // "Face %u is not planar"
inline constexpr int XFORM_ERR_NO_INTERSECTION = 1520021;    // "No intersection found"
inline constexpr int XFORM_ERR_NO_NORMAL_POINT = 1520026;    // "Normal point not found\n"
inline constexpr int XFORM_ERR_NOT_PLANE_OR_FACE = 1520038;  // "%s %u is not of class DPLANE_c or a solid face "

// X along the plane's normal, Y along the axis, the origin where the axis meets
// the plane. The plane is a plane, a datum plane or a planar face.
tag_t XFORM_create_plane_axis(tag_t part, SO_update_option_t option, tag_t plane, tag_t direction, tag_t scale);
// The given direction is the named axis exactly; the other axis is a fixed
// reference direction made perpendicular to it. The scale may be null (1).
tag_t XFORM_create_point_x_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction, tag_t scale);
tag_t XFORM_create_point_y_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction, tag_t scale);
tag_t XFORM_create_point_z_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction, tag_t scale);
// A point and two directions (each a direction or a line), named by the axes they
// give in order: the first keeps its direction exactly. The same tag for both
// directions is an internal error, raised before anything is made.
tag_t XFORM_create_point_xy_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t x, tag_t y, tag_t scale);
tag_t XFORM_create_point_xz_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t x, tag_t z, tag_t scale);
tag_t XFORM_create_point_yz_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t y, tag_t z, tag_t scale);
tag_t XFORM_create_point_zx_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t z, tag_t x, tag_t scale);
tag_t XFORM_create_point_zy_dirs(tag_t part, SO_update_option_t option, tag_t point, tag_t z, tag_t y, tag_t scale);
// Z along the curve where the line from the point meets it at right angles (a
// line's sense chosen by the help point), the origin at that foot.
tag_t XFORM_create_point_perp_curve(tag_t part, SO_update_option_t option, tag_t point, tag_t helpPoint, tag_t curve);
// X and Y along two directions (or lines) that meet, the origin where they meet.
tag_t XFORM_create_two_dirs(tag_t part, SO_update_option_t option, tag_t direction0, tag_t direction1, tag_t scale);
// Z along the axis, X towards the point, the origin on the axis.
tag_t XFORM_create_zaxis_xpoint(tag_t part, SO_update_option_t option, tag_t xPoint, tag_t zAxis);

// The point and the two directions of a frame defined by a point and two
// directions; all four outputs 0 first (the fourth is never filled), and left
// so for a null tag or another definition.
void XFORM_ask_point_two_dirs_parms(tag_t xform, tag_t* point, tag_t* direction0, tag_t* direction1, tag_t* fourth);
