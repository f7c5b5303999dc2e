// Curve evaluators: one handle type (CALC_CURVE_struct_s) over lines, arcs,
// ellipses, parabolas, hyperbolas, B-curves, kernel curves and callback curves,
// with position and derivatives, parameter range, closest points, arc length and
// its inverse, transformed copies, reversal, portions and conversion to B-curves.
//
// Vectors are three doubles. Evaluation output is the position followed by each
// derivative asked for. Handles and their records are evaluator memory (evallo,
// owner "ev"); evcrvf frees a handle with its record.
#pragma once

#include <cstdint>

#include "calculus/records.h"
#include "numera/curve_pts.h"

// Handle type codes.
inline constexpr int32_t CALC_CURVE_LINE = 3;
inline constexpr int32_t CALC_CURVE_ARC = 5;
inline constexpr int32_t CALC_CURVE_CONIC = 6;
inline constexpr int32_t CALC_CURVE_BCURVE = 9;
inline constexpr int32_t CALC_CURVE_KERNEL = 10;
inline constexpr int32_t CALC_CURVE_CALLBACK = 11;

// Private to the evaluators: the polynomial of the cubic span a B-curve handle
// evaluated last, kept for the next evaluation on the same span (all zero:
// none). Its copies of the span's knots and poles tell whether the record
// still holds them.
struct CALC_CURVE_cubic_span_s {
    const double* knots;  // the record's arrays it was made from
    const double* poles;
    int32_t span;
    int32_t pole_count;  // the record's, with which the ends of its domain were read
    int32_t flags;       // 1 first span of the domain, 2 last span, 4 every weight 1
    double window[8];    // knots span - 3 .. span + 4
    double copy[16];     // poles span - 3 .. span
    double lo, hi, mid, inv_half;
    double coef[4][4];  // homogeneous Taylor coefficients in x = (t - mid) * inv_half
};

// The evaluator handle. The first five fields are public: callers that build a
// handle themselves (kernel and callback curves) allocate it zeroed with evallo
// and fill them. The rest is private and valid when zero.
struct CALC_CURVE_struct_s {
    void* data;       // kind-specific record
    int32_t type;     // one of the type codes above
    double start;     // first parameter
    double span;      // length of the parameter interval
    int32_t closure;  // 1 closed (periodic): parameters wrap around the range
    // private
    int32_t has_xform;              // kernel and callback curves: xform applies after evaluation
    double xform[12];               // 3x3 linear part row by row, then the translation
    int32_t reversed;               // kernel curves: the handle runs against the kernel curve
    CALC_CURVE_cubic_span_s cubic;  // B-curves of order 4
};

// Line record: position start + t * direction for t in [0, 1].
struct EVC_line_s {
    double start[3];
    double direction[3];  // end minus start
};

// Line data as EVC_ask_line_data gives it.
struct EVC_line_data_s {
    double length;
    double start[3];
    double end[3];
    double direction[3];  // unit
};

// Arc record: centre + radius (cos t X + sin t Y), t in [limits[0], limits[1]]
// (radians). X and Y are orthonormal unless a transform made them otherwise.
struct EVC_arc_s {
    int32_t full;  // 1 when the arc is a whole circle
    double limits[2];
    double radius;
    double centre[3];
    double x_axis[3];
    double y_axis[3];
};

// Conic kinds of EVC_conic_s.
inline constexpr int32_t EVC_CONIC_ELLIPSE = 2;
inline constexpr int32_t EVC_CONIC_PARABOLA = 3;
inline constexpr int32_t EVC_CONIC_HYPERBOLA = 4;

// Conic record, parameter t in [limits[0], limits[1]]:
//   ellipse   centre + k1 cos t X + k2 sin t Y (k1 >= k2 semi-axes; t an angle)
//   parabola  vertex + t^2 / (4 k1) X + t Y    (k1 the focal length; k2 unused)
//   hyperbola centre + k1 cosh t X + k2 sinh t Y
struct EVC_conic_s {
    int32_t full;  // 1 for a whole ellipse
    int32_t kind;
    double limits[2];
    double k1;
    double k2;
    double centre[3];  // the vertex of a parabola
    double x_axis[3];
    double y_axis[3];
};

// Kernel-curve record (type 10): the kernel tag and its interval.
struct TV_CV_DATA {
    int32_t tag;
    double first;
    double last;
    int32_t periodic;
};

