// Curvature offsets: the curvature vector of a curve, its derivative along the
// curve, the curvature of a face along a parameter line or a section and its
// derivative, at parameters that scalars hold; anchored at the evaluated point.
// They are offsets, but a section curvature reads the section's direction, so they
// are built with the direction family, above the scalars.
#include <cmath>
#include <memory>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "core/input_checks.h"
#include "core/shared_curve_evaluation.h"
#include "core/undoable.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "frames/dirr.h"
#include "point_attachment.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point_on_curve.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace {

// A curve that cannot be evaluated raises the curvature code for the variation as well, because
// EvaluateCurve takes no code. EvaluateFace receives its code from the caller.
constexpr int kCurvatureCode = 1520029;
constexpr int kVariationCode = 1520052;
constexpr int kOptionCode = 1520038;

// Options of a face curvature.
constexpr int kAlongU = 0;
constexpr int kAlongV = 1;
constexpr int kSection = 2;

// Lifts three consecutive doubles out of a flat derivative buffer; v must have at least three
// left.
Vector3 Row(const double* v) { return {v[0], v[1], v[2]}; }

// The position and `order` derivatives of the curve at the fraction `fraction`
// of its parameter range (values outside [0, 1] extrapolate).
void EvaluateCurve(tag_t curveTag, double fraction, int order, double out[12]) {
    // The curvatures on one curve share its evaluator within an update.
    const std::shared_ptr<Core::CurveEvaluation> curve = Core::SharedCurveEvaluation(curveTag);
    // A missing evaluation and missing limits both end in a null range, so one test covers them,
    // and it stands before the evaluator is used.
    const double* range = curve ? curve->Limits() : nullptr;
    // The fraction is mapped linearly onto the curve's own range: on [2, 6] the fraction 0.25
    // gives 4 * 0.25 + 2 = 3, and 1.5 gives 8, beyond the end. The result is packed as position,
    // first, second and third derivative, three doubles each, so order must not exceed 3 for a
    // buffer of twelve.
    if (!range || evcrve(curve->Evaluator(), order, (range[1] - range[0]) * fraction + range[0], out) != 0)
        ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on curve %u", curveTag);
}

// The face's derivatives up to `order` in u and v at (u, v) (fractions of the
// face's parameter box unless `absolute`), u varying fastest, and its unit normal.
void EvaluateFace(tag_t face, double u, double v, bool absolute, int order, int code, double* values, Vector3& normal) {
    // Absolute parameters skip the box and with it the kernel lookup. Both paths leave u and v in
    // the face's own parameters, which is what the evaluation below takes.
    if (!absolute) {
        const int kernelFace = ES_solid_ask_tavrid_tag(face);
        TK_UVBOX_s box{};
        if (kernelFace == 0 || TK_FACE_find_uvbox(kernelFace, &box) != 0)
            ERROR_exception(__FILE__, __LINE__, code, "Cannot de-normalize parameters on face %u", face);
        // The box holds the lower u and v in entries 0 and 1 and the upper ones in 2 and 3. For a
        // u range from 0 to 10 the fraction 0.3 becomes 3. The parameters are passed by value, so
        // the caller keeps its fractions.
        u = (box.param[2] - box.param[0]) * u + box.param[0];
        v = (box.param[3] - box.param[1]) * v + box.param[1];
    }
    int error = 0;
    // The caller's buffer must hold (order + 1) squared vectors: 27 doubles for order 2 and 48 for
    // order 3.
    txeval2(&face, &u, &v, order, values, normal.data(), &error);
    if (error != 0) ERROR_exception(__FILE__, __LINE__, code, "Cannot compute curvature on face %u", face);
}

void Finish(bool flip, Vector3 vector, Vector3* out) {
    // The flip turns the offset round and keeps its length. It is applied last, so the evaluations
    // above it work with unflipped vectors throughout.
    if (flip) vector = {-vector.x, -vector.y, -vector.z};
    *out = vector;
}

}  // namespace

