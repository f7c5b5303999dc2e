// Points on curves: the four location options on lines, arcs and kernel B-spline
// edges, reversal, the fixed-point shift of closed edges, updates when the curve
// changes, undo, save and load, conversions between options, values and
// expressions, copy and parent replacement, and the failures.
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

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::CurvePointAt;
using testsupport::ExpectNear3;
using testsupport::PositionOf;
using testsupport::RaisedText;

namespace {

constexpr double kPi = std::numbers::pi;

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

// A point definition that runs what the test gives it and stays where it is: it
// changes a curve in the middle of an update.
class ScriptedPointParms : public POINT_parms {
public:
    static inline int classId = 0;
    static inline std::function<void()> during;

    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                              Math::Point3* position) override {
        if (during) during();
        *position = current;
        return SO_evaluate_ok;
    }

    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) ScriptedPointParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(ScriptedPointParms); }
    static void Register() {
        static const char* const names[] = {"TestPointsOnCurves", "Test::PointsOnCurves"};
        static OM::ClassRegistrant registrant("Test::ScriptedPointParms", 0, nullptr, &classId, 903,
                                              OM::kClassSubObject, 0, nullptr, "Orvo::POINT_parms",
                                              "Test::PointsOnCurves", 2, names, 1, &Create, &Size, nullptr, nullptr);
    }

private:
    ScriptedPointParms(int id, void* omData) : POINT_parms(id, omData) {}
};

class PointsOnCurves : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartSplines(); }
    void SetUp() override {
        POINT_init_module();
        SCALAR_init_module();
        CONTEXT_set_root_part_quiet(part.Tag());
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        matrix = testsupport::NewMatrix(part.Tag(), x, y);
    }
    void TearDown() override {
        for (int b : bodies) TK_ENTITY_delete(1, &b);
    }
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part.Tag(), c, &line);
        return line;
    }
    // A quarter circle of radius 2 about (1, 1, 0).
    // A quarter circle of radius 2 (length pi) from the start angle.
    tag_t Arc(double start = 0.0) {
        return OM_ask_object_tag(
            ARCFactory::object(part.Tag(), start, start + kPi / 2, 2.0, {1, 1, 0}, matrix, false, true));
    }
    tag_t Scalar(double value) { return SCALAR_create_double(part.Tag(), SO_update_within_modeling, value, 0); }
    // A scalar that follows a new expression of the part ("name = value").
    tag_t ExpScalar(const char* text) {
        return SCALAR_create_exp(part.Tag(), SO_update_within_modeling, EXP_create_exp_tag(part.Tag(), text), 0);
    }
    tag_t OnCurvePoint(tag_t curve, double value, int option, bool reverse = false,
                       SO_update_option_t update = SO_update_within_modeling) {
        return POINT_create_on_curve(part.Tag(), update, curve, Scalar(value),
                                     static_cast<POINT_on_curve_location_option_t>(option), reverse);
    }
    // A kernel cylinder turned by `angle` about Z, linked into the part; its top circle.
    tag_t CircleEdge(double angle, tag_t relink = NULL_TAG) {
        int body = testsupport::TurnedCylinder(0.02, 0.05, angle);
        bodies.push_back(body);
        int top = testsupport::TopCircleOf(body);
        if (relink) {
            PX_set_ptag_of_zw_eid(relink, top);
            return relink;
        }
        PX_create_body_entities(part.Tag(), body);
        return pxlook(top);
    }
    tag_t BSplineEdge(double size, tag_t relink = NULL_TAG) {
        int sheet = testsupport::BSplineSheet(size);
        bodies.push_back(sheet);
        int edge = testsupport::EdgesOf(sheet).front();
        if (relink) {
            PX_set_ptag_of_zw_eid(relink, edge);
            return relink;
        }
        PX_create_body_entities(part.Tag(), sheet);
        return pxlook(edge);
    }

    testsupport::ScratchPart part{"points_on_curves.prt"};
    tag_t matrix = NULL_TAG;
    std::vector<int> bodies;
};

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

