// Identity checksums: twins on one carrier (oblique lines, arcs and circles, conics,
// datum axes and planes) share the carrier text and differ in the exact one; points
// and B-curves give one text in both modes; bad modes and objects give no checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bedrock/checksum.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/conic_services.h"
#include "curves/qk_reference_checksum.h"
#include "docutools/docutools.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"

using Orvo::Math::Point3;
using Orvo::WireFrame::QkReferenceChecksum;

namespace {

// Used for full-turn limits, as in 0 to 2 * kPi, which should come back from the evaluator as a
// closed circle or ellipse.
constexpr double kPi = 3.141592653589793;
// An oblique frame: X = (1, 2, 2) / 3, Y = (2, 1, -2) / 3.
const double kX[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
// X and Y are unit and perpendicular: the squares add to (1 + 4 + 4) / 9 = 1 and the dot product
// is (2 + 2 - 4) / 9 = 0. Their cross product is (-2, 2, -1) / 3, so no axis lies along a
// coordinate axis.
const double kY[3] = {2.0 / 3, 1.0 / 3, -2.0 / 3};

// The 4 has to match the one Expected gives its stream, or the texts cannot be compared. A failure
// comes back as the InvalidChecksum text, so two failed checksums compare equal; an equality check
// needs a check for difference beside it to mean anything.
std::string Checksum(tag_t tag, int mode) {
    return QkReferenceChecksum(TAG_ask_pointer_of_tag(tag)).GetChecksum(mode, 4);
}

// Exposes the computation, which raises where GetChecksum answers "InvalidChecksum".
class ExposedChecksum : public QkReferenceChecksum {
public:
    using QkReferenceChecksum::QkReferenceChecksum;
    // Passes the same 4 as Checksum does, so mode is the sole choice left to the caller.
    std::string Compute(int mode) const { return ComputeChecksum(mode, 4); }
};

// Each test gets its own part from the base class and one oblique matrix in it. The helpers build
// entities in that part and return NULL_TAG if the create call sets no tag.
class ReferenceChecksum : public testsupport::LibraryPartTest {
protected:
    // The six coordinates are start then end, so swapping a and b reverses the line's direction.
    tag_t Line(const double a[3], const double b[3]) {
        const double coords[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, coords, &line);
        return line;
    }
    // The data are two angles, the radius 4 and the centre (-1.5, 2.25, 3), which is given along
    // the axes of the matrix and not in part coordinates. Two calls with one matrix differ in
    // their angles alone.
    tag_t Arc(double a0, double a1, tag_t matrix) {
        const double data[6] = {a0, a1, 4.0, -1.5, 2.25, 3.0};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, matrix, &arc);
        return arc;
    }
    // Two calls with one subtype differ in the limits l0 and l1 alone. Subtypes 2 and 4 also get
    // the same sizes, 5 and 2, while 3 gets 1.5 as its k1. The last two values are the sine and
    // cosine of one angle, 0.3.
    tag_t Conic(int subtype, double l0, double l1) {
        const double k1 = subtype == 3 ? 1.5 : 5.0;
        const double v[13] = {l0, l1, 0.5, 0, 0, 0, 0, 1.0, -2.0, k1, 2.0, std::sin(0.3), std::cos(0.3)};
        tag_t conic = NULL_TAG;
        es0600(&subtype, v, &matrix, &conic);
        return conic;
    }
    // The base set-up has to come first, because the matrix is created in the part.
    void SetUp() override {
        LibraryPartTest::SetUp();
        matrix = testsupport::NewMatrix(part, kX, kY);
    }
    tag_t matrix = NULL_TAG;
};

// Many oblique carriers, each reached by two lines of other ends and lengths: the
// nearest point and unit direction computed from either differ in the last bits,
// and the canonical carrier values agree.
TEST_F(ReferenceChecksum, LinesOnOneObliqueCarrierShareTheCarrierText) {
    // The seed is fixed, so a failing index i meets the same numbers again on the next run with
    // the same standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0), along(-20.0, 20.0);
    for (int i = 0; i < 100; ++i) {
        const double p[3] = {coordinate(random), coordinate(random), coordinate(random)};
        double d[3] = {coordinate(random), coordinate(random), coordinate(random)};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // With d at unit length, the parameters t below are distances along the carrier.
        for (double& c : d) c /= length;
        // Both lines run along d: t[0] < t[1] and t[2] < t[3].
        const double t[4] = {along(random), along(random) + 45.0, along(random) - 30.0, along(random) + 40.0};
        // The first pair of ends is 5 to 85 apart and the second 30 to 110, so no line degenerates
        // to a point. The ranges overlap, so the line called shorter need not be the shorter one.
        double ends[4][3];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j) ends[k][j] = p[j] + t[k] * d[j];
        const tag_t shorter = Line(ends[0], ends[1]);
        const tag_t longer = Line(ends[2], ends[3]);
        SCOPED_TRACE(i);
        EXPECT_NE(Checksum(shorter, 0), Checksum(longer, 0));
        // The nearest points and directions differ in their last bits here, so this holds through
        // the rounding to the grid.
        EXPECT_EQ(Checksum(shorter, 1), Checksum(longer, 1));
        // The reversed line runs along the other direction: another carrier text.
        EXPECT_NE(Checksum(Line(ends[1], ends[0]), 1), Checksum(shorter, 1));
    }
}

