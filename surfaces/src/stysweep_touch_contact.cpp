// Contact search and solvers of the touch variant of the styled sweep, on the
// trace engine's kernel B-splines: contacts of two curves by a polyline search
// refined by Newton on the closest-approach equations (a penalised simplex
// search where Newton cannot go on), the parameter clamp, the placement of the
// section in a frame, and the evaluators that solve the touch equations between
// traced points (see surfaces/stysweep.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/intersect.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/solve.h"
#include "numerics/ffm_solvers.h"
#include "owners.h"
#include "surfaces/stysweep.h"
#include "sweep_internal.h"
#include "touch_internal.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Unit;
using Orvo::Numera::kZeroVectorTolerance;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::Touch::kAtRangeEnd;

using V3 = std::array<double, 3>;

// The simplex search has converged when its simplex is smaller than this
// share of the diagonal of the two ranges: well below any contact tolerance,
// and above the rounding of the parameters.
constexpr double kSimplexConverged = 1e-10;

// The damped Newton's line search (backtracking along the Newton step):
// - a Jacobian entry or a divisor of the backtracking polynomial below
//   kNewtonZeroDivisor in magnitude is zero, and dividing by it would throw
//   the step far outside the ranges: the solve fails instead;
// - a descent slope (gradient of the merit along the step) below
//   kNoDescentSlope in magnitude shows no descent direction at all;
// - the backtracking stops once the step, relative to the variables (at
//   least their ranges), is below kMinRelativeStep: there it has converged
//   falsely, unless the merit is within the length tolerance.
constexpr double kNewtonZeroDivisor = 1e-19;
constexpr double kNoDescentSlope = 1e-40;
constexpr double kMinRelativeStep = 1e-7;

// Two ranges whose lengths differ by more than this factor are badly scaled
// for one Newton step: the contact is solved in fractions of both ranges.
constexpr double kBadScaleRatio = 100;

// The contact refinement's Newton stops when its steps, relative to the
// variables, fall below a tenth of this.
constexpr double kContactStepTolerance = 1e-6;

// Finite-difference step of the guide parameter in the evaluators' Jacobian,
// as a share of the guide's range: small against the curves' features, and
// large enough that the difference of the residuals is not rounding.
constexpr double kGuideDifferenceStep = 1e-6;

// Newton corrections of the touch equations all at most this small end the
// solve as converged.
constexpr double kNoCorrection = 1e-10;

void Range(const b_spline_struct* c, double r[2]) {
    r[0] = c->start;
    r[1] = c->end;
}

// Point and derivatives (nderiv 0 to 2) at t, nine doubles.
bool Eval(const b_spline_struct* c, double t, int nderiv, double out[9]) {
    return BSRF_TraceEvaluateBsplineCurve(c, t, nderiv, out) == 0;
}

double DistanceAt(const b_spline_struct* a, const b_spline_struct* b, double s, double t, double pa[3], double pb[3]) {
    if (!Eval(a, s, 0, pa) || !Eval(b, t, 0, pb)) return 1e19;
    return Distance(pa, pb);
}

