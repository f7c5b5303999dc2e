// Turning an existing curve into a fixed-length spline.
#include <cstdio>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "calculus/records.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "legacy/fixed_length_editing.h"
#include "legacy/fixed_length_spline.h"
#include "numera/bcdf.h"
#include "piping/route_settings.h"
#include "scalars/scalar.h"

namespace {

constexpr int kThroughPoints = 0;
constexpr int kByPoles = 1;
constexpr int kLengthDimensionality = 1;
constexpr int kStatusNoCurve = 1, kStatusUnlocked = 2, kStatusTooFewPoints = -1;

struct CurveFree {
    void operator()(CALC_CURVE_struct_s* curve) const { evcrvf(curve); }
};
struct RecordFree {
    void operator()(BCURVE_DATA* record) const { ev0952(record); }
};
struct DfFree {
    void operator()(BCDF_s* data) const { BCDF_free_structure(data); }
};

double CurveLength(tag_t curve) {
    std::unique_ptr<CALC_CURVE_struct_s, CurveFree> handle(evcrvu(curve));
    if (!handle) return -1.0;
    double range[2];
    evcrvp(handle.get(), range);
    return ev_crv_length(handle.get(), range, 0.0);
}

// Creates the spline through new points at the coordinates, locked to the
// curve's length when it can be met; NULL_TAG when it cannot be built.
tag_t CreateAlong(const std::vector<double>& coordinates, int method, int degree, double curveLength,
                  SO_update_option_t option, int* status) {
    const int n = static_cast<int>(coordinates.size() / 3);
    std::vector<tag_t> points(n), none(n, NULL_TAG);
    for (int i = 0; i < n; ++i) ES_create_point_condemned(&coordinates[3 * i], &points[i]);
    BCURVE_fixed_length_data_s d{};
    d.method = method;
    d.degree = degree;
    d.num_points = n;
    d.points = points.data();
    d.ext_dirs = d.fwd_ext_mags = d.back_ext_mags = none.data();
    const double t = ROUTE_ask_length_tolerance();
    const double minimum = BCURVE_find_min_fixed_len_spline_len(method, n, points.data(), nullptr, nullptr, nullptr);
    // Whatever an earlier attempt reported, this one's outcome stands.
    *status = 0;
    if (curveLength > minimum - t) {
        char text[64];
        std::snprintf(text, sizeof text, "%lf", curveLength);
        const tag_t part = CONTEXT_ask_work_part();
        d.length_locked = true;
        d.length = SCALAR_create_exp(part, SO_update_within_modeling, EXP_create_system_exp_tag(part, text),
                                     kLengthDimensionality);
    } else {
        *status = kStatusUnlocked;
    }
    d.slack_dir = ROUTE_ask_prefs_down_dir();
    d.slack_method = 0;
    try {
        return BCURVE_create_fixed_length(option, &d);
    } catch (const Orvo::Error::Severe&) {
        RDEBUG_REFUSAL("BCURVE_create_fixed_length_from_crv", "the spline along the curve cannot be built");
        return NULL_TAG;
    }
}

tag_t ThroughDefiningPoints(tag_t spline, double length, SO_update_option_t option, int* status) {
    std::unique_ptr<BCDF_s, DfFree> df(BC_read_df_data(spline));
    if (!df) {
        std::unique_ptr<CALC_CURVE_struct_s, CurveFree> handle(evcrvu(spline));
        if (handle) df.reset(BCEV_create_df(handle.get()));
    }
    if (!df) return NULL_TAG;
    const int n = BCDF_return_num_of_points(df.get()), order = BCDF_return_order(df.get());
    if (n < order) {
        *status = kStatusTooFewPoints;
        return NULL_TAG;
    }
    std::vector<double> coordinates(3 * n);
    for (int i = 0; i < n; ++i) BCDF_copy_single_3d_point(df.get(), i, &coordinates[3 * i]);
    return CreateAlong(coordinates, kThroughPoints, order - 1, length, option, status);
}

tag_t ByPoles(tag_t spline, double length, SO_update_option_t option, int* status) {
    std::unique_ptr<BCURVE_DATA, RecordFree> record(PX_ask_bcurve_of_entity(spline));
    if (!record) return NULL_TAG;
    const double t = ROUTE_ask_length_tolerance();
    const int n = record->closure == 1 ? record->pole_count - (record->order - 1) : record->pole_count;
    std::vector<double> coordinates;
    for (int i = 0; i < n; ++i) {
        const double* h = record->poles + 4 * i;
        const double w = h[3] > t ? h[3] : 1.0;
        coordinates.insert(coordinates.end(), {h[0] / w, h[1] / w, h[2] / w});
    }
    return CreateAlong(coordinates, kByPoles, record->order - 1, length, option, status);
}

}  // namespace

tag_t BCURVE_create_fixed_length_from_crv(tag_t curve, int method, SO_update_option_t option, int* status) {
    *status = 0;
    const double length = curve != NULL_TAG ? CurveLength(curve) : -1.0;
    if (length < 0.0) {
        *status = kStatusNoCurve;
        return NULL_TAG;
    }
    // A curve that is no B-curve is taken as a temporary B-curve of its
    // evaluator, deleted at the end.
    tag_t spline = curve;
    if (!PX_is_bcurve_entity(curve)) {
        std::unique_ptr<CALC_CURVE_struct_s, CurveFree> handle(evcrvu(curve));
        int failed = 0;
        std::unique_ptr<BCURVE_DATA, RecordFree> record(handle ? em0960(handle.get(), 1, &failed) : nullptr);
        if (!record || k0990c(record.get(), &spline) != 0) {
            *status = kStatusNoCurve;
            return NULL_TAG;
        }
    }
    tag_t made = method == kThroughPoints ? ThroughDefiningPoints(spline, length, option, status) : NULL_TAG;
    if (made == NULL_TAG) made = ByPoles(spline, length, option, status);
    if (made == NULL_TAG) *status = kStatusNoCurve;
    if (spline != curve) {
        UPDATE_log_entity_to_delete(spline);
        UPDATE_do_delete_no_update();
    }
    return made;
}