TEST_F(ReferenceChecksum, ArcAndItsCircleShareTheCarrierButNotTheReversedTwin) {
    // Same matrix, centre and radius; the angles alone differ. They enter the exact text and are
    // left out of the carrier text.
    const tag_t arc = Arc(0.3, 2.0, matrix);
    const tag_t circle = Arc(0.0, 2 * kPi, matrix);
    EXPECT_NE(Checksum(arc, 0), Checksum(circle, 0));
    EXPECT_EQ(Checksum(arc, 1), Checksum(circle, 1));
    // The twin on axes X, -Y runs the other way round: its normal X x Y is turned over.
    const double minusY[3] = {-kY[0], -kY[1], -kY[2]};
    // X x (-Y) is the opposite of X x Y, so the third axis of this matrix is turned over as well.
    const tag_t twinMatrix = testsupport::NewMatrix(part, kX, minusY);
    // These numbers give the same points in space. An angle of 0.3 to X, Y is -0.3 to X, -Y, so
    // 0.3 to 2.0 becomes -2.0 to -0.3; and the centre's second and third coordinates change sign
    // with their axes. Direction of travel is then the one difference left for the carrier text.
    const double data[6] = {-2.0, -0.3, 4.0, -1.5, -2.25, -3.0};
    tag_t twin = NULL_TAG;
    ES_create_arc_in_part(part, data, twinMatrix, &twin);
    EXPECT_NE(Checksum(twin, 1), Checksum(arc, 1));
}

