// Kernel queries: minimum distances (global and local) with their ends and
// parameters, intersections of surfaces with curves and surfaces, face/face
// sections, and imprinting a plane onto a block and a sheet.
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using testsupport::Circle;
using testsupport::FacesOf;
using testsupport::Frame;
using testsupport::Line;
using testsupport::Plane;

namespace {

void expect_vec(const TK_VECTOR_s& v, double x, double y, double z, double tol = 1e-9) {
    testsupport::ExpectNear3(v, x, y, z, tol);
}

const TK_range_o_s kRange{2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 500, TK_range_type_minimum,
                          0};

TEST(TkRange, PositionToGeometryWithEndsAndParameters) {
    int c = Circle(Frame(), 2.0);
    TK_VECTOR_s p{{0, 5, 7}};
    int result = 0;
    TK_range_1_r_s r;
    ASSERT_EQ(TK_GEOM_range_vector(c, &p, &kRange, &result, &r), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.distance, std::hypot(3.0, 7.0), 1e-9);
    EXPECT_EQ(r.end.entity, c);
    expect_vec(r.end.vector, 0, 2, 0);
    ASSERT_EQ(r.end.n_parameters, 1);
    EXPECT_NEAR(r.end.parameters[0], M_PI / 2, 1e-9);

    TK_CYL_sf_s csf{Frame(), 1.0};
    int cyl = 0;
    ASSERT_EQ(TK_CYL_create(&csf, &cyl), TK_ERROR_no_errors);
    TK_VECTOR_s q{{-3, 0, 4}};
    ASSERT_EQ(TK_GEOM_range_vector(cyl, &q, &kRange, &result, &r), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.distance, 2.0, 1e-9);
    ASSERT_EQ(r.end.n_parameters, 2);
    EXPECT_NEAR(r.end.parameters[0], M_PI, 1e-9);
    EXPECT_NEAR(r.end.parameters[1], 4.0, 1e-9);

    // A distance bound below the distance: nothing found, no error.
    TK_range_o_s bounded = kRange;
    bounded.bound_1 = TK_range_bound_distance;
    bounded.distance_bound = 1.0;
    ASSERT_EQ(TK_GEOM_range_vector(cyl, &q, &bounded, &result, &r), TK_ERROR_no_errors);
    EXPECT_EQ(result, TK_range_not_found);
    TK_range_o_s old = kRange;
    old.o_t_version = 7;
    EXPECT_EQ(TK_GEOM_range_vector(cyl, &q, &old, &result, &r), TK_ERROR_bad_version);
    TK_VECTOR_s nan{{NAN, 0, 0}};
    EXPECT_EQ(TK_GEOM_range_vector(cyl, &nan, &kRange, &result, &r), TK_ERROR_bad_value);
    int both[2] = {c, cyl};
    TK_ENTITY_delete(2, both);
}

TEST(TkRange, TopologyToPositionAndArrayPicksTheNearestFace) {
    TK_AXIS2_sf_s b = Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(2, 2, 2, &b, &body), TK_ERROR_no_errors);
    std::vector<int> faces = FacesOf(body);
    TK_VECTOR_s p{{1, 1, 5}};
    int result = 0;
    TK_range_1_r_s r;
    ASSERT_EQ(TK_TOPOL_range_array_vector(static_cast<int>(faces.size()), faces.data(), &p, &kRange, &result, &r),
              TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.distance, 3.0, 1e-9);
    expect_vec(r.end.vector, 1, 1, 2);
    // The face found is the top face: its surface at the reported uv is the foot.
    int surf = 0;
    ASSERT_EQ(TK_FACE_ask_surf(r.end.entity, &surf), TK_ERROR_no_errors);
    ASSERT_EQ(r.end.n_parameters, 2);
    TK_VECTOR_s s[1];
    ASSERT_EQ(TK_SURF_eval(surf, TK_UV_s{{r.end.parameters[0], r.end.parameters[1]}}, 0, 0, s), TK_ERROR_no_errors);
    expect_vec(s[0], 1, 1, 2);

