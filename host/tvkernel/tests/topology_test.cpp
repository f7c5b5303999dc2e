// Kernel bodies and topology: blocks, cylinders, lofts and sheets built through
// the interface, their counts and links, boxes, uv boxes, containment, extremes.
#include "numera/vector.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Orvo::Math::Dot;
using testsupport::FacesOf;
using testsupport::Frame;
using testsupport::TakeKernelArray;

namespace {

void expect_vec(const TK_VECTOR_s& v, double x, double y, double z, double tol = 1e-9) {
    testsupport::ExpectNear3(v, x, y, z, tol);
}

// The face of a body whose surface is of the class, the n-th such.
int face_of_class(int body, TK_CLASS_t cls, int nth = 0) {
    for (int f : FacesOf(body)) {
        int s = 0;
        TK_CLASS_t c;
        TK_FACE_ask_surf(f, &s);
        TK_ENTITY_ask_class(s, &c);
        if (c == cls && nth-- == 0) return f;
    }
    return 0;
}

// The planar face of a block whose outward normal is n.
int block_face(int body, double nx, double ny, double nz) {
    for (int f : FacesOf(body)) {
        int s = 0;
        TK_LOGICAL_t reversed = 0;
        TK_FACE_ask_oriented_surf(f, &s, &reversed);
        TK_PLANE_sf_s p;
        if (TK_PLANE_ask(s, &p) != TK_ERROR_no_errors) continue;
        double sign = reversed ? -1 : 1;
        if (std::fabs(sign * p.basis_set.axis.coord[0] - nx) < 1e-9 &&
            std::fabs(sign * p.basis_set.axis.coord[1] - ny) < 1e-9 &&
            std::fabs(sign * p.basis_set.axis.coord[2] - nz) < 1e-9)
            return f;
    }
    return 0;
}

struct Block : ::testing::Test {
    int body = 0;
    void SetUp() override {
        TK_AXIS2_sf_s b = Frame(1, 2, 3);
        ASSERT_EQ(TK_BODY_create_solid_block(4, 2, 1, &b, &body), TK_ERROR_no_errors);
    }
    void TearDown() override { EXPECT_EQ(TK_ENTITY_delete(1, &body), TK_ERROR_no_errors); }
};

TEST_F(Block, CountsAndLinksOfTheTopology) {
    int type = 0;
    ASSERT_EQ(TK_BODY_ask_type(body, &type), TK_ERROR_no_errors);
    EXPECT_EQ(type, TK_BODY_type_solid);
    EXPECT_EQ(FacesOf(body).size(), 6u);
    int n = 0;
    int* a = nullptr;
    ASSERT_EQ(TK_BODY_ask_edges(body, &n, &a), TK_ERROR_no_errors);
    std::vector<int> edges = TakeKernelArray(a, n);
    EXPECT_EQ(edges.size(), 12u);
    ASSERT_EQ(TK_BODY_ask_vertices(body, &n, &a), TK_ERROR_no_errors);
    EXPECT_EQ(TakeKernelArray(a, n).size(), 8u);

    for (int f : FacesOf(body)) {
        TK_CLASS_t cls;
        TK_ENTITY_ask_class(f, &cls);
        EXPECT_EQ(cls, TK_CLASS_face);
        int owner = 0;
        TK_FACE_ask_body(f, &owner);
        EXPECT_EQ(owner, body);
        ASSERT_EQ(TK_FACE_ask_loops(f, &n, &a), TK_ERROR_no_errors);
        std::vector<int> loops = TakeKernelArray(a, n);
        ASSERT_EQ(loops.size(), 1u);
        int lt = 0, lf = 0;
        TK_LOOP_ask_type(loops[0], &lt);
        TK_LOOP_ask_face(loops[0], &lf);
        EXPECT_EQ(lt, TK_LOOP_type_outer);
        EXPECT_EQ(lf, f);
        ASSERT_EQ(TK_LOOP_ask_fins(loops[0], &n, &a), TK_ERROR_no_errors);
        std::vector<int> fins = TakeKernelArray(a, n);
        EXPECT_EQ(fins.size(), 4u);
        int fl = 0;
        TK_FIN_ask_loop(fins[0], &fl);
        EXPECT_EQ(fl, loops[0]);
        ASSERT_EQ(TK_FACE_ask_edges(f, &n, &a), TK_ERROR_no_errors);
        EXPECT_EQ(TakeKernelArray(a, n).size(), 4u);
        TK_LOGICAL_t is_box = 0;
        ASSERT_EQ(TK_FACE_is_uvbox(f, &is_box), TK_ERROR_no_errors);
        EXPECT_TRUE(is_box);
    }
    // Every edge of a closed block has two fins on two faces and two vertices.
    for (int e : edges) {
        ASSERT_EQ(TK_EDGE_ask_faces(e, &n, &a), TK_ERROR_no_errors);
        EXPECT_EQ(TakeKernelArray(a, n).size(), 2u);
        ASSERT_EQ(TK_EDGE_ask_fins(e, &n, &a), TK_ERROR_no_errors);
        EXPECT_EQ(TakeKernelArray(a, n).size(), 2u);
        int v[2];
        ASSERT_EQ(TK_EDGE_ask_vertices(e, v), TK_ERROR_no_errors);
        EXPECT_NE(v[0], 0);
        EXPECT_NE(v[1], 0);
        EXPECT_NE(v[0], v[1]);
        int* oe = nullptr;
        TK_LOGICAL_t* senses = nullptr;
        ASSERT_EQ(TK_VERTEX_ask_oriented_edges(v[0], &n, &oe, &senses), TK_ERROR_no_errors);
        EXPECT_EQ(n, 3);
        bool found = false;
        for (int i = 0; i < n; ++i)
            if (oe[i] == e) found = senses[i] == 1;  // the edge starts at its first vertex
        EXPECT_TRUE(found);
        TK_MEMORY_free(oe);
        TK_MEMORY_free(senses);
        TK_LOGICAL_t smooth = 1;
        ASSERT_EQ(TK_EDGE_is_smooth(e, 0.01, &smooth), TK_ERROR_no_errors);
        EXPECT_FALSE(smooth);  // block edges turn by 90 degrees
    }
}

TEST_F(Block, BoxesGeometryAndEdgeData) {
    TK_BOX_s box;
    ASSERT_EQ(TK_TOPOL_find_box(body, &box), TK_ERROR_no_errors);
    const double want[6] = {1, 2, 3, 5, 4, 4};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], want[i], 1e-7) << i;

    int top = block_face(body, 0, 0, 1);
    ASSERT_NE(top, 0);
    ASSERT_EQ(TK_TOPOL_find_box(top, &box), TK_ERROR_no_errors);
    EXPECT_NEAR(box.coord[2], 4, 1e-7);
    EXPECT_NEAR(box.coord[5], 4, 1e-7);

    // An edge of the top face: its curve is a line, its ends are on the face.
    int n = 0;
    int* a = nullptr;
    TK_FACE_ask_edges(top, &n, &a);
    std::vector<int> edges = TakeKernelArray(a, n);
    int curve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s iv;
    TK_LOGICAL_t sense = 0;
    ASSERT_EQ(TK_EDGE_ask_geometry(edges[0], &curve, ends, &iv, &sense), TK_ERROR_no_errors);
    TK_CLASS_t cls;
    TK_ENTITY_ask_class(curve, &cls);
    EXPECT_EQ(cls, TK_CLASS_line);
    EXPECT_NEAR(ends[0].coord[2], 4, 1e-12);
    TK_VECTOR_s p[1];
    TK_CURVE_eval(curve, iv.value[1], 0, p);
    expect_vec(p[0], ends[1].coord[0], ends[1].coord[1], ends[1].coord[2]);
    int again = 0;
    TK_EDGE_ask_curve(edges[0], &again);
    EXPECT_EQ(again, curve);
    double len = 0;
    ASSERT_EQ(TK_CURVE_find_length(curve, &iv, &len, nullptr), TK_ERROR_no_errors);
    EXPECT_TRUE(std::fabs(len - 4) < 1e-9 || std::fabs(len - 2) < 1e-9);
    // Body geometry cannot be deleted on its own.
    EXPECT_EQ(TK_ENTITY_delete(1, &curve), TK_ERROR_attached_geometry);
    EXPECT_EQ(TK_ENTITY_delete(1, &top), TK_ERROR_wrong_class);
}