namespace {

// K = D1 x (D2 x D1) / |D1|^4 points to the centre of curvature with length
// 1 / radius.
SO_evaluate_status_t CurveCurvature(const OFFSET_curve_cvtr_parms& parms, double fraction, Point3* newPoint,
                                    Vector3* newOffset) {
    // At order 2 the first nine doubles are filled: the position, D1 from index 3 and D2 from
    // index 6.
    double d[12];
    EvaluateCurve(parms.GetCurve(), fraction, 2, d);
    const Vector3 d1 = Row(d + 3), d2 = Row(d + 6);
    const double speed = Math::Norm(d1.data());
    // A first derivative near zero gives no tangent, and the division by the fourth power of the
    // speed would blow up, so such a point raises.
    if (speed < EQ_ask_length_tolerance())
        ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on curve %u", parms.GetCurve());
    Vector3 k;
    // For a circle of radius 2 at (2, 0, 0), D1 = (0, 2, 0) and D2 = (-2, 0, 0). The first product
    // is (0, 0, -4), the second (-8, 0, 0), and the scale 1/16 gives (-0.5, 0, 0): length 1/2,
    // pointing at the centre.
    Vector3_cross(d2.data(), d1.data(), k.data());
    // Here k is both an operand and the result, so the step relies on Vector3_cross reading its
    // inputs before it writes the output.
    Vector3_cross(d1.data(), k.data(), k.data());
    const double scale = 1.0 / (speed * speed * speed * speed);
    *newPoint = {d[0], d[1], d[2]};
    Finish(parms.GetFlip(), {k.x * scale, k.y * scale, k.z * scale}, newOffset);
    return SO_evaluate_ok;
}

// The derivative of the curvature vector along the curve (per unit of length).
SO_evaluate_status_t CurveVariation(const OFFSET_curve_cvtr_parms& parms, double fraction, Point3* newPoint,
                                    Vector3* newOffset) {
    double d[12];
    // The change of curvature needs the third derivative, so this evaluation fills all twelve
    // doubles, and D1, D2 and D3 go on from indices 3, 6 and 9.
    EvaluateCurve(parms.GetCurve(), fraction, 3, d);
    Vector3 variation;
    DGEOM_crv_curvature_variation(d + 3, d + 6, d + 9, variation.data());
    *newPoint = {d[0], d[1], d[2]};
    Finish(parms.GetFlip(), variation, newOffset);
    return SO_evaluate_ok;
}

// The curvature vector of the u line, the v line or the normal section.
SO_evaluate_status_t FaceCurvature(const OFFSET_surf_cvtr_parms& parms, double u, double v, Point3* newPoint,
                                   Vector3* newOffset) {
    // Order 2: S, Su, Suu, Sv, Suv, Suuv, Svv, Suvv, Suuvv.
    double values[27];
    // Filled by EvaluateFace together with the derivatives. The section branch uses it twice, for
    // the section tangent and as the direction of the result.
    Vector3 n;
    EvaluateFace(parms.GetFace(), u, v, parms.GetIsAbsoluteParameter(), 2, kCurvatureCode, values, n);
    // The vector for i derivatives in u and j in v starts at 3 * (3 * j + i). Suv is therefore at
    // 12 and Svv at 18, while Suuv at 15 is skipped.
    const Vector3 su = Row(values + 3), suu = Row(values + 6), sv = Row(values + 9), suv = Row(values + 12),
                  svv = Row(values + 18);
    const int option = parms.GetOption();
    // The tangent chosen here need not have unit length. Along u or v it is the raw derivative,
    // whose length is needed again below to scale the second derivative.
    Vector3 t;
    switch (option) {
    case kAlongU: t = su; break;
    case kAlongV: t = sv; break;
    case kSection: t = DIRR_section_tangent(option, parms.GetSectionDirection(), n, su, true); break;
    default: ERROR_exception(__FILE__, __LINE__, kOptionCode, "Option %d is not valid", option);
    }
    // At a point where a parameter line shrinks to nothing, such as the pole of a sphere, its
    // derivative vanishes and there is no direction to measure along. The test prevents the
    // division by that length.
    const double length = Math::Norm(t.data());
    if (length < EQ_ask_length_tolerance())
        ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on face %u", parms.GetFace());
    const Vector3 unit{t.x / length, t.y / length, t.z / length};
    Vector3 vector;
    // A section yields a signed number k along the unit tangent, and the result is k times the
    // face normal. A parameter line instead gives the full curvature vector of that line, which
    // may also have a part lying in the tangent plane.
    if (option == kSection) {
        SRF_VALUE value{};
        for (int i = 0; i < 3; ++i) {
            value.position[i] = values[i];
            value.su[i] = su.data()[i];
            value.sv[i] = sv.data()[i];
            value.normal[i] = n.data()[i];
            value.suu[i] = suu.data()[i];
            value.suv[i] = suv.data()[i];
            value.svv[i] = svv.data()[i];
        }
        // The surface record wants the plain product Su x Sv beside the unit normal; this one is
        // not normalised.
        VEC3_cross(su.data(), sv.data(), value.raw_normal);
        double k = 0.0;
        if (em4335cm(&value, unit.data(), &k) != 0)
            ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on face %u", parms.GetFace());
        vector = {k * n.x, k * n.y, k * n.z};
    } else {
        // The curvature vector of the parameter line: t^ x (D2 x t^) / |T|^2.
        const Vector3 c = VEC3_cross(unit, VEC3_cross(option == kAlongU ? suu : svv, unit));
        const double scale = 1.0 / (length * length);
        vector = {c.x * scale, c.y * scale, c.z * scale};
    }
    *newPoint = {values[0], values[1], values[2]};
    Finish(parms.GetFlip(), vector, newOffset);
    return SO_evaluate_ok;
}

// The derivative of that curvature along the same line or section.
SO_evaluate_status_t FaceVariation(const OFFSET_surf_cvtr_parms& parms, double u, double v, Point3* newPoint,
                                   Vector3* newOffset) {
    // Order 3: sixteen vectors, index j * 4 + i for d^(i+j) S / du^i dv^j.
    double values[48];
    Vector3 n;
    EvaluateFace(parms.GetFace(), u, v, parms.GetIsAbsoluteParameter(), 3, kVariationCode, values, n);
    // The row length is four here, not three as at order 2, so offsets from FaceCurvature do not
    // carry over. For example, at(2, 1) is Suuv at 3 * (1 * 4 + 2) = 18, the place where order 2
    // keeps Svv.
    auto at = [&](int i, int j) { return values + 3 * (j * 4 + i); };
    const int option = parms.GetOption();
    Vector3 vector;
    switch (option) {
    // With v held fixed the u line is an ordinary curve, so its three derivatives go through the
    // same routine as those of a curve. The v line does the same with u held fixed.
    case kAlongU: DGEOM_crv_curvature_variation(at(1, 0), at(2, 0), at(3, 0), vector.data()); break;
    case kAlongV: DGEOM_crv_curvature_variation(at(0, 1), at(0, 2), at(0, 3), vector.data()); break;
    case kSection: {
        const Vector3 t = DIRR_section_tangent(option, parms.GetSectionDirection(), n, Row(at(1, 0)), true);
        double second[3];
        // The derivatives are passed by rising total order, and within an order from pure u to
        // pure v: Su, Sv, then Suu, Suv, Svv, then Suuu, Suuv, Suvv, Svvv. Swapping two of them
        // would still compile, since they are all plain pointers.
        DGEOM_compute_sectional_G2G3_vectors(at(1, 0), at(0, 1), at(2, 0), at(1, 1), at(0, 2), at(3, 0), at(2, 1),
                                             at(1, 2), at(0, 3), t.data(), 2, second, vector.data());
        break;
    }
    default: ERROR_exception(__FILE__, __LINE__, kOptionCode, "Option %d is not valid", option);
    }
    *newPoint = {values[0], values[1], values[2]};
    Finish(parms.GetFlip(), vector, newOffset);
    return SO_evaluate_ok;
}

}  // namespace

