// The automation classes Arc, ArcCollection, Line, LineCollection, InfiniteLine,
// InfiniteLineCollection and the line and arc creators of CurveCollection.
#include <array>
#include <gtest/gtest.h>
#include "curves/WireFrame_Line.h"
#include "numera/numbered.h"
#include "core/es_line.h"
#include "show/show_through.h"
#include "planar/cs2.h"
#include "planar/sket_ref.h"
#include "planar/sketch.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "automation/ja_arc.h"
#include "core/es_arc.h"
#include "automation/ja_arc_collection.h"
#include "automation/ja_curve_collection.h"
#include "automation/ja_infinite_line_collection.h"
#include "automation/ja_line.h"
#include "automation/ja_line_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_qvmatrix_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "core/matrix.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "docu/so_parent_load.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "docu/update.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/skt_arc.h"
#include "scalars/scalar.h"
#include "scriptor/interfaces.h"
#include "scriptor/types.h"
#include "testsupport/automation.h"
#include "testsupport/curves.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using testsupport::Journaled;
using testsupport::PositionOf;

constexpr double kPi = 3.14159265358979323846;
constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

class CurveAutomation : public testsupport::AutomationTest {
protected:
    tag_t Matrix() {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        return testsupport::NewMatrix(part, x, y);
    }
    tag_t Arc(double radius = 5, double start = 0, double end = kPi) {
        const Point3 centre{1, 2, 3};
        tag_t arc = NULL_TAG;
        EXPECT_EQ(X6JA_CURVES_create_arc(part, &centre, Matrix(), radius, start, end, &arc), 0);
        return arc;
    }
    tag_t Line(Point3 a = {0, 0, 0}, Point3 b = {10, 0, 0}) {
        tag_t line = NULL_TAG;
        EXPECT_EQ(X0JA_CURVES_create_line(part, &a, &b, &line), 0);
        return line;
    }
    static void Angles(tag_t arc, double* start, double* end) { XJA_ARC_get_angles(arc, start, end); }
};

