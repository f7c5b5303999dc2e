// The solid bodies of a part that the kernel measures, shared by the single and
// the component-set measurements.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo::SolidShape {

// The part's solid bodies that stand for a kernel body, in the part's order.
std::vector<tag_t> solid_bodies_of_part(tag_t part);

}  // namespace Orvo::SolidShape
