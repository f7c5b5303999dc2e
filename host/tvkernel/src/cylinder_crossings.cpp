// Where a B-spline curve meets a cylinder, in closed form on the curve's Bézier
// pieces, and the copy of a surface scaled for OpenCASCADE's intersection that a
// surface entity keeps.
//
// On one knot span the curve is a Bézier piece of degree p in homogeneous
// coordinates (X, Y, Z, W) of the cylinder's frame; its squared distance from
// the axis less the squared radius, g = X^2 + Y^2 - r^2 W^2, is a polynomial of
// degree 2p whose Bernstein coefficients come from the piece's poles exactly
// (the product of two Bernstein forms). g has the sign of the distance from the
// cylinder, so its roots are the crossings. They are isolated with the
// variation-diminishing property: a Bernstein form without sign changes has no
// root, and one whose derivative has none (g monotone) or one (a single
// extremum) holds at most two, bracketed by its ends and that extremum; other
// pieces are split. A bracketed root is refined by safeguarded Newton steps on
// the distance itself, so the crossing lies on the cylinder to rounding. An
// extremum within kLocalTolerance of the cylinder is a tangential meeting.
//
// The search leaves to OpenCASCADE what it does not serve: other curve and
// surface kinds, periodic curves, degrees above kMostDegree, and a curve piece
// lying on the cylinder (a run of meetings, not points).
#include "internal.h"

#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Cylinder.hxx>

#include <algorithm>
#include <array>
#include <cmath>

namespace tk {

namespace {

// Degrees the closed form takes; g has twice as many.
constexpr int kMostDegree = 9;
constexpr int kMostTerms = 2 * kMostDegree + 1;
// The search gives up (and OpenCASCADE searches) past this many pieces looked
// at, or this many splits deep.
constexpr int kMostPieces = 4096;
constexpr int kMostDepth = 60;
// A Newton or bisection step of the local parameter (0 to 1 along a span) below
// this is rounding.
constexpr double kSpanRoundoff = 1e-16;
constexpr int kMostSteps = 200;
// A Newton step of the local parameter at most this long ends the search: the
// value it leaves is of the order of the second derivative times the step
// squared (1e-16 of the span's extent), as far below rounding of the point as
// one more step would get.
constexpr double kSettledStep = 1e-8;
// Where a piece is split: off its middle, so that the split points of a piece
// halved again and again never fall on the extremum of a symmetric curve
// (an extremum at a split point is an end of two monotone pieces, not seen).
constexpr double kSplitAt = 0.4873;

using Terms = std::array<double, kMostTerms>;

// Binomial coefficients C(n, k) for n < kMostTerms, exact in doubles.
const std::array<Terms, kMostTerms>& binomials() {
    static const std::array<Terms, kMostTerms> table = [] {
        std::array<Terms, kMostTerms> t{};
        for (int n = 0; n < kMostTerms; ++n) {
            t[n][0] = t[n][n] = 1.0;
            for (int k = 1; k < n; ++k) t[n][k] = t[n - 1][k - 1] + t[n - 1][k];
        }
        return t;
    }();
    return table;
}

// The Bernstein polynomial of degree n at s, by de Casteljau's scheme.
double bernstein_at(const double* c, int n, double s) {
    double w[kMostTerms];
    std::copy(c, c + n + 1, w);
    for (int r = 1; r <= n; ++r)
        for (int i = 0; i <= n - r; ++i) w[i] = (1 - s) * w[i] + s * w[i + 1];
    return w[0];
}

// The two parts of a Bernstein polynomial of degree n over [0, s] and [s, 1].
void split(const double* c, int n, double s, double* left, double* right) {
    double w[kMostTerms];
    std::copy(c, c + n + 1, w);
    left[0] = w[0];
    right[n] = w[n];
    for (int r = 1; r <= n; ++r) {
        for (int i = 0; i <= n - r; ++i) w[i] = (1 - s) * w[i] + s * w[i + 1];
        left[r] = w[0];
        right[n - r] = w[n - r];
    }
}

// Sign changes along the coefficients, zeros skipped.
int variations(const double* c, int n) {
    int changes = 0, last = 0;
    for (int i = 0; i <= n; ++i) {
        const int sign = c[i] > 0 ? 1 : (c[i] < 0 ? -1 : 0);
        if (sign == 0) continue;
        if (last != 0 && sign != last) ++changes;
        last = sign;
    }
    return changes;
}

// A root of f in [a, b] where fa = f(a) and fb = f(b) differ in sign (or one is
// zero): Newton steps kept inside the shrinking bracket from where the chord
// meets zero, bisection where a step leaves it; a step below kSettledStep is
// the last. `f` gives the value and derivative at s.
template <class F>
double bracketed_root(F&& f, double a, double b, double fa, double fb) {
    if (fa == 0) return a;
    if (fb == 0) return b;
    double s = a + (b - a) * (fa / (fa - fb));
    if (!(s > a && s < b)) s = 0.5 * (a + b);
    for (int i = 0; i < kMostSteps && b - a > kSpanRoundoff; ++i) {
        double v, d;
        f(s, v, d);
        if (v == 0) return s;
        if ((v < 0) == (fa < 0))
            a = s, fa = v;
        else
            b = s;
        double next = d != 0 ? s - v / d : 0.5 * (a + b);
        const bool newton = next > a && next < b;
        if (!newton) next = 0.5 * (a + b);
        if (std::fabs(next - s) <= (newton ? kSettledStep : kSpanRoundoff)) return next;
        s = next;
    }
    return s;
}

// One knot span of the curve as a Bézier piece in the cylinder's frame, and the
// search of its crossings.
class SpanSearch {
public:
    SpanSearch(int degree, double radius) : m_p(degree), m_r(radius) {}

