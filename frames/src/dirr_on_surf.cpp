// Directions on faces: the definition that takes the u or v derivative, the
// normal or a section of a face at two parameters, its creator, and the vector
// recomputed from the face for directions stored while their u and v scalars
// were fractions of the face's parameter box (the raw direction query answers it
// for them between updates).
#include <cstdio>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/input_checks.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/exp_generic.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "tvkernel/tvkernel.h"
#include "dirr_internal.h"
#include "point_attachment.h"

using namespace Orvo;

namespace {

// The options of an on-face direction.
constexpr int kAlongU = 0;
constexpr int kAlongV = 1;
constexpr int kNormal = 2;
constexpr int kSection = 3;

constexpr int kCannotComputeCode = 1520028;

// The option of a direction on a face, and the section it needs when it is a
// section: a direction or an angle scalar. Refused before anything is made.
void RequireFaceOption(int dirOption, tag_t sdir) {
    if (dirOption < kAlongU || dirOption > kSection)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "Option %d is not valid", dirOption);
    if (dirOption == kSection) DIRR_require_section(dirOption, sdir);
}

Math::Vector3 Unitised(const Math::Vector3& v) {
    Math::Vector3 unit;
    double length = 0.0;
    VEC3_unitize(v.data(), Numera::kZeroVectorTolerance, &length, unit.data());  // a zero vector stays zero
    return unit;
}

Math::Vector3 StoredDirection(tag_t dirr) {
    Math::Vector3 d;
    OM::TagToPointer<DIRR>(dirr)->GetDirection(d.data());
    return d;
}

// Fractions of the face's parameter box turned into surface parameters; false
// when the box cannot be found.
bool ToSurfaceParameters(tag_t face, double* u, double* v) {
    TK_UVBOX_s box{};
    if (TK_FACE_find_uvbox(ES_solid_ask_tavrid_tag(face), &box) != 0) return false;
    *u = box.param[0] + (box.param[2] - box.param[0]) * *u;
    *v = box.param[1] + (box.param[3] - box.param[1]) * *v;
    return true;
}

// The range an expression-driven parameter of the direction must lie in: the
// fractions [0, 1], or the face's parameter box for a direction that stores
// surface parameters (the fractions' range when the box cannot be found). The
// box is widened by half a unit of the last digit "%f" writes, so that a value at
// the box's edge, written and read back, is still inside.
void ParameterBounds(tag_t dirr, tag_t face, double lo[2], double hi[2]) {
    lo[0] = lo[1] = 0.0;
    hi[0] = hi[1] = 1.0;
    if (!DIRR_is_using_absoluate_parameters(dirr)) return;
    TK_UVBOX_s box{};
    if (TK_FACE_find_uvbox(ES_solid_ask_tavrid_tag(face), &box) != 0) return;
    constexpr double kPrintedHalfDigit = 5e-7;
    for (int i = 0; i < 2; ++i) {
        lo[i] = box.param[i] - kPrintedHalfDigit;
        hi[i] = box.param[i + 2] + kPrintedHalfDigit;
    }
}

// The section direction through the face at a point with normal n and u
// derivative du: a direction's vector projected into the tangent plane, or du
// turned about n by a scalar's angle (degrees). With `planes`, a plane's normal
// direction gives the line in which that plane cuts the tangent plane (n x d).
}  // namespace

void DIRR_require_section(int option, tag_t section) {
    if (!Core::InputIsSet(section)) ERROR_internal(__FILE__, __LINE__, "Option %d is not valid", option);
    if (!Core::InputIs(section, Core::InputKind::Direction) && !Core::InputIs(section, Core::InputKind::Scalar))
        ERROR_internal(__FILE__, __LINE__, "Section %d is not valid", section);
}