namespace Orvo {

// The parameter is read from its scalar at each evaluation, so a changed scalar takes effect at
// the next one. The update mode and the previous point and offset play no part in the result.
SO_evaluate_status_t OFFSET_curve_cvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    Point3* newPoint, Vector3* newOffset) {
    return CurveCurvature(*this, SCALAR_ask_double(GetParameter()), newPoint, newOffset);
}

// The object is passed on as an OFFSET_curve_cvtr_parms, so the derivative class must stay
// convertible to it; the face pair depends on the same relation.
SO_evaluate_status_t OFFSET_curve_dcvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                     Point3* newPoint, Vector3* newOffset) {
    return CurveVariation(*this, SCALAR_ask_double(GetParameter()), newPoint, newOffset);
}

// Parameter 0 is u and parameter 1 is v. Whether they are fractions or the face's own values is
// settled in EvaluateFace by the stored flag.
SO_evaluate_status_t OFFSET_surf_cvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   Point3* newPoint, Vector3* newOffset) {
    return FaceCurvature(*this, SCALAR_ask_double(GetParameters(0)), SCALAR_ask_double(GetParameters(1)), newPoint,
                         newOffset);
}

SO_evaluate_status_t OFFSET_surf_dcvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    Point3* newPoint, Vector3* newOffset) {
    return FaceVariation(*this, SCALAR_ask_double(GetParameters(0)), SCALAR_ask_double(GetParameters(1)), newPoint,
                         newOffset);
}

}  // namespace Orvo

