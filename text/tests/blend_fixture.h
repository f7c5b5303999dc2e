// Filleted kernel bodies for the tests of the virtual blend curves: edges and
// faces of a 10 mm block found by their boxes, faces by surface class, and a
// part fixture whose bodies have host entities.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/curve_part.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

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
};

}  // namespace blendfixture
