// What the constraint utilities of the modelling application answer about
// spherical faces: the sphere that defines a face.
#pragma once

#include "bedrock/om.h"

// Error of a face that is no sphere.
inline constexpr int CONSTRAINT_ERR_NO_DEFINING_SPHERE = 2650002;

// The centre and radius (part units) of a spherical solid face (an entity
// occurrence of one is read through its prototype, untransformed). Returns 0, or
// CONSTRAINT_ERR_NO_DEFINING_SPHERE for any other face or object, or the face
// query's code; the outputs are then left as they were.
int CONSTRAINT_ask_defining_sphere(tag_t face, double centre[3], double* radius);
