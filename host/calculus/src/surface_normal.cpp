// The normal of an evaluator surface at parameters, as the sweeps that take
// tangent planes from faces ask it.
#include <algorithm>

#include "bedrock/debug.h"
#include "calculus/surface.h"

int em0146(const SURF* surface, const double uv[2], double normal[3]) {
    if (!surface || !uv || !normal) return RDEBUG_REFUSE(1, __func__, "no surface, parameters or output");
    SRF_VALUE value;
    if (evsrfe(surface, SRF_REQ_SU | SRF_REQ_SV, uv, &value) != 0)
        return RDEBUG_REFUSE(1, __func__, "surface not evaluated at (%g, %g)", uv[0], uv[1]);
    std::copy(value.raw_normal, value.raw_normal + 3, normal);
    return 0;
}