// Callback of a callback curve: called as (data, interval {t, t}, count 1,
// derivative count k, out position (3 doubles), out derivatives (3k doubles),
// out status); a non-zero status is a failed evaluation.
using CALC_CURVE_callback_t = void (*)(void* data, double* interval, int count, int nderiv, double* points,
                                       double* derivatives, int* status);

// Callback-curve record (type 11).
struct PROC_CV_DATA {
    void* data;
    CALC_CURVE_callback_t callback;
    double first;
    double last;
    unsigned char closed;
};

// Kernel curves (type 10) are evaluated by the kernel (TK_CURVE_eval) at the
// kernel parameter; positions and derivatives come back in part units (the
// kernel-to-part factor of pxsfac).
// New handle over a kernel curve's whole interval, closed when the kernel
// reports it periodic; null for a tag that is no kernel curve.
CALC_CURVE_struct_s* EVC_create_kernel_curve(int curve);
// New handle over the curve of a kernel edge, on the edge's interval and in the
// edge's direction; null for a tag that is no edge with a curve.
CALC_CURVE_struct_s* EVC_create_edge_curve(int edge);

// Line handle from `start` along `vector` times `scale` (scale > 0); null for a
// zero or non-finite vector.
CALC_CURVE_struct_s* kfp_c03(const double start[3], const double vector[3], double scale);
// Handle over a kernel curve (as EVC_create_kernel_curve): the kernel evaluates
// it exactly, so the options and the fit tolerance ask for nothing more.
CALC_CURVE_struct_s* kfp_crv(int curve, int option1, int option2, double tolerance);
// Handle over the curve of a fin's edge, in the edge's direction, into *curve;
// *sense receives 1 when the fin runs along the edge and -1 when against it.
// 0 success, 1 no fin, no edge or no curve (*curve null). The tolerance is not
// needed: the edge's curve is evaluated exactly.
int kfp_tv_edge_ev(int fin, double tolerance, int* sense, CALC_CURVE_struct_s** curve);

// The 13 conic values (the conic record's layout, limits as angles) of an
// elliptical kernel edge over `range`, a parameter interval of its ellipse:
// limits, centre z, start x y, end x y, centre x y, radii R1 R2, and the sine
// and cosine of the rotation (0 and 1). Coordinates are relative to the
// ellipse's own frame, whose rows X (major axis), Y = Z x X and Z (normal) go to
// `axes` when given; lengths in part units. 0 success; 1 for an edge without an
// elliptical curve or a range that is not finite (values zeroed).
int kfp_ftn_ellipse(int edge, const double range[2], double values[13], double axes[9]);

// Curve kinds of EVC_ask_curve_type.
inline constexpr int EVC_point = 1;
inline constexpr int EVC_line = 2;
inline constexpr int EVC_arc = 3;
inline constexpr int EVC_ellipse = 4;
inline constexpr int EVC_parabola = 5;
inline constexpr int EVC_hyperbola = 6;
inline constexpr int EVC_kernel = 7;
inline constexpr int EVC_bcurve = 8;
inline constexpr int EVC_callback = 9;

// --- Records and handles ---------------------------------------------------

// Line record through two points (null when they are not finite).
EVC_line_s* ev03p0(const double start[3], const double end[3]);
// Arc record over angles [a0, a1] (radians, a0 < a1, a1 - a0 <= 2 pi); null for bad input,
// axes that are not unit and perpendicular (within 1e-9) included.
EVC_arc_s* ev05p0(double a0, double a1, const double centre[3], double radius, const double x_axis[3],
                  const double y_axis[3]);
// Conic record of a kind; `frame` holds the X, Y and Z axes as rows (Z unused).
// Null for bad input (k1 or k2 not positive where needed, k2 > k1 for an ellipse,
// X and Y rows not unit and perpendicular within 1e-9).
EVC_conic_s* ev06p0(int kind, const double limits[2], const double centre[3], double k1, double k2,
                    const double frame[9]);

