// Helpers shared by the text sources.
#pragma once

#include <vector>

#include "bedrock/om_class.h"

namespace Orvo::Text {

// Deletes curve entities as the text code always does: the display forgets
// each, it sleeps and is logged for deletion after the update; the run is one
// series of display changes. Tags that name no live entity are passed over.
void DeleteCurves(const std::vector<tag_t>& curves);

// Hands out `curves` as a host array (SM_alloc) in *out when out is given and
// the list is not empty; answers the count.
int HandOut(const std::vector<tag_t>& curves, tag_t** out);

}  // namespace Orvo::Text