TEST_F(ReferenceChecksum, ConicsOfOtherLimitsShareTheCarrierText) {
    // Each case holds two pairs of limits for one subtype: 2 is the ellipse, 3 the parabola, 4 the
    // hyperbola. The ellipse's second pair is the full turn.
    const struct {
        int subtype;
        double a[2], b[2];
    } cases[] = {{2, {0.2, 1.9}, {0.0, 2 * kPi}}, {3, {-1.0, 2.0}, {-3.0, 0.5}}, {4, {-1.0, 1.5}, {-4.0, 0.25}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        const tag_t one = Conic(c.subtype, c.a[0], c.a[1]);
        const tag_t other = Conic(c.subtype, c.b[0], c.b[1]);
        EXPECT_NE(Checksum(one, 0), Checksum(other, 0));
        EXPECT_EQ(Checksum(one, 1), Checksum(other, 1));
    }
    // Both conics are built from the same limits, sizes, centre and axes, so the kind number at
    // the head of the text, 4 against 6, has to keep them apart.
    EXPECT_NE(Checksum(Conic(2, 0.2, 1.9), 1), Checksum(Conic(4, 0.2, 1.9), 1));
}

TEST_F(ReferenceChecksum, DatumAxesAndPlanesOnOneCarrierShareTheCarrierText) {
    const Point3 p{3.7, -1.3, 8.9};
    // A unit vector, as 0.2304 + 0.36 + 0.4096 = 1, so at(t) lies at distance t from p.
    const double d[3] = {0.48, -0.6, 0.64};
    auto at = [&](double t) { return Point3{p.x + t * d[0], p.y + t * d[1], p.z + t * d[2]}; };
    // The two axes are 4.2 and 18.4 long and point the same way; a reversed one would have another
    // direction and so another carrier text.
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, at(-1.3), at(2.9));
    const tag_t longer = DAXIS_create_doubles(part, SO_update_within_modeling, at(-7.1), at(11.3));
    EXPECT_NE(Checksum(axis, 0), Checksum(longer, 0));
    EXPECT_EQ(Checksum(axis, 1), Checksum(longer, 1));

    MTX3_s rows{};
    for (int i = 0; i < 3; ++i) {
        rows.m[i] = kX[i];
        rows.m[3 + i] = kY[i];
    }
    // The rows are X, Y and X x Y, which makes the matrix a right-handed frame with the plane's
    // normal last.
    VEC3_cross(kX, kY, rows.m + 6);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, p, rows);
    // Another origin on the same infinite plane: the point moved along X and Y.
    const Point3 moved{p.x + 7.3 * kX[0] - 2.9 * kY[0], p.y + 7.3 * kX[1] - 2.9 * kY[1],
                       p.z + 7.3 * kX[2] - 2.9 * kY[2]};
    // The move 7.3 X - 2.9 Y is perpendicular to the normal, so the plane's distance from the
    // origin stays the same but for rounding.
    const tag_t shifted = DPLANE_create_doubles(part, SO_update_within_modeling, moved, rows);
    EXPECT_NE(Checksum(plane, 0), Checksum(shifted, 0));
    EXPECT_EQ(Checksum(plane, 1), Checksum(shifted, 1));
}

TEST_F(ReferenceChecksum, PointsAndBcurvesGiveOneTextInBothModes) {
    const double xyz[3] = {1.25, -3.5, 0.1};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, xyz, &point);
    EXPECT_EQ(Checksum(point, 0), Checksum(point, 1));
    // Without this, the equality above would also pass if both modes failed.
    EXPECT_NE(Checksum(point, 0), QkReferenceChecksum::kInvalidChecksum);

    // A rational B-curve (of an arc) and a polynomial one (of a line).
    for (tag_t source : {Arc(0.3, 2.0, matrix), Line(xyz, kX)}) {
        CALC_CURVE_struct_s* curve = EVC_initialize(source);
        // Starting from -1 means a zero status can only have been set by a call.
        int status = -1;
        BCURVE_DATA* record = em0960(curve, 1, &status);
        // Comes before the assertion because a failing ASSERT leaves the test at once and would
        // skip it. The record is still used afterwards.
        evcrvf(curve);
        ASSERT_NE(record, nullptr);
        CALC_CURVE_struct_s* bcurve = ev09p1(record);
        tag_t entity = NULL_TAG;
        kcrvev(bcurve, &entity, &status);
        evcrvf(bcurve);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Checksum(entity, 0), Checksum(entity, 1));
        // The B-curve's text starts with kind 8, the arc's with 3 and the line's with 2, so the
        // same shape in another form has another text.
        EXPECT_NE(Checksum(entity, 0), Checksum(source, 0));
    }
}

