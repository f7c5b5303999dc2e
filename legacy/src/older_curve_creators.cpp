// The older build's two curve creators.
#include "legacy/older_curve_creators.h"

#include <cmath>
#include <limits>
#include <memory>

#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_thru_points.h"

namespace {

// A guessed centre nearer the through-point than this gives no direction.
constexpr double kDirectionTolerance = 1e-10;
// An entity of type 5 counts as an arc whatever its subtype; one of type 70 only with subtype 3.
constexpr int kArcType = 5;
constexpr int kSketchCurveType = 70, kSketchArcSubtype = 3;

// The rows of m are the plane's axes in absolute coordinates, so a local point (2, 0, 0) becomes
// twice the first row. out must not be the same array as local, which is still read after out[0]
// is written.
void ToAbsolute(const double m[9], const double local[3], double out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = local[0] * m[k] + local[1] * m[3 + k] + local[2] * m[6 + k];
}

// Undoes ToAbsolute as long as the rows of m are unit vectors at right angles to each other.
void ToPlane(const double m[9], const double absolute[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = Orvo::Math::Dot(m + 3 * r, absolute);
}

[[noreturn]] void NoCircle(const char* why) {
    ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_NO_TANGENT_CIRCLE, "No circle through the point touches the curve: %s",
                why);
}

// Averages the radius r until `gap(centre)` (the radius the centre asks for)
// agrees with it within the tolerance; false when it does not settle.
template <class Gap>
bool Settle(const double through[3], const double d[3], double* r, double centre[3], Gap&& gap) {
    // The centre stays on the ray from the through-point along d at distance r, so each circle
    // tried passes through that point. With the through-point 10 above a straight line and a guess
    // 4 above it, r is 6 and the gap 4; the average 5 puts the centre 5 above the line, where the
    // gap is 5 and the search ends.
    const double tol = EQ_ask_length_tolerance();
    for (int step = 0; step <= ARCUI_TANGENCY_MAX_STEPS; ++step) {
        const double s = gap(centre);
        if (!std::isfinite(s)) return false;
        if (std::fabs(*r - s) <= tol) return true;
        *r = 0.5 * (*r + s);
        for (int k = 0; k < 3; ++k) centre[k] = through[k] + *r * d[k];
    }
    // r and centre now hold a last average that was never tested, so callers must not use them
    // after false.
    return false;
}

[[noreturn]] void Refuse(int code, const char* what) {
    ERROR_raise(__FILE__, __LINE__, code, "Cannot create the end-curvature spline: %s", what);
}

}  // namespace

