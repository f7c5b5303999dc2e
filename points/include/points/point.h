// The point entity's services: module start-up, the creation hub through which
// every point creator obtains its point, the coordinate setters, and the shared
// point utilities (coincidence, texts of a position, forced transform, the
// expressions that drive a point, clean-up of internal points). The class itself
// is generated from the point schema ("points/POINT.h").
#pragma once

#include "bedrock/om.h"
#include "docu/exp.h"
#include "numera/types.h"

// Errors of the point services.
inline constexpr int POINT_ERR_NOT_A_POINT = 660008;       // a tag of another class
inline constexpr int POINT_ERR_EXPS_NOT_A_POINT = 670155;  // POINT_ask_exps: not a point entity
inline constexpr int POINT_ERR_EXPS_NO_OUTPUT = 670156;    // POINT_ask_exps: an output is missing
inline constexpr int POINT_ERR_NO_MARKER = 1520025;        // an object that cannot carry a display marker
inline constexpr int POINT_ERR_INVALID_INPUT = 1520038;    // a coordinate that is not finite

// Display markers of points run from 1 to 114.
using POINT_marker_t = int;
inline constexpr POINT_marker_t POINT_MARKER_FIRST = 1;
inline constexpr POINT_marker_t POINT_MARKER_LAST = 114;
// The marker of a point flagged as a reference object (bit 1 of its attribute
// record), whatever its definition holds.
inline constexpr POINT_marker_t POINT_MARKER_REFERENCE = 96;

// Start-up of the point module: the four routing point definitions of the older
// build are declared moved to the routing schema, entity type 2 maps to the
// point class, and the class's services (the position of a point) go into the
// class table.
void POINT_init_module();

// A new point at (0, 0, 0) in the part, condemned until its first update
// succeeds. With a definition class id other than -1 the point gets a new,
// empty definition of that class; the caller sets its attributes and hands the
// point to SO_update_called_from_create.
tag_t POINT__create(tag_t part, int definitionClassId);

// Stores the coordinates (part units), also on a smart point.
void POINT__set_coordinates(tag_t point, const Orvo::Math::Point3& coordinates);
// Stores the coordinates of a plain point; a smart point keeps its position (its
// definition computes it). 660008 for a tag that is no point; coordinates that
// are not finite raise POINT_ERR_INVALID_INPUT and leave the point as it was.
void POINT_set_coordinates(tag_t point, const Orvo::Math::Point3& coordinates);
// Raises POINT_ERR_INVALID_INPUT when a coordinate is not finite (the creators'
// and setters' test of what they are given).
void POINT_check_coordinates(const double coordinates[3]);
// Moves the point by the homogeneous transform, also a smart point; an image that
// is not finite raises POINT_ERR_INVALID_INPUT and moves nothing.
void POINT_transform_forced(tag_t point, const MTX4_s& transform);
// True when the two points are closer than the length tolerance.
bool POINT_is_coincide(tag_t first, tag_t second);

// The text "(x,y,z)" of a position with the trailing zeros (and a bare decimal
// point) of each number removed; with use_precision and a precision above 0 that
// many decimals are written. The caller frees it with SM_free.
char* POINT_point_to_string(const Orvo::Math::Point3& position, bool use_precision, int precision);
// Reads "(x,y,z)"; false and (0, 0, 0) when fewer than three numbers were read.
bool POINT_string_to_point(const char* text, Orvo::Math::Point3* position);

// Sets the creation display data of points (entity type 2) in the work part,
// which is marked transiently modified for the call.
void POINT_convert_creation_display_defaults();

// Appends to the arrays (grown with SM_realloc; the caller frees the arrays and
// the texts with SM_free) the expressions that drive the point, each with a
// description made from its label and the prefix (may be null). Returns 0,
// 670155 for a tag that is no point entity, 670156 for a missing output.
int POINT_ask_exps(tag_t point, const char* prefix, Orvo::EXP_expression*** expressions, char*** descriptions,
                   int* count);

// Turns an internal temporary smart point (condemned, awake, no occurrence, read
// by no smart object) into a plain point at its current position.
void DeleteParmsOfInternalSOPoint(tag_t point);

// The display marker of a smart point's definition; a marker outside 1 to 114 is
// ignored. 1520025 for an object that is no smart point.
void POINT_set_display_marker(tag_t point, POINT_marker_t marker);
// The marker to display (an occurrence answers its prototype's; a reference point
// answers POINT_MARKER_REFERENCE); 1520025 for an
// object that is no point.
POINT_marker_t POINT_ask_display_marker(tag_t point);