    // Outside a corner the nearest point of the body is the corner.
    TK_VECTOR_s corner{{3, 3, 3}};
    ASSERT_EQ(TK_TOPOL_range_vector(body, &corner, &kRange, &result, &r), TK_ERROR_no_errors);
    EXPECT_NEAR(r.distance, std::sqrt(3.0), 1e-9);
    EXPECT_EQ(TK_TOPOL_range_vector(surf, &corner, &kRange, &result, &r), TK_ERROR_wrong_class);
    TK_ENTITY_delete(1, &body);
}

// A point on a face a few micrometres from its edge lies on that face
// (distance 0, the point itself as the foot), and is that far from the face
// beyond the edge.
TEST(TkRange, PointOnAFaceNearItsEdge) {
    TK_AXIS2_sf_s b = Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &b, &body), TK_ERROR_no_errors);
    for (double y : {2.4e-9, 2.4e-6, 1e-4}) {
        SCOPED_TRACE(y);
        const TK_VECTOR_s p{{0.01, y, 0.005 + y}};
        double nearest = 1e300, next = 1e300;
        TK_VECTOR_s foot{};
        for (int f : FacesOf(body)) {
            int result = 0;
            TK_range_1_r_s r;
            ASSERT_EQ(TK_TOPOL_range_vector(f, &p, &kRange, &result, &r), TK_ERROR_no_errors);
            ASSERT_EQ(result, TK_range_found);
            if (r.distance < nearest) {
                next = nearest, nearest = r.distance, foot = r.end.vector;
            } else {
                next = std::min(next, r.distance);
            }
        }
        EXPECT_LT(nearest, 1e-15);
        expect_vec(foot, p.coord[0], p.coord[1], p.coord[2], 1e-15);
        EXPECT_NEAR(next, y, 1e-12);
    }
    TK_ENTITY_delete(1, &body);
}

TEST(TkRange, GeometryPairsAndTopologyToGeometry) {
    // Skew lines: x axis and a line along y through (0, 0, 3).
    int a = Line({{0, 0, 0}}, {{1, 0, 0}});
    int b = Line({{5, 0, 3}}, {{0, 1, 0}});
    int result = 0;
    TK_range_2_r_s r;
    ASSERT_EQ(TK_GEOM_range(a, b, &kRange, &result, &r), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.distance, 3.0, 1e-7);
    expect_vec(r.end[0].vector, 5, 0, 0, 1e-6);
    EXPECT_NEAR(r.end[0].parameters[0], 5.0, 1e-6);
    EXPECT_EQ(r.end[1].entity, b);

    // A point against a block's edge through the kernel point entity.
    TK_AXIS2_sf_s f = Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(1, 1, 1, &f, &body), TK_ERROR_no_errors);
    TK_POINT_sf_s psf{{{0.5, -1, -1}}};
    int pt = 0;
    ASSERT_EQ(TK_POINT_create(&psf, &pt), TK_ERROR_no_errors);
    ASSERT_EQ(TK_TOPOL_range_geom(body, pt, &kRange, &result, &r), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.distance, std::sqrt(2.0), 1e-9);
    expect_vec(r.end[0].vector, 0.5, 0, 0);
    expect_vec(r.end[1].vector, 0.5, -1, -1);
    int all[4] = {a, b, body, pt};
    TK_ENTITY_delete(4, all);
}