// What each kind writes, in order, against a stream written here from the
// evaluator's record: ints as ints, every other value as a double, the carrier
// values of mode 1 on their grid.
double OnGrid(double v, double q) {
    // Rounds to the nearest multiple of q, halves going to the even multiple in the default
    // rounding mode: 2.5 q gives 2 q. A small negative value such as -0.2 q rounds to minus zero,
    // which the next line turns into plain zero so that both signs write the same value.
    const double r = std::nearbyint(v / q) * q;
    return r == 0.0 ? 0.0 : r;
}
// Builds the expected text by hand. Each writer returns the object, so a chain of calls reads in
// the order in which the values enter the stream.
struct Expected {
    Orvo::OM::ChecksumStream stream{4};
    Expected& Int(int v) {
        stream.WriteInt(v);
        return *this;
    }
    // Writes the values without their number; where a count belongs in the text, the caller adds
    // it with Int.
    Expected& Raw(const double* v, int n) {
        for (int i = 0; i < n; ++i) stream.WriteDouble(v[i]);
        return *this;
    }
    Expected& Grid(const double* v, int n, double q) {
        for (int i = 0; i < n; ++i) stream.WriteDouble(OnGrid(v[i], q));
        return *this;
    }
    std::string Text() const { return stream.GetChecksum(); }
};
// Taken from the code under test, so a changed quantum moves both sides of the comparison and
// these tests do not notice it.
constexpr double kLen = Orvo::WireFrame::kCarrierLengthQuantum, kDir = Orvo::WireFrame::kCarrierDirectionQuantum;

