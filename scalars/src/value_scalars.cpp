// Scalars that derive their value from one other object: an expression, another
// scalar (scaled by a transform or a scalar), the reciprocal of a scalar, the
// normalised parameter of a point on a curve, and the box diagonals of faces;
// and the two legacy definitions (face area, body volume) that no longer compute.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "core/es_point.h"
#include "core/input_checks.h"
#include "core/interpart.h"
#include "core/shared_curve_evaluation.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "xforms/xform.h"
#include "scalar_internal.h"

using namespace Orvo;

namespace {

template <class T>
T* DefinitionOf(tag_t scalar) {
    return static_cast<T*>(SO_ask_parms(scalar));
}

const char* ClassNameOf(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object ? OM_ask_class_name(object->GetClassId()) : "(no object)";
}

}  // namespace

namespace Orvo {

// ---- Expression ---------------------------------------------------------------------------

SO_evaluate_status_t SCALAR_exp_parms::evaluate_scalar_parms(SO_update_mode_t, double value, double* result) {
    const tag_t exp = GetExp();
    // An expression that cannot follow its formula (a foreign name gone stale, a
    // ring of expressions) keeps its last value: the scalar fails, saying why.
    std::string why;
    if (const int code = EXP_ask_formula_error(exp, &why)) ERROR_raise(__FILE__, __LINE__, code, "%s", why.c_str());
    if (EXP__is_number_type(exp))
        *result = EXP_ask_value_of_exp_tag(exp);
    else
        // A text has no number: the value alternates, so that whatever reads the
        // scalar is updated at every update.
        *result = std::fabs(value) > Scalars::kValueTolerance ? -value : 1.0;
    return SO_evaluate_ok;
}

// ---- Extracted scalar -----------------------------------------------------------------------

SO_evaluate_status_t SCALAR_extract_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    // Values of other parts are brought into the units of this scalar's part.
    const tag_t owner = AskOwnerTag();
    double value = Scalars::ValueInUnitsOf(owner, GetSourceScalar());
    const tag_t scale = GetScale();
    if (scale != NULL_TAG) {
        if (XFORM_is_xform(scale))
            value *= XFORM_ask_scale(scale);
        else if (SCALAR_is_scalar(scale))
            value *= Scalars::ValueInUnitsOf(owner, scale);
        else
            ERROR_exception(__FILE__, __LINE__, SCALAR_ERR_BAD_SCALE, "%s %u is not of class XFORM_c or SCALAR_c",
                            ClassNameOf(scale), scale);
    }
    *result = value;
    return SO_evaluate_ok;
}

tag_t SCALAR_extract_parms::ask_scalar() {
    return GetClassId() == SCALAR_extract_parmsClassId ? GetSourceScalar() : NULL_TAG;
}

// ---- Reciprocal -------------------------------------------------------------------------------

tag_t ReciprocalValueScalarParms::CreateScalar(tag_t part, SO_update_option_t option, tag_t source,
                                               int dimensionality) {
    Scalars::RequireDimensionality(dimensionality);
    Core::RequireInput(source, Core::InputKind::Scalar, SCALAR_ERR_INVALID_INPUT);
    return Core::RunUndoable([&] {
        const tag_t scalar = SCALAR__create(part, -1);
        ReciprocalValueScalarParmsFactory::Create(scalar, source);
        SCALAR__set_dimensionality(scalar, dimensionality);
        SO_update_called_from_create(scalar, option);
        return scalar;
    });
}

void ReciprocalValueScalarParms::InitCreate(tag_t scalar, tag_t source) {
    OM::TagToPointer<SCALAR>(scalar)->SetParms(this);
    SetScalar(source);
}

SO_evaluate_status_t ReciprocalValueScalarParms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    const double v = SCALAR_ask_double(GetScalar());
    // The test is on the value itself: negative values are refused as well.
    if (!(v >= EQ_ask_length_tolerance()))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_RECIPROCAL_VALUE, "%s", ERROR_decode(SCALAR_ERR_RECIPROCAL_VALUE));
    *result = 1.0 / v;
    return SO_evaluate_ok;
}

// ---- Curve parameter of a point -------------------------------------------------------------------

