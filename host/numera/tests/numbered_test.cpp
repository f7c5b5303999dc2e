// Numbered geometry helpers, the work coordinate system and the shared record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bedrock/error.h"
#include "numera/curve_pts.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/wcs.h"
#include "testsupport/expect.h"

namespace {
constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tolerance of 0 is passed where the output must be an exact copy or exact zeros. The pointer
// may lead into a larger array, as with one row of a matrix.
void expect_vec(const double* got, double x, double y, double z, double tol = 1e-12) {
    testsupport::ExpectNear3(got, x, y, z, tol);
}
}  // namespace

TEST(Angles, ReductionsAndTwoDimensionalAngle) {
    // The first argument plays y and the second x, as in atan2, but the angle runs from 0 up to 2
    // pi: (-1, 0) gives 3 pi / 2, not -pi / 2.
    EXPECT_NEAR(h053(1, 0), kPi / 2, 1e-15);
    EXPECT_NEAR(h053(-1, 0), 3 * kPi / 2, 1e-15);
    EXPECT_NEAR(h053(0, -1), kPi, 1e-15);
    EXPECT_EQ(h053(0, 0), 0.0);
    EXPECT_EQ(h053(kNaN, 1), 0.0);
    // The result lies in [0, period): 370 - 360 = 10, -90 + 360 = 270, and the period itself comes
    // back as exactly 0.
    EXPECT_NEAR(h002(370.0, 360.0), 10.0, 1e-12);
    EXPECT_NEAR(h002(-90.0, 360.0), 270.0, 1e-12);
    EXPECT_EQ(h002(360.0, 360.0), 0.0);
    EXPECT_NEAR(h0062(-kPi / 2), 3 * kPi / 2, 1e-15);
    int flag = -1;
    h012(0.0, kPi, kPi / 2, &flag);
    EXPECT_EQ(flag, 1);
    h012(0.0, kPi, 3 * kPi / 2, &flag);
    EXPECT_EQ(flag, 0);
    // The start 3 pi / 2 is larger than the end pi / 2, so the range wraps and contains 0; a plain
    // start <= angle <= end test would fail here.
    h012(3 * kPi / 2, kPi / 2, 0.0, &flag);  // sweep through zero
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(h805(1.0, 1.0 + 1e-12, 0, &flag), 1);
    EXPECT_EQ(h805(1.0, 1.0 + 1e-6, 0, &flag), 0);
    EXPECT_EQ(h805(1.0, 1.0 + 1e-6, 1, &flag), 1);  // within the length tolerance
    // Mode 1 asks for "less than" beyond a tolerance: -1e-3 counts as below 0, -1e-13 does not.
    EXPECT_EQ(h807(-1e-3, 0.0, 1), 1);
    EXPECT_EQ(h807(-1e-13, 0.0, 1), 0);
    EXPECT_EQ(h807(1.0, 0.0, 2), 1);
}

TEST(Lines, ProjectionOntoAPlaneAlongADirection) {
    // Direction and normal are deliberately not of unit length. From z = 5, two steps of (0, 0,
    // -2) reach the plane z = 1.
    const double p[3] = {1, 2, 5}, down[3] = {0, 0, -2}, q[3] = {0, 0, 1}, n[3] = {0, 0, 3};
    int status = -1;
    double out[3];
    h635(p, down, q, n, &status, out);
    EXPECT_EQ(status, 2);
    expect_vec(out, 1, 2, 1);
    // Dropping 4 in z moves the point 4 in x as well, from (1, 2, 5) to (5, 2, 1).
    const double slant[3] = {1, 0, -1};
    h635(p, slant, q, n, &status, out);
    EXPECT_EQ(status, 2);
    expect_vec(out, 5, 2, 1);
    // A direction within the plane is a valid input without a crossing (status 1), while a zero
    // direction or a NaN normal is refused (status 0). In both situations the output holds the
    // starting point.
    const double along[3] = {1, 1, 0}, zero[3] = {0, 0, 0}, bad[3] = {kNaN, 0, 0};
    h635(p, along, q, n, &status, out);
    EXPECT_EQ(status, 1);
    expect_vec(out, 1, 2, 5, 0);
    h635(p, zero, q, n, &status, out);
    EXPECT_EQ(status, 0);
    h635(p, down, q, bad, &status, out);
    EXPECT_EQ(status, 0);
    expect_vec(out, 1, 2, 5, 0);
    // A point or plane point not finite projects nothing either.
    const double far[3] = {0, std::numeric_limits<double>::infinity(), 0};
    for (const double* from : {bad, far}) {
        status = -1;
        h635(from, down, q, n, &status, out);
        EXPECT_EQ(status, 0);
        h635(p, down, from, n, &status, out);
        EXPECT_EQ(status, 0);
        expect_vec(out, 1, 2, 5, 0);
    }

    // Through two points: meets, lies in, parallel off the plane.
    const double a[3] = {0, 0, 3}, b[3] = {0, 0, 4};
    // The codes differ from those of h635: here 1 means a crossing, where h635 answers 2. The line
    // is unbounded, so z = 1 is met although both points lie above it.
    h633(a, b, q, n, &status, out);
    EXPECT_EQ(status, 1);
    expect_vec(out, 0, 0, 1);
    const double c[3] = {0, 0, 1}, d[3] = {1, 0, 1};
    h633(c, d, q, n, &status, out);
    EXPECT_EQ(status, 2);
    const double e[3] = {0, 0, 2}, f[3] = {1, 0, 2};
    h633(e, f, q, n, &status, out);
    EXPECT_EQ(status, 3);
}

