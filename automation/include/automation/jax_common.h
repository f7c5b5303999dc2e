// What the implementations of the automation classes share: the finding of an
// entity of a type by its journal identifier, the tests of arc radii and angles,
// and points expressed in a matrix's axes.
#pragma once

#include "bedrock/om.h"
#include "bedrock/text.h"
#include "numera/types.h"

// Result codes of the curve automation.
inline constexpr int JA_ERR_SAME_END_POINTS = 1710006;
inline constexpr int JA_ERR_NO_ARC = 1710011;
inline constexpr int JA_ERR_EQUAL_ANGLES = 1710014;
inline constexpr int JA_ERR_ARC_POINTS_COINCIDE = 1710020;
inline constexpr int JA_ERR_RADIUS = 1710021;
inline constexpr int JA_ERR_INFINITE_LINE_POINTS = 1710022;
inline constexpr int JA_ERR_NO_INFINITE_LINE = 1710058;
inline constexpr int JA_ERR_NULL_MATRIX = 660001;
inline constexpr int JA_ERR_NULL_START = 3520002;  // a line or infinite line without its first input

// The object of the part (of `object`) that the journal identifier names, when
// its entity type is `type` and, unless -1, its subtype `subtype`: 0 and its tag.
// Otherwise the null tag and 3520016.
int JA__find_entity(tag_t object, const TEXT_s* identifier, int type, int subtype, tag_t* found);
// 1710021 for a radius below the length tolerance (a negative one among them) or
// not finite, else 0.
int JA__check_arc_radius(double radius);
// 1710014 for angles within Numera::kAngleTolerance of each other or not finite, else 0.
int JA__check_arc_angles(double start, double end);
// The point's coordinates in the axes of the matrix (its dot products with the rows).
void JA__in_matrix_axes(const MTX3_s& m, const double point[3], double out[3]);
