// Points on conics: the centre of a conic or of a face that has one, a point on
// an arc at an angle given by a scalar, optionally measured from a transform's X
// axis, and a quadrant point of a circle or ellipse. The definitions are
// Orvo::POINT_center_of_conic_parms, POINT_on_arc_at_angle_parms,
// POINT_quadrant_point_parms and POINT_sphere_center_parms ("points/POINT.h").
//
// Each creator checks its parents before anything is made, makes the point in
// the part, stores its parents and hands it to the update with the option.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Errors of the points on conics.
inline constexpr int POINT_ERR_NOT_AN_ARC = 660008;      // "Tag %x is not a arc entity"
inline constexpr int POINT_ERR_NOT_CONICAL = 1520003;    // "Curve %u is not conical"
inline constexpr int POINT_ERR_COPY_CENTRE = 674427;     // the paste failure of a centre without its conic
inline constexpr int POINT_ERR_COPY_ON_ARC = 674466;     // the paste failure of an on-arc point without its arc
inline constexpr int POINT_ERR_NOT_SPHERICAL = 1520007;  // "Face is not spherical"

// The centre of an arc, ellipse or hyperbola, the vertex of a parabola (curves
// and edges), or the defining point of a face (a sphere's or torus's centre, a
// point on a cylinder's or cone's axis). A curve of another kind fails the
// update with 1520003.
tag_t POINT_create_center_of_conic(tag_t part, SO_update_option_t option, tag_t conic);

// The point at the angle (radians, the scalar's value) on the arc: from the
// arc's X axis, or, when `xform` is set, from the transform's X axis projected
// along its Z axis into the arc's plane. A transform whose Z axis lies in the
// arc's plane gives no reference: the point keeps its position. On an ellipse
// (a conic entity) the angle runs from its major axis (a parabola or hyperbola
// fails the update); on an edge the angle is the edge curve's parameter, and an
// edge without an evaluator keeps the point where it was. Analysis input goes
// to the analysis application's creator.
tag_t POINT_create_on_arc_at_angle(tag_t part, SO_update_option_t option, tag_t arc, tag_t angle, tag_t xform);
// The point at 90 degrees times the quadrant number about the centre of the
// circle or ellipse of the curve, from the curve's X axis (an ellipse's major
// axis, an edge's kernel curve's reference direction) towards its Y axis:
// quadrants 0 and 2 are the ends of the major axis, 1 and 3 those of the minor
// axis; numbers outside 0 to 3 continue around. The curve is an arc, an ellipse
// or an edge on a circle or ellipse, and the point follows it; anything else is
// refused (660008) before anything is made.
tag_t POINT_create_quadrant_point(tag_t part, SO_update_option_t option, tag_t curve, short quadrant);
// The point at `angle` radians (0 to 2 pi) on the circle of an arc shown in a
// drawing view: in a member view of a drawing the circle as drawn, otherwise the
// circle in its centre's plane of constant z. An arc that is no arc entity is
// refused (660008), an angle outside 0 to 2 pi or no number (1520038), before
// anything is made.
tag_t POINT_create_on_quadrant_with_angle(tag_t part, SO_update_option_t option, tag_t arc, double angle);

// The conic of a centre-of-conic point; zero for any other point.
void POINT_ask_center_conic(tag_t point, tag_t* conic);
// The centre of a spherical face; any other face fails the update with 1520007.
tag_t POINT_create_sphere_center(tag_t part, SO_update_option_t option, tag_t face);

// The parents of an on-arc-at-angle point; zeros for any other point.
void POINT_ask_arc_angle_scalar(tag_t point, tag_t* arc, tag_t* angle);
void POINT_ask_arc_angle_xform(tag_t point, tag_t* xform);
// The expression behind an on-arc-at-angle point's angle: the angle scalar is
// read as an extracted scalar whose source follows an expression. Zero when the
// angle scalar is of another class or its source follows no expression.
void POINT_ask_angle_exp(tag_t point, tag_t* expression);
void POINT_ask_arc_angle_exp(tag_t point, tag_t* arc, tag_t* expression);
