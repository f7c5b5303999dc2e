// Constrained refit of B-curves: the constraint rows (interpolation points,
// kept end poles, periodicity), the sampling of a source curve into data
// points, the fit on the evaluator library's constrained curve fit, and the
// bisection on the pole count of several curves sharing one knot vector.
#include "surfaces/constr_refit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/constrained_fit.h"
#include "calculus/evaluator.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild_bndry.h"
#include "owners.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr int kFail = -2;
// End derivatives fix at most the first three poles of an end (position, first
// and second derivative); a degree-p curve has only p derivatives that move its
// end poles, so the limit is min(2, p).
constexpr int kMaxEndValue = 2;

int EndLimit(int degree) { return std::min(kMaxEndValue, degree); }

using Orvo::Math::operator+;
using Orvo::Math::operator-;
using Orvo::Math::operator*;

Point3 AsPoint(const Vector3& v) { return {v.x, v.y, v.z}; }

// Span search at a millionth of the knot range (the knot rule of the fits).
constexpr double kSpanTolerance = 1e-6;
// Points measured along a refit against its source curve.
constexpr int kMeasureSamples = 100;
// Bisection rounds on the pole count after the first pass.
constexpr int kMaxBisections = 11;

using Orvo::Surfaces::HandlePtr;
using Orvo::Surfaces::PointsPtr;
using Orvo::Surfaces::SmFree;
using Orvo::Surfaces::SystemPtr;

// Basis values of the order functions that do not vanish at t into row
// (columns span + 1 - order .. span), scaled by `sign`, for derivative r.
// False when t lies outside the knot range.
bool AddBasisRow(const BCURVE_DATA* c, double t, int r, double sign, double* row) {
    const int n = c->pole_count, k = c->order, nk = n + k;
    const double tol = (c->knots[nk - 1] - c->knots[0]) * kSpanTolerance;
    const int span = h0917x(t, c->knots, nk, k, tol);
    if (span < 0) return false;
    for (int i = span + 1 - k; i <= span; ++i) {
        double values[4] = {};
        if (h0916(nk, c->knots, i, k, t, r, values) != 0) return false;
        row[i] += sign * values[r];
    }
    return true;
}

// Closure rows of a periodic template. A knot vector that repeats with a
// shift (wrapped poles, em0928 > 0) holds pole k equal to pole n - w + k for
// k < w; a clamped closed one holds position and derivatives 1 .. p - 1 equal
// at both ends of its range, which makes the same C^(p-1) closure.
bool FillClosureRows(const BCURVE_DATA* c, LINEAR_SYSTEM_INFO* sys, int first_row, int rows) {
    const int n = c->pole_count;
    const int wrapped = em0928(n, c->order, c->knots);
    if (wrapped == rows) {
        for (int k = 0; k < rows; ++k) {
            sys->matrix[first_row + k][k] = 1.0;
            sys->matrix[first_row + k][n - wrapped + k] = -1.0;
        }
        return true;
    }
    double range[2];
    BCEV_ask_range(c, range);
    for (int r = 0; r < rows; ++r) {
        double* row = sys->matrix[first_row + r];
        if (!AddBasisRow(c, range[0], r, 1.0, row) || !AddBasisRow(c, range[1], r, -1.0, row)) return false;
    }
    return true;
}

// Data points sampled along a source curve and parameterised by chord length
// over the template's range; status of the sampling or parameterisation.
int SampleSource(CALC_CURVE_struct_s* source, const BCURVE_DATA* tmpl, PointsPtr& out) {
    int count = 0;
    double* raw = nullptr;
    const int status = REBUILD_sample_crv(source, &count, &raw);
    std::unique_ptr<double, SmFree> params(raw);
    if (status != 0) return status;
    PointsPtr pts(FFU_construct_data_point_info(3, 1, count));
    if (!pts) return RDEBUG_REFUSE(kFail, "M_RAIL_constr_refit_crv", "no record of %d samples", count);
    for (int i = 0; i < count; ++i) {
        double t = params.get()[i], xyz[3];
        int st = 0;
        REBUILD_eval_crv_cb(source, &t, 1, 0, xyz, nullptr, &st);
        if (st != 0) return RDEBUG_REFUSE(kFail, "M_RAIL_constr_refit_crv", "source not evaluated at %g", t);
        for (int c = 0; c < 3; ++c) pts->coords[c][i] = xyz[c];
    }
    double range[2];
    BCEV_ask_range(tmpl, range);
    const int pstatus = FFU_get_PNT_data_parameters(range, 0, pts.get());
    if (pstatus != 0) return pstatus;
    out = std::move(pts);
    return 0;
}