namespace {

// The option of a face offset, and the section it needs when it is a section: a
// direction or an angle scalar. Refused before anything is made.
void RequireFaceOption(int faceOption, tag_t section) {
    if (faceOption != kAlongU && faceOption != kAlongV && faceOption != kSection)
        ERROR_raise(__FILE__, __LINE__, kOptionCode, "Option %d is not valid", faceOption);
    // A section given with the u or v option is neither checked here nor stored by the creating
    // functions.
    if (faceOption == kSection) DIRR_require_section(faceOption, section);
}

template <class Parms>
tag_t CreateOnCurve(tag_t part, SO_update_option_t option, tag_t curve, tag_t t) {
    // Inputs are checked outside the undoable block, so a wrong tag is refused before an offset
    // exists.
    Core::RequireInput(curve, Core::InputKind::Curve, OFFSET_ERR_INVALID_INPUT);
    Core::RequireInput(t, Core::InputKind::Scalar, OFFSET_ERR_INVALID_INPUT);
    return Core::RunUndoable([&] {
        const tag_t offset = OFFSET__create(part, Parms::ThisClassId);
        // The cast is valid because the offset was created just above with the class id of the
        // same Parms.
        auto* parms = static_cast<Parms*>(SO_ask_parms(offset));
        parms->SetCurve(curve);
        parms->SetParameter(t);
        // The update comes last: evaluation reads the curve and the parameter, and both must be
        // set by then.
        SO_update_called_from_create(offset, option);
        return offset;
    });
}

template <class Parms>
tag_t CreateOnFace(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute, int faceOption,
                   tag_t section) {
    Core::RequireInput(face, Core::InputKind::Face, OFFSET_ERR_INVALID_INPUT);
    // The caller's array must hold two scalars, u first.
    for (int i = 0; i < 2; ++i) Core::RequireInput(uv[i], Core::InputKind::Scalar, OFFSET_ERR_INVALID_INPUT);
    RequireFaceOption(faceOption, section);
    return Core::RunUndoable([&] {
        const tag_t offset = OFFSET__create(part, Parms::ThisClassId);
        auto* parms = static_cast<Parms*>(SO_ask_parms(offset));
        parms->SetFace(face);
        parms->SetParameters(0, uv[0]);
        parms->SetParameters(1, uv[1]);
        // The flag tells how the two scalars are to be read and has to be set before the update
        // below evaluates them.
        parms->SetIsAbsoluteParameter(absolute);
        parms->SetOption(faceOption);
        if (faceOption == kSection) parms->SetSectionDirection(section);
        SO_update_called_from_create(offset, option);
        return offset;
    });
}

}  // namespace

tag_t OFFSET_create_curve_cvtr(tag_t part, SO_update_option_t option, tag_t curve, tag_t t) {
    return CreateOnCurve<OFFSET_curve_cvtr_parms>(part, option, curve, t);
}

// Takes the same inputs as the curvature offset; the class of the parms alone decides that the
// derivative is evaluated.
tag_t OFFSET_create_curve_cvtr_derivative(tag_t part, SO_update_option_t option, tag_t curve, tag_t t) {
    return CreateOnCurve<OFFSET_curve_dcvtr_parms>(part, option, curve, t);
}

// With `absolute` the uv scalars hold the face's own parameters, otherwise fractions of its
// parameter box. The section counts only for the section option.
tag_t OFFSET_create_surf_cvtr(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute,
                              int faceOption, tag_t section) {
    return CreateOnFace<OFFSET_surf_cvtr_parms>(part, option, face, uv, absolute, faceOption, section);
}

