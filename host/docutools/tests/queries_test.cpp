// Kernel-entity queries in part units: a kernel cylinder (metres) linked to
// host entities and asked through the host tags (millimetres).
#include "docutools/docutools.h"

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "numera/tol.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void expect3(const double* v, double x, double y, double z, double tol = 1e-7) {
    testsupport::ExpectNear3(v, x, y, z, tol);
}

// A cylinder of radius 20 mm and height 50 mm about the z axis, built in the
// kernel in metres; every face and edge linked to a host tag from 5000 on.
struct LinkedCylinder : ::testing::Test {
    int body = 0;
    tag_t host_body = 4999;
    std::vector<tag_t> faces, edges;
    tag_t top = 0, side = 0, top_circle = 0, bottom_circle = 0;

    void SetUp() override {
        PXSFAC_set_part_to_kernel(0.001);
        TK_AXIS2_sf_s b{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
        ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &b, &body), TK_ERROR_no_errors);
        PX_set_ptag_of_zw_eid(host_body, body);
        tag_t next = 5000;
        for (int face : testsupport::FacesOf(body)) {
            PX_set_ptag_of_zw_eid(next, face);
            faces.push_back(next++);
        }
        for (int edge : testsupport::EdgesOf(body)) {
            PX_set_ptag_of_zw_eid(next, edge);
            edges.push_back(next++);
        }
        for (tag_t f : faces) {
            double lo[3], hi[3];
            ASSERT_EQ(PX_face_ask_box(f, lo, hi), 0);
            if (PX_face_ask_type(f) == TK_CLASS_cyl) side = f;
            if (PX_face_ask_type(f) == TK_CLASS_plane && lo[2] > 49) top = f;
        }
        for (tag_t e : edges) {
            double s[3], t[3];
            ASSERT_EQ(PX_edge_ask_vertices(e, s, t), 0);
            if (PX_curve_ask_type(e) == TK_CLASS_circle) (s[2] > 49 ? top_circle : bottom_circle) = e;
        }
    }
    void TearDown() override {
        TK_ENTITY_delete(1, &body);
        for (tag_t t : faces) PX_forget_zw_eid(t);
        for (tag_t t : edges) PX_forget_zw_eid(t);
        PX_forget_zw_eid(host_body);
    }
};

TEST_F(LinkedCylinder, LinksBothWays) {
    ASSERT_EQ(faces.size(), 3u);
    ASSERT_EQ(edges.size(), 2u);  // two rims, no seam
    ASSERT_NE(top, 0u);
    ASSERT_NE(side, 0u);
    ASSERT_NE(top_circle, 0u);
    ASSERT_NE(bottom_circle, 0u);
    int k = ES_solid_ask_tavrid_tag(side);
    EXPECT_NE(k, 0);
    EXPECT_EQ(es7010(&side), k);
    EXPECT_EQ(es7010_occ(&side), k);
    EXPECT_EQ(PX_ask_ptag_of_zw_eid(side), k);
    EXPECT_EQ(pxlook(k), side);
    EXPECT_EQ(pxlook(123456), 0u);
    // A host tag never issued has no kernel entity (a small one may be linked
    // by a test that ran before).
    EXPECT_EQ(ES_solid_ask_tavrid_tag(0x7ffffff0u), 0);
    EXPECT_EQ(PX_face_ask_body_sm(side), host_body);

    int n = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(PX_body_ask_faces_sm(host_body, &n, &list), 0);
    EXPECT_EQ(n, 3);
    SM_free(list);
    ASSERT_EQ(PX_edge_ask_faces_sm(top_circle, &n, &list), 0);
    ASSERT_EQ(n, 2);
    EXPECT_TRUE((list[0] == top && list[1] == side) || (list[0] == side && list[1] == top));
    SM_free(list);
    ASSERT_EQ(TX_face_ask_edges_sm(side, &n, &list), 0);
    EXPECT_EQ(n, 2);
    SM_free(list);
    EXPECT_EQ(TX_face_ask_edges_sm(top_circle, &n, &list), PX_ERROR_wrong_type);
    EXPECT_EQ(list, nullptr);
}

