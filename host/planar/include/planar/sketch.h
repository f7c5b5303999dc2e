// Sketches: planar sets of curves of a part with a coordinate system and the
// constraints between their curves. A sketch and each of its constraints are
// objects of the part (schema "Orvo::SKETCH"), so undo marks, rollbacks and
// part files carry them with the curves.
//
// Coordinate systems: the sketch is its own coordinate system (rows X, Y, Z and
// an origin); a point p of the model has the sketch coordinates M (p - o).
// Constraints come in classes: class 1 holds the ordinary constraints of a
// sketch (dimensions and geometric relations of its curves), class 2 the
// relations that pair geometry, of which type 13 is a symmetry whose geometry
// list is (curve, symmetry line, partner).
#pragma once

#include <vector>

#include "bedrock/om.h"

// Error codes of the sketch services (raised).
inline constexpr int SKET_ERR_bad_input = 2670001;     // a value that is not finite, a frame that is not orthonormal
inline constexpr int SKET_ERR_not_a_sketch = 2670002;  // a tag that names no live sketch
inline constexpr int SKET_ERR_bad_geometry = 2670003;  // geometry that is missing, dead or not in the sketch

// Sketch types: 1 a sketch solved by the sketcher; other types hold geometry only.
inline constexpr int SKET_TYPE_solved = 1;

// Constraint classes and the types used of them.
inline constexpr int SKET_CON_CLASS_ordinary = 1;
inline constexpr int SKET_CON_CLASS_pairing = 2;
enum SKET_con_type_e {
    SKET_CON_coincident = 1,      // ends of two curves at one point
    SKET_CON_point_on_curve = 2,  // an end of the first curve on the second
    SKET_CON_horizontal = 3,
    SKET_CON_vertical = 4,
    SKET_CON_length = 5,   // a curve's length dimension
    SKET_CON_tangent = 6,  // two curves tangent where they meet
    SKET_CON_parallel = 7,
    SKET_CON_perpendicular = 8,
    SKET_CON_fixed = 9,  // the curve is fixed where it is
    SKET_CON_equal_length = 10,
    SKET_CON_radius = 11,
    SKET_CON_concentric = 12,
    SKET_CON_symmetric = 13,  // class 2: (curve, line, partner)
    SKET_CON_collinear = 14   // two lines on one carrier
};

// ---- Sketches ---------------------------------------------------------------

// A new sketch of the part of the given type, placed by rows X, Y, Z (`matrix`,
// orthonormal within 1e-10) and `origin`. Raises SKET_ERR_bad_input for values
// that are not finite or a frame that is not orthonormal; nothing is made then.
tag_t SKET_create_sketch(tag_t part, int type, const double matrix[9], const double origin[3]);
// The active sketch (one per session) and whether a tag is a live sketch.
void SKET_set_active_sketch(tag_t sketch);  // 0 ends the active sketch
tag_t SKET_ask_active_sketch();             // 0 when none is active (or it died)
bool SKET_is_sketch(tag_t tag);
// The sketch's type; -1 for a tag that is no sketch.
int SKET_ask_sketch_type(tag_t sketch);
// The sketch's coordinate system: the sketch itself (0 for no sketch).
tag_t SKET_ask_cs_of_sketch(tag_t sketch);
// The sketch plane record: X (values 1-3), Y (4-6), Z (7-9) and origin (10-12).
// Raises SKET_ERR_not_a_sketch for a tag that is no sketch.
void estc12(tag_t sketch, double record[12]);

// ---- Members ----------------------------------------------------------------

// Adds a curve to the sketch as a new member (once); raises SKET_ERR_not_a_sketch
// or SKET_ERR_bad_geometry for a dead curve.
void SKET_add_new_curve(tag_t sketch, tag_t curve);
// Adds a curve that lies in the plane given as estc12 writes it (every sample
// point of the curve within the length tolerance of the plane): 0, or 1 when the
// curve is no curve or leaves the plane (nothing added).
int sk_add_curve_to_sketch(tag_t sketch, tag_t curve, const double plane[12]);
// The live sketches that hold the geometry as a member, in the order they were made.
std::vector<tag_t> SKET_ask_sketches_of_member(tag_t geometry);
// Whether a curve is a member of the sketch, of the active sketch.
bool SKET_ask_is_member_of_sketch(tag_t sketch, tag_t geometry);
bool SKET_is_active_sketch_member(tag_t geometry);
// Takes the geometry out of the sketch's members (and its edited mark), the
// sketch's constraints staying as they are; geometry that is no member changes
// nothing. Raises SKET_ERR_not_a_sketch for a tag that is no sketch.
void SKET_remove_geom(tag_t sketch, tag_t geometry);
// The live members in the order they were added.
std::vector<tag_t> SKET_ask_members(tag_t sketch);
// Marks a member curve as edited, in each sketch that holds it, so that the next
// sketch update takes its new geometry; a curve of no sketch is left alone.
void SKET_edit_curve(tag_t curve);
bool SKET_ask_curve_edited(tag_t sketch, tag_t curve);
// The same for one sketch, as an edit of the curve tells its sketch; a curve that
// is no member of it is left alone.
void sk_edit_curve(tag_t sketch, tag_t curve);
// The sketch update: members and constraints whose geometry died are dropped,
// edited marks are cleared and the sketch's update count goes up. Raises
// SKET_ERR_not_a_sketch for a tag that is no sketch.
void SKUTIL_update_sketch(tag_t sketch);
int SKET_ask_update_count(tag_t sketch);

