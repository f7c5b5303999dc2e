// Where a straight line meets a cylinder (in closed form) or a polynomial
// B-spline or Bézier surface (through a tree of its pieces kept with the surface
// entity), for the many lines asked of one surface (projections along a
// direction onto a face).
//
// The surface is cut into its Bézier patches, and each patch into pieces by
// halving its parameters until the normals of a piece lie in a narrow cone. The
// cone is proved, not sampled: on a Bézier patch the derivative along u is a
// positive combination of the differences of neighbouring poles along u (and
// likewise along v), so the normal is a positive combination of the cross
// products of every difference along u with every difference along v. The
// pieces' pole boxes (which hold the pieces) make a tree.
//
// A line only needs looking at in the pieces whose boxes it enters. Where its
// direction d makes a positive product with every one of those cross products
// (or a negative one with all), the piece, projected along d onto a plane, is
// one to one: two of its points with one projection would need the mean
// derivatives A and B along the segment between their parameters to satisfy
// a A + b B = 0, and the cross product of A and B, projected, is never zero.
// So the line meets the piece once at most, crossing it, and Newton's method
// started in the middle finds that meeting. The cone is taken over the piece
// widened by kPieceMargin on every side: a meeting Newton's method finds in the
// widened piece but outside the piece itself is the only one there, so the
// piece itself has none. A leaf the method cannot decide for a line (one the
// line grazes, or where Newton's method leaves the widened piece or does not
// settle) is cut again for that line alone, its quarters made as needed and
// each decided the same way: the cones narrow and the boxes shrink until the
// line passes the pieces by or crosses them. Only a line that stays undecided
// (one that touches the surface or lies in it, where every cone holds a normal
// across the line) is left to OpenCASCADE whole.
#include "internal.h"

#include <ElCLib.hxx>
#include <ElSLib.hxx>
#include <GeomConvert_BSplineSurfaceToBezierSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColGeom_Array2OfBezierSurface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <algorithm>
#include <array>
#include <cmath>

