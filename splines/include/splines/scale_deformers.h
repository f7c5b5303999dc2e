// Two more two-point proportional deformers of a general spline's plain points:
// Scale stretches the points along the chord between the two associative points,
// LinearScaling maps each coordinate by its ratio along the chord. Both are
// abstract: a subclass supplies whether the elements run round a closed loop
// (IsClosedLoop, SetIsClosedLoop); the vector system never makes one. Their
// vectors scale with the chord, as the two-point deformer's do.
#pragma once

#include <vector>

#include "numera/types.h"
#include "splines/proportional_deformers.h"

namespace Orvo::ModlCurve {

// Needs exactly two associative elements i0 < i1, of which exactly one moved.
// The points are mapped in two coordinate planes, each pass on the old points:
// the (x, z) plane when the moved point's x or z changed, then the (x, y) plane
// when its x or y changed. In each plane the old chord goes onto the new one:
// distances along it scale by the ratio of the chord lengths in that plane,
// distances across it keep their length. The result takes z from the first pass
// and x and y from the second (x from the first when only z changed), so it is
// not one similarity of space when x changed. A displacement with no component
// above kZeroVectorTolerance leaves the positions as loaded.
class BCurveProportionalDeformerScale : public IBCurveProportionalDeformer {
public:
    bool DeformPoints(ModlUtils::VectorSystemElements& elements) override;
    bool DeformVectors(ModlUtils::VectorSystemElements& elements) override;

private:
    // The points in the plane of `plane` (0: x and z, 1: x and y; anything else
    // fails) mapped by the chord from i0 to i1, old onto new; `out` receives the
    // two mapped coordinates of every point.
    bool Deform2DPoints(const std::vector<Math::Point3>& old_points, const std::vector<Math::Point3>& new_points,
                        std::vector<Math::Point2>& out, int i0, int i1, int plane) const;
    // Maps `in` from the frame at c0 along d0 onto the frame at c1 along d1
    // (stretching along by |d1| / |d0|); makes d0 and d1 unit. False when either
    // is no longer than kZeroVectorTolerance.
    bool Scale(const Math::Point2& c0, const Math::Point2& c1, Math::Vector2& d0, Math::Vector2& d1,
               const std::vector<Math::Point2>& in, std::vector<Math::Point2>& out) const;
};

// Needs exactly two associative elements i0 < i1. Each coordinate of a point is
// mapped by its ratio along the old chord onto the new chord. A coordinate in
// which the old chord has no extent borrows the ratio of another coordinate (the
// last of the others in x, y, z order that has one) when the new chord has extent
// in it; when neither chord has, a point keeps its old coordinate, except a point
// that shared i0's coordinate, which takes i0's new one. So a move of a chord that
// has no extent in an axis to another place along that axis moves only the points
// level with i0 in it, and tears the point set apart.
class BCurveProportionalDeformerLinearScaling : public IBCurveProportionalDeformer {
public:
    bool DeformPoints(ModlUtils::VectorSystemElements& elements) override;
    bool DeformVectors(ModlUtils::VectorSystemElements& elements) override;
};

}  // namespace Orvo::ModlCurve
