// Arithmetic of continuity-preserving pole drags at the end of a B-curve or the
// edge of a B-surface: the matrix from the four end poles to the end derivatives,
// the reparameterisation factors of a drag, and the new poles of each drag.
#include "numerics/ffu_pole_move.h"

#include <cmath>

#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Poles enter the arithmetic as position vectors (displacements from the origin).
using V3 = Orvo::Math::Vector3;
using Orvo::Math::Dot;

V3 of(const Orvo::Math::Point3& p) { return Orvo::Math::FromOrigin(p); }
void put(V3 v, double out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// P1 - P0 shorter than kZeroVectorTolerance: P1 lies on P0 and no tangent
// direction exists.
using Orvo::Numera::kZeroVectorTolerance;

// Derivative r at the end: sum over the poles Pj of m(r, j) Pj. Poles that are
// absent (null rows) or beyond the matrix's non-zero part contribute nothing.
V3 derivative(const double m[4][4], int r, const V3 p[4]) {
    V3 d{0, 0, 0};
    for (int j = 0; j <= r; ++j)
        if (m[r][j] != 0.0) d = d + m[r][j] * p[j];
    return d;
}

// Signed fraction of P1 - P0 by which q lies beyond pole `from` along P1 - P0.
double tangent_ratio(V3 q, V3 from, V3 p0, V3 p1) {
    V3 t = p1 - p0;
    double len2 = Dot(t, t);
    if (std::sqrt(len2) < kZeroVectorTolerance) return 0.0;
    return Dot(q - from, t) / len2;
}

// a / b, or 0 where the term vanishes for lack of a divisor (degenerate span
// lengths at low orders and short knot vectors).
double ratio(double a, double b) { return (a == 0.0 || b == 0.0) ? 0.0 : a / b; }

// The rows of one edge: row i of every pole array, missing arrays as zero.
void row_poles(int i, const Orvo::Math::Point3* p0, const Orvo::Math::Point3* p1, const Orvo::Math::Point3* p2,
               const Orvo::Math::Point3* p3, V3 p[4]) {
    p[0] = of(p0[i]);
    p[1] = of(p1[i]);
    p[2] = p2 ? of(p2[i]) : V3{0, 0, 0};
    p[3] = p3 ? of(p3[i]) : V3{0, 0, 0};
}

// New P2 of a tangent drag with factors f and h (see FFU_move_pole_c1).
V3 tangent_drag_p2(const double m[4][4], const V3 p[4], V3 p1_new, double f, double h) {
    V3 d1 = derivative(m, 1, p), d2 = derivative(m, 2, p);
    V3 num = (f * f) * d2 + h * d1 - m[2][0] * p[0] - m[2][1] * p1_new;
    return (1.0 / m[2][2]) * num;
}

V3 tangent_drag_p3(const double m[4][4], const V3 p[4], V3 p1_new, V3 p2_new, double f, double h, double l) {
    V3 d1 = derivative(m, 1, p), d2 = derivative(m, 2, p), d3 = derivative(m, 3, p);
    V3 num = (f * f * f) * d3 + (3.0 * f * h) * d2 + l * d1 - m[3][0] * p[0] - m[3][1] * p1_new - m[3][2] * p2_new;
    return (1.0 / m[3][3]) * num;
}

}  // namespace

