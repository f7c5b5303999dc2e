// Directions on curves: the tangent, principal normal or binormal of a curve at a
// fraction of its parameter range, at the curve point nearest to a point, or at a
// point on the curve it is attached to; their creators, and the services that read
// and set the curve parameter as a value, a scalar or an expression.
#include <cstdio>
#include <memory>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/es_geom_class.h"
#include "core/es_point.h"
#include "core/shared_curve_evaluation.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/exp_generic.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point_on_curve.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "dirr_internal.h"
#include "point_attachment.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace {

constexpr int kInvalidCode = 1520038;  // a future definition, an unknown option, a direction of another kind
constexpr int kMissingCode = 1520028;
constexpr int kNormalOnLineCode = 1520017;
constexpr int kBinormalOnLineCode = 1520018;
constexpr int kNotOnCurveCode = 674550;

// The anchor and the tangent, normal or binormal of the curve at the parameter t
// (of the evaluator's range), reversed with the definition's flip. A line has no
// normal or binormal: refused unless `lineAfterModeling` lets the vector-length
// test below decide.
void DirectionAtParameter(const DIRR_on_curve_parms& parms, tag_t curve, CALC_CURVE_struct_s* evaluator, double t,
                          bool lineAfterModeling, Point3* newPoint, Vector3* newVector) {
    double frame[3][3] = {};
    Point3 at;
    EVC_evaluate_unit_vectors(evaluator, t, at.data(), frame[0], frame[1], frame[2]);
    const int option = parms.GetOption();
    const bool line = EVC_ask_curve_type(evaluator) == EVC_line && !lineAfterModeling;
    switch (option) {
    case DIRR_ON_CURVE_TANGENT: break;
    case DIRR_ON_CURVE_NORMAL:
        if (line) ERROR_raise(__FILE__, __LINE__, kNormalOnLineCode, "Cannot compute normal on linear curve %u", curve);
        break;
    case DIRR_ON_CURVE_BINORMAL:
        if (line)
            ERROR_raise(__FILE__, __LINE__, kBinormalOnLineCode, "Cannot compute binormal on linear curve %u", curve);
        break;
    default: ERROR_raise(__FILE__, __LINE__, kInvalidCode, "Option %d is not a valid DIRR_on_curve option", option);
    }
    Vector3 vector{frame[option][0], frame[option][1], frame[option][2]};
    if (!Math::AllFinite(vector.data(), 3) || !Math::AllFinite(at.data(), 3) ||
        Math::Norm(vector.data()) <= Numera::kZeroVectorTolerance)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Length of direction vector on curve %u is zero", curve);
    if (parms.GetFlip()) vector = {-vector.x, -vector.y, -vector.z};
    *newPoint = at;
    *newVector = vector;
}

void RefuseFutureDefinition(const DIRR_on_curve_parms& parms) {
    if (parms.GetSection() != NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, kInvalidCode, "%s is from a future version",
                    OM_ask_class_name(parms.GetClassId()));
}

// The evaluation of a curve shared within the update; a curve without one has no
// vector to give.
std::shared_ptr<Core::CurveEvaluation> EvaluationOf(tag_t curve) {
    std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(curve);
    if (!evaluation)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Length of direction vector on curve %u is zero", curve);
    return evaluation;
}

// The legacy class test of a creator's curve: an assertion only, so with checking
// off a point passed as curve is stored and refused by its first evaluation.
void AssertCurve(tag_t curve) {
    const int zero = 0;
    if (MACH__checking_level > 0 && es0017(&curve, &zero) == ES_GEOM_CLASS_POINT)
        ERROR_assertion_failed(__FILE__, __LINE__, "FTN( es0017 )( &curve, &zero ) != point_type");
}

// A creator's option and, for a direction at a point, its point and curve are
// refused before anything is made, with the codes their evaluation would raise,
// so a direction made without an update cannot hold them either.
void RequireCurveOption(int dirOption) {
    if (dirOption < DIRR_ON_CURVE_TANGENT || dirOption > DIRR_ON_CURVE_BINORMAL)
        ERROR_raise(__FILE__, __LINE__, kInvalidCode, "Option %d is not a valid DIRR_on_curve option", dirOption);
}

