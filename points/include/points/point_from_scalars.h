// Points placed by numbers and frames: three scalars as absolute coordinates
// (Orvo::POINT_three_scalars_parms), three scalars as coordinates in a coordinate
// system (POINT_csys_3_scalars_parms), the origin of a coordinate system
// (PointAtCsysOriginParms), the value of a point expression (PointExpPointParms)
// and a corner of a rectangle in a transform's XY plane (POINT_rect_corner_parms);
// the queries that find their scalars and expressions again, and the move of a
// three-scalar point by editing its expressions.
//
// Each creator makes the point in the part, stores its parents and hands it to the
// update with the option, in one undo step; a parent of the wrong kind is refused
// (660008, POINT_ERR_NOT_A_POINT) before anything is made.
#pragma once

#include "bedrock/om.h"
#include "docu/exp_point.h"
#include "docu/so.h"
#include "numera/types.h"

// (x, y, z) = the values of the three scalars.
tag_t POINT_create_three_scalars(tag_t part, SO_update_option_t option, const tag_t scalars[3]);
// origin + x X + y Y + z Z of a plain coordinate system. A cylindrical or
// spherical one places the point at (0, 0, 0) without failing.
tag_t POINT_create_csys_3_scalars(tag_t part, SO_update_option_t option, const tag_t scalars[3], tag_t csys);
// The origin of the coordinate system.
tag_t PointCreateAtCsysOrigin(tag_t part, SO_update_option_t option, tag_t csys);
// The value of the point expression, in the expression's part. A null expression
// is refused (POINT_ERR_NOT_A_POINT).
tag_t PointCreateExpPoint(SO_update_option_t option, Orvo::ExpKq::ExpPoint* expression);
// Corner 0 to 3 (-L/2, +H/2), (+L/2, +H/2), (+L/2, -H/2), (-L/2, -H/2) of the
// rectangle of length L (the length expression, along the transform's X) and
// height H (the height expression, along Y) about the point, moved by the
// distance scalar against the transform's Z. Another corner is refused
// (POINT_ERR_INVALID_INPUT).
tag_t POINT_create_rect_corner(tag_t part, SO_update_option_t option, tag_t point, tag_t xform, tag_t distance,
                               tag_t length, tag_t height, int corner);

// True when the point's definition is a three-scalars one (or a subclass's);
// then the value of each of its set scalars is written to its slot (the slots of
// unset scalars stay). False, nothing written, otherwise.
bool POINT_ask_scalars(tag_t point, double values[3]);
// The expressions of the three scalars of a three-scalars point, 0 for a scalar
// no expression drives; three zeros for any other point.
void POINT_ask_exp(tag_t point, tag_t expressions[3]);
// True for a smart point defined by three scalars (the class or a subclass).
bool PointIsThreeScalars(tag_t point);
// The coordinate system and the three scalars of a csys-three-scalars point
// (zeros for any other point); the second form gives the scalars' expressions
// (0 for a scalar no expression drives).
void POINT_ask_csys_and_scalars(tag_t point, tag_t* csys, tag_t scalars[3]);
void POINT_ask_csys_and_exps(tag_t point, tag_t* csys, tag_t expressions[3]);
// The point expression of an expression point; null for any other point.
void PointGetExpPointParms(tag_t point, Orvo::ExpKq::ExpPoint** expression);
// True for a smart point whose definition is an expression point's (the class or a
// subclass).
bool POINT_is_exp_point(tag_t point);

// Moves a three-scalars point whose three scalars all follow expressions: the
// image of (x, y, z) under the homogeneous transform is written into the
// expressions (in the expressions' own part, without an update) and into the
// scalars. Any other point is left alone. A transform that is not finite, a
// weight |w| below 1e-19 or an image that is not finite is refused with
// POINT_ERR_INVALID_INPUT and changes nothing.
void PointThreeScalarTransformExpressions(tag_t point, const MTX4_s* transform);
