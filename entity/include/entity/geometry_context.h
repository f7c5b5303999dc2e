// Where geometry queries are asked from: the homogeneous point transform by a
// 4x4 matrix that the geometry classes (curve wrappers, clipping) share. The
// query options and the query context (which object is queried, its occurrence
// transform and the caller's extra transform) are to join it here.
#pragma once

#include "numera/types.h"

namespace Orvo::Geometry {

// A point through a transform m (row-major, rows 0-2 the linear part with the
// translation in column 3): w = m12 x + m13 y + m14 z + m15, kept at least 1e-19
// in magnitude as numera's transforms keep it (a w in [0, 1e-19) becomes 1e-19,
// one in (-1e-19, 0) becomes -1e-19), then x' = (m0 x + m1 y + m2 z + m3) / w and
// so on. A point or matrix that is not finite raises numera's bad-argument error.
Math::Point3 TransformPointHomogeneous(const MTX4_s& m, const Math::Point3& p);

}  // namespace Orvo::Geometry
