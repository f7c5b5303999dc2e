// Filleted kernel bodies for the tests of the virtual blend curves: edges and
// faces of a 10 mm block found by their boxes, faces by surface class, and a
// part fixture whose bodies have host entities.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "calculus/evaluator.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/curve_part.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"
#include "../src/blend_topology.h"

namespace blendfixture {

using testsupport::FacesOf;
using testsupport::TakeKernelArray;

constexpr double kMm = 0.001;  // kernel lengths are metres

using testsupport::BoxOf;

inline bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// The kernel edge of the body whose box is the segment between the two
// corners (x0, y0, z0) and (x1, y1, z1), in millimetres.
inline int KernelEdge(int body, double x0, double y0, double z0, double x1, double y1, double z1) {
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(body, &n, &a);
    for (int e : TakeKernelArray(a, n)) {
        const TK_BOX_s b = BoxOf(e);
        if (Near(b.coord[0], x0 * kMm) && Near(b.coord[1], y0 * kMm) && Near(b.coord[2], z0 * kMm) &&
            Near(b.coord[3], x1 * kMm) && Near(b.coord[4], y1 * kMm) && Near(b.coord[5], z1 * kMm))
            return e;
    }
    return 0;
}

inline int SurfaceClass(int kernelFace) {
    int s = 0;
    TK_CLASS_t c = 0;
    TK_FACE_ask_surf(kernelFace, &s);
    TK_ENTITY_ask_class(s, &c);
    return c;
}

// The host faces of the body's kernel faces on surfaces of the class.
inline std::vector<tag_t> HostFacesOfClass(int body, int surfaceClass) {
    std::vector<tag_t> faces;
    for (int f : FacesOf(body))
        if (SurfaceClass(f) == surfaceClass) faces.push_back(pxlook(f));
    return faces;
}

// The host face of the block whose kernel box is flat at the coordinate.
inline tag_t BlockFace(int body, int axis, double value_mm) {
    for (int f : FacesOf(body)) {
        const TK_BOX_s b = BoxOf(f);
        if (SurfaceClass(f) == TK_CLASS_plane && Near(b.coord[axis], value_mm * kMm) &&
            Near(b.coord[axis + 3], value_mm * kMm))
            return pxlook(f);
    }
    return NULL_TAG;
}

struct Point {
    double x, y, z;
};

// Points of a host curve (part units) over its range.
inline std::vector<Point> CurveSamples(tag_t curve, int n) {
    std::vector<Point> points;
    CALC_CURVE_struct_s* ev = EVC_initialize(curve);
    EXPECT_NE(ev, nullptr);
    if (!ev) return points;
    for (int k = 0; k <= n; ++k) {
        double p[3];
        EVC_evaluate(ev, 0, ev->start + ev->span * k / n, p);
        points.push_back({p[0], p[1], p[2]});
    }
    EVC_free(ev);
    return points;
}

// The host curve runs along the segment from a to b (either way), end to end.
inline void ExpectAlongSegment(tag_t curve, Point a, Point b, double tolerance = 1e-6) {
    const std::vector<Point> s = CurveSamples(curve, 8);
    ASSERT_EQ(s.size(), 9u);
    const bool forward = std::hypot(s[0].x - a.x, s[0].y - a.y, s[0].z - a.z) <
                         std::hypot(s[0].x - b.x, s[0].y - b.y, s[0].z - b.z);
    const Point from = forward ? a : b, to = forward ? b : a;
    for (int k = 0; k <= 8; ++k) {
        const double f = k / 8.0;
        EXPECT_NEAR(s[k].x, from.x + (to.x - from.x) * f, tolerance) << k;
        EXPECT_NEAR(s[k].y, from.y + (to.y - from.y) * f, tolerance) << k;
        EXPECT_NEAR(s[k].z, from.z + (to.z - from.z) * f, tolerance) << k;
    }
}

// A body of a solid cylinder (radius 4 mm, height 6 mm) whose top rim is
// rounded with 1 mm: a torus that closes on itself.
inline int RoundedRimCylinder() {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 6 * kMm, &frame, &body), TK_ERROR_no_errors);
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(body, &n, &a);
    int rim = 0;
    for (int e : TakeKernelArray(a, n))
        if (BoxOf(e).coord[2] > 5 * kMm) rim = e;
    EXPECT_EQ(TK_BODY_blend_edges(body, 1, &rim, 1 * kMm), TK_ERROR_no_errors);
    return body;
}