TEST(Lines, LineLineRelations) {
    struct Case {
        double a[3], u[3], p[3], v[3];
        int status;
        double x, y, z;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {0, 3, 0}, 4, 2, 0, 0},  // meet
        {{0, 0, 0}, {1, 0, 0}, {2, -1, 2}, {0, 1, 0}, 3, 2, 0, 1},  // skew: middle of closest approach
        {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {-2, 0, 0}, 2, 0, 0, 0},  // same line
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, 0, 0, 0},   // parallel
        {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0, 0, 0, 0},   // degenerate
    };
    for (const auto& c : cases) {
        int status = -1;
        // The output starts unset, so h632 has to write a point for every status, the degenerate
        // row included.
        double out[3];
        h632(c.a, c.u, c.p, c.v, &status, out);
        EXPECT_EQ(status, c.status);
        expect_vec(out, c.x, c.y, c.z);
    }
    // Through two points each; skew answers the point of the first line.
    const double a1[3] = {0, 0, 0}, b1[3] = {1, 0, 0}, a2[3] = {2, -1, 2}, b2[3] = {2, 1, 2};
    double out[3];
    // These are the skew lines of the table above. Here the answer is the foot on the first line,
    // (2, 0, 0), instead of the middle (2, 0, 1), and the status is the return value.
    EXPECT_EQ(h630(a1, b1, a2, b2, out), 3);
    expect_vec(out, 2, 0, 0);
    // 2D intersection ignores z.
    const double p1[3] = {0, 0, 7}, p2[3] = {1, 1, 0}, q1[3] = {0, 2, -3}, q2[3] = {1, 1, 9};
    int status = -1;
    // In XY the lines y = x and y = 2 - x meet at (1, 1). The z of the answer is taken from p1 and
    // is not interpolated: the crossing falls on p2, whose z is 0, yet 7 is expected.
    h600(p1, p2, q1, q2, &status, out);
    EXPECT_EQ(status, 2);
    expect_vec(out, 1, 1, 7);
    h600(p1, p2, p1, p2, &status, out);
    EXPECT_EQ(status, 1);
    const double r1[3] = {1, 1, 3}, r2[3] = {1, -1, 1};
    double xy[2];
    // Each line is given as (a, b, c) with a x + b y = c: x + y = 3 and x - y = 1 give (2, 1). The
    // later 2x + 2y = 1 is parallel to the first.
    h601(r1, r2, &status, xy);
    EXPECT_EQ(status, 2);
    EXPECT_NEAR(xy[0], 2, 1e-15);
    EXPECT_NEAR(xy[1], 1, 1e-15);
    const double r3[3] = {2, 2, 1};
    h601(r1, r3, &status, xy);
    EXPECT_EQ(status, 1);
}

