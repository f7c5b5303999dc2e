// Moving a rule-language link from one host object to another.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
class KLINK;
}

// The link's host object becomes `object` (the link then serves that object:
// KLINK_ask_klink_of_object finds it there, no longer at the old one). The
// instance and the rule class stay.
void KLINK_replace_zw_object(Orvo::KLINK* link, tag_t object);