TEST_F(LinkedCylinder, CircularEdgeInPartUnits) {
    double c[3], r = 0;
    ASSERT_EQ(PX_curve_ask_centre(top_circle, c), 0);
    expect3(c, 0, 0, 50);
    ASSERT_EQ(PX_curve_ask_radius(top_circle, &r), 0);
    EXPECT_NEAR(r, 20.0, 1e-9);
    EXPECT_EQ(TX_curve_ask_type(top_circle), TK_CLASS_circle);
    EXPECT_EQ(TX_curve_ask_type(side), 0);  // a face has no curve
    double data[6], axes[9];
    ASSERT_EQ(pxevci(top_circle, data, axes), 0);
    EXPECT_NEAR(data[1] - data[0], 2 * M_PI, 1e-9);
    EXPECT_NEAR(data[5], 20.0, 1e-9);
    // The absolute centre from the relative one: x X + y Y + z Z.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(data[2] * axes[k] + data[3] * axes[3 + k] + data[4] * axes[6 + k], c[k], 1e-9);
    double len = 0;
    ASSERT_EQ(PX_edge_ask_length(top_circle, &len), 0);
    EXPECT_NEAR(len, 40 * M_PI, 1e-6);
    double bounds[2];
    ASSERT_EQ(PX_ask_p_bounds_of_edge(bottom_circle, bounds), 0);
    EXPECT_NEAR(bounds[1] - bounds[0], 2 * M_PI, 1e-12);  // kernel parameters
    double s[3], e[3];
    ASSERT_EQ(PX_edge_ask_vertices(bottom_circle, s, e), 0);  // a ring: both ends at its start
    expect3(s, 20, 0, 0);
    expect3(e, 20, 0, 0);
    EXPECT_EQ(PX_curve_ask_radius(side, &r), PX_ERROR_wrong_type);
    EXPECT_EQ(pxevci(top, data, nullptr), PX_ERROR_wrong_type);
    EXPECT_EQ(PX_curve_ask_type(side), 0);  // a face is no edge
}

