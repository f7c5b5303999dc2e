// Styled sweeps: one B-surface from one or two section curves moved along one
// or two guides, steered by an orientation curve, a fixed direction or a
// second curve, optionally scaled by a scale curve. The entry dispatches to the
// skin path (the swept-surface engine, sweep_engine.h), the section sweep path
// or the touch variant, and reparametrises the result to its window. This
// header also gives the section reference frames and the clay orientation of a
// section between two guide points that the paths use.
//
// Conventions fixed here:
//  - A 3x3 frame is nine doubles, rows X, Y, Z; a placement takes local
//    coordinates p to origin + M^T p (ev0940_x).
//  - A straight section's frame: Y is X turned a quarter turn in the plane of
//    its largest and its smallest component (ties go to the lower index): the
//    largest component moves into the smallest one's place, the smallest one,
//    negated, into the largest one's place, the middle place is 0; so X = (x,
//    0, z) with |x| >= |z| gives Y = (0, x, 0) normalised, a horizontal line a
//    horizontal Y. Z = X x Y.
//  - Clay placement: the section's anchor goes onto the first guide point and
//    the section is turned about its normal so that its point at the distance
//    of the two guide points lies on the second one: X runs from the first
//    point to the second whatever `flip` says. `flip` mirrors the section
//    across that line (its local y is negated when it is prepared, so the
//    turning angle changes sign), putting its bulge on the other side. The
//    turning angle of the local point (x, y) is -atan2(y, x), right for either
//    sign of x.
//  - The clay frame about the guide-point line: Z is the path's tangent made
//    perpendicular to X when the engine gives a path; otherwise (a single
//    placement) the completion of BSRF_get_a_mtx from X alone (a horizontal
//    line gets a vertical section plane).
//  - The process-wide fitting version raised by the entry is put back by a
//    scope guard, also when an engine throws.
//  - The window step (em4341) returns a new record: on success the caller owns
//    two surfaces, the one before the window in `out_surface` and the
//    windowed one returned, and frees both (ev4350); they never share a record.
//  - A failure returns null with its status: a piece that a path made before
//    its engine failed is freed, never handed back with the failure.
//  - The skin path's guide parameters are indexed by the packed position of
//    each non-null section record and the packed count; a copy of a curve
//    that fails fails the path (status 2) rather than leave a null curve.
//
// Non-reentrant: the clay tolerance and version are file-level values for the
// length of one call, as the fitting version is.
#pragma once

#include <cstdint>
#include <vector>

#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "calculus/trace.h"

// One section string of a styled sweep.
struct STYSWEEP_section_t {
    int32_t continuity;    // per-section code used with section_interpolation 2
    double own_param_1;    // parameter on this curve where it crosses the first guide
    double guide_param_1;  // parameter on the first guide where this curve crosses it
    double guide_param_2;  // the same on the second guide
    double own_param_2;    // parameter on this curve where it crosses the second guide
    CALC_CURVE_struct_s* curve;
};

// Optional record whose flag turns fit code 11 into 10 (version 40 or more).
struct STYSWEEP_extra_t {
    int32_t flag;
};

// Input of a styled sweep, owned and filled by the caller; the sweep reads it
// and never frees it or its curves.
struct STYSWEEP_data_t {
    int32_t sweep_mode;          // 1 one guide; 2 a guide and a steering curve; 3 two guides
    int32_t sweep_sub_mode;      // touch variant (mode 1, version >= 50) or orientation kind of the skin path
    int32_t orientation_source;  // skin path: 0 frame or vector, 1 the guide, 2 a straight line
    int32_t vector_kind;         // skin path: 1 with use_vector selects the fixed vector
    int32_t scale_option;        // mode 3: 0 two-guide scaling on, 1 off
    int32_t role_option;         // 0 plain; 1 clay and method offset; 2 guides and sections swapped
    int32_t section_count;
    STYSWEEP_section_t** sections;  // null entries are skipped
    CALC_CURVE_struct_s* guide1;
    CALC_CURVE_struct_s* guide2;
    CALC_CURVE_struct_s* orientation_curve;
    CALC_CURVE_struct_s* scale_curve;
    int32_t orientation_type;  // section sweep and touch variant: 0 default, 2 fixed vector, 3 curve
    int32_t use_vector;
    double orientation_vector[3];
    int32_t fit_code;
    int32_t section_interpolation;
    double distance_tolerance;
    double angle_tolerance;  // degrees
    double u_min, u_max, v_min, v_max;
    int32_t version;
    STYSWEEP_extra_t* extra;
};

