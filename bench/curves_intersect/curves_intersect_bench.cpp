// Curve intersections of entities near a help point (curve_entity_intersection)
// beside OpenCASCADE: 1,000 cases of each kind, 100 iterations (10^5
// intersections of each kind per run), built once (entities and OpenCASCADE
// geometry, untimed); interleaved, thread time. The reference's answer is the
// point of all it finds that lies nearest the help point, as ours is.
//
//   Intersect/curve_curve: a cubic B-curve wave (eight spans, six to ten
//     crossings) against a line across it; GeomAPI_ExtremaCurveCurve of the two
//     (the extrema at distance 0).
//   Intersect/curve_plane: the wave against a plane across it; GeomAPI_IntCS.
//   Intersect/curve_face: a line through a sphere body (radius 50 mm) against the
//     body; IntCurvesFace_ShapeIntersector on an OpenCASCADE sphere of the same
//     size made independently (BRepPrimAPI_MakeSphere), loaded once.
//
// Counters: "ours_cpu_ns", "ref_cpu_ns", "ratio" per intersection; "distance",
// the largest distance between our answer and the reference's; "failures", the
// cases where ours found no intersection. Curve/curve also gives
// "distance_exact" and "ref_distance_exact", ours and the reference's largest
// distance from the crossing nearest the help point found by GeomAPI_IntCS of
// the wave and the upright plane through the line (untimed): the extrema can
// miss crossings of the wave.
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <benchmark/benchmark.h>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "startup/startup.h"
#include "curves/curve_intersection.h"
#include "docu/part.h"
#include "docutools/bcurve_entities.h"
#include "docutools/solid.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/occ.h"
#include "testsupport/paths.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kCases = 1000;
constexpr int kIterations = 100;
constexpr double kSphereRadius = 50.0;

struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    Scene() {
        static bool started = (LIBFIGUR_init_zwufun(), true);
        (void)started;
        path = testsupport::TempPath("curves_intersect_bench.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
    }
    ~Scene() { PART_close(part); }
};

// One case: the curve and the entity, the help point, and the reference's objects.
struct Case {
    tag_t curve = NULL_TAG, entity = NULL_TAG;
    double help[3];
    Handle(Geom_BSplineCurve) wave;
    Handle(Geom_TrimmedCurve) line;
    Handle(Geom_Plane) plane;
    gp_Lin axis;
};

// A cubic wave of eight spans along x over [0, 10], amplitude a, in the plane z = 0,
// as an entity and as its OpenCASCADE twin.
tag_t Wave(double a, double phase, Handle(Geom_BSplineCurve) & twin) {
    std::vector<Orvo::Math::Point3> poles;
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 0; i < 11; ++i) poles.push_back({static_cast<double>(i), a * std::sin(phase + 1.7 * i), 0.0});
    for (int i = 1; i < 8; ++i) knots.push_back(i / 8.0);
    knots.insert(knots.end(), {1, 1, 1, 1});
    testsupport::Curve record(testsupport::MakePolynomialCurve(4, knots, poles));
    tag_t curve = NULL_TAG;
    k0990c(record.get(), &curve);
    twin = testsupport::ToOcc(record.get());
    return curve;
}

tag_t LineEntity(const double ends[6]) {
    tag_t line = NULL_TAG;
    ES_create_line_in_part(NULL_TAG, ends, &line);
    return line;
}

// The point of `points` nearest the help point.
gp_Pnt Nearest(const std::vector<gp_Pnt>& points, const double help[3]) {
    const gp_Pnt h(help[0], help[1], help[2]);
    return *std::min_element(points.begin(), points.end(),
                             [&](const gp_Pnt& a, const gp_Pnt& b) { return a.Distance(h) < b.Distance(h); });
}

// No exact answer besides the reference's.
gp_Pnt NoExact(const Case&) { return gp_Pnt(0, 0, 0); }

// Runs ours and the reference over the cases and records the counters; `exact`
// (untimed) gives an answer to compare with besides the reference's.
template <class Reference, class Exact = decltype(&NoExact)>
void Run(benchmark::State& state, std::vector<Case>& cases, Reference&& reference, Exact exact = &NoExact) {
    std::vector<std::array<double, 3>> ours(cases.size());
    std::vector<gp_Pnt> refs(cases.size());
    int failures = 0;
    testsupport::InterleavedPair(
        state, kCases,
        [&] {
            failures = 0;
            for (std::size_t i = 0; i < cases.size(); ++i) {
                int status = 0;
                double t = 0, on = 0;
                curve_entity_intersection(&cases[i].curve, &cases[i].entity, cases[i].help, 0, 0, &status,
                                          ours[i].data(), &t, &on);
                failures += status != 1 && status != 0;
            }
        },
        [&] {
            for (std::size_t i = 0; i < cases.size(); ++i) refs[i] = reference(cases[i]);
        });
    double distance = 0.0;
    for (std::size_t i = 0; i < cases.size(); ++i)
        distance = std::max(distance, refs[i].Distance(gp_Pnt(ours[i][0], ours[i][1], ours[i][2])));
    state.counters["distance"] = distance;
    if (exact != &NoExact) {
        double to_exact = 0.0, ref_to_exact = 0.0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const gp_Pnt e = exact(cases[i]);
            to_exact = std::max(to_exact, e.Distance(gp_Pnt(ours[i][0], ours[i][1], ours[i][2])));
            ref_to_exact = std::max(ref_to_exact, e.Distance(refs[i]));
        }
        state.counters["distance_exact"] = to_exact;
        state.counters["ref_distance_exact"] = ref_to_exact;
    }
    state.counters["failures"] = failures;
}

