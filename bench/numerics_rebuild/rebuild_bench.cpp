// Rebuild of a B-surface of 40 x 40 poles (about 100 x 100 model units) to its
// four boundary curves with tangent continuity on every side: ours (the
// surface rebuild, boundary points with the source's normals and derivatives,
// position tolerance 0.01, angle 0.1 degree, smoothing 1e-8) against OpenCASCADE's plate
// filling (GeomPlate_BuildPlateSurface with the four sides as curves on the
// source surface of order 1, approximated to a B-spline surface to 0.01).
// The two run interleaved, timed in thread processor time ("ours_cpu_ns",
// "ref_cpu_ns"), with the same tolerances. Counters, for each ("ref_" for the
// reference): the pole count of the result, the largest distance and normal
// angle (degrees) of the result from the source along the sides (400 points
// per side, projection of the source's points onto the result by OpenCASCADE
// for both), and the peak heap of the first rebuild of the process above the
// heap before it. (Inside the sides each is a filling of its own: the two
// results are compared along the sides, where both must meet the source.)
// Both run on one
// thread: the plate filling has no threads, and OpenBLAS, which the rebuild's
// band factor calls when it is the system's LAPACK, is set to one thread (the
// host's choice otherwise; on a busy machine all-core threading makes these
// solves slower and erratic).
#include <benchmark/benchmark.h>

#include <Adaptor3d_CurveOnSurface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <GeomPlate_BuildPlateSurface.hxx>
#include <GeomPlate_CurveConstraint.hxx>
#include <GeomPlate_MakeApprox.hxx>
#include <GeomPlate_Surface.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom_BSplineSurface.hxx>

#include <cmath>
#include <cstdio>
#include <vector>

#include "calculus/surface.h"
#include "numerics/rebuild.h"
#include "testsupport/fit_problem.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/lapack_refs.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "testsupport/system_allocations.h"

namespace {

constexpr int kPoles = 40;
constexpr int kPointsPerSide = 100;
constexpr int kSamplesPerSide = 400;
constexpr double kTolerances[3] = {1e-2, 0.1, 0.05};
// Thin-plate weight against data weight 1: at 1e-6 the smoothing pulls the
// corners of this sheet just past the position tolerance (0.0101 to 0.0108)
// and growth only makes it worse (no result meets the targets).
constexpr double kSmoothing = 1e-8;

// A smooth sheet over [0, 1]^2.
void Sheet(double u, double v, double p[3]) {
    p[0] = 100 * u + 5 * v;
    p[1] = 100 * v + 3 * std::sin(2 * u);
    p[2] = 10 * std::sin(3 * u + 1) * std::cos(2.5 * v) + 8 * v * v + 4 * u * v + 2 * std::sin(9 * u) * std::sin(7 * v);
}

testsupport::Surface Source() {
    const auto k = testsupport::UniformKnots(kPoles, 3);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < kPoles; ++j)
        for (int i = 0; i < kPoles; ++i) {
            double p[3];
            Sheet(double(i) / (kPoles - 1), double(j) / (kPoles - 1), p);
            pts.push_back({p[0], p[1], p[2], 1.0});
        }
    return testsupport::Surface(testsupport::MakeSurface(4, 4, k, k, pts));
}

// Largest distance and normal angle of `result` from the source's sides.
void Deviations(const Handle(Geom_Surface) & source, const Handle(Geom_Surface) & result, double* distance,
                double* angle) {
    *distance = *angle = 0.0;
    GeomAPI_ProjectPointOnSurf projector;
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k <= kSamplesPerSide; ++k) {
            const double t = double(k) / kSamplesPerSide;
            const double u = s == 0 ? 0.0 : s == 1 ? 1.0 : t, v = s == 2 ? 0.0 : s == 3 ? 1.0 : t;
            GeomLProp_SLProps a(source, u, v, 1, 1e-9);
            const gp_Pnt p = a.Value();
            projector.Init(p, result);
            if (projector.NbPoints() == 0) continue;
            *distance = std::max(*distance, projector.LowerDistance());
            double pu, pv;
            projector.LowerDistanceParameters(pu, pv);
            GeomLProp_SLProps b(result, pu, pv, 1, 1e-9);
            if (!a.IsNormalDefined() || !b.IsNormalDefined()) continue;
            const double sine = gp_Vec(a.Normal()).Crossed(gp_Vec(b.Normal())).Magnitude();
            *angle = std::max(*angle, std::asin(std::min(1.0, sine)) * 180.0 / M_PI);
        }
}

