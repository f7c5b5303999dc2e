// Entity services of arcs: arcs made in a part from their six-value record (start
// angle, end angle in radians, centre x, y, z relative to the arc's matrix,
// radius) and that record read back from an arc, from an occurrence of one (in
// the assembly) or from a circular kernel edge; the centre of anything arc-like in
// a frame; the entity checker of arcs; and the mapping of points relative to a
// prototype's matrix into an occurrence.
//
// Every query tests what it is given at every checking level: an object that is
// neither an arc (an occurrence of one included) nor a circular kernel edge raises
// 660008 "Tag %x is not a arc entity" before anything is read, so a wrongly typed
// object never reaches the arc's queries and a straight edge never answers a
// centre or radius.
#pragma once

#include "bedrock/om.h"
#include "docu/rm.h"

// Error of a tag that names no arc.
inline constexpr int ES_ERR_NOT_AN_ARC = 660008;

// ---- Creation ------------------------------------------------------------------
// A new arc of subtype 0 in the part (0: the work part) with the record and the
// matrix (set as ARC_set_data_and_csys_matrix sets it; 0 gives the arc a new
// identity matrix). The `_condemn` form makes it condemned. A record value that
// is not finite is refused as the arc's setters refuse it (curves/arc_services.h)
// before anything is made, a matrix for it included.
void ES_create_arc_in_part(tag_t part, const double data[6], tag_t matrix, tag_t* arc);
void ES_create_arc_in_part_condemn(tag_t part, const double data[6], tag_t matrix, tag_t* arc);
// The same in the work part: condemned; plain (ES_create_arc_trace is the same
// call under its second name).
void ES_create_arc_condemned(const double data[6], tag_t matrix, tag_t* arc);
void ES_create_arc(const double data[6], tag_t matrix, tag_t* arc);
void ES_create_arc_trace(const double data[6], tag_t matrix, tag_t* arc);
// Numbered forms, every argument by pointer: plain and condemned arc in the work part.
void es0500(const double data[6], const tag_t* matrix, tag_t* arc);
void es050c(const double data[6], const tag_t* matrix, tag_t* arc);

// ---- Queries ---------------------------------------------------------------------
// The record of an arc, of an occurrence of one (its relative centre in the
// occurrence's frame, its radius in the assembly) or of a circular kernel edge
// (from the kernel, relative to the circle's own frame).
void ES_ask_data_of_arc(tag_t arc, double data[6]);
void es0510(const tag_t* arc, double data[6]);
// Start and end angle.
void ES_ask_parameters_of_arc(tag_t arc, double angles[2]);
void es0511(const tag_t* arc, double angles[2]);
// The relative centre (of an occurrence: in its frame); a circular edge's centre.
void ES_ask_centre_of_arc(tag_t arc, double centre[3]);
// The absolute centre, x X + y Y + z Z of the relative centre (x, y, z) and the
// matrix rows; of an occurrence, the prototype's absolute centre carried into the
// assembly (as ES_ask_data_of_arc_transformed gives it).
void ES_ask_absolute_center_of_arc(tag_t arc, double centre[3]);
// The radius (of an occurrence: in the assembly; of a circular edge: the kernel's).
void ES_ask_radius_of_arc(tag_t arc, double* radius);
// The record with the absolute centre in place of the relative one; of an
// occurrence, that centre carried into the assembly as a point and the radius as
// a length.
void ES_ask_data_of_arc_transformed(tag_t arc, double data[6]);

// The centre of anything arc-like in the coordinates of a frame (nine values, rows
// X, Y, Z; each component is the dot product of the absolute centre with one row):
// an arc or its occurrence (F times its absolute centre, which for an arc is F M^T
// times its relative centre: MTX3_multiply(M^T, F)), a circular kernel edge (its
// kernel centre), and anything else as an arc-shaped spline of a drawing (libnotes:
// the circle at the start parameter, or at the middle one when the radius there is
// at most kArcSplineNoRadius). An object the drawing-spline queries refuse raises
// 660008 "Tag %x is not a arc entity".
void ES_ask_any_arc_centre(tag_t object, const double frame[9], double centre[3]);
// A radius at most this long is no circle: the spline is asked again at the middle.
inline constexpr double kArcSplineNoRadius = 1e-10;
// Numbered form: the object is the int at position 15 of `ints`, counting from 1 as
// the positions of the legacy records do (element [14]).
void em21c(const int* ints, const double frame[9], double centre[3]);

// ---- Entity checker ----------------------------------------------------------------
// The checker of arcs (entity type 5) for the host's entity check: 0 good, 5 bad.
// An occurrence is good. An arc without matrix ("Arc %u has a NULL_TAG csys
// matrix") or with one in another part ("Arc %u in part "%s" has csys matrix %u in
// part "%s"", the parts' file names, "<NULL_TAG>" for none) is bad. Never raises.
OM_check_status_t ES__check_arc(tag_t arc, OM_check_control_s* control, void* clientData);

// ---- Occurrence mapping ---------------------------------------------------------------
// A point given relative to a prototype's matrix (rows X, Y, Z) as the
// occurrence sees it: relative to the same rows carried into the assembly. The
// point is taken to absolute coordinates, into the assembly's units and through
// the occurrence's transform, and back to the carried rows.
void ES__transform_point(const double point[3], tag_t occurrence, const double matrix[9], double out[3]);
// A length of a prototype as the occurrence sees it (units, then transform scale).
double ES__transform_length(double length, tag_t occurrence);
