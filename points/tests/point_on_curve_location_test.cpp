// Where points on curves lie: the four location options on lines, arcs and
// kernel B-spline edges against a polyline, points on kernel edges kept
// through save and load, reversal, the fixed-point shift of closed edges, the
// failures of creation, evaluation and values out of range, and the
// conversions between options.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_memory.h"
#include "bedrock/om_undo.h"
#include "calculus/evaluator.h"
#include "core/es_csys.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "curves/smart_composite.h"
#include "docu/docunav.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/csystem.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/fixpnt.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/bcurve.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "testsupport/splines.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"
#include "xforms/xform.h"
#include "point_on_curve_fixture.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::CurvePointAt;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::RaisedText;

namespace {

using namespace pointsoncurvesfixture;

// Arc length from the start to u by a fine polyline: a reference independent of
// the library's arc-length search.
double PolylineLength(tag_t curve, double u) {
    const int n = 20000;
    double length = 0.0;
    Math::Point3 prev = CurvePointAt(curve, 0.0);
    for (int i = 1; i <= n; ++i) {
        Math::Point3 p = CurvePointAt(curve, u * i / n);
        length += std::hypot(p.x - prev.x, p.y - prev.y, p.z - prev.z);
        prev = p;
    }
    return length;
}

// The point at a fraction of the arc length from the start, by the same kind of
// fine polyline: cumulative chord lengths at equal parameter steps, the parameter
// interpolated within the step that holds the length.
Math::Point3 PolylinePointAtLengthFraction(tag_t curve, double fraction) {
    const int n = 20000;
    std::vector<double> cumulative(n + 1, 0.0);
    Math::Point3 prev = CurvePointAt(curve, 0.0);
    for (int i = 1; i <= n; ++i) {
        Math::Point3 p = CurvePointAt(curve, static_cast<double>(i) / n);
        cumulative[i] = cumulative[i - 1] + std::hypot(p.x - prev.x, p.y - prev.y, p.z - prev.z);
        prev = p;
    }
    const double target = fraction * cumulative[n];
    int i = 1;
    while (i < n && cumulative[i] < target) ++i;
    const double step = cumulative[i] - cumulative[i - 1];
    const double within = step > 0.0 ? (target - cumulative[i - 1]) / step : 0.0;
    return CurvePointAt(curve, (i - 1 + within) / n);
}

}  // namespace

TEST_F(PointsOnCurves, LocationOptionsOnALine) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    struct Case {
        int option;
        double value, x;
    };
    const Case cases[] = {{0, 0.3, 3}, {1, 50, 5}, {2, 2.5, 2.5}, {3, 0, 0}, {3, 100, 10}, {3, 30, 3}};
    for (const Case& c : cases) {
        tag_t p = OnCurvePoint(line, c.value, c.option);
        EXPECT_NEAR(PositionOf(p).x, c.x, 1e-9) << c.option << " " << c.value;
        EXPECT_FALSE(RM_ask_condemned_state(p));
        EXPECT_EQ(POINT_ask_location_option(p), c.option);
    }
    // The ends of the arc-length percentage are exact.
    EXPECT_EQ(PositionOf(OnCurvePoint(line, 100, 3)).x, 10.0);
    EXPECT_EQ(POINT_on_curve_ask_curve(OnCurvePoint(line, 0.5, 0)), line);
}

// On an arc whose parameters are angles from 1 radian: half its arc length, as
// a length or as a percentage, is the angle 1 + pi / 4 (the arc-length search's
// answer read as a normalised parameter).
TEST_F(PointsOnCurves, ArcLengthOptionsOnAnArcOfAngles) {
    const tag_t arc = Arc(1.0);
    const double angle = 1.0 + kPi / 4;
    for (const auto& [value, option] : {std::pair{50.0, 3}, std::pair{kPi / 2, 2}}) {
        SCOPED_TRACE(option);
        const Math::Point3 at = PositionOf(OnCurvePoint(arc, value, option));
        EXPECT_NEAR(at.x, 1 + 2 * std::cos(angle), 1e-9);
        EXPECT_NEAR(at.y, 1 + 2 * std::sin(angle), 1e-9);
    }
}

