// What every automation call checks before its implementation runs, and what a
// failed call leaves: journals are replayed by the methods' own argument types,
// tags of another class are refused with the method's code, and a call that
// fails (directly or in a replay) takes back whatever it made first.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "automation/ja_arc.h"
#include "automation/ja_curve_collection.h"
#include "automation/ja_offset_collection.h"
#include "automation/ja_point.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_scalar.h"
#include "automation/ja_scalar_collection.h"
#include "automation/ja_smart_object.h"
#include "automation/ja_xform_collection.h"
#include "automation/jax_common.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "scalars/scalar.h"
#include "scriptor/interfaces.h"
#include "scriptor/journal.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/splines.h"

namespace {

using testsupport::EntitiesOf;

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using namespace Orvo::SCRIPTOR;

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;
constexpr int kNotOfClass = 660008;
constexpr int kNoCurve = 674550;       // a point on a curve without its curve
constexpr int kNoParameter = 674551;   // or without its parameter scalar
constexpr int kFrameParent = 1520038;  // a frame's or a derived scalar's parent

class CallChecks : public testsupport::AutomationTest {
protected:
    void SetUp() override {
        AutomationTest::SetUp();
        const double ends[6] = {0, 0, 0, 10, 0, 0};
        ES_create_line_in_part(part, ends, &line);
        const double at[3] = {1, 2, 3};
        ES_create_point_in_part(part, at, &point);
        scalar = SCALAR_create_double(part, SO_update_within_modeling, 0.25, 0);
    }
    tag_t line = NULL_TAG, point = NULL_TAG, scalar = NULL_TAG;
};

// ---- Journals are read and replayed by the methods' declared types ------------------

const char* const kLineOfPoints =
    "FIGUR-JOURNAL 1\n"
    "part o1\n"
    "call o1 CurveCollection method CreateLine\n"
    "  in startPoint struct Point3d 0 0 0\n"
    "  in endPoint struct Point3d 10 0 0\n"
    "  result line tag Line o2\n"
    "end 0\n";

TEST_F(CallChecks, AJournalWhoseTypesOrEnumValuesDifferFromTheMethodsIsRefusedAtTheArgument) {
    ASSERT_NO_THROW(Journal::Parse(kLineOfPoints, "good"));
    struct Case {
        const char* what;
        std::string text;
        int line;  // where it is refused
        const char* why = "the argument ";
    };
    const std::string head = "FIGUR-JOURNAL 1\npart o1\n";
    const std::vector<Case> cases = {
        {"a struct input of a smaller struct",
         head + "call o1 CurveCollection method CreateLine\n"
                "  in startPoint struct Point2d 0 0\n"
                "  in endPoint struct Point3d 10 0 0\n"
                "  result line tag Line o2\nend 0\n",
         4},
        {"a struct result of a smaller struct",
         head + "ref o2 o1 \"LINE(1)\"\n"
                "call o2 Line get StartPoint\n"
                "  result startPoint struct Point2d 0 0\nend 0\n",
         5},
        {"a struct input of a larger struct",
         head + "call o1 CurveCollection method CreateLine\n"
                "  in startPoint struct Point3d 0 0 0\n"
                "  in endPoint struct Matrix3x3 1 0 0 0 1 0 0 0 1\n"
                "  result line tag Line o2\nend 0\n",
         5},
        {"a tag input of another class",
         head + "ref o2 o1 \"SCALAR(1)\"\n"
                "call o1 CurveCollection method CreateLine\n"
                "  in startPoint tag Scalar o2\n"
                "  in endPoint tag Point o2\n"
                "  result line tag Line o3\nend 0\n",
         5},
        {"an enum of another name",
         head + "call o1 ScalarCollection method CreateScalar\n"
                "  in value double 0 2\n"
                "  in dimensionality enum SmartObject.UpdateOption 1\n"
                "  in update enum SmartObject.UpdateOption 1\n"
                "  result scalar tag Scalar o2\nend 0\n",
         5},
        {"an enum value of no member",
         head + "call o1 ScalarCollection method CreateScalar\n"
                "  in value double 0 2\n"
                "  in dimensionality enum Scalar.DimensionalityType 0\n"
                "  in update enum SmartObject.UpdateOption 5\n"
                "  result scalar tag Scalar o2\nend 0\n",
         6, "bad enum value 5 "},
    };
    for (const Case& c : cases) {
        const std::string message = testsupport::RaisedText(SCRIPTOR_ERR_JOURNAL,
                                                            [&] { Journal::Parse(c.text, "hostile"); });
        EXPECT_EQ(message.rfind("hostile:" + std::to_string(c.line) + ": " + c.why, 0), 0u)
            << c.what << ": " << message;
    }
}

TEST_F(CallChecks, AReplayPassesValuesOnlyByTheDeclaredTypesAndEnumMembers) {
    // A journal changed after it was read (or made in memory) is not read again:
    // the replay itself finds no method for the smaller struct and makes nothing.
    Journal journal = Journal::Parse(kLineOfPoints, "good");
    JournalArgument& start = journal.entries[1].call.arguments[0];
    start.type = "Point2d";
    start.fields = {0, 0};
    const std::set<tag_t> before = EntitiesOf(part);
    const ReplayResult result = Replay(journal, part);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure.find("no method CurveCollection.CreateLine"), std::string::npos) << result.failure;
    EXPECT_EQ(EntitiesOf(part), before);

