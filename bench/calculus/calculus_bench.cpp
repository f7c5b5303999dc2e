// The evaluator library beside OpenCASCADE on the same data, each reference
// used in its fastest documented way. Every case times ours and the reference
// alternately in the same process, in the thread's processor time, and reports,
// per call, the counters "ours_cpu_ns" and "ref_cpu_ns" and their "ratio" (ours
// / reference); with
// --benchmark_repetitions the "_median" rows hold the medians. Searches also
// report how often ours is farther than the reference ("farther", must be 0)
// and nearer ("nearer"); the other cases report "max_dev", the largest
// distance between the two results.
#include <Extrema_ExtFlag.hxx>
#include <Extrema_ExtPC.hxx>
#include <Extrema_ExtPS.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/fitting.h"
#include "calculus/interpolation.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using testsupport::InterleavedPair;

// A cubic with 60 poles on [0, 1]; weights vary when `rational`.
BCURVE_DATA* MakeCurve(bool rational) {
    const int n = 60, k = 4;
    std::vector<double> knots(n + k);
    for (int i = 0; i < n + k; ++i) knots[i] = std::clamp(double(i - 3) / (n - 3), 0.0, 1.0);
    std::vector<testsupport::P4> pts;
    for (int i = 0; i < n; ++i) {
        const double w = rational ? 1.0 + 0.5 * std::sin(1.3 * i) * std::sin(1.3 * i) : 1.0;
        pts.push_back({double(i), 3 * std::sin(0.4 * i), std::cos(0.25 * i), w});
    }
    return testsupport::MakeCurve(k, knots, pts);
}

std::vector<double> Params(int n) {
    std::vector<double> t(n);
    for (int i = 0; i < n; ++i) t[i] = double(i) / (n - 1);
    return t;
}

// --- Evaluation: our evaluator handle against GeomAdaptor_Curve (its span cache) ---

void Eval(benchmark::State& st, int nd) {
    testsupport::Evaluator h(ev09p1(MakeCurve(st.range(0))));
    GeomAdaptor_Curve ref(testsupport::ToOcc(EVC_ask_bcurve_data(h.get())));
    const std::vector<double> ts = Params(1000);
    double dev = 0;
    for (double t : ts) {
        double e[12];
        evcrve(h.get(), nd, t, e);
        gp_Pnt p;
        gp_Vec v1, v2, v3;
        ref.D3(t, p, v1, v2, v3);
        dev = std::max(dev, testsupport::Gap(e, p));
        if (nd == 3)
            dev = std::max({dev, testsupport::Gap(e + 3, v1) / (1 + v1.Magnitude()),
                            testsupport::Gap(e + 9, v3) / (1 + v3.Magnitude())});
    }
    double out[12];
    gp_Pnt p;
    gp_Vec v1, v2, v3;
    InterleavedPair(
        st, static_cast<int>(ts.size()),
        [&] {
            for (double t : ts) {
                evcrve(h.get(), nd, t, out);
                benchmark::DoNotOptimize(out);
            }
        },
        [&] {
            for (double t : ts) {
                if (nd == 0)
                    ref.D0(t, p);
                else
                    ref.D3(t, p, v1, v2, v3);
                benchmark::DoNotOptimize(p);
                benchmark::DoNotOptimize(v3);
            }
        });
    st.counters["max_dev"] = dev;  // derivatives relative to their size
}

void Eval_Point(benchmark::State& st) { Eval(st, 0); }
void Eval_PointD3(benchmark::State& st) { Eval(st, 3); }

// --- Closest points: the global searches against extrema initialised once --------

// Probes along the geometry's middle, offset by `far` up and down.
std::vector<gp_Pnt> Probes(int n, double sx, double far) {
    std::vector<gp_Pnt> p;
    for (int i = 0; i < n; ++i) {
        const double x = sx * (i + 0.37) / n;
        p.emplace_back(x, 7 + 6 * std::sin(x), 2 * std::cos(1.7 * i) + (i % 2 ? far : -far));
    }
    return p;
}

