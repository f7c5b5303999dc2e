// Every query given an unknown tag, a deleted tag or an entity of the wrong
// class answers an error code and clears its outputs; none crashes.
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Feeds bad tags, null pointers, non-finite numbers and degenerate shapes to the kernel and checks
// the error code that comes back. Most checks are table rows that pair a name, printed when an
// expectation fails, with a closure making one kernel call. In the tag table the closure takes the
// tag, so one row serves for several kinds of bad tag; in the later tables each closure carries
// its own fault or gets a buffer to fill. Entity counts are taken once the fixtures exist and
// compared before they are deleted, so a call that fails but leaves an entity behind still shows.
struct Call {
    const char* name;
    std::function<TK_ERROR_t(int)> run;
};

// The closures run after this function has returned, so the storage they write to is static: the
// lambdas name it without capturing it, and it outlives the call. A plain local captured by
// reference would dangle. The rows share this storage, which does no harm because only the
// returned error code is looked at.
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
    // Not static, so the range rows capture it by value and each closure keeps its own copy after
    // the function returns.
    const TK_range_o_s o{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0};
    return {
        {"CURVE_eval", [](int t) { return TK_CURVE_eval(t, 0.5, 1, p); }},
        {"CURVE_ask_interval", [](int t) { return TK_CURVE_ask_interval(t, &iv); }},
        {"CURVE_ask_param", [](int t) { return TK_CURVE_ask_param(t, &cp); }},
        {"CURVE_find_length", [](int t) { return TK_CURVE_find_length(t, nullptr, &d, nullptr); }},
        {"CURVE_parameterise_vector", [](int t) { return TK_CURVE_parameterise_vector(t, &v, &d); }},
        {"BCURVE_ask", [](int t) { return TK_BCURVE_ask(t, &bsf); }},
        {"BCURVE_reparameterise", [](int t) { return TK_BCURVE_reparameterise(t, 0, 1); }},
        {"SURF_eval",
         [](int t) {
             return TK_SURF_eval(t, TK_UV_s{{0, 0}}, 1, 1, p);
         }},
        {"SURF_eval_with_normal",
         [](int t) {
             return TK_SURF_eval_with_normal(t, TK_UV_s{{0, 0}}, 0, 0, p, &n);
         }},
        {"SURF_parameterise_vector",
         [](int t) {
             TK_UV_s uv;
             // The pair may be a local of the closure because the kernel call is over before the
             // closure returns; only the error code leaves it.
             return TK_SURF_parameterise_vector(t, &v, &uv);
         }},
        {"SURF_ask_uvbox", [](int t) { return TK_SURF_ask_uvbox(t, &uvb); }},
        {"SURF_ask_params", [](int t) { return TK_SURF_ask_params(t, &sp); }},
        {"SURF_offset", [](int t) { return TK_SURF_offset(t, 1.0); }},
        {"SURF_make_sheet_body",
         [](int t) {
             return TK_SURF_make_sheet_body(t, TK_UVBOX_s{{0, 0, 1, 1}}, &tag);
         }},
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
        {"EDGE_ask_geometry",
         [](int t) {
             TK_VECTOR_s ends[2];
             return TK_EDGE_ask_geometry(t, &tag, ends, &iv, &logical);
         }},
        {"EDGE_is_smooth", [](int t) { return TK_EDGE_is_smooth(t, 0.1, &logical); }},
        {"VERTEX_ask_oriented_edges", [](int t) { return TK_VERTEX_ask_oriented_edges(t, &count, &list, nullptr); }},
        {"TOPOL_find_box", [](int t) { return TK_TOPOL_find_box(t, &box); }},
        {"TOPOL_range_vector", [o](int t) { return TK_TOPOL_range_vector(t, &v, &o, &result, &r1); }},
        {"GEOM_range", [o](int t) { return TK_GEOM_range(t, t, &o, &result, &r2); }},
        {"GEOM_range_local",
         [o](int t) {
             // A local list pointer is enough here: the caller skips this row for the live point,
             // so it runs only with tags that are expected to fail and has no list to hand back.
             TK_range_2_r_s* rs = nullptr;
             return TK_GEOM_range_local(t, t, &o, &count, &rs);
         }},
        {"SURF_intersect_curve",
         [](int t) { return TK_SURF_intersect_curve(t, t, nullptr, &count, nullptr, nullptr, nullptr, nullptr); }},
        {"SURF_intersect_surf",
         [](int t) { return TK_SURF_intersect_surf(t, t, nullptr, nullptr, nullptr, &count, &list); }},
        {"SPCURVE_ask",
         [](int t) {
             TK_SPCURVE_sf_s s;
             return TK_SPCURVE_ask(t, &s);
         }},
        {"ENTITY_copy", [](int t) { return TK_ENTITY_copy(t, &tag); }},
    };
}