TEST_F(LinkedCylinder, FaceTypesNormalsBoxesAndEvaluation) {
    EXPECT_TRUE(PX_is_face_planar(top));
    EXPECT_FALSE(PX_is_face_planar(side));
    double p[3], n[3];
    int reversed = -1;
    ASSERT_EQ(PX_ask_face_normal_at_midpoint(top, p, n, &reversed), 0);
    EXPECT_NEAR(p[2], 50, 1e-9);
    // The outward normal of the top is +z, whichever way its surface runs.
    const double sign = reversed ? -1 : 1;
    EXPECT_NEAR(sign * n[2], 1.0, 1e-12);
    EXPECT_EQ(PX_face_ask_normdir(top), reversed ? 0 : 1);
    double p2[3], n2[3];
    int reversed2 = -1;
    ASSERT_EQ(PX_face_ask_normal_at_midpoint(top, p2, n2, &reversed2), 0);  // the other name
    expect3(p2, p[0], p[1], p[2], 0);
    expect3(n2, n[0], n[1], n[2], 0);
    EXPECT_EQ(reversed2, reversed);

    BOX3_s box;
    ASSERT_EQ(PX_ask_box(host_body, &box), 0);
    EXPECT_NEAR(box.min_x, -20, 1e-6);
    EXPECT_NEAR(box.max_x, 20, 1e-6);
    EXPECT_NEAR(box.min_z, 0, 1e-6);
    EXPECT_NEAR(box.max_z, 50, 1e-6);

    double uvbox[4];
    ASSERT_EQ(pxpben(side, uvbox), 0);
    EXPECT_NEAR(uvbox[1] - uvbox[0], 2 * M_PI, 1e-9);
    EXPECT_NEAR(uvbox[3] - uvbox[2], 0.05, 1e-12);

    // The side at u = pi/2, v = 0.01 m: (0, 20, 10) mm, Su = (-20, 0, 0) mm per radian.
    const double u = M_PI / 2, v = 0.01;
    double values[9], normal[3];
    int error = -1;
    pxeval2(&side, &u, &v, 1, 1, 1, nullptr, values, normal, &error);
    ASSERT_EQ(error, 0);
    expect3(values, 0, 20, 10);
    expect3(values + 3, -20, 0, 0);
    expect3(values + 6, 0, 0, 1000);
    expect3(normal, 0, 1, 0, 1e-12);
    const double bad = NAN;
    pxeval2(&side, &bad, &v, 1, 0, 0, nullptr, values, normal, &error);
    EXPECT_NE(error, 0);

    // All partials to order 2 and 3, u fastest: Suu = -r (cos u, sin u, 0), Suuu = r (sin u, -cos u, 0).
    double d2[27], d3[48];
    txeval2(&side, &u, &v, 2, d2, normal, &error);
    ASSERT_EQ(error, 0);
    expect3(d2, 0, 20, 10);
    expect3(d2 + 3, -20, 0, 0);
    expect3(d2 + 6, 0, -20, 0);
    expect3(d2 + 9, 0, 0, 1000);
    for (int i = 4; i < 9; ++i) expect3(d2 + 3 * i, 0, 0, 0);
    expect3(normal, 0, 1, 0, 1e-12);
    txeval2(&side, &u, &v, 3, d3, nullptr, &error);
    ASSERT_EQ(error, 0);
    expect3(d3 + 9, 20, 0, 0);
    expect3(d3 + 12, 0, 0, 1000);
    txeval2(&side, &u, &v, 4, d3, normal, &error);
    EXPECT_NE(error, 0);
    txeval2(&side, &bad, &v, 2, d2, normal, &error);
    EXPECT_NE(error, 0);
    const tag_t unlinked = 4242;
    txeval2(&unlinked, &u, &v, 1, d2, normal, &error);
    EXPECT_EQ(error, PX_ERROR_no_kernel_entity);

    int type = 0, sense = 0;
    double point[3], dir[3], fbox[6], radius = 0, rad2 = 0;
    ASSERT_EQ(TX_face_ask_data(side, &type, point, dir, fbox, &radius, &rad2, &sense), 0);
    EXPECT_EQ(type, TK_CLASS_cyl);
    EXPECT_NEAR(radius, 20, 1e-9);
    expect3(dir, 0, 0, 1);
    EXPECT_EQ(sense, 1);
    EXPECT_NEAR(fbox[5], 50, 1e-6);
}

