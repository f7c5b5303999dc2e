// Joining curve entities end to end into new curves.
#pragma once

#include "bedrock/om_class.h"

// Statuses of the join.
inline constexpr int CRV_JOIN_ERR_BAD_INPUT = 1;  // no curves, a null argument, an unknown option, a bad tolerance
inline constexpr int CRV_JOIN_ERR_NO_CURVE = 2;   // a tag names no curve
inline constexpr int CRV_JOIN_ERR_JOIN = 3;       // a chain of curves cannot be made into one B-curve
inline constexpr int CRV_JOIN_ERR_CREATION = 4;   // a joined curve entity cannot be made

// The automatic join (option 2): the curves are gathered into chains whose ends
// meet within the distance tolerance (tolerances[0]; tolerances[1], the angle
// tolerance in degrees, is accepted and not used: the pieces join as they are,
// corners included). Each chain is taken in the order the curves are given,
// starting from the first curve not yet used and growing at both ends, a piece
// reversed where it meets the chain by its end; each becomes one new B-curve
// entity of the work part. The given curves stay as they are.
// 0 with the joined curves in *joined (host memory, SM_free) and their count,
// or a status with 0 and null; the curves made before a failure are deleted.
int CRV_JOIN_auto_v17_join_cvs(int count, const tag_t* curves, int option, const double tolerances[2], int* num_joined,
                               tag_t** joined);
