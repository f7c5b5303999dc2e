// A styled sweep on the skin path (sweep mode 2, version 60): a planar arc
// profile along a bent spatial cubic, steered towards +z, its far edge
// following a scale curve that widens the profile linearly to 1.5 times (the
// scale curve runs along the guide: its point at a fraction of its range lies
// above the guide's point at the same fraction).
// Reference: OpenCASCADE's BRepOffsetAPI_MakePipeShell on the same profile
// and guide, with the binormal fixed to +z and a linear scale law from 1 to
// 1.5. Reports the time of each and, as counters, the pole counts in u and v
// and the largest distance from the guide (201 points) to the swept surface,
// measured by OpenCASCADE's projection; for ours also how far the far edge
// misses the distance the scale curve asks, at 201 fractions of the guide.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRep_Tool.hxx>
#include <Law_Linear.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "surfaces/stysweep.h"
#include "testsupport/benchmark_main.h"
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

void Ours(benchmark::State& state) {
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
    d.distance_tolerance = 1e-3;
    d.angle_tolerance = 0.5;
    d.u_max = d.v_max = 1;
    BSURF_DATA* surface = nullptr;
    for (auto _ : state) {
        ev4350(surface);
        BSURF_DATA* before = nullptr;
        int st = 0;
        surface = STYSWEEP_create_bsrf(&d, &before, &st);
        ev4350(before);
        if (st != 0 || !surface) return state.SkipWithError("sweep failed");
    }
    state.counters["poles_u"] = surface->num_poles_u;
    state.counters["poles_v"] = surface->num_poles_v;
    state.counters["dist_guide"] = GuideDistance(c.guide.get(), testsupport::ToOcc(surface));
    state.counters["dist_far_edge"] = testsupport::ScaleCurveDeviation(surface, guide.get(), scale.get(), kSamples);
    ev4350(surface);
}

void PipeShellOcc(benchmark::State& state) {
    Case c;
    Handle(Geom_BSplineSurface) surface;
    for (auto _ : state) {
        TopoDS_Wire spine =
            BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(testsupport::ToOcc(c.guide.get())).Edge()).Wire();
        TopoDS_Wire profile =
            BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(testsupport::ToOcc(c.profile.get())).Edge()).Wire();
        BRepOffsetAPI_MakePipeShell pipe(spine);
        pipe.SetMode(gp_Dir(0, 0, 1));
        Handle(Law_Linear) law = new Law_Linear();
        law->Set(0, 1.0, 1, 1.5);
        pipe.SetLaw(profile, law, Standard_False, Standard_False);
        pipe.SetTolerance(1e-4, 1e-4, 1e-2);
        pipe.Build();
        if (!pipe.IsDone()) return state.SkipWithError("reference pipe failed");
        TopExp_Explorer face(pipe.Shape(), TopAbs_FACE);
        if (!face.More()) return state.SkipWithError("reference pipe made no face");
        surface = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(face.Current())));
    }
    if (surface.IsNull()) return state.SkipWithError("reference pipe made no B-surface");
    state.counters["poles_u"] = surface->NbUPoles();
    state.counters["poles_v"] = surface->NbVPoles();
    state.counters["dist_guide"] = GuideDistance(c.guide.get(), surface);
}

void Register() {
    benchmark::RegisterBenchmark("StyledSweep/skin_scale/ours", Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StyledSweep/skin_scale/occt_pipe_shell", PipeShellOcc)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
