// Fitting a B-curve record to any curve that the caller can evaluate: the
// caller's point function is sampled for the curve fitter of calculus
// (BSRF_crvfit_b). A B-curve with C0 breaks (interior knots of multiplicity
// order - 1 or more, where the curve may have a corner) is fitted piece by
// piece between its breaks and the pieces are joined (bc_jnt_bcs), so that the
// fit follows every corner.
#pragma once

#include "calculus/fitting.h"
#include "calculus/records.h"
#include "numera/types.h"

struct CALC_CURVE_struct_s;

// Point of the curve at a parameter: (user pointer, evaluator curve, parameter,
// out point). A point that is not finite makes the fit fail (status 2).
using BCURVE_fit_point_fn = void (*)(void* user, CALC_CURVE_struct_s* curve, double t, Orvo::Math::Point3* point);

// Sampling context handed to the fitter.
struct BCURVE_fit_context_s {
    void* user;
    CALC_CURVE_struct_s* curve;
    BCURVE_fit_point_fn point;
};

// Sampling callback of BSRF_crvfit_b over a BCURVE_fit_context_s. Samples at
// a + i |b - a| / (count - 1), the last at b itself (with one sample, b). The
// derivatives (every point for kind 2, the first and the last for kind 1) are
// forward differences of step h = 1e-4 (a tenth of the sample step when that
// step is 1e-4 or less), backward where t + h reaches b. Status 0.
void BCURVE_fit_sample(void* context, double* interval, int count, int deriv_kind, double* points, double* derivatives,
                       int* status);

// Status of BCURVE_fit_from_curve besides the fitter's own (0 met, 1 bad input,
// 2 sampling failed, 3 tolerance not met, best curve returned): the fitted
// pieces of a broken B-curve could not be joined.
inline constexpr int BCURVE_FIT_JOIN_FAILED = 4;

// Fits a B-curve to the curve given by `point` over `range` (two increasing
// finite values), on the same parameter. tolerances, start/end kinds and data,
// fit_option (the degree, 0 for cubic), the errors and the status are those of
// BSRF_crvfit_b; tolerances[0] is also the joining tolerance of the pieces.
// When `curve` is a B-curve with C0 breaks inside the range, the pieces of
// the range between consecutive breaks are fitted one by one (the caller's
// start condition on the first piece only, the end condition on the last
// only) and joined; the errors are the largest of the pieces, the status the
// first non-zero status of a piece. A piece the fitter cannot fit fails the
// whole fit: no curve, that piece's status.
//
// Bad input (no point function or output, a range or tolerance not finite or
// not positive, a condition kind outside 0..2 or a derivative condition
// without finite data, a degree outside 0..BCEV_MAX_ORDER - 1) is refused with
// status 1 before anything is sampled. The record is the caller's (ev0952);
// *fit is null whenever it is not set.
void BCURVE_fit_from_curve(void* user, CALC_CURVE_struct_s* curve, BCURVE_fit_point_fn point, const double range[2],
                           const double* tolerances, int start_kind, const double* start_data, int end_kind,
                           const double* end_data, int fit_option, BCURVE_DATA** fit, double errors[2], int* status);
