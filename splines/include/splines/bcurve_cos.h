// The older spline on a face (splines/BCURVE.h declares its definition,
// Orvo::BCURVE_cos_parms): its exchange record and C interface, the refit
// settings it keeps in a refit data object, and the fit of points on a face.
#pragma once

#include "bedrock/om_class.h"
#include "calculus/curve_on_surface.h"
#include "docu/so.h"

// The inputs of a spline on a face, caller-owned. After BCURVE_ask_cos_data_v18
// `points` is a new array (SM_alloc) that BCURVE_free_cos_data_v18 frees.
struct BCURVE_COS_data_t {
    tag_t face;
    int nump;
    tag_t* points;
    double tol;
    int segment;       // non-zero: a straight segment in the parameter plane between exactly two points
    int degree;        // 5 maps the curve with degree 5, anything else with degree 3
    int periodic;      // 1: closed curve
    int cflags[2];     // start and end join kinds: 0 free, 1 the other's start, 2 (any other above 0) its end
    tag_t ccurves[2];  // the curves of this kind that the start and the end join
    int refit_kind;    // 2: refit settings given (create) or present (ask)
    bc_rebuild_option_data_s refit_settings;
};

// Refit kind reported by BCURVE_ask_cos_data_v18.
inline constexpr int BCURVE_COS_REFIT_GIVEN = 2;

// A new spline on a face from the record (the points with the checking level
// above 0 asserted to be more than one; refit settings stored when refit_kind is
// 2), handed to the update with the option. A negative point count, points
// without their array, a tolerance that is not a finite length above 0 and refit
// settings outside (1 to 7, 0 or 1) raise 1520020 before anything is made. Its
// first update raises 1520020 when the fit fails, which takes the creation back.
tag_t BCURVE_create_cos_v18(SO_update_option_t option, const BCURVE_COS_data_t* data);
// Writes the refit settings into the definition's refit data (made when absent);
// settings outside (1 to 7, 0 or 1) raise 1520020, nothing written.
void BCURVE_set_cos_parms_v18(tag_t curve, bc_rebuild_option_data_s settings);
// Replaces the definition of `curve` by one made from the record: a new spline
// is created and its definition moved into `curve` (the new spline itself is
// deleted), `curve` is evaluated and made visible. Returns the evaluation's
// update status, or 2 when the new spline could not be made (then `curve` is
// left as it was).
int BCURVE_edit_cos_v18(SO_update_option_t option, const BCURVE_COS_data_t* data, tag_t curve);
// Fills every field from the definition; refit kind 2 with the stored settings,
// else 1 when `degree` is not 3 and 0 when it is, with the settings (7, 1).
void BCURVE_ask_cos_data_v18(tag_t curve, BCURVE_COS_data_t* data);
// Frees the record's point array (when set).
void BCURVE_free_cos_data_v18(BCURVE_COS_data_t* data);

// The refit settings of a refit data object: 0 with *settings filled when it
// exists, its direction is 1, its method 2 and its integer array has more than
// two elements (settings = elements 0 and 2); else 2.
int bc_rebuild_ask_cos_parm(bc_rebuild_option_data_s* settings, const Orvo::OM::Object* refit);
// Stores the settings in *refit (made by CM_create_object when null, logged for
// undo): direction 1, method 2, three integers with the settings in 0 and 2.
void bc_rebuild_set_cos_parm(bc_rebuild_option_data_s settings, Orvo::OM::Object** refit);

// Statuses of the fit of points on a face.
inline constexpr int COS_FIT_BAD_COUNT = 1;   // fewer than 2 points, or a segment of other than 2
inline constexpr int COS_FIT_NO_SURFACE = 2;  // no surface, or a point not projected
inline constexpr int COS_FIT_COINCIDENT = 3;  // two consecutive points closer than 1e-10
inline constexpr int COS_FIT_BAD_JOIN = 4;    // a join kind without a curve of this kind to join
inline constexpr int COS_FIT_NO_SYSTEM = 5;   // the collocation system could not be built
inline constexpr int COS_FIT_NOT_MAPPED = 6;  // the parameter curve could not be mapped onto the face

// Fits a spline through the points on the kernel face: the points are projected
// onto its surface (parameters unwrapped across periodic seams), a curve of
// degree 3 (1 for a segment) interpolates them in the parameter plane at their
// chord-length parameters, with the end derivatives that join the neighbours
// named by the condition integers (start and end join kinds, then 3 and the two
// refit settings, or 0, 0, 0) and `ccurves`, and is mapped onto the surface
// within `tolerance` (bc_create_cos). 0 with the new B-curve entity in *curve and
// the parameter curve's end derivatives per unit chord length in `ends` (the
// order of the definition's `ends`); else a COS_FIT_* status or the
// interpolation's own code, *curve 0.
void COS_fit_spline_useTKface(int face, int count, const tag_t* points, double tolerance, int segment, int degree,
                              int periodic, const int conditions[5], const tag_t ccurves[2], tag_t* curve,
                              double ends[8], int* status);
// The same on a face entity (its kernel face through ES_solid_ask_tavrid_tag).
void COS_fit_spline(tag_t face, int count, const tag_t* points, double tolerance, int segment, int degree, int periodic,
                    const int conditions[5], const tag_t ccurves[2], tag_t* curve, double ends[8], int* status);
