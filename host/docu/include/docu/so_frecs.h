// Asking the feature records among a smart object's parents for their update.
#pragma once

#include "bedrock/om.h"

// Asks for the update of the feature records among the smart object's parents
// (SO_ask_parent_frecs, direct parents only): each is logged for the next update,
// so that modelling brings the object up to date with them.
void SO_update_parent_frecs(tag_t tag);
