// Plane rectangles sized to a box, and the ends of linear geometry.
#include "solidshape/plane_size.h"

#include <algorithm>
#include <cmath>

#include "calculus/evaluator.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vector.h"

// Holds two independent pieces of geometry: a rectangle in a plane that covers a box, and the ends
// and unit direction of a linear entity. Both return 0 on success and 1 on refusal. The first sets
// its corners to the origin before it checks the remaining input, while the second writes its
// outputs only on success.
int get_plane_size(int, const double box[6], int mode, const MTX3_s* matrix, const double origin[3], double factor,
                   bool, double corners[12]) {
    if (!corners || !origin) return 1;
    for (int i = 0; i < 4; ++i) std::copy(origin, origin + 3, corners + 3 * i);
    if (!box || !matrix || !Orvo::Math::AllFinite(box, 6) || !Orvo::Math::AllFinite(matrix->m, 9) ||
        !Orvo::Math::AllFinite(origin, 3) || !std::isfinite(factor))
        return 1;
    // The first two rows of the matrix are the plane's X and Y. They are used both to project and
    // to build the corners, so they need to be perpendicular unit vectors.
    const double* x = matrix->m;
    const double* y = matrix->m + 3;
    // The box's corners in the plane's X and Y coordinates about the origin.
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    // The bits of k pick the low or high side on each axis: k = 5 takes box[3], box[1] and box[5].
    for (int k = 0; k < 8; ++k) {
        const double p[3] = {box[k & 1 ? 3 : 0] - origin[0], box[k & 2 ? 4 : 1] - origin[1],
                             box[k & 4 ? 5 : 2] - origin[2]};
        const double u = Orvo::Math::Dot(p, x), v = Orvo::Math::Dot(p, y);
        if (k == 0) {
            lo[0] = hi[0] = u;
            lo[1] = hi[1] = v;
        }
        lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
        lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
    }
    // Makes the range symmetric about the origin: -2 to 6 becomes -6 to 6.
    if (mode == PLANE_SIZE_CENTRED) {
        for (int d = 0; d < 2; ++d) {
            const double reach = std::max(std::fabs(lo[d]), std::fabs(hi[d]));
            lo[d] = -reach;
            hi[d] = reach;
        }
    }
    // One margin, taken from the longer side, goes on all four sides. A 12 by 4 rectangle with
    // factor 0.1 gets 1.2 and becomes 14.4 by 6.4.
    const double margin = factor * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    for (int d = 0; d < 2; ++d) {
        lo[d] -= margin;
        hi[d] += margin;
    }
    // The corners run round the rectangle, so neighbours in the list share a side.
    const double uv[4][2] = {{lo[0], lo[1]}, {hi[0], lo[1]}, {hi[0], hi[1]}, {lo[0], hi[1]}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) corners[3 * i + c] = origin[c] + uv[i][0] * x[c] + uv[i][1] * y[c];
    return 0;
}

int CONSTR_MNGMT__get_linear_geometry(tag_t entity, bool, double start[3], double end[3], double direction[3],
                                      int* first, int* second) {
    double a[3], b[3];
    const bool ends = ES_solid_is_a_edge(entity) ? PX_edge_ask_vertices(entity, a, b) == 0 : em20(entity, a, b) == 0;
    const double along[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double unit[3];
    if (!ends || !Orvo::Math::Unit(along, 0.0, unit)) return 1;
    std::copy(a, a + 3, start);
    std::copy(b, b + 3, end);
    std::copy(unit, unit + 3, direction);
    if (first) *first = 0;
    if (second) *second = 0;
    return 0;
}