SO_evaluate_status_t SCALAR_curve_par_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    double point[3];
    ES_ask_coordinates_of_point(GetPoint(), point);
    // The curve evaluates in its own part's units.
    IP_scale_point_if_mixed_units(GetCurve(), GetPoint(), point);
    // The parameters of points on one curve share its evaluator within an update.
    const std::shared_ptr<Core::CurveEvaluation> curve = Core::SharedCurveEvaluation(GetCurve());
    if (!curve) return SO_evaluate_failed;
    double t = 0.0;
    double closest[3];
    // Feet beyond the ends are reported as such, so that a point off the curve is told apart.
    const int status = em015a(point, curve->Evaluator(), 0, 0.0, 1, &t, closest);
    const double start = curve->Evaluator()->start;
    const double span = curve->Evaluator()->span;
    // A foot, the nearest end or a corner is a point of the curve; a foot on the
    // extension is not, and a failed search (below 0) has no parameter.
    if (status > 0 && !EVC_closest_on_range(status))
        ERROR_exception(__FILE__, __LINE__, SCALAR_ERR_NOT_ON_CURVE, "point is not on curve");
    // A failed search leaves no parameter, and a curve without extent has none to
    // normalise by.
    if (status < 0 || !(span > 0.0) || !std::isfinite(span)) return SO_evaluate_failed;
    *result = (t - start) / span;
    return SO_evaluate_ok;
}

// ---- Faces double diagonal ---------------------------------------------------------------------

SO_evaluate_status_t SCALAR_faces_dbl_diag_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    double sum = 0.0;
    const tag_t owner = AskOwnerTag();
    for (int i = 0, n = GetFacesLength(); i < n; ++i) {
        const tag_t face = GetFacesElem(i);
        SURF* surface = evsrfu(face);
        if (!surface) continue;
        double range[4];
        double box[12];
        int status = 1;
        if (evsrfp(surface, range) == 0) BoxSurface(surface, range, box, &status);
        evsrff(surface);
        if (status != 0) continue;
        // The box is a corner and three edge vectors: its diagonal is their sum.
        const double d[3] = {box[3] + box[6] + box[9], box[4] + box[7] + box[10], box[5] + box[8] + box[11]};
        // A face of another part is measured in that part's units.
        sum += 2.0 * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * IP_ask_mixed_units_scale(owner, face);
    }
    *result = sum;
    return SO_evaluate_ok;
}

// ---- Legacy face area and body volume -----------------------------------------------------------

// Nothing computes these any more: every update fails and the loaded value stays.
SO_evaluate_status_t SCALAR_area_parms::evaluate_scalar_parms(SO_update_mode_t, double, double*) {
    return SO_evaluate_failed;
}

SO_evaluate_status_t SCALAR_volume_parms::evaluate_scalar_parms(SO_update_mode_t, double, double*) {
    return SO_evaluate_failed;
}

}  // namespace Orvo

// ---- Creators --------------------------------------------------------------------------------------

tag_t SCALAR_create_exp(tag_t partOrObject, SO_update_option_t option, tag_t expression, int dimensionality) {
    Orvo::Scalars::RequireDimensionality(dimensionality);
    Core::RequireInput(expression, Core::InputKind::Expression, SCALAR_ERR_INVALID_INPUT);
    const tag_t part = PART_ask_part_of_object(partOrObject);
    const tag_t expressionPart = EXP_ask_part_of_exp_tag(expression);
    // A constant stands for a fixed number of its part, not a value to be driven by.
    if (EXP_is_constant(expression))
        ERROR_internal(__FILE__, __LINE__, "Expression %u is a constant expression", expression);
    if (expressionPart != part && !EXP_ask_ipe_status())
        ERROR_exception(__FILE__, __LINE__, SCALAR_ERR_INTERPART_EXP, "No interpart expressions allowed");
    return Core::RunUndoable([&] {
        const tag_t scalar = SCALAR__create(part, SCALAR_exp_parmsClassId);
        // The scalar reads an expression of its own part: for one of another part,
        // a system expression of this part whose formula is the other's foreign
        // name, which follows it through edits, saves and loads.
        tag_t own = expression;
        if (expressionPart != part) {
            const std::string foreign = EXP_generate_foreign_name(Orvo::ExpKq::AskNameOfPart(expressionPart).c_str(),
                                                                  EXP_ask_name_of_exp_tag(expression));
            own = OM_ask_object_tag(EXP_create_system_exp(part, foreign.c_str()));
        }
        DefinitionOf<SCALAR_exp_parms>(scalar)->SetExp(own);
        SCALAR__set_dimensionality(scalar, dimensionality);
        SO_update_called_from_create(scalar, option);
        return scalar;
    });
}