TEST_F(PointsOnCurves, ArcLengthOnAKernelBSplineEdgeAgreesWithAPolyline) {
    tag_t edge = BSplineEdge(100.0);
    ASSERT_TRUE(ES_solid_is_a_edge(edge));
    tag_t p = OnCurvePoint(edge, 30, 3);
    double u = POINT_ask_curve_u_value(p);
    EXPECT_NEAR(PolylineLength(edge, u) / PolylineLength(edge, 1.0), 0.30, 1e-6);
    Math::Point3 expected = CurvePointAt(edge, u);
    ExpectNear3(PositionOf(p).data(), expected.x, expected.y, expected.z, 1e-9);

    double length = PolylineLength(edge, 1.0);
    tag_t q = OnCurvePoint(edge, 0.3 * length, 2);
    ExpectNear3(PositionOf(q).data(), expected.x, expected.y, expected.z, 1e-4);
}

// Points on kernel edges survive the part's save and load: the kernel bodies come
// back with the part, each point's edge entity is linked to the edge at the same
// place of the body made again (the third edge of a B-spline sheet, the top circle
// of a cylinder), the points stand where they stood, and they follow their edges
// when the kernel rebuilds the bodies afterwards. In both kinds of part units.
TEST_F(PointsOnCurves, PointsOnKernelEdgesKeepTheirEdgesThroughSaveAndLoad) {
    for (int units : {PART_UNITS_MM, PART_UNITS_INCHES}) {
        SCOPED_TRACE(units);
        testsupport::ScratchPart own("points_on_edges.prt", units);
        CONTEXT_set_root_part_quiet(own.Tag());
        const int sheet = testsupport::BSplineSheet(0.1);
        const int cylinder = testsupport::TurnedCylinder(0.02, 0.05, 0.3);
        bodies.insert(bodies.end(), {sheet, cylinder});
        PX_create_body_entities(own.Tag(), sheet);
        PX_create_body_entities(own.Tag(), cylinder);
        const tag_t third = pxlook(testsupport::EdgesOf(sheet)[2]);
        const tag_t circle = pxlook(testsupport::TopCircleOf(cylinder));
        FIXPNT_update_parameter_shift(circle);
        auto onCurve = [&](tag_t curve) {
            tag_t scalar = SCALAR_create_double(own.Tag(), SO_update_within_modeling, 30.0, 0);
            return POINT_create_on_curve(own.Tag(), SO_update_within_modeling, curve, scalar,
                                         POINT_on_curve_percent_arc_length, false);
        };
        const Math::Point3 onThird = PositionOf(onCurve(third)), onCircle = PositionOf(onCurve(circle));

        PART_save(own.Tag(), nullptr);
        PART_close(own.Tag());
        const tag_t loaded = PART_open(own.Path().c_str());
        own.Reopened(loaded);
        CONTEXT_set_work_part(loaded);
        CONTEXT_set_root_part_quiet(loaded);
        std::vector<tag_t> points;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(loaded, 2, &state);
        while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
            if (POINT_is_on_curve(t)) points.push_back(t);
        ASSERT_EQ(points.size(), 2u);
        const tag_t edge = POINT_on_curve_ask_curve(points[0]), ring = POINT_on_curve_ask_curve(points[1]);
        int newSheet = 0, newCylinder = 0;
        ASSERT_EQ(TK_TOPOL_ask_body(PX_ask_ptag_of_zw_eid(edge), &newSheet), TK_ERROR_no_errors);
        ASSERT_EQ(TK_TOPOL_ask_body(PX_ask_ptag_of_zw_eid(ring), &newCylinder), TK_ERROR_no_errors);
        bodies.insert(bodies.end(), {newSheet, newCylinder});
        EXPECT_NE(newSheet, sheet);
        EXPECT_EQ(PX_ask_ptag_of_zw_eid(edge), testsupport::EdgesOf(newSheet)[2]);
        EXPECT_EQ(PX_ask_ptag_of_zw_eid(ring), testsupport::TopCircleOf(newCylinder));
        ExpectNear3(PositionOf(points[0]).data(), onThird.x, onThird.y, onThird.z, 0);
        ExpectNear3(PositionOf(points[1]).data(), onCircle.x, onCircle.y, onCircle.z, 0);

        // Rebuilt smaller (the circle's start turned as well), the points follow.
        const int smaller = testsupport::BSplineSheet(0.05);
        const int turned = testsupport::TurnedCylinder(0.01, 0.05, 1.3);
        bodies.insert(bodies.end(), {smaller, turned});
        PX_set_ptag_of_zw_eid(edge, testsupport::EdgesOf(smaller)[2]);
        PX_set_ptag_of_zw_eid(ring, testsupport::TopCircleOf(turned));
        FIXPNT_update_no_create(ring);
        UPDATE_log_entity_changed(edge);
        UPDATE_log_entity_changed(ring);
        EXPECT_EQ(UPDATE_do_update(), 0);
        const double u = POINT_ask_curve_u_value(points[0]);
        EXPECT_NEAR(PolylineLength(edge, u) / PolylineLength(edge, 1.0), 0.30, 1e-6);
        const Math::Point3 expected = CurvePointAt(edge, u);
        ExpectNear3(PositionOf(points[0]).data(), expected.x, expected.y, expected.z, 1e-9);
        // The circle point keeps its angle about the axis at the new radius.
        const double scale = units == PART_UNITS_MM ? 1000.0 : 1.0 / 0.0254;
        const Math::Point3 ring1 = PositionOf(points[1]);
        EXPECT_NEAR(std::hypot(ring1.x, ring1.y), 0.01 * scale, 1e-9 * scale);
        EXPECT_NEAR(std::atan2(ring1.y, ring1.x), std::atan2(onCircle.y, onCircle.x), 1e-9);
    }
}

