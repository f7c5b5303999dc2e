// The normal projection of a curve onto the faces of a body.
#pragma once

#include "tvkernel/tvkernel.h"

// Projects the curve (over its interval) along the normals of the body's faces
// onto those faces: each projected piece is an edge lying on a face, within the
// face's boundary, approximated within `tolerance` (kernel lengths, positive).
// Only pieces where the curve meets the body nearest are kept: a curve above a
// block's top projects onto the top, not also onto the bottom.
// The edges are those of a new wire body in *wire, which the caller deletes; a
// curve whose projection misses every face gives no edges and *wire 0. The
// edges come in *edges (TK_MEMORY_free), their count in *n_edges.
// TK_ERROR_not_an_entity / wrong_class for a curve that is no curve or a body
// that is no body, TK_ERROR_bad_value for a tolerance that is not a positive
// number, TK_ERROR_failed when the projection cannot be computed; outputs
// cleared on any error.
TK_ERROR_t TK_CURVE_project_normal_to_body(TK_ENTITY_t curve, TK_ENTITY_t body, double tolerance, TK_ENTITY_t* wire,
                                           int* n_edges, TK_ENTITY_t** edges);
