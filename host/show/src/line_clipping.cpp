// Lines clipped to the region the current view shows.
#include <cmath>
#include <limits>
#include <utility>

#include "bedrock/debug.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/view_clipping.h"
#include "show/views.h"

int k0314(const double point[3], const double direction[3], double start[3], double end[3]) {
    using Orvo::Math::AllFinite;
    using Orvo::Math::Dot;
    const VIEW_base* view = DISPLAY_ask_tag_of_active_vseq(dsp599());
    if (!view || !point || !direction || !start || !end || !AllFinite(point, 3) || !AllFinite(direction, 3))
        return RDEBUG_REFUSE(3, __func__, "no current view, or a point or direction missing or not finite");
    double clipping[4];
    DSS_VIEW_ask_xy_clipping(view, clipping);
    const double* rows = view->Matrix();
    const double* origin = view->Origin();
    const double offset[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    // The line's image p + t d in the view's x and y.
    const double p[2] = {Dot(rows, offset), Dot(rows + 3, offset)};
    const double d[2] = {Dot(rows, direction), Dot(rows + 3, direction)};
    const double scale = std::fabs(direction[0]) + std::fabs(direction[1]) + std::fabs(direction[2]);
    if (!(std::hypot(d[0], d[1]) > Orvo::Numera::kZeroVectorTolerance * scale))
        return RDEBUG_REFUSE(2, __func__, "line seen end on");
    // The parameters where the image is inside both slabs of the region.
    double t0 = -std::numeric_limits<double>::infinity(), t1 = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 2; ++axis) {
        const double lo = clipping[2 * axis], hi = clipping[2 * axis + 1];
        if (d[axis] == 0.0) {
            if (p[axis] < lo || p[axis] > hi) return 0;
            continue;
        }
        double a = (lo - p[axis]) / d[axis], b = (hi - p[axis]) / d[axis];
        if (a > b) std::swap(a, b);
        t0 = std::fmax(t0, a);
        t1 = std::fmin(t1, b);
    }
    if (!(t0 <= t1)) return 0;
    for (int i = 0; i < 3; ++i) {
        start[i] = point[i] + t0 * direction[i];
        end[i] = point[i] + t1 * direction[i];
    }
    return 1;
}
