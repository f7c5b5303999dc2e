// Lofting B-surfaces through ordered section B-curves. The sections share one
// order, pole count and knot vector: the surface's u direction is theirs, and
// its v direction (the loft direction, parameter v on [0, 1]) is fitted in the
// least-squares sense through the pole columns of the sections, with the first
// and last pole rows fixed to the first and last sections (or to rows derived
// from given end derivatives). Sections are made knots of the loft direction
// one at a time where the deviations are largest, until the position,
// interior, tangent and curvature checks pass or a limit is reached.
//
// Inputs:
//   sections          the section curves in loft order (at least two)
//   fixed_knot_flags  null, or one int per section: a non-zero entry makes that
//                     interior section a knot of the loft direction from the first fit on
//   check_flags       7 ints: check positions at the section starts (0) and ends (1),
//                     tangents at the starts (2) and ends (3), curvature at the starts (4)
//                     and ends (5); (6) take the interior tolerance from loft_tolerances[3]
//                     (else it is 10 x loft_tolerances[0])
//   loft_tolerances   4 doubles: end position distance, end tangent angle (degrees), end
//                     curvature (relative), interior position distance
//   degree            the degree asked for in the loft direction
//   segment_limit     null, or a limit on the refinement: the direct fit then starts at
//                     degree 2, and the surface is not raised to the degree at the end
// The surface (ev4350 frees it) goes to *output.
//
// Statuses: 0 every check passed; 1 (constraint entry) the segment limit was
// reached without passing, or an earlier iteration's configuration was refitted
// after the refinement failed; -2 failure. With -2 the output may still hold a
// surface, which the caller frees: the plain entry's last surface when the
// iterations, the segment limit or the refinement ran out, the previous
// iteration's surface when a later fit failed, and whatever the final raise of
// the degree gave when it reported an error. Refused inputs (too few or
// incompatible sections, a pole weight below 1e-25 in magnitude or weights of
// both signs in one section, sections that coincide, derivative counts above 4
// or above degree + 1, derivative data with rational sections) give -2 with no
// surface and leave the sections as they were.
//
// Rational sections are rescaled in place from fitting version 40 on (same
// points, weights divided by the largest and, from version 60, by the mean
// weight): two lofts must not share sections at the same time.
//
// Rational lofts fit the sections' homogeneous poles, weight included. Where
// the weights jump from one section to the next the fitted weights can
// overshoot through zero: the surface would still hold its sections but run
// through infinity between them. No surface with a pole weight that is not
// positive is returned. When a surface that passed has one, the loft is built
// again as a piecewise Hermite interpolation through every section, tangent
// continuous in v (double knots at degree 3, a knot at each section and span
// middle at degree 2, raised to higher degrees), whose weights take
// shape-preserving slopes and so stay between the neighbouring sections'
// weights; it is returned with status 0 when it passes the checks. Otherwise,
// and whenever a failed loft's last surface has such weights, the status is -2
// with no surface.
#pragma once

#include "calculus/records.h"

// The loft that follows the fitting version of the evaluator library and can
// close periodically in v (close non-zero).
int BSRF_loft_curves(BCURVE_DATA** sections, int count, int* fixed_knot_flags, int* check_flags,
                     double* loft_tolerances, int degree, int* segment_limit, int close, BSURF_DATA** output);

// The same loft with each section held at its given parameter of the loft
// direction: section_params (count values, strictly rising) are mapped
// affinely onto [0, 1] and no fit moves them, so the surface's iso-v curve at
// a section's mapped parameter is that section within the tolerances (the end
// positions are measured there, not at the nearest points). A caller whose
// loft direction stands for a parameter of its own (a guide's) keeps it this
// way. Parameters that are not finite or not rising are refused (-2, no
// surface); statuses otherwise as above.
int BSRF_loft_curves_at(BCURVE_DATA** sections, int count, const double* section_params, int* fixed_knot_flags,
                        int* check_flags, double* loft_tolerances, int degree, int* segment_limit, int close,
                        BSURF_DATA** output);

// The loft with position and up to three derivatives of the loft direction at
// its start and end (start_count, end_count: 0 to 4 values each, at most
// degree + 1). start_data and end_data hold one entry per section pole
// (column p is pole p of every section), each pointing to count points of
// three doubles: the column's end pole, then its first, second and third
// derivatives in v at that end. A null array means no data at that end.
int BSRF_loft_curves_constraint(BCURVE_DATA** sections, int count, int* fixed_knot_flags, int* check_flags,
                                double* loft_tolerances, int degree, int* segment_limit, int start_count, int end_count,
                                double** start_data, double** end_data, BSURF_DATA** output);

// The poles at one end of a clamped B-spline (degree, pole_count poles, knots)
// that give it the end position and derivatives in end_data (count points of
// three doubles, count 1 to 4 and at most degree + 1): at the start poles 0, 1,
// 2, 3 in that order, at the end poles n - 1, n - 2, n - 3, n - 4.
void LoftSetDerivPoints(double* end_data, int count, int degree, int pole_count, double* knots, int at_start,
                        double out[][3]);
