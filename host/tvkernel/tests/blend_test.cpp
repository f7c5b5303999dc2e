// Blends: rounding block edges, the blend faces' surfaces, their record of the
// faces beneath them (kept across a later blend), and smooth blend edges.
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using testsupport::FacesOf;
using testsupport::TakeKernelArray;

namespace {

// The edge of the block along x at the given y and z.
int edge_along_x(int body, double y, double z) {
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(body, &n, &a);
    for (int e : TakeKernelArray(a, n)) {
        TK_BOX_s b = testsupport::BoxOf(e);
        if (std::fabs(b.coord[1] - y) < 1e-7 && std::fabs(b.coord[4] - y) < 1e-7 && std::fabs(b.coord[2] - z) < 1e-7 &&
            std::fabs(b.coord[5] - z) < 1e-7)
            return e;
    }
    return 0;
}

int surface_class(int face) {
    int s = 0;
    TK_CLASS_t c = 0;
    TK_FACE_ask_surf(face, &s);
    TK_ENTITY_ask_class(s, &c);
    return c;
}

// A 2 x 2 x 2 block whose top back edge (along x at y = z = 2) is rounded
// with 0.5: its body, the edge it had and the blend face (0 where the kernel
// refused).
struct RoundedBlock {
    int body = 0, edge = 0, blend = 0;
};
RoundedBlock MakeRoundedBlock() {
    RoundedBlock made;
    TK_AXIS2_sf_s f{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    if (TK_BODY_create_solid_block(2, 2, 2, &f, &made.body) != TK_ERROR_no_errors) return made;
    made.edge = edge_along_x(made.body, 2, 2);
    if (made.edge == 0 || TK_BODY_blend_edges(made.body, 1, &made.edge, 0.5) != TK_ERROR_no_errors) return made;
    for (int fc : FacesOf(made.body))
        if (surface_class(fc) == TK_CLASS_cyl) made.blend = fc;
    return made;
}

TEST(TkBlend, RoundedEdgeRemembersTheFacesBeneathIt) {
    const RoundedBlock rounded = MakeRoundedBlock();
    const int body = rounded.body, blend = rounded.blend;
    ASSERT_NE(blend, 0);
    std::vector<int> faces = FacesOf(body);
    EXPECT_EQ(faces.size(), 7u);
    TK_LOGICAL_t alive = 1;
    TK_ENTITY_is(rounded.edge, &alive);
    EXPECT_FALSE(alive);
    int s = 0;
    TK_FACE_ask_surf(blend, &s);
    TK_CYL_sf_s cyl;
    ASSERT_EQ(TK_CYL_ask(s, &cyl), TK_ERROR_no_errors);
    EXPECT_NEAR(cyl.radius, 0.5, 1e-9);

    TK_FACE_find_blend_unders_o_s o{2, 1e-6, 24330};
    TK_FACE_find_blend_unders_r_s r;
    ASSERT_EQ(TK_FACE_find_blend_unders(blend, &o, &r), TK_ERROR_no_errors);
    ASSERT_EQ(r.n_groups, 2);
    std::vector<int> unders;
    for (int g = 0; g < r.n_groups; ++g) {
        ASSERT_EQ(r.groups[g].n_faces, 1);
        unders.push_back(r.groups[g].faces[0]);
        EXPECT_EQ(surface_class(r.groups[g].faces[0]), TK_CLASS_plane);
    }
    EXPECT_EQ(TK_FACE_find_blend_unders_r_f(&r), TK_ERROR_no_errors);
    EXPECT_EQ(r.n_groups, 0);
    // The unders are the top (z = 2) and the back (y = 2).
    bool top = false, back = false;
    for (int u : unders) {
        TK_BOX_s b = testsupport::BoxOf(u);
        top = top || (std::fabs(b.coord[2] - 2) < 1e-7 && std::fabs(b.coord[5] - 2) < 1e-7);
        back = back || (std::fabs(b.coord[1] - 2) < 1e-7 && std::fabs(b.coord[4] - 2) < 1e-7);
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(back);

    // The edges between the blend and its unders are tangent.
    int n = 0;
    int* a = nullptr;
    TK_FACE_ask_edges(blend, &n, &a);
    int smooth_edges = 0;
    for (int e : TakeKernelArray(a, n)) {
        TK_EDGE_ask_faces(e, &n, &a);
        std::vector<int> ef = TakeKernelArray(a, n);
        TK_LOGICAL_t smooth = 0;
        ASSERT_EQ(TK_EDGE_is_smooth(e, 1e-6, &smooth), TK_ERROR_no_errors);
        bool on_under = std::any_of(ef.begin(), ef.end(), [&](int x) { return x == unders[0] || x == unders[1]; });
        if (on_under) {
            EXPECT_TRUE(smooth);
        }
        smooth_edges += smooth;
    }
    EXPECT_EQ(smooth_edges, 2);

    // A face that is no blend has no unders.
    ASSERT_EQ(TK_FACE_find_blend_unders(unders[0], &o, &r), TK_ERROR_no_errors);
    EXPECT_EQ(r.n_groups, 0);

    // A second blend on the opposite top edge: the first record follows the
    // top face, which the second blend trims again.
    int opposite = edge_along_x(body, 0, 2);
    ASSERT_NE(opposite, 0);
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &opposite, 0.25), TK_ERROR_no_errors);
    EXPECT_EQ(FacesOf(body).size(), 8u);
    ASSERT_EQ(TK_FACE_find_blend_unders(blend, &o, &r), TK_ERROR_no_errors);
    ASSERT_EQ(r.n_groups, 2);
    for (int g = 0; g < r.n_groups; ++g) {
        TK_LOGICAL_t live = 0;
        TK_ENTITY_is(r.groups[g].faces[0], &live);
        EXPECT_TRUE(live);
    }
    TK_FACE_find_blend_unders_r_f(&r);

    EXPECT_EQ(TK_BODY_blend_edges(body, 1, &opposite, 0.25), TK_ERROR_not_an_entity);  // that edge is gone
    int face = FacesOf(body)[0];
    EXPECT_EQ(TK_BODY_blend_edges(body, 1, &face, 0.25), TK_ERROR_wrong_class);
    TK_FACE_find_blend_unders_o_s old{1, 1e-6, 0};
    EXPECT_EQ(TK_FACE_find_blend_unders(blend, &old, &r), TK_ERROR_bad_version);
    TK_ENTITY_delete(1, &body);
}

// The faces beneath a blend are asked again after the body's topology changed
// under the blend's record: a plane imprinted across the top face (one of the
// two beneath) splits it into new faces, which the record does not name, while
// the blend and the back face stay. Every face handed out lives in the body.
TEST(TkBlend, FacesBeneathFollowTheBodyAfterAnImprintSplitsOne) {
    const RoundedBlock rounded = MakeRoundedBlock();
    const int body = rounded.body, blend = rounded.blend;
    ASSERT_NE(blend, 0);
    const TK_FACE_find_blend_unders_o_s o{2, 1e-6, 24330};
    const auto unders = [&] {
        TK_FACE_find_blend_unders_r_s r{};
        EXPECT_EQ(TK_FACE_find_blend_unders(blend, &o, &r), TK_ERROR_no_errors);
        std::vector<int> all;
        for (int g = 0; g < r.n_groups; ++g)
            all.insert(all.end(), r.groups[g].faces, r.groups[g].faces + r.groups[g].n_faces);
        TK_FACE_find_blend_unders_r_f(&r);
        return all;
    };
    ASSERT_EQ(unders().size(), 2u);
    int plane = 0;
    const TK_PLANE_sf_s across{{{{0, 0.5, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}};
    ASSERT_EQ(TK_PLANE_create(&across, &plane), TK_ERROR_no_errors);
    int n = 0;
    int* made = nullptr;
    ASSERT_EQ(TK_BODY_imprint_plane(body, plane, &n, &made), TK_ERROR_no_errors);
    TK_MEMORY_free(made);
    ASSERT_GT(n, 0);
    const std::vector<int> faces = FacesOf(body);
    ASSERT_NE(std::find(faces.begin(), faces.end(), blend), faces.end());
    const std::vector<int> after = unders();
    EXPECT_FALSE(after.empty());
    for (int u : after) {
        TK_LOGICAL_t live = 0;
        TK_ENTITY_is(u, &live);
        EXPECT_TRUE(live) << u;
        EXPECT_NE(std::find(faces.begin(), faces.end(), u), faces.end()) << u;
    }
    TK_ENTITY_delete(1, &body);
    TK_ENTITY_delete(1, &plane);
}

// The faces under a rounded edge, each offset inward by the blend radius as an
// unbounded sheet, meet along the axis of the blend's cylinder.
TEST(TkBlend, OffsetSheetsOfTheFacesBeneathMeetAtTheBlendAxis) {
    TK_AXIS2_sf_s f{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(2, 2, 2, &f, &body), TK_ERROR_no_errors);
    int edge = edge_along_x(body, 2, 2);
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &edge, 0.5), TK_ERROR_no_errors);
    int blend = 0;
    for (int fc : FacesOf(body))
        if (surface_class(fc) == TK_CLASS_cyl) blend = fc;
    ASSERT_NE(blend, 0);
    TK_FACE_find_blend_unders_o_s o{2, 1e-6, 24330};
    TK_FACE_find_blend_unders_r_s r;
    ASSERT_EQ(TK_FACE_find_blend_unders(blend, &o, &r), TK_ERROR_no_errors);
    ASSERT_EQ(r.n_groups, 2);
    int sheets[2] = {0, 0}, sheet_faces[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(r.groups[i].n_faces, 1);
        int surf = 0, copy = 0;
        TK_LOGICAL_t reversed = 0;
        ASSERT_EQ(TK_FACE_ask_oriented_surf(r.groups[i].faces[0], &surf, &reversed), TK_ERROR_no_errors);
        EXPECT_EQ(TK_SURF_offset(surf, 0.5), TK_ERROR_attached_geometry);
        ASSERT_EQ(TK_ENTITY_copy(surf, &copy), TK_ERROR_no_errors);
        // Inward: against the outward face normal.
        ASSERT_EQ(TK_SURF_offset(copy, reversed ? 0.5 : -0.5), TK_ERROR_no_errors);
        TK_UVBOX_s uv;
        ASSERT_EQ(TK_SURF_ask_uvbox(copy, &uv), TK_ERROR_no_errors);
        ASSERT_EQ(TK_SURF_make_sheet_body(copy, uv, &sheets[i]), TK_ERROR_no_errors);
        std::vector<int> fs = FacesOf(sheets[i]);
        ASSERT_EQ(fs.size(), 1u);
        sheet_faces[i] = fs[0];
    }
    EXPECT_EQ(TK_FACE_find_blend_unders_r_f(&r), TK_ERROR_no_errors);
    int n = 0;
    int* curves = nullptr;
    TK_INTERVAL_s* ivs = nullptr;
    ASSERT_EQ(TK_FACE_intersect_face(sheet_faces[0], sheet_faces[1], &n, &curves, &ivs), TK_ERROR_no_errors);
    ASSERT_EQ(n, 1);
    TK_CLASS_t cls = 0;
    TK_ENTITY_ask_class(curves[0], &cls);
    EXPECT_EQ(cls, TK_CLASS_line);
    // The axis: y = z = 1.5, along x.
    for (double t : {ivs[0].value[0], ivs[0].value[1]}) {
        TK_VECTOR_s p[1];
        ASSERT_EQ(TK_CURVE_eval(curves[0], t, 0, p), TK_ERROR_no_errors);
        EXPECT_NEAR(p[0].coord[1], 1.5, 1e-7);
        EXPECT_NEAR(p[0].coord[2], 1.5, 1e-7);
    }
    TK_ENTITY_delete(1, curves);
    TK_MEMORY_free(curves);
    TK_MEMORY_free(ivs);
    // The sheets' faces lead back to their bodies, which delete with their surfaces.
    for (int i = 0; i < 2; ++i) {
        int owner = 0;
        ASSERT_EQ(TK_FACE_ask_body(sheet_faces[i], &owner), TK_ERROR_no_errors);
        EXPECT_EQ(owner, sheets[i]);
    }
    const int before = TK_SESSION_ask_entity_count();
    ASSERT_EQ(TK_ENTITY_delete(2, sheets), TK_ERROR_no_errors);
    EXPECT_LT(TK_SESSION_ask_entity_count(), before);
    TK_ENTITY_delete(1, &body);
}

}  // namespace

