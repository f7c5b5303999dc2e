/*
 * Defines a constant attribute id, set from empty braces, as null.
 */
#include "bedrock/om_null_attribute.h"

const Orvo::OM::AttributeId OM_null_attribute{};