TEST(TkRange, SurfaceToLineGivesTheEndOnTheSurface) {
    // A cylinder of radius 1 about z and a skew line along y at x = 4, z = 2.
    TK_CYL_sf_s csf{Frame(), 1.0};
    int cyl = 0;
    ASSERT_EQ(TK_CYL_create(&csf, &cyl), TK_ERROR_no_errors);
    int l = Line({{4, 0, 2}}, {{0, 1, 0}});
    int result = 0;
    TK_range_2_r_s r;
    ASSERT_EQ(TK_GEOM_range(cyl, l, &kRange, &result, &r), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.distance, 3.0, 1e-6);
    expect_vec(r.end[0].vector, 1, 0, 2, 1e-5);
    ASSERT_EQ(r.end[0].n_parameters, 2);
    EXPECT_NEAR(r.end[0].parameters[1], 2.0, 1e-5);
    ASSERT_EQ(r.end[1].n_parameters, 1);
    EXPECT_NEAR(r.end[1].parameters[0], 0.0, 1e-5);
    // A plane and a line parallel to it: the distance between them.
    int pl = Plane(Frame());
    int par = Line({{0, 0, 3}}, {{1, 1, 0}});
    ASSERT_EQ(TK_GEOM_range(pl, par, &kRange, &result, &r), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    EXPECT_NEAR(r.distance, 3.0, 1e-7);
    EXPECT_NEAR(r.end[0].vector.coord[2], 0.0, 1e-9);
    int all[4] = {cyl, l, pl, par};
    TK_ENTITY_delete(4, all);
}

TEST(TkRange, LocalMinimaOfAPositionToACircleAndBetweenCurves) {
    // From a point off centre a circle has one distance minimum (and one maximum).
    int c = Circle(Frame(), 2.0);
    TK_VECTOR_s p{{1, 0, 0}};
    int n = 0;
    TK_range_1_r_s* rs = nullptr;
    ASSERT_EQ(TK_GEOM_range_local_vector(c, &p, &kRange, &n, &rs), TK_ERROR_no_errors);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(rs[0].distance, 1.0, 1e-9);
    expect_vec(rs[0].end.vector, 2, 0, 0);
    TK_MEMORY_free(rs);

    // A line in the circle's plane at x = 1 has minima at its two crossings only.
    int l = Line({{1, -5, 0}}, {{0, 1, 0}});
    TK_range_2_r_s* rr = nullptr;
    ASSERT_EQ(TK_GEOM_range_local(l, c, &kRange, &n, &rr), TK_ERROR_no_errors);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(rr[i].distance, 0.0, 1e-7);
        EXPECT_NEAR(std::fabs(rr[i].end[0].vector.coord[1]), std::sqrt(3.0), 1e-6);
    }
    TK_MEMORY_free(rr);
    int both[2] = {c, l};
    TK_ENTITY_delete(2, both);
}

TEST(TkRange, LocalMinimaBeyondTheDistanceBoundAreLeftOut) {
    // A line crossing a circle of radius 2 at x = 1.5: minima 0 at both
    // crossings; from (0, 0, 3) the circle is sqrt(13) away everywhere.
    int c = Circle(Frame(), 2.0);
    int l = Line({{1.5, -5, 0}}, {{0, 1, 0}});
    TK_POINT_sf_s psf{{{0, 0, 3}}};
    int pt = 0;
    ASSERT_EQ(TK_POINT_create(&psf, &pt), TK_ERROR_no_errors);
    TK_range_o_s bound = kRange;
    bound.bound_1 = TK_range_bound_distance;
    bound.distance_bound = 1.0;
    int n = -1;
    TK_range_1_r_s* rs = nullptr;
    TK_VECTOR_s far{{0, 0, 3}};
    ASSERT_EQ(TK_GEOM_range_local_vector(c, &far, &bound, &n, &rs), TK_ERROR_no_errors);
    EXPECT_EQ(n, 0);
    TK_MEMORY_free(rs);
    TK_range_2_r_s* rr = nullptr;
    ASSERT_EQ(TK_GEOM_range_local(pt, c, &bound, &n, &rr), TK_ERROR_no_errors);
    EXPECT_EQ(n, 0);
    TK_MEMORY_free(rr);
    ASSERT_EQ(TK_GEOM_range_local(c, pt, &bound, &n, &rr), TK_ERROR_no_errors);
    EXPECT_EQ(n, 0);
    TK_MEMORY_free(rr);
    // Between the curves: the two crossings are kept, each with its own
    // parameters (a dropped candidate must not overwrite a kept one).
    bound.distance_bound = 0.5;
    ASSERT_EQ(TK_GEOM_range_local(l, c, &bound, &n, &rr), TK_ERROR_no_errors);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
        TK_VECTOR_s on_line[1], on_circle[1];
        ASSERT_EQ(TK_CURVE_eval(l, rr[i].end[0].parameters[0], 0, on_line), TK_ERROR_no_errors);
        ASSERT_EQ(TK_CURVE_eval(c, rr[i].end[1].parameters[0], 0, on_circle), TK_ERROR_no_errors);
        expect_vec(on_line[0], rr[i].end[0].vector.coord[0], rr[i].end[0].vector.coord[1], rr[i].end[0].vector.coord[2],
                   1e-7);
        expect_vec(on_circle[0], rr[i].end[1].vector.coord[0], rr[i].end[1].vector.coord[1],
                   rr[i].end[1].vector.coord[2], 1e-7);
    }
    TK_MEMORY_free(rr);
    int all[3] = {c, l, pt};
    TK_ENTITY_delete(3, all);
}

