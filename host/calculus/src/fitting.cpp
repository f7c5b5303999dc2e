// Curve fitting through points (The NURBS Book, 9.2 and 9.4): global
// interpolation on a banded collocation system (LAPACK dgbsv), periodic
// interpolation through the general interpolation, and least-squares
// approximation on banded normal equations (LAPACK dpbsv).
#include "calculus/fitting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "numera/vector.h"
#include "collocation.h"
#include "nurbs_core.h"

extern "C" {
// LAPACK's banded Cholesky solver. It works in place: ab is overwritten by the factor and b by the
// solution, and a positive info means the matrix was not positive definite.
void dpbsv_(const char* uplo, const int* n, const int* kd, const int* nrhs, double* ab, const int* ldab, double* b,
            const int* ldb, int* info);
}

namespace {

using namespace calculus::detail;
using Orvo::Math::AllFinite;
using Orvo::Math::Distance;

int g_fit_version = BSRF_CRVFIT_DEFAULT_VERSION;

// Parameters, given or computed; false for bad ones, which `call` says (or
// BCEV_parameterise_points).
template <class Vec>
bool Params(int count, const double* points, int method, const double* given, Vec& u, const char* call) {
    u.resize(count);
    if (given) {
        for (int i = 0; i < count; ++i) {
            // Equal neighbours are refused too, so 0, 0.5, 0.5 fails at index 2. Interpolation
            // would otherwise get two identical rows for one parameter. The first value may be any
            // finite number.
            if (!std::isfinite(given[i]) || (i && !(given[i] > given[i - 1])))
                return RDEBUG_REFUSE(false, call, "parameter %d (%g) not finite or not above the one before", i,
                                     given[i]);
            u[i] = given[i];
        }
        return true;
    }
    // Computed parameters run from 0 to 1, while given ones keep their own range, and the knots
    // follow whichever is used.
    return BCEV_parameterise_points(count, points, method, u.data()) == 0;
}

// Knots by the averaging of eq. (9.69): `interior` knots spread over the
// parameters so that every span holds parameters.
template <class Vec>
void SpreadKnots(const Vec& u, int p, int interior, Vec& U) {
    const int m = static_cast<int>(u.size()) - 1;
    // The size is pole count + p + 1. Each end value is stored p + 1 times, which makes the curve
    // start and end at its first and last poles.
    U.assign(interior + 2 * (p + 1), 0.0);
    for (int i = 0; i <= p; ++i) {
        U[i] = u.front();
        U[U.size() - 1 - i] = u.back();
    }
    // With seven parameters k/6 and two interior knots, d is 7/3. For j = 1, i is 2 and a is 1/3,
    // giving 2/3 u[1] + 1/3 u[2] = 0.222; for j = 2, i is 4 and a is 2/3, giving 1/3 u[3] + 2/3
    // u[4] = 0.611.
    const double d = double(m + 1) / (interior + 1);
    for (int j = 1; j <= interior; ++j) {
        const int i = static_cast<int>(j * d);
        const double a = j * d - i;
        U[p + j] = (1.0 - a) * u[std::max(i - 1, 0)] + a * u[std::min(i, m)];
    }
}

// Packs a polynomial fit as a record: P3 holds x, y, z per pole, and the record wants four numbers
// per pole, the last being the weight. U must hold pole count + p + 1 knots. The caller has to
// test for null.
BCURVE_DATA* Build(int p, const std::vector<double>& U, const std::vector<double>& P3) {
    Work w;
    w.p = p;
    w.U = U;
    const int n = static_cast<int>(P3.size() / 3);
    w.Pw.resize(4 * n);
    for (int i = 0; i < n; ++i) {
        w.Pw[4 * i] = P3[3 * i];
        w.Pw[4 * i + 1] = P3[3 * i + 1];
        w.Pw[4 * i + 2] = P3[3 * i + 2];
        w.Pw[4 * i + 3] = 1.0;
    }
    return Make(w);
}

// Returns null as a curve pointer so that a refusal can set the status and give the return value
// in one expression.
BCURVE_DATA* Fail(int* status, int code) {
    if (status) *status = code;
    return nullptr;
}

}  // namespace

void BSRF_crvfit_qur_vers(int* version) {
    if (version) *version = g_fit_version;
}

