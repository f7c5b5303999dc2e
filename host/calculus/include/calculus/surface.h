// B-surface services: evaluation with derivatives and normals, iso-parameter
// curves, knot insertion, degree elevation and closest points.
#pragma once

#include "calculus/records.h"

// Evaluation record: twelve vectors of three doubles.
struct SRF_VALUE {
    double position[3];
    double su[3];
    double sv[3];
    double normal[3];  // unit normal Su x Sv / |Su x Sv|
    double suu[3];
    double suv[3];
    double svv[3];
    double suuu[3];
    double suuv[3];
    double suvv[3];
    double svvv[3];
    double raw_normal[3];  // Su x Sv, not normalised
};

// Request bits. Position always; any first-order bit (Su, Sv, normal) gives
// all first derivatives and both normals, a second-order bit all second
// derivatives, any higher bit (0x40 and up) the third derivatives too.
inline constexpr int SRF_REQ_SU = 1;
inline constexpr int SRF_REQ_SV = 2;
inline constexpr int SRF_REQ_NORMAL = 4;
inline constexpr int SRF_REQ_SUU = 8;
inline constexpr int SRF_REQ_SUV = 16;
inline constexpr int SRF_REQ_SVV = 32;
inline constexpr int SRF_REQ_ALL = 0x7ff;

// Status of a surface record: 0 valid, 1 null, 2 inconsistent (counts, knots,
// poles not finite, empty parameter range).
int BSRF_check_bsurf_data(const BSURF_DATA* surface);
// Parameter box: u start, u end, v start, v end.
void BSRF_ask_box(const BSURF_DATA* surface, double box[4]);

// Evaluates a B-surface at uv = (u, v). Parameters outside the box follow the
// end polynomials; closed directions wrap. 0 success, 1 bad input (null, not
// finite), 2 invalid record, 3 the normal was asked for and is degenerate (the
// normals are then zero; the rest is filled).
int ev4300(const BSURF_DATA* surface, int request, const double uv[2], SRF_VALUE* value);
// The same through an evaluator surface record: a B-surface (type 43, or 0
// with the record set) or a kernel surface (type 70), evaluated by the kernel
// at its parameters and answered in part units (the kernel-to-part factor);
// at a pole of a kernel surface the normal is the kernel's limit normal.
int evsrfe(const SURF* surface, int request, const double uv[2], SRF_VALUE* value);

// Evaluator surfaces over kernel geometry (freed with evsrff): a kernel
// surface over its whole parameter range (unbounded directions cut at
// +-1e6), or the surface of a kernel face over the face's uv box; a direction
// is closed when it is periodic and wholly covered. Null for a tag that is no
// surface or face with a surface.
SURF* EVS_create_kernel_surface(int surface);
SURF* EVS_create_face_surface(int face);
// The evaluator library knows face entities only through a resolver that the
// library above installs once (its class table): given a tag it answers a new evaluator surface (the
// caller's to free with evsrff), or null. Null uninstalls it.
using CALC_SURF_resolver_t = SURF* (*)(unsigned int tag);
void EVS_set_surface_resolver(CALC_SURF_resolver_t resolver);
// New evaluator surface of a face entity; null without a resolver or for a tag
// without a surface. The forms differ only in name.
SURF* evsrfu(unsigned int tag);
SURF* evsrfu_01(unsigned int tag);
// Parameter box of an evaluator surface: u start, u end, v start, v end.
// 0 success, 1 null or invalid.
int evsrfp(const SURF* surface, double box[4]);
// Frees an evaluator surface made by this library, with the B-surface record
// a type-43 surface holds (null accepted).
void evsrff(SURF* surface);

// New iso-parameter curve: direction 2 the curve at v = parameter running in u
// (carrying the u knots), direction 1 the curve at u = parameter running in v.
// Null for bad input.
BCURVE_DATA* em0918(const BSURF_DATA* surface, int direction, double parameter);

// Insert a knot value `multiplicity` times in u or v, in place in the record the
// SURF points to. A value within `tolerance` of an existing knot is that knot.
// 0 success, 1 bad input, 2 invalid record.
int bs_insert_u_knot(SURF* surface, double value, int multiplicity, double tolerance);
int bs_insert_v_knot(SURF* surface, double value, int multiplicity, double tolerance);