Math::Vector3 DIRR_section_tangent(int option, tag_t section, const Math::Vector3& n, const Math::Vector3& du,
                                   bool planes) {
    if (section == NULL_TAG) ERROR_internal(__FILE__, __LINE__, "Option %d is not valid", option);
    if (DIRR_is_dirr(section)) {
        Math::Vector3 d = DIRR_ask_direction(section);
        // Only a smart direction can be defined as a plane's normal; a plain one is
        // projected like any other.
        if (planes && SO_is_so(section) && DIRR_is_of_subclass(section, DIRR_plane_parmsClassId)) {
            if (VEC3_is_parallel(n.data(), d.data(), Numera::kAngleTolerance))
                ERROR_internal(__FILE__, __LINE__, "Section %d is not valid", section);
            return VEC3_cross(n, d);
        }
        return VEC3_cross(VEC3_cross(n, d), n);
    }
    if (!SCALAR_is_scalar(section)) ERROR_internal(__FILE__, __LINE__, "Section %d is not valid", section);
    // Where the u derivative vanishes (a cone's apex, a sphere's pole) there is no
    // u direction to turn: no section direction either.
    if (Math::Norm(du.data()) <= Numera::kZeroVectorTolerance) return {};
    MTX3_s rotation, frame;
    MTX3_rot_about_axis(SCALAR_ask_double(section) * Math::kRadiansPerDegree, n.data(), &rotation);
    h751(rotation.m);
    const Math::Vector3 side = VEC3_cross(n, du);
    MTX3_init_x_y_z(du.data(), side.data(), n.data(), &frame);
    MTX3_multiply_t(&frame, &rotation, &rotation);
    return {rotation.m[0], rotation.m[3], rotation.m[6]};
}

namespace {

// The anchor and the vector of the definition at surface parameters (u, v): the
// u or v derivative, the normal or the section direction, unit, reversed with
// `flip`. 1520028 where the face cannot be evaluated or the vector vanishes.
void DirectionOnFace(const DIRR_on_surf_parms& parms, double u, double v, Math::Point3* newPoint,
                     Math::Vector3* newVector) {
    tag_t face = parms.GetFace();
    double values[9];
    Math::Vector3 n;
    int error = 0;
    pxeval2(&face, &u, &v, 1, 1, 1, nullptr, values, n.data(), &error);
    if (error != 0) ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot compute direction on face %u", face);
    const Math::Vector3 du{values[3], values[4], values[5]};
    const Math::Vector3 dv{values[6], values[7], values[8]};
    const int option = parms.GetOption();
    Math::Vector3 d;
    switch (option) {
    case kAlongU: d = du; break;
    case kAlongV: d = dv; break;
    case kNormal: d = n; break;
    case kSection: d = DIRR_section_tangent(option, parms.GetSdir(), n, du, true); break;
    default: ERROR_raise(__FILE__, __LINE__, 1520038, "Option %d is not valid", option);
    }
    const double length = Math::Norm(d.data());
    if (!(length >= EQ_ask_length_tolerance()) || !Math::AllFinite(values, 3))
        ERROR_raise(__FILE__, __LINE__, kCannotComputeCode, "Cannot compute direction on face %u", face);
    d = {d.x / length, d.y / length, d.z / length};
    if (parms.GetFlip()) d = {-d.x, -d.y, -d.z};
    *newPoint = {values[0], values[1], values[2]};
    *newVector = d;
}

}  // namespace

bool DIRR_is_on_surface(tag_t dirr) {
    SO_parms* parms = SO_is_so(dirr) ? SO_ask_parms(dirr) : nullptr;
    return parms && OM::IsSubClass(parms->GetClassId(), DIRR_on_surf_parmsClassId);
}

Math::Vector3 DIRR_ask_surf_direction(tag_t dirr) {
    if (MACH__checking_level > 0 && dirr == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "dirr_tag");
    if (!DIRR_is_on_surface(dirr)) return {};
    auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
    const tag_t face = parms->GetFace();
    OM::Object* faceObject = OM::TagToPointerOrNull<OM::Object>(face);
    if (MACH__checking_level > 0 && !faceObject) ERROR_assertion_failed(__FILE__, __LINE__, "facePtr != NULL");
    if (!faceObject || OM_is_stub(faceObject)) return StoredDirection(dirr);
    const tag_t scalars[2] = {parms->GetUvElem(0), parms->GetUvElem(1)};
    if (RM_ask_sleep_state(face) || scalars[0] == NULL_TAG || scalars[1] == NULL_TAG)
        return Unitised(StoredDirection(dirr));

    double u = SCALAR_ask_double(scalars[0]);
    double v = SCALAR_ask_double(scalars[1]);
    if (!ToSurfaceParameters(face, &u, &v)) return {};
    double values[9];
    Math::Vector3 n;
    int error = 0;
    pxeval2(&face, &u, &v, 1, 1, 1, nullptr, values, n.data(), &error);
    if (error != 0) return {};
    const Math::Vector3 du{values[3], values[4], values[5]};
    const Math::Vector3 dv{values[6], values[7], values[8]};

    const int option = parms->GetOption();
    // Any option but the first three takes the section rules (a plane's normal
    // is projected like any other direction here). A section without its input or
    // of another kind gives no vector: (0, 0, 0) as for the other failures of this
    // query.
    const tag_t section = parms->GetSdir();
    const bool sectionUsable = section != NULL_TAG && TAG_ask_tag_loaded(section) &&
                               (DIRR_is_dirr(section) || SCALAR_is_scalar(section));
    const bool alongSection = option != kAlongU && option != kAlongV && option != kNormal;
    if (alongSection && !sectionUsable) return {};
    Math::Vector3 d = option == kAlongU   ? du
                      : option == kAlongV ? dv
                      : option == kNormal ? n
                                          : DIRR_section_tangent(option, section, n, du, false);
    if (parms->GetFlip()) d = {-d.x, -d.y, -d.z};
    return Unitised(d);
}