TEST(TkIntersect, LineWithSurfacesOverAnIntervalAndABox) {
    TK_CYL_sf_s csf{Frame(), 2.0};
    int cyl = 0;
    ASSERT_EQ(TK_CYL_create(&csf, &cyl), TK_ERROR_no_errors);
    int l = Line({{-10, 0, 1}}, {{1, 0, 0}});
    int n = 0;
    TK_VECTOR_s* pts = nullptr;
    TK_UV_s* uvs = nullptr;
    double* ts = nullptr;
    int* types = nullptr;
    ASSERT_EQ(TK_SURF_intersect_curve(cyl, l, nullptr, &n, &pts, &uvs, &ts, &types), TK_ERROR_no_errors);
    ASSERT_EQ(n, 2);
    expect_vec(pts[0], -2, 0, 1, 1e-7);
    expect_vec(pts[1], 2, 0, 1, 1e-7);
    EXPECT_NEAR(ts[0], 8.0, 1e-7);
    EXPECT_NEAR(ts[1], 12.0, 1e-7);
    EXPECT_NEAR(uvs[0].param[0], M_PI, 1e-7);
    EXPECT_NEAR(uvs[0].param[1], 1.0, 1e-7);
    EXPECT_EQ(types[0], TK_intersect_simple);
    TK_MEMORY_free(pts);
    TK_MEMORY_free(uvs);
    TK_MEMORY_free(ts);
    TK_MEMORY_free(types);

    // Only the part of the line over [0, 10]; then only points in a box with x > 0.
    TK_SURF_intersect_curve_o_s o{1, 1, {{0, 10}}, 0, {}};
    ASSERT_EQ(TK_SURF_intersect_curve(cyl, l, &o, &n, nullptr, nullptr, &ts, nullptr), TK_ERROR_no_errors);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(ts[0], 8.0, 1e-7);
    TK_MEMORY_free(ts);
    TK_SURF_intersect_curve_o_s boxed{1, 0, {}, 1, {{0, -5, -5, 5, 5, 5}}};
    ASSERT_EQ(TK_SURF_intersect_curve(cyl, l, &boxed, &n, &pts, nullptr, nullptr, nullptr), TK_ERROR_no_errors);
    ASSERT_EQ(n, 1);
    expect_vec(pts[0], 2, 0, 1, 1e-7);
    TK_MEMORY_free(pts);

    // A line touching the cylinder is a tangent intersection; a missing one gives none.
    int touch = Line({{2, -5, 0}}, {{0, 1, 0}});
    ASSERT_EQ(TK_SURF_intersect_curve(cyl, touch, nullptr, &n, nullptr, nullptr, nullptr, &types), TK_ERROR_no_errors);
    ASSERT_GE(n, 1);
    EXPECT_EQ(types[0], TK_intersect_tangent);
    TK_MEMORY_free(types);
    int miss = Line({{5, -5, 0}}, {{0, 1, 0}});
    ASSERT_EQ(TK_SURF_intersect_curve(cyl, miss, nullptr, &n, nullptr, nullptr, nullptr, nullptr), TK_ERROR_no_errors);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(TK_SURF_intersect_curve(l, cyl, nullptr, &n, nullptr, nullptr, nullptr, nullptr), TK_ERROR_wrong_class);

    // A circle meets a plane through its centre at two parameters in [0, 2 pi).
    int c = Circle(Frame(), 1.0);
    int pl = Plane(Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}}));
    ASSERT_EQ(TK_SURF_intersect_curve(pl, c, nullptr, &n, nullptr, nullptr, &ts, nullptr), TK_ERROR_no_errors);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(ts[0], M_PI / 2, 1e-7);
    EXPECT_NEAR(ts[1], 3 * M_PI / 2, 1e-7);
    TK_MEMORY_free(ts);
    int all[6] = {cyl, l, touch, miss, c, pl};
    TK_ENTITY_delete(6, all);
}