void CurveCurve(benchmark::State& state) {
    Scene scene;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Case> cases(kCases);
    for (Case& c : cases) {
        c.curve = Wave(1.0 + unit(random), 6 * unit(random), c.wave);
        // A line across the wave's band, slanted, in the plane of the wave's points.
        const double y0 = 0.4 * (unit(random) - 0.5);
        const double ends[6] = {-1, y0 - 0.2, 0, 11, y0 + 0.2, 0};
        c.entity = LineEntity(ends);
        c.line = new Geom_TrimmedCurve(new Geom_Line(gp_Pnt(-1, y0 - 0.2, 0), gp_Dir(12, 0.4, 0)), 0,
                                       std::hypot(12.0, 0.4));
        c.help[0] = 10 * unit(random), c.help[1] = y0, c.help[2] = 0;
    }
    Run(
        state, cases,
        [](const Case& c) {
            GeomAPI_ExtremaCurveCurve extrema(c.wave, c.line);
            std::vector<gp_Pnt> meets;
            for (int i = 1; i <= extrema.NbExtrema(); ++i) {
                if (extrema.Distance(i) > 1e-6) continue;
                gp_Pnt p, q;
                extrema.Points(i, p, q);
                meets.push_back(p);
            }
            return meets.empty() ? gp_Pnt(1e300, 0, 0) : Nearest(meets, c.help);
        },
        [](const Case& c) {
            // Wave and line lie in z = 0: the crossings are the wave's with the
            // upright plane through the line.
            const gp_Pnt a = c.line->Value(c.line->FirstParameter()), b = c.line->Value(c.line->LastParameter());
            GeomAPI_IntCS crossing(c.wave, new Geom_Plane(gp_Pln(a, gp_Dir(gp_Vec(a, b).Crossed(gp_Vec(0, 0, 1))))));
            std::vector<gp_Pnt> meets;
            for (int i = 1; i <= crossing.NbPoints(); ++i) meets.push_back(crossing.Point(i));
            return meets.empty() ? gp_Pnt(1e300, 0, 0) : Nearest(meets, c.help);
        });
}

void CurvePlane(benchmark::State& state) {
    Scene scene;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Case> cases(kCases);
    for (Case& c : cases) {
        c.curve = Wave(1.0 + unit(random), 6 * unit(random), c.wave);
        // A plane x = x0 tilted about z and y.
        const double x0 = 0.5 + 9 * unit(random);
        const double normal[3] = {1, 0.3 * (unit(random) - 0.5), 0.3 * (unit(random) - 0.5)};
        double matrix[9];
        h099(normal, matrix);
        const double origin[3] = {x0, 0, 0};
        ES_create_plane(origin, matrix, &c.entity);
        c.plane = new Geom_Plane(gp_Pln(gp_Pnt(x0, 0, 0), gp_Dir(matrix[6], matrix[7], matrix[8])));
        c.help[0] = x0, c.help[1] = 0, c.help[2] = 0;
    }
    Run(state, cases, [](const Case& c) {
        GeomAPI_IntCS intersection(c.wave, c.plane);
        std::vector<gp_Pnt> meets;
        for (int i = 1; i <= intersection.NbPoints(); ++i) meets.push_back(intersection.Point(i));
        return meets.empty() ? gp_Pnt(1e300, 0, 0) : Nearest(meets, c.help);
    });
}

void CurveFace(benchmark::State& state) {
    Scene scene;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int kernelSphere = 0;
    if (TK_BODY_create_solid_sphere(kSphereRadius * pxsfac.part_to_kernel, &frame, &kernelSphere) != 0) {
        state.SkipWithError("no kernel sphere");
        return;
    }
    const tag_t body = PX_create_body_entities(scene.part, kernelSphere);
    const TopoDS_Shape sphere = BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 0), kSphereRadius).Shape();
    IntCurvesFace_ShapeIntersector intersector;
    intersector.Load(sphere, Precision::Confusion());
    std::mt19937 random(13);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Case> cases(kCases);
    for (Case& c : cases) {
        // A segment through a point inside the sphere, both ends outside.
        double inside[3], direction[3];
        for (int k = 0; k < 3; ++k) inside[k] = 0.6 * kSphereRadius * unit(random);
        for (int k = 0; k < 3; ++k) direction[k] = unit(random);
        Orvo::Math::Unit(direction, 0.0, direction);
        const double reach = 2.5 * kSphereRadius;
        double ends[6];
        for (int k = 0; k < 3; ++k) {
            ends[k] = inside[k] - reach * direction[k];
            ends[3 + k] = inside[k] + reach * direction[k];
        }
        c.curve = LineEntity(ends);
        c.entity = body;
        c.axis = gp_Lin(gp_Pnt(ends[0], ends[1], ends[2]), gp_Dir(direction[0], direction[1], direction[2]));
        for (int k = 0; k < 3; ++k) c.help[k] = ends[3 + k];  // nearer the exit
    }
    Run(state, cases, [&](const Case& c) {
        intersector.Perform(c.axis, 0.0, 5.0 * kSphereRadius);
        std::vector<gp_Pnt> meets;
        for (int i = 1; i <= intersector.NbPnt(); ++i) meets.push_back(intersector.Pnt(i));
        return meets.empty() ? gp_Pnt(1e300, 0, 0) : Nearest(meets, c.help);
    });
}

void RegisterCases() {
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } cases[] = {{"Intersect/curve_curve", CurveCurve},
                 {"Intersect/curve_plane", CurvePlane},
                 {"Intersect/curve_face", CurveFace}};
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(c.name, c.run)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
