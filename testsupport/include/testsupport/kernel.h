// The kernel interface seen from a test: arrays taken out of kernel blocks,
// frames, the faces and edges of a body, and simple geometry built with a check
// that the kernel accepted it.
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

}  // namespace testsupport