TEST_F(PointsOnCurves, ReversedPointsAreMeasuredFromTheEndUnlessFixed) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 0.25, 0, true);
    EXPECT_NEAR(PositionOf(p).x, 7.5, 1e-12);
    EXPECT_TRUE(PointOnCurveAskReverseParameter(p));
    static_cast<POINT_on_curve_parms*>(SO_ask_parms(p))->set_fixed_t(true);
    EXPECT_EQ(SO_evaluate(p), SO_update_changed);
    EXPECT_NEAR(PositionOf(p).x, 2.5, 1e-12);
    EXPECT_NEAR(POINT_ask_curve_u_value(p), 0.25, 0);  // stored value, without reversal
}

// On a cubic B-curve whose speed changes by orders of magnitude along it, a
// reversed point at an arc length or a percentage of it lies that far from the
// curve's end, and a reversed parameter is mirrored; fixed, the reversal is off.
TEST_F(PointsOnCurves, ReversedPointsOnACurveOfUnevenSpeed) {
    const double knots[10] = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
    const double poles[24] = {0, 0, 0, 1, 0.02, 0, 0, 1, 0.05, 0.01, 0, 1, 0.1, 0.03, 0, 1, 6, 4, 0, 1, 20, 0, 0, 1};
    tag_t curve = NULL_TAG;
    ASSERT_EQ(es0900(4, 6, 0, knots, poles, &curve), 0);
    const double length = PolylineLength(curve, 1.0);
    // The fixture's point: arc length and parameter are far apart here.
    ASSERT_GT(std::fabs(PolylineLength(curve, 0.3) / length - 0.3), 0.2);

    struct Case {
        int option;
        double value;
        bool reverse;
        double lengthFraction;  // of the expected position, from the start; or
        double parameter;       // the expected normalised parameter (when >= 0)
    };
    const Case cases[] = {
        {3, 30, true, 0.70, -1},
        {3, 30, false, 0.30, -1},
        {2, 0.3 * length, true, 0.70, -1},
        {2, 0.9 * length, true, 0.10, -1},
        {3, 0, true, 1.0, -1},
        {3, 100, true, 0.0, -1},
        {0, 0.3, true, 0, 0.7},
        {1, 30, true, 0, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " value " << c.value << " reverse " << c.reverse);
        tag_t p = OnCurvePoint(curve, c.value, c.option, c.reverse);
        ASSERT_EQ(SO_ask_last_update_status(p), SO_update_changed);
        Math::Point3 expected = c.parameter >= 0 ? CurvePointAt(curve, c.parameter)
                                                 : PolylinePointAtLengthFraction(curve, c.lengthFraction);
        ExpectNear3(PositionOf(p).data(), expected.x, expected.y, expected.z, 1e-6 * length);
        if (!c.reverse) continue;
        // Fixed, the value is read from the start again.
        static_cast<POINT_on_curve_parms*>(SO_ask_parms(p))->set_fixed_t(true);
        SO_evaluate(p);
        expected = c.parameter >= 0 ? CurvePointAt(curve, 1.0 - c.parameter)
                                    : PolylinePointAtLengthFraction(curve, 1.0 - c.lengthFraction);
        ExpectNear3(PositionOf(p).data(), expected.x, expected.y, expected.z, 1e-6 * length);
    }
}

