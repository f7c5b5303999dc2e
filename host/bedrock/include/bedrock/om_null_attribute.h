// The null attribute identifier: the value an attribute identifier holds until
// the registration of its class binds it. Attribute tables built at run time copy
// it into each entry's identifier field.
#pragma once

#include "bedrock/om_class.h"

extern const Orvo::OM::AttributeId OM_null_attribute;