void BSRF_crvfit_version(int version) { g_fit_version = version; }

// Sums a step per point and divides by the total, so the result starts at 0, ends at 1 and
// strictly increases. Returns 1 for bad arguments and 2 when points coincide; params may already
// be partly written in the second case.
int BCEV_parameterise_points(int count, const double* points, int method, double* params) {
    if (count < 2 || !points || !params || !AllFinite(points, 3 * count))
        return RDEBUG_REFUSE(1, __func__, "no points or output, %d points, or points not finite", count);
    if (method != BCEV_PARAM_UNIFORM && method != BCEV_PARAM_CHORD && method != BCEV_PARAM_CENTRIPETAL)
        return RDEBUG_REFUSE(1, __func__, "method %d unknown", method);
    params[0] = 0.0;
    for (int i = 1; i < count; ++i) {
        double d = 1.0;
        if (method != BCEV_PARAM_UNIFORM) {
            const double* a = points + 3 * (i - 1);
            const double* b = points + 3 * i;
            d = Distance(a, b);
            // The square root evens out unequal gaps. For distances 1 and 4 the chord method gives
            // 0, 0.2, 1, and the centripetal one gives 0, 1/3, 1.
            if (method == BCEV_PARAM_CENTRIPETAL) d = std::sqrt(d);
        }
        params[i] = params[i - 1] + d;
    }
    const double total = params[count - 1];
    if (!(total > 0.0)) return RDEBUG_REFUSE(2, __func__, "points all coincide");
    for (int i = 1; i < count; ++i) params[i] /= total;
    params[count - 1] = 1.0;
    // Tested after the division, so it catches not only repeated points but also a step too small
    // to change the running sum.
    for (int i = 1; i < count; ++i)
        if (!(params[i] > params[i - 1])) return RDEBUG_REFUSE(2, __func__, "points %d and %d coincide", i - 1, i);
    return 0;
}

