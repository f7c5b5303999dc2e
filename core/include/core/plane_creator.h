// The creation of plane smart objects for model code below the planes: the
// automation layer's plane creator (its plane collection, journalled or not),
// installed when the layer that offers it starts. Until one is installed, no
// plane can be made this way and the caller gets none.
#pragma once

#include "bedrock/om_class.h"

// Creates a plane of the owner's part by the method from the origin and the
// normal (update option 1), then sets its method, its defining objects, flip,
// expression text (null for none), alternate and, for method 21 only, percent.
// `journalled` asks for the journalled form, which records the call. Returns 0
// with the new plane, or an error code with 0.
using CORE_plane_creator_t = int (*)(bool journalled, tag_t owner, int method, int alternate, const double origin[3],
                                     const double normal[3], const char* expression, bool flip, bool percent, int count,
                                     const tag_t* objects, tag_t* plane);

// Installs the creator (null uninstalls it); the installed one, or null.
void CORE_set_plane_creator(CORE_plane_creator_t creator);
CORE_plane_creator_t CORE_ask_plane_creator();

// Plane method of a plane normal to a curve at a point on it.
inline constexpr int CORE_PLANE_METHOD_NORMAL_TO_CURVE_AT_POINT = 23;