// The styled sweep. *out_surface and *status are cleared first; on success
// *out_surface holds the surface before the window step and the result is a
// new record, that surface reparametrised to the window; the caller frees
// both with ev4350. On failure the result is null with a non-zero status and
// *out_surface stays null. Statuses: those of the paths (section sweep 1 no
// section, 2 no guide, 3 a degenerate guide part, and its engines'; skin path
// 1 a second curve in a mode other than 2 and 3 or a zero orientation vector,
// 2 a curve that cannot be copied, and the engine's; touch variant 670961), and
// 5 when the window cannot be applied.
BSURF_DATA* STYSWEEP_create_bsrf(STYSWEEP_data_t* data, BSURF_DATA** out_surface, int* status);

// ---- Paths -------------------------------------------------------------------

struct SKIN_WORK;

// The skin path's work record filled from the input (status 0), or null with
// the status; the orientation is chosen last (STYSWEEP__set_skin_orientation).
void STYSWEEP__init_skin_work(const STYSWEEP_data_t* data, SKIN_WORK** work, int* status);
void STYSWEEP__set_skin_orientation(const STYSWEEP_data_t* data, SKIN_WORK* work, int* status);

// The section sweep path (versions below 50, and one guide without the touch
// sub-mode). Caller frees the result with ev4350; a piece that the sweep
// engine makes with a non-zero status is the result, with that status.
BSURF_DATA* STYSWEEP__create_section_sweep(const STYSWEEP_data_t* data, int* status);

// Moves the interior C0 breaks of the second section onto the first's where
// they differ by less than 0.001: *aligned receives a new curve (the second
// section cut at its breaks and joined on the moved ones, on [0, 1]), or
// stays null when nothing moved. The caller's curves are not changed. 0, or 1
// when the breaks would no longer rise by more than 0.001 or a cut fails.
int STYSWEEP__align_section_breaks(CALC_CURVE_struct_s* first, CALC_CURVE_struct_s* second,
                                   CALC_CURVE_struct_s** aligned);

// The touch variant: one section along one guide, touching the touch curve
// (guide2). The guide, the touch curve, the orientation curve and the section
// become kernel B-splines; the touch curve is extended at both ends and the
// section at its end (so that the contact may run past their ends without
// failing the trace). The section is found on the guide and on the touch curve
// and put in the frame (N, B = T x N, T) of its guide contact (T the
// orientation: guide tangent, fixed vector or orientation curve tangent; N
// towards the touch contact); the trace engine (calculus/trace.h) carries it
// along the guide in steps of 1/50 of the guide's range both ways from the
// contact, solving the touch equations at every step, and the section call-back
// turns it about T through the guide point onto the touch curve. Points whose
// touch parameter lies outside the touch curve's range before its extension
// (+-1e-6) make no section; each section keeps the part of the placed section
// that was its range before extension. The sections are lofted (degree 3, or
// count - 1 below four sections). 670961 with a null result for every
// failure (an orientation_type other than 0, 2 and 3 included); every kernel
// curve, list, evaluator curve and the user record are freed on every exit.
BSURF_DATA* STYSWEEP_ClaySweeper(const STYSWEEP_data_t* data, int* status);