TEST_F(PointsOnCurves, ClosedEdgeKeepsPointsWhereTheyWereWhenItsStartMoves) {
    tag_t edge = CircleEdge(0.0);
    FIXPNT_update_parameter_shift(edge);
    tag_t forward = OnCurvePoint(edge, 0.1, 0);
    tag_t reversed = OnCurvePoint(edge, 0.1, 0, true);
    Math::Point3 f0 = PositionOf(forward), r0 = PositionOf(reversed);
    ExpectNear3(f0.data(), CurvePointAt(edge, 0.1).x, CurvePointAt(edge, 0.1).y, CurvePointAt(edge, 0.1).z, 1e-12);

    // The kernel rebuilds the circle with its start a quarter turn on; the host
    // brings the edge's fixed-point record up to date and updates.
    CircleEdge(kPi / 2, edge);
    FIXPNT_update_no_create(edge);
    UPDATE_log_entity_changed(edge);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(forward).data(), f0.x, f0.y, f0.z, 1e-12);
    ExpectNear3(PositionOf(reversed).data(), r0.x, r0.y, r0.z, 1e-12);
    // In the new parametrisation the forward point lies a quarter further on.
    Math::Point3 shifted = CurvePointAt(edge, 0.85);
    ExpectNear3(PositionOf(forward).data(), shifted.x, shifted.y, shifted.z, 1e-12);
    // A point made now is placed in the edge's current parametrisation: the shift
    // of its creation is taken off before the current one is applied.
    tag_t madeLater = OnCurvePoint(edge, 0.1, 0);
    const Math::Point3 later = CurvePointAt(edge, 0.1);
    ExpectNear3(PositionOf(madeLater).data(), later.x, later.y, later.z, 1e-12);

    // Rebuilt again without the host bringing the record up to date: a late
    // update of a point of the newer gate (updating within modelling) brings it up
    // to date itself, a normal one reads the record as it is.
    CircleEdge(kPi, edge);
    auto* parms = static_cast<POINT_parms*>(SO_ask_parms(forward));
    Math::Point3 at;
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_ok);
    EXPECT_GT(Math::Distance(at.data(), f0.data()), 1e-3);
    // Neither a point of an older gate nor one updating after modelling brings
    // the record up to date in a late update.
    SO_set_version_gates(forward, SO_VERSION_CURRENT & ~SO_VERSION_V1701);
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_late, at, &at), SO_evaluate_ok);
    EXPECT_GT(Math::Distance(at.data(), f0.data()), 1e-3);
    SO_set_version_gates(forward, SO_VERSION_CURRENT);
    SO_set_update_option(forward, SO_update_after_modeling);
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_late, at, &at), SO_evaluate_ok);
    EXPECT_GT(Math::Distance(at.data(), f0.data()), 1e-3);
    SO_set_update_option(forward, SO_update_within_modeling);
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_late, at, &at), SO_evaluate_ok);
    ExpectNear3(at.data(), f0.x, f0.y, f0.z, 1e-12);
    // So does one updating after its parent body.
    CircleEdge(3 * kPi / 2, edge);
    SO_set_update_option(forward, SO_update_after_parent_body);
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_late, at, &at), SO_evaluate_ok);
    ExpectNear3(at.data(), f0.x, f0.y, f0.z, 1e-12);
    SO_set_update_option(forward, SO_update_within_modeling);
}

