// The face entity a face reference names.
#pragma once

#include "bedrock/om_class.h"

// The host face entity of a face reference; 0 for a tag that is no live face
// reference.
tag_t FREF_ask_zw_eid(tag_t face_reference);
