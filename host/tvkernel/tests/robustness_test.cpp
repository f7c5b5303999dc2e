// Every query given an unknown tag, a deleted tag or an entity of the wrong
// class answers an error code and clears its outputs; none crashes.
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Call {
    const char* name;
    std::function<TK_ERROR_t(int)> run;
};

std::vector<Call> calls() {
    static TK_VECTOR_s p[16], v{{1, 2, 3}}, n;
    static TK_INTERVAL_s iv;
    static TK_UVBOX_s uvb;
    static TK_BOX_s box;
    static TK_range_1_r_s r1;
    static TK_range_2_r_s r2;
    static int result, count, tag, tags2[2];
    static int* list;
    static double d;
    static TK_LOGICAL_t logical;
    static TK_CURVE_param_s cp;
    static TK_SURF_params_s sp;
    static TK_BCURVE_sf_s bsf;
    static TK_CYL_sf_s cyl;
    static TK_BLENDSF_sf_s blend;
    static TK_FACE_find_blend_unders_r_s unders;
    const TK_range_o_s o{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0};
    return {
        {"CURVE_eval", [](int t) { return TK_CURVE_eval(t, 0.5, 1, p); }},
        {"CURVE_ask_interval", [](int t) { return TK_CURVE_ask_interval(t, &iv); }},
        {"CURVE_ask_param", [](int t) { return TK_CURVE_ask_param(t, &cp); }},
        {"CURVE_find_length", [](int t) { return TK_CURVE_find_length(t, nullptr, &d, nullptr); }},
        {"CURVE_parameterise_vector", [](int t) { return TK_CURVE_parameterise_vector(t, &v, &d); }},
        {"BCURVE_ask", [](int t) { return TK_BCURVE_ask(t, &bsf); }},
        {"BCURVE_reparameterise", [](int t) { return TK_BCURVE_reparameterise(t, 0, 1); }},
        {"SURF_eval", [](int t) { return TK_SURF_eval(t, TK_UV_s{{0, 0}}, 1, 1, p); }},
        {"SURF_eval_with_normal", [](int t) { return TK_SURF_eval_with_normal(t, TK_UV_s{{0, 0}}, 0, 0, p, &n); }},
        {"SURF_parameterise_vector", [](int t) { TK_UV_s uv; return TK_SURF_parameterise_vector(t, &v, &uv); }},
        {"SURF_ask_uvbox", [](int t) { return TK_SURF_ask_uvbox(t, &uvb); }},
        {"SURF_ask_params", [](int t) { return TK_SURF_ask_params(t, &sp); }},
        {"SURF_offset", [](int t) { return TK_SURF_offset(t, 1.0); }},
        {"SURF_make_sheet_body", [](int t) { return TK_SURF_make_sheet_body(t, TK_UVBOX_s{{0, 0, 1, 1}}, &tag); }},
        {"CYL_ask", [](int t) { return TK_CYL_ask(t, &cyl); }},
        {"BLENDSF_ask", [](int t) { return TK_BLENDSF_ask(t, &blend); }},
        {"BODY_ask_faces", [](int t) { return TK_BODY_ask_faces(t, &count, &list); }},
        {"BODY_ask_type", [](int t) { return TK_BODY_ask_type(t, &result); }},
        {"BODY_imprint_plane", [](int t) { return TK_BODY_imprint_plane(t, t, &count, &list); }},
        {"BODY_blend_edges", [](int t) { return TK_BODY_blend_edges(t, 1, &t, 0.1); }},
        {"FACE_ask_surf", [](int t) { return TK_FACE_ask_surf(t, &tag); }},
        {"FACE_ask_loops", [](int t) { return TK_FACE_ask_loops(t, &count, &list); }},
        {"FACE_find_uvbox", [](int t) { return TK_FACE_find_uvbox(t, &uvb); }},
        {"FACE_is_uvbox", [](int t) { return TK_FACE_is_uvbox(t, &logical); }},
        {"FACE_find_extreme", [](int t) { return TK_FACE_find_extreme(t, &v, &v, &v, p); }},
        {"FACE_find_blend_unders", [](int t) { return TK_FACE_find_blend_unders(t, nullptr, &unders); }},
        {"FACE_intersect_face", [](int t) { return TK_FACE_intersect_face(t, t, &count, &list, nullptr); }},
        {"LOOP_ask_type", [](int t) { return TK_LOOP_ask_type(t, &result); }},
        {"FIN_ask_loop", [](int t) { return TK_FIN_ask_loop(t, &tag); }},
        {"EDGE_ask_vertices", [](int t) { return TK_EDGE_ask_vertices(t, tags2); }},
        {"EDGE_ask_geometry", [](int t) { TK_VECTOR_s ends[2]; return TK_EDGE_ask_geometry(t, &tag, ends, &iv, &logical); }},
        {"EDGE_is_smooth", [](int t) { return TK_EDGE_is_smooth(t, 0.1, &logical); }},
        {"VERTEX_ask_oriented_edges", [](int t) { return TK_VERTEX_ask_oriented_edges(t, &count, &list, nullptr); }},
        {"TOPOL_find_box", [](int t) { return TK_TOPOL_find_box(t, &box); }},
        {"TOPOL_range_vector", [o](int t) { return TK_TOPOL_range_vector(t, &v, &o, &result, &r1); }},
        {"GEOM_range", [o](int t) { return TK_GEOM_range(t, t, &o, &result, &r2); }},
        {"GEOM_range_local", [o](int t) {
             TK_range_2_r_s* rs = nullptr;
             return TK_GEOM_range_local(t, t, &o, &count, &rs);
         }},
        {"SURF_intersect_curve", [](int t) { return TK_SURF_intersect_curve(t, t, nullptr, &count, nullptr, nullptr, nullptr, nullptr); }},
        {"SURF_intersect_surf", [](int t) { return TK_SURF_intersect_surf(t, t, nullptr, nullptr, nullptr, &count, &list); }},
        {"SPCURVE_ask", [](int t) {
             TK_SPCURVE_sf_s s;
             return TK_SPCURVE_ask(t, &s);
         }},
        {"ENTITY_copy", [](int t) { return TK_ENTITY_copy(t, &tag); }},
    };
}

