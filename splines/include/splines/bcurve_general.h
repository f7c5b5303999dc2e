// The general spline's exchange record and the constraint kinds of its points.
//
// A caller fills a BCURVE_GENERAL_data_s (after BCURVE_init_general) and hands
// it to the definition (BCURVE_general_parms::set_parms), which stores it: the
// per-point tag arrays are indexed by point here and packed by the definition.
// The record's ten arrays are host memory (SM_alloc), freed by
// BCURVE_free_general; the two expressions are objects of the part, never freed
// through the record.
#pragma once

#include "bedrock/om_class.h"
#include "docu/so.h"

namespace Orvo {
class EXP_expression;
}

// Constraint kind of one point: a G1 direction, optionally with a tangent
// magnitude, a G2 curvature and a G3 curvature derivative, or an automatic
// condition inferred from the curve or face the point lies on.
enum BCURVE_GENERAL_ctype_e : int {
    BCURVE_GENERAL_CTYPE_NONE = 0,
    BCURVE_GENERAL_CTYPE_G1 = 1,
    BCURVE_GENERAL_CTYPE_G1_MAG = 2,
    BCURVE_GENERAL_CTYPE_G2 = 3,
    BCURVE_GENERAL_CTYPE_G2_MAG = 4,
    BCURVE_GENERAL_CTYPE_G3 = 5,
    BCURVE_GENERAL_CTYPE_G3_MAG = 6,
    BCURVE_GENERAL_CTYPE_AUTO_G1 = 101,
    BCURVE_GENERAL_CTYPE_AUTO_G2 = 102,
    BCURVE_GENERAL_CTYPE_AUTO_G3 = 103,
};

// How an automatic direction is laid: 0 along the curve (or the face's parameter
// direction nearest the reference), 1 a face section at the reference's angle,
// 2 the normal of the curve or face, 3 the face section across the point's curve.
enum BCURVE_GENERAL_g1_dir_type_e : int {
    BCURVE_GENERAL_G1_DIR_ALONG = 0,
    BCURVE_GENERAL_G1_DIR_SECTION = 1,
    BCURVE_GENERAL_G1_DIR_NORMAL = 2,
    BCURVE_GENERAL_G1_DIR_ACROSS = 3,
};

// The constraint objects of a point, by kind.
enum BCURVE_GENERAL_so_constraint_type_e : int {
    BCURVE_GENERAL_SO_POINT = 0,
    BCURVE_GENERAL_SO_DIRECTION = 1,
    BCURVE_GENERAL_SO_MAGNITUDE = 2,
    BCURVE_GENERAL_SO_CURVATURE = 3,
    BCURVE_GENERAL_SO_CURVATURE_DERIVATIVE = 4,
};

struct BCURVE_GENERAL_data_s {
    int meth;    // 0 through points, 1 by poles
    int mflags;  // fit mode 0, 1 or 2
    int degree;
    int periodic;
    int num_knots;
    double* knots;  // explicit knots, or null
    double* pars;   // explicit parameters (one more than the points when periodic), or null
    int* ctypes;    // BCURVE_GENERAL_ctype_e per point
    int num_points;
    tag_t* poss;         // the defining points
    tag_t* dirs;         // per point: direction, or 0
    tag_t* mags;         // per point: magnitude scalar, or 0
    tag_t* cvtrs;        // per point: curvature offset, or 0
    tag_t* dcvtrs;       // per point: curvature-derivative offset, or 0
    int sflags[2];       // symmetry flags of start and end
    int* g1_dir_types;   // BCURVE_GENERAL_g1_dir_type_e per point, or null
    bool* attach_flags;  // per point, or null
    bool can_update_proportionally;
    bool is_symmetric_extension;
    Orvo::EXP_expression* start_value;
    tag_t start_point;
    Orvo::EXP_expression* end_value;
    tag_t end_point;
    double distance_tolerance;
    double angle_tolerance;
    tag_t constraint_plane;
    int version;
};

// Degree 3, version 50, everything else zero, false or null.
void BCURVE_init_general(BCURVE_GENERAL_data_s* data);
// Frees the ten arrays (SM_free) and nulls them; null does nothing.
void BCURVE_free_general(BCURVE_GENERAL_data_s* data);

// ---- The C interface ----

// A new general spline of the work part with the record's definition, updated
// with the option. The record is validated only as far as it can be stored
// (counts, arrays, knots, parameters and tolerances that are finite: 1520020
// otherwise, nothing made or written, for the editor too); a spline whose
// definition cannot be evaluated fails its update; when that update runs here
// the creator raises its error and leaves nothing in the part.
tag_t BCURVE_create_general(SO_update_option_t option, const BCURVE_GENERAL_data_s* data);
// Stores the record as the spline's definition; no update is requested. Answers the spline.
tag_t BCURVE_edit_general(tag_t spline, const BCURVE_GENERAL_data_s* data);
// Fills an initialised record from the spline's definition (new arrays, freed by
// BCURVE_free_general). A spline that is not a general one raises the bad-object error.
void BCURVE_ask_general(tag_t spline, BCURVE_GENERAL_data_s* data);
// Removes points first to last (either order) with their constraint entries.
void BCURVE_remove_constraint(tag_t spline, int first, int last);
// The method (0 through points, 1 by poles), or -1 when the spline's definition is
// not exactly a general spline's.
int BCURVE_get_spline_method(tag_t spline);
// The constraint type a point's objects amount to (a curvature derivative counts
// only with a curvature).
int BCURVE_get_constraint_type(tag_t point, tag_t direction, tag_t magnitude, tag_t curvature,
                               tag_t curvatureDerivative);
// The continuity level (0 to 3) of the first and last point, 1 for a symmetric end
// that carries a condition; both -1 for a spline that is not a general one.
void BCURVE_get_constraint_type_at_ends(tag_t spline, int* start, int* end);
// A general spline made from a plain B-spline entity: through the points of its
// definition data (method 0) with their slopes, curvatures and curvature
// derivatives as plain objects, or through its poles (method 1). `naturalEnds`
// drops automatic end slopes of an open cubic; the version is at least 50.
// *status: 0, 1 not a B-spline entity, 2 a rational curve, 5 a least-squares fit
// (the result is then 0).
tag_t BCURVE_create_general_from_dumb(tag_t curve, int method, SO_update_option_t option, bool naturalEnds,
                                      int minimumVersion, int* status);

// ---- Conversions into splines by poles ----

// Makes the general spline one defined by the poles of its current curve: new
// plain points at the poles (a periodic curve's wrapped poles left out); an open
// spline keeps its end points with their conditions and its symmetry flags; the
// knots are the curve's. Everything else takes the record's defaults (no
// extension, no constraint plane, proportional update off, tolerances 0).
// References the new definition drops are logged for deletion. 0; a spline by
// poles already is left as it is (0); 1 for a spline that is not a general one or
// a curve without evaluator.
int BCURVE_change_to_by_pole_spline(tag_t spline, SO_update_option_t option);
// Redefines a general spline by poles from the poles of `curve`. With `codes`
// (one per new point, and covering the former point count too) and no extension
// on the spline, a code of 0 keeps the former point (all of them when the counts
// agree, else the two end points), and the end conditions are inherited unless a
// pole near the end has code 2; an end direction that points backwards along
// its end leg is dropped with the end's other conditions. Former points that are
// kept keep their own positions. 0; a spline that is not by poles is left as it
// is (0); 1 for a spline that is not a general one or a curve without evaluator.
int BCURVE_replace_by_pole_spline(tag_t spline, tag_t curve, const int* codes, SO_update_option_t option);
