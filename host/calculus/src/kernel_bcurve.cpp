// Library curves as kernel B-curves (see the header).
#include "calculus/kernel_bcurve.h"

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "kernel_curves.h"
#include "numera/tol.h"

int EVC_bcurve_to_kernel(const BCURVE_DATA* curve, double scale, int* tag) {
    return calculus::BCurveToKernel(curve, scale, tag);
}

int EVC_make_kernel_bcurve(CALC_CURVE_struct_s* curve, int* tag) {
    if (!tag) return RDEBUG_REFUSE(1, __func__, "no output");
    *tag = 0;
    int status = 0;
    BCURVE_DATA* record = em0960(curve, 1, &status);
    if (!record) return RDEBUG_REFUSE(1, __func__, "no B-curve form (status %d)", status);
    const int made = EVC_bcurve_to_kernel(record, pxsfac.part_to_kernel, tag);  // says why it refuses
    ev0952(record);
    return made == 0 ? 0 : 1;
}