namespace tk {

namespace {

// Degrees the tree takes; higher ones are left to OpenCASCADE.
constexpr int kTracedDegree = 9;
// A piece is cut again while its normal cone is wider than this (the sine of
// its half angle): lines within 90 degrees less this angle of its normal are
// decided in it.
constexpr double kPieceConeSine = 0.35;
// Pieces are cut this many times at most (4^6 pieces of a patch).
constexpr int kMostCuts = 6;
// A leaf a line grazes (or where Newton's method does not settle) is cut again
// for that line alone, this many more times at most, into at most this many
// pieces in all: a line that touches the surface or lies in it stays
// undecided however fine the pieces.
constexpr int kMostRefinements = 12;
constexpr int kMostRefinedPieces = 512;
// What a surface entity keeps is bounded: a surface of more Bézier patches, or
// whose tree would hold more nodes, is left to OpenCASCADE.
constexpr int kMostPatches = 1024;
constexpr std::size_t kMostNodes = 1 << 16;
// The share of a piece's width its cone is widened by on every side.
constexpr double kPieceMargin = 0.25;
// Cross products shorter than this share of the product of their differences'
// lengths count as none: the piece's normal may vanish there.
constexpr double kVanishingShare = 1e-9;
// A direction decides a piece only beyond the cone by this much (rounding of
// the products).
constexpr double kConeRoundoff = 1e-9;
// Newton's method: most steps, and the local parameter steps (shares of the
// piece's width) below which it has settled.
constexpr int kMostNewtonSteps = 32;
constexpr double kSettledStep = 1e-13;
// A meeting found in a piece's parameters this far outside them (a share of
// the patch) is on its boundary: rounding.
constexpr double kOnPieceBoundary = 1e-12;
// The gap between the line and the surface at a meeting, relative to the size
// of the point (at least 1): rounding of the evaluation.
constexpr double kMeetingGap = 1e-12;

// The Bernstein polynomials of degree n at s and their derivatives.
void bernstein(int n, double s, double* b, double* db) {
    double lower[kTracedDegree + 1];
    // Degree n - 1 first, by the recurrence, then degree n from it.
    lower[0] = 1.0;
    for (int k = 1; k < n; ++k) {
        double carry = 0.0;
        for (int i = 0; i < k; ++i) {
            const double v = lower[i];
            lower[i] = carry + (1 - s) * v;
            carry = s * v;
        }
        lower[k] = carry;
    }
    for (int i = 0; i <= n; ++i) {
        const double left = i > 0 ? lower[i - 1] : 0.0, right = i < n ? lower[i] : 0.0;
        b[i] = (1 - s) * right + s * left;
        db[i] = n * (left - right);
    }
    if (n == 0) b[0] = 1.0, db[0] = 0.0;
}

// The blossom of the Bézier curve with poles c[0..n] (every `stride`-th of
// `poles`) at the n arguments.
gp_XYZ blossom(const gp_XYZ* poles, int stride, int n, const double* args) {
    gp_XYZ w[kTracedDegree + 1];
    for (int i = 0; i <= n; ++i) w[i] = poles[i * stride];
    for (int r = 1; r <= n; ++r)
        for (int i = 0; i <= n - r; ++i) w[i] = (1 - args[r - 1]) * w[i] + args[r - 1] * w[i + 1];
    return w[0];
}

// The poles of the Bézier curve (n, poles every `stride`-th) over [a, b] of its
// parameter (either may lie outside [0, 1]): pole k is the blossom at n - k
// copies of a and k of b.
void restrict_curve(const gp_XYZ* poles, int stride, int n, double a, double b, gp_XYZ* out, int outStride) {
    double args[kTracedDegree];
    for (int k = 0; k <= n; ++k) {
        for (int j = 0; j < n; ++j) args[j] = j < n - k ? a : b;
        out[k * outStride] = blossom(poles, stride, n, args);
    }
}

// The normal cone of the piece whose poles are given: its axis and the sine of
// its half angle; false when no cone below a half turn holds it.
bool normal_cone(const std::vector<gp_XYZ>& net, int p, int q, gp_XYZ& axis, double& sine) {
    std::vector<gp_XYZ> du, dv, cross;
    for (int i = 0; i < p; ++i)
        for (int j = 0; j <= q; ++j) du.push_back(net[(i + 1) * (q + 1) + j] - net[i * (q + 1) + j]);
    for (int i = 0; i <= p; ++i)
        for (int j = 0; j < q; ++j) dv.push_back(net[i * (q + 1) + j + 1] - net[i * (q + 1) + j]);
    gp_XYZ sum(0, 0, 0);
    for (const gp_XYZ& a : du)
        for (const gp_XYZ& b : dv) {
            const gp_XYZ c = a.Crossed(b);
            const double length = c.Modulus();
            if (!(length > kVanishingShare * a.Modulus() * b.Modulus()) || length == 0.0) return false;
            cross.push_back(c / length);
            sum += c / length;
        }
    const double n = sum.Modulus();
    if (!(n > 0.0)) return false;
    axis = sum / n;
    double least = 1.0;
    for (const gp_XYZ& c : cross) least = std::min(least, c.Dot(axis));
    if (!(least > 0.0)) return false;
    sine = std::sqrt(std::max(0.0, 1.0 - least * least));
    return true;
}

// The closed form on a cylinder: in its frame the line runs p + t d across the
// plane of the axis' normals; the crossings solve |p + t d|^2 = r^2. A line
// whose nearest approach to the axis lies within kLocalTolerance outside the
// radius touches the cylinder there (as the B-spline search takes extrema);
// crossings closer than kLocalTolerance are one.
bool line_cylinder(const gp_Lin& line, const gp_Cylinder& cylinder, double t0, double t1,
                   std::vector<CurveSurfaceCrossing>& out) {
    const gp_Ax3& frame = cylinder.Position();
    const gp_XYZ offset = line.Location().XYZ() - frame.Location().XYZ(), d = line.Direction().XYZ();
    const gp_XYZ ax = frame.XDirection().XYZ(), ay = frame.YDirection().XYZ();
    const double px = offset.Dot(ax), py = offset.Dot(ay), dx = d.Dot(ax), dy = d.Dot(ay);
    const double a = dx * dx + dy * dy, r = cylinder.Radius();
    // Along the axis (to a sine of kLocalTolerance): on the cylinder or never meeting it.
    if (!(a > kLocalTolerance * kLocalTolerance)) return std::fabs(std::hypot(px, py) - r) > kLocalTolerance;
    const double nearest = -(px * dx + py * dy) / a;
    const double rho = std::fabs(px * dy - py * dx) / std::sqrt(a);
    std::vector<double> ts;
    if (rho > r + kLocalTolerance) return true;
    if (rho >= r) {
        ts.push_back(nearest);
    } else {
        const double half = std::sqrt((r - rho) * (r + rho) / a);
        ts.push_back(nearest - half);
        ts.push_back(nearest + half);
    }
    for (double t : ts) {
        if (t < t0 || t > t1) continue;
        const gp_Pnt point = ElCLib::Value(t, line);
        if (!out.empty() && out.back().point.Distance(point) <= kLocalTolerance) continue;
        CurveSurfaceCrossing c{t, 0.0, 0.0, point};
        ElSLib::Parameters(cylinder, point, c.u, c.v);
        out.push_back(c);
    }
    return true;
}

}  // namespace

// The tree of pieces of a polynomial B-spline or Bézier surface, and the
// surface handle it was made for (held, so that no other surface takes its
// address while it is kept).
class LineTracer {
public:
    explicit LineTracer(const Handle(Geom_Surface) & raw) : m_raw(raw) {
        if (auto bezier = Handle(Geom_BezierSurface)::DownCast(raw)) {
            if (!bezier->IsURational() && !bezier->IsVRational()) add_patch(bezier, 0.0, 1.0, 0.0, 1.0);
        } else if (auto spline = Handle(Geom_BSplineSurface)::DownCast(raw)) {
            if (!spline->IsURational() && !spline->IsVRational() && !spline->IsUPeriodic() && !spline->IsVPeriodic() &&
                (spline->NbUKnots() - 1) * (spline->NbVKnots() - 1) <= kMostPatches) {
                GeomConvert_BSplineSurfaceToBezierSurface cut(spline);
                TColStd_Array1OfReal uk(1, cut.NbUPatches() + 1), vk(1, cut.NbVPatches() + 1);
                cut.UKnots(uk);
                cut.VKnots(vk);
                TColGeom_Array2OfBezierSurface patches(1, cut.NbUPatches(), 1, cut.NbVPatches());
                cut.Patches(patches);
                for (int i = 1; i <= cut.NbUPatches(); ++i)
                    for (int j = 1; j <= cut.NbVPatches(); ++j)
                        add_patch(patches(i, j), uk(i), uk(i + 1), vk(j), vk(j + 1));
            }
        }
        m_usable = !m_patches.empty() && m_roots.size() == m_patches.size() && m_nodes.size() <= kMostNodes;
        if (!m_usable) {
            m_patches.clear();
            m_nodes.clear();
            m_roots.clear();
        }
    }
    bool serves(const Handle(Geom_Surface) & raw) const { return m_raw == raw; }
    bool usable() const { return m_usable; }

