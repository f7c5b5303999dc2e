// Segment profiles of boundary curves on wall faces: samples classified by
// their nearest face, breaks between faces bisected on the curve parameter
// (see calculus/seg_prof.h).
#include "calculus/seg_prof.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr const char* kCall = "BSRF_seg_prof_on_faces";
constexpr int kBadInput = 1;
constexpr int kFailed = 2;

// Sampling: turn between samples in degrees, the arc-length step as a
// fraction of the curve, and the most samples taken.
constexpr double kSampleTurn = 5.0;
constexpr double kStepFraction = 1.0 / 64.0;
constexpr int kMaxSamples = 512;
// Faces whose distances differ by less than this fraction of the tolerance
// count as equally near.
constexpr double kTieFraction = 0.01;

// A piece of the curve from `start` on, carried by face `face` (an index into
// the face list).
struct Run {
    double start;
    int face;
};

class Profiler {
public:
    Profiler(CALC_CURVE_struct_s* curve, int face_count, const int* faces, double tolerance, double parameter_step)
        : m_curve(curve), m_faces(faces, faces + face_count), m_tolerance(tolerance), m_tie(kTieFraction * tolerance),
          m_step(parameter_step), m_distances(static_cast<std::size_t>(face_count)),
          m_boxes(static_cast<std::size_t>(face_count)), m_order(static_cast<std::size_t>(face_count)) {
        // a face without a box is never passed over
        for (std::size_t k = 0; k < m_faces.size(); ++k)
            if (TK_TOPOL_find_box(m_faces[k], &m_boxes[k]) != TK_ERROR_no_errors)
                m_boxes[k] = TK_BOX_s{{-1e300, -1e300, -1e300, 1e300, 1e300, 1e300}};
    }

    // Distances (part units) from the curve point at t to every face into
    // m_distances; the index of the nearest. -1 when the curve or a kernel
    // query fails (said through RDEBUG).
    int Measure(double t) {
        double point[3];
        if (evcrve(m_curve, 0, t, point) != 0) return RDEBUG_REFUSE(-1, kCall, "curve not evaluated at %g", t);
        const double f = pxsfac.part_to_kernel;
        const TK_VECTOR_s at = {{point[0] * f, point[1] * f, point[2] * f}};
        // Faces are visited by the distance to their boxes, a lower bound of
        // the distance to the face: a face whose box lies farther than the
        // nearest face found so far (and its tie) is passed over with that
        // bound as its distance, which keeps every comparison below right.
        for (std::size_t k = 0; k < m_faces.size(); ++k) {
            double gap2 = 0.0;
            for (int x = 0; x < 3; ++x) {
                const double below = m_boxes[k].coord[x] - at.coord[x], above = at.coord[x] - m_boxes[k].coord[x + 3];
                const double g = std::max({below, above, 0.0});
                gap2 += g * g;
            }
            m_distances[k] = std::sqrt(gap2) / f;
            m_order[k] = k;
        }
        std::sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) { return m_distances[a] < m_distances[b]; });
        int nearest = -1;
        for (const std::size_t k : m_order) {
            if (nearest >= 0 && m_distances[k] > m_distances[static_cast<std::size_t>(nearest)] + m_tie) continue;
            int result = 0;
            TK_range_1_r_s range;
            if (TK_TOPOL_range_vector(m_faces[k], &at, nullptr, &result, &range) != TK_ERROR_no_errors ||
                result != TK_range_found)
                return RDEBUG_REFUSE(-1, kCall, "no distance from the curve at %g to face %d", t, m_faces[k]);
            m_distances[k] = range.distance / f;
            if (nearest < 0 || m_distances[k] < m_distances[static_cast<std::size_t>(nearest)])
                nearest = static_cast<int>(k);
        }
        return nearest;
    }

    // The face of the sample at t, the previous sample's face kept while it
    // ties with the nearest. kFailed (negated) off the wall or on failure.
    int Classify(double t, int previous) {
        const int nearest = Measure(t);
        if (nearest < 0) return -kFailed;
        const double d = Distance(nearest);
        if (d > m_tolerance) return RDEBUG_REFUSE(-kFailed, kCall, "curve at %g lies %g from every face", t, d);
        return previous >= 0 && Distance(previous) <= d + m_tie ? previous : nearest;
    }

    // The breaks between lo (face a) and hi (face b), appended to `runs` in
    // ascending order. 0 or kFailed.
    int Refine(double lo, int a, double hi, int b, std::vector<Run>& runs) {
        while (hi - lo > m_step) {
            const double mid = 0.5 * (lo + hi);
            const int nearest = Measure(mid);
            if (nearest < 0) return kFailed;
            const double d = Distance(nearest);
            if (d > m_tolerance)
                return RDEBUG_REFUSE(kFailed, kCall, "curve at %g between faces %d and %d lies %g from every face", mid,
                                     m_faces[a], m_faces[b], d);
            const double da = Distance(a), db = Distance(b);
            if (nearest != a && nearest != b && d + m_tie < std::min(da, db)) {
                // A third face between: the break from a to it, then on to b.
                if (int status = Refine(lo, a, mid, nearest, runs)) return status;
                lo = mid;
                a = nearest;
            } else if (da <= db) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        runs.push_back({0.5 * (lo + hi), b});
        return 0;
    }

    int Face(int index) const { return m_faces[static_cast<std::size_t>(index)]; }

private:
    double Distance(int index) const { return m_distances[static_cast<std::size_t>(index)]; }

    CALC_CURVE_struct_s* m_curve;
    std::vector<int> m_faces;
    double m_tolerance, m_tie, m_step;
    std::vector<double> m_distances;
    std::vector<TK_BOX_s> m_boxes;     // kernel units
    std::vector<std::size_t> m_order;  // faces by their boxes' distance
};