// Penalised simplex (Nelder-Mead) search of |A(s) - B(t)| inside both ranges.
bool MinimiseDistance(const b_spline_struct* a, const b_spline_struct* b, double* s, double* t) {
    double ra[2], rb[2];
    Range(a, ra);
    Range(b, rb);
    const double diag = std::hypot(ra[1] - ra[0], rb[1] - rb[0]);
    double weight = 1024;
    auto f = [&](const double x[2]) {
        double pa[3], pb[3];
        const double v = std::max(0.0, ra[0] - x[0]) + std::max(0.0, x[0] - ra[1]) + std::max(0.0, rb[0] - x[1]) +
                         std::max(0.0, x[1] - rb[1]);
        const double cs = std::clamp(x[0], ra[0], ra[1]), ct = std::clamp(x[1], rb[0], rb[1]);
        return DistanceAt(a, b, cs, ct, pa, pb) + weight * v;
    };
    const double h = 0.05 * diag;
    double x[3][2] = {{*s, *t}, {*s + h, *t}, {*s, *t + h}}, fx[3];
    for (int i = 0; i < 3; ++i) fx[i] = f(x[i]);
    for (int it = 0; it < 300; ++it) {
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int i, int j) { return fx[i] < fx[j]; });
        const int lo = order[0], mid = order[1], hi = order[2];
        if (std::hypot(x[hi][0] - x[lo][0], x[hi][1] - x[lo][1]) < kSimplexConverged * diag) break;
        const double c[2] = {(x[lo][0] + x[mid][0]) / 2, (x[lo][1] + x[mid][1]) / 2};
        auto at = [&](double k, double out[2]) {
            out[0] = c[0] + k * (x[hi][0] - c[0]);
            out[1] = c[1] + k * (x[hi][1] - c[1]);
        };
        double r[2], e[2], k[2];
        at(-1, r);
        const double fr = f(r);
        if (fr < fx[lo]) {
            at(-2, e);
            const double fe = f(e);
            if (fe < fr)
                x[hi][0] = e[0], x[hi][1] = e[1], fx[hi] = fe;
            else
                x[hi][0] = r[0], x[hi][1] = r[1], fx[hi] = fr;
        } else if (fr < fx[mid]) {
            x[hi][0] = r[0], x[hi][1] = r[1], fx[hi] = fr;
        } else {
            at(0.5, k);
            const double fk = f(k);
            if (fk < fx[hi]) {
                x[hi][0] = k[0], x[hi][1] = k[1], fx[hi] = fk;
            } else {
                for (int i : {mid, hi}) {
                    x[i][0] = (x[i][0] + x[lo][0]) / 2, x[i][1] = (x[i][1] + x[lo][1]) / 2;
                    fx[i] = f(x[i]);
                }
            }
        }
        // a vertex outside the box: a heavier penalty, every value again
        for (auto& v : x)
            if (v[0] < ra[0] || v[0] > ra[1] || v[1] < rb[0] || v[1] > rb[1]) {
                weight *= 2;
                for (int i = 0; i < 3; ++i) fx[i] = f(x[i]);
                break;
            }
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (fx[i] < fx[best]) best = i;
    *s = std::clamp(x[best][0], ra[0], ra[1]);
    *t = std::clamp(x[best][1], rb[0], rb[1]);
    return fx[best] < 1e18;
}

}  // namespace

std::vector<double> STYSWEEP__sample_params(const b_spline_struct* curve) {
    double r[2];
    Range(curve, r);
    std::vector<double> breaks;
    int n = 4;
    if (CurvePtr record{BSRF_TraceBsplineCurveData(curve)}) {
        n = std::max(4, 2 * (record->order - 1) + 1);
        for (int i = record->order; i < record->pole_count; ++i)
            if (record->knots[i] > r[0] && record->knots[i] < r[1] &&
                (breaks.empty() || record->knots[i] > breaks.back()))
                breaks.push_back(record->knots[i]);
    }
    breaks.insert(breaks.begin(), r[0]);
    breaks.push_back(r[1]);
    std::vector<double> out;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k)
        for (int i = 0; i < n - 1; ++i) out.push_back(breaks[k] + (breaks[k + 1] - breaks[k]) * i / (n - 1));
    out.push_back(breaks.back());
    return out;
}

void STYSWEEP__initial_contact(const b_spline_struct* a, const b_spline_struct* b, double* s, double* t) {
    const std::vector<double> pa = STYSWEEP__sample_params(a), pb = STYSWEEP__sample_params(b);
    std::vector<V3> qa(pa.size()), qb(pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i) Eval(a, pa[i], 0, qa[i].data());
    for (std::size_t j = 0; j < pb.size(); ++j) Eval(b, pb[j], 0, qb[j].data());
    double best = 1e19;
    *s = pa.front();
    *t = pb.front();
    for (std::size_t i = 0; i + 1 < pa.size(); ++i)
        for (std::size_t j = 0; j + 1 < pb.size(); ++j) {
            double u, v;
            EVC_segments_closest(qa[i].data(), qa[i + 1].data(), qb[j].data(), qb[j + 1].data(), &u, &v);
            double p[3], q[3];
            for (int c = 0; c < 3; ++c) {
                p[c] = qa[i][c] + u * (qa[i + 1][c] - qa[i][c]);
                q[c] = qb[j][c] + v * (qb[j + 1][c] - qb[j][c]);
            }
            const double d = Distance(p, q);
            if (d < best) {
                best = d;
                *s = pa[i] + u * (pa[i + 1] - pa[i]);
                *t = pb[j] + v * (pb[j + 1] - pb[j]);
            }
        }
}