// Conic record of the host's 13-value conic array (values 1-2 the limits, 3 the
// centre z, 4-7 the end points (not read), 8-9 the centre x, y, 10-11 the sizes
// k1, k2, 12-13 the sine and cosine of the in-plane rotation r), placed by
// `matrix` (rows X, Y, Z; null for the identity): the conic's own axes are
// cos r X + sin r Y and -sin r X + cos r Y, its centre M^T (c.x, c.y, c.z). The
// limits are those the host hands to its callers: an ellipse's angles, a
// parabola's and a hyperbola's own y coordinates (the record's parameter, t,
// of a hyperbola is asinh(y / k2)); they are ordered low first. Null where
// ev06p0 refuses the data (a zero or reversed size, an ellipse whose k2 exceeds
// k1, equal limits) or the kind is no conic kind.
EVC_conic_s* ev06p0_load(int kind, const double values[13], const double matrix[9]);
// The point of a conic record at a parameter given as ev06p0_load takes its
// limits (a hyperbola's own y). 0 success, 1 bad input (null, not finite).
int ev0600(const EVC_conic_s* conic, double parameter, double point[3]);

// Handles that take over a record. Null for a null record.
CALC_CURVE_struct_s* ev03p1(EVC_line_s* line);
CALC_CURVE_struct_s* ev05p1(EVC_arc_s* arc);
CALC_CURVE_struct_s* ev06p1(EVC_conic_s* conic);
// Handle over the B-curve record itself (not a copy); null for an invalid record.
CALC_CURVE_struct_s* ev09p1(BCURVE_DATA* curve);

// Frees a handle with its record (null accepted).
void evcrvf(CALC_CURVE_struct_s* curve);
void EVC_free(CALC_CURVE_struct_s* curve);
// Frees a handle and leaves its record to the caller.
void ev0951(CALC_CURVE_struct_s* curve);

// Owns a handle for a scope and frees it (evcrvf) at the end of the scope.
struct EVC_scoped_curve {
    CALC_CURVE_struct_s* curve;
    explicit EVC_scoped_curve(CALC_CURVE_struct_s* owned) : curve(owned) {}
    ~EVC_scoped_curve() { evcrvf(curve); }
    EVC_scoped_curve(const EVC_scoped_curve&) = delete;
    EVC_scoped_curve& operator=(const EVC_scoped_curve&) = delete;
};

// Deep copy; null for a null or unknown handle.
CALC_CURVE_struct_s* ev_copy_curve(const CALC_CURVE_struct_s* curve);

// Copy carried by p' = M p + t (M row by row). Null for bad input.
CALC_CURVE_struct_s* evcrvx(const CALC_CURVE_struct_s* curve, const double matrix[9], const double translation[3]);

// --- Queries ---------------------------------------------------------------

// Position and nderiv derivatives (0 to 3) at t into 3 (nderiv + 1) doubles.
// Any finite t is accepted: closed curves wrap, lines, conics and B-curves
// continue naturally beyond their range. 0 success, 1 bad argument (null, t not
// finite, nderiv out of 0..3), 2 the curve cannot be evaluated.
int evcrve(CALC_CURVE_struct_s* curve, int nderiv, double t, double* out);
int EVC_evaluate(CALC_CURVE_struct_s* curve, int nderiv, double t, double* out);

// Parameter range: start and start + span.
void evcrvp(const CALC_CURVE_struct_s* curve, double range[2]);
void EVC_ask_curve_limits(const CALC_CURVE_struct_s* curve, double range[2]);
// (t - start) / span.
double EVC_normalize_parameter(const CALC_CURVE_struct_s* curve, double t);

// Curve kind (EVC_line ...), 0 for a null or unknown handle.
int EVC_ask_curve_type(const CALC_CURVE_struct_s* curve);
// Record data of a kind; 0 success, 1 the handle is of another kind.
int EVC_ask_line_data(const CALC_CURVE_struct_s* curve, EVC_line_data_s* data);
int EVC_ask_arc_data(const CALC_CURVE_struct_s* curve, EVC_arc_s* data);
int EVC_ask_ellipse_data(const CALC_CURVE_struct_s* curve, EVC_conic_s* data);
int EVC_ask_parabola_data(const CALC_CURVE_struct_s* curve, EVC_conic_s* data);
int EVC_ask_hyperbola_data(const CALC_CURVE_struct_s* curve, EVC_conic_s* data);
// The B-curve record of a B-curve handle, else null.
BCURVE_DATA* EVC_ask_bcurve_data(const CALC_CURVE_struct_s* curve);

// Default tolerance of EVC_is_equivalent: record values (range, transform,
// centres, axes, poles) that differ by at most this are one value, as a copy
// or a round trip through stored matrices leaves them.
inline constexpr double EVC_EQUIVALENT_TOLERANCE = 1e-9;
// True when both handles describe the same curve over the same range within
// `tolerance` (same kind, data compared value by value).
bool EVC_is_equivalent(const CALC_CURVE_struct_s* a, const CALC_CURVE_struct_s* b,
                       double tolerance = EVC_EQUIVALENT_TOLERANCE);