void Searches(benchmark::State& st, const std::vector<double>& ours, const std::vector<double>& ref) {
    int farther = 0, nearer = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        farther += ours[i] > ref[i] + 1e-9 * (1 + ref[i]);
        nearer += ours[i] < ref[i] - 1e-9 * (1 + ref[i]);
    }
    st.counters["farther"] = farther;
    st.counters["nearer"] = nearer;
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

// Closest point on a 20 x 15 bicubic surface; range(0) is the probes' height
// above and below it (0: near, 20: far). The reference is Extrema_ExtPS
// initialised once for the surface, asked for minima only, with its tree of
// sample boxes (its fastest set-up for many points).
void Closest_Surface(benchmark::State& st) {
    testsupport::Surface s(MakeSurface());
    GeomAdaptor_Surface ad(testsupport::ToOcc(s.get()));
    Extrema_ExtPS ext;
    ext.SetFlag(Extrema_ExtFlag_MIN);
    ext.SetAlgo(Extrema_ExtAlgo_Tree);
    ext.Initialize(ad, 0, 1, 0, 1, 1e-9, 1e-9);
    const std::vector<gp_Pnt> probes = Probes(50, 19, static_cast<double>(st.range(0)));
    std::vector<double> ours, ref;
    for (const gp_Pnt& p : probes) {
        const double x[3] = {p.X(), p.Y(), p.Z()};
        double q[3], uv[2];
        BSRF_closest_point(s.get(), x, nullptr, q, uv);
        ours.push_back(std::hypot(q[0] - x[0], q[1] - x[1], q[2] - x[2]));
        ext.Perform(p);
        double best = INFINITY;
        for (int i = 1; ext.IsDone() && i <= ext.NbExt(); ++i) best = std::min(best, std::sqrt(ext.SquareDistance(i)));
        ref.push_back(best);
    }
    double q[3], uv[2];
    InterleavedPair(
        st, static_cast<int>(probes.size()),
        [&] {
            for (const gp_Pnt& p : probes) {
                const double x[3] = {p.X(), p.Y(), p.Z()};
                benchmark::DoNotOptimize(BSRF_closest_point(s.get(), x, nullptr, q, uv));
            }
        },
        [&] {
            for (const gp_Pnt& p : probes) {
                ext.Perform(p);
                benchmark::DoNotOptimize(ext.NbExt());
            }
        });
    Searches(st, ours, ref);
}

// Closest point on the cubic curve; the reference is Extrema_ExtPC initialised
// once for the curve (feet), with the ends competing as ours do.
void Closest_Curve(benchmark::State& st) {
    testsupport::Evaluator h(ev09p1(MakeCurve(true)));
    GeomAdaptor_Curve ad(testsupport::ToOcc(EVC_ask_bcurve_data(h.get())));
    Extrema_ExtPC ext;
    ext.Initialize(ad, 0, 1, 1e-9);
    const std::vector<gp_Pnt> probes = Probes(100, 59, static_cast<double>(st.range(0)));
    auto refDistance = [&](const gp_Pnt& p) {
        ext.Perform(p);
        double best = INFINITY;
        for (int i = 1; ext.IsDone() && i <= ext.NbExt(); ++i) best = std::min(best, std::sqrt(ext.SquareDistance(i)));
        double d1, d2;
        gp_Pnt p1, p2;
        if (ext.IsDone()) {
            ext.TrimmedSquareDistances(d1, d2, p1, p2);
            best = std::min({best, std::sqrt(d1), std::sqrt(d2)});
        }
        return best;
    };
    std::vector<double> ours, ref;
    for (const gp_Pnt& p : probes) {
        const double x[3] = {p.X(), p.Y(), p.Z()};
        double t, q[3];
        em015c(x, h.get(), 0, 0.0, 0, &t, q);
        ours.push_back(std::hypot(q[0] - x[0], q[1] - x[1], q[2] - x[2]));
        ref.push_back(refDistance(p));
    }
    double t, q[3];
    InterleavedPair(
        st, static_cast<int>(probes.size()),
        [&] {
            for (const gp_Pnt& p : probes) {
                const double x[3] = {p.X(), p.Y(), p.Z()};
                benchmark::DoNotOptimize(em015c(x, h.get(), 0, 0.0, 0, &t, q));
            }
        },
        [&] {
            for (const gp_Pnt& p : probes) benchmark::DoNotOptimize(refDistance(p));
        });
    Searches(st, ours, ref);
}