    // The homogeneous poles X, Y, Z, W of the piece (Z along the axis is not
    // searched: the crossings are where the distance from the axis is the
    // radius; it places them).
    double x[kMostDegree + 1], y[kMostDegree + 1], z[kMostDegree + 1], w[kMostDegree + 1];

    // Bernstein coefficients of g over the piece and the band |g| <= tolerance
    // that holds every point within kLocalTolerance of the cylinder.
    void prepare() {
        const int n = 2 * m_p;
        const auto& C = binomials();
        double wmax = 0.0;
        for (int i = 0; i <= m_p; ++i) wmax = std::max(wmax, std::fabs(w[i]));
        for (int k = 0; k <= n; ++k) {
            double sum = 0.0;
            for (int i = std::max(0, k - m_p); i <= std::min(k, m_p); ++i) {
                const int j = k - i;
                sum += C[m_p][i] * C[m_p][j] * (x[i] * x[j] + y[i] * y[j] - m_r * m_r * w[i] * w[j]);
            }
            m_g[k] = sum / C[n][k];
        }
        m_band = (2 * m_r + kLocalTolerance) * kLocalTolerance * wmax * wmax;
    }

    // The distance from the cylinder (positive outside) at s, and its derivative.
    void distance(double s, double& value, double& slope) const {
        double px[kMostDegree + 1], py[kMostDegree + 1], pw[kMostDegree + 1];
        std::copy(x, x + m_p + 1, px);
        std::copy(y, y + m_p + 1, py);
        std::copy(w, w + m_p + 1, pw);
        for (int r = 1; r < m_p; ++r)
            for (int i = 0; i <= m_p - r; ++i) {
                px[i] = (1 - s) * px[i] + s * px[i + 1];
                py[i] = (1 - s) * py[i] + s * py[i + 1];
                pw[i] = (1 - s) * pw[i] + s * pw[i + 1];
            }
        // The last step gives the point; the difference of the two before it the derivative.
        const double X = (1 - s) * px[0] + s * px[1], Y = (1 - s) * py[0] + s * py[1];
        const double W = (1 - s) * pw[0] + s * pw[1];
        const double dX = m_p * (px[1] - px[0]), dY = m_p * (py[1] - py[0]), dW = m_p * (pw[1] - pw[0]);
        const double cx = X / W, cy = Y / W;
        const double dx = (dX - cx * dW) / W, dy = (dY - cy * dW) / W;
        const double rho = std::hypot(cx, cy);
        value = rho - m_r;
        slope = rho > 0 ? (cx * dx + cy * dy) / rho : 0.0;
    }

    // The point of the piece at s in the cylinder's frame, by de Casteljau's scheme.
    gp_XYZ point(double s) const {
        double h[4][kMostDegree + 1];
        std::copy(x, x + m_p + 1, h[0]);
        std::copy(y, y + m_p + 1, h[1]);
        std::copy(z, z + m_p + 1, h[2]);
        std::copy(w, w + m_p + 1, h[3]);
        for (int r = 1; r <= m_p; ++r)
            for (int i = 0; i <= m_p - r; ++i)
                for (double* c : h) c[i] = (1 - s) * c[i] + s * c[i + 1];
        return gp_XYZ(h[0][0], h[1][0], h[2][0]) / h[3][0];
    }

    // The crossings (local parameters, ascending within a piece) of the whole
    // span; false when the span lies on the cylinder or the search gives up.
    bool search(std::vector<double>& found) {
        m_found = &found;
        m_pieces = 0;
        touchesStart = touchesEnd = false;
        return piece(m_g.data(), 0.0, 1.0, 0);
    }

