// Host curve entities from kernel curves.
#include "docutools/kernel_curve_entity.h"

#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "docutools/crvtrm.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Cross;

void Scaled(const TK_VECTOR_s& v, double scale, double out[3]) {
    for (int d = 0; d < 3; ++d) out[d] = v.coord[d] * scale;
}

// Exact evaluators of the analytic kinds; null when the kernel does not answer
// (*status says why) or the data make no record.
CALC_CURVE_struct_s* Line(int curve, const double range[2], double scale, int* status) {
    TK_VECTOR_s a[1], b[1];
    TK_ERROR_t err = TK_CURVE_eval(curve, range[0], 0, a);
    if (err == TK_ERROR_no_errors) err = TK_CURVE_eval(curve, range[1], 0, b);
    if (err != TK_ERROR_no_errors) return *status = err, nullptr;
    double start[3], end[3];
    Scaled(a[0], scale, start);
    Scaled(b[0], scale, end);
    return ev03p1(ev03p0(start, end));
}

CALC_CURVE_struct_s* Arc(int curve, const double range[2], double scale, int* status) {
    TK_CIRCLE_sf_s sf;
    const TK_ERROR_t err = TK_CIRCLE_ask(curve, &sf);
    if (err != TK_ERROR_no_errors) return *status = err, nullptr;
    // Kernel circles run centre + r (cos t X + sin t Y), Y = Z x X, as the arc record does.
    double centre[3], y[3];
    Scaled(sf.basis_set.location, scale, centre);
    Cross(sf.basis_set.axis.coord, sf.basis_set.ref_direction.coord, y);
    return ev05p1(ev05p0(range[0], range[1], centre, sf.radius * scale, sf.basis_set.ref_direction.coord, y));
}

CALC_CURVE_struct_s* Ellipse(int curve, const double range[2], double scale, int* status) {
    TK_ELLIPSE_sf_s sf;
    const TK_ERROR_t err = TK_ELLIPSE_ask(curve, &sf);
    if (err != TK_ERROR_no_errors) return *status = err, nullptr;
    double centre[3], frame[9];
    Scaled(sf.basis_set.location, scale, centre);
    for (int d = 0; d < 3; ++d) {
        frame[d] = sf.basis_set.ref_direction.coord[d];
        frame[6 + d] = sf.basis_set.axis.coord[d];
    }
    Cross(frame + 6, frame, frame + 3);
    return ev06p1(ev06p0(EVC_CONIC_ELLIPSE, range, centre, sf.R1 * scale, sf.R2 * scale, frame));
}

// Samples along a curve at which a conversion is checked against the curve.
constexpr int kConversionChecks = 32;

// Whether the converted curve runs within the tolerance of the curve at the
// checks over the range (both on the same parameter).
bool RunsAlong(CALC_CURVE_struct_s* converted, CALC_CURVE_struct_s* curve, const double range[2], double tolerance) {
    for (int k = 0; k <= kConversionChecks; ++k) {
        const double t = range[0] + (range[1] - range[0]) * k / kConversionChecks;
        double a[3], b[3];
        if (evcrve(converted, 0, t, a) || evcrve(curve, 0, t, b) || Orvo::Math::Distance(a, b) > tolerance)
            return false;
    }
    return true;
}

// A kernel B-curve as the B-curve record it is, cut to the range; null when the
// copy does not run along the curve within the kernel's precision (a form the
// copy does not take over exactly).
CALC_CURVE_struct_s* Copied(CALC_CURVE_struct_s* whole, const double range[2], double precision) {
    int status = 0;
    BCURVE_DATA* all = em0960(whole, 0, &status);
    if (!all) return nullptr;
    double own[2];
    BCEV_ask_range(all, own);
    BCURVE_DATA* piece = range[0] >= own[0] && range[1] <= own[1] ? em0941(all, range) : nullptr;
    ev0952(all);
    if (!piece) return nullptr;
    CALC_CURVE_struct_s* copy = ev09p1(piece);
    if (copy && RunsAlong(copy, whole, range, precision)) return copy;
    EVC_free(copy);
    return nullptr;
}

