// Loft through 5, 20 and 50 cubic B-spline sections of a smooth sheet: ours
// (BSRF_loft_curves, degree 3) against OpenCASCADE's approximated loft through
// sections (BRepOffsetAPI_ThruSections, not ruled, maximum degree 3, chord
// length parameters, C2), each at the same requested tolerance, interleaved
// and timed in thread processor time ("ours_cpu_ns", "ref_cpu_ns"). Counters,
// for each ("ref_" for the reference): the surface's pole count and the
// largest distance from the sections (201 points each) to the surface, both
// surfaces measured by OpenCASCADE's projection; and the largest distance
// between the two surfaces (21 x 21 points of each projected onto the other).
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/records.h"
#include "numerics/loft.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/lapack_refs.h"
#include "testsupport/occ.h"

namespace {

constexpr int kPointsPerSection = 15;
constexpr int kSamplesPerSection = 200;
// Parameter steps of each surface, in u and v, sampled for its distance from the other.
constexpr int kGapSamples = 20;
const double kTolerances[] = {1e-2, 1e-3, 1e-4};

// A smooth sheet of about 100 x 100 model units.
void Sheet(double u, double v, double p[3]) {
    p[0] = 100 * u + 5 * v;
    p[1] = 100 * v + 3 * std::sin(2 * u);
    p[2] = 10 * std::sin(3 * u + 1) * std::cos(2.5 * v) + 8 * v * v + 4 * u * v;
}

// Sections at v = i / (n - 1): cubic interpolants of 15 points at uniform
// parameters (one knot vector for all).
struct Sections {
    std::vector<BCURVE_DATA*> curves;
    explicit Sections(int n) {
        for (int i = 0; i < n; ++i) {
            std::vector<double> xyz;
            for (int k = 0; k < kPointsPerSection; ++k) {
                double p[3];
                Sheet(double(k) / (kPointsPerSection - 1), double(i) / (n - 1), p);
                xyz.insert(xyz.end(), p, p + 3);
            }
            int status = 0;
            curves.push_back(BCEV_interpolate_points(kPointsPerSection, xyz.data(), 4, BCEV_PARAM_UNIFORM, nullptr,
                                                     nullptr, nullptr, &status));
        }
    }
    ~Sections() {
        for (BCURVE_DATA* c : curves) ev0952(c);
    }
};

using testsupport::ToOcc;

// Largest distance from the sections' points to the surface.
double LargestDistance(const Sections& s, const Handle(Geom_Surface) & surface) {
    return testsupport::LargestDistance(s.curves, surface, kSamplesPerSection);
}

BSURF_DATA* LoftOurs(Sections& s, double tolerance, int* status) {
    int flags[7] = {1, 1, 0, 0, 0, 0, 1};
    double tol[4] = {tolerance, 1.0, 0.1, tolerance};
    BSURF_DATA* surface = nullptr;
    *status = BSRF_loft_curves(s.curves.data(), int(s.curves.size()), nullptr, flags, tol, 3, nullptr, 0, &surface);
    return surface;
}

Handle(Geom_BSplineSurface) LoftOcc(const Sections& s, double tolerance) {
    BRepOffsetAPI_ThruSections loft(Standard_False, Standard_False, tolerance);
    loft.SetMaxDegree(3);
    loft.SetParType(Approx_ChordLength);
    loft.SetContinuity(GeomAbs_C2);
    loft.CheckCompatibility(Standard_False);
    for (BCURVE_DATA* c : s.curves)
        loft.AddWire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(ToOcc(c)).Edge()).Wire());
    loft.Build();
    if (!loft.IsDone()) return nullptr;
    TopExp_Explorer face(loft.Shape(), TopAbs_FACE);
    if (!face.More()) return nullptr;
    return Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(face.Current())));
}

// Ours and the reference interleaved, from the same sections to one B-surface each.
void BM_Loft(benchmark::State& state) {
    testsupport::OpenBlas().SetThreads(1);
    const double tolerance = kTolerances[state.range(1)];
    Sections sections(int(state.range(0)));
    BSURF_DATA* surface = nullptr;
    Handle(Geom_BSplineSurface) reference;
    int status = 0;
    testsupport::InterleavedPair(
        state, 1,
        [&] {
            ev4350(surface);
            surface = LoftOurs(sections, tolerance, &status);
            benchmark::DoNotOptimize(surface);
        },
        [&] {
            reference = LoftOcc(sections, tolerance);
            benchmark::DoNotOptimize(reference.get());
        });
    if (!surface || reference.IsNull()) {
        state.SkipWithError(!surface ? "loft failed" : "reference loft failed");
        ev4350(surface);
        return;
    }
    const Handle(Geom_Surface) mine = ToOcc(surface);
    state.counters["status"] = status;
    state.counters["poles"] = surface->num_poles_u * surface->num_poles_v;
    state.counters["poles_v"] = surface->num_poles_v;
    state.counters["max_dist"] = LargestDistance(sections, mine);
    state.counters["ref_poles"] = reference->NbUPoles() * reference->NbVPoles();
    state.counters["ref_poles_v"] = reference->NbVPoles();
    state.counters["ref_max_dist"] = LargestDistance(sections, reference);
    state.counters["dist_to_ref"] = std::max(testsupport::LargestDistance(mine, reference, kGapSamples),
                                             testsupport::LargestDistance(reference, mine, kGapSamples));
    ev4350(surface);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {5, 20, 50})
        for (int t : {0, 1, 2}) b->Args({n, t});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Loft)->Apply(Sizes);
BENCHMARK_MAIN();