// The constraint rows of a refit on the space of c, with `rhs` right-hand
// sides left for the caller: interpolation rows at interp_params first, then
// the start and end poles the end pair fixes (pair receives it as used: none
// for a periodic space), then a periodic space's closure rows (right-hand
// side 0). sys stays null when there are no rows. A refusal is said as one
// of `call`.
int ConstraintRows(const BCURVE_DATA* c, const int* end_pair, int interp_count, const double* interp_params, int rhs,
                   SystemPtr& sys, int pair[2], const char* call) {
    const int n = c->pole_count, p = c->order - 1;
    const bool periodic = c->closure == 1;
    pair[0] = pair[1] = -1;
    if (!periodic && end_pair) {
        pair[0] = std::max(end_pair[0], -1);
        pair[1] = std::max(end_pair[1], -1);
    }
    if (pair[0] + 1 + pair[1] + 1 > n)
        return RDEBUG_REFUSE(kFail, call, "end values %d, %d fix more than the %d poles", pair[0], pair[1], n);
    const int closure_rows = periodic ? p : 0;
    const int rows = interp_count + (pair[0] + 1) + (pair[1] + 1) + closure_rows;
    if (rows == 0) return 0;
    sys.reset(FFU_construct_linear_system(rows, n, rhs));
    if (!sys) return RDEBUG_REFUSE(kFail, call, "no constraint system of %d rows", rows);
    double range[2];
    BCEV_ask_range(c, range);
    int row = 0;
    for (int i = 0; i < interp_count; ++i, ++row) {
        double t = interp_params[i];
        if (periodic) t = Orvo::Math::WrapIntoPeriod(t, range[0], range[1] - range[0]);
        if (!AddBasisRow(c, t, 0, 1.0, sys->matrix[row]))
            return RDEBUG_REFUSE(kFail, call, "interpolation parameter %g outside [%g, %g]", t, range[0], range[1]);
    }
    for (int k = 0; k <= pair[0]; ++k) sys->matrix[row++][k] = 1.0;
    for (int k = 0; k <= pair[1]; ++k) sys->matrix[row++][n - 1 - k] = 1.0;
    if (closure_rows > 0 && !FillClosureRows(c, sys.get(), row, closure_rows))
        return RDEBUG_REFUSE(kFail, call, "closure rows not formed");
    return 0;
}

}  // namespace

int M_RAIL_constr_refit_crv(CALC_CURVE_struct_s* source, DATA_POINT_INFO* points, bool use_points, const int* end_pair,
                            int interp_count, const Point3* interp_points, const double* interp_params, int dimension,
                            const double* fit_params, BCURVE_DATA** tmpl) {
    if (!fit_params || !tmpl || !*tmpl || (!source && !points))
        return RDEBUG_REFUSE(kFail, __func__, "null fit parameters or template, or neither source nor points");
    BCURVE_DATA* c = *tmpl;
    if (interp_count < 0 || (interp_count > 0 && (!interp_points || !interp_params)))
        return RDEBUG_REFUSE(kFail, __func__, "%d interpolation points without their data", interp_count);
    SystemPtr sys;
    int pair[2];
    int status = ConstraintRows(c, end_pair, interp_count, interp_params, 3, sys, pair, __func__);
    if (status != 0) return status;
    for (int i = 0; i < interp_count; ++i) {
        const Point3& q = interp_points[i];
        sys->rhs[0][i] = q.x;
        sys->rhs[1][i] = q.y;
        sys->rhs[2][i] = q.z;
    }
    int row = interp_count;
    auto fix = [&](int index) {
        const double* pole = c->poles + 4 * index;
        for (int k = 0; k < 3; ++k) sys->rhs[k][row] = pole[k] / pole[3];
        ++row;
    };
    for (int k = 0; k <= pair[0]; ++k) fix(k);
    for (int k = 0; k <= pair[1]; ++k) fix(c->pole_count - 1 - k);

    PointsPtr sampled;
    const DATA_POINT_INFO* data = nullptr;
    if (use_points) {
        if (points) {
            data = points;
        } else {
            status = SampleSource(source, c, sampled);
            if (status != 0) return status;
            data = sampled.get();
        }
    }
    return BCRVFIT_constrained_fit_crv3(c, data, sys.get(), nullptr, dimension, fit_params);
}

