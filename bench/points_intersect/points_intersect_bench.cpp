// Intersection points of two B-spline curves: P pairs of cubic waves crossing
// each other five to seven times, each pair with one two-curve point. Per
// iteration the second curve of every pair moves (untimed) and one update
// places every point again (ours); the reference finds the crossings of the same
// pairs directly with OpenCASCADE's GeomAPI_ExtremaCurveCurve on curves built
// once. Interleaved, thread processor time per point.
//   Intersect/pairs:P   "ours_cpu_ns", "ref_cpu_ns", "ratio" per point;
//       "crossings" (ours, all pairs), "ref_crossings" (zero-distance extrema),
//       "missing" (reference crossings with none of ours within 1e-6 mm),
//       "max_gap_mm" (the largest distance from a point to either of its curves)
#include <benchmark/benchmark.h>

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "core/startup.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_intersection.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using testsupport::P4;

// Extrema closer than this (mm) are crossings; ours within kSame of one find it.
constexpr double kCrossing = 1e-7;
constexpr double kSame = 1e-6;

// A cubic wave along X over [0, 6], amplitude a, raised by `up`, phase-shifted.
BCURVE_DATA* Wave(double a, double up, double phase) {
    std::vector<P4> poles;
    for (int i = 0; i <= 12; ++i)
        poles.push_back({0.5 * i + phase, up + (i % 4 == 1 ? a : i % 4 == 3 ? -a : 0.0), 0.0, 1.0});
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < 10; ++i) knots.push_back(i);
    knots.insert(knots.end(), {10, 10, 10, 10});
    return testsupport::MakeCurve(4, knots, poles);
}

struct Pair {
    tag_t a = NULL_TAG, b = NULL_TAG, point = NULL_TAG;
    BCURVE_DATA* moved[2] = {nullptr, nullptr};  // b's two positions
    Handle(Geom_BSplineCurve) occA, occB[2];
};

struct Scene {
    tag_t part = NULL_TAG;
    std::vector<Pair> pairs;
    int position = 0;  // which of b's positions is current
    explicit Scene(int count) {
        static bool started = [] {
            LIBFIGUR_init_zwufun();
            return true;
        }();
        (void)started;
        part = testsupport::NewPart("points_intersect_bench");
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        for (int i = 0; i < count; ++i) {
            const double phase = 0.01 * (i % 50);
            Pair p;
            BCURVE_DATA* a = Wave(1.0, 0.0, phase);
            p.moved[0] = Wave(0.4, 0.1, 0.25 + phase);
            p.moved[1] = Wave(0.4, 0.12, 0.26 + phase);
            k0990c(a, &p.a);
            k0990c(p.moved[0], &p.b);
            p.occA = testsupport::ToOcc(a);
            p.occB[0] = testsupport::ToOcc(p.moved[0]);
            p.occB[1] = testsupport::ToOcc(p.moved[1]);
            ev0952(a);
            p.point = POINT_create_two_curves(part, SO_update_within_modeling, p.a, p.b, NULL_TAG, NULL_TAG);
            pairs.push_back(p);
        }
    }
    ~Scene() {
        for (Pair& p : pairs) {
            ev0952(p.moved[0]);
            ev0952(p.moved[1]);
        }
        PART_close(part);
    }
    void Move() {
        position = 1 - position;
        for (Pair& p : pairs) {
            j0990c(p.b, p.moved[position]);
            UPDATE_log_entity_changed(p.b);
        }
    }
};

void IntersectCase(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    int refCrossings = 0;
    testsupport::InterleavedPair(
        state, count, [&] { UPDATE_do_update(); },
        [&] {
            refCrossings = 0;
            for (const Pair& p : scene.pairs) {
                GeomAPI_ExtremaCurveCurve extrema(p.occA, p.occB[scene.position]);
                for (int i = 1; i <= extrema.NbExtrema(); ++i) refCrossings += extrema.Distance(i) < kCrossing;
            }
            benchmark::DoNotOptimize(refCrossings);
        },
        [&] { scene.Move(); });
    // What each finds in the last position, and how far our points are from their curves.
    double crossings = 0, missing = 0, gap = 0;
    for (const Pair& p : scene.pairs) {
        auto* parms = static_cast<Orvo::POINT_two_curves_parms*>(SO_ask_parms(p.point));
        auto* record = static_cast<Orvo::ModlUtils::MultiIntPointData*>(parms->GetMultiIntPointData());
        std::vector<gp_Pnt> ours;
        for (int i = 0; i < record->GetNumIntersections(); ++i) {
            double c[3];
            record->GetIntPointData(i)->GetCoords(c);
            ours.emplace_back(c[0], c[1], c[2]);
            for (const Handle(Geom_BSplineCurve) & curve : {p.occA, p.occB[scene.position]}) {
                GeomAPI_ProjectPointOnCurve foot(ours.back(), curve);
                if (foot.NbPoints() > 0) gap = std::max(gap, foot.LowerDistance());
            }
        }
        crossings += record->GetNumIntersections();
        GeomAPI_ExtremaCurveCurve extrema(p.occA, p.occB[scene.position]);
        for (int i = 1; i <= extrema.NbExtrema(); ++i) {
            if (extrema.Distance(i) >= kCrossing) continue;
            gp_Pnt x, y;
            extrema.Points(i, x, y);
            bool found = false;
            for (const gp_Pnt& q : ours) found = found || q.Distance(x) < kSame;
            missing += !found;
        }
    }
    state.counters["crossings"] = crossings;
    state.counters["ref_crossings"] = refCrossings;
    state.counters["missing"] = missing;
    state.counters["max_gap_mm"] = gap;
}

void Register() {
    for (int pairs : {1000, 10000})
        benchmark::RegisterBenchmark("Intersect", IntersectCase)
            ->Arg(pairs)
            ->ArgName("pairs")
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
