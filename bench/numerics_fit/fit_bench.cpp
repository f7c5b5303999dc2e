// B-spline least-squares curve fit of 10,000 points with fixed end poles:
//  - fit/<poles>/ours_and_plain_dpbsv: ours interleaved with a plain banded
//    normal-equation fit (span walk over the sorted parameters, Cox-de Boor
//    basis, the normal equations in LAPACK's upper band with the end poles
//    moved to the right-hand side, one dpbsv of the reference LAPACK, loaded
//    explicitly) on the same knots, parameters and end poles, both in thread
//    processor time ("ours_cpu_ns", "ref_cpu_ns"; "fit/<poles>/ours" alone when
//    that LAPACK is missing); the largest pole difference relative to the
//    poles' size is the counter "pole_diff";
//  - fit/<poles>/occt: a fixed-knot least-squares approximation of OpenCASCADE
//    (AppDef_BSplineCompute with the same parameters, knots, degree and end
//    points), and GeomAPI_PointsToBSpline (degree 3, C2, the same parameters),
//    which chooses its own knots: ours then fits with that curve's knots and
//    pole count.
// Counters: the largest deviation between the fitted curves and the largest
// data residual of each.
#include <benchmark/benchmark.h>

#include <AppDef_BSplineCompute.hxx>
#include <AppDef_MultiLine.hxx>
#include <AppParCurves_MultiBSpCurve.hxx>
#include <BSplCLib.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <math_Vector.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "numerics/ffm_bspline_fit.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/lapack_refs.h"

namespace {

constexpr int kPoints = 10000;
constexpr int kOrder = 4;

struct Problem {
    int poles;
    std::vector<double> params, points, knots;  // points x, y, z each
};

// Noisy samples of a space curve at uniform parameters on [0, 1], and a uniform
// clamped cubic knot vector with the given pole count.
Problem make_problem(int poles) {
    Problem p;
    p.poles = poles;
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 1e-3);
    for (int i = 0; i < kPoints; ++i) {
        double t = static_cast<double>(i) / (kPoints - 1);
        p.params.push_back(t);
        p.points.push_back(std::cos(6 * t) + 0.3 * t + noise(rng));
        p.points.push_back(std::sin(4 * t) * (1 + t) + noise(rng));
        p.points.push_back(0.5 * std::sin(9 * t) + noise(rng));
    }
    const int spans = poles - kOrder + 1;
    for (int i = 0; i < kOrder; ++i) p.knots.push_back(0.0);
    for (int i = 1; i < spans; ++i) p.knots.push_back(static_cast<double>(i) / spans);
    for (int i = 0; i < kOrder; ++i) p.knots.push_back(1.0);
    return p;
}

std::vector<double> fit_ours(const Problem& p) {
    std::vector<double> out(static_cast<size_t>(p.poles) * 3);
    double* data[1] = {const_cast<double*>(p.points.data())};
    const double* first = p.points.data();
    const double* last = p.points.data() + 3 * (kPoints - 1);
    int status = BsplineLeastSquaresFit(kOrder, p.knots.data(), static_cast<int>(p.knots.size()), 3, data, nullptr,
                                        p.params.data(), 0, kPoints, 0, first, last, 1, 1, out.data());
    if (status != 0) out.clear();
    return out;
}

using Dpbsv = void(const char*, const int*, const int*, const int*, double*, const int*, double*, const int*, int*,
                   std::size_t);

