// Values that are no finite numbers (NaN, infinities) and a dimensionality out of
// range, given to the creators and setters of the automation classes: each call
// answers its refusal code and leaves the part as it was (no object made, the
// written object unchanged), and a journal holding such a value fails its replay.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "automation/ja_arc.h"
#include "automation/ja_curve_collection.h"
#include "automation/ja_direction_collection.h"
#include "automation/ja_ellipse.h"
#include "automation/ja_hyperbola.h"
#include "automation/ja_line.h"
#include "automation/ja_math_utils.h"
#include "automation/ja_offset_collection.h"
#include "automation/ja_parabola.h"
#include "automation/ja_point.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_qvmatrix_collection.h"
#include "automation/ja_scalar.h"
#include "automation/ja_scalar_collection.h"
#include "automation/jax_common.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "curves/line_services.h"
#include "frames/dirr.h"
#include "planar/skt_arc.h"
#include "points/point.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// A NaN compares false with everything, so a guard written as "refuse if radius <= 0" lets it
// through, while positive infinity passes any test of a lower bound. The cases below use both
// kinds because a check that stops one need not stop the other.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr auto kDontUpdate = JA_SMART_OBJECT_update_option_DontUpdate;
constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;
constexpr auto kLength = JA_SCALAR_dimensionality_type_Length;

class NonFiniteAutomation : public testsupport::AutomationTest {
protected:
    // The two directions are unit length and at right angles, so the matrix itself gives no
    // creator a reason to refuse.
    tag_t Matrix() {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        return testsupport::NewMatrix(part, x, y);
    }
};

// What an object reads back, to see that a refused write changed nothing.
std::vector<double> ArcState(tag_t arc) {
    // The six doubles are copied as a whole, so a refused write that altered just one of them
    // still shows. Pointers do not convert to double, so the braces below pick the vector's
    // iterator-pair constructor, with data + 6 as the end past the last element.
    double data[6];
    ES_ask_data_of_arc(arc, data);
    return {data, data + 6};
}

std::vector<double> LineState(tag_t line) {
    // Two points of three coordinates each, so a setter that moved the other end of the line would
    // be noticed as well.
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    return {ends, ends + 6};
}

std::vector<double> PointState(tag_t point) {
    double xyz[3];
    ES_ask_coordinates_of_point(point, xyz);
    return {xyz, xyz + 3};
}