int M_RAIL_constr_refit_poles(const BCURVE_DATA* space, const DATA_POINT_INFO* points, const int* end_pair,
                              const double* fixed_values, int interp_count, const double* interp_values,
                              const double* interp_params, int dimension, const double* fit_params, double* poles) {
    if (!space || !fit_params || !poles || dimension < 1)
        return RDEBUG_REFUSE(kFail, __func__, "null space, fit parameters or poles, or dimension %d", dimension);
    if (interp_count < 0 || (interp_count > 0 && (!interp_values || !interp_params)))
        return RDEBUG_REFUSE(kFail, __func__, "%d interpolation points without their data", interp_count);
    SystemPtr sys;
    int pair[2];
    const int status = ConstraintRows(space, end_pair, interp_count, interp_params, dimension, sys, pair, __func__);
    if (status != 0) return status;
    const int fixed = (pair[0] + 1) + (pair[1] + 1);
    if (fixed > 0 && !fixed_values) return RDEBUG_REFUSE(kFail, __func__, "%d fixed poles without values", fixed);
    for (int i = 0; i < interp_count + fixed; ++i) {
        const double* v = i < interp_count ? interp_values + static_cast<size_t>(i) * dimension
                                           : fixed_values + static_cast<size_t>(i - interp_count) * dimension;
        for (int k = 0; k < dimension; ++k) sys->rhs[k][i] = v[k];
    }
    return BCRVFIT_constrained_fit_poles(space, points, sys.get(), dimension, fit_params, poles);
}


int M_RAIL_end_poles_from_derivatives(const int* end_pair, const M_RAIL_end_vectors_s* end_vectors, int degree,
                                      int knot_count, const double* knots, Point3 start_poles[3], Point3 end_poles[3]) {
    const int p = degree, n = knot_count - p - 1;
    if (!end_pair || !end_vectors || !knots || !start_poles || !end_poles || p < 1 || n < p + 1)
        return RDEBUG_REFUSE(kFail, __func__, "null argument, degree %d or %d knots", p, knot_count);
    const int s = end_pair[0], e = end_pair[1];
    if (s > EndLimit(p) || e > EndLimit(p))
        return RDEBUG_REFUSE(kFail, __func__, "end values %d, %d beyond %d for degree %d", s, e, EndLimit(p), p);
    const double* t = knots;
    const double pp1 = p * (p - 1.0);

    // Clamped end relations: C'(start) = p (P1 - P0) / (t[p+1] - t[1]) and
    // C''(start) = p (p - 1) / (t[p+1] - t[2]) ((P2 - P1) / (t[p+2] - t[2]) - (P1 - P0) / (t[p+1] - t[1])),
    // solved for P1 and P2; the end mirrors them.
    if (s >= 0) start_poles[0] = AsPoint(end_vectors->start[0]);
    if (s >= 1) {
        const double h1 = t[p + 1] - t[1];
        if (!(h1 > 0.0)) return RDEBUG_REFUSE(kFail, __func__, "empty first span at the start");
        start_poles[1] = start_poles[0] + (h1 / p) * end_vectors->start[1];
        if (s >= 2) {
            const double h2 = t[p + 2] - t[2];
            const double c = (t[p + 1] - t[2]) / pp1;
            const Vector3 slope = (1.0 / h1) * (start_poles[1] - start_poles[0]);
            start_poles[2] = start_poles[1] + h2 * (slope + c * end_vectors->start[2]);
        }
    }
    if (e >= 0) end_poles[0] = AsPoint(end_vectors->end[0]);
    if (e >= 1) {
        const double h1 = t[n + p - 1] - t[n - 1];
        if (!(h1 > 0.0)) return RDEBUG_REFUSE(kFail, __func__, "empty last span at the end");
        end_poles[1] = end_poles[0] + (-h1 / p) * end_vectors->end[1];
        if (e >= 2) {
            const double h2 = t[n + p - 2] - t[n - 2];
            const double c = (t[n + p - 2] - t[n - 1]) / pp1;
            const Vector3 slope = (1.0 / h1) * (end_poles[0] - end_poles[1]);
            end_poles[2] = end_poles[1] + (-h2) * (slope - c * end_vectors->end[2]);
        }
    }
    return 0;
}