// A cubic B-curve within the tolerance of the kernel curve over the range; a
// kernel B-curve is taken over exactly. The fit aims at the kernel's own
// precision where that is tighter than the tolerance asked for, so that the
// host curve adds no error of its own to the kernel's (a fit that cannot reach
// it is made to the tolerance asked for).
CALC_CURVE_struct_s* Fitted(int curve, int curveClass, const double range[2], double tolerance, double scale,
                            int* status) {
    CALC_CURVE_struct_s* whole = EVC_create_kernel_curve(curve);
    if (!whole) return *status = PX_ERROR_wrong_type, nullptr;
    const double precision = TK_LINEAR_PRECISION * scale;
    if (curveClass == TK_CLASS_bcurve) {
        if (CALC_CURVE_struct_s* copy = Copied(whole, range, std::min(tolerance, precision))) {
            EVC_free(whole);
            return copy;
        }
    }
    double own[2];
    evcrvp(whole, own);
    CALC_CURVE_struct_s* piece = whole;
    if (range[0] != own[0] || range[1] != own[1]) {
        piece = crvtrm_edit_curve(whole, range[0], range[1]);
        EVC_free(whole);
        if (!piece) return *status = PX_ERROR_bad_value, nullptr;
    }
    int fit = 0;
    CALC_CURVE_struct_s* bcurve = nullptr;
    if (precision < tolerance) {
        const double tight[2] = {precision, Orvo::Numera::kAngleTolerance};
        bcurve = BSRF_crv_2_p_cub(piece, tight, &fit);
    }
    if (!bcurve) {
        const double asked[2] = {tolerance, Orvo::Numera::kAngleTolerance};
        bcurve = BSRF_crv_2_p_cub(piece, asked, &fit);
    }
    EVC_free(piece);
    if (!bcurve) return *status = PX_ERROR_no_result, nullptr;
    return bcurve;
}

}  // namespace

CALC_CURVE_struct_s* pxtccu_evaluator(int curve, double tolerance, const double range[2], int* status) {
    if (!status) return RDEBUG_REFUSE(nullptr, __func__, "no status output");
    *status = 0;
    if (!range) return *status = PX_ERROR_bad_value, RDEBUG_REFUSE(nullptr, __func__, "no range");
    if (!std::isfinite(tolerance) || !(tolerance > 0.0) || !std::isfinite(range[0]) || !std::isfinite(range[1]) ||
        !(range[1] > range[0]))
        return *status = PX_ERROR_bad_value,
               RDEBUG_REFUSE(nullptr, __func__, "tolerance %g or range [%g, %g] not finite or not increasing",
                             tolerance, range[0], range[1]);
    TK_CLASS_t cls = TK_CLASS_null;
    if (TK_ENTITY_ask_class(curve, &cls) != TK_ERROR_no_errors || cls < TK_CLASS_line || cls > 3099)
        return *status = PX_ERROR_wrong_type, RDEBUG_REFUSE(nullptr, __func__, "tag %d is no kernel curve", curve);
    const double scale = pxsfac.kernel_to_part;
    CALC_CURVE_struct_s* made = nullptr;
    switch (cls) {
    case TK_CLASS_line: made = Line(curve, range, scale, status); break;
    case TK_CLASS_circle: made = Arc(curve, range, scale, status); break;
    case TK_CLASS_ellipse: made = Ellipse(curve, range, scale, status); break;
    default: made = Fitted(curve, cls, range, tolerance, scale, status); break;
    }
    if (!made) {
        if (*status == 0) *status = PX_ERROR_bad_value;
        return RDEBUG_REFUSE(nullptr, __func__, "kernel curve %d (class %d) over [%g, %g] gives no curve (status %d)",
                             curve, cls, range[0], range[1], *status);
    }
    return made;
}

CALC_CURVE_struct_s* pxtccu_new(int curve, double tolerance, int option, const int continuity[2], int reserved,
                                const double range[2], tag_t* entity, int* status) {
    (void)option, (void)continuity, (void)reserved;
    if (entity) *entity = NULL_TAG;
    if (!status) return RDEBUG_REFUSE(nullptr, __func__, "no status output");
    *status = 0;
    if (!entity || !range)
        return *status = PX_ERROR_bad_value, RDEBUG_REFUSE(nullptr, __func__, "no entity output or no range");
    CALC_CURVE_struct_s* made = pxtccu_evaluator(curve, tolerance, range, status);
    if (!made) return nullptr;
    kcrvev(made, entity, status);
    if (*status != 0) {
        EVC_free(made);
        *entity = NULL_TAG;
        return RDEBUG_REFUSE(nullptr, __func__, "no entity made of kernel curve %d (status %d)", curve, *status);
    }
    return made;
}