// Builds one linear equation per condition, that is each point plus each end tangent given, for
// the same number of poles, and solves them for x, y and z. Status 1 means a bad argument and 2 a
// failed computation. The tangents are derivatives with respect to the parameter, so their length
// matters as well as their direction.
BCURVE_DATA* BCEV_interpolate_points(int count, const double* points, int order, int method, const double* params,
                                     const double* start_tangent, const double* end_tangent, int* status) {
    if (count < 2 || !points || order < 2 || order > BCEV_MAX_ORDER || !AllFinite(points, 3 * count))
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "no points, %d points, order %d, or points not finite", count,
                             order);
    if ((start_tangent && !AllFinite(start_tangent, 3)) || (end_tangent && !AllFinite(end_tangent, 3)))
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "an end tangent not finite");
    // Scratch from the host's pools: a repeated call takes nothing from the system.
    HostVector u;
    // Given parameters that are refused count as a bad argument, status 1. Failed computed ones
    // give 2, which also covers an unknown method.
    if (!Params(count, points, method, params, u, __func__)) return Fail(status, params ? 1 : 2);
    const int ds = start_tangent ? 1 : 0, de = end_tangent ? 1 : 0;
    const int N = count - 1;
    const int n = N + ds + de;  // last pole index
    // The degree drops when there are too few conditions: three points of order 4 without tangents
    // give n = 2, hence a single parabola with no interior knots.
    const int p = std::min(order - 1, n);
    const int interior = n - p;
    HostVector U;
    // With both tangents the last test fails only when p equals n. Two points of order 4 give N =
    // 1 and n = p = 3: there are no interior knots to average, and the last branch writes just the
    // clamped ends.
    if (ds && de && interior == N - p + 2 && N - p + 1 >= 0) {
        // Eq. (9.22): averages of p consecutive parameters, shifted by one.
        U.assign(n + p + 2, 0.0);
        for (int i = 0; i <= p; ++i) {
            U[i] = u.front();
            U[n + 1 + i] = u.back();
        }
        // Four points at 0, 1/3, 2/3, 1 with p = 3 need two interior knots: the mean of the first
        // three parameters, 1/3, and the mean of the last three, 2/3.
        for (int j = 0; j < interior; ++j) {
            double s = 0.0;
            for (int i = j; i < j + p; ++i) s += u[std::min(i, N)];
            U[p + 1 + j] = s / p;
        }
    } else if (!ds && !de) {
        // Eq. (9.8): the averaging technique.
        U.assign(n + p + 2, 0.0);
        for (int i = 0; i <= p; ++i) {
            U[i] = u.front();
            U[n + 1 + i] = u.back();
        }
        // The end parameters are left out of the means. Five even points with p = 3 have one
        // interior knot, (0.25 + 0.5 + 0.75) / 3 = 0.5. Averaging keeps each parameter where its
        // own basis function is nonzero, which the system needs to be solvable.
        for (int j = 1; j <= interior; ++j) {
            double s = 0.0;
            for (int i = j; i < j + p; ++i) s += u[i];
            U[p + j] = s / p;
        }
    } else {
        // Reached with exactly one tangent, or with both when there are no interior knots.
        SpreadKnots(u, p, interior, U);
    }
    // Banded collocation system, rows: Q0, [D0], Q1 .. Q(N-1), [DN], QN.
    const int dim = n + 1;
    Collocation sys(dim, p);
    // Room for two rows of p + 1 numbers: the basis values, then their first derivatives.
    double ders[2 * BCEV_MAX_ORDER];
    int row = 0, s = p;
    // Writes one equation and moves to the next row. The walk stops at span n, so the end
    // parameter is evaluated in the last span instead of running into the repeated end knots.
    auto put = [&](double t, int nd, const double* value) {
        // Parameters increase: the span search walks on from the last one.
        while (s < n && t >= U[s + 1]) ++s;
        if (nd == 0)
            BasisFuns(s, t, p, U.data(), ders);
        else
            DersBasisFuns(s, t, p, nd, U.data(), ders);
        // Only p + 1 basis functions are nonzero in span s, and the first belongs to pole s - p.
        // For p = 3 a derivative row starts at ders + 4.
        sys.Row(row, s - p, ders + nd * (p + 1), value);
        ++row;
    };
    // Resets the row and the span so that the system can be filled again from the start. The
    // tangent rows sit next to their end points, which keeps the entries inside the band and the
    // parameters from going backwards.
    auto fill = [&] {
        row = 0;
        s = p;
        put(u[0], 0, points);
        if (ds) put(u[0], 1, start_tangent);
        for (int k = 1; k < N; ++k) put(u[k], 0, points + 3 * k);
        if (de) put(u[N], 1, end_tangent);
        put(u[N], 0, points + 3 * N);
    };
    if (!sys.Solve(__func__, fill)) return Fail(status, 2);
    // The record straight from the solution: knots as they are, poles of weight 1.
    auto* knots = static_cast<double*>(evallo(sizeof(double) * U.size(), "ev"));
    auto* poles = static_cast<double*>(evallo(sizeof(double) * 4 * dim, "ev"));
    std::copy(U.begin(), U.end(), knots);
    for (int i = 0; i < dim; ++i) {
        for (int d = 0; d < 3; ++d) poles[4 * i + d] = sys.Solution(i, d);
        poles[4 * i + 3] = 1.0;
    }
    // The order stored is the one really used, which may be below the order asked for.
    const int header[3] = {dim, p + 1, 0};
    // ev091p says which condition failed.
    BCURVE_DATA* c = ev091p(header, knots, poles);
    // Until the record exists the two arrays still belong to this function, so a refusal has to
    // free them here. After success they go with the record.
    if (!c) {
        evfree(knots, "ev");
        evfree(poles, "ev");
        return Fail(status, 2);
    }
    if (status) *status = 0;
    return c;
}

