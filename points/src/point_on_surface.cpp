// Points on faces: creation, evaluation (normalised parameters over the face's
// parameter box, the reverse flag, the face's own box for B-surface and blend
// faces of newer parts), the parameter setters and expressions, the direction
// a point makes, copy and the interpart questions; and the older point that
// evaluates the face at the scalars' values.
#include "points/point_on_surface.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "automation/ja_scalar_collection_interface.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "core/caegeom_utility.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/docunav.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/face_props.h"
#include "docutools/docutools.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "scriptor/expression_collection.h"
#include "timeline/cmcp.h"
#include "point_internal.h"

using namespace Orvo;

namespace {

// Entity type of datum planes, which a point on a face may stand on without a
// surface evaluator (its update then fails quietly).
constexpr int kDatumPlaneType = 197;
// Kernel surface classes whose faces are evaluated over their own parameter box
// in newer parts: B-surfaces and blends.
constexpr int kBSurfaceFace = 4006;
constexpr int kBlendFace = 4007;
// Normal of the face, the direction a point on a face makes.
constexpr int kDirectionNormal = 2;

// Null until POINT_set_surface_direction_creator installs a creator; until then create_direction
// gives NULL_TAG.
POINT_surface_direction_creator_t g_directionCreator = nullptr;

// Gives null for NULL_TAG, for a tag with no object behind it and for an object that SO_is_so
// turns down. The order matters: the later tests are asked only about a tag that has an object.
SO_parms* Definition(tag_t point) {
    return point != NULL_TAG && TAG_ask_pointer_of_tag(point) && SO_is_so(point) ? SO_ask_parms(point) : nullptr;
}

// Accepts null and subclasses, so a result of Definition can be passed on untested and a derived
// definition counts as its base class.
bool Is(const SO_parms* parms, int classId) { return parms && OM::IsSubClass(parms->GetClassId(), classId); }

POINT_on_surface_parms* OnSurfaceOrNull(tag_t point) {
    SO_parms* parms = Definition(point);
    return Is(parms, POINT_on_surface_parmsClassId) ? static_cast<POINT_on_surface_parms*>(parms) : nullptr;
}

// The functions that change a point on a face start here, so a wrong point raises an error before
// anything is altered.
POINT_on_surface_parms* OnSurfaceOrRaise(tag_t point) {
    POINT_on_surface_parms* parms = OnSurfaceOrNull(point);
    if (!parms) ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Point %u is not a point on a face.", point);
    return parms;
}

bool IsLoaded(tag_t tag) { return tag != NULL_TAG && TAG_ask_tag_loaded(tag); }

// An evaluator surface freed when the scope ends.
struct ScopedSurface {
    SURF* surface;
    ~ScopedSurface() { evsrff(surface); }
};

// A face a point may be placed on: any entity (a face or a datum plane).
void CheckFace(tag_t face) {
    if (face == NULL_TAG || !RM_is_entity(face))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "%u is no face a point can lie on.", face);
}

}  // namespace

