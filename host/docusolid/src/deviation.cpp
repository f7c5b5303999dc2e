// Equal arc-length sampling of curve entities.
#include "docusolid/deviation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"

namespace {

// A length within this fraction of a step of the next whole step counts as that
// step, so that a spacing of length / k gives k + 1 samples, the end included,
// despite rounding.
constexpr double kStepSlack = 1e-9;
// A run makes at most this many samples: a spacing far below the curve's length
// is refused rather than allowed to exhaust memory.
constexpr double kMaxSamples = 1e6;

constexpr const char* kCall = "DEV_curve_sample_uniform_with_length_tag";

}  // namespace

int DEV_curve_sample_uniform_with_length_tag(tag_t curve, const double range[2], double spacing, double** points,
                                             double** parameters, int* count) {
    if (!range || !points || !parameters || !count) return RDEBUG_REFUSE(1, kCall, "missing range or outputs");
    if (!std::isfinite(range[0]) || !std::isfinite(range[1]) || !std::isfinite(spacing) || !(spacing > 0.0))
        return RDEBUG_REFUSE(1, kCall, "range or spacing is not finite, or the spacing is not above 0");
    EVC_scoped_curve evaluator(evcrvu_p(curve));
    if (!evaluator.curve) return RDEBUG_REFUSE(1, kCall, "no evaluator of the curve");
    const double length = ev_crv_length(evaluator.curve, range, 0.0);
    if (!(length >= 0.0) || !std::isfinite(length)) return RDEBUG_REFUSE(2, kCall, "the curve cannot be measured");
    if (!(length > 0.0)) return RDEBUG_REFUSE(1, kCall, "the range has no length");
    const double steps = std::floor(length / spacing + kStepSlack);
    if (steps + 1.0 > kMaxSamples)
        return RDEBUG_REFUSE(1, kCall, "the spacing asks for more samples than a run may make");
    const int n = static_cast<int>(steps) + 1;
    std::vector<double> xyz(static_cast<std::size_t>(3 * n)), t(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        double at = range[0];
        const double s = std::min(k * spacing, length);
        if (k > 0 && ev_cv_par_by_arcl(evaluator.curve, range[0], s, &at) == 1)
            return RDEBUG_REFUSE(2, kCall, "no parameter at an arc length");
        if (evcrve(evaluator.curve, 0, at, &xyz[static_cast<std::size_t>(3 * k)]) != 0)
            return RDEBUG_REFUSE(2, kCall, "the curve cannot be evaluated");
        t[static_cast<std::size_t>(k)] = at;
    }
    *points = static_cast<double*>(SM_alloc_persistent(xyz.size() * sizeof(double)));
    *parameters = static_cast<double*>(SM_alloc_persistent(t.size() * sizeof(double)));
    std::copy(xyz.begin(), xyz.end(), *points);
    std::copy(t.begin(), t.end(), *parameters);
    *count = n;
    return 0;
}