TEST_F(Block, EdgeVerticesFollowTheEdgeCurve) {
    // Every edge runs along its curve: its first vertex is at the curve's
    // first end, and the vertex's oriented edges say the edge starts there.
    int n = 0;
    int* a = nullptr;
    ASSERT_EQ(TK_BODY_ask_edges(body, &n, &a), TK_ERROR_no_errors);
    for (int e : TakeKernelArray(a, n)) {
        int v[2], curve = 0;
        TK_VECTOR_s ends[2], at[2];
        TK_INTERVAL_s iv;
        TK_LOGICAL_t sense = 0;
        ASSERT_EQ(TK_EDGE_ask_vertices(e, v), TK_ERROR_no_errors);
        ASSERT_EQ(TK_EDGE_ask_geometry(e, &curve, ends, &iv, &sense), TK_ERROR_no_errors);
        ASSERT_EQ(sense, 1);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(TK_VERTEX_ask_position(v[i], &at[i]), TK_ERROR_no_errors);
            expect_vec(at[i], ends[i].coord[0], ends[i].coord[1], ends[i].coord[2]);
            int m = 0;
            int* edges = nullptr;
            TK_LOGICAL_t* senses = nullptr;
            ASSERT_EQ(TK_VERTEX_ask_oriented_edges(v[i], &m, &edges, &senses), TK_ERROR_no_errors);
            const auto it = std::find(edges, edges + m, e);
            ASSERT_NE(it, edges + m);
            EXPECT_EQ(senses[it - edges], i == 0 ? 1 : 0) << "edge " << e << " vertex " << i;
            TK_MEMORY_free(edges);
            TK_MEMORY_free(senses);
        }
    }
}

