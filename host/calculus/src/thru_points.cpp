// Splines through points with end slopes and curvatures, on the general
// interpolation.
#include "calculus/thru_points.h"

#include <vector>

#include "bedrock/debug.h"
#include "calculus/interpolation.h"

namespace {

constexpr int kBadInput = 1;
constexpr int kSlopeDirection = 1;  // slope types
constexpr int kSlopeVector = 2;

// Three parallel lists: entry i puts kinds[i] on points[i] and reads its vector from vectors[3 *
// i] to vectors[3 * i + 2]. Add keeps them in step, so new entries should go through it.
struct Conditions {
    std::vector<int> points, kinds;
    std::vector<double> vectors;
    void Add(int point, int kind, const double* v) {
        points.push_back(point);
        kinds.push_back(kind);
        vectors.insert(vectors.end(), v, v + 3);
    }
};

// Tests both outputs for null because the missing one may be the very reason for the refusal. It
// returns the code it stores, so a caller can report, clear and leave in one statement.
int Refuse(int* status, unsigned int* curve, const char* call, const char* why) {
    RDEBUG_REFUSAL(call, "%s", why);
    if (curve) *curve = 0;
    if (status) *status = kBadInput;
    return kBadInput;
}

// The shared body of the three entry points. A null type array reads as type 0 at both ends, so
// the plain fit passes nulls and sets no end condition. The slope and curvature vectors are
// touched only where the type is above 0.
int Fit(const char* call, const int request[3], const int options[3], const double* points, const double* params,
        const double* slopes, const int* slope_types, const double* curvatures, const int* curvature_types,
        unsigned int* curve, int* status) {
    if (curve) *curve = 0;
    if (!request || !curve || !status) return Refuse(status, curve, call, "no fit request, curve or status");
    const int n = request[2];
    const bool periodic = request[1] == 1;
    Conditions tangents, curvatures_at;
    for (int end = 0; end < 2; ++end) {
        const int point = end == 0 ? 0 : n - 1;
        const int slope = slope_types ? slope_types[end] : 0;
        const int curvature = curvature_types ? curvature_types[end] : 0;
        // Types of 0 or less leave the end free, 1 fixes the direction and 2 the whole vector.
        if (slope > kSlopeVector) return Refuse(status, curve, call, "slope type above 2");
        // A periodic curve closes on itself and has no ends to hold a condition; types of 0 are
        // still accepted.
        if ((slope > 0 || curvature > 0) && periodic)
            return Refuse(status, curve, call, "end conditions on a periodic curve");
        // The vectors of both ends lie in one array of six: the far end (end = 1) reads slopes[3]
        // to slopes[5].
        if (slope > 0)
            tangents.Add(point, slope == kSlopeDirection ? BCRVFIT_TANGENT_DIRECTION : BCRVFIT_TANGENT_VECTOR,
                         slopes + 3 * end);
        if (curvature > 0) curvatures_at.Add(point, BCRVFIT_CURVATURE_VECTOR, curvatures + 3 * end);
    }
    // Both end conditions on one point (a single point) come in point order.
    const int sizes[6] = {request[0],
                          request[1],
                          n,
                          static_cast<int>(tangents.points.size()),
                          static_cast<int>(curvatures_at.points.size()),
                          0};
    // Without conditions data() of the empty lists may be null; the zero counts in sizes say that
    // there is nothing to read.
    return BCRVFIT_interpolate_general(sizes, options, points, params, tangents.points.data(), tangents.kinds.data(),
                                       tangents.vectors.data(), curvatures_at.points.data(), curvatures_at.kinds.data(),
                                       curvatures_at.vectors.data(), nullptr, nullptr, nullptr, curve, status);
}

}  // namespace

int BCRVFIT_thru_pts(const int request[3], const int options[3], const double* points, const double* params,
                     unsigned int* curve, int* status) {
    return Fit(__func__, request, options, points, params, nullptr, nullptr, nullptr, nullptr, curve, status);
}

int BCRVFIT_thru_pts_endslopes(const int request[3], const int options[3], const double* points, const double* params,
                               const double slopes[6], const int slope_types[2], unsigned int* curve, int* status) {
    // Must be tested here: Fit would take null slope types as free ends and drop the slopes
    // without a word.
    if (!slopes || !slope_types) return Refuse(status, curve, __func__, "no slopes or slope types");
    return Fit(__func__, request, options, points, params, slopes, slope_types, nullptr, nullptr, curve, status);
}

int BCRVFIT_thru_pts_endcnstrns(const int request[3], const int options[3], const double* points, const double* params,
                                const double slopes[6], const int slope_types[2], const double curvatures[6],
                                const int curvature_types[2], unsigned int* curve, int* status) {
    if (!slopes || !slope_types || !curvatures || !curvature_types)
        return Refuse(status, curve, __func__, "no slopes, curvatures or their types");
    return Fit(__func__, request, options, points, params, slopes, slope_types, curvatures, curvature_types, curve,
               status);
}