TEST_F(CurveAutomation, ArcsByCentre) {
    const Point3 centre{1, 2, 3};
    tag_t arc = NULL_TAG;
    EXPECT_EQ(X6JA_CURVES_create_arc(part, &centre, NULL_TAG, 5, 0, 1, &arc), JA_ERR_NULL_MATRIX);
    const tag_t m = Matrix();
    EXPECT_EQ(X6JA_CURVES_create_arc(part, &centre, m, -5, 0, 1, &arc), JA_ERR_RADIUS);
    EXPECT_EQ(X6JA_CURVES_create_arc(part, &centre, m, 5, 1, 1 + 1e-11, &arc), JA_ERR_EQUAL_ANGLES);

    struct Case {
        double start, end, storedStart, storedEnd;
    };
    const Case cases[] = {
        {0, 2 * kPi, 0, 2 * kPi},                          // both reduce to 0: a full circle
        {3 * kPi / 2, kPi / 2, 3 * kPi / 2, 5 * kPi / 2},  // the end comes after the start
        {-kPi / 2, kPi / 2, 3 * kPi / 2, 5 * kPi / 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(X6JA_CURVES_create_arc(part, &centre, m, 5, c.start, c.end, &arc), 0);
        double s, e;
        Angles(arc, &s, &e);
        EXPECT_NEAR(s, c.storedStart, 1e-12) << c.start;
        EXPECT_NEAR(e, c.storedEnd, 1e-12) << c.end;
    }
    double radius = 0;
    EXPECT_EQ(XJA_ARC_get_radius(arc, &radius), 0);
    EXPECT_EQ(radius, 5);
    // The centre is absolute whatever the plane: an arc in a turned plane has it.
    const double turnedX[3] = {0, 1, 0}, turnedY[3] = {0, 0, 1};
    ASSERT_EQ(X6JA_CURVES_create_arc(part, &centre, testsupport::NewMatrix(part, turnedX, turnedY), 5, 0, 1, &arc), 0);
    double at[3];
    ES_ask_absolute_center_of_arc(arc, at);
    testsupport::ExpectNear3(at, 1, 2, 3, 1e-12);

    // By directions: Y is made perpendicular to X; parallel directions make no plane.
    const Vector3 x{2, 0, 0}, y{1, 1, 0}, parallel{4, 0, 0};
    EXPECT_EQ(X7JA_CURVES_create_arc(part, &centre, &x, &parallel, 5, 0, 1, &arc), JA_ERR_NULL_END);
    ASSERT_EQ(X7JA_CURVES_create_arc(part, &centre, &x, &y, 5, 0, kPi / 2, &arc), 0);
    EXPECT_NEAR(testsupport::CurvePointAt(arc, 1.0).y, 2 + 5, 1e-9);
}

TEST_F(CurveAutomation, ArcsThroughThreePoints) {
    const Point3 start{5, 0, 0}, on{0, 5, 0}, below{0, -5, 0}, end{-5, 0, 0};
    tag_t arc = NULL_TAG;
    bool flipped = true;
    // Any two of the three points that meet: start and point on, start and end,
    // end and point on.
    for (const auto& [s, o, e] :
         {std::array{start, start, end}, std::array{start, on, start}, std::array{start, on, on}})
        EXPECT_EQ(X4JA_CURVES_create_arc(part, &s, &o, &e, false, &flipped, &arc), JA_ERR_ARC_POINTS_COINCIDE);
    EXPECT_EQ(X4JA_CURVES_create_arc(part, &start, &on, &end, false, &flipped, &arc), 0);
    EXPECT_FALSE(flipped);
    EXPECT_NEAR(testsupport::CurvePointAt(arc, 0.5).y, 5, 1e-9);
    EXPECT_EQ(X4JA_CURVES_create_arc(part, &start, &below, &end, false, &flipped, &arc), 0);
    EXPECT_TRUE(flipped);
    EXPECT_NEAR(testsupport::CurvePointAt(arc, 0.5).y, -5, 1e-9);
    EXPECT_EQ(X5JA_CURVES_create_arc(part, &start, &on, &end, true, &arc), 0);
    EXPECT_NEAR(testsupport::CurvePointAt(arc, 0.5).y, -5, 1e-9);
    const Point3 far{20, 0, 0};
    EXPECT_EQ(X5JA_CURVES_create_arc(part, &start, &far, &end, false, &arc), SKET_ERR_collinear);
    // The variant with the flip output sends the binding attributes.
    const std::string text = Journaled([&] { X4JA_CURVES_create_arc(part, &start, &on, &end, false, &flipped, &arc); });
    EXPECT_NE(text.find("method CreateArc\n  java \"\" \"5\"\n"), std::string::npos) << text;
}

TEST_F(CurveAutomation, ArcEdits) {
    const tag_t arc = Arc();
    EXPECT_EQ(XJA_ARC_set_radius(arc, -1), JA_ERR_RADIUS);
    EXPECT_EQ(XJA_ARC_set_radius(arc, 7), 0);
    double r = 0, s = 0, e = 0;
    XJA_ARC_get_radius(arc, &r);
    EXPECT_EQ(r, 7);
    EXPECT_TRUE(UPDATE_is_entity_logged(arc));
    EXPECT_EQ(XJA_ARC_set_angles(arc, 1, 1), JA_ERR_EQUAL_ANGLES);
    EXPECT_EQ(XJA_ARC_set_angles(arc, 0, 2 * kPi), 0);
    Angles(arc, &s, &e);
    EXPECT_EQ(e, 2 * kPi);
    double one = -1, other = -1;
    EXPECT_EQ(XJA_ARC_get_start_angle(arc, &one), 0);
    EXPECT_EQ(XJA_ARC_get_end_angle(arc, &other), 0);
    EXPECT_EQ(XJA_ARC_get_angles(arc, &s, &e), 0);
    EXPECT_EQ(one, s);
    EXPECT_EQ(other, e);

    // Parameters: the absolute centre re-expressed in the arc's own matrix, or
    // in the one given; radius and angles tested like the other writers.
    const Point3 centre{4, 5, 6};
    EXPECT_EQ(X7JA_ARC_set_parameters(arc, 0, &centre, 0, 1), JA_ERR_RADIUS);
    EXPECT_EQ(X7JA_ARC_set_parameters(arc, 2, &centre, 1, 1), JA_ERR_EQUAL_ANGLES);
    EXPECT_EQ(X7JA_ARC_set_parameters(arc, 2, &centre, 0, kPi), 0);
    EXPECT_NEAR(testsupport::CurvePointAt(arc, 0).x, 6, 1e-9);
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    const tag_t turned = testsupport::NewMatrix(part, x, y);
    UPDATE_clear_log();
    EXPECT_EQ(X6JA_ARC_set_parameters_and_matrix(arc, 2, &centre, 0, kPi, turned), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(arc));
    const Point3 first = testsupport::CurvePointAt(arc, 0);
    EXPECT_NEAR(first.x, 4, 1e-9);
    EXPECT_NEAR(first.y, 7, 1e-9);

    // Writing the parameters makes the arc's sketch the active system first.
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t sketch = SKET_create_sketch(part, SKET_TYPE_solved, rows, origin);
    SKET_add_new_curve(sketch, arc);
    CS2_deactivate_cs();
    EXPECT_EQ(X7JA_ARC_set_parameters(arc, 2, &centre, 0, kPi), 0);
    EXPECT_EQ(CS2_ask_active_cs(), sketch);
    CS2_deactivate_cs();

    // The journal records the angles of SetAngles plain and those of SetParameters as angles.
    const std::string text = Journaled([&] {
        XJA_ARC_set_angles(arc, 0, 1);
        X7JA_ARC_set_parameters(arc, 2, &centre, 0, 1);
        X6JA_ARC_set_parameters_and_matrix(arc, 2, &centre, 0, 1, turned);
        XJA_ARC_set_radius(arc, 2);
    });
    const auto count = [&](const std::string& line) {
        int n = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("in startAngle double 0 0\n"), 1) << text;
    EXPECT_EQ(count("in endAngle double 0 1\n"), 1) << text;
    EXPECT_EQ(count("in startAngle double 2 0\n"), 2) << text;
    EXPECT_EQ(count("in endAngle double 2 1\n"), 2) << text;
    EXPECT_EQ(count("in radius double 0 2\n"), 3) << text;  // a radius is no angle

    // A smart arc takes a new radius or angles as an edit (logged, its values
    // left to its definition) but refuses new parameters; an occurrence is
    // refused by every writer, and reads as the prototype.
    const tag_t smart = Arc();
    testsupport::MakeSmart(smart);
    UPDATE_clear_log();
    EXPECT_EQ(XJA_ARC_set_radius(smart, 3), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(smart));
    EXPECT_EQ(XJA_ARC_set_angles(smart, 0, 1), 0);
    XJA_ARC_get_radius(smart, &r);
    Angles(smart, &s, &e);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(e, kPi);
    EXPECT_EQ(X7JA_ARC_set_parameters(smart, 3, &centre, 0, 1), JA_ERR_SMART_OBJECT);
    EXPECT_EQ(X6JA_ARC_set_parameters_and_matrix(smart, 3, &centre, 0, 1, turned), JA_ERR_SMART_OBJECT);
    const tag_t assembly = testsupport::NewPart("arc_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, arc, 50.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_ARC_get_radius(occurrence, &r), 0);
    EXPECT_EQ(r, 2);
    for (int code : {XJA_ARC_set_radius(occurrence, 3), XJA_ARC_set_angles(occurrence, 0, 1),
                     X7JA_ARC_set_parameters(occurrence, 3, &centre, 0, 1)})
        EXPECT_EQ(code, JA_ERR_OCCURRENCE);
    PART_close(assembly);
    // A tag of another class is the object manager's error, at every checking level.
    EXPECT_NE(XJA_ARC_get_radius(turned, &r), 0);
}

// The operations of "Arc" in declared order, each given the object and the
// interface object (journalled or not) to call it through.
using ArcOperation = std::function<int(Orvo::SCRIPTOR::Arc_Interface&, tag_t)>;
std::vector<std::pair<std::string, ArcOperation>> ArcOperations(tag_t matrix) {
    static double value = 0, other = 0;
    static const Point3 centre{4, 5, 6};
    using I = Orvo::SCRIPTOR::Arc_Interface;
    return {
        {"GetRadius", [](I& i, tag_t t) { return i.GetRadius(t, &value); }},
        {"GetStartAngle", [](I& i, tag_t t) { return i.GetStartAngle(t, &value); }},
        {"GetEndAngle", [](I& i, tag_t t) { return i.GetEndAngle(t, &value); }},
        {"SetRadius", [](I& i, tag_t t) { return i.SetRadius(t, 3); }},
        {"GetAngles", [](I& i, tag_t t) { return i.GetAngles(t, &value, &other); }},
        {"SetAngles", [](I& i, tag_t t) { return i.SetAngles(t, 0, 1); }},
        {"SetParametersAndMatrix",
         [matrix](I& i, tag_t t) { return i.SetParametersAndMatrix(t, 2, &centre, 0, 1, matrix); }},
        {"SetParameters", [](I& i, tag_t t) { return i.SetParameters(t, 2, &centre, 0, 1); }},
    };
}

Orvo::SCRIPTOR::Arc_Interface& ArcInterface(bool journalled) {
    using Orvo::SCRIPTOR::ClassInitializer;
    return *static_cast<Orvo::SCRIPTOR::Arc_Interface*>(journalled ? ClassInitializer::GetJournalledInterface("Arc")
                                                                   : ClassInitializer::GetUnjournalledInterface("Arc"));
}

// Every operation refuses an object of another class with 660008, answered by the
// journalled object and raised by the unjournalled one, and no arc with 3520011.
TEST_F(CurveAutomation, EveryArcOperationRefusesALine) {
    const tag_t line = Line();
    constexpr int kNotOfClass = 660008;
    for (const auto& [name, operation] : ArcOperations(Matrix())) {
        EXPECT_EQ(operation(ArcInterface(true), line), kNotOfClass) << name;
        EXPECT_EQ(testsupport::CodeOf([&] { operation(ArcInterface(false), line); }), kNotOfClass) << name;
        // No arc at all: there is nothing to read or write.
        EXPECT_EQ(operation(ArcInterface(true), NULL_TAG), JA_ERR_NULL_CURVE) << name;
    }
    // The matrix of "SetParameters" is refused as a missing one is.
    const tag_t arc = Arc();
    const Point3 centre{4, 5, 6};
    EXPECT_EQ(ArcInterface(true).SetParametersAndMatrix(arc, 2, &centre, 0, 1, line), JA_ERR_NULL_MATRIX);
    EXPECT_EQ(testsupport::CodeOf([&] { ArcInterface(false).SetParametersAndMatrix(arc, 2, &centre, 0, 1, line); }),
              JA_ERR_NULL_MATRIX);
}

// Whichever operation is the first call of the process into "Arc", it
// initialises the file before it runs: the maths structs' file first (its
// "Point3d" is made), then the class. Each case runs in a process of its own, in
// which nothing has called an automation class yet.
TEST_F(CurveAutomation, EveryArcOperationInitialisesItsFileOnAFirstCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const double data[6] = {0.0, kPi, 1, 2, 3, 5};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, NULL_TAG, &arc);
    const tag_t matrix = Matrix();
    const auto created = [] {
        using namespace Orvo::SCRIPTOR;
        const SCRIPTOR_type_struct_s* point = FindStruct("Point3d");
        return IsClassCreated(FindClass("Arc")) && point && StructFields(point).size() == 3;
    };
    for (const auto& [name, operation] : ArcOperations(matrix)) {
        const auto first = [&, &operation = operation] {
            if (created()) std::_Exit(2);  // made before: no first call to test
            const int code = operation(ArcInterface(true), arc);
            std::_Exit(code == 0 && created() ? 0 : 1);
        };
        EXPECT_EXIT(first(), ::testing::ExitedWithCode(0), "") << name;
    }
}

TEST_F(CurveAutomation, LinesAndTheirEdits) {
    const tag_t line = Line();
    Point3 p;
    EXPECT_EQ(XJA_LINE_get_end_point(line, &p), 0);
    EXPECT_EQ(p.x, 10);
    // A point on the line follows its edit at the update.
    const tag_t t = SCALAR_create_double(part, SO_update_within_modeling, 0.5, 0);
    tag_t point = NULL_TAG;
    X4JA_POINT_COLLECTION_create_point_on_curve(part, line, t, JA_SMART_OBJECT_update_option_WithinModeling, &point);
    const Point3 start{0, 0, 0}, end{0, 20, 0};
    EXPECT_EQ(XJA_LINE_set_end_point(line, &start), JA_ERR_SAME_END_POINTS);
    EXPECT_EQ(XJA_LINE_set_end_point(line, &end), 0);
    UPDATE_do_update();
    EXPECT_NEAR(PositionOf(point).y, 10, 1e-9);
    const Point3 a{1, 1, 1}, b{2, 2, 2};
    EXPECT_EQ(XJA_LINE_set_endpoints(line, &a, &b), 0);
    EXPECT_EQ(XJA_LINE_get_start_point(line, &p), 0);
    EXPECT_EQ(p.x, 1);
    // Each end is written alone: the other stays.
    const Point3 c{3, 0, 0};
    EXPECT_EQ(XJA_LINE_set_end_point(line, &c), 0);
    EXPECT_EQ(XJA_LINE_get_start_point(line, &p), 0);
    testsupport::ExpectNear3(p, 1, 1, 1, 0.0);
    EXPECT_EQ(XJA_LINE_set_start_point(line, &a), 0);
    EXPECT_EQ(XJA_LINE_get_end_point(line, &p), 0);
    testsupport::ExpectNear3(p, 3, 0, 0, 0.0);

    // Lines by point tags: none, the end missing, then a smart line; the smart
    // line refuses edits, an occurrence too.
    tag_t made = 77;
    EXPECT_EQ(X1JA_CURVES_create_line(part, NULL_TAG, NULL_TAG, &made), JA_ERR_NULL_START);
    EXPECT_EQ(made, NULL_TAG);
    const Point3 c1{0, 0, 5}, c2{3, 0, 5};
    tag_t p1 = NULL_TAG, p2 = NULL_TAG;
    X0JA_POINT_COLLECTION_create_point(part, &c1, &p1);
    X0JA_POINT_COLLECTION_create_point(part, &c2, &p2);
    made = 77;
    EXPECT_EQ(X1JA_CURVES_create_line(part, p1, NULL_TAG, &made), JA_ERR_NULL_END);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(X1JA_CURVES_create_line(part, p1, p2, &made), 0);
    EXPECT_TRUE(SO_is_so(made));
    // It runs from the first point to the second.
    Point3 from{}, to{};
    EXPECT_EQ(XJA_LINE_get_start_point(made, &from), 0);
    EXPECT_EQ(XJA_LINE_get_end_point(made, &to), 0);
    testsupport::ExpectNear3(from, 0, 0, 5, 0.0);
    testsupport::ExpectNear3(to, 3, 0, 5, 0.0);
    EXPECT_EQ(XJA_LINE_set_endpoints(made, &a, &b), JA_ERR_SMART_OBJECT);
    const tag_t assembly = testsupport::NewPart("line_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, line, 50.0);
    EXPECT_EQ(XJA_LINE_set_endpoints(occurrence, &a, &b), JA_ERR_OCCURRENCE);
    EXPECT_EQ(XJA_LINE_get_start_point(occurrence, &p), 0);
    EXPECT_EQ(p.x, 51);
    PART_close(assembly);
}

// Every edit of an arc or line tells the update itself: a point a quarter along
// the curve follows at the next update with no further call. An edit refused by
// its code or its writer neither changes the curve nor logs it.
TEST_F(CurveAutomation, EditsTellTheUpdateAndRefusedEditsDoNot) {
    constexpr double kAlong = 0.25, kSamePoint = 1e-9;
    const auto pointOn = [&](tag_t curve) {
        const tag_t t = SCALAR_create_double(part, SO_update_within_modeling, kAlong, 0);
        tag_t point = NULL_TAG;
        X4JA_POINT_COLLECTION_create_point_on_curve(part, curve, t, JA_SMART_OBJECT_update_option_WithinModeling,
                                                    &point);
        return point;
    };
    const auto distance = [](const Point3& a, const Point3& b) { return Orvo::Math::Distance(a.data(), b.data()); };
    const Point3 centre{4, 5, 6}, a{0, 0, 0}, b{0, 10, 10};
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    const tag_t turned = testsupport::NewMatrix(part, x, y);
    struct Edit {
        const char* what;
        bool arc;
        std::function<int(tag_t)> call;
    };
    const Edit edits[] = {
        {"SetRadius", true, [](tag_t c) { return XJA_ARC_set_radius(c, 7); }},
        {"SetAngles", true, [](tag_t c) { return XJA_ARC_set_angles(c, kPi / 2, kPi); }},
        {"SetParameters", true, [&](tag_t c) { return X7JA_ARC_set_parameters(c, 2, &centre, 0, kPi); }},
        {"SetParameters with a matrix", true,
         [&](tag_t c) { return X6JA_ARC_set_parameters_and_matrix(c, 5, &centre, 0, kPi, turned); }},
        {"SetEndpoints", false, [&](tag_t c) { return XJA_LINE_set_endpoints(c, &a, &b); }},
        {"SetStartPoint", false, [&](tag_t c) { return XJA_LINE_set_start_point(c, &b); }},
        {"SetEndPoint", false, [&](tag_t c) { return XJA_LINE_set_end_point(c, &b); }},
    };
    for (const Edit& e : edits) {
        const tag_t curve = e.arc ? Arc() : Line();
        const tag_t point = pointOn(curve);
        const Point3 before = PositionOf(point);
        ASSERT_EQ(e.call(curve), 0) << e.what;
        EXPECT_EQ(UPDATE_do_update(), 0) << e.what;
        EXPECT_GT(distance(PositionOf(point), before), kSamePoint) << e.what;
        EXPECT_LE(distance(PositionOf(point), testsupport::CurvePointAt(curve, kAlong)), kSamePoint) << e.what;
    }

    const tag_t arc = Arc(), line = Line();
    const tag_t elsewhere = testsupport::NewPart("edits_elsewhere");
    const tag_t foreign = testsupport::NewMatrix(elsewhere, x, y);
    CONTEXT_set_work_part(part);
    // The curve's points at both ends and whether it is logged.
    const auto state = [](tag_t curve) {
        return [curve] {
            const Point3 s = testsupport::CurvePointAt(curve, 0), e = testsupport::CurvePointAt(curve, 1);
            return std::vector<double>{s.x, s.y, s.z, e.x, e.y, e.z, double(UPDATE_is_entity_logged(curve))};
        };
    };
    struct Refusal {
        const char* what;
        int code;
        std::function<int()> call;
        std::function<std::vector<double>()> state;
    };
    const Refusal refusals[] = {
        {"SetRadius negative", JA_ERR_RADIUS, [&] { return XJA_ARC_set_radius(arc, -1); }, state(arc)},
        {"SetAngles equal", JA_ERR_EQUAL_ANGLES, [&] { return XJA_ARC_set_angles(arc, 1, 1); }, state(arc)},
        {"SetParameters NaN centre", ARC_ERR_PARAMETERS,
         [&] {
             const Point3 nan{0, testsupport::kNaN, 0};
             return X7JA_ARC_set_parameters(arc, 2, &nan, 0, 1);
         },
         state(arc)},
        {"SetParameters with a matrix of another part", 660007,
         [&] { return X6JA_ARC_set_parameters_and_matrix(arc, 2, &centre, 0, 1, foreign); }, state(arc)},
        {"SetEndpoints on each other", JA_ERR_SAME_END_POINTS, [&] { return XJA_LINE_set_endpoints(line, &a, &a); },
         state(line)},
    };
    testsupport::ExpectRefusedChangingNothing(refusals);
    PART_close(elsewhere);
}

// Infinite lines through two points are sketch reference objects of subtype 2; a
// paired one prolongs the given line, which is then shown through faces.
TEST_F(CurveAutomation, InfiniteLineCreators) {
    const Point3 a{0, 0, 0}, close{0, 0, 1e-9}, b{10, 0, 0};
    tag_t made = 77;
    EXPECT_EQ(XJA_CURVES_create_infinite_line(part, &a, &close, &made), JA_ERR_INFINITE_LINE_POINTS);
    EXPECT_EQ(made, NULL_TAG);
    ASSERT_EQ(XJA_CURVES_create_infinite_line(part, &a, &b, &made), 0);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(made, &type, &subtype);
    EXPECT_EQ(type, ES_LINE_TYPE);
    EXPECT_EQ(subtype, 2);
    EXPECT_TRUE(SKET_ask_ref_bit_state(made));
    const tag_t first = made;
    // Defined through the two points in the order given.
    Point3 one{}, two{};
    Orvo::OM::TagToPointer<Orvo::WireFrame::InfiniteLine>(first)->AskDefiningPoints(&one, &two);
    testsupport::ExpectNear3(one, 0, 0, 0, 0.0);
    testsupport::ExpectNear3(two, 10, 0, 0, 0.0);

    EXPECT_EQ(XJA_CURVES_create_paired_infinite_line(part, NULL_TAG, &made), JA_ERR_NULL_START);
    const tag_t segment = Line();
    tag_t paired = NULL_TAG;
    ASSERT_EQ(XJA_CURVES_create_paired_infinite_line(part, segment, &paired), 0);
    EXPECT_EQ(Orvo::OM::TagToPointer<Orvo::WireFrame::InfiniteLine>(paired)->GetPairedSegment(), segment);
    EXPECT_TRUE(DSS_ATTR_ask_show_through(segment));
    EXPECT_FALSE(DSS_ATTR_ask_show_through(paired));
    // Through the segment's ends, start first: the same carrier, defined by them.
    double ends[6], carrier[6];
    ES_ask_coordinates_of_line(segment, ends);
    ES_ask_coordinates_of_line(paired, carrier);
    for (const double* p : {ends, ends + 3}) EXPECT_LT(h311(p, carrier, carrier + 3), 1e-9);
    Orvo::OM::TagToPointer<Orvo::WireFrame::InfiniteLine>(paired)->AskDefiningPoints(&one, &two);
    testsupport::ExpectNear3(one, ends[0], ends[1], ends[2], 0.0);
    testsupport::ExpectNear3(two, ends[3], ends[4], ends[5], 0.0);

    // The line collection walks the infinite lines among its lines; the
    // infinite-line collection walks only them.
    const auto walk = [&](int (*next)(tag_t, tag_t*, JAUTL_enum_state_s*)) {
        JAUTL_enum_state_s state{};
        std::vector<tag_t> walked;
        for (tag_t t = NULL_TAG; next(part, &t, &state) == 0 && t != NULL_TAG;) walked.push_back(t);
        return walked;
    };
    EXPECT_EQ(walk(XJA_LineCollection_enumerate), (std::vector<tag_t>{first, segment, paired}));
    EXPECT_EQ(walk(XJA_InfiniteLineCollection_enumerate), (std::vector<tag_t>{first, paired}));
    // The infinite-line collection finds an infinite line by its identifier.
    const TEXT_s firstLine{"LINE(1)"};
    tag_t found = NULL_TAG;
    EXPECT_EQ(XJA_INFINITELINE_find_object(part, &firstLine, &found), 0);
    EXPECT_EQ(found, first);

    // So does the class check: every line is a "Line", only the infinite ones
    // are "InfiniteLine"s.
    constexpr int kNotOfClass = 660008;
    for (tag_t t : {first, segment, paired}) {
        EXPECT_EQ(testsupport::CodeOf([&] { JA__check_class(t, "Line", kNotOfClass); }), 0) << t;
        EXPECT_EQ(testsupport::CodeOf([&] { JA__check_class(t, "InfiniteLine", kNotOfClass); }),
                  t == segment ? kNotOfClass : 0)
            << t;
    }
}

// The three face-axis creators make lines on a cylinder's axis; a line given as
// the face is refused and nothing is made.
TEST_F(CurveAutomation, FaceAxisLines) {
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2 * k, 10 * k, &frame, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part, body);
    const tag_t face = pxlook(testsupport::FaceOfClass(body, TK_CLASS_cyl));
    const auto option = JA_SMART_OBJECT_update_option_WithinModeling;
    // Only the second form's definition updates without its face's part loaded.
    struct Case {
        const char* name;
        int (*create)(tag_t, tag_t, JA_SMART_OBJECT_update_option, tag_t*);
        double low, high;
        bool loadRequired;
    };
    const Case cases[] = {
        {"CreateFaceAxis", XJA_LINE_create_face_axis, -1, 11, true},
        {"CreateFaceAxisNoParentLoadRequired", XJA_LINE_create_face_axis_no_parent_load_required, -1, 11, false},
        {"CreateFaceAxisNoExtension", XJA_LINE_create_face_axis_no_extension, 0, 10, true},
    };
    const tag_t notAFace = Line();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag_t made = NULL_TAG;
        ASSERT_EQ(c.create(part, face, option, &made), 0);
        Point3 start, end;
        XJA_LINE_get_start_point(made, &start);
        XJA_LINE_get_end_point(made, &end);
        EXPECT_NEAR(start.z, c.high, 1e-6);
        EXPECT_NEAR(end.z, c.low, 1e-6);
        EXPECT_NEAR(std::hypot(start.x, start.y) + std::hypot(end.x, end.y), 0, 1e-6);
        EXPECT_EQ(IsIpParentCMLoadRequired(SO_ask_parms(made)), c.loadRequired);
        const int lines = testsupport::CountOfType(part, 3);
        made = 77;
        EXPECT_NE(c.create(part, notAFace, option, &made), 0);
        EXPECT_EQ(testsupport::CountOfType(part, 3), lines);
    }
    tag_t made = NULL_TAG;
    EXPECT_EQ(XJA_LINE_create_face_axis_no_extension(part, notAFace, option, &made), 1520038);
}

