// Bézier pieces of a loaded spline, for callers that bound or draw a curve piece
// by piece: the spline buffer a curve is loaded into (e0909), the rational
// Bézier piece of one knot span (e0921), a piece cut to a sub-interval (em0912)
// or halved (em0924), a stack of pieces (wf258 push, wf268 pop), and the point of
// an evaluator at a normalised parameter (e0900).
//
// A piece is homogeneous like the records: order control points of four doubles
// (x w, y w, z w, w) over its parameter interval of the curve.
#pragma once

#include "calculus/records.h"

struct CALC_CURVE_struct_s;

// The buffer a curve is loaded into: its B-curve record (the exact B-curve form of
// lines, arcs and conics, the record of a B-curve), null when empty. Callers keep
// one buffer and load curve after curve into it.
struct CALC_spline_buffer_s {
    BCURVE_DATA* curve = nullptr;
};

// One Bézier piece: `order` control points and the interval of the curve it covers.
struct CALC_bezier_piece_s {
    int order = 0;
    double interval[2] = {0.0, 0.0};
    double poles[4 * BCEV_MAX_ORDER] = {};
};

// Loads the curve entity into the buffer, freeing what it held: 0, or 1 when the
// tag names no curve the evaluator resolvers know (the buffer is then empty).
int e0909(unsigned int curve, CALC_spline_buffer_s* buffer);
// Frees what the buffer holds; it is empty afterwards.
void CALC_free_spline_buffer(CALC_spline_buffer_s* buffer);

// The Bézier piece of knot span `span` of the loaded curve. Spans are numbered by
// their right knot counted from 1: span order + 1 is the first of the range and
// span pole count + 1 the last, so span s covers knots s - 1 to s (counted from
// 1). `flag` is the caller's word of whether it used the previous piece; it is
// passed along for the caller and not read here. Returns 0 with the piece, 1 for a
// span of no length (a repeated knot: no piece), 2 for a span outside the range or
// an empty buffer.
int e0921(const CALC_spline_buffer_s* buffer, int span, int* flag, CALC_bezier_piece_s* piece);

// The piece cut to [sub[0], sub[1]], a sub-interval of its interval (the ends are
// clamped to it), by two de Casteljau splits. Returns 0, or 1 for an interval
// without length (out unchanged). `out` may be `piece`.
int em0912(const CALC_bezier_piece_s* piece, const double sub[2], CALC_bezier_piece_s* out);
// The two halves of the piece at the middle of its interval.
void em0924(const CALC_bezier_piece_s* piece, CALC_bezier_piece_s* first, CALC_bezier_piece_s* second);

// A stack of pieces in host memory, empty when zeroed.
struct CALC_bezier_stack_s {
    CALC_bezier_piece_s* pieces = nullptr;
    int count = 0;
    int capacity = 0;
};
// Pushes a copy of the piece.
void wf258(CALC_bezier_stack_s* stack, const CALC_bezier_piece_s* piece);
// Pops the last piece pushed into `piece`: 1, or 0 when the stack is empty.
int wf268(CALC_bezier_stack_s* stack, CALC_bezier_piece_s* piece);
// Frees the stack's memory; it is empty afterwards.
void CALC_free_bezier_stack(CALC_bezier_stack_s* stack);

// The point of the curve at normalised parameter u (0 the start of its range, 1
// its end): the status of evcrve (0 success).
int e0900(CALC_CURVE_struct_s* curve, double u, double point[3]);
