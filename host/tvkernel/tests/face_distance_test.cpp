// The nearest point of a planar face to a position, against the projection onto
// the face worked out by hand: the end face of a block whose top edge is
// rounded is a square with one corner rounded, a convex region whose nearest
// point to any position is its foot, clamped, or on the corner's arc.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepFilletAPI_MakeFillet2d.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "testsupport/kernel.h"
#include "testsupport/shape_body.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr double kSize = 0.01;    // the block's edge, kernel lengths
constexpr double kRound = 0.002;  // the radius of the rounded top edge

// The nearest point of the end face x = 0 (0 <= y, z <= s, the corner at y = z = s
// rounded with r) to (x, y, z).
void ExpectedNearest(const double p[3], double q[3]) {
    const double c = kSize - kRound;
    double y = std::clamp(p[1], 0.0, kSize), z = std::clamp(p[2], 0.0, kSize);
    if (y > c && z > c) {
        const double dy = p[1] - c, dz = p[2] - c, d = std::hypot(dy, dz);
        if (d > kRound) y = c + kRound * dy / d, z = c + kRound * dz / d;
    }
    q[0] = 0.0, q[1] = y, q[2] = z;
}

TEST(FaceDistance, ThePlanarEndFaceOfARoundedBlockAgainstItsProjection) {
    const int block = testsupport::SolidBlockMm(kSize * 1e3);
    for (int e : testsupport::EdgesOf(block)) {
        const TK_BOX_s b = testsupport::BoxOf(e);
        if (std::fabs(b.coord[3] - kSize) < 1e-12 && std::fabs(b.coord[1] - kSize) < 1e-12 &&
            std::fabs(b.coord[2] - kSize) < 1e-12 && std::fabs(b.coord[0]) < 1e-12) {
            ASSERT_EQ(TK_BODY_blend_edges(block, 1, &e, kRound), TK_ERROR_no_errors);
            break;
        }
    }
    int end = 0;
    for (int f : testsupport::FacesOf(block)) {
        const TK_BOX_s b = testsupport::BoxOf(f);
        if (std::fabs(b.coord[0]) < 1e-12 && std::fabs(b.coord[3]) < 1e-12) end = f;
    }
    ASSERT_NE(end, 0);
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    for (double x : {0.0, 0.003, -0.0015})
        for (double y = -0.004; y <= 0.0141; y += 0.0009)
            for (double z = -0.004; z <= 0.0141; z += 0.0011) {
                const double p[3] = {x, y, z};
                double q[3];
                ExpectedNearest(p, q);
                const TK_VECTOR_s at{{x, y, z}};
                int result = 0;
                TK_range_1_r_s range{};
                ASSERT_EQ(TK_TOPOL_range_vector(end, &at, &options, &result, &range), TK_ERROR_no_errors);
                ASSERT_EQ(result, TK_range_found);
                const double expected = std::hypot(std::hypot(p[0] - q[0], p[1] - q[1]), p[2] - q[2]);
                EXPECT_NEAR(range.distance, expected, 1e-9) << x << ", " << y << ", " << z;
                testsupport::ExpectNear3(range.end.vector, q[0], q[1], q[2], 1e-8);
            }
    TK_ENTITY_delete(1, &block);
}

