// Cost of associativity of extracted curves: N curves extracted through one
// transform from N cubic B-curves of 100 poles; the transform moves and every
// extracted curve is logged for the link's change (untimed), then one update
// (timed). Beside it, interleaved within the same run, the reference copies the
// same curves as Geom_BSplineCurve and transforms each copy by the same frame.
// Both in thread processor time.
//   Extract/update/curves:N   per curve: "ours_cpu_ns" (the update), "ref_cpu_ns"
//       (Copy and Transform), "ratio", and "distance" (the largest distance between
//       our curves and the reference's after the last update, at 11 parameters of
//       each curve)
#include <benchmark/benchmark.h>

#include <Geom_BSplineCurve.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "curves/curve_extract.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/occ.h"
#include "testsupport/paths.h"
#include "xforms/xform.h"

namespace {

constexpr int kPoles = 100;
constexpr int kOrder = 4;

// A wavy cubic B-curve of 100 poles, the i-th of the scene.
BCURVE_DATA* Wave(int i) {
    BCURVE_DATA* record = BCEV_alloc_bcurve_data(kPoles, kOrder, 0);
    std::vector<double> poles(4 * kPoles);
    for (int k = 0; k < kPoles; ++k) {
        poles[4 * k] = k;
        poles[4 * k + 1] = std::sin(0.3 * k + i) + 0.01 * i;
        poles[4 * k + 2] = std::cos(0.2 * k - i);
        poles[4 * k + 3] = 1.0;
    }
    em0952(poles.data(), record);
    return record;
}

struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    tag_t xform = NULL_TAG;
    std::vector<tag_t> parents, copies;
    std::vector<Handle(Geom_BSplineCurve)> twins;
    std::vector<Handle(Geom_BSplineCurve)> moved;  // the reference's results
    double angle = 0.0;

    explicit Scene(int count) {
        static bool started = (LIBFIGUR_init_zwufun(), true);
        (void)started;
        path = testsupport::TempPath("curves_extract_bench.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        xform = MakeFrame();
        for (int i = 0; i < count; ++i) {
            BCURVE_DATA* record = Wave(i);
            twins.push_back(testsupport::ToOcc(record));
            EVC_scoped_curve handle(ev09p1(record));
            tag_t parent = NULL_TAG;
            int status = 1;
            kcrvev(handle.curve, &parent, &status);
            if (status != 0) std::abort();  // the B-curve entities' maker is not started
            parents.push_back(parent);
            copies.push_back(CURVE_create_extract(part, SO_update_within_modeling, parent, 0, -1, xform, 0.0));
        }
        moved.resize(twins.size());
    }
    ~Scene() {
        PART_close(part);
        std::remove(path.c_str());
    }
    tag_t MakeFrame() {
        const Orvo::Math::Point3 origin{1, 2, 3};
        const Orvo::Math::Vector3 x{std::cos(angle), std::sin(angle), 0}, y{-std::sin(angle), std::cos(angle), 0};
        return XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 1.0);
    }
    // Turns the frame and logs every extracted curve for the link's change (untimed).
    void Move() {
        angle += 0.1;
        const Orvo::Math::Vector3 x{std::cos(angle), std::sin(angle), 0}, y{-std::sin(angle), std::cos(angle), 0};
        XFORM_set_xy_directions(xform, &x, &y);
        UPDATE_log_entity_changed(xform);
        for (tag_t copy : copies) IP_log_for_change(copy);
    }
    // The update; false when an extracted curve failed or was left out.
    bool Update() {
        const int failed = UPDATE_do_update();
        const UPDATE_statistics_s stats = UPDATE_ask_last_statistics();
        return failed == 0 && stats.changed >= static_cast<int>(copies.size());
    }
    gp_Trsf Frame() const {
        const MTX4_s m = XFORM_ask_xform(xform);
        gp_Trsf t;
        t.SetValues(m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5], m.m[6], m.m[7], m.m[8], m.m[9], m.m[10], m.m[11]);
        return t;
    }
    void Reference() {
        const gp_Trsf t = Frame();
        for (std::size_t i = 0; i < twins.size(); ++i) {
            moved[i] = Handle(Geom_BSplineCurve)::DownCast(twins[i]->Copy());
            moved[i]->Transform(t);
        }
    }
    double LargestDistance() const {
        double largest = 0.0;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            EVC_scoped_curve ours(EVC_initialize(copies[i]));
            double range[2];
            EVC_ask_curve_limits(ours.curve, range);
            for (int k = 0; k <= 10; ++k) {
                const double u = range[0] + (range[1] - range[0]) * k / 10.0;
                double p[3];
                EVC_evaluate(ours.curve, 0, u, p);
                largest = std::max(largest, testsupport::Gap(p, moved[i]->Value(u)));
            }
        }
        return largest;
    }
};

void UpdateCase(benchmark::State& state, int count) {
    Scene scene(count);
    bool ok = true;
    testsupport::InterleavedPair(
        state, count, [&] { ok = scene.Update() && ok; }, [&] { scene.Reference(); }, [&] { scene.Move(); });
    if (!ok) state.SkipWithError("an update failed");
    state.counters["distance"] = scene.LargestDistance();
}

void RegisterCases() {
    for (int count : {1000, 10000})
        benchmark::RegisterBenchmark(("Extract/update/curves:" + std::to_string(count)).c_str(),
                                     [count](benchmark::State& state) { UpdateCase(state, count); })
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