void STYSWEEP__clamp_param(const b_spline_struct* curve, double* p, int allow_wrap) {
    double r[2];
    Range(curve, r);
    if (allow_wrap && curve->periodic)
        *p = Orvo::Math::WrapIntoPeriod(*p, r[0], r[1] - r[0]);
    else
        *p = std::clamp(*p, r[0], r[1]);
}

namespace {

using NewtonProblem = STYSWEEP_newton_problem_t;

// Variable i's range in the solver's own terms and the parameter on its curve.
void VariableRange(const NewtonProblem& p, int i, double r[2]) {
    r[0] = p.fractions ? 0.0 : p.curves[i]->start;
    r[1] = p.fractions ? 1.0 : p.curves[i]->end;
}
double CurveParam(const NewtonProblem& p, int i, double x) {
    return p.fractions ? p.curves[i]->start + x * (p.curves[i]->end - p.curves[i]->start) : x;
}
// d(parameter)/d(variable)
double Chain(const NewtonProblem& p, int i) { return p.fractions ? p.curves[i]->end - p.curves[i]->start : 1.0; }

// The equations and their Jacobian (row per equation) at x.
bool Equations(const NewtonProblem& p, const double* x, double F[2], double J[2][2]) {
    if (p.n == 1) {
        double B[9];
        if (!Eval(p.curves[0], CurveParam(p, 0, x[0]), 2, B)) return false;
        const double D[3] = {B[0] - p.point[0], B[1] - p.point[1], B[2] - p.point[2]};
        F[0] = Dot(B + 3, D);
        J[0][0] = (Dot(B + 3, B + 3) + Dot(B + 6, D)) * Chain(p, 0);
        return true;
    }
    double A[9], B[9];
    if (!Eval(p.curves[0], CurveParam(p, 0, x[0]), 2, A) || !Eval(p.curves[1], CurveParam(p, 1, x[1]), 2, B))
        return false;
    const double D[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
    F[0] = Dot(A + 3, D);
    F[1] = Dot(B + 3, D);
    J[0][0] = (Dot(A + 3, A + 3) + Dot(A + 6, D)) * Chain(p, 0);
    J[0][1] = -Dot(A + 3, B + 3) * Chain(p, 1);
    J[1][0] = Dot(A + 3, B + 3) * Chain(p, 0);
    J[1][1] = (Dot(B + 6, D) - Dot(B + 3, B + 3)) * Chain(p, 1);
    return true;
}

// The larger squared component of the chord along each tangent; 1e19 where a
// tangent has no direction.
double Merit(const NewtonProblem& p, const double* x) {
    const double lt = EQ_ask_length_tolerance();
    if (p.n == 1) {
        double B[6], u[3];
        if (!Eval(p.curves[0], CurveParam(p, 0, x[0]), 1, B) || Norm(B + 3) < lt ||
            !Unit(B + 3, kZeroVectorTolerance, u))
            return 1e19;
        const double D[3] = {B[0] - p.point[0], B[1] - p.point[1], B[2] - p.point[2]}, c = Dot(D, u);
        return c * c;
    }
    double A[6], B[6], ua[3], ub[3];
    if (!Eval(p.curves[0], CurveParam(p, 0, x[0]), 1, A) || !Eval(p.curves[1], CurveParam(p, 1, x[1]), 1, B) ||
        !Unit(A + 3, kZeroVectorTolerance, ua) || !Unit(B + 3, kZeroVectorTolerance, ub))
        return 1e19;
    const double D[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]}, ca = Dot(D, ua), cb = Dot(D, ub);
    return std::max(ca * ca, cb * cb);
}

void Clamp(const NewtonProblem& p, double* x) {
    for (int i = 0; i < p.n; ++i) {
        if (p.fractions) {
            x[i] = std::clamp(x[i], 0.0, 1.0);
        } else {
            STYSWEEP__clamp_param(p.curves[i], &x[i], 1);
        }
    }
}

}  // namespace