namespace Orvo {

SO_evaluate_status_t DIRR_on_surf_parms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3*,
                                                             const Math::Vector3*, Math::Point3* newPoint,
                                                             Math::Vector3* newVector) {
    const tag_t dirr = AskOwner()->ask_tag();
    double u = SCALAR_ask_double(GetUvElem(0));
    double v = SCALAR_ask_double(GetUvElem(1));
    // A failing box query leaves fractions as they are.
    if (!DIRR_is_using_absoluate_parameters(dirr)) ToSurfaceParameters(GetFace(), &u, &v);
    DirectionOnFace(*this, u, v, newPoint, newVector);
    return SO_evaluate_ok;
}

void DirectionOnSurfaceAtPointParms::InitCreate(tag_t direction, tag_t part, SO_update_option_t option, tag_t point,
                                                tag_t face, int dirOption, tag_t sdir, bool flip) {
    OM::TagToPointer<DIRR>(direction)->SetParms(this);
    SetFace(face);
    SetAtPoint(point);
    SetOption(dirOption);
    if (dirOption == kSection) SetSdir(sdir);
    SetFlip(flip);
    SO_set_algorithm_version(direction, DIRR_ALGORITHM_ABSOLUTE_UV);
    // The middle of the face until the first evaluation places them.
    constexpr double kMiddle = 0.5;
    SetUvElem(0, SCALAR_create_double(part, option, kMiddle, 0));
    SetUvElem(1, SCALAR_create_double(part, option, kMiddle, 0));
    UpdateTheFace();
}

tag_t DirectionOnSurfaceAtPointParms::CreateDirection(tag_t part, SO_update_option_t option, tag_t point, tag_t face,
                                                      int dirOption, tag_t sdir, bool flip) {
    // The face may be left to the point's attachment.
    Core::RequireInput(point, Core::InputKind::Point, DIRR_ERR_INVALID_INPUT);
    Core::RequireOptionalInput(face, Core::InputKind::Face, DIRR_ERR_INVALID_INPUT);
    RequireFaceOption(dirOption, sdir);
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, -1);
        DirectionOnSurfaceAtPointParmsFactory::Create(dirr, part, option, point, face, dirOption, sdir, flip);
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

void DirectionOnSurfaceAtPointParms::UpdateTheFace() {
    Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        const tag_t face = Frames::AttachedFace(util, GetAtPoint(), GetFace());
        if (face != GetFace()) SetFace(face);
        return 0;
    });
}