TEST_F(PointsOnCurves, FollowsItsCurveThroughUpdateUndoSaveAndLoad) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t arc = Arc();
    tag_t edge = BSplineEdge(100.0);
    tag_t onLine = OnCurvePoint(line, 30, 3);
    tag_t onArc = OnCurvePoint(arc, 50, 1);
    tag_t onEdge = OnCurvePoint(edge, 0.3, 0);
    ExpectNear3(PositionOf(onArc).data(), 1 + 2 * std::cos(kPi / 4), 1 + 2 * std::sin(kPi / 4), 0, 1e-12);
    Math::Point3 edgeBefore = PositionOf(onEdge);

    OM_undo_mark_t mark = OM_set_undo_mark();
    LINE_set_end_points(line, {0, 0, 0}, {0, 20, 0});
    UPDATE_log_entity_changed(line);
    const double data[6] = {0.0, kPi, 0, 0, 0, 4.0};  // half circle of radius 4 about the origin
    ARC_set_data(arc, data);
    UPDATE_log_entity_changed(arc);
    BSplineEdge(50.0, edge);  // the kernel rebuilt the edge smaller
    UPDATE_log_entity_changed(edge);
    EXPECT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(PositionOf(onLine).data(), 0, 6, 0, 1e-9);
    ExpectNear3(PositionOf(onArc).data(), 0, 4, 0, 1e-12);
    Math::Point3 edgeAfter = CurvePointAt(edge, 0.3);
    ExpectNear3(PositionOf(onEdge).data(), edgeAfter.x, edgeAfter.y, edgeAfter.z, 1e-9);

    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(onLine).data(), 3, 0, 0, 1e-9);
    ExpectNear3(PositionOf(onEdge).data(), edgeBefore.x, edgeBefore.y, edgeBefore.z, 0);

    // Saved and loaded, the point still knows its curve and follows it.
    LINE_set_end_points(line, {0, 0, 0}, {0, 0, 10});
    UPDATE_log_entity_changed(line);
    UPDATE_do_update();
    tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, point = NULL_TAG, newLine = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
        if (POINT_is_on_curve(t) && RM_ask_entity_type(POINT_on_curve_ask_curve(t)) == 3)
            point = t, newLine = POINT_on_curve_ask_curve(t);
    ASSERT_NE(point, NULL_TAG);
    ExpectNear3(PositionOf(point).data(), 0, 0, 3, 1e-9);
    EXPECT_EQ(POINT_ask_location_option(point), 3);
    LINE_set_end_points(newLine, {1, 1, 1}, {11, 1, 1});
    UPDATE_log_entity_changed(newLine);
    UPDATE_do_update();
    ExpectNear3(PositionOf(point).data(), 4, 1, 1, 1e-9);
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

    // Rebuilt again without the host bringing the record up to date: a late
    // update of a point of the newer gate (updating within modelling) brings it up
    // to date itself, a normal one reads the record as it is.
    CircleEdge(kPi, edge);
    auto* parms = static_cast<POINT_parms*>(SO_ask_parms(forward));
    Math::Point3 at;
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_ok);
    EXPECT_GT(Math::Distance(at.data(), f0.data()), 1e-3);
    ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_late, at, &at), SO_evaluate_ok);
    ExpectNear3(at.data(), f0.x, f0.y, f0.z, 1e-12);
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

    // A parent moved by a delta fails the point without evaluating its curve.
    tag_t q = OnCurvePoint(line, 0.5, 0);
    LINE_set_end_points(line, {0, 0, 0}, {20, 0, 0});
    UPDATE_log_entity_int_app_data(line, 2, 1);
    EXPECT_EQ(UPDATE_do_update(), 1);
    EXPECT_EQ(SO_ask_last_update_status(q), SO_update_failed);
    EXPECT_NEAR(PositionOf(q).x, 5.0, 0);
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

