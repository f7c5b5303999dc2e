// Helpers shared by the scalar family's sources.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
class SCALAR;
}

namespace Orvo::Scalars {

// The scalar of a tag; 660008 "%s %u is not of class SCALAR_c" for anything else.
SCALAR* ScalarOrRaise(tag_t tag);
// Marks the scalar modified and writes its value.
void WriteValue(SCALAR* scalar, double value);
// Tells the rule language that the expressions reading the scalar changed.
void NotifyExpressions(SCALAR* scalar);

}  // namespace Orvo::Scalars
