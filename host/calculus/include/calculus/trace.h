// The marching trace engine and its kernel B-splines.
//
// Trace B-splines are kernel B-curves (tvkernel) with their parameter range,
// made from evaluator curves; they are evaluated in part units (the kernel's
// coordinates times pxsfac.kernel_to_part), as the evaluator library's kernel
// handles are. Their records come from host memory.
//
// The engine follows a one-parameter family of solutions of a caller's
// equations along the first curve of the first curve list (the guide):
//  - the caller makes the start point (parameters on each curve list, two
//    further unknowns, the frame normal the caller carries along) and the
//    engine asks the section call-back to attach its curve there, with the
//    trace's state word 0;
//  - from the start it marches to the guide's end and, separately, to its
//    start, each step a share `step_control` of the guide's range: the next
//    guide parameter is proposed with the other values extrapolated linearly
//    from the last two points, and the evaluator solves the rest with the
//    guide parameter held. Where it fails the secondary evaluator is asked
//    with variant 1 (the guide parameter free, the second list's parameter
//    held) and must move forward; where both fail the step is halved, down
//    to 1/1024 of the full step, after which the trace fails. A step that
//    succeeds lets the next one grow back (doubling) to the full step;
//  - the section call-back is called at every traced point (state word 1);
//    a non-zero answer fails the trace. The last step of each run lands on
//    the guide's end exactly;
//  - the result lists the points in guide order (the backward run reversed,
//    the start, the forward run).
// Every point, the result and the curves attached to points that are still
// attached are freed by BSRF_TraceFree; the curve lists and the user record
// stay the caller's.
#pragma once

#include <cstdint>

#include "calculus/evaluator.h"
#include "calculus/records.h"

// A kernel B-curve and its parameter range.
struct b_spline_struct {
    int32_t tag;
    int32_t periodic;  // the evaluator curve it was made from was closed: parameters wrap
    double start;
    double end;
};

// Curves of one role; the list owns its curves.
struct b_spline_list_struct {
    int32_t count;
    b_spline_struct** curves;
};

// Kernel B-spline of an evaluator curve over its range (exact for B-curves,
// lines and conics), in host memory; null with *status non-zero when it cannot
// be made (1 bad input, 2 no B-curve record, 3 the kernel refused it).
b_spline_struct* BSRF_TraceMakeBsplineFromZWedge(CALC_CURVE_struct_s* curve, int* status);
// Kernel B-spline of a B-curve record (part units), never periodic in the
// kernel; `periodic` marks parameters that wrap. Null when the kernel refuses it.
b_spline_struct* BSRF_TraceMakeBsplineFromBCurve(const BCURVE_DATA* curve, int periodic);
// The B-curve record of a trace B-spline in part units (ev0952), or null.
BCURVE_DATA* BSRF_TraceBsplineCurveData(const b_spline_struct* curve);
// Deletes the kernel curve and frees the record (null accepted).
void BSRF_FreeBspline(b_spline_struct* curve);
// A list that takes over `count` curves (copied pointer array); null for bad input.
b_spline_list_struct* BSRF_TraceMakeBsplineList(int count, b_spline_struct* const* curves);
// Frees a list and its curves (null accepted).
void BSRF_TraceFreeBsplineList(b_spline_list_struct* list);
// Reads the range of the kernel curve again. 0, or 1 when it cannot be read.
int BSRF_TraceBCurveRange(b_spline_struct* curve);
// Point and nderiv (0 to 3) derivatives at t, 3 (nderiv + 1) doubles, part
// units. 0, or 1 when the kernel cannot evaluate it.
int BSRF_TraceEvaluateBsplineCurve(const b_spline_struct* curve, double t, int nderiv, double* values);
// The closest point to `point` on any curve of the list (each searched over its
// whole range): the curve's index, its parameter and the point. 0, or 1.
int BSRF_TraceClosestPointOnCurveSet(const b_spline_list_struct* list, const double point[3], int* index, double* t,
                                     double closest[3]);

