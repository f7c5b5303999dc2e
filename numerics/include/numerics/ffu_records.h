// Operations over the B-curve and B-surface records of the evaluator library:
// empty records and copies, the evaluator surface header, the evaluation cache,
// knot insertion into curves and surfaces, common knot vectors of several
// surfaces, exchange of u and v, and moving the start of a closed curve.
//
// Every array inside a record is evaluator memory (evallo/evfree "ev"). Records
// returned here belong to the caller (ev0952 / ev4350). Operations that take a
// record through a pointer to a pointer free the old record and store the new
// one; no other pointer to the old record may be kept. Nothing here raises.
#pragma once

#include "calculus/evaluator.h"
#include "calculus/records.h"

// Deep copies; whatever the record constructor returns (null when refused).
BCURVE_DATA* FFU_copy_a_BCURVE_DATA(const BCURVE_DATA* curve);
BSURF_DATA* FFU_copy_a_BSURF_DATA(const BSURF_DATA* surface);

// Records of the given shape with every weight 1 and every other value 0, to be
// filled by the caller; null when the shape is refused.
BCURVE_DATA* FFU_create_empty_BCURVE_DATA(int order, int pole_count, int closure);
BSURF_DATA* FFU_create_empty_BSURF_DATA(int order_u, int order_v, int poles_u, int poles_v, int closure_u,
                                        int closure_v);

// Fills an evaluator surface header over the record (type 43, unit ranges).
void FFU_BSURF_DATA_to_SURF(BSURF_DATA* surface, SURF* surf);

// Clears the record's evaluation cache (null accepted).
void FFU_init_bsrf_for_evaluation(BSURF_DATA* surface);

// Inserts `value` `times` times (at least once); the record is replaced.
void FFU_insert_a_knot_to_BCURVE(BCURVE_DATA** curve, double value, int times);

// `count` times, inserts one knot at the middle of the widest span (the later
// one on ties); the record is replaced at each insertion.
void FFU_insert_span_ctr_knots_to_BCURVE(BCURVE_DATA** curve, int count);

// The same in place on a surface, in u (direction non-zero) or v. 0, or the first
// non-zero insertion status (knots inserted before it stay); 2 for a null record.
int FFU_insert_span_ctr_knots_to_BSURF(BSURF_DATA* surface, int direction, int count);

// Gives n surfaces of one order in the chosen direction (true u, false v) the
// union of their knot vectors in that direction. 0; 2 for unequal orders or a
// failed extraction (nothing changed); or the first non-zero insertion status.
int FFU_make_BSURFs_compatible(int n, BSURF_DATA** surfaces, bool direction_u);

// New surface with u and v exchanged in *output: 0, or 2 (output untouched).
int FFU_swap_uv_of_bsurf(const BSURF_DATA* input, BSURF_DATA** output);

// Replaces the record by its transpose; it stays as it was when the new record
// cannot be made.
void FFU_FLIP_BSURF_DATA(BSURF_DATA** surface);

// Moves the start of a closed curve on [0, 1] to parameter t (0.01 <= t <= 0.99,
// else nothing happens and 0 is returned). 1 when the pieces cannot be joined
// (curve untouched); 0 with the new evaluator curve stored. With free_old the
// old evaluator curve is freed, else it stays the caller's.
int FFU_reparameterize_closed_curve(CALC_CURVE_struct_s** curve, double t, bool free_old);
