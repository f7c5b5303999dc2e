// Assembly-context frames: 10,000 frames over the three-level test assembly
// (testsupport/assembly.h: non-commuting placements, an inch sub-assembly), made
// by the creators for five pairs of part occurrences (five contexts, each shared
// by 2,000 frames, target parts in millimetres and in inches). S2 moves (its
// placement turned and moved back and forth), the contexts take the new
// placement and are logged with their frames (untimed); then one update places
// every frame. Timed per frame, in thread processor time and interleaved within
// one run:
//   ours    the update of the 10,000 frames;
//   ref     the same frames composed by hand with Eigen from the same placement
//           matrices (each level brought into millimetres, the down levels
//           composed, the up levels composed and inverted, the two multiplied,
//           the result brought into the target part's units);
//   engine  the update of 10,000 moved per-part frames, each moved a little
//           before (untimed), whose definition only reads a stored matrix: what
//           the update engine costs per object that changes.
// Counters: "ours_cpu_ns", "ref_cpu_ns", "engine_cpu_ns" (per frame), "ratio"
// (ours / ref), "excess_ratio" ((ours - engine) / ref: the aim is at most 2), and
// "dev" (the largest difference of a frame's matrix from the one composed by
// hand, in millimetres, after the last update).
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/assembly.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/engine_cost_pair.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "xforms/xform_pilo.h"

namespace {

using RowMajor4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;
constexpr double kMmPerInch = 25.4;

// One pair of part occurrences: its instances (bottom first) and the factor into
// its target part's units.
struct Pair {
    tag_t from, to;
    std::vector<tag_t> up, down;
    double toTargetUnits;
    std::vector<const RowMajor4*> upLevels, downLevels;  // the placements, found once per move
};

class Scene : testsupport::ThreeLevelAssembly {
public:
    explicit Scene(int frames) {
        SO_init_modules();
        XFORM_init_module();
        Build("bench_frames");
        m_pairs = {
            {l1Occ, l2Occ, {l1InS1, s1InA}, {l2InS2, s2InA}, 1.0, {}, {}},
            {l2Occ, l1Occ, {l2InS2, s2InA}, {l1InS1, s1InA}, 1.0 / kMmPerInch, {}, {}},
            {s1Occ, l2Occ, {s1InA}, {l2InS2, s2InA}, 1.0, {}, {}},
            {NULL_TAG, l2Occ, {}, {l2InS2, s2InA}, 1.0, {}, {}},
            {l1Occ, s2Occ, {l1InS1, s1InA}, {s2InA}, 1.0, {}, {}},
        };
        const Orvo::Math::Point3 origin{0, 0, 0};
        const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
        for (int i = 0; i < frames; ++i) {
            const Pair& pair = m_pairs[static_cast<std::size_t>(i) % m_pairs.size()];
            m_frames.push_back(pair.from == NULL_TAG
                                   ? XFORM_assy_context_parms_create_allowing_stubs(pair.to, SO_update_within_modeling)
                                   : XFORM_assy_context_parms_create(pair.from, pair.to, SO_update_within_modeling));
            m_pairOf.push_back(static_cast<int>(i % static_cast<int>(m_pairs.size())));
            m_perPart.push_back(XFORM_create_moved_pilo_xform(a, SO_update_within_modeling, &origin, &x, &y, 1.0));
        }
        for (tag_t frame : m_frames) {
            const tag_t context = XFORM_ask_assy_context_of_xform(frame);
            if (std::find(m_contexts.begin(), m_contexts.end(), context) == m_contexts.end())
                m_contexts.push_back(context);
        }
        m_composed.resize(m_frames.size());
        OCC_ask_instance_raw_transform(s2InA, m_s2Placement);
    }
    ~Scene() {
        UPDATE_clear_log();
        Close();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int Frames() const { return static_cast<int>(m_frames.size()); }

    // S2 turned by a small angle about Z and moved, back and forth; the contexts
    // take the new placement and are logged with their frames.
    void MoveS2() {
        m_step = -m_step;
        const double c = std::cos(0.1 * m_step), s = std::sin(0.1 * m_step);
        double m[16];
        std::copy(m_s2Placement, m_s2Placement + 16, m);
        for (int col = 0; col < 4; ++col) {
            const double r0 = m[col], r1 = m[4 + col];
            m[col] = c * r0 - s * r1;
            m[4 + col] = s * r0 + c * r1;
        }
        m[3] += 7 * m_step;
        m[11] -= 3 * m_step;
        std::copy(m, m + 16, m_s2Placement);
        OCC_set_instance_transform(s2InA, m_s2Placement);
        for (tag_t context : m_contexts) {
            auto* c2 = Orvo::OM::TagToPointer<Orvo::XFORM_assy_context>(context);
            c2->UpdateTransformation();
            UPDATE_log_object_to_update(c2);
        }
        for (tag_t frame : m_frames) UPDATE_log_entity_to_update(frame);
        // The hand composition starts from the placement matrices as the instances hold them.
        m_levels.clear();
        m_levels.reserve(4);
        for (tag_t instance : {l1InS1, s1InA, l2InS2, s2InA}) {
            double raw[16];
            OCC_ask_instance_raw_transform(instance, raw);
            RowMajor4 level = Eigen::Map<const RowMajor4>(raw);
            if (instance == l2InS2) level.topRightCorner<3, 1>() *= kMmPerInch;  // held by S2, an inch part
            m_levels.emplace_back(instance, level);
        }
        for (Pair& pair : m_pairs) {
            pair.downLevels.clear();
            pair.upLevels.clear();
            for (tag_t instance : pair.down) pair.downLevels.push_back(&Level(instance));
            for (tag_t instance : pair.up) pair.upLevels.push_back(&Level(instance));
        }
    }


    // The frames composed by hand from the placements.
    void ComposeByHand() {
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            const Pair& pair = m_pairs[static_cast<std::size_t>(m_pairOf[i])];
            RowMajor4 down = RowMajor4::Identity(), up = RowMajor4::Identity();
            for (const RowMajor4* level : pair.downLevels) down = *level * down;
            for (const RowMajor4* level : pair.upLevels) up = *level * up;
            RowMajor4 result = up.inverse() * down;
            result.topRightCorner<3, 1>() *= pair.toTargetUnits;
            m_composed[i] = result;
        }
    }