tag_t OFFSET_create_surf_cvtr_derivative(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2],
                                         bool absolute, int faceOption, tag_t section) {
    return CreateOnFace<OFFSET_surf_dcvtr_parms>(part, option, face, uv, absolute, faceOption, section);
}

// ---- Point-driven curvature offsets ---------------------------------------------------------

namespace {

tag_t NewParameterScalar(tag_t part, SO_update_option_t option) {
    // The middle of the range until the first evaluation places it.
    constexpr double kMiddle = 0.5;
    return SCALAR_create_double(part, option, kMiddle, 0);
}

OFFSET* OffsetOf(tag_t offset) { return OM::TagToPointer<OFFSET>(offset); }

template <class Parms>
void FollowCurve(Parms& parms, const ModlUtils::GeometricConstraintUtils& util) {
    // A curve named by the user wins over the point's attachment, so the attachment is not even
    // asked for.
    if (parms.HasUserSpecifiedCurve()) return;
    const tag_t curve = Frames::AttachedCurve(util, parms.GetAtPoint(), parms.GetCurve());
    // The curve is set only when it differs, so a point that stays on its curve leaves the
    // definition alone.
    if (curve != parms.GetCurve()) parms.SetCurve(curve);
}

template <class Parms>
void FollowFace(Parms& parms, const ModlUtils::GeometricConstraintUtils& util) {
    // Faces have no flag for a user's choice. A face given at creation goes in as the current one,
    // and whatever AttachedFace returns takes its place.
    const tag_t face = Frames::AttachedFace(util, parms.GetAtPoint(), parms.GetFace());
    if (face != parms.GetFace()) parms.SetFace(face);
}

template <class Parms>
void InitOnCurve(Parms& parms, tag_t offset, tag_t part, SO_update_option_t option, tag_t point, tag_t curve) {
    // The parms are attached to their offset before they are given inputs.
    OffsetOf(offset)->SetParms(&parms);
    parms.SetCurve(curve);
    // Recorded from the argument before UpdateTheCurve can fill in an attached curve. Set later,
    // the flag would also be true for a curve that was merely found, and the offset would stop
    // following its point.
    parms.SetHasUserSpecifiedCurve(curve != NULL_TAG);
    parms.SetAtPoint(point);
    parms.SetParameter(NewParameterScalar(part, option));
    // Last, because it reads the point, the curve and the flag. With a curve given by the user it
    // changes nothing.
    parms.UpdateTheCurve();
}

template <class Parms>
void InitOnFace(Parms& parms, tag_t offset, tag_t part, SO_update_option_t option, tag_t point, tag_t face,
                int faceOption, tag_t section) {
    OffsetOf(offset)->SetParms(&parms);
    parms.SetFace(face);
    parms.SetAtPoint(point);
    parms.SetOption(faceOption);
    if (faceOption == kSection) parms.SetSectionDirection(section);
    // Point-driven face offsets keep the face's own parameters in their scalars, so EvaluateOnFace
    // takes the natural pair and EvaluateFace does not map it again.
    parms.SetIsAbsoluteParameter(true);
    // Two separate calls, so that u and v get scalars of their own; one shared scalar would be
    // overwritten by the second store.
    parms.SetParameters(0, NewParameterScalar(part, option));
    parms.SetParameters(1, NewParameterScalar(part, option));
    parms.UpdateTheFace();
}

// The point's parameter on the curve: a curve given at creation is kept; without
// one the point's own curve (it may have moved to another) is taken and stored.
template <class Parms, class Evaluate>
SO_evaluate_status_t EvaluateOnCurve(Parms& parms, Evaluate&& evaluate, Point3* newPoint, Vector3* newOffset) {
    return Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        FollowCurve(parms, util);
        // A local copy, because the next call may exchange the curve for the one that its
        // parameter belongs to.
        tag_t curve = parms.GetCurve();
        const double fraction = Frames::ParameterOnFollowedCurve(util, parms.GetAtPoint(), curve,
                                                                 parms.HasUserSpecifiedCurve());
        // The evaluation reads the curve from the parms, not from the local variable. Without this
        // step the fraction of the new curve would be applied to the old one.
        if (curve != parms.GetCurve()) parms.SetCurve(curve);
        // The scalar is brought into line with the point, while the evaluation uses the computed
        // fraction directly and does not read it back.
        Frames::StoreParameter(parms.GetParameter(), fraction);
        return evaluate(parms, fraction, newPoint, newOffset);
    });
}

