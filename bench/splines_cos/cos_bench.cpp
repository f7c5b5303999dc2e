// Curves onto surfaces: (u, v) cubics of 10 and 100 poles mapped onto a bicubic
// B-surface and onto a torus at tolerances 1e-4 and 1e-6, bc_create_cos (kind 1,
// cubic) beside Approx_CurveOnSurface at the same tolerance, degree limit 3 and
// continuity C2.
//
//   cos/<surface>/poles:<n>/tol_exp:<e>: ours and the reference interleaved,
//   thread time (ours_cpu_ns, ref_cpu_ns); counters poles and ref_poles,
//   deviation and ref_deviation (the largest distance from S(c(t)) at 2,000
//   parameters, measured through the OpenCASCADE twins of the surfaces).
#include <Adaptor2d_Curve2d.hxx>
#include <Approx_CurveOnSurface.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "calculus/curve_on_surface.h"
#include "calculus/surface.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curve_on_surface.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

constexpr int kDegreeLimit = 3;
// Segments the reference may use: enough never to be the limit.
constexpr int kRefSegments = 10000;
constexpr int kSamples = 2000;

Handle(Geom2d_BSplineCurve) Twin2d(const BCURVE_DATA* c) {
    TColgp_Array1OfPnt2d poles(1, c->pole_count);
    for (int i = 0; i < c->pole_count; ++i) poles(i + 1) = gp_Pnt2d(c->poles[4 * i], c->poles[4 * i + 1]);
    const testsupport::FlatKnots k = testsupport::Flatten(c->knots, c->pole_count + c->order);
    return new Geom2d_BSplineCurve(poles, k.values, k.mults, c->order - 1);
}

void MapCurve(benchmark::State& state, bool torus) {
    const int poles = static_cast<int>(state.range(0));
    const double tolerance = std::pow(10.0, -static_cast<double>(state.range(1)));
    testsupport::Surface bsurf(testsupport::WavyBicubic());
    testsupport::EvaluatorSurface kernelTorus(torus ? EVS_create_kernel_surface(testsupport::KernelTorus()) : nullptr);
    SURF record{SURF_TYPE_BSURFACE, bsurf.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    const SURF* surface = torus ? kernelTorus.get() : &record;
    testsupport::Curve uv(torus ? testsupport::UvCubic(poles, 0, M_PI, 0, 2 * M_PI)
                                : testsupport::UvCubic(poles, 0.05, 0.95, 0.05, 0.95));
    // The reference's surfaces in part units, as ours answers.
    const double f = pxsfac.kernel_to_part;
    Handle(Geom_Surface) twin;
    if (torus)
        twin = new Geom_ToroidalSurface(gp_Ax3(), f * testsupport::kTorusMajor, f * testsupport::kTorusMinor);
    else
        twin = testsupport::ToOcc(bsurf.get());
    const Handle(Adaptor2d_Curve2d) c2d = new Geom2dAdaptor_Curve(Twin2d(uv.get()));
    const Handle(Adaptor3d_Surface) s3d = new GeomAdaptor_Surface(twin);

    const double tolerances[2] = {tolerance, 0};
    const int options[4] = {BC_COS_KIND_CUBIC, 1, 0, 0};
    BCURVE_DATA* ours = nullptr;
    Handle(Geom_BSplineCurve) ref;
    int status = 0;
    testsupport::InterleavedPair(
        state, 1,
        [&] {
            ev0952(ours);
            ours = nullptr;
            status = bc_create_cos(uv.get(), surface, tolerances, options, &ours);
        },
        [&] {
            Approx_CurveOnSurface approx(c2d, s3d, 0, 1, tolerance);
            approx.Perform(kRefSegments, kDegreeLimit, GeomAbs_C2, Standard_True);
            ref = approx.HasResult() ? approx.Curve3d() : nullptr;
        });
    if (status != 0 || !ours || ref.IsNull()) {
        state.SkipWithError(status != 0 ? "bc_create_cos failed" : "no reference curve");
        ev0952(ours);
        return;
    }
    auto on = [&](double u, double v) { return twin->Value(u, v); };
    state.counters["poles"] = ours->pole_count;
    state.counters["ref_poles"] = ref->NbPoles();
    state.counters["deviation"] = testsupport::LargestMappingDistance(uv.get(), ours, on, kSamples);
    double refDev = 0;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = static_cast<double>(i) / kSamples;
        const auto c = testsupport::ReferencePoint(uv.get(), t);
        refDev = std::max(refDev, ref->Value(t).Distance(on(c[0], c[1])));
    }
    state.counters["ref_deviation"] = refDev;
    ev0952(ours);
}

void OnBSurface(benchmark::State& state) { MapCurve(state, false); }
void OnTorus(benchmark::State& state) { MapCurve(state, true); }

}  // namespace

BENCHMARK(OnBSurface)
    ->Name("cos/bsurface")
    ->ArgNames({"poles", "tol_exp"})
    ->ArgsProduct({{10, 100}, {4, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OnTorus)
    ->Name("cos/torus")
    ->ArgNames({"poles", "tol_exp"})
    ->ArgsProduct({{10, 100}, {4, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