TEST(Planes, IntersectionsOfTwoAndThreePlanes) {
    const double p1[3] = {0, 0, 1}, n1[3] = {0, 0, 1}, p2[3] = {2, 5, 0}, n2[3] = {1, 0, 0};
    int status = -1;
    double point[3], dir[3];
    h634(p1, n1, p2, n2, &status, point, dir);
    EXPECT_EQ(status, 2);
    expect_vec(point, 2, 0, 1);
    // The line of intersection has no preferred sense, so only the size of the Y component is
    // checked.
    EXPECT_NEAR(std::fabs(dir[1]), 1.0, 1e-15);
    h634(p1, n1, p2, n1, &status, point, dir);
    EXPECT_EQ(status, 1);
    const double p3[3] = {0, 3, 0}, n3[3] = {0, 2, 0};
    double c[3];
    // The planes z = 1, x = 2 and y = 3 share one point. Success is status 1 here, whereas h634
    // reports it as 2.
    h6343(p1, n1, p2, n2, p3, n3, &status, c);
    EXPECT_EQ(status, 1);
    expect_vec(c, 2, 3, 1);
    h701(p1, n1, p2, n2, p2, n2, &status, c);
    EXPECT_EQ(status, 2);
    double dev = 0;
    const double off[3] = {4, 4, 1.5};
    EXPECT_EQ(h638(off, p1, n1, &dev), 1);
    EXPECT_NEAR(dev, 0.5, 1e-15);
    const double on[3] = {4, 4, 1};
    EXPECT_EQ(h638(on, p1, n1, &dev), 0);
}

TEST(Points, DistancesFeetAndCoincidence) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, p[3] = {1, 3, 0};
    EXPECT_NEAR(h311(p, a, b), 3.0, 1e-15);
    EXPECT_NEAR(h314(p, a, b), 0.5, 1e-15);
    double foot[3];
    h430(p, a, b, foot);
    expect_vec(foot, 1, 0, 0);
    const double dir[3] = {0, 0, 0};
    // h431 takes a direction where h430 takes a second point; with a zero direction the foot falls
    // back to the line's point a.
    h431(p, a, dir, foot);
    expect_vec(foot, 0, 0, 0);
    int flag = 1;
    h302(a, b, &flag);
    EXPECT_EQ(flag, 0);
    const double near_a[3] = {1e-7, 0, 0};
    h302(a, near_a, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(h201(a, b), 2.0, 1e-15);
}

TEST(Frames, CirclesPlaneMatricesAndMappings) {
    const double p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {-1, 0, 0};
    double centre[3], r = -1;
    EXPECT_EQ(h223(p1, p2, p3, centre, &r), 0);
    expect_vec(centre, 0, 0, 0);
    EXPECT_NEAR(r, 1.0, 1e-15);
    const double q[3] = {2, 0, 0};
    // All three points lie on the X axis, so no circle passes through them.
    EXPECT_EQ(h223(p1, q, p3, centre, &r), -1);

    double m[9];
    int flag = -1;
    h960(p1, p2, p3, m, &flag);
    EXPECT_EQ(flag, 1);
    // The third row is the plane normal; the points run counterclockwise seen from +z, which gives
    // +z.
    expect_vec(m + 6, 0, 0, 1);
    h960(p1, q, p3, m, &flag);
    EXPECT_EQ(flag, 0);

    const double c2[2] = {1, 1};
    double pt[2];
    h220(c2, 2.0, kPi / 2, pt);
    EXPECT_NEAR(pt[0], 1, 1e-15);
    EXPECT_NEAR(pt[1], 3, 1e-15);

    // A frame rotated a quarter about Z: into it and back.
    const double fx[3] = {0, 1, 0}, fy[3] = {-1, 0, 0};
    MTX3_s f;
    MTX3_init(fx, fy, &f);
    const double p[3] = {1, 2, 3};
    double local[3], back[3];
    // The rows of the matrix are the frame's axes, so each local coordinate is a dot product: p
    // with (0, 1, 0) is 2, p with (-1, 0, 0) is -1. h105 goes back, as does h100 with the
    // transpose from h110.
    h100(p, f.m, local);
    expect_vec(local, 2, -1, 3);
    h105(local, f.m, back);
    expect_vec(back, 1, 2, 3);
    double t[9];
    h110(f.m, t);
    h100(local, t, back);
    expect_vec(back, 1, 2, 3);
    const double origin[3] = {1, 1, 1};
    // The origin is subtracted before the rotation: (1, 2, 3) - (1, 1, 1) = (0, 1, 2), which
    // becomes (1, 0, 2). The 4x4 matrix from h121 must do both in one step.
    h956(p, origin, f.m, local);
    expect_vec(local, 1, 0, 2);
    MTX4_s into;
    h121(origin, f.m, &into);
    MTX4_transform_point(&into, p, local);
    expect_vec(local, 1, 0, 2);
    h104(p, into.m, back);
    expect_vec(back, 1, 0, 2);

    double axes[6], o[3];
    int status = -1;
    const double l1[3] = {0, 0, 0}, l2[3] = {0, 0, -1}, xp[3] = {3, 0, 7};
    // X is the part of xp square to the line, so (3, 0, 7) loses its 7 and becomes (1, 0, 0). X x
    // Y is +z, opposite to the direction from l1 to l2. A point on the line leaves no such part,
    // hence status 2 below.
    v6045(l1, l2, xp, axes, o, &status);
    EXPECT_EQ(status, 1);
    expect_vec(axes, 1, 0, 0);
    expect_vec(axes + 3, 0, 1, 0);
    const double on_axis[3] = {0, 0, 5};
    v6045(l1, l2, on_axis, axes, o, &status);
    EXPECT_EQ(status, 2);
    v6043(xp, l1, l2, m, &status);
    EXPECT_EQ(status, 1);

    // Entries within rounding of 0 or -1 must become exact, while 0.5 has to pass unchanged.
    double snap[9] = {1 + 1e-16, 1e-17, 0, 0, -1 + 1e-16, 0.5, 0, 0, 1};
    h751(snap);
    EXPECT_EQ(snap[0], 1.0);
    EXPECT_EQ(snap[1], 0.0);
    EXPECT_EQ(snap[4], -1.0);
    EXPECT_EQ(snap[5], 0.5);
}