TEST_F(Block, UvBoxContainmentAndExtremes) {
    int top = block_face(body, 0, 0, 1);
    TK_UVBOX_s uvb;
    ASSERT_EQ(TK_FACE_find_uvbox(top, &uvb), TK_ERROR_no_errors);
    EXPECT_NEAR((uvb.param[2] - uvb.param[0]) * (uvb.param[3] - uvb.param[1]), 8.0, 1e-9);

    const double mu = (uvb.param[0] + uvb.param[2]) / 2, mv = (uvb.param[1] + uvb.param[3]) / 2;
    const double pairs[] = {mu, mv, uvb.param[2] + 1, mv, uvb.param[0], mv};
    TK_FACE_contains_vectors_o_s o{3, 1, pairs, nullptr, nullptr};
    int* results = nullptr;
    ASSERT_EQ(TK_FACE_contains_vectors(top, &o, &results), TK_ERROR_no_errors);
    EXPECT_EQ(results[0], top);
    EXPECT_EQ(results[1], 0);
    TK_CLASS_t cls = 0;
    TK_ENTITY_ask_class(results[2], &cls);
    EXPECT_EQ(cls, TK_CLASS_edge);  // on the boundary
    TK_MEMORY_free(results);

    // Extreme of the top face along +x, ties broken by +y: the corner (5, 4, 4).
    TK_VECTOR_s x{{1, 0, 0}}, y{{0, 1, 0}}, z{{0, 0, 1}}, pos;
    ASSERT_EQ(TK_FACE_find_extreme(top, &x, &y, &z, &pos), TK_ERROR_no_errors);
    expect_vec(pos, 5, 4, 4, 1e-6);
    TK_VECTOR_s my{{0, -1, 0}};
    ASSERT_EQ(TK_FACE_find_extreme(top, &x, &my, &z, &pos), TK_ERROR_no_errors);
    expect_vec(pos, 5, 2, 4, 1e-6);
}

