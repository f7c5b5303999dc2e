// A B-curve record handed to the kernel (see the header).
#include "calculus/kernel_bcurve.h"

#include "kernel_curves.h"

int EVC_bcurve_to_kernel(const BCURVE_DATA* curve, double scale, int* tag) {
    return calculus::BCurveToKernel(curve, scale, tag);
}