TEST_F(PointsOnCurves, AFailingCreationOrEvaluationLeavesNothingBehind) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t scalar = Scalar(0.5);
    std::size_t before = OM_ask_object_count();
    std::string text = RaisedText(POINT_ERR_ON_CURVE, [&] {
        POINT_create_on_curve(part.Tag(), SO_update_within_modeling, line, scalar,
                              static_cast<POINT_on_curve_location_option_t>(4), false);
    });
    EXPECT_EQ(text, "The input location option 4 for creation of point on curve point is invalid.");
    EXPECT_EQ(OM_ask_object_count(), before);
    // The definition's own option setter refuses the same way and keeps its option.
    auto* made = static_cast<POINT_on_curve_parms*>(SO_ask_parms(OnCurvePoint(Line(0, 0, 0, 1, 0, 0), 5, 1)));
    for (const int invalid : {-1, 4})
        EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE, [&] { made->SetLocationOption(invalid); }),
                  "The input location option " + std::to_string(invalid) +
                      " for creation of point on curve point is invalid.");
    EXPECT_EQ(made->GetLocationOption(), 1);
    // No curve (or none of a curve) and no scalar (or none of a scalar) make no
    // point at the origin: they are refused before anything is made.
    const tag_t notAPoint = Scalar(0.25);
    const testsupport::InputRefusalCase inputs[] = {
        {"curve", POINT_ERR_ON_CURVE, notAPoint,
         [&](tag_t t) { POINT_create_on_curve(part.Tag(), SO_update_within_modeling, t, scalar, false); }},
        {"scalar", POINT_ERR_ON_CURVE_NO_SCALAR, line,
         [&](tag_t t) { POINT_create_on_curve(part.Tag(), SO_update_within_modeling, line, t, false); }},
    };
    testsupport::ExpectInputsRefused(inputs);
    // A point is no curve: refused as such, also when checking.
    {
        testsupport::CheckingLevel checking(1);
        const double at[3] = {1, 2, 3};
        tag_t plain = NULL_TAG;
        ES_create_point_in_part(part.Tag(), at, &plain);
        RaisedText(POINT_ERR_ON_CURVE,
                   [&] { POINT_create_on_curve(part.Tag(), SO_update_within_modeling, plain, scalar, false); });
    }

    // A curve without length has no arc-length position: the point fails and stays condemned.
    tag_t dot = Line(1, 1, 1, 1, 1, 1);
    tag_t p = OnCurvePoint(dot, 0.0, 2);
    EXPECT_EQ(SO_ask_last_update_status(p), SO_update_failed);
    EXPECT_TRUE(RM_ask_condemned_state(p));
    RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_on_curve_ask_reversed_scalar_value(p, 0.0, 3); });
    // Nor has a curve shorter than the distance tolerance: the conversions that
    // divide by its length or take a percentage of it refuse it; a length along it
    // is still measured.
    const double tol = TOLER_ask_distance_tol();
    tag_t tiny = Line(0, 0, 0, 0.5 * tol, 0, 0);
    tag_t onTiny = OnCurvePoint(tiny, 0.5, 0);
    const int refused[][2] = {{2, 0}, {2, 1}, {2, 3}, {3, 2}, {0, 3}, {1, 3}};
    for (const auto& r : refused) {
        double out = 7;
        EXPECT_EQ(CodeOf([&] { POINT_on_curve_ask_alternate_scalar_value(onTiny, r[0], 0.1 * tol, r[1], &out); }),
                  POINT_ERR_ON_CURVE)
            << r[0] << "->" << r[1];
        EXPECT_EQ(out, 7);
    }
    double out = 7;
    EXPECT_EQ(
        RaisedText(POINT_ERR_ON_CURVE,
                   [&] { POINT_on_curve_ask_alternate_scalar_value(onTiny, 2, 0.1 * tol, 3, &out); }),
        "The curve " + std::to_string(tiny) + " of point on curve point " + std::to_string(onTiny) + " has no length.");
    double along = 0;
    POINT_on_curve_ask_alternate_scalar_value(onTiny, 0, 0.5, 2, &along);
    EXPECT_NEAR(along, 0.25 * tol, 1e-12);
    // A point at an arc length on it fails as on a curve without length.
    EXPECT_EQ(SO_ask_last_update_status(OnCurvePoint(tiny, 0.25 * tol, 2)), SO_update_failed);

    // A parent moved by a delta fails the point without evaluating its curve.
    tag_t q = OnCurvePoint(line, 0.5, 0);
    LINE_set_end_points(line, {0, 0, 0}, {20, 0, 0});
    UPDATE_log_entity_int_app_data(line, 2, 1);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_EQ(SO_ask_last_update_status(q), SO_update_failed);
    EXPECT_NEAR(PositionOf(q).x, 5.0, 0);

    // A solid edge that lost its kernel edge fails its point, which keeps its place.
    const tag_t edge = BSplineEdge(0.1);
    const tag_t onEdge = OnCurvePoint(edge, 0.5, 0);
    const Math::Point3 placed = PositionOf(onEdge);
    PX_set_ptag_of_zw_eid(edge, 0);
    EXPECT_EQ(SO_evaluate(onEdge), SO_update_failed);
    ExpectNear3(PositionOf(onEdge).data(), placed.x, placed.y, placed.z, 0);
}

