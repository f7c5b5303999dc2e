// Ranges of int attributes: a class description may give an int attribute the
// lowest and highest value it takes (the slot at 48 of its attribute table
// row); setters test a value against it before writing.
#pragma once

#include "bedrock/om_class.h"

namespace Orvo::OM {

// Whether the value lies in the attribute's registered range; any value does for
// an attribute without one. The attribute must be one of the object's class.
bool CheckAttributeValue(const Object* object, const AttributeId& attribute, long long value);
// Refuses a value outside the attribute's range (kBadValueError, naming the range).
[[noreturn]] void ThrowAttributeOutOfRange(const Object* object, const AttributeId& attribute, long long value);

}  // namespace Orvo::OM