void RequireParent(tag_t parent) {
    if (parent == NULL_TAG) ERROR_raise(__FILE__, __LINE__, kMissingCode, "Direction parms are missing");
}

void RequireAtPointParents(tag_t point, tag_t curve) {
    RequireParent(point);
    RequireParent(curve);
}

DIRR_on_curve_parms* OnCurveOrRaise(tag_t dirr) {
    DIRR_on_curve_parms* parms = Frames::DefinitionOf<DIRR_on_curve_parms>(dirr);
    if (!parms) ERROR_raise(__FILE__, __LINE__, kInvalidCode, "Direction %u is not on a curve", dirr);
    return parms;
}

// The point's definition on a curve, its curve, scalar and location option; null
// when the point has no such definition.
POINT_on_curve_parms* PointOnCurve(tag_t point, tag_t* curve, tag_t* scalar, int* option) {
    *curve = *scalar = NULL_TAG;
    *option = POINT_on_curve_parameter;
    if (!POINT_is_on_curve(point)) return nullptr;
    POINT_ask_on_curve(point, curve, scalar, option);
    return static_cast<POINT_on_curve_parms*>(SO_ask_parms(point));
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t DIRR_on_curve_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                              Point3* newPoint, Vector3* newVector) {
    RefuseFutureDefinition(*this);
    const tag_t dirr = AskOwner()->ask_tag();
    const tag_t curve = GetCurve();
    const double fraction = SCALAR_ask_double(GetT());
    // The directions on one curve share its evaluator within an update.
    const std::shared_ptr<Core::CurveEvaluation> evaluation = EvaluationOf(curve);
    const double* range = evaluation->Limits();
    const double t = range[0] + (range[1] - range[0]) * fraction;
    // An update after modelling leaves a line's missing normal to the vector-length test.
    const bool afterModeling = SO_ask_update_option(dirr) == SO_update_after_modeling;
    DirectionAtParameter(*this, curve, evaluation->Evaluator(), t, afterModeling, newPoint, newVector);
    return SO_evaluate_ok;
}

// The curve point nearest to the point. Newer directions (qv8) search the whole
// range, or with `m_evaluateBeyondCurve` the curve's continuation too; older ones
// search the whole curve when the point lies on it, else the curve's entity.
SO_evaluate_status_t DIRR_on_curve_at_point_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                       Point3* newPoint, Vector3* newVector) {
    RefuseFutureDefinition(*this);
    const tag_t dirr = AskOwner()->ask_tag();
    tag_t point = GetPoint(), curve = GetCurve();
    if (point == NULL_TAG || curve == NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, kMissingCode, "Direction parms are missing");
    double p[3];
    ES_ask_coordinates_of_point(point, p);
    const std::shared_ptr<Core::CurveEvaluation> evaluation = EvaluationOf(curve);
    CALC_CURVE_struct_s* evaluator = evaluation->Evaluator();
    double u = 0.0, nearest[3];
    int status = 0;
    // Newer directions within the range take the whole-range search: a search
    // that starts from the middle of the range can settle on a local minimum
    // farther than the nearest point and answer it as found.
    if (SO_is_so(dirr) && SO_is_qv8_version_set(dirr))
        status = GetEvaluateBeyondCurve() ? em36(&curve, p, nearest, &u)
                                          : EVC_ask_closest_point(evaluator, p, &u, nearest);
    else if (CRV_is_point_on_curve(evaluator, p, false))
        status = EVC_ask_closest_point(evaluator, p, &u, nearest);
    else
        status = em38(&curve, p, &u);
    // No nearest point: the stored values stay.
    if (status != 0) return SO_evaluate_failed;
    // The normalised parameter mapped back onto the range is u itself.
    DirectionAtParameter(*this, curve, evaluator, u, false, newPoint, newVector);
    return SO_evaluate_ok;
}

void DirectionOnParentCurveAtPointParms::InitCreate(tag_t direction, tag_t part, SO_update_option_t option, tag_t point,
                                                    tag_t curve, int dirOption, bool flip) {
    OM::TagToPointer<DIRR>(direction)->SetParms(this);
    SetCurve(curve);
    SetHasUserSpecifiedCurve(curve != NULL_TAG);
    SetPoint(point);
    SetOption(dirOption);
    SetFlip(flip);
    SetT(SCALAR_create_double(part, option, 0.0, 0));
    UpdateTheCurve();
}

