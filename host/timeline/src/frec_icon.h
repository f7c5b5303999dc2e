// The navigator icon of a feature record (timeline/datum_features.h): an optional
// attribute of the record for the session only (never saved), so that it goes
// with the record when the record is deleted and comes back with it on undo.
#pragma once

#include "bedrock/om.h"

namespace Orvo::Timeline {
extern OM::AttributeId FrecIconAttId;
}  // namespace Orvo::Timeline
