// The multi-curve constrained refit as the numerics see it. The refit belongs
// to the surface constructions, which are built after the numerics and call
// back into them (linear systems, common knot vectors, the rebuild's curve
// evaluation); the numerics reach the refit only through this hook, which the
// surface constructions install when the library loads. Without it installed
// the rebuild's parameter-map fit refuses (-2).
#pragma once

#include "calculus/evaluator.h"
#include "calculus/fit_records.h"
#include "calculus/records.h"
#include "numera/types.h"

// End data of one curve of a refit: position, first and second derivative at
// its start and at its end (derivatives with respect to the curve's own
// parameter).
struct M_RAIL_end_vectors_s {
    Orvo::Math::Vector3 start[3];
    Orvo::Math::Vector3 end[3];
};

// Arguments, in order: source curves (may be null), data point sets, curve
// count, deviation types, degree, minimum pole count, knot count, knots,
// interpolation counts, interpolation points, interpolation parameters, end
// vectors (one per curve), end pairs, fit parameters (three per curve),
// tolerances, deviations out (squared distances), curves out.
using M_RAIL_multi_crvs_constr_refit_fn = int (*)(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, int count,
                                                  const int* deviation_types, int degree, int min_poles, int knot_count,
                                                  const double* knots, const int* interp_counts,
                                                  Orvo::Math::Point3** interp_points, double** interp_params,
                                                  const M_RAIL_end_vectors_s* end_vectors, int** end_pairs,
                                                  double** fit_params, const double* tolerances, double* deviations,
                                                  BCURVE_DATA** curves_out);

// Installs (or, with null, removes) the refit the numerics call.
void REBUILD_set_multi_crvs_constr_refit(M_RAIL_multi_crvs_constr_refit_fn fn);
// The installed refit, or null.
M_RAIL_multi_crvs_constr_refit_fn REBUILD_ask_multi_crvs_constr_refit();