    // The meetings of the line over [t0, t1], ascending; false when a piece
    // the line enters leaves it undecided.
    bool meet(const gp_Lin& line, double t0, double t1, std::vector<CurveSurfaceCrossing>& out) const {
        out.clear();
        const gp_XYZ p = line.Location().XYZ(), d = line.Direction().XYZ();
        int stack[kMostCuts * 3 + 8];
        for (int root : m_roots) {
            int top = 0;
            stack[top++] = root;
            while (top > 0) {
                const Node& node = m_nodes[stack[--top]];
                if (!enters(node, p, d, t0, t1)) continue;
                if (node.child[0] >= 0) {
                    for (int c : node.child) stack[top++] = c;
                    continue;
                }
                if (decides(node, d) && solve(node, p, d, out)) continue;
                int budget = kMostRefinedPieces;
                if (!refine(node, p, d, t0, t1, 0, budget, out)) return false;
            }
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
        std::vector<CurveSurfaceCrossing> kept;
        for (const CurveSurfaceCrossing& c : out) {
            if (c.t < t0 || c.t > t1) continue;
            // A meeting on the boundary of two pieces is found by both.
            if (!kept.empty() && kept.back().point.Distance(c.point) <= kLocalTolerance) continue;
            kept.push_back(c);
        }
        out.swap(kept);
        return true;
    }

private:
    struct Patch {
        int p = 0, q = 0;
        double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        std::vector<gp_XYZ> poles;  // (p + 1) x (q + 1), row i along u
    };
    struct Node {
        double lo[3], hi[3];  // the box of the piece's poles
        int patch = 0;
        double s0 = 0, s1 = 1, r0 = 0, r1 = 1;  // the piece within its patch's [0, 1] x [0, 1]
        std::array<int, 4> child{-1, -1, -1, -1};
        bool coned = false;  // a leaf whose widened normal cone is below a half turn
        gp_XYZ axis{0, 0, 0};
        double sine = 1.0;
    };

    void add_patch(const Handle(Geom_BezierSurface) & bezier, double u0, double u1, double v0, double v1) {
        if (bezier->UDegree() > kTracedDegree || bezier->VDegree() > kTracedDegree) return;
        Patch patch;
        patch.p = bezier->UDegree();
        patch.q = bezier->VDegree();
        patch.u0 = u0, patch.u1 = u1, patch.v0 = v0, patch.v1 = v1;
        for (int i = 1; i <= patch.p + 1; ++i)
            for (int j = 1; j <= patch.q + 1; ++j) patch.poles.push_back(bezier->Pole(i, j).XYZ());
        m_patches.push_back(std::move(patch));
        m_roots.push_back(build(static_cast<int>(m_patches.size()) - 1, 0.0, 1.0, 0.0, 1.0, 0));
    }

    // The poles of the patch over [s0, s1] x [r0, r1].
    std::vector<gp_XYZ> net(const Patch& patch, double s0, double s1, double r0, double r1) const {
        const int p = patch.p, q = patch.q;
        std::vector<gp_XYZ> rows((p + 1) * (q + 1)), out((p + 1) * (q + 1));
        for (int i = 0; i <= p; ++i) restrict_curve(&patch.poles[i * (q + 1)], 1, q, r0, r1, &rows[i * (q + 1)], 1);
        for (int j = 0; j <= q; ++j) restrict_curve(&rows[j], q + 1, p, s0, s1, &out[j], q + 1);
        return out;
    }

    // The piece [s0, s1] x [r0, r1] of the patch: its pole box and its widened
    // normal cone, without children.
    Node piece(int patchIndex, double s0, double s1, double r0, double r1) const {
        const Patch& patch = m_patches[patchIndex];
        Node node;
        node.patch = patchIndex;
        node.s0 = s0, node.s1 = s1, node.r0 = r0, node.r1 = r1;
        const std::vector<gp_XYZ> poles = net(patch, s0, s1, r0, r1);
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = node.hi[k] = poles[0].Coord(k + 1);
            for (const gp_XYZ& q : poles) {
                node.lo[k] = std::min(node.lo[k], q.Coord(k + 1));
                node.hi[k] = std::max(node.hi[k], q.Coord(k + 1));
            }
            node.lo[k] -= kLocalTolerance;
            node.hi[k] += kLocalTolerance;
        }
        const double ws = kPieceMargin * (s1 - s0), wr = kPieceMargin * (r1 - r0);
        node.coned = normal_cone(net(patch, s0 - ws, s1 + ws, r0 - wr, r1 + wr), patch.p, patch.q, node.axis,
                                 node.sine);
        return node;
    }

