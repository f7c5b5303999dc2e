// The value of a scalar as the families below the scalar family read it (the
// arc definitions read their radius and angles). The scalars themselves, and
// this reader, are defined with the scalar family.
#pragma once

#include "bedrock/om.h"

// The stored value; never evaluates.
double SCALAR_ask_double(tag_t scalar);