// A cubic wave swinging 25 mm above and below a bicubic patch of 0.1 m square
// (kernel metres) crosses it ten times or so, some crossings shallow: the
// intersection finds every one. The patch's x and y are 0.1 u and 0.1 v exactly
// (its poles are evenly spaced), so the reference counts the sign changes of the
// height of the curve over the patch, sampled densely.
TEST(TkIntersect, WavyCurveOverAPatchMeetsItAtEveryCrossing) {
    double poles[16 * 3];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double* q = poles + 3 * (4 * j + i);
            q[0] = 0.1 * i / 3.0, q[1] = 0.1 * j / 3.0, q[2] = 0.02 * ((i + 2 * j) % 3 - 1);
        }
    int sheet = testsupport::BezierSheet(3, 3, poles), surface = 0;
    ASSERT_EQ(TK_FACE_ask_surf(FacesOf(sheet).front(), &surface), TK_ERROR_no_errors);
    for (double across : {0.17, 0.45, 0.79, 0.83}) {
        SCOPED_TRACE(across);
        std::vector<double> vertices;
        for (int k = 0; k <= 12; ++k)
            vertices.insert(vertices.end(), {-0.005 + 0.11 * k / 12, 0.1 * across, k % 2 ? 0.025 : -0.025});
        std::vector<double> knots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        std::vector<int> mults = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4};
        TK_BCURVE_sf_s sf{3, 13, 3, 0, vertices.data(), 11, mults.data(), knots.data(), 0, 0};
        int curve = 0;
        ASSERT_EQ(TK_BCURVE_create(&sf, &curve), TK_ERROR_no_errors);
        auto height = [&](double t, bool* over) {
            TK_VECTOR_s p, q;
            TK_CURVE_eval(curve, t, 0, &p);
            const TK_UV_s uv{{p.coord[0] / 0.1, p.coord[1] / 0.1}};
            *over = uv.param[0] >= 0 && uv.param[0] <= 1;
            TK_SURF_eval(surface, uv, 0, 0, &q);
            return p.coord[2] - q.coord[2];
        };
        int expected = 0;
        bool over = false, wasOver = false;
        double before = height(0, &wasOver);
        for (int k = 1; k <= 200000; ++k) {
            const double h = height(10.0 * k / 200000, &over);
            expected += over && wasOver && (h > 0) != (before > 0);
            before = h, wasOver = over;
        }
        int n = 0;
        TK_UV_s* uvs = nullptr;
        TK_VECTOR_s* pts = nullptr;
        ASSERT_EQ(TK_SURF_intersect_curve(surface, curve, nullptr, &n, &pts, &uvs, nullptr, nullptr),
                  TK_ERROR_no_errors);
        int inside = 0;
        for (int i = 0; i < n; ++i) {
            if (uvs[i].param[0] < 0 || uvs[i].param[0] > 1) continue;
            ++inside;
            TK_VECTOR_s q;
            TK_SURF_eval(surface, uvs[i], 0, 0, &q);
            expect_vec(pts[i], q.coord[0], q.coord[1], q.coord[2], 1e-9);
        }
        EXPECT_GE(expected, 8);
        EXPECT_EQ(inside, expected);
        TK_MEMORY_free(uvs);
        TK_MEMORY_free(pts);
        TK_ENTITY_delete(1, &curve);
    }
    TK_ENTITY_delete(1, &sheet);
}