TEST_F(Block, FinsVerticesAndContainmentOfPositions) {
    int top = block_face(body, 0, 0, 1);
    int n = 0;
    int* a = nullptr;
    TK_FACE_ask_loops(top, &n, &a);
    std::vector<int> loops = TakeKernelArray(a, n);
    TK_LOOP_ask_fins(loops[0], &n, &a);
    std::vector<int> fins = TakeKernelArray(a, n);
    // Each fin's edge has one fin on the top face; the two fins of an edge run opposite ways.
    for (int fin : fins) {
        int edge = 0;
        ASSERT_EQ(TK_FIN_ask_edge(fin, &edge), TK_ERROR_no_errors);
        TK_EDGE_ask_fins(edge, &n, &a);
        std::vector<int> both = TakeKernelArray(a, n);
        ASSERT_EQ(both.size(), 2u);
        TK_LOGICAL_t p0 = 0, p1 = 0;
        TK_FIN_is_positive(both[0], &p0);
        TK_FIN_is_positive(both[1], &p1);
        EXPECT_NE(p0, p1);
    }
    int v[2];
    int edge = 0;
    TK_FIN_ask_edge(fins[0], &edge);
    TK_EDGE_ask_vertices(edge, v);
    int point = 0;
    ASSERT_EQ(TK_VERTEX_ask_point(v[0], &point), TK_ERROR_no_errors);
    TK_POINT_sf_s psf;
    ASSERT_EQ(TK_POINT_ask(point, &psf), TK_ERROR_no_errors);
    TK_VECTOR_s pos;
    TK_VERTEX_ask_position(v[0], &pos);
    EXPECT_EQ(psf.position.coord[0], pos.coord[0]);
    EXPECT_NEAR(pos.coord[2], 4, 1e-12);
    int again = 0;
    TK_VERTEX_ask_point(v[0], &again);
    EXPECT_EQ(again, point);
    EXPECT_EQ(TK_ENTITY_delete(1, &point), TK_ERROR_attached_geometry);

    // Positions on the top face (z = 4, x in [1, 5], y in [2, 4]) and off it.
    const double xyz[] = {3, 3, 4, 7, 3, 4};
    TK_FACE_contains_vectors_o_s o{2, 2, xyz, nullptr, nullptr};
    int* results = nullptr;
    ASSERT_EQ(TK_FACE_contains_vectors(top, &o, &results), TK_ERROR_no_errors);
    EXPECT_EQ(results[0], top);
    EXPECT_EQ(results[1], 0);
    TK_MEMORY_free(results);
    TK_FACE_contains_vectors_o_s bad{1, 3, xyz, nullptr, nullptr};
    EXPECT_EQ(TK_FACE_contains_vectors(top, &bad, &results), TK_ERROR_bad_value);
}