tag_t SCALAR_create_extract(tag_t partOrObject, SO_update_option_t option, tag_t source, tag_t scale,
                            int dimensionality) {
    Orvo::Scalars::RequireDimensionality(dimensionality);
    // The scale, when there is one, is a frame or a scalar.
    Core::RequireInput(source, Core::InputKind::Scalar, SCALAR_ERR_INVALID_INPUT);
    Core::RequireInput(scale == NULL_TAG || Core::InputIs(scale, Core::InputKind::Xform) ||
                           Core::InputIs(scale, Core::InputKind::Scalar),
                       scale, SCALAR_ERR_BAD_SCALE, "XFORM_c or SCALAR_c");
    return Core::RunUndoable([&] {
        const tag_t scalar = SCALAR__create(partOrObject, SCALAR_extract_parmsClassId);
        auto* parms = DefinitionOf<SCALAR_extract_parms>(scalar);
        parms->SetSourceScalar(source);
        parms->SetScale(scale);
        SCALAR__set_dimensionality(scalar, dimensionality);
        SO_update_called_from_create(scalar, option);
        return scalar;
    });
}

tag_t SCALAR_create_curve_par(tag_t partOrObject, SO_update_option_t option, tag_t point, tag_t curve) {
    Core::RequireInput(point, Core::InputKind::Point, SCALAR_ERR_INVALID_INPUT);
    Core::RequireInput(curve, Core::InputKind::Curve, SCALAR_ERR_INVALID_INPUT);
    return Core::RunUndoable([&] {
        const tag_t scalar = SCALAR__create(partOrObject, SCALAR_curve_par_parmsClassId);
        auto* parms = DefinitionOf<SCALAR_curve_par_parms>(scalar);
        parms->SetPoint(point);
        parms->SetCurve(curve);
        SCALAR__set_dimensionality(scalar, SCALAR_dim_none);
        SO_update_called_from_create(scalar, option);
        return scalar;
    });
}

namespace {

// A face of an occurrence is read through its prototype when the scalar
// updates within modeling; the scalar then stands in the prototype's part and an
// extracted scalar carries its value into the caller's.
tag_t CreateFacesDoubleDiagonal(tag_t partOrObject, SO_update_option_t option, int count, const tag_t faces[]) {
    const tag_t scalar = SCALAR__create(partOrObject, SCALAR_faces_dbl_diag_parmsClassId);
    auto* parms = DefinitionOf<SCALAR_faces_dbl_diag_parms>(scalar);
    bool occurrence = false;
    parms->SetFacesLength(count);
    for (int i = 0; i < count; ++i) {
        tag_t face = faces[i];
        if (option == SO_update_within_modeling && OCC_is_occurrence(face)) {
            face = OCC_ask_prototype_of_occ(face);
            occurrence = true;
        }
        parms->SetFacesElem(i, face);
    }
    SO_update_called_from_create(scalar, option);
    if (occurrence)
        return SCALAR_create_extract(PART_ask_part_of_object(scalar), option, scalar, NULL_TAG, SCALAR_dim_length);
    return scalar;
}

}  // namespace

tag_t SCALAR_create_faces_dbl_diag(tag_t partOrObject, SO_update_option_t option, int count, const tag_t faces[]) {
    Core::RequireInput(count > 0 && faces, NULL_TAG, SCALAR_ERR_INVALID_INPUT, "a list of faces");
    for (int i = 0; i < count; ++i) Core::RequireInput(faces[i], Core::InputKind::Face, SCALAR_ERR_INVALID_INPUT);
    return Core::RunUndoable([&] { return CreateFacesDoubleDiagonal(partOrObject, option, count, faces); });
}