TEST_F(PointsOnCurves, SettingValuesReplacingScalarsAndExpressions) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 2.0, 2);
    RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_set_curve_scalar_value(p, 1.0, 0); });
    RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_ask_u_param_exp(p, nullptr); });

    EXPECT_NEAR(POINT_set_curve_u_value(p, 0.5), 5.0, 1e-9);  // u 0.5 as an arc length
    UPDATE_do_update();
    EXPECT_NEAR(PositionOf(p).x, 5.0, 1e-9);

    // The scalar gets an expression holding its value; setting edits the expression.
    POINT_on_curve_create_expression(p, SO_update_within_modeling);
    tag_t expression = NULL_TAG;
    int option = -1;
    POINT_on_curve_ask_scalar_exp(p, &expression, &option);
    ASSERT_NE(expression, NULL_TAG);
    EXPECT_EQ(option, 2);
    std::string name = EXP_ask_name_of_exp_tag(expression);
    EXPECT_EQ(name.substr(name.size() - 2), "_u");
    tag_t scalar = NULL_TAG;
    POINT_on_curve_ask_scalar(p, &scalar, &option);
    EXPECT_EQ(SCALAR_ask_dimensionality(scalar), SCALAR_dim_length);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(scalar), 5.0);
    POINT_on_curve_create_expression(p, SO_update_within_modeling);  // has one: nothing new
    tag_t again = NULL_TAG;
    POINT_on_curve_ask_scalar(p, &again, &option);
    EXPECT_EQ(again, scalar);
    POINT_set_curve_scalar_value(p, 7.0, 2);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(expression), 7.0);
    UPDATE_do_update();
    EXPECT_NEAR(PositionOf(p).x, 7.0, 1e-9);

    // Replacing the scalar takes the new one; a null scalar changes nothing.
    tag_t other = Scalar(1.0);
    POINT_on_curve_replace_scalar(p, NULL_TAG, 2);
    POINT_on_curve_ask_scalar(p, &again, &option);
    EXPECT_EQ(again, scalar);
    POINT_on_curve_replace_scalar(p, other, 2);
    UPDATE_do_update();
    EXPECT_NEAR(PositionOf(p).x, 1.0, 1e-9);
    RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_on_curve_replace_scalar(p, other, 3); });
}

TEST_F(PointsOnCurves, QueriesOfOtherPoints) {
    tag_t plain = POINT__create(part.Tag(), -1);
    tag_t curve = 5, scalar = 6;
    int option = 7;
    EXPECT_FALSE(POINT_is_on_curve(plain));
    POINT_ask_on_curve(plain, &curve, &scalar, &option);
    EXPECT_EQ(curve, 5u);
    EXPECT_EQ(option, 7);
    EXPECT_FALSE(PointOnCurveAskReverseParameter(NULL_TAG));
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE, [&] { POINT_ask_location_option(plain); }),
              "The object representing tag " + std::to_string(plain) + " is not a point on curve type of object.");
    tag_t noScalar = POINT__create(part.Tag(), POINT_on_curve_parmsClassId);
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE_NO_SCALAR,
                         [&] { static_cast<POINT_on_curve_parms*>(SO_ask_parms(noScalar))->GetUParameterValue(); }),
              "No scalar tag found for the point on curve point.");
    EXPECT_EQ(POINT_ask_curve_u_value(noScalar), 0.0);
    double value = 0.0;
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE_NO_SCALAR,
                         [&] { POINT_on_curve_ask_alternate_scalar_value(noScalar, 1, &value); }),
              "No scalar tag found for the point on curve point.");
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE,
                         [&] { POINT_on_curve_ask_alternate_scalar_value(noScalar, 0, 0.5, 1, &value); }),
              "No underlying curve found for Point on Curve Point " + std::to_string(noScalar) + ".");
}

