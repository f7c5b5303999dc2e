// A curve rebuilt at a given degree and segment count.
#include "calculus/rebuild_fix.h"

#include <algorithm>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/fitting.h"

namespace {

// The curve is sampled evenly over its range, fitted by least squares on [0, 1] with its ends
// held, and the knots of the fit are then mapped back to the curve's own range. `status`, which
// must not be null, ends as 0, as 1 for refused arguments or as 2 when evaluation or fit fails.
constexpr int kMaxDegree = 24;
constexpr int kSamplesPerPole = 10;
constexpr int kFewestSamples = 50;

}  // namespace

BCURVE_DATA* bc_rebuild_fix_a_curve(CALC_CURVE_struct_s* curve, int degree, int segments, double, int* status) {
    *status = 1;
    if (!curve || degree < 1 || degree > kMaxDegree || segments < 1)
        return RDEBUG_REFUSE(nullptr, __func__, "no curve, or degree %d, %d segments", degree, segments);
    // With clamped ends, 4 segments of degree 3 need 7 poles: 11 knots, 8 of them at the ends,
    // leave 3 interior breaks.
    const int poles = segments + degree;
    // Those 7 poles get 70 samples; 4 poles would give 40 and are raised to 50.
    const int count = std::max(kFewestSamples, kSamplesPerPole * poles);
    std::vector<double> points(3 * static_cast<std::size_t>(count)), params(count);
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 makes the last parameter exactly 1, so both ends of the curve are
        // sampled.
        params[i] = static_cast<double>(i) / (count - 1);
        if (evcrve(curve, 0, curve->start + curve->span * params[i], &points[3 * i]) != 0) {
            *status = 2;
            return RDEBUG_REFUSE(nullptr, __func__, "curve not evaluated at sample %d", i);
        }
    }
    BCURVE_DATA* fitted = BCEV_approximate_points(count, points.data(), degree + 1, poles, BCEV_PARAM_UNIFORM,
                                                  params.data(), BCEV_FIT_HOLD_ENDS, nullptr, nullptr, nullptr, status);
    if (!fitted) {
        *status = 2;
        return RDEBUG_REFUSE(nullptr, __func__, "least-squares fit of %d poles failed", poles);
    }
    // From [0, 1] onto the curve's own range.
    for (int i = 0; i < fitted->pole_count + fitted->order; ++i)
        fitted->knots[i] = curve->start + curve->span * fitted->knots[i];
    // The knots changed after the record was built, so the cached span returns to the unset value
    // that ev091p gives a new record.
    fitted->span_cache = -1;
    *status = 0;
    return fitted;
}
