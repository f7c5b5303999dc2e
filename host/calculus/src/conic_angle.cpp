// Points of circles and ellipses at an angle about their centre.
#include "calculus/conic_angle.h"

#include <cmath>

#include "bedrock/debug.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

// The kernel class of the curve under a kernel handle; null for other handles.
TK_CLASS_t KernelClass(const CALC_CURVE_struct_s* curve) {
    if (!curve || curve->type != CALC_CURVE_KERNEL || !curve->data) return TK_CLASS_null;
    TK_CLASS_t cls = TK_CLASS_null;
    if (TK_ENTITY_ask_class(static_cast<const TV_CV_DATA*>(curve->data)->tag, &cls) != TK_ERROR_no_errors)
        return TK_CLASS_null;
    return cls;
}

}  // namespace

int EVC_ask_circular_kind(const CALC_CURVE_struct_s* curve) {
    switch (KernelClass(curve)) {
    case TK_CLASS_circle: return EVC_arc;
    case TK_CLASS_ellipse: return EVC_ellipse;
    default: return EVC_ask_curve_type(curve);
    }
}

int em0230(unsigned int curve, int flag, double degrees, double point[3]) {
    if (!point || flag != 0 || !std::isfinite(degrees))
        return RDEBUG_REFUSE(1, __func__, "no output, flag %d or angle %g not finite", flag, degrees);
    EVC_scoped_curve evaluator(evcrvu(curve));
    const int kind = EVC_ask_circular_kind(evaluator.curve);
    if (kind != EVC_arc && kind != EVC_ellipse)
        return RDEBUG_REFUSE(1, __func__, "curve %u of kind %d is no circle or ellipse", curve, kind);
    // Arc and ellipse records, and kernel circles and ellipses, are parametrised
    // by the angle about the centre from their X axis: the point is the one at
    // that parameter, evaluated on the whole carrier. An edge that runs against
    // its kernel curve is read along the curve itself, so that its axes are the
    // curve's.
    CALC_CURVE_struct_s carrier = *evaluator.curve;
    carrier.closure = 0;
    carrier.reversed = 0;
    double at[3];
    if (evcrve(&carrier, 0, degrees / Orvo::Math::kDegreesPerRadian, at) != 0)
        return RDEBUG_REFUSE(1, __func__, "curve %u not evaluated at %g degrees", curve, degrees);
    for (int d = 0; d < 3; ++d) point[d] = at[d];
    return 0;
}
