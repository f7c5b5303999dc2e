// Directions taken at the nearest point of a face or a curve, beside OpenCASCADE
// on the same geometry. Each case evaluates one direction definition per probe
// (its point moved to the probe, then the definition's update run directly, as
// the update engine runs it) and, alternately within the same run, the reference
// set up once for the face or curve: both in thread processor time, per probe.
//   Normal_NearestFacePoint/far:F  the normal at the nearest point of a 20 x 15
//       bicubic face (the normal-at-point direction) against
//       GeomAPI_ProjectPointOnSurf initialised once plus GeomLProp_SLProps; the
//       probes lie within 2 mm of the face (F 0) or 20 mm above and below it.
//   Tangent_NearestCurvePoint/far:F  the tangent at the nearest point of a
//       1,000-pole cubic B-curve (the at-point direction on a curve) against
//       GeomAPI_ProjectPointOnCurve initialised once plus GeomLProp_CLProps,
//       with the curve's ends competing as ours do.
// Counters besides "ours_cpu_ns", "ref_cpu_ns" and "ratio": "max_angle_deg" (the
// largest angle between the two directions), "farther" (probes where our nearest
// point is farther than the reference's; the goal is none) and "nearer".
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_CLProps.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dirr.h"
#include "numera/vector.h"
#include "points/point.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/kernel.h"
#include "testsupport/paths.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kProbes = 100000;
// Kernel lengths are metres, the part's millimetres.
constexpr double kMillimetresPerMetre = 1000.0;
// A distance this much larger than the reference's (relative, plus an absolute
// part) is a farther nearest point.
constexpr double kSameDistance = 1e-9;

tag_t g_part = NULL_TAG;

void StartOnce() {
    if (g_part != NULL_TAG) return;
    LIBFIGUR_init_zwufun();
    const std::string path = testsupport::TempPath("frames_dirs_bench.prt");
    std::remove(path.c_str());
    g_part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
    CONTEXT_set_work_part(g_part);
    CONTEXT_set_root_part_quiet(g_part);
}

// Clamped uniform knots of a cubic with n poles over [0, 1]: distinct values and
// their multiplicities.
void UniformKnots(int n, std::vector<double>& knots, std::vector<int>& mults) {
    const int spans = n - 3;
    knots.clear();
    mults.clear();
    for (int i = 0; i <= spans; ++i) {
        knots.push_back(double(i) / spans);
        mults.push_back(i == 0 || i == spans ? 4 : 1);
    }
}

double Angle(const double* a, const gp_Dir& b) {
    const double c = std::clamp(a[0] * b.X() + a[1] * b.Y() + a[2] * b.Z(), -1.0, 1.0);
    return std::acos(c) / Orvo::Math::kRadiansPerDegree;
}

// Whether our nearest distance is the reference's.
bool SameDistance(double ours, double ref) { return std::abs(ours - ref) <= kSameDistance * (1 + ref); }

// `angles` beside each probe: the angle between the two directions.
void Compare(benchmark::State& st, const std::vector<double>& ours, const std::vector<double>& ref,
             const std::vector<double>& angles) {
    int farther = 0, nearer = 0;
    double largest = 0, sameFoot = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        farther += ours[i] > ref[i] + kSameDistance * (1 + ref[i]);
        nearer += ours[i] < ref[i] - kSameDistance * (1 + ref[i]);
        largest = std::max(largest, angles[i]);
        if (SameDistance(ours[i], ref[i])) sameFoot = std::max(sameFoot, angles[i]);
    }
    st.counters["farther"] = farther;
    st.counters["nearer"] = nearer;
    st.counters["max_angle_deg"] = largest;
    // Where both found the same nearest distance (the others took different feet).
    st.counters["max_angle_same_deg"] = sameFoot;
}

// ---- The face -------------------------------------------------------------------------

// A 20 x 15 bicubic sheet of 190 x 140 mm whose poles rise and fall by up to 6 mm.
struct Face {
    tag_t face = NULL_TAG;
    Handle(Geom_BSplineSurface) twin;  // in millimetres
};