tag_t DirectionOnParentCurveAtPointParms::CreateDirection(tag_t part, SO_update_option_t option, tag_t point,
                                                          tag_t curve, int dirOption, bool flip) {
    // The curve may be left to the point's attachment.
    RequireParent(point);
    RequireCurveOption(dirOption);
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, -1);
        DirectionOnParentCurveAtPointParmsFactory::Create(dirr, part, option, point, curve, dirOption, flip);
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

void DirectionOnParentCurveAtPointParms::UpdateTheCurve() {
    if (HasUserSpecifiedCurve()) return;
    Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        const tag_t curve = Frames::AttachedCurve(util, GetPoint(), GetCurve());
        if (curve != GetCurve()) SetCurve(curve);
        return 0;
    });
}

// The point's parameter on its curve is written into `t` (a scalar of the
// direction's own, made here when it is missing), then the nearest point gives
// the direction.
SO_evaluate_status_t DirectionOnParentCurveAtPointParms::evaluate_dirr_parms(SO_update_mode_t mode,
                                                                             const Point3* oldPoint,
                                                                             const Vector3* oldVector, Point3* newPoint,
                                                                             Vector3* newVector) {
    const double u = Frames::WithConstraintUtils(
        __FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
            if (!HasUserSpecifiedCurve()) {
                const tag_t attached = Frames::AttachedCurve(util, GetPoint(), GetCurve());
                if (attached != GetCurve()) SetCurve(attached);
            }
            tag_t curve = GetCurve();
            const double fraction = Frames::ParameterOnFollowedCurve(util, GetPoint(), curve, HasUserSpecifiedCurve());
            if (curve != GetCurve()) SetCurve(curve);
            return fraction;
        });
    const tag_t dirr = AskOwner()->ask_tag();
    if (GetT() != NULL_TAG)
        Frames::StoreParameter(GetT(), u);
    else
        SetT(SCALAR_create_double(dirr, SO_ask_update_option(dirr), u, 0));
    return DIRR_on_curve_at_point_parms::evaluate_dirr_parms(mode, oldPoint, oldVector, newPoint, newVector);
}

}  // namespace Orvo

tag_t DIRR_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t t, int dirOption, bool flip) {
    // A curve of the analysis application gets the application's direction (none
    // when it registered no creator), and nothing is made here.
    if (CAEGEOM_UTILITY_has_cae_input(&curve, 1))
        return CAEGEOM_UTILITY_dirr_create_on_curve(part, option, curve, t, dirOption, flip);
    AssertCurve(curve);
    RequireCurveOption(dirOption);
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, DIRR_on_curve_parmsClassId);
        auto* parms = static_cast<DIRR_on_curve_parms*>(SO_ask_parms(dirr));
        parms->SetCurve(curve);
        parms->SetT(t);
        parms->SetOption(dirOption);
        parms->SetFlip(flip);
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

tag_t DIRR__create_on_curve_at_point(tag_t part, SO_update_option_t option, tag_t curve, tag_t point, int dirOption,
                                     bool flip, bool beyond) {
    const tag_t inputs[2] = {curve, point};
    if (CAEGEOM_UTILITY_has_cae_input(inputs, 2))
        return CAEGEOM_UTILITY_dirr_create_on_curve_at_point(part, option, curve, point, dirOption, flip);
    AssertCurve(curve);
    RequireAtPointParents(point, curve);
    RequireCurveOption(dirOption);
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, DIRR_on_curve_at_point_parmsClassId);
        auto* parms = static_cast<DIRR_on_curve_at_point_parms*>(SO_ask_parms(dirr));
        parms->SetCurve(curve);
        parms->SetPoint(point);
        parms->SetOption(dirOption);
        parms->SetFlip(flip);
        parms->SetEvaluateBeyondCurve(beyond);
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

