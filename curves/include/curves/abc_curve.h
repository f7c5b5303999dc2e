// Constraint-defined lines and arcs: curves whose definition (CURVE_ABC_parms,
// curves/ABC.h) owns constraint records, a support plane and two extension
// records, built from the recipe that the modelling library exchanges
// (solidshape/abc_recipe.h).
//
// The evaluation solves the curve from its constraints on the support plane:
//  - a line from its point constraints (end type 0 the start, any other the end);
//  - an arc through three points (end type 0 the start, 1 the end, another a
//    point between), with its complement when asked;
//  - a full circle or arc about a centre point (end type 3) through a start point,
//    or of a radius (type 8) or diameter (type 13) value, in the support plane;
//  - any other arc of points, centre, radius or diameter and tangencies (type 5)
//    to lines and arcs by a Levenberg-Marquardt solve in the support plane for
//    centre and radius, started from the stored arc (the solution nearest it);
//    its ends lie at the start and end points, else at the touching points;
// then extends the ends by their values (a length for lines, degrees for arcs).
// Every result is computed before anything is written: a failure raises and
// leaves the curve and its definition as they were.
//
// Failures: 1520016 "Line could not be solved successfully" (a constraint set
// this library does not solve for lines), 1520009 "Length of line between points
// is zero", 1520019 "Arc could not be solved successfully" (also when the solve
// does not meet every condition within the distance tolerance), 1520038 "%s is from a
// future version" for a definition with section or collector references.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "solidshape/abc_recipe.h"

namespace Orvo {
class CURVE_ABC_parms;
}

inline constexpr int ABC_ERR_LINE_NOT_SOLVED = 1520016;
inline constexpr int ABC_ERR_LINE_ZERO_LENGTH = 1520009;
inline constexpr int ABC_ERR_ARC_NOT_SOLVED = 1520019;
inline constexpr int ABC_ERR_FUTURE_VERSION = 1520038;

// Constraint types the curves read.
inline constexpr int ABC_CON_POINT = 1;
inline constexpr int ABC_CON_ANGLE = 7;
inline constexpr int ABC_CON_LENGTH = 8;
inline constexpr int ABC_CON_DIAMETER = 13;
// End types of point constraints.
inline constexpr int ABC_END_START = 0;
inline constexpr int ABC_END_END = 1;
inline constexpr int ABC_END_CENTRE = 3;

// A new constraint-defined line or arc from the recipe, handed to its first update
// with the option. With a tag map, a constraint geometry the map holds is replaced
// by its image. Value scalars (constraint types 7, 8, 13, extensions by value) and
// their expressions are made on the hidden layer: they go with the curve.
tag_t CURVE_ABC_create(CURVE_ABC_create_data_s* recipe, tag_t part, SO_update_option_t option, OM_tag_map* map);

// Fills a recipe from the curve's definition: its constraint records (appended to
// the recipe's list; for an arc about a centre, the end types relative to the
// centre again), the extensions (a start without extension gets kind "none" and the
// text "0", the end of a line without one the rest of its length), support plane,
// complement, the curve's own data and the distance tolerance (the session's when
// the definition holds none). Texts are expression formulas or exact values.
void ABC_get_recipe_from_parms(const Orvo::CURVE_ABC_parms* parms, tag_t curve, CURVE_ABC_create_data_s* recipe);

// Appends a new constraint record to a recipe's list: type, geometry, value, end
// type, the value at 76, the value's text (reading back exactly); for a point
// constraint the point's coordinates.
void CURVE_ABC_add_constraints(ABC_constraint_list* list, int type, tag_t geometry, double value, int end_type,
                               int aux);

// Records a support plane (nothing for 0): both plane fields, locked, its origin
// and matrix.
void CURVE_ABC_set_plane_data_in_recipe_data(CURVE_ABC_create_data_s* recipe, tag_t plane);

// Declares the parents of constraint-defined curves (called by the arc module's
// start-up).
void CURVE_ABC_init_module();
