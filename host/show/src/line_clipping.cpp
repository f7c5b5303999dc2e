// Lines clipped to the region the current view shows.
#include <cmath>

#include "bedrock/debug.h"
#include "numera/line_clip.h"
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
    // The parameters where the image is inside the region.
    double t0 = 0.0, t1 = 0.0;
    if (!Orvo::Math::ClipLineToRectangle(p, d, clipping, &t0, &t1)) return 0;
    for (int i = 0; i < 3; ++i) {
        start[i] = point[i] + t0 * direction[i];
        end[i] = point[i] + t1 * direction[i];
    }
    return 1;
}