int STYSWEEP__newton(double* x, const NewtonProblem& p, int max_iterations, double tol_x) {
    const int n = p.n;
    const double lt2 = EQ_ask_length_squared_tolerance();
    double lo[2], hi[2], scale[2];
    for (int i = 0; i < n; ++i) {
        double r[2];
        VariableRange(p, i, r);
        lo[i] = r[0], hi[i] = r[1], scale[i] = r[1] - r[0];
    }
    Clamp(p, x);
    double f = Merit(p, x);
    if (f > 9e18) return 1;
    if (f < lt2) return 0;
    const double max_step = 0.15 * (n == 1 ? scale[0] : std::min(scale[0], scale[1]));
    for (int it = 0; it < max_iterations; ++it) {
        double F[2] = {}, J[2][2] = {}, step[2] = {};  // one-variable problems fill only the first entries
        if (!Equations(p, x, F, J)) return 1;
        double g[2] = {J[0][0] * F[0], 0};
        if (n == 1) {
            if (std::fabs(J[0][0]) < kNewtonZeroDivisor) return 1;
            step[0] = -F[0] / J[0][0];
        } else {
            g[0] = J[0][0] * F[0] + J[1][0] * F[1];
            g[1] = J[0][1] * F[0] + J[1][1] * F[1];
            double m[2][2] = {{J[0][0], J[0][1]}, {J[1][0], J[1][1]}}, d = 0;
            double* rows[2] = {m[0], m[1]};
            int index[2];
            // a singular Jacobian (curves that touch tangentially) is no
            // failure: the caller's derivative-free search goes on
            if (ludcmp_a(rows, 2, index, &d) != 0) return 3;
            step[0] = -F[0], step[1] = -F[1];
            lubksb_a(rows, 2, index, step);
        }
        // line search along the step
        double length = 0;
        for (int i = 0; i < n; ++i) length += step[i] * step[i];
        length = std::sqrt(length);
        if (length > max_step)
            for (int i = 0; i < n; ++i) step[i] *= max_step / length;
        double slope = 0, test = 0;
        for (int i = 0; i < n; ++i) {
            slope += g[i] * step[i];
            test = std::max(test, std::fabs(step[i]) / std::max(std::fabs(x[i]), scale[i]));
        }
        if (std::fabs(slope) < kNoDescentSlope || !(test > 0)) return 1;
        const double lambda_min = kMinRelativeStep / test, f_old = f;
        const double x_old[2] = {x[0], n == 2 ? x[1] : 0.0};
        double lambda = 1, lambda2 = 0, f2 = 0;
        bool false_convergence = false;
        for (bool first = true;; first = false) {
            double y[2] = {x_old[0] + lambda * step[0], n == 2 ? x_old[1] + lambda * step[1] : 0.0};
            Clamp(p, y);
            const double fy = Merit(p, y);
            if (fy <= f_old * (1 - 0.1 * lambda)) {
                x[0] = y[0];
                if (n == 2) x[1] = y[1];
                f = fy;
                break;
            }
            if (lambda < lambda_min) {
                if (fy < lt2) {
                    x[0] = y[0];
                    if (n == 2) x[1] = y[1];
                    f = fy;
                }
                false_convergence = true;
                break;
            }
            double next;
            if (first) {
                const double den = 2 * (fy - f_old - slope);
                if (std::fabs(den) < kNewtonZeroDivisor) return 1;
                next = -slope / den;
            } else {
                const double r1 = fy - f_old - lambda * slope, r2 = f2 - f_old - lambda2 * slope;
                const double dl = lambda - lambda2;
                if (std::fabs(dl) < kNewtonZeroDivisor) return 1;
                const double a = (r1 / (lambda * lambda) - r2 / (lambda2 * lambda2)) / dl;
                const double b = (-lambda2 * r1 / (lambda * lambda) + lambda * r2 / (lambda2 * lambda2)) / dl;
                if (std::fabs(a) < kNewtonZeroDivisor) {
                    if (std::fabs(b) < kNewtonZeroDivisor) return 1;
                    next = -slope / (2 * b);
                } else {
                    const double disc = b * b - 3 * a * slope;
                    if (disc < 0) return 1;
                    next = (-b + std::sqrt(disc)) / (3 * a);
                }
            }
            lambda2 = lambda;
            f2 = fy;
            lambda = std::max(std::min(next, 0.5 * lambda), 0.1 * lambda);
        }
        if (f < lt2) return 0;
        if (false_convergence) {
            for (int i = 0; i < n; ++i)
                for (double end : {lo[i], hi[i]})
                    if (std::fabs(x[i] - end) <= kAtRangeEnd) {
                        x[i] = end;
                        return 2;
                    }
            return 3;
        }
        double moved = 0;
        for (int i = 0; i < n; ++i)
            moved = std::max(moved, std::fabs(x[i] - x_old[i]) / std::max(std::fabs(x[i]), scale[i] / 2));
        if (moved < 0.1 * tol_x) return 0;
    }
    return 3;
}