int M_RAIL_make_end_constrained_template(int degree, int knot_count, const double* knots, const int* end_pair,
                                         const M_RAIL_end_vectors_s* end_vectors, BCURVE_DATA** tmpl) {
    if (!tmpl || !knots || !end_vectors) return RDEBUG_REFUSE(kFail, __func__, "null template, knots or end vectors");
    const int p = degree, n = knot_count - p - 1;
    if (p < 1 || n < p + 1) return RDEBUG_REFUSE(kFail, __func__, "degree %d with %d knots", p, knot_count);
    const int closure = *tmpl ? (*tmpl)->closure : 0;
    const int pair[2] = {end_pair ? end_pair[0] : -1, end_pair ? end_pair[1] : -1};
    // A periodic curve has no free ends: its end pair is not used.
    const bool ends = closure != 1;
    if (ends && (std::max(pair[0], -1) + 1) + (std::max(pair[1], -1) + 1) > n)
        return RDEBUG_REFUSE(kFail, __func__, "end values %d, %d fix more than the %d poles", pair[0], pair[1], n);

    Point3 start[3], end[3];
    if (ends) {
        const int status = M_RAIL_end_poles_from_derivatives(pair, end_vectors, p, knot_count, knots, start, end);
        if (status != 0) return status;
    }
    BCURVE_DATA* made = FFU_create_empty_BCURVE_DATA(p + 1, n, closure);
    if (!made) return RDEBUG_REFUSE(kFail, __func__, "no curve of %d poles", n);
    std::memcpy(made->knots, knots, sizeof(double) * static_cast<std::size_t>(knot_count));
    auto put = [&](int index, const Point3& q) {
        double* pole = made->poles + 4 * index;
        pole[0] = q.x;
        pole[1] = q.y;
        pole[2] = q.z;
        pole[3] = 1.0;
    };
    if (ends) {
        for (int k = 0; k <= pair[0]; ++k) put(k, start[k]);
        for (int k = 0; k <= pair[1]; ++k) put(n - 1 - k, end[k]);
    }
    ev0952(*tmpl);
    *tmpl = made;
    return 0;
}

namespace {

// The measure of one sample point a against its closest point b: type 0 the
// squared distance; type 1 the squared angle in degrees between a and
// (b.x, b.x, b.x); type 2 the squared relative difference of their lengths.
double Measure(int type, const double a[3], const double b[3]) {
    using namespace Orvo::Math;
    if (type == 1) {
        const double bb[3] = {b[0], b[0], b[0]};
        const double la = Norm(a), lb = Norm(bb);
        if (la <= EQ_ask_length_tolerance() || lb <= EQ_ask_length_tolerance()) return 0.0;
        double x[3];
        Cross(a, bb, x);
        const double angle = std::asin(std::min(1.0, Norm(x) / (la * lb))) * kDegreesPerRadian;
        return angle * angle;
    }
    if (type == 2) {
        const double la = Norm(a), lb = Norm(b);
        if (lb <= EQ_ask_number_tolerance()) return 0.0;
        const double r = (la - lb) / lb;
        return r * r;
    }
    return Distance2(a, b);
}

bool Found(int closest_status) { return closest_status >= 1 && closest_status <= EVC_CLOSEST_CORNER; }

}  // namespace

int M_RAIL_measure_refit_deviation(int deviation_type, CALC_CURVE_struct_s* source, const DATA_POINT_INFO* points,
                                   BCURVE_DATA* refit, double tolerance, int* ok, double* deviation) {
    if (!refit || !ok || !deviation || (!source && !points) || deviation_type < 0 || deviation_type > 2)
        return RDEBUG_REFUSE(kFail, __func__, "null argument or deviation type %d", deviation_type);
    *deviation = 0.0;
    *ok = 0;
    HandlePtr curve(ev09p1(refit));
    if (!curve) return RDEBUG_REFUSE(kFail, __func__, "refitted curve not evaluable");
    double worst = 0.0;
    if (source) {
        double range[2];
        BCEV_ask_range(refit, range);
        const double length = ev_crv_length(curve.get(), range, 0.0);
        if (!(length > 0.0)) return RDEBUG_REFUSE(kFail, __func__, "refitted curve of no length");
        double t = range[0];
        for (int i = 0; i < kMeasureSamples; ++i) {
            double error = 0.0;
            const double guess = t;
            t = FFU_locate_pnt_on_crv_by_arclength(curve.get(), i * length / (kMeasureSamples - 1), length, &guess,
                                                   &error);
            if (!(error * error <= FFU_ARCLENGTH_CONVERGED2))
                return RDEBUG_REFUSE(kFail, __func__, "arc length %d of %d not located (error %g)", i, kMeasureSamples,
                                     error);
            // The located parameter is the refit's own: evaluated as it stands.
            double a[3], b[3], tb = 0.0;
            if (evcrve(curve.get(), 0, t, a) != 0)
                return RDEBUG_REFUSE(kFail, __func__, "refit not evaluated at %g", t);
            if (Found(em015c(a, source, 0, 0.0, 0, &tb, b))) worst = std::max(worst, Measure(deviation_type, a, b));
        }
    } else {
        if (points->num_coords < 3)
            return RDEBUG_REFUSE(kFail, __func__, "points of %d coordinates", points->num_coords);
        for (int i = 1; i + 1 < points->num_points; ++i) {
            const double a[3] = {points->coords[0][i], points->coords[1][i], points->coords[2][i]};
            double b[3], tb = 0.0;
            if (Found(em015c(a, curve.get(), 0, 0.0, 0, &tb, b)))
                worst = std::max(worst, Measure(deviation_type, a, b));
        }
    }
    *deviation = worst;
    *ok = worst <= tolerance * tolerance ? 1 : 0;
    return 0;
}