// Least-squares fit with a chosen number of poles. Poles fixed by the end condition are computed
// first, and the rest are solved for against what the fixed ones leave over. Status 1 means a bad
// argument or bad given parameters, 2 a failed computation.
BCURVE_DATA* BCEV_approximate_points(int count, const double* points, int order, int pole_count, int method,
                                     const double* params, int end_condition, const double* start_tangent,
                                     const double* end_tangent, double* max_deviation, int* status) {
    if (!points || order < 2 || order > BCEV_MAX_ORDER || pole_count < order || count < pole_count ||
        !AllFinite(points, 3 * std::max(count, 0)))
        return RDEBUG_REFUSE(Fail(status, 1), __func__,
                             "no points, %d points for %d poles of order %d, or points not finite", count, pole_count,
                             order);
    if (end_condition < BCEV_FIT_FREE_ENDS || end_condition > BCEV_FIT_HOLD_TANGENTS)
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "end condition %d unknown", end_condition);
    // Holding tangents fixes the first two and last two poles, which must be four different ones.
    // As with interpolation, the tangents are derivatives with respect to the parameter, not mere
    // directions.
    const bool tangents = end_condition == BCEV_FIT_HOLD_TANGENTS;
    if (tangents && (!start_tangent || !end_tangent || !AllFinite(start_tangent, 3) || !AllFinite(end_tangent, 3) ||
                     pole_count < 4))
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "end tangents missing or not finite, or %d poles below 4",
                             pole_count);
    std::vector<double> u;
    if (!Params(count, points, method, params, u, __func__)) return Fail(status, params ? 1 : 2);
    const int m = count - 1, n = pole_count - 1, p = order - 1;
    std::vector<double> U;
    SpreadKnots(u, p, n - p, U);
    std::vector<double> P3(3 * static_cast<size_t>(n + 1), 0.0);
    // Poles fixed by the end conditions.
    int first = 0, last = n;
    if (end_condition >= BCEV_FIT_HOLD_ENDS) {
        for (int d = 0; d < 3; ++d) {
            P3[d] = points[d];
            P3[3 * n + d] = points[3 * m + d];
        }
        first = 1;
        last = n - 1;
    }
    if (tangents) {
        // C'(a) = p / (u[p+1] - a) (P1 - P0), and the mirror at the end.
        const double ha = (U[p + 1] - U[p]) / p, hb = (U[n + 1] - U[n]) / p;
        for (int d = 0; d < 3; ++d) {
            P3[3 + d] = P3[d] + ha * start_tangent[d];
            P3[3 * (n - 1) + d] = P3[3 * n + d] - hb * end_tangent[d];
        }
        first = 2;
        last = n - 2;
    }
    // The number of free poles. It is 0 for four poles with held tangents, or two poles with held
    // ends; the ends then decide the whole curve and the solve is skipped.
    const int K = last - first + 1;
    if (K > 0) {
        // Normal equations (N^T N) P = N^T R, banded symmetric (upper storage).
        const int kd = p, ldab = kd + 1;
        // The right-hand side is stored by coordinate, as LAPACK expects: K values for x, then K
        // for y, then K for z.
        std::vector<double> ab(static_cast<size_t>(ldab) * K, 0.0), rhs(3 * static_cast<size_t>(K), 0.0);
        // Valid for j from i to i + kd only. With kd = 3 the diagonal lies in row 3 of each stored
        // column and the entry above it in row 2, so A(0, 1) is ab[6].
        auto A = [&](int i, int j) -> double& { return ab[(kd + i - j) + static_cast<size_t>(j) * ldab]; };
        double N[BCEV_MAX_ORDER];
        for (int k = 0; k <= m; ++k) {
            const int s = FindSpan(n, p, u[k], U.data());
            BasisFuns(s, u[k], p, U.data(), N);
            // Residual after the fixed poles.
            double r[3] = {points[3 * k], points[3 * k + 1], points[3 * k + 2]};
            // Free poles are skipped here; only the fixed ones have their final values in P3 at
            // this stage.
            for (int j = 0; j <= p; ++j) {
                const int idx = s - p + j;
                if (idx < first || idx > last)
                    for (int d = 0; d < 3; ++d) r[d] -= N[j] * P3[3 * idx + d];
            }
            for (int a = 0; a <= p; ++a) {
                const int ia = s - p + a - first;
                if (ia < 0 || ia >= K) continue;
                for (int d = 0; d < 3; ++d) rhs[d * static_cast<size_t>(K) + ia] += N[a] * r[d];
                // Starting at b = a fills just the upper triangle, which is the half that uplo 'U'
                // tells the solver to read.
                for (int b = a; b <= p; ++b) {
                    const int ib = s - p + b - first;
                    if (ib < 0 || ib >= K) continue;
                    A(ia, ib) += N[a] * N[b];
                }
            }
        }
        const int nrhs = 3;
        int info = 0;
        const char uplo = 'U';
        dpbsv_(&uplo, &K, &kd, &nrhs, ab.data(), &ldab, rhs.data(), &K, &info);
        if (info != 0 || !AllFinite(rhs.data(), 3 * K))
            return RDEBUG_REFUSE(Fail(status, 2), __func__,
                                 "normal equations not positive definite (dpbsv info %d) or solution not finite", info);
        for (int i = 0; i < K; ++i)
            for (int d = 0; d < 3; ++d) P3[3 * (first + i) + d] = rhs[d * static_cast<size_t>(K) + i];
    }
    BCURVE_DATA* c = Build(p, U, P3);
    if (!c) return RDEBUG_REFUSE(Fail(status, 2), __func__, "fitted curve refused by its record check");
    // Measured between each point and the curve at that point's own parameter, so it can exceed
    // the true distance to the curve. Nothing is checked between the points.
    if (max_deviation) {
        double worst = 0.0;
        for (int k = 0; k <= m; ++k) {
            double q[3];
            BCEV_evaluate(c, u[k], 0, q);
            const double* x = points + 3 * k;
            worst = std::max(worst, Distance(q, x));
        }
        *max_deviation = worst;
    }
    if (status) *status = 0;
    return c;
}

