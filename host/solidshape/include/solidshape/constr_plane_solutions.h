// The alternate solutions of a constraint-manager plane record.
#pragma once

#include "solidshape/constr_plane.h"

// The most solutions a record can have: every constraint of the record has at
// most two choices (its orientation, and the side of a distance), so three
// constraints give at most 64 variants; callers ask for fewer.
inline constexpr int CONSTR_MNGMT_MAX_SOLUTIONS = 64;

// Lists the distinct planes that the record's constraints solve to, at most
// `max` of them, into `solutions` (each the record with its choices set and its
// origin, normal and matrix solved) and their number into `count`. The choices
// are the orientation of each constraint (which of two tangents, angles or
// bisectors) and the side value of each distance constraint; the variants come
// in one fixed order, whatever the record's own choices (all first choices
// first), so that an index names the same plane for every choice the record
// holds. A variant that solves to a plane already listed, or does not solve, is
// left out. Returns 0, or
// CONSTR_ERR_BAD_RECORD for a record of more than three constraints (nothing
// listed).
int CONSTR_MNGMT_plane_ask_constraints_all(const CONSTR_MNGMT_data_t* data, int* count, CONSTR_MNGMT_data_t* solutions,
                                           int max);