int STYSWEEP__newton_rescaled(int mode, double* x, const b_spline_struct* a, const b_spline_struct* b,
                              const double point[3], int max_iterations, double tol_x) {
    NewtonProblem p{};
    p.n = mode;
    p.curves[0] = a;
    p.curves[1] = b;
    if (mode == 1) {
        std::memcpy(p.point, point, sizeof p.point);
        return STYSWEEP__newton(x, p, max_iterations, tol_x);
    }
    if (mode != 2) return 1;
    const double ratio = (a->end - a->start) / (b->end - b->start);
    if (ratio <= kBadScaleRatio && ratio >= 1 / kBadScaleRatio) return STYSWEEP__newton(x, p, max_iterations, tol_x);
    // badly scaled ranges: solve in fractions of both and map back
    p.fractions = true;
    double y[2];
    for (int i = 0; i < 2; ++i) y[i] = (x[i] - p.curves[i]->start) / (p.curves[i]->end - p.curves[i]->start);
    const int st = STYSWEEP__newton(y, p, max_iterations, tol_x);
    for (int i = 0; i < 2; ++i) x[i] = CurveParam(p, i, y[i]);
    return st;
}

int STYSWEEP__refine_contact(const b_spline_struct* a, const b_spline_struct* b, double* s, double* t,
                             double point_a[3], double point_b[3], double* distance, int max_iterations) {
    double ra[2], rb[2];
    Range(a, ra);
    Range(b, rb);
    if (*s < ra[0] || *s > ra[1] || *t < rb[0] || *t > rb[1]) return 1;
    *distance = DistanceAt(a, b, *s, *t, point_a, point_b);
    // Points whose chord is a zero vector already touch: nothing is left to refine.
    if (*distance < kZeroVectorTolerance) return 0;
    double best[2] = {*s, *t}, fx = *distance;
    auto accept = [&](double u, double v) {
        double qa[3], qb[3];
        const double d = DistanceAt(a, b, u, v, qa, qb);
        if (d < fx) best[0] = u, best[1] = v, fx = d;
    };
    double x[2] = {*s, *t};
    bool fallback = false;
    switch (STYSWEEP__newton_rescaled(2, x, a, b, nullptr, max_iterations, kContactStepTolerance)) {
    case 0: accept(x[0], x[1]); break;
    case 2: {
        // stuck on a range end: the foot of that end's point on the other curve
        const struct {
            const b_spline_struct *end_curve, *other;
            double at, range[2];
            int k;  // the variable that is free
        } ends[2] = {{a, b, x[0], {ra[0], ra[1]}, 1}, {b, a, x[1], {rb[0], rb[1]}, 0}};
        for (const auto& e : ends) {
            if (std::fabs(e.at - e.range[0]) > kAtRangeEnd && std::fabs(e.at - e.range[1]) > kAtRangeEnd) continue;
            double P[3], y = x[e.k];
            if (!Eval(e.end_curve, e.at, 0, P)) return 1;
            const int st = STYSWEEP__newton_rescaled(1, &y, e.other, nullptr, P, max_iterations, kContactStepTolerance);
            if (st == 1) return 1;
            if (st == 3) fallback = true;
            if (st == 0 || st == 2) e.k == 1 ? accept(e.at, y) : accept(y, e.at);
        }
        break;
    }
    case 3: fallback = true; break;
    default: return 1;
    }
    if (fallback) {
        // Newton did not converge: the derivative-free search from where it
        // stopped
        double y[2] = {x[0], x[1]};
        if (MinimiseDistance(a, b, &y[0], &y[1])) accept(y[0], y[1]);
    }
    if (fx < *distance) {
        *s = best[0], *t = best[1];
        *distance = DistanceAt(a, b, *s, *t, point_a, point_b);
    }
    return 0;
}