namespace {

// Angle in radians. A zero vector has no direction and counts as no error. The clamp is needed
// because rounding can push the cosine just past 1, where acos gives NaN.
double Angle(const double* a, const double* b) {
    const double na = Orvo::Math::Norm(a), nb = Orvo::Math::Norm(b);
    if (!(na > 0) || !(nb > 0)) return 0.0;
    const double c = Orvo::Math::Dot(a, b) / (na * nb);
    return std::acos(std::clamp(c, -1.0, 1.0));
}

}  // namespace

// Fits a sampled curve by trying more and more poles until the distance error is within
// tolerances[0]. The angle error is reported but does not decide. Status 0 means the tolerance was
// met, 1 a bad argument, 2 a refusing sampler. Status 3 means it was not met, and the best fit
// found is still returned, so callers must look at the status as well as the pointer.
BCURVE_DATA* BSRF_crvfit_b(BSRF_crvfit_sample_t sample, void* context, const double interval[2], int, void*,
                           const double* tolerances, int start_kind, const double* start_data, int end_kind,
                           const double* end_data, int fit_option, double errors[2], int* status) {
    if (errors) errors[0] = errors[1] = 0.0;
    if (!sample || !interval || !tolerances || !std::isfinite(interval[0]) || !std::isfinite(interval[1]) ||
        !(interval[1] > interval[0]) || !(tolerances[0] > 0.0))
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "no sampler, interval or tolerances, or interval empty");
    for (int kind : {start_kind, end_kind})
        if (kind < BSRF_END_FREE || kind > BSRF_END_DERIVATIVE)
            return RDEBUG_REFUSE(Fail(status, 1), __func__, "end kind %d unknown", kind);
    if ((start_kind == BSRF_END_DERIVATIVE && (!start_data || !AllFinite(start_data, 3))) ||
        (end_kind == BSRF_END_DERIVATIVE && (!end_data || !AllFinite(end_data, 3))))
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "end derivative missing or not finite");
    // Zero or a negative option means cubic.
    const int degree = fit_option > 0 ? std::min(fit_option, BCEV_MAX_ORDER - 1) : 3;
    const int order = degree + 1;
    const double a = interval[0], b = interval[1];
    // A copy, because the sampler takes its interval as non-const.
    double span[2] = {a, b};
    // Samples: eight per pole plus one, the derivatives of all of them for the
    // angle check and the end conditions.
    auto take = [&](int count, std::vector<double>& pts, std::vector<double>& ders) {
        pts.assign(3 * static_cast<size_t>(count), 0.0);
        ders.assign(3 * static_cast<size_t>(count), 0.0);
        int st = 0;
        sample(context, span, count, 2, pts.data(), ders.data(), &st);
        return st == 0 && AllFinite(pts.data(), 3 * count) && AllFinite(ders.data(), 3 * count);
    };
    BCURVE_DATA* best = nullptr;
    double bestErr[2] = {INFINITY, 0.0};
    int poles = order + 1;
    int result = 3;
    for (;;) {
        // A cubic starts with 5 poles and 41 samples. The floor of 33 applies to order 2, where 3
        // poles would give only 25.
        const int count = std::max(8 * poles + 1, 33);
        std::vector<double> pts, ders, u(count);
        if (!take(count, pts, ders)) {
            ev0952(best);
            return RDEBUG_REFUSE(Fail(status, 2), __func__, "sampler refused %d samples", count);
        }
        // The parameters are those of the sampled curve itself, so its derivatives can be used as
        // end tangents without rescaling. The last one is set exactly, free of rounding.
        for (int i = 0; i < count; ++i) u[i] = a + (b - a) * i / (count - 1);
        u[count - 1] = b;
        // The fit holds tangents when either end asks for one; a free end then
        // takes the sampled derivative, which the curve follows anyway.
        const bool tangents = start_kind != BSRF_END_FREE || end_kind != BSRF_END_FREE;
        // Only BSRF_END_DERIVATIVE reads the caller's vector; the other kinds take the sampled
        // derivative at that end.
        const double* d0 = start_kind == BSRF_END_DERIVATIVE ? start_data : &ders[0];
        const double* d1 = end_kind == BSRF_END_DERIVATIVE ? end_data : &ders[3 * (count - 1)];
        const int np = tangents ? std::max(poles, 4) : poles;
        int st = 0;
        // The method given here has no effect, since the parameters are passed in.
        BCURVE_DATA* c = BCEV_approximate_points(count, pts.data(), order, np, BCEV_PARAM_UNIFORM, u.data(),
                                                 tangents ? BCEV_FIT_HOLD_TANGENTS : BCEV_FIT_HOLD_ENDS, d0, d1,
                                                 nullptr, &st);
        if (!c) {
            // A refused fit is not final: the loop goes on with half as many poles again, 5, 7, 10
            // and so on, up to 1000.
            if (np >= 1000) break;
            poles = std::min(1000, poles + std::max(1, poles / 2));
            continue;
        }
        // Check at the samples and half way between them.
        std::vector<double> cpts, cders;
        // From 41 samples this makes 81 checks: the even ones fall on the fitted samples and the
        // odd ones between them, where a fit could swing unnoticed.
        const int check = 2 * count - 1;
        if (!take(check, cpts, cders)) {
            ev0952(c);
            ev0952(best);
            return RDEBUG_REFUSE(Fail(status, 2), __func__, "sampler refused %d samples", check);
        }
        double err[2] = {0.0, 0.0};
        for (int i = 0; i < check; ++i) {
            double e[6];
            const double t = i == check - 1 ? b : a + (b - a) * i / (check - 1);
            BCEV_evaluate(c, t, 1, e);
            const double* q = &cpts[3 * i];
            err[0] = std::max(err[0], Distance(e, q));
            err[1] = std::max(err[1], Angle(e + 3, &cders[3 * i]));
        }
        // Exactly one curve is kept. A better fit replaces and frees the old one, and any other is
        // freed at once, so more poles never make the result worse.
        if (err[0] < bestErr[0]) {
            ev0952(best);
            best = c;
            bestErr[0] = err[0];
            bestErr[1] = err[1];
        } else {
            ev0952(c);
        }
        if (err[0] <= tolerances[0]) {
            result = 0;
            break;
        }
        if (np >= 1000) break;
        // More poles as the error asks for them: by the error ratio, at least by half.
        const double ratio = std::pow(err[0] / tolerances[0], 1.0 / order);
        const int next = std::max(poles + std::max(1, poles / 2), static_cast<int>(poles * std::min(ratio, 4.0)));
        poles = std::min(next, 1000);
    }
    // Reached without a curve only if every attempt was refused.
    if (!best) return RDEBUG_REFUSE(Fail(status, 3), __func__, "no fit up to 1000 poles");
    if (errors) {
        errors[0] = bestErr[0];
        errors[1] = bestErr[1];
    }
    if (status) *status = result;
    return best;
}