namespace {

TEST(TkBlend, FreeFormBlendIsABlendSurfaceWithItsSpine) {
    // A loft through three circles has a free-form side; rounding its top rim
    // with radius 0.2 gives a free-form blend between the side and the top plane.
    int rim = 0;
    const int body = testsupport::LoftedBodyOfThreeCircles(&rim);
    ASSERT_NE(body, 0);
    ASSERT_NE(rim, 0);
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &rim, 0.2), TK_ERROR_no_errors);
    int blend = 0;
    for (int f : FacesOf(body))
        if (surface_class(f) == TK_CLASS_blend) blend = f;
    ASSERT_NE(blend, 0);
    int bs = 0;
    TK_FACE_ask_surf(blend, &bs);
    TK_BLENDSF_sf_s sf;
    ASSERT_EQ(TK_BLENDSF_ask(bs, &sf), TK_ERROR_no_errors);
    EXPECT_DOUBLE_EQ(sf.radii[0], 0.2);
    EXPECT_DOUBLE_EQ(sf.radii[1], 0.2);
    ASSERT_NE(sf.supports[0], 0);
    ASSERT_NE(sf.supports[1], 0);
    // Every spine point lies a radius away from both supporting surfaces.
    const TK_range_o_s o{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0};
    for (int k = 0; k <= 8; ++k) {
        const double t = sf.spine_interval.value[0] +
                         (sf.spine_interval.value[1] - sf.spine_interval.value[0]) * k / 8.0;
        TK_VECTOR_s p[1];
        ASSERT_EQ(TK_CURVE_eval(sf.spine, t, 0, p), TK_ERROR_no_errors);
        EXPECT_NEAR(p[0].coord[2], 2.8, 1e-5);
        for (int i = 0; i < 2; ++i) {
            int found = 0;
            TK_range_1_r_s rr;
            ASSERT_EQ(TK_GEOM_range_vector(sf.supports[i], &p[0], &o, &found, &rr), TK_ERROR_no_errors);
            EXPECT_NEAR(rr.distance, 0.2, 1e-5);  // the blend surface itself is fitted
        }
    }
    TK_ENTITY_delete(1, &sf.spine);
    // A cylindrical blend is no blend surface.
    int cyl = 0;
    TK_CYL_sf_s csf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1.0};
    TK_CYL_create(&csf, &cyl);
    EXPECT_EQ(TK_BLENDSF_ask(cyl, &sf), TK_ERROR_wrong_class);
    int all[2] = {body, cyl};
    EXPECT_EQ(TK_ENTITY_delete(2, all), TK_ERROR_no_errors);
}

}  // namespace

