// Distances between placed topologies: the minimum (global, or the local one
// nearest to start guesses), the maximum and the clearance along a direction.
// Each side is a set of kernel topologies (bodies, faces, edges, vertices) or
// geometry, optionally moved by a placement (a rigid motion with a uniform scale,
// row-major 3x4: rows of the rotation-and-scale with the translation in column
// 3, kernel lengths). Positions are kernel lengths in the placed frame.
#pragma once

#include "tvkernel/tvkernel.h"

struct TK_MEASURE_side_s {
    int n_entities;
    const TK_ENTITY_t* entities;
    const double* placement;  // 12 doubles, or null for none
};

struct TK_MEASURE_result_s {
    double distance;
    TK_VECTOR_s end[2];   // on the first and the second side, placed
    int entity_index[2];  // the index of the entity of each side the end lies on
};

// The minimum distance between the sides. With a guess for a side (null for
// none), the local minimum nearest the guesses: the side is narrowed to its
// face, edge or vertex nearest the guess and the pair of mutually nearest points
// is sought by alternate projection from there.
TK_ERROR_t TK_MEASURE_minimum(const TK_MEASURE_side_s* first, const TK_MEASURE_side_s* second,
                              const TK_VECTOR_s* guess_first, const TK_VECTOR_s* guess_second,
                              TK_MEASURE_result_s* result);

// The maximum distance between points of the sides: the farthest pair of their
// meshes, refined on the exact geometry by alternate farthest points (each the
// farthest point of one side from the other's current point, among its vertices,
// the extrema of its edges and the extrema of its faces that lie inside them).
TK_ERROR_t TK_MEASURE_maximum(const TK_MEASURE_side_s* first, const TK_MEASURE_side_s* second,
                              TK_MEASURE_result_s* result);

// How far the first side can travel along `direction` before it touches the
// second: type 1 along the direction, 2 against it, 3 the nearer of the two.
// Started by rays along the direction from the mesh nodes of each side to the
// other, then refined on the exact faces by moving the best ray across the
// direction while the gap shrinks; TK_ERROR_failed when no ray meets (the sides
// never touch that way).
// The ends are the first side's point and the point it touches.
TK_ERROR_t TK_MEASURE_clearance(const TK_MEASURE_side_s* first, const TK_MEASURE_side_s* second, int type,
                                const TK_VECTOR_s* direction, TK_MEASURE_result_s* result);