// The top disc of a cylinder (radius 4, height 6, its frame turned about z so
// that the circle's parameter does not start on the x axis): a position beyond
// the rim is nearest to the rim point in its direction, one over the disc to its
// foot, one on the axis above it to the centre.
TEST(FaceDistance, TheDiscOfACylinderAgainstItsRim) {
    constexpr double r = 0.004, h = 0.006;
    TK_AXIS2_sf_s frame = testsupport::Frame();
    frame.ref_direction = TK_VECTOR_s{{std::cos(2.5), std::sin(2.5), 0.0}};
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(r, h, &frame, &body), TK_ERROR_no_errors);
    int top = 0;
    for (int f : testsupport::FacesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(f);
        if (std::fabs(b.coord[2] - h) < 1e-12 && std::fabs(b.coord[5] - h) < 1e-12) top = f;
    }
    ASSERT_NE(top, 0);
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    for (int k = 0; k < 24; ++k)
        for (double radius : {0.0, 0.0025, 0.0061})
            for (double z : {h, h + 0.003, h - 0.002}) {
                const double a = 2 * M_PI * k / 24 + 0.1;
                const double p[3] = {radius * std::cos(a), radius * std::sin(a), z};
                const double reach = std::min(radius, r);
                const double q[3] = {reach * std::cos(a), reach * std::sin(a), h};
                const TK_VECTOR_s at{{p[0], p[1], p[2]}};
                int result = 0;
                TK_range_1_r_s range{};
                ASSERT_EQ(TK_TOPOL_range_vector(top, &at, &options, &result, &range), TK_ERROR_no_errors);
                ASSERT_EQ(result, TK_range_found);
                EXPECT_NEAR(range.distance, std::hypot(radius - reach, z - h), 1e-9)
                    << k << ", " << radius << ", " << z;
                testsupport::ExpectNear3(range.end.vector, q[0], q[1], q[2], 1e-8);
            }
    TK_ENTITY_delete(1, &body);
}

// A comb: a base 2 mm deep with 40 teeth 1 mm wide, 3 mm high at a pitch of
// 2 mm, the corners of the teeth's tips rounded with 0.3 mm, extruded by 1 mm.
// Its top face has 4 straight and 40 x 6 straight and circular edges whose
// boxes lie side by side, many of them about as far from a position as the
// nearest: a search that opened too few edges would answer a farther point.
// Positions over the teeth, in the gaps, beyond the tips and ends, above,
// below and in the planes of the top and the bottom face (the two face
// opposite ways), against the distance to the outline worked out by hand (the
// face is the union of rectangles and the tips' discs).
constexpr double kMm = 0.001;
constexpr double kPitch = 2 * kMm, kWidth = 1 * kMm, kRise = 3 * kMm, kBase = 2 * kMm, kTip = 0.3 * kMm;
constexpr int kTeeth = 40;

double DistanceToBox(double x, double y, double x0, double x1, double y0, double y1) {
    return std::hypot(std::max({x0 - x, 0.0, x - x1}), std::max({y0 - y, 0.0, y - y1}));
}

// The distance within the plane from (x, y) to the comb's outline filled in.
double DistanceToComb(double x, double y) {
    double d = DistanceToBox(x, y, 0, kTeeth * kPitch, 0, kBase);
    for (int k = 0; k < kTeeth; ++k) {
        const double left = k * kPitch + kWidth / 2, right = left + kWidth, top = kBase + kRise;
        d = std::min({d, DistanceToBox(x, y, left, right, kBase, top - kTip),
                      DistanceToBox(x, y, left + kTip, right - kTip, kBase, top)});
        for (double cx : {left + kTip, right - kTip})
            d = std::min(d, std::max(0.0, std::hypot(x - cx, y - (top - kTip)) - kTip));
    }
    return d;
}