TEST_F(LinkedCylinder, ClosestPointsAndLineHits) {
    const double q[3] = {50, 0, 25};
    double result[7];
    int status = -1;
    pxclpt(side, q, q, result, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(result[0], 30, 1e-6);
    EXPECT_EQ(result[3], 2);
    expect3(result + 4, 20, 0, 25, 1e-6);
    pxclpt(987654, q, nullptr, result, &status);
    EXPECT_EQ(status, PX_ERROR_no_kernel_entity);

    // A line along x at height 25 mm meets the side twice; above the body only
    // the unbounded surface is met.
    const double from[3] = {-100, 0, 25}, along[3] = {1, 0, 0};
    int n = 0;
    double* hits = nullptr;
    ASSERT_EQ(PX_intersect_face_and_unbounded_line(side, true, from, along, &n, &hits), 0);
    ASSERT_EQ(n, 2);
    expect3(hits, -20, 0, 25, 1e-6);
    expect3(hits + 3, 20, 0, 25, 1e-6);
    SM_free(hits);
    const double above[3] = {-100, 0, 80};
    ASSERT_EQ(PX_intersect_face_and_unbounded_line(side, true, above, along, &n, &hits), 0);
    EXPECT_EQ(n, 0);
    SM_free(hits);
    ASSERT_EQ(PX_intersect_face_and_unbounded_line(side, false, above, along, &n, &hits), 0);
    EXPECT_EQ(n, 2);
    SM_free(hits);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(PX_intersect_face_and_unbounded_line(side, true, from, zero, &n, &hits), PX_ERROR_bad_value);
}

TEST_F(LinkedCylinder, NearPointOnTheSideSurface) {
    // Above the face's height: the surface, not the face, is projected on.
    const double q[3] = {0, 40, 80};
    double near[3], uv[2];
    int temp = 0;
    ASSERT_EQ(PX_get_near_pt_on_face_srf(side, q, near, uv, &temp), 0);
    expect3(near, 0, 20, 80, 1e-6);
    EXPECT_NEAR(uv[0], M_PI / 2, 1e-9);
    EXPECT_NEAR(uv[1], 0.08, 1e-9);  // kernel parameter: metres along the axis
    TK_LOGICAL_t alive = 0;
    TK_ENTITY_is(temp, &alive);
    EXPECT_TRUE(alive);
    EXPECT_EQ(TK_ENTITY_delete(1, &temp), TK_ERROR_no_errors);
    EXPECT_EQ(PX_get_near_pt_on_face_srf(top_circle, q, near, uv, &temp), PX_ERROR_wrong_type);
    EXPECT_EQ(temp, 0);
}

TEST_F(LinkedCylinder, MinimumDistanceBetweenLinkedEntities) {
    // A block 10 mm beyond the cylinder's side, linked as host entity 6000.
    TK_AXIS2_sf_s b{{{0.03, -0.005, 0.01}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &b, &block), TK_ERROR_no_errors);
    PX_set_ptag_of_zw_eid(6000, block);
    double result[7];
    int status = -1;
    s392(side, 6000, 0, 0, nullptr, nullptr, result, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(result[0], 10, 1e-6);
    expect3(result + 1, 20, 0, result[3], 1e-6);
    EXPECT_NEAR(result[4], 30, 1e-6);
    s392(top_circle, 6000, 0, 0, nullptr, nullptr, result, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(result[0], std::hypot(10.0, 30.0), 1e-6);  // rim at z = 50 to the block top at z = 20
    const double nan3[3] = {NAN, 0, 0};
    s392(side, 6000, 1, 0, nan3, nullptr, result, &status);
    EXPECT_EQ(status, PX_ERROR_bad_value);
    s392(side, 6001, 0, 0, nullptr, nullptr, result, &status);
    EXPECT_EQ(status, PX_ERROR_no_kernel_entity);
    PX_forget_zw_eid(6000);
    TK_ENTITY_delete(1, &block);
}

TEST(PxErrors, KernelErrorsAreRaisedWithTheirCode) {
    EXPECT_NO_THROW(txerr(0));
    try {
        txerr(TK_ERROR_not_an_entity);
        ADD_FAILURE() << "no error raised";
    } catch (const Orvo::Error::Severe& e) {
        EXPECT_EQ(e.Code(), TK_ERROR_not_an_entity);
        EXPECT_NE(std::string(e.what()).find("1001"), std::string::npos);
    }
}

TEST(PxLinks, DeletedKernelEntitiesAndReplacedLinks) {
    TK_AXIS2_sf_s b{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int body = 0, other = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(1, 1, 1, &b, &body), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_create_solid_block(1, 1, 1, &b, &other), TK_ERROR_no_errors);
    PX_set_ptag_of_zw_eid(42, body);
    EXPECT_EQ(ES_solid_ask_tavrid_tag(42), body);
    // Relinking the host entity drops its old kernel side.
    PX_set_ptag_of_zw_eid(42, other);
    EXPECT_EQ(pxlook(body), 0u);
    EXPECT_EQ(pxlook(other), 42u);
    // Once the kernel entity is deleted the host entity has no kernel tag.
    TK_ENTITY_delete(1, &other);
    EXPECT_EQ(ES_solid_ask_tavrid_tag(42), 0);
    BOX3_s box;
    EXPECT_EQ(PX_ask_box(42, &box), PX_ERROR_no_kernel_entity);
    PX_forget_zw_eid(42);
    TK_ENTITY_delete(1, &body);
}

}  // namespace