TEST_F(PointsOnCurves, CopiesTakeTheCopiedCurveAndScalar) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 0.2, 0, true);
    tag_t scalar = NULL_TAG;
    int option = 0;
    POINT_on_curve_ask_scalar(p, &scalar, &option);
    tag_t lineCopy = Line(0, 5, 0, 10, 5, 0);

    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, lineCopy);
    tag_t scalarCopy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, scalar, &scalarCopy), 0);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, p, &copy), 0);
    EXPECT_EQ(POINT_on_curve_ask_curve(copy), lineCopy);
    EXPECT_TRUE(PointOnCurveAskReverseParameter(copy));
    UPDATE_log_entity_to_update(copy);
    UPDATE_do_update();
    ExpectNear3(PositionOf(copy).data(), 8, 5, 0, 1e-12);
    CMCP_delete_closure(closure);

    // Without a copy of the curve, or of the scalar, the copy fails with the
    // codes the paste has always reported (kept as the callers know them).
    closure = CMCP_create_closure(false);
    EXPECT_EQ(CMCP_copy_object(closure, p, &copy), POINT_ERR_COPY_NO_CURVE);
    auto failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY_NO_CURVE);
    CMCP_delete_closure(closure);
    closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), line, lineCopy);
    EXPECT_EQ(CMCP_copy_object(closure, p, &copy), POINT_ERR_COPY);
    failures = CMCP_ask_paste_failures(closure);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().code, POINT_ERR_COPY_NO_SCALAR);
    CMCP_delete_closure(closure);
}

TEST_F(PointsOnCurves, ANewCurveThatRunsTheOtherWayTurnsTheSense) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = OnCurvePoint(line, 0.2, 0);
    tag_t turned = Line(10, 0, 0, 0, 0, 0);
    const double pick[3] = {2, 0, 0};
    CMCP_set_object_pick_point(line, turned, pick, 1);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, line, turned);
    EXPECT_EQ(SO_ask_parms(p)->replace_parents(map), 0);
    OM_delete_tag_map(map);
    CMCP_clear_object_pick_points();
    EXPECT_TRUE(PointOnCurveAskReverseParameter(p));
    EXPECT_EQ(SO_evaluate(p), SO_update_unchanged);  // the same place, from the other end
    EXPECT_NEAR(PositionOf(p).x, 2.0, 1e-12);
}