int M_RAIL_refit_crvs_on_common_knots(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, DATA_POINT_INFO** copies,
                                      int count, const int* deviation_types, int degree, int pole_count, int knot_count,
                                      const double* knots, const int* interp_counts, Point3** interp_points,
                                      double** interp_params, const M_RAIL_end_vectors_s* end_vectors, int** end_pairs,
                                      double** fit_params, const double* tolerances, double* deviations,
                                      bool first_pass, int* worst, int* failures, BCURVE_DATA** templates) {
    if (!points || !copies || count < 1 || !end_vectors || !fit_params || !tolerances || !deviations || !worst ||
        !failures || !templates || *worst < 0 || *worst >= count)
        return RDEBUG_REFUSE(kFail, __func__, "null argument or %d curves", count);
    const int p = degree, n_knots = pole_count + p + 1;
    std::vector<double> common(static_cast<std::size_t>(n_knots));
    int status = FFU_compute_common_knot_vector(curves, points, copies, count, p, n_knots, knots ? knot_count : 0,
                                                knots, common.data());
    if (status != 0) return status;

    auto refit = [&](int i, int* ok) {
        const int none[2] = {-1, -1};
        const int* pair = end_pairs && end_pairs[i] ? end_pairs[i] : none;
        int st = M_RAIL_make_end_constrained_template(p, n_knots, common.data(), pair, &end_vectors[i], &templates[i]);
        if (st != 0) return st;
        const int n_interp = interp_counts ? interp_counts[i] : 0;
        st = M_RAIL_constr_refit_crv(
            nullptr, copies[i], true, pair, n_interp, n_interp > 0 && interp_points ? interp_points[i] : nullptr,
            n_interp > 0 && interp_params ? interp_params[i] : nullptr, 3, fit_params[i], &templates[i]);
        if (st != 0) return st;
        return M_RAIL_measure_refit_deviation(deviation_types ? deviation_types[i] : 0, curves ? curves[i] : nullptr,
                                              points[i], templates[i], tolerances[i], ok, &deviations[i]);
    };

    const int first = *worst;
    int ok = 0;
    status = refit(first, &ok);
    if (status != 0) return status;
    if (!ok) ++*failures;
    // A later pass whose worst curve still misses is decided: the others are
    // not refitted. The first pass fits every curve, whatever misses, so that
    // the curves it hands on are all fitted on the same knots.
    if (!ok && !first_pass) return 0;
    for (int i = 0; i < count; ++i) {
        if (i == first) continue;
        status = refit(i, &ok);
        if (status != 0) return status;
        if (!ok) {
            ++*failures;
            *worst = i;
        }
    }
    return 0;
}

