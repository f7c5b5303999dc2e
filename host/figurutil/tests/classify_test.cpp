// The classification of faces and edges for constraints and dimensions, on a
// cylinder and a block: the kinds of face, their planes, axes and radii, closest
// points, coplanar and coaxial faces, straight and circular edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "figurutil/classify.h"
#include "figurutil/constraint.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"

namespace {

using testsupport::ExpectNear3;

constexpr double kClose = 1e-9;
// The kernel's metres in the test part's millimetres.
constexpr double kMm = 1000.0;

struct Faces {
    std::vector<tag_t> planes, sides;
};

Faces FacesOf(int body) {
    Faces faces;
    for (int kernelFace : testsupport::FacesOf(body)) {
        const tag_t face = pxlook(kernelFace);
        (CONSTRAINT_is_face_planar(face) ? faces.planes : faces.sides).push_back(face);
    }
    return faces;
}

// A cylinder of radius 2 mm and height 6 mm along Z through (1, 2, 0) mm.
class CylinderAndBlock : public ::testing::Test {
protected:
    testsupport::ScratchPart part{"figurutil_classify.prt"};
    int MakeCylinder(double x, double y, double radius = 0.002) {
        const TK_AXIS2_sf_s basis = testsupport::Frame(x / kMm, y / kMm, 0);
        TK_ENTITY_t body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(radius, 0.006, &basis, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part.Tag(), body);
        return body;
    }
};

TEST_F(CylinderAndBlock, KindsOfFaceAndTheirGeometry) {
    const Faces cylinder = FacesOf(MakeCylinder(1, 2));
    ASSERT_EQ(cylinder.planes.size(), 2u);
    ASSERT_EQ(cylinder.sides.size(), 1u);
    const tag_t side = cylinder.sides[0];
    EXPECT_TRUE(CONSTRAINT_is_face(side));
    EXPECT_TRUE(CONSTRAINT_is_face_axial(side));
    EXPECT_TRUE(CONSTRAINT_is_face_cylindrical(side));
    EXPECT_FALSE(CONSTRAINT_is_face_axial(cylinder.planes[0]));
    EXPECT_FALSE(CONSTRAINT_is_face_cylindrical(cylinder.planes[0]));
    double radius = 0.0;
    ASSERT_EQ(CONSTRAINT_ask_cylinder_radius(side, &radius), 0);
    EXPECT_NEAR(radius, 2.0, kClose);
    EXPECT_EQ(CONSTRAINT_ask_cylinder_radius(cylinder.planes[0], &radius), CONSTRAINT_ERR_NOT_CYLINDRICAL);

    // The axis bounded by the face runs over the cylinder's height.
    double start[3], end[3];
    ASSERT_EQ(CONSTRAINT_ask_face_bounded_axis(side, start, end), 0);
    const double low = std::min(start[2], end[2]), high = std::max(start[2], end[2]);
    EXPECT_NEAR(start[0], 1.0, kClose);
    EXPECT_NEAR(start[1], 2.0, kClose);
    EXPECT_NEAR(low, 0.0, 1e-6);
    EXPECT_NEAR(high, 6.0, 1e-6);

    // The end planes: normals out of the body, at z = 0 and z = 6.
    for (tag_t plane : cylinder.planes) {
        double point[3], normal[3], again[3];
        ASSERT_EQ(CONSTRAINT_ask_defining_plane(plane, point, normal), 0);
        ASSERT_EQ(CONSTRAINT_ask_planar_face_normal(plane, again), 0);
        EXPECT_NEAR(std::fabs(normal[2]), 1.0, kClose);
        EXPECT_NEAR(point[2], normal[2] > 0 ? 6.0 : 0.0, 1e-9);
        ExpectNear3(again, normal[0], normal[1], normal[2], kClose);
        // Coplanar with its own plane either way round, not with a shifted one.
        const double flipped[3] = {-normal[0], -normal[1], -normal[2]};
        const double shifted[3] = {point[0], point[1], point[2] + 0.5};
        EXPECT_TRUE(CONSTRAINT_is_face_coplanar(plane, point, flipped));
        EXPECT_FALSE(CONSTRAINT_is_face_coplanar(plane, shifted, normal));
    }
    double point[3], normal[3];
    EXPECT_EQ(CONSTRAINT_ask_defining_plane(side, point, normal), CONSTRAINT_ERR_NOT_PLANAR);
}

// Closest points are bounded by the face: beyond the top the nearest point of
// the side is on its rim.
TEST_F(CylinderAndBlock, ClosestPointsAndPointsOnFaces) {
    const tag_t side = FacesOf(MakeCylinder(1, 2)).sides[0];
    const double beside[3] = {10, 2, 3}, above[3] = {10, 2, 50};
    double closest[3];
    ASSERT_EQ(CONSTRAINT_find_closest_point_on_face(side, beside, closest), 0);
    ExpectNear3(closest, 3, 2, 3, 1e-6);
    ASSERT_EQ(CONSTRAINT_find_closest_point_on_face(side, above, closest), 0);
    ExpectNear3(closest, 3, 2, 6, 1e-6);
    EXPECT_TRUE(CONSTRAINT_is_point_on_face(closest, side));
    EXPECT_FALSE(CONSTRAINT_is_point_on_face(beside, side));
    EXPECT_EQ(CONSTRAINT_find_closest_point_on_face(NULL_TAG, beside, closest), CONSTRAINT_ERR_NO_CLOSEST_POINT);
}

// Axial faces counted with their flags; coaxial only on one axis line.
TEST_F(CylinderAndBlock, AxialAndCoaxialFaces) {
    const Faces first = FacesOf(MakeCylinder(1, 2));
    const Faces same = FacesOf(MakeCylinder(1, 2, 0.001));
    const Faces beside = FacesOf(MakeCylinder(1, 7));
    const tag_t mixed[3] = {first.sides[0], first.planes[0], beside.sides[0]};
    int flags[3] = {7, 7, 7};
    EXPECT_EQ(CONSTRAINT_ask_faces_axial(mixed, 3, flags), 2);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    const tag_t coaxial[2] = {first.sides[0], same.sides[0]};
    const tag_t parallel[2] = {first.sides[0], beside.sides[0]};
    const tag_t withPlane[2] = {first.sides[0], first.planes[0]};
    EXPECT_TRUE(CONSTRAINT_ask_faces_coaxial(coaxial, 2));
    EXPECT_FALSE(CONSTRAINT_ask_faces_coaxial(parallel, 2));
    EXPECT_FALSE(CONSTRAINT_ask_faces_coaxial(withPlane, 2));
    EXPECT_FALSE(CONSTRAINT_ask_faces_coaxial(coaxial, 1));
}

// A block's edges are straight, a cylinder's circular; each answers only its own
// data.
TEST_F(CylinderAndBlock, StraightAndCircularEdges) {
    const int block = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part.Tag(), block);
    const int cylinder = MakeCylinder(1, 2);
    for (int kernelEdge : testsupport::EdgesOf(block)) {
        const tag_t edge = pxlook(kernelEdge);
        EXPECT_TRUE(CONSTRAINT_is_solid_edge(edge));
        EXPECT_TRUE(CONSTRAINT_is_curve_or_edge(edge));
        EXPECT_TRUE(CONSTRAINT_is_linear(edge));
        EXPECT_FALSE(CONSTRAINT_is_circular(edge));
        double a[3], b[3], c[3], n[3], r = 0.0;
        ASSERT_EQ(CONSTRAINT_ask_line_data(edge, a, b), 0);
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 10.0, 1e-9);
        EXPECT_EQ(CONSTRAINT_ask_circle_data(edge, c, n, &r), CONSTRAINT_ERR_NOT_CIRCULAR);
    }
    int circles = 0;
    for (int kernelEdge : testsupport::EdgesOf(cylinder)) {
        const tag_t edge = pxlook(kernelEdge);
        if (!CONSTRAINT_is_circular(edge)) continue;
        ++circles;
        double c[3], n[3], r = 0.0, a[3], b[3];
        ASSERT_EQ(CONSTRAINT_ask_circle_data(edge, c, n, &r), 0);
        EXPECT_NEAR(r, 2.0, kClose);
        EXPECT_NEAR(c[0], 1.0, 1e-9);
        EXPECT_NEAR(c[1], 2.0, 1e-9);
        EXPECT_NEAR(std::fabs(n[2]), 1.0, kClose);
        EXPECT_EQ(CONSTRAINT_ask_line_data(edge, a, b), CONSTRAINT_ERR_NOT_LINEAR);
    }
    EXPECT_EQ(circles, 2);
    EXPECT_FALSE(CONSTRAINT_is_solid_edge(NULL_TAG));
    EXPECT_FALSE(CONSTRAINT_is_linear(NULL_TAG));
    EXPECT_FALSE(CONSTRAINT_is_face(NULL_TAG));
}

}  // namespace