// `ValidateScalarRange` answers true for a value OUTSIDE the range, so a point
// within its curve's range gives a direction that searches the continuation too:
// stored parts carry the flag so set, and it is kept.
tag_t DIRR_create_on_curve_at_point_checked(tag_t part, SO_update_option_t option, tag_t curve, tag_t point,
                                            int dirOption, bool flip) {
    bool beyond = false;
    tag_t ownCurve = NULL_TAG, scalar = NULL_TAG;
    int location = POINT_on_curve_parameter;
    if (SO_is_so(point)) {
        POINT_on_curve_parms* parms = PointOnCurve(point, &ownCurve, &scalar, &location);
        if (parms && scalar != NULL_TAG && location != POINT_on_curve_parameter)
            beyond = !parms->ValidateScalarRange(SCALAR_ask_double(scalar), location);
    }
    return DIRR__create_on_curve_at_point(part, option, curve, point, dirOption, flip, beyond);
}

tag_t DIRR_create_direction_from_point_on_curve(tag_t part, tag_t point, SO_update_option_t option, int dirOption,
                                                bool flip) {
    if (point == NULL_TAG || !TAG_ask_tag_loaded(point) || !POINT_is_on_curve(point))
        ERROR_raise(__FILE__, __LINE__, kNotOnCurveCode,
                    "The object representing tag %u is not a point on curve type of object.", point);
    tag_t curve = NULL_TAG, scalar = NULL_TAG;
    int location = POINT_on_curve_parameter;
    POINT_on_curve_parms* parms = PointOnCurve(point, &curve, &scalar, &location);
    if (!parms || curve == NULL_TAG || scalar == NULL_TAG) return NULL_TAG;
    // A point at a parameter shares its scalar with the direction.
    if (location == POINT_on_curve_parameter) return DIRR_create_on_curve(part, option, curve, scalar, dirOption, flip);
    const bool beyond = !parms->ValidateScalarRange(SCALAR_ask_double(scalar), location);
    return DIRR__create_on_curve_at_point(part, option, curve, point, dirOption, flip, beyond);
}

tag_t DIRR_create_on_curve_from_point(tag_t point, bool flip, SO_update_option_t option) {
    if (MACH__checking_level > 0 && point == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "point_tag");
    tag_t curve = NULL_TAG, scalar = NULL_TAG;
    int location = POINT_on_curve_parameter;
    if (!PointOnCurve(point, &curve, &scalar, &location) || scalar == NULL_TAG) return NULL_TAG;
    // The point's tag stands for its part.
    return DIRR_create_direction_from_point_on_curve(point, point, option, DIRR_ON_CURVE_TANGENT, flip);
}

bool DIRR_is_on_curve(tag_t dirr) { return Frames::DefinitionOf<DIRR_on_curve_parms>(dirr) != nullptr; }

void DIRR_ask_on_curve(tag_t dirr, tag_t* curve, tag_t* t) {
    if (MACH__checking_level > 0) {
        if (dirr == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "dirr_tag");
        if (!curve) ERROR_assertion_failed(__FILE__, __LINE__, "curve");
        if (!t) ERROR_assertion_failed(__FILE__, __LINE__, "u");
    }
    const DIRR_on_curve_parms* parms = Frames::DefinitionOf<DIRR_on_curve_parms>(dirr);
    *curve = parms ? parms->GetCurve() : NULL_TAG;
    *t = parms ? parms->GetT() : NULL_TAG;
}

void DIRR_get_on_curve_at_point_parms(tag_t dirr, tag_t* curve, tag_t* point, int* dirOption, bool* flip,
                                      bool* beyond) {
    *curve = *point = NULL_TAG;
    const DIRR_on_curve_at_point_parms* parms = Frames::DefinitionOf<DIRR_on_curve_at_point_parms>(dirr);
    if (!parms) return;
    *curve = parms->GetCurve();
    *point = parms->GetPoint();
    *dirOption = parms->GetOption();
    *flip = parms->GetFlip();
    *beyond = parms->GetEvaluateBeyondCurve();
}

void DIRR_ask_curve_u_param_exp(tag_t dirr, tag_t* exp) {
    if (MACH__checking_level > 0) {
        if (dirr == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "dirr_tag != NULL_TAG");
        if (!exp) ERROR_assertion_failed(__FILE__, __LINE__, "exp");
    }
    // Without checking a missing output receives nothing.
    if (!exp) return;
    const DIRR_on_curve_parms* parms = Frames::DefinitionOf<DIRR_on_curve_parms>(dirr);
    *exp = parms ? Frames::ExpressionOfScalar(parms->GetT()) : NULL_TAG;
}