// Tags that name nothing (zero, negative, deleted) must give not_an_entity, while a live point
// gives wrong_class where a curve, surface or topology is wanted. A caller can thus tell a stale
// tag from a misused one.
TEST(TkRobustness, UnknownDeletedAndWrongClassTagsGiveErrors) {
    TK_POINT_sf_s psf{{{0, 0, 0}}};
    int deleted = 0, point = 0;
    ASSERT_EQ(TK_POINT_create(&psf, &deleted), TK_ERROR_no_errors);
    // Deleting before the second point is made matters: if the kernel handed the freed tag
    // straight out again, `deleted` would name the live point and the not_an_entity checks below
    // would fail.
    ASSERT_EQ(TK_ENTITY_delete(1, &deleted), TK_ERROR_no_errors);
    ASSERT_EQ(TK_POINT_create(&psf, &point), TK_ERROR_no_errors);
    // Counted with the live point already made and the other already gone, so the loop has to
    // leave the number exactly as it is.
    const int before = TK_SESSION_ask_entity_count();
    for (const Call& c : calls()) {
        EXPECT_EQ(c.run(0), TK_ERROR_not_an_entity) << c.name;
        EXPECT_EQ(c.run(-5), TK_ERROR_not_an_entity) << c.name;
        EXPECT_EQ(c.run(deleted), TK_ERROR_not_an_entity) << c.name;
        // A point is of the wrong class for all but the copy and the ranges
        // between geometries (point to point is a fine range).
        const std::string name = c.name;
        // The exceptions are matched by the text of the row's name, so renaming a row in calls()
        // without changing it here makes the wrong_class check apply to it. Running the copy row
        // on the point would also be expected to make a second entity and upset the count after
        // the loop.
        if (name != "ENTITY_copy" && name != "GEOM_range" && name != "GEOM_range_local") {
            EXPECT_EQ(c.run(point), TK_ERROR_wrong_class) << c.name;
        }
    }
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);  // nothing made on the way
    TK_range_2_r_s r;
    int found = 0;
    // Null options are accepted, unlike the null outputs refused in the next test. Both ends are
    // the same point, so the distance is compared with 0.0 exactly and not within a tolerance.
    EXPECT_EQ(TK_GEOM_range(point, point, nullptr, &found, &r), TK_ERROR_no_errors);
    EXPECT_EQ(found, TK_range_found);
    EXPECT_EQ(r.distance, 0.0);
    TK_ENTITY_delete(1, &point);
}