// Shows the blend steps run while `memo` is active the faces as the blend's
// unders, through the index of its body's topology (the kernel here records a
// blend's unders only when it makes the blend).
inline void GiveUnders(Orvo::WireFrame::TopologyMemo& memo, tag_t blend, const std::vector<tag_t>& unders) {
    const int kernelBlend = ES_solid_ask_tavrid_tag(blend);
    std::vector<int>& kept = memo.IndexOf(kernelBlend)->blendUnders[kernelBlend];
    kept.clear();
    for (tag_t u : unders) kept.push_back(ES_solid_ask_tavrid_tag(u));
}

// Shows the blend steps run while `memo` is active the face as a blend (the
// kernel here records blends only when it makes them), through the index of
// its body's topology.
inline void ShowAsBlend(Orvo::WireFrame::TopologyMemo& memo, tag_t face) {
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    memo.IndexOf(kernelFace)->isBlend[kernelFace] = true;
}

// A 10 mm block whose top edge along x at the back and bottom edge along x at
// the front are filleted (radii in mm, in that order), one after the other; its
// host faces, and the two fillets in that order.
inline int TwoFillets(const double radii[2], tag_t blends[2]) {
    const int block = testsupport::SolidBlockMm(10);
    int edge = KernelEdge(block, 0, 10, 10, 10, 10, 10);
    EXPECT_EQ(TK_BODY_blend_edges(block, 1, &edge, radii[0] * kMm), TK_ERROR_no_errors);
    edge = KernelEdge(block, 0, 0, 0, 10, 0, 0);
    EXPECT_EQ(TK_BODY_blend_edges(block, 1, &edge, radii[1] * kMm), TK_ERROR_no_errors);
    PX_create_body_entities(CONTEXT_ask_work_part(), block);
    blends[0] = blends[1] = NULL_TAG;
    for (tag_t f : HostFacesOfClass(block, TK_CLASS_cyl))
        blends[BoxOf(ES_solid_ask_tavrid_tag(f)).coord[2] > 0 ? 0 : 1] = f;
    return block;
}

// The edge where a block's top fillet of radius 3 mm meets the end face x = 10:
// a quarter circle between y = z = 7 and y = z = 10.
inline int EndArcEdge(int block) {
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(block, &n, &a);
    int arc = 0;
    for (int e : TakeKernelArray(a, n)) {
        const TK_BOX_s b = BoxOf(e);
        if (Near(b.coord[0], 10 * kMm) && Near(b.coord[3], 10 * kMm) && Near(b.coord[1], 7 * kMm) &&
            Near(b.coord[2], 7 * kMm))
            arc = e;
    }
    return arc;
}

class BlendPartTest : public testsupport::LibraryPartTest {
protected:
    // A 10 mm block whose top edge along x (y = z = 10) is rounded with r mm.
    int RoundedBlock(double r_mm) {
        const int block = testsupport::SolidBlockMm(10);
        int edge = KernelEdge(block, 0, 10, 10, 10, 10, 10);
        EXPECT_NE(edge, 0);
        EXPECT_EQ(TK_BODY_blend_edges(block, 1, &edge, r_mm * kMm), TK_ERROR_no_errors);
        return block;
    }
    void MakeHostEntities(int body) { PX_create_body_entities(part, body); }
    // A solid cylinder of the radius and height (mm) along Z from the origin,
    // imprinted by each plane in turn, with its host entities.
    int CutCylinder(double radius_mm, double height_mm, std::initializer_list<TK_PLANE_sf_s> cuts) {
        int solid = 0;
        const TK_AXIS2_sf_s frame = testsupport::Frame();
        EXPECT_EQ(TK_BODY_create_solid_cyl(radius_mm * kMm, height_mm * kMm, &frame, &solid), TK_ERROR_no_errors);
        for (const TK_PLANE_sf_s& cut : cuts) {
            int plane = 0, nNew = 0;
            int* newEdges = nullptr;
            EXPECT_EQ(TK_PLANE_create(&cut, &plane), TK_ERROR_no_errors);
            EXPECT_EQ(TK_BODY_imprint_plane(solid, plane, &nNew, &newEdges), TK_ERROR_no_errors);
            testsupport::TakeKernelArray(newEdges, nNew);
        }
        MakeHostEntities(solid);
        return solid;
    }
};

}  // namespace blendfixture
