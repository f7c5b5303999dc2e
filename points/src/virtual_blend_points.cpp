// Points on virtual sharp edges: where a point on another curve corresponds on a
// virtual sharp edge or a solid edge, and the edge of the construction faces
// nearest a point. They read the point-on-curve definition of this family.
#include <cmath>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/virtual_blend_curves.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "points/point_on_curve.h"

namespace Orvo::WireFrame {

namespace {

// The blend family's fixed tolerance for parameters and distances.
constexpr double kParameterTolerance = 1e-10;
// The value of a point in the middle of its curve.
constexpr double kMiddle = 0.5;

}  // namespace

void VirtualBlendEdgeParms::PointFindCharacterPointOnCurve(tag_t point, tag_t curve, double* param,
                                                           Orvo::Math::Point3* position) {
    *param = 0;
    *position = Orvo::Math::Point3{0, 0, 0};
    if (!POINT_is_on_curve(point) || !(CurveIsVirtualBlendCurve(curve) || ES_solid_is_a_edge(curve))) return;
    EVC_scoped_curve target{EVC_initialize(curve)};
    if (!target.curve) return;
    const double s = target.curve->start, e = target.curve->start + target.curve->span;
    const tag_t own = POINT_on_curve_ask_curve(point);
    // The point's place on its own curve as a fraction of that curve's range,
    // whatever option measures it, from the start even when it is measured from
    // the end.
    double u = POINT_ask_curve_u_value(point);
    if (PointOnCurveAskReverseParameter(point)) u = 1 - u;
    if (ES_solid_is_a_edge(own) && ES_solid_ask_tavrid_tag(own) == 0) {
        double at[3], t = s, foot[3];
        ES_ask_coordinates_of_point(point, at);
        EVC_ask_closest_point(target.curve, at, &t, foot);
        *param = std::fabs(t - e) <= std::fabs(t - s) + kParameterTolerance ? e : s;
    } else if (std::fabs(u - kMiddle) > kParameterTolerance) {
        // The end of the point's curve nearer the point's place, and the other,
        // projected onto the curve: the end of the curve towards the first.
        EVC_scoped_curve source{EVC_initialize(own)};
        if (!source.curve) return;
        const double ends[2] = {source.curve->start, source.curve->start + source.curve->span};
        const bool nearStart = std::fabs(u) - kParameterTolerance <= std::fabs(u - 1);
        double p[2];
        for (int i = 0; i < 2; ++i) {
            double at[3], foot[3];
            EVC_evaluate(source.curve, 0, ends[(i == 0) == nearStart ? 0 : 1], at);
            p[i] = s;
            EVC_ask_closest_point(target.curve, at, &p[i], foot);
        }
        *param = p[0] >= p[1] - kParameterTolerance ? e : s;
    } else {
        // In the middle of its curve: the middle of this curve's range.
        *param = s + 0.5 * (e - s);
    }
    double at[3];
    EVC_evaluate(target.curve, 0, *param, at);
    *position = Orvo::Math::Point3{at[0], at[1], at[2]};
    *param = EVC_normalize_parameter(target.curve, *param);
}

tag_t VirtualBlendEdgeParms::VirtualBlendCurveFindEdge(tag_t curve, tag_t point, double* edgeParam,
                                                       double* characterParam) {
    *edgeParam = *characterParam = 0;
    int count = 0;
    tag_t* edges = nullptr;
    VirtualBlendCurveFindEdges(curve, &count, &edges);
    tag_t edge = NULL_TAG;
    if (count > 0) {
        PointFindClosestEdge(point, count, edges, &edge, edgeParam);
        Orvo::Math::Point3 position{};
        PointFindCharacterPointOnCurve(point, edge, characterParam, &position);
    }
    SM_free(edges);
    return edge;
}

}  // namespace Orvo::WireFrame
