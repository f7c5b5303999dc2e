// Extreme points of faces whose extreme lies inside the face (a torus's crest,
// a set of tied points), against an independent OpenCASCADE computation: the
// optimal box of the same face, built here from the same surface and bounds,
// in a frame whose Z axis is the direction asked.
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Bnd_Box.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::FacesOf;

namespace {

gp_Pnt pnt_of(const TK_VECTOR_s& v) { return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]); }

// The reference: the largest value along `d` over the face (the top of its optimal
// box in a frame whose Z is d).
double reference_extreme(const TopoDS_Face& face, const gp_Dir& d) {
    gp_Trsf to_frame;
    to_frame.SetTransformation(gp_Ax3(gp_Pnt(0, 0, 0), d));
    TopoDS_Shape moved = BRepBuilderAPI_Transform(face, to_frame, true).Shape();
    Bnd_Box box;
    BRepBndLib::AddOptimal(moved, box, false, false);
    box.SetGap(0);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return z1;
}

double distance_to(const TopoDS_Face& face, const gp_Pnt& p) {
    BRepExtrema_DistShapeShape d(face, BRepBuilderAPI_MakeVertex(p).Vertex());
    return d.IsDone() ? d.Value() : 1e300;
}

struct TorusPatch {
    const char* name;
    double u0, u1, v0, v1;  // u about the axis, v about the tube
};

TEST(FaceExtreme, TorusCrestInsideTheFaceWithTieBreaks) {
    // A tilted torus: major radius 5, minor 1.
    const double major = 5, minor = 1;
    const gp_Pnt centre(1, -2, 3);
    const gp_Dir axis(1, 2, 2), ref = gp_Dir(gp_Vec(2, -1, 0));
    const gp_Dir perp = axis.Crossed(ref);
    TK_TORUS_sf_s sf{
        {{{centre.X(), centre.Y(), centre.Z()}}, {{axis.X(), axis.Y(), axis.Z()}}, {{ref.X(), ref.Y(), ref.Z()}}},
        major,
        minor};
    const TorusPatch patches[] = {
        {"whole torus", 0, 2 * M_PI, 0, 2 * M_PI},
        {"crest inside a patch", 0.3, 2.0, 0.2, 2.5},
        {"patch turned past the reference", -1.0, 1.5, -0.5, 2.0},
    };
    const double tol = 1e-6;
    for (const TorusPatch& p : patches) {
        SCOPED_TRACE(p.name);
        int surf = 0;
        ASSERT_EQ(TK_TORUS_create(&sf, &surf), TK_ERROR_no_errors);
        int body = 0;
        ASSERT_EQ(TK_SURF_make_sheet_body(surf, TK_UVBOX_s{{p.u0, p.v0, p.u1, p.v1}}, &body), TK_ERROR_no_errors);
        const std::vector<int> faces = FacesOf(body);
        ASSERT_EQ(faces.size(), 1u);
        Handle(Geom_ToroidalSurface) torus = new Geom_ToroidalSurface(gp_Ax3(centre, axis, ref), major, minor);
        const TopoDS_Face face = BRepBuilderAPI_MakeFace(torus, p.u0, p.u1, p.v0, p.v1, 1e-9).Face();

        // Along the axis with tie-breaks R then P, and against it with R then -P:
        // the crest and the trough are circles; the tie-break picks the point of
        // the circle (within the patch) furthest along R.
        struct Ask {
            gp_Dir d1, d2, d3;
            double tube_v;  // the v of the tied circle
        };
        const Ask asks[] = {{axis, ref, perp, M_PI / 2}, {axis.Reversed(), ref, perp.Reversed(), -M_PI / 2}};
        for (const Ask& a : asks) {
            TK_VECTOR_s d1{{a.d1.X(), a.d1.Y(), a.d1.Z()}}, d2{{a.d2.X(), a.d2.Y(), a.d2.Z()}},
                d3{{a.d3.X(), a.d3.Y(), a.d3.Z()}}, at{};
            ASSERT_EQ(TK_FACE_find_extreme(faces[0], &d1, &d2, &d3, &at), TK_ERROR_no_errors);
            const gp_Pnt found = pnt_of(at);
            EXPECT_LT(distance_to(face, found), tol);
            EXPECT_NEAR(gp_Vec(found.XYZ()).Dot(gp_Vec(a.d1)), reference_extreme(face, a.d1), tol);
            // The tied circle is inside the patch when its v is; then the point
            // furthest along R on it within the patch's u range.
            double v = a.tube_v;
            while (v < p.v0) v += 2 * M_PI;
            if (v > p.v1) continue;  // no tied circle: the extreme lies on the boundary
            double best_u = p.u0, best = -1e300;
            for (int i = 0; i <= 100000; ++i) {  // the u of the tie-break, sampled finely
                const double u = p.u0 + (p.u1 - p.u0) * i / 100000.0;
                if (std::cos(u) > best) best = std::cos(u), best_u = u;
            }
            gp_Pnt expected;
            torus->D0(best_u, v, expected);
            EXPECT_LT(found.Distance(expected), 1e-4)
                << "tie-break along R, v " << v << " found " << found.X() << " " << found.Y() << " " << found.Z()
                << " expected " << expected.X() << " " << expected.Y() << " " << expected.Z();
        }
        TK_ENTITY_delete(1, &body);
    }
}

TEST(FaceExtreme, ObliqueDirectionOnATorusPatch) {
    // A unique extreme inside the patch along a direction that is not the axis.
    TK_TORUS_sf_s sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 4, 1.5};
    int surf = 0, body = 0;
    ASSERT_EQ(TK_TORUS_create(&sf, &surf), TK_ERROR_no_errors);
    const double u0 = -1, u1 = 1.2, v0 = -0.4, v1 = 2.2;
    ASSERT_EQ(TK_SURF_make_sheet_body(surf, TK_UVBOX_s{{u0, v0, u1, v1}}, &body), TK_ERROR_no_errors);
    const std::vector<int> faces = FacesOf(body);
    Handle(Geom_ToroidalSurface) torus = new Geom_ToroidalSurface(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), 4, 1.5);
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(torus, u0, u1, v0, v1, 1e-9).Face();
    for (const gp_Dir& d : {gp_Dir(1, 0.3, 0.7), gp_Dir(0.2, 0.1, 1), gp_Dir(1, -0.2, 0.1)}) {
        TK_VECTOR_s d1{{d.X(), d.Y(), d.Z()}}, d2{{0, 1, 0}}, d3{{1, 0, 0}}, at{};
        ASSERT_EQ(TK_FACE_find_extreme(faces[0], &d1, &d2, &d3, &at), TK_ERROR_no_errors);
        EXPECT_LT(distance_to(face, pnt_of(at)), 1e-6);
        EXPECT_NEAR(gp_Vec(pnt_of(at).XYZ()).Dot(gp_Vec(d)), reference_extreme(face, d), 1e-6);
    }
    TK_ENTITY_delete(1, &body);
}

}  // namespace