TEST(TkIntersect, SurfacesGiveBoundedCurves) {
    int p1 = Plane(Frame());
    int p2 = Plane(Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}}));
    int n_curves = 0;
    int* curves = nullptr;
    TK_SURF_intersect_surf_o_s o{1, 1, {{-1, -2, -3, 1, 2, 3}}};
    ASSERT_EQ(TK_SURF_intersect_surf(p1, p2, &o, nullptr, nullptr, &n_curves, &curves), TK_ERROR_no_errors);
    ASSERT_EQ(n_curves, 1);
    TK_INTERVAL_s iv;
    ASSERT_EQ(TK_CURVE_ask_interval(curves[0], &iv), TK_ERROR_no_errors);
    EXPECT_NEAR(std::fabs(iv.value[1] - iv.value[0]), 4.0, 1e-9);  // the y axis within the box
    TK_ENTITY_delete(1, curves);
    TK_MEMORY_free(curves);

    // Sphere and plane: the circle of radius sqrt(r^2 - h^2).
    TK_SPHERE_sf_s ssf{Frame(), 2.0};
    int sph = 0;
    ASSERT_EQ(TK_SPHERE_create(&ssf, &sph), TK_ERROR_no_errors);
    int p3 = Plane(Frame(0, 0, 1));
    ASSERT_EQ(TK_SURF_intersect_surf(sph, p3, nullptr, nullptr, nullptr, &n_curves, &curves), TK_ERROR_no_errors);
    ASSERT_EQ(n_curves, 1);
    double len = 0;
    ASSERT_EQ(TK_CURVE_find_length(curves[0], nullptr, &len, nullptr), TK_ERROR_no_errors);
    EXPECT_NEAR(len, 2 * M_PI * std::sqrt(3.0), 1e-6);
    // A whole circle is periodic, so that any arc of it can be cut, through its
    // seam too.
    TK_CURVE_param_s param{};
    ASSERT_EQ(TK_CURVE_ask_param(curves[0], &param), TK_ERROR_no_errors);
    EXPECT_EQ(param.periodic, TK_PARAM_periodic_yes);
    EXPECT_NEAR(param.interval.value[1] - param.interval.value[0], 2 * M_PI, 1e-12);
    TK_ENTITY_delete(1, curves);
    TK_MEMORY_free(curves);
    int all[4] = {p1, p2, sph, p3};
    TK_ENTITY_delete(4, all);
}

TEST(TkIntersect, CurvedPiecesAreIntersectionCurves) {
    // Plane/plane gives a line and sphere/plane a circle; a cylinder through a
    // sphere off its axis gives a curve of no standard form: an intersection
    // curve, which evaluates on both surfaces and has no B-curve form.
    TK_SPHERE_sf_s ssf{Frame(), 2.0};
    TK_CYL_sf_s csf{Frame(1, 0, 0), 1.5};
    int sph = 0, cyl = 0;
    ASSERT_EQ(TK_SPHERE_create(&ssf, &sph), TK_ERROR_no_errors);
    ASSERT_EQ(TK_CYL_create(&csf, &cyl), TK_ERROR_no_errors);
    int p1 = Plane(Frame()), p2 = Plane(Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}})), p3 = Plane(Frame(0, 0, 1));
    struct Pair {
        int a, b;
        TK_CLASS_t cls;
    };
    for (const Pair& pr :
         {Pair{p1, p2, TK_CLASS_line}, Pair{sph, p3, TK_CLASS_circle}, Pair{sph, cyl, TK_CLASS_icurve}}) {
        int n = 0;
        int* curves = nullptr;
        ASSERT_EQ(TK_SURF_intersect_surf(pr.a, pr.b, nullptr, nullptr, nullptr, &n, &curves), TK_ERROR_no_errors);
        ASSERT_GE(n, 1);
        for (int i = 0; i < n; ++i) {
            TK_CLASS_t cls = 0;
            ASSERT_EQ(TK_ENTITY_ask_class(curves[i], &cls), TK_ERROR_no_errors);
            EXPECT_EQ(cls, pr.cls);
            if (cls != TK_CLASS_icurve) continue;
            TK_BCURVE_sf_s bsf;
            EXPECT_EQ(TK_BCURVE_ask(curves[i], &bsf), TK_ERROR_wrong_class);
            TK_INTERVAL_s iv;
            ASSERT_EQ(TK_CURVE_ask_interval(curves[i], &iv), TK_ERROR_no_errors);
            TK_VECTOR_s p[1];
            ASSERT_EQ(TK_CURVE_eval(curves[i], (iv.value[0] + iv.value[1]) / 2, 0, p), TK_ERROR_no_errors);
            const double x = p[0].coord[0], y = p[0].coord[1], z = p[0].coord[2];
            EXPECT_NEAR(x * x + y * y + z * z, 4.0, 1e-5);
            EXPECT_NEAR((x - 1) * (x - 1) + y * y, 2.25, 1e-5);
        }
        TK_ENTITY_delete(n, curves);
        TK_MEMORY_free(curves);
    }
    int all[5] = {sph, cyl, p1, p2, p3};
    TK_ENTITY_delete(5, all);
}

