// Spline definition data: the defining points of a spline with their
// parameters, slope, curvature and curvature-derivative conditions, order,
// periodicity and the fitting settings from which a curve-fitting engine builds
// the spline. The record is opaque; it is made by BCDF_create_df_from_pts,
// read through BCDF_return_*, changed through BCDF_change_*, BCDF_replace_*,
// BCDF_add_* and freed by BCDF_free_structure.
//
// Conventions:
//  - Points are three doubles each. Indexes passed in are 0-based; position
//    arrays answered by BCDF_create_*_pos_array are 1-based (point 1 is the
//    first), allocated with SM_alloc and freed by the caller with SM_free.
//  - Arrays answered by BCDF_return_* stay owned by the record and live until
//    the next change of the record or its release.
//  - Periodic data repeats the first point as its last (closing) point:
//    BCDF_toggle_periodicity appends or removes that point.
//  - Parameters default to cumulative chord length from 0; slopes and
//    curvature derivatives are derivatives with respect to those parameters, so
//    they scale with them (BCDF_scale_slopes, BCDF_scale_curvature_derivs).
//  - Slope kinds: 0 automatic (estimated, with magnitude), 1 vector (direction
//    and magnitude), 2 direction only, 3 vector from another source (with
//    magnitude); 6 means free and removes the point's slope.
//    Curvature kinds: 0 curvature vector, 1 curvature vector whose radius
//    1 / |vector| is recorded; 2 means free and removes the point's curvature.
//  - Option of BCDF_create_df_from_pts: 0 interpolation, 1 least squares.
#pragma once

struct BCDF_s;

// Status codes of BCDF_check_defining_data.
enum BCDF_check_status_e {
    BCDF_OK = 0,
    BCDF_NO_DATA = 1,           // null record or fewer than 2 points (3 when periodic)
    BCDF_NOT_FINITE = 2,        // a coordinate, parameter or condition is not finite
    BCDF_POINTS_COINCIDE = 3,   // two consecutive points within the length tolerance
    BCDF_BAD_PARAMETERS = 4,    // parameters not strictly increasing
    BCDF_BAD_ORDER = 5,         // order outside 2 ... 25
    BCDF_BAD_CONDITION = 6,     // a condition with a zero direction
    BCDF_BAD_FIT_SETTINGS = 7,  // least squares: tolerance not positive, or segments below 1
};

// A record through `count` points (dimension must be 3); null for bad input
// (no points, a dimension other than 3, null points, unknown option). The
// points are copied. Order min(4, count), not periodic, no conditions.
BCDF_s* BCDF_create_df_from_pts(const double* points, int count, int dimension, int option);
void BCDF_free_structure(BCDF_s* data);  // null is allowed
int BCDF_check_defining_data(const BCDF_s* data);

int BCDF_return_num_of_points(const BCDF_s* data);
const double* BCDF_return_df_point_array(const BCDF_s* data);
// Copies point `index` (0-based) into out; 0, or 1 for an index out of range.
int BCDF_copy_single_3d_point(const BCDF_s* data, int index, double out[3]);
int BCDF_return_order(const BCDF_s* data);
void BCDF_change_order(BCDF_s* data, int order);
int BCDF_return_periodicity(const BCDF_s* data);
void BCDF_toggle_periodicity(BCDF_s* data);
bool BCDF_is_least_squares(const BCDF_s* data);
void BCDF_set_algorithm_version(BCDF_s* data, int version);
int BCDF_return_algorithm_version(const BCDF_s* data);

// Parameters: one per point; `params` must hold BCDF_return_num_of_points values.
void BCDF_add_params(BCDF_s* data, const double* params);
const double* BCDF_return_param_array(BCDF_s* data);
// Maps the parameters linearly onto [0, 1] and answers the factor, the old
// range (1 when the range is not positive, parameters then unchanged).
double BCDF_normalize_parameters(BCDF_s* data);
void BCDF_scale_slopes(BCDF_s* data, double factor);
void BCDF_scale_curvature_derivs(BCDF_s* data, double factor);

// Slope conditions, ordered by point.
void BCDF_change_slope(BCDF_s* data, int kind, const double slope[3], int index);
void BCDF_replace_slope(BCDF_s* data, const double slope[3], int index, int kind);
// Adds automatic slopes (kind 0, BCDF_CALC_auto_slope) at the first and last
// point of open data when they have none.
void BCDF_add_needed_slopes(BCDF_s* data);
// The estimated slope at point `index`: the derivative at it of the parabola
// through it and its neighbours (one-sided at the ends of open data, wrapped
// for periodic data), with respect to the parameters. 0, or 1 (out zero) for
// an index out of range or fewer than 2 points.
int BCDF_CALC_auto_slope(BCDF_s* data, int index, double out[3]);
const double* BCDF_return_slope_array(const BCDF_s* data, int* count);
const int* BCDF_return_slope_type_array(const BCDF_s* data, int* count);
int* BCDF_create_slope_pos_array(const BCDF_s* data, int* count);

// Curvature conditions; `radius` is recorded with kind 1 (0 otherwise).
void BCDF_change_curvature(BCDF_s* data, int kind, const double curvature[3], int index, double radius);
void BCDF_replace_curvature(BCDF_s* data, const double curvature[3], int index, int kind);
const double* BCDF_return_crvatr_array(const BCDF_s* data, int* count);
const int* BCDF_return_crvatr_type_array(const BCDF_s* data, int* count);
int* BCDF_create_crvatr_pos_array(const BCDF_s* data, int* count);

// Curvature-derivative conditions.
void BCDF_change_crvatr_deriv(BCDF_s* data, const double derivative[3], int index);
const double* BCDF_return_crvatr_deriv_array(const BCDF_s* data, int* count);
int* BCDF_create_crvatr_deriv_pos_array(const BCDF_s* data, int* count);

// Per-point constraint kinds of a fit (copied; `count` values).
void BCDF_add_constraint_type_array(BCDF_s* data, int count, const int* types);
const int* BCDF_return_constraint_type_array(const BCDF_s* data, int* count);
// Per-point weights of a least-squares fit (null: all 1).
void BCDF_add_weights(BCDF_s* data, const double* weights);
const double* BCDF_return_weights(const BCDF_s* data, int* count);
// Least-squares settings: distance tolerance and number of segments.
void BCDF_change_tolerance(BCDF_s* data, double tolerance);
double BCDF_return_tolerance(const BCDF_s* data);
void BCDF_change_num_segments(BCDF_s* data, int segments);
int BCDF_return_num_segments(const BCDF_s* data);

// The knot vector of the spline the data defines (owned by the record):
// interpolation places one unknown per point and condition and averages the
// repeated parameters (clamped ends; periodic data repeats its knot spacing
// with the period); least squares spreads the segments over the parameters.
// Null with count 0 when the data cannot define a spline.
const double* BCDF_return_knot_sequence(BCDF_s* data, int* count);

// Reverses the data in place: points and conditions in reverse order,
// parameters mirrored in their range, slopes and curvature derivatives negated.
void BCDF_reverse_bcdf_data(BCDF_s* data);
