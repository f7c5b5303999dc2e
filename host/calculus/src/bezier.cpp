// Rational Bézier pieces for the global searches: blossoms of B-spline spans,
// de Casteljau halving, lower bounds of distances and convexity certificates
// from interval bounds of control-net differences.
#include "bezier.h"
#include "calculus/intersect.h"

#include <cstring>

#include "numera/tol.h"
#include "numera/vector.h"

namespace calculus::detail {

using Orvo::Math::Dot;
using Orvo::Math::Norm;

namespace {

// Relative margin of the convexity tests: interval bounds are exact up to the
// rounding of a few operations on the control points, so a certificate asks
// for the smallest curvature of f to clear its largest terms by this much.
constexpr double kConvexMargin = 1e-9;
// Angle (radians) by which tangent cones must be apart: above the rounding of
// the angles computed from the legs.
constexpr double kConeMargin = 1e-12;

// Closed interval [lo, hi] with the arithmetic the certificates need.
struct Iv {
    double lo, hi;
};
Iv operator+(Iv a, Iv b) { return {a.lo + b.lo, a.hi + b.hi}; }
Iv operator-(Iv a, Iv b) { return {a.lo - b.hi, a.hi - b.lo}; }
Iv operator*(Iv a, Iv b) {
    const double x = a.lo * b.lo, y = a.lo * b.hi, z = a.hi * b.lo, w = a.hi * b.hi;
    return {std::min(std::min(x, y), std::min(z, w)), std::max(std::max(x, y), std::max(z, w))};
}
Iv Sq(Iv a) {
    if (a.lo >= 0) return {a.lo * a.lo, a.hi * a.hi};
    if (a.hi <= 0) return {a.hi * a.hi, a.lo * a.lo};
    return {0.0, std::max(a.lo * a.lo, a.hi * a.hi)};
}
double Mag(Iv a) { return std::max(std::fabs(a.lo), std::fabs(a.hi)); }

// Componentwise range of homogeneous vectors (x, y, z, w).
struct Range4 {
    Iv c[4] = {{INFINITY, -INFINITY}, {INFINITY, -INFINITY}, {INFINITY, -INFINITY}, {INFINITY, -INFINITY}};
    void Add(const double* v, double k = 1.0) {
        for (int d = 0; d < 4; ++d) {
            c[d].lo = std::min(c[d].lo, k * v[d]);
            c[d].hi = std::max(c[d].hi, k * v[d]);
        }
    }
    bool Empty() const { return c[0].lo > c[0].hi; }
    // No point added: the derivative is identically zero (degree too low).
    Iv At(int d) const { return Empty() ? Iv{0.0, 0.0} : c[d]; }
};

// Ranges of the projected points S and of 1 / w over a net of `count` points.
void PointRanges(const double* Q, int count, Iv S[3], Iv& invW, Iv& W) {
    for (int d = 0; d < 3; ++d) S[d] = {INFINITY, -INFINITY};
    W = {INFINITY, -INFINITY};
    for (int k = 0; k < count; ++k) {
        const double* q = Q + 4 * k;
        for (int d = 0; d < 3; ++d) {
            const double x = q[d] / q[3];
            S[d].lo = std::min(S[d].lo, x);
            S[d].hi = std::max(S[d].hi, x);
        }
        W.lo = std::min(W.lo, q[3]);
        W.hi = std::max(W.hi, q[3]);
    }
    invW = {1.0 / W.hi, 1.0 / W.lo};
}

// First and second derivatives of S = a / w from those of the homogeneous form:
// S' = (a' - w' S) / w, S'' = (a'' - 2 w' S' - w'' S) / w, S_st likewise with
// both first derivatives. Constant weights (w' = w'' = 0 exactly) keep the
// bounds as tight as for polynomials.
// A net whose weights are all 1 (polynomial) has S' = a' and S'' = a'' exactly.
bool UnitWeights(Iv invW) { return invW.lo == 1.0 && invW.hi == 1.0; }
void Quotient1(const Range4& A1, const Iv S[3], Iv invW, Iv out[3]) {
    if (UnitWeights(invW)) {
        for (int d = 0; d < 3; ++d) out[d] = A1.At(d);
        return;
    }
    const Iv w1 = A1.At(3);
    for (int d = 0; d < 3; ++d) out[d] = (A1.At(d) - w1 * S[d]) * invW;
}
void Quotient2(const Range4& A2, const Range4& Aa, const Iv Sa[3], const Range4& Ab, const Iv Sb[3], const Iv S[3],
               Iv invW, Iv out[3]) {
    if (UnitWeights(invW)) {
        for (int d = 0; d < 3; ++d) out[d] = A2.At(d);
        return;
    }
    const Iv wa = Aa.At(3), wb = Ab.At(3), w2 = A2.At(3);
    for (int d = 0; d < 3; ++d) out[d] = (A2.At(d) - wa * Sb[d] - wb * Sa[d] - w2 * S[d]) * invW;
}

// Bézier points of the pieces before and after local parameter s by de
// Casteljau's algorithm on p + 1 points `stride` apart.
void SplitStrided(const double* Q, int p, int stride, double s, double* L, double* R, int ostride) {
    double work[BCEV_MAX_ORDER][4];
    for (int i = 0; i <= p; ++i) std::memcpy(work[i], Q + i * stride, sizeof work[i]);
    std::memcpy(L, work[0], sizeof work[0]);
    std::memcpy(R + p * ostride, work[p], sizeof work[p]);
    for (int r = 1; r <= p; ++r) {
        for (int i = 0; i <= p - r; ++i)
            for (int d = 0; d < 4; ++d) work[i][d] = (1.0 - s) * work[i][d] + s * work[i + 1][d];
        std::memcpy(L + r * ostride, work[0], sizeof work[0]);
        std::memcpy(R + (p - r) * ostride, work[p - r], sizeof work[0]);
    }
}

}  // namespace

void SpanToBezier(const double* U, int s, int p, const double* P, int stride, double* Q, int qstride) {
    const double a = U[s], b = U[s + 1];
    for (int i = 0; i <= p; ++i) {
        double d[BCEV_MAX_ORDER][4];
        for (int j = 0; j <= p; ++j) std::memcpy(d[j], P + j * stride, sizeof d[j]);
        // The blossom's arguments: a taken p - i times, b i times (it is symmetric).
        for (int r = 1; r <= p; ++r) {
            const double x = r <= p - i ? a : b;
            for (int j = p; j >= r; --j) {
                const double lo = U[s - p + j], hi = U[s + 1 + j - r];
                const double al = (x - lo) / (hi - lo);
                for (int c = 0; c < 4; ++c) d[j][c] = (1.0 - al) * d[j - 1][c] + al * d[j][c];
            }
        }
        std::memcpy(Q + i * qstride, d[p], sizeof d[p]);
    }
}

void CurveSpanBezier(const BCURVE_DATA* c, int s, double* Q) {
    const int p = c->order - 1;
    SpanToBezier(c->knots, s, p, c->poles + 4 * (s - p), 4, Q, 4);
}

void SpanExtraction(const double* U, int s, int p, double* M) {
    // The blossoms of the basis: pole j as the unit vector e_j, (p + 1) values
    // carried through de Boor's algorithm in place of coordinates.
    const double a = U[s], b = U[s + 1];
    const int k = p + 1;
    for (int i = 0; i <= p; ++i) {
        double d[BCEV_MAX_ORDER][BCEV_MAX_ORDER];
        for (int j = 0; j <= p; ++j)
            for (int c = 0; c < k; ++c) d[j][c] = c == j ? 1.0 : 0.0;
        for (int r = 1; r <= p; ++r) {
            const double x = r <= p - i ? a : b;
            for (int j = p; j >= r; --j) {
                const double lo = U[s - p + j], hi = U[s + 1 + j - r];
                const double al = (x - lo) / (hi - lo);
                for (int c = 0; c < k; ++c) d[j][c] = (1.0 - al) * d[j - 1][c] + al * d[j][c];
            }
        }
        std::memcpy(M + i * k, d[p], sizeof(double) * k);
    }
}

void PatchBezier(const BSURF_DATA* s, int su, int sv, const double* Mu, const double* Mv, double* Q) {
    const int pu = s->order_u - 1, pv = s->order_v - 1, ku = pu + 1, kv = pv + 1;
    double tmp[BCEV_MAX_ORDER * BCEV_MAX_ORDER * 4];
    // Rows in u, then columns in v.
    for (int j = 0; j < kv; ++j) {
        const double* row = s->poles[sv - pv + j] + 4 * (su - pu);
        for (int i = 0; i < ku; ++i) {
            double acc[4] = {0, 0, 0, 0};
            for (int m = 0; m < ku; ++m) {
                const double w = Mu[i * ku + m];
                for (int c = 0; c < 4; ++c) acc[c] += w * row[4 * m + c];
            }
            std::memcpy(tmp + 4 * (j * ku + i), acc, sizeof acc);
        }
    }
    for (int j = 0; j < kv; ++j)
        for (int i = 0; i < ku; ++i) {
            double acc[4] = {0, 0, 0, 0};
            for (int m = 0; m < kv; ++m) {
                const double w = Mv[j * kv + m];
                for (int c = 0; c < 4; ++c) acc[c] += w * tmp[4 * (m * ku + i) + c];
            }
            std::memcpy(Q + 4 * (j * ku + i), acc, sizeof acc);
        }
}

void HalveCurve(const double* Q, int p, double* left, double* right) { SplitStrided(Q, p, 4, 0.5, left, right, 4); }

void SplitCurve(const double* Q, int p, double s, double* left, double* right) {
    SplitStrided(Q, p, 4, s, left, right, 4);
}

void HalvePatch(const double* Q, int m, int n, bool inU, double* first, double* second) {
    const int row = 4 * (m + 1);
    if (inU) {
        for (int j = 0; j <= n; ++j) SplitStrided(Q + j * row, m, 4, 0.5, first + j * row, second + j * row, 4);
    } else {
        for (int i = 0; i <= m; ++i) SplitStrided(Q + 4 * i, n, row, 0.5, first + 4 * i, second + 4 * i, row);
    }
}

bool WeightsPositive(const double* Q, int count) {
    for (int k = 0; k < count; ++k)
        if (!(Q[4 * k + 3] > 0.0) || !std::isfinite(Q[4 * k + 3])) return false;
    return true;
}

double LowerBound2(const double* Q, int count, const double* P) { return LowerBound2(Q, count, 4, true, P); }

double LowerBound2(const double* X, int count, int stride, bool homogeneous, const double* P) {
    // Projected points (polynomial nets, every weight 1, need no division):
    // their box and centroid, then their slab along the centroid's direction.
    auto point = [&](int k, double x[3]) {
        const double* q = X + stride * k;
        if (homogeneous && q[3] != 1.0) {
            x[0] = q[0] / q[3], x[1] = q[1] / q[3], x[2] = q[2] / q[3];
        } else {
            x[0] = q[0], x[1] = q[1], x[2] = q[2];
        }
    };
    double mn[3] = {INFINITY, INFINITY, INFINITY}, mx[3] = {-INFINITY, -INFINITY, -INFINITY}, c[3] = {0, 0, 0};
    for (int k = 0; k < count; ++k) {
        double x[3];
        point(k, x);
        for (int d = 0; d < 3; ++d) {
            mn[d] = std::min(mn[d], x[d]);
            mx[d] = std::max(mx[d], x[d]);
            c[d] += x[d];
        }
    }
    double box2 = 0.0, n[3], nn = 0.0;
    for (int d = 0; d < 3; ++d) {
        const double g = std::max(mn[d] - P[d], P[d] - mx[d]);
        if (g > 0.0) box2 += g * g;
        n[d] = P[d] - c[d] / count;
        nn += n[d] * n[d];
    }
    if (!(nn > 0.0)) return box2;
    double slab = INFINITY;
    for (int k = 0; k < count; ++k) {
        double x[3];
        point(k, x);
        slab = std::min(slab, (P[0] - x[0]) * n[0] + (P[1] - x[1]) * n[1] + (P[2] - x[2]) * n[2]);
    }
    if (!(slab > 0.0)) return box2;
    return std::max(box2, slab * slab / nn);
}

double PolygonLength(const double* Q, int m, int n, bool alongU) {
    const int row = m + 1;
    const int lines = alongU ? n + 1 : m + 1, steps = alongU ? m : n;
    double longest = 0.0;
    for (int l = 0; l < lines; ++l) {
        double len = 0.0;
        for (int k = 0; k < steps; ++k) {
            const double* a = alongU ? Q + 4 * (l * row + k) : Q + 4 * (k * row + l);
            const double* b = alongU ? a + 4 : a + 4 * row;
            for (int d = 0; d < 3; ++d) len += std::fabs(b[d] / b[3] - a[d] / a[3]);
        }
        longest = std::max(longest, len);
    }
    return longest;
}

namespace {

// Bernstein polynomials of degree m at s and their first and second
// derivatives (zero where the degree is too low).
void Bernstein(int m, double s, double* B, double* B1, double* B2) {
    if (m == 3) {
        const double u = 1.0 - s;
        B[0] = u * u * u, B[1] = 3 * s * u * u, B[2] = 3 * s * s * u, B[3] = s * s * s;
        B1[0] = -3 * u * u, B1[1] = 3 * u * (u - 2 * s), B1[2] = 3 * s * (2 * u - s), B1[3] = 3 * s * s;
        B2[0] = 6 * u, B2[1] = 6 * (3 * s - 2), B2[2] = 6 * (1 - 3 * s), B2[3] = 6 * s;
        return;
    }
    // Degrees raised in place by B_i^k = (1 - s) B_i^(k-1) + s B_(i-1)^(k-1);
    // the derivatives come from degrees m - 1 and m - 2.
    const double t = 1.0 - s;
    double low2[BCEV_MAX_ORDER], low1[BCEV_MAX_ORDER];
    B[0] = 1.0;
    auto raise = [&](int k) {  // B holds degree k - 1; becomes degree k
        B[k] = s * B[k - 1];
        for (int i = k - 1; i > 0; --i) B[i] = t * B[i] + s * B[i - 1];
        B[0] = t * B[0];
    };
    for (int k = 1; k <= m - 2; ++k) raise(k);
    if (m >= 2) std::memcpy(low2, B, sizeof(double) * (m - 1));
    if (m >= 2) raise(m - 1);
    if (m >= 1) std::memcpy(low1, B, sizeof(double) * m);
    if (m >= 1) raise(m);
    for (int i = 0; i <= m; ++i) {
        B1[i] = m >= 1 ? m * ((i >= 1 ? low1[i - 1] : 0.0) - (i <= m - 1 ? low1[i] : 0.0)) : 0.0;
        B2[i] = m >= 2 ? m * (m - 1) *
                             ((i >= 2 ? low2[i - 2] : 0.0) - 2 * (i >= 1 && i - 1 <= m - 2 ? low2[i - 1] : 0.0) +
                              (i <= m - 2 ? low2[i] : 0.0))
                       : 0.0;
    }
}

// Derivatives of S = a / w up to second order from those of the homogeneous
// form (quotient rule); slots as EvaluatePatch.
bool Project(const double A[6][4], double out[6][3]) {
    const double w = A[0][3];
    if (!(w > 0.0)) return false;
    for (int c = 0; c < 3; ++c) {
        const double S = A[0][c] / w;
        const double Ss = (A[1][c] - A[1][3] * S) / w, St = (A[2][c] - A[2][3] * S) / w;
        out[0][c] = S;
        out[1][c] = Ss;
        out[2][c] = St;
        out[3][c] = (A[3][c] - 2 * A[1][3] * Ss - A[3][3] * S) / w;
        out[4][c] = (A[4][c] - A[1][3] * St - A[2][3] * Ss - A[4][3] * S) / w;
        out[5][c] = (A[5][c] - 2 * A[2][3] * St - A[5][3] * S) / w;
    }
    return true;
}

}  // namespace

namespace {

// The sums of EvaluatePatch; M, N >= 0 fix the degrees at compile time (the
// loops unroll), -1 takes them from m, n.
template <int M, int N>
bool PatchSums(const double* Q, int m, int n, double s, double t, double out[6][3]) {
    if (M >= 0) m = M;
    if (N >= 0) n = N;
    double Bu[BCEV_MAX_ORDER], Bu1[BCEV_MAX_ORDER], Bu2[BCEV_MAX_ORDER];
    double Bv[BCEV_MAX_ORDER], Bv1[BCEV_MAX_ORDER], Bv2[BCEV_MAX_ORDER];
    Bernstein(m, s, Bu, Bu1, Bu2);
    Bernstein(n, t, Bv, Bv1, Bv2);
    double A[6][4] = {};
    for (int j = 0; j <= n; ++j) {
        const double* row = Q + 4 * j * (m + 1);
        double r0[4] = {0, 0, 0, 0}, r1[4] = {0, 0, 0, 0}, r2[4] = {0, 0, 0, 0};
        for (int i = 0; i <= m; ++i)
            for (int c = 0; c < 4; ++c) {
                const double q = row[4 * i + c];
                r0[c] += Bu[i] * q;
                r1[c] += Bu1[i] * q;
                r2[c] += Bu2[i] * q;
            }
        for (int c = 0; c < 4; ++c) {
            A[0][c] += Bv[j] * r0[c];
            A[1][c] += Bv[j] * r1[c];
            A[2][c] += Bv1[j] * r0[c];
            A[3][c] += Bv[j] * r2[c];
            A[4][c] += Bv1[j] * r1[c];
            A[5][c] += Bv2[j] * r0[c];
        }
    }
    return Project(A, out);
}

}  // namespace

bool EvaluatePatch(const double* Q, int m, int n, double s, double t, double out[6][3]) {
    if (m == 3 && n == 3) return PatchSums<3, 3>(Q, m, n, s, t, out);  // bicubic: the common case
    return PatchSums<-1, -1>(Q, m, n, s, t, out);
}

namespace {

void Projected(const double* q, double x[3]) {
    x[0] = q[0] / q[3];
    x[1] = q[1] / q[3];
    x[2] = q[2] / q[3];
}

// Unit axis of the cone of a net's legs and its half-angle's cosine; false when
// the legs span a half-space or more (or vanish).
bool LegCone(const double* Q, int p, double axis[3], double& cosHalf) {
    double legs[BCEV_MAX_ORDER][3], sum[3] = {0, 0, 0};
    int count = 0;
    for (int k = 0; k < p; ++k) {
        double a[3], b[3];
        Projected(Q + 4 * k, a);
        Projected(Q + 4 * (k + 1), b);
        double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double n = Norm(d);
        if (!(n > 0.0)) continue;
        for (int c = 0; c < 3; ++c) {
            legs[count][c] = d[c] / n;
            sum[c] += legs[count][c];
        }
        ++count;
    }
    const double n = Norm(sum);
    if (count == 0 || !(n > 0.0)) return false;
    for (int c = 0; c < 3; ++c) axis[c] = sum[c] / n;
    cosHalf = 1.0;
    for (int k = 0; k < count; ++k) cosHalf = std::min(cosHalf, Dot(axis, legs[k]));
    return cosHalf > 0.0;
}

}  // namespace

double Flatness(const double* Q, int p) {
    double a[3], b[3];
    Projected(Q, a);
    Projected(Q + 4 * p, b);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, dd = Dot(d, d);
    double worst = 0.0;
    for (int k = 1; k < p; ++k) {
        double x[3];
        Projected(Q + 4 * k, x);
        const double r[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
        const double s = dd > 0.0 ? std::clamp(Dot(r, d) / dd, 0.0, 1.0) : 0.0;
        const double e[3] = {r[0] - s * d[0], r[1] - s * d[1], r[2] - s * d[2]};
        worst = std::max(worst, Dot(e, e));
    }
    return std::sqrt(worst);
}

bool TangentConesApart(const double* QA, int pa, const double* QB, int pb) {
    double a[3], b[3], ca, cb;
    if (!LegCone(QA, pa, a, ca) || !LegCone(QB, pb, b, cb)) return false;
    // Apart from B's cone and its opposite: the angle between the axes (or
    // its supplement) exceeds the sum of the half-angles.
    const double alpha = std::acos(std::min(1.0, ca)), beta = std::acos(std::min(1.0, cb));
    const double theta = std::acos(std::clamp(Dot(a, b), -1.0, 1.0));
    return alpha + beta + kConeMargin < theta && alpha + beta + kConeMargin < M_PI - theta;
}

namespace {

// The axis across the chord of net Q (degree p) pointing towards the point c;
// false when there is none (a point-like chord, or c on its carrier).
bool AcrossChord(const double* Q, int p, const double* c, double axis[3]) {
    double a[3], b[3];
    Projected(Q, a);
    Projected(Q + 4 * p, b);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, dd = Dot(d, d);
    const double r[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double k = dd > 0.0 ? Dot(r, d) / dd : 0.0;
    for (int i = 0; i < 3; ++i) axis[i] = r[i] - k * d[i];
    const double n = Norm(axis);
    if (!(n > 0.0)) return false;
    for (int i = 0; i < 3; ++i) axis[i] /= n;
    return true;
}

void Interval(const double* Q, int p, const double* axis, double& lo, double& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    for (int k = 0; k <= p; ++k) {
        double x[3];
        Projected(Q + 4 * k, x);
        const double v = Dot(x, axis);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

void Centroid(const double* Q, int p, double c[3]) {
    c[0] = c[1] = c[2] = 0.0;
    for (int k = 0; k <= p; ++k) {
        double x[3];
        Projected(Q + 4 * k, x);
        for (int i = 0; i < 3; ++i) c[i] += x[i] / (p + 1);
    }
}

}  // namespace

double ChordSlabsGap(const double* QA, int pa, const double* QB, int pb) {
    double ca[3], cb[3], axis[3], gap = 0.0;
    Centroid(QA, pa, ca);
    Centroid(QB, pb, cb);
    for (int side = 0; side < 2; ++side) {
        const bool acrossB = side == 0;
        if (!AcrossChord(acrossB ? QB : QA, acrossB ? pb : pa, acrossB ? ca : cb, axis)) continue;
        double alo, ahi, blo, bhi;
        Interval(QA, pa, axis, alo, ahi);
        Interval(QB, pb, axis, blo, bhi);
        gap = std::max({gap, alo - bhi, blo - ahi});
    }
    return gap;
}

bool ChordSlabsApart(const double* QA, int pa, const double* QB, int pb, double gap) {
    return ChordSlabsGap(QA, pa, QB, pb) > gap;
}

void SegmentsClosest(const double* a0, const double* a1, const double* b0, const double* b1, double& s, double& t) {
    const double d1[3] = {a1[0] - a0[0], a1[1] - a0[1], a1[2] - a0[2]};
    const double d2[3] = {b1[0] - b0[0], b1[1] - b0[1], b1[2] - b0[2]};
    const double r[3] = {a0[0] - b0[0], a0[1] - b0[1], a0[2] - b0[2]};
    const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    if (!(a > 0.0) && !(e > 0.0)) {
        s = t = 0.0;
        return;
    }
    if (!(a > 0.0)) {
        s = 0.0;
        t = std::clamp(f / e, 0.0, 1.0);
        return;
    }
    const double c = Dot(d1, r);
    if (!(e > 0.0)) {
        t = 0.0;
        s = std::clamp(-c / a, 0.0, 1.0);
        return;
    }
    // Closest points of the carriers, clamped to the segments, each end then
    // refitted to the other's clamped value.
    const double b = Dot(d1, d2), denom = a * e - b * b;
    s = denom > 0.0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
    t = (b * s + f) / e;
    if (t < 0.0) {
        t = 0.0;
        s = std::clamp(-c / a, 0.0, 1.0);
    } else if (t > 1.0) {
        t = 1.0;
        s = std::clamp((b - c) / a, 0.0, 1.0);
    }
}

bool KnotTangents(const BCURVE_DATA* c, double t, double left[3], double right[3]) {
    const int p = c->order - 1, n = c->pole_count - 1;
    const double* U = c->knots;
    const double tol = Orvo::Numera::kParameterRoundoff * std::max(1.0, std::fabs(t));
    int first = -1, mult = 0;
    for (int i = 0; i <= n + p + 1; ++i)
        if (std::fabs(U[i] - t) <= tol) {
            if (first < 0) first = i;
            ++mult;
        }
    // Interior: a non-empty span on each side inside the range [U[p], U[n + 1]].
    const int last = first + mult - 1;
    if (mult < p || first - 1 < p || last > n) return false;
    double Q[4 * BCEV_MAX_ORDER], D[3][3];
    CurveSpanBezier(c, first - 1, Q);
    if (!EvaluateCurve(Q, p, 1.0, D)) return false;
    std::memcpy(left, D[1], sizeof D[1]);
    CurveSpanBezier(c, last, Q);
    if (!EvaluateCurve(Q, p, 0.0, D)) return false;
    std::memcpy(right, D[1], sizeof D[1]);
    return true;
}

bool EvaluateCurve(const double* Q, int p, double s, double out[3][3]) {
    double B[BCEV_MAX_ORDER], B1[BCEV_MAX_ORDER], B2[BCEV_MAX_ORDER];
    Bernstein(p, s, B, B1, B2);
    double A[6][4] = {};
    for (int i = 0; i <= p; ++i)
        for (int c = 0; c < 4; ++c) {
            A[0][c] += B[i] * Q[4 * i + c];
            A[1][c] += B1[i] * Q[4 * i + c];
            A[3][c] += B2[i] * Q[4 * i + c];
        }
    double full[6][3];
    if (!Project(A, full)) return false;
    std::memcpy(out[0], full[0], sizeof out[0]);
    std::memcpy(out[1], full[1], sizeof out[1]);
    std::memcpy(out[2], full[3], sizeof out[2]);
    return true;
}

namespace {

// -1 when the interval is positive, +1 when negative (beyond rounding of the
// size `scale`), else 0.
int Sign(Iv g, double scale) {
    if (g.lo > kConvexMargin * scale) return -1;
    if (g.hi < -kConvexMargin * scale) return 1;
    return 0;
}

}  // namespace

CurveShape AnalyseCurve(const double* Q, int p, int stride, const double* P) {
    double net[BCEV_MAX_ORDER * 4];
    for (int k = 0; k <= p; ++k) std::memcpy(net + 4 * k, Q + k * stride, 4 * sizeof(double));
    Iv S[3], invW, W;
    PointRanges(net, p + 1, S, invW, W);
    Range4 A1, A2;
    double d[4];
    for (int k = 0; k < p; ++k) {
        for (int c = 0; c < 4; ++c) d[c] = net[4 * (k + 1) + c] - net[4 * k + c];
        A1.Add(d, p);
    }
    for (int k = 0; k + 1 < p; ++k) {
        for (int c = 0; c < 4; ++c) d[c] = net[4 * (k + 2) + c] - 2 * net[4 * (k + 1) + c] + net[4 * k + c];
        A2.Add(d, p * (p - 1));
    }
    Iv C1[3], C2[3];
    Quotient1(A1, S, invW, C1);
    Quotient2(A2, A1, C1, A1, C1, S, invW, C2);
    Iv speed2{0, 0}, bend{0, 0}, slope{0, 0};
    double scale = 0.0;
    for (int c = 0; c < 3; ++c) {
        const Iv r = S[c] - Iv{P[c], P[c]};
        speed2 = speed2 + Sq(C1[c]);
        bend = bend + r * C2[c];
        slope = slope + r * C1[c];
        scale += Mag(r) * Mag(C1[c]);
    }
    const Iv f2 = speed2 + bend;
    return {f2.lo > kConvexMargin * (speed2.hi + Mag(bend)), Sign(slope, scale)};
}

PatchShape AnalysePatch(const double* Q, int m, int n, const double* P) {
    const int row = m + 1, count = (m + 1) * (n + 1);
    Iv S[3], invW, W;
    PointRanges(Q, count, S, invW, W);
    auto at = [&](int i, int j) { return Q + 4 * (j * row + i); };
    double d[4];
    // First the gradient: a sign in either direction settles the piece
    // without its curvature.
    Range4 Au, Av;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= m; ++i) {
            if (i < m) {
                for (int c = 0; c < 4; ++c) d[c] = at(i + 1, j)[c] - at(i, j)[c];
                Au.Add(d, m);
            }
            if (j < n) {
                for (int c = 0; c < 4; ++c) d[c] = at(i, j + 1)[c] - at(i, j)[c];
                Av.Add(d, n);
            }
        }
    Iv Su[3], Sv[3], r[3];
    Quotient1(Au, S, invW, Su);
    Quotient1(Av, S, invW, Sv);
    Iv gu{0, 0}, gv{0, 0};
    double scaleU = 0.0, scaleV = 0.0;
    for (int c = 0; c < 3; ++c) {
        r[c] = S[c] - Iv{P[c], P[c]};
        gu = gu + r[c] * Su[c];
        gv = gv + r[c] * Sv[c];
        scaleU += Mag(r[c]) * Mag(Su[c]);
        scaleV += Mag(r[c]) * Mag(Sv[c]);
    }
    PatchShape shape{false, Sign(gu, scaleU), Sign(gv, scaleV)};
    if (shape.sideU || shape.sideV) return shape;
    Range4 Auu, Avv, Auv;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= m; ++i) {
            if (i + 1 < m) {
                for (int c = 0; c < 4; ++c) d[c] = at(i + 2, j)[c] - 2 * at(i + 1, j)[c] + at(i, j)[c];
                Auu.Add(d, m * (m - 1));
            }
            if (j + 1 < n) {
                for (int c = 0; c < 4; ++c) d[c] = at(i, j + 2)[c] - 2 * at(i, j + 1)[c] + at(i, j)[c];
                Avv.Add(d, n * (n - 1));
            }
            if (i < m && j < n) {
                for (int c = 0; c < 4; ++c)
                    d[c] = at(i + 1, j + 1)[c] - at(i + 1, j)[c] - at(i, j + 1)[c] + at(i, j)[c];
                Auv.Add(d, m * n);
            }
        }
    Iv Suu[3], Svv[3], Suv[3];
    Quotient2(Auu, Au, Su, Au, Su, S, invW, Suu);
    Quotient2(Avv, Av, Sv, Av, Sv, S, invW, Svv);
    Quotient2(Auv, Au, Su, Av, Sv, S, invW, Suv);
    Iv guu{0, 0}, gvv{0, 0}, guv{0, 0}, buu{0, 0}, bvv{0, 0}, buv{0, 0};
    for (int c = 0; c < 3; ++c) {
        guu = guu + Sq(Su[c]);
        gvv = gvv + Sq(Sv[c]);
        guv = guv + Su[c] * Sv[c];
        buu = buu + r[c] * Suu[c];
        bvv = bvv + r[c] * Svv[c];
        buv = buv + r[c] * Suv[c];
    }
    // [a b; b c] with a >= a_lo > 0, c >= c_lo > 0 and |b| <= b_max is positive
    // definite wherever a_lo c_lo > b_max^2.
    const Iv a = guu + buu, c = gvv + bvv, b = guv + buv;
    const double aScale = guu.hi + Mag(buu), cScale = gvv.hi + Mag(bvv), bMax = Mag(b);
    shape.convex = a.lo > kConvexMargin * aScale && c.lo > kConvexMargin * cScale &&
                   a.lo * c.lo > bMax * bMax + kConvexMargin * aScale * cScale;
    return shape;
}

}  // namespace calculus::detail

void EVC_segments_closest(const double a0[3], const double a1[3], const double b0[3], const double b1[3], double* s,
                          double* t) {
    calculus::detail::SegmentsClosest(a0, a1, b0, b1, *s, *t);
}