TEST_F(CurveAutomation, FindingAndWalking) {
    const tag_t line1 = Line(), arc = Arc(), line2 = Line();
    tag_t found = 77;
    const TEXT_s secondLine{"LINE(2)"}, firstArc{"ARC(1)"};
    EXPECT_EQ(XJA_LINE_find_object(part, &secondLine, &found), 0);
    EXPECT_EQ(found, line2);
    EXPECT_EQ(XJA_ARC_find_object(part, &firstArc, &found), 0);
    EXPECT_EQ(found, arc);
    EXPECT_EQ(XJA_ARC_find_object(part, &secondLine, &found), JA_ERR_NOT_FOUND);
    EXPECT_EQ(found, NULL_TAG);
    found = 77;
    EXPECT_EQ(XJA_INFINITELINE_find_object(part, &secondLine, &found), JA_ERR_NOT_FOUND);
    EXPECT_EQ(found, NULL_TAG);
    // No object of the identifier: the result is left as the caller set it.
    const TEXT_s none{"ARC(9)"};
    found = 77;
    EXPECT_EQ(XJA_ARC_find_object(part, &none, &found), JA_ERR_NOT_FOUND);
    EXPECT_EQ(found, 77u);

    // Lines first, then arcs; a walk restarted with a null tag starts again.
    JAUTL_enum_state_s state{};
    state.words[1] = 3;
    std::vector<tag_t> walked;
    const double values[13] = {-1, 1, 0, 0, 0, 0, 0, 1, 2, 4, 2, 0, 1};
    tag_t ellipse = NULL_TAG;
    CONIC_create_in_part(part, 2, values, Matrix(), &ellipse);
    int code = 0;
    for (tag_t t = NULL_TAG; (code = XJA_CurveCollection_enumerate(part, &t, &state)) == 0 && t != NULL_TAG;)
        walked.push_back(t);
    EXPECT_EQ(code, 0);  // the end of the walk is no failure
    EXPECT_EQ(walked, (std::vector<tag_t>{line1, line2, arc, ellipse}));
    int lines = 0, infinite = 0;
    for (tag_t t = NULL_TAG; XJA_LineCollection_enumerate(part, &t, &state) == 0 && t != NULL_TAG;) ++lines;
    for (tag_t t = NULL_TAG; XJA_InfiniteLineCollection_enumerate(part, &t, &state) == 0 && t != NULL_TAG;) ++infinite;
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(infinite, 0);
    // The arcs' walk meets the arc alone: no line, no other conic.
    std::vector<tag_t> arcs;
    for (tag_t t = NULL_TAG; XJA_ArcCollection_enumerate(part, &t, &state) == 0 && t != NULL_TAG;) arcs.push_back(t);
    EXPECT_EQ(arcs, std::vector<tag_t>{arc});
}

