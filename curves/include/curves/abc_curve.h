// Constraint-defined lines and arcs: curves whose definition (CURVE_ABC_parms,
// curves/ABC.h) owns constraint records, a support plane and two extension
// records, built from the recipe that the modelling library exchanges
// (solidshape/abc_recipe.h).
//
// The evaluation solves the curve from its constraints on the support plane. A
// line by the first constraint, in order, that is no point:
//  - none: from its point constraints (end type 0 the start, any other the end);
//  - an angle (type 7): through the point at the value's angle (degrees) to a
//    reference line, turned about the support plane's normal;
//  - a direction (types 2 to 4): through the point along the direction;
//  - a tangency (type 5): by a Levenberg-Marquardt solve in the support plane of
//    points, tangencies to arcs and lines, directions, normals and angles,
//    started from the stored line (the solution nearest it); its ends lie at the
//    start and end points, else at the touching points;
//  - a normal (type 6): from the point to its foot on a line, an arc's circle or
//    a plane.
// A line of a point and a direction takes its length from its extensions,
// measured from the point (behind it by the start value, ahead by the end value).
// An arc:
//  - through three points (end type 0 the start, 1 the end, another a point
//    between), with its complement when asked;
//  - a full circle or arc about a centre point (end type 3) through a start point,
//    or of a radius (type 8) or diameter (type 13) value, in the support plane;
//  - any other arc of points, centre, radius or diameter and tangencies (type 5)
//    to lines and arcs by a Levenberg-Marquardt solve in the support plane for
//    centre and radius, started from the stored arc (the solution nearest it);
//    its ends lie at the start and end points, else at the touching points;
// then extends the ends by their values (a length for lines, degrees for arcs), or
// up to a limiting entity (a line or datum axis, an arc's circle, a plane or datum
// plane), where the crossing nearest the end is taken and the extension it came
// to is written to the end's value scalar.
// Every result is computed before anything is written: a failure raises and
// leaves the curve and its definition as they were.
//
// Failures: 1520016 "Line could not be solved successfully" (a constraint set
// this library does not solve for lines, or a solve that does not meet every
// condition within the distance or angular tolerance), 1520017 (the same text)
// for a point without normal to its entity, 1520009 "Length of line between
// points is zero", 1520019 "Arc could not be solved successfully" (also when the
// solve does not meet every condition within the distance tolerance), 1520033,
// 1520034, 1520035 and 1520021 when a limiting entity is not met at the start, the
// end, both ends, or the ends cross ("Line/Arc could not intersect with the
// selected entity at start extension" ...), 1520038 "%s is from a future version"
// for a definition with section or collector references.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_int_map.h"
#include "docu/so.h"
#include "solidshape/abc_recipe.h"

namespace Orvo {
class CURVE_ABC_parms;
}

inline constexpr int ABC_ERR_LINE_NOT_SOLVED = 1520016;
inline constexpr int ABC_ERR_LINE_ZERO_LENGTH = 1520009;
inline constexpr int ABC_ERR_ARC_NOT_SOLVED = 1520019;
inline constexpr int ABC_ERR_FUTURE_VERSION = 1520038;
inline constexpr int ABC_ERR_NORMAL_NOT_SOLVED = 1520017;
inline constexpr int ABC_ERR_LIMIT_AT_START = 1520033;
inline constexpr int ABC_ERR_LIMIT_AT_END = 1520034;
inline constexpr int ABC_ERR_LIMIT_AT_BOTH = 1520035;
inline constexpr int ABC_ERR_LIMIT_OVERLAP = 1520021;
inline constexpr int ABC_ERR_PLANE_FAILED = 1520030;

// Constraint types the curves read.
inline constexpr int ABC_CON_POINT = 1;
inline constexpr int ABC_CON_DIRECTION_FIRST = 2;  // types 2 to 4: along a direction
inline constexpr int ABC_CON_DIRECTION_LAST = 4;
constexpr bool IsDirectionType(int type) { return type >= ABC_CON_DIRECTION_FIRST && type <= ABC_CON_DIRECTION_LAST; }
inline constexpr int ABC_CON_TANGENT = 5;
inline constexpr int ABC_CON_NORMAL = 6;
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
// their expressions are made on the hidden layer: they go with the curve. With an
// integer-to-object map (filled by ABC_get_recipe_from_parms from an earlier
// version of the curve), the earlier scalars are taken on instead: keys 0 and 1
// the extensions' values, 2 to 6 the values of constraint types 7, 8, 9, 11 and
// 13; each taken on is set to the recipe's text (a formula) or value, and those of
// angles, lengths, diameters and extensions that nothing takes on are logged for
// deletion.
tag_t CURVE_ABC_create(CURVE_ABC_create_data_s* recipe, tag_t part, SO_update_option_t option, OM_tag_map* map,
                       OM_int_object_map* objects = nullptr);