// The point's surface parameters on the face are written into the u and v
// scalars (plain ones; a scalar made smart since keeps its own value) and the
// direction is taken there.
SO_evaluate_status_t DirectionOnSurfaceAtPointParms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3*,
                                                                         const Math::Vector3*, Math::Point3* newPoint,
                                                                         Math::Vector3* newVector) {
    double natural[2] = {0.0, 0.0};
    Frames::WithConstraintUtils(__FILE__, __LINE__, [&](const ModlUtils::GeometricConstraintUtils& util) {
        tag_t face = Frames::AttachedFace(util, GetAtPoint(), GetFace());
        double normalised[2];
        util.EvaluateParametersOnFace(GetAtPoint(), face, normalised, natural);
        if (face != GetFace()) SetFace(face);
        return 0;
    });
    Frames::StoreParameter(GetUvElem(0), natural[0]);
    Frames::StoreParameter(GetUvElem(1), natural[1]);
    DirectionOnFace(*this, natural[0], natural[1], newPoint, newVector);
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DIRR_create_on_surf(tag_t part, SO_update_option_t option, tag_t face, const tag_t uv[2], bool absolute,
                          int dirOption, tag_t sdir, bool flip) {
    Core::RequireInput(face, Core::InputKind::Face, DIRR_ERR_INVALID_INPUT);
    for (int i = 0; i < 2; ++i) Core::RequireInput(uv[i], Core::InputKind::Scalar, DIRR_ERR_INVALID_INPUT);
    RequireFaceOption(dirOption, sdir);
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, DIRR_on_surf_parmsClassId);
        auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
        parms->SetFace(face);
        parms->SetUvElem(0, uv[0]);
        parms->SetUvElem(1, uv[1]);
        parms->SetOption(dirOption);
        if (dirOption == kSection) parms->SetSdir(sdir);
        parms->SetFlip(flip);
        if (absolute) SO_set_algorithm_version(dirr, DIRR_ALGORITHM_ABSOLUTE_UV);
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

tag_t DIRR_create_on_surf_at_point(tag_t point, bool flip, SO_update_option_t option) {
    if (MACH__checking_level > 0 && point == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "point_tag");
    if (point == NULL_TAG || !POINT_is_on_surface(point)) return NULL_TAG;
    tag_t face = NULL_TAG, uv[2] = {NULL_TAG, NULL_TAG};
    POINT_ask_surface_parms(point, &face, &uv[0], &uv[1]);
    if (uv[0] == NULL_TAG || uv[1] == NULL_TAG) return NULL_TAG;
    // The normal at the point, sharing its scalars; the point's tag stands for its part.
    return DIRR_create_on_surf(point, option, face, uv, false, kNormal, NULL_TAG, flip);
}

namespace {

DIRR_on_surf_parms* OnFaceOrRaise(tag_t dirr) {
    DIRR_on_surf_parms* parms = Frames::DefinitionOf<DIRR_on_surf_parms>(dirr);
    if (!parms) ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "Direction %u is not on a face", dirr);
    return parms;
}

}  // namespace

void DIRR_ask_on_surface(tag_t dirr, tag_t* face, tag_t uv[2]) {
    if (MACH__checking_level > 0 && dirr == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "dirr_tag != NULL_TAG");
    const DIRR_on_surf_parms* parms = Frames::DefinitionOf<DIRR_on_surf_parms>(dirr);
    if (MACH__checking_level > 0 && dirr != NULL_TAG && !parms) ERROR_assertion_failed(__FILE__, __LINE__, "parms");
    *face = parms ? parms->GetFace() : NULL_TAG;
    uv[0] = parms ? parms->GetUvElem(0) : NULL_TAG;
    uv[1] = parms ? parms->GetUvElem(1) : NULL_TAG;
}

bool DIRR_ask_on_surface_type(tag_t dirr, int* dirOption) {
    const DIRR_on_surf_parms* parms = Frames::DefinitionOf<DIRR_on_surf_parms>(dirr);
    if (!parms) return false;
    *dirOption = parms->GetOption();
    return true;
}

void DIRR_ask_on_surf_section(tag_t dirr, tag_t* sdir) {
    const DIRR_on_surf_parms* parms = Frames::DefinitionOf<DIRR_on_surf_parms>(dirr);
    *sdir = parms ? parms->GetSdir() : NULL_TAG;
}

void DIRR_ask_surf_uv_param_exp(tag_t dirr, tag_t exps[2]) {
    if (MACH__checking_level > 0 && dirr == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "dirr_tag != NULL_TAG");
    exps[0] = exps[1] = NULL_TAG;
    const DIRR_on_surf_parms* parms = Frames::DefinitionOf<DIRR_on_surf_parms>(dirr);
    if (!parms) return;
    for (int i = 0; i < 2; ++i) exps[i] = Frames::ExpressionOfScalar(parms->GetUvElem(i));
}

void DIRR_ask_surf_uv_values(tag_t dirr, double values[2]) {
    tag_t exps[2];
    DIRR_ask_surf_uv_param_exp(dirr, exps);
    const DIRR_on_surf_parms* parms = Frames::DefinitionOf<DIRR_on_surf_parms>(dirr);
    for (int i = 0; i < 2; ++i) {
        const tag_t scalar = parms ? parms->GetUvElem(i) : NULL_TAG;
        values[i] = exps[0] != NULL_TAG && exps[1] != NULL_TAG ? EXP_ask_value_of_exp_tag(exps[i])
                    : scalar != NULL_TAG                       ? SCALAR_ask_double(scalar)
                                                               : 0.0;
    }
}

