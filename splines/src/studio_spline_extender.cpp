// The studio spline extender: lengthens or shortens the ends of a general spline
// by a length an expression gives, or up to a point. An end is first extended
// roughly, along its end polynomial through a box around the target, and then
// trimmed back to the exact length or to the point's closest point.
#include <cmath>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "solidshape/trcrv.h"
#include "splines/ModlCurve_StudioSplineExtender.h"
#include "splines/spline_errors.h"

namespace {

// Extensions and directions shorter than this are none: the length below which
// a vector cannot be made unit, used for the extension lengths too.
constexpr double kNothing = Orvo::Numera::kZeroVectorTolerance;

// Curve-extension modes of CRV_extend_through_box: start and end, for a box
// that is a point (the box call set its flag) and for any other.
constexpr int kStartThroughPoint = -3;
constexpr int kEndThroughPoint = -4;
constexpr int kStartThroughBox = 4;
constexpr int kEndThroughBox = 5;

[[noreturn]] void RaiseExtension(int line) {
    ERROR_raise("ModlCurve_StudioSplineExtender", line, kExtensionErrorCode, "%s", ERROR_decode(kExtensionErrorCode));
}

double ExpressionValue(tag_t expression) { return expression == NULL_TAG ? 0.0 : EXP_ask_value_of_exp_tag(expression); }

}  // namespace