    // Whether the direction lies outside the piece's widened normal cone (and
    // its opposite too): then the line meets the piece once at most.
    static bool decides(const Node& node, const gp_XYZ& d) {
        return node.coned && std::fabs(d.Dot(node.axis)) > node.sine + kConeRoundoff;
    }

    // A piece the line enters that its cone or Newton's method did not decide:
    // its quarters, made as they are needed, each decided as a leaf is or cut
    // again, down to kMostRefinements more halvings and within the budget of
    // pieces for the line. The quarters' meetings go to `out`; false when one
    // stays undecided (a line touching the surface, or lying in it).
    bool refine(const Node& node, const gp_XYZ& p, const gp_XYZ& d, double t0, double t1, int level, int& budget,
                std::vector<CurveSurfaceCrossing>& out) const {
        if (level >= kMostRefinements) return false;
        const double sm = 0.5 * (node.s0 + node.s1), rm = 0.5 * (node.r0 + node.r1);
        const double quarters[4][4] = {{node.s0, sm, node.r0, rm},
                                       {sm, node.s1, node.r0, rm},
                                       {node.s0, sm, rm, node.r1},
                                       {sm, node.s1, rm, node.r1}};
        for (const auto& q : quarters) {
            if (--budget < 0) return false;
            const Node quarter = piece(node.patch, q[0], q[1], q[2], q[3]);
            if (!enters(quarter, p, d, t0, t1)) continue;
            if (decides(quarter, d) && solve(quarter, p, d, out)) continue;
            if (!refine(quarter, p, d, t0, t1, level + 1, budget, out)) return false;
        }
        return true;
    }