// The host's memory managers keep freed blocks for reuse, so the heap peak of
// a rebuild shows only on the process's first one: each side's is measured there.
// The heap counter does not know the thread: the plate filling has none, and
// OpenBLAS, which might, is held to one.
class PeakHeap {
public:
    void Start() {
        before_ = testsupport::HeapBytesInUse();
        testsupport::ResetHeapPeak();
    }
    void Stop() { peak_ = std::max(peak_, testsupport::HeapBytesPeak() - before_); }
    double Bytes() const { return double(peak_); }

private:
    std::size_t before_ = 0, peak_ = 0;
};

// Ours and the plate filling interleaved; each starts from the source surface
// and gives one B-surface.
void BM_Rebuild(benchmark::State& state) {
    testsupport::OpenBlas().SetThreads(1);
    auto source = Source();
    Handle(Geom_Surface) src = testsupport::ToOcc(source.get());
    BSURF_DATA* out = nullptr;
    int status = 0;
    testsupport::RebuildProblem* problem = nullptr;
    Handle(Geom_BSplineSurface) result;
    static PeakHeap oursPeak, occtPeak;
    auto prepare = [&] {
        ev4350(out);
        out = nullptr;
        delete problem;
        problem = new testsupport::RebuildProblem(source.get(), 1, kPointsPerSide, kTolerances);
        problem->record.Weights(kSmoothing, 1.0, 1.0, 1.0);
    };
    auto ours = [&] {
        oursPeak.Start();
        status = problem->Rebuild(&out);
        oursPeak.Stop();
    };
    auto plate = [&] {
        occtPeak.Start();
        Handle(GeomAdaptor_Surface) adaptor = new GeomAdaptor_Surface(src);
        GeomPlate_BuildPlateSurface builder(3, 15, 2);
        const gp_Pnt2d starts[4] = {gp_Pnt2d(0, 0), gp_Pnt2d(1, 0), gp_Pnt2d(0, 0), gp_Pnt2d(0, 1)};
        const gp_Dir2d dirs[4] = {gp_Dir2d(0, 1), gp_Dir2d(0, 1), gp_Dir2d(1, 0), gp_Dir2d(1, 0)};
        for (int s = 0; s < 4; ++s) {
            Handle(Geom2dAdaptor_Curve) line = new Geom2dAdaptor_Curve(new Geom2d_Line(starts[s], dirs[s]), 0, 1);
            Handle(Adaptor3d_CurveOnSurface) side = new Adaptor3d_CurveOnSurface(line, adaptor);
            builder.Add(
                new GeomPlate_CurveConstraint(side, 1, kPointsPerSide, kTolerances[0], kTolerances[1] * M_PI / 180.0));
        }
        builder.Perform();
        GeomPlate_MakeApprox approx(builder.Surface(), kTolerances[0], 14, 8, 0.1 * kTolerances[0], 0);
        result = approx.Surface();
        occtPeak.Stop();
        benchmark::DoNotOptimize(result);
    };
    testsupport::InterleavedPair(state, 1, ours, plate, prepare);
    delete problem;
    if (!out || result.IsNull()) {
        state.SkipWithError(!out ? "rebuild failed" : "plate failed");
        ev4350(out);
        return;
    }
    const Handle(Geom_Surface) mine = testsupport::ToOcc(out);
    double distance = 0, angle = 0;
    Deviations(src, mine, &distance, &angle);
    state.counters["status"] = status;
    state.counters["poles"] = out->num_poles_u * out->num_poles_v;
    state.counters["max_dist"] = distance;
    state.counters["max_angle_deg"] = angle;
    state.counters["peak_heap_B"] = oursPeak.Bytes();
    Deviations(src, result, &distance, &angle);
    state.counters["ref_poles"] = result->NbUPoles() * result->NbVPoles();
    state.counters["ref_max_dist"] = distance;
    state.counters["ref_max_angle_deg"] = angle;
    state.counters["ref_peak_heap_B"] = occtPeak.Bytes();
    ev4350(out);
}

void Register() {
    std::printf("code under test: LAPACK from %s\n", testsupport::SystemLapackFile("dpbtrf_").c_str());
    benchmark::RegisterBenchmark("BM_Rebuild/ours_and_occt_plate", BM_Rebuild)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