double DIRR_ask_curve_u_value(tag_t dirr) {
    tag_t exp = NULL_TAG;
    DIRR_ask_curve_u_param_exp(dirr, &exp);
    if (exp != NULL_TAG) return EXP_ask_value_of_exp_tag(exp);
    const DIRR_on_curve_parms* parms = Frames::DefinitionOf<DIRR_on_curve_parms>(dirr);
    return parms && parms->GetT() != NULL_TAG ? SCALAR_ask_double(parms->GetT()) : 0.0;
}

double DIRR_set_curve_u_value(tag_t dirr, double value) {
    if (!Math::AllFinite(&value, 1))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "Parameter %g of direction %u is not finite", value,
                    dirr);
    const DIRR_on_curve_parms* parms = OnCurveOrRaise(dirr);
    tag_t exp = NULL_TAG;
    DIRR_ask_curve_u_param_exp(dirr, &exp);
    if (exp != NULL_TAG) {
        // The edit is made in the expression's own part; a refused edit changes nothing.
        if (const int code = EXP_edit_exp_tag(exp, EXP_format_value(value).c_str()))
            ERROR_raise(__FILE__, __LINE__, code, "Cannot set the parameter of direction %u", dirr);
        SO_evaluate(parms->GetT());
    } else if (parms->GetT() != NULL_TAG) {
        SCALAR_set_double(parms->GetT(), value);
    }
    return value;
}

tag_t DIRR_on_curve_create_scalar(tag_t dirr, SO_update_option_t option) {
    DIRR_on_curve_parms* parms = OnCurveOrRaise(dirr);
    return Core::RunUndoable([&] {
        const tag_t scalar = SCALAR_create_double(dirr, option, DIRR_ask_curve_u_value(dirr), 0);
        if (scalar == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "scalar");
        parms->SetT(scalar);
        return scalar;
    });
}

void DIRR_on_curve_replace_scalar(tag_t dirr, tag_t scalar) {
    DIRR_on_curve_parms* parms = OnCurveOrRaise(dirr);
    if (scalar != NULL_TAG && !SCALAR_is_scalar(scalar))
        ERROR_raise(__FILE__, __LINE__, kInvalidCode, "Object %u is not a scalar", scalar);
    parms->SetT(scalar);
}

void DIRR_on_curve_create_expression(tag_t point, tag_t dirr, SO_update_option_t option) {
    DIRR_on_curve_parms* parms = OnCurveOrRaise(dirr);
    // The point's own parameter expression, when it has one, drives the new one.
    tag_t pointExp = NULL_TAG;
    if (point != NULL_TAG && POINT_is_on_curve(point)) {
        tag_t curve = NULL_TAG, scalar = NULL_TAG;
        int location = POINT_on_curve_parameter;
        POINT_ask_on_curve(point, &curve, &scalar, &location);
        if (location == POINT_on_curve_parameter) POINT_ask_u_param_exp(point, &pointExp);
        if (pointExp != NULL_TAG && !EXP_is_generic(pointExp))
            ERROR_assertion_failed(__FILE__, __LINE__, "EXP_is_generic(point_exp)");
    }
    tag_t ownExp = NULL_TAG;
    DIRR_ask_curve_u_param_exp(dirr, &ownExp);
    char number[64];
    std::snprintf(number, sizeof number, "%f",
                  ownExp != NULL_TAG ? EXP_ask_value_of_exp_tag(ownExp) : DIRR_ask_curve_u_value(dirr));
    const std::string text = pointExp != NULL_TAG && ownExp == NULL_TAG ? EXP_ask_name_of_exp_tag(pointExp) : number;
    if (text.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!exp_str.empty()");
    const tag_t part = PART_ask_part_of_object(dirr);
    Core::RunUndoable([&] {
        const tag_t exp = EXP_create_system_exp_tag(part, text.c_str());
        const std::string name = EXP_ask_name_of_exp_tag(exp);
        if (name.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!var.empty()");
        EXP_sys_rename_exp(exp, (name + "_u").c_str());
        const tag_t scalar = SCALAR_create_exp(dirr, option, exp, 0);
        if (scalar == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "scalar");
        parms->SetT(scalar);
    });
}