TEST(WorkCoordinates, MappingsRoundTripAndRefuseBadFrames) {
    const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1}, origin[3] = {10, 0, 0};
    MTX3_s m;
    MTX3_init(x, y, &m);
    // This sets state shared by the map functions below. The frame's Z is X x Y = (1, 0, 0), so p
    // - origin = (1, 2, 3) maps to (2, 3, 1).
    WCS_set(origin, &m, 55u);
    EXPECT_EQ(WCS_ask_matrix_tag(), 55u);
    const double p[3] = {11, 2, 3};
    double w[3], back[3];
    map13(p, w);
    expect_vec(w, 2, 3, 1);
    map12(w, back);
    expect_vec(back, 11, 2, 3);
    mappwa(w, back);
    expect_vec(back, 11, 2, 3);
    // map11 turns without subtracting the origin, as a direction needs: (11, 2, 3) becomes (2, 3,
    // 11), and mapvwa undoes it.
    map11(p, w);
    expect_vec(w, 2, 3, 11);
    mapvwa(w, back);
    expect_vec(back, 11, 2, 3);
    double mm[9], oo[3];
    v6066(mm, oo);
    expect_vec(oo, 10, 0, 0);
    // X and Y of this matrix have dot product 1, so they are not perpendicular and the frame is
    // refused.
    MTX3_s skew = {{1, 0, 0, 1, 1, 0, 0, 0, 1}};
    EXPECT_THROW(WCS_set(origin, &skew, 0), Orvo::Error::Severe);
    // The identity at the origin is put back so that later tests in the same process do not
    // inherit the moved frame.
    MTX3_identity(&m);
    const double zero[3] = {0, 0, 0};
    WCS_set(zero, &m, 0);

    double s[3];
    const double sp[3] = {0, 1, 1};
    map22(sp, s);
    EXPECT_NEAR(s[0], std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(s[1], kPi / 4, 1e-15);
    EXPECT_NEAR(s[2], kPi / 2, 1e-15);
    map22(zero, s);
    expect_vec(s, 0, 0, 0, 0);
}