namespace {

TEST(TkBlend, RoundedRimOfACylinderIsAPeriodicTorusBlend) {
    TK_AXIS2_sf_s f{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(2.0, 3.0, &f, &body), TK_ERROR_no_errors);
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(body, &n, &a);
    std::vector<int> rims = TakeKernelArray(a, n);
    ASSERT_EQ(rims.size(), 2u);
    int top = testsupport::BoxOf(rims[0]).coord[2] > 1 ? rims[0] : rims[1];
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &top, 0.5), TK_ERROR_no_errors);
    int blend = 0;
    for (int fc : FacesOf(body))
        if (surface_class(fc) == TK_CLASS_torus) blend = fc;
    ASSERT_NE(blend, 0);
    int s = 0;
    TK_FACE_ask_surf(blend, &s);
    TK_TORUS_sf_s t;
    ASSERT_EQ(TK_TORUS_ask(s, &t), TK_ERROR_no_errors);
    EXPECT_NEAR(t.minor_radius, 0.5, 1e-9);
    EXPECT_NEAR(t.major_radius, 1.5, 1e-9);
    // A blend that closes on itself: two ring edges without vertices, two winding loops.
    TK_FACE_ask_edges(blend, &n, &a);
    std::vector<int> edges = TakeKernelArray(a, n);
    ASSERT_EQ(edges.size(), 2u);
    for (int e : edges) {
        int v[2];
        TK_EDGE_ask_vertices(e, v);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[1], 0);
    }
    TK_FACE_ask_loops(blend, &n, &a);
    for (int l : TakeKernelArray(a, n)) {
        int type = 0;
        TK_LOOP_ask_type(l, &type);
        EXPECT_EQ(type, TK_LOOP_type_winding);
    }
    EXPECT_EQ(n, 2);
    TK_ENTITY_delete(1, &body);

    // A sphere: one face without loops, no edges, no vertices.
    int sphere = 0;
    ASSERT_EQ(TK_BODY_create_solid_sphere(1.0, &f, &sphere), TK_ERROR_no_errors);
    std::vector<int> sf = FacesOf(sphere);
    ASSERT_EQ(sf.size(), 1u);
    TK_FACE_ask_loops(sf[0], &n, &a);
    EXPECT_EQ(TakeKernelArray(a, n).size(), 0u);
    TK_BODY_ask_edges(sphere, &n, &a);
    EXPECT_EQ(TakeKernelArray(a, n).size(), 0u);
    // Its extreme along z is the pole exactly: the tie-breaks change nothing.
    TK_VECTOR_s z{{0, 0, 1}}, x{{1, 0, 0}}, y{{0, 1, 0}}, pole;
    ASSERT_EQ(TK_FACE_find_extreme(sf[0], &z, &x, &y, &pole), TK_ERROR_no_errors);
    EXPECT_NEAR(pole.coord[0], 0, 1e-9);
    EXPECT_NEAR(pole.coord[2], 1, 1e-9);
    TK_ENTITY_delete(1, &sphere);
}

}  // namespace