// Smart composite and extracted curves through the collection, and the checks
// the blend-curve methods make before their creator: the composite refuses an
// update option outside 0 to 3 and a missing curve; the extracted curve leaves
// its input on the delete log.
TEST_F(CurveAutomation, CompositeExtractedAndBlendCurveChecks) {
    const tag_t line = Line({0, 0, 0}, {3, 4, 0});
    tag_t composite = NULL_TAG;
    ASSERT_EQ(X17JA_CURVES_create_smart_composite_curve(part, line, kWithin, &composite), 0);
    ASSERT_NE(composite, NULL_TAG);
    EXPECT_TRUE(SO_is_so(composite));
    const auto badOption = static_cast<JA_SMART_OBJECT_update_option>(7);
    composite = 5;
    EXPECT_EQ(X17JA_CURVES_create_smart_composite_curve(part, line, badOption, &composite), 1520050);
    EXPECT_EQ(composite, NULL_TAG);
    EXPECT_EQ(X16JA_CURVES_create_smart_composite_curve(part, NULL_TAG, badOption, 0.01, &composite), 1520050);
    EXPECT_EQ(X17JA_CURVES_create_smart_composite_curve(part, NULL_TAG, kWithin, &composite), 1520049);
    EXPECT_EQ(composite, NULL_TAG);
    // The update options 0 to 3 are taken; 4 and -1 are not.
    for (int option : {0, 3})
        EXPECT_EQ(X17JA_CURVES_create_smart_composite_curve(
                      part, line, static_cast<JA_SMART_OBJECT_update_option>(option), &composite),
                  0)
            << option;
    for (int option : {4, -1})
        EXPECT_EQ(X17JA_CURVES_create_smart_composite_curve(
                      part, line, static_cast<JA_SMART_OBJECT_update_option>(option), &composite),
                  1520050)
            << option;

    UPDATE_log_entity_to_delete(line);
    ASSERT_TRUE(UPDATE_is_entity_logged_to_delete(line));
    tag_t extracted = NULL_TAG;
    ASSERT_EQ(XJA_CURVES_create_extracted_curve(part, line, 0, -1, NULL_TAG, 0.0, kWithin, &extracted), 0);
    ASSERT_NE(extracted, NULL_TAG);
    EXPECT_TRUE(SO_is_so(extracted));
    // Its input stayed on the delete log, so the update the creation ran
    // deleted it under the new curve.
    EXPECT_EQ(TAG_ask_pointer_of_tag(line), nullptr);

    tag_t blend = 5;
    EXPECT_EQ(XJA_CURVES_create_virtual_blend_curve(part, kWithin, NULL_TAG, 0.01, &blend), 3190140);
    EXPECT_EQ(blend, NULL_TAG);
    const tag_t face = testsupport::QuarterCylinderFace(part);
    EXPECT_EQ(XJA_CURVES_create_virtual_centerline_curve(part, badOption, face, 0.01, &blend), 3190141);
    EXPECT_EQ(blend, NULL_TAG);
    // A face and an option within 0 to 3 pass the checks: the creator's own
    // answer comes back, here that the cylinder's face is no blend (3190139).
    for (const auto create : {XJA_CURVES_create_virtual_blend_curve, XJA_CURVES_create_virtual_centerline_curve}) {
        blend = 5;
        EXPECT_EQ(create(part, kWithin, face, 0.01, &blend), 3190139);
        EXPECT_EQ(blend, NULL_TAG);
    }
    // Below 0 is outside too, for both blend curves.
    const auto negative = static_cast<JA_SMART_OBJECT_update_option>(-1);
    EXPECT_EQ(XJA_CURVES_create_virtual_centerline_curve(part, negative, face, 0.01, &blend), 3190141);
    EXPECT_EQ(XJA_CURVES_create_virtual_blend_curve(part, negative, face, 0.01, &blend), 3190141);
    EXPECT_EQ(blend, NULL_TAG);
}