    int build(int patchIndex, double s0, double s1, double r0, double r1, int depth) {
        // Past the bound the tree is not used: its leaves stop being cut.
        if (m_nodes.size() > kMostNodes) depth = kMostCuts;
        const Node node = piece(patchIndex, s0, s1, r0, r1);
        const int index = static_cast<int>(m_nodes.size());
        m_nodes.push_back(node);
        if ((node.coned && node.sine <= kPieceConeSine) || depth >= kMostCuts) return index;
        const double sm = 0.5 * (s0 + s1), rm = 0.5 * (r0 + r1);
        const std::array<int, 4> child{
            build(patchIndex, s0, sm, r0, rm, depth + 1), build(patchIndex, sm, s1, r0, rm, depth + 1),
            build(patchIndex, s0, sm, rm, r1, depth + 1), build(patchIndex, sm, s1, rm, r1, depth + 1)};
        m_nodes[index].child = child;
        return index;
    }

    // Whether the segment p + t d, t in [t0, t1], enters the node's box.
    static bool enters(const Node& node, const gp_XYZ& p, const gp_XYZ& d, double t0, double t1) {
        for (int k = 0; k < 3; ++k) {
            const double o = p.Coord(k + 1), v = d.Coord(k + 1);
            if (v == 0.0) {
                if (o < node.lo[k] || o > node.hi[k]) return false;
                continue;
            }
            double a = (node.lo[k] - o) / v, b = (node.hi[k] - o) / v;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (t0 > t1) return false;
        }
        return true;
    }

    // The patch's point and derivatives at (s, r) of its own parameters.
    static void evaluate(const Patch& patch, double s, double r, gp_XYZ& point, gp_XYZ& ds, gp_XYZ& dr) {
        double bs[kTracedDegree + 1], dbs[kTracedDegree + 1], br[kTracedDegree + 1], dbr[kTracedDegree + 1];
        bernstein(patch.p, s, bs, dbs);
        bernstein(patch.q, r, br, dbr);
        point = ds = dr = gp_XYZ(0, 0, 0);
        for (int i = 0; i <= patch.p; ++i) {
            gp_XYZ row(0, 0, 0), rowSlope(0, 0, 0);
            for (int j = 0; j <= patch.q; ++j) {
                const gp_XYZ& c = patch.poles[i * (patch.q + 1) + j];
                row += br[j] * c;
                rowSlope += dbr[j] * c;
            }
            point += bs[i] * row;
            ds += dbs[i] * row;
            dr += bs[i] * rowSlope;
        }
    }