namespace Orvo {

// ---- The definition's operations ---------------------------------------------------------------

SO_evaluate_status_t POINT_on_surface_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                  Math::Point3* position) {
    const tag_t point = AskOwnerTag();
    if (u == NULL_TAG || v == NULL_TAG || face == NULL_TAG)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: face or scalar missing", point);
    double a = SCALAR_ask_double(u), b = SCALAR_ask_double(v);
    // NaN or infinity would pass through the scaling below into the surface evaluation, so it is
    // stopped here. Finite values outside 0 to 1 are let through and land outside the parameter
    // box.
    if (!std::isfinite(a) || !std::isfinite(b))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: parameters (%g, %g) not finite", point, a, b);
    const ScopedSurface evaluator{SO_is_v18_version_set(point) ? evsrfu_01(face) : evsrfu(face)};
    if (!evaluator.surface) {
        // A datum plane without a surface gives a failed status that the caller can handle; any
        // other face without one raises an error.
        if (RM_is_entity(face) && RM_ask_entity_type(face) == kDatumPlaneType)
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: datum plane %u has no surface", point, face);
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_SURFACE, "cannot get surface of %s",
                    OM_ask_debug_object_name_of_tag(face));
    }
    // The reversal is done on the fractions, ahead of both evaluation routes, so that each sees
    // the same values: (0.25, 0.1) becomes (0.75, 0.9). Setting fixed_uv switches it off whatever
    // u_vector_flag says.
    if (!fixed_uv && u_vector_flag) {
        a = 1.0 - a;
        b = 1.0 - b;
    }
    if (SO_is_qv75_version_set(point)) {
        const int kind = PX_face_ask_type(face);
        double box[4];  // u low, u high, v low, v high
        // If the face's own box or the face properties cannot be had, control falls through to the
        // evaluator route below, which writes the position afresh.
        if ((kind == kBSurfaceFace || kind == kBlendFace) && pxpben(face, box) == 0) {
            // The fractions are laid over the box: with u from 0 to 4 and v from 10 to 20, (0.25,
            // 0.5) gives (1, 15).
            const double uv[2] = {box[0] + (box[1] - box[0]) * a, box[2] + (box[3] - box[2]) * b};
            if (MODL_ask_face_props(face, uv, position->data(), nullptr, nullptr, nullptr) == 0) return SO_evaluate_ok;
        }
    }
    double box[4];  // u start, u end, v start, v end
    // The box is asked of the same evaluator that computes the position, since the scaled values
    // are parameters of that evaluator.
    if (evsrfp(evaluator.surface, box) != 0)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: no parameter box of face %u", point, face);
    const double uv[2] = {box[0] + (box[1] - box[0]) * a, box[2] + (box[3] - box[2]) * b};
    SRF_VALUE value{};
    if (evsrfe(evaluator.surface, 0, uv, &value) != 0)
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: face %u at (%g, %g) failed", point, face, uv[0],
                             uv[1]);
    *position = Math::Point3{value.position[0], value.position[1], value.position[2]};
    return SO_evaluate_ok;
}

void POINT_on_surface_parms::ask_uv_scalar(tag_t* uScalar, tag_t* vScalar) {
    *uScalar = GetU();
    *vScalar = GetV();
}

// Sets the flag and nothing more; the position follows at the next evaluation, where a true value
// stops the reversal.
void POINT_on_surface_parms::set_fixed_uv(bool fixed) { fixed_uv = fixed; }

// Reports the u scalar alone; ask_uv_scalar gives both.
tag_t POINT_on_surface_parms::ask_extract_scalar() { return GetU(); }

tag_t POINT_on_surface_parms::create_direction(SO_update_option_t option) {
    const tag_t onFace = GetFace(), uv[2] = {GetU(), GetV()};
    if (onFace == NULL_TAG || uv[0] == NULL_TAG || uv[1] == NULL_TAG) return NULL_TAG;
    const tag_t part = PART_ask_part_of_object(AskOwnerTag());
    // This test precedes the one for the creator, so a part that is not fully loaded raises an
    // error even with no creator installed, while a missing face or scalar just gives NULL_TAG.
    if (!PART_is_part_fully_loaded(part))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_DIRECTION_PART, "Cannot create direction in %u", part);
    if (!g_directionCreator) return NULL_TAG;
    // The creator receives the tags of the point's own scalars, not their current values.
    return g_directionCreator(part, option, onFace, uv, false, kDirectionNormal, NULL_TAG, false);
}

// The one parent reported is the face, without a transform; the u and v scalars are left out. Both
// arrays are allocated here with SM_alloc, and the result is their length.
int POINT_on_surface_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(sizeof(tag_t)));
    (*parents)[0] = GetFace();
    (*xforms)[0] = NULL_TAG;
    return 1;
}

bool POINT_on_surface_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    bool saved = POINT_parms::detect_save_as(parents, xforms, count);
    tag_t xform = IP_ask_xform_of_point_parms(AskOwnerTag());
    // Both calls run before their results are combined: joined in one || expression, a true result
    // from the base class would skip the face. The array arguments also come in another order
    // here: count, xforms, parents.
    bool moved = IP_detect_save_as(GetFace(), xform, count, xforms, parents);
    return saved || moved;
}

bool POINT_on_surface_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool, tag_t candidate) {
    // The face is the definition's first parent (reference 0).
    constexpr int kFaceReference = 0;
    tag_t xform = IP_ask_xform_of_point_parms(AskOwnerTag());
    // For the definition's own owner the index plays no part; for any other referrer the index and
    // the face reference are passed along as well.
    if (referrer == AskOwner()) return IP_can_be_reassociated(xform, candidate);
    return IP_can_be_reassociated(kFaceReference, xform, candidate, index);
}