TEST(SharedRecord, TypedFieldsAtTheirOffsets) {
    const double mtx[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ACOM_set_matrix(mtx);
    // Offsets count bytes, so the second double of the matrix sits 8 bytes after its start.
    EXPECT_EQ(ACOM_ask_double(Orvo::Numera::Acom::kMatrixByte + 8), 2.0);
    ACOM_set_int(Orvo::Numera::Acom::kCsysTagByte, 4242);
    EXPECT_EQ(ACOM_ask_int(4376), 4242);
    EXPECT_GT(ACOM_ask_real(Orvo::Numera::Acom::kModelSizeReal), 0.0);
    // 4380 is a multiple of 4 but not of 8, so it is no boundary for a double; -4 lies before the
    // record.
    EXPECT_THROW(ACOM_ask_double(4380), Orvo::Error::Severe);
    EXPECT_THROW(ACOM_ask_int(-4), Orvo::Error::Severe);
    EXPECT_THROW(ACOM_ask_double(3), Orvo::Error::Severe);
}

TEST(SampleTables, StartParameterFromTheNearestLeg) {
    // Samples of the quarter circle at parameters 0, 1, 2 (angles 0, 45, 90 degrees).
    const double r = std::sqrt(0.5);
    const CURVE_PTS table[] = {{0.0, {1, 0, 0}}, {1.0, {r, r, 0}}, {2.0, {0, 1, 0}}};
    double t = -1;
    ASSERT_EQ(em0156c(table[1].point, table, 3, &t), 0);
    EXPECT_NEAR(t, 1.0, 1e-15);
    // Off the middle of the second leg, along its outward normal (1 - r, r).
    const double nl = std::hypot(1 - r, r);
    const double mid[3] = {r / 2 + 0.1 * (1 - r) / nl, (r + 1) / 2 + 0.1 * r / nl, 0};
    ASSERT_EQ(em0156c(mid, table, 3, &t), 0);
    // The point's foot is the middle of the leg between parameters 1 and 2, hence 1.5; the offset
    // along the normal does not shift it.
    EXPECT_NEAR(t, 1.5, 1e-12);
    // The foot on the first leg's line falls before its start, so the parameter is clamped to that
    // of the first sample.
    const double beyond[3] = {2, -1, 0};
    ASSERT_EQ(em0156c(beyond, table, 3, &t), 0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(em0156c(mid, nullptr, 3, &t), 1);
    EXPECT_EQ(em0156c(mid, table, 0, &t), 1);
    const double bad[3] = {kNaN, 0, 0};
    EXPECT_EQ(em0156c(bad, table, 3, &t), 1);
}

TEST(Points, NearestHitAndPoleEquality) {
    const double p[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    const double hits[] = {5, 0, 0, NAN, 0, 0, -2, 0, 0, 3, 0, 0};
    double out[3];
    // The NaN hit is passed over but keeps its place in the numbering, so (-2, 0, 0) is index 2.
    // It wins at distance 2 although it lies behind p along d.
    EXPECT_EQ(PNT3_ask_closest_point(p, d, 4, hits, out), 2);
    EXPECT_EQ(out[0], -2.0);
    // With no usable hit the index is -1 and the output changes from -2 back to p.
    EXPECT_EQ(PNT3_ask_closest_point(p, d, 0, hits, out), -1);
    EXPECT_EQ(out[0], 0.0);
    const double nan_only[] = {NAN, 0, 0};
    EXPECT_EQ(PNT3_ask_closest_point(p, d, 1, nan_only, out), -1);

    // Poles compare as positions: (2, 4, 6, 2) is the point (1, 2, 3).
    const double a[4] = {1, 2, 3, 1}, b[4] = {2, 4, 6, 2}, c[4] = {1, 2, 3.001, 1}, zero_w[4] = {1, 2, 3, 0};
    EXPECT_TRUE(bc_POLE_equal_in_3d(a, b));
    EXPECT_FALSE(bc_POLE_equal_in_3d(a, c));
    // A zero weight gives no position to divide out, so the pole equals nothing here, even with
    // matching coordinates.
    EXPECT_FALSE(bc_POLE_equal_in_3d(a, zero_w));
    const double same[] = {1, 2, 3, 1, 2, 4, 6, 2, 0.5, 1, 1.5, 0.5};
    EXPECT_TRUE(bc_POLE_identical_poles_in_3d(3, same));
    const double differ[] = {1, 2, 3, 1, 2, 4, 6, 2, 1, 2, 3.001, 1};
    EXPECT_FALSE(bc_POLE_identical_poles_in_3d(3, differ));
    // Only the first pole is looked at, and a single pole is identical to itself.
    EXPECT_TRUE(bc_POLE_identical_poles_in_3d(1, differ));
}