// ---- The engine ----------------------------------------------------------------

inline constexpr int BSRF_TRACE_MAX_LISTS = 3;
// Flag of a traced point whose section call-back attached a curve.
inline constexpr int32_t BSRF_TRACE_POINT_HAS_CURVE = 8;

struct BSRF_trace_point_s {
    double params[BSRF_TRACE_MAX_LISTS];  // parameter on the curve of each list
    double unknowns[2];                   // further values the evaluator solves for
    double normal[3];                     // the caller's frame normal carried from point to point
    double points[2][3];                  // first and second point (the caller's)
    double orientation_point[3];
    double direction[3];
    CALC_CURVE_struct_s* curve;  // attached by the section call-back (owned by the point)
    int32_t flags;
};

struct BSRF_trace_s;
// Section call-back: may attach a curve to the point. 0, or non-zero to fail.
using BSRF_trace_section_fn = int (*)(BSRF_trace_s* trace, BSRF_trace_point_s* point);
// Evaluator: solves the point from the proposed values in place. 0, or 1.
using BSRF_trace_eval_fn = int (*)(BSRF_trace_s* trace, BSRF_trace_point_s* point);
using BSRF_trace_eval_variant_fn = int (*)(BSRF_trace_s* trace, BSRF_trace_point_s* point, int variant);

struct BSRF_trace_parms_s {
    int32_t mode;         // 4: march along the guide from the start point (the only mode)
    double step_control;  // step as a share of the guide's range
    double tolerance;     // length tolerance (kernel lengths)
    int32_t max_points;   // a trace that would make more points fails
};

struct BSRF_trace_result_s {
    int32_t guide_count;  // curves in the guide list
    int32_t point_count;
    BSRF_trace_point_s** points;  // in guide order; the points stay the trace's
};

// Zero-initialise before use.
struct BSRF_trace_s {
    BSRF_trace_parms_s parms;
    b_spline_list_struct** lists;
    int32_t list_count;
    BSRF_trace_section_fn section;
    BSRF_trace_eval_fn evaluate;
    BSRF_trace_eval_variant_fn evaluate_variant;
    void* reserved;  // a fourth call-back, not used
    void* user;
    int32_t state;  // 0 while the start point is handled, then 1
    int32_t point_count;
    int32_t point_capacity;
    BSRF_trace_point_s** points;  // every point made, for BSRF_TraceFree
    BSRF_trace_result_s* result;
};

// Mode 4, step control 0.02, tolerance 1e-6 times pxsfac.part_to_kernel, at
// most 100,000 points.
void BSRF_TraceSetDefaultParms(BSRF_trace_s* trace);
// Registers the curve lists (1 to 3; the first holds the guide), the
// call-backs and the user record; parameters not yet set get their defaults.
// 0, or 1 for bad input.
int BSRF_TraceInit(b_spline_list_struct** lists, int list_count, BSRF_trace_section_fn section,
                   BSRF_trace_eval_fn evaluate, BSRF_trace_eval_variant_fn evaluate_variant, void* reserved, void* user,
                   BSRF_trace_s* trace);
// A start point with a parameter per list followed by the two unknowns
// (list_count + 2 values) and the first and second points. Null for bad input.
BSRF_trace_point_s* BSRF_TraceMakePoint(BSRF_trace_s* trace, const double* values, int list_count,
                                        const double first[3], const double second[3]);
// Traces from the start point (see above). 0 with *result, or 1.
int BSRF_TraceFromPoint(BSRF_trace_s* trace, BSRF_trace_point_s* start, void* reserved_a, void* reserved_b,
                        BSRF_trace_result_s** result);
// Frees every point (with the curves still attached), the result and the
// engine's arrays; the trace can then be initialised again.
void BSRF_TraceFree(BSRF_trace_s* trace);