// Knots of one direction by index (direction 0 u, 1 v), as the curve forms of
// bspline.h (bcData_*): multiplicities counted from the index towards the start
// or the end; insertion and removal act on every row (u) or column (v) alike,
// in place, with the same checks and statuses. A removal takes the knot out of
// all curves of the direction the same number of times: the most that every
// one of them allows within the tolerance. A periodic direction (closure 1)
// keeps its period, as a periodic curve record does.
int bsData_left_multiplicity(const BSURF_DATA* surface, int index, int direction);
int bsData_right_multiplicity(const BSURF_DATA* surface, int index, int direction);
int bsData_insert_u_knot_with_index(BSURF_DATA* surface, double u, int index, int mult, int times);
int bsData_insert_v_knot_with_index(BSURF_DATA* surface, double v, int index, int mult, int times);
int bsData_remove_u_knot(BSURF_DATA* surface, int index, int mult, int* count, double tolerance);
int bsData_remove_v_knot(BSURF_DATA* surface, int index, int mult, int* count, double tolerance);

// Inserts the `count` values once each in u (direction 0) or v (1), in place:
// the knots and poles of as many insertions by bs_insert_u_knot or
// bs_insert_v_knot in the order given (multiplicity 1, tolerance 0; a value
// already of multiplicity degree gains no copy), up to rounding, as one
// refinement of every row or column and one rebuild of the record. 0 success,
// 1 bad input (a value outside the range, another direction), 2 invalid
// record; on failure the record is not changed.
int bsData_insert_knots(BSURF_DATA* surface, int direction, const double* values, int count);

// New surface raised to the orders (order u, order v), each at least the
// current one. Null with *error non-zero on failure: 1 bad orders, 2 an invalid
// record, 3 a direction to be raised whose knots break the surface (a knot
// inside the range of multiplicity order).
BSURF_DATA* em4350(const BSURF_DATA* surface, const int orders[2], int* error);

// Closest point of a B-surface to `point`: from start_uv when given (a local
// search that falls back to the whole surface), else over the whole surface.
// Parameters stay in the box. A kernel surface (type 70) is projected by
// em0158ss. 0 success, 1 bad input or failure.
int em0158(const SURF* surface, const double point[3], const double start_uv[2], double closest[3], double uv[2]);
int BSRF_closest_point(const BSURF_DATA* surface, const double point[3], const double start_uv[2], double closest[3],
                       double uv[2]);

// One sample of an evaluator surface: its parameters and its point.
struct SURF_PTS {
    double uv[2];
    double point[3];
};
// Sample grid of an evaluator surface (16 x 16 over its parameter box, u
// fastest) in host memory (SM_alloc; the caller frees it with SM_free), with
// its size in *count. Null (count 0) when the surface cannot be evaluated.
SURF_PTS* em0159(const SURF* surface, int* count);
// Start parameters for a projection: those of the grid sample nearest to
// `point`. 0, or 1 for an empty table or bad input.
int em0154(const double point[3], const SURF_PTS* table, int count, double uv[2]);
// Projection of a point onto an evaluator surface from start parameters
// (null: none), as em0158 for B-surfaces; kernel surfaces by Newton's method
// inside the box from the start, and, when the start leads to no foot, from
// every local minimum of the distances of a 16 x 16 sample grid (each basin,
// its sides and corners included) and the nearest samples: a minimum narrower
// than the grid's spacing may still be missed there. 0 with the foot and its
// parameters, 1 failure.
int em0158ss(const SURF* surface, const double point[3], const double start_uv[2], double closest[3], double uv[2]);
// The normal Su x Sv (not normalised) of an evaluator surface at uv, in the
// surface's own orientation. 0, or 1 when the surface cannot be evaluated there.
int em0146(const SURF* surface, const double uv[2], double normal[3]);

// Normal curvature of a surface point (first and second derivatives and unit
// normal of `value`) along the tangent direction `direction`: 0 with the
// curvature, 1 for a degenerate first fundamental form or a direction that is
// not tangent (nor long enough).
int em4335cm(const SRF_VALUE* value, const double direction[3], double* curvature);

// New surface that is the given one reparametrised to the window (u start, u
// end, v start, v end): each direction's range is mapped linearly onto the
// window's interval, the geometry is unchanged. The given record stays the
// caller's; the result is a new record (ev4350). Null for an invalid record or
// a window that is not finite or not increasing in each direction.
BSURF_DATA* em4341(const BSURF_DATA* surface, const double window[4]);