// The plain banded fit: poles 0 and n - 1 are the first and last data points,
// the n - 2 others solve the normal equations N'N x = N'y less the end poles'
// terms, in LAPACK's upper band storage (A(i, j) at ab[k - 1 + i - j + j k]).
std::vector<double> fit_plain(const Problem& p, Dpbsv* dpbsv) {
    const int k = kOrder, n = p.poles, free = n - 2, kd = k - 1;
    const double* U = p.knots.data();
    const double* first = p.points.data();
    const double* last = p.points.data() + 3 * (kPoints - 1);
    std::vector<double> ab(static_cast<size_t>(k) * free, 0.0), b(static_cast<size_t>(free) * 3, 0.0);
    int span = k - 1;
    for (int i = 0; i < kPoints; ++i) {
        const double t = p.params[i];
        while (span < n - 1 && t >= U[span + 1]) ++span;  // sorted parameters
        double N[kOrder], left[kOrder], right[kOrder];
        N[0] = 1.0;
        for (int j = 1; j < k; ++j) {
            left[j] = t - U[span + 1 - j];
            right[j] = U[span + j] - t;
            double saved = 0.0;
            for (int r = 0; r < j; ++r) {
                const double temp = N[r] / (right[r + 1] + left[j - r]);
                N[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            N[j] = saved;
        }
        const double* y = p.points.data() + 3 * i;
        for (int a = 0; a < k; ++a) {
            const int ia = span - kd + a - 1;  // index among the free poles
            if (ia < 0 || ia >= free) continue;
            for (int c = 0; c < 3; ++c) b[ia + c * free] += N[a] * y[c];
            for (int bb = 0; bb < k; ++bb) {
                const int ib = span - kd + bb - 1;
                const double v = N[a] * N[bb];
                if (ib < 0 || ib >= free) {
                    const double* fixed = ib < 0 ? first : last;
                    for (int c = 0; c < 3; ++c) b[ia + c * free] -= v * fixed[c];
                } else if (ib >= ia) {
                    ab[kd + ia - ib + static_cast<size_t>(ib) * k] += v;
                }
            }
        }
    }
    int info = 0, rhs = 3, ldab = k;
    dpbsv("U", &free, &kd, &rhs, ab.data(), &ldab, b.data(), &free, &info, 1);
    std::vector<double> out;
    if (info != 0) return out;
    out.assign(first, first + 3);
    for (int j = 0; j < free; ++j)
        for (int c = 0; c < 3; ++c) out.push_back(b[j + c * free]);
    out.insert(out.end(), last, last + 3);
    return out;
}

// Largest pole difference relative to the largest pole coordinate.
double pole_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double diff = 0.0, size = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        diff = std::max(diff, std::fabs(a[i] - b[i]));
        size = std::max(size, std::fabs(b[i]));
    }
    return a.size() == b.size() && size > 0.0 ? diff / size : INFINITY;
}

Dpbsv* netlib_dpbsv() { return testsupport::NetlibLapack().Symbol<Dpbsv>("dpbsv_"); }

std::vector<double> fit_occt(const Problem& p) {
    TColgp_Array1OfPnt points(1, kPoints);
    for (int i = 0; i < kPoints; ++i) points(i + 1) = gp_Pnt(p.points[3 * i], p.points[3 * i + 1], p.points[3 * i + 2]);
    AppDef_MultiLine line(points);
    math_Vector params(1, kPoints);
    for (int i = 0; i < kPoints; ++i) params(i + 1) = p.params[i];
    const int spans = p.poles - kOrder + 1;
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int i = 0; i <= spans; ++i) {
        knots(i + 1) = static_cast<double>(i) / spans;
        mults(i + 1) = (i == 0 || i == spans) ? kOrder : 1;
    }
    // Fixed parameters and knots, no parameter iterations, no cutting: one
    // least-squares solve through the end points.
    AppDef_BSplineCompute compute(params, kOrder - 1, kOrder - 1, 1e3, 1e3, 0, Standard_False, Standard_True);
    compute.SetKnotsAndMultiplicities(knots, mults);
    compute.SetConstraints(AppParCurves_PassPoint, AppParCurves_PassPoint);
    compute.Perform(line);
    const AppParCurves_MultiBSpCurve& curve = compute.Value();
    std::vector<double> out;
    if (curve.NbPoles() != p.poles) return out;
    TColgp_Array1OfPnt poles(1, curve.NbPoles());
    curve.Curve(1, poles);
    for (int i = 1; i <= poles.Length(); ++i) {
        out.push_back(poles(i).X());
        out.push_back(poles(i).Y());
        out.push_back(poles(i).Z());
    }
    return out;
}