Face MakeFace() {
    const int nu = 20, nv = 15;
    std::vector<double> poles;  // kernel metres, u fastest
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double x = 10.0 * i, y = 10.0 * j, z = 6.0 * std::sin(0.7 * i) * std::cos(0.45 * j);
            for (double c : {x, y, z}) poles.push_back(c / kMillimetresPerMetre);
        }
    std::vector<double> ku, kv;
    std::vector<int> mu, mv;
    UniformKnots(nu, ku, mu);
    UniformKnots(nv, kv, mv);
    TK_BSURF_sf_s sf{3,         3,         nu,        nv,        3, 0, poles.data(), int(ku.size()), int(kv.size()),
                     mu.data(), mv.data(), ku.data(), kv.data(), 0, 0};
    int surface = 0, sheet = 0;
    if (TK_BSURF_create(&sf, &surface) != TK_ERROR_no_errors ||
        TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, 1, 1}}, &sheet) != TK_ERROR_no_errors)
        return {};
    PX_create_body_entities(g_part, sheet);
    Face f;
    f.face = pxlook(testsupport::FacesOf(sheet).front());

    TColgp_Array2OfPnt p(1, nu, 1, nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double* q = poles.data() + 3 * (j * nu + i);
            p.SetValue(i + 1, j + 1, gp_Pnt(gp_Pnt(q[0], q[1], q[2]).XYZ() * kMillimetresPerMetre));
        }
    TColStd_Array1OfReal KU(1, int(ku.size())), KV(1, int(kv.size()));
    TColStd_Array1OfInteger MU(1, int(mu.size())), MV(1, int(mv.size()));
    for (std::size_t i = 0; i < ku.size(); ++i) KU(int(i) + 1) = ku[i], MU(int(i) + 1) = mu[i];
    for (std::size_t i = 0; i < kv.size(); ++i) KV(int(i) + 1) = kv[i], MV(int(i) + 1) = mv[i];
    f.twin = new Geom_BSplineSurface(p, KU, KV, MU, MV, 3, 3);
    return f;
}

// Probes over the face's extent, within 2 mm of it or `far` above and below.
std::vector<Orvo::Math::Point3> FaceProbes(double far) {
    std::vector<Orvo::Math::Point3> p;
    for (int i = 0; i < kProbes; ++i) {
        const double x = 190.0 * std::fmod(0.618034 * i, 1.0), y = 140.0 * std::fmod(0.7548777 * i + 0.1, 1.0);
        const double off = far > 0 ? (i % 2 ? far : -far) : 2.0 * std::sin(1.7 * i);
        p.push_back({x, y, 6.0 * std::sin(0.07 * x) * std::cos(0.045 * y) + off});
    }
    return p;
}

