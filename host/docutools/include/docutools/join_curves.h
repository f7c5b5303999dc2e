// The general join of evaluator curves into one B-curve: the join header that
// callers fill, and the join itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct CALC_CURVE_struct_s;
struct BCURVE_DATA;

// One curve of a join, allocated by itself (SM_alloc). The three settings are
// the join's own: callers of the extensions set reversed 0 (the curve runs as it
// is), keep_range 1 (each piece keeps the length of its parameter range) and
// continuity 2 (the pieces are joined where their ends meet, as they are).
struct JOIN_CURVES_ENTRY {
    CALC_CURVE_struct_s* curve;  // the caller's; the join does not free it
    int32_t reversed;
    int32_t keep_range;
    int32_t continuity;
    int32_t reserved;  // 0
};
static_assert(offsetof(JOIN_CURVES_ENTRY, curve) == 0);
static_assert(offsetof(JOIN_CURVES_ENTRY, reversed) == 8);
static_assert(offsetof(JOIN_CURVES_ENTRY, keep_range) == 12);
static_assert(offsetof(JOIN_CURVES_ENTRY, continuity) == 16);
static_assert(offsetof(JOIN_CURVES_ENTRY, reserved) == 20);
static_assert(sizeof(JOIN_CURVES_ENTRY) == 24);

// The curves of a join in joining order: `count` entries, each its own
// allocation, the array another (SM_alloc). `degree` is the least degree of the
// joined curve: each piece is raised to the highest of it and the pieces' own.
struct JOIN_CURVES_HEADER {
    int32_t count;
    int32_t degree;
    JOIN_CURVES_ENTRY** entries;
};
static_assert(offsetof(JOIN_CURVES_HEADER, count) == 0);
static_assert(offsetof(JOIN_CURVES_HEADER, degree) == 4);
static_assert(offsetof(JOIN_CURVES_HEADER, entries) == 8);
static_assert(sizeof(JOIN_CURVES_HEADER) == 16);

// Statuses of join_general_bc.
inline constexpr int JOIN_CURVES_DONE = 1;
inline constexpr int JOIN_CURVES_BAD_INPUT = 2;   // no header, no curves, a null entry or curve, a reversed entry
inline constexpr int JOIN_CURVES_NO_BCURVE = 3;   // a curve has no B-curve form
inline constexpr int JOIN_CURVES_NOT_JOINED = 4;  // consecutive ends do not meet within the length tolerance

// The header's curves joined end to end (the end of each on the start of the
// next, within the length tolerance) into a new clamped B-curve record,
// *joined (freed with ev0952; null unless the status is JOIN_CURVES_DONE).
// Each piece keeps the length of its parameter range, the first starting at
// the first curve's start. Answers the status.
int join_general_bc(const JOIN_CURVES_HEADER* header, BCURVE_DATA** joined);
