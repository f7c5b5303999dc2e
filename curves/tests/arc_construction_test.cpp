// Arc construction maths: each construction's record, read back as the arc it
// describes (M^T (centre + r (cos t, sin t, 0))), must pass through the points
// it was given, touch what it was to touch and lie on the side it was asked for;
// failures answer 1 without an arc.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "docutools/bcurve_entities.h"
#include "curves/ARC.h"
#include "curves/arc_construction.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/curves.h"
#include "testsupport/expect.h"
#include "testsupport/records.h"

using Orvo::Math::kTwoPi;

namespace {

constexpr double kTol = 1e-9;
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct Arc {
    double matrix[9];
    double record[6];
    // The absolute point at angle t.
    void At(double t, double out[3]) const {
        const double local[3] = {record[2] + record[5] * std::cos(t), record[3] + record[5] * std::sin(t), record[4]};
        for (int k = 0; k < 3; ++k) out[k] = matrix[k] * local[0] + matrix[3 + k] * local[1] + matrix[6 + k] * local[2];
    }
    void Start(double out[3]) const { At(record[0], out); }
    void End(double out[3]) const { At(record[1], out); }
    // Whether the absolute point lies on the arc (on its circle, within its sweep).
    bool Holds(const double p[3]) const {
        double local[3];
        for (int r = 0; r < 3; ++r) local[r] = Orvo::Math::Dot(matrix + 3 * r, p);
        const double dx = local[0] - record[2], dy = local[1] - record[3];
        if (std::fabs(std::hypot(dx, dy) - record[5]) > kTol || std::fabs(local[2] - record[4]) > kTol) return false;
        const double a = Orvo::Math::WrapIntoPeriod(std::atan2(dy, dx), record[0], kTwoPi);
        return a <= record[1] + kTol || std::fabs(a - kTwoPi - record[0]) < kTol;
    }
};

void ExpectSame(const double* a, const double* b) { testsupport::ExpectNear3(a, b[0], b[1], b[2], kTol); }

class ArcConstruction : public testsupport::CurvePartTest {
protected:
    void TearDown() override {
        const double origin[3] = {0, 0, 0};
        MTX3_s m;
        std::copy(kIdentity, kIdentity + 9, m.m);
        WCS_set(origin, &m, 0);
        CurvePartTest::TearDown();
    }
    // Sets the work coordinate system to the rows of X and Y at the origin.
    static void SetWork(const double origin[3], const double x[3], const double y[3]) {
        MTX3_s m;
        ASSERT_EQ(MTX3_init(x, y, &m), 1);
        WCS_set(origin, &m, 0);
    }
};

// The arc passes through all three points, from one end point to the other,
// whichever way the plane's normal points relative to the work Z and however
// the work coordinate system is turned.
TEST_F(ArcConstruction, ThreePointsPassThroughTheMiddlePoint) {
    struct Case {
        const char* what;
        double s[3], p[3], e[3];
        bool rotatedWork;
    };
    const Case cases[] = {
        {"counter-clockwise in the work plane", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, false},
        {"clockwise in the work plane (normal opposes work Z)", {-1, 0, 2}, {0, 1, 2}, {1, 0, 2}, false},
        {"major arc, clockwise", {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, false},
        {"tilted plane, normal against work Z", {0, 0, 0}, {1, 1, -1}, {2, 0, -2}, false},
        {"vertical plane", {3, 0, 0}, {3, 1, 1}, {3, 0, 2}, false},
        {"clockwise in a turned work plane", {0, 1, 0}, {0, 0, 1}, {0, -1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double origin[3] = {5, -2, 1}, x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
        const double ix[3] = {1, 0, 0}, iy[3] = {0, 1, 0}, zero[3] = {0, 0, 0};
        if (c.rotatedWork)
            SetWork(origin, x, y);
        else
            SetWork(zero, ix, iy);
        Arc arc;
        ASSERT_EQ(ARCUI_ask_arc_three_points(c.s, c.e, c.p, arc.matrix, arc.record), 0);
        double a[3], b[3];
        arc.Start(a);
        arc.End(b);
        const bool forward = Orvo::Math::Distance(a, c.s) < kTol;
        ExpectSame(a, forward ? c.s : c.e);
        ExpectSame(b, forward ? c.e : c.s);
        EXPECT_TRUE(arc.Holds(c.p));
        EXPECT_GT(arc.record[1], arc.record[0]);
        EXPECT_LT(arc.record[1] - arc.record[0], kTwoPi);
    }
}

// In the work plane with the work Z as normal, the arc takes the work axes.
TEST_F(ArcConstruction, ThreePointsInTheWorkPlaneUseTheWorkAxes) {
    const double s[3] = {2, 1, 0}, p[3] = {1, 2, 0}, e[3] = {0, 1, 0};
    Arc arc;
    ASSERT_EQ(ARCUI_ask_arc_three_points(s, e, p, arc.matrix, arc.record), 0);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(arc.matrix[k], kIdentity[k], 1e-15);
    testsupport::ExpectNear3(arc.record + 2, 1, 1, 0, kTol);
    EXPECT_NEAR(arc.record[5], 1.0, kTol);
}

TEST_F(ArcConstruction, ThreePointsWithoutACircleFail) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {2, 2, 2};
    double m[9], rec[6];
    EXPECT_EQ(ARCUI_ask_arc_three_points(a, c, b, m, rec), 1) << "collinear";
    EXPECT_EQ(ARCUI_ask_arc_three_points(a, a, b, m, rec), 1) << "start at the end";
    EXPECT_EQ(ARCUI_ask_arc_three_points(a, b, b, m, rec), 1) << "middle at the end";
    // A circle of radius (1e12 + 0.81) / 1.8, above the largest (diameter 1e12).
    const double far0[3] = {-1e6, 0, 0}, far1[3] = {1e6, 0, 0}, bump[3] = {0, 0.9, 0};
    EXPECT_EQ(ARCUI_ask_arc_three_points(far0, far1, bump, m, rec), 1) << "too large";
}

// The limit is on the diameter in millimetres, whatever the part's units.
TEST_F(ArcConstruction, ValidRadiusCountsInchesAsMillimetres) {
    EXPECT_TRUE(ARCUI_is_valid_radius(5e11));
    EXPECT_FALSE(ARCUI_is_valid_radius(5e11 * (1 + 1e-12)));
    const tag_t inches = testsupport::NewPart("ValidRadiusInches", PART_UNITS_INCHES);
    CONTEXT_set_work_part(inches);
    EXPECT_FALSE(ARCUI_is_valid_radius(2e10));
    EXPECT_TRUE(ARCUI_is_valid_radius(1.9e10));
    CONTEXT_set_work_part(part);
    PART_close(inches);
}

TEST_F(ArcConstruction, CentreAndTwoPoints) {
    const double c[3] = {1, 1, 3}, s[3] = {3, 1, 3}, e[3] = {1, 2, 7};
    Arc arc;
    std::copy(kIdentity, kIdentity + 9, arc.matrix);
    ASSERT_EQ(ARCUI_ask_circle_cent_two_pts(c, s, e, arc.matrix, arc.record), 0);
    EXPECT_NEAR(arc.record[0], 0.0, kTol);
    EXPECT_NEAR(arc.record[1], kTwoPi / 4, kTol);
    EXPECT_NEAR(arc.record[5], 2.0, kTol);
    testsupport::ExpectNear3(arc.record + 2, 1, 1, 3, kTol);
    // The end point's angle ends the arc.
    const double before[3] = {1, 0, 3};
    ASSERT_EQ(ARCUI_ask_circle_cent_two_pts(c, s, before, arc.matrix, arc.record), 0);
    EXPECT_NEAR(arc.record[1], 3 * kTwoPi / 4, kTol);
    // Both points at one angle: the full circle.
    const double further[3] = {9, 1, 3};
    ASSERT_EQ(ARCUI_ask_circle_cent_two_pts(c, s, further, arc.matrix, arc.record), 0);
    EXPECT_EQ(arc.record[0], 0.0);
    EXPECT_NEAR(arc.record[1], kTwoPi, 1e-15);
    // From a start at a quarter turn: its own angle, an end before it wraps to
    // the next turn, an end at its angle gives the full circle from 0.
    const double up[3] = {1, 3, 3}, left[3] = {-1, 1, 3}, higher[3] = {1, 5, 3};
    const struct {
        const double* end;
        double start, finish;
    } quarter[] = {{left, kTwoPi / 4, kTwoPi / 2}, {s, kTwoPi / 4, kTwoPi}, {higher, 0.0, kTwoPi}};
    for (const auto& q : quarter) {
        ASSERT_EQ(ARCUI_ask_circle_cent_two_pts(c, up, q.end, arc.matrix, arc.record), 0);
        EXPECT_NEAR(arc.record[0], q.start, kTol) << q.finish;
        EXPECT_NEAR(arc.record[1], q.finish, kTol) << q.finish;
    }
    // A start at the centre has no radius.
    const double atCentre[3] = {1, 1, 9};
    EXPECT_EQ(ARCUI_ask_circle_cent_two_pts(c, atCentre, e, arc.matrix, arc.record), 1);

    // On an existing arc: its matrix, the radius as the distance of the start from
    // the centre in that matrix (height included), no radius check and no full
    // circle.
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    const tag_t existing = OM_ask_object_tag(
        Orvo::ARCFactory::object(part, 0, 1, 1, {0, 0, 0}, testsupport::NewMatrix(part, x, y), false, true));
    Arc edited;
    ASSERT_EQ(ARCUI_edit_ask_arc_cent_2pts(existing, c, s, e, edited.matrix, edited.record), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(edited.matrix[k], x[k]);
    EXPECT_NEAR(edited.record[5], 2.0, kTol);
    EXPECT_TRUE(edited.Holds(s));
    double end[3];
    edited.End(end);
    // The end at the end point's angle, (1, 2) seen from the centre, at the radius.
    EXPECT_NEAR(end[0], 1.0, kTol);
    EXPECT_NEAR(end[1], 3.0, kTol);
    ASSERT_EQ(ARCUI_edit_ask_arc_cent_2pts(existing, c, s, further, edited.matrix, edited.record), 0);
    EXPECT_NEAR(edited.record[1], edited.record[0], kTol);
    const double above[3] = {1, 1, 5};
    ASSERT_EQ(ARCUI_edit_ask_arc_cent_2pts(existing, c, above, e, edited.matrix, edited.record), 0);
    EXPECT_NEAR(edited.record[5], 2.0, kTol);
}

// Two points and a radius: the arc runs through both points (the end point
// pulled in onto the diameter when too far), on the side point's side: the
// minor arc when the side point lies between the two minor arcs, else the major
// arc on its side; a radius
// not above the length tolerance has no arc.
TEST_F(ArcConstruction, TwoPointsAndRadius) {
    const double tol = EQ_ask_length_tolerance();
    const double s[3] = {0, 0, 0}, e[3] = {2, 0, 0};
    struct Case {
        const char* what;
        double side[3];
        double radius;
        bool majorArc;
        double sideSign;  // the arc's middle lies above (+1) or below (-1) the chord
    };
    const Case cases[] = {
        // Inside the lens of the two circles' minor arcs: the minor arc on that side.
        {"in the lens, above", {1, 0.1, 0}, 2.0, false, +1},
        {"in the lens, below", {1, -0.1, 0}, 2.0, false, -1},
        // Outside it: the major arc on that side.
        {"above the lens", {1, 0.5, 0}, 2.0, true, +1},
        {"far above", {1, 3.5, 0}, 2.0, true, +1},
        {"far below", {1, -3.5, 0}, 2.0, true, -1},
        {"diameter, side above", {1, 0.3, 0}, 1.0, false, +1},
        {"diameter, side below", {1, -0.3, 0}, 1.0, false, -1},
    };
    // Each case as given, and turned by 0.7 about the origin (a chord along no axis).
    for (const double turn : {0.0, 0.7}) {
        const double cs = std::cos(turn), sn = std::sin(turn);
        const auto turned = [&](const double p[3], double out[3]) {
            out[0] = cs * p[0] - sn * p[1], out[1] = sn * p[0] + cs * p[1], out[2] = p[2];
        };
        double ts[3], te[3];
        turned(s, ts);
        turned(e, te);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(turn);
            double side[3];
            turned(c.side, side);
            Arc arc;
            std::copy(kIdentity, kIdentity + 9, arc.matrix);
            ASSERT_EQ(ARCUI_ask_arc_two_points_radius(ts, te, side, c.radius, arc.matrix, false, arc.record), 0);
            EXPECT_NEAR(arc.record[5], c.radius, kTol);
            EXPECT_TRUE(arc.Holds(ts));
            EXPECT_TRUE(arc.Holds(te));
            double mid[3];
            arc.At((arc.record[0] + arc.record[1]) / 2, mid);
            // The middle's height above the chord, turned back.
            EXPECT_GT((-sn * mid[0] + cs * mid[1]) * c.sideSign, 0.0);
            EXPECT_EQ(arc.record[1] - arc.record[0] > kTwoPi / 2 + 1e-9, c.majorArc);
        }
    }
    // Ends 2r + 2 tol apart: the end point is pulled onto the diameter.
    const double far[3] = {2 + 2 * tol, 0, 0}, above[3] = {1, 1, 0};
    Arc half;
    std::copy(kIdentity, kIdentity + 9, half.matrix);
    ASSERT_EQ(ARCUI_ask_arc_two_points_radius(s, far, above, 1.0, half.matrix, false, half.record), 0);
    testsupport::ExpectNear3(half.record + 2, 1, 0, 0, kTol);
    EXPECT_NEAR(half.record[1] - half.record[0], kTwoPi / 2, kTol);
    double top[3];
    half.At((half.record[0] + half.record[1]) / 2, top);
    EXPECT_GT(top[1], 0.0);
    // The same along y: the end point is pulled in along the chord, not along x.
    const double farUp[3] = {0, 2 + 2 * tol, 0}, left[3] = {-1, 1, 0};
    ASSERT_EQ(ARCUI_ask_arc_two_points_radius(s, farUp, left, 1.0, half.matrix, false, half.record), 0);
    testsupport::ExpectNear3(half.record + 2, 0, 1, 0, kTol);
    // Coincident points: the chord's direction is x, so the centre lies r along y
    // on the side point's side (case 1: from the end to the start, one turn).
    const double high[3] = {0, 5, 0};
    ASSERT_EQ(ARCUI_ask_arc_two_points_radius(s, s, high, 2.0, half.matrix, false, half.record), 0);
    testsupport::ExpectNear3(half.record + 2, 0, 2, 0, kTol);
    EXPECT_NEAR(half.record[0], 3 * kTwoPi / 4, kTol);
    EXPECT_NEAR(half.record[1], 3 * kTwoPi / 4 + kTwoPi, kTol);
    // Full circle flag; refused radii. The full circle takes its centre by its
    // own rule: with the side point in the lens, (1, 0.1), nearer the centre
    // (1, sqrt 3) than the other, that centre (an arc would take the other).
    ASSERT_EQ(ARCUI_ask_arc_two_points_radius(s, e, above, 2.0, half.matrix, true, half.record), 0);
    EXPECT_EQ(half.record[0], 0.0);
    EXPECT_EQ(half.record[1], kTwoPi);
    const double lens[3] = {1, 0.1, 0};
    ASSERT_EQ(ARCUI_ask_arc_two_points_radius(s, e, lens, 2.0, half.matrix, true, half.record), 0);
    testsupport::ExpectNear3(half.record + 2, 1, std::sqrt(3.0), 0, kTol);
    // Below the chord the side point is nearer the other centre, (1, -sqrt 3).
    const double lensBelow[3] = {1, -0.1, 0};
    ASSERT_EQ(ARCUI_ask_arc_two_points_radius(s, e, lensBelow, 2.0, half.matrix, true, half.record), 0);
    testsupport::ExpectNear3(half.record + 2, 1, -std::sqrt(3.0), 0, kTol);
    for (double r : {0.0, -1.0, tol})
        EXPECT_EQ(ARCUI_ask_arc_two_points_radius(s, e, above, r, half.matrix, false, half.record), 1) << r;
}

// Tangent to the direction at the start point and through the end point; with a
// fixed sweep the start point stays and the sweep is the one asked.
TEST_F(ArcConstruction, TwoPointsAndStartSlope) {
    const double s[3] = {0, 0, 0}, e[3] = {2, 2, 0};
    for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        const double t[3] = {sign, 0, 0};
        Arc arc;
        std::copy(kIdentity, kIdentity + 9, arc.matrix);
        ASSERT_EQ(ARCUI_ask_two_point_start_slope(s, e, t, arc.matrix, false, 0.0, arc.record), 0);
        EXPECT_TRUE(arc.Holds(s));
        EXPECT_TRUE(arc.Holds(e));
        const double radial[2] = {s[0] - arc.record[2], s[1] - arc.record[3]};
        EXPECT_NEAR(radial[0] * t[0] + radial[1] * t[1], 0.0, kTol);
        EXPECT_NEAR(arc.record[5], 2.0, kTol);
        ASSERT_EQ(ARCUI_ask_two_point_start_slope(s, e, t, arc.matrix, true, kTwoPi / 8, arc.record), 0);
        EXPECT_TRUE(arc.Holds(s));
        EXPECT_NEAR(arc.record[1] - arc.record[0], kTwoPi / 8, kTol);
    }
    // Reversed (the slope along -x): the arc ends at the start point, at 3/4 turn
    // about the centre (0, 2); a sweep of 5 starts below 0 and moves a turn on.
    const double back[3] = {-1, 0, 0};
    Arc swept;
    std::copy(kIdentity, kIdentity + 9, swept.matrix);
    ASSERT_EQ(ARCUI_ask_two_point_start_slope(s, e, back, swept.matrix, true, 5.0, swept.record), 0);
    EXPECT_NEAR(swept.record[1], 3 * kTwoPi / 4 + kTwoPi, kTol);
    EXPECT_NEAR(swept.record[0], 3 * kTwoPi / 4 - 5.0 + kTwoPi, kTol);
    // An eighth of a turn stays above 0 and is not moved.
    ASSERT_EQ(ARCUI_ask_two_point_start_slope(s, e, back, swept.matrix, true, kTwoPi / 8, swept.record), 0);
    EXPECT_NEAR(swept.record[0], 5 * kTwoPi / 8, kTol);
    const double along[3] = {1, 1, 0};
    double m[9], rec[6];
    std::copy(kIdentity, kIdentity + 9, m);
    EXPECT_EQ(ARCUI_ask_two_point_start_slope(s, e, along, m, false, 0.0, rec), 1);
}

// The constructions given a matrix take their points and directions into its
// coordinates and answer the record there: the same figure turned with the
// matrix gives the same record.
TEST_F(ArcConstruction, ConstructionsInAMatrixWorkInItsCoordinates) {
    // Rows X = (0, 1, 0), Y = (-1, 0, 0), Z = (0, 0, 1).
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    using Run = std::function<int(const double*, const double*, const double*, const double*, const double*, double*)>;
    const struct {
        const char* what;
        Run run;
    } rows[] = {
        {"two points and a radius",
         [](auto a, auto b, auto c, auto, auto m, auto rec) {
             return ARCUI_ask_arc_two_points_radius(a, b, c, 3.0, m, false, rec);
         }},
        {"two points and a start slope",
         [](auto a, auto b, auto, auto t, auto m, auto rec) {
             return ARCUI_ask_two_point_start_slope(a, b, t, m, false, 0.0, rec);
         }},
        {"point, slope, radius and sweep",
         [](auto a, auto, auto c, auto t, auto m, auto rec) {
             return ARCUI_ask_point_slope_rad_sweep(a, t, c, 2.0, kTwoPi / 4, m, rec);
         }},
        {"point, slope and radius",
         [](auto a, auto, auto c, auto t, auto m, auto rec) { return ARCUI_ask_point_slope_rad(a, t, c, 2.0, m, rec); }},
    };
    // The figure in the matrix's coordinates, and the same in absolute ones (M^T q).
    const double local[4][3] = {{1, 1, 0}, {3, 2, 0}, {3, 6, 0}, {1, 0, 0}};
    double absolute[4][3];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            absolute[i][k] = turned[k] * local[i][0] + turned[3 + k] * local[i][1] + turned[6 + k] * local[i][2];
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        double want[6], got[6];
        ASSERT_EQ(row.run(local[0], local[1], local[2], local[3], kIdentity, want), 0);
        ASSERT_EQ(row.run(absolute[0], absolute[1], absolute[2], absolute[3], turned, got), 0);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << k;
        // Each passes through its start point, in the turned matrix too.
        Arc arc;
        std::copy(turned, turned + 9, arc.matrix);
        std::copy(got, got + 6, arc.record);
        EXPECT_TRUE(arc.Holds(absolute[0]));
    }
}

// Point, slope and radius: the centre lies on the third point's side, a radius
// from the point, square to the direction.
TEST_F(ArcConstruction, PointSlopeAndRadius) {
    const double p[3] = {1, 1, 0}, t[3] = {1, 0, 0};
    for (double side : {1.0, -1.0}) {
        SCOPED_TRACE(side);
        const double q[3] = {3, 1 + 5 * side, 0};
        Arc arc;
        std::copy(kIdentity, kIdentity + 9, arc.matrix);
        ASSERT_EQ(ARCUI_ask_point_slope_rad_sweep(p, t, q, 2.0, kTwoPi / 4, arc.matrix, arc.record), 0);
        testsupport::ExpectNear3(arc.record + 2, 1, 1 + 2 * side, 0, kTol);
        EXPECT_TRUE(arc.Holds(p));
        EXPECT_NEAR(arc.record[1] - arc.record[0], kTwoPi / 4, kTol);
        // On the left the arc starts at the point (3/4 turn about (1, 3)); on
        // the right it ends there (1/4 turn about (1, -1)).
        EXPECT_NEAR(side > 0 ? arc.record[0] : arc.record[1], side > 0 ? 3 * kTwoPi / 4 : kTwoPi / 4, kTol);
        // A half turn on the right starts below 0: both angles move a turn on.
        if (side < 0) {
            ASSERT_EQ(ARCUI_ask_point_slope_rad_sweep(p, t, q, 2.0, kTwoPi / 2, arc.matrix, arc.record), 0);
            EXPECT_NEAR(arc.record[0], 3 * kTwoPi / 4, kTol);
            EXPECT_NEAR(arc.record[1], 5 * kTwoPi / 4, kTol);
        }
        ASSERT_EQ(ARCUI_ask_point_slope_rad(p, t, q, 2.0, arc.matrix, arc.record), 0);
        EXPECT_TRUE(arc.Holds(p));
        // The far end lies on the ray from the centre to q.
        double ends[2][3];
        arc.Start(ends[0]);
        arc.End(ends[1]);
        const double* far = Orvo::Math::Distance(ends[0], p) < kTol ? ends[1] : ends[0];
        const double toQ[2] = {q[0] - arc.record[2], q[1] - arc.record[3]};
        const double toFar[2] = {far[0] - arc.record[2], far[1] - arc.record[3]};
        EXPECT_NEAR(toQ[0] * toFar[1] - toQ[1] * toFar[0], 0.0, 1e-8);
        EXPECT_GT(toQ[0] * toFar[0] + toQ[1] * toFar[1], 0.0);
    }
    // A third point on the tangent line: the centre on the left of the slope,
    // and the arc (not on the left) ends at the point.
    const double ahead[3] = {5, 1, 0};
    Arc onLine;
    std::copy(kIdentity, kIdentity + 9, onLine.matrix);
    ASSERT_EQ(ARCUI_ask_point_slope_rad_sweep(p, t, ahead, 2.0, kTwoPi / 4, onLine.matrix, onLine.record), 0);
    testsupport::ExpectNear3(onLine.record + 2, 1, 3, 0, kTol);
    EXPECT_NEAR(onLine.record[1], 3 * kTwoPi / 4, kTol);
    const double none[3] = {0, 0, 0}, q[3] = {0, 1, 0};
    double m[9], rec[6];
    std::copy(kIdentity, kIdentity + 9, m);
    EXPECT_EQ(ARCUI_ask_point_slope_rad(p, none, q, 1.0, m, rec), 1);
}

// Point, slope, radius and sweep: on the left the arc starts at the point and its
// end is the start plus the sweep; on the right it ends at the point and starts
// the sweep before it (a turn on when that is below 0). Point (1, 1) along +x,
// radius 2: the point is at 3/4 turn about (1, 3) and at 1/4 turn about (1, -1).
TEST_F(ArcConstruction, PointSlopeRadiusAndSweepRunFromOrToThePoint) {
    const double p[3] = {1, 1, 0}, t[3] = {1, 0, 0};
    const double leftSide[3] = {3, 6, 0}, rightSide[3] = {3, -4, 0};
    const struct {
        const double* side;
        double sweep, start, end;
    } rows[] = {
        {leftSide, kTwoPi / 12, 3 * kTwoPi / 4, 3 * kTwoPi / 4 + kTwoPi / 12},
        {leftSide, 3 * kTwoPi / 4, 3 * kTwoPi / 4, 6 * kTwoPi / 4},
        {leftSide, kTwoPi / 3, 3 * kTwoPi / 4, 3 * kTwoPi / 4 + kTwoPi / 3},
        {rightSide, kTwoPi / 12, kTwoPi / 4 - kTwoPi / 12, kTwoPi / 4},
        {rightSide, 3 * kTwoPi / 4, kTwoPi / 2, 5 * kTwoPi / 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.side == leftSide ? "left" : "right");
        SCOPED_TRACE(row.sweep);
        double m[9], rec[6];
        std::copy(kIdentity, kIdentity + 9, m);
        ASSERT_EQ(ARCUI_ask_point_slope_rad_sweep(p, t, row.side, 2.0, row.sweep, m, rec), 0);
        EXPECT_NEAR(rec[0], row.start, kTol);
        EXPECT_NEAR(rec[1], row.end, kTol);
    }
}
// The circle lies about the centre given (absolute) in a turned and moved work
// coordinate system; its record is relative to the work matrix.
TEST_F(ArcConstruction, CentreAndRadiusInATurnedMovedWorkSystem) {
    const double origin[3] = {10, -4, 7}, x[3] = {0, 0, 1}, y[3] = {1, 0, 0};
    SetWork(origin, x, y);
    const double c[3] = {1, 2, 3}, p[3] = {1, 2 + 5, 3 + 0.5};
    Arc arc;
    ASSERT_EQ(ARCUI_ask_circle_center_radius(c, p, arc.record, arc.matrix), 0);
    EXPECT_EQ(arc.record[0], 0.0);
    EXPECT_EQ(arc.record[1], kTwoPi);
    EXPECT_NEAR(arc.record[5], 0.5, kTol);  // in the work X-Y plane (absolute Z, X)
    double centre[3], q[3];
    arc.At(0.0, q);
    arc.At(kTwoPi / 2, centre);
    for (int k = 0; k < 3; ++k) centre[k] = (centre[k] + q[k]) / 2;
    testsupport::ExpectNear3(centre, 1, 2, 3, kTol);
    // The matrix is the work system's: rows X = (0, 0, 1), Y = (1, 0, 0), Z = (0, 1, 0).
    const double work[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(arc.matrix[k], work[k], 1e-15) << k;
    // A radius beyond the valid limit (a diameter above 1e12 mm) fails.
    const double far[3] = {1, 2, 3 + 6e11};
    EXPECT_EQ(ARCUI_ask_circle_center_radius(c, far, arc.record, arc.matrix), 1);
}

// The circle about a centre touching a line, in a plane through the centre; a
// centre on the line has none.
TEST_F(ArcConstruction, CircleTouchingALine) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const double c[3] = {4, 3, 0}, pick[3] = {8, 0, 0};
    Arc arc;
    std::copy(kIdentity, kIdentity + 9, arc.matrix);
    ASSERT_EQ(ARCUI_ask_circle_tan_object(c, pick, line, arc.matrix, arc.record), 0);
    EXPECT_EQ(arc.record[0], 0.0);
    EXPECT_EQ(arc.record[1], kTwoPi);
    EXPECT_NEAR(arc.record[5], 3.0, kTol);
    testsupport::ExpectNear3(arc.record + 2, 4, 3, 0, kTol);
    double touch[3];
    ASSERT_EQ(ARCUI_ask_cir_tang_pt_on_object(c, pick, line, touch), 0);
    testsupport::ExpectNear3(touch, 4, 0, 0, kTol);
    // A centre 5 above the line's plane: the touching point is carried along Z
    // into the centre's plane, so the radius is the distance in that plane.
    const double raised[3] = {4, 3, 5};
    ASSERT_EQ(ARCUI_ask_circle_tan_object(raised, pick, line, arc.matrix, arc.record), 0);
    EXPECT_NEAR(arc.record[5], 3.0, kTol);
    const double onLine[3] = {4, 0, 0};
    EXPECT_EQ(ARCUI_ask_circle_tan_object(onLine, pick, line, arc.matrix, arc.record), 1);
    EXPECT_EQ(ARCUI_ask_cir_tang_pt_on_object(onLine, pick, line, touch), 1);
    // Beyond the line's end there is no perpendicular foot: the end touches.
    const double beyond[3] = {13, 4, 0};
    ASSERT_EQ(ARCUI_ask_circle_tan_object(beyond, pick, line, arc.matrix, arc.record), 0);
    EXPECT_NEAR(arc.record[5], 5.0, kTol);
    ASSERT_EQ(ARCUI_ask_cir_tang_pt_on_object(beyond, pick, line, touch), 0);
    testsupport::ExpectNear3(touch, 10, 0, 0, kTol);
    // In a matrix whose Z is the absolute X the touching point is carried along
    // that Z, into the plane x = 5 of the centre; the centre comes out relative.
    const double sideways[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    const double alongY[6] = {0, 0, 0, 0, 10, 0}, centre[3] = {5, 4, 3}, pickOnY[3] = {0, 8, 0};
    tag_t upright = NULL_TAG;
    ES_create_line_in_part(part, alongY, &upright);
    ASSERT_EQ(ARCUI_ask_circle_tan_object(centre, pickOnY, upright, sideways, arc.record), 0);
    EXPECT_NEAR(arc.record[5], 3.0, kTol);
    testsupport::ExpectNear3(arc.record + 2, 4, 3, 5, kTol);
}

// The nearest point of the object is searched from the pick and then from the
// centre; a search that finds no point (a pick or a centre that is no finite
// point) fails the construction, which then writes nothing.
TEST_F(ArcConstruction, TouchingFailsWhenNoNearestPointIsFound) {
    const double half[6] = {0.0, kTwoPi / 2, 0.0, 0.0, 0.0, 2.0};
    tag_t arcOfCircle = NULL_TAG;
    ES_create_arc_in_part(part, half, NULL_TAG, &arcOfCircle);
    const double c[3] = {0, 5, 0}, pick[3] = {0, 2, 0};
    const double nanPick[3] = {0, testsupport::kNaN, 0}, nanCentre[3] = {testsupport::kNaN, 5, 0};
    const struct {
        const char* what;
        const double* centre;
        const double* pick;
    } rows[] = {{"pick", c, nanPick}, {"centre", nanCentre, pick}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        double touch[3] = {7, 7, 7};
        EXPECT_EQ(ARCUI_ask_cir_tang_pt_on_object(row.centre, row.pick, arcOfCircle, touch), 1);
        testsupport::ExpectNear3(touch, 7, 7, 7, 0.0);
        double m[9], rec[6] = {7, 7, 7, 7, 7, 7};
        std::copy(kIdentity, kIdentity + 9, m);
        EXPECT_EQ(ARCUI_ask_circle_tan_object(row.centre, row.pick, arcOfCircle, m, rec), 1);
        for (double v : rec) EXPECT_EQ(v, 7.0);
    }
}

// A cubic wave along x (0 to 10, crests near x = 1.25, 3.75, 6.25, 8.75) seen
// from (4, 3, 0): each crest is a nearest point of its own neighbourhood, the
// one near x = 3.75 the nearest overall. The pick point decides which crest the
// circle touches: the foot is sought from the pick's nearest point, not over
// the whole curve. An object without a curve (an arc of radius 0) touches
// nothing.
// Splines need the whole library started.
class ArcConstructionOnSplines : public testsupport::LibraryPartTest {};

TEST_F(ArcConstructionOnSplines, CircleTouchingAnObjectNearThePick) {
    std::vector<Orvo::Math::Point3> poles;
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) poles.push_back({10.0 * i / 8, i % 2 ? 2.0 : -2.0, 0});
    for (int i = 1; i < 6; ++i) knots.push_back(i / 6.0);
    knots.insert(knots.end(), {1, 1, 1, 1});
    testsupport::Curve record(testsupport::MakePolynomialCurve(4, knots, poles));
    tag_t wave = NULL_TAG;
    ASSERT_EQ(k0990c(record.get(), &wave), 0);
    const double c[3] = {4, 3, 0};
    double radii[2], xs[2];
    const double picks[2][3] = {{3.75, 2, 0}, {6.25, 2, 0}};
    for (int k = 0; k < 2; ++k) {
        Arc arc;
        std::copy(kIdentity, kIdentity + 9, arc.matrix);
        ASSERT_EQ(ARCUI_ask_circle_tan_object(c, picks[k], wave, arc.matrix, arc.record), 0) << k;
        double touch[3];
        ASSERT_EQ(ARCUI_ask_cir_tang_pt_on_object(c, picks[k], wave, touch), 0) << k;
        EXPECT_NEAR(std::fabs(touch[0] - picks[k][0]), 0.0, 1.0) << "the crest near the pick " << k;
        EXPECT_NEAR(arc.record[5], Orvo::Math::Distance(c, touch), kTol) << k;
        radii[k] = arc.record[5];
        xs[k] = touch[0];
    }
    EXPECT_LT(xs[0], 5.0);
    EXPECT_GT(xs[1], 5.0);
    EXPECT_LT(radii[0], radii[1]) << "the far crest is only locally nearest";
    const double degenerate[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    tag_t none = NULL_TAG;
    ES_create_arc_in_part(part, degenerate, NULL_TAG, &none);
    Arc arc;
    std::copy(kIdentity, kIdentity + 9, arc.matrix);
    const double pick[3] = {0, 0, 0};
    EXPECT_EQ(ARCUI_ask_circle_tan_object(c, pick, none, arc.matrix, arc.record), 1);
    double touch[3];
    EXPECT_EQ(ARCUI_ask_cir_tang_pt_on_object(c, pick, none, touch), 1);
}

// The arc tangent to a line at the key point that one of the two points lies on,
// through the other point; no key point: the record stays as it was.
TEST_F(ArcConstruction, ArcTangentToALineAtItsKeyPoint) {
    const double ends[6] = {0, 0, 0, 4, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    struct Case {
        const char* what;
        double a[3], b[3];
        int answer;
        double tangentAt[3], through[3];
    };
    const Case cases[] = {
        {"A at the start", {0, 0, 0}, {2, 2, 0}, 1, {0, 0, 0}, {2, 2, 0}},
        {"A at the end", {4, 0, 0}, {2, -2, 0}, 1, {4, 0, 0}, {2, -2, 0}},
        {"B at the start", {3, 3, 0}, {0, 0, 0}, 0, {0, 0, 0}, {3, 3, 0}},
        {"A at the middle", {2, 0, 0}, {3, 1, 0}, 0, {2, 0, 0}, {3, 1, 0}},
        {"B at the middle", {1, -1, 0}, {2, 0, 0}, 1, {2, 0, 0}, {1, -1, 0}},
        {"B at the end", {3, 2, 0}, {4, 0, 0}, 1, {4, 0, 0}, {3, 2, 0}},
    };
    // In the absolute axes and in work axes a quarter turn about Z, in whose X-Y
    // plane the record lies (relative to the work rows).
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (const double* rows : {kIdentity, turned}) {
        const double origin[3] = {0, 0, 0};
        SetWork(origin, rows, rows + 3);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (rows == turned ? " (turned work axes)" : ""));
            Arc arc;
            std::copy(rows, rows + 9, arc.matrix);
            std::fill(arc.record, arc.record + 6, 7.0);
            int status = -1;
            EXPECT_EQ(ARCUI_is_arc_coincident_line(c.a, c.b, nullptr, line, nullptr, arc.record, &status), c.answer);
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(arc.Holds(c.tangentAt));
            EXPECT_TRUE(arc.Holds(c.through));
            EXPECT_EQ(arc.record[4], 0.0);
            double centre[3];
            for (int k = 0; k < 3; ++k) centre[k] = rows[k] * arc.record[2] + rows[3 + k] * arc.record[3];
            EXPECT_NEAR(centre[0], c.tangentAt[0], kTol) << "the centre lies square to the line at the tangent point";
            // The end follows the start within one turn.
            EXPECT_GE(arc.record[1], arc.record[0]);
            EXPECT_LT(arc.record[1] - arc.record[0], kTwoPi);
        }
    }
    const double origin[3] = {0, 0, 0};
    SetWork(origin, kIdentity, kIdentity + 3);
    double record[6] = {7, 7, 7, 7, 7, 7};
    int status = -1;
    const double a[3] = {1, 1, 0}, b[3] = {2, 2, 0};
    EXPECT_EQ(ARCUI_is_arc_coincident_line(a, b, nullptr, line, nullptr, record, &status), 0);
    EXPECT_EQ(status, 0);
    for (double v : record) EXPECT_EQ(v, 7);
    // A line of no length has no closest point: status 1 and answer 0 before any
    // key point is compared, whether all three are B or none is A or B.
    const double pointEnds[6] = {5, 5, 0, 5, 5, 0};
    tag_t pointLine = NULL_TAG;
    ES_create_line_in_part(part, pointEnds, &pointLine);
    const double away[3] = {7, 6, 0}, farther[3] = {9, 1, 0};
    for (const double* other : {pointEnds, farther}) {
        status = -1;
        EXPECT_EQ(ARCUI_is_arc_coincident_line(away, other, nullptr, pointLine, nullptr, record, &status), 0);
        EXPECT_EQ(status, 1);
        for (double v : record) EXPECT_EQ(v, 7);
    }
    // The other point on the line: no circle touches the line there and passes through it.
    const double start[3] = {0, 0, 0}, onLine[3] = {3, 0, 0};
    EXPECT_EQ(ARCUI_is_arc_coincident_line(start, onLine, nullptr, line, nullptr, record, &status), 1);
    EXPECT_EQ(status, 1);
    for (double v : record) EXPECT_EQ(v, 7);
    // A line 1e-3 long with the other point 1e-8 off it at its middle: the circle
    // (radius 2.5e-7 / 2e-8 = 12.5) is written, but the reference point (the
    // middle) lies within 1e-10 (in the cross product) of the line through the
    // two points, so no angles are: they stay as they were.
    const double shortEnds[6] = {0, 0, 0, 1e-3, 0, 0};
    tag_t shortLine = NULL_TAG;
    ES_create_line_in_part(part, shortEnds, &shortLine);
    const double off[3] = {5e-4, 1e-8, 0};
    EXPECT_EQ(ARCUI_is_arc_coincident_line(start, off, nullptr, shortLine, nullptr, record, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(record[5], 12.5, 1e-6);
    EXPECT_EQ(record[0], 7);
    EXPECT_EQ(record[1], 7);
}


// The tangent arc on kernel edges and other objects: an edge on a line is taken
// as that line; an edge on a curve other than a line or a circle makes no arc
// (answer 0, status 0, the record untouched); an edge on a circle has its key
// points read from its ends while the given points stay at the origin; any other
// object is refused as no straight line.
TEST_F(ArcConstruction, ArcTangentToAKernelEdge) {
    const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part, 10);
    tag_t edge = NULL_TAG;
    double ends[6] = {};
    for (const int e : testsupport::EdgesOf(block.body)) {
        const tag_t host = pxlook(e);
        double s[3], t[3];
        ASSERT_EQ(PX_edge_ask_vertices(host, s, t), 0);
        if (std::fabs(s[2]) < kTol && std::fabs(t[2]) < kTol && std::fabs(s[1] - t[1]) < kTol) {
            edge = host;
            std::copy(s, s + 3, ends);
            std::copy(t, t + 3, ends + 3);
        }
    }
    ASSERT_NE(edge, NULL_TAG);
    ASSERT_EQ(TX_curve_ask_type(edge), TK_CLASS_line);
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const double b[3] = {5, ends[1] + 3, 0};
    for (const double* a : {ends, ends + 3}) {
        double onEdge[6] = {}, onLine[6] = {};
        int edgeStatus = -1, lineStatus = -1;
        EXPECT_EQ(ARCUI_is_arc_coincident_line(a, b, nullptr, edge, nullptr, onEdge, &edgeStatus),
                  ARCUI_is_arc_coincident_line(a, b, nullptr, line, nullptr, onLine, &lineStatus));
        EXPECT_EQ(edgeStatus, 0);
        EXPECT_EQ(lineStatus, 0);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(onEdge[k], onLine[k], kTol) << k;
        EXPECT_GT(onEdge[5], 0.0);
    }

    // A solid lofted from an ellipse (z = 0) to a circle (z = 10).
    const double k = pxsfac.part_to_kernel;
    const TK_ELLIPSE_sf_s ellipse{testsupport::Frame(0, 0, 0), 30 * k, 12 * k};
    const TK_CIRCLE_sf_s circle{testsupport::Frame(0, 0, 10 * k), 10 * k};
    int profiles[2] = {0, 0}, loft = 0;
    ASSERT_EQ(TK_ELLIPSE_create(&ellipse, &profiles[0]), TK_ERROR_no_errors);
    ASSERT_EQ(TK_CIRCLE_create(&circle, &profiles[1]), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_make_lofted(2, profiles, &loft), TK_ERROR_no_errors);
    PX_create_body_entities(part, loft);
    tag_t ellipseEdge = NULL_TAG, circleEdge = NULL_TAG;
    for (const int e : testsupport::EdgesOf(loft)) {
        if (PX_curve_ask_type(pxlook(e)) == TK_CLASS_ellipse) ellipseEdge = pxlook(e);
        if (PX_curve_ask_type(pxlook(e)) == TK_CLASS_circle) circleEdge = pxlook(e);
    }
    ASSERT_NE(ellipseEdge, NULL_TAG);
    ASSERT_NE(circleEdge, NULL_TAG);
    double record[6] = {7, 7, 7, 7, 7, 7};
    int status = -1;
    double vertex[3], other[3];
    ASSERT_EQ(PX_edge_ask_vertices(ellipseEdge, vertex, other), 0);
    EXPECT_EQ(ARCUI_is_arc_coincident_line(vertex, b, nullptr, ellipseEdge, nullptr, record, &status), 0);
    EXPECT_EQ(status, 0);
    for (const double v : record) EXPECT_EQ(v, 7);

    // The circle's key points are its ends, not the origin: a given point at the
    // origin meets none; one at its end does, and with both given points at the
    // origin the arc has no radius.
    ASSERT_EQ(PX_edge_ask_vertices(circleEdge, vertex, other), 0);
    const double origin[3] = {0, 0, 0};
    status = -1;
    EXPECT_EQ(ARCUI_is_arc_coincident_line(origin, b, nullptr, circleEdge, nullptr, record, &status), 0);
    EXPECT_EQ(status, 0);
    for (const double v : record) EXPECT_EQ(v, 7);
    status = -1;
    EXPECT_EQ(ARCUI_is_arc_coincident_line(vertex, b, nullptr, circleEdge, nullptr, record, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record[5], 0.0);
    // The ring's two ends (and so its middle) are one point: B there is taken as
    // at the first end, the first of B's key points to be tested, whose answer is 0.
    ASSERT_LT(std::hypot(vertex[0] - other[0], vertex[1] - other[1], vertex[2] - other[2]), kTol);
    status = -1;
    EXPECT_EQ(ARCUI_is_arc_coincident_line(b, vertex, nullptr, circleEdge, nullptr, record, &status), 0);
    EXPECT_EQ(status, 0);

    // An arc is no straight line.
    const double arcRecord[6] = {0, M_PI, 0, 0, 0, 5};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcRecord, NULL_TAG, &arc);
    const double onArc[3] = {5, 0, 0};
    EXPECT_EQ(
        testsupport::CodeOf([&] { ARCUI_is_arc_coincident_line(onArc, b, nullptr, arc, nullptr, record, &status); }),
        ES_ERR_NOT_A_LINE);
}

}  // namespace
