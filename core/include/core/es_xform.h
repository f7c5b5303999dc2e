// The matrix of a transform and its change since the last update, as the families
// below the transform family read them (extracted curves map their copies by them).
// The transforms themselves, and these readers, are defined with the transform family.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// The frame as a 4x4 matrix (rows X, Y, Z with the origin in column 3, last row
// (0, 0, 0, scale)). The null tag is the absolute frame (identity); any other tag is
// checked.
MTX4_s XFORM_ask_xform(tag_t xform);
// The definition's delta while the frame is logged for update and its definition has
// one (XFORM_has_update_delta); otherwise, and for a frame without a definition, the
// identity.
MTX4_s XFORM_ask_delta(tag_t xform);