TEST_F(NonFiniteAutomation, CreatorsRefuseAndMakeNothing) {
    // Made before the loop takes its first object count, so whatever this call creates is never
    // counted against a creator under test.
    const tag_t m = Matrix();
    const Point3 centre{1, 2, 3}, origin{0, 0, 0}, far{10, 0, 0};
    // Just one coordinate is spoiled in each point, x in one and y in the other, so a check that
    // looks at a single coordinate does not pass the table.
    const Point3 nanPoint{kNaN, 0, 0}, infPoint{0, -kInf, 0};
    // The vector with the NaN still has a 1 in z, so it cannot be mistaken for a zero vector.
    const Vector3 x{1, 0, 0}, y{0, 1, 0}, infVector{kInf, 0, 0}, nanVector{0, kNaN, 1};
    // The identity with its middle element replaced. The other eight elements are in order, so a
    // check has to reach that one to refuse the matrix.
    const MTX3_s nanMatrix = {{1, 0, 0, 0, kNaN, 0, 0, 0, 1}};
    // The lambdas of the table capture this variable by reference and write to it, so one variable
    // serves every row and has to be reset before each call.
    tag_t made = NULL_TAG;

    struct Case {
        const char* what;
        int code;
        // Holding each call as a function without arguments lets creators with quite different
        // signatures share one table. The captures are by reference, so the locals above must
        // outlive the table.
        std::function<int()> call;
    };
    // Each row spoils one argument, so the code that comes back can be traced to that argument.
    // The expected code belongs to the creator as well as to the fault: a bad centre of an arc
    // answers ARC_ERR_PARAMETERS, a bad point of a line LINE_ERR_LENGTH.
    const Case cases[] = {
        // Arcs by centre and matrix: the radius, the angles, the centre.
        {"arc, NaN radius", JA_ERR_RADIUS, [&] { return X6JA_CURVES_create_arc(part, &centre, m, kNaN, 0, 1, &made); }},
        {"arc, infinite radius", JA_ERR_RADIUS,
         [&] { return X6JA_CURVES_create_arc(part, &centre, m, kInf, 0, 1, &made); }},
        {"arc, infinite start", JA_ERR_EQUAL_ANGLES,
         [&] { return X6JA_CURVES_create_arc(part, &centre, m, 5, kInf, 1, &made); }},
        {"arc, NaN end", JA_ERR_EQUAL_ANGLES,
         [&] { return X6JA_CURVES_create_arc(part, &centre, m, 5, 0, kNaN, &made); }},
        {"arc, NaN centre", ARC_ERR_PARAMETERS,
         [&] { return X6JA_CURVES_create_arc(part, &nanPoint, m, 5, 0, 1, &made); }},
        // Arcs by centre and directions: nothing of the matrix they make is left.
        {"arc by directions, NaN radius", JA_ERR_RADIUS,
         [&] { return X7JA_CURVES_create_arc(part, &centre, &x, &y, kNaN, 0, 1, &made); }},
        {"arc by directions, infinite end", JA_ERR_EQUAL_ANGLES,
         [&] { return X7JA_CURVES_create_arc(part, &centre, &x, &y, 5, 0, -kInf, &made); }},
        {"arc by directions, infinite centre", ARC_ERR_PARAMETERS,
         [&] { return X7JA_CURVES_create_arc(part, &infPoint, &x, &y, 5, 0, 1, &made); }},
        {"arc by directions, infinite x direction", JA_ERR_NULL_END,
         [&] { return X7JA_CURVES_create_arc(part, &centre, &infVector, &y, 5, 0, 1, &made); }},
        // Three-point arcs: a point that is no number makes no plane.
        {"three-point arc, NaN point", SKET_ERR_collinear,
         [&] { return X5JA_CURVES_create_arc(part, &origin, &nanPoint, &far, false, &made); }},
        // Lines, points, directions, offsets, matrices.
        {"line, NaN start", LINE_ERR_LENGTH, [&] { return X0JA_CURVES_create_line(part, &nanPoint, &far, &made); }},
        {"line, infinite end", LINE_ERR_LENGTH,
         [&] { return X0JA_CURVES_create_line(part, &origin, &infPoint, &made); }},
        {"point, NaN", POINT_ERR_INVALID_INPUT,
         [&] { return X0JA_POINT_COLLECTION_create_point(part, &nanPoint, &made); }},
        {"point, infinite", POINT_ERR_INVALID_INPUT,
         [&] { return X0JA_POINT_COLLECTION_create_point(part, &infPoint, &made); }},
        {"direction, NaN origin", DIRR_ERR_INVALID_INPUT,
         [&] { return X0JA_DIRECTION_COLLECTION_create_direction(part, &nanPoint, &x, kWithin, &made); }},
        {"direction, infinite vector", DIRR_ERR_ZERO_VECTOR,
         [&] { return X0JA_DIRECTION_COLLECTION_create_direction(part, &origin, &infVector, kWithin, &made); }},
        {"offset, infinite point", OFFSET_ERR_INVALID_INPUT,
         [&] { return X0JA_OFFSET_COLLECTION_create_offset(part, &infPoint, &x, kWithin, &made); }},
        {"offset, NaN vector", OFFSET_ERR_INVALID_INPUT,
         [&] { return X0JA_OFFSET_COLLECTION_create_offset(part, &origin, &nanVector, kWithin, &made); }},
        {"matrix, NaN element", JA_ERR_NOT_ORTHONORMAL, [&] { return XJA_MATRIX_create(part, &nanMatrix, &made); }},
        // Ellipses, parabolas and hyperbolas, in both forms: angles that are no
        // numbers give no end points, sizes and y extents no curve.
        {"ellipse, NaN start angle", JA_ERR_EQUAL_ANGLES,
         [&] { return X8JA_CURVES_create_ellipse(part, &centre, 4, 2, kNaN, 1.5, 0, m, &made); }},
        {"ellipse, infinite end angle", JA_ERR_EQUAL_ANGLES,
         [&] { return X8JA_CURVES_create_ellipse(part, &centre, 4, 2, 0, kInf, 0, m, &made); }},
        {"ellipse by directions, NaN end angle", JA_ERR_EQUAL_ANGLES,
         [&] { return X9JA_CURVES_create_ellipse(part, &centre, &x, &y, 4, 2, 0, kNaN, &made); }},
        {"ellipse by directions, -infinite start angle", JA_ERR_EQUAL_ANGLES,
         [&] { return X9JA_CURVES_create_ellipse(part, &centre, &x, &y, 4, 2, -kInf, 1, &made); }},
        {"ellipse, infinite major radius", JA_ERR_ELLIPSE_MAJOR,
         [&] { return X8JA_CURVES_create_ellipse(part, &centre, kInf, 2, 0, 1, 0, m, &made); }},
        {"ellipse by directions, infinite minor radius", JA_ERR_ELLIPSE_MINOR,
         [&] { return X9JA_CURVES_create_ellipse(part, &centre, &x, &y, 4, -kInf, 0, 1, &made); }},
        {"parabola, infinite maximum DY", JA_ERR_PARABOLA_DY,
         [&] { return X10JA_CURVES_create_parabola(part, &centre, 1, 0, kInf, 0, m, &made); }},
        {"hyperbola, infinite semi-transverse length", JA_ERR_HYPERBOLA_TRANSVERSE,
         [&] { return X12JA_CURVES_create_hyperbola(part, &centre, kInf, 1, 1, 2, 0, m, &made); }},
        {"hyperbola by directions, infinite minimum DY", JA_ERR_HYPERBOLA_DY,
         [&] { return X13JA_CURVES_create_hyperbola(part, &centre, &x, &y, 2, 1, -kInf, 2, &made); }},
        // Scalars: the value and the dimensionality.
        {"scalar, NaN", SCALAR_ERR_INVALID_INPUT,
         [&] { return X0JA_SCALAR_COLLECTION_create_scalar(part, kNaN, kLength, kDontUpdate, &made); }},
        {"scalar, infinite", SCALAR_ERR_INVALID_INPUT,
         [&] { return X0JA_SCALAR_COLLECTION_create_scalar(part, -kInf, kLength, kWithin, &made); }},
        {"scalar, dimensionality 99", SCALAR_ERR_INVALID_INPUT,
         [&] {
             // The value 1.0 is finite, so a refusal here can come from the dimensionality alone.
             // The cast is needed because the parameter is an enumeration and 99 is to be passed
             // as a number.
             return X0JA_SCALAR_COLLECTION_create_scalar(part, 1.0, static_cast<JA_SCALAR_dimensionality_type>(99),
                                                         kWithin, &made);
         }},
        {"scalar, dimensionality -1", SCALAR_ERR_INVALID_INPUT,
         [&] {
             // The other side of the range: a signed comparison with the upper limit alone would
             // stop 99 and let -1 pass.
             return X0JA_SCALAR_COLLECTION_create_scalar(part, 1.0, static_cast<JA_SCALAR_dimensionality_type>(-1),
                                                         kWithin, &made);
         }},
    };
    // A failed row does not stop the loop, since the checks are EXPECT, and the row's text in the
    // message tells which one it was.
    for (const Case& c : cases) {
        // Counted anew for each row, so an object left behind by one creator fails that row only
        // and not the rows after it.
        const std::size_t before = OM_ask_object_count();
        // Cleared so that a tag written by an earlier row is not taken for one made by this call.
        made = NULL_TAG;
        EXPECT_EQ(c.call(), c.code) << c.what;
        EXPECT_EQ(made, NULL_TAG) << c.what;
        // The returned tag alone is not enough: a creator may build a helper object first, such as
        // the matrix of an arc given by directions, and then refuse. The count shows such a
        // leftover even when made is still null.
        EXPECT_EQ(OM_ask_object_count(), before) << c.what << ": something was left behind";
    }
}