TEST_F(CurveAutomation, ASessionReplaysIntoAFreshPartAsRecorded) {
    const std::string original = Journaled([&] {
        const Point3 a{0, 0, 0}, b{10, 0, 0}, c{0, 10, 0}, centre{5, 5, 0};
        const Vector3 x{1, 0, 0}, y{0, 1, 0};
        tag_t line = NULL_TAG, arc = NULL_TAG, found = NULL_TAG;
        bool flipped = false;
        X0JA_CURVES_create_line(part, &a, &b, &line);
        X4JA_CURVES_create_arc(part, &a, &c, &b, false, &flipped, &arc);
        X7JA_CURVES_create_arc(part, &centre, &x, &y, 3, 0, kPi, &arc);
        XJA_ARC_set_radius(arc, 4);
        XJA_LINE_set_end_point(line, &c);
        const TEXT_s sid{"ARC(1)"};
        XJA_ARC_find_object(part, &sid, &found);
        double r, start, end;
        XJA_ARC_get_radius(found, &r);
        // Every edit and reading of an arc replays its arguments in their places.
        XJA_ARC_get_start_angle(arc, &start);
        XJA_ARC_get_end_angle(arc, &end);
        XJA_ARC_set_angles(arc, 0.5, 2);
        XJA_ARC_get_angles(arc, &start, &end);
        const MTX3_s turned = {{0, 1, 0, -1, 0, 0, 0, 0, 1}};
        tag_t matrix = NULL_TAG;
        XJA_MATRIX_create(part, &turned, &matrix);
        X6JA_ARC_set_parameters_and_matrix(arc, 2, &centre, 0.25, 1.5, matrix);
        X7JA_ARC_set_parameters(arc, 6, &c, 1, 3);
        XJA_ARC_get_angles(arc, &start, &end);
    });
    const tag_t fresh = testsupport::NewPart("curves_fresh");
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    // The journal cannot tell the two "SetParameters" apart by their inputs alone:
    // the replayed arcs lie where the recorded ones do.
    const auto arcEnds = [](tag_t in) {
        std::vector<Point3> ends;
        JAUTL_enum_state_s state{};
        for (tag_t t = NULL_TAG; XJA_ArcCollection_enumerate(in, &t, &state) == 0 && t != NULL_TAG;)
            for (double u : {0.0, 1.0}) ends.push_back(testsupport::CurvePointAt(t, u));
        return ends;
    };
    const std::vector<Point3> recorded = arcEnds(part), again = arcEnds(fresh);
    ASSERT_EQ(again.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(again[i].data()[k], recorded[i].data()[k], 1e-9) << i;
    PART_close(fresh);
}

}  // namespace
