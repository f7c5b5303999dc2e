// Lines, rectangles and line snaps of the interactive curve commands, in a work
// coordinate system turned and moved away from the absolute one, so that a
// corner or snap computed in the wrong coordinates shows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "core/es_matrix.h"
#include "core/es_line.h"
#include "curves/conic_services.h"
#include "curves/curve_commands.h"
#include "docu/es.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "planar/skutil.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/expect.h"

namespace {

class CurveCommands : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        // X and Y turned about (1, 1, 1)-ish; rows orthonormal.
        const double c = std::cos(0.7), s = std::sin(0.7);
        const MTX3_s m{{c, s, 0, -s * 0.6, c * 0.6, 0.8, s * 0.8, -c * 0.8, 0.6}};
        const double origin[3] = {5, -2, 3};
        WCS_set(origin, &m, 0);
    }
    void TearDown() override {
        MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        const double origin[3] = {0, 0, 0};
        WCS_set(origin, &identity, 0);
        SKUTIL_set_snap_angle(3.0);
        LibraryPartTest::TearDown();
    }
    static std::array<double, 3> Absolute(std::array<double, 3> work) {
        std::array<double, 3> a;
        map12(work.data(), a.data());
        return a;
    }
    static std::array<double, 6> Ends(tag_t line) {
        std::array<double, 6> ends;
        ES_ask_coordinates_of_line(line, ends.data());
        return ends;
    }
};

using Corner = std::array<double, 3>;

TEST_F(CurveCommands, RectanglesFromTwoCornersAreAxisAlignedInTheWorkCoordinates) {
    struct {
        const char* name;
        Corner c1, c2;
        int result;
        Corner a, b;  // the other corners, in work coordinates
    } const cases[] = {
        {"x and y differ", {0, 0, 0}, {2, 3, 1}, 0, {2, 0, 1}, {0, 3, 0}},
        {"only y equal", {0, 1, 0}, {2, 1, 5}, 0, {2, 1, 0}, {0, 1, 5}},
        {"only x equal", {1, 0, 0}, {1, 3, 5}, 0, {1, 0, 5}, {1, 3, 0}},
        // Equal within 1e-5: the other corners take the first corner's x.
        {"only x equal, within 1e-5", {1, 0, 0}, {1 + 5e-6, 3, 5}, 0, {1, 0, 5}, {1, 3, 0}},
        // z within 1e-5 counts as equal: two equal coordinates, a linear rectangle.
        {"x equal, z within 1e-5", {1, 1, 1}, {1, 4, 1 + 5e-6}, CURVE_RECTANGLE_LINEAR, {}, {}},
        {"x and y equal", {1, 1, 1}, {1, 1, 4}, CURVE_RECTANGLE_LINEAR, {}, {}},
        {"all within 1e-5", {1, 1, 1}, {1 + 5e-6, 1 - 5e-6, 1 + 9e-6}, CURVE_RECTANGLE_COINCIDENT, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = testsupport::CountOfType(part, ES_LINE_TYPE);
        tag_t lines[4] = {7, 7, 7, 7};
        ASSERT_EQ(CURVE_create_rectangle(Absolute(c.c1).data(), Absolute(c.c2).data(), lines), c.result);
        if (c.result != 0) {
            EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), before);
            EXPECT_EQ(lines[0], 7u);
            continue;
        }
        const Corner corners[4] = {Absolute(c.c1), Absolute(c.a), Absolute(c.c2), Absolute(c.b)};
        for (int i = 0; i < 4; ++i) {
            const std::array<double, 6> ends = Ends(lines[i]);
            const Corner& from = corners[i];
            const Corner& to = corners[(i + 1) % 4];
            testsupport::ExpectNear3(ends.data(), from[0], from[1], from[2], 1e-12);
            testsupport::ExpectNear3(ends.data() + 3, to[0], to[1], to[2], 1e-12);
        }
        EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), before + 4);
    }
    // A corner the line creator refuses (not finite): its refusal is answered at
    // once and no line is written.
    const int before = testsupport::CountOfType(part, ES_LINE_TYPE);
    tag_t lines[4] = {7, 7, 7, 7};
    const Corner far = {2, 3, testsupport::kNaN};
    EXPECT_NE(CURVE_create_rectangle(Absolute({0, 0, 0}).data(), far.data(), lines), 0);
    for (const tag_t line : lines) EXPECT_EQ(line, 7u);
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), before);
}

