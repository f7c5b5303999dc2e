// Plane geometry of constraint-defined lines and arcs against values worked by
// hand: projection along a vector, frame points, turned and extended lines,
// complements and extensions of arcs, circles about a centre in a tilted plane.
#include "solidshape/abc_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTight = 1e-14;

void ExpectNear3(const double* got, double x, double y, double z) {
    EXPECT_NEAR(got[0], x, kTight);
    EXPECT_NEAR(got[1], y, kTight);
    EXPECT_NEAR(got[2], z, kTight);
}

}  // namespace

TEST(AbcGeometry, ProjectionAlongAVectorAndFramePoints) {
    const double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    double p[3] = {1, 2, 5}, out[3];
    const double slanted[3] = {1, 0, 1}, flat[3] = {1, 0, 0};
    ASSERT_EQ(CPROJ_point_vec_plane(p, up, origin, up, out), 0);
    ExpectNear3(out, 1, 2, 0);
    ASSERT_EQ(CPROJ_point_vec_plane(p, slanted, origin, up, out), 0);
    ExpectNear3(out, -4, 2, 0);
    // A vector along the plane meets it nowhere; the output is left alone.
    out[0] = 99;
    EXPECT_EQ(CPROJ_point_vec_plane(p, flat, origin, up, out), 1);
    EXPECT_EQ(out[0], 99);
    // In place.
    ASSERT_EQ(CPROJ_point_vec_plane(p, up, origin, up, p), 0);
    ExpectNear3(p, 1, 2, 0);

    // Rows X = (0, 1, 0), Y = (-1, 0, 0), Z = (0, 0, 1): x goes along row X.
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    double q[3] = {1, 2, 3};
    ABC_xform_point(turned, q, q);
    ExpectNear3(q, -2, 1, 3);
}

TEST(AbcGeometry, LinesTurnedAlongAndExtended) {
    const double point[3] = {1, 1, 0}, x[3] = {2, 0, 0}, z[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    struct Case {
        double degrees;
        double direction[3];
    } cases[] = {{90, {0, 1, 0}}, {-30, {std::sqrt(3.0) / 2, -0.5, 0}}, {180, {-1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        ABC_line_s line{};
        for (bool atEnd : {false, true}) {
            ASSERT_EQ(ABC_eval_line_thro_pt_angle_to_vec(point, x, atEnd, z, c.degrees * M_PI / 180, &line), 0);
            ExpectNear3(line.direction, c.direction[0], c.direction[1], c.direction[2]);
            // No length of its own: the move by end minus start is by nothing.
            ExpectNear3(line.start, 1, 1, 0);
            ExpectNear3(line.end, 1, 1, 0);
        }
    }
    ABC_line_s line{};
    EXPECT_EQ(ABC_eval_line_thro_pt_angle_to_vec(point, zero, false, z, 1.0, &line), 1);
    EXPECT_EQ(ABC_line_along_vector(point, zero, false, &line), 1);

    // Along x from (1, 1, 0), then 2 behind and 3 ahead; a flagged end stays;
    // a negative value shortens.
    ASSERT_EQ(ABC_line_along_vector(point, x, false, &line), 0);
    ABC_line_s out{};
    ABC_extend_line_by_dist(&line, 2, 3, 0, 0, &out);
    ExpectNear3(out.start, -1, 1, 0);
    ExpectNear3(out.end, 4, 1, 0);
    ABC_extend_line_by_dist(&out, 2, 3, -1, 0, &out);
    ExpectNear3(out.start, -1, 1, 0);
    ExpectNear3(out.end, 7, 1, 0);
    ABC_extend_line_by_dist(&out, -1, -2, 0, 0, &out);
    ExpectNear3(out.start, 0, 1, 0);
    ExpectNear3(out.end, 5, 1, 0);
}

TEST(AbcGeometry, ArcsComplementedExtendedAndMadeAboutACentre) {
    double record[6] = {0.5, 2.0, 1, 2, 3, 4}, complement[6];
    ABC_get_complement_arc_data(record, complement);
    EXPECT_EQ(complement[0], 2.0);
    EXPECT_NEAR(complement[1], 0.5 + 2 * M_PI, kTight);
    for (int k = 2; k < 6; ++k) EXPECT_EQ(complement[k], record[k]);

    // A quarter turn extended by 90 degrees at the start and 45 at the end; with
    // the arc flipped the user's start is the record's end; a flagged end stays.
    double quarter[6] = {0, M_PI / 2, 0, 0, 0, 1};
    ABC_extend_arc_by_angle(quarter, 90, 45, 0, 0, false);
    EXPECT_NEAR(quarter[0], -M_PI / 2, kTight);
    EXPECT_NEAR(quarter[1], 3 * M_PI / 4, kTight);
    double flipped[6] = {0, M_PI / 2, 0, 0, 0, 1};
    ABC_extend_arc_by_angle(flipped, 90, 45, 0, -1, true);
    EXPECT_NEAR(flipped[0], 0, kTight);
    EXPECT_NEAR(flipped[1], M_PI, kTight);

    // The plane x-z (rows X = (1, 0, 0), Y = (0, 0, 1), Z = (0, -1, 0)): the
    // circle about (1, 0, 2) through (4, 0, 6) has radius 5 and starts there.
    const double plane[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    const double centre[3] = {1, 0, 2}, start[3] = {4, 0, 6};
    double matrix[9], arc[6];
    ASSERT_EQ(ABC_calculate_arc_from_center_and_start(plane, centre, start, matrix, arc), 0);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(matrix[k], plane[k]);
    EXPECT_NEAR(arc[5], 5, kTight);
    EXPECT_EQ(arc[0], arc[1]);
    const double local[3] = {arc[2] + arc[5] * std::cos(arc[0]), arc[3] + arc[5] * std::sin(arc[0]), arc[4]};
    double back[3];
    ABC_xform_point(matrix, local, back);
    ExpectNear3(back, 4, 0, 6);
    ASSERT_EQ(ABC_calculate_arc_from_center_and_radius(plane, centre, 2.5, matrix, arc), 0);
    EXPECT_EQ(arc[5], 2.5);
    EXPECT_EQ(arc[0], 0);
    // A radius not above the length tolerance, or not a number, makes no circle.
    EXPECT_EQ(ABC_calculate_arc_from_center_and_start(plane, centre, centre, matrix, arc), 1);
    for (double bad : {0.0, -3.0, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ABC_calculate_arc_from_center_and_radius(plane, centre, bad, matrix, arc), 1);
    }
}
