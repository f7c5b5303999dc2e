// What the constraint utilities of the modelling application answer about faces:
// the axis that defines a face.
#pragma once

#include "bedrock/om.h"

// Error of the constraint utilities.
inline constexpr int CONSTRAINT_ERR_NO_DEFINING_AXIS = 2650001;  // no solid face, or a surface without an axis

// The defining axis of a solid face (an entity occurrence of one is read through
// its prototype, untransformed): for a plane its normal (with the face's sense)
// through the plane's origin; for a cylinder, cone, torus or spun surface its axis
// direction and a point of the axis. Returns 0 with the unit direction and the
// point (part units), or CONSTRAINT_ERR_NO_DEFINING_AXIS for anything else (a
// sphere, a free-form surface, no face), or the kernel query's code; the outputs
// are then left as they were.
int CONSTRAINT_ask_defining_axis(tag_t face, double direction[3], double point[3]);
