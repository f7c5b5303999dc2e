// The inverse of a 4x4 matrix under the host's numbered name, over MTX4_invert.
#include "numera/invert44.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "numera/mtx.h"

int invert44(const double m[16], double inverse[16]) {
    MTX4_s in, out;
    std::copy(m, m + 16, in.m);
    if (MTX4_invert(&in, &out) == 0) return RDEBUG_REFUSE(1, __func__, "singular or non-finite matrix");
    std::copy(out.m, out.m + 16, inverse);
    return 0;
}
