// A B-surface stored relative to a base surface: every independent pole is
// replaced by its offset ("delta") from a point the base assigns to it,
// optionally in the base's local frame there, and put back on a (changed) base
// by the reconstruction. Both operations work in place and report nothing.
//
// While a surface holds deltas its independent poles hold the delta's three
// coordinates and their unchanged weight; the wrapped poles of a closed
// direction are copies of the independent ones, one period away.
#pragma once

#include <cstdint>

#include "calculus/records.h"

// Options of the decomposition and the reconstruction (all 32-bit ints).
struct FFU_delta_options_s {
    std::int32_t active;               // 0: both operations do nothing
    std::int32_t greville_parameters;  // non-zero: pole parameters are Greville abscissae, 0: uniform
    std::int32_t base_method;          // 0 base surface point, 1 base control net, 2 re-interpolated base
    std::int32_t local_frame;          // 1: deltas in the base's frame at the pole's parameters
    std::int32_t version;              // 60 and above handle degenerate partial derivatives
};

// Fills the options for an algorithm version: active, Greville parameters, the
// local frame, and from version 42 on the re-interpolated base (method 2 and
// the version itself; method 0 and version 0 below it).
void FFU_delta_init_options(FFU_delta_options_s* options, int version);

// Replaces the surface's poles by their deltas from the base.
void FFU_delta_decomposition(BSURF_DATA* base, BSURF_DATA* surface, FFU_delta_options_s* options);

// Puts the surface's deltas back onto the base. Where the base's frame is
// singular (determinant at most 1e-10 in magnitude) a delta is taken as global,
// as the decomposition leaves it there: the two operations are inverse at
// every pole.
void FFU_delta_reconstruction(BSURF_DATA* base, BSURF_DATA* surface, FFU_delta_options_s* options);
