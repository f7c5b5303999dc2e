// The modelling library's least-squares refit of a curve's data points on a
// given knot vector.
#pragma once

#include "calculus/fit_records.h"
#include "calculus/records.h"

struct REFIT_INFO {
    DATA_POINT_INFO* points;  // coordinate rows 0 - 2 the points, parameter row 0 their parameters
    int num_points;           // points used: the first num_points of the set
    int order;
    int num_spans;      // knot spans of the range: pole count - order + 1
    double* knots;      // num_spans + 2 order - 1 knots, the range covering the parameters
    double fairing[3];  // weights of the first, second and third derivative energies (normalised
                        // parameter); all 0: the points alone, and where spans without data
                        // leave poles undetermined, 1e-10 on the second derivative to settle them
    int reserved[4];
};

// A new B-curve (the caller frees it with ev0952) of the order on the knots,
// fitted to the points by least squares with the fairing (the constrained fit
// of calculus/constrained_fit.h without constraints). 0 with *curve; 1 bad
// input (counts that do not match the knots, a parameter outside the range);
// 2 no unique fit. *curve is null on failure.
int REFITSRF_refit_curve(const REFIT_INFO* info, BCURVE_DATA** curve);