// Parameters of the touch variant (a local record of the entry).
struct STYSWEEP_clay_params_t {
    int32_t guide_count;  // 1
    int32_t touch_count;  // 1
    int32_t aux_count;    // 1
    int32_t aux_reserved;
    int32_t has_orientation_curve;
    int32_t trace_mode;  // 3
    int32_t trace_reserved;
    int32_t indices[2];  // -1, -1
    void* reserved[6];
    int32_t orientation_kind;  // 0 guide tangent, 2 fixed vector, 4 orientation curve
    int32_t orientation_option;
    double touch_tolerance;  // 1e-6
    double step_tolerance;   // 1e-6
    double fixed_vector[3];
    unsigned char flag;
    double reserved_values[2];
    double scale;  // 1.0
    b_spline_list_struct* guide_list;
    b_spline_list_struct* touch_list;
    void* reserved_lists[2];
    b_spline_list_struct* orientation_list;  // null without an orientation curve
    b_spline_struct* section;                // extended; the user record takes it over
    void* spare;
    double touch_start, touch_end;      // the touch curve's range before its extension
    double section_start, section_end;  // the section's range before its extension
};

// Checks the input, fills the parameters and makes the kernel B-splines (the
// orientation curve's whenever one is given; only kind 4 traces along it). 0,
// 1 for bad input (no guide, touch curve or single section curve, orientation
// type 3 without a curve, an orientation type other than 0, 2 and 3: refused
// before any conversion), or the converter's status (everything made so far
// freed).
int STYSWEEP__init_clay_sweeper(STYSWEEP_clay_params_t* params, const STYSWEEP_data_t* data);
// Frees the lists and the section the parameters still hold.
void STYSWEEP__free_clay_params(STYSWEEP_clay_params_t* params);

// What the start call-back hands to the trace: the user record, the curve
// lists (guide, touch, orientation), the start values (a parameter per list,
// then lambda and the section parameter) and the guide and touch contacts.
struct STYSWEEP_clay_start_t {
    void* user;
    b_spline_list_struct* lists[BSRF_TRACE_MAX_LISTS];
    int32_t list_count;
    double values[BSRF_TRACE_MAX_LISTS + 2];
    double normal[3];
    double first[3];
    double second[3];
};
using STYSWEEP_clay_start_fn = int (*)(STYSWEEP_clay_params_t* params, BSRF_trace_s* trace,
                                       STYSWEEP_clay_start_t* start);

// Finds the first contacts and builds the user record. 0; 1 degenerate geometry
// (short tangents or chords, vectors that cannot be normalised); -10 no contact
// with the guide or the touch curve, or no point on the orientation curve.
int STYSWEEP__clay_trace_start(STYSWEEP_clay_params_t* params, BSRF_trace_s* trace, STYSWEEP_clay_start_t* start);
// Default parameters of the trace (mode 4, step 0.02) and the user record;
// null when the parameters' trace mode is not 3. Takes the section over.
void* STYSWEEP__clay_trace_setup(STYSWEEP_clay_params_t* params, BSRF_trace_s* trace);
// Frees a user record with the curves it owns (null accepted).
void STYSWEEP__clay_trace_free_user(void* user);
// Starts, traces and lofts; 0 with *result, or 1 (status: the start
// call-back's or the trace's).
int STYSWEEP__trace_clay_sweep(STYSWEEP_clay_params_t* params, STYSWEEP_clay_start_fn start,
                               BSRF_trace_section_fn section, BSRF_trace_eval_fn evaluate,
                               BSRF_trace_eval_variant_fn secondary, BSURF_DATA** result, int* status);