b_spline_struct* STYSWEEP__place_section(const b_spline_struct* section, const double T[3], const double N[3],
                                         const double from[3], const double to[3]) {
    double t[3], n[3], b[3];
    if (!Unit(T, kZeroVectorTolerance, t) || !Unit(N, kZeroVectorTolerance, n)) return nullptr;
    Cross(t, n, b);
    if (!Unit(b, kZeroVectorTolerance, b)) return nullptr;
    CurvePtr record(BSRF_TraceBsplineCurveData(section));
    if (!record) return nullptr;
    // local x, y, z laid onto N, B, T: the rows of the placing frame
    const double frame[9] = {n[0], n[1], n[2], b[0], b[1], b[2], t[0], t[1], t[2]};
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CurvePtr placed(Orvo::Surfaces::Sweep::Carry(record.get(), from, id, to, frame));
    return placed ? BSRF_TraceMakeBsplineFromBCurve(placed.get(), section->periodic) : nullptr;
}

namespace Orvo::Surfaces::Touch {

bool CompleteFrame(const double normal[3], Frame* f) {
    // N made perpendicular to T through two cross products
    double b[3];
    Cross(f->T, normal, b);
    if (!Unit(b, kZeroVectorTolerance, f->B)) return false;
    Cross(f->B, f->T, b);
    return Unit(b, kZeroVectorTolerance, f->N);
}

bool PlacedPoint(const User& w, const Frame& f, double s, double S[3], double d[3]) {
    double L[6];
    if (!Eval(w.reference, s, d ? 1 : 0, L)) return false;
    for (int c = 0; c < 3; ++c) {
        S[c] = f.G[c] + L[0] * f.N[c] + L[1] * f.B[c] + L[2] * f.T[c];
        if (d) d[c] = L[3] * f.N[c] + L[4] * f.B[c] + L[5] * f.T[c];
    }
    return true;
}

}  // namespace Orvo::Surfaces::Touch

