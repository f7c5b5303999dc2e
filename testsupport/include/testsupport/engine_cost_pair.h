// An associative object's update beside computing its value by hand, with the
// update engine's own cost measured apart. Frames on moved placements, one per
// object, are moved a little and logged before each timed update of the
// objects, then updated alone: their update writes a new frame and does no
// geometry, so its time per object is the engine's bookkeeping. Needs Google
// Benchmark and the library (benchmarks only).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "docu/so.h"
#include "docu/update.h"
#include "numera/mtx.h"
#include "testsupport/benchmark_pair.h"
#include "xforms/XFORM.h"
#include "xforms/xform_pilo.h"

namespace testsupport {

// Moves each frame on a moved placement to `step` along x and logs it for update.
inline void MoveAndLogPlacementFrames(const std::vector<tag_t>& frames, double step) {
    MTX4_s move;
    MTX4_identity(&move);
    move.m[3] = step;
    for (tag_t frame : frames) {
        static_cast<Orvo::XFORM_moved_pilo_parms*>(SO_ask_parms(frame))->set_transform(move);
        UPDATE_log_entity_to_update(frame);
    }
}

// Times the update of `objects` objects (their parents moved by `moveParents`
// before each) against `byHand`, interleaved (InterleavedPair), and the engine's
// own cost per object on the placement frames, moved to the current `step`:
// counters "engine_cpu_ns" and "excess_ratio" ((ours - engine) / reference)
// beside the pair's.
template <class ByHand, class MoveParents>
void EngineCostPair(benchmark::State& state, int objects, const std::vector<tag_t>& placementFrames, const double& step,
                    ByHand&& byHand, MoveParents&& moveParents) {
    double engine = 0;
    InterleavedPair(
        state, objects, [] { UPDATE_do_update(); }, byHand,
        [&] {
            MoveAndLogPlacementFrames(placementFrames, step);
            engine += ThreadTime([] { UPDATE_do_update(); });
            moveParents();
        });
    const double n = static_cast<double>(state.iterations()) * objects;
    const double ours = state.counters["ours_cpu_ns"], ref = state.counters["ref_cpu_ns"];
    state.counters["engine_cpu_ns"] = engine / n;
    state.counters["excess_ratio"] = ref > 0 ? (ours - engine / n) / ref : 0.0;
}

}  // namespace testsupport
