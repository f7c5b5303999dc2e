// The evaluator library beside OpenCASCADE on the same data. Every pair of
// benchmarks runs the same work; the OpenCASCADE side reports "max_dev", the
// largest distance between the two results.
#include <BSplCLib.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

constexpr int kPoles = 60;
constexpr int kSamples = 1000;

// A cubic with 60 poles on [0, 1]; weights vary when `rational`.
BCURVE_DATA* MakeCurve(bool rational) {
    const int n = kPoles, k = 4;
    std::vector<double> knots(n + k);
    for (int i = 0; i < n + k; ++i) knots[i] = std::clamp(double(i - 3) / (n - 3), 0.0, 1.0);
    std::vector<testsupport::P4> pts;
    for (int i = 0; i < n; ++i) {
        const double w = rational ? 1.0 + 0.5 * std::sin(1.3 * i) * std::sin(1.3 * i) : 1.0;
        pts.push_back({double(i), 3 * std::sin(0.4 * i), std::cos(0.25 * i), w});
    }
    return testsupport::MakeCurve(k, knots, pts);
}

// The same curve in OpenCASCADE, with the arrays BSplCLib evaluates from.
struct OccCurve {
    Handle(Geom_BSplineCurve) geom;
    TColgp_Array1OfPnt poles;
    TColStd_Array1OfReal weights;
    testsupport::FlatKnots knots;
    bool rational;

    explicit OccCurve(const BCURVE_DATA* c)
        : geom(testsupport::ToOcc(c)), poles(1, c->pole_count), weights(1, c->pole_count),
          knots(testsupport::Flatten(c->knots, c->pole_count + c->order)), rational(!c->non_rational) {
        geom->Poles(poles);
        geom->Weights(weights);
    }
};

std::vector<double> Params() {
    std::vector<double> t(kSamples);
    for (int i = 0; i < kSamples; ++i) t[i] = double(i) / (kSamples - 1);
    return t;
}

// --- Evaluation -------------------------------------------------------------

void Ours_CurvePoint(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(st.range(0));
    const std::vector<double> ts = Params();
    double out[3];
    for (auto _ : st)
        for (double t : ts) {
            BCEV_evaluate(c, t, 0, out);
            benchmark::DoNotOptimize(out);
        }
    st.SetItemsProcessed(st.iterations() * kSamples);
    ev0952(c);
}

void Occ_CurvePoint_BSplCLib(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(st.range(0));
    OccCurve o(c);
    const std::vector<double> ts = Params();
    gp_Pnt p;
    double dev = 0;
    for (double t : ts) {
        double ours[3];
        BCEV_evaluate(c, t, 0, ours);
        BSplCLib::D0(t, 0, 3, false, o.poles, o.rational ? &o.weights : BSplCLib::NoWeights(), o.knots.values, &o.knots.mults, p);
        dev = std::max(dev, testsupport::Gap(ours, p));
    }
    for (auto _ : st)
        for (double t : ts) {
            BSplCLib::D0(t, 0, 3, false, o.poles, o.rational ? &o.weights : BSplCLib::NoWeights(), o.knots.values, &o.knots.mults,
                         p);
            benchmark::DoNotOptimize(p);
        }
    st.SetItemsProcessed(st.iterations() * kSamples);
    st.counters["max_dev"] = dev;
    ev0952(c);
}

void Occ_CurvePoint_Geom(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(st.range(0));
    OccCurve o(c);
    const std::vector<double> ts = Params();
    gp_Pnt p;
    for (auto _ : st)
        for (double t : ts) {
            o.geom->D0(t, p);
            benchmark::DoNotOptimize(p);
        }
    st.SetItemsProcessed(st.iterations() * kSamples);
    ev0952(c);
}

void Ours_CurveD3(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(st.range(0));
    const std::vector<double> ts = Params();
    double out[12];
    for (auto _ : st)
        for (double t : ts) {
            BCEV_evaluate(c, t, 3, out);
            benchmark::DoNotOptimize(out);
        }
    st.SetItemsProcessed(st.iterations() * kSamples);
    ev0952(c);
}

