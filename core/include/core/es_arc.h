// Entity services of arcs: arcs made in a part from their six-value record (start
// angle, end angle in radians, centre x, y, z relative to the arc's matrix,
// radius) and that record read back from an arc, from an occurrence of one (in
// the assembly) or from a circular kernel edge; and the mapping of points relative
// to a prototype's matrix into an occurrence.
#pragma once

#include "bedrock/om.h"

// Error of a tag that names no arc.
inline constexpr int ES_ERR_NOT_AN_ARC = 660008;

// A new arc of subtype 0 in the part (0: the work part) with the record and the
// matrix (set as ARC_set_data_and_csys_matrix sets it; 0 gives the arc a new
// identity matrix). The `_condemn` form makes it condemned. A record value that
// is not finite is refused as the arc's setters refuse it (curves/arc_services.h)
// before anything is made, a matrix for it included.
void ES_create_arc_in_part(tag_t part, const double data[6], tag_t matrix, tag_t* arc);
void ES_create_arc_in_part_condemn(tag_t part, const double data[6], tag_t matrix, tag_t* arc);

// The record of an arc, of an occurrence of one (its relative centre in the
// occurrence's frame, its radius in the assembly) or of a circular kernel edge
// (from the kernel, relative to the circle's own frame). 660008 "Tag %x is not a
// arc entity" for any other object, an edge that is not circular among them.
void ES_ask_data_of_arc(tag_t arc, double data[6]);
// Start and end angle.
void ES_ask_parameters_of_arc(tag_t arc, double angles[2]);
// The relative centre (of an occurrence: in its frame); a circular edge's centre.
void ES_ask_centre_of_arc(tag_t arc, double centre[3]);
// The absolute centre: the relative centre (x, y, z) combined with the arc's
// matrix rows, x X + y Y + z Z.
void ES_ask_absolute_center_of_arc(tag_t arc, double centre[3]);
// The radius (of an occurrence: in the assembly; of a circular edge: the kernel's).
void ES_ask_radius_of_arc(tag_t arc, double* radius);

// A point given relative to a prototype's matrix (rows X, Y, Z) as the
// occurrence sees it: relative to the same rows carried into the assembly. The
// point is taken to absolute coordinates, into the assembly's units and through
// the occurrence's transform, and back to the carried rows.
void ES__transform_point(const double point[3], tag_t occurrence, const double matrix[9], double out[3]);
// A length of a prototype as the occurrence sees it (units, then transform scale).
double ES__transform_length(double length, tag_t occurrence);