// Call-backs of the trace. The section call-back turns the frame about T onto
// the touch curve (from the second point on) and attaches the section.
int STYSWEEP__clay_trace_section(BSRF_trace_s* trace, BSRF_trace_point_s* point);
// Evaluators: with the guide parameter held (variant 0) or the touch parameter
// held (variant 1), solve lambda, the section parameter and the free
// parameter so that the touch point C and the placed section's point S lie at
// the height lambda along T over the guide point G and at one distance from
// the axis: |Q - C| = |Q - S|, T.(Q - C) = 0, T.(Q - S) = 0 with Q = G + lambda T,
// each within the touch tolerance as a length, or Newton corrections all at
// most 1e-10; at most 10 Newton steps. 0, or 1. The oriented ones take T from
// the orientation curve; their secondary entry sends 0 and 2 to the first and
// 1 to the second, and answers 1 (no solve) for any other value.
int STYSWEEP__clay_trace_eval(BSRF_trace_s* trace, BSRF_trace_point_s* point);
int STYSWEEP__clay_trace_eval_variant(BSRF_trace_s* trace, BSRF_trace_point_s* point, int variant);
int STYSWEEP__clay_trace_eval_oriented(BSRF_trace_s* trace, BSRF_trace_point_s* point);
int STYSWEEP__clay_trace_eval_oriented_second(BSRF_trace_s* trace, BSRF_trace_point_s* point);
int STYSWEEP__clay_trace_eval_oriented_variant(BSRF_trace_s* trace, BSRF_trace_point_s* point, int variant);

// ---- Contact search of the touch variant --------------------------------------

// Sample parameters of a curve: each knot span in n - 1 equal steps,
// n = 2 degree + 1 (at least 4).
std::vector<double> STYSWEEP__sample_params(const b_spline_struct* curve);
// Start parameters of the closest approach of two curves: the closest pair of
// segments of their sampled polylines. Parallel segments are measured by their
// end points rather than skipped.
void STYSWEEP__initial_contact(const b_spline_struct* a, const b_spline_struct* b, double* s, double* t);
// Refines the closest approach from (s, t): Newton on A'.(A - B) = 0,
// B'.(A - B) = 0 inside both ranges; a singular Jacobian (curves that touch
// tangentially), a stall on a range end or no convergence falls back to a
// penalised simplex search of |A - B|; a result is kept only when closer.
// 0 refined (or already within 1e-10), 1 failure (start outside a range).
int STYSWEEP__refine_contact(const b_spline_struct* a, const b_spline_struct* b, double* s, double* t,
                             double point_a[3], double point_b[3], double* distance, int max_iterations);
// Closest-approach problem of the Newton solver: one variable (the foot of
// `point` on curves[0]) or two (curves[0] against curves[1]). With `fractions`
// the variables are fractions of the curves' ranges (the rescaled solve), else
// the curves' own parameters.
struct STYSWEEP_newton_problem_t {
    int n;
    const b_spline_struct* curves[2];
    double point[3];
    bool fractions;
};

// Safeguarded Newton on the closest-approach equations (F = A'.(A - B),
// B'.(A - B), or B'.(B - P) for one variable) with a backtracking line search
// on the merit value (the largest squared chord component along a tangent):
// steps at most 0.15 of the smallest range, the new point accepted when the
// merit falls by 0.1 lambda of itself, quadratic then cubic backtracking
// between a tenth and a half of the last lambda. 0 converged (merit below the
// squared length tolerance, or parameters moving less than 0.1 tol_x of their
// size), 1 failure, 2 stuck on a range end (the variable snapped onto it), 3
// no convergence (a singular Jacobian included: the caller's fallback goes
// on).
int STYSWEEP__newton(double* x, const STYSWEEP_newton_problem_t& problem, int max_iterations, double tol_x);
// The same with two curves whose range lengths differ by more than a factor
// of 100 solved in fractions of their ranges (the curves are not changed);
// mode 1 one variable (the foot of `point` on a), 2 two variables; any other
// mode 1.
int STYSWEEP__newton_rescaled(int mode, double* x, const b_spline_struct* a, const b_spline_struct* b,
                              const double point[3], int max_iterations, double tol_x);
// Keeps a parameter in the curve's range (wrapping a closed curve's when
// allowed).
void STYSWEEP__clamp_param(const b_spline_struct* curve, double* parameter, int allow_wrap);
// The section placed by p -> to + d.x N + d.y B + d.z T, d = p - from,
// B = unit(T x N): a new kernel B-spline (BSRF_FreeBspline), or null when
// the frame cannot be made.
b_spline_struct* STYSWEEP__place_section(const b_spline_struct* section, const double T[3], const double N[3],
                                         const double from[3], const double to[3]);

