// Kernel-unit points of an occurrence's prototype carried into the assembly.
#pragma once

#include "bedrock/om_class.h"

// A point in kernel units carried into the assembly by the occurrence, in kernel
// units again: `factor` takes part lengths to kernel lengths (the inverse of the
// caller's kernel-to-part scale), so out = factor * OCC_transform_point(point /
// factor). The identity for an object that is no occurrence. Raises DOCU_ERR_OCC
// for a factor that is zero or not finite, and for a point that is not finite.
void OCC_transform_tavrid_point(const double point[3], tag_t occurrence, double factor, double out[3]);