// In a millimetre part, one point whose value leaves its curve's range fails
// alone: its evaluation fails without raising, it keeps its position and stays
// out of date through later updates, undo, save and load, while every other
// point updates; a value or curve back in range brings it back.
TEST_F(PointsOnCurves, AValueOutOfRangeFailsOnlyItsPoint) {
    tag_t l = Line(0, 0, 0, 10, 0, 0);
    tag_t m = Line(0, 5, 0, 10, 5, 0);
    const double tol = TOLER_ask_distance_tol();
    tag_t at8 = OnCurvePoint(l, 8, 2);
    tag_t atEnd = OnCurvePoint(l, 5 + 0.5 * tol, 2);  // at the end once L is 5 long
    tag_t halfL = OnCurvePoint(l, 50, 3);
    tag_t paramL = OnCurvePoint(l, 0.4, 0);
    tag_t halfM = OnCurvePoint(m, 50, 3);
    tag_t thirtyM = OnCurvePoint(m, 30, 3);
    auto failed = [](tag_t p) {
        return SO_ask_last_update_status(p) == SO_update_failed && RM_ask_out_of_date_state(p);
    };
    auto expectX = [](tag_t p, double x, double y) { ExpectNear3(PositionOf(p).data(), x, y, 0, 1e-9); };

    // The arc length 8 leaves L; everything else follows its curve.
    LINE_set_end_points(m, {0, 5, 0}, {20, 5, 0});
    UPDATE_log_entity_changed(m);
    LINE_set_end_points(l, {0, 0, 0}, {5, 0, 0});
    UPDATE_log_entity_changed(l);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_TRUE(failed(at8));
    expectX(at8, 8, 0);
    expectX(atEnd, 5, 0);
    expectX(halfL, 2.5, 0);
    expectX(paramL, 2, 0);
    expectX(halfM, 10, 5);
    expectX(thirtyM, 6, 5);
    for (tag_t p : {atEnd, halfL, paramL, halfM, thirtyM}) EXPECT_FALSE(RM_ask_out_of_date_state(p));

    // A percentage of 150 fails its point the same way; later updates do not raise.
    OM_undo_mark_t mark = OM_set_undo_mark();
    POINT_set_curve_scalar_value(thirtyM, 150, 3);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_TRUE(failed(thirtyM));
    expectX(thirtyM, 6, 5);
    LINE_set_end_points(m, {0, 5, 0}, {30, 5, 0});
    UPDATE_log_entity_changed(m);
    EXPECT_EQ(UPDATE_do_update(), 1);
    expectX(halfM, 15, 5);
    EXPECT_TRUE(failed(thirtyM));
    expectX(thirtyM, 6, 5);

    // Undone, the percentage point is as it was before the value was set.
    OM_rollback_to_mark(mark);
    EXPECT_DOUBLE_EQ(PositionOf(halfM).x, 10.0);
    EXPECT_FALSE(RM_ask_out_of_date_state(thirtyM));
    expectX(thirtyM, 6, 5);
    EXPECT_TRUE(failed(at8));

    // Saved and loaded failed, the point keeps its position and recovers when its
    // curve is long enough again.
    tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    auto loadedPoint = [&](int option, double value) {
        tag_t state = NULL_TAG, found = NULL_TAG;
        RM_cycle_entities_by_type(loaded, 2, &state);
        while (tag_t t = RM_next_entity_of_type(loaded, 2, &state)) {
            tag_t curve = NULL_TAG, scalar = NULL_TAG;
            int stored = -1;
            POINT_ask_on_curve(t, &curve, &scalar, &stored);
            if (stored == option && SCALAR_ask_double(scalar) == value) found = t;
        }
        return found;
    };
    at8 = loadedPoint(2, 8);
    thirtyM = loadedPoint(3, 30);
    ASSERT_NE(at8, NULL_TAG);
    ASSERT_NE(thirtyM, NULL_TAG);
    EXPECT_TRUE(RM_ask_out_of_date_state(at8));
    expectX(at8, 8, 0);
    tag_t curve = POINT_on_curve_ask_curve(at8);
    LINE_set_end_points(curve, {0, 0, 0}, {0, 12, 0});
    UPDATE_log_entity_changed(curve);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_FALSE(RM_ask_out_of_date_state(at8));
    expectX(at8, 0, 8);

    // A new point beyond its curve is refused and nothing is made.
    for (auto [option, value] : {std::pair{3, 150.0}, std::pair{2, 21.0}, std::pair{2, -1.0}}) {
        SCOPED_TRACE(value);
        tag_t scalar = Scalar(value);
        std::size_t before = OM_ask_object_count();
        const auto location = static_cast<POINT_on_curve_location_option_t>(option);
        std::string text = RaisedText(680011, [&] {
            POINT_create_on_curve(loaded, SO_update_within_modeling, POINT_on_curve_ask_curve(thirtyM), scalar,
                                  location, false);
        });
        EXPECT_EQ(text.rfind("Invalid initial curve parameter &", 0), 0u) << text;
        EXPECT_EQ(OM_ask_object_count(), before);
    }
    // Made without an update, it is not evaluated and so is made; its first
    // evaluation fails it.
    const tag_t waiting = POINT_create_on_curve(loaded, SO_update_dont_update, POINT_on_curve_ask_curve(thirtyM),
                                                Scalar(150), POINT_on_curve_percent_arc_length, false);
    ASSERT_TRUE(POINT_is_on_curve(waiting));
    EXPECT_EQ(SO_evaluate(waiting), SO_update_failed);

    // A value set back within range recovers its point too.
    POINT_set_curve_scalar_value(thirtyM, 150, 3);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_TRUE(failed(thirtyM));
    POINT_set_curve_scalar_value(thirtyM, 40, 3);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_FALSE(RM_ask_out_of_date_state(thirtyM));
    expectX(thirtyM, 8, 5);  // 40 % of M, 20 long again after the undo
}