void POINT_on_surface_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    const tag_t onFace = GetFace();
    // A missing face, or a tag without an object, adds nothing to the folder.
    OM::Object* faceObject = onFace != NULL_TAG ? TAG_ask_pointer_of_tag(onFace) : nullptr;
    if (faceObject) DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &faceObject);
}

int POINT_on_surface_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t onFace = GetFace();
    // A face of another part stays the copy's face unless the paste may refer
    // into other parts, where the copy map decides as for every other parent.
    const bool foreign = onFace != NULL_TAG && PART_ask_part_of_object(onFace) != PART_ask_part_of_object(source) &&
                         !(closure && CMCP_ask_allow_interpart(closure));
    // The base class copies first, and its failure is returned with its own code before the face
    // is dealt with. A face that cannot be settled gives POINT_ERR_COPY instead. Both failures are
    // also registered for this source and target.
    int code = POINT_parms::copy(source, closure, target);
    if (code != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_ON_SURFACE_FAILED);
        return code;
    }
    OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    // A foreign face keeps its tag, a face found in the copy map is replaced by its copy, and
    // otherwise the copy fails for want of a face. Without a closure there is no map, so a face in
    // the source's own part ends in that last case.
    const tag_t faceCopy = foreign ? onFace : (map && onFace ? OM_lookup_in_tag_map(map, onFace) : NULL_TAG);
    if (faceCopy == NULL_TAG) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_NO_FACE);
        return POINT_ERR_COPY;
    }
    // The face goes into the target's definition; this one keeps its own.
    static_cast<POINT_on_surface_parms*>(SO_ask_parms(target))->SetFace(faceCopy);
    return 0;
}

SO_evaluate_status_t POINT_on_surf_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                               Math::Point3* position) {
    const tag_t onFace = GetFace();
    // The scalars are face parameters as they stand, with no scaling over a box and no reversal: a
    // scalar of 3.5 is evaluated at 3.5, not as a fraction. A missing scalar counts as 0.
    const double a = GetUvElem(0) != NULL_TAG ? SCALAR_ask_double(GetUvElem(0)) : 0.0;
    const double b = GetUvElem(1) != NULL_TAG ? SCALAR_ask_double(GetUvElem(1)) : 0.0;
    double values[9];
    int error = 0;
    pxeval2(&onFace, &a, &b, 1, 0, 0, nullptr, values, nullptr, &error);
    // An evaluation error raises here instead of returning SO_evaluate_failed, and the position is
    // not written.
    if (error != 0)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_FACE_EVALUATION, "Cannot compute point on face %u", onFace);
    *position = Math::Point3{values[0], values[1], values[2]};
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- Creation ------------------------------------------------------------------------------------

tag_t POINT_create_on_surface(tag_t part, SO_update_option_t option, tag_t face, tag_t u, tag_t v) {
    // CAE input is handed over first, so the face and scalar checks below are not applied to it
    // here.
    if (CAEGEOM_UTILITY_has_cae_input(&face, 1))
        return CAEGEOM_UTILITY_point_create_on_surface(part, option, face, u, v);
    CheckFace(face);
    SCALAR_check_scalar(u);
    SCALAR_check_scalar(v);
    return Core::RunUndoable([&] {
        tag_t point = POINT__create(part, POINT_on_surface_parmsClassId);
        auto* parms = static_cast<POINT_on_surface_parms*>(SO_ask_parms(point));
        parms->SetFace(face);
        parms->SetU(u);
        parms->SetV(v);
        // Leaves the reversal by u_vector_flag in force for a new point.
        parms->SetFixedUv(false);
        // The face and both scalars must be in place before the update starts, because
        // evaluate_point_parms refuses a definition that lacks one of them.
        SO_update_called_from_create(point, option);
        return point;
    });
}

// The scalars are u, then v, in the face's own parameters rather than as fractions. Face and
// scalars are checked before the undoable step begins, so bad input creates no point.
tag_t POINT_create_on_surf(tag_t part, SO_update_option_t option, tag_t face, const tag_t scalars[2]) {
    CheckFace(face);
    SCALAR_check_scalar(scalars[0]);
    SCALAR_check_scalar(scalars[1]);
    return Core::RunUndoable([&] {
        tag_t point = POINT__create(part, POINT_on_surf_parmsClassId);
        auto* parms = static_cast<POINT_on_surf_parms*>(SO_ask_parms(point));
        parms->SetFace(face);
        parms->SetUvElem(0, scalars[0]);
        parms->SetUvElem(1, scalars[1]);
        SO_update_called_from_create(point, option);
        return point;
    });
}

