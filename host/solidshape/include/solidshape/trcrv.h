// Curve measures and trimming of curve entities: the length of a curve, the
// parameter at an arc length, the trim of a B-curve entity at one parameter, and
// the box of an entity for extending a curve towards it.
//
// Curves are reached through the evaluator resolvers (libcalculus); trimming
// writes B-curve entities (libdocutools). Point entities belong to the library
// above: their positions come through the reader it installs.
#pragma once

#include "bedrock/om_class.h"

// Statuses.
inline constexpr int TRCRV_ERR_NO_CURVE = 1;    // the tag names no curve (no evaluator)
inline constexpr int TRCRV_ERR_BAD_VALUE = 2;   // a value outside what the curve allows
inline constexpr int TRCRV_ERR_WRONG_TYPE = 3;  // an entity this call does not handle

// Arc length of the curve over its parameter range; -1 for a tag without a curve.
double TRCRV_length(tag_t curve);
// The parameter at arc length `length` from the start of the curve's range (0 to
// its length, within the length tolerance): 0, or a status (*parameter untouched).
int TRCRV_parm_at_length(tag_t curve, double length, double* parameter);
// Trims a B-curve entity at the parameter, keeping the part after it (keep_after
// true) or before it. A parameter at the kept part's far end is refused, one at
// the other end changes nothing. 0, or a status with the curve unchanged.
int TRCRV_trim_curves_to_one_parm(tag_t curve, double parameter, bool keep_after);

// Reader of the position of a point entity of the library (installed by the
// library's class table): true with the coordinates, false for a tag that is no
// point.
using TRCRV_point_reader_t = bool (*)(tag_t point, double position[3]);
void TRCRV_set_point_reader(TRCRV_point_reader_t reader);
// The box (BOX3_s order: min x, max x, min y, max y, min z, max z) of an entity
// met from a curve end running along `direction`: a point's box is the point
// itself (*flag 1), a curve's the box of its points (*flag 0). 0, or a status.
int TRCRV_get_ent_bound_box(tag_t entity, const double direction[3], double box[6], int* flag);
