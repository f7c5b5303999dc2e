// Projections of points onto surfaces and faces, which keep their projector from
// one call to the next: every answer must be the one a projector made afresh
// for the call gives, bit for bit, whatever was projected before it. The
// references are OpenCASCADE projectors built here, one per projection, on
// twins of the kernel's surfaces made from the same data.
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::FacesOf;

namespace {

// The kernel's projection accuracy (its uv tolerance), which the fresh
// projectors are asked for too.
constexpr double kUVTolerance = 1e-10;
// The kernel's tolerance of the faces it builds and classifies.
constexpr double kBuildTolerance = 1e-7;

// A bicubic sheet of nu x nv poles on a unit grid, whose heights swing by `wave`
// so that points above it have several local nearest points.
struct WavySheet {
    int surface = 0;
    Handle(Geom_BSplineSurface) twin;
};

WavySheet MakeWavySheet(int nu, int nv, double wave) {
    std::vector<double> poles;  // u fastest, as the kernel reads them
    TColgp_Array2OfPnt twinPoles(1, nu, 1, nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const gp_Pnt p(i, j, wave * std::sin(1.3 * i) * std::cos(0.9 * j));
            twinPoles.SetValue(i + 1, j + 1, p);
            for (double c : {p.X(), p.Y(), p.Z()}) poles.push_back(c);
        }
    auto knots = [](int n, std::vector<double>& k, std::vector<int>& m) {
        for (int i = 0; i <= n - 3; ++i) {
            k.push_back(i);
            m.push_back(i == 0 || i == n - 3 ? 4 : 1);
        }
    };
    std::vector<double> ku, kv;
    std::vector<int> mu, mv;
    knots(nu, ku, mu);
    knots(nv, kv, mv);
    TK_BSURF_sf_s sf{3,         3,         nu,        nv,        3, 0, poles.data(), int(ku.size()), int(kv.size()),
                     mu.data(), mv.data(), ku.data(), kv.data(), 0, 0};
    WavySheet s;
    if (TK_BSURF_create(&sf, &s.surface) != TK_ERROR_no_errors) return s;
    TColStd_Array1OfReal KU(1, int(ku.size())), KV(1, int(kv.size()));
    TColStd_Array1OfInteger MU(1, int(mu.size())), MV(1, int(mv.size()));
    for (std::size_t i = 0; i < ku.size(); ++i) KU(int(i) + 1) = ku[i], MU(int(i) + 1) = mu[i];
    for (std::size_t i = 0; i < kv.size(); ++i) KV(int(i) + 1) = kv[i], MV(int(i) + 1) = mv[i];
    s.twin = new Geom_BSplineSurface(twinPoles, KU, KV, MU, MV, 3, 3);
    return s;
}

// Probes over and beyond a sheet of the given extent: close to it, far above
// and below it (several local nearest points), past each side (feet on the
// boundary) and far away in the plane, interleaved so that each projection
// follows a different kind of the one before.
std::vector<gp_Pnt> Probes(double xs, double ys, double wave) {
    std::vector<gp_Pnt> p;
    for (int i = 0; i < 90; ++i) {
        const double x = (1.6 * std::fmod(0.618034 * i, 1.0) - 0.3) * xs;
        const double y = (1.6 * std::fmod(0.7548777 * i + 0.1, 1.0) - 0.3) * ys;
        const double z = (i % 3 == 0 ? 0.05 : i % 3 == 1 ? 6.0 : -9.0) * wave * std::cos(0.37 * i);
        p.emplace_back(x, y, z);
    }
    p.emplace_back(0, 0, 0);
    p.emplace_back(xs, ys, 1e3);
    p.emplace_back(-1e3, 0.5 * ys, 0);
    return p;
}

// What a fresh projector answers: the probe's parameters and the foot there.
struct Answer {
    gp_Pnt2d first;  // the probe's parameters
    double distance;
    gp_Pnt foot;
};
Answer Fresh(const Handle(Geom_Surface) & s, const gp_Pnt& p) {
    const gp_Pnt2d first = ShapeAnalysis_Surface(s).ValueOfUV(p, kUVTolerance);
    const gp_Pnt foot = s->Value(first.X(), first.Y());
    return {first, p.Distance(foot), foot};
}

const TK_range_o_s kMinimum{2, TK_range_bound_none, 0, 0, 0, TK_range_type_minimum, 0.0};

// Ranges from every probe to `surface`, and its parameters of every probe,
// each exactly the fresh projectors' answer.
void ExpectFreshAnswers(int surface, const Handle(Geom_Surface) & twin, const gp_Pnt& p) {
    const TK_VECTOR_s v{{p.X(), p.Y(), p.Z()}};
    int result = 0;
    TK_range_1_r_s range{};
    ASSERT_EQ(TK_GEOM_range_vector(surface, &v, &kMinimum, &result, &range), TK_ERROR_no_errors);
    ASSERT_EQ(result, TK_range_found);
    const Answer fresh = Fresh(twin, p);
    EXPECT_EQ(range.distance, fresh.distance) << p.X() << " " << p.Y() << " " << p.Z();
    EXPECT_EQ(range.end.vector.coord[0], fresh.foot.X());
    EXPECT_EQ(range.end.vector.coord[1], fresh.foot.Y());
    EXPECT_EQ(range.end.vector.coord[2], fresh.foot.Z());
    // The end's parameters are those its point was evaluated at, not found again
    // by projecting the point.
    EXPECT_EQ(range.end.parameters[0], fresh.first.X());
    EXPECT_EQ(range.end.parameters[1], fresh.first.Y());
    TK_UV_s uv{};
    ASSERT_EQ(TK_SURF_parameterise_vector(surface, &v, &uv), TK_ERROR_no_errors);
    EXPECT_EQ(uv.param[0], fresh.first.X());
    EXPECT_EQ(uv.param[1], fresh.first.Y());
}

TEST(TkProjection, KeptProjectorsAnswerAsFreshOnesOnSurfacesAndCopies) {
    const double wave = 1.5;
    const WavySheet a = MakeWavySheet(12, 9, wave), b = MakeWavySheet(7, 11, -wave);
    ASSERT_NE(a.surface, 0);
    ASSERT_NE(b.surface, 0);
    // A copy offset in place: its own surface, not the one it was copied from,
    // whose projector is already set up.
    const gp_Pnt warmUp(3, 3, 1);
    ExpectFreshAnswers(a.surface, a.twin, warmUp);
    int copy = 0;
    ASSERT_EQ(TK_ENTITY_copy(a.surface, &copy), TK_ERROR_no_errors);
    const double offset = 0.25;
    ASSERT_EQ(TK_SURF_offset(copy, offset), TK_ERROR_no_errors);
    const Handle(Geom_Surface) copyTwin = new Geom_OffsetSurface(a.twin, offset);

    const std::vector<gp_Pnt> pa = Probes(11, 8, wave), pb = Probes(6, 10, wave);
    for (std::size_t i = 0; i < pa.size(); ++i) {
        ExpectFreshAnswers(a.surface, a.twin, pa[i]);
        ExpectFreshAnswers(b.surface, b.twin, pb[i]);
        if (i % 4 == 0) ExpectFreshAnswers(copy, copyTwin, pa[i]);
        if (HasFailure()) return;
    }
    const int all[3] = {a.surface, b.surface, copy};
    TK_ENTITY_delete(3, all);
}

TEST(TkProjection, FaceRangesAndContainmentAnswerAsFreshProjectors) {
    const double wave = 1.5;
    const WavySheet s = MakeWavySheet(12, 9, wave);
    ASSERT_NE(s.surface, 0);
    int sheet = 0;
    ASSERT_EQ(TK_SURF_make_sheet_body(s.surface, TK_UVBOX_s{{1, 1, 8, 5}}, &sheet), TK_ERROR_no_errors);
    const int face = FacesOf(sheet).front();
    for (const gp_Pnt& p : Probes(9, 6, wave)) {
        const TK_VECTOR_s v{{p.X(), p.Y(), p.Z()}};
        int result = 0;
        TK_range_1_r_s range{};
        ASSERT_EQ(TK_TOPOL_range_vector(face, &v, &kMinimum, &result, &range), TK_ERROR_no_errors);
        ASSERT_EQ(result, TK_range_found);
        // The end's parameters are those of the probe's foot when the end is
        // that foot (its point evaluated there, bit for bit), else the fresh
        // projection of the end found on the boundary.
        const gp_Pnt end(range.end.vector.coord[0], range.end.vector.coord[1], range.end.vector.coord[2]);
        const gp_Pnt2d foot = ShapeAnalysis_Surface(s.twin).ValueOfUV(p, kUVTolerance);
        const gp_Pnt2d uv = end.IsEqual(s.twin->Value(foot.X(), foot.Y()), 0.0)
                                ? foot
                                : ShapeAnalysis_Surface(s.twin).ValueOfUV(end, kUVTolerance);
        EXPECT_EQ(range.end.parameters[0], uv.X());
        EXPECT_EQ(range.end.parameters[1], uv.Y());
        // Feet inside the face's box of parameters are points of the face.
        const double xyz[3] = {p.X(), p.Y(), p.Z()};
        TK_FACE_contains_vectors_o_s options{1, 2, xyz, nullptr, nullptr};
        TK_ENTITY_t* results = nullptr;
        ASSERT_EQ(TK_FACE_contains_vectors(face, &options, &results), TK_ERROR_no_errors);
        const bool inside = foot.X() > 1 + 1e-6 && foot.X() < 8 - 1e-6 && foot.Y() > 1 + 1e-6 && foot.Y() < 5 - 1e-6;
        const bool outside = foot.X() < 1 - 1e-6 || foot.X() > 8 + 1e-6 || foot.Y() < 1 - 1e-6 || foot.Y() > 5 + 1e-6;
        if (inside) {
            EXPECT_EQ(results[0], face);
        } else if (outside) {
            EXPECT_EQ(results[0], 0);
        }
        TK_MEMORY_free(results);
        if (HasFailure()) return;
    }

    // Parameters against the face, near and on its sides and corners, answered
    // as a classifier made for each point answers them on the same face made
    // here: inside the face, on its boundary (an edge or vertex) or outside.
    const TopoDS_Face twinFace = BRepBuilderAPI_MakeFace(s.twin, 1, 8, 1, 5, kBuildTolerance).Face();
    std::vector<double> uvs;
    for (double u : {0.5, 1 - 1e-6, 1 - 1e-9, 1.0, 1 + 1e-9, 1 + 1e-6, 3.3, 8 - 1e-8, 8.0, 8 + 1e-7, 9.0})
        for (double v : {1 - 1e-6, 1.0, 1 + 1e-8, 2.7, 5 - 1e-9, 5.0, 5 + 1e-6}) uvs.insert(uvs.end(), {u, v});
    const int n = int(uvs.size() / 2);
    TK_FACE_contains_vectors_o_s options{n, 1, uvs.data(), nullptr, nullptr};
    TK_ENTITY_t* results = nullptr;
    ASSERT_EQ(TK_FACE_contains_vectors(face, &options, &results), TK_ERROR_no_errors);
    for (int i = 0; i < n; ++i) {
        const gp_Pnt2d uv(uvs[2 * i], uvs[2 * i + 1]);
        const TopAbs_State fresh = BRepClass_FaceClassifier(twinFace, uv, kBuildTolerance).State();
        const int answer = results[i];
        const TopAbs_State ours = answer == face ? TopAbs_IN : answer == 0 ? TopAbs_OUT : TopAbs_ON;
        EXPECT_EQ(ours, fresh) << "(" << uv.X() << ", " << uv.Y() << ")";
    }
    TK_MEMORY_free(results);
    TK_ENTITY_delete(1, &sheet);
}

// The plane the kernel makes of a basis set: the axis unitised, the
// reference direction made perpendicular to it (TK_PLANE_create), so that its
// numbers are the kernel's to the last bit.
Handle(Geom_Plane) KernelPlaneTwin(const gp_Pnt& origin, const gp_Vec& axis, const gp_Vec& reference) {
    const gp_Vec z = axis.Normalized();
    return new Geom_Plane(gp_Ax3(gp_Ax2(origin, gp_Dir(z), gp_Dir(reference - z * reference.Dot(z)))));
}

// Planes tilted every way and far from the origin: the kernel reads a plane's
// parameters off the plane in closed form, which must give what OpenCASCADE's
// projector gives, bit for bit, for probes on the plane, far off it and far
// along it; through the plane itself and through a face on it whose range ends
// at the probe's foot when the face holds it.
TEST(TkProjection, PlaneParametersAnswerAsFreshProjectorsOnTiltedPlanes) {
    for (int k = 0; k < 8; ++k) {
        const gp_Vec axis(std::cos(1.1 * k) * std::sin(0.7 + k), std::sin(1.1 * k) * std::sin(0.7 + k),
                          std::cos(0.7 + k) + 0.01 * k);
        const gp_Vec reference(0.3 + 0.1 * k, -0.8, 0.52 * k);
        const gp_Pnt origin(1e3 * std::sin(3.0 * k), -37.5 * k, 0.01 * k * k);
        const TK_PLANE_sf_s sf{{{{origin.X(), origin.Y(), origin.Z()}},
                                {{axis.X(), axis.Y(), axis.Z()}},
                                {{reference.X(), reference.Y(), reference.Z()}}}};
        int surface = 0, sheet = 0;
        ASSERT_EQ(TK_PLANE_create(&sf, &surface), TK_ERROR_no_errors);
        ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{-2.0, -1.5, 3.0, 2.5}}, &sheet), TK_ERROR_no_errors);
        const int face = FacesOf(sheet).front();
        const Handle(Geom_Plane) twin = KernelPlaneTwin(origin, axis, reference);
        for (const gp_Pnt& local : Probes(5, 4, 2.0)) {
            // Probes about the face, in the plane's own frame; the last ones
            // far along and off it.
            const gp_Pnt p =
                twin->Value(local.X() - 2.5, local.Y() - 2.0).Translated(gp_Vec(twin->Axis().Direction()) * local.Z());
            ExpectFreshAnswers(surface, twin, p);
            const Answer fresh = Fresh(twin, p);
            if (fresh.first.X() <= -2.0 + 1e-3 || fresh.first.X() >= 3.0 - 1e-3 || fresh.first.Y() <= -1.5 + 1e-3 ||
                fresh.first.Y() >= 2.5 - 1e-3)
                continue;
            const TK_VECTOR_s v{{p.X(), p.Y(), p.Z()}};
            int result = 0;
            TK_range_1_r_s range{};
            ASSERT_EQ(TK_TOPOL_range_vector(face, &v, &kMinimum, &result, &range), TK_ERROR_no_errors);
            ASSERT_EQ(result, TK_range_found);
            EXPECT_EQ(range.distance, fresh.distance);
            EXPECT_EQ(range.end.vector.coord[0], fresh.foot.X());
            EXPECT_EQ(range.end.vector.coord[1], fresh.foot.Y());
            EXPECT_EQ(range.end.vector.coord[2], fresh.foot.Z());
            EXPECT_EQ(range.end.parameters[0], fresh.first.X());
            EXPECT_EQ(range.end.parameters[1], fresh.first.Y());
            if (HasFailure()) return;
        }
        TK_ENTITY_delete(1, &sheet);
        TK_ENTITY_delete(1, &surface);
    }
}

}  // namespace