// --- Knot insertion and degree elevation on copies --------------------------------

void Edit_InsertKnot(benchmark::State& st) {
    testsupport::Curve c(MakeCurve(true));
    Handle(Geom_BSplineCurve) ref = testsupport::ToOcc(c.get());
    InterleavedPair(
        st, 1,
        [&] {
            BCURVE_DATA* w = BCEV_copy_bcurve_data(c.get());
            bc_add_m_knot(w, 0.4321, 2);
            benchmark::DoNotOptimize(w->poles);
            ev0952(w);
        },
        [&] {
            Handle(Geom_BSplineCurve) w = Handle(Geom_BSplineCurve)::DownCast(ref->Copy());
            w->InsertKnot(0.4321, 2);
            benchmark::DoNotOptimize(w.get());
        });
}

void Edit_ElevateDegree(benchmark::State& st) {
    testsupport::Curve c(MakeCurve(true));
    Handle(Geom_BSplineCurve) ref = testsupport::ToOcc(c.get());
    InterleavedPair(
        st, 1,
        [&] {
            BCURVE_DATA* w = BCEV_elevate_degree(c.get(), 2);
            benchmark::DoNotOptimize(w->poles);
            ev0952(w);
        },
        [&] {
            Handle(Geom_BSplineCurve) w = Handle(Geom_BSplineCurve)::DownCast(ref->Copy());
            w->IncreaseDegree(5);
            benchmark::DoNotOptimize(w.get());
        });
}

// --- Interpolation through 1,000 points ----------------------------------------------

std::vector<double> Cloud(int n) {
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
        const double t = 20.0 * i / (n - 1);
        p.insert(p.end(), {std::cos(t) * (1 + 0.1 * t), std::sin(t) * (1 + 0.1 * t), 0.2 * t});
    }
    return p;
}

void Interpolate_1000(benchmark::State& st) {
    const int n = 1000;
    const std::vector<double> pts = Cloud(n);
    std::vector<double> u(n);
    BCEV_parameterise_points(n, pts.data(), BCEV_PARAM_CHORD, u.data());
    Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, n);
    for (int i = 0; i < n; ++i) {
        hp->SetValue(i + 1, gp_Pnt(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]));
        hu->SetValue(i + 1, u[i]);
    }
    int status;
    testsupport::Curve ours(
        BCEV_interpolate_points(n, pts.data(), 4, BCEV_PARAM_CHORD, u.data(), nullptr, nullptr, &status));
    GeomAPI_Interpolate check(hp, hu, Standard_False, 1e-9);
    check.Perform();
    double dev = 0;
    for (int i = 0; i <= 10000; ++i) {
        const double t = i / 10000.0;
        double q[3];
        BCEV_evaluate(ours.get(), t, 0, q);
        dev = std::max(dev, testsupport::Gap(q, check.Curve()->Value(t)));
    }
    InterleavedPair(
        st, 1,
        [&] {
            BCURVE_DATA* c = BCEV_interpolate_points(n, pts.data(), 4, BCEV_PARAM_CHORD, u.data(), nullptr, nullptr,
                                                     &status);
            benchmark::DoNotOptimize(c);
            ev0952(c);
        },
        [&] {
            GeomAPI_Interpolate w(hp, hu, Standard_False, 1e-9);
            w.Perform();
            benchmark::DoNotOptimize(w.Curve().get());
        });
    st.counters["max_dev"] = dev;  // between the two curves (their knots differ)
}

// --- Interpolation with tangents at every fifth point ----------------------------------

