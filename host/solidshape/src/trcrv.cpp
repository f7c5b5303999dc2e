// Curve measures and trimming of curve entities, and the boxes of entities that
// curves are extended towards.
#include "solidshape/trcrv.h"

#include <algorithm>
#include <cmath>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "docutools/bcurve_entities.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

// Null until TRCRV_set_point_reader installs a reader; while it is null, the box function goes
// straight to evaluating the entity as a curve.
TRCRV_point_reader_t g_pointReader = nullptr;

// Samples of a curve for its box: the chords between them stay within a small
// part of the curve's size, so the box is the curve's to that part.
constexpr int kBoxSamples = 256;

}  // namespace

// Answers -1.0 when the tag gives no curve, so a caller must test the sign before using the
// length.
double TRCRV_length(tag_t curve) {
    EVC_scoped_curve e(evcrvu(curve));
    if (!e.curve) return -1.0;
    double range[2];
    evcrvp(e.curve, range);
    return ev_crv_length(e.curve, range, 0.0);
}

// Length is measured from the start of the curve's range, and *parameter is written only when 0 is
// returned. A length outside by no more than the tolerance snaps to the nearer end: with a total
// of 10, 10 plus half the tolerance gives range[1], while 10 plus twice the tolerance is refused.
int TRCRV_parm_at_length(tag_t curve, double length, double* parameter) {
    EVC_scoped_curve e(evcrvu(curve));
    if (!e.curve) return TRCRV_ERR_NO_CURVE;
    double range[2];
    evcrvp(e.curve, range);
    const double total = ev_crv_length(e.curve, range, 0.0);
    const double tolerance = EQ_ask_length_tolerance();
    // The finite test is needed because a NaN would pass both comparisons.
    if (!std::isfinite(length) || length < -tolerance || length > total + tolerance) return TRCRV_ERR_BAD_VALUE;
    if (length <= 0.0) {
        *parameter = range[0];
        return 0;
    }
    if (length >= total) {
        *parameter = range[1];
        return 0;
    }
    double t = 0.0;
    if (ev_cv_par_by_arcl(e.curve, range[0], length, &t) == 1) return TRCRV_ERR_BAD_VALUE;
    *parameter = t;
    return 0;
}

int TRCRV_trim_curves_to_one_parm(tag_t curve, double parameter, bool keep_after) {
    BCURVE_DATA* record = PX_ask_bcurve_of_entity(curve);
    if (!record) return TRCRV_ERR_WRONG_TYPE;
    double range[2];
    BCEV_ask_range(record, range);
    int status = 0;
    if (!std::isfinite(parameter) || parameter < range[0] || parameter > range[1]) {
        status = TRCRV_ERR_BAD_VALUE;
    } else if (keep_after ? parameter > range[0] : parameter < range[1]) {
        const double piece[2] = {keep_after ? parameter : range[0], keep_after ? range[1] : parameter};
        BCURVE_DATA* kept = em0941(record, piece);
        status = kept ? j0990c(curve, kept) : TRCRV_ERR_BAD_VALUE;
        ev0952(kept);
    }
    ev0952(record);
    return status;
}

void TRCRV_set_point_reader(TRCRV_point_reader_t reader) { g_pointReader = reader; }

// The box holds minimum and maximum in turn for x, y and z; use it only when 0 is returned, as a
// failed evaluation leaves it partly gathered.
int TRCRV_get_ent_bound_box(tag_t entity, const double direction[3], double box[6], int* flag) {
    *flag = 0;
    if (!direction || !Orvo::Math::AllFinite(direction, 3)) return TRCRV_ERR_BAD_VALUE;
    double p[3];
    if (g_pointReader && g_pointReader(entity, p)) {
        for (int k = 0; k < 3; ++k) box[2 * k] = box[2 * k + 1] = p[k];
        *flag = 1;
        return 0;
    }
    EVC_scoped_curve e(evcrvu(entity));
    if (!e.curve) return TRCRV_ERR_WRONG_TYPE;
    double range[2];
    evcrvp(e.curve, range);
    // Inverted bounds make the first sample set both sides.
    for (int k = 0; k < 3; ++k) {
        box[2 * k] = HUGE_VAL;
        box[2 * k + 1] = -HUGE_VAL;
    }
    // Inclusive, so 257 points are taken and both ends count.
    for (int i = 0; i <= kBoxSamples; ++i) {
        if (evcrve(e.curve, 0, range[0] + (range[1] - range[0]) * i / kBoxSamples, p) != 0) return TRCRV_ERR_BAD_VALUE;
        for (int k = 0; k < 3; ++k) {
            box[2 * k] = std::min(box[2 * k], p[k]);
            box[2 * k + 1] = std::max(box[2 * k + 1], p[k]);
        }
    }
    return 0;
}