// There is a single creator: a later call replaces the earlier one, and null switches the
// directions off.
void POINT_set_surface_direction_creator(POINT_surface_direction_creator_t creator) { g_directionCreator = creator; }

// ---- Queries -------------------------------------------------------------------------------------

bool POINT_is_on_surface(tag_t point) { return OnSurfaceOrNull(point) != nullptr; }

// The outputs are cleared first, so a point of another kind yields three NULL_TAGs and no error.
void POINT_ask_surface_parms(tag_t point, tag_t* face, tag_t* u, tag_t* v) {
    *face = *u = *v = NULL_TAG;
    if (POINT_on_surface_parms* parms = OnSurfaceOrNull(point)) {
        *face = parms->GetFace();
        *u = parms->GetU();
        *v = parms->GetV();
    }
}

// Gives the stored scalar values, before the reversal and scaling done in evaluate_point_parms. A
// 0 may also mean that the point is of another kind or that the scalar is not loaded.
void POINT_ask_surface_uv_values(tag_t point, double values[2]) {
    values[0] = values[1] = 0.0;
    POINT_on_surface_parms* parms = OnSurfaceOrNull(point);
    if (!parms) return;
    const tag_t scalars[2] = {parms->GetU(), parms->GetV()};
    for (int i = 0; i < 2; ++i)
        if (IsLoaded(scalars[i])) values[i] = SCALAR_ask_double(scalars[i]);
}

void POINT_ask_uv_param_exp(tag_t point, tag_t expressions[2]) {
    expressions[0] = expressions[1] = NULL_TAG;
    POINT_on_surface_parms* parms = OnSurfaceOrNull(point);
    if (!parms) return;
    const tag_t scalars[2] = {parms->GetU(), parms->GetV()};
    // Each direction is judged by itself: a point with an expression on u alone gives that
    // expression and NULL_TAG for v.
    for (int i = 0; i < 2; ++i)
        if (points::IsExpressionScalar(scalars[i])) expressions[i] = SCALAR_ask_exp(scalars[i]);
}

void POINT_ask_on_surf(tag_t point, tag_t* face, tag_t scalars[2]) {
    SO_parms* parms = Definition(point);
    // For a point of another kind the outputs keep whatever the caller put in them, unlike in
    // POINT_ask_surface_parms.
    if (!Is(parms, POINT_on_surf_parmsClassId)) return;
    auto* d = static_cast<POINT_on_surf_parms*>(parms);
    *face = d->GetFace();
    scalars[0] = d->GetUvElem(0);
    scalars[1] = d->GetUvElem(1);
}

// ---- Parameters ----------------------------------------------------------------------------------

void POINT_on_surface_replace_scalars(tag_t point, const tag_t scalars[2]) {
    POINT_on_surface_parms* parms = OnSurfaceOrRaise(point);
    // Both scalars are checked before either is set, so a bad v cannot leave u already replaced.
    for (int i = 0; i < 2; ++i)
        if (scalars[i] != NULL_TAG) SCALAR_check_scalar(scalars[i]);
    bool replaced = false;
    // NULL_TAG means keep the present scalar, and passing the present one again counts as no
    // change. If neither is replaced, no update is logged.
    if (scalars[0] != NULL_TAG && scalars[0] != parms->GetU()) parms->SetU(scalars[0]), replaced = true;
    if (scalars[1] != NULL_TAG && scalars[1] != parms->GetV()) parms->SetV(scalars[1]), replaced = true;
    if (replaced) UPDATE_log_entity_to_update(point);
}

