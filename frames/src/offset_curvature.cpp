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
#include "core/shared_curve_evaluation.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "frames/dirr.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace {

constexpr int kCurvatureCode = 1520029;
constexpr int kVariationCode = 1520052;
constexpr int kOptionCode = 1520038;

// Options of a face curvature.
constexpr int kAlongU = 0;
constexpr int kAlongV = 1;
constexpr int kSection = 2;

Vector3 Row(const double* v) { return {v[0], v[1], v[2]}; }

// The position and `order` derivatives of the curve at the fraction its scalar
// holds of the parameter range (values outside [0, 1] extrapolate).
void EvaluateCurve(const OFFSET_curve_cvtr_parms& parms, int order, double out[12]) {
    // The curvatures on one curve share its evaluator within an update.
    const std::shared_ptr<Core::CurveEvaluation> curve = Core::SharedCurveEvaluation(parms.GetCurve());
    const double whole[2] = {0.0, 1.0};
    const double* range = curve ? curve->Limits() : whole;
    const double t = (range[1] - range[0]) * SCALAR_ask_double(parms.GetParameter()) + range[0];
    if (!curve || evcrve(curve->Evaluator(), order, t, out) != 0)
        ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on curve %u", parms.GetCurve());
}

// The face's derivatives up to `order` in u and v at its scalars' parameters, u
// varying fastest, and its unit normal.
void EvaluateFace(const OFFSET_surf_cvtr_parms& parms, int order, int code, double* values, Vector3& normal) {
    tag_t face = parms.GetFace();
    double u = SCALAR_ask_double(parms.GetParameter(0));
    double v = SCALAR_ask_double(parms.GetParameter(1));
    if (!parms.GetAbsoluteUv()) {
        const int kernelFace = ES_solid_ask_tavrid_tag(face);
        TK_UVBOX_s box{};
        if (kernelFace == 0 || TK_FACE_find_uvbox(kernelFace, &box) != 0)
            ERROR_exception(__FILE__, __LINE__, code, "Cannot de-normalize parameters on face %u", face);
        u = (box.param[2] - box.param[0]) * u + box.param[0];
        v = (box.param[3] - box.param[1]) * v + box.param[1];
    }
    int error = 0;
    txeval2(&face, &u, &v, order, values, normal.data(), &error);
    if (error != 0) ERROR_exception(__FILE__, __LINE__, code, "Cannot compute curvature on face %u", face);
}

void Finish(bool flip, Vector3 vector, Vector3* out) {
    if (flip) vector = {-vector.x, -vector.y, -vector.z};
    *out = vector;
}

}  // namespace

namespace Orvo {

// K = D1 x (D2 x D1) / |D1|^4 points to the centre of curvature with length
// 1 / radius.
SO_evaluate_status_t OFFSET_curve_cvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    Point3* newPoint, Vector3* newOffset) {
    double d[12];
    EvaluateCurve(*this, 2, d);
    const Vector3 d1 = Row(d + 3), d2 = Row(d + 6);
    const double speed = Math::Norm(d1.data());
    if (speed < EQ_ask_length_tolerance())
        ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on curve %u", GetCurve());
    Vector3 k;
    Vector3_cross(d2.data(), d1.data(), k.data());
    Vector3_cross(d1.data(), k.data(), k.data());
    const double scale = 1.0 / (speed * speed * speed * speed);
    *newPoint = {d[0], d[1], d[2]};
    Finish(GetFlip(), {k.x * scale, k.y * scale, k.z * scale}, newOffset);
    return SO_evaluate_ok;
}

SO_evaluate_status_t OFFSET_curve_dcvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                     Point3* newPoint, Vector3* newOffset) {
    double d[12];
    EvaluateCurve(*this, 3, d);
    Vector3 variation;
    DGEOM_crv_curvature_variation(d + 3, d + 6, d + 9, variation.data());
    *newPoint = {d[0], d[1], d[2]};
    Finish(GetFlip(), variation, newOffset);
    return SO_evaluate_ok;
}