TEST_F(CurveCommands, RectanglesFromFourCorners) {
    const Corner square[4] = {Absolute({0, 0, 0}), Absolute({2, 0, 0}), Absolute({2, 2, 0}), Absolute({0, 2, 0})};
    tag_t lines[4] = {};
    ASSERT_EQ(CURVE_create_4point_rectangle(reinterpret_cast<const double(*)[3]>(square), lines), 0);
    for (int i = 0; i < 4; ++i) {
        const std::array<double, 6> ends = Ends(lines[i]);
        testsupport::ExpectNear3(ends.data(), square[i][0], square[i][1], square[i][2], 1e-12);
        const Corner& to = square[(i + 1) % 4];
        testsupport::ExpectNear3(ends.data() + 3, to[0], to[1], to[2], 1e-12);
    }
    // Each tested pair coinciding refuses the rectangle and makes nothing.
    const int before = testsupport::CountOfType(part, ES_LINE_TYPE);
    const int pairs[5][2] = {{0, 1}, {0, 3}, {1, 2}, {0, 2}, {2, 3}};
    for (const auto& pair : pairs) {
        Corner corners[4] = {square[0], square[1], square[2], square[3]};
        corners[pair[1]] = corners[pair[0]];
        corners[pair[1]][0] += 5e-11;  // squared distance 2.5e-21
        EXPECT_EQ(CURVE_create_4point_rectangle(reinterpret_cast<const double(*)[3]>(corners), lines),
                  CURVE_RECTANGLE_COINCIDENT)
            << pair[0] << " " << pair[1];
    }
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), before);
}

