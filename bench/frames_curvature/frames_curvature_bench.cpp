// Curvature offsets of a B-spline curve and a B-spline face against OpenCASCADE's
// local properties, at 10^5 parameters: 10^4 offsets of a kind, each with its own
// parameter scalars, moved through ten sets of parameters. Per iteration the
// scalars take the next set (untimed) and one update evaluates every offset
// (ours); the reference computes the same vectors at the same parameters with
// the local-property tools set up once. Interleaved, thread processor time per
// parameter.
//   CurveCurvature   the curvature vector of the curve against GeomLProp_CLProps
//                    (curvature times the principal normal);
//   CurveVariation   its derivative per unit of length against central
//                    differences of CLProps's curvature vector (two evaluations);
//   FaceSection      the curvature vector of the normal section at an angle
//                    from the u direction against GeomLProp_SLProps: Euler's
//                    formula k = k1 cos^2 a + k2 sin^2 a from the principal
//                    curvatures and directions, times the normal;
//   FaceLineVariation the derivative of the u line's curvature vector along it,
//                    against central differences of CLProps on the v-iso curve
//                    (accuracy only: the reference builds an iso curve per
//                    parameter, which is no fair time).
// Parameters keep clear of knots, where the variation of a cubic jumps.
// Counters: "ours_cpu_ns", "ref_cpu_ns", "ratio"; "rel_dev" the largest
// |ours - ref| / |ref| over the 10^5 parameters (|ref| floored at 1e-3 of the
// largest |ref|, so that a vanishing vector does not divide by nothing).
#include <benchmark/benchmark.h>

#include <GeomLProp_CLProps.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "startup/startup.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/context.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kOffsets = 10000;
constexpr int kSets = 10;
constexpr SO_update_option_t kOption = SO_update_within_modeling;
constexpr double kDegree = M_PI / 180.0;
// Central differences step (parameter units); the truncation error is of order
// step^2 and the rounding error of order 1e-16 / step, both far below 1e-6.
constexpr double kStep = 1e-5;
// Parameters keep this far (fraction of the range) from knots and ends.
constexpr double kKnotClearance = 1e-3;
// Local properties are computed to this resolution (part lengths).
constexpr double kResolution = 1e-9;

enum Kind { kCurveCurvature, kCurveVariation, kFaceSection, kFaceLineVariation };

// The face's B-surface: bicubic, 6 x 6 poles over non-uniform knots, 100 mm square
// with a rolling relief. Poles in millimetres, u fastest.
constexpr int kPolesU = 6, kPolesV = 6;
const double kSurfaceKnots[4] = {0, 0.3, 0.7, 1};
int kSurfaceMults[4] = {4, 1, 1, 4};

std::vector<double> SurfacePoles() {
    std::vector<double> poles;
    for (int j = 0; j < kPolesV; ++j)
        for (int i = 0; i < kPolesU; ++i) {
            poles.push_back(20.0 * i + 3.0 * std::sin(1.3 * j));
            poles.push_back(20.0 * j + 2.0 * std::cos(0.9 * i));
            poles.push_back(12.0 * std::sin(0.8 * i) * std::cos(0.6 * j) + 0.5 * i * j);
        }
    return poles;
}

Handle(Geom_BSplineSurface) OccSurface() {
    const std::vector<double> p = SurfacePoles();
    // The sizes from the poles made (a square net), not the constants: with
    // constant sizes the compiler sees through OpenCASCADE's row table and warns
    // of accesses it never makes.
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(p.size() / 3))));
    TColgp_Array2OfPnt poles(1, side, 1, side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double* q = p.data() + 3 * (j * side + i);
            poles.SetValue(i + 1, j + 1, gp_Pnt(q[0], q[1], q[2]));
        }
    TColStd_Array1OfReal knots(1, 4);
    TColStd_Array1OfInteger mults(1, 4);
    for (int k = 0; k < 4; ++k) knots.SetValue(k + 1, kSurfaceKnots[k]), mults.SetValue(k + 1, kSurfaceMults[k]);
    return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

// The same surface as a kernel sheet (kernel lengths are metres) and its face
// entity in the part.
tag_t KernelFace(tag_t part) {
    std::vector<double> poles = SurfacePoles();
    for (double& c : poles) c *= 1e-3;
    double knots[4];
    std::copy(kSurfaceKnots, kSurfaceKnots + 4, knots);
    TK_BSURF_sf_s sf{3,     3,     kPolesU, kPolesV, 3, 0, poles.data(), 4, 4, kSurfaceMults, kSurfaceMults,
                     knots, knots, 0,       0};
    int surface = 0, sheet = 0;
    if (TK_BSURF_create(&sf, &surface) != TK_ERROR_no_errors ||
        TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, 1, 1}}, &sheet) != TK_ERROR_no_errors)
        return NULL_TAG;
    PX_create_body_entities(part, sheet);
    return pxlook(testsupport::FacesOf(sheet).front());
}