TEST_F(ReferenceChecksum, EachKindWritesItsRecordInOrder) {
    // The difference b - a is (3, 4, 12), so the length is 13 and the direction (3, 4, 12) / 13.
    const double a[3] = {1.5, -2.0, 3.25}, b[3] = {4.5, 2.0, 15.25};
    const tag_t line = Line(a, b);
    {
        CALC_CURVE_struct_s* c = EVC_initialize(line);
        EVC_line_data_s d{};
        ASSERT_EQ(EVC_ask_line_data(c, &d), 0);
        evcrvf(c);
        Expected exact, carrier;
        exact.Int(2).Raw(&d.length, 1).Raw(d.start, 3).Raw(d.end, 3).Raw(d.direction, 3);
        // The carrier's point nearest the origin: start minus its part along the direction.
        const double along = d.start[0] * d.direction[0] + d.start[1] * d.direction[1] + d.start[2] * d.direction[2];
        // For this line along is 35.5 / 13, about 2.731, and the nearest point about (0.870,
        // -2.840, 0.729). It is the same for every start on the carrier, which is why mode 1 can
        // use it.
        const double nearest[3] = {d.start[0] - along * d.direction[0], d.start[1] - along * d.direction[1],
                                   d.start[2] - along * d.direction[2]};
        carrier.Int(2).Grid(nearest, 3, kLen).Grid(d.direction, 3, kDir);
        EXPECT_EQ(Checksum(line, 0), exact.Text());
        EXPECT_EQ(Checksum(line, 1), carrier.Text());
    }
    for (const tag_t arc : {Arc(0.3, 2.0, matrix), Arc(0.0, 2 * kPi, matrix)}) {
        CALC_CURVE_struct_s* c = EVC_initialize(arc);
        EVC_arc_s d{};
        ASSERT_EQ(EVC_ask_arc_data(c, &d), 0);
        evcrvf(c);
        Expected exact, carrier;
        exact.Int(3)
            .Int(d.full ? 1 : 0)
            .Raw(d.limits, 2)
            .Raw(&d.radius, 1)
            .Raw(d.centre, 3)
            .Raw(d.x_axis, 3)
            .Raw(d.y_axis, 3);
        // The carrier text has the normal in place of the two axes, so turning the x axis about
        // the normal, with the angles shifted to suit, leaves it unchanged.
        double normal[3];
        VEC3_cross(d.x_axis, d.y_axis, normal);
        const double n = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (double& v : normal) v /= n;
        carrier.Int(3).Grid(d.centre, 3, kLen).Grid(normal, 3, kDir).Grid(&d.radius, 1, kLen);
        EXPECT_EQ(Checksum(arc, 0), exact.Text());
        EXPECT_EQ(Checksum(arc, 1), carrier.Text());
    }
    // Ellipse (with its flag), parabola (one size), hyperbola.
    for (const int subtype : {2, 3, 4}) {
        SCOPED_TRACE(subtype);
        const tag_t conic = Conic(subtype, -0.5, 1.25);
        CALC_CURVE_struct_s* c = EVC_initialize(conic);
        EVC_conic_s d{};
        const int kind = EVC_ask_curve_type(c);
        // The evaluator's kinds are 4, 5 and 6 for subtypes 2, 3 and 4.
        ASSERT_EQ(kind, subtype + 2);
        ASSERT_EQ(subtype == 2   ? EVC_ask_ellipse_data(c, &d)
                  : subtype == 3 ? EVC_ask_parabola_data(c, &d)
                                 : EVC_ask_hyperbola_data(c, &d),
                  0);
        evcrvf(c);
        Expected exact, carrier;
        exact.Int(kind);
        carrier.Int(kind);
        if (subtype == 2) exact.Int(d.full ? 1 : 0);
        exact.Raw(d.limits, 2);
        // Unlike lines and arcs, conics put sizes, centre and axes on the grid in both modes. The
        // exact text adds only the limits and, for an ellipse, the flag.
        for (Expected* e : {&exact, &carrier}) {
            e->Grid(&d.k1, 1, kLen);
            if (subtype != 3) e->Grid(&d.k2, 1, kLen);
            e->Grid(d.centre, 3, kLen).Grid(d.x_axis, 3, kDir).Grid(d.y_axis, 3, kDir);
        }
        EXPECT_EQ(Checksum(conic, 0), exact.Text());
        EXPECT_EQ(Checksum(conic, 1), carrier.Text());
    }
    // A point, and a rational B-curve (of an arc): four values a pole.
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, a, &point);
    // Mode 1 is asked for, yet the coordinates are expected raw: points are not put on the grid.
    EXPECT_EQ(Checksum(point, 1), Expected{}.Int(1).Raw(a, 3).Text());
    {
        CALC_CURVE_struct_s* c = EVC_initialize(Arc(0.3, 2.0, matrix));
        int status = -1;
        BCURVE_DATA* record = em0960(c, 1, &status);
        evcrvf(c);
        ASSERT_NE(record, nullptr);
        // The expected text below holds a fixed 1 and four values a pole, which fit a rational
        // curve only.
        ASSERT_EQ(record->non_rational, 0);
        CALC_CURVE_struct_s* bcurve = ev09p1(record);
        tag_t entity = NULL_TAG;
        kcrvev(bcurve, &entity, &status);
        ASSERT_EQ(status, 0);
        Expected e;
        // Knots and poles each follow their count. With order 3 and 5 poles, for example, the text
        // has 8 knots and 20 pole values.
        e.Int(8).Int(record->closure != 0 ? 1 : 0).Int(1).Int(record->order).Int(record->pole_count + record->order);
        e.Raw(record->knots, record->pole_count + record->order).Int(record->pole_count);
        std::vector<double> poles(4 * record->pole_count);
        ASSERT_EQ(EVC_ask_bcurve_control_4(bcurve, poles.data()), 0);
        e.Raw(poles.data(), static_cast<int>(poles.size()));
        evcrvf(bcurve);
        EXPECT_EQ(Checksum(entity, 0), e.Text());
    }
    // A datum axis: its ends; its carrier's nearest point and direction.
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, Point3{a[0], a[1], a[2]},
                                            Point3{b[0], b[1], b[2]});
    {
        double s[3], t[3];
        DAXIS_ask_end_points(axis, s, t);
        Expected exact;
        // Datum objects start with a name where the curves write a kind number.
        exact.stream.WriteString("Datum-Axis");
        exact.Raw(s, 3).Raw(t, 3);
        EXPECT_EQ(Checksum(axis, 0), exact.Text());
        // The carrier is worked out from the axis's point and direction, not from the two ends
        // that the exact text uses.
        const Point3 p = DAXIS_ask_point(axis);
        const auto d = DAXIS_ask_direction(axis);
        const double along = p.x * d.x + p.y * d.y + p.z * d.z;
        const double nearest[3] = {p.x - along * d.x, p.y - along * d.y, p.z - along * d.z};
        Expected carrier;
        carrier.stream.WriteString("Datum-Axis");
        carrier.Grid(nearest, 3, kLen).Grid(d.data(), 3, kDir);
        EXPECT_EQ(Checksum(axis, 1), carrier.Text());
    }
    // A datum plane: its point and normal; the point nearest the origin.
    MTX3_s rows{};
    for (int i = 0; i < 3; ++i) {
        rows.m[i] = kX[i];
        rows.m[3 + i] = kY[i];
    }
    VEC3_cross(kX, kY, rows.m + 6);
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, Point3{a[0], a[1], a[2]}, rows);
    {
        const Point3 p = DPLANE_ask_point(plane);
        const auto n = DPLANE_ask_direction(plane);
        Expected exact;
        exact.stream.WriteString("Datum-Plane");
        exact.Raw(p.data(), 3).Raw(n.data(), 3);
        EXPECT_EQ(Checksum(plane, 0), exact.Text());
        // The signed distance of the plane from the origin along n. With n = (-2, 2, -1) / 3 it is
        // about -3.417, and along * n is about (2.278, -2.278, 1.139). A negative value is fine,
        // because the sign cancels in the product.
        const double along = p.x * n.x + p.y * n.y + p.z * n.z;
        const double nearest[3] = {along * n.x, along * n.y, along * n.z};
        Expected carrier;
        carrier.stream.WriteString("Datum-Plane");
        carrier.Grid(nearest, 3, kLen).Grid(n.data(), 3, kDir);
        EXPECT_EQ(Checksum(plane, 1), carrier.Text());
    }
}

