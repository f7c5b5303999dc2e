// The builder of a datum plane (class DPLANE_BUILDER1): an object of the part,
// made while a datum plane is being defined, that holds the plane it builds.
// The automation's plane interface works on the plane a builder holds.
#pragma once

#include "bedrock/om.h"

extern int DPLANE_BUILDER1ClassId;

// A new builder of the part holding the plane (0 for none yet).
tag_t DPLANE_BUILDER1_create(tag_t part, tag_t plane);
// The plane the builder holds; 0 for any other object.
tag_t DPLANE_BUILDER1_ask_plane(tag_t builder);
