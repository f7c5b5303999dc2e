// Kernel-unit points carried into the assembly through the part-unit transform
// of an occurrence.
#include "instances/occ_tavrid.h"

#include <cmath>

#include "bedrock/error.h"
#include "docu/errors.h"
#include "instances/occ.h"

// Moves a kernel-unit point by the transform of an occurrence, which works in part units, and
// returns it in kernel units. A zero or non-finite factor or a non-finite coordinate is refused
// first.
void OCC_transform_tavrid_point(const double point[3], tag_t occurrence, double factor, double out[3]) {
    if (!std::isfinite(factor) || factor == 0.0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Cannot carry a kernel point by the unit factor %g", factor);
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_OCC, "Cannot carry the kernel point (%g, %g, %g)", point[0], point[1],
                    point[2]);
    // With factor 0.001, 0.5 becomes 500; a shift of 100 gives 600, returned as 0.6.
    const double inPartUnits[3] = {point[0] / factor, point[1] / factor, point[2] / factor};
    double moved[3];
    OCC_transform_point(inPartUnits, occurrence, moved);
    for (int i = 0; i < 3; ++i) out[i] = moved[i] * factor;
}