// Fills a recipe from the curve's definition: its constraint records (appended to
// the recipe's list; for an arc about a centre, the end types relative to the
// centre again), the extensions (a start without extension gets kind "none" and the
// text "0", the end of a line without one the rest of its length), support plane,
// complement, the curve's own data and the distance tolerance (the session's when
// the definition holds none). Texts are expression formulas or exact values.
// With a tag map, each geometry a constraint made its own copy of is entered with
// that copy (ABC_get_map_of_orginal_vs_smart_copy). With an integer-to-object map,
// the definition's value scalars are entered under the keys CURVE_ABC_create reads
// (a key already held stays).
void ABC_get_recipe_from_parms(const Orvo::CURVE_ABC_parms* parms, tag_t curve, CURVE_ABC_create_data_s* recipe,
                               OM_tag_map* map = nullptr, OM_int_object_map* objects = nullptr);

// Enters into the map, for each constraint whose geometry is a copy the constraint
// made for itself (an extracted curve it owns, a line along a datum axis), the
// original it was made from with that copy; a key already held stays.
void ABC_get_map_of_orginal_vs_smart_copy(const Orvo::CURVE_ABC_parms* parms, OM_tag_map* map);

// Constraint records (ABC_init_constraint; the caller frees them with SM_free) made
// from the definition's constraints and appended to the list: type, geometry,
// value and its text (reading back exactly), projection, help data, end type, a
// point constraint's coordinates. With a map, each geometry that keeps a plain
// copy is entered with its copy.
void ABC_get_constraints_from_parms(const Orvo::CURVE_ABC_parms* parms, OM_tag_map* copies, ABC_constraint_list* list);

// True when a record's plain copy (through the map) is an entity of another type
// than its geometry.
bool ABC_match_copied_geometry_types(const ABC_constraint_list* list, const OM_tag_map* copies);

// A new plane (on the hidden layer: made for the curve) through the geometry of
// the first `count` records that an inference reads (all but radius and diameter
// values, and tangencies other than to a point between the ends): the plane of the
// first arc, else the plane of the points (a line gives its ends) and directions,
// spanned by the first two that are not parallel, at the first point. 0 when they
// span none.
tag_t ABC_infer_plane(const ABC_constraint_list* list, int count);

// Appends a new constraint record to a recipe's list: type, geometry, value, end
// type, the value at 76, the value's text (reading back exactly); for a point
// constraint the point's coordinates.
void CURVE_ABC_add_constraints(ABC_constraint_list* list, int type, tag_t geometry, double value, int end_type,
                               int aux);

// Fills a recipe from the plain line or arc it names (plain_curve; nothing without
// recipe or curve): both extensions "none" (the end block marked as from a plain
// curve); new points of the points part (the work part without one) as point
// constraints. A line: its ends (end types 0 and 1), a support plane only when
// its records span one. An open arc: its start, end and middle (end types 0, 1,
// 2). A full circle: end types relative to the centre, its centre (0), its
// diameter (type 13, value at 76 set to 1) and its start (1), the end extended by
// 360 degrees. An arc gets a support plane through it, made for it (on the hidden
// layer). A curve of a sketch is two-dimensional: its support plane is the
// sketch's plane, made for the recipe (hidden), and a curve that leaves that plane
// is brought into it first (a line's ends; an arc parallel to it, along the
// normal; a tilted arc stays, its shadow being an ellipse). A curve drawn in a
// drawing view is not told apart from a model curve.
void ABC_create_recipe_from_curve(CURVE_ABC_create_data_s* recipe);

// Records a support plane (nothing for 0): both plane fields, locked, its origin
// and matrix.
void CURVE_ABC_set_plane_data_in_recipe_data(CURVE_ABC_create_data_s* recipe, tag_t plane);

// The frame of a support plane (a plane or datum plane): its origin, its unit
// normal, and its matrix (rows X, Y, Z): the plane's own when its Z row is the
// normal, else one made about the normal. Another entity is an internal error.
void ABC_SUPPORT_PLANE_ask_point(tag_t plane, double point[3]);
void ABC_SUPPORT_PLANE_ask_direction(tag_t plane, double normal[3]);
void ABC_SUPPORT_PLANE_ask_matrix(tag_t plane, double matrix[9]);
