// The point where a line meets a plane (timeline/line_plane.h).
#include "timeline/line_plane.h"

#include <cmath>

namespace {

// A line whose direction makes a sine below this with the plane runs parallel to it:
// the intersection would lie farther than 1e10 times the distance from the plane.
constexpr double kParallelSine = 1e-10;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool Finite(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

int intersect_line_plane(const double linePoint[3], const double lineDirection[3], const double planePoint[3],
                         const double planeNormal[3], double intersection[3]) {
    if (!linePoint || !lineDirection || !planePoint || !planeNormal || !intersection) return 1;
    if (!Finite(linePoint) || !Finite(lineDirection) || !Finite(planePoint) || !Finite(planeNormal)) return 1;
    const double lineLength = std::sqrt(Dot(lineDirection, lineDirection));
    const double normalLength = std::sqrt(Dot(planeNormal, planeNormal));
    if (lineLength == 0.0 || normalLength == 0.0) return 1;
    const double along = Dot(lineDirection, planeNormal);
    if (std::fabs(along) <= kParallelSine * lineLength * normalLength) return 1;
    const double offset[3] = {planePoint[0] - linePoint[0], planePoint[1] - linePoint[1], planePoint[2] - linePoint[2]};
    const double t = Dot(offset, planeNormal) / along;
    for (int i = 0; i < 3; ++i) intersection[i] = linePoint[i] + t * lineDirection[i];
    return 0;
}