    // Nor is an enum value that no member of its enum has passed on.
    Journal scalar = Journal::Parse(
        "FIGUR-JOURNAL 1\npart o1\n"
        "call o1 ScalarCollection method CreateScalar\n"
        "  in value double 0 2\n"
        "  in dimensionality enum Scalar.DimensionalityType 0\n"
        "  in update enum SmartObject.UpdateOption 1\n"
        "  result scalar tag Scalar o2\nend 0\n",
        "good");
    scalar.entries[1].call.arguments[2].integer = 5;
    const ReplayResult refused = Replay(scalar, part);
    EXPECT_EQ(refused.failure, "the value 5 of update is no member of SmartObject.UpdateOption");
    EXPECT_EQ(EntitiesOf(part), before);
}

// ---- Tags of another class ------------------------------------------------------------

TEST_F(CallChecks, TagsOfAnotherClassAreRefusedWithTheMethodsCode) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    tag_t deleted = NULL_TAG;
    const double at[3] = {5, 5, 5};
    ES_create_point_in_part(part, at, &deleted);
    // An occurrence outlives the prototype deleted after it was seen.
    const tag_t assembly = testsupport::NewPart("call_checks_assembly");
    const tag_t deletedSeen = testsupport::OccurrenceIn(assembly, part, deleted, 10);
    ASSERT_EQ(XJA_POINT_COLLECTION_DeletePoint(part, deleted), 0);
    ASSERT_NE(TAG_ask_pointer_of_tag(deletedSeen), nullptr);
    const Point3 centre{0, 0, 0};
    const tag_t expression = EXP_create_exp_tag(part, "checked = 1");
    tag_t made = NULL_TAG;
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const std::vector<Case> cases = {
        {"deleting the part", [&] { return XJA_POINT_COLLECTION_DeletePoint(part, part); }, JA_ERR_GENERAL},
        // An "Expression" argument takes expressions only, a "SmartObject"
        // method entities only.
        {"a point from a line as its expression",
         [&] { return X22JA_POINT_COLLECTION_create_point_exp_point(part, line, kWithin, &made); }, JA_ERR_GENERAL},
        // A part is no object of the host's classes either.
        {"a point on the part's surface axis",
         [&] { return XJA_POINT_COLLECTION_CreatePointOnSurfaceAxis(part, part, scalar, kWithin, &made); },
         JA_ERR_GENERAL},
        // Nor is an occurrence whose prototype is gone.
        {"a point on the surface axis of an occurrence of a deleted point",
         [&] { return XJA_POINT_COLLECTION_CreatePointOnSurfaceAxis(part, deletedSeen, scalar, kWithin, &made); },
         JA_ERR_GENERAL},
        {"the update option of an expression",
         [&] {
             JA_SMART_OBJECT_update_option option{};
             return XJA_SMART_OBJECT_get_update(expression, &option);
         },
         JA_ERR_GENERAL},
        {"deleting a line", [&] { return XJA_POINT_COLLECTION_DeletePoint(part, line); }, JA_ERR_GENERAL},
        {"deleting a scalar", [&] { return XJA_POINT_COLLECTION_DeletePoint(part, scalar); }, JA_ERR_GENERAL},
        {"stripping a line", [&] { return XJA_POINT_COLLECTION_RemoveParameters(part, line); }, JA_ERR_GENERAL},
        // A creator's input of another class is refused with the code its
        // implementation refuses a missing or wrong input with.
        {"a point on the part",
         [&] { return X4JA_POINT_COLLECTION_create_point_on_curve(part, part, scalar, kWithin, &made); }, kNoCurve},
        {"a point on a scalar",
         [&] { return X4JA_POINT_COLLECTION_create_point_on_curve(part, scalar, scalar, kWithin, &made); }, kNoCurve},
        {"a point on a point",
         [&] { return X6JA_POINT_COLLECTION_create_point_on_curve_1(part, point, scalar, kWithin, false, &made); },
         kNoCurve},
        {"a point on a line at a point",
         [&] { return X4JA_POINT_COLLECTION_create_point_on_curve(part, line, point, kWithin, &made); }, kNoParameter},
        {"a point on a deleted curve",
         [&] { return X4JA_POINT_COLLECTION_create_point_on_curve(part, deleted, scalar, kWithin, &made); }, kNoCurve},
        {"an offset along a point",
         [&] { return XJA_OFFSET_COLLECTION_create_offset_vector(part, point, scalar, kWithin, &made); }, kNotOfClass},
        // "ICurve" is checked as the curves it stands for, not as a class of the host.
        {"a curvature at a point of a scalar as its curve",
         [&] { return X7JA_OFFSET_COLLECTION_create_curvature_at_point(part, point, scalar, kWithin, &made); },
         JA_ERR_GENERAL},
        {"a frame from a point to a scalar",
         [&] { return XJA_XFORM_COLLECTION_create_xform_two_points(part, point, scalar, kWithin, &made); },
         kFrameParent},
        {"a line from a scalar", [&] { return X1JA_CURVES_create_line(part, scalar, point, &made); },
         JA_ERR_NULL_START},
        {"a line to the part", [&] { return X1JA_CURVES_create_line(part, point, part, &made); }, JA_ERR_NULL_END},
        {"an arc in a line's axes", [&] { return X6JA_CURVES_create_arc(part, &centre, line, 5, 0, 1, &made); },
         JA_ERR_NULL_MATRIX},
        {"a reciprocal of a point",
         [&] {
             return XJA_SCALAR_COLLECTION_create_scalar_reciprocal_value(
                 part, point, JA_SCALAR_dimensionality_type_None, kWithin, &made);
         },
         kFrameParent},
        {"a collection of a point", [&] { return X1JA_CURVES_create_line(point, point, point, &made); },
         JA_ERR_GENERAL},
        // An object of another class is refused with the code the class's own
        // readers and writers refuse it with.
        {"an arc's radius set on a line", [&] { return XJA_ARC_set_radius(line, 2.0); }, kNotOfClass},
        {"an arc's radius set on a matrix", [&] { return XJA_ARC_set_radius(matrix, 2.0); }, kNotOfClass},
        {"a point's coordinates set on a line", [&] { return XJA_POINT_set_coordinates(line, &centre); }, kNotOfClass},
        {"a point's coordinates read from a scalar",
         [&] {
             Point3 at;
             return XJA_POINT_get_coordinates(scalar, &at);
         },
         kNotOfClass},
        {"a point on a curve's fixed flag set on a line",
         [&] { return XJA_POINT_set_point_on_curve_t_parameter_fixed(line, true); }, JA_ERR_NOT_ON_CURVE},
        {"a scalar's value set on a point", [&] { return XJA_SCALAR_set_value(point, 2.0); }, kNotOfClass},
        {"a scalar's value set on an expression", [&] { return XJA_SCALAR_set_value(expression, 2.0); }, kNotOfClass},
    };
    const std::set<tag_t> before = EntitiesOf(part);
    for (const Case& c : cases) {
        made = NULL_TAG;
        EXPECT_EQ(c.call(), c.code) << c.what;
        EXPECT_EQ(made, NULL_TAG) << c.what;
        EXPECT_EQ(EntitiesOf(part), before) << c.what;
    }
    EXPECT_TRUE(PART_is_part_loaded(part));
    PART_close(assembly);
    // Unjournalled, the implementation is called directly: the same check raises.
    auto* points = static_cast<PointCollection_Interface*>(
        ClassInitializer::GetUnjournalledInterface("PointCollection"));
    EXPECT_EQ(testsupport::RaisedText(JA_ERR_GENERAL, [&] { points->DeletePoint(part, part); }),
              "Tag " + std::to_string(part) + " is not a Point");
    EXPECT_TRUE(PART_is_part_loaded(part));

    // A reading whose implementation takes any entity answers for it as its
    // class's readers do: the reference flag of a line.
    bool isReference = true;
    EXPECT_EQ(XJA_POINT_get_is_reference(line, &isReference), 0);
    EXPECT_FALSE(isReference);

    // The declared classes pass: a point is deleted, a point made on the line and
    // on a spline, which is a curve too.
    EXPECT_EQ(X4JA_POINT_COLLECTION_create_point_on_curve(part, line, scalar, kWithin, &made), 0);
    const double a[3] = {0, 0, 0}, b[3] = {5, 5, 0}, c[3] = {10, 0, 0};
    std::vector<tag_t> poles(3, NULL_TAG);
    ES_create_point_in_part(part, a, &poles[0]);
    ES_create_point_in_part(part, b, &poles[1]);
    ES_create_point_in_part(part, c, &poles[2]);
    const tag_t spline = testsupport::PolesThroughPointsParms::Create(poles, 2);
    made = NULL_TAG;
    EXPECT_EQ(X4JA_POINT_COLLECTION_create_point_on_curve(part, spline, scalar, kWithin, &made), 0);
    EXPECT_NE(made, NULL_TAG);
    EXPECT_EQ(XJA_POINT_COLLECTION_DeletePoint(part, point), 0);
    EXPECT_EQ(TAG_ask_pointer_of_tag(point), nullptr);
}