void FFU_move_pole_calc_coefficients(const BCURVE_DATA* curve, const BSURF_DATA* surface, int end, double matrix[4][4],
                                     double* ratio2, double* ratio3) {
    *ratio2 = 0.0;
    *ratio3 = 0.0;
    if (!curve && !surface) return;

    int k = 0, knot_count = 0;
    const double* knots = nullptr;
    bool at_start = true;
    if (curve) {
        k = curve->order;
        knot_count = curve->pole_count + curve->order;
        knots = curve->knots;
        at_start = end != 2;
    } else if (end == 3 || end == 4) {
        k = surface->order_v;
        knot_count = surface->num_knots_v;
        knots = surface->knots_v;
        at_start = end == 3;
    } else {
        k = surface->order_u;
        knot_count = surface->num_knots_u;
        knots = surface->knots_u;
        at_start = end != 2;
    }
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 4; ++j) matrix[r][j] = 0.0;
    if (!knots || k < 1 || knot_count < 2 * k) return;

    // Span lengths from the end inwards. A short knot vector (fewer than three
    // poles) has no knot at the third index; the knot index is then clamped to the
    // vector, which leaves those spans ending at the far end of the domain.
    auto knot = [&](int i) { return knots[i < 0 ? 0 : (i >= knot_count ? knot_count - 1 : i)]; };
    double h1, h2, h3;
    if (at_start) {
        double t0 = knot(k - 1);
        h1 = knot(k) - t0;
        h2 = knot(k + 1) - t0;
        h3 = knot(k + 2) - t0;
    } else {
        int n = knot_count - k;
        double t1 = knot(n);
        h1 = t1 - knot(n - 1);
        h2 = t1 - knot(n - 2);
        h3 = t1 - knot(n - 3);
    }

    // Derivatives of a clamped B-spline at its end: r-th derivative from the
    // r-th divided differences of P0..Pr with falling factorials of the degree.
    double p1 = k - 1.0, p2 = (k - 1.0) * (k - 2.0), p3 = (k - 1.0) * (k - 2.0) * (k - 3.0);
    double i1 = ratio(1.0, h1), i2 = ratio(1.0, h2), i3 = ratio(1.0, h3);
    matrix[0][0] = 1.0;
    matrix[1][0] = -p1 * i1;
    matrix[1][1] = p1 * i1;
    if (p2 != 0.0) {
        matrix[2][0] = p2 * i1 * i1;
        matrix[2][1] = -(p2 * i1) * (i1 + i2);
        matrix[2][2] = p2 * i1 * i2;
    }
    if (p3 != 0.0) {
        matrix[3][0] = -p3 * i1 * i1 * i1;
        matrix[3][1] = (p3 * i1) * ((i1 + i2) * i1 + i2 * i2);
        matrix[3][2] = -(p3 * i1 * i2) * (i1 + i2 + i3);
        matrix[3][3] = p3 * i1 * i2 * i3;
    }
    *ratio2 = (k - 2.0) * i2;
    *ratio3 = (k - 2.0) * (k - 3.0) * i2 * i3;
}

void FFU_move_pole_calc_factors(int dragged_pole, int order, bool keep_g2, bool keep_g3, int row_count,
                                const Orvo::Math::Point3* p0, const Orvo::Math::Point3* p1,
                                const Orvo::Math::Point3* p2, const Orvo::Math::Point3* p3, const double matrix[4][4],
                                double ratio2, double ratio3, double drag_ratio, const Orvo::Math::Point3* target,
                                bool fit_factors, double factors[3]) {
    factors[0] = factors[1] = factors[2] = 0.0;
    if (row_count < 1 || !p0 || !p1) return;
    const double(*m)[4] = matrix;
    bool one_row = row_count == 1 && target;

    // Tangent ratio of the target in row 0 relative to pole `j`.
    auto target_ratio = [&](int j) {
        V3 p[4];
        row_poles(0, p0, p1, p2, p3, p);
        return tangent_ratio(of(*target), p[j], p[0], p[1]);
    };

    // Least-squares factor that keeps a pole nearest its old place over all
    // rows: moved(x) = base + x dir per row. No row with a direction (P1 on P0
    // everywhere) leaves the factor at 0.
    auto fit = [&](auto base_and_dir, int pole) {
        double num = 0.0, den = 0.0;
        for (int i = 0; i < row_count; ++i) {
            V3 p[4];
            row_poles(i, p0, p1, p2, p3, p);
            V3 base, dir;
            base_and_dir(p, base, dir);
            num += Dot(p[pole] - base, dir);
            den += Dot(dir, dir);
        }
        return den > 0.0 && std::isfinite(num / den) ? num / den : 0.0;
    };

    if (dragged_pole == 1) {
        double f = one_row ? target_ratio(0) : 1.0 + drag_ratio;
        double h = 0.0, l = 0.0;
        if (fit_factors && order > 2 && keep_g2 && p2 && m[2][2] != 0.0) {
            h = fit(
                [&](const V3* p, V3& base, V3& dir) {
                    V3 q1 = p[0] + f * (p[1] - p[0]);
                    base = tangent_drag_p2(m, p, q1, f, 0.0);
                    dir = (1.0 / m[2][2]) * derivative(m, 1, p);
                },
                2);
            if (order > 3 && keep_g3 && p3 && m[3][3] != 0.0) {
                l = fit(
                    [&](const V3* p, V3& base, V3& dir) {
                        V3 q1 = p[0] + f * (p[1] - p[0]);
                        V3 q2 = tangent_drag_p2(m, p, q1, f, h);
                        base = tangent_drag_p3(m, p, q1, q2, f, h, 0.0);
                        dir = (1.0 / m[3][3]) * derivative(m, 1, p);
                    },
                    3);
            }
        }
        factors[0] = f;
        factors[1] = h;
        factors[2] = l;
    } else if (dragged_pole == 2) {
        // Without a P2 row there is no pole to measure the target from: the
        // drag ratio serves, as it does for several rows.
        double h = ratio2 * (one_row && p2 ? target_ratio(2) : drag_ratio);
        double l = 0.0;
        // The fitted l needs D2, hence P2.
        if (fit_factors && order > 3 && keep_g3 && p3 && p2 && m[2][2] != 0.0 && m[3][3] != 0.0) {
            l = fit(
                [&](const V3* p, V3& base, V3& dir) {
                    V3 d1 = derivative(m, 1, p), d2 = derivative(m, 2, p);
                    base = p[3] + (1.0 / m[3][3]) * ((3.0 * h) * d2 - (h * m[3][2] / m[2][2]) * d1);
                    dir = (1.0 / m[3][3]) * d1;
                },
                3);
        }
        factors[1] = h;
        factors[2] = l;
    } else if (dragged_pole == 3) {
        if (order > 3 && p3) factors[2] = ratio3 * (one_row ? target_ratio(3) : drag_ratio);
    }
}