    // Newton's method for the line's meeting in the leaf (see the top): false
    // when it does not settle in the widened piece.
    bool solve(const Node& node, const gp_XYZ& p, const gp_XYZ& d, std::vector<CurveSurfaceCrossing>& out) const {
        const Patch& patch = m_patches[node.patch];
        const double ws = node.s1 - node.s0, wr = node.r1 - node.r0;
        double s = 0.5 * (node.s0 + node.s1), r = 0.5 * (node.r0 + node.r1), t = 0.0;
        gp_XYZ point, ds, dr;
        evaluate(patch, s, r, point, ds, dr);
        t = d.Dot(point - p);
        bool settled = false;
        for (int step = 0; step < kMostNewtonSteps; ++step) {
            const gp_XYZ gap = point - (p + t * d);
            // Columns ds, dr, -d; Cramer's rule for the step.
            const gp_XYZ m = d.Reversed();
            const double det = ds.Dot(dr.Crossed(m));
            if (det == 0.0 || !std::isfinite(det)) return false;
            const gp_XYZ rhs = gap.Reversed();
            const double stepS = rhs.Dot(dr.Crossed(m)) / det;
            const double stepR = ds.Dot(rhs.Crossed(m)) / det;
            const double stepT = ds.Dot(dr.Crossed(rhs)) / det;
            s += stepS, r += stepR, t += stepT;
            if (s < node.s0 - 2 * kPieceMargin * ws || s > node.s1 + 2 * kPieceMargin * ws ||
                r < node.r0 - 2 * kPieceMargin * wr || r > node.r1 + 2 * kPieceMargin * wr)
                return false;
            evaluate(patch, s, r, point, ds, dr);
            if (std::fabs(stepS) <= kSettledStep * ws && std::fabs(stepR) <= kSettledStep * wr) {
                settled = true;
                break;
            }
        }
        const gp_XYZ at = p + t * d;
        if (!settled || (point - at).Modulus() > kMeetingGap * std::max(1.0, point.Modulus())) return false;
        // The only meeting of the widened piece: outside it, none in the piece.
        if (s < node.s0 - kPieceMargin * ws || s > node.s1 + kPieceMargin * ws || r < node.r0 - kPieceMargin * wr ||
            r > node.r1 + kPieceMargin * wr)
            return false;
        if (s < node.s0 - kOnPieceBoundary || s > node.s1 + kOnPieceBoundary || r < node.r0 - kOnPieceBoundary ||
            r > node.r1 + kOnPieceBoundary)
            return true;
        s = std::clamp(s, 0.0, 1.0);
        r = std::clamp(r, 0.0, 1.0);
        CurveSurfaceCrossing c{t, patch.u0 + s * (patch.u1 - patch.u0), patch.v0 + r * (patch.v1 - patch.v0),
                               gp_Pnt(at)};
        out.push_back(c);
        return true;
    }

    Handle(Geom_Surface) m_raw;
    std::vector<Patch> m_patches;
    std::vector<Node> m_nodes;
    std::vector<int> m_roots;
    bool m_usable = false;
};

bool line_crossings(const Entity& surface, const gp_Lin& line, double t0, double t1,
                    std::vector<CurveSurfaceCrossing>& out) {
    out.clear();
    if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0) return false;
    if (auto cylinder = Handle(Geom_CylindricalSurface)::DownCast(surface.surface))
        return line_cylinder(line, cylinder->Cylinder(), t0, t1, out);
    if (surface.surface.IsNull() || !(surface.surface->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) ||
                                      surface.surface->IsKind(STANDARD_TYPE(Geom_BezierSurface))))
        return false;
    std::shared_ptr<LineTracer>& slot = surface.tracer.helper;
    if (!slot || !slot->serves(surface.surface)) slot = std::make_shared<LineTracer>(surface.surface);
    return slot->usable() && slot->meet(line, t0, t1, out);
}

}  // namespace tk