TEST_F(PointsOnCurves, ValuesConvertBetweenOptions) {
    tag_t arc = Arc();  // length pi
    tag_t p = OnCurvePoint(arc, 25, 1);
    double L = kPi;
    struct Case {
        int from;
        double value;
        int to;
        double expected;
    };
    const Case cases[] = {
        {0, 0.25, 1, 25},    {0, 0.25, 2, 0.25 * L}, {0, 0.25, 3, 25},  {1, 50, 0, 0.5},
        {1, 50, 2, 0.5 * L}, {2, L / 4, 0, 0.25},    {2, L / 4, 1, 25}, {2, L / 4, 3, 25},
        {3, 75, 0, 0.75},    {3, 75, 2, 0.75 * L},   {3, 75, 3, 75},
    };
    // The second arc's parameters start at a quarter turn, not at 0: arc lengths are
    // measured from the curve's start all the same.
    for (const tag_t point : {p, OnCurvePoint(Arc(kPi / 2), 25, 1)})
        for (const Case& c : cases) {
            double out = 0;
            POINT_on_curve_ask_alternate_scalar_value(point, c.from, c.value, c.to, &out);
            EXPECT_NEAR(out, c.expected, 1e-8) << point << ": " << c.from << "->" << c.to;
        }
    // A value converted to its own option is the value itself, and the two arc-length
    // options convert into each other by the curve's length alone, not through a
    // parameter.
    for (int option = 0; option < 4; ++option) {
        double same = 0;
        POINT_on_curve_ask_alternate_scalar_value(p, option, 0.333, option, &same);
        EXPECT_EQ(same, 0.333) << option;
    }
    double length = 0, percent = 0, back = 0;
    POINT_on_curve_ask_alternate_scalar_value(p, 0, 1.0, 2, &length);
    POINT_on_curve_ask_alternate_scalar_value(p, 2, 0.7, 3, &percent);
    EXPECT_NEAR(percent, 70 / length, 1e-14);
    POINT_on_curve_ask_alternate_scalar_value(p, 3, 30, 2, &back);
    EXPECT_NEAR(back, 0.3 * length, 1e-14);
    // So they do on a kernel B-spline edge of uneven speed, where a detour through
    // the parameter would bring in the error of the arc-length search.
    const tag_t uneven = OnCurvePoint(BSplineEdge(0.1), 0.5, 0);
    double edgeLength = 0, edgePercent = 0, edgeBack = 0;
    POINT_on_curve_ask_alternate_scalar_value(uneven, 0, 1.0, 2, &edgeLength);
    POINT_on_curve_ask_alternate_scalar_value(uneven, 2, 0.3 * edgeLength, 3, &edgePercent);
    EXPECT_NEAR(edgePercent, 30, 1e-12);
    POINT_on_curve_ask_alternate_scalar_value(uneven, 3, 30, 2, &edgeBack);
    EXPECT_NEAR(edgeBack, 0.3 * edgeLength, 1e-14 * edgeLength);
    double ownPercent = 0;
    POINT_on_curve_ask_alternate_scalar_value(OnCurvePoint(POINT_on_curve_ask_curve(uneven), 0.3 * edgeLength, 2), 3,
                                              &ownPercent);
    EXPECT_NEAR(ownPercent, 30, 1e-12);
    // The point's own value in its own option is the stored value itself; a point
    // at an arc length gives its other options from that length.
    const double stored = 11.0 / 7.0;
    double own = 0;
    POINT_on_curve_ask_alternate_scalar_value(OnCurvePoint(arc, stored, 1), 1, &own);
    EXPECT_EQ(own, stored);
    const tag_t byLength = OnCurvePoint(arc, 0.7, 2);
    double fromLength[4] = {};
    for (int option = 0; option < 4; ++option)
        POINT_on_curve_ask_alternate_scalar_value(byLength, option, &fromLength[option]);
    EXPECT_EQ(fromLength[2], 0.7);
    EXPECT_NEAR(fromLength[3], 70 / length, 1e-14);
    EXPECT_NEAR(fromLength[0], 0.7 / L, 1e-8);  // the arc's speed is even
    EXPECT_NEAR(fromLength[1], 70 / L, 1e-6);
    double alternate = 0;
    POINT_on_curve_ask_alternate_scalar_value(p, 2, &alternate);
    EXPECT_NEAR(alternate, 0.25 * L, 1e-8);
    EXPECT_NEAR(POINT_on_curve_ask_reversed_scalar_value(p, 0.2, 0), 0.8, 1e-12);
    EXPECT_NEAR(POINT_on_curve_ask_reversed_scalar_value(p, 30, 3), 70, 1e-8);

    auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(p));
    double tol = TOLER_ask_distance_tol();
    EXPECT_FALSE(parms->ValidateScalarRange(1e9, 0));
    EXPECT_FALSE(parms->ValidateScalarRange(L + tol, 2));
    EXPECT_TRUE(parms->ValidateScalarRange(L + 2.5 * tol, 2));
    EXPECT_TRUE(parms->ValidateScalarRange(-2e-10, 3));
    EXPECT_FALSE(parms->ValidateScalarRange(100, 1));
    EXPECT_TRUE(parms->ValidateScalarRange(100 + 2e-10, 1));  // percentages end at 100
    EXPECT_TRUE(parms->ValidateScalarRange(100 + 2e-10, 3));
    EXPECT_TRUE(parms->ValidateScalarRange(std::nan(""), 3));
}