TEST_F(ReferenceChecksum, UnknownModeAndUnsupportedObjectsGiveNoChecksum) {
    const tag_t line = Line(kX, kY);
    const ExposedChecksum checksum(TAG_ask_pointer_of_tag(line));
    // An unknown mode raises code 65 in the computation, even for a supported object.
    EXPECT_EQ(65, testsupport::CodeOf([&] { checksum.Compute(2); }));
    EXPECT_EQ(checksum.GetChecksum(-1, 4), QkReferenceChecksum::kInvalidChecksum);

    // A matrix entity is none of the four kinds, nor is a missing object.
    const Orvo::OM::Object* notAKind = TAG_ask_pointer_of_tag(matrix);
    const Orvo::OM::Object* noObject = nullptr;
    {
        // The block keeps this checking level apart from the level 0 set further down. At level 1
        // the constructor itself rejects an object of the wrong kind.
        const testsupport::CheckingLevel checking(1);
        // The braces matter: with parentheses the statement would declare a new variable called
        // notAKind and not pass the pointer.
        EXPECT_EQ(Orvo::Error::kAssertionFailedCode, testsupport::CodeOf([&] { ExposedChecksum{notAKind}; }));
        EXPECT_EQ(Orvo::Error::kAssertionFailedCode, testsupport::CodeOf([&] { ExposedChecksum{noObject}; }));
        // Each of the four kinds passes the check.
        const double at[3] = {1, 2, 3};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        MTX3_s rows{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        for (const tag_t kind :
             {line, point, DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 1}),
              DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, rows)})
            EXPECT_NE(ExposedChecksum(TAG_ask_pointer_of_tag(kind)).Compute(1), "") << kind;
    }
    // At level 0 the constructor accepts the object, so the computation has to reject it with its
    // own error code.
    const testsupport::CheckingLevel checking(0);
    const ExposedChecksum other(notAKind);
    EXPECT_EQ(Orvo::WireFrame::kChecksumErrUnsupported, testsupport::CodeOf([&] { other.Compute(0); }));
    EXPECT_EQ(other.GetChecksum(0, 4), QkReferenceChecksum::kInvalidChecksum);
    // No object at all is none of them either.
    const ExposedChecksum none(noObject);
    EXPECT_EQ(Orvo::WireFrame::kChecksumErrUnsupported, testsupport::CodeOf([&] { none.Compute(1); }));
}

}  // namespace