namespace {

using Orvo::Surfaces::Touch::Frame;
using Orvo::Surfaces::Touch::User;

// The frame of the section at guide parameter g: guide point G, unit
// orientation T, and the reference direction N made perpendicular to T from
// `normal` (B = T x N); *orientation_param receives the orientation curve's
// parameter (kind 4). False when a tangent is shorter than the length
// tolerance, a vector cannot be normalised or the orientation curve has no
// closest point.
bool FrameAt(const User& w, double g, const double normal[3], double* orientation_param, Frame* f) {
    const double lt = EQ_ask_length_tolerance();
    double e[6];
    if (!Eval(w.lists[0]->curves[0], g, 1, e) || Norm(e + 3) < lt) return false;
    std::memcpy(f->G, e, sizeof f->G);
    if (w.orientation_kind == 2) {
        if (!Unit(w.fixed_vector, kZeroVectorTolerance, f->T)) return false;
    } else if (w.orientation_kind == 4) {
        // the orientation curve's tangent at its point closest to the guide point
        int index = 0;
        double q[3], o[6];
        if (BSRF_TraceClosestPointOnCurveSet(w.lists[2], f->G, &index, orientation_param, q) != 0) return false;
        if (!Eval(w.lists[2]->curves[index], *orientation_param, 1, o) || Norm(o + 3) < lt) return false;
        if (!Unit(o + 3, kZeroVectorTolerance, f->T)) return false;
    } else if (!Unit(e + 3, kZeroVectorTolerance, f->T)) {
        return false;
    }
    return Orvo::Surfaces::Touch::CompleteFrame(normal, f);
}

// The touch equations at (g, u, lambda, s) as lengths: |Q - C| - |Q - S|,
// T.(Q - C), T.(Q - S) with Q = G + lambda T; their derivatives in lambda, s
// and u when `jacobian` is given (rows per equation).
struct Residual {
    Frame f;
    double C[3], S[3], value[3], jacobian[3][3];
};

bool Evaluate(const User& w, double g, double u, double lambda, double s, const double normal[3], double* orient,
              Residual* r, bool derivatives) {
    const double lt = EQ_ask_length_tolerance();
    double c[6], dS[3];
    if (!FrameAt(w, g, normal, orient, &r->f)) return false;
    if (!Eval(w.lists[1]->curves[0], u, 1, c)) return false;
    if (!Orvo::Surfaces::Touch::PlacedPoint(w, r->f, s, r->S, dS)) return false;
    std::memcpy(r->C, c, sizeof r->C);
    const double* T = r->f.T;
    double qc[3], qs[3];
    for (int k = 0; k < 3; ++k) {
        const double q = r->f.G[k] + lambda * T[k];
        qc[k] = q - r->C[k];
        qs[k] = q - r->S[k];
    }
    const double lc = Norm(qc), ls = Norm(qs);
    r->value[0] = lc - ls;
    r->value[1] = Dot(T, qc);
    r->value[2] = Dot(T, qs);
    if (!derivatives) return true;
    // a difference shorter than the length tolerance has no direction
    const double ic = lc > lt ? 1 / lc : 0, is = ls > lt ? 1 / ls : 0;
    r->jacobian[0][0] = (Dot(T, qc) * ic) - (Dot(T, qs) * is);
    r->jacobian[0][1] = Dot(qs, dS) * is;
    r->jacobian[0][2] = -Dot(qc, c + 3) * ic;
    r->jacobian[1][0] = 1;
    r->jacobian[1][1] = 0;
    r->jacobian[1][2] = -Dot(T, c + 3);
    r->jacobian[2][0] = 1;
    r->jacobian[2][1] = -Dot(T, dS);
    r->jacobian[2][2] = 0;
    return true;
}

// 3 x 3 solve that also refuses a solution component above 1e19.
bool Solve3(double a[3][3], double b[3]) {
    double* rows[3] = {a[0], a[1], a[2]};
    double* rhs[1] = {b};
    LINEAR_SYSTEM_INFO system{3, 3, 1, rows, rhs};
    if (FFM_linear_system(&system) != 0) return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(b[k]) || std::fabs(b[k]) > 1e19) return false;
    return true;
}

