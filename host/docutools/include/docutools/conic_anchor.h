// The anchor point of a sketch conic: the point the sketcher places the conic
// by, recorded by whoever builds the sketch conic.
#pragma once

#include "bedrock/om.h"

// Records the conic's anchor (absolute coordinates); null forgets it.
void CRV_set_conic_anchor(tag_t conic, const double anchor[3]);
// The recorded anchor of the conic into `anchor`: true, or false and `anchor`
// untouched when none is recorded.
bool CRV_ask_conic_anchor(tag_t conic, double anchor[3]);