template <class Parms, class Evaluate>
SO_evaluate_status_t EvaluateOnFace(Parms& parms, Evaluate&& evaluate, Point3* newPoint, Vector3* newOffset) {
    return Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        FollowFace(parms, util);
        tag_t face = parms.GetFace();
        double normalised[2], natural[2];
        // Yields the parameters in both forms, as fractions and as the face's own values, and may
        // replace the face; the parms must then follow, since the evaluation takes its face from
        // them.
        util.EvaluateParametersOnFace(parms.GetAtPoint(), face, normalised, natural);
        if (face != parms.GetFace()) parms.SetFace(face);
        // The pair must agree with the flag that EvaluateFace reads. On a u range from 0 to 10, a
        // natural 5 taken for a fraction would be mapped to 50.
        const double* uv = parms.GetIsAbsoluteParameter() ? natural : normalised;
        Frames::StoreParameter(parms.GetParameters(0), uv[0]);
        Frames::StoreParameter(parms.GetParameters(1), uv[1]);
        return evaluate(parms, uv[0], uv[1], newPoint, newOffset);
    });
}

template <class Parms, class Factory, class... Args>
tag_t CreateAtPoint(tag_t part, SO_update_option_t option, Args... args) {
    return Core::RunUndoable([&] {
        // No class id of the parms goes in here, unlike in CreateOnCurve; making them is left to
        // the factory. The update follows once the factory is done, so that it finds a complete
        // definition.
        const tag_t offset = OFFSET__create(part, -1);
        Factory::Create(offset, part, option, args...);
        SO_update_called_from_create(offset, option);
        return offset;
    });
}

}  // namespace