int M_RAIL_multi_crvs_constr_refit(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, int count,
                                   const int* deviation_types, int degree, int min_poles, int knot_count,
                                   const double* knots, const int* interp_counts, Point3** interp_points,
                                   double** interp_params, const M_RAIL_end_vectors_s* end_vectors, int** end_pairs,
                                   double** fit_params, const double* tolerances, double* deviations,
                                   BCURVE_DATA** curves_out) {
    if (!points || !end_vectors || !curves_out)
        return RDEBUG_REFUSE(kFail, __func__, "null data points, end vectors or output");
    if (count < 1 || !fit_params || !tolerances || !deviations)
        return RDEBUG_REFUSE(kFail, __func__, "%d curves, or null fit parameters, tolerances or deviations", count);
    std::fill(curves_out, curves_out + count, nullptr);
    for (int i = 0; i < count; ++i)
        if (!points[i] || points[i]->num_points < 1)
            return RDEBUG_REFUSE(kFail, __func__, "no data points for curve %d", i);

    // A B-curve source brings its own order and knot vector.
    int order = degree + 1;
    std::vector<double> given;
    const BCURVE_DATA* source0 = curves && curves[0] ? EVC_ask_bcurve_data(curves[0]) : nullptr;
    if (source0) {
        order = source0->order;
        given.assign(source0->knots, source0->knots + source0->order + source0->pole_count);
    } else if (knots && knot_count > 0) {
        given.assign(knots, knots + knot_count);
    }
    const int p = order - 1;

    // Owners of everything made here; the output receives copies.
    std::vector<BCURVE_DATA*> templates(static_cast<std::size_t>(count), nullptr);
    std::vector<DATA_POINT_INFO*> copies(static_cast<std::size_t>(count), nullptr);
    auto release = [&]() {
        for (BCURVE_DATA*& t : templates) ev0952(t);
        FFU_destruct_data_point_info(count, copies.data());
    };
    auto clear_out = [&]() {
        for (int i = 0; i < count; ++i) {
            ev0952(curves_out[i]);
            curves_out[i] = nullptr;
        }
    };
    auto fail = [&](int status) {
        release();
        clear_out();
        return status;
    };
    for (int i = 0; i < count; ++i) {
        const BCURVE_DATA* own = curves && curves[i] ? EVC_ask_bcurve_data(curves[i]) : nullptr;
        const int closure = curves && curves[i] ? curves[i]->closure : 0;
        templates[i] = own ? FFU_copy_a_BCURVE_DATA(own) : FFU_create_empty_BCURVE_DATA(order, order, closure);
        copies[i] = FFU_copy_data_point_info(points[i]);
        if (!templates[i] || !copies[i]) return fail(RDEBUG_REFUSE(kFail, __func__, "no template for curve %d", i));
    }

    // Start pole count: room for the interpolation points of the first curve
    // (and at least the given knots' or the source's poles); the upper bound
    // is the first curve's number of data points.
    const int l = order + (interp_counts ? interp_counts[0] : 0);
    const int given_poles = static_cast<int>(given.size()) - order;
    int m = (given.empty() || given_poles < l) ? l : given_poles;
    if (source0) m = std::max(m, source0->pole_count);
    int lo = std::max(m, min_poles);
    int hi = points[0]->num_points;

    const int n_given = static_cast<int>(given.size());
    const double* given_knots = given.empty() ? nullptr : given.data();
    std::vector<double> pass_dev(static_cast<std::size_t>(count), 0.0);
    auto pass = [&](int poles, bool first, int* worst, int* failures) {
        *failures = 0;
        return M_RAIL_refit_crvs_on_common_knots(curves, points, copies.data(), count, deviation_types, p, poles,
                                                 n_given, given_knots, interp_counts, interp_points, interp_params,
                                                 end_vectors, end_pairs, fit_params, tolerances, pass_dev.data(), first,
                                                 worst, failures, templates.data());
    };
    auto accept = [&]() {
        clear_out();
        for (int i = 0; i < count; ++i) {
            curves_out[i] = FFU_copy_a_BCURVE_DATA(templates[i]);
            if (!curves_out[i]) return false;
        }
        std::copy(pass_dev.begin(), pass_dev.end(), deviations);
        return true;
    };

    int worst = 0, failures = 0;
    int status = pass(lo, true, &worst, &failures);
    if (status != 0) return fail(status);
    if (!accept()) return fail(RDEBUG_REFUSE(kFail, __func__, "curves not copied"));

    if (failures > 0) {
        int v = (hi + lo) / 2;
        for (int round = 0; round < kMaxBisections && hi - v > 0 && v - lo > 0; ++round) {
            status = pass(v, false, &worst, &failures);
            if (status != 0) return fail(status);
            if (failures > 0) {
                lo = v;
                v = (v + hi) / 2;
            } else {
                if (!accept()) return fail(RDEBUG_REFUSE(kFail, __func__, "curves not copied"));
                hi = v;
                v = (v + lo) / 2;
            }
        }
    }
    release();
    return 0;
}