    // The largest difference between a frame's matrix and the one composed by hand.
    double Deviation() {
        ComposeByHand();
        double worst = 0;
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            const MTX4_s m = XFORM_ask_xform(m_frames[i]);
            worst = std::max(worst, (Eigen::Map<const RowMajor4>(m.m) - m_composed[i]).cwiseAbs().maxCoeff());
        }
        return worst;
    }

    // The frames on moved placements that measure the engine's own cost, and
    // where they are moved next.
    const std::vector<tag_t>& PlacementFrames() const { return m_perPart; }
    const double& Step() const { return m_step; }

private:
    const RowMajor4& Level(tag_t instance) const {
        for (const auto& [tag, level] : m_levels)
            if (tag == instance) return level;
        std::abort();
    }

    std::vector<Pair> m_pairs;
    std::vector<tag_t> m_frames, m_perPart, m_contexts;
    std::vector<int> m_pairOf;
    // Reserved so that the pairs' pointers to the placements stay valid.
    std::vector<std::pair<tag_t, RowMajor4>, Eigen::aligned_allocator<std::pair<tag_t, RowMajor4>>> m_levels;
    std::vector<RowMajor4, Eigen::aligned_allocator<RowMajor4>> m_composed;
    double m_s2Placement[16];
    double m_step = 0.5;
};

void Run(benchmark::State& state, int frames) {
    Scene scene(frames);
    testsupport::EngineCostPair(
        state, scene.Frames(), scene.PlacementFrames(), scene.Step(), [&] { scene.ComposeByHand(); },
        [&] { scene.MoveS2(); });
    state.counters["dev"] = scene.Deviation();
}

void RegisterCases() {
    // XFORMS_BENCH_FRAMES=n makes n frames instead of 10,000 (profiling by hand).
    const char* count = std::getenv("XFORMS_BENCH_FRAMES");
    const int frames = count ? std::max(5, std::atoi(count)) : 10000;
    const std::string name = "AssyContextFrames/frames:" + std::to_string(frames);
    benchmark::RegisterBenchmark(name.c_str(), [frames](benchmark::State& s) { Run(s, frames); })
        ->Iterations(6)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases); }
