// Surfaces swept by conic sections: conic_bsurf, family 1 method 11 (an arc of
// a given radius between two guide lines along a straight spine, distance
// tolerance 1e-5), on a quarter cylinder (radius 1) and on converging guides
// (radius 1.5), beside
// GeomFill_Pipe with the same constant radius and the two guide lines
// (tolerance 1e-5, rational). Interleaved, thread time.
//
//   Conics/conic_bsurf/converging:<0, 1>  per surface: "ours_cpu_ns",
//     "ref_cpu_ns", "ratio"; "poles" and "ref_poles" (pole counts);
//     "deviation" and "ref_deviation", the largest distance of 21 x 201
//     surface points from the circle of the exact section at their height (the
//     reference's from the nearer of the two circles of that radius through the
//     guide points: it may take the arc about the other centre).
#include <GeomAdaptor_Surface.hxx>
#include <GeomFill_Pipe.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "curves/conic_sections.h"
#include "solidshape/laws.h"
#include "testsupport/benchmark_pair.h"

namespace {

using Pt = std::array<double, 3>;
constexpr double kTolerance = 1e-5;
constexpr double kHeight = 10.0;

Handle(Geom_Curve) Segment(const Pt& a, const Pt& b) {
    const gp_Pnt p(a[0], a[1], a[2]), q(b[0], b[1], b[2]);
    return new Geom_TrimmedCurve(new Geom_Line(p, gp_Dir(gp_Vec(p, q))), 0.0, p.Distance(q));
}

// Distance of p from the circle of radius r through the guides' points at
// its height, centred on the side (b - a) x z (the arc conic_bsurf builds).
double OffSection(const gp_Pnt& p, const Pt& a0, const Pt& a1, const Pt& b0, const Pt& b1, double r,
                  bool either_side = false) {
    const double f = p.Z() / kHeight;
    const double a[2] = {a0[0] + f * (a1[0] - a0[0]), a0[1] + f * (a1[1] - a0[1])};
    const double b[2] = {b0[0] + f * (b1[0] - b0[0]), b0[1] + f * (b1[1] - b0[1])};
    const double chord[2] = {b[0] - a[0], b[1] - a[1]};
    const double h = 0.5 * std::hypot(chord[0], chord[1]);
    const double n[2] = {chord[1] / (2 * h), -chord[0] / (2 * h)};
    const double d = std::sqrt(r * r - h * h);
    const double c[2] = {0.5 * (a[0] + b[0]) + d * n[0], 0.5 * (a[1] + b[1]) + d * n[1]};
    const double off = std::fabs(std::hypot(p.X() - c[0], p.Y() - c[1]) - r);
    if (!either_side) return off;
    // The circle through the same points centred on the other side of the chord.
    const double e[2] = {0.5 * (a[0] + b[0]) - d * n[0], 0.5 * (a[1] + b[1]) - d * n[1]};
    return std::fmin(off, std::fabs(std::hypot(p.X() - e[0], p.Y() - e[1]) - r));
}

void ConicBsurf(benchmark::State& state) {
    const bool converging = state.range(0) != 0;
    const double radius = converging ? 1.5 : 1.0;
    const Pt a0{1, 0, 0}, a1{1, 0, kHeight};
    const Pt b0 = converging ? Pt{-1, 1, 0} : Pt{0, 1, 0};
    const Pt b1 = converging ? Pt{0, 0.5, kHeight} : Pt{0, 1, kHeight};
    const Pt s0{0, 0, 0}, s1{0, 0, kHeight};
    CALC_CURVE_struct_s* g0 = ev03p1(ev03p0(a0.data(), a1.data()));
    CALC_CURVE_struct_s* g1 = ev03p1(ev03p0(b0.data(), b1.data()));
    CALC_CURVE_struct_s* spine = ev03p1(ev03p0(s0.data(), s1.data()));
    CALC_CURVE_struct_s* guides[2] = {g0, g1};
    SURF* faces[2] = {nullptr, nullptr};
    const int law = MODL_law_create_constant(radius);
    const int laws[6] = {0, law, 0, 0, 0, 0};
    const double tolerances[2] = {kTolerance, 0.5};
    const Handle(Geom_Curve) path = Segment(s0, s1), c1 = Segment(a0, a1), c2 = Segment(b0, b1);
    BSURF_DATA* ours = nullptr;
    Handle(Geom_Surface) ref;
    int status = 0;
    testsupport::InterleavedPair(
        state, 1,
        [&] {
            ev4350(ours);
            ours = conic_bsurf(1, 11, 0, guides, faces, spine, 1, tolerances, 0, 0, nullptr, laws, &status, nullptr,
                               nullptr);
        },
        [&] {
            GeomFill_Pipe pipe(path, c1, c2, radius);
            pipe.Perform(kTolerance, Standard_False);
            ref = pipe.IsDone() ? pipe.Surface() : nullptr;
        });
    if (ours == nullptr || ref.IsNull()) {
        state.SkipWithError(ours == nullptr ? "conic_bsurf failed" : "no reference surface");
    } else {
        double deviation = 0.0, refDeviation = 0.0;
        double u0, u1, v0, v1;
        ref->Bounds(u0, u1, v0, v1);
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 200; ++j) {
                SRF_VALUE value{};
                const double uv[2] = {i / 20.0, j / 200.0};
                ev4300(ours, 0, uv, &value);
                const gp_Pnt p(value.position[0], value.position[1], value.position[2]);
                deviation = std::max(deviation, OffSection(p, a0, a1, b0, b1, radius));
                const gp_Pnt q = ref->Value(u0 + (u1 - u0) * i / 20.0, v0 + (v1 - v0) * j / 200.0);
                refDeviation = std::max(refDeviation, OffSection(q, a0, a1, b0, b1, radius, true));
            }
        state.counters["deviation"] = deviation;
        state.counters["ref_deviation"] = refDeviation;
        state.counters["poles"] = ours->num_poles_u * ours->num_poles_v;
        const Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(ref);
        state.counters["ref_poles"] = bs.IsNull() ? 0 : bs->NbUPoles() * bs->NbVPoles();
    }
    ev4350(ours);
    MODL_law_delete(law);
    evcrvf(g0);
    evcrvf(g1);
    evcrvf(spine);
}

}  // namespace

BENCHMARK(ConicBsurf)
    ->Name("Conics/conic_bsurf")
    ->ArgNames({"converging"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