// 1 when the unit tangents on both sides of t agree within 1e-9 (smooth points
// and non-B-curves always), 0 otherwise.
int ev_crv_is_g1_continous(CALC_CURVE_struct_s* curve, double t);

// --- Closest points -------------------------------------------------------

// Closest point of the curve to `point`. guess_method 0 searches the whole range
// (globally: for B-curves the nearest point within 1e-10 of the distance);
// 1 starts from `guess` and falls back to the whole search when that start does
// not converge. extension 1 lets an open curve continue beyond its ends (lines,
// B-curves by their end polynomials, conics along their carrier).
// Statuses: 1 perpendicular foot inside the range (the point on the curve
// included), 2 no foot: the nearest end, 3 foot on the extension,
// EVC_CLOSEST_CORNER (4) no foot: a corner inside the range (an interior knot of
// full multiplicity where the tangent turns, perpendicular to neither side),
// -1 failure (bad input). *t and closest are written on statuses 1 to 4 only.
inline constexpr int EVC_CLOSEST_CORNER = 4;
// Whether a closest-point status found a point of the curve's own range: a
// foot, the nearest end or a corner (a foot on the extension is none).
inline constexpr bool EVC_closest_on_range(int status) {
    return status == 1 || status == 2 || status == EVC_CLOSEST_CORNER;
}
int em015c(const double point[3], CALC_CURVE_struct_s* curve, int guess_method, double guess, int extension, double* t,
           double closest[3]);
int em015a(const double point[3], CALC_CURVE_struct_s* curve, int guess_method, double guess, int extension, double* t,
           double closest[3]);
// Whole-range search without extension: 0 found (a foot, an end or a corner),
// 1 failure.
int EVC_ask_closest_point(CALC_CURVE_struct_s* curve, const double point[3], double* t, double closest[3]);
// algorithm 1: start from the middle of the range, then the whole search.
int EVC_ask_closest_point(CALC_CURVE_struct_s* curve, const double point[3], int algorithm, double* t,
                          double closest[3]);

// --- Lengths ---------------------------------------------------------------

// Arc length over range[0] .. range[1] (either order; a reversed range gives the
// same length). tolerance 0 asks for the default relative accuracy 1e-10.
// Returns -1 for bad input.
double ev_crv_length(CALC_CURVE_struct_s* curve, const double range[2], double tolerance);

// Parameter at arc length s from t0 (s may be negative: backwards). 0 success,
// 1 bad input, 2 the length passes the end of the range (t is then the end).
int ev_cv_par_by_arcl(CALC_CURVE_struct_s* curve, double t0, double s, double* t);

// Arc-length table of a curve for repeated inversion. ev_fill_arclrepar
// allocates `params` and `lengths` (count entries each, cumulative lengths from
// the range start) with SM_alloc; the caller frees both with SM_free.
struct ArclRepar {
    CALC_CURVE_struct_s* curve;
    int options;  // not used; kept for callers that set it
    int count;
    double* params;
    double* lengths;
};
int ev_fill_arclrepar(ArclRepar* repar);
// Parameter at arc length s measured from parameter t0; statuses as ev_cv_par_by_arcl.
int ev_cv_par_by_arcl2(const ArclRepar* repar, double t0, double s, double* t);

// --- Editing ---------------------------------------------------------------

// Reversed copy into *out; 0 success, 1 bad input. Lines and B-curves keep their
// range (the copy at t is the curve at start + end - t); arcs and conics run over
// [-end, -start] (the copy at t is the curve at -t).
int ev_rev_dir(const CALC_CURVE_struct_s* curve, CALC_CURVE_struct_s** out);
// Portion over [t0, t1] (t0 < t1, inside the range for B-curves) as a new handle; null on failure.
CALC_CURVE_struct_s* kpart_cv(const CALC_CURVE_struct_s* curve, double t0, double t1);
// New handle over a copy of the B-curve with one more knot at u; the old handle stays.
CALC_CURVE_struct_s* BCEV_add_knot(const CALC_CURVE_struct_s* curve, double u);

// B-curve record of a curve over its range (exact for lines, arcs, ellipses,
// parabolas and B-curves; hyperbolas exact in shape, with their own parameter).
// Kernel B-curves run forwards are copied exactly; other kernel curves and
// callback curves are approximated by interpolation. Option 1 only.
// Null with a non-zero *status on failure.
BCURVE_DATA* em0960(CALC_CURVE_struct_s* curve, int option, int* status);

