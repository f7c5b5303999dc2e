// Points along a curve: C cubic B-spline curves in space, each carrying K points
// at fixed arc lengths from the foot of a point at the curve's start
// (POINT_create_along_curve, distance option). Per iteration every curve takes
// its other shape (untimed; its start stays) and one update walks every point
// again. The reference walks the same arc lengths from the start parameter with
// OpenCASCADE's GCPnts_AbscissaPoint on a GeomAdaptor_Curve of each shape built
// once. Interleaved, thread processor time per point.
//   Along/curves:C   "ours_cpu_ns", "ref_cpu_ns", "ratio" per point;
//       "max_arc_error_mm" (the largest difference between the arc length from
//       the start to our point, measured by the reference, and the length asked),
//       "max_diff_mm" (the largest distance between our point and the
//       reference's), "max_off_curve_mm" (the largest distance from our point to
//       its curve)
// Ours includes what the update engine does per point and the foot of the
// reference point on the curve, which the reference is given.
#include <benchmark/benchmark.h>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "points/point_along_curve.h"
#include "scalars/scalar.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using testsupport::P4;

constexpr int kPerCurve = 10;
// The accuracy asked of the reference's walk (mm).
constexpr double kRefTolerance = 1e-9;

// Curve i in shape s: 13 poles wandering about a line along X (about 120 mm long),
// the second shape with larger swings; both start at the same pole.
BCURVE_DATA* Shape(int i, int s) {
    const double a = 3.0 + 0.01 * (i % 100) + 2.0 * s;
    std::vector<P4> poles;
    for (int k = 0; k <= 12; ++k) {
        const double swing = k == 0 ? 0.0 : a * std::sin(1.7 * k + 0.1 * i);
        poles.push_back({10.0 * k, swing, 0.5 * swing * std::cos(0.9 * k), 1.0});
    }
    std::vector<double> knots = {0, 0, 0, 0};
    for (int k = 1; k < 10; ++k) knots.push_back(k + 0.05 * std::sin(k + i));
    knots.insert(knots.end(), {10, 10, 10, 10});
    return testsupport::MakeCurve(4, knots, poles);
}

struct Item {
    tag_t curve = NULL_TAG;
    BCURVE_DATA* shape[2] = {nullptr, nullptr};
    Handle(Geom_BSplineCurve) occ[2];
    GeomAdaptor_Curve adaptor[2];
    std::vector<double> lengths;
    std::vector<tag_t> points;
};

struct Scene {
    tag_t part = NULL_TAG;
    std::vector<Item> items;
    int position = 0;
    explicit Scene(int curves) {
        static bool started = [] {
            LIBFIGUR_init_zwufun();
            return true;
        }();
        (void)started;
        part = testsupport::NewPart("points_along_bench");
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        items.resize(curves);
        for (int i = 0; i < curves; ++i) {
            Item& item = items[i];
            double shortest = HUGE_VAL;
            for (int s = 0; s < 2; ++s) {
                item.shape[s] = Shape(i, s);
                item.occ[s] = testsupport::ToOcc(item.shape[s]);
                item.adaptor[s].Load(item.occ[s]);
                shortest = std::min(shortest, GCPnts_AbscissaPoint::Length(item.adaptor[s]));
            }
            k0990c(item.shape[0], &item.curve);
            const gp_Pnt start = item.occ[0]->StartPoint();
            const double at[3] = {start.X(), start.Y(), start.Z()};
            tag_t reference = NULL_TAG;
            ES_create_point_in_part(part, at, &reference);
            for (int k = 0; k < kPerCurve; ++k) {
                const double length = shortest * (k + 0.5) / kPerCurve;
                item.lengths.push_back(length);
                const tag_t distance = SCALAR_create_double(part, SO_update_within_modeling, length, 0);
                item.points.push_back(POINT_create_along_curve(part, SO_update_within_modeling, item.curve, reference,
                                                               distance, POINT_along_curve_distance, false));
            }
        }
    }
    ~Scene() {
        for (Item& item : items) {
            ev0952(item.shape[0]);
            ev0952(item.shape[1]);
        }
        PART_close(part);
    }
    void Move() {
        position = 1 - position;
        for (Item& item : items) {
            j0990c(item.curve, item.shape[position]);
            UPDATE_log_entity_changed(item.curve);
        }
    }
    gp_Pnt Reference(const Item& item, int k) const {
        const GeomAdaptor_Curve& c = item.adaptor[position];
        GCPnts_AbscissaPoint walk(kRefTolerance, c, item.lengths[k], c.FirstParameter());
        return c.Value(walk.Parameter());
    }
};

void Along(benchmark::State& state) {
    const int curves = static_cast<int>(state.range(0));
    Scene scene(curves);
    double sink = 0;
    testsupport::InterleavedPair(
        state, curves * kPerCurve, [&] { UPDATE_do_update(); },
        [&] {
            for (const Item& item : scene.items)
                for (int k = 0; k < kPerCurve; ++k) sink += scene.Reference(item, k).X();
        },
        [&] { scene.Move(); });
    benchmark::DoNotOptimize(sink);
    double arcError = 0, diff = 0, off = 0;
    for (const Item& item : scene.items) {
        const GeomAdaptor_Curve& c = item.adaptor[scene.position];
        for (int k = 0; k < kPerCurve; ++k) {
            const Orvo::Math::Point3 p = testsupport::PositionOf(item.points[k]);
            const gp_Pnt ours(p.x, p.y, p.z);
            GeomAPI_ProjectPointOnCurve foot(ours, item.occ[scene.position]);
            if (foot.NbPoints() == 0) {
                state.SkipWithError("a point of ours has no foot on its curve");
                return;
            }
            off = std::max(off, foot.LowerDistance());
            const double walked = GCPnts_AbscissaPoint::Length(c, c.FirstParameter(), foot.LowerDistanceParameter(),
                                                               kRefTolerance);
            arcError = std::max(arcError, std::abs(walked - item.lengths[k]));
            diff = std::max(diff, ours.Distance(scene.Reference(item, k)));
        }
    }
    state.counters["max_arc_error_mm"] = arcError;
    state.counters["max_diff_mm"] = diff;
    state.counters["max_off_curve_mm"] = off;
}

void Register() {
    for (int curves : {100, 1000})
        benchmark::RegisterBenchmark("Along", Along)->Arg(curves)->ArgName("curves")->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
