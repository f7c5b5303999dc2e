// Constrained least-squares fit of a B-curve on the space of a template: the
// poles that bring the curve closest to data points, with a fairing energy of
// its derivatives, under linear equality constraints on the poles (points to
// interpolate, end poles to keep, periodicity). The curve fits of the
// surface constructions (refits of network curves, skinning, the parameter
// maps of the surface rebuild) run on it.
#pragma once

#include "calculus/fit_records.h"
#include "calculus/records.h"

// Fits the poles of `curve` (its order, pole count, knot vector and closure
// stay; a periodic record's repeated poles are unknowns like the others, held
// to the first ones by the caller's rows) by minimising
//
//   sum_i |C(t_i) - p_i|^2  +  sum_r fit[r - 1] * integral_0^1 |d^r C / ds^r|^2 ds   (r = 1, 2, 3)
//
// over the poles, s the parameter normalised onto the curve's range [0, 1],
// subject to C x = d for every coordinate: `constraints` has one column per
// pole and at least `dimension` right-hand sides (d of coordinate c in
// right-hand side c). Data points: coordinate rows 0 .. dimension - 1 are the
// point, parameter row 0 its parameter in the curve's range (a periodic curve
// takes parameters modulo its period); null or empty when the constraints and
// the fairing decide alone. The result is polynomial: every weight becomes 1,
// and coordinates from `dimension` up to 2 become 0. `extra` is reserved (null).
//
// Statuses: 0 success; 1 bad input (an invalid record, a dimension outside 1 to
// 3, a negative or non-finite fairing weight, constraints of another width or
// too few right-hand sides, a data parameter outside the range); 2 no unique
// solution: contradicting constraints (a row missed by more than 1e-6 of its
// size) or an energy that leaves poles free of the constraints undetermined.
// The curve is written only on success.
int BCRVFIT_constrained_fit_crv3(BCURVE_DATA* curve, const DATA_POINT_INFO* points,
                                 const LINEAR_SYSTEM_INFO* constraints, const void* extra, int dimension,
                                 const double fit[3]);

// The fit above for any number of coordinates at once (`dimension` from 1):
// the problem's matrix depends only on the curve's space, the data parameters,
// the constraint rows and the fairing, so curves that share all of them (the
// pole rows of a skin, say) are fitted with one factorisation. `space` gives
// the order, pole count, knots and closure (its poles are not read); data
// coordinate c and right-hand side c belong to column c. On success `poles`
// holds pole_count rows of `dimension` values (pole i, column c at
// i * dimension + c); it is written only then. Statuses as above (1 also for
// a dimension below 1 or null poles).
int BCRVFIT_constrained_fit_poles(const BCURVE_DATA* space, const DATA_POINT_INFO* points,
                                  const LINEAR_SYSTEM_INFO* constraints, int dimension, const double fit[3],
                                  double* poles);