TEST_F(NonFiniteAutomation, SettersRefuseAndChangeNothing) {
    const Point3 centre{1, 2, 3}, start{0, 0, 0}, end{10, 0, 0};
    // Here the spoiled coordinates are z and x. With the y of the creators' infinite point, all
    // three coordinates are covered between the two tests.
    const Point3 nanPoint{0, 0, kNaN}, infPoint{kInf, 0, 0};
    tag_t arc = NULL_TAG, line = NULL_TAG, point = NULL_TAG, scalar = NULL_TAG;
    // ASSERT is used for the preparation, because a setter refusing a null tag would say nothing
    // about how it treats a bad number.
    ASSERT_EQ(X6JA_CURVES_create_arc(part, &centre, Matrix(), 5, 0, 1, &arc), 0);
    ASSERT_EQ(X0JA_CURVES_create_line(part, &start, &end, &line), 0);
    ASSERT_EQ(X0JA_POINT_COLLECTION_create_point(part, &centre, &point), 0);
    ASSERT_EQ(X0JA_SCALAR_COLLECTION_create_scalar(part, 2.5, kLength, kWithin, &scalar), 0);
    // Used for the three conics and also as the matrix argument of the setter that takes one, so
    // that in that row the infinite radius is the only thing to refuse.
    const tag_t otherMatrix = Matrix();
    tag_t ellipse = NULL_TAG, parabola = NULL_TAG, hyperbola = NULL_TAG;
    ASSERT_EQ(X8JA_CURVES_create_ellipse(part, &centre, 4, 2, 0, 1, 0, otherMatrix, &ellipse), 0);
    ASSERT_EQ(X10JA_CURVES_create_parabola(part, &centre, 1, -1, 1, 0, otherMatrix, &parabola), 0);
    ASSERT_EQ(X12JA_CURVES_create_hyperbola(part, &centre, 2, 1, 1, 2, 0, otherMatrix, &hyperbola), 0);
    // Returns a reader bound to one conic. The tag is captured by value because the parameter is
    // gone once the outer lambda returns, so the conics must exist before the table calls this.
    const auto conicState = [](tag_t conic) {
        return [conic] {
            double values[13];
            // The buffer is compared whole, whatever the single values mean, so its size of 13 has
            // to agree with what es0610 writes.
            es0610(&conic, values);
            return std::vector<double>(values, values + 13);
        };
    };

    // Value and dimensionality go into one vector, the second converted to double, so the scalar
    // fits the same kind of state as the curves and a change of either one shows.
    const auto scalarState = [&] {
        return std::vector<double>{SCALAR_ask_double(scalar), double(SCALAR_ask_dimensionality(scalar))};
    };
    struct Case {
        const char* what;
        int code;
        std::function<int()> call;
        // A function and not a stored vector, so that the object can be read afresh on both sides
        // of the refused call.
        std::function<std::vector<double>()> state;
    };
    // These two capture the tags by reference and are copied into the rows that use them; arc and
    // line must therefore stay in scope until the table has been run.
    const std::function<std::vector<double>()> arcState = [&] { return ArcState(arc); };
    const std::function<std::vector<double>()> lineState = [&] { return LineState(line); };
    // The same fault has a different code by route: a NaN radius answers JA_ERR_RADIUS from the
    // single setter but ARC_ERR_RADIUS from the one that sets all parameters, and infinite angles
    // differ likewise. Where a setter takes two values, a good one beside the bad one shows which
    // of them the code names, as with semi-lengths 2 and infinity giving the conjugate code.
    const Case cases[] = {
        {"SetRadius NaN", JA_ERR_RADIUS, [&] { return XJA_ARC_set_radius(arc, kNaN); }, arcState},
        {"SetRadius infinite", JA_ERR_RADIUS, [&] { return XJA_ARC_set_radius(arc, kInf); }, arcState},
        {"SetAngles infinite", JA_ERR_EQUAL_ANGLES, [&] { return XJA_ARC_set_angles(arc, 0, kInf); }, arcState},
        {"SetParameters NaN radius", ARC_ERR_RADIUS, [&] { return X7JA_ARC_set_parameters(arc, kNaN, &centre, 0, 1); },
         arcState},
        {"SetParameters infinite angle", ARC_ERR_ANGLES,
         [&] { return X7JA_ARC_set_parameters(arc, 5, &centre, -kInf, 1); }, arcState},
        {"SetParameters NaN centre", ARC_ERR_PARAMETERS,
         [&] { return X7JA_ARC_set_parameters(arc, 5, &nanPoint, 0, 1); }, arcState},
        {"SetParameters with matrix, infinite radius", ARC_ERR_RADIUS,
         [&] { return X6JA_ARC_set_parameters_and_matrix(arc, kInf, &centre, 0, 1, otherMatrix); }, arcState},
        {"SetStartPoint NaN", LINE_ERR_LENGTH, [&] { return XJA_LINE_set_start_point(line, &nanPoint); }, lineState},
        {"SetEndPoint infinite", LINE_ERR_LENGTH, [&] { return XJA_LINE_set_end_point(line, &infPoint); }, lineState},
        {"SetEndpoints", LINE_ERR_LENGTH, [&] { return XJA_LINE_set_endpoints(line, &infPoint, &nanPoint); },
         lineState},
        {"point coordinates", POINT_ERR_INVALID_INPUT, [&] { return XJA_POINT_set_coordinates(point, &infPoint); },
         [&] { return PointState(point); }},
        {"ellipse SetAngles NaN", JA_ERR_EQUAL_ANGLES, [&] { return XJA_ELLIPSE_set_angles(ellipse, kNaN, 1.5); },
         conicState(ellipse)},
        {"ellipse SetAngles infinite", JA_ERR_EQUAL_ANGLES, [&] { return XJA_ELLIPSE_set_angles(ellipse, 0, -kInf); },
         conicState(ellipse)},
        {"ellipse SetRadii infinite", JA_ERR_ELLIPSE_MAJOR, [&] { return XJA_ELLIPSE_set_radii(ellipse, kInf, 1); },
         conicState(ellipse)},
        {"parabola SetDYWidths infinite", JA_ERR_PARABOLA_DY,
         [&] { return XJA_PARABOLA_set_d_y_widths(parabola, kInf, 1); }, conicState(parabola)},
        {"hyperbola SetSemiLengths infinite", JA_ERR_HYPERBOLA_CONJUGATE,
         [&] { return XJA_HYPERBOLA_set_semi_lengths(hyperbola, 2, kInf); }, conicState(hyperbola)},
        {"hyperbola SetDYWidths infinite", JA_ERR_HYPERBOLA_DY,
         [&] { return XJA_HYPERBOLA_set_d_y_widths(hyperbola, 1, kInf); }, conicState(hyperbola)},
        {"scalar value NaN", SCALAR_ERR_INVALID_INPUT, [&] { return XJA_SCALAR_set_value(scalar, kNaN); }, scalarState},
        {"scalar value infinite", SCALAR_ERR_INVALID_INPUT, [&] { return XJA_SCALAR_set_value(scalar, -kInf); },
         scalarState},
    };
    // Case is local to this test, so the helper has to be generic over the row type. The field
    // names are therefore part of what it can rely on, and renaming one here may break it.
    testsupport::ExpectRefusedChangingNothing(cases);
}