TEST_F(CurveCommands, LinesSnapToHorizontalOrVerticalWithinTheSnapAngle) {
    ASSERT_TRUE(SKUTIL_set_snap_angle(5.0));
    for (double refused : {testsupport::kNaN, -1.0, 46.0}) EXPECT_FALSE(SKUTIL_set_snap_angle(refused));
    EXPECT_EQ(SKUTIL_ask_snap_angle(), 5.0);
    const double deg = Orvo::Math::kRadiansPerDegree;
    struct {
        const char* name;
        Corner end;  // from (1, 1, 1), in work coordinates
        int orientation;
        bool snapped;
        Corner snappedEnd;
    } const cases[] = {
        {"3 degrees",
         {1 + 4 * std::cos(3 * deg), 1 + 4 * std::sin(3 * deg), 2},
         1,
         true,
         {1 + 4 * std::cos(3 * deg), 1, 2}},
        {"-176 degrees",
         {1 - 4 * std::cos(4 * deg), 1 + 4 * std::sin(4 * deg), 0},
         1,
         true,
         {1 - 4 * std::cos(4 * deg), 1, 0}},
        {"88 degrees", {1 + std::cos(88 * deg), 1 + std::sin(88 * deg), 1}, 2, true, {1, 1 + std::sin(88 * deg), 1}},
        {"92 degrees", {1 + std::cos(92 * deg), 1 + std::sin(92 * deg), 1}, 2, true, {1, 1 + std::sin(92 * deg), 1}},
        // The limit is the tangent of the snap angle: a slope of 0.0874 lies
        // under tan 5 degrees (0.08749) and over 5 degrees in radians (0.08727).
        {"slope 0.0874", {11, 1.874, 1}, 1, true, {11, 1, 1}},
        {"45 degrees", {3, 3, 1}, 0, false, {}},
        {"135 degrees", {-1, 3, 1}, 0, false, {}},
        {"6 degrees", {1 + std::cos(6 * deg), 1 + std::sin(6 * deg), 1}, 0, false, {}},
        {"horizontal already", {4, 1, 7}, 1, false, {}},
        {"vertical already", {1, -3, 1}, 2, false, {}},
        {"a point", {1, 1, 9}, 0, false, {}},
    };
    const Corner start = Absolute({1, 1, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Corner end = Absolute(c.end);
        for (bool snap : {false, true}) {
            Corner moved = end;
            int orientation = -1;
            EXPECT_EQ(CURVE_li_snap_line(start.data(), moved.data(), snap, &orientation), snap && c.snapped);
            EXPECT_EQ(orientation, c.orientation);
            const Corner want = snap && c.snapped ? Absolute(c.snappedEnd) : end;
            testsupport::ExpectNear3(moved.data(), want[0], want[1], want[2], 1e-12);
        }
        if (c.name == std::string("a point")) continue;
        tag_t line = NULL_TAG;
        ASSERT_EQ(CURVE_create_journalled_line(part, start.data(), end.data(), &line), 0);
        EXPECT_EQ(CURVE_ask_line_orientation(line), c.orientation);
    }
    // From a start whose x and y differ, an end at the same y is horizontal
    // already: not snapped.
    const Corner from = Absolute({3, -2, 0});
    Corner to = Absolute({7, -2, 5});
    int orientation = -1;
    EXPECT_FALSE(CURVE_li_snap_line(from.data(), to.data(), true, &orientation));
    EXPECT_EQ(orientation, 1);
    // Coordinates are equal within the number tolerance only: 1e-8 apart (well
    // inside a length tolerance) they differ, and the end is snapped.
    for (const auto& [end, snappedOrientation] :
         {std::pair{Corner{7, -2 + 1e-8, 5}, 1}, std::pair{Corner{3 + 1e-8, 4, 0}, 2}}) {
        Corner moved = Absolute(end);
        EXPECT_TRUE(CURVE_li_snap_line(from.data(), moved.data(), true, &orientation));
        EXPECT_EQ(orientation, snappedOrientation);
    }
}

// Designing in context, a line of the work part is judged as it lies in the
// assembly: the work part turned a quarter about Z makes a line along its X
// vertical and one along its Y horizontal.
TEST_F(CurveCommands, LineOrientationInContextIsTheAssemblys) {
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double origin[3] = {0, 0, 0};
    WCS_set(origin, &identity, 0);
    const tag_t assembly = testsupport::NewPart("orientation_assembly");
    const double turn[16] = {0, -1, 0, 5, 1, 0, 0, 7, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly, part, turn, "WORK");
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly));
    tag_t alongX = NULL_TAG, alongY = NULL_TAG;
    const double x0[3] = {1, 2, 0}, x1[3] = {6, 2, 0}, y1[3] = {1, 9, 0};
    ASSERT_EQ(CURVE_create_journalled_line(part, x0, x1, &alongX), 0);
    ASSERT_EQ(CURVE_create_journalled_line(part, x0, y1, &alongY), 0);
    EXPECT_EQ(CURVE_ask_line_orientation(alongX), 1);
    CONTEXT_set_root_part_quiet(assembly);
    const tag_t workOcc = OCC_ask_children_of_part_occ(root).at(0);
    CONTEXT_set_work_occ(workOcc);
    EXPECT_EQ(CURVE_ask_line_orientation(alongX), 2);
    EXPECT_EQ(CURVE_ask_line_orientation(alongY), 1);
    // An occurrence already lies in the assembly: it is not carried again.
    EXPECT_EQ(CURVE_ask_line_orientation(OCC_establish_occurrence(workOcc, alongX)), 2);
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_root_part_quiet(part);
    PART_close(assembly);
}

}  // namespace

