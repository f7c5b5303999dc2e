// Fixed points of closed edges. When the kernel rebuilds a closed edge, the point
// where its parameter range starts may move along it, and a position kept as a
// parameter would slide. Each closed edge (solid edge, entity type 70 subtype 3)
// may carry a record of two reals: r, where its fixed point (the edge's extreme
// point in a direction taken from the feature that made it or from its faces) lay
// as a fraction of the parameter interval when the record was made, and s, how far
// the fixed point has moved since (a fraction in [0, 1)). Parameters with period
// P are shifted between "measured from the fixed point" and "measured from the
// kernel's start" by s·P.
#pragma once

#include "bedrock/om.h"

// Record-type table entry of the fixed-point record.
inline constexpr int FIXPNT_RECORD_ENTRY = 829;

// t + s·P brought into the period; t itself for an edge without record (or 0,
// or not loaded).
double FIXPNT_shift_to_start_point(tag_t edge, double period, double t);
// t - s·P brought into the period; t itself for an edge without record.
double FIXPNT_shift_to_fixed_point(tag_t edge, double period, double t);
// The edge's shift s; false (and s = 0) for an edge without record. A caller that
// shifts many parameters wraps t + s·P itself (FIXPNT__wrap_parameter), as
// FIXPNT_shift_to_start_point does.
bool FIXPNT_ask_shift(tag_t edge, double* shift);
// Whether the tag (the prototype of an occurrence) is a loaded solid edge, the only
// kind of entity that records are made on: for any other tag FIXPNT_ask_shift is
// false now and stays so.
bool FIXPNT_may_carry_record(tag_t edge);
// Brings the edge's shift up to date, making the record when the edge has none.
void FIXPNT_update_parameter_shift(tag_t edge);
// Brings the shift up to date when the edge has a record; makes none.
void FIXPNT_update_no_create(tag_t edge);
// Makes records for the closed edges of the work part that have none.
void FIXPNT_convert_part();
// Re-bases the records of the work part on their edges' current fixed points,
// keeping each shift.
void FIXPNT_adjust_part();

// Internals, exported for their tests.
// t brought into [0, P) with values within the module's parameter tolerance
// (kParameterTolerance) of either end snapped to 0.
double FIXPNT__wrap_parameter(double t, double period);
// The edge's fixed parameter (kernel parameter) and its curve's interval; false
// when the edge is not closed in that sense or has no fixed point (the parameter
// is then t0 where the interval is known).
bool FIXPNT__ask_fixed_parameter(tag_t edge, double* parameter, double interval[2]);
// The direction whose extreme point is the edge's fixed point: from the feature
// records of the edge's label, else from the surfaces of its faces.
bool FIXPNT__find_direction(tag_t edge, int kernelEdge, double direction[3]);
