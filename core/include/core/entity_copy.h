// What every copy of an entity in a paste shares: the paste learns the copy of
// the source, and the copy takes over the source's two 16-bit status words (the
// hidden state among them), so that it shows as the source did.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
class CMCP_closure;
class RM_entity;
}  // namespace Orvo

namespace Orvo::Core {

// Records `copy` as the copy of `source` in the paste's copy map (when there is a
// paste with one) and writes the source's status words onto the copy, each write
// logged for undo.
void EnterEntityCopy(CMCP_closure* closure, const RM_entity& source, tag_t copy);

}  // namespace Orvo::Core