    // Whether the span starts (ends) within kLocalTolerance of the cylinder on a
    // monotone piece that does not cross it: the span next to it, when it does
    // the same, makes the knot between them a tangential meeting.
    bool touchesStart = false, touchesEnd = false;

private:
    bool piece(const double* g, double a, double b, int depth) {
        const int n = 2 * m_p;
        bool above = true, below = true, flat = true;
        for (int k = 0; k <= n; ++k) {
            above = above && g[k] > m_band;
            below = below && g[k] < -m_band;
            flat = flat && std::fabs(g[k]) <= m_band;
        }
        if (above || below) return true;
        // g is a polynomial on the span: a whole span within the band lies on the
        // cylinder; a piece of it within the band is a near touch, searched on.
        if ((flat && depth == 0) || ++m_pieces > kMostPieces || depth > kMostDepth) return false;
        double slope[kMostTerms];
        for (int k = 0; k < n; ++k) slope[k] = n * (g[k + 1] - g[k]);
        const int turns = variations(slope, n - 1);
        auto f = [this](double s, double& v, double& d) { distance(s, v, d); };
        // At the piece's ends g is its end coefficients, of the distance's sign.
        const double fa = g[0], fb = g[n];
        double unused;
        auto near = [&](double s) {
            double d;
            distance(s, d, unused);
            return std::fabs(d) <= kLocalTolerance;
        };
        if (turns == 0) {
            // Monotone: one crossing where the ends differ in sign.
            if ((fa <= 0) != (fb <= 0) || fa == 0 || fb == 0) {
                m_found->push_back(bracketed_root(f, a, b, fa, fb));
            } else {
                touchesStart = touchesStart || (a == 0.0 && near(a));
                touchesEnd = touchesEnd || (b == 1.0 && near(b));
            }
            return true;
        }
        if (turns == 1) {
            // One extremum: the root of the slope, which changes sign across the piece.
            const double width = b - a;
            double second[kMostTerms];
            for (int k = 0; k + 1 < n; ++k) second[k] = (n - 1) * (slope[k + 1] - slope[k]);
            auto slopeAt = [&](double s, double& v, double& d) {
                const double u = (s - a) / width;
                v = bernstein_at(slope, n - 1, u);
                d = n > 1 ? bernstein_at(second, n - 2, u) / width : 0.0;
            };
            const double turn = bracketed_root(slopeAt, a, b, slope[0], slope[n - 1]);
            double ft;
            distance(turn, ft, unused);
            const bool left = (fa <= 0) != (ft <= 0) || fa == 0, right = (ft <= 0) != (fb <= 0) || fb == 0;
            if (left) m_found->push_back(bracketed_root(f, a, turn, fa, ft));
            if (right) m_found->push_back(bracketed_root(f, turn, b, ft, fb));
            // An extremum that touches the cylinder without crossing it.
            if (!left && !right && std::fabs(ft) <= kLocalTolerance) m_found->push_back(turn);
            return true;
        }
        double lo[kMostTerms], hi[kMostTerms];
        split(g, n, kSplitAt, lo, hi);
        const double mid = a + kSplitAt * (b - a);
        return piece(lo, a, mid, depth + 1) && piece(hi, mid, b, depth + 1);
    }

    int m_p;
    double m_r;
    Terms m_g{};
    double m_band = 0.0;
    std::vector<double>* m_found = nullptr;
    int m_pieces = 0;
};

using Homogeneous = std::array<double, 4>;

// The blossom of the span whose poles (homogeneous, d[0..p]) are given, at p
// arguments: de Boor's scheme with one argument per level. U is the flat knot
// vector from index 0, k the span (U[k] <= t < U[k + 1]).
Homogeneous blossom(const double* U, int k, int p, const Homogeneous* poles, const double* args) {
    Homogeneous d[kMostDegree + 1];
    std::copy(poles, poles + p + 1, d);
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const double lo = U[j + k - p], hi = U[j + 1 + k - r];
            const double alpha = (args[r - 1] - lo) / (hi - lo);
            for (int c = 0; c < 4; ++c) d[j][c] = (1 - alpha) * d[j - 1][c] + alpha * d[j][c];
        }
    return d[p];
}

// The cylinder's parameters of a point given in its frame: the angle from the
// X direction in [0, 2 pi) and the height along the axis (a point a rounding
// error below the X direction is on it, not a whole turn round).
void cylinder_parameters(const gp_XYZ& local, double& u, double& v) {
    constexpr double kAngleRoundoff = 1e-16;
    u = std::atan2(local.Y(), local.X());
    if (u < -kAngleRoundoff)
        u += 2 * M_PI;
    else if (u < 0)
        u = 0;
    v = local.Z();
}

}  // namespace

