// Names the spline classes use of each other before they are declared: the
// general spline definition, its working object and its exchange record, with
// the value types they pass.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_class.h"
#include "numera/types.h"

struct BCURVE_GENERAL_data_s;

namespace Orvo {
class BCURVE_general_parms;
class EXP_expression;
namespace ModlCurve {
class BCurveGeneral;
}
// An ordered set of tags in host memory.
using BCURVE_tag_set = std::set<tag_t, std::less<tag_t>, Memory::SMAlloc<tag_t>>;
}  // namespace Orvo
