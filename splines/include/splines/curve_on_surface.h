// The newer spline on faces (Orvo::ModlCurve::CurveOnSurfaceParms, declared in
// splines/ModlCurve_CurveOnSurfaceParms.h): the constraint types its callers
// exchange with it, and their predicates.
#pragma once

// Constraint type of a point.
enum COS_constraint_type_e : int {
    COS_CONSTRAINT_NONE = 0,
    COS_CONSTRAINT_G1 = 1,              // a direction
    COS_CONSTRAINT_G1_MAGNITUDE = 2,    // a direction with a magnitude
    COS_CONSTRAINT_G2 = 3,              // a direction and a curvature
    COS_CONSTRAINT_G2_MAGNITUDE = 4,    // both, the direction with a magnitude
    COS_CONSTRAINT_AUTOMATIC_G1 = 101,  // a direction inferred from the point's face or curve
    COS_CONSTRAINT_AUTOMATIC_G2 = 102,  // a direction and a curvature inferred so
};

// Kind of an inferred direction on a face: 0 along the parameter direction the
// slope follows most, 1 at the slope's angle from the first parameter direction.
enum COS_direction_type_e : int {
    COS_DIRECTION_TYPE_0 = 0,
    COS_DIRECTION_TYPE_1 = 1,
};

namespace Orvo::ModlCurve {
bool COS_has_tangent(int type);    // 1, 2, 3, 4, 101, 102
bool COS_has_magnitude(int type);  // 2, 4
bool COS_has_curvature(int type);  // 3, 4, 102
bool COS_is_automatic(int type);   // 101, 102
}  // namespace Orvo::ModlCurve
