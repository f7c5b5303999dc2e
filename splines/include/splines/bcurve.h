// B-spline curves (entity type 9): the start-up of the module, the creator of a
// spline with an empty definition, the evaluators of spline entities, and the
// record services that definition methods and sibling libraries call: validation
// of poles, weighted poles to a B-curve record, points with slopes and
// curvatures to spline definition data, and the display of a control polygon.
#pragma once

#include "bedrock/om_class.h"
#include "calculus/records.h"
#include "instances/context.h"

struct BCDF_s;
struct CALC_CURVE_struct_s;

// One defining point of a spline through points: a slope and a curvature
// condition of the kinds of the spline definition data (-1: none).
struct CALC_CURVE_pt_slope_crvatr_s {
    double point[3];
    int slope_type;
    double slope[3];
    int crvatr_type;
    double crvatr[3];
};

// A weighted pole (x, y, z, w).
struct PNT4_s {
    double x, y, z, w;
};

// A parameter range shorter than this has no length: a B-curve record refuses it.
inline constexpr double BCURVE_SHORTEST_RANGE = 1e-10;

// Error codes of the record services (texts in the host's message tables).
inline constexpr int BCURVE_ERR_BAD_DEGREE = 1005203;       // degree below 1
inline constexpr int BCURVE_ERR_TOO_FEW_POLES = 1005204;    // fewer poles than degree + 1
inline constexpr int BCURVE_ERR_BAD_RANGE = 1480005;        // range shorter than BCURVE_SHORTEST_RANGE or not finite
inline constexpr int BCURVE_ERR_BAD_ORDER_COUNT = 1480012;  // order outside 2..25 or a bad pole count
inline constexpr int BCURVE_ERR_BAD_WEIGHT = 1480014;       // a weight of 0 or below, a pole not finite

// Start-up: the moved class of the older route splines, entity type 9 (every
// subtype) mapped to BCURVE, and the class's services in the class table: the
// evaluator of a spline entity over its B-curve (or of an occurrence of one,
// carried into the assembly) and the maker of splines from B-curve evaluators.
void BCURVE_init_module();

// A new placeholder spline in the work part (a quadratic of three poles),
// condemned until an update gives it a value, with a new empty definition of the
// class (none for class id -1).
tag_t BCURVE__create(int definitionClassId);

// 0, or the first failing test: range (when given) shorter than
// BCURVE_SHORTEST_RANGE or not finite; order outside 2..25 or count below the
// order (or above 2147483600); a weight of 0 or less, or a pole value that is
// not finite.
int BCURVE_validate_bcurve_data(const double range[2], int order, int count, const double* poles);
// A new record (*out, the caller's; freed with ev0952) of degree + 1 and the
// poles, periodic when asked (its poles rotated left by degree / 2 and the first
// degree repeated after them); its knots are the default ones. 0, or
// BCURVE_ERR_BAD_DEGREE, BCURVE_ERR_TOO_FEW_POLES (*out null).
int BCURVE_convert_to_bcd(int degree, int periodic, int count, const PNT4_s* poles, BCURVE_DATA** out);
// New spline definition data (*out, freed with BCDF_free_structure) through the
// points with their slopes and curvatures (a curvature of kind 1 records its
// radius 1 / |curvature|; a zero curvature vector is refused), the parameters when
// given, and the needed end slopes of an open cubic: the status of
// BCDF_check_defining_data, or BCDF_BAD_CONDITION for a zero curvature of kind 1.
int BCURVE_convert_to_bcdf(int degree, int periodic, int count, const CALC_CURVE_pt_slope_crvatr_s* records,
                           const double* parameters, BCDF_s** out);
// Shows the record's control polygon in temporary display, in every view (except
// those that hide the object, when one is given): a marker at each pole (the
// wrapped poles of a periodic record left out) and the legs between them, the
// closing leg of a periodic record included.
void BCUI_display_control_poles(const BCURVE_DATA* record, CONTEXT_geometry_e context, tag_t object);