// Lists the start, the interior knots where the curve is only sure to be continuous, and the end.
// A knot repeated order - 1 times loses its derivative continuity: order 4 with knots 0 0 0 0 1 1
// 1 2 2 2 2 gives 0, 1, 2. The array comes from SM_alloc and passes to the caller.
int find_c0_breaks(int order, int knot_count, const double* knots, double** breaks, int* count) {
    if (!knots || !breaks || !count || order < 2 || knot_count < 2 * order)
        return RDEBUG_REFUSE(1, __func__, "no knots or outputs, or %d knots of order %d", knot_count, order);
    *breaks = nullptr;
    *count = 0;
    const double a = knots[order - 1], b = knots[knot_count - order];
    std::vector<double> out = {a};
    for (int i = order; i < knot_count - order;) {
        int j = i;
        while (j + 1 < knot_count - order && knots[j + 1] == knots[i]) ++j;
        // Copies of the end values are left out here, since both ends are added on their own.
        if (knots[i] > a && knots[i] < b && j - i + 1 >= order - 1) out.push_back(knots[i]);
        i = j + 1;
    }
    out.push_back(b);
    auto* arr = static_cast<double*>(SM_alloc(sizeof(double) * out.size()));
    std::copy(out.begin(), out.end(), arr);
    *breaks = arr;
    *count = static_cast<int>(out.size());
    return 0;
}

