// The normal projection of curve entities onto kernel bodies.
#include "solidshape/cproj.h"

#include <cmath>

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "calculus/kernel_bcurve.h"
#include "tvkernel/normal_projection.h"

// Turns the curve entity into a temporary kernel B-curve and has the kernel project that along the
// normals of the body, handing back a wire and its edges. The outputs are cleared before the
// checks, so a refused input leaves zeros and a null list.
int CPROJ_normal_body(tag_t curve, int body, double tolerance, int* wire, int* n_edges, int** edges) {
    if (wire) *wire = 0;
    if (n_edges) *n_edges = 0;
    if (edges) *edges = nullptr;
    if (!wire || !n_edges || !edges || !std::isfinite(tolerance) || !(tolerance > 0.0))
        return RDEBUG_REFUSE(CPROJ_ERR_BAD_INPUT, __func__, "no output or tolerance %g not positive", tolerance);
    EVC_scoped_curve evaluator{EVC_initialize(curve)};
    int kernelCurve = 0;
    if (!evaluator.curve || EVC_make_kernel_bcurve(evaluator.curve, &kernelCurve) != 0)
        return RDEBUG_REFUSE(CPROJ_ERR_NO_CURVE, __func__, "tag %u has no kernel curve", curve);
    const TK_ERROR_t err = TK_CURVE_project_normal_to_body(kernelCurve, body, tolerance, wire, n_edges, edges);
    // The kernel curve serves only as input to the projection and is deleted before err is tested,
    // so neither outcome leaves it behind.
    TK_ENTITY_delete(1, &kernelCurve);
    if (err != TK_ERROR_no_errors)
        return RDEBUG_REFUSE(CPROJ_ERR_FAILED, __func__, "curve %u onto body %d: kernel error %d", curve, body, err);
    return 0;
}
