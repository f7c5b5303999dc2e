// The kernel interface seen from a test (uses GoogleTest): arrays taken out of
// kernel blocks, frames, the faces and edges of a body, and simple geometry built
// with a check that the kernel accepted it (a B-spline sheet among it).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testsupport/expect.h"
#include "tvkernel/tvkernel.h"

namespace testsupport {

// The first n elements of a kernel array as a vector; the block is released
// with TK_MEMORY_free.
template <class T>
std::vector<T> TakeKernelArray(T* block, int n) {
    std::vector<T> out(block, block + n);
    TK_MEMORY_free(block);
    return out;
}

// A frame at (x, y, z) with the given axis and reference direction (z and x by default).
inline TK_AXIS2_sf_s Frame(double x = 0, double y = 0, double z = 0, TK_VECTOR_s axis = {{0, 0, 1}},
                           TK_VECTOR_s ref = {{1, 0, 0}}) {
    return TK_AXIS2_sf_s{{{x, y, z}}, axis, ref};
}

inline void ExpectNear3(const TK_VECTOR_s& v, double x, double y, double z, double tol) {
    ExpectNear3(v.coord, x, y, z, tol);
}

inline std::vector<int> FacesOf(int body) {
    int n = 0;
    int* faces = nullptr;
    EXPECT_EQ(TK_BODY_ask_faces(body, &n, &faces), TK_ERROR_no_errors);
    return TakeKernelArray(faces, n);
}

// The first face of the body whose surface is of the class; 0 when none is.
inline int FaceOfClass(int body, TK_CLASS_t cls) {
    for (int face : FacesOf(body)) {
        int surface = 0;
        TK_CLASS_t c = 0;
        TK_FACE_ask_surf(face, &surface);
        TK_ENTITY_ask_class(surface, &c);
        if (c == cls) return face;
    }
    return 0;
}

inline std::vector<int> EdgesOf(int body) {
    int n = 0;
    int* edges = nullptr;
    EXPECT_EQ(TK_BODY_ask_edges(body, &n, &edges), TK_ERROR_no_errors);
    return TakeKernelArray(edges, n);
}

inline int Line(TK_VECTOR_s p, TK_VECTOR_s d) {
    TK_LINE_sf_s sf{{p, d}};
    int l = 0;
    EXPECT_EQ(TK_LINE_create(&sf, &l), TK_ERROR_no_errors);
    return l;
}

inline int Plane(TK_AXIS2_sf_s b) {
    TK_PLANE_sf_s sf{b};
    int p = 0;
    EXPECT_EQ(TK_PLANE_create(&sf, &p), TK_ERROR_no_errors);
    return p;
}

inline int Circle(TK_AXIS2_sf_s b, double r) {
    TK_CIRCLE_sf_s sf{b, r};
    int c = 0;
    EXPECT_EQ(TK_CIRCLE_create(&sf, &c), TK_ERROR_no_errors);
    return c;
}

// A solid cylinder standing on the origin about Z, its frame turned by `turn`
// (radians) about Z, so that its circular edges start at that angle.
inline int TurnedCylinder(double radius, double height, double turn) {
    TK_AXIS2_sf_s frame = Frame(0, 0, 0, {{0, 0, 1}}, {{std::cos(turn), std::sin(turn), 0}});
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_cyl(radius, height, &frame, &body), TK_ERROR_no_errors);
    return body;
}

// A quarter turn of a helix rising by 1 as a curve on a cylinder of radius 2
// about Z (kernel units): the parameter curve (u, v) = (pi/2 t, t), t in [0, 1].
struct QuarterHelix {
    int cylinder = 0, parameterCurve = 0, curve = 0;
};
inline QuarterHelix QuarterHelixOnCylinder() {
    QuarterHelix h;
    TK_CYL_sf_s csf{Frame(), 2.0};
    EXPECT_EQ(TK_CYL_create(&csf, &h.cylinder), TK_ERROR_no_errors);
    double v[] = {0, 0, 0, M_PI / 2, 1, 0};
    int mult[] = {2, 2};
    double knot[] = {0, 1};
    TK_BCURVE_sf_s bsf{1, 2, 3, 0, v, 2, mult, knot, 0, 0};
    EXPECT_EQ(TK_BCURVE_create(&bsf, &h.parameterCurve), TK_ERROR_no_errors);
    TK_SPCURVE_sf_s sf{h.cylinder, h.parameterCurve};
    EXPECT_EQ(TK_SPCURVE_create(&sf, &h.curve), TK_ERROR_no_errors);
    return h;
}

// The box of a topology; a refusal fails the test.
inline TK_BOX_s BoxOf(int topol) {
    TK_BOX_s b{};
    EXPECT_EQ(TK_TOPOL_find_box(topol, &b), TK_ERROR_no_errors);
    return b;
}