namespace {

class CurveEllipses : public testsupport::LibraryPartTest {};

// Rows X, Y, Z of a plane tilted about the absolute X axis.
constexpr double kTilted[9] = {1, 0, 0, 0, 0.6, 0.8, 0, -0.8, 0.6};

// The absolute point of the ellipse (centre c, semi-axes a, b along the plane's X
// turned by `rotation`) at angle t, all angles in radians.
std::array<double, 3> EllipsePoint(const double c[3], double a, double b, double rotation, double t) {
    const double x = a * std::cos(t), y = b * std::sin(t);
    const double local[3] = {c[0] + x * std::cos(rotation) - y * std::sin(rotation),
                             c[1] + x * std::sin(rotation) + y * std::cos(rotation), c[2]};
    std::array<double, 3> p{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) p[j] += kTilted[3 * i + j] * local[i];
    return p;
}

TEST_F(CurveEllipses, AnglesAreReducedAndTheLargerRadiusIsTheMajor) {
    const double centre[3] = {1, 2, 3};
    tag_t ellipse = NULL_TAG;
    // Start -30 becomes 330, end 30 goes one turn further to 390; rotation 450 is 90.
    ASSERT_EQ(CURVE_create_ellipse(-2.0, 5.0, -30.0, 30.0, 450.0, centre, kTilted, NULL_TAG, &ellipse),
              CURVE_ELLIPSE_MADE);
    ASSERT_NE(ellipse, NULL_TAG);
    double sizes[2];
    es0615(&ellipse, sizes);
    EXPECT_EQ(sizes[0], 5.0);
    EXPECT_EQ(sizes[1], 2.0);

    CALC_CURVE_struct_s* curve = evcrvu(ellipse);
    ASSERT_NE(curve, nullptr);
    double range[2], at[3];
    evcrvp(curve, range);
    const double degree = 0.01745329251994328;
    const double ends[2] = {330 * degree, 390 * degree};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(evcrve(curve, 0, range[i], at), 0);
        const auto expected = EllipsePoint(centre, 5.0, 2.0, 90 * degree, ends[i]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], expected[k], 1e-12) << "end " << i << " axis " << k;
    }
    evcrvf(curve);
    double limits[2];
    es0611(&ellipse, limits);
    EXPECT_NEAR(limits[0], ends[0], 1e-12);
    EXPECT_NEAR(limits[1], ends[1], 1e-12);

    // A negative second radius counts by its size; an end past a turn comes back
    // into it, after its start: 460 is 100.
    ASSERT_EQ(CURVE_create_ellipse(5.0, -2.0, 10.0, 460.0, 0.0, centre, kTilted, NULL_TAG, &ellipse),
              CURVE_ELLIPSE_MADE);
    es0615(&ellipse, sizes);
    EXPECT_EQ(sizes[0], 5.0);
    EXPECT_EQ(sizes[1], 2.0);
    es0611(&ellipse, limits);
    EXPECT_NEAR(limits[0], 10 * degree, 1e-12);
    EXPECT_NEAR(limits[1], 100 * degree, 1e-12);
}

TEST_F(CurveEllipses, AGivenMatrixIsShared) {
    tag_t matrix = NULL_TAG, ellipse = NULL_TAG;
    ES_create_matrix_in_part(part, kTilted, ES_MATRIX_NEW, &matrix);
    const double centre[3] = {0, 0, 0};
    ASSERT_EQ(CURVE_create_ellipse(3.0, 1.0, 0.0, 360.0, 0.0, centre, kTilted, matrix, &ellipse), CURVE_ELLIPSE_MADE);
    EXPECT_EQ(ES_ask_matrix_tag_of_entity(ellipse), matrix);
    double limits[2];
    es0611(&ellipse, limits);
    EXPECT_NEAR(limits[1] - limits[0], Orvo::Math::kTwoPi, 1e-12);  // 0 to 360: a whole ellipse
}

TEST_F(CurveEllipses, DataThatMakeNoEllipseMakeNothing) {
    const double centre[3] = {0, 0, 0}, nanCentre[3] = {0, testsupport::kNaN, 0};
    const double nanRows[9] = {1, 0, 0, 0, 1, 0, 0, 0, testsupport::kNaN};
    struct {
        const char* name;
        double r1, r2, start, end, rotation;
        const double* centre;
        const double* rows;
    } const cases[] = {
        {"radius 0", 0.0, 2.0, 0, 90, 0, centre, kTilted},
        {"radius not finite", testsupport::kNaN, 2.0, 0, 90, 0, centre, kTilted},
        {"infinite radius", testsupport::kInf, 2.0, 0, 90, 0, centre, kTilted},
        {"angle not finite", 1.0, 2.0, testsupport::kInf, 90, 0, centre, kTilted},
        {"rotation not finite", 1.0, 2.0, 0, 90, testsupport::kNaN, centre, kTilted},
        {"centre not finite", 1.0, 2.0, 0, 90, 0, nanCentre, kTilted},
        {"matrix not finite", 1.0, 2.0, 0, 90, 0, centre, nanRows},
    };
    const int conics = testsupport::CountOfType(part, 6), matrices = testsupport::CountOfType(part, ES_MATRIX_TYPE);
    for (const auto& c : cases) {
        tag_t ellipse = 7;
        EXPECT_EQ(CURVE_create_ellipse(c.r1, c.r2, c.start, c.end, c.rotation, c.centre, c.rows, NULL_TAG, &ellipse),
                  CURVE_ELLIPSE_NOT_MADE)
            << c.name;
        EXPECT_EQ(ellipse, NULL_TAG) << c.name;
    }
    EXPECT_EQ(testsupport::CountOfType(part, 6), conics);
    EXPECT_EQ(testsupport::CountOfType(part, ES_MATRIX_TYPE), matrices);
}

}  // namespace
