// Joining the loop of a section into one B-curve: a chain of N cubic B-curve
// entities (the pieces of one wavy cubic cut at its knots, so every joint is
// smooth, and every third piece turned at its start so that the joint there is a
// corner) in a section; ours asks the section's loop and joins it within the
// tolerance (SC_section_ask_loops, SC_loop_ask_joined_curve), the reference adds
// the same curves as Geom_BSplineCurves to GeomConvert_CompCurveToBSplineCurve
// with the same tolerance. Interleaved, in thread processor time.
//   Join/chain:N   per join: "ours_cpu_ns", "ref_cpu_ns", "ratio"; "ours_poles" and
//       "ref_poles", the pole counts of the joined curves; "ours_deviation" and
//       "ref_deviation", the largest distance from 21 points of each piece to the
//       joined curve (OpenCASCADE's projection, span by span)
#include <benchmark/benchmark.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docusolid/section.h"
#include "docusolid/section_loops.h"
#include "docutools/docutools.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/occ.h"
#include "testsupport/paths.h"

namespace {

constexpr int kOrder = 4;
constexpr int kSpansPerPiece = 4;
constexpr double kTolerance = 1e-3;

struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    tag_t section = NULL_TAG;
    std::vector<Handle(Geom_BSplineCurve)> twins;
    Handle(Geom_BSplineCurve) ours, ref;
    int oursPoles = 0;

    explicit Scene(int count) {
        static bool started = (LIBFIGUR_init_zwufun(), true);
        (void)started;
        path = testsupport::TempPath("curves_join_bench.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        // One wavy cubic, cut at every kSpansPerPiece-th knot into the pieces.
        const int poles = count * kSpansPerPiece + kOrder - 1;
        BCURVE_DATA* whole = BCEV_alloc_bcurve_data(poles, kOrder, 0);
        std::vector<double> xyzw(4 * static_cast<std::size_t>(poles));
        for (int k = 0; k < poles; ++k) {
            xyzw[4 * k] = 2.0 * k;
            xyzw[4 * k + 1] = 3.0 * std::sin(0.7 * k);
            xyzw[4 * k + 2] = std::cos(0.4 * k);
            xyzw[4 * k + 3] = 1.0;
        }
        em0952(xyzw.data(), whole);
        double range[2];
        BCEV_ask_range(whole, range);
        std::vector<SC_section_data_s> data(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double piece[2] = {range[0] + (range[1] - range[0]) * i / count,
                                     range[0] + (range[1] - range[0]) * (i + 1) / count};
            BCURVE_DATA* record = em0941(whole, piece);
            if (i % 3 == 1) {
                // A corner at the start: the second pole turned about the first.
                double* p = record->poles;
                const double dx = p[4] - p[0], dy = p[5] - p[1];
                p[4] = p[0] - dy;
                p[5] = p[1] + dx;
            }
            twins.push_back(testsupport::ToOcc(record));
            EVC_scoped_curve handle(ev09p1(record));
            tag_t entity = NULL_TAG;
            int status = 1;
            kcrvev(handle.curve, &entity, &status);
            if (status != 0) std::abort();  // the B-curve entities' maker is not started
            SC_init_section_data(SC_RULE_CURVES, entity, false, 1e-5, kTolerance, 0.5,
                                 &data[static_cast<std::size_t>(i)]);
        }
        ev0952(whole);
        const double at[3] = {0, 0, 0}, along[3] = {1, 0, 0};
        if (SC_create_section(data[0].seed, count, data.data(), data[0].seed, at, along, false, &section) != 0)
            std::abort();
    }
    ~Scene() {
        PART_close(part);
        std::remove(path.c_str());
    }
    bool Ours() {
        const auto* s = Orvo::OM::TagToPointerOrNull<Orvo::SC_section>(section);
        int count = 0;
        SC_loop_s* loops = nullptr;
        CALC_CURVE_struct_s* joined = nullptr;
        const bool ok = SC_section_ask_loops(s, &count, &loops) == 0 && count == 1 &&
                        SC_loop_ask_joined_curve(&loops[0], 0, kTolerance, &joined) == 0;
        if (ok && ours.IsNull()) {
            const BCURVE_DATA* record = EVC_ask_bcurve_data(joined);
            ours = testsupport::ToOcc(record);
            oursPoles = record->pole_count;
        }
        EVC_free(joined);
        SM_free(loops);
        return ok;
    }
    void Reference() {
        GeomConvert_CompCurveToBSplineCurve join(twins[0]);
        for (std::size_t i = 1; i < twins.size(); ++i) join.Add(twins[i], kTolerance);
        ref = join.BSplineCurve();
    }
    // Largest distance from 21 points of each piece to the joined curve.
    double Deviation(const Handle(Geom_BSplineCurve) & joined) const {
        double worst = 0.0;
        for (const auto& piece : twins) {
            for (int k = 0; k <= 20; ++k) {
                const gp_Pnt q = piece->Value(piece->FirstParameter() +
                                              (piece->LastParameter() - piece->FirstParameter()) * k / 20.0);
                double nearest = 1e300;
                for (int s = 1; s < joined->NbKnots(); ++s) {
                    const double a = joined->Knot(s), b = joined->Knot(s + 1);
                    nearest = std::min({nearest, q.Distance(joined->Value(a)), q.Distance(joined->Value(b))});
                    GeomAPI_ProjectPointOnCurve projection(q, joined, a, b);
                    if (projection.NbPoints() > 0) nearest = std::min(nearest, projection.LowerDistance());
                }
                worst = std::max(worst, nearest);
            }
        }
        return worst;
    }
};

void JoinCase(benchmark::State& state, int count) {
    Scene scene(count);
    bool ok = true;
    testsupport::InterleavedPair(
        state, 1, [&] { ok = scene.Ours() && ok; }, [&] { scene.Reference(); }, [] {});
    if (!ok || scene.ours.IsNull()) {
        state.SkipWithError("the loop was not joined");
        return;
    }
    state.counters["ours_poles"] = scene.oursPoles;
    state.counters["ref_poles"] = scene.ref->NbPoles();
    state.counters["ours_deviation"] = scene.Deviation(scene.ours);
    state.counters["ref_deviation"] = scene.Deviation(scene.ref);
}

void RegisterCases() {
    for (int count : {10, 100})
        benchmark::RegisterBenchmark(("Join/chain:" + std::to_string(count)).c_str(), [count](benchmark::State& state) {
            JoinCase(state, count);
        })->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
