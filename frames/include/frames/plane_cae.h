// Planes computed from objects of the analysis application (the PLANE_CAE_parms
// definition): the evaluation of each method type, which the definition runs at
// every update. The application is reached through its registered callbacks
// (core/caegeom_utility.h) and through the role objects of definitions
// (locators, directors, operators).
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// The result of a type-20 plane whose director runs along the reference normal.
inline constexpr int PLANE_CAE_DIRECTION_ALONG_NORMAL = 670309;

// The plane of a method type from its inputs: origin and matrix go in as the
// plane's current ones and come back computed. Method types 2 (through an edge or
// face), 10 (two operators: midway or bisecting), 11 and 13 (tangent to a face,
// through a point or at the face's first point), 19 (offset from an operator by
// the expression), 20 (through a director at the expression's angle, degrees, to
// an operator), 22 (a locator and a director) and 27 (two directors). Answers 1
// when done or when the inputs leave the plane as it was; -1, writing nothing,
// when the inputs are degenerate: two operators that make no plane, a zero face
// direction (2), a missing director or operator or a failed rotation (20), no
// locator (22), parallel or skew directors (27);
// PLANE_CAE_DIRECTION_ALONG_NORMAL for a type-20 director along the operator's
// normal. Any other type answers 1 and changes nothing.
int CAE_PLANE_UTILS_evaluate_plane(int count, const tag_t* tags, int methodType, tag_t exp, bool flip,
                                   Orvo::Math::Point3* origin, MTX3_s* matrix);

// Switches a plane between the analysis-application definition and the
// constraint-defined one, by whether the tags name an analysis object (an entity
// of type 31): the new definition is made from the plane's record and replaces
// the old one. False, changing nothing, for no tags or when the plane's
// definition is already of the kind the tags ask for.
bool PLANE__replace_parms(tag_t plane, int count, const tag_t* tags);
