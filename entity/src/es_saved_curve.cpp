// The saved-curve record: a curve entity loaded through its evaluator, points along
// it and its plane.
#include "core/es_saved_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "calculus/bezier_pieces.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vec.h"

namespace {

// Points along a curve that is no B-spline, ends included, to test its plane.
constexpr int kPlaneSamples = 65;

// Largest distance of the points from the plane through `point` with unit `normal`.
double PlaneDeviation(const double* points, int count, const double normal[3], const double point[3]) {
    double worst = 0.0;
    for (int i = 0; i < count; ++i) {
        const double d[3] = {points[3 * i] - point[0], points[3 * i + 1] - point[1], points[3 * i + 2] - point[2]};
        worst = std::max(worst, std::fabs(VEC3_dot(d, normal)));
    }
    return worst;
}

}  // namespace

int e7009(tag_t curve, ES_saved_curve_s* record) {
    ES_free_saved_curve(record);
    CALC_CURVE_struct_s* evaluator = EVC_initialize(curve);
    if (evaluator == nullptr) return 1;
    record->curve = curve;
    record->evaluator = evaluator;
    EVC_ask_curve_limits(evaluator, record->range);
    return 0;
}

void e7000(const ES_saved_curve_s* record, double parameter, double point[3]) {
    if (record->evaluator == nullptr)
        ERROR_internal(__FILE__, __LINE__, "No curve is loaded in the saved-curve record");
    e0900(record->evaluator, parameter, point);
}

void em51(const ES_saved_curve_s* record, int* status, double normal[3]) {
    *status = ES_CURVE_NOT_EVALUABLE;
    if (record->evaluator == nullptr) return;
    double planeNormal[3], planePoint[3];
    if (CRV_PROPS_calc_plane_of_curve(record->evaluator, planeNormal, planePoint) != 0) return;
    if (EVC_ask_curve_type(record->evaluator) == EVC_line) {  // a straight line lies in many planes
        *status = ES_CURVE_STRAIGHT;
        return;
    }
    // The poles of a B-spline bound it (convex hull): when they lie in the plane, so
    // does the curve. Other curves are sampled.
    std::vector<double> points;
    if (const BCURVE_DATA* bcurve = EVC_ask_bcurve_data(record->evaluator)) {
        for (int i = 0; i < bcurve->pole_count; ++i) {
            const double* q = bcurve->poles + 4 * i;
            for (int k = 0; k < 3; ++k) points.push_back(q[k] / q[3]);
        }
    } else {
        for (int i = 0; i < kPlaneSamples; ++i) {
            double p[3];
            e7000(record, static_cast<double>(i) / (kPlaneSamples - 1), p);
            points.insert(points.end(), p, p + 3);
        }
    }
    const int count = static_cast<int>(points.size() / 3);
    if (PlaneDeviation(points.data(), count, planeNormal, planePoint) > EQ_ask_length_tolerance()) {
        *status = ES_CURVE_NOT_PLANAR;
        return;
    }
    *status = ES_CURVE_PLANAR;
    for (int k = 0; k < 3; ++k) normal[k] = planeNormal[k];
}

void ES_free_saved_curve(ES_saved_curve_s* record) {
    if (record->evaluator) EVC_free(record->evaluator);
    *record = ES_saved_curve_s{};
}