// Many points with their scalars (objects packed in the object manager's slabs,
// their fields laid into their bases' padding) made and rolled back, made again,
// moved, saved and reopened: each keeps its value and position, and closing the
// part gives the objects' memory back.
TEST_F(PointsOnCurves, ManyPointsKeepTheirPlacesAndClosingThePartGivesTheirMemoryBack) {
    constexpr int kLines = 20, kPoints = 10000;
    const OM_object_memory_s start = OM_ask_object_memory();
    std::vector<tag_t> lines;
    for (int i = 0; i < kLines; ++i) lines.push_back(Line(0, i, 0, 10, i, 0));
    auto percent = [](int k) { return 1.0 + k % 97; };
    auto make = [&] {
        for (int k = 0; k < kPoints; ++k) OnCurvePoint(lines[static_cast<std::size_t>(k % kLines)], percent(k), 3);
    };
    const OM_undo_mark_t mark = OM_set_undo_mark();
    make();
    OM_rollback_to_mark(mark);
    make();
    for (int i = 0; i < kLines; ++i) {
        LINE_set_end_points(lines[static_cast<std::size_t>(i)], {0, double(i), 1}, {20, double(i), 1});
        UPDATE_log_entity_changed(lines[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(UPDATE_do_update(), 0);
    // every position once, as a point at that percentage of its moved line stands
    std::vector<std::array<double, 3>> expected;
    for (int k = 0; k < kPoints; ++k) expected.push_back({0.2 * percent(k), double(k % kLines), 1.0});
    std::sort(expected.begin(), expected.end());
    auto positions = [](tag_t part) {
        std::vector<std::array<double, 3>> found;
        tag_t state = NULL_TAG;
        RM_cycle_entities_by_type(part, 2, &state);
        while (tag_t t = RM_next_entity_of_type(part, 2, &state)) {
            const Math::Point3 p = PositionOf(t);
            found.push_back({p.x, p.y, p.z});
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    auto expectSame = [&](const std::vector<std::array<double, 3>>& found) {
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(found[i][c], expected[i][c], 1e-9) << i;
    };
    expectSame(positions(part.Tag()));
    const OM_object_memory_s full = OM_ask_object_memory();
    const tag_t loaded = part.SaveAndReopen();
    expectSame(positions(loaded));
    PART_close(loaded);
    const OM_object_memory_s closed = OM_ask_object_memory();
    EXPECT_LT(closed.inUse, start.inUse);  // the part's own objects went too
    // one empty slab of each size stays
    EXPECT_LT(static_cast<double>(closed.held) - static_cast<double>(start.held),
              0.15 * static_cast<double>(full.held - start.held));
}

TEST_F(PointsOnCurves, CurvesOfTheAnalysisApplicationGetItsPoints) {
    // A point of the analysis application counts as its input.
    tag_t caeCurve = POINT__create(part.Tag(), CAE_POINT_parmsClassId);
    tag_t scalar = Scalar(0.5);
    std::size_t before = OM_ask_object_count();
    // Without the application's creator nothing is made.
    EXPECT_EQ(
        POINT_create_on_curve(part.Tag(), SO_update_within_modeling, caeCurve, scalar, POINT_on_curve_parameter, false),
        NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), before);
    EXPECT_EQ(RaisedText(POINT_ERR_ON_CURVE,
                         [&] {
                             POINT_create_on_curve(part.Tag(), SO_update_within_modeling, caeCurve, scalar,
                                                   POINT_on_curve_percent_arc_length, false);
                         }),
              "This API is called for creating a CAE point with 3 as location option which is currently not "
              "supported.");
}

TEST_F(PointsOnCurves, ExpressionsThatDriveAPoint) {
    // Two three-scalar points and a point between them (their definitions need no
    // evaluation for the listing).
    auto threeScalars = [&](const char* x, const char* y) {
        tag_t p = POINT__create(part.Tag(), POINT_three_scalars_parmsClassId);
        auto* d = static_cast<POINT_three_scalars_parms*>(SO_ask_parms(p));
        d->SetX(ExpScalar(x));
        d->SetY(ExpScalar(y));
        d->SetZ(Scalar(0.0));  // a plain scalar has no expression
        return p;
    };
    tag_t a = threeScalars("ax = 1", "ay = 2");
    tag_t b = threeScalars("bx = 3", "by = 4");
    tag_t between = POINT__create(part.Tag(), POINT_between_points_parmsClassId);
    auto* d = static_cast<POINT_between_points_parms*>(SO_ask_parms(between));
    d->SetPoint1(a);
    d->SetPoint2(b);
    d->SetPercentage(ExpScalar("f = 0.5"));

    EXP_expression** expressions = nullptr;
    char** texts = nullptr;
    int count = 0;
    ASSERT_EQ(POINT_ask_exps(between, nullptr, &expressions, &texts, &count), 0);
    ASSERT_EQ(count, 5);
    const char* names[] = {"ax", "ay", "bx", "by", "f"};
    const char* labels[] = {"X", "Y", "X", "Y", "Location between Points"};
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(EXP_ask_name_of_exp_tag(OM_ask_object_tag(expressions[i])), names[i]);
        EXPECT_STREQ(texts[i], labels[i]);
    }

    // On a curve, with a prefix; a prefix longer than the text is cut.
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = POINT_create_on_curve(part.Tag(), SO_update_within_modeling, line, ExpScalar("t = 0.5"),
                                    POINT_on_curve_parameter, false);
    ASSERT_EQ(POINT_ask_exps(p, "Point 7", &expressions, &texts, &count), 0);
    ASSERT_EQ(count, 6);
    EXPECT_STREQ(texts[5], "Point 7 - Point on Curve Parameter");
    std::string longPrefix(3000, 'p');
    ASSERT_EQ(POINT_ask_exps(p, longPrefix.c_str(), &expressions, &texts, &count), 0);
    EXPECT_EQ(std::string(texts[6]).size(), 1023u);
    for (int i = 0; i < count; ++i) SM_free(texts[i]);
    SM_free(texts);
    SM_free(expressions);

    EXPECT_EQ(POINT_ask_exps(line, nullptr, &expressions, &texts, &count), POINT_ERR_EXPS_NOT_A_POINT);
    EXPECT_EQ(POINT_ask_exps(p, nullptr, nullptr, &texts, &count), POINT_ERR_EXPS_NO_OUTPUT);
}

// The expressions behind an offset point: its base point's, then those of the
// offset's scalars by the offset's kind (an extracted scalar of a cylindrical or
// spherical offset lists its source's); and the coordinates of a point in a
// coordinate system, XC to ZC in a plain frame or one standing at the work
// coordinate system, DX to DZ in any other.
TEST_F(PointsOnCurves, ExpressionsOfOffsetAndFramePoints) {
    auto labels = [](tag_t point, std::vector<std::string>* names) {
        EXP_expression** expressions = nullptr;
        char** texts = nullptr;
        int count = 0;
        EXPECT_EQ(POINT_ask_exps(point, nullptr, &expressions, &texts, &count), 0);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(texts[i]);
            if (names) names->emplace_back(EXP_ask_name_of_exp_tag(OM_ask_object_tag(expressions[i])));
            SM_free(texts[i]);
        }
        SM_free(texts);
        SM_free(expressions);
        return out;
    };
    const tag_t base = POINT__create(part.Tag(), POINT_three_scalars_parmsClassId);
    static_cast<POINT_three_scalars_parms*>(SO_ask_parms(base))->SetX(ExpScalar("bx = 1"));

    struct Case {
        int offsetClass;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {OFFSET_three_scalars_parmsClassId, {"X", "Offset Delta X", "Offset Delta Y", "Offset Delta Z"}},
        {OFFSET_cylindrical_parmsClassId, {"X", "Offset Radius", "Offset Angle", "Offset Delta Z"}},
        {OFFSET_spherical_parmsClassId, {"X", "Offset Radius", "Offset Angle 1", "Offset Angle 2"}},
        {OFFSET_dir_dist_parmsClassId, {"X", "Offset Distance"}},
    };
    for (const Case& c : cases) {
        const tag_t offset = OFFSET__create(part.Tag(), c.offsetClass);
        SO_parms* parms = SO_ask_parms(offset);
        const tag_t source = ExpScalar(("r" + std::to_string(c.offsetClass) + " = 2").c_str());
        const tag_t extracted = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG, 0);
        if (c.offsetClass == OFFSET_three_scalars_parmsClassId) {
            auto* d = static_cast<OFFSET_three_scalars_parms*>(parms);
            d->SetX(ExpScalar("dx = 1"));
            d->SetY(ExpScalar("dy = 1"));
            d->SetZ(ExpScalar("dz = 1"));
        } else if (c.offsetClass == OFFSET_cylindrical_parmsClassId) {
            auto* d = static_cast<OFFSET_cylindrical_parms*>(parms);
            d->SetRadius(extracted);
            d->SetAngle(ExpScalar("a = 1"));
            d->SetZdelta(ExpScalar("z = 1"));
        } else if (c.offsetClass == OFFSET_spherical_parmsClassId) {
            auto* d = static_cast<OFFSET_spherical_parms*>(parms);
            d->SetRadius(extracted);
            d->SetAngle1(ExpScalar("a1 = 1"));
            d->SetAngle2(ExpScalar("a2 = 1"));
        } else {
            static_cast<OFFSET_dir_dist_parms*>(parms)->SetDistance(ExpScalar("d = 1"));
        }
        const tag_t point = POINT__create(part.Tag(), POINT_offset_parmsClassId);
        auto* d = static_cast<POINT_offset_parms*>(SO_ask_parms(point));
        d->SetPoint(base);
        d->SetOffset(offset);
        std::vector<std::string> names;
        EXPECT_EQ(labels(point, &names), c.expected) << c.offsetClass;
        if (c.offsetClass == OFFSET_cylindrical_parmsClassId) {
            EXPECT_EQ(names[1], EXP_ask_name_of_exp_tag(SCALAR_ask_exp(source)));
        }
    }

    const tag_t coordinate = ExpScalar("x = 1");
    auto inFrame = [&](tag_t csys) {
        const tag_t point = POINT__create(part.Tag(), POINT_csys_3_scalars_parmsClassId);
        auto* d = static_cast<POINT_csys_3_scalars_parms*>(SO_ask_parms(point));
        d->SetX(coordinate);
        d->SetCsys(csys);
        return labels(point, nullptr);
    };
    const Math::Point3 origin{0, 0, 0}, moved{5, 0, 0};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t atWork = XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    const tag_t away = XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &moved, &x, &y, 1.0);
    const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plain = NULL_TAG;
    ES_create_csys(moved.data(), axes, &plain);
    EXPECT_EQ(inFrame(plain), std::vector<std::string>{"XC"});
    EXPECT_EQ(inFrame(CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, atWork)),
              std::vector<std::string>{"XC"});
    EXPECT_EQ(inFrame(CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, away)),
              std::vector<std::string>{"DX"});
}