TEST(TkBody, CylinderFacesSurfacesAndRingEdges) {
    TK_AXIS2_sf_s b = Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2.0, 5.0, &b, &body), TK_ERROR_no_errors);
    EXPECT_EQ(FacesOf(body).size(), 3u);
    int side = face_of_class(body, TK_CLASS_cyl);
    ASSERT_NE(side, 0);
    int surf = 0;
    TK_FACE_ask_surf(side, &surf);
    TK_CYL_sf_s cyl;
    ASSERT_EQ(TK_CYL_ask(surf, &cyl), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(cyl.radius, 2.0);
    expect_vec(cyl.basis_set.axis, 0, 0, 1);
    int again = 0;
    TK_FACE_ask_surf(side, &again);
    EXPECT_EQ(again, surf);  // one surface tag per face surface

    TK_UVBOX_s uvb;
    ASSERT_EQ(TK_FACE_find_uvbox(side, &uvb), TK_ERROR_no_errors);
    EXPECT_NEAR(uvb.param[2] - uvb.param[0], 2 * M_PI, 1e-9);
    EXPECT_NEAR(uvb.param[3] - uvb.param[1], 5.0, 1e-9);
    TK_LOGICAL_t is_box = 0;
    TK_FACE_is_uvbox(side, &is_box);
    EXPECT_TRUE(is_box);

    // No seam: the side has two ring edges, each in a winding loop of its own,
    // shared with a cap, without vertices, and sharp (90 degrees).
    int n = 0;
    int* a = nullptr;
    TK_FACE_ask_edges(side, &n, &a);
    std::vector<int> edges = TakeKernelArray(a, n);
    EXPECT_EQ(edges.size(), 2u);
    TK_BODY_ask_vertices(body, &n, &a);
    EXPECT_EQ(TakeKernelArray(a, n).size(), 0u);
    TK_FACE_ask_loops(side, &n, &a);
    std::vector<int> loops = TakeKernelArray(a, n);
    ASSERT_EQ(loops.size(), 2u);
    for (int l : loops) {
        int type = 0;
        TK_LOOP_ask_type(l, &type);
        EXPECT_EQ(type, TK_LOOP_type_winding);
        TK_LOOP_ask_edges(l, &n, &a);
        EXPECT_EQ(TakeKernelArray(a, n).size(), 1u);
    }
    for (int e : edges) {
        TK_EDGE_ask_faces(e, &n, &a);
        EXPECT_EQ(TakeKernelArray(a, n).size(), 2u);
        int v[2] = {-1, -1};
        ASSERT_EQ(TK_EDGE_ask_vertices(e, v), TK_ERROR_no_errors);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[1], 0);
        TK_LOGICAL_t smooth = 1;
        TK_EDGE_is_smooth(e, 0.01, &smooth);
        EXPECT_FALSE(smooth);
    }

    // The extreme of the side along the axis, ties broken by the reference direction.
    TK_VECTOR_s ax{{0, 0, 1}}, ref{{1, 0, 0}}, p{{0, 1, 0}}, pos;
    ASSERT_EQ(TK_FACE_find_extreme(side, &ax, &ref, &p, &pos), TK_ERROR_no_errors);
    expect_vec(pos, 2, 0, 5, 1e-5);

    TK_BOX_s box;
    ASSERT_EQ(TK_TOPOL_find_box(body, &box), TK_ERROR_no_errors);
    const double want[6] = {-2, -2, 0, 2, 2, 5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], want[i], 1e-6) << i;

    // Deleting the body takes its faces and geometry with it.
    ASSERT_EQ(TK_ENTITY_delete(1, &body), TK_ERROR_no_errors);
    TK_LOGICAL_t alive = 1;
    TK_ENTITY_is(side, &alive);
    EXPECT_FALSE(alive);
    TK_ENTITY_is(surf, &alive);
    EXPECT_FALSE(alive);
    EXPECT_EQ(TK_FACE_ask_surf(side, &surf), TK_ERROR_not_an_entity);
}

TEST(TkBody, LoftThroughTwoCirclesIsAFrustum) {
    int c0 = 0, c1 = 0;
    TK_CIRCLE_sf_s s0{Frame(0, 0, 0), 2.0}, s1{Frame(0, 0, 3), 1.0};
    ASSERT_EQ(TK_CIRCLE_create(&s0, &c0), TK_ERROR_no_errors);
    ASSERT_EQ(TK_CIRCLE_create(&s1, &c1), TK_ERROR_no_errors);
    int profiles[2] = {c0, c1};
    int body = 0;
    ASSERT_EQ(TK_BODY_make_lofted(2, profiles, &body), TK_ERROR_no_errors);
    EXPECT_EQ(FacesOf(body).size(), 3u);  // side and two caps
    TK_BOX_s box;
    ASSERT_EQ(TK_TOPOL_find_box(body, &box), TK_ERROR_no_errors);
    EXPECT_NEAR(box.coord[0], -2, 1e-6);
    EXPECT_NEAR(box.coord[5], 3, 1e-6);
    // The side passes through radius 1.5 half way up; (3, 0, 1) is its normal there.
    TK_VECTOR_s probe{{4.5, 0, 2.5}};
    int result = 0;
    TK_range_1_r_s r;
    TK_range_o_s o{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum, 0};
    ASSERT_EQ(TK_TOPOL_range_vector(body, &probe, &o, &result, &r), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.end.vector.coord[0], 1.5, 1e-6);
    EXPECT_NEAR(r.end.vector.coord[2], 1.5, 1e-6);
    EXPECT_NEAR(r.distance, std::sqrt(10.0), 1e-6);
    int one = c0, none = 0;
    EXPECT_EQ(TK_BODY_make_lofted(1, &one, &none), TK_ERROR_bad_value);
    int all[3] = {body, c0, c1};
    EXPECT_EQ(TK_ENTITY_delete(3, all), TK_ERROR_no_errors);
}