TEST(TkIntersect, TouchingSurfacesGiveIsolatedPoints) {
    // A sphere of radius 2 touches the plane z = 2 at its pole, and a sphere
    // of radius 1 about (3, 0, 0) at (2, 0, 0): points, no curves.
    TK_SPHERE_sf_s ssf{Frame(), 2.0}, small{Frame(3, 0, 0), 1.0};
    int sph = 0, other = 0;
    ASSERT_EQ(TK_SPHERE_create(&ssf, &sph), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SPHERE_create(&small, &other), TK_ERROR_no_errors);
    int pl = Plane(Frame(0, 0, 2));
    struct Touch {
        int surface;
        double x, y, z;
    };
    for (const Touch& t : {Touch{pl, 0, 0, 2}, Touch{other, 2, 0, 0}}) {
        int n_points = -1, n_curves = -1;
        TK_VECTOR_s* points = nullptr;
        int* curves = nullptr;
        ASSERT_EQ(TK_SURF_intersect_surf(sph, t.surface, nullptr, &n_points, &points, &n_curves, &curves),
                  TK_ERROR_no_errors);
        EXPECT_EQ(n_curves, 0);
        ASSERT_EQ(n_points, 1);
        expect_vec(points[0], t.x, t.y, t.z, 1e-6);
        TK_MEMORY_free(points);
        TK_MEMORY_free(curves);
    }
    // A box that leaves the point out.
    TK_SURF_intersect_surf_o_s o{1, 1, {{-1, -1, -1, 1, 1, 1}}};
    int n_points = -1, n_curves = -1;
    int* curves = nullptr;
    ASSERT_EQ(TK_SURF_intersect_surf(sph, pl, &o, &n_points, nullptr, &n_curves, &curves), TK_ERROR_no_errors);
    EXPECT_EQ(n_points, 0);
    TK_MEMORY_free(curves);
    int all[3] = {sph, other, pl};
    TK_ENTITY_delete(3, all);
}

TEST(TkIntersect, FacesOfTwoBlocksMeetAlongASegment) {
    TK_AXIS2_sf_s a = Frame(), b = Frame(1, 1, 1);
    int b1 = 0, b2 = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(2, 2, 2, &a, &b1), TK_ERROR_no_errors);
    ASSERT_EQ(TK_BODY_create_solid_block(2, 2, 2, &b, &b2), TK_ERROR_no_errors);
    // Top face of the first block (z = 2) and the face x = 1 of the second.
    int top = 0, side = 0;
    for (int f : FacesOf(b1)) {
        TK_BOX_s box;
        TK_TOPOL_find_box(f, &box);
        if (std::fabs(box.coord[2] - 2) < 1e-7 && std::fabs(box.coord[5] - 2) < 1e-7) top = f;
    }
    for (int f : FacesOf(b2)) {
        TK_BOX_s box;
        TK_TOPOL_find_box(f, &box);
        if (std::fabs(box.coord[0] - 1) < 1e-7 && std::fabs(box.coord[3] - 1) < 1e-7) side = f;
    }
    ASSERT_NE(top, 0);
    ASSERT_NE(side, 0);
    int n = 0;
    int* curves = nullptr;
    TK_INTERVAL_s* ivs = nullptr;
    ASSERT_EQ(TK_FACE_intersect_face(top, side, &n, &curves, &ivs), TK_ERROR_no_errors);
    ASSERT_EQ(n, 1);
    double len = 0;
    ASSERT_EQ(TK_CURVE_find_length(curves[0], &ivs[0], &len, nullptr), TK_ERROR_no_errors);
    EXPECT_NEAR(len, 1.0, 1e-7);  // x = 1, z = 2, y from 1 to 2
    TK_VECTOR_s p[1];
    TK_CURVE_eval(curves[0], (ivs[0].value[0] + ivs[0].value[1]) / 2, 0, p);
    expect_vec(p[0], 1, 1.5, 2, 1e-7);
    TK_ENTITY_delete(1, curves);
    TK_MEMORY_free(curves);
    TK_MEMORY_free(ivs);
    int both[2] = {b1, b2};
    TK_ENTITY_delete(2, both);
}

