// Smart objects kept from the user: those a definition makes for its own use
// and hides, which dialogs list apart from the user's own parents.
#pragma once

#include "bedrock/om.h"

// Whether the tag is a smart object (one with a definition) that is hidden
// (visibility option 0).
bool SO_IsSoInternal(tag_t tag);
