// General interpolation with per-point conditions, the fit at the given
// parameters, and the entity maker the fitter hands its curves to.
//
// Every condition becomes a derivative condition at its point's parameter t:
// with the speed m = |C'(t)| and the unit tangent T,
//   C'   = m T                         (a tangent; m estimated for a direction),
//   C''  = m^2 Kn                      (a curvature vector K, Kn its part normal
//                                       to T; C''.T = 0, so the speed does not
//                                       change to first order),
//   C''' = m^3 (K'n - |Kn|^2 T)        (a curvature derivative K' = dK/ds, K'n
//                                       its part normal to T): with C''.T = 0
//                                       this is exactly
//                                       dK/ds = K'n - |Kn|^2 T, the tangential
//                                       part that any curve must have.
// A point with a curvature but no tangent takes T and m from the estimated
// slope (the derivative of the parabola through it and its neighbours).
#include "calculus/interpolation.h"

#include <Eigen/Sparse>
#include <Eigen/SparseLU>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "collocation.h"
#include "numera/bcdf.h"
#include "numera/numbered.h"
#include "numera/quadrature.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "nurbs_core.h"

namespace {

using namespace calculus::detail;
using Orvo::Math::AllFinite;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Numera::kParameterRoundoff;

// The check of a solved system (RowsMet). A row is met when its residual is at
// most kRowResidual of the larger of its target and the terms it sums (the
// rounding of a solve of a well-conditioned system stays far below it), plus
// kResidualFloor of the data's extent scaled to the row's derivative order (the
// rounding of targets near zero). No pole lies farther from the data's centre
// than kFarPole times the data's reach: poles beyond it cancel each other.
constexpr double kRowResidual = 1e-8;
constexpr double kResidualFloor = 1e-14;
constexpr double kFarPole = 1e8;
// A basis function whose value in a row is at most this fraction of the row's
// largest is zero to rounding: it gives the row no rank.
constexpr double kZeroBasisValue = 1e-12;

BCRVFIT_entity_maker_t g_maker = nullptr;

int Set(int* status, int code) {
    if (status) *status = code;
    return code;
}

// One row of the interpolation: the derivative of order `order` (0 the point)
// at parameter t equals v.
struct Site {
    double t;
    int order;
    double v[3];
};

// Condition arrays of one kind as the callers pass them.
struct Conditions {
    int count;
    const int* points;
    const int* kinds;
    const double* vectors;
};

// The data of an interpolation, checked: degree, periodicity, parameters
// (n, or n + 1 periodic) and the rows in increasing parameter, each point's
// rows in increasing derivative order.
struct Problem {
    int p = 0;
    bool periodic = false;
    int n = 0;
    std::vector<double> t;
    std::vector<Site> sites;
};

// Checks one kind's arrays: indices increasing within [0, n), known kinds,
// finite vectors.
bool CheckConditions(const Conditions& c, int n, int kind_a, int kind_b, const char* what, const char* call) {
    if (c.count < 0 || c.count > n) return RDEBUG_REFUSE(false, call, "%d %s for %d points", c.count, what, n);
    if (c.count > 0 && (!c.points || !c.kinds || !c.vectors))
        return RDEBUG_REFUSE(false, call, "%d %s without their arrays", c.count, what);
    for (int i = 0; i < c.count; ++i) {
        if (c.points[i] < 0 || c.points[i] >= n || (i > 0 && c.points[i] <= c.points[i - 1]))
            return RDEBUG_REFUSE(false, call, "%s %d at point %d: outside [0, %d) or not after the one before", what, i,
                                 c.points[i], n);
        if (c.kinds[i] != kind_a && c.kinds[i] != kind_b)
            return RDEBUG_REFUSE(false, call, "%s %d of kind %d unknown", what, i, c.kinds[i]);
        if (!AllFinite(c.vectors + 3 * i, 3)) return RDEBUG_REFUSE(false, call, "%s %d not finite", what, i);
    }
    return true;
}

// The condition of point i in the list, or null.
const double* At(const Conditions& c, int i, int* kind = nullptr) {
    const int* end = c.points + c.count;
    const int* it = c.count > 0 ? std::lower_bound(c.points, end, i) : end;
    if (it == end || *it != i) return nullptr;
    const auto k = it - c.points;
    if (kind) *kind = c.kinds[k];
    return c.vectors + 3 * k;
}

// Reads and checks the input into `pr`; false (status 1) when it is refused,
// which `call` says.
bool Prepare(const int sizes[6], bool natural, const double* points, const double* params, const Conditions& tan,
             const Conditions& crv, const Conditions& der, Problem& pr, const char* call) {
    if (!sizes || !points) return RDEBUG_REFUSE(false, call, "no size record or points");
    pr.p = sizes[BCRVFIT_SIZE_DEGREE];
    pr.n = sizes[BCRVFIT_SIZE_POINTS];
    const int periodic = sizes[BCRVFIT_SIZE_PERIODIC];
    if (periodic != 0 && periodic != 1) return RDEBUG_REFUSE(false, call, "periodic flag %d not 0 or 1", periodic);
    pr.periodic = periodic == 1;
    const int n = pr.n;
    if (n < (pr.periodic ? 3 : 2) || pr.p < 1 || pr.p >= BCEV_MAX_ORDER)
        return RDEBUG_REFUSE(false, call, "%d points (periodic %d) or degree %d outside [1, %d]", n, periodic, pr.p,
                             BCEV_MAX_ORDER - 1);
    if (!AllFinite(points, 3 * n)) return RDEBUG_REFUSE(false, call, "points not finite");
    if (!CheckConditions(tan, n, BCRVFIT_TANGENT_DIRECTION, BCRVFIT_TANGENT_VECTOR, "tangent", call) ||
        !CheckConditions(crv, n, BCRVFIT_CURVATURE_VECTOR, BCRVFIT_CURVATURE_VECTOR, "curvature", call) ||
        !CheckConditions(der, n, BCRVFIT_CURVATURE_DERIVATIVE, BCRVFIT_CURVATURE_DERIVATIVE, "curvature derivative",
                         call))
        return false;
    // Parameters: n, and the return to the first point of a periodic curve.
    const int np = pr.periodic ? n + 1 : n;
    pr.t.assign(np, 0.0);
    if (params) {
        for (int i = 0; i < np; ++i)
            if (!std::isfinite(params[i]) || (i > 0 && !(params[i] > params[i - 1])))
                return RDEBUG_REFUSE(false, call, "parameter %d (%g) not finite or not above the one before", i,
                                     params[i]);
        pr.t.assign(params, params + np);
    } else {
        std::vector<double> closed(points, points + 3 * n);
        if (pr.periodic) closed.insert(closed.end(), points, points + 3);
        if (BCEV_parameterise_points(np, closed.data(), BCEV_PARAM_CHORD, pr.t.data()) != 0)
            return RDEBUG_REFUSE(false, call, "chord-length parameters of the points refused");
        for (int i = 1; i < np; ++i)
            if (!(pr.t[i] > pr.t[i - 1])) return RDEBUG_REFUSE(false, call, "points %d and %d coincide", i - 1, i % n);
    }
    // Estimated slopes, for tangents given as directions and for points with
    // higher conditions but no tangent.
    BCDF_s* data = nullptr;
    auto estimate = [&](int i, double out[3]) {
        if (!data) {
            data = BCDF_create_df_from_pts(points, n, 3, 0);
            if (pr.periodic) BCDF_toggle_periodicity(data);
            BCDF_add_params(data, pr.t.data());
        }
        return BCDF_CALC_auto_slope(data, i, out) == 0 && Norm(out) > 0.0;
    };
    bool ok = true;
    pr.sites.reserve(n + tan.count + crv.count + der.count + 2);
    const int top = std::min(pr.p, 3);
    for (int i = 0; i < n && ok; ++i) {
        pr.sites.push_back({pr.t[i], 0, {points[3 * i], points[3 * i + 1], points[3 * i + 2]}});
        int kind = 0;
        const double* tv = At(tan, i, &kind);
        const double* K = At(crv, i);
        const double* Kd = At(der, i);
        if ((K && top < 2) || (Kd && top < 3)) {
            ok = RDEBUG_REFUSE(false, call, "point %d: a condition above the degree %d", i, pr.p);
            break;
        }
        double T[3] = {0, 0, 0}, m = 0.0;
        if (tv && kind == BCRVFIT_TANGENT_VECTOR && Norm(tv) > 0.0) {
            m = Norm(tv);
            for (int d = 0; d < 3; ++d) T[d] = tv[d] / m;
        } else if (tv || K || Kd) {
            double s[3];
            if (!estimate(i, s)) {
                ok = RDEBUG_REFUSE(false, call, "point %d: no slope estimated from its neighbours", i);
                break;
            }
            m = Norm(s);
            const double* dir = tv ? tv : s;
            if (tv && kind == BCRVFIT_TANGENT_VECTOR) m = 0.0;  // a zero derivative asked for
            const double len = Norm(dir);
            if (!(len > 0.0)) {
                ok = RDEBUG_REFUSE(false, call, "point %d: zero tangent direction", i);
                break;
            }
            for (int d = 0; d < 3; ++d) T[d] = dir[d] / len;
        }
        if (tv) pr.sites.push_back({pr.t[i], 1, {m * T[0], m * T[1], m * T[2]}});
        double Kn[3] = {0, 0, 0};
        if (K) {
            const double kt = Dot(K, T);
            for (int d = 0; d < 3; ++d) Kn[d] = K[d] - kt * T[d];
            pr.sites.push_back({pr.t[i], 2, {m * m * Kn[0], m * m * Kn[1], m * m * Kn[2]}});
        } else if (natural && !pr.periodic && pr.p >= 2 && !tv && (i == 0 || i == n - 1)) {
            pr.sites.push_back({pr.t[i], 2, {0, 0, 0}});
        }
        if (Kd) {
            double v[3];
            if (K) {
                const double kt = Dot(Kd, T), kk = Dot(Kn, Kn);
                for (int d = 0; d < 3; ++d) v[d] = Kd[d] - (kt + kk) * T[d];
            } else {
                for (int d = 0; d < 3; ++d) v[d] = Kd[d];
            }
            const double m3 = m * m * m;
            pr.sites.push_back({pr.t[i], 3, {m3 * v[0], m3 * v[1], m3 * v[2]}});
        }
    }
    BCDF_free_structure(data);
    return ok;
}

// Spreads runs of equal knots among v (sorted; lo and hi the fixed knots
// outside them) so that every knot is simple, none sits on an open end, and no
// knot sits on a parameter whose highest condition there is a derivative the
// knot breaks (order above p - 1). Each knot moves by less than half the gap
// to its neighbours, so the order of knots and parameters is kept apart from
// the run itself.
void SpreadKnots(std::vector<double>& v, double lo, double hi, bool open, const Problem& pr) {
    const double scale = std::max(std::fabs(lo), std::fabs(hi)) + (hi - lo);
    const double tol = kParameterRoundoff * scale;
    // Highest derivative order of the rows at u: the rows are in increasing
    // parameter, each point's in increasing order, and u increases from call
    // to call (a periodic run may start below the first site: it finds none).
    size_t next = 0;
    auto site_order = [&](double u) {
        while (next < pr.sites.size() && pr.sites[next].t <= u + tol) ++next;
        if (next == 0) return -1;
        const Site& s = pr.sites[next - 1];
        return std::fabs(s.t - u) <= tol ? s.order : -1;
    };
    const std::vector<double> old = v;
    const int count = static_cast<int>(v.size());
    for (int r0 = 0; r0 < count;) {
        int r1 = r0 + 1;
        while (r1 < count && old[r1] - old[r0] <= tol) ++r1;
        const int m = r1 - r0;
        const double u = old[r0];
        const double left = r0 > 0 ? old[r0 - 1] : lo, right = r1 < count ? old[r1] : hi;
        const bool atLo = open && u - lo <= tol, atHi = open && hi - u <= tol;
        const bool offSite = site_order(u) > pr.p - 1;
        if (atLo || atHi) {
            // One side only: into the first or last gap, a half of it at most.
            const double gap = atLo ? right - u : u - left;
            for (int j = 0; j < m; ++j)
                v[r0 + j] = atLo ? u + gap * (j + 1) / (2.0 * (m + 1)) : u - gap * (m - j) / (2.0 * (m + 1));
        } else if (m > 1 || offSite) {
            const double gap = std::min(u - left, right - u);
            // Offsets j - (m - 1) / 2, shifted by a half when u itself is to be left.
            const double shift = (offSite && m % 2 == 1) ? 0.5 : 0.0;
            const double step = gap / (m + 2.0);
            for (int j = 0; j < m; ++j) v[r0 + j] = u + step * (j - (m - 1) / 2.0 + shift);
        }
        r0 = r1;
    }
}

// The knot vector of the problem: averaged clamped knots, or periodic knots
// over one period, from the parameters repeated once per row (h0914), with
// equal knots spread apart.
bool Knots(const Problem& pr, std::vector<double>& U, const char* call) {
    const int N = static_cast<int>(pr.sites.size()), order = pr.p + 1;
    std::vector<double> extra;
    for (const Site& s : pr.sites)
        if (s.order > 0) extra.push_back(s.t);
    U.assign(pr.periodic ? N + 2 * pr.p + 1 : N + order, 0.0);
    if (h0914(pr.n, order, pr.periodic ? 1 : 0, 3, pr.t.data(), static_cast<int>(extra.size()), extra.data(),
              U.data()) != 0)
        return RDEBUG_REFUSE(false, call, "no knot vector for %d unknowns of order %d", N, order);
    if (!pr.periodic) {
        std::vector<double> inner(U.begin() + order, U.begin() + N);
        SpreadKnots(inner, U.front(), U.back(), true, pr);
        std::copy(inner.begin(), inner.end(), U.begin() + order);
        return true;
    }
    // One period of knots U[p] .. U[p + N - 1], spread, then extended again.
    const int p = pr.p;
    const double period = pr.t[pr.n] - pr.t[0];
    std::vector<double> base(U.begin() + p, U.begin() + p + N);
    SpreadKnots(base, base.back() - period, base.front() + period, false, pr);
    for (int i = 0; i < static_cast<int>(U.size()); ++i) {
        const int k = i - p;
        const int wraps = k >= 0 ? k / N : -((-k + N - 1) / N);
        U[i] = base[k - wraps * N] + wraps * period;
    }
    return true;
}

// The rows on the knots: per row the first basis index and the p + 1 values
// of the basis derivative (periodic sites moved into the domain by periods).
struct Rows {
    int p = 0;
    std::vector<int> first;
    std::vector<double> values;
    const double* Of(int row) const { return values.data() + static_cast<size_t>(row) * (p + 1); }
};

Rows Assemble(const Problem& pr, const std::vector<double>& U, int poles) {
    const int p = pr.p, M = static_cast<int>(pr.sites.size());
    const double a = U[p], b = U[poles], period = b - a;
    Rows rows;
    rows.p = p;
    rows.first.resize(M);
    rows.values.resize(static_cast<size_t>(M) * (p + 1));
    double ders[BCEV_MAX_ORDER * 4];
    int span = p;
    for (int row = 0; row < M; ++row) {
        const Site& s = pr.sites[row];
        double t = s.t;
        if (pr.periodic) {
            while (t < a) t += period;
            while (t >= b) t -= period;
        }
        // The sites increase (but for periodic ones moved by a period): the
        // span walks on from the last one.
        if (t < U[span]) span = FindSpan(poles - 1, p, t, U.data());
        while (span < poles - 1 && t >= U[span + 1]) ++span;
        if (s.order == 0)
            BasisFuns(span, t, p, U.data(), ders);
        else
            DersBasisFuns(span, t, p, s.order, U.data(), ders);
        rows.first[row] = span - p;
        std::copy(ders + s.order * (p + 1), ders + (s.order + 1) * (p + 1), rows.values.begin() + row * (p + 1));
    }
    return rows;
}

// Whether the solution (pole(i, d): coordinate d of pole i) meets every row: a
// nearly singular system can be solved without complaint into a curve that
// misses its conditions, or meets them with poles far out that cancel. Each
// row's residual is measured against the size of its target and of the terms
// it sums (what rounding in the poles can move), and a rounding of the data's
// extent (below); and no pole may lie farther
// from the points than 10^8 times the reach of the data (the points' extent
// and each derivative target times the parameter range to its order).
template <class Pole>
bool RowsMet(const Problem& pr, const Rows& rows, int D, Pole pole, const char* call) {
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY}, reach = 0;
    const double range = pr.t.back() - pr.t.front();
    for (const Site& s : pr.sites) {
        if (s.order == 0)
            for (int d = 0; d < 3; ++d) lo[d] = std::min(lo[d], s.v[d]), hi[d] = std::max(hi[d], s.v[d]);
        else
            reach = std::max(reach, Norm(s.v) * std::pow(range, s.order));
    }
    const double extent = reach + Orvo::Math::Distance(lo, hi);
    const double far2 = kFarPole * kFarPole * extent * extent;
    const double centre[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
    double floor[4];
    for (int k = 0; k < 4; ++k) floor[k] = kResidualFloor * extent / std::pow(range, k);
    std::vector<double> size(D);
    for (int i = 0; i < D; ++i) {
        const double q[3] = {pole(i, 0), pole(i, 1), pole(i, 2)};
        if (!(Orvo::Math::Distance2(q, centre) <= far2))
            return RDEBUG_REFUSE(false, call, "pole %d far out of the data's reach", i);
        size[i] = Norm(q);
    }
    for (int row = 0; row < static_cast<int>(pr.sites.size()); ++row) {
        const Site& s = pr.sites[row];
        const double* N = rows.Of(row);
        double got[3] = {0, 0, 0}, terms = 0;
        for (int j = 0; j <= rows.p; ++j) {
            const int i = (rows.first[row] + j) % D;
            for (int d = 0; d < 3; ++d) got[d] += N[j] * pole(i, d);
            terms += std::fabs(N[j]) * size[i];
        }
        const double gap = Orvo::Math::Distance(got, s.v);
        if (!(gap <= kRowResidual * std::max(Norm(s.v), terms) + floor[s.order]))
            return RDEBUG_REFUSE(false, call, "condition of derivative %d at %g missed by %g", s.order, s.t, gap);
    }
    return true;
}

// The record of a solution on the knots U (pole(i, d) as above; the wrapped
// poles of a periodic curve repeat the first ones).
template <class Pole>
BCURVE_DATA* Record(int p, int closure, const std::vector<double>& U, Pole pole, int* status, const char* call) {
    Work w;
    w.p = p;
    w.closure = closure;
    w.U = U;
    const int poles = static_cast<int>(U.size()) - p - 1;
    w.Pw.resize(4 * static_cast<size_t>(poles));
    for (int i = 0; i < poles; ++i) {
        for (int d = 0; d < 3; ++d) w.Pw[4 * i + d] = pole(i, d);
        w.Pw[4 * i + 3] = 1.0;
    }
    BCURVE_DATA* c = Make(w);
    if (!c) RDEBUG_REFUSAL(call, "fitted curve refused by its record check");
    Set(status, c ? 0 : 2);
    return c;
}

BCURVE_DATA* SolveOpen(const Problem& pr, const std::vector<double>& U, int* status, const char* call) {
    const int N = static_cast<int>(pr.sites.size()), p = pr.p;
    const Rows rows = Assemble(pr, U, N);
    Collocation sys(N, p);
    auto fill = [&] {
        for (int row = 0; row < N; ++row) sys.Row(row, rows.first[row], rows.Of(row), pr.sites[row].v);
    };
    auto pole = [&](int i, int d) { return sys.Solution(i, d); };
    if (!sys.Solve(call, fill) || !RowsMet(pr, rows, N, pole, call)) {
        Set(status, 2);
        return nullptr;
    }
    return Record(p, 0, U, pole, status, call);
}

// Periodic: poles j and j + N are one; the system wraps and is solved by a
// sparse LU.
BCURVE_DATA* SolvePeriodic(const Problem& pr, const std::vector<double>& U, int* status, const char* call) {
    const int N = static_cast<int>(pr.sites.size()), p = pr.p;
    const Rows rows = Assemble(pr, U, N + p);
    Eigen::SparseMatrix<double> A(N, N);
    std::vector<Eigen::Triplet<double>> trip;
    Eigen::MatrixXd R(N, 3);
    for (int row = 0; row < N; ++row) {
        for (int j = 0; j <= p; ++j) trip.emplace_back(row, (rows.first[row] + j) % N, rows.Of(row)[j]);
        for (int d = 0; d < 3; ++d) R(row, d) = pr.sites[row].v[d];
    }
    A.setFromTriplets(trip.begin(), trip.end());
    Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
    lu.compute(A);
    Eigen::MatrixXd X;
    if (lu.info() == Eigen::Success) X = lu.solve(R);
    auto pole = [&](int i, int d) { return X(i % N, d); };
    if (lu.info() != Eigen::Success || !X.allFinite() || !RowsMet(pr, rows, N, pole, call)) {
        Set(status, 2);
        return RDEBUG_REFUSE(nullptr, call, "periodic collocation system singular or not solved");
    }
    return Record(p, 1, U, pole, status, call);
}

// The first row (in the order below) that finds no basis function of its own,
// or -1. The functions a row does not leave at zero are a range; taking the
// rows by the ends of their ranges, each the lowest free function of its
// range, finds an assignment whenever there is one (a matching of intervals);
// with one, the rows have full rank (Schoenberg and Whitney). A periodic
// curve's functions repeat after D.
int UnmatchedRow(const Rows& rows, int D) {
    const int M = static_cast<int>(rows.first.size());
    std::vector<std::array<int, 3>> ranges(M);  // last, first function, row
    for (int row = 0; row < M; ++row) {
        const double* N = rows.Of(row);
        double big = 0;
        for (int j = 0; j <= rows.p; ++j) big = std::max(big, std::fabs(N[j]));
        int lo = -1, hi = -1;
        for (int j = 0; j <= rows.p; ++j)
            if (std::fabs(N[j]) > kZeroBasisValue * big) {
                if (lo < 0) lo = rows.first[row] + j;
                hi = rows.first[row] + j;
            }
        if (lo < 0) return row;
        ranges[row] = {hi, lo, row};
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<char> taken(D, 0);
    for (const auto& [hi, lo, row] : ranges) {
        int j = lo;
        while (j <= hi && taken[j % D]) ++j;
        if (j > hi) return row;
        taken[j % D] = 1;
    }
    return -1;
}

// The fit at knots on the parameters: breakpoints at the parameters; where a
// row finds no basis function of its own (conditions at a point, or points
// whose spans cannot carry them all) the spans on both sides of its parameter
// are split at their middles, until every row has one; then the widest spans are split
// until the freedom left over is p - 1 (that of the natural spline; a
// periodic curve gets as much, which keeps the collocation of high and even
// degrees at their knots regular). That freedom is taken by the
// least integral of |C''|^2 (|C'|^2 for degree 1) subject to the rows:
//   [G A^T] [P]   [0]
//   [A  0 ] [l] = [R],
// G the Gram matrix of the basis derivatives, A the rows, solved by sparse LU.
BCURVE_DATA* FitAtParameters(const Problem& pr, int* status, const char* call) {
    const int p = pr.p, n = pr.n, M = static_cast<int>(pr.sites.size());
    std::vector<double> B(pr.t.begin(), pr.t.begin() + (pr.periodic ? n + 1 : n));
    auto dim = [&] { return pr.periodic ? static_cast<int>(B.size()) - 1 : static_cast<int>(B.size()) + p - 1; };
    auto split = [&](size_t span) { B.insert(B.begin() + span, 0.5 * (B[span - 1] + B[span])); };
    std::vector<double> U;
    auto knots = [&] {
        const int D = dim();
        U.clear();
        if (!pr.periodic) {
            U.assign(p + 1, B.front());
            U.insert(U.end(), B.begin() + 1, B.end() - 1);
            U.insert(U.end(), p + 1, B.back());
            return;
        }
        const double period = B.back() - B.front();
        for (int i = -p; i <= D + p; ++i) {
            const int wraps = i >= 0 ? i / D : -((-i + D - 1) / D);
            U.push_back(B[i - wraps * D] + wraps * period);
        }
    };
    const int freedom = p - 1;
    for (int round = 0;; ++round) {
        while (dim() <= p) split(1);
        knots();
        const int D = dim(), bad = UnmatchedRow(Assemble(pr, U, pr.periodic ? D + p : D), D);
        if (bad < 0) break;
        if (round > 4 * M + 8) {
            Set(status, 2);
            return RDEBUG_REFUSE(nullptr, call, "no spans found for the conditions at %g", pr.sites[bad].t);
        }
        // The spans on both sides of the row's parameter (a periodic curve's
        // first and last spans are neighbours); the right one first, so that
        // the index of the left one stays.
        const double t = pr.sites[bad].t;
        const size_t k = static_cast<size_t>(std::lower_bound(B.begin(), B.end(), t) - B.begin());
        const size_t last = B.size() - 1;
        const bool atKnot = k <= last && B[k] == t;
        if (k < last || (k == last && !atKnot))
            split(atKnot ? k + 1 : k);
        else if (pr.periodic)
            split(1);
        if (atKnot && k > 0)
            split(k);
        else if (atKnot && pr.periodic)
            split(B.size() - 1);
    }
    while (dim() < M + freedom) {
        size_t widest = 1;
        for (size_t i = 1; i < B.size(); ++i)
            if (B[i] - B[i - 1] > B[widest] - B[widest - 1]) widest = i;
        split(widest);
    }
    knots();
    const int D = dim();
    const int poles = pr.periodic ? D + p : D;
    std::vector<Eigen::Triplet<double>> trip;
    // Energy: the Gram matrix of the wrapped or clamped basis, folded onto the
    // D unknowns.
    const int r = std::min(2, p);
    std::vector<double> band(static_cast<size_t>(poles) * (p + 1));
    std::vector<double*> gram(poles);
    for (int i = 0; i < poles; ++i) gram[i] = band.data() + static_cast<size_t>(i) * (p + 1);
    if (Orvo::Math::BSplineDerivativeGram(U.data(), static_cast<int>(U.size()), poles, p, r, gram.data(), call) != 0) {
        Set(status, 2);
        return nullptr;
    }
    // The solution does not change when the energy or a row is scaled: both are
    // brought to unit size so that the factorisation sees balanced blocks.
    double gmax = 0;
    for (int i = 0; i < poles; ++i)
        for (int k = 0; k <= p; ++k) gmax = std::max(gmax, std::fabs(gram[i][k]));
    const double gscale = gmax > 0 ? 1.0 / gmax : 1.0;
    for (int i = 0; i < poles; ++i)
        for (int k = 0; k <= p && i + k < poles; ++k) {
            const double g = gram[i][k] * gscale;
            if (g == 0.0) continue;
            trip.emplace_back(i % D, (i + k) % D, g);
            if (k > 0) trip.emplace_back((i + k) % D, i % D, g);
        }
    const Rows rows = Assemble(pr, U, poles);
    Eigen::MatrixXd R = Eigen::MatrixXd::Zero(D + M, 3);
    for (int row = 0; row < M; ++row) {
        const double* N = rows.Of(row);
        double big = 0;
        for (int j = 0; j <= p; ++j) big = std::max(big, std::fabs(N[j]));
        const double w = big > 0 ? 1.0 / big : 1.0;
        for (int j = 0; j <= p; ++j) {
            const int col = (rows.first[row] + j) % D;
            trip.emplace_back(D + row, col, w * N[j]);
            trip.emplace_back(col, D + row, w * N[j]);
        }
        for (int d = 0; d < 3; ++d) R(D + row, d) = w * pr.sites[row].v[d];
    }
    Eigen::SparseMatrix<double> K(D + M, D + M);
    K.setFromTriplets(trip.begin(), trip.end());
    Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
    lu.compute(K);
    Eigen::MatrixXd X;
    if (lu.info() == Eigen::Success) {
        X = lu.solve(R);
        // One step of iterative refinement.
        if (lu.info() == Eigen::Success && X.allFinite()) {
            const Eigen::MatrixXd dX = lu.solve(R - K * X);
            if (lu.info() == Eigen::Success && dX.allFinite()) X += dX;
        }
    }
    auto pole = [&](int i, int d) { return X(i % D, d); };
    if (lu.info() != Eigen::Success || !X.allFinite() || !RowsMet(pr, rows, D, pole, call)) {
        Set(status, 2);
        return RDEBUG_REFUSE(nullptr, call, "conditions dependent or the fit not solved (%d unknowns, %d rows)", D, M);
    }
    return Record(p, pr.periodic ? 1 : 0, U, pole, status, call);
}

// The opening of both fit entries: status 1 until solved, the conditions
// unpacked from their argument lists, and the input read into `pr`; false when
// it is refused, which `call` says.
bool Unpack(const int sizes[6], bool natural, const double* points, const double* params, const int* tangent_points,
            const int* tangent_kinds, const double* tangents, const int* curvature_points, const int* curvature_kinds,
            const double* curvatures, const int* derivative_points, const int* derivative_kinds,
            const double* derivatives, int* status, Problem& pr, const char* call) {
    Set(status, 1);
    if (!sizes) return RDEBUG_REFUSE(false, call, "no size record");
    const Conditions tan{sizes[BCRVFIT_SIZE_TANGENTS], tangent_points, tangent_kinds, tangents};
    const Conditions crv{sizes[BCRVFIT_SIZE_CURVATURES], curvature_points, curvature_kinds, curvatures};
    const Conditions der{sizes[BCRVFIT_SIZE_DERIVATIVES], derivative_points, derivative_kinds, derivatives};
    return Prepare(sizes, natural, points, params, tan, crv, der, pr, call);
}

}  // namespace

void BCRVFIT_set_entity_maker(BCRVFIT_entity_maker_t maker) { g_maker = maker; }
BCRVFIT_entity_maker_t BCRVFIT_ask_entity_maker() { return g_maker; }

void BCRVFIT_set_algorithm_version(int version) { BSRF_crvfit_version(version); }

BCURVE_DATA* BCEV_interpolate_general(const int sizes[6], const int options[3], const double* points,
                                      const double* params, const int* tangent_points, const int* tangent_kinds,
                                      const double* tangents, const int* curvature_points, const int* curvature_kinds,
                                      const double* curvatures, const int* derivative_points,
                                      const int* derivative_kinds, const double* derivatives, int* status) {
    const char* call = __func__;
    const bool natural = options && options[2] != 0;
    Problem pr;
    if (!Unpack(sizes, natural, points, params, tangent_points, tangent_kinds, tangents, curvature_points,
                curvature_kinds, curvatures, derivative_points, derivative_kinds, derivatives, status, pr, call))
        return nullptr;
    const int N = static_cast<int>(pr.sites.size());
    if (pr.p >= N) return RDEBUG_REFUSE(nullptr, call, "degree %d needs more than %d points and conditions", pr.p, N);
    std::vector<double> U;
    if (!Knots(pr, U, call)) return nullptr;
    return pr.periodic ? SolvePeriodic(pr, U, status, call) : SolveOpen(pr, U, status, call);
}

int BCRVFIT_interpolate_general(const int sizes[6], const int options[3], const double* points, const double* params,
                                const int* tangent_points, const int* tangent_kinds, const double* tangents,
                                const int* curvature_points, const int* curvature_kinds, const double* curvatures,
                                const int* derivative_points, const int* derivative_kinds, const double* derivatives,
                                unsigned int* curve, int* status) {
    if (curve) *curve = 0;
    int st = 0;
    BCURVE_DATA* c = BCEV_interpolate_general(sizes, options, points, params, tangent_points, tangent_kinds, tangents,
                                              curvature_points, curvature_kinds, curvatures, derivative_points,
                                              derivative_kinds, derivatives, &st);
    if (!c) return Set(status, st);
    if (!g_maker || !curve) {
        ev0952(c);
        return RDEBUG_REFUSE(Set(status, 3), __func__, "no entity maker installed, or no tag output");
    }
    const int made = g_maker(c, curve);
    ev0952(c);
    if (made != 0) return RDEBUG_REFUSE(Set(status, 3), __func__, "entity maker refused the curve (%d)", made);
    return Set(status, 0);
}

CALC_CURVE_struct_s* BCRVFIT_interpolate_at_given_knots(const int sizes[6], const double* points, const double* params,
                                                        const int* tangent_points, const int* tangent_kinds,
                                                        const double* tangents, const int* curvature_points,
                                                        const int* curvature_kinds, const double* curvatures,
                                                        const int* derivative_points, const int* derivative_kinds,
                                                        const double* derivatives, int* status) {
    const char* call = __func__;
    Problem pr;
    if (!Unpack(sizes, false, points, params, tangent_points, tangent_kinds, tangents, curvature_points,
                curvature_kinds, curvatures, derivative_points, derivative_kinds, derivatives, status, pr, call))
        return nullptr;
    BCURVE_DATA* c = FitAtParameters(pr, status, call);
    if (!c) return nullptr;
    CALC_CURVE_struct_s* ev = ev09p1(c);
    if (!ev) {
        ev0952(c);
        Set(status, 2);
        return RDEBUG_REFUSE(nullptr, call, "no evaluator of the fitted curve");
    }
    return ev;
}

BCDF_s* BCEV_create_df(CALC_CURVE_struct_s* curve) {
    const char* call = __func__;
    if (!curve) return RDEBUG_REFUSE(nullptr, call, "no curve");
    double range[2];
    evcrvp(curve, range);
    if (!std::isfinite(range[0]) || !(range[1] > range[0]))
        return RDEBUG_REFUSE(nullptr, call, "range [%g, %g] empty or not finite", range[0], range[1]);
    const bool closed = curve->closure == 1;
    // Parameters: the distinct knots of a B-curve, eight even spans otherwise.
    int order = 4;
    std::vector<double> t = {range[0]};
    if (const BCURVE_DATA* b = curve->type == CALC_CURVE_BCURVE ? EVC_ask_bcurve_data(curve) : nullptr) {
        order = b->order;
        AppendInteriorKnots(b, range[1], t);
    } else {
        for (int i = 1; i < 8; ++i) t.push_back(range[0] + (range[1] - range[0]) * i / 8.0);
    }
    t.push_back(range[1]);
    // The definition data hold orders up to 25; open data have two end slopes.
    order = std::min(order, 25);
    const int extra = closed ? 0 : 2;
    const int distinct = static_cast<int>(t.size()) - (closed ? 1 : 0);
    // Too few unknowns for the order: split the longest span until there are enough.
    for (int have = distinct + extra; have < order + (closed ? 1 : 0); ++have) {
        size_t widest = 1;
        for (size_t i = 1; i < t.size(); ++i)
            if (t[i] - t[i - 1] > t[widest] - t[widest - 1]) widest = i;
        t.insert(t.begin() + widest, 0.5 * (t[widest] + t[widest - 1]));
    }
    const int n = static_cast<int>(t.size());
    std::vector<double> pts(3 * static_cast<size_t>(n)), d0(3), d1(3);
    for (int i = 0; i < n; ++i) {
        double e[6];
        if (evcrve(curve, 1, t[i], e) != 0 || !AllFinite(e, 6))
            return RDEBUG_REFUSE(nullptr, call, "curve not evaluated at %g", t[i]);
        std::copy(e, e + 3, pts.begin() + 3 * i);
        if (i == 0) std::copy(e + 3, e + 6, d0.begin());
        if (i == n - 1) std::copy(e + 3, e + 6, d1.begin());
    }
    // Periodic data are made open without the closing point, then closed.
    BCDF_s* data = BCDF_create_df_from_pts(pts.data(), closed ? n - 1 : n, 3, 0);
    if (!data) return RDEBUG_REFUSE(nullptr, call, "definition data refused the points");
    if (closed) BCDF_toggle_periodicity(data);
    BCDF_change_order(data, order);
    BCDF_add_params(data, t.data());
    if (!closed) {
        BCDF_change_slope(data, 0, d0.data(), 0);
        BCDF_change_slope(data, 0, d1.data(), n - 1);
    }
    return data;
}