TEST_F(CallChecks, AJournalCannotDeleteThePartItReplaysInto) {
    const std::string text =
        "FIGUR-JOURNAL 1\n"
        "part o1\n"
        "call o1 PointCollection method DeletePoint\n"
        "  in point tag Point o1\n"
        "end 0\n";
    const ReplayResult result = Replay(Journal::Parse(text, "hostile"), part);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedLine, 3);
    EXPECT_NE(result.failure.find(std::to_string(JA_ERR_GENERAL)), std::string::npos) << result.failure;
    EXPECT_TRUE(PART_is_part_loaded(part));
}

// ---- A failed call leaves nothing of its own -------------------------------------------

TEST_F(CallChecks, AFailedCallTakesBackWhatItMadeFirst) {
    // The arc by centre and directions makes its matrix and its arc together: a
    // refused radius leaves neither.
    const Point3 centre{0, 0, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    tag_t arc = NULL_TAG;
    const std::set<tag_t> before = EntitiesOf(part);
    EXPECT_EQ(X7JA_CURVES_create_arc(part, &centre, &x, &y, 0.0, 0, 1, &arc), JA_ERR_RADIUS);
    EXPECT_EQ(EntitiesOf(part), before);
    EXPECT_EQ(X7JA_CURVES_create_arc(part, &centre, &x, &y, 2.0, 0, 1, &arc), 0);
    EXPECT_EQ(EntitiesOf(part).size(), before.size() + 2);  // the arc and its matrix
}

TEST_F(CallChecks, AReplayThatKeepsWhatCameBeforeKeepsNothingOfTheFailingCall) {
    // The second call was recorded as refused; replayed, it makes its arc, so the
    // replay refuses it and takes the arc and its matrix back, and keeps the line.
    const std::string text = std::string(kLineOfPoints) +
                             "call o1 CurveCollection method CreateArc\n"
                             "  in center struct Point3d 0 0 0\n"
                             "  in xDirection struct Vector3d 1 0 0\n"
                             "  in yDirection struct Vector3d 0 1 0\n"
                             "  in radius double 0 2\n"
                             "  in startAngle double 2 0\n"
                             "  in endAngle double 2 1\n"
                             "  result arc tag Arc -\n"
                             "end 1710021\n";
    const std::set<tag_t> before = EntitiesOf(part);
    ReplayOptions options;
    options.rollBackOnFailure = false;
    const ReplayResult result = Replay(Journal::Parse(text, "recorded"), part, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedLine, 8);
    EXPECT_EQ(result.callsDone, 1u);
    EXPECT_EQ(EntitiesOf(part).size(), before.size() + 1);  // the line alone
}

}  // namespace