// Each null is passed with otherwise usable arguments, except where noted, so that null_argument
// can only come from the null itself.
TEST(TkRobustness, NullOutputsAreRefused) {
    TK_POINT_sf_s psf{{{0, 0, 0}}};
    int point = 0;
    ASSERT_EQ(TK_POINT_create(&psf, &point), TK_ERROR_no_errors);
    EXPECT_EQ(TK_ENTITY_ask_class(point, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_ENTITY_is(point, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_POINT_ask(point, nullptr), TK_ERROR_null_argument);
    // The point is also of the wrong class for a curve evaluation, so this fixes the order of the
    // checks: the null output is reported ahead of the class.
    EXPECT_EQ(TK_CURVE_eval(point, 0, 0, nullptr), TK_ERROR_null_argument);
    EXPECT_EQ(TK_ENTITY_delete(1, nullptr), TK_ERROR_null_argument);
    // The pointer is good here and the count is the fault, hence bad_value and not null_argument.
    EXPECT_EQ(TK_ENTITY_delete(-1, &point), TK_ERROR_bad_value);
    EXPECT_EQ(TK_BCURVE_extend_r_f(nullptr), TK_ERROR_null_argument);
    // Freeing null succeeds, so callers may free a list pointer without first asking whether the
    // list was empty.
    EXPECT_EQ(TK_MEMORY_free(nullptr), TK_ERROR_no_errors);
    TK_ENTITY_delete(1, &point);
}

// NaN, infinite, degenerate and out-of-range input: every call answers an
// error code (never a crash, never success with a NaN inside) and makes nothing.
TEST(TkRobustness, NonFiniteAndDegenerateInputGivesErrors) {
    // A NaN compares false with everything, so a test such as `radius <= 0` lets it through. That
    // is why NaN has rows of its own beside the zero and negative ones.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TK_AXIS2_sf_s good{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    const TK_AXIS2_sf_s nan_axis{{{0, 0, 0}}, {{0, nan, 1}}, {{1, 0, 0}}};
    const TK_AXIS2_sf_s zero_axis{{{0, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}};
    // The reference direction (0, 0, 2) is parallel to the axis (0, 0, 1). Their cross product is
    // zero, so no direction across the axis can be derived from the pair, though neither vector is
    // zero.
    const TK_AXIS2_sf_s ref_along_axis{{{0, 0, 0}}, {{0, 0, 1}}, {{0, 0, 2}}};
    int block = 0, circle = 0, cyl = 0, bcurve = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(1, 2, 3, &good, &block), TK_ERROR_no_errors);
    TK_CIRCLE_sf_s csf{good, 1.0};
    ASSERT_EQ(TK_CIRCLE_create(&csf, &circle), TK_ERROR_no_errors);
    TK_CYL_sf_s ysf{good, 1.0};
    ASSERT_EQ(TK_CYL_create(&ysf, &cyl), TK_ERROR_no_errors);
    double poles[9] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
    // The multiplicities add up to 3 + 3 = 6, which is the 3 vertices plus degree 2 plus 1. With
    // each end knot repeated 3 times the curve starts on its first pole and ends on its last, (2,
    // 0, 0), which the check after the loop relies on.
    int mult[2] = {3, 3};
    double knots[2] = {0, 1};
    // The form holds pointers to the three arrays above and not their contents. The rows below
    // copy it and swap one pointer or count, so the arrays must stay alive and unaltered until the
    // loop is done.
    TK_BCURVE_sf_s bsf{2, 3, 3, 0, poles, 2, mult, knots, 0, 0};
    ASSERT_EQ(TK_BCURVE_create(&bsf, &bcurve), TK_ERROR_no_errors);
    int n_faces = 0, n_edges = 0;
    int *faces = nullptr, *edges = nullptr;
    ASSERT_EQ(TK_BODY_ask_faces(block, &n_faces, &faces), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_ask_edges(block, &n_edges, &edges), TK_ERROR_no_errors);
    // The two tags are taken out before the lists are freed. Which face and edge they are is of no
    // matter, since the fault lies in the other arguments.
    const int face = faces[0], edge = edges[0];
    TK_MEMORY_free(faces);
    TK_MEMORY_free(edges);
    // Taken after the fixtures are made and the block's faces and edges asked for, so whatever
    // those calls bring in belongs to the starting count.
    const int before = TK_SESSION_ask_entity_count();

    int out = 0, count = 0;
    double d = 0;
    TK_VECTOR_s p[16], v_nan{{nan, 0, 0}}, v_inf{{0, inf, 0}}, v_zero{{0, 0, 0}}, v_one{{1, 0, 0}};
    TK_range_o_s o{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0};
    TK_range_o_s o_nan_bound = o;
    // The kind of bound is set together with its value; with the kind left at none there would be
    // no distance bound for the NaN to spoil.
    o_nan_bound.bound_1 = TK_range_bound_distance;
    o_nan_bound.distance_bound = nan;
    TK_range_1_r_s r1;
    TK_range_2_r_s r2;
    TK_LOGICAL_t logical;

    // These closures take no argument and capture by reference, so everything declared above must
    // outlive the loop. Arrays declared inside a closure need to last only for its one kernel
    // call.
    struct Case {
        const char* name;
        std::function<TK_ERROR_t()> run;
    };
    const std::vector<Case> cases = {
        {"point at NaN",
         [&] {
             TK_POINT_sf_s s{v_nan};
             return TK_POINT_create(&s, &out);
         }},
        {"line along NaN",
         [&] {
             TK_LINE_sf_s s{{v_one, v_nan}};
             return TK_LINE_create(&s, &out);
         }},
        {"line along zero",
         [&] {
             TK_LINE_sf_s s{{v_one, v_zero}};
             return TK_LINE_create(&s, &out);
         }},
        {"circle of NaN axis",
         [&] {
             TK_CIRCLE_sf_s s{nan_axis, 1};
             return TK_CIRCLE_create(&s, &out);
         }},
        {"circle of zero axis",
         [&] {
             TK_CIRCLE_sf_s s{zero_axis, 1};
             return TK_CIRCLE_create(&s, &out);
         }},
        {"circle, reference along axis",
         [&] {
             TK_CIRCLE_sf_s s{ref_along_axis, 1};
             return TK_CIRCLE_create(&s, &out);
         }},
        {"circle of radius 0",
         [&] {
             TK_CIRCLE_sf_s s{good, 0};
             return TK_CIRCLE_create(&s, &out);
         }},
        {"circle of radius NaN",
         [&] {
             TK_CIRCLE_sf_s s{good, nan};
             return TK_CIRCLE_create(&s, &out);
         }},
        {"ellipse minor above major",
         [&] {
             TK_ELLIPSE_sf_s s{good, 1, 2};
             return TK_ELLIPSE_create(&s, &out);
         }},
        {"cylinder of radius inf",
         [&] {
             // Infinity passes a plain `radius > 0` test, so this row needs a check for
             // finiteness.
             TK_CYL_sf_s s{good, inf};
             return TK_CYL_create(&s, &out);
         }},
        {"cone of half angle pi/2",
         [&] {
             // At a half angle of pi/2 a cone flattens into a plane. M_PI / 2 is not exactly pi/2
             // as a double, and its tangent is huge but finite (about 1.6e16), so looking for an
             // infinite tangent would not catch it.
             TK_CONE_sf_s s{good, 1, M_PI / 2};
             return TK_CONE_create(&s, &out);
         }},
        {"sphere of radius -1",
         [&] {
             TK_SPHERE_sf_s s{good, -1};
             return TK_SPHERE_create(&s, &out);
         }},
        {"torus of NaN radius",
         [&] {
             TK_TORUS_sf_s s{good, nan, 1};
             return TK_TORUS_create(&s, &out);
         }},
        {"spun about zero axis",
         [&] {
             // The profile circle is a good one; only the direction of the spin axis, given after
             // its base point, is zero.
             TK_SPUN_sf_s s{circle, {v_one, v_zero}};
             return TK_SPUN_create(&s, &out);
         }},
        {"B-curve knots out of order",
         [&] {
             // The multiplicities stay 3 and 3, so the knot count still adds up and the falling
             // order 1, 0 is the only fault.
             double k[2] = {1, 0};
             TK_BCURVE_sf_s s = bsf;
             s.knot = k;
             return TK_BCURVE_create(&s, &out);
         }},
        {"B-curve with too few vertices",
         [&] {
             // Degree 2 needs at least 3 vertices and gets 2. The multiplicities add up to 4 where
             // 2 + 2 + 1 = 5 are wanted, so either check may refuse it; the row asks only for some
             // error.
             int m[2] = {2, 2};
             TK_BCURVE_sf_s s = bsf;
             s.n_vertices = 2;
             s.knot_mult = m;
             return TK_BCURVE_create(&s, &out);
         }},
        {"B-curve with a NaN vertex",
         [&] {
             double q[9] = {0, 0, 0, nan, 1, 0, 2, 0, 0};
             TK_BCURVE_sf_s s = bsf;
             s.vertex = q;
             return TK_BCURVE_create(&s, &out);
         }},
        {"B-curve with a zero weight",
         [&] {
             // Four numbers to a vertex, the last being the weight: (0, 0, 0, 1), (1, 1, 0, 0),
             // (2, 0, 0, 1). The middle vertex has weight zero.
             double q[12] = {0, 0, 0, 1, 1, 1, 0, 0, 2, 0, 0, 1};
             TK_BCURVE_sf_s s = bsf;
             s.vertex = q;
             // The dimension and the rational flag change together, or the twelve numbers would
             // not be read as three weighted vertices.
             s.vertex_dim = 4;
             s.is_rational = 1;
             return TK_BCURVE_create(&s, &out);
         }},
        {"B-curve reparameterised to NaN", [&] { return TK_BCURVE_reparameterise(bcurve, 0, nan); }},
        {"B-curve reparameterised backwards", [&] { return TK_BCURVE_reparameterise(bcurve, 1, 0); }},
        {"B-curve extended by NaN",
         [&] {
             // The first end is extended by a length of NaN and the second not at all, so the NaN
             // length is the one thing wrong.
             TK_BCURVE_extend_o_s x{2,   TK_extension_linear,      TK_extension_length,
                                    nan, TK_extension_linear,      TK_extension_none,
                                    0,   TK_extension_extend_curve};
             TK_BCURVE_extend_r_s r;
             return TK_BCURVE_extend(bcurve, &x, &r);
         }},
        {"curve at NaN", [&] { return TK_CURVE_eval(circle, nan, 1, p); }},
        {"B-curve past its end", [&] { return TK_CURVE_eval(bcurve, 1.5, 0, p); }},
        {"curve, four derivatives", [&] { return TK_CURVE_eval(circle, 0, 4, p); }},
        {"curve length over NaN",
         [&] {
             TK_INTERVAL_s iv{{0, nan}};
             return TK_CURVE_find_length(circle, &iv, &d, nullptr);
         }},
        {"curve parameter of NaN", [&] { return TK_CURVE_parameterise_vector(circle, &v_nan, &d); }},
        {"curve interface parameter of inf", [&] { return TK_CURVE_convert_parm_to_ki(bcurve, inf, &d); }},
        {"surface at NaN",
         [&] {
             return TK_SURF_eval(cyl, TK_UV_s{{nan, 0}}, 1, 1, p);
         }},
        {"surface, negative derivatives",
         [&] {
             return TK_SURF_eval(cyl, TK_UV_s{{0, 0}}, -1, 0, p);
         }},
        {"surface parameters of inf",
         [&] {
             TK_UV_s uv;
             return TK_SURF_parameterise_vector(cyl, &v_inf, &uv);
         }},
        {"surface offset by NaN", [&] { return TK_SURF_offset(cyl, nan); }},
        {"sheet over a NaN box",
         [&] {
             return TK_SURF_make_sheet_body(cyl, TK_UVBOX_s{{0, 0, nan, 1}}, &out);
         }},
        {"sheet over an empty box",
         [&] {
             // The box is given as low u, low v, high u, high v: v runs from 0 to 1 but u from 0
             // to 0, so the sheet would have no area.
             return TK_SURF_make_sheet_body(cyl, TK_UVBOX_s{{0, 0, 0, 1}}, &out);
         }},
        {"block of NaN width", [&] { return TK_BODY_create_solid_block(nan, 1, 1, &good, &out); }},
        {"block of zero height", [&] { return TK_BODY_create_solid_block(1, 1, 0, &good, &out); }},
        {"cylinder body in a NaN frame", [&] { return TK_BODY_create_solid_cyl(1, 1, &nan_axis, &out); }},
        {"blend of NaN radius", [&] { return TK_BODY_blend_edges(block, 1, &edge, nan); }},
        {"blend of zero radius", [&] { return TK_BODY_blend_edges(block, 1, &edge, 0); }},
        {"smoothness within NaN", [&] { return TK_EDGE_is_smooth(edge, nan, &logical); }},
        {"face containing a NaN pair",
         [&] {
             double uv[2] = {nan, 0};
             TK_FACE_contains_vectors_o_s c{1, 1, uv, nullptr, nullptr};
             int* res = nullptr;
             return TK_FACE_contains_vectors(face, &c, &res);
         }},
        {"face extreme along NaN", [&] { return TK_FACE_find_extreme(face, &v_nan, &v_one, &v_one, p); }},
        {"face extreme along zero", [&] { return TK_FACE_find_extreme(face, &v_zero, &v_one, &v_one, p); }},
        {"range to NaN", [&] { return TK_GEOM_range_vector(circle, &v_nan, &o, &count, &r1); }},
        {"topology range to inf", [&] { return TK_TOPOL_range_vector(block, &v_inf, &o, &count, &r1); }},
        {"range within a NaN bound", [&] { return TK_GEOM_range(circle, cyl, &o_nan_bound, &count, &r2); }},
        {"local ranges to NaN",
         [&] {
             TK_range_1_r_s* rs = nullptr;
             return TK_GEOM_range_local_vector(circle, &v_nan, &o, &count, &rs);
         }},
        {"intersection over a NaN interval",
         [&] {
             // The flag before the interval turns it on and the 0 after it leaves the box out, so
             // the NaN end of the interval is what has to be refused.
             TK_SURF_intersect_curve_o_s io{1, 1, {{0, nan}}, 0, {}};
             return TK_SURF_intersect_curve(cyl, circle, &io, &count, nullptr, nullptr, nullptr, nullptr);
         }},
        {"intersection inside an inverted box",
         [&] {
             // The low corner (1, 1, 1) lies above the high corner (0, 0, 0) on all three axes.
             // All the numbers are finite, so only comparing the corners finds the fault.
             TK_SURF_intersect_surf_o_s io{1, 1, {{1, 1, 1, 0, 0, 0}}};
             int* curves = nullptr;
             return TK_SURF_intersect_surf(cyl, cyl, &io, nullptr, nullptr, &count, &curves);
         }},
        {"perpendicular of zero", [&] { return TK_VECTOR_perpendicular(&v_zero, nullptr, p); }},
        {"perpendicular of NaN", [&] { return TK_VECTOR_perpendicular(&v_one, &v_nan, p); }},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a tag written by one row is not blamed on the next.
        out = 0;
        const TK_ERROR_t err = c.run();
        // Any error will do here; the table does not fix which code a given fault gets.
        EXPECT_NE(err, TK_ERROR_no_errors) << c.name;
        // This shows that no tag was handed out, not that the output was cleared, because it was
        // zero beforehand. Clearing is tested separately below with a non-zero fill. For rows that
        // do not write to `out` it holds trivially.
        EXPECT_EQ(out, 0) << c.name;
    }
    // Compared once after all the rows, so a failure says that something was left behind but not
    // by which row.
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before) << "nothing is made from bad input";
    // The entities given bad input are unchanged.
    TK_VECTOR_s at[1];
    // The end of the curve is still at parameter 1.0 and on the last pole (2, 0, 0). A refused
    // reparameterisation or extension that had already altered the curve would move one or the
    // other.
    ASSERT_EQ(TK_CURVE_eval(bcurve, 1.0, 0, at), TK_ERROR_no_errors);
    EXPECT_NEAR(at[0].coord[0], 2.0, 1e-12);
    TK_CYL_sf_s after;
    ASSERT_EQ(TK_CYL_ask(cyl, &after), TK_ERROR_no_errors);
    // The offset row passes the cylinder with no separate output tag, so a NaN that got into the
    // surface would show in its radius. The value is compared exactly, since nothing should have
    // touched it.
    EXPECT_EQ(after.radius, 1.0);
    int all[4] = {block, circle, cyl, bcurve};
    // Success here also shows that the block came through the refused blends as a live entity.
    EXPECT_EQ(TK_ENTITY_delete(4, all), TK_ERROR_no_errors);
}

// Outputs of a failed call are cleared, not left as they were.
TEST(TkRobustness, FailedQueriesClearTheirOutputs) {
    // The output is passed as an untyped pointer so that one loop can check results of any type;
    // each closure casts it back to the type its call expects.
    struct Case {
        const char* name;
        // Must match what the closure's call writes. Too small and the call writes past the
        // buffer; too large and the fill left at the end fails the row.
        std::size_t bytes;
        std::function<TK_ERROR_t(void*)> run;
    };
    // Tag 0 is refused by every row with the same code, so the loop can expect not_an_entity
    // throughout.
    const int bad = 0;
    const TK_VECTOR_s v{{1, 2, 3}};
    const std::vector<Case> cases = {
        {"POINT_ask", sizeof(TK_POINT_sf_s),
         [&](void* o) { return TK_POINT_ask(bad, static_cast<TK_POINT_sf_s*>(o)); }},
        {"LINE_ask", sizeof(TK_LINE_sf_s), [&](void* o) { return TK_LINE_ask(bad, static_cast<TK_LINE_sf_s*>(o)); }},
        {"CIRCLE_ask", sizeof(TK_CIRCLE_sf_s),
         [&](void* o) { return TK_CIRCLE_ask(bad, static_cast<TK_CIRCLE_sf_s*>(o)); }},
        {"ELLIPSE_ask", sizeof(TK_ELLIPSE_sf_s),
         [&](void* o) { return TK_ELLIPSE_ask(bad, static_cast<TK_ELLIPSE_sf_s*>(o)); }},
        {"PLANE_ask", sizeof(TK_PLANE_sf_s),
         [&](void* o) { return TK_PLANE_ask(bad, static_cast<TK_PLANE_sf_s*>(o)); }},
        {"CYL_ask", sizeof(TK_CYL_sf_s), [&](void* o) { return TK_CYL_ask(bad, static_cast<TK_CYL_sf_s*>(o)); }},
        {"CONE_ask", sizeof(TK_CONE_sf_s), [&](void* o) { return TK_CONE_ask(bad, static_cast<TK_CONE_sf_s*>(o)); }},
        {"SPHERE_ask", sizeof(TK_SPHERE_sf_s),
         [&](void* o) { return TK_SPHERE_ask(bad, static_cast<TK_SPHERE_sf_s*>(o)); }},
        {"TORUS_ask", sizeof(TK_TORUS_sf_s),
         [&](void* o) { return TK_TORUS_ask(bad, static_cast<TK_TORUS_sf_s*>(o)); }},
        {"SPUN_ask", sizeof(TK_SPUN_sf_s), [&](void* o) { return TK_SPUN_ask(bad, static_cast<TK_SPUN_sf_s*>(o)); }},
        {"OFFSET_ask", sizeof(TK_OFFSET_sf_s),
         [&](void* o) { return TK_OFFSET_ask(bad, static_cast<TK_OFFSET_sf_s*>(o)); }},
        {"CURVE_eval", 4 * sizeof(TK_VECTOR_s),
         [&](void* o) { return TK_CURVE_eval(bad, 0, 3, static_cast<TK_VECTOR_s*>(o)); }},
        {"CURVE_ask_interval", sizeof(TK_INTERVAL_s),
         [&](void* o) { return TK_CURVE_ask_interval(bad, static_cast<TK_INTERVAL_s*>(o)); }},
        {"CURVE_ask_param", sizeof(TK_CURVE_param_s),
         [&](void* o) { return TK_CURVE_ask_param(bad, static_cast<TK_CURVE_param_s*>(o)); }},
        {"CURVE_parameterise_vector", sizeof(double),
         [&](void* o) { return TK_CURVE_parameterise_vector(bad, &v, static_cast<double*>(o)); }},
        {"CURVE_convert_parm_to_ki", sizeof(double),
         [&](void* o) { return TK_CURVE_convert_parm_to_ki(bad, 0, static_cast<double*>(o)); }},
        {"SURF_eval", 16 * sizeof(TK_VECTOR_s),
         [&](void* o) {
             // Derivatives up to 3 in both u and v make 4 x 4 = 16 vectors, the size given for the
             // row, so the whole grid must be cleared and not just the position.
             return TK_SURF_eval(bad, TK_UV_s{{0, 0}}, 3, 3, static_cast<TK_VECTOR_s*>(o));
         }},
        {"SURF_eval_with_normal", sizeof(TK_VECTOR_s),
         [&](void* o) {
             // The position goes to a local that nobody looks at; this row checks the normal
             // alone.
             TK_VECTOR_s p[1];
             return TK_SURF_eval_with_normal(bad, TK_UV_s{{0, 0}}, 0, 0, p, static_cast<TK_VECTOR_s*>(o));
         }},
        {"SURF_parameterise_vector", sizeof(TK_UV_s),
         [&](void* o) { return TK_SURF_parameterise_vector(bad, &v, static_cast<TK_UV_s*>(o)); }},
        {"SURF_ask_uvbox", sizeof(TK_UVBOX_s),
         [&](void* o) { return TK_SURF_ask_uvbox(bad, static_cast<TK_UVBOX_s*>(o)); }},
        {"SURF_ask_params", sizeof(TK_SURF_params_s),
         [&](void* o) { return TK_SURF_ask_params(bad, static_cast<TK_SURF_params_s*>(o)); }},
        {"BODY_ask_type", sizeof(int), [&](void* o) { return TK_BODY_ask_type(bad, static_cast<int*>(o)); }},
        {"FIN_is_positive", sizeof(int), [&](void* o) { return TK_FIN_is_positive(bad, static_cast<int*>(o)); }},
        {"EDGE_ask_geometry", 2 * sizeof(TK_VECTOR_s),
         [&](void* o) {
             // The curve tag is thrown away and the last two outputs are null, so only the two end
             // positions are checked.
             int curve;
             return TK_EDGE_ask_geometry(bad, &curve, static_cast<TK_VECTOR_s*>(o), nullptr, nullptr);
         }},
        {"VERTEX_ask_position", sizeof(TK_VECTOR_s),
         [&](void* o) { return TK_VERTEX_ask_position(bad, static_cast<TK_VECTOR_s*>(o)); }},
        {"TOPOL_find_box", sizeof(TK_BOX_s),
         [&](void* o) { return TK_TOPOL_find_box(bad, static_cast<TK_BOX_s*>(o)); }},
        {"FACE_find_uvbox", sizeof(TK_UVBOX_s),
         [&](void* o) { return TK_FACE_find_uvbox(bad, static_cast<TK_UVBOX_s*>(o)); }},
        {"FACE_find_extreme", sizeof(TK_VECTOR_s),
         [&](void* o) { return TK_FACE_find_extreme(bad, &v, &v, &v, static_cast<TK_VECTOR_s*>(o)); }},
    };
    for (const Case& c : cases) {
        // Filled with a non-zero byte so that any part the call leaves alone can be seen. A buffer
        // of zeros would pass even if the call wrote nothing.
        std::vector<unsigned char> out(c.bytes, 0x5a);
        EXPECT_EQ(c.run(out.data()), TK_ERROR_not_an_entity) << c.name;
        bool cleared = true;
        // Every byte has to be zero, any padding inside a structure included. Clearing just the
        // first of a vector's three doubles would leave sixteen bytes of the fill and fail the
        // row.
        for (unsigned char b : out) cleared = cleared && b == 0;
        EXPECT_TRUE(cleared) << c.name;
    }
}

}  // namespace