SO_evaluate_status_t OFFSET_surf_cvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                   Point3* newPoint, Vector3* newOffset) {
    // Order 2: S, Su, Suu, Sv, Suv, Suuv, Svv, Suvv, Suuvv.
    double values[27];
    Vector3 n;
    EvaluateFace(*this, 2, kCurvatureCode, values, n);
    const Vector3 su = Row(values + 3), suu = Row(values + 6), sv = Row(values + 9), suv = Row(values + 12),
                  svv = Row(values + 18);
    const int option = GetOption();
    Vector3 t;
    switch (option) {
    case kAlongU: t = su; break;
    case kAlongV: t = sv; break;
    case kSection: t = DIRR_section_tangent(option, GetSectionDirection(), n, su, true); break;
    default: ERROR_exception(__FILE__, __LINE__, kOptionCode, "Option %d is not valid", option);
    }
    const double length = Math::Norm(t.data());
    if (length < EQ_ask_length_tolerance())
        ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on face %u", GetFace());
    const Vector3 unit{t.x / length, t.y / length, t.z / length};
    Vector3 vector;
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
        VEC3_cross(su.data(), sv.data(), value.raw_normal);
        double k = 0.0;
        if (em4335cm(&value, unit.data(), &k) != 0)
            ERROR_exception(__FILE__, __LINE__, kCurvatureCode, "Cannot compute curvature on face %u", GetFace());
        vector = {k * n.x, k * n.y, k * n.z};
    } else {
        // The curvature vector of the parameter line: t^ x (D2 x t^) / |T|^2.
        const Vector3 c = VEC3_cross(unit, VEC3_cross(option == kAlongU ? suu : svv, unit));
        const double scale = 1.0 / (length * length);
        vector = {c.x * scale, c.y * scale, c.z * scale};
    }
    *newPoint = {values[0], values[1], values[2]};
    Finish(GetFlip(), vector, newOffset);
    return SO_evaluate_ok;
}

SO_evaluate_status_t OFFSET_surf_dcvtr_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                    Point3* newPoint, Vector3* newOffset) {
    // Order 3: sixteen vectors, index j * 4 + i for d^(i+j) S / du^i dv^j.
    double values[48];
    Vector3 n;
    EvaluateFace(*this, 3, kVariationCode, values, n);
    auto at = [&](int i, int j) { return values + 3 * (j * 4 + i); };
    const int option = GetOption();
    Vector3 vector;
    switch (option) {
    case kAlongU: DGEOM_crv_curvature_variation(at(1, 0), at(2, 0), at(3, 0), vector.data()); break;
    case kAlongV: DGEOM_crv_curvature_variation(at(0, 1), at(0, 2), at(0, 3), vector.data()); break;
    case kSection: {
        const Vector3 t = DIRR_section_tangent(option, GetSectionDirection(), n, Row(at(1, 0)), true);
        double second[3];
        DGEOM_compute_sectional_G2G3_vectors(at(1, 0), at(0, 1), at(2, 0), at(1, 1), at(0, 2), at(3, 0), at(2, 1),
                                             at(1, 2), at(0, 3), t.data(), 2, second, vector.data());
        break;
    }
    default: ERROR_exception(__FILE__, __LINE__, kOptionCode, "Option %d is not valid", option);
    }
    *newPoint = {values[0], values[1], values[2]};
    Finish(GetFlip(), vector, newOffset);
    return SO_evaluate_ok;
}

}  // namespace Orvo

namespace {

template <class Parms>
tag_t CreateOnCurve(tag_t part, SO_update_option_t option, tag_t curve, tag_t t) {
    const tag_t offset = OFFSET__create(part, Parms::ThisClassId);
    auto* parms = static_cast<Parms*>(SO_ask_parms(offset));
    parms->SetCurve(curve);
    parms->SetParameter(t);
    SO_update_called_from_create(offset, option);
    return offset;
}

template <class Parms>
tag_t CreateOnFace(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute, int faceOption,
                   tag_t section) {
    const tag_t offset = OFFSET__create(part, Parms::ThisClassId);
    auto* parms = static_cast<Parms*>(SO_ask_parms(offset));
    parms->SetFace(face);
    parms->SetParameters(0, uv[0]);
    parms->SetParameters(1, uv[1]);
    parms->SetAbsoluteUv(absolute);
    parms->SetOption(faceOption);
    if (faceOption == kSection) parms->SetSectionDirection(section);
    SO_update_called_from_create(offset, option);
    return offset;
}

}  // namespace

tag_t OFFSET_create_curve_cvtr(tag_t part, SO_update_option_t option, tag_t curve, tag_t t) {
    return CreateOnCurve<OFFSET_curve_cvtr_parms>(part, option, curve, t);
}

tag_t OFFSET_create_curve_cvtr_derivative(tag_t part, SO_update_option_t option, tag_t curve, tag_t t) {
    return CreateOnCurve<OFFSET_curve_dcvtr_parms>(part, option, curve, t);
}

tag_t OFFSET_create_surf_cvtr(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute,
                              int faceOption, tag_t section) {
    return CreateOnFace<OFFSET_surf_cvtr_parms>(part, option, face, uv, absolute, faceOption, section);
}

tag_t OFFSET_create_surf_cvtr_derivative(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2],
                                         bool absolute, int faceOption, tag_t section) {
    return CreateOnFace<OFFSET_surf_dcvtr_parms>(part, option, face, uv, absolute, faceOption, section);
}