// A matrix or a vector that is no number has no product: refused, the result
// left as it was.
TEST_F(NonFiniteAutomation, MultiplyingWhatIsNoNumberIsRefused) {
    const MTX3_s identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, nanMatrix = {{1, 0, 0, 0, kNaN, 0, 0, 0, 1}};
    const Vector3 v{1, 2, 3}, nanVector{kNaN, 0, 0};
    const Point3 infPoint{0, kInf, 0};
    // The sevens are marks: the good product further down is (1, 2, 3), so a 7 still in place
    // means that nothing was written.
    Vector3 out{7, 7, 7};
    Point3 outPoint{7, 7, 7};
    EXPECT_EQ(X1JA_MATH_UTILS_multiply_matrix_and_vector(&identity, &nanVector, &out), JA_ERR_GENERAL);
    // The NaN touches the y component only; x would come out as 1*1 + 0*2 + 0*3 = 1. A routine
    // that wrote components as it went would leave that 1 behind, and the check of out.x against 7
    // would catch it.
    EXPECT_EQ(X1JA_MATH_UTILS_multiply_matrix_and_vector(&nanMatrix, &v, &out), JA_ERR_GENERAL);
    // An infinity spoils even the components it seems not to reach, as 0 times infinity is NaN:
    // with the identity, x would be 1*0 + 0*inf + 0*0.
    EXPECT_EQ(X2JA_MATH_UTILS_multiply_matrix_and_point(&identity, &infPoint, &outPoint), JA_ERR_GENERAL);
    const Point3 p{1, 2, 3};
    EXPECT_EQ(X2JA_MATH_UTILS_multiply_matrix_and_point(&nanMatrix, &p, &outPoint), JA_ERR_GENERAL);
    EXPECT_EQ(out.x, 7.0);
    EXPECT_EQ(outPoint.y, 7.0);
    // The counterpart with good input: y is 0*1 + 1*2 + 0*3 = 2. Without it, a routine that
    // refused everything would pass the checks above.
    EXPECT_EQ(X1JA_MATH_UTILS_multiply_matrix_and_vector(&identity, &v, &out), 0);
    EXPECT_EQ(out.y, 2.0);
}

