// The kernel interface seen from a test (uses GoogleTest): arrays taken out of
// kernel blocks, frames, the faces and edges of a body, and simple geometry built
// with a check that the kernel accepted it (a B-spline sheet among it).
#pragma once

#include <gtest/gtest.h>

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
    int mult[2] = {4, 4};
    double knots[2] = {0, 1};
    TK_BSURF_sf_s sf{3, 3, 4, 4, 3, 0, poles, 2, 2, mult, mult, knots, knots, 0, 0};
    int surface = 0, sheet = 0;
    EXPECT_EQ(TK_BSURF_create(&sf, &surface), TK_ERROR_no_errors);
    EXPECT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, 1, 1}}, &sheet), TK_ERROR_no_errors);
    return sheet;
}

}  // namespace testsupport
