// Trimmed curves: a bounded copy of a curve over a part of its interval, on a
// periodic curve also through the seam.
#include "internal.h"

#include <algorithm>
#include <cmath>

using namespace tk;

TK_ERROR_t TK_CURVE_make_trimmed(TK_ENTITY_t curve, double t0, double t1, TK_ENTITY_t* trimmed) {
    if (!trimmed) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "trimmed null");
    *trimmed = 0;
    TK_ERROR_t err;
    Entity* e = get_curve(curve, err);
    if (!e) return err;
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "parameters %g, %g not finite", t0, t1);
    double f, l;
    curve_interval(*e, f, l);
    const double margin = kRelativeMargin * std::max(1.0, l - f);
    const bool periodic = !e->bounded && e->curve->IsPeriodic();
    if (t0 < f - margin || t0 > l + margin || t1 < f - margin || t1 > l + margin)
        return RDEBUG_REFUSE(TK_ERROR_outside_range, __func__, "[%g, %g] outside [%g, %g]", t0, t1, f, l);
    if (std::fabs(t1 - t0) <= kRoundoff * std::max(1.0, l - f))
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "empty interval [%g, %g]", t0, t1);
    if (t1 < t0) {
        if (!periodic)
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "reversed interval [%g, %g] on a curve without period",
                                 t0, t1);
        // Through the seam: on to the same place one period later.
        t1 += e->curve->Period();
    }
    if (periodic && t1 - t0 > e->curve->Period() + margin)
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "[%g, %g] longer than the period %g", t0, t1,
                             e->curve->Period());
    TK_GUARD_BEGIN
    Entity piece;
    piece.cls = e->cls;  // an intersection curve stays one
    piece.curve = Handle(Geom_Curve)::DownCast(e->curve->Copy());
    piece.bounded = true;
    piece.t0 = t0;
    piece.t1 = t1;
    *trimmed = new_tag(std::move(piece));
    return TK_ERROR_no_errors;
    TK_GUARD_END
}
