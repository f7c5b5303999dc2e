// Curves from spline definition data (numera/bcdf.h): the exact interpolant of
// the data, on the general interpolation of calculus/interpolation.h.
#pragma once

#include "calculus/evaluator.h"

struct BCDF_s;

// The exact interpolant of the data: an evaluator (freed with evcrvf, which frees
// its record) over a new non-rational B-curve of the data's order through its
// points at its parameters, meeting its slopes (kind 2 a direction, the other
// kinds the derivative itself), curvature vectors and curvature derivatives.
// Periodic data (its first point repeated as its last) gives a periodic curve,
// a condition at the repeated point being one at the first. Null when the data
// is refused (BCDF_check_defining_data) or the interpolation fails.
CALC_CURVE_struct_s* BCEV_create_exact(BCDF_s* data);

// How closely a least-squares fit passes its data points, each measured at its
// own parameter (an upper bound of its distance from the curve): the mean and
// root-mean-square distance, the index of the farthest point (-1 before a fit)
// and its distance.
struct BCLS_error_s {
    double mean;
    double rms;
    int worst;
    double largest;
};

// The constrained least-squares fit of least-squares data: a non-rational
// B-curve of the data's order with its number of segments (clamped ends; periodic
// data (its first point repeated as its last) gives a periodic curve) that
// comes closest to the points at their parameters, while passing exactly
// through the points whose constraint kind is 1 and meeting the slopes (kind 2
// a direction, taken with the length of the estimated slope there; the other
// kinds the derivative itself) and curvature vectors (the second derivative that
// gives the curvature with the slope there). An evaluator (freed with evcrvf),
// with the error record filled; null when the data are refused (not least
// squares, BCDF_check_defining_data, option not 0) or the constraints
// contradict each other. Built on the constrained fit of
// calculus/constrained_fit.h.
CALC_CURVE_struct_s* BCLS_create_ev2(BCDF_s* data, int option, BCLS_error_s* error);

// A B-curve entity of the curve, through the entity maker installed for the
// interpolation (calculus/interpolation.h): 0 with its tag; 1 (tag 0) for a
// curve that has no B-curve record, an option other than 0 or no maker. The
// definition data are not kept with the entity (null is expected).
int BC_generate_eid(CALC_CURVE_struct_s* curve, BCDF_s* data, int option, unsigned int* entity);
