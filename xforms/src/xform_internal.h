// Helpers shared by the sources of the transform family: the effective axes of a
// stored frame and the class-checked look-up of a frame.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

namespace Orvo {
class XFORM;
}

namespace Orvo::Xforms {

// The unit component of `y` perpendicular to `x` ((x × y) × x made unit at
// Numera::kZeroVectorTolerance; zero when it cannot be).
Math::Vector3 EffectiveY(const Math::Vector3& x, const Math::Vector3& y);
// unit(x × y), negated for a left-handed frame; zero when it cannot be made unit.
Math::Vector3 EffectiveZ(const Math::Vector3& x, const Math::Vector3& effectiveY, bool leftHanded);
// The frame of the tag; 660008 "%s %u is not of class XFORM_c" for anything else.
XFORM* XformOrRaise(tag_t tag);

}  // namespace Orvo::Xforms