// Newton on the touch equations from the point's values. variant 0 holds the
// guide parameter and moves the touch parameter, 1 the other way round (its
// column by a central difference: the guide point, the orientation and the
// placed section all move with it).
int SolveTouch(BSRF_trace_s* trace, BSRF_trace_point_s* p, int variant) {
    auto& w = *static_cast<User*>(trace->user);
    if (variant != 0 && variant != 1) return 1;
    const b_spline_struct *guide = w.lists[0]->curves[0], *touch = w.lists[1]->curves[0];
    double g = p->params[0], u = p->params[1], orient = p->params[2];
    double lambda = p->unknowns[0], s = p->unknowns[1];
    const double tol = w.touch_tolerance;
    Residual r;
    // the solution: the parameters and points into the traced point, the
    // frame into the point and the user record
    auto solved = [&]() {
        p->params[0] = g;
        p->params[1] = u;
        p->params[2] = orient;
        p->unknowns[0] = lambda;
        p->unknowns[1] = s;
        std::memcpy(p->points[0], r.f.G, sizeof p->points[0]);
        std::memcpy(p->points[1], r.C, sizeof p->points[1]);
        std::memcpy(p->direction, r.f.T, sizeof p->direction);
        std::memcpy(p->normal, r.f.N, sizeof p->normal);
        std::memcpy(w.orientation, r.f.T, sizeof w.orientation);
        std::memcpy(w.normal, r.f.N, sizeof w.normal);
        return 0;
    };
    for (int it = 0; it < 10; ++it) {
        if (!Evaluate(w, g, u, lambda, s, p->normal, &orient, &r, true)) return 1;
        bool met = true;
        for (double v : r.value) met = met && std::fabs(v) <= tol;
        if (met) return solved();
        if (variant == 1) {
            const double h = kGuideDifferenceStep * (guide->end - guide->start);
            const double g0 = std::max(guide->start, g - h), g1 = std::min(guide->end, g + h);
            Residual lo, hi;
            double o0 = orient, o1 = orient;
            if (!(g1 > g0) || !Evaluate(w, g0, u, lambda, s, p->normal, &o0, &lo, false) ||
                !Evaluate(w, g1, u, lambda, s, p->normal, &o1, &hi, false))
                return 1;
            for (int k = 0; k < 3; ++k) r.jacobian[k][2] = (hi.value[k] - lo.value[k]) / (g1 - g0);
        }
        double step[3] = {-r.value[0], -r.value[1], -r.value[2]};
        if (!Solve3(r.jacobian, step)) return 1;
        lambda += step[0];
        s += step[1];
        STYSWEEP__clamp_param(w.reference, &s, 1);
        if (variant == 0) {
            u += step[2];
            STYSWEEP__clamp_param(touch, &u, 0);
        } else {
            g += step[2];
            STYSWEEP__clamp_param(guide, &g, 0);
        }
        // corrections this small are the solution, within what the
        // equations can resolve
        if (std::max({std::fabs(step[0]), std::fabs(step[1]), std::fabs(step[2])}) <= kNoCorrection) {
            if (!Evaluate(w, g, u, lambda, s, p->normal, &orient, &r, false)) return 1;
            return solved();
        }
    }
    return 1;
}

// Runs an evaluator with the variant value stored in the user record.
// `solve` is the solve it stands for (0 guide held, 1 touch parameter held).
int WithVariant(BSRF_trace_s* trace, BSRF_trace_point_s* point, int variant, int solve) {
    auto& w = *static_cast<User*>(trace->user);
    const int kept = w.variant;
    w.variant = variant;
    const int st = SolveTouch(trace, point, solve);
    w.variant = kept;
    return st;
}

}  // namespace

int STYSWEEP__clay_trace_eval(BSRF_trace_s* trace, BSRF_trace_point_s* point) { return SolveTouch(trace, point, 0); }

int STYSWEEP__clay_trace_eval_variant(BSRF_trace_s* trace, BSRF_trace_point_s* point, int variant) {
    return WithVariant(trace, point, variant, variant);
}

// The oriented evaluators solve the same equations; the orientation comes from
// the orientation curve, which the user record's orientation kind selects.
int STYSWEEP__clay_trace_eval_oriented(BSRF_trace_s* trace, BSRF_trace_point_s* point) {
    return SolveTouch(trace, point, 0);
}

int STYSWEEP__clay_trace_eval_oriented_second(BSRF_trace_s* trace, BSRF_trace_point_s* point) {
    return SolveTouch(trace, point, 1);
}

int STYSWEEP__clay_trace_eval_oriented_variant(BSRF_trace_s* trace, BSRF_trace_point_s* point, int variant) {
    // 0 and 2 are the main solve, 1 the second; any other value is no solve
    if (variant == 0 || variant == 2) return WithVariant(trace, point, variant, 0);
    if (variant == 1) return WithVariant(trace, point, variant, 1);
    return 1;
}