// A journal whose arc has a radius that is no number: recorded from a good arc
// with the radius replaced, as a hand-edited or crafted journal would hold it.
TEST_F(NonFiniteAutomation, JournalWithNonFiniteValuesFailsItsReplay) {
    const Point3 centre{1, 2, 3}, start{0, 0, 0}, end{10, 0, 0};
    const MTX3_s identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // The return codes inside the session are not looked at; if a creator failed, its line would
    // not be found in the text below and the test would stop there with the journal printed.
    const std::string text = testsupport::Journaled([&] {
        tag_t m = NULL_TAG, arc = NULL_TAG, line = NULL_TAG;
        XJA_MATRIX_create(part, &identity, &m);
        X6JA_CURVES_create_arc(part, &centre, m, 5, 0, 1, &arc);
        X0JA_CURVES_create_line(part, &start, &end, &line);
    });
    struct Case {
        const char* what;
        std::string from, to;
    };
    // The searched text runs to the end of its line, so "0 5" cannot match the start of a longer
    // number such as 50. The replacement keeps the name, the type and the line break and changes
    // nothing but the value.
    const Case cases[] = {
        {"nan radius", "in radius double 0 5\n", "in radius double 0 nan\n"},
        {"infinite radius", "in radius double 0 5\n", "in radius double 0 inf\n"},
        {"infinite start angle", "in startAngle double 2 0\n", "in startAngle double 2 inf\n"},
        {"nan line end", "in endPoint struct Point3d 10 0 0\n", "in endPoint struct Point3d 10 nan 0\n"},
    };
    for (const Case& c : cases) {
        // A copy for each case, so every journal carries exactly one bad value.
        std::string crafted = text;
        const std::size_t at = crafted.find(c.from);
        // Stops when the recorded wording has changed. Going on would pass npos to replace, which
        // throws std::out_of_range and hides the reason.
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << text;
        crafted.replace(at, c.from.size(), c.to);

        // The distance of the row from the start of the array is its index, giving the parts the
        // distinct names replay_0 to replay_3. This holds only while c is a reference into the
        // array and not a copy.
        const tag_t target = testsupport::NewPart(std::string("replay_") + std::to_string(&c - cases));
        Orvo::SCRIPTOR::ReplayResult result;
        try {
            // Parsing and replaying share the try block, because the bad value may be refused
            // while the text is read or when the call is made; either way the result has to end up
            // as not ok.
            result = Orvo::SCRIPTOR::Replay(Orvo::SCRIPTOR::Journal::Parse(crafted, "crafted"), target);
        } catch (const Orvo::Error::Severe&) {
            result.ok = false;  // a reader that refuses the value outright is as good
        }
        EXPECT_FALSE(result.ok) << c.what << ": " << crafted;
        // Rolled back: the part holds no arc and no line with such values.
        JAUTL_enum_state_s state{};
        // A null tag starts the walk, and a null tag after the first step means there are no
        // curves. In the row with the bad line end the arc comes earlier in the journal and is
        // sound, so finding none shows that completed steps are undone too.
        tag_t walked = NULL_TAG;
        ASSERT_EQ(XJA_CurveCollection_enumerate(target, &walked, &state), 0);
        EXPECT_EQ(walked, NULL_TAG) << c.what;
        PART_close(target);
        // The work part and the root part are put back to the fixture's part, since the part just
        // closed can no longer serve as either.
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
    }
}

}  // namespace