// Points of a growing spiral at chord-length parameters, with the spiral's tangent
// at every fifth point as a derivative vector (unit tangent times the total chord
// length, the speed of the normalised chord parameter), given alike to both.
struct TangentData {
    std::vector<double> pts, u;
    std::vector<int> at, kinds;
    std::vector<double> vecs;
    std::vector<int> curvatureKinds;  // the spiral's curvature vectors at the same points
    std::vector<double> curvatures;
};

// The spiral's points with chord-length parameters, and its total chord length.
TangentData SpiralPoints(int n, double* length) {
    TangentData d;
    d.pts = Cloud(n);
    d.u.resize(n);
    BCEV_parameterise_points(n, d.pts.data(), BCEV_PARAM_CHORD, d.u.data());
    *length = 0;
    for (int i = 1; i < n; ++i) *length += Orvo::Math::Distance(&d.pts[3 * (i - 1)], &d.pts[3 * i]);
    return d;
}

// The spiral's tangent at point i of n, the spiral parameter t and its radius r.
void SpiralTangent(int i, int n, double v[3], double* t, double* r) {
    *t = 20.0 * i / (n - 1);
    *r = 1 + 0.1 * *t;
    v[0] = -std::sin(*t) * *r + 0.1 * std::cos(*t);
    v[1] = std::cos(*t) * *r + 0.1 * std::sin(*t);
    v[2] = 0.2;
}

TangentData Tangents(int n) {
    double length = 0;
    TangentData d = SpiralPoints(n, &length);
    for (int i = 0; i < n; i += 5) {
        double v[3], t, r;
        SpiralTangent(i, n, v, &t, &r);
        const double s = length / Orvo::Math::Norm(v);
        d.at.push_back(i);
        d.kinds.push_back(BCRVFIT_TANGENT_VECTOR);
        d.vecs.insert(d.vecs.end(), {v[0] * s, v[1] * s, v[2] * s});
        // Curvature vector (C' x C'') x C' / |C'|^4 of the spiral at t.
        const double a[3] = {-2 * 0.1 * std::sin(t) - std::cos(t) * r, 2 * 0.1 * std::cos(t) - std::sin(t) * r, 0};
        double c[3], k[3];
        Orvo::Math::Cross(v, a, c);
        Orvo::Math::Cross(c, v, k);
        const double s4 = std::pow(Orvo::Math::Dot(v, v), 2);
        d.curvatureKinds.push_back(BCRVFIT_CURVATURE_VECTOR);
        d.curvatures.insert(d.curvatures.end(), {k[0] / s4, k[1] / s4, k[2] / s4});
    }
    return d;
}

// Largest distance from a point and largest gap to a tangent vector of a curve
// given by its evaluation (position and first derivative at t).
template <class Eval>
void Deviations(const TangentData& d, Eval eval, double* points, double* tangents) {
    *points = *tangents = 0;
    for (size_t i = 0; i < d.u.size(); ++i) {
        double e[6];
        eval(d.u[i], e);
        *points = std::max(*points, Orvo::Math::Distance(e, &d.pts[3 * i]));
    }
    for (size_t k = 0; k < d.at.size(); ++k) {
        double e[6];
        eval(d.u[d.at[k]], e);
        *tangents = std::max(*tangents, Orvo::Math::Distance(e + 3, &d.vecs[3 * k]) / Orvo::Math::Norm(&d.vecs[3 * k]));
    }
}