TEST(TkImprint, PlaneSplitsTheSideFacesOfABlock) {
    TK_AXIS2_sf_s b = Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(2, 2, 2, &b, &body), TK_ERROR_no_errors);
    std::vector<int> before = FacesOf(body);
    int pl = Plane(Frame(0, 0, 0.5));
    int n = 0;
    int* edges = nullptr;
    ASSERT_EQ(TK_BODY_imprint_plane(body, pl, &n, &edges), TK_ERROR_no_errors);
    EXPECT_EQ(n, 4);  // one new edge round each side face
    for (int i = 0; i < n; ++i) {
        int curve = 0;
        TK_VECTOR_s ends[2];
        ASSERT_EQ(TK_EDGE_ask_geometry(edges[i], &curve, ends, nullptr, nullptr), TK_ERROR_no_errors);
        EXPECT_NEAR(ends[0].coord[2], 0.5, 1e-9);
        EXPECT_NEAR(ends[1].coord[2], 0.5, 1e-9);
    }
    TK_MEMORY_free(edges);
    std::vector<int> after = FacesOf(body);
    EXPECT_EQ(after.size(), 10u);
    int type = 0;
    TK_BODY_ask_type(body, &type);
    EXPECT_EQ(type, TK_BODY_type_solid);
    // Top and bottom faces were not touched: they keep their tags.
    int kept = 0;
    for (int f : before) {
        TK_LOGICAL_t alive = 0;
        TK_ENTITY_is(f, &alive);
        kept += alive;
    }
    EXPECT_EQ(kept, 2);
    // A plane that misses the body changes nothing.
    int far = Plane(Frame(0, 0, 10));
    ASSERT_EQ(TK_BODY_imprint_plane(body, far, &n, &edges), TK_ERROR_no_errors);
    EXPECT_EQ(n, 0);
    TK_MEMORY_free(edges);
    EXPECT_EQ(FacesOf(body).size(), 10u);
    EXPECT_EQ(TK_BODY_imprint_plane(pl, body, &n, &edges), TK_ERROR_wrong_class);
    int all[3] = {body, pl, far};
    TK_ENTITY_delete(3, all);
}

TEST(TkImprint, PlaneOnASheetGivesItsSectionEdges) {
    TK_CYL_sf_s csf{Frame(), 1.0};
    int cyl = 0, sheet = 0;
    ASSERT_EQ(TK_CYL_create(&csf, &cyl), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(cyl, TK_UVBOX_s{{0, 0, M_PI, 2}}, &sheet), TK_ERROR_no_errors);
    int pl = Plane(Frame(0, 0, 1));
    int n = 0;
    int* edges = nullptr;
    ASSERT_EQ(TK_BODY_imprint_plane(sheet, pl, &n, &edges), TK_ERROR_no_errors);
    ASSERT_EQ(n, 1);
    int curve = 0;
    TK_INTERVAL_s iv;
    ASSERT_EQ(TK_EDGE_ask_geometry(edges[0], &curve, nullptr, &iv, nullptr), TK_ERROR_no_errors);
    double len = 0;
    TK_CURVE_find_length(curve, &iv, &len, nullptr);
    EXPECT_NEAR(len, M_PI, 1e-6);  // half a unit circle
    TK_MEMORY_free(edges);
    EXPECT_EQ(FacesOf(sheet).size(), 2u);
    int all[2] = {sheet, pl};  // the cylinder went into the sheet
    EXPECT_EQ(TK_ENTITY_delete(2, all), TK_ERROR_no_errors);
}

TEST(TkSession, QueriesLeaveNoEntitiesBehind) {
    const int before = TK_SESSION_ask_entity_count();
    TK_AXIS2_sf_s b = Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(1, 1, &b, &body), TK_ERROR_no_errors);
    for (int f : FacesOf(body)) {
        int s = 0;
        TK_FACE_ask_surf(f, &s);
        TK_BOX_s box;
        TK_TOPOL_find_box(f, &box);
    }
    TK_ENTITY_delete(1, &body);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
}

}  // namespace
