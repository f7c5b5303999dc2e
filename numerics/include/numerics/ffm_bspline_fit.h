// Least-squares fits of B-spline poles to parametrised data of any dimension:
// an open fit with optional derivative data and fixed end poles, solved in the
// band of the normal matrix, and a periodic fit of loft sections.
//
// Layouts:
//  - basis table: per data point nderiv + 1 groups of `order` doubles, group d
//    the non-zero basis functions differentiated d times; point i starts at
//    i x (nderiv + 1) x order. first[i] is the index of the first of them.
//  - band matrix: pole-count rows of 2 x order - 1 doubles; entry (i, j) of the
//    symmetric normal matrix, |i - j| < order, at row i, position order - 1 + j - i.
//  - right-hand sides and poles: row j holds the dim values of pole j.
// Statuses: 0 success, -2 failure (bad input, failed allocation, or a normal
// matrix that is singular or nearly so: some span without enough data).
#pragma once

#include "calculus/records.h"

// Fits n = knot_count - order poles of dimension dim to point_count points:
// data[0] the positions, data[d] the d-th derivatives (dim values per point),
// derivative d weighted by deriv_weights[d - 1]. Poles 0 .. nstart - 1 and the
// last nend poles are fixed to the given rows. `unused` is not read.
int BsplineLeastSquaresFit(int order, const double* knots, int knot_count, int dim, double** data,
                           const double* deriv_weights, const double* params, int unused, int point_count, int nderiv,
                           const double* fixed_start, const double* fixed_end, int nstart, int nend, double* output);

// Fits u = knot_count - 2 order + 1 independent poles per section pole through
// one data point per section (its poles: homogeneous 4 values when rational,
// else x, y, z). Output row j, section pole p at (j x pole count + p) x c.
int loft_fit_periodic(BCURVE_DATA** sections, int section_count, int order, const double* knots, int knot_count,
                      int rational, const double* params, double* output);

// Basis table and first indices of every parameter (layout above). A parameter
// the basis cannot be evaluated at gets first index -1 and a zero group.
void BsplineBasisAtParameters(int order, const double* knots, int knot_count, const double* params, int point_count,
                              int nderiv, int* first, double* basis);

// Normal equations of the weighted position and derivative residuals into the
// band (pole_count rows of 2 order - 1) and the right-hand sides (pole_count rows
// of dim), both overwritten.
void BsplineNormalEquations(const double* basis, const int* first, double** data, int point_count, int dim, int order,
                            int pole_count, int nderiv, const double* deriv_weights, double** band, double** rhs);

// Solves the band system for the free poles with the first nstart and last
// nend poles fixed; the band and right-hand sides are consumed.
int BsplineSolveBandedFixedEnds(double** band, double** rhs, const double* fixed_start, const double* fixed_end,
                                int order, int pole_count, int dim, int nstart, int nend, double* output);