void Interpolate_Tangents(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    const TangentData d = Tangents(n);
    const int k = static_cast<int>(d.at.size());
    const int sizes[6] = {3, 0, n, k, 0, 0};
    const int options[3] = {1, 1, 0};
    Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, n);
    TColgp_Array1OfVec tangents(1, n);
    Handle(TColStd_HArray1OfBoolean) flags = new TColStd_HArray1OfBoolean(1, n);
    for (int i = 0; i < n; ++i) {
        hp->SetValue(i + 1, gp_Pnt(d.pts[3 * i], d.pts[3 * i + 1], d.pts[3 * i + 2]));
        hu->SetValue(i + 1, d.u[i]);
        flags->SetValue(i + 1, Standard_False);
        tangents.SetValue(i + 1, gp_Vec(1, 0, 0));  // not read where the flag is off
    }
    for (int j = 0; j < k; ++j) {
        tangents.SetValue(d.at[j] + 1, gp_Vec(d.vecs[3 * j], d.vecs[3 * j + 1], d.vecs[3 * j + 2]));
        flags->SetValue(d.at[j] + 1, Standard_True);
    }
    auto ours = [&] {
        int status = 0;
        return BCEV_interpolate_general(sizes, options, d.pts.data(), d.u.data(), d.at.data(), d.kinds.data(),
                                        d.vecs.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status);
    };
    auto ref = [&] {
        GeomAPI_Interpolate w(hp, hu, Standard_False, 1e-9);
        w.Load(tangents, flags, Standard_False);
        w.Perform();
        return w.Curve();
    };
    testsupport::Curve mine(ours());
    Handle(Geom_BSplineCurve) theirs = ref();
    if (!mine || theirs.IsNull()) {
        st.SkipWithError("a fit failed");
        return;
    }
    double dp = 0, dt = 0, rp = 0, rt = 0;
    Deviations(
        d, [&](double t, double* e) { BCEV_evaluate(mine.get(), t, 1, e); }, &dp, &dt);
    Deviations(
        d,
        [&](double t, double* e) {
            gp_Pnt p;
            gp_Vec v;
            theirs->D1(t, p, v);
            e[0] = p.X(), e[1] = p.Y(), e[2] = p.Z(), e[3] = v.X(), e[4] = v.Y(), e[5] = v.Z();
        },
        &rp, &rt);
    InterleavedPair(
        st, 1,
        [&] {
            BCURVE_DATA* c = ours();
            benchmark::DoNotOptimize(c);
            ev0952(c);
        },
        [&] { benchmark::DoNotOptimize(ref().get()); });
    st.counters["ours_point_dev"] = dp;    // largest distance from a point
    st.counters["ours_tangent_dev"] = dt;  // largest relative gap to a tangent vector
    st.counters["ref_point_dev"] = rp;
    st.counters["ref_tangent_dev"] = rt;
    // Ours with G2 at the same points (tangent and curvature vector), timed
    // apart: the figure of a general spline's fit without its update.
    const int sizesG2[6] = {3, 0, n, k, k, 0};
    auto g2 = [&] {
        int status = 0;
        return BCEV_interpolate_general(sizesG2, options, d.pts.data(), d.u.data(), d.at.data(), d.kinds.data(),
                                        d.vecs.data(), d.at.data(), d.curvatureKinds.data(), d.curvatures.data(),
                                        nullptr, nullptr, nullptr, &status);
    };
    testsupport::Curve withG2(g2());
    if (!withG2) {
        st.SkipWithError("the fit with curvatures failed");
        return;
    }
    double gp = 0, gt = 0, gk = 0;
    Deviations(
        d, [&](double t, double* e) { BCEV_evaluate(withG2.get(), t, 1, e); }, &gp, &gt);
    for (int j = 0; j < k; ++j) {
        double e[9], c[3], kv[3];
        BCEV_evaluate(withG2.get(), d.u[d.at[j]], 2, e);
        Orvo::Math::Cross(e + 3, e + 6, c);
        Orvo::Math::Cross(c, e + 3, kv);
        const double s4 = std::pow(Orvo::Math::Dot(e + 3, e + 3), 2);
        for (double& x : kv) x /= s4;
        gk = std::max(gk, Orvo::Math::Distance(kv, &d.curvatures[3 * j]) / Orvo::Math::Norm(&d.curvatures[3 * j]));
    }
    const int reps = 20;
    st.counters["ours_g2_ns"] = testsupport::ThreadTime([&] {
                                    for (int r = 0; r < reps; ++r) ev0952(g2());
                                }) /
                                reps;
    st.counters["ours_g2_point_dev"] = gp;
    st.counters["ours_g2_tangent_dev"] = gt;
    st.counters["ours_g2_curvature_dev"] = gk;  // relative to the curvature vector
}