// A solid lofted through three circles about the Z axis, of radii 2, 1.2 and 1.5
// at heights 0, 1.5 and 3 (a free-form side between two planes), with the edge
// of its top rim; 0 when the kernel refuses.
inline int LoftedBodyOfThreeCircles(int* topRim) {
    *topRim = 0;
    int c[3] = {0, 0, 0};
    const double z[3] = {0, 1.5, 3}, r[3] = {2, 1.2, 1.5};
    for (int i = 0; i < 3; ++i) {
        TK_CIRCLE_sf_s sf{{{{0, 0, z[i]}}, {{0, 0, 1}}, {{1, 0, 0}}}, r[i]};
        if (TK_CIRCLE_create(&sf, &c[i]) != TK_ERROR_no_errors) return 0;
    }
    int body = 0;
    if (TK_BODY_make_lofted(3, c, &body) != TK_ERROR_no_errors) return 0;
    for (int e : EdgesOf(body))
        if (BoxOf(e).coord[2] > 2.9) *topRim = e;
    return body;
}

// The highest circular edge of a body along Z (the top circle of an upright
// cylinder); 0 when it has none.
inline int TopCircleOf(int body) {
    int top = 0;
    double best = -1e300;
    for (int e : EdgesOf(body)) {
        int curve = 0;
        TK_EDGE_ask_curve(e, &curve);
        TK_CIRCLE_sf_s circle;
        if (TK_CIRCLE_ask(curve, &circle) == TK_ERROR_no_errors && circle.basis_set.location.coord[2] > best) {
            best = circle.basis_set.location.coord[2];
            top = e;
        }
    }
    return top;
}

// A sheet body over a Bezier surface of the degrees over [0, 1]^2: poles as
// x y z triples (kernel lengths), u running fastest.
inline int BezierSheet(int degree_u, int degree_v, double* poles) {
    int mult_u[2] = {degree_u + 1, degree_u + 1}, mult_v[2] = {degree_v + 1, degree_v + 1};
    double knots[2] = {0, 1};
    TK_BSURF_sf_s sf{degree_u, degree_v, degree_u + 1, degree_v + 1, 3,     0, poles, 2,
                     2,        mult_u,   mult_v,       knots,        knots, 0, 0};
    int surface = 0, sheet = 0;
    EXPECT_EQ(TK_BSURF_create(&sf, &surface), TK_ERROR_no_errors);
    EXPECT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, 1, 1}}, &sheet), TK_ERROR_no_errors);
    return sheet;
}

// A sheet body over a bicubic B-surface of `size` square (kernel lengths) whose
// inner poles rise and fall, so that its four edges are cubic B-curves that are
// neither straight nor planar arcs.
inline int BSplineSheet(double size) {
    double poles[16 * 3];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double* p = poles + 3 * (4 * j + i);
            p[0] = size * i / 3.0;
            p[1] = size * j / 3.0;
            p[2] = size * 0.2 * ((i + 2 * j) % 3 - 1);
        }
    return BezierSheet(3, 3, poles);
}

// A sheet of two planar faces (millimetre part lengths) folded along y = fold:
// z = 0 over [x0, x1] x [y0, fold], then rising linearly by `rise` up to y1.
// The two faces share the fold edge.
inline int FoldedSheetMm(double x0, double x1, double y0, double fold, double y1, double rise) {
    constexpr double k = 0.001;
    double flat[12] = {x0 * k, y0 * k, 0, x1 * k, y0 * k, 0, x0 * k, fold * k, 0, x1 * k, fold * k, 0};
    double tilted[12] = {x0 * k, fold * k, 0, x1 * k, fold * k, 0, x0 * k, y1 * k, rise * k, x1 * k, y1 * k, rise * k};
    int pieces[2] = {BezierSheet(1, 1, flat), BezierSheet(1, 1, tilted)};
    int faces[2] = {FacesOf(pieces[0]).at(0), FacesOf(pieces[1]).at(0)};
    int sheet = 0, sheets = 0;
    EXPECT_EQ(TK_FACE_sew(2, faces, 1e-9, &sheet, &sheets), TK_ERROR_no_errors);
    EXPECT_EQ(sheets, 1);
    TK_ENTITY_delete(2, pieces);
    return sheet;
}

// Solids about the origin given in millimetre part lengths (the kernel works
// in metres, the default factors): a sphere of the radius and a block of the
// size whose corner is the origin. The sphere's longitudes are measured from
// `ref` about Z.
inline int SolidSphereMm(double radius_mm, TK_VECTOR_s ref = {{1, 0, 0}}) {
    const TK_AXIS2_sf_s frame = Frame(0, 0, 0, {{0, 0, 1}}, ref);
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_sphere(radius_mm * 0.001, &frame, &body), TK_ERROR_no_errors);
    return body;
}

inline int SolidBlockMm(double size_mm) {
    const TK_AXIS2_sf_s frame = Frame();
    int body = 0;
    const double s = size_mm * 0.001;
    EXPECT_EQ(TK_BODY_create_solid_block(s, s, s, &frame, &body), TK_ERROR_no_errors);
    return body;
}

}  // namespace testsupport