// Point of the cubic with the problem's knots and the given poles at t.
void eval(const Problem& p, const std::vector<double>& poles, double t, double out[3]) {
    const int n = p.poles;
    // Span search and de Boor's recursion on the clamped vector.
    int s = kOrder - 1;
    while (s < n - 1 && t >= p.knots[s + 1]) ++s;
    double d[kOrder][3];
    for (int j = 0; j < kOrder; ++j)
        for (int c = 0; c < 3; ++c) d[j][c] = poles[3 * (s - kOrder + 1 + j) + c];
    for (int r = 1; r < kOrder; ++r)
        for (int j = kOrder - 1; j >= r; --j) {
            int i = s - kOrder + 1 + j;
            double a = (t - p.knots[i]) / (p.knots[i + kOrder - r] - p.knots[i]);
            for (int c = 0; c < 3; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
        }
    for (int c = 0; c < 3; ++c) out[c] = d[kOrder - 1][c];
}

double max_residual(const Problem& p, const std::vector<double>& poles) {
    double worst = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        double q[3];
        eval(p, poles, p.params[i], q);
        double d = std::hypot(q[0] - p.points[3 * i], q[1] - p.points[3 * i + 1], q[2] - p.points[3 * i + 2]);
        worst = std::max(worst, d);
    }
    return worst;
}

double max_deviation(const Problem& p, const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (int i = 0; i <= 20000; ++i) {
        double t = i / 20000.0, qa[3], qb[3];
        eval(p, a, t, qa);
        eval(p, b, t, qb);
        worst = std::max(worst, std::hypot(qa[0] - qb[0], qa[1] - qb[1], qa[2] - qb[2]));
    }
    return worst;
}

// Ours, interleaved with the plain banded fit when the reference LAPACK is there.
void BM_FitOurs(benchmark::State& state, int pole_count) {
    Problem p = make_problem(pole_count);
    Dpbsv* dpbsv = netlib_dpbsv();
    std::vector<double> poles, plain;
    auto ours = [&] {
        poles = fit_ours(p);
        benchmark::DoNotOptimize(poles.data());
    };
    if (dpbsv)
        testsupport::InterleavedPair(state, 1, ours, [&] {
            plain = fit_plain(p, dpbsv);
            benchmark::DoNotOptimize(plain.data());
        });
    else
        for (auto _ : state) ours();
    std::vector<double> reference = fit_occt(p);
    if (poles.empty() || reference.empty() || (dpbsv && plain.empty())) {
        state.SkipWithError("fit failed");
        return;
    }
    state.counters["max_residual"] = max_residual(p, poles);
    state.counters["max_dev_vs_occt"] = max_deviation(p, poles, reference);
    if (dpbsv) {
        state.counters["plain_max_residual"] = max_residual(p, plain);
        state.counters["pole_diff"] = pole_difference(poles, plain);
    }
}

void BM_FitOcct(benchmark::State& state, int pole_count) {
    Problem p = make_problem(pole_count);
    std::vector<double> poles;
    for (auto _ : state) {
        poles = fit_occt(p);
        benchmark::DoNotOptimize(poles.data());
    }
    if (poles.empty()) {
        state.SkipWithError("reference fit failed");
        return;
    }
    state.counters["max_residual"] = max_residual(p, poles);
}