// --- Through-points fit with end slopes -------------------------------------------------

// The spline through points with both end slopes as derivative vectors (slope
// type 2): the record that BCRVFIT_thru_pts_endslopes makes into an entity (the
// option triple 1, 1, 1), beside GeomAPI_Interpolate with the same parameters
// and the same two tangent vectors.
void Interpolate_EndSlopes(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    double length = 0;
    TangentData d = SpiralPoints(n, &length);
    for (int i : {0, n - 1}) {
        double v[3], t, r;
        SpiralTangent(i, n, v, &t, &r);
        const double s = length / Orvo::Math::Norm(v);
        d.at.push_back(i);
        d.kinds.push_back(BCRVFIT_TANGENT_VECTOR);
        d.vecs.insert(d.vecs.end(), {v[0] * s, v[1] * s, v[2] * s});
    }
    const int sizes[6] = {3, 0, n, 2, 0, 0};
    const int options[3] = {1, 1, 1};
    Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, n);
    for (int i = 0; i < n; ++i) {
        hp->SetValue(i + 1, gp_Pnt(d.pts[3 * i], d.pts[3 * i + 1], d.pts[3 * i + 2]));
        hu->SetValue(i + 1, d.u[i]);
    }
    const gp_Vec start(d.vecs[0], d.vecs[1], d.vecs[2]), end(d.vecs[3], d.vecs[4], d.vecs[5]);
    auto ours = [&] {
        int status = 0;
        return BCEV_interpolate_general(sizes, options, d.pts.data(), d.u.data(), d.at.data(), d.kinds.data(),
                                        d.vecs.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status);
    };
    auto ref = [&] {
        GeomAPI_Interpolate w(hp, hu, Standard_False, 1e-9);
        w.Load(start, end, Standard_False);
        w.Perform();
        return w.Curve();
    };
    testsupport::Curve mine(ours());
    Handle(Geom_BSplineCurve) theirs = ref();
    if (!mine || theirs.IsNull()) {
        st.SkipWithError("a fit failed");
        return;
    }
    double dp = 0, dt = 0, rp = 0, rt = 0;
    Deviations(
        d, [&](double t, double* e) { BCEV_evaluate(mine.get(), t, 1, e); }, &dp, &dt);
    Deviations(
        d,
        [&](double t, double* e) {
            gp_Pnt p;
            gp_Vec v;
            theirs->D1(t, p, v);
            e[0] = p.X(), e[1] = p.Y(), e[2] = p.Z(), e[3] = v.X(), e[4] = v.Y(), e[5] = v.Z();
        },
        &rp, &rt);
    InterleavedPair(
        st, 1,
        [&] {
            BCURVE_DATA* c = ours();
            benchmark::DoNotOptimize(c);
            ev0952(c);
        },
        [&] { benchmark::DoNotOptimize(ref().get()); });
    st.counters["ours_point_dev"] = dp;    // largest distance from a point
    st.counters["ours_tangent_dev"] = dt;  // largest relative gap to an end slope
    st.counters["ref_point_dev"] = rp;
    st.counters["ref_tangent_dev"] = rt;
}

}  // namespace

BENCHMARK(Eval_Point)->ArgName("rational")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Eval_PointD3)->ArgName("rational")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Closest_Surface)->ArgName("far")->Arg(0)->Arg(20)->UseRealTime();
BENCHMARK(Closest_Curve)->ArgName("far")->Arg(0)->Arg(20)->UseRealTime();
BENCHMARK(Edit_InsertKnot)->UseRealTime();
BENCHMARK(Edit_ElevateDegree)->UseRealTime();
BENCHMARK(Interpolate_1000)->UseRealTime();
BENCHMARK(Interpolate_Tangents)->ArgName("points")->Arg(50)->Arg(500)->UseRealTime();
BENCHMARK(Interpolate_EndSlopes)->ArgName("points")->Arg(50)->Arg(500)->UseRealTime();

BENCHMARK_MAIN();