namespace Orvo::ModlCurve {

void StudioSplineExtender::ResetEndReferencesIfSymmetric() {
    if (!IsSymmetric()) return;
    SetEndValue(NULL_TAG);
    SetEndPoint(NULL_TAG);
}

bool StudioSplineExtender::CanExtend() const {
    if (GetSpline() == NULL_TAG) return false;
    const tag_t startValue = GetStartValue(), endValue = GetEndValue();
    if (startValue == NULL_TAG && GetStartPoint() == NULL_TAG && endValue == NULL_TAG && GetEndPoint() == NULL_TAG)
        return false;
    if (startValue != NULL_TAG && endValue != NULL_TAG && std::fabs(ExpressionValue(startValue)) <= kNothing &&
        std::fabs(ExpressionValue(endValue)) <= kNothing)
        return false;
    return true;
}

tag_t StudioSplineExtender::GetExtendUpToPointAndDirection(bool atStart, bool makePoint, double distance,
                                                           Math::Vector3& direction) const {
    EVC_scoped_curve e(evcrvu(GetSpline()));
    if (!e.curve) RaiseExtension(__LINE__);
    double range[2], values[6];
    evcrvp(e.curve, range);
    if (evcrve(e.curve, 1, atStart ? range[0] : range[1], values) != 0) RaiseExtension(__LINE__);
    double length = 0.0;
    VEC3_unitize(values + 3, kNothing, &length, direction.data());
    if (atStart) direction = -1.0 * direction;
    for (double* c : {&direction.x, &direction.y, &direction.z})
        if (std::fabs(*c) <= kNothing) *c = 0.0;
    if (!makePoint) return NULL_TAG;
    const double reach = distance + ACOM_ask_real(Orvo::Numera::Acom::kExtensionMarginReal);
    const double p[3] = {values[0] + reach * direction.x, values[1] + reach * direction.y,
                         values[2] + reach * direction.z};
    tag_t point = NULL_TAG;
    ES_create_point_condemned(p, &point);
    return point;
}

void StudioSplineExtender::RoughExtendToPoint(bool atStart, double distance, tag_t target) {
    Math::Vector3 direction;
    const tag_t temporary = GetExtendUpToPointAndDirection(atStart, target == NULL_TAG, distance, direction);
    double box[6];
    int flag = 0;
    const int boxStatus = TRCRV_get_ent_bound_box(target != NULL_TAG ? target : temporary, direction.data(), box,
                                                  &flag);
    if (temporary != NULL_TAG) {
        RM_set_sleep_state(temporary, true);
        UPDATE_log_entity_to_delete(temporary);
    }
    if (boxStatus != 0) RaiseExtension(__LINE__);
    const int mode = flag ? (atStart ? kStartThroughPoint : kEndThroughPoint)
                          : (atStart ? kStartThroughBox : kEndThroughBox);
    if (CRV_extend_through_box(GetSpline(), box, mode) != 0) RaiseExtension(__LINE__);
}

// A positive x lengthens the end by x, a negative one shortens it by |x|: the
// curve is extended roughly beyond the target first, then cut at the arc length
// that leaves L0 + x, keeping the part away from the extended end.
void StudioSplineExtender::ExtendByValue(bool atStart, double x) {
    const tag_t spline = GetSpline();
    const double L0 = TRCRV_length(spline);
    double L1 = L0;
    if (x > 0.0) {
        RoughExtendToPoint(atStart, x, NULL_TAG);
        L1 = TRCRV_length(spline);
    }
    double t = 0.0;
    if (TRCRV_parm_at_length(spline, atStart ? L1 - (L0 + x) : L0 + x, &t) != 0) RaiseExtension(__LINE__);
    if (TRCRV_trim_curves_to_one_parm(spline, t, atStart) != 0) RaiseExtension(__LINE__);
}

// The curve's end goes to the closest point of the curve to the point: when the
// point is not on the curve, the curve is first extended roughly towards it.
// A closest point that is no foot on the curve, the nearest end or a corner
// (statuses 1, 2 and 4 of the closest-point search) cannot be reached.
void StudioSplineExtender::ExtendToPoint(bool atStart, tag_t point) {
    const tag_t spline = GetSpline();
    double p[3];
    ES_ask_coordinates_of_point(point, p);
    {
        EVC_scoped_curve e(evcrvu(spline));
        if (!e.curve) RaiseExtension(__LINE__);
        if (!CRV_is_point_on_curve(e.curve, p, false)) RoughExtendToPoint(atStart, 0.0, point);
    }
    EVC_scoped_curve e(evcrvu(spline));
    if (!e.curve) RaiseExtension(__LINE__);
    double t = 0.0, closest[3];
    const int status = em015a(p, e.curve, 0, 0.0, 0, &t, closest);
    if (!EVC_closest_on_range(status)) RaiseExtension(__LINE__);
    if (TRCRV_trim_curves_to_one_parm(spline, t, atStart) != 0) RaiseExtension(__LINE__);
}

void StudioSplineExtender::Extend() {
    const tag_t spline = GetSpline();
    const double L0 = TRCRV_length(spline);
    const double s = ExpressionValue(GetStartValue());
    double e = IsSymmetric() ? s : ExpressionValue(GetEndValue());
    if (s + L0 + e < GetDistanceTolerance() + kNothing) RaiseExtension(__LINE__);

    const tag_t startPoint = GetStartPoint();
    if (startPoint != NULL_TAG) {
        try {
            ExtendToPoint(true, startPoint);
        } catch (const Orvo::Error::Severe& error) {
            if (error.Code() != kExtensionErrorCode) throw;
        }
    } else if (GetStartValue() != NULL_TAG) {
        ExtendByValue(true, s);
    }

    if (IsSymmetric()) {
        if (startPoint != NULL_TAG) e = TRCRV_length(spline) - L0;
        if (std::fabs(e) > kNothing || startPoint == NULL_TAG) {
            ExtendByValue(false, e);
        } else {
            // A start point that added nothing: the end goes to that point, and
            // the start then gains what the end gained.
            ExtendToPoint(false, startPoint);
            ExtendByValue(true, TRCRV_length(spline) - L0);
        }
    } else if (GetEndPoint() != NULL_TAG) {
        ExtendToPoint(false, GetEndPoint());
    } else if (GetEndValue() != NULL_TAG) {
        ExtendByValue(false, e);
    }

    const double L = TRCRV_length(spline);
    if (L < GetDistanceTolerance() - kNothing || L < EQ_ask_length_tolerance() - kNothing) RaiseExtension(__LINE__);
}

}  // namespace Orvo::ModlCurve