// The joining status is dropped, so the returned pointer is all the caller learns.
BCURVE_DATA* bc_jnt_bcs(int count, BCURVE_DATA** curves, double tolerance) {
    int status = 0;
    return BSRF_join_bcs(count, curves, 0, 0, tolerance, 0.0, nullptr, 0, &status);
}

// Given parameters must number count + 1, the last being where the curve returns to the first
// point. The points themselves are passed without repeating the first.
BCURVE_DATA* BCEV_interpolate_points_periodic(int count, const double* points, int order, int method,
                                              const double* params, int* status) {
    if (count < 3 || !points || order < 2 || order > BCEV_MAX_ORDER || !AllFinite(points, 3 * count))
        return RDEBUG_REFUSE(Fail(status, 1), __func__, "no points, %d points, order %d, or points not finite", count,
                             order);
    // Parameters of the points and of the return to the first point.
    std::vector<double> u(count + 1);
    if (!params) {
        // The first point is appended only to measure the closing step. Four corners of a square
        // give 0, 0.25, 0.5, 0.75 and 1 by chord length.
        std::vector<double> closed(points, points + 3 * count);
        closed.insert(closed.end(), points, points + 3);
        // BCEV_parameterise_points says which condition failed.
        if (BCEV_parameterise_points(count + 1, closed.data(), method, u.data()) != 0) return Fail(status, 2);
        params = u.data();
    }
    // The general interpolation without conditions, the degree lowered to
    // below the point count.
    const int sizes[6] = {std::min(order - 1, count - 1), 1, count, 0, 0, 0};
    return BCEV_interpolate_general(sizes, nullptr, points, params, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, status);
}

namespace {

// Samples of an evaluator curve for BSRF_crvfit_b.
void SampleEvaluator(void* context, double* interval, int count, int kind, double* points, double* derivatives,
                     int* status) {
    auto* c = static_cast<CALC_CURVE_struct_s*>(context);
    *status = 0;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        // The last sample takes the interval end as it is, so rounding cannot carry it past the
        // curve's range.
        const double t = i + 1 == count ? interval[1] : interval[0] + i * (interval[1] - interval[0]) / (count - 1);
        double e[6];
        if (evcrve(c, 1, t, e) != 0) {
            *status = 2;
            return;
        }
        for (int k = 0; k < 3; ++k) points[3 * i + k] = e[k];
        // Kind 2 stores a derivative for each sample. Kind 1 stores two, packed together: the
        // first sample's at index 0 and the last one's right after it, which is why next counts
        // apart from i.
        if (kind == 2 || (kind == 1 && (i == 0 || i + 1 == count))) {
            for (int k = 0; k < 3; ++k) derivatives[3 * next + k] = e[3 + k];
            ++next;
        }
    }
}

}  // namespace