// --- Sampling ------------------------------------------------------------

// Parameters of a curve sampled finely enough that the chord between
// neighbours deviates from the curve by at most limits[0], the tangent turns by
// at most limits[1] degrees and the chord is at most limits[2] long (a limit
// <= 0 is not used). *count gives the largest number of samples (2 to 2^24)
// and receives the number made; *params receives them normalised to [0, 1] of
// the curve's range, ascending, in host memory (SM_alloc; the caller frees with
// SM_free). Where the limits ask for more samples than allowed, the worst
// pieces are split first. 0 success, 1 bad input, 2 the curve cannot be evaluated.
int em0152_with_chord_angle_arclen_num(CALC_CURVE_struct_s* curve, const double limits[3], int* count, double** params);

// Sample table of a curve (parameter and point per sample, in host memory,
// freed with SM_free) with a chord deviation of 1e-3 of the curve's size and a
// turn of at most 10 degrees between samples, at most 2,000 samples; *count
// receives the number. Null when it cannot be made.
CURVE_PTS* em0152(CALC_CURVE_struct_s* curve, int* count);

// --- Curves of entities ----------------------------------------------------

// The evaluator library knows curve entities only through a resolver that the
// library above installs once (its class table, which asks the tag's class): given
// a tag it returns a new evaluator (the caller's to free), or null when the tag is
// no curve. Null uninstalls it.
using CALC_CURVE_resolver_t = CALC_CURVE_struct_s* (*)(unsigned int tag);
void EVC_set_curve_resolver(CALC_CURVE_resolver_t resolver);

// New evaluator of a curve entity; null without a resolver or for a tag that
// is no curve. The forms differ only in name.
CALC_CURVE_struct_s* evcrvu(unsigned int tag);
CALC_CURVE_struct_s* evcrvu_p(unsigned int tag);
CALC_CURVE_struct_s* evcrvu_go(unsigned int tag);
CALC_CURVE_struct_s* EVC_initialize(unsigned int tag);
// New copy of a B-curve entity's record (freed with ev0952); null when the tag is
// no B-curve.
BCURVE_DATA* ev091u(unsigned int tag);
// 0 when the B-curve entity's record can be evaluated, 2 when it cannot,
// 1 when the tag is no B-curve. `scratch` is not used.
int BC_validate_bcurve_entity(unsigned int tag, void* scratch);

// End points of a curve entity (range start and end). 0 success, 1 no curve.
int em20(unsigned int tag, double start[3], double end[3]);
// Closest point of a curve entity to p on the curve extended beyond its ends
// (em36) or on the curve itself (em38), with its parameter. 0 success,
// 1 no curve or failure.
int em36(const unsigned int* curve, const double p[3], double nearest[3], double* t);
int em38(const unsigned int* curve, const double p[3], double* t);

// Reverses a B-curve record in place (as bc_rev_dir).
int em0919(BCURVE_DATA* curve);

// Sample parameters of a curve in host memory (SM_free): mode 0 evenly in the
// parameter, 1 evenly inside each smooth piece (knot spans of B-curves, in
// proportion to their parameter length), 2 evenly in arc length. *count asks
// for a number (2 to 2^24) and receives the number made. 0 success, 1 bad
// input, 2 the curve cannot be evaluated.
int BCEV_sample_parameters(CALC_CURVE_struct_s* curve, int mode, int* count, double** params);

// Frenet frame at t: the point, the unit tangent, the unit principal normal and
// the unit binormal (tangent x normal). 0 success; 1 bad input or the curve
// cannot be evaluated; 2 no tangent (zero first derivative: all vectors zero);
// 3 no normal (straight at t: the tangent is filled, normal and binormal zero).
int EVC_evaluate_unit_vectors(CALC_CURVE_struct_s* curve, double t, double point[3], double tangent[3],
                              double normal[3], double binormal[3]);

// Poles of a B-curve handle as positions (x, y, z: three doubles each) or as
// positions and weights (x, y, z, w: four doubles each) into `out`, which holds
// pole_count entries. 0 success, 1 the handle is no B-curve.
int EVC_ask_bcurve_control_3(const CALC_CURVE_struct_s* curve, double* out);
int EVC_ask_bcurve_control_4(const CALC_CURVE_struct_s* curve, double* out);