// ---- Constraints ------------------------------------------------------------

// A new constraint of the sketch between member geometry (a symmetry needs the
// curve, the line and the partner, in that order). Raises SKET_ERR_bad_geometry
// for an empty list or geometry that is no member.
tag_t SKET_create_con(tag_t sketch, int con_class, int type, int n_geoms, const tag_t* geoms);
// The constraints of a class on the geometry, over every sketch that holds it, in
// the order they were made: a new array (SM_alloc) and its count (0 and null for
// none).
void SKET_ask_con_of_geom(tag_t geometry, int con_class, int* count, tag_t** constraints);
// The geometry list of a constraint: a new array (SM_alloc) and its count.
void SKET_ask_geom_of_con(tag_t constraint, int* count, tag_t** geometry);
// Class and type of a constraint; false for a tag that is no constraint.
bool SKET_ask_con_type(tag_t constraint, int* con_class, int* type);
// Deletes the constraint (and takes it out of its sketch); no constraint: nothing.
void SKET_delete_con_tag(tag_t constraint);
// The live constraints of a sketch in the order they were made.
std::vector<tag_t> SKET_ask_constraints(tag_t sketch);
// Whether trimming `geometry` makes the constraint obsolete: the constraints that
// hold an end or the extent of the geometry (coincident, point on curve, length,
// tangent, fixed, equal length) are; those of its carrier's direction or size
// (horizontal, vertical, parallel, perpendicular, radius, concentric) and every
// class-2 relation are not. `side` (which end is cut; 0 either) is not needed by
// these types. False for a constraint that does not hold the geometry or is of
// another sketch.
bool SKET_ask_con_deletable_for_trim(tag_t constraint, int type, tag_t geometry, int side, tag_t sketch);

// ---- Coordinate systems ---------------------------------------------------------

// The rows X, Y, Z and the origin of a sketch coordinate system: 0, or 1 for a
// tag that is none (identity and zero written).
int CS2_ask_cs_csys_data(tag_t cs, double matrix[9], double origin[3]);
// The sketch coordinate system a geometry belongs to (its first sketch); 0 for
// geometry of no sketch.
tag_t CS2_ask_assoc_cs(tag_t geometry);
// Sketcher vertices: an end (0 start, 1 end) of a member geometry of the sketch
// `cs`, an object of the sketch's part that refers to its geometry. Creating one
// raises SKET_ERR_not_a_sketch, SKET_ERR_bad_input for another end, or
// SKET_ERR_bad_geometry for geometry that is no member of the sketch (neither
// in its member list nor recorded as its member, planar/sketch_members.h).
tag_t CS2_create_vertex(tag_t cs, tag_t geometry, int end);
// The live vertices of the geometry, whichever sketch holds them (and whether or
// not the geometry is still its member), in no set order: a new array
// (SM_alloc) and its count (0 and null for none or a dead tag).
void CS2_ask_assoc_vertex(tag_t geometry, int* count, tag_t** vertices);
// Deletes the vertex; a tag that is no vertex: nothing.
void CS2_remove_vertex(tag_t vertex);
// The axes of a sketch coordinate system: member lines of the sketch that show
// its directions. Marks (or unmarks) a member geometry as such an axis, a mark
// kept with the geometry (saved, loaded and undone with it). Raises
// SKET_ERR_not_a_sketch for `cs`, SKET_ERR_bad_geometry for geometry that is no
// member of that sketch; nothing changes then.
void CS2_set_cs_axis(tag_t cs, tag_t geometry, bool axis);
// Whether the geometry is marked as an axis and still belongs to a sketch; false
// for anything else.
bool CS2__geom_is_cs_axis(tag_t geometry);
// The coordinate system of the active edit (CS2_activate_cs_of_object) until
// CS2_deactivate_cs; 0 for none.
tag_t CS2_ask_active_cs();
void CS2_deactivate_cs();
// The mirror of `point` about the line through `start` and `end` within the
// sketch plane, all in sketch coordinates: x and y are reflected, z is kept. 0,
// or 1 (point copied) for a line shorter than the length tolerance or values
// that are not finite.
int CS2_util_symmetry_point(const double start[3], const double end[3], const double point[3], double mirrored[3]);
// Adds coincident constraints between the ends of `geometry` and every end of
// another member curve of the sketch of `cs` within `tolerance` (unless such a
// constraint already joins the two curves); returns how many were added.
int CS2_util_auto_add_coincident(tag_t cs, tag_t geometry, double tolerance);
// Re-reads a member curve into the sketch coordinate system `cs`: 0 when it lies
// in its plane within the length tolerance, 1 for a coordinate system that is
// none or geometry that is no curve of it, 2 for a curve that left the plane.
int CS2_reread_geom(tag_t cs, tag_t geometry);
// Makes `target` (a member, or a curve to become one) the mirror image of
// `source` about the symmetry `line` within the sketch plane: its data are
// replaced by the mirrored curve's, it becomes a member, and a symmetry
// (source, line, target) joins them unless one about that line already does. 0,
// or 1 when a curve cannot be read or mirrored (nothing changed).
int SKET_mirror_sketch(tag_t sketch, tag_t line, tag_t source, tag_t target);