void Occ_CurveD3_BSplCLib(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(st.range(0));
    OccCurve o(c);
    const std::vector<double> ts = Params();
    gp_Pnt p;
    gp_Vec v1, v2, v3;
    double dev = 0;
    for (double t : ts) {
        double ours[12];
        BCEV_evaluate(c, t, 3, ours);
        BSplCLib::D3(t, 0, 3, false, o.poles, o.rational ? &o.weights : BSplCLib::NoWeights(), o.knots.values, &o.knots.mults, p,
                     v1, v2, v3);
        dev = std::max({dev, testsupport::Gap(ours, p), testsupport::Gap(ours + 3, v1) / (1 + v1.Magnitude()),
                        testsupport::Gap(ours + 6, v2) / (1 + v2.Magnitude()), testsupport::Gap(ours + 9, v3) / (1 + v3.Magnitude())});
    }
    for (auto _ : st)
        for (double t : ts) {
            BSplCLib::D3(t, 0, 3, false, o.poles, o.rational ? &o.weights : BSplCLib::NoWeights(), o.knots.values, &o.knots.mults,
                         p, v1, v2, v3);
            benchmark::DoNotOptimize(v3);
        }
    st.SetItemsProcessed(st.iterations() * kSamples);
    st.counters["max_dev"] = dev;  // derivatives relative to their size
    ev0952(c);
}

void Occ_CurveD3_Geom(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(st.range(0));
    OccCurve o(c);
    const std::vector<double> ts = Params();
    gp_Pnt p;
    gp_Vec v1, v2, v3;
    for (auto _ : st)
        for (double t : ts) {
            o.geom->D3(t, p, v1, v2, v3);
            benchmark::DoNotOptimize(v3);
        }
    st.SetItemsProcessed(st.iterations() * kSamples);
    ev0952(c);
}

// --- Closest points ---------------------------------------------------------

std::vector<gp_Pnt> Probes(int n, double sx, double sy, double sz) {
    std::vector<gp_Pnt> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(sx * (i + 0.37) / n, sy * std::sin(2.1 * i) + 0.5, sz * std::cos(1.7 * i));
    return p;
}

void Ours_ClosestOnCurve(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(true);
    CALC_CURVE_struct_s* h = ev09p1(c);
    const std::vector<gp_Pnt> probes = Probes(100, kPoles, 4, 2);
    double t, q[3];
    for (auto _ : st)
        for (const gp_Pnt& p : probes) {
            const double x[3] = {p.X(), p.Y(), p.Z()};
            benchmark::DoNotOptimize(em015c(x, h, 0, 0.0, 0, &t, q));
        }
    st.SetItemsProcessed(st.iterations() * probes.size());
    evcrvf(h);
}

void Occ_ClosestOnCurve(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(true);
    CALC_CURVE_struct_s* h = ev09p1(c);
    OccCurve o(c);
    const std::vector<gp_Pnt> probes = Probes(100, kPoles, 4, 2);
    double dev = 0;
    for (const gp_Pnt& p : probes) {
        const double x[3] = {p.X(), p.Y(), p.Z()};
        double t, q[3];
        em015c(x, h, 0, 0.0, 0, &t, q);
        GeomAPI_ProjectPointOnCurve proj(p, o.geom);
        double best = std::min(p.Distance(o.geom->Value(0)), p.Distance(o.geom->Value(1)));
        if (proj.NbPoints() > 0) best = std::min(best, proj.LowerDistance());
        dev = std::max(dev, std::fabs(std::hypot(x[0] - q[0], x[1] - q[1], x[2] - q[2]) - best));
    }
    GeomAPI_ProjectPointOnCurve proj;
    for (auto _ : st)
        for (const gp_Pnt& p : probes) {
            proj.Init(p, o.geom);
            if (proj.NbPoints() > 0) benchmark::DoNotOptimize(proj.LowerDistanceParameter());
        }
    st.SetItemsProcessed(st.iterations() * probes.size());
    st.counters["max_dev"] = dev;  // difference of the distances found
    evcrvf(h);
}

BSURF_DATA* MakeSurface() {
    const int nu = 20, nv = 15, ku = 4, kv = 4;
    std::vector<double> KU(nu + ku), KV(nv + kv);
    for (int i = 0; i < nu + ku; ++i) KU[i] = std::clamp(double(i - 3) / (nu - 3), 0.0, 1.0);
    for (int i = 0; i < nv + kv; ++i) KV[i] = std::clamp(double(i - 3) / (nv - 3), 0.0, 1.0);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) pts.push_back({double(i), double(j), std::sin(0.5 * i) * std::cos(0.4 * j), 1.0});
    return testsupport::MakeSurface(ku, kv, KU, KV, pts);
}

