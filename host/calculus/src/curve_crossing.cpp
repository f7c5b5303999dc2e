// The nearer end of a curve and the crossing of two curves nearest a parameter.
#include "calculus/curve_crossing.h"

#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/curve_feet.h"
#include "calculus/intersect.h"

namespace {

// Most meetings of two curves em0151 chooses among: far more than two curves
// of the library's degrees cross at (two cubic B-curves of a hundred spans
// each cross at most some thousands of times).
constexpr int kMostMeetings = 4096;

}  // namespace

int em33(CALC_CURVE_struct_s* curve, const double point[3], double* t, int* end) {
    if (!t || !end) return RDEBUG_REFUSE(1, __func__, "no outputs");
    double parameter = 0.0;
    int nearer = 0;
    // em17 says why it refused.
    if (em17(curve, point, &parameter, &nearer) != 0) return 1;
    *t = parameter;
    *end = nearer == 1 ? EM33_END : EM33_START;
    return 0;
}

int em0151(CALC_CURVE_struct_s* a, CALC_CURVE_struct_s* b, double from, double point[3], double t[2]) {
    if (!a || !b || !point || !t || !std::isfinite(from))
        return RDEBUG_REFUSE(EM0151_FAILED, __func__, "no curve or output, or start parameter %g not finite", from);
    std::vector<double> ta(kMostMeetings), tb(kMostMeetings), points(3 * kMostMeetings);
    const int count = EVC_intersect_curves(a, b, kMostMeetings, ta.data(), tb.data(), points.data());
    if (count < 0) return RDEBUG_REFUSE(EM0151_FAILED, __func__, "the curves' intersection refused them");
    if (count == 0) return EM0151_NONE;
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (std::fabs(ta[i] - from) < std::fabs(ta[best] - from)) best = i;
    for (int c = 0; c < 3; ++c) point[c] = points[3 * best + c];
    t[0] = ta[best];
    t[1] = tb[best];
    return EM0151_FOUND;
}