// The navigator shows the curve, a smart composite curve's section in its place;
// a point of the current gates on a composite curve not yet updated waits for
// it; a curve that went dumb while condemned, made by no feature, lets the
// point go dumb in an update; the section reference is not kept by a load.
TEST_F(PointsOnCurves, NavigatorCompositeCurvesDumbCurvesAndLoad) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t p = OnCurvePoint(line, 0.5, 0);
    auto* parms = static_cast<POINT_on_curve_parms*>(SO_ask_parms(p));
    OM::Object* folder = testsupport::EmptyNavigatorFolder(part.Tag());
    parms->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{line});

    const tag_t composite = CreateSmartCompositeCurveFromCurve(part.Tag(), Line(0, 1, 0, 10, 1, 0),
                                                               SO_update_within_modeling);
    const tag_t section = static_cast<WireFrame::SmartCompositeCurveParms*>(SO_ask_parms(composite))->GetSection();
    ASSERT_NE(section, NULL_TAG);
    const tag_t onComposite = OnCurvePoint(composite, 0.5, 0);
    ExpectNear3(PositionOf(onComposite).data(), 5, 1, 0, 1e-9);
    DOCUNAV_clear_folder(folder);
    SO_ask_parms(onComposite)->get_navigator_substructure(folder);
    EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), std::vector<tag_t>{section});
    RM_set_out_of_date_state(composite, true);
    Math::Point3 at;
    EXPECT_EQ(
        static_cast<POINT_parms*>(SO_ask_parms(onComposite))->evaluate_point_parms(SO_update_mode_normal, at, &at),
        SO_evaluate_failed);
    SO_set_version_gates(onComposite, SO_VERSION_CURRENT & ~SO_VERSION_QV8);
    EXPECT_EQ(
        static_cast<POINT_parms*>(SO_ask_parms(onComposite))->evaluate_point_parms(SO_update_mode_normal, at, &at),
        SO_evaluate_ok);
    RM_set_out_of_date_state(composite, false);

    EXPECT_FALSE(parms->CanMakeDumbDuringUpdate());
    RM_set_got_dumb_state(line, true);
    RM_condemn_entity_quick(line);
    EXPECT_TRUE(parms->CanMakeDumbDuringUpdate());
    RM_set_got_dumb_state(line, false);
    RM_uncondemn_entity(line);

    parms->SetSection(section);
    ASSERT_TRUE(parms->HasSection());
    const tag_t loaded = part.SaveAndReopen();
    CONTEXT_set_work_part(loaded);
    CONTEXT_set_root_part_quiet(loaded);
    tag_t state = NULL_TAG;
    int checked = 0;
    RM_cycle_entities_by_type(loaded, ES_POINT_TYPE, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, ES_POINT_TYPE, &state)) {
        if (!POINT_is_on_curve(t)) continue;
        EXPECT_FALSE(static_cast<POINT_on_curve_parms*>(SO_ask_parms(t))->HasSection());
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST_F(PointsOnCurves, DeletingAPointKeepsItsCurveAndScalar) {
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t edge = BSplineEdge(100.0);
    tag_t p = OnCurvePoint(line, 0.5, 0);
    tag_t q = OnCurvePoint(edge, 0.5, 0);
    tag_t scalar = NULL_TAG;
    int option = 0;
    POINT_on_curve_ask_scalar(p, &scalar, &option);
    OM_delete_object_of_tag(p);
    OM_delete_object_of_tag(q);
    EXPECT_EQ(TAG_ask_pointer_of_tag(p), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(line), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(edge), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(scalar), nullptr);
}

// Within one update the points on a curve share its evaluator and length: one
// evaluator per curve, and every point exactly where a point evaluated alone (with
// an evaluator of its own) stands.
TEST_F(PointsOnCurves, PointsOnOneCurveShareOneEvaluatorWithinAnUpdate) {
    const tag_t curves[] = {Line(0, 0, 0, 10, 0, 0), Arc(), BSplineEdge(100.0)};
    struct Placed {
        tag_t point, curve;
        double value;
        int option;
        bool reversed;
    };
    std::vector<Placed> placed;
    for (tag_t curve : curves) {
        double length = 0.0;
        POINT_on_curve_ask_alternate_scalar_value(OnCurvePoint(curve, 1.0, 0), 2, &length);
        // The edge comes back half as long: arc lengths stay below half of its length.
        for (double share : {0.05, 0.3, 0.45})
            for (int option = 0; option < 4; ++option) {
                const double value = option == 0 ? share : option == 2 ? share * length : 100.0 * share;
                const bool reversed = share == 0.3;
                placed.push_back({OnCurvePoint(curve, value, option, reversed), curve, value, option, reversed});
            }
    }
    LINE_set_end_points(curves[0], {0, 0, 0}, {0, 20, 0});
    const double data[6] = {0.0, kPi, 0, 0, 0, 4.0};
    ARC_set_data(curves[1], data);
    BSplineEdge(50.0, curves[2]);
    for (tag_t curve : curves) UPDATE_log_entity_changed(curve);
    {
        testsupport::CountingCurveResolver resolver;
        EXPECT_EQ(UPDATE_do_update(), 0);
        for (tag_t curve : curves) EXPECT_EQ(resolver.counts[curve], 1) << curve;
    }
    for (const Placed& p : placed) {
        SCOPED_TRACE(testing::Message() << "curve " << p.curve << ", option " << p.option << ", value " << p.value);
        const Math::Point3 alone = PositionOf(OnCurvePoint(p.curve, p.value, p.option, p.reversed));
        ExpectNear3(PositionOf(p.point).data(), alone.x, alone.y, alone.z, 0.0);
    }
}

// A curve changed in the middle of an update: the point evaluated before the
// change stays on the curve as it was, the point evaluated after it stands exactly
// where a new point on the changed curve does.
TEST_F(PointsOnCurves, PointsEvaluatedAfterTheirCurveChangesWithinAnUpdateSeeTheNewCurve) {
    ScriptedPointParms::Register();
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t arc = Arc();
    const tag_t edge = BSplineEdge(100.0);
    struct Case {
        const char* what;
        tag_t curve;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a line moved by its writer", line,
         [&] {
             LINE_set_end_points(line, {0, 0, 0}, {0, 20, 0});
         }},
        {"an arc given new data", arc,
         [&] {
             const double data[6] = {0.0, kPi, 0, 0, 0, 4.0};
             ARC_set_data(arc, data);
         }},
        {"an edge the kernel rebuilt, logged as changed", edge,
         [&] {
             BSplineEdge(50.0, edge);
             UPDATE_log_entity_changed(edge);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag_t first = OnCurvePoint(c.curve, 30, 3);
        const tag_t changer = POINT__create(part.Tag(), ScriptedPointParms::classId);
        SO_update_called_from_create(changer, SO_update_within_modeling);
        const tag_t second = OnCurvePoint(c.curve, 30, 3);
        const Math::Point3 before = PositionOf(second);
        UPDATE_clear_log();
        for (tag_t t : {first, changer, second}) UPDATE_log_entity_to_update(t);
        ScriptedPointParms::during = c.change;
        EXPECT_EQ(UPDATE_do_update(), 0);
        ScriptedPointParms::during = nullptr;
        ASSERT_EQ(UPDATE_ask_last_order(), (std::vector<tag_t>{first, changer, second}));
        ExpectNear3(PositionOf(first).data(), before.x, before.y, before.z, 0.0);
        const Math::Point3 after = PositionOf(OnCurvePoint(c.curve, 30, 3));
        EXPECT_GT(Math::Distance(before.data(), after.data()), 1e-3);
        ExpectNear3(PositionOf(second).data(), after.x, after.y, after.z, 0.0);
        UPDATE_clear_log();
    }
}