gp_Vec Of(const Orvo::Math::Vector3& v) { return {v.x, v.y, v.z}; }

// The curvature vector of a curve at t by the reference (zero where it has no
// principal normal).
gp_Vec CurvatureVector(GeomLProp_CLProps& props, double t) {
    props.SetParameter(t);
    if (!props.IsTangentDefined()) return {};
    const double k = props.Curvature();
    if (k < 1e-14) return {};
    gp_Dir n;
    props.Normal(n);
    return gp_Vec(n) * k;
}

// The derivative of the curvature vector per unit of length, by central
// differences of the reference's vectors.
gp_Vec Variation(GeomLProp_CLProps& props, double t) {
    props.SetParameter(t);
    const double speed = props.D1().Magnitude();
    const gp_Vec ahead = CurvatureVector(props, t + kStep), behind = CurvatureVector(props, t - kStep);
    return (ahead - behind) / (2 * kStep * speed);
}

// The curvature vector of the face's normal section at `angle` from the u
// direction, by Euler's formula from the principal curvatures.
gp_Vec SectionCurvature(GeomLProp_SLProps& props, double u, double v, double angle) {
    props.SetParameters(u, v);
    const gp_Dir n = props.Normal();
    const gp_Dir du(props.D1U());
    const gp_Vec d = gp_Vec(du) * std::cos(angle) + gp_Vec(n.Crossed(du)) * std::sin(angle);
    double k;
    if (props.IsUmbilic()) {
        k = props.MaxCurvature();
    } else {
        gp_Dir dmax, dmin;
        props.CurvatureDirections(dmax, dmin);
        const double c = d.Dot(gp_Vec(dmax)), s = d.Dot(gp_Vec(dmin));
        k = props.MaxCurvature() * c * c + props.MinCurvature() * s * s;
    }
    return gp_Vec(n) * k;
}

struct Scene {
    tag_t part = NULL_TAG;
    Kind kind;
    std::vector<tag_t> offsets;
    std::vector<tag_t> params[3];   // per offset: t, or u, v (and the fixed angle)
    std::vector<double> values[3];  // kSets x kOffsets parameters, set after set
    std::vector<double> angles;     // radians, per offset
    int set = 0;
    Handle(Geom_BSplineCurve) curve;
    Handle(Geom_BSplineSurface) surface;
    double t0 = 0, t1 = 1;

    explicit Scene(Kind k) : kind(k) {
        static const bool started = [] {
            LIBFIGUR_init_zwufun();
            return true;
        }();
        (void)started;
        part = testsupport::NewPart("frames_curvature_bench");
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        std::srand(7);
        auto uniform = [](double lo, double hi) { return lo + (hi - lo) * (std::rand() / (RAND_MAX + 1.0)); };
        const bool onCurve = kind == kCurveCurvature || kind == kCurveVariation;
        tag_t geometry = NULL_TAG;
        if (onCurve) {
            BCURVE_DATA* record = testsupport::PolynomialQuintic();
            curve = testsupport::ToOcc(record);
            t0 = curve->FirstParameter(), t1 = curve->LastParameter();
            k0990c(record, &geometry);
            ev0952(record);
        } else {
            surface = OccSurface();
            geometry = KernelFace(part);
            if (geometry == NULL_TAG) std::abort();
        }
        // Parameters stay clear of the ends, so that the differences stay inside,
        // and of the interior knots, where a cubic's variation jumps and
        // differences across the knot converge to neither side.
        std::vector<double> knots;  // as fractions of the parameter range
        if (onCurve) {
            for (int k = 1; k <= curve->NbKnots(); ++k) knots.push_back((curve->Knot(k) - t0) / (t1 - t0));
        } else {
            knots.assign(kSurfaceKnots, kSurfaceKnots + 4);
        }
        auto clear = [&] {
            for (;;) {
                const double f = uniform(0.0, 1.0);
                bool near = false;
                for (double k : knots) near = near || std::fabs(f - k) < kKnotClearance;
                if (!near) return f;
            }
        };
        for (int s = 0; s < kSets; ++s)
            for (int i = 0; i < kOffsets; ++i) {
                values[0].push_back(clear());
                values[1].push_back(clear());
            }
        for (int i = 0; i < kOffsets; ++i) {
            const tag_t a = SCALAR_create_double(part, kOption, values[0][i], 0);
            params[0].push_back(a);
            if (onCurve) {
                offsets.push_back(kind == kCurveCurvature
                                      ? OFFSET_create_curve_cvtr(part, kOption, geometry, a)
                                      : OFFSET_create_curve_cvtr_derivative(part, kOption, geometry, a));
                continue;
            }
            const tag_t uv[2] = {a, SCALAR_create_double(part, kOption, values[1][i], 0)};
            params[1].push_back(uv[1]);
            if (kind == kFaceSection) {
                angles.push_back(uniform(0, 180) * kDegree);
                const tag_t angle = SCALAR_create_double(part, kOption, angles.back() / kDegree, 0);
                offsets.push_back(OFFSET_create_surf_cvtr(part, kOption, geometry, uv, true, 2, angle));
            } else {
                offsets.push_back(OFFSET_create_surf_cvtr_derivative(part, kOption, geometry, uv, true, 0, NULL_TAG));
            }
        }
        UPDATE_do_update();
    }
    ~Scene() { PART_close(part); }

