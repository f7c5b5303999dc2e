// Refits at degree 3 with 10 segments per direction: a wavy cubic of 200
// poles (bc_rebuild_fix_a_curve) and a 40 x 40 bicubic (REFITSRF_manual),
// beside GeomConvert_ApproxCurve and GeomConvert_ApproxSurface at the same
// degree and segment limit.
//
//   refit/curve, refit/surface: ours and the reference interleaved, thread
//   time (ours_cpu_ns, ref_cpu_ns); counters poles and ref_poles, deviation and
//   ref_deviation (the largest distance from the source, sampled).
#include <GeomAbs_Shape.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/rebuild_fix.h"
#include "calculus/surface.h"
#include "solidops/refit_manual.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

// Both sides get the same limits, so pole counts and deviations can be compared as well as times.
constexpr int kDegree = 3, kSegments = 10;
// Asked of the reference: at tighter tolerances (1e-2 and below) its approximation
// under the segment limit fails (largest errors of 30 and more) and it still answers.
constexpr double kRefTolerance = 1.0;

// Clamped uniform knots for a cubic of n poles (n at least 4): n + 4 values, each end repeated
// four times, so the parameter runs from 0 to n - 3. For n = 5 the vector is 0 0 0 0 1 2 2 2 2.
// The sampling loops below rely on this range: 197 for 200 poles, 37 for 40.
std::vector<double> Knots(int n) {
    std::vector<double> k(n + 4);
    for (int i = 0; i < n + 4; ++i) k[i] = std::max(0, std::min(i - 3, n - 3));
    return k;
}

void RefitCurve(benchmark::State& state) {
    std::vector<Orvo::Math::Point3> poles;
    // Over the 200 poles the sine turns through about 8 radians and the cosine through about 6,
    // little more than one wave each, so 10 segments stand in for 197 spans of a smooth shape.
    for (int i = 0; i < 200; ++i) poles.push_back({double(i), 3 * std::sin(0.04 * i), std::cos(0.03 * i)});
    testsupport::Curve source(testsupport::MakePolynomialCurve(4, Knots(200), poles));
    // The evaluator is built on a copy because source's own record is still read below, for the
    // twin and for the deviation.
    CALC_CURVE_struct_s* handle = ev09p1(BCEV_copy_bcurve_data(source.get()));
    const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(source.get());
    BCURVE_DATA* ours = nullptr;
    Handle(Geom_BSplineCurve) ref;
    testsupport::InterleavedPair(
        state, 1,
        [&] {
            int status = 0;
            // Drops the previous run's result, so only the last one is left for the counters after
            // the timing.
            ev0952(ours);
            ours = bc_rebuild_fix_a_curve(handle, kDegree, kSegments, 0.01, &status);
        },
        [&] {
            GeomConvert_ApproxCurve approx(twin, kRefTolerance, GeomAbs_C2, kSegments, kDegree);
            ref = approx.Curve();
        },
        [] {});
    {
        // Run once more outside the timing: the timed lambda keeps only the curve, while the done
        // flag and error belong to the approximation object.
        GeomConvert_ApproxCurve approx(twin, kRefTolerance, GeomAbs_C2, kSegments, kDegree);
        state.counters["ref_done"] = approx.IsDone() ? 1 : 0;
        state.counters["ref_max_error"] = approx.MaxError();
    }
    // Source and refit are compared at equal parameters, so the value also counts any sliding
    // along the curve and is never below the true distance at a sample.
    double dev = 0, refDev = 0;
    for (int s = 0; s <= 5000; ++s) {
        const double t = 197.0 * s / 5000;
        double a[3], b[3];
        BCEV_evaluate(source.get(), t, 0, a);
        BCEV_evaluate(ours, t, 0, b);
        dev = std::max(dev, Orvo::Math::Distance(a, b));
        // The reference at the same fraction of its own range.
        const double f = ref->FirstParameter(), l = ref->LastParameter();
        // For s = 2500, t is 98.5 and the reference is read halfway through its range.
        const gp_Pnt r = ref->Value(f + (l - f) * t / 197.0);
        refDev = std::max(refDev, std::hypot(a[0] - r.X(), a[1] - r.Y(), a[2] - r.Z()));
    }
    state.counters["poles"] = ours->pole_count;
    state.counters["ref_poles"] = ref->NbPoles();
    state.counters["deviation"] = dev;
    state.counters["ref_deviation"] = refDev;
    ev0952(ours);
    evcrvf(handle);
}

void RefitSurface(benchmark::State& state) {
    std::vector<testsupport::P4> pts;
    // The u index runs fastest: pole (i, j) lands at j * 40 + i. All weights are 1.
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) pts.push_back({double(i), double(j), std::sin(0.2 * i) * std::cos(0.15 * j), 1});
    testsupport::Surface source(testsupport::MakeSurface(4, 4, Knots(40), Knots(40), pts));
    const Handle(Geom_BSplineSurface) twin = testsupport::ToOcc(source.get());
    REFIT_CORE_data_t setup{kDegree, kSegments, kDegree, kSegments, {1, 1, 1, 1}, 90};
    const int passes[2] = {1, 1};
    BSURF_DATA* ours = nullptr;
    Handle(Geom_BSplineSurface) ref;
    testsupport::InterleavedPair(
        state, 1,
        [&] {
            ev4350(ours);
            // The result comes back through the pointer, so the freed record must not stay in it
            // if a call writes nothing.
            ours = nullptr;
            REFITSRF_manual(1, source.get(), &setup, passes, &ours);
        },
        [&] {
            // The reference takes one segment limit for the whole surface, hence 10 * 10 = 100 for
            // 10 per direction.
            GeomConvert_ApproxSurface approx(twin, kRefTolerance, GeomAbs_C2, GeomAbs_C2, kDegree, kDegree,
                                             kSegments * kSegments, 0);
            ref = approx.Surface();
        },
        [] {});
    double dev = 0, refDev = 0;
    for (int a = 0; a <= 100; ++a)
        for (int b = 0; b <= 100; ++b) {
            // A grid of 101 x 101 parameters, both ends included; a = 50 gives u = 18.5.
            const double uv[2] = {37.0 * a / 100, 37.0 * b / 100};
            SRF_VALUE p{}, q{};
            ev4300(source.get(), 0, uv, &p);
            ev4300(ours, 0, uv, &q);
            dev = std::max(dev, Orvo::Math::Distance(p.position, q.position));
            double u0, u1, v0, v1;
            ref->Bounds(u0, u1, v0, v1);
            const gp_Pnt r = ref->Value(u0 + (u1 - u0) * a / 100, v0 + (v1 - v0) * b / 100);
            refDev = std::max(refDev, std::hypot(p.position[0] - r.X(), p.position[1] - r.Y(), p.position[2] - r.Z()));
        }
    // Whole-net counts, the product of both directions.
    state.counters["poles"] = ours->num_poles_u * ours->num_poles_v;
    state.counters["ref_poles"] = ref->NbUPoles() * ref->NbVPoles();
    state.counters["deviation"] = dev;
    state.counters["ref_deviation"] = refDev;
    ev4350(ours);
}

}  // namespace

// Wall time decides how many iterations run; the compared times are the thread-time counters.
BENCHMARK(RefitCurve)->Name("refit/curve")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RefitSurface)->Name("refit/surface")->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