// A solid lofted from a circle of radius 20 mm at z = 0 to a closed cubic B-spline
// at z = 30 mm whose eight poles lie alternately `wave` inside and outside a radius
// of 12 mm (in metres, the kernel's units).
int WavyLoft(double wave) {
    constexpr double mm = 0.001, height = 30 * mm;
    constexpr int n = 8;
    double poles[3 * n];
    int multiplicities[n + 1];
    double knots[n + 1];
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * i / n, r = (12 + (i % 2 ? -wave : wave)) * mm;
        poles[3 * i] = r * std::cos(angle);
        poles[3 * i + 1] = r * std::sin(angle);
        poles[3 * i + 2] = height;
    }
    for (int i = 0; i <= n; ++i) {
        multiplicities[i] = 1;
        knots[i] = i;
    }
    TK_BCURVE_sf_s spline{3, n, 3, 0, poles, n + 1, multiplicities, knots, 1, 0};
    int profiles[2] = {0, 0};
    EXPECT_EQ(TK_BCURVE_create(&spline, &profiles[1]), TK_ERROR_no_errors);
    TK_VECTOR_s start[1];
    TK_CURVE_eval(profiles[1], 0.0, 0, start);
    const double angle = std::atan2(start[0].coord[1], start[0].coord[0]);
    const TK_CIRCLE_sf_s circle{{{{0, 0, 0}}, {{0, 0, 1}}, {{std::cos(angle), std::sin(angle), 0}}}, 20 * mm};
    EXPECT_EQ(TK_CIRCLE_create(&circle, &profiles[0]), TK_ERROR_no_errors);
    int body = 0;
    EXPECT_EQ(TK_BODY_make_lofted(2, profiles, &body), TK_ERROR_no_errors);
    TK_ENTITY_delete(2, profiles);
    return body;
}

// The planar faces of a body face outwards: used forwards, on a plane whose axis is
// the outward normal given for the face, and still bounded as before (a point
// inside the face and one beyond its boundary on its plane).
void ExpectOutwardPlanes(int body, const std::vector<std::pair<TK_VECTOR_s, TK_VECTOR_s>>& faces) {
    for (const auto& [inside, outward] : faces) {
        SCOPED_TRACE(testing::Message() << "face through (" << inside.coord[0] << ", " << inside.coord[1] << ", "
                                        << inside.coord[2] << ")");
        int face = 0;
        for (int f : FacesOf(body)) {
            int s = 0;
            TK_LOGICAL_t reversed = 1;
            TK_PLANE_sf_s plane;
            TK_FACE_ask_oriented_surf(f, &s, &reversed);
            if (TK_PLANE_ask(s, &plane) != TK_ERROR_no_errors) continue;
            // The plane through the point across the normal, whichever way its axis points.
            const double* axis = plane.basis_set.axis.coord;
            const double* o = plane.basis_set.location.coord;
            const double from[3] = {inside.coord[0] - o[0], inside.coord[1] - o[1], inside.coord[2] - o[2]};
            if (std::fabs(Dot(from, axis)) > 1e-9 || std::fabs(Dot(axis, outward.coord)) < 0.5) continue;
            face = f;
            EXPECT_FALSE(reversed);
            expect_vec(plane.basis_set.axis, outward.coord[0], outward.coord[1], outward.coord[2], 1e-9);
        }
        ASSERT_NE(face, 0);
        // Far beyond the face along its plane: a direction across the normal.
        const TK_VECTOR_s& n = outward;
        const double across[3] = {n.coord[1] - n.coord[2], n.coord[2] - n.coord[0], n.coord[0] - n.coord[1]};
        const double* p = inside.coord;
        const double points[6] = {
            p[0], p[1], p[2], p[0] + 10 * across[0], p[1] + 10 * across[1], p[2] + 10 * across[2]};
        TK_FACE_contains_vectors_o_s o{2, 2, points, nullptr, nullptr};
        int* results = nullptr;
        ASSERT_EQ(TK_FACE_contains_vectors(face, &o, &results), TK_ERROR_no_errors);
        std::vector<int> contained = TakeKernelArray(results, 2);
        EXPECT_EQ(contained[0], face);
        EXPECT_EQ(contained[1], 0);
    }
}