TEST(TkRobustness, UnknownDeletedAndWrongClassTagsGiveErrors) {
    TK_POINT_sf_s psf{{{0, 0, 0}}};
    int deleted = 0, point = 0;
    ASSERT_EQ(TK_POINT_create(&psf, &deleted), TK_ERROR_no_errors);
    ASSERT_EQ(TK_ENTITY_delete(1, &deleted), TK_ERROR_no_errors);
    ASSERT_EQ(TK_POINT_create(&psf, &point), TK_ERROR_no_errors);
    const int before = TK_SESSION_ask_entity_count();
    for (const Call& c : calls()) {
        EXPECT_EQ(c.run(0), TK_ERROR_not_an_entity) << c.name;
        EXPECT_EQ(c.run(-5), TK_ERROR_not_an_entity) << c.name;
        EXPECT_EQ(c.run(deleted), TK_ERROR_not_an_entity) << c.name;
        // A point is of the wrong class for all but the copy and the ranges
        // between geometries (point to point is a fine range).
        const std::string name = c.name;
        if (name != "ENTITY_copy" && name != "GEOM_range" && name != "GEOM_range_local") {
            EXPECT_EQ(c.run(point), TK_ERROR_wrong_class) << c.name;
        }
    }
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);  // nothing made on the way
    TK_range_2_r_s r;
    int found = 0;
    EXPECT_EQ(TK_GEOM_range(point, point, nullptr, &found, &r), TK_ERROR_no_errors);
    EXPECT_EQ(found, TK_range_found);
    EXPECT_EQ(r.distance, 0.0);
    TK_ENTITY_delete(1, &point);
}

TEST(TkRobustness, NullOutputsAreRefused) {
    TK_POINT_sf_s psf{{{0, 0, 0}}};
    int point = 0;
    ASSERT_EQ(TK_POINT_create(&psf, &point), TK_ERROR_no_errors);
    EXPECT_EQ(TK_ENTITY_ask_class(point, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_ENTITY_is(point, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_POINT_ask(point, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_CURVE_eval(point, 0, 0, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_ENTITY_delete(1, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_ENTITY_delete(-1, &point), TK_ERROR_bad_value);
    EXPECT_EQ(TK_BCURVE_extend_r_f(nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_MEMORY_free(nullptr), TK_ERROR_no_errors);
    TK_ENTITY_delete(1, &point);
}

}  // namespace