void Ours_ClosestOnSurface(benchmark::State& st) {
    BSURF_DATA* s = MakeSurface();
    const std::vector<gp_Pnt> probes = Probes(50, 19, 1, 2);
    double q[3], uv[2];
    for (auto _ : st)
        for (const gp_Pnt& p : probes) {
            const double x[3] = {p.X(), 7 + 6 * std::sin(p.X()), p.Z()};
            benchmark::DoNotOptimize(BSRF_closest_point(s, x, nullptr, q, uv));
        }
    st.SetItemsProcessed(st.iterations() * probes.size());
    ev4350(s);
}

void Occ_ClosestOnSurface(benchmark::State& st) {
    BSURF_DATA* s = MakeSurface();
    Handle(Geom_BSplineSurface) g = testsupport::ToOcc(s);
    const std::vector<gp_Pnt> probes = Probes(50, 19, 1, 2);
    double dev = 0, worst = -INFINITY;
    for (const gp_Pnt& p : probes) {
        const double x[3] = {p.X(), 7 + 6 * std::sin(p.X()), p.Z()};
        double q[3], uv[2];
        BSRF_closest_point(s, x, nullptr, q, uv);
        GeomAPI_ProjectPointOnSurf proj(gp_Pnt(x[0], x[1], x[2]), g);
        if (proj.NbPoints() > 0) {
            const double d = std::hypot(x[0] - q[0], x[1] - q[1], x[2] - q[2]) - proj.LowerDistance();
            dev = std::max(dev, std::fabs(d));
            worst = std::max(worst, d);
        }
    }
    GeomAPI_ProjectPointOnSurf proj;
    for (auto _ : st)
        for (const gp_Pnt& p : probes) {
            proj.Init(gp_Pnt(p.X(), 7 + 6 * std::sin(p.X()), p.Z()), g);
            if (proj.NbPoints() > 0) benchmark::DoNotOptimize(proj.LowerDistance());
        }
    st.SetItemsProcessed(st.iterations() * probes.size());
    st.counters["max_dev"] = dev;
    st.counters["ours_minus_occ"] = worst;  // negative: our point is never the farther one
    ev4350(s);
}

// --- Knot insertion and degree elevation -------------------------------------

void Ours_InsertKnot(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(true);
    for (auto _ : st) {
        BCURVE_DATA* w = BCEV_copy_bcurve_data(c);
        bc_add_m_knot(w, 0.4321, 2);
        benchmark::DoNotOptimize(w->poles);
        ev0952(w);
    }
    ev0952(c);
}

