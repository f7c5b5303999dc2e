// Values attributes take: a class description may give an int attribute the
// lowest and highest value it takes (the slot at 48 of its attribute table
// row), and a double attribute takes finite values only; setters test a value
// before writing.
#pragma once

#include "bedrock/om_class.h"

namespace Orvo::OM {

// Whether the value lies in the attribute's registered range; any value does for
// an attribute without one. The attribute must be one of the object's class.
bool CheckAttributeValue(const Object* object, const AttributeId& attribute, long long value);
// Refuses a value outside the attribute's range (kBadValueError, naming the range).
[[noreturn]] void ThrowAttributeOutOfRange(const Object* object, const AttributeId& attribute, long long value);
// Refuses a value of a double attribute that is not a number or is infinite
// (kBadValueError, naming the attribute).
[[noreturn]] void ThrowNonFiniteValue(const Object* object, const AttributeId& attribute, double value);

}  // namespace Orvo::OM