// Takes centre in the axes of matrix as a guess and replaces it with the centre found; the search
// itself runs in absolute coordinates. Outputs are written only at the end, so a refusal leaves
// centre and arc as they were.
void ARCUI_ask_two_object_tangency(tag_t object, const double throughPoint[3], double matrix[9], double centre[3],
                                   double arc[6]) {
    if (!Orvo::Math::AllFinite(throughPoint, 3) || !Orvo::Math::AllFinite(matrix, 9) ||
        !Orvo::Math::AllFinite(centre, 3))
        NoCircle("a value that is no finite number");
    Orvo::Calc::CurveHandle curve(evcrvu(object));
    if (!curve) NoCircle("the object has no curve");
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    const bool isArc = type == kArcType || (type == kSketchCurveType && subtype == kSketchArcSubtype);

    double guess[3], offset[3], d[3], r0 = 0;
    ToAbsolute(matrix, centre, guess);
    for (int k = 0; k < 3; ++k) offset[k] = guess[k] - throughPoint[k];
    // d is fixed here for both searches, and r0 is the distance at which each of them starts.
    if (!VEC3_unitize(offset, kDirectionTolerance, &r0, d)) NoCircle("the guessed centre is the through-point");

    // The general circle: its radius the distance from its centre to the curve.
    double general[3] = {guess[0], guess[1], guess[2]}, r = r0;
    const auto toCurve = [&](const double c[3]) -> double {
        double t = 0, foot[3];
        // A failed projection becomes a NaN, which Settle answers with false, so it ends in the
        // same refusal as a search that does not converge.
        if (em015a(c, curve.get(), 0, 0.0, 0, &t, foot) < 1) return std::numeric_limits<double>::quiet_NaN();
        return Orvo::Math::Distance(c, foot);
    };
    if (!Settle(throughPoint, d, &r, general, toCurve)) NoCircle("the search does not settle");

    double chosen[3] = {general[0], general[1], general[2]}, radius = r;
    if (isArc) {
        // The circle enclosing the arc's full circle and touching it.
        double ra = 0, a[3];
        // The identity matrix keeps the arc's centre in absolute coordinates, the frame of the
        // candidate centres it is measured against.
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ES_ask_radius_of_arc(object, &ra);
        ES_ask_any_arc_centre(object, identity, a);
        double outside[3] = {guess[0], guess[1], guess[2]}, rOut = r0;
        // A circle around c that encloses the arc's circle and touches it reaches from c through a
        // to the far side. For an arc of radius 2 at the origin, a through-point at x = 10 and a
        // guess at x = 4, this gives 2 + 4 = 6, which equals r0 and settles at once.
        const auto enclosing = [&](const double c[3]) { return ra + Orvo::Math::Distance(a, c); };
        // The enclosing circle wins only when its centre is nearer the guess by more than the
        // length tolerance; a tie or a search that fails keeps the general circle. In the example
        // above the general centre settles at x = 6, 2 from the guess against 0, so the enclosing
        // one is taken.
        if (Settle(throughPoint, d, &rOut, outside, enclosing) &&
            Orvo::Math::Distance(general, guess) - Orvo::Math::Distance(outside, guess) > EQ_ask_length_tolerance()) {
            for (int k = 0; k < 3; ++k) chosen[k] = outside[k];
            radius = rOut;
        }
    }
    ToPlane(matrix, chosen, centre);
    // A full turn from angle 0, then the centre in the plane's axes, then the radius.
    arc[0] = 0.0;
    arc[1] = Orvo::Math::kTwoPi;
    for (int k = 0; k < 3; ++k) arc[2 + k] = centre[k];
    arc[5] = radius;
}