void Occ_InsertKnot(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(true);
    OccCurve o(c);
    BCURVE_DATA* ours = BCEV_copy_bcurve_data(c);
    bc_add_m_knot(ours, 0.4321, 2);
    Handle(Geom_BSplineCurve) ref = Handle(Geom_BSplineCurve)::DownCast(o.geom->Copy());
    ref->InsertKnot(0.4321, 2);
    double dev = 0;
    for (int i = 1; i <= ref->NbPoles(); ++i) {
        const double* q = ours->poles + 4 * (i - 1);
        const double p[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
        dev = std::max(dev, testsupport::Gap(p, ref->Pole(i)));
    }
    for (auto _ : st) {
        Handle(Geom_BSplineCurve) w = Handle(Geom_BSplineCurve)::DownCast(o.geom->Copy());
        w->InsertKnot(0.4321, 2);
        benchmark::DoNotOptimize(w.get());
    }
    st.counters["max_dev"] = dev;  // pole by pole
    ev0952(ours);
    ev0952(c);
}

void Ours_ElevateDegree(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(true);
    for (auto _ : st) {
        BCURVE_DATA* w = BCEV_elevate_degree(c, 2);
        benchmark::DoNotOptimize(w->poles);
        ev0952(w);
    }
    ev0952(c);
}

void Occ_ElevateDegree(benchmark::State& st) {
    BCURVE_DATA* c = MakeCurve(true);
    OccCurve o(c);
    BCURVE_DATA* ours = BCEV_elevate_degree(c, 2);
    Handle(Geom_BSplineCurve) ref = Handle(Geom_BSplineCurve)::DownCast(o.geom->Copy());
    ref->IncreaseDegree(5);
    double dev = ref->NbPoles() == ours->pole_count ? 0 : 1e300;
    for (int i = 1; i <= ref->NbPoles() && i <= ours->pole_count; ++i) {
        const double* q = ours->poles + 4 * (i - 1);
        const double p[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
        dev = std::max(dev, testsupport::Gap(p, ref->Pole(i)));
    }
    for (auto _ : st) {
        Handle(Geom_BSplineCurve) w = Handle(Geom_BSplineCurve)::DownCast(o.geom->Copy());
        w->IncreaseDegree(5);
        benchmark::DoNotOptimize(w.get());
    }
    st.counters["max_dev"] = dev;  // pole by pole
    ev0952(ours);
    ev0952(c);
}

// --- Interpolation through 1,000 points --------------------------------------

std::vector<double> Cloud(int n) {
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
        const double t = 20.0 * i / (n - 1);
        p.insert(p.end(), {std::cos(t) * (1 + 0.1 * t), std::sin(t) * (1 + 0.1 * t), 0.2 * t});
    }
    return p;
}

void Ours_Interpolate1000(benchmark::State& st) {
    const std::vector<double> pts = Cloud(1000);
    std::vector<double> u(1000);
    BCEV_parameterise_points(1000, pts.data(), BCEV_PARAM_CHORD, u.data());
    int status;
    for (auto _ : st) {
        BCURVE_DATA* c = BCEV_interpolate_points(1000, pts.data(), 4, BCEV_PARAM_CHORD, u.data(), nullptr, nullptr,
                                                 &status);
        benchmark::DoNotOptimize(c);
        ev0952(c);
    }
}

void Occ_Interpolate1000(benchmark::State& st) {
    const std::vector<double> pts = Cloud(1000);
    std::vector<double> u(1000);
    BCEV_parameterise_points(1000, pts.data(), BCEV_PARAM_CHORD, u.data());
    Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, 1000);
    Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, 1000);
    for (int i = 0; i < 1000; ++i) {
        hp->SetValue(i + 1, gp_Pnt(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]));
        hu->SetValue(i + 1, u[i]);
    }
    int status;
    BCURVE_DATA* ours = BCEV_interpolate_points(1000, pts.data(), 4, BCEV_PARAM_CHORD, u.data(), nullptr, nullptr,
                                                &status);
    GeomAPI_Interpolate ref(hp, hu, Standard_False, 1e-9);
    ref.Perform();
    double dev = 0;
    for (int i = 0; i <= 10000; ++i) {
        const double t = i / 10000.0;
        double q[3];
        BCEV_evaluate(ours, t, 0, q);
        dev = std::max(dev, testsupport::Gap(q, ref.Curve()->Value(t)));
    }
    for (auto _ : st) {
        GeomAPI_Interpolate w(hp, hu, Standard_False, 1e-9);
        w.Perform();
        benchmark::DoNotOptimize(w.Curve().get());
    }
    st.counters["max_dev"] = dev;  // between the two curves (their knots differ)
    ev0952(ours);
}

}  // namespace

BENCHMARK(Ours_CurvePoint)->Arg(0)->Arg(1);
BENCHMARK(Occ_CurvePoint_BSplCLib)->Arg(0)->Arg(1);
BENCHMARK(Occ_CurvePoint_Geom)->Arg(0)->Arg(1);
BENCHMARK(Ours_CurveD3)->Arg(0)->Arg(1);
BENCHMARK(Occ_CurveD3_BSplCLib)->Arg(0)->Arg(1);
BENCHMARK(Occ_CurveD3_Geom)->Arg(0)->Arg(1);
BENCHMARK(Ours_ClosestOnCurve);
BENCHMARK(Occ_ClosestOnCurve);
BENCHMARK(Ours_ClosestOnSurface);
BENCHMARK(Occ_ClosestOnSurface);
BENCHMARK(Ours_InsertKnot);
BENCHMARK(Occ_InsertKnot);
BENCHMARK(Ours_ElevateDegree);
BENCHMARK(Occ_ElevateDegree);
BENCHMARK(Ours_Interpolate1000);
BENCHMARK(Occ_Interpolate1000);

BENCHMARK_MAIN();