// ---- Section reference frames and clay orientation ---------------------------

// Classifies a curve (kind 1 straight, 2 planar, 3 spatial) and gives its
// reference frame; horizontal 1 when the curve lies in (or, straight, along) a
// horizontal plane. use_chord_frame non-zero gives the section frame instead.
// status 1: no significant extent (or a frame that cannot be completed);
// 7 a section frame that cannot be made.
void STYSWEEP__get_cv_ref(CALC_CURVE_struct_s* curve, int use_chord_frame, int* kind, int* horizontal, double frame[9],
                          int* status);

// Frame of a section over its normalised parameters 0 and 1: X along the chord,
// Z the normal of the plane of the chord and an end tangent. 0 or 7.
int STYSWEEP__section_frame(CALC_CURVE_struct_s* curve, double frame[9]);

// A section prepared for placement: the curve in local coordinates and its
// radius samples (distance of the local point from the local z axis) from the
// anchor parameter to the end.
struct STYSWEEP_section_info_t {
    CALC_CURVE_struct_s* curve;  // owned (evcrvf)
    int32_t sample_count;        // always 10
    double first_radius;
    double max_radius;
    double anchor_param;
    double end_param;
    double sample_params[10];
    double sample_radii[10];
};

// One or two prepared sections; the blend curve holds the second section's
// B-curve, overwritten by blended poles.
struct STYSWEEP_section_set_t {
    int32_t count;
    int32_t flip;
    BCURVE_DATA* blend_curve;
    STYSWEEP_section_info_t* first;
    STYSWEEP_section_info_t* second;
};

// anchor_mode 0: the section is already local; 1: the origin is its point at
// the anchor; 2: that point moved by 1.0 along the unit derivative x Z.
STYSWEEP_section_info_t* STYSWEEP__prepare_section(CALC_CURVE_struct_s* curve, int flip, int anchor_mode,
                                                   double anchor_param, int* status);
void STYSWEEP__free_section_info(STYSWEEP_section_info_t* info);
STYSWEEP_section_set_t* STYSWEEP__prepare_section_set(CALC_CURVE_struct_s* first, double first_anchor,
                                                      CALC_CURVE_struct_s* second, double second_anchor, int flip,
                                                      int anchor_mode, int* status);
void STYSWEEP__free_section_set(STYSWEEP_section_set_t* set);

// Angle (radians) that turns the blended section for s about its local z axis
// so that its point at distance `target` from the anchor lies on the local +x
// axis; *point receives that point before turning (x, y). 0, or the statuses
// 2 (target below the first radius), 3 (no parameter), -1 (the end tangent
// misses the circle).
int STYSWEEP__section_angle_at(double s, STYSWEEP_section_set_t* set, double target, double* angle, double point[2]);

// Clay placement call-back (sweep_engine.h's signature); context is the
// section set. points: the first and the second guide point.
void STYSWEEP__clay_section_callback(void* context, double s, const double* path, const double* reserved,
                                     int point_count, const double* points, BCURVE_DATA** result, int* status);

// One section placed between two guide points (six doubles). A new record
// (ev0952) or null with the status.
BCURVE_DATA* STYSWEEP_clay_orient_cv_sec(CALC_CURVE_struct_s* section, double anchor_param, int flip, int anchor_mode,
                                         double* reserved_a, double* reserved_b, double* guide_points,
                                         double* tolerance, int* status);

// Options of the clay sweep between two sections.
struct STYSWEEP_clay_options_t {
    int32_t version;
    int32_t fit_code;
    int32_t flip;
    int32_t anchor_mode;
};

// Clay sweep: curves are guide 1, guide 2, section 1, section 2 (section 2 may
// be null); values: distance tolerance, angle tolerance, the two anchor
// parameters. The path (null: guide 1 over its range) carries the stations.
BSURF_DATA* STYSWEEP__clay_sweep_two_sections(CALC_CURVE_struct_s* curves[4], CALC_CURVE_struct_s* path,
                                              const STYSWEEP_clay_options_t* options, const double values[4],
                                              int* status);