// Sample parameters of the curve (its own parameters, ascending); empty when
// the sampling fails.
std::vector<double> Samples(CALC_CURVE_struct_s* curve, const double range[2], double tolerance) {
    const double length = ev_crv_length(curve, range, 0.0);
    const double limits[3] = {tolerance, kSampleTurn, length > 0.0 ? kStepFraction * length : 0.0};
    int count = kMaxSamples;
    double* params = nullptr;
    std::vector<double> out;
    if (em0152_with_chord_angle_arclen_num(curve, limits, &count, &params) == 0 && count >= 2)
        for (int i = 0; i < count; ++i) out.push_back(range[0] + params[i] * (range[1] - range[0]));
    SM_free(params);
    return out;
}

}  // namespace

int BSRF_seg_prof_on_faces(CALC_CURVE_struct_s* curve, int face_count, const int* faces, double tolerance,
                           int /*version*/, BSRF_seg_prof_t** profile) {
    if (profile) *profile = nullptr;
    if (!curve || !faces || !profile || face_count < 1 || !std::isfinite(tolerance) || !(tolerance > 0.0))
        return RDEBUG_REFUSE(kBadInput, kCall, "%d faces, tolerance %g, or a curve, face list or output null",
                             face_count, tolerance);
    double range[2];
    evcrvp(curve, range);
    if (!std::isfinite(range[0]) || !std::isfinite(range[1]) || !(range[1] > range[0]))
        return RDEBUG_REFUSE(kBadInput, kCall, "curve range [%g, %g] empty or not finite", range[0], range[1]);
    const std::vector<double> samples = Samples(curve, range, tolerance);
    if (samples.empty()) return RDEBUG_REFUSE(kFailed, kCall, "curve not sampled");

    const double step = EQ_ask_number_tolerance() * std::max(1.0, range[1] - range[0]);
    Profiler profiler(curve, face_count, faces, tolerance, step);
    std::vector<Run> runs;
    int face = -1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int next = profiler.Classify(samples[i], face);
        if (next < 0) return -next;
        if (face < 0)
            runs.push_back({range[0], next});
        else if (next != face)
            if (int status = profiler.Refine(samples[i - 1], face, samples[i], next, runs)) return status;
        face = next;
    }

    auto* made = static_cast<BSRF_seg_prof_t*>(SM_calloc(1, sizeof(BSRF_seg_prof_t)));
    made->segments = static_cast<BSRF_seg_data_t*>(SM_calloc(runs.size(), sizeof(BSRF_seg_data_t)));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        BSRF_seg_data_t& s = made->segments[k];
        s.range[0] = runs[k].start;
        s.range[1] = k + 1 < runs.size() ? runs[k + 1].start : range[1];
        s.surface = EVS_create_face_surface(profiler.Face(runs[k].face));
        made->count = static_cast<int>(k + 1);
        if (!s.surface) {
            BSRF_seg_prof_free_data(made);
            return RDEBUG_REFUSE(kFailed, kCall, "face %d has no surface", profiler.Face(runs[k].face));
        }
    }
    *profile = made;
    return 0;
}

void BSRF_seg_prof_free_data(BSRF_seg_prof_t* profile) {
    if (!profile) return;
    for (int k = 0; profile->segments && k < profile->count; ++k) evsrff(profile->segments[k].surface);
    SM_free(profile->segments);
    SM_free(profile);
}