bool cylinder_crossings(const Handle(Geom_Curve) & curve, const Handle(Geom_Surface) & surface, double t0, double t1,
                        std::vector<CurveSurfaceCrossing>& out) {
    out.clear();
    const Handle(Geom_BSplineCurve) spline = Handle(Geom_BSplineCurve)::DownCast(curve);
    const Handle(Geom_CylindricalSurface) cylinder = Handle(Geom_CylindricalSurface)::DownCast(surface);
    if (spline.IsNull() || cylinder.IsNull() || spline->IsPeriodic() || spline->Degree() > kMostDegree) return false;
    const gp_Cylinder cyl = cylinder->Cylinder();
    const gp_Ax3& frame = cyl.Position();
    const gp_XYZ origin = frame.Location().XYZ(), ax = frame.XDirection().XYZ(), ay = frame.YDirection().XYZ(),
                 az = frame.Direction().XYZ();
    const int p = spline->Degree();
    const TColStd_Array1OfReal& flat = spline->KnotSequence();
    const TColgp_Array1OfPnt& poles = spline->Poles();
    const TColStd_Array1OfReal* weights = spline->Weights();
    const double* U = &flat.Value(flat.Lower());
    const int lastPole = poles.Length() - 1;
    // Poles in the cylinder's frame, homogeneous: (w x, w y, w z, w).
    std::vector<Homogeneous> local(poles.Length());
    for (int i = 0; i <= lastPole; ++i) {
        const double wi = weights ? weights->Value(weights->Lower() + i) : 1.0;
        const gp_XYZ q = poles.Value(poles.Lower() + i).XYZ() - origin;
        local[i] = {wi * q.Dot(ax), wi * q.Dot(ay), wi * q.Dot(az), wi};
    }
    SpanSearch search(p, cyl.Radius());
    std::vector<double> found;
    // A crossing where the span's own poles place it: its point and parameters
    // in the cylinder's frame follow from the same Bezier piece the search ran on.
    std::vector<CurveSurfaceCrossing> crossings;
    auto add = [&](double a, double b, double s) {
        const gp_XYZ q = search.point(s);
        CurveSurfaceCrossing c{a + s * (b - a), 0.0, 0.0, gp_Pnt(origin + q.X() * ax + q.Y() * ay + q.Z() * az)};
        cylinder_parameters(q, c.u, c.v);
        crossings.push_back(c);
    };
    bool lastTouchesEnd = false;
    double lastEnd = 0.0;
    for (int k = p; k <= lastPole; ++k) {
        const double a = U[k], b = U[k + 1];
        if (!(b > a) || b < t0 || a > t1) continue;
        double args[kMostDegree];
        for (int i = 0; i <= p; ++i) {
            // Bézier pole i is the blossom at p - i copies of a and i of b.
            for (int j = 0; j < p; ++j) args[j] = j < p - i ? a : b;
            const Homogeneous pole = blossom(U, k, p, &local[k - p], args);
            search.x[i] = pole[0], search.y[i] = pole[1], search.z[i] = pole[2], search.w[i] = pole[3];
        }
        search.prepare();
        found.clear();
        if (!search.search(found)) return false;
        for (double s : found) add(a, b, s);
        if (search.touchesStart && lastTouchesEnd && lastEnd == a) add(a, b, 0.0);
        lastTouchesEnd = search.touchesEnd;
        lastEnd = b;
    }
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const CurveSurfaceCrossing& l, const CurveSurfaceCrossing& r) { return l.t < r.t; });
    for (const CurveSurfaceCrossing& c : crossings) {
        // A crossing at a span's end (or twice at a touching extremum) is found
        // twice: points within kLocalTolerance are one.
        if (!out.empty() && out.back().point.Distance(c.point) <= kLocalTolerance) continue;
        out.push_back(c);
    }
    return true;
}

// The copy of a surface scaled by kIntersectionScale, and the surface handle it
// was made from (held, so that no other surface takes its address while kept).
class ScaledSurface {
public:
    explicit ScaledSurface(const Handle(Geom_Surface) & raw) : m_raw(raw) {
        gp_Trsf up;
        up.SetScale(gp::Origin(), kIntersectionScale);
        m_scaled = Handle(Geom_Surface)::DownCast(raw->Transformed(up));
    }
    bool serves(const Handle(Geom_Surface) & raw) const { return m_raw == raw; }
    const Handle(Geom_Surface) & scaled() const { return m_scaled; }

private:
    Handle(Geom_Surface) m_raw;
    Handle(Geom_Surface) m_scaled;
};

Handle(Geom_Surface) scaled_surface(const Entity& e) {
    std::shared_ptr<ScaledSurface>& slot = e.scaled.helper;
    if (!slot || !slot->serves(e.surface)) slot = std::make_shared<ScaledSurface>(e.surface);
    return slot->scaled();
}

}  // namespace tk
