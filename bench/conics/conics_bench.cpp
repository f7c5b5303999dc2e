// Conic sections: 1,000 trimmed arcs of one kind (circles, ellipses or
// parabolas of varied sizes and spans below a half turn) written as one cubic
// segment each by conic_bcurv (family 1 method 4: start, apex, end and the
// shoulder point), exact (rational) or polynomial, beside
// GeomConvert::CurveToBSplineCurve of the same arcs as Geom_TrimmedCurve (built
// once, untimed). Interleaved, thread time.
//
//   Conics/conic_bcurv/kind:<0 circle, 1 ellipse, 2 parabola, 3 unit quarter
//   circle>/polynomial:<0, 1>
//     per arc: "ours_cpu_ns", "ref_cpu_ns", "ratio"; "deviation" and
//     "ref_deviation", the largest distance from the exact conic of ours and of
//     the reference (21 parameters of each arc, projected onto the conic);
//     "poles" and "ref_poles", the pole counts of the last arc.
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <benchmark/benchmark.h>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/records.h"
#include "curves/conic_sections.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/records.h"

namespace {

constexpr int kArcs = 1000;
constexpr int kSamples = 21;

struct Arc {
    Handle(Geom_Curve) conic;
    Handle(Geom_TrimmedCurve) trimmed;
    double data[12];  // start, apex, end, shoulder
};

gp_Pnt Pnt(const double* p) { return gp_Pnt(p[0], p[1], p[2]); }
void Put(const gp_Pnt& p, double* out) {
    out[0] = p.X();
    out[1] = p.Y();
    out[2] = p.Z();
}

// Arcs in planes through the origin turned about X, of spans from 10 to 170
// degrees (parabolas: parameter spans of their focal length's multiples).
std::vector<Arc> MakeArcs(int kind) {
    std::vector<Arc> arcs;
    for (int i = 0; i < kArcs; ++i) {
        const double tilt = 0.7 * i / kArcs;
        const gp_Ax2 frame(gp_Pnt(i % 7, 0.5 * (i % 5), 0), gp_Dir(0, -std::sin(tilt), std::cos(tilt)));
        const double size = 5.0 + 45.0 * ((i * 37) % kArcs) / kArcs;
        const double span = (10.0 + 160.0 * ((i * 61) % kArcs) / kArcs) * M_PI / 180.0;
        const double first = 2.0 * M_PI * ((i * 17) % kArcs) / kArcs;
        Arc arc;
        double a = first, b = first + span;
        if (kind == 3) {  // unit quarter circles
            arc.conic = new Geom_Circle(frame, 1.0);
            b = first + 0.5 * M_PI;
        } else if (kind == 0) {
            arc.conic = new Geom_Circle(frame, size);
        } else if (kind == 1) {
            arc.conic = new Geom_Ellipse(frame, size, 0.4 * size);
        } else {
            arc.conic = new Geom_Parabola(frame, 0.1 * size);
            a = -size * (0.2 + 1.5 * ((i * 29) % kArcs) / kArcs);
            b = a + size * (0.3 + 2.5 * ((i * 43) % kArcs) / kArcs);
        }
        arc.trimmed = new Geom_TrimmedCurve(arc.conic, a, b);
        gp_Pnt p0, p2;
        gp_Vec d0, d2;
        arc.conic->D1(a, p0, d0);
        arc.conic->D1(b, p2, d2);
        // The apex, where the end tangents meet in the conic's plane.
        const gp_Vec chord(p0, p2);
        const gp_Vec n = d0.Crossed(d2);
        const double s = chord.Crossed(d2).Dot(n) / n.SquareMagnitude();
        Put(p0, arc.data);
        Put(p0.Translated(s * d0), arc.data + 3);
        Put(p2, arc.data + 6);
        // The shoulder: the point at the middle parameter (angle or abscissa).
        Put(arc.conic->Value(0.5 * (a + b)), arc.data + 9);
        arcs.push_back(arc);
    }
    return arcs;
}

double DistanceFrom(const Handle(Geom_Curve) & conic, const gp_Pnt& p) {
    GeomAPI_ProjectPointOnCurve projection(p, conic);
    return projection.NbPoints() > 0 ? projection.LowerDistance() : 1e300;
}

void ConicBcurv(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int polynomial = static_cast<int>(state.range(1));
    const std::vector<Arc> arcs = MakeArcs(kind);
    std::vector<BCURVE_DATA*> ours(arcs.size(), nullptr);
    std::vector<Handle(Geom_BSplineCurve)> refs(arcs.size());
    const double tangents[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int laws[5] = {0, 0, 0, 0, 0};
    const double range[4] = {0, 1, 0, 1}, tolerances[2] = {1e-6, 0.5};
    int failures = 0;
    auto release = [&] {
        for (BCURVE_DATA*& c : ours) {
            ev0952(c);
            c = nullptr;
        }
    };
    testsupport::InterleavedPair(
        state, kArcs,
        [&] {
            failures = 0;
            for (std::size_t i = 0; i < arcs.size(); ++i) {
                // The section plane through the three corners.
                const gp_Vec n = gp_Vec(Pnt(arcs[i].data), Pnt(arcs[i].data + 3))
                                     .Crossed(gp_Vec(Pnt(arcs[i].data), Pnt(arcs[i].data + 6)))
                                     .Normalized();
                const double plane[4] = {n.X(), n.Y(), n.Z(), n.Dot(gp_Vec(Pnt(arcs[i].data).XYZ()))};
                int status = 0;
                ours[i] = conic_bcurv(1, 4, polynomial, arcs[i].data, tangents, plane, 0, nullptr, laws, range,
                                      tolerances, 0.0, &status, nullptr);
                failures += status != 0;
            }
        },
        [&] {
            for (std::size_t i = 0; i < arcs.size(); ++i) refs[i] = GeomConvert::CurveToBSplineCurve(arcs[i].trimmed);
        },
        release);
    if (failures != 0) {
        state.SkipWithError("conic_bcurv failed");
        release();
        return;
    }
    double deviation = 0.0, refDeviation = 0.0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        for (int k = 0; k < kSamples; ++k) {
            const double t = static_cast<double>(k) / (kSamples - 1);
            const auto p = testsupport::ReferencePoint(ours[i], t);
            deviation = std::max(deviation, DistanceFrom(arcs[i].conic, gp_Pnt(p[0], p[1], p[2])));
            const double u = refs[i]->FirstParameter() + t * (refs[i]->LastParameter() - refs[i]->FirstParameter());
            refDeviation = std::max(refDeviation, DistanceFrom(arcs[i].conic, refs[i]->Value(u)));
        }
    }
    state.counters["deviation"] = deviation;
    state.counters["ref_deviation"] = refDeviation;
    state.counters["poles"] = ours.back()->pole_count;
    state.counters["ref_poles"] = refs.back()->NbPoles();
    release();
}

}  // namespace

BENCHMARK(ConicBcurv)
    ->Name("Conics/conic_bcurv")
    ->ArgNames({"kind", "polynomial"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
