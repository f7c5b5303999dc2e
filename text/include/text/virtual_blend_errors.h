// The codes of the virtual blend curves (3190133 to 3190149) and how they are
// raised: through ERROR_raise with the code's own text.
#pragma once

#include "bedrock/om_class.h"

namespace Orvo::Error {
class Exception;
}

namespace Orvo::WireFrame {

inline constexpr int kVirtualBlendNotTangent = 3190133;      // fewer than two construction faces
inline constexpr int kVirtualBlendCorner = 3190134;          // more than two construction surfaces
inline constexpr int kVirtualBlendCannotTrim = 3190135;      // a trim set does not cut the curve
inline constexpr int kVirtualBlendNoIntersection = 3190136;  // the construction faces do not meet
inline constexpr int kVirtualBlendTwoEdges = 3190137;        // an end chain without edges
inline constexpr int kVirtualBlendNoTrimObject = 3190138;    // neither trim faces nor trim edges
inline constexpr int kVirtualBlendNotBlend = 3190139;        // no kernel face, or no blend
inline constexpr int kVirtualBlendNoFace = 3190140;          // no face given
inline constexpr int kVirtualBlendBadOption = 3190141;       // update option outside 0 to 3
inline constexpr int kVirtualBlendNoCurve = 3190142;         // the kernel curve gave no host curve
inline constexpr int kFirstVirtualBlendError = 3190133;
inline constexpr int kLastVirtualBlendError = 3190149;

// Raises the code with its registered text.
[[noreturn]] void RaiseVirtualBlendError(int code);

// Raises, for an error caught while a virtual sharp edge (or, with
// `centerline`, a virtual centerline) of the blend face updates, the error the
// host reports: 1520045 to 1520048 or 1520021 with their texts by the code
// caught; an error that must travel on unchanged (ERROR_should_be_reraised),
// unless its code is one of the family's, is raised again as it is.
[[noreturn]] void RaiseVirtualBlendErrorForHost(const Error::Exception& caught, tag_t blend, bool centerline);

}  // namespace Orvo::WireFrame
