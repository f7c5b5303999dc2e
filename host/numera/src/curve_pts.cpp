// Start parameters from a curve's sample table.
#include "numera/curve_pts.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/vec.h"

// Finds the curve parameter for a point by searching the polyline through the samples for its
// nearest spot, returning 0 on success and 1 on refusal, with the parameter left at 0 once an
// output is given.
int em0156c(const double point[3], const CURVE_PTS* table, int count, double* parameter) {
    if (!parameter) return RDEBUG_REFUSE(1, "em0156c", "no output parameter");
    *parameter = 0.0;
    if (!point || !table) return RDEBUG_REFUSE(1, "em0156c", "no point or no table");
    if (count < 1) return RDEBUG_REFUSE(1, "em0156c", "%d samples", count);
    if (!VEC3_is_finite(point))
        return RDEBUG_REFUSE(1, "em0156c", "point (%g, %g, %g) not finite", point[0], point[1], point[2]);
    double best = INFINITY, best_t = 0.0;
    for (int i = 0; i < count; ++i) {
        if (!VEC3_is_finite(table[i].point) || !std::isfinite(table[i].parameter))
            return RDEBUG_REFUSE(1, "em0156c", "sample %d not finite", i);
        const double d = VEC3_distance(point, table[i].point);
        if (d < best) best = d, best_t = table[i].parameter;
        if (i == 0) continue;
        // Foot on the leg from sample i-1 to i, its parameter interpolated.
        const double* a = table[i - 1].point;
        const double* b = table[i].point;
        double ab[3], ap[3];
        VEC3_sub(b, a, ab);
        VEC3_sub(point, a, ap);
        const double len2 = VEC3_dot(ab, ab);
        if (!(len2 > 0.0)) continue;
        const double s = VEC3_dot(ap, ab) / len2;
        // Feet at or beyond the ends are skipped because the samples themselves are already
        // candidates.
        if (s <= 0.0 || s >= 1.0) continue;
        double foot[3];
        for (int k = 0; k < 3; ++k) foot[k] = a[k] + s * ab[k];
        const double df = VEC3_distance(point, foot);
        // For samples (0,0,0) at parameter 0 and (10,0,0) at 2, the point (4,3,0) gives s = 0.4,
        // distance 3 and parameter 0.8.
        if (df < best) best = df, best_t = table[i - 1].parameter + s * (table[i].parameter - table[i - 1].parameter);
    }
    *parameter = best_t;
    return 0;
}