// The caps of these lofts are planes OpenCASCADE fits to the profiles, and the side
// it gives the top's plane depends on the wave: for these sizes it points into the
// solid (the face used reversed) at 2 and 4 mm, out of it at 1, 2.5 and 3 mm; the
// bottom's always points in. The kernel gives every planar face its outward side
// and keeps it through the stored form; the faces of a block, which OpenCASCADE
// builds partly reversed, too.
TEST(TkBody, PlanarFacesFaceOutwards) {
    constexpr double mm = 0.001;
    for (double wave : {1.0, 2.0, 2.5, 3.0, 4.0}) {
        SCOPED_TRACE(testing::Message() << "wave " << wave << " mm");
        const int body = WavyLoft(wave);
        ASSERT_NE(body, 0);
        const std::vector<std::pair<TK_VECTOR_s, TK_VECTOR_s>> caps = {{{{0, 0, 30 * mm}}, {{0, 0, 1}}},
                                                                       {{{0, 0, 0}}, {{0, 0, -1}}}};
        ExpectOutwardPlanes(body, caps);
        int n = 0;
        char* bytes = nullptr;
        ASSERT_EQ(TK_BODY_write_to_memory(body, &n, &bytes), TK_ERROR_no_errors);
        int read = 0;
        ASSERT_EQ(TK_BODY_read_from_memory(n, bytes, &read), TK_ERROR_no_errors);
        TK_MEMORY_free(bytes);
        ExpectOutwardPlanes(read, caps);
        int both[2] = {body, read};
        EXPECT_EQ(TK_ENTITY_delete(2, both), TK_ERROR_no_errors);
    }
    TK_AXIS2_sf_s frame = Frame(1, 2, 3);
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(4, 2, 1, &frame, &block), TK_ERROR_no_errors);
    // The block spans [1, 5] x [2, 4] x [3, 4] about its centre (3, 3, 3.5).
    ExpectOutwardPlanes(block, {{{{5, 3, 3.5}}, {{1, 0, 0}}},
                                {{{1, 3, 3.5}}, {{-1, 0, 0}}},
                                {{{3, 4, 3.5}}, {{0, 1, 0}}},
                                {{{3, 2, 3.5}}, {{0, -1, 0}}},
                                {{{3, 3, 4}}, {{0, 0, 1}}},
                                {{{3, 3, 3}}, {{0, 0, -1}}}});
    EXPECT_EQ(TK_ENTITY_delete(1, &block), TK_ERROR_no_errors);
}

TEST(TkBody, SheetFromSurfaceAndCopies) {
    TK_SPHERE_sf_s ssf{Frame(), 1.0};
    int s = 0, sheet = 0;
    ASSERT_EQ(TK_SPHERE_create(&ssf, &s), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(s, TK_UVBOX_s{{0, 0, M_PI / 2, M_PI / 4}}, &sheet), TK_ERROR_no_errors);
    int type = 0;
    TK_BODY_ask_type(sheet, &type);
    EXPECT_EQ(type, TK_BODY_type_sheet);
    std::vector<int> faces = FacesOf(sheet);
    ASSERT_EQ(faces.size(), 1u);
    TK_UVBOX_s uvb;
    TK_FACE_find_uvbox(faces[0], &uvb);
    EXPECT_NEAR(uvb.param[2], M_PI / 2, 1e-9);
    EXPECT_NEAR(uvb.param[3], M_PI / 4, 1e-9);
    int bad = 0;
    EXPECT_EQ(TK_SURF_make_sheet_body(s, TK_UVBOX_s{{1, 0, 1, 1}}, &bad), TK_ERROR_degenerate);

    // The sheet took the sphere over: it is its face's surface now.
    int fs = 0;
    TK_FACE_ask_surf(faces[0], &fs);
    EXPECT_EQ(fs, s);
    EXPECT_EQ(TK_ENTITY_delete(1, &s), TK_ERROR_attached_geometry);
    EXPECT_EQ(TK_SURF_offset(s, 0.1), TK_ERROR_attached_geometry);

    // A second sheet from it gets a copy.
    int copy = 0;
    int sheet_keep = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(s, TK_UVBOX_s{{0, 0, 1, 1}}, &sheet_keep), TK_ERROR_no_errors);
    TK_FACE_ask_surf(FacesOf(sheet_keep)[0], &fs);
    EXPECT_NE(fs, s);
    ASSERT_EQ(TK_ENTITY_copy(sheet_keep, &copy), TK_ERROR_no_errors);
    EXPECT_NE(copy, sheet_keep);
    std::vector<int> cf = FacesOf(copy);
    ASSERT_EQ(cf.size(), 1u);
    EXPECT_NE(cf[0], FacesOf(sheet_keep)[0]);
    int owner = 0;
    EXPECT_EQ(TK_FACE_ask_body(0, &owner), TK_ERROR_not_an_entity);
    int all[3] = {sheet, sheet_keep, copy};
    EXPECT_EQ(TK_ENTITY_delete(3, all), TK_ERROR_no_errors);
    TK_LOGICAL_t alive = 1;
    TK_ENTITY_is(s, &alive);
    EXPECT_FALSE(alive);  // went with its sheet
}

