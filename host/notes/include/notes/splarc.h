// Arc-shaped splines of a drawing: the drafting library draws an arc of a view as a
// spline and answers the circle it follows. This host has no drawings of its own, so
// a drawing spline is any spline entity (entity type 9) whose curve the evaluator
// library can evaluate; every other object is refused with
// ANN_SPLARC_ERR_NOT_A_SPLINE.
#pragma once

#include "bedrock/om.h"

// Error of an object that is no drawing spline (nothing is written then).
inline constexpr int ANN_SPLARC_ERR_NOT_A_SPLINE = 2640001;
// Error of a parameter that is not finite (nothing is written then).
inline constexpr int ANN_SPLARC_ERR_BAD_PARAMETER = 2640002;

// The spline's parameter range: 0, or the error above.
int ANN_SPLARC_ask_curve_start_end(tag_t spline, double* start, double* end);

// The circle of curvature of the spline at the parameter: its centre in the frame's
// coordinates (rows X, Y, Z of `frame`: each component is the dot product with one
// row) and its radius. Where the spline has no such circle (a zero first
// derivative, or no bending: a straight piece) the radius is 0 and the centre is the
// spline's point at the parameter. 0, or an error above.
int ANN_SPLARC_ask_center_radius(tag_t spline, double parameter, const double frame[9], double centre[3],
                                 double* radius);