// GeomAPI_PointsToBSpline through the problem's points at its parameters; the
// result's knots and pole count go into `with_knots`. False when it fails or
// gives a curve that is not a cubic on [0, 1].
bool fit_points_to_bspline(const Problem& base, double tolerance, Problem* with_knots, std::vector<double>* poles) {
    TColgp_Array1OfPnt points(1, kPoints);
    TColStd_Array1OfReal params(1, kPoints);
    for (int i = 0; i < kPoints; ++i) {
        points(i + 1) = gp_Pnt(base.points[3 * i], base.points[3 * i + 1], base.points[3 * i + 2]);
        params(i + 1) = base.params[i];
    }
    GeomAPI_PointsToBSpline api(points, params, kOrder - 1, kOrder - 1, GeomAbs_C2, tolerance);
    if (!api.IsDone()) return false;
    Handle(Geom_BSplineCurve) curve = api.Curve();
    if (curve.IsNull() || curve->Degree() != kOrder - 1 || curve->IsRational() ||
        std::fabs(curve->FirstParameter()) > 1e-12 || std::fabs(curve->LastParameter() - 1.0) > 1e-12)
        return false;
    if (with_knots) {
        *with_knots = base;
        with_knots->poles = curve->NbPoles();
        with_knots->knots.clear();
        for (int i = 1; i <= curve->NbKnots(); ++i)
            for (int m = 0; m < curve->Multiplicity(i); ++m) with_knots->knots.push_back(curve->Knot(i));
    }
    if (poles) {
        poles->clear();
        for (int i = 1; i <= curve->NbPoles(); ++i) {
            const gp_Pnt& q = curve->Pole(i);
            poles->insert(poles->end(), {q.X(), q.Y(), q.Z()});
        }
    }
    return true;
}

// Tolerances of the knot-choosing reference (the data noise is 1e-3).
constexpr double kPointsToBSplineTol[] = {2e-2, 1e-2, 7e-3};

void BM_PointsToBSpline(benchmark::State& state) {
    const Problem base = make_problem(50);
    const double tolerance = kPointsToBSplineTol[state.range(0)];
    Problem with_knots;
    std::vector<double> poles;
    bool ok = true;
    for (auto _ : state) {
        ok = fit_points_to_bspline(base, tolerance, &with_knots, &poles);
        benchmark::DoNotOptimize(poles.data());
    }
    if (!ok) {
        state.SkipWithError("reference fit failed");
        return;
    }
    state.counters["poles"] = with_knots.poles;
    state.counters["max_residual"] = max_residual(with_knots, poles);
}

void BM_FitOursOnPointsToBSplineKnots(benchmark::State& state) {
    const Problem base = make_problem(50);
    Problem with_knots;
    std::vector<double> reference, poles;
    if (!fit_points_to_bspline(base, kPointsToBSplineTol[state.range(0)], &with_knots, &reference)) {
        state.SkipWithError("reference fit failed");
        return;
    }
    for (auto _ : state) {
        poles = fit_ours(with_knots);
        benchmark::DoNotOptimize(poles.data());
    }
    if (poles.empty()) {
        state.SkipWithError("fit failed");
        return;
    }
    state.counters["poles"] = with_knots.poles;
    state.counters["max_residual"] = max_residual(with_knots, poles);
    state.counters["max_dev_vs_ref"] = max_deviation(with_knots, poles, reference);
}

void Register() {
    const testsupport::LapackLibrary& netlib = testsupport::NetlibLapack();
    if (netlib.Available())
        std::printf("plain_dpbsv: LAPACK from %s, BLAS from %s\n", netlib.lapack_file.c_str(),
                    netlib.blas_file.c_str());
    else
        std::printf("plain_dpbsv: not measured (%s)\n", netlib.error.c_str());
    for (int poles : {50, 200, 1000}) {
        const std::string name = "fit/" + std::to_string(poles) + "/";
        benchmark::RegisterBenchmark((name + (netlib.Available() ? "ours_and_plain_dpbsv" : "ours")).c_str(),
                                     BM_FitOurs, poles)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "occt").c_str(), BM_FitOcct, poles)->Unit(benchmark::kMicrosecond);
    }
    for (int tolerance = 0; tolerance < 3; ++tolerance) {
        const std::string name = "fit_own_knots/" + std::to_string(tolerance) + "/";
        benchmark::RegisterBenchmark((name + "occt_points_to_bspline").c_str(), BM_PointsToBSpline)
            ->Arg(tolerance)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "ours").c_str(), BM_FitOursOnPointsToBSplineKnots)
            ->Arg(tolerance)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
