// The plane symbol, screen points and the fit's screen points.
#include "show/screen_points.h"

#include <algorithm>
#include <cmath>

#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "show/datum_view.h"

// Places points that depend on an anchor and a size: the eight points of a plane symbol in a frame
// built on its normal, and screen points that hold an anchor and an offset in screen length. A
// screen point becomes a model position only when a view is given, so its place follows the scale.
// A fit turns its screen points into positions this way and widens a box by them.
int dd0461(const double anchor[3], const double normal[3], double size, double points[8][3]) {
    if (!Orvo::Math::AllFinite(anchor, 3) || !Orvo::Math::AllFinite(normal, 3) || !std::isfinite(size)) return 1;
    double z[3], x[3], y[3], length = 0.0;
    // A normal too short to give a direction ends the call before any point is written.
    if (!VEC3_unitize(normal, Orvo::Numera::kZeroVectorTolerance, &length, z)) return 1;
    VEC3_ask_perpendicular(z, x);
    VEC3_cross(z, x, y);
    // Each symbol point as anchor + size (a X + b Y + c Z).
    static constexpr double kAt[8][3] = {{1, 0, 0},     {1, 0, 0},     {1, 1, 0},       {0, 1, 0},
                                         {0.5, 0.5, 0}, {0.5, 0.5, 1}, {0.7, 0.5, 0.7}, {0, 1, 0}};
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 3; ++d)
            points[i][d] = anchor[d] + size * (kAt[i][0] * x[d] + kAt[i][1] * y[d] + kAt[i][2] * z[d]);
    return 0;
}

namespace Orvo::Display {

ScreenPoint::ScreenPoint(const double anchor[3], const double offset[3]) {
    std::copy(anchor, anchor + 3, m_anchor);
    std::copy(offset, offset + 3, m_offset);
}

ScreenPoint::ScreenPoint(const double anchor[3], const double direction[3], double screenLength) {
    std::copy(anchor, anchor + 3, m_anchor);
    // The offset has the length screenLength only if direction is a unit vector.
    for (int d = 0; d < 3; ++d) m_offset[d] = screenLength * direction[d];
}

void ScreenPoint::ComputePositionInView(VIEW_base* view, double position[3]) const {
    double unit[3] = {0, 0, 0}, length = 0.0;
    // The offset is split into direction and length. One of nearly no length has no direction, so
    // the anchor itself is the position. At the scale 2, an offset of (0, 1.5, 0) lies 3 model
    // units from the anchor along y.
    if (!VEC3_unitize(m_offset, Numera::kZeroVectorTolerance, &length, unit)) {
        std::copy(m_anchor, m_anchor + 3, position);
        return;
    }
    DISP_OBJ_compute_offset_point(view, m_anchor, unit, length, position);
}

void Fit::WidenBox(VIEW_base* view, const MTX4_s* viewMatrix, DSS_FIT_box_s* box) const {
    for (const ScreenPoint& point : m_points) {
        double p[3];
        point.ComputePositionInView(view, p);
        // Without a matrix the box is widened in model coordinates.
        if (viewMatrix) MTX4_transform_point(viewMatrix, p, p);
        for (int d = 0; d < 3; ++d) {
            box->low[d] = std::min(box->low[d], p[d]);
            box->high[d] = std::max(box->high[d], p[d]);
        }
    }
}

}  // namespace Orvo::Display
