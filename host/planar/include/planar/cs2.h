// The coordinate systems of sketches as the curve and point edits see them.
#pragma once

#include "bedrock/om.h"

// Before an object of a sketch is edited, the sketch's coordinate system becomes
// the active one, so that the edit is read in it. Sketch membership of objects
// is not kept in this host (no object belongs to a sketch), so the active
// coordinate system stays as it is for every object.
void CS2_activate_cs_of_object(tag_t object);