    double T(int i) const { return t0 + (t1 - t0) * values[0][set * kOffsets + i]; }
    double U(int i) const { return values[0][set * kOffsets + i]; }
    double V(int i) const { return values[1][set * kOffsets + i]; }

    // The next set of parameters into the scalars, the offsets logged.
    void Next() {
        set = (set + 1) % kSets;
        for (int i = 0; i < kOffsets; ++i) {
            SCALAR_set_double(params[0][i], values[0][set * kOffsets + i]);
            UPDATE_log_entity_changed(params[0][i]);
            if (!params[1].empty()) {
                SCALAR_set_double(params[1][i], values[1][set * kOffsets + i]);
                UPDATE_log_entity_changed(params[1][i]);
            }
        }
    }

    // The reference's vector of offset i in the current set.
    gp_Vec Reference(int i, GeomLProp_CLProps* cprops, GeomLProp_SLProps* sprops) const {
        switch (kind) {
        case kCurveCurvature: return CurvatureVector(*cprops, T(i));
        case kCurveVariation: return Variation(*cprops, T(i));
        case kFaceSection: return SectionCurvature(*sprops, U(i), V(i), angles[i]);
        case kFaceLineVariation: {
            GeomLProp_CLProps iso(surface->VIso(V(i)), 3, kResolution);
            return Variation(iso, U(i));
        }
        }
        return {};
    }
};

void CurvatureCase(benchmark::State& state, Kind kind) {
    Scene scene(kind);
    // The local-property tools are set up once, on whichever geometry the scene has.
    std::optional<GeomLProp_CLProps> cprops;
    std::optional<GeomLProp_SLProps> sprops;
    if (!scene.curve.IsNull()) cprops.emplace(scene.curve, 2, kResolution);
    if (!scene.surface.IsNull()) sprops.emplace(scene.surface, 2, kResolution);
    GeomLProp_CLProps* c = cprops ? &*cprops : nullptr;
    GeomLProp_SLProps* f = sprops ? &*sprops : nullptr;
    gp_Vec sink;
    auto ref = [&] {
        for (int i = 0; i < kOffsets; ++i) sink += scene.Reference(i, c, f);
        benchmark::DoNotOptimize(sink);
    };
    if (kind == kFaceLineVariation) {
        // Ours alone: the reference's iso curves are no fair time.
        double ours = 0;
        for (auto _ : state) {
            scene.Next();
            ours += testsupport::ThreadTime([] { UPDATE_do_update(); });
        }
        state.counters["ours_cpu_ns"] = ours / (static_cast<double>(state.iterations()) * kOffsets);
    } else {
        testsupport::InterleavedPair(
            state, kOffsets, [] { UPDATE_do_update(); }, ref, [&] { scene.Next(); });
    }
    // Every set once more, each offset against the reference.
    std::vector<std::pair<double, double>> gaps;  // |ours - ref|, |ref|
    double largest = 0;
    for (int s = 0; s < kSets; ++s) {
        scene.Next();
        UPDATE_do_update();
        for (int i = 0; i < kOffsets; ++i) {
            const gp_Vec expected = scene.Reference(i, c, f);
            const gp_Vec got = Of(OFFSET_ask_offset(scene.offsets[i]));
            gaps.emplace_back((got - expected).Magnitude(), expected.Magnitude());
            largest = std::max(largest, expected.Magnitude());
        }
    }
    double worst = 0;
    for (const auto& [gap, size] : gaps) worst = std::max(worst, gap / std::max(size, 1e-3 * largest));
    state.counters["rel_dev"] = worst;
    state.counters["parameters"] = static_cast<double>(gaps.size());
}

void Register() {
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"CurveCurvature", kCurveCurvature},
                 {"CurveVariation", kCurveVariation},
                 {"FaceSection", kFaceSection},
                 {"FaceLineVariation", kFaceLineVariation}};
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(c.name, [kind = c.kind](benchmark::State& s) { CurvatureCase(s, kind); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kSets);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