void POINT_on_surface_create_expressions(tag_t point, SO_update_option_t option) {
    POINT_on_surface_parms* parms = OnSurfaceOrRaise(point);
    const tag_t part = PART_ask_part_of_object(point);
    double values[2];
    POINT_ask_surface_uv_values(point, values);
    auto* expressions = static_cast<SCRIPTOR::ExpressionCollection_Interface*>(
        SCRIPTOR::ClassInitializer::GetJournalledInterface("ExpressionCollection"));
    auto* scalars = static_cast<SCRIPTOR::ScalarCollection_Interface*>(
        SCRIPTOR::ClassInitializer::GetJournalledInterface("ScalarCollection"));
    if (!expressions || !scalars)
        ERROR_internal(__FILE__, __LINE__, "The expression and scalar collections are not registered");
    Core::RunUndoable([&] {
        for (int i = 0; i < 2; ++i) {
            // A scalar already driven by an expression is kept, so a repeated call makes no second
            // expression for it.
            if (points::IsExpressionScalar(i == 0 ? parms->GetU() : parms->GetV())) continue;
            char text[64];
            // The format keeps six decimals, so a value of 1/3 starts its expression at 0.333333.
            std::snprintf(text, sizeof text, "%f", values[i]);
            tag_t expression = NULL_TAG;
            if (int code = expressions->CreateSystemExpression(part, text, &expression))
                ERROR_raise(__FILE__, __LINE__, code, "No expression for point %u", point);
            const char* name = expression != NULL_TAG ? EXP_ask_name_of_exp_tag(expression) : nullptr;
            if (!name || !*name) ERROR_assertion_failed(__FILE__, __LINE__, "!var.empty()");
            if (expression == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "exps[i]");
            // The suffix is added to the name the new expression already has: p7 becomes p7_u when
            // made for u.
            EXP_sys_rename_exp(expression, (std::string(name) + (i == 0 ? "_u" : "_v")).c_str());
            tag_t made = NULL_TAG;
            if (int code = scalars->CreateScalarExpression(part, expression,
                                                           static_cast<JA_SCALAR_dimensionality_type>(0),
                                                           static_cast<JA_SMART_OBJECT_update_option>(option), &made))
                ERROR_raise(__FILE__, __LINE__, code, "No expression scalar for point %u", point);
            if (made == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "scalar");
            if (i == 0)
                parms->SetU(made);
            else
                parms->SetV(made);
        }
        return 0;
    });
}

void POINT_set_surface_uv_values(tag_t point, const double values[2]) {
    POINT_on_surface_parms* parms = OnSurfaceOrRaise(point);
    if (!Math::AllFinite(values, 2))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Parameters (%g, %g) of point %u are not finite.",
                    values[0], values[1], point);
    const tag_t scalars[2] = {parms->GetU(), parms->GetV()};
    // Expressions are edited only when both scalars have one. Otherwise the values are stored
    // directly and without a range test, so 1.5 is accepted here.
    if (!points::IsExpressionScalar(scalars[0]) || !points::IsExpressionScalar(scalars[1])) {
        // Plain values are taken as they are; their dependants follow at the next update.
        for (int i = 0; i < 2; ++i)
            if (IsLoaded(scalars[i])) {
                SCALAR_set_double(scalars[i], values[i]);
                UPDATE_log_entity_changed(scalars[i]);
            }
        return;
    }
    bool refused = false;
    // The loop stops at the first refusal: with (1.2, 0.5), u gets its old formula back and v is
    // not edited.
    for (int i = 0; i < 2 && !refused; ++i) {
        const tag_t expression = SCALAR_ask_exp(scalars[i]);
        const char* formula = EXP_ask_formula_of_exp_tag(expression);
        // The formula is kept as text, not as a value, so that a refused edit can bring back
        // something like p1/2 and not just the number it gave.
        const std::string oldRhs = formula ? formula : "";
        if (oldRhs.empty()) ERROR_assertion_failed(__FILE__, __LINE__, "!old_rhs.empty()");
        char text[64];
        std::snprintf(text, sizeof text, "%f", values[i]);
        EXP_edit_exp_tag(expression, text);
        // The value is read back from the expression, so the range test sees what was really
        // stored: 1.0000001 is written as 1.000000 and passes.
        const double value = EXP_ask_value_of_exp_tag(expression);
        if (value < 0.0 || value > 1.0) {
            EXP_edit_exp_tag(expression, oldRhs.c_str());
            refused = true;
        }
    }
    // Both scalars are evaluated again after a restored formula as well as after an accepted one,
    // so that they match the formulas now in place.
    for (tag_t scalar : scalars) SO_evaluate(scalar);
    // With the checking level at 0 a refusal is silent, and a caller learns of it by reading the
    // values back.
    if (refused && MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "checked");
}
