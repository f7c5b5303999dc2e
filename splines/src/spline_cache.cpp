// The reference cache of a general spline: the coordinates of its defining points
// when proportional update was last prepared, so that the evaluation can tell how
// they moved since.
#include "core/es_point.h"
#include "numera/numbered.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_SplineCache.h"

namespace Orvo::ModlCurve {

// Keeps points as one flat list of reals, x, y, z in turn, so point k starts at element 3k.
// CachePoints sizes that list and fills it from a definition. Transform reads it through GetPoints
// and writes it back through SetPoints, without going to the definition again.
int SplineCache::GetNumberOfPoints() const { return GetNumberOfPointElements() / 3; }

// Does not set the element count: given fewer points than are cached, it leaves the later ones at
// their old coordinates.
void SplineCache::SetPoints(const std::vector<Math::Point3>& points) {
    for (int k = 0; k < static_cast<int>(points.size()); ++k) {
        SetPointElement(3 * k, points[k].x);
        SetPointElement(3 * k + 1, points[k].y);
        SetPointElement(3 * k + 2, points[k].z);
    }
}

void SplineCache::GetPoints(std::vector<Math::Point3>& points) const {
    points.clear();
    const int n = GetNumberOfPoints();
    points.reserve(n);
    for (int k = 0; k < n; ++k)
        points.push_back({GetPointElement(3 * k), GetPointElement(3 * k + 1), GetPointElement(3 * k + 2)});
}

void SplineCache::Get3DPoints(const BCURVE_general_parms* definition, std::vector<Math::Point3>& points) {
    points.clear();
    const int n = definition->GetNumberOfPoss();
    points.resize(n);
    for (int k = 0; k < n; ++k) ES_ask_coordinates_of_point(definition->GetNthPoss(k), points[k].data());
}

void SplineCache::CachePoints(const BCURVE_general_parms* definition) {
    std::vector<Math::Point3> points;
    Get3DPoints(definition, points);
    SetNumberOfPointElements(0);
    SetNumberOfPointElements(3 * static_cast<int>(points.size()));
    // An empty vector has no points[0]. Otherwise two points go over as six reals in one run,
    // which needs Point3 to be three adjacent doubles.
    if (!points.empty()) OM_set_reals(this, m_pointsAttId, 0, 3 * static_cast<int>(points.size()), points[0].data());
}

void SplineCache::Transform(const double transform[16]) {
    std::vector<Math::Point3> points;
    GetPoints(points);
    for (Math::Point3& p : points) h104(p.data(), transform, p.data());
    // The point count is unchanged, so this overwrites exactly the elements GetPoints read.
    SetPoints(points);
}

}  // namespace Orvo::ModlCurve
