// The curves and the measures of the continuity drag tests: a cubic and a
// quintic B-curve, the local geometry at a parameter (position, tangent
// direction, curvature vector, curvature derivative along the arc) measured
// on a curve, the gap of two vectors and the tolerance of a kept order, a
// curve's pole, and a drag of an end pole run on a curve.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>
#include <utility>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "show/datum_view.h"
#include "show/view_clipping.h"
#include "show/work_view.h"
#include "solidops/edit_data.h"
#include "splines/ModlUtils_ContinuityEvaluator.h"
#include "testsupport/records.h"

namespace continuitydragfixture {

using namespace Orvo;
using ModlUtils::ContinuityEvaluator;
using ModlUtils::ContinuityEvaluatorFactory;
using Orvo::Math::Point3;

// An open cubic and an open quintic in space on non-uniform clamped knots.
inline testsupport::Curve Cubic() {
    return testsupport::Curve(testsupport::MakePolynomialCurve(
        4, {0, 0, 0, 0, 0.7, 1.5, 2.0, 3.2, 3.2, 3.2, 3.2},
        {{0, 0, 0}, {1, 0.8, 0.2}, {2.2, 1.1, -0.3}, {3, 0.2, 0.5}, {4.1, -0.6, 0.1}, {5, 0.4, 0.9}, {6.3, 1.2, 0.4}}));
}
inline testsupport::Curve Quintic() {
    return testsupport::Curve(
        testsupport::MakePolynomialCurve(6, {0, 0, 0, 0, 0, 0, 0.6, 1.1, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0},
                                         {{0, 0, 0},
                                          {0.8, 0.5, 0.1},
                                          {1.9, 0.9, -0.2},
                                          {2.7, 0.4, 0.6},
                                          {3.5, -0.5, 0.3},
                                          {4.6, 0.1, 0.8},
                                          {5.4, 0.9, 0.2},
                                          {6.5, 0.3, -0.4}}));
}

// What the curve shows at a parameter: position, unit tangent, curvature
// vector and the derivative of the curvature along the arc.
struct Local {
    Math::Vector3 position, tangent, curvature;
    double curvature_rate;
};

// From the position and the first three derivatives, three doubles each.
inline Local LocalOf(const double d[12]) {
    const double *d1 = d + 3, *d2 = d + 6, *d3 = d + 9;
    const double speed = Math::Norm(d1);
    double b[3], b3[3];
    Math::Cross(d1, d2, b);
    Math::Cross(d1, d3, b3);
    Local l;
    l.position = {d[0], d[1], d[2]};
    l.tangent = {d1[0] / speed, d1[1] / speed, d1[2] / speed};
    const double along = Math::Dot(d2, d1) / speed;
    l.curvature = {(d2[0] - along * l.tangent.x) / (speed * speed), (d2[1] - along * l.tangent.y) / (speed * speed),
                   (d2[2] - along * l.tangent.z) / (speed * speed)};
    const double cross = Math::Norm(b);
    const double rate = Math::Dot(b, b3) / cross / std::pow(speed, 3) -
                        3.0 * cross * Math::Dot(d1, d2) / std::pow(speed, 5);
    l.curvature_rate = rate / speed;
    return l;
}

inline Local Measure(BCURVE_DATA* curve, double t) {
    double d[12];
    EXPECT_EQ(BCEV_evaluate(curve, t, 3, d), 0);
    return LocalOf(d);
}

inline double Gap(const Math::Vector3& a, const Math::Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

inline Point3 PoleOf(const BCURVE_DATA* c, int i) { return {c->poles[4 * i], c->poles[4 * i + 1], c->poles[4 * i + 2]}; }


// One drag: the evaluator set up on the data object of the curve, pole i
// dragged towards `target` (or q0 by `vector`); the moved poles are written
// into the curve.
inline void RunDrag(BCURVE_DATA* curve, int edge, int pole, bool g1, bool g2, bool g3, const double target[3],
             const double vector[3], bool moved[4]) {
    ModlCurve::BCurveData* data = ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(curve);
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBCurveData(data);
    e->SetEdgeIndex(edge);
    e->SetContinuity(true, g1, g2, g3);
    e->InitializeMovePoleCoefficients(nullptr, curve);
    e->SetupCurveG1G2G3BeginDragData(pole, curve);
    e->SetProjectedPoleDragPosition(target);
    if (vector) e->SetPoleDragVector(vector);
    double poles[12];
    e->ComputeCurveG1G2G3Poles(pole, 0.0, curve, moved, poles);
    int index[4];
    e->GetQuadruplePoleIndex(index);
    for (int j = 0; j < 4; ++j) {
        if (!moved[j]) continue;
        for (int c = 0; c < 3; ++c) curve->poles[4 * index[j] + c] = poles[3 * j + c];
    }
    curve->span_cache = -1;
    OM_delete_object(e);
    OM_delete_object(data);
}

inline constexpr double kKept = 1e-9;

}  // namespace continuitydragfixture
