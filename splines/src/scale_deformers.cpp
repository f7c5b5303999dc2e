// The scale and linear-scaling proportional deformers.
#include "splines/scale_deformers.h"

#include <cmath>

#include "numera/tol.h"
#include "numera/vector.h"

using Orvo::Math::Point2;
using Orvo::Math::Point3;
using Orvo::Math::Vector2;
using Orvo::Math::Vector3;
using Orvo::ModlUtils::VectorSystemElement;
using Orvo::ModlUtils::VectorSystemElements;

namespace {

// Displacements, chord extents and plane directions at or below this are nothing.
constexpr double kSmall = Orvo::Numera::kZeroVectorTolerance;

// The indices of the two associative elements, in element order; false unless
// there are exactly two.
bool TwoAssociative(const VectorSystemElements& elements, int& i0, int& i1) {
    // A third associative element overwrites i1, so the indices mean something only when the
    // result is true.
    int count = 0;
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        if (elements[i].isAssociative) {
            (count == 0 ? i0 : i1) = i;
            ++count;
        }
    return count == 2;
}

double Coordinate(const Point3& p, int axis) { return p.data()[axis]; }
double Coordinate(const Vector3& v, int axis) { return v.data()[axis]; }

}  // namespace

namespace Orvo::ModlCurve {

// ---- Scale ------------------------------------------------------------------------

bool BCurveProportionalDeformerScale::Scale(const Point2& c0, const Point2& c1, Vector2& d0, Vector2& d1,
                                            const std::vector<Point2>& in, std::vector<Point2>& out) const {
    // Maps the points by the similarity-like move that takes the chord d0 at c0 to d1 at c1:
    // stretched along the chord, unchanged in width across it.
    const double n0 = std::hypot(d0.x, d0.y), n1 = std::hypot(d1.x, d1.y);
    if (n0 <= kSmall || n1 <= kSmall) return false;
    const double stretch = n1 / n0;
    // Both directions are made unit in place, so the caller's vectors are changed. The stretch has
    // to be taken first, from the original lengths.
    d0 = {d0.x / n0, d0.y / n0};
    d1 = {d1.x / n1, d1.y / n1};
    out.resize(in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
        // Example: c0 and c1 at the origin, d0 = (2, 0), d1 = (0, 4), so the stretch is 2. The
        // point (1, 1) has 2 along and 1 across, and lands on (-1, 2).
        const Vector2 q = in[k] - c0;
        const double along = stretch * Math::Dot(q, d0);
        const double across = Math::Cross(d0, q);
        out[k] = {c1.x + along * d1.x - across * d1.y, c1.y + along * d1.y + across * d1.x};
    }
    return true;
}

bool BCurveProportionalDeformerScale::Deform2DPoints(const std::vector<Point3>& old_points,
                                                     const std::vector<Point3>& new_points, std::vector<Point2>& out,
                                                     int i0, int i1, int plane) const {
    // One index for both ends gives no chord to measure.
    if (i0 == i1) return false;
    const int first = 0;                    // x in both planes
    const int second = plane == 0 ? 2 : 1;  // z or y
    auto reduce = [&](const Point3& p) { return Point2{Coordinate(p, first), Coordinate(p, second)}; };
    Vector2 d0, d1;  // zero for an unknown plane: Scale refuses them
    Point2 c0, c1;
    if (plane == 0 || plane == 1) {
        // The element i0 is the anchor in both states, and the chords run from it to i1. Since
        // every point is reduced to the same two coordinates, the third plays no part in this
        // pass.
        c0 = reduce(old_points[i0]);
        c1 = reduce(new_points[i0]);
        d0 = reduce(old_points[i1]) - c0;
        d1 = reduce(new_points[i1]) - c1;
    }
    std::vector<Point2> in(old_points.size());
    for (std::size_t k = 0; k < old_points.size(); ++k) in[k] = reduce(old_points[k]);
    return Scale(c0, c1, d0, d1, in, out);
}

bool BCurveProportionalDeformerScale::DeformPoints(VectorSystemElements& elements) {
    int i0 = -1, i1 = -1;
    if (!TwoAssociative(elements, i0, i1)) return false;
    const Vector3 D0 = elements[i0].newPosition - elements[i0].oldPosition;
    const Vector3 D1 = elements[i1].newPosition - elements[i1].oldPosition;
    // One of the two points must stand still as the fixed end while the other is dragged; the test
    // does not care which.
    if ((Math::Norm(D0) > kSmall) == (Math::Norm(D1) > kSmall)) return false;  // both moved, or neither
    bool moved[3];
    for (int axis = 0; axis < 3; ++axis)
        moved[axis] = std::fabs(Coordinate(D0, axis)) > kSmall || std::fabs(Coordinate(D1, axis)) > kSmall;

    std::vector<Point3> old_points(elements.size()), new_points(elements.size());
    for (std::size_t k = 0; k < elements.size(); ++k) {
        old_points[k] = elements[k].oldPosition;
        new_points[k] = elements[k].newPosition;
    }
    std::vector<Point2> mapped;
    const bool xz_pass = moved[0] || moved[2];
    // A move in x or z is handled in the xz plane, where y is kept. If the old chord has no extent
    // in that plane, for instance when it runs along y, Scale refuses and the whole deformation
    // fails.
    if (xz_pass) {
        if (!Deform2DPoints(old_points, new_points, mapped, i0, i1, 0)) return false;
        for (std::size_t k = 0; k < elements.size(); ++k)
            elements[k].deformedPosition = {mapped[k].x, old_points[k].y, mapped[k].y};
    }
    // This pass starts again from the old points, not from the result of the xz pass. After a move
    // in x both passes run: x and y come from this one, and z stays as the first left it.
    if (moved[0] || moved[1]) {
        if (!Deform2DPoints(old_points, new_points, mapped, i0, i1, 1)) return false;
        for (std::size_t k = 0; k < elements.size(); ++k) {
            Point3& p = elements[k].deformedPosition;
            p = {mapped[k].x, mapped[k].y, xz_pass ? p.z : old_points[k].z};
        }
    }
    return true;
}

bool BCurveProportionalDeformerScale::DeformVectors(VectorSystemElements& elements) {
    // The vector rule of the two-point deformer needs nothing but the elements, so a temporary one
    // is enough. Like it, this fails unless there are two associative points at distinct old
    // places.
    BCurveProportionalDeformerScodef chord;
    return chord.DeformVectors(elements);
}

// ---- Linear scaling ---------------------------------------------------------------

bool BCurveProportionalDeformerLinearScaling::DeformPoints(VectorSystemElements& elements) {
    // Scales each axis on its own: a point's place along the old chord, as a ratio from the
    // anchor, is carried over to the new chord.
    int i0 = -1, i1 = -1;
    if (!TwoAssociative(elements, i0, i1)) return false;
    const Point3 old0 = elements[i0].oldPosition, new0 = elements[i0].newPosition;
    const Vector3 dO = elements[i1].oldPosition - old0;
    const Vector3 dN = elements[i1].newPosition - new0;
    // The two other axes of each axis, in the order their ratios are tried.
    static constexpr int kOthers[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (VectorSystemElement& e : elements) {
        const Vector3 r = e.oldPosition - old0;
        double ratio[3] = {0, 0, 0};
        bool keep[3] = {false, false, false};
        for (int axis = 0; axis < 3; ++axis) {
            if (std::fabs(Coordinate(dO, axis)) > kSmall) {
                // With x going from 0 and 2 to 1 and 5, a point at x = 1 has ratio 0.5 and lands
                // on 1 + 4 * 0.5 = 3. Points beyond the pair are extrapolated: x = 4 gives 9.
                ratio[axis] = Coordinate(r, axis) / Coordinate(dO, axis);
            } else if (std::fabs(Coordinate(dN, axis)) <= kSmall) {
                // The chord is flat on this axis before and after. A point off the anchor's level
                // keeps its old coordinate; one on that level has ratio 0 and follows the anchor
                // to its new coordinate.
                keep[axis] = std::fabs(Coordinate(r, axis)) > kSmall;
            } else {
                // The new chord has extent where the old had none, so the ratio is borrowed from
                // another axis. The loop does not stop at the first hit: the later axis wins. With
                // the chord going from (2, 0, 0) to (2, 4, 0), a point halfway in x rises by 2 in
                // y relative to the new anchor.
                for (int other : kOthers[axis])
                    if (std::fabs(Coordinate(dO, other)) > kSmall)
                        ratio[axis] = Coordinate(r, other) / Coordinate(dO, other);
            }
        }
        // Only the deformed position is written, so the old coordinates read in the loop below are
        // still the original ones.
        double* out = e.deformedPosition.data();
        for (int axis = 0; axis < 3; ++axis)
            out[axis] = keep[axis] ? Coordinate(e.oldPosition, axis)
                                   : Coordinate(new0, axis) + Coordinate(dN, axis) * ratio[axis];
    }
    return true;
}

bool BCurveProportionalDeformerLinearScaling::DeformVectors(VectorSystemElements& elements) {
    // The vectors are scaled by one ratio of chord lengths, not axis by axis as the points are, so
    // they keep their directions.
    BCurveProportionalDeformerScodef chord;
    return chord.DeformVectors(elements);
}

}  // namespace Orvo::ModlCurve