void Normal_NearestFacePoint(benchmark::State& st, double far) {
    StartOnce();
    const Face f = MakeFace();
    if (f.face == NULL_TAG) {
        st.SkipWithError("the kernel refused the face");
        return;
    }
    const double origin[3] = {0, 0, 0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(g_part, origin, &point);
    const tag_t dirr = DIRR_create_nor_to_surf_pt(g_part, SO_update_within_modeling, f.face, point, false);
    Orvo::SO_parms* parms = SO_ask_parms(dirr);
    GeomAPI_ProjectPointOnSurf ref;
    ref.Init(f.twin, 0, 1, 0, 1);
    const std::vector<Orvo::Math::Point3> probes = FaceProbes(far);

    // Our nearest point is the one the definition's range query finds on the face's surface.
    const int surface = [&] {
        int s = 0;
        TK_FACE_ask_surf(ES_solid_ask_tavrid_tag(f.face), &s);
        return s;
    }();
    const TK_range_o_s options{2, TK_range_bound_none, 0, 0, 0, TK_range_type_minimum, 0.0};
    std::vector<double> ours, theirs, angles;
    for (const auto& p : probes) {
        POINT__set_coordinates(point, p);
        parms->update_so(SO_update_mode_normal);
        const TK_VECTOR_s k{{p.x / kMillimetresPerMetre, p.y / kMillimetresPerMetre, p.z / kMillimetresPerMetre}};
        int result = 0;
        TK_range_1_r_s range{};
        TK_GEOM_range_vector(surface, &k, &options, &result, &range);
        ours.push_back(range.distance * kMillimetresPerMetre);
        ref.Perform(gp_Pnt(p.x, p.y, p.z));
        if (ref.NbPoints() == 0) {
            theirs.push_back(INFINITY);
            angles.push_back(0);
            continue;
        }
        theirs.push_back(ref.LowerDistance());
        double u, v;
        ref.LowerDistanceParameters(u, v);
        GeomLProp_SLProps props(f.twin, u, v, 1, 1e-9);
        angles.push_back(props.IsNormalDefined() ? Angle(DIRR_ask_direction(dirr).data(), props.Normal()) : 0.0);
    }
    testsupport::InterleavedPair(
        st, kProbes,
        [&] {
            for (const auto& p : probes) {
                POINT__set_coordinates(point, p);
                benchmark::DoNotOptimize(parms->update_so(SO_update_mode_normal));
            }
        },
        [&] {
            for (const auto& p : probes) {
                ref.Perform(gp_Pnt(p.x, p.y, p.z));
                if (ref.NbPoints() == 0) continue;
                double u, v;
                ref.LowerDistanceParameters(u, v);
                GeomLProp_SLProps props(f.twin, u, v, 1, 1e-9);
                benchmark::DoNotOptimize(props.Normal());
            }
        });
    Compare(st, ours, theirs, angles);
}

// ---- The curve ------------------------------------------------------------------------

struct Curve {
    tag_t curve = NULL_TAG;
    Handle(Geom_BSplineCurve) twin;
};

// A cubic of 1,000 poles winding along X over 999 mm.
Curve MakeCurve() {
    const int n = 1000;
    std::vector<double> ku;
    std::vector<int> mu;
    UniformKnots(n, ku, mu);
    std::vector<double> knots;  // flat, n + 4
    for (std::size_t i = 0; i < ku.size(); ++i)
        for (int m = 0; m < mu[i]; ++m) knots.push_back(ku[i]);
    std::vector<double> poles;  // x y z w
    TColgp_Array1OfPnt p(1, n);
    for (int i = 0; i < n; ++i) {
        const gp_Pnt q(double(i), 8.0 * std::sin(0.05 * i), 3.0 * std::cos(0.11 * i));
        p.SetValue(i + 1, q);
        for (double c : {q.X(), q.Y(), q.Z(), 1.0}) poles.push_back(c);
    }
    Curve c;
    if (es0900(4, n, 0, knots.data(), poles.data(), &c.curve) != 0) return {};
    TColStd_Array1OfReal K(1, int(ku.size()));
    TColStd_Array1OfInteger M(1, int(mu.size()));
    for (std::size_t i = 0; i < ku.size(); ++i) K(int(i) + 1) = ku[i], M(int(i) + 1) = mu[i];
    c.twin = new Geom_BSplineCurve(p, K, M, 3);
    return c;
}

std::vector<Orvo::Math::Point3> CurveProbes(double far) {
    std::vector<Orvo::Math::Point3> p;
    for (int i = 0; i < kProbes; ++i) {
        const double x = 1040.0 * std::fmod(0.618034 * i, 1.0) - 20.0;
        const double off = far > 0 ? far : 2.0;
        p.push_back({x, 8.0 * std::sin(0.05 * x) + off * std::sin(2.3 * i),
                     3.0 * std::cos(0.11 * x) + off * std::cos(1.1 * i)});
    }
    return p;
}

void Tangent_NearestCurvePoint(benchmark::State& st, double far) {
    StartOnce();
    const Curve c = MakeCurve();
    if (c.curve == NULL_TAG) {
        st.SkipWithError("the curve was refused");
        return;
    }
    const double origin[3] = {0, 0, 0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(g_part, origin, &point);
    const tag_t dirr = DIRR__create_on_curve_at_point(g_part, SO_update_within_modeling, c.curve, point,
                                                      DIRR_ON_CURVE_TANGENT, false, false);
    Orvo::SO_parms* parms = SO_ask_parms(dirr);
    GeomAPI_ProjectPointOnCurve ref;
    ref.Init(c.twin, 0, 1);
    const gp_Pnt ends[2] = {c.twin->StartPoint(), c.twin->EndPoint()};
    // The reference's nearest parameter: the nearest foot, or an end nearer than every foot.
    auto nearest = [&](const gp_Pnt& q, double* distance) {
        ref.Perform(q);
        double best = INFINITY, u = 0;
        if (ref.NbPoints() > 0) best = ref.LowerDistance(), u = ref.LowerDistanceParameter();
        for (int e = 0; e < 2; ++e)
            if (q.Distance(ends[e]) < best) best = q.Distance(ends[e]), u = e;
        *distance = best;
        return u;
    };
    const std::vector<Orvo::Math::Point3> probes = CurveProbes(far);
    std::vector<double> ours, theirs, angles;
    for (const auto& p : probes) {
        POINT__set_coordinates(point, p);
        parms->update_so(SO_update_mode_normal);
        ours.push_back(Orvo::Math::Distance(DIRR_ask_point(dirr).data(), p.data()));
        double d = 0;
        const double u = nearest(gp_Pnt(p.x, p.y, p.z), &d);
        theirs.push_back(d);
        GeomLProp_CLProps props(c.twin, u, 1, 1e-9);
        gp_Dir t;
        double a = 0;
        if (props.IsTangentDefined()) {
            props.Tangent(t);
            a = Angle(DIRR_ask_direction(dirr).data(), t);
        }
        angles.push_back(a);
    }
    testsupport::InterleavedPair(
        st, kProbes,
        [&] {
            for (const auto& p : probes) {
                POINT__set_coordinates(point, p);
                benchmark::DoNotOptimize(parms->update_so(SO_update_mode_normal));
            }
        },
        [&] {
            for (const auto& p : probes) {
                double d = 0;
                GeomLProp_CLProps props(c.twin, nearest(gp_Pnt(p.x, p.y, p.z), &d), 1, 1e-9);
                gp_Dir t;
                if (props.IsTangentDefined()) props.Tangent(t);
                benchmark::DoNotOptimize(t);
            }
        });
    Compare(st, ours, theirs, angles);
}

void Register() {
    for (int far : {0, 20}) {
        benchmark::RegisterBenchmark(("Normal_NearestFacePoint/far:" + std::to_string(far)).c_str(),
                                     [far](benchmark::State& s) { Normal_NearestFacePoint(s, far); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Tangent_NearestCurvePoint/far:" + std::to_string(far)).c_str(),
                                     [far](benchmark::State& s) { Tangent_NearestCurvePoint(s, far); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