// Replaces a curve by a cubic fit over its whole range, with its own tangents at both ends. The
// result is a new handle, and the input curve is left to the caller.
CALC_CURVE_struct_s* BSRF_crv_2_p_cub(CALC_CURVE_struct_s* curve, const double* tolerances, int* status) {
    if (!curve || !tolerances || !(tolerances[0] > 0)) {
        if (status) *status = 1;
        return RDEBUG_REFUSE(nullptr, __func__, "no curve or tolerance");
    }
    double range[2], errors[2];
    evcrvp(curve, range);
    int st = 0;
    BCURVE_DATA* fit = BSRF_crvfit_b(SampleEvaluator, curve, range, 0, nullptr, tolerances, BSRF_END_TANGENT, nullptr,
                                     BSRF_END_TANGENT, nullptr, 0, errors, &st);
    if (status) *status = st;
    // A best fit that missed the tolerance comes back with status 3; it is freed here and reported
    // as a failure.
    if (!fit || st != 0) {
        ev0952(fit);
        if (status && st == 0) *status = 2;
        return nullptr;
    }
    CALC_CURVE_struct_s* h = ev09p1(fit);
    // Without a handle the record still belongs to this function and must be freed.
    if (!h) {
        ev0952(fit);
        if (status) *status = 2;
    }
    return h;
}

namespace {

// The context handed through the fit to the sampler: the table relating parameter to arc length,
// which also points to the curve, and the total length.
struct ArcLengthSampler {
    ArclRepar table;
    double length;
};

// Samples at fractions of the arc length (derivatives with respect to that
// fraction: the unit tangent times the length).
void SampleByArcLength(void* context, double* interval, int count, int kind, double* points, double* derivatives,
                       int* status) {
    auto* a = static_cast<ArcLengthSampler*>(context);
    *status = 0;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        const double f = i + 1 == count ? interval[1] : interval[0] + i * (interval[1] - interval[0]) / (count - 1);
        double t, e[6], u[3];
        // Turns the fraction into a distance from the curve's start and looks up the parameter
        // there. Status 2 is accepted along with 0.
        const int st = ev_cv_par_by_arcl2(&a->table, a->table.curve->start, f * a->length, &t);
        if ((st != 0 && st != 2) || evcrve(a->table.curve, 1, t, e) != 0 || !Orvo::Math::Unit(e + 3, 0.0, u)) {
            *status = 2;
            return;
        }
        for (int k = 0; k < 3; ++k) points[3 * i + k] = e[k];
        if (kind == 2 || (kind == 1 && (i == 0 || i + 1 == count))) {
            // On a curve of length 10 each derivative has length 10, since the fraction covers the
            // whole curve in one unit.
            for (int k = 0; k < 3; ++k) derivatives[3 * next + k] = u[k] * a->length;
            ++next;
        }
    }
}

}  // namespace

// Refits a curve so that its parameter is the fraction of arc length, 0.5 being half way along.
// The status is set to 1 before anything is checked, so the pointer must not be null and the early
// refusals need not set it.
CALC_CURVE_struct_s* crvfit_arclen(CALC_CURVE_struct_s* curve, double tolerance, double, int* status) {
    *status = 1;
    if (!curve || !(tolerance > 0)) return RDEBUG_REFUSE(nullptr, __func__, "no curve or tolerance");
    double range[2];
    evcrvp(curve, range);
    ArcLengthSampler a{};
    a.table.curve = curve;
    a.length = ev_crv_length(curve, range, 0);
    if (!(a.length > 0) || ev_fill_arclrepar(&a.table) != 0) return RDEBUG_REFUSE(nullptr, __func__, "no length");
    // Frees the table's arrays on each way out from here on. They have to outlive the fit, because
    // the sampler reads them on every call.
    struct Free {
        ArclRepar& t;
        ~Free() {
            SM_free(t.params);
            SM_free(t.lengths);
        }
    } free_table{a.table};
    const double interval[2] = {0.0, 1.0}, tolerances[1] = {tolerance};
    double errors[2];
    BCURVE_DATA* fit = BSRF_crvfit_b(SampleByArcLength, &a, interval, 0, nullptr, tolerances, BSRF_END_TANGENT, nullptr,
                                     BSRF_END_TANGENT, nullptr, 0, errors, status);
    if (!fit || *status != 0) {
        ev0952(fit);
        if (*status == 0) *status = 2;
        return nullptr;
    }
    CALC_CURVE_struct_s* h = ev09p1(fit);
    if (!h) {
        ev0952(fit);
        *status = 2;
    }
    return h;
}