TEST(FaceDistance, AFaceOfManyEdgesAgainstItsOutline) {
    BRepBuilderAPI_MakePolygon outline;
    outline.Add(gp_Pnt(0, 0, 0));
    outline.Add(gp_Pnt(kTeeth * kPitch, 0, 0));
    outline.Add(gp_Pnt(kTeeth * kPitch, kBase, 0));
    for (int k = kTeeth - 1; k >= 0; --k) {
        const double x = k * kPitch + kWidth / 2;
        for (const gp_Pnt& p : {gp_Pnt(x + kWidth, kBase, 0), gp_Pnt(x + kWidth, kBase + kRise, 0),
                                gp_Pnt(x, kBase + kRise, 0), gp_Pnt(x, kBase, 0)})
            outline.Add(p);
    }
    outline.Add(gp_Pnt(0, kBase, 0));
    outline.Close();
    const TopoDS_Face sharp = BRepBuilderAPI_MakeFace(outline.Wire(), Standard_True).Face();
    BRepFilletAPI_MakeFillet2d rounding(sharp);
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(sharp, TopAbs_VERTEX, vertices);
    for (int i = 1; i <= vertices.Extent(); ++i)
        if (BRep_Tool::Pnt(TopoDS::Vertex(vertices(i))).Y() > kBase + kRise / 2)
            rounding.AddFillet(TopoDS::Vertex(vertices(i)), kTip);
    rounding.Build();
    ASSERT_TRUE(rounding.IsDone());
    constexpr double kHeight = 1 * kMm;
    const int body = testsupport::BodyOfShape(BRepPrimAPI_MakePrism(rounding.Shape(), gp_Vec(0, 0, kHeight)).Shape());
    ASSERT_NE(body, 0);
    const TK_range_o_s options{
        2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0.0};
    for (double height : {0.0, kHeight}) {
        int face = 0;
        for (int f : testsupport::FacesOf(body)) {
            const TK_BOX_s b = testsupport::BoxOf(f);
            if (std::fabs(b.coord[2] - height) < 1e-12 && std::fabs(b.coord[5] - height) < 1e-12) face = f;
        }
        ASSERT_NE(face, 0);
        int nEdges = 0;
        int* edges = nullptr;
        ASSERT_EQ(TK_FACE_ask_edges(face, &nEdges, &edges), TK_ERROR_no_errors);
        TK_MEMORY_free(edges);
        ASSERT_EQ(nEdges, 4 + 6 * kTeeth);

        for (double z : {height, height + 0.4 * kMm, -2 * kMm, 30 * kMm})
            for (double x = -3 * kMm; x <= kTeeth * kPitch + 3 * kMm; x += 0.37 * kMm)
                for (double y : {-1.0, 0.0, 0.7, 1.1, 2.15, 3.5, 4.85, 4.95, 5.0, 5.2, 9.0}) {
                    const gp_Pnt p(x, y * kMm, z);
                    const TK_VECTOR_s at{{p.X(), p.Y(), p.Z()}};
                    int result = 0;
                    TK_range_1_r_s range{};
                    ASSERT_EQ(TK_TOPOL_range_vector(face, &at, &options, &result, &range), TK_ERROR_no_errors);
                    ASSERT_EQ(result, TK_range_found);
                    EXPECT_NEAR(range.distance, std::hypot(DistanceToComb(p.X(), p.Y()), z - height), 1e-10)
                        << x << ", " << y << ", " << z;
                    // The point answered lies on the face at that distance.
                    const TK_VECTOR_s& q = range.end.vector;
                    EXPECT_NEAR(p.Distance(gp_Pnt(q.coord[0], q.coord[1], q.coord[2])), range.distance, 1e-12);
                    EXPECT_NEAR(q.coord[2], height, 1e-12);
                    EXPECT_LT(DistanceToComb(q.coord[0], q.coord[1]), 1e-10) << x << ", " << y << ", " << z;
                }
        // Over the centres of the tips' arcs every point of an arc is as near
        // as its ends: the foot is inside all the same.
        for (int k = 0; k < kTeeth; ++k)
            for (double cx : {k * kPitch + kWidth / 2 + kTip, k * kPitch + kWidth / 2 + kWidth - kTip}) {
                const TK_VECTOR_s at{{cx, kBase + kRise - kTip, height + 0.4 * kMm}};
                int result = 0;
                TK_range_1_r_s range{};
                ASSERT_EQ(TK_TOPOL_range_vector(face, &at, &options, &result, &range), TK_ERROR_no_errors);
                EXPECT_NEAR(range.distance, 0.4 * kMm, 1e-15) << k;
            }
    }
    TK_ENTITY_delete(1, &body);
}

}  // namespace