// Deleting a body takes its own geometry with it (its faces' surfaces, edges'
// curves and the vertex points asked for) and nothing of another body's.
TEST(TkBody, DeletingABodyTakesItsGeometryOnly) {
    const int before = TK_SESSION_ask_entity_count();
    auto geometryOf = [](int body) {
        std::vector<int> geometry;
        for (int f : FacesOf(body)) {
            int s = 0;
            TK_FACE_ask_surf(f, &s);
            geometry.push_back(s);
        }
        for (int e : testsupport::EdgesOf(body)) {
            int c = 0;
            TK_EDGE_ask_curve(e, &c);
            geometry.push_back(c);
            TK_ENTITY_t vertices[2] = {0, 0};
            TK_EDGE_ask_vertices(e, vertices);
            for (int v : vertices) {
                int p = 0;
                TK_VERTEX_ask_point(v, &p);
                geometry.push_back(p);
            }
        }
        return geometry;
    };
    TK_AXIS2_sf_s frame = Frame();
    int first = 0, second = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(4, 2, 1, &frame, &first), TK_ERROR_no_errors);
    const std::vector<int> firstGeometry = geometryOf(first);
    ASSERT_EQ(TK_BODY_create_solid_block(1, 1, 1, &frame, &second), TK_ERROR_no_errors);
    const std::vector<int> secondGeometry = geometryOf(second);
    ASSERT_EQ(firstGeometry.size(), 6u + 12u + 24u);  // a vertex's point once per edge end

    ASSERT_EQ(TK_ENTITY_delete(1, &first), TK_ERROR_no_errors);
    for (int g : firstGeometry) {
        TK_LOGICAL_t alive = 1;
        TK_ENTITY_is(g, &alive);
        EXPECT_FALSE(alive) << g;
    }
    for (int g : secondGeometry) {
        TK_LOGICAL_t alive = 0;
        TK_ENTITY_is(g, &alive);
        EXPECT_TRUE(alive) << g;
    }
    ASSERT_EQ(TK_ENTITY_delete(1, &second), TK_ERROR_no_errors);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
}

TEST(TkBody, BadPrimitiveInput) {
    TK_AXIS2_sf_s b = Frame();
    int body = 7;
    EXPECT_EQ(TK_BODY_create_solid_block(0, 1, 1, &b, &body), TK_ERROR_degenerate);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(TK_BODY_create_solid_cyl(NAN, 1, &b, &body), TK_ERROR_bad_value);
    TK_AXIS2_sf_s flat{{{0, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}};
    EXPECT_EQ(TK_BODY_create_solid_sphere(1, &flat, &body), TK_ERROR_degenerate);
    EXPECT_EQ(TK_BODY_create_solid_cone(1, 5, M_PI / 4, &b, &body), TK_ERROR_bad_value);  // would pass its apex
    int n = 0;
    EXPECT_EQ(TK_BODY_ask_faces(987654, &n, nullptr), TK_ERROR_not_an_entity);
}

}  // namespace
