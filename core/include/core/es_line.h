// Entity services of lines and curve ranges: the end points of a line, of an
// occurrence of one, or of a straight kernel edge; plain lines made in a part;
// and the parameter range of a curve entity by its entity type.
#pragma once

#include "bedrock/om.h"

// Error of a tag that names no line.
inline constexpr int ES_ERR_NOT_A_LINE = 660008;

// Start and end points in absolute coordinates: a line, an occurrence of one (in
// the units of the assembly), or a kernel edge (its two vertices, in curve order).
// Raises 660008 "Tag %x is not a straight line" for another entity.
void ES_ask_coordinates_of_line(tag_t line, double coords[6]);
void es0310(const tag_t* line, double coords[6]);

// A new line through the start (values 0-2) and end (3-5) in the part (0: the
// work part); the `_condemn` form makes it condemned. A point that is not finite
// raises LINE_ERR_LENGTH (curves/line_services.h) and nothing is made.
void ES_create_line_in_part(tag_t part, const double coords[6], tag_t* line);
void ES_create_line_in_part_condemn(tag_t part, const double coords[6], tag_t* line);
// A line in the work part (es0300 is the same service under its numbered name);
// es030c makes it condemned.
void ES_create_line_trace(const double coords[6], tag_t* line);
void es0300(const double coords[6], tag_t* line);
void es030c(const double coords[6], tag_t* line);
// A line in the work part copied from the entity `source`: made as
// ES_create_line_trace makes it, then handed with its source to the drafting
// library (es0030, sheet/line_copy.h), which gives it the source's look.
void ES_create_line_copy(tag_t source, const double coords[6], tag_t* line);

// The parameter range (low, high) of a curve or edge by entity type: a kernel
// edge its bounds on its curve; lines and B-curves 0 to 1; arcs their start and
// end angles; conics their limits; splines es0814's range. Points, solid
// collections, dummies and curves on surfaces (types 1, 2, 4, 7) leave the range
// as it was; any other type is an internal error "Unexpected entity type %d".
void es0330(const tag_t* curve, double range[2]);

// A new infinite line through the two points (values 0-2 and 3-5) in the part (0:
// the work part), entity subtype 2; the `_condemn` form makes it condemned. Points
// that are not finite, or that meet, raise LINE_ERR_LENGTH and nothing is made.
void ES_create_infinite_line_in_part(tag_t part, const double coords[6], tag_t* line);
void ES_create_infinite_line_in_part_condemn(tag_t part, const double coords[6], tag_t* line);
