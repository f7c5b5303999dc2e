// Services of arc entities (entity type 5): the start-up mapping of type 5, the
// creator of arcs that definitions fill, the writers of an arc's record (start
// and end angle, centre in the coordinates of the arc's matrix, radius) and of
// its matrix, the conversion of arcs stored in the old record form, the turning
// of an arc onto new axes, and the arc's face towards the rule language.
//
// The arc record, six doubles: start angle, end angle (radians), centre x, y, z
// relative to the arc's matrix, radius. The setters leave a smart arc unchanged
// without an error (its definition owns its geometry; callers are not told) and
// raise 660008 "%s %u is not of class ARC_c" for a tag that is no arc.
//
// Values that are no finite numbers are refused before anything is written or
// made: a radius with ARC_ERR_RADIUS, an angle with ARC_ERR_ANGLES, a centre
// coordinate with ARC_ERR_PARAMETERS (a smart arc is left alone first).
//
// The writers store and mark the arc modified; they do not tell the update. A
// caller that edits an arc for a user logs it as changed
// (UPDATE_log_entity_changed) once the write has succeeded, so that what depends
// on it follows at the next update; creators, conversions and definition updates
// write through the same setters and log nothing.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

inline constexpr int ARC_ERR_ANGLES = 1710014;      // "Illegal Arc Length Specified. "
inline constexpr int ARC_ERR_PARAMETERS = 1710020;  // "Invalid Arc parameters."
inline constexpr int ARC_ERR_RADIUS = 1710021;      // "Invalid Arc Radius."

namespace Orvo {
class ARC;
class KLINK_arc;
}  // namespace Orvo

// Maps entity type 5, every subtype, to ARC, and registers the class's services:
// its evaluators, arcs from evaluator curves and the sketch library's three-point
// arcs (ARC_make_sketch_arc).
void ARC_init_module();
// The maker of the sketch library's three-point arcs: a new matrix of the arc's
// plane (the rows X, Y, Z) in the part and a plain arc on it from its record
// (start and end angle, centre x, y, z in the matrix's coordinates, radius);
// answers the arc. A refused arc leaves no matrix behind.
tag_t ARC_make_sketch_arc(tag_t part, const double rows[9], const double data[6]);

// A condemned arc in the part (start 0, end 1 radian, centre at the origin of a
// new identity matrix, radius 1) and, unless the class id is -1, a new
// definition of that class as its own; returns the arc. Its first update gives
// it its geometry.
tag_t ARC__create(tag_t part, int definitionClassId);

void ARC_set_parameters(tag_t arc, const double angles[2]);
void ARC_set_center(tag_t arc, const Orvo::Math::Point3& centre);
void ARC_set_radius(tag_t arc, double radius);
void ARC_set_data(tag_t arc, const double data[6]);
// The matrix through ARC__set_csys_matrix, then the record: a refused matrix
// leaves the record as it was.
void ARC_set_data_and_csys_matrix(tag_t arc, const double data[6], tag_t matrix);
// Gives an arc or conic its matrix. A matrix of the work part is taken as it is;
// a matrix of the root part (or an occurrence of one there) is brought into the
// work part: the prototype when it lies in the work part, else a new matrix whose
// rows are taken back through the work occurrence. Any other matrix raises 660007.
void ARC__set_csys_matrix(tag_t entity, tag_t matrix);

// Converts every arc of the work part stored in the old form: an old real record
// of at least 6 items gives the angles, centre and radius (and goes), an old
// matrix record gives the matrix (and its old relationships go).
void ARC_convert_v9_to_v10();

// Turns a plain arc about its centre onto the axes of `axes` (rows X, Y, Z): it
// keeps its centre, radius and angles and takes those rows as its matrix. A
// smart arc is left as it is. Answers 0.
int ARC_transform_arc(Orvo::ARC* arc, const MTX3_s& axes);

// The arc of a rule-language link: "Radius", "Start_Angle" and "End_Angle"
// (degrees), "Center" (absolute) and "X_Axis" and "Y_Axis" of the link's
// instance, made in the instance's part; the instance's values of the conic's
// and the displayable entity's other attributes are set on it. Axes that make
// no frame (a zero X, a Y along X) raise 660015 "Input matrix is not orthonormal".
Orvo::ARC* ARC_create_arc_for_klink(Orvo::KLINK_arc* link);
// The arc's rule-language attributes ("Radius", "Start_Angle", "End_Angle",
// "Center", "X_Axis", "Y_Axis"), appended as KLINK_ask_attributes appends them.
void ARC_ask_kbe_attributes(int* count, int** tokens, int** kinds);
