// Two curve creators only the older build carries: the circle through a point
// that touches a curve (interactive arc creation) and the through-points spline
// with end curvature conditions.
#pragma once

#include "bedrock/om_class.h"
#include "docu/so.h"

namespace Orvo {
class EXP_expression;
}

// Refusals of these creators (legacy/legacy.h has the older build's other codes).
inline constexpr int LEGACY_ERR_NO_TANGENT_CIRCLE = 2700003;  // no touching circle: a zero radius, or no settling
inline constexpr int LEGACY_ERR_INVALID_INPUT = 2700004;      // missing or non-finite data a condition needs

// The most averaging steps of a search of ARCUI_ask_two_object_tangency.
inline constexpr int ARCUI_TANGENCY_MAX_STEPS = 200;

// The circle through `throughPoint` (absolute coordinates) that touches the
// curve `object`, its centre on the ray from the through-point through the
// guessed centre. `matrix` is the orientation of the arc's plane (rows X, Y, Z);
// `centre` holds the guessed centre in plane coordinates and receives the found
// one; `arc` receives start angle 0, end angle 2π, the centre and the radius.
// The radius is averaged with the distance from the centre to the curve until the
// two agree within the length tolerance. For an arc (entity type 5, or 70 of
// subtype 3) a second circle is searched, of radius ra + |A − c| for the arc's
// radius ra and centre A: it encloses the arc's full circle and touches it from
// outside the arc's circle (internally to itself); it is taken when the general
// circle's centre lies farther from the guess by more than the length tolerance.
// A guess at the through-point (radius 0) or a search that does not settle within
// ARCUI_TANGENCY_MAX_STEPS steps raises LEGACY_ERR_NO_TANGENT_CIRCLE and writes
// nothing into centre or arc.
void ARCUI_ask_two_object_tangency(tag_t object, const double throughPoint[3], double matrix[9], double centre[3],
                                   double arc[6]);

// A through-points spline with end curvature conditions (definition
// Orvo::BCURVE_endcvtr_parms): the points (count of them, at the parameters when
// given), the degree and periodicity; per end (index 0 start, 1 end) the slope
// type, curvature type and evaluation type (0: the conditions come from the slope
// point and the curvature expressions; else from a curve at a parameter). A slope
// is a point: the slope vector runs from the end point to it. The slopes are read
// when given; the curves, their parameters and, for an end of slope type 2 only,
// the magnitude when curves are given; the expressions (three per end) when given.
// Checked before anything is made: at least two points, all points; a degree of 1
// to count − 1 (LEGACY_ERR_INVALID_INPUT otherwise); finite parameters, curve
// parameters and magnitudes; for an end evaluated from a curve, its curve and
// parameter (and magnitude for slope type 2); for an end evaluated from its slope
// with a slope type above 0, a point (BCURVE_ERR_NOT_A_POINT); with a curvature
// type above 0, its three expressions. Refusals raise and make nothing.
tag_t BCURVE_create_endcvtr(SO_update_option_t option, int count, const tag_t* points, const double* parameters,
                            int degree, int periodic, const int slopeTypes[2], const int cvtrTypes[2],
                            const int evalTypes[2], const tag_t* slopes, const tag_t* curves, const double* pars,
                            const double* mags, Orvo::EXP_expression* const* cvtrExpressions);
