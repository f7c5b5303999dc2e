// A styled sweep on the skin path (sweep mode 2, version 60): a planar arc
// profile along a bent spatial cubic, steered towards +z, its far edge
// following a scale curve that widens the profile linearly to 1.5 times (the
// scale curve runs along the guide: its point at a fraction of its range lies
// above the guide's point at the same fraction).
// Reference: OpenCASCADE's BRepOffsetAPI_MakePipeShell on the same profile
// and guide, with the binormal fixed to +z, a linear scale law from 1 to 1.5
// and our distance and angle tolerances, from the curves to one B-surface as
// ours. The two run interleaved and are timed in thread processor time
// ("ours_cpu_ns", "ref_cpu_ns"). Counters: the pole counts in u and v of each,
// the largest distance from the guide (201 points) to each swept surface,
// measured by OpenCASCADE's projection, the largest distance between the two
// surfaces (41 x 41 points of each projected onto the other), and for ours how
// far the far edge misses the distance the scale curve asks, at 201 fractions
// of the guide.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRep_Tool.hxx>
#include <Law_Linear.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "surfaces/stysweep.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/lapack_refs.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

constexpr int kSamples = 200;

struct Case {
    testsupport::Curve guide, steer, profile, scale;
    Case() {
        guide.reset(testsupport::MakeCurve(
            4, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1},
            {{0, 0, 0, 1}, {4, 0, 1, 1}, {6, 4, -1, 1}, {3, 7, 2, 1}, {6, 10, 3, 1}, {10, 11, 2, 1}}));
        steer.reset(BCEV_copy_bcurve_data(guide.get()));
        const double up[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, lift[3] = {0, 0, 3};
        ev0940_x(1, 0, steer.get(), up, lift, 1.0);
        // the profile: an arc in the plane normal to the guide's start, from the guide up
        profile.reset(testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1},
                                             {{0, 0, 0, 1}, {0, -0.8, 0.8, std::sqrt(0.5)}, {0, 0, 1.6, 1}}));
        // the far edge: from 1.6 to 2.4 above the guide
        std::vector<double> pts, at;
        for (int k = 0; k <= 20; ++k) {
            double p[3];
            BCEV_evaluate(guide.get(), k / 20.0, 0, p);
            pts.insert(pts.end(), {p[0], p[1], p[2] + 1.6 * (1 + 0.5 * k / 20.0)});
            at.push_back(k / 20.0);
        }
        int st = 0;
        scale.reset(BCEV_interpolate_points(21, pts.data(), 4, 1, at.data(), nullptr, nullptr, &st));
    }
};

double GuideDistance(const BCURVE_DATA* guide, const Handle(Geom_Surface) & surface) {
    return testsupport::LargestDistance(std::vector<BCURVE_DATA*>{const_cast<BCURVE_DATA*>(guide)}, surface, kSamples);
}

// The tolerances both get: distance, and angle in degrees.
constexpr double kDistanceTolerance = 1e-3;
constexpr double kAngleToleranceDeg = 0.5;
// Parameter steps of each surface, in u and v, sampled for its distance from the other.
constexpr int kSurfaceSamples = 40;

// Ours, interleaved with the reference: both start from the curves and give one
// B-surface.
void OursAndPipeShell(benchmark::State& state) {
    testsupport::OpenBlas().SetThreads(1);
    Case c;
    testsupport::Evaluator guide(ev09p1(BCEV_copy_bcurve_data(c.guide.get())));
    testsupport::Evaluator steer(ev09p1(BCEV_copy_bcurve_data(c.steer.get())));
    testsupport::Evaluator profile(ev09p1(BCEV_copy_bcurve_data(c.profile.get())));
    testsupport::Evaluator scale(ev09p1(BCEV_copy_bcurve_data(c.scale.get())));
    STYSWEEP_section_t record{};
    record.curve = profile.get();
    STYSWEEP_section_t* records[1] = {&record};
    STYSWEEP_data_t d{};
    d.version = 60;
    d.sweep_mode = 2;
    d.sweep_sub_mode = 1;
    d.guide1 = guide.get();
    d.guide2 = steer.get();
    d.scale_curve = scale.get();
    d.section_count = 1;
    d.sections = records;
    d.distance_tolerance = kDistanceTolerance;
    d.angle_tolerance = kAngleToleranceDeg;
    d.u_max = d.v_max = 1;
    BSURF_DATA* surface = nullptr;
    Handle(Geom_BSplineSurface) reference;
    bool failed = false;
    auto ours = [&] {
        ev4350(surface);
        BSURF_DATA* before = nullptr;
        int st = 0;
        surface = STYSWEEP_create_bsrf(&d, &before, &st);
        ev4350(before);
        failed = failed || st != 0 || !surface;
    };
    auto pipeShell = [&] {
        TopoDS_Wire spine =
            BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(testsupport::ToOcc(c.guide.get())).Edge()).Wire();
        TopoDS_Wire section =
            BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(testsupport::ToOcc(c.profile.get())).Edge()).Wire();
        BRepOffsetAPI_MakePipeShell pipe(spine);
        pipe.SetMode(gp_Dir(0, 0, 1));
        Handle(Law_Linear) law = new Law_Linear();
        law->Set(0, 1.0, 1, 1.5);
        pipe.SetLaw(section, law, Standard_False, Standard_False);
        pipe.SetTolerance(kDistanceTolerance, kDistanceTolerance, kAngleToleranceDeg * M_PI / 180.0);
        pipe.Build();
        reference.Nullify();
        if (!pipe.IsDone()) return;
        TopExp_Explorer face(pipe.Shape(), TopAbs_FACE);
        if (face.More())
            reference = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(face.Current())));
    };
    testsupport::InterleavedPair(state, 1, ours, pipeShell);
    if (failed) return state.SkipWithError("sweep failed");
    if (reference.IsNull()) return state.SkipWithError("reference pipe made no B-surface");
    const Handle(Geom_Surface) mine = testsupport::ToOcc(surface);
    state.counters["poles_u"] = surface->num_poles_u;
    state.counters["poles_v"] = surface->num_poles_v;
    state.counters["ref_poles_u"] = reference->NbUPoles();
    state.counters["ref_poles_v"] = reference->NbVPoles();
    state.counters["dist_guide"] = GuideDistance(c.guide.get(), mine);
    state.counters["ref_dist_guide"] = GuideDistance(c.guide.get(), reference);
    state.counters["dist_far_edge"] = testsupport::ScaleCurveDeviation(surface, guide.get(), scale.get(), kSamples);
    state.counters["dist_to_ref"] = std::max(testsupport::LargestDistance(mine, reference, kSurfaceSamples),
                                             testsupport::LargestDistance(reference, mine, kSurfaceSamples));
    ev4350(surface);
}

void Register() {
    benchmark::RegisterBenchmark("StyledSweep/skin_scale/ours_and_occt_pipe_shell", OursAndPipeShell)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
