// The virtual sharp edge of a blend found from an edge the blend was built on.
#pragma once

#include "bedrock/om.h"

namespace Orvo::WireFrame {

// Makes a virtual sharp edge for a blend that uses the edge: the edge's
// reference (MOD_UI_ask_ref_of_disp_entity) must be in use; of the face
// references that use it, in their order, the first whose face has a kernel face
// and is a blend, but neither a corner nor a character blend, gets a new virtual
// sharp edge in the work part, updated within modelling. Its tag, or 0 for a
// null edge, an edge without a used reference, no such face, or a failed
// creation. Every call makes a new curve, also when the blend has one.
tag_t EdgeFindVirtualBlendCurve(tag_t edge);

}  // namespace Orvo::WireFrame