// Plain scalars take the values as they are. Expressions are edited one after
// the other and take only values within [0, 1]: a refused one gets its old text
// back and ends the edit, leaving an edited u in place; the refusal is no error
// (reported by the assertion "checked" when checking).
void DIRR_set_surf_uv_values(tag_t dirr, const double values[2]) {
    if (!Math::AllFinite(values, 2))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "Parameters (%g, %g) of direction %u are not finite",
                    values[0], values[1], dirr);
    const DIRR_on_surf_parms* parms = OnFaceOrRaise(dirr);
    tag_t exps[2];
    DIRR_ask_surf_uv_param_exp(dirr, exps);
    if (exps[0] == NULL_TAG || exps[1] == NULL_TAG) {
        for (int i = 0; i < 2; ++i)
            if (parms->GetUvElem(i) != NULL_TAG) SCALAR_set_double(parms->GetUvElem(i), values[i]);
        return;
    }
    double lo[2], hi[2];
    ParameterBounds(dirr, parms->GetFace(), lo, hi);
    for (int i = 0; i < 2; ++i) {
        const std::string old = EXP_ask_formula_of_exp_tag(exps[i]);
        if (MACH__checking_level > 0 && old.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!old_rhs.empty()");
        char text[64];
        std::snprintf(text, sizeof text, "%f", values[i]);
        if (const int code = EXP_edit_exp_tag(exps[i], text))
            ERROR_raise(__FILE__, __LINE__, code, "Cannot set the parameters of direction %u", dirr);
        const double value = EXP_ask_value_of_exp_tag(exps[i]);
        if (value < lo[i] || value > hi[i]) {
            EXP_edit_exp_tag(exps[i], old.c_str());
            if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "checked");
            return;
        }
    }
}

void DIRR_on_surf_replace_scalars(tag_t dirr, const tag_t scalars[2]) {
    DIRR_on_surf_parms* parms = OnFaceOrRaise(dirr);
    for (int i = 0; i < 2; ++i)
        if (scalars[i] != NULL_TAG && !SCALAR_is_scalar(scalars[i]))
            ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "Object %u is not a scalar", scalars[i]);
    parms->SetUvElem(0, scalars[0]);
    parms->SetUvElem(1, scalars[1]);
}

void DIRR_on_surf_create_scalars(tag_t dirr, SO_update_option_t option, tag_t scalars[2]) {
    DIRR_on_surf_parms* parms = OnFaceOrRaise(dirr);
    double values[2];
    DIRR_ask_surf_uv_values(dirr, values);
    Core::RunUndoable([&] {
        tag_t made[2];
        for (int i = 0; i < 2; ++i) {
            made[i] = SCALAR_create_double(dirr, option, values[i], 0);
            if (made[i] == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "scalars[i]");
            parms->SetUvElem(i, made[i]);
        }
        scalars[0] = made[0];
        scalars[1] = made[1];
    });
}

// The u and v expressions are named after the first one's system name, "_u" and
// "_v". A point on the face lends the expressions its parameters follow; a
// parameter it gives no expression for starts from the direction's value.
void DIRR_on_surf_create_expressions(tag_t point, tag_t dirr, SO_update_option_t option) {
    DIRR_on_surf_parms* parms = OnFaceOrRaise(dirr);
    tag_t pointExps[2];
    POINT_ask_uv_param_exp(point, pointExps);
    double values[2];
    DIRR_ask_surf_uv_values(dirr, values);
    const tag_t part = PART_ask_part_of_object(dirr);
    Core::RunUndoable([&] {
        std::string first;
        tag_t made[2];
        for (int i = 0; i < 2; ++i) {
            std::string text;
            if (pointExps[i] != NULL_TAG) {
                if (!EXP_is_generic(pointExps[i]))
                    ERROR_assertion_failed(__FILE__, __LINE__, "EXP_is_generic(point_exp)");
                text = EXP_ask_name_of_exp_tag(pointExps[i]);
                if (text.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!exp_str.empty()");
            } else {
                char number[64];
                std::snprintf(number, sizeof number, "%f", values[i]);
                text = number;
            }
            const tag_t exp = EXP_create_system_exp_tag(part, text.c_str());
            const std::string name = EXP_ask_name_of_exp_tag(exp);
            if (name.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!var[i].empty()");
            if (i == 0) first = name;
            EXP_sys_rename_exp(exp, (first + (i == 0 ? "_u" : "_v")).c_str());
            made[i] = SCALAR_create_exp(dirr, option, exp, 0);
        }
        parms->SetUvElem(0, made[0]);
        parms->SetUvElem(1, made[1]);
    });
}
