// The coordinate systems of sketches as the curve and point edits see them.
#pragma once

#include "bedrock/om.h"

// Before an object of a sketch is edited, the sketch's coordinate system becomes
// the active one, so that the edit is read in it (planar/sketch.h: the sketches
// and CS2_ask_active_cs). An object of no sketch leaves the active coordinate
// system as it is.
void CS2_activate_cs_of_object(tag_t object);
