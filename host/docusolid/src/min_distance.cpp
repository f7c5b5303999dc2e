// Minimum-distance records of two curve entities.
#include "docusolid/min_distance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/intersect.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Most meetings recorded: far beyond the crossings of the curves a user picks.
constexpr int kMostMeetings = 4096;
// Normalised parameters on the first curve closer than this are one place: the
// closest approach found again at a meeting already recorded.
constexpr double kSamePlace = 1e-6;

double Normalised(const CALC_CURVE_struct_s* curve, double t) {
    double range[2];
    evcrvp(curve, range);
    const double span = range[1] - range[0];
    return span > 0.0 ? (t - range[0]) / span : 0.0;
}

}  // namespace

int MIN_object_object(tag_t first, tag_t second, double tolerance, int* count, MIN_record_s** records) {
    if (!count || !records || !(tolerance >= 0.0) || !std::isfinite(tolerance))
        return RDEBUG_REFUSE(1, __func__, "no outputs, or tolerance %g", tolerance);
    *count = 0;
    *records = nullptr;
    EVC_scoped_curve a(evcrvu(first)), b(evcrvu(second));
    if (!a.curve || !b.curve) return RDEBUG_REFUSE(1, __func__, "tag %u or %u has no curve", first, second);
    std::vector<double> ta(kMostMeetings), tb(kMostMeetings), points(3 * kMostMeetings);
    const int meetings = EVC_intersect_curves(a.curve, b.curve, kMostMeetings, ta.data(), tb.data(), points.data());
    if (meetings < 0) return 1;  // the intersection says why
    std::vector<MIN_record_s> found;
    for (int i = 0; i < meetings; ++i) {
        MIN_record_s r{};
        double pb[3];
        if (evcrve(a.curve, 0, ta[i], r.point) != 0 || evcrve(b.curve, 0, tb[i], pb) != 0) continue;
        r.distance = Orvo::Math::Distance(r.point, pb);
        if (r.distance > tolerance) continue;
        r.parameters[0] = Normalised(a.curve, ta[i]);
        r.parameters[1] = Normalised(b.curve, tb[i]);
        found.push_back(r);
    }
    // The closest approach, when the curves come near without meeting.
    double t[2], gap = 0.0;
    if (em0155b(a.curve, b.curve, t, &gap) == 0 && gap <= tolerance) {
        MIN_record_s r{};
        const double u = Normalised(a.curve, t[0]);
        const bool known = std::any_of(found.begin(), found.end(), [&](const MIN_record_s& m) {
            return std::fabs(m.parameters[0] - u) <= kSamePlace;
        });
        if (!known && evcrve(a.curve, 0, t[0], r.point) == 0) {
            r.distance = gap;
            r.parameters[0] = u;
            r.parameters[1] = Normalised(b.curve, t[1]);
            found.push_back(r);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const MIN_record_s& x, const MIN_record_s& y) { return x.parameters[0] < y.parameters[0]; });
    *records = static_cast<MIN_record_s*>(SM_alloc(std::max<std::size_t>(1, found.size()) * sizeof(MIN_record_s)));
    std::copy(found.begin(), found.end(), *records);
    *count = static_cast<int>(found.size());
    return 0;
}

void MIN_free_records(MIN_record_s* records) { SM_free(records); }
