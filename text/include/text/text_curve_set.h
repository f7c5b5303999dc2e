// The curves a stored text owns, gathered as a sorted set of unique tags.
#pragma once

#include <set>

#include "bedrock/om_class.h"

namespace Orvo::ModlCurve {
using TextCurveSet = std::set<tag_t>;
}  // namespace Orvo::ModlCurve