// The two-element arrays hold the start at 0 and the end at 1; cvtrExpressions holds six entries,
// the start's three first.
tag_t BCURVE_create_endcvtr(SO_update_option_t option, int count, const tag_t* points, const double* parameters,
                            int degree, int periodic, const int slopeTypes[2], const int cvtrTypes[2],
                            const int evalTypes[2], const tag_t* slopes, const tag_t* curves, const double* pars,
                            const double* mags, Orvo::EXP_expression* const* cvtrExpressions) {
    // Everything is checked before anything is made.
    if (count < 2 || !points) Refuse(BCURVE_ERR_NOT_A_POINT, "fewer than two points");
    for (int i = 0; i < count; ++i)
        if (!Orvo::OM::TagIsOfClass<Orvo::POINT>(points[i]))
            Refuse(BCURVE_ERR_NOT_A_POINT, "a point tag that is no point");
    // Four points, for example, allow degrees 1 to 3.
    if (degree < 1 || degree > count - 1) Refuse(LEGACY_ERR_INVALID_INPUT, "a degree outside 1 to count - 1");
    if (!slopeTypes || !cvtrTypes || !evalTypes) Refuse(LEGACY_ERR_INVALID_INPUT, "no condition types");
    if (parameters && !Orvo::Math::AllFinite(parameters, count))
        Refuse(LEGACY_ERR_INVALID_INPUT, "a parameter that is no finite number");
    if (pars && !Orvo::Math::AllFinite(pars, 2))
        Refuse(LEGACY_ERR_INVALID_INPUT, "a curve parameter that is no finite number");
    if (mags && !Orvo::Math::AllFinite(mags, 2))
        Refuse(LEGACY_ERR_INVALID_INPUT, "a magnitude that is no finite number");
    // Each end is checked by its own evaluation type, so one may follow a curve while the other
    // uses points and expressions.
    for (int end = 0; end < 2; ++end) {
        if (evalTypes[end] != 0) {
            if (!curves || curves[end] == NULL_TAG || !TAG_ask_pointer_of_tag(curves[end]) || !pars)
                Refuse(LEGACY_ERR_INVALID_INPUT, "an end evaluated from a curve without its curve and parameter");
            if (slopeTypes[end] == 2 && !mags)
                Refuse(LEGACY_ERR_INVALID_INPUT, "a slope of type 2 from a curve without its magnitude");
        } else {
            // The evaluation takes the slope from the point's position less the
            // end point: a slope condition needs a point.
            if (slopeTypes[end] > 0 && (!slopes || !Orvo::OM::TagIsOfClass<Orvo::POINT>(slopes[end])))
                Refuse(BCURVE_ERR_NOT_A_POINT, "a slope type without a slope point");
            if (cvtrTypes[end] > 0) {
                if (!cvtrExpressions) Refuse(LEGACY_ERR_INVALID_INPUT, "a curvature type without its expressions");
                for (int k = 0; k < 3; ++k)
                    if (!cvtrExpressions[3 * end + k])
                        Refuse(LEGACY_ERR_INVALID_INPUT, "a curvature type without its expressions");
            }
        }
    }
    return Orvo::Core::RunUndoable([&] {
        // The class id passed here is what makes the cast of the parameters below valid.
        const tag_t spline = BCURVE__create(Orvo::BCURVE_endcvtr_parmsClassId);
        auto* parms = static_cast<Orvo::BCURVE_endcvtr_parms*>(SO_ask_parms(spline));
        parms->SetPointsLength(count);
        for (int i = 0; i < count; ++i) parms->SetPointsElem(i, points[i]);
        if (parameters) {
            parms->SetParametersLength(count);
            for (int i = 0; i < count; ++i) parms->SetParametersElem(i, parameters[i]);
        }
        parms->SetDegree(static_cast<short>(degree));
        parms->SetPeriodic(static_cast<short>(periodic));
        parms->SetStartSlopeType(static_cast<short>(slopeTypes[0]));
        parms->SetEndSlopeType(static_cast<short>(slopeTypes[1]));
        parms->SetStartCvtrType(static_cast<short>(cvtrTypes[0]));
        parms->SetEndCvtrType(static_cast<short>(cvtrTypes[1]));
        parms->SetStartEvalType(evalTypes[0]);
        parms->SetEndEvalType(evalTypes[1]);
        // Both entries are read whenever the array is given, even if only one end has a slope
        // condition.
        if (slopes) {
            parms->SetStartSlope(slopes[0]);
            parms->SetEndSlope(slopes[1]);
        }
        if (curves) {
            parms->SetStartCurve(curves[0]);
            parms->SetEndCurve(curves[1]);
            if (pars) {
                parms->SetStartPar(pars[0]);
                parms->SetEndPar(pars[1]);
            }
            // A magnitude belongs to a slope of type 2 only.
            if (mags && slopeTypes[0] == 2) parms->SetStartMag(mags[0]);
            if (mags && slopeTypes[1] == 2) parms->SetEndMag(mags[1]);
        }
        if (cvtrExpressions)
            for (int k = 0; k < 3; ++k) {
                // Entries are tested singly because an end without a curvature type may have null
                // ones.
                if (cvtrExpressions[k]) parms->SetStartCvtrElem(k, cvtrExpressions[k]->ask_tag());
                if (cvtrExpressions[3 + k]) parms->SetEndCvtrElem(k, cvtrExpressions[3 + k]->ask_tag());
            }
        // The update comes last, once the definition holds all its inputs.
        SO_update_called_from_create(spline, option);
        return spline;
    });
}