void FFU_move_pole_c0(const Orvo::Math::Point3 poles[4], const Orvo::Math::Vector3* displacement, int order,
                      bool move_p1, bool move_p2, bool move_p3, double new_p0[3], double new_p1[3], double new_p2[3],
                      double new_p3[3]) {
    V3 d{displacement->x, displacement->y, displacement->z};
    V3 q[4] = {of(poles[0]) + d, of(poles[1]), of(poles[2]), of(poles[3])};
    // Each later pole follows only when every earlier one did.
    if (order > 1 && move_p1) {
        q[1] = q[1] + d;
        if (order > 2 && move_p2) {
            q[2] = q[2] + d;
            if (order > 3 && move_p3) q[3] = q[3] + d;
        }
    }
    put(q[0], new_p0);
    put(q[1], new_p1);
    put(q[2], new_p2);
    put(q[3], new_p3);
}

void FFU_move_pole_c1(const Orvo::Math::Point3 poles[4], const double matrix[4][4], const double factors[3], int order,
                      bool keep_g2, bool keep_g3, double new_p1[3], double new_p2[3], double new_p3[3]) {
    V3 p[4] = {of(poles[0]), of(poles[1]), of(poles[2]), of(poles[3])};
    double f = factors[0], h = factors[1], l = factors[2];
    V3 q1 = p[0] + f * (p[1] - p[0]);
    V3 q2 = p[2], q3 = p[3];
    if (order > 2 && keep_g2 && matrix[2][2] != 0.0) {
        q2 = tangent_drag_p2(matrix, p, q1, f, h);
        if (order > 3 && keep_g3 && matrix[3][3] != 0.0) q3 = tangent_drag_p3(matrix, p, q1, q2, f, h, l);
    }
    put(q1, new_p1);
    put(q2, new_p2);
    put(q3, new_p3);
}

void FFU_move_pole_c2(const Orvo::Math::Point3 poles[4], const double matrix[4][4], const double factors[2], int order,
                      bool keep_g3, double new_p2[3], double new_p3[3]) {
    V3 p[4] = {of(poles[0]), of(poles[1]), of(poles[2]), of(poles[3])};
    double h = factors[0], l = factors[1];
    V3 d1 = derivative(matrix, 1, p), d2 = derivative(matrix, 2, p);
    // Without G3 (or below order 4) no new P3 is computed: its output is the
    // zero vector, which the caller does not take as a pole.
    V3 q2 = p[2], q3{0, 0, 0};
    // A zero diagonal entry (a knot span of length 0) leaves its pole where it
    // was rather than dividing by zero.
    const bool g3 = order > 3 && keep_g3;
    if (g3) q3 = p[3];
    if (order >= 3 && matrix[2][2] != 0.0) {
        // D2' = D2 + h D1: only P2 carries D2's last term.
        q2 = p[2] + (h / matrix[2][2]) * d1;
        // D3' = D3 + 3 h D2 + l D1, correcting for the P2 move's share of D3.
        if (g3 && matrix[3][3] != 0.0)
            q3 = p[3] + (1.0 / matrix[3][3]) * ((3.0 * h) * d2 + l * d1 - (h * matrix[3][2] / matrix[2][2]) * d1);
    }
    put(q2, new_p2);
    put(q3, new_p3);
}

void FFU_move_pole_c3(const Orvo::Math::Point3 poles[4], const double matrix[4][4], int order, double l,
                      double new_p3[3]) {
    V3 p[4] = {of(poles[0]), of(poles[1]), of(poles[2]), of(poles[3])};
    V3 q3 = p[3];
    if (order >= 4 && matrix[3][3] != 0.0) q3 = p[3] + (l / matrix[3][3]) * derivative(matrix, 1, p);
    put(q3, new_p3);
}