namespace Orvo {

// The four InitCreate methods differ in their class alone; the shared helpers do the work, and
// `offset` must already exist.
void OffsetCurveCurvatureAtPointParms::InitCreate(tag_t offset, tag_t part, SO_update_option_t option, tag_t point,
                                                  tag_t curve) {
    InitOnCurve(*this, offset, part, option, point, curve);
}
void OffsetCurveDCurvatureAtPointParms::InitCreate(tag_t offset, tag_t part, SO_update_option_t option, tag_t point,
                                                   tag_t curve) {
    InitOnCurve(*this, offset, part, option, point, curve);
}
void OffsetSurfaceCurvatureAtPointParms::InitCreate(tag_t offset, tag_t part, SO_update_option_t option, tag_t point,
                                                    tag_t face, int faceOption, tag_t section) {
    InitOnFace(*this, offset, part, option, point, face, faceOption, section);
}
void OffsetSurfaceDCurvatureAtPointParms::InitCreate(tag_t offset, tag_t part, SO_update_option_t option, tag_t point,
                                                     tag_t face, int faceOption, tag_t section) {
    InitOnFace(*this, offset, part, option, point, face, faceOption, section);
}

// A point-driven offset needs its point; the curve or face it lies on may be
// left to the point's attachment.
tag_t OffsetCurveCurvatureAtPointParms::CreateOffset(tag_t part, SO_update_option_t option, tag_t point, tag_t curve) {
    // The point is required, while a curve of NULL_TAG means that the offset follows whatever
    // curve the point is attached to.
    Core::RequireInput(point, Core::InputKind::Point, OFFSET_ERR_INVALID_INPUT);
    Core::RequireOptionalInput(curve, Core::InputKind::Curve, OFFSET_ERR_INVALID_INPUT);
    return CreateAtPoint<OffsetCurveCurvatureAtPointParms, OffsetCurveCurvatureAtPointParmsFactory>(part, option, point,
                                                                                                    curve);
}
tag_t OffsetCurveDCurvatureAtPointParms::CreateOffset(tag_t part, SO_update_option_t option, tag_t point, tag_t curve) {
    Core::RequireInput(point, Core::InputKind::Point, OFFSET_ERR_INVALID_INPUT);
    Core::RequireOptionalInput(curve, Core::InputKind::Curve, OFFSET_ERR_INVALID_INPUT);
    return CreateAtPoint<OffsetCurveDCurvatureAtPointParms, OffsetCurveDCurvatureAtPointParmsFactory>(part, option,
                                                                                                      point, curve);
}
tag_t OffsetSurfaceCurvatureAtPointParms::CreateOffset(tag_t part, SO_update_option_t option, tag_t point, tag_t face,
                                                       int faceOption, tag_t section) {
    Core::RequireInput(point, Core::InputKind::Point, OFFSET_ERR_INVALID_INPUT);
    Core::RequireOptionalInput(face, Core::InputKind::Face, OFFSET_ERR_INVALID_INPUT);
    // The option and its section are checked along with the tags, before the undoable block
    // starts, so a refusal leaves nothing to roll back.
    RequireFaceOption(faceOption, section);
    return CreateAtPoint<OffsetSurfaceCurvatureAtPointParms, OffsetSurfaceCurvatureAtPointParmsFactory>(
        part, option, point, face, faceOption, section);
}
tag_t OffsetSurfaceDCurvatureAtPointParms::CreateOffset(tag_t part, SO_update_option_t option, tag_t point, tag_t face,
                                                        int faceOption, tag_t section) {
    Core::RequireInput(point, Core::InputKind::Point, OFFSET_ERR_INVALID_INPUT);
    Core::RequireOptionalInput(face, Core::InputKind::Face, OFFSET_ERR_INVALID_INPUT);
    RequireFaceOption(faceOption, section);
    return CreateAtPoint<OffsetSurfaceDCurvatureAtPointParms, OffsetSurfaceDCurvatureAtPointParmsFactory>(
        part, option, point, face, faceOption, section);
}

void OffsetCurveCurvatureAtPointParms::UpdateTheCurve() {
    // Renews the curve alone; the parameter scalar keeps its value until the next evaluation. The
    // body has nothing to evaluate and reports success to satisfy the wrapper, whose result is
    // dropped.
    Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        FollowCurve(*this, util);
        return SO_evaluate_ok;
    });
}
void OffsetCurveDCurvatureAtPointParms::UpdateTheCurve() {
    Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        FollowCurve(*this, util);
        return SO_evaluate_ok;
    });
}
void OffsetSurfaceCurvatureAtPointParms::UpdateTheFace() {
    // Like the curve version, this leaves both parameter scalars as they are, so after a change of
    // face they fit again only once EvaluateOnFace has run.
    Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        FollowFace(*this, util);
        return SO_evaluate_ok;
    });
}
void OffsetSurfaceDCurvatureAtPointParms::UpdateTheFace() {
    Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        FollowFace(*this, util);
        return SO_evaluate_ok;
    });
}

SO_evaluate_status_t OffsetCurveCurvatureAtPointParms::evaluate_offset_parms(SO_update_mode_t, const Point3*,
                                                                             const Vector3*, Point3* newPoint,
                                                                             Vector3* newOffset) {
    // The same CurveCurvature serves the scalar-driven offset. The two differ in where the
    // fraction comes from: there a scalar is the input, here it is a result derived from the
    // point.
    return EvaluateOnCurve(*this, CurveCurvature, newPoint, newOffset);
}
SO_evaluate_status_t OffsetCurveDCurvatureAtPointParms::evaluate_offset_parms(SO_update_mode_t, const Point3*,
                                                                              const Vector3*, Point3* newPoint,
                                                                              Vector3* newOffset) {
    return EvaluateOnCurve(*this, CurveVariation, newPoint, newOffset);
}
SO_evaluate_status_t OffsetSurfaceCurvatureAtPointParms::evaluate_offset_parms(SO_update_mode_t, const Point3*,
                                                                               const Vector3*, Point3* newPoint,
                                                                               Vector3* newOffset) {
    // The option, section and flip are read from the parms inside FaceCurvature, so this path
    // supplies only the face and the two parameters.
    return EvaluateOnFace(*this, FaceCurvature, newPoint, newOffset);
}
SO_evaluate_status_t OffsetSurfaceDCurvatureAtPointParms::evaluate_offset_parms(SO_update_mode_t, const Point3*,
                                                                                const Vector3*, Point3* newPoint,
                                                                                Vector3* newOffset) {
    return EvaluateOnFace(*this, FaceVariation, newPoint, newOffset);
}

}  // namespace Orvo
