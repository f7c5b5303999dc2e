// Entity services of the part library: the orientation-matrix link of entities.
// Arcs, conics, coordinate systems and planes keep their orientation in a matrix
// entity (type 55) that several entities may share; these calls read and set the
// link and read the matrix's rows X, Y and Z (Z = X × Y of the six stored values).
#pragma once

#include "bedrock/callback.h"
#include "bedrock/om.h"

// Entity type of orientation-matrix entities.
inline constexpr int ES_MATRIX_TYPE = 55;

// The matrix entity of an entity, 0 when it has none. Raises for a tag that names
// no live entity.
tag_t ES_ask_matrix_tag_of_entity(tag_t entity);
// The nine values of the entity's matrix, rows X, Y, Z; the identity for an entity
// without one. Raises for a tag that names no live entity, and when the matrix
// holds no values.
void ES_ask_matrix_values_of_entity(tag_t entity, double values[9]);
// Both at once: the entity's matrix tag (0 for none) and its nine values (the
// identity without one).
void ES__ask_elems_of_matrix(tag_t entity, tag_t* matrix, double values[9]);
// Makes `matrix` (an entity of type 55 in the entity's part, or 0 to remove the
// link) the entity's matrix; the entity is marked modified first. Raises, changing
// nothing, for a non-entity, a matrix of another type or part, or the entity itself.
void ES_set_matrix_of_entity(tag_t entity, tag_t matrix);
// The same for entities being made: with `markModified` false the entity is not
// marked modified.
void ES__set_matrix_of_entity(tag_t entity, tag_t matrix, bool markModified);
// Sets the matrix like ES_set_matrix_of_entity; the former matrix, when no object
// refers to it any more, is logged for deletion.
void ES_replace_matrix_of_entity(tag_t entity, tag_t matrix);

// ---- Coordinate-system entities -----------------------------------------------------------

// The reason whose callback list is called with the tag (a tag_t*) of every new
// coordinate-system entity.
extern const CALLBACK_reason_s ES_csys_create_reason;
// The reasons whose callback lists are called when a coordinate system is
// highlighted and when its highlight is taken away, with an ES_csys_highlight_data_s*.
extern const CALLBACK_reason_s ES_csys_highlight_reason;
extern const CALLBACK_reason_s ES_csys_unhighlight_reason;
// What those lists are told: the identifying value of the highlight.
struct ES_csys_highlight_data_s {
    int id;
};
// Sets the display width of an entity (the other display data stay).
void ES_write_width(tag_t entity, int width);
