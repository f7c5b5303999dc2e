// The frame entity: creation, the stored and the effective frame, setters of
// dumb frames, moving a dumb frame by a matrix, copy, rule-language texts and the
// delegations to the definition.
#include "xforms/xform.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "rulelink/klink.h"
#include "timeline/cmcp.h"
#include "timeline/motion.h"
#include "xforms/XFORM.h"
#include "xform_internal.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {


// The frame of a tag the caller vouches for; the object manager checks the class
// at checking levels above 0.
XFORM* Raw(tag_t tag) {
    if (MACH__checking_level > 0) OM_check_tag_class(__FILE__, __LINE__, tag, XFORMClassId);
    return static_cast<XFORM*>(TAG_ask_pointer_of_tag(tag));
}

// Status 1 is taken as success. A caller that passes no "ok", such as EffectiveY or EffectiveZ,
// does not learn that the vector was too short to be unitized.
Vector3 Unit(const Vector3& v, bool* ok = nullptr) {
    double length = 0;
    Vector3 u;
    int status = VEC3_unitize(v, Numera::kZeroVectorTolerance, &length, &u);
    if (ok) *ok = status == 1;
    return u;
}

Vector3 StoredX(const XFORM* xform) {
    Vector3 x;
    xform->GetXDir(x.data());
    return x;
}

// This is Y as it was stored, which need not be perpendicular to X. Readers that need an axis
// system pass it through EffectiveY first.
Vector3 StoredY(const XFORM* xform) {
    Vector3 y;
    xform->GetYDir(y.data());
    return y;
}

// The checks of the creator and of the direction setter: unit X and Y, not parallel.
void CheckDirections(const Vector3& x, const Vector3& y, Vector3* ux, Vector3* uy) {
    // Both lengths are tested before the directions are compared, because the test for parallel
    // vectors works on the unit vectors. The messages print the vectors as the caller gave them.
    bool ok = false;
    *ux = Unit(x, &ok);
    if (!ok)
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_ZERO_DIRECTION,
                        "Length of x direction vector ( %f, %f, %f ) is zero", x.x, x.y, x.z);
    *uy = Unit(y, &ok);
    if (!ok)
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_ZERO_DIRECTION,
                        "Length of y direction vector ( %f, %f, %f ) is zero", y.x, y.y, y.z);
    if (VEC3_is_parallel(*ux, *uy, Numera::kAngleTolerance))
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_PARALLEL,
                        "x/y direction vectors ( %f, %f, %f ) and ( %f, %f, %f ) are parallel", x.x, x.y, x.z, y.x, y.y,
                        y.z);
}

void CheckOrigin(const Point3& origin) {
    if (!Math::IsFinite(origin))
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT, "Origin ( %f, %f, %f ) is not finite", origin.x,
                        origin.y, origin.z);
}

void CheckScale(double scale) {
    if (!std::isfinite(scale))
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT, "Scale %f is not finite", scale);
    // The magnitude is tested, so a negative scale is accepted: -2 passes and 0 is refused.
    if (!(std::fabs(scale) > Numera::kMatrixTolerance))  // a scale equal to 0
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_ZERO_SCALE, "Scale %f is equal to zero", scale);
}

void AssertDumb(tag_t xform) {
    // The public setters are meant for frames without a definition. The rule is enforced only
    // above checking level 0, so below it the caller has to keep to it.
    if (MACH__checking_level > 0 && SO_is_so(xform)) ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( xform )");
}

}  // namespace

// ---- Shared with the definition base -------------------------------------------------------

void Orvo::Xforms::CheckFrame(const Point3& origin, const Vector3& x, const Vector3& y, double scale, Vector3* ux,
                              Vector3* uy) {
    // The first failing check raises its error, in the same order as in XFORM_create_doubles. The
    // unit directions come back through the last two arguments, the Y still not perpendicular to
    // X.
    CheckOrigin(origin);
    CheckDirections(x, y, ux, uy);
    CheckScale(scale);
}

// (x cross y) cross x is the part of Y that is perpendicular to X. Example: x = (1,0,0) and y =
// (1,1,0) give (0,0,1) for the inner product and (0,1,0) for the result. X is kept and Y gives
// way.
Vector3 Orvo::Xforms::EffectiveY(const Vector3& x, const Vector3& y) { return Unit(VEC3_cross(VEC3_cross(x, y), x)); }

// The handedness shows in Z alone: x = (1,0,0) and y = (0,1,0) give (0,0,1), or (0,0,-1) for a
// left-handed frame.
Vector3 Orvo::Xforms::EffectiveZ(const Vector3& x, const Vector3& effectiveY, bool leftHanded) {
    Vector3 z = Unit(VEC3_cross(x, effectiveY));
    if (leftHanded) z = {-z.x, -z.y, -z.z};
    return z;
}

// Unlike Raw, this checks the class at every checking level. A tag without an object is reported
// as "(deleted)", and subclasses of the frame class are accepted.
XFORM* Orvo::Xforms::XformOrRaise(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), XFORMClassId))
        ERROR_raise(__FILE__, __LINE__, XFORM_ERR_NOT_A_XFORM, "%s %u is not of class XFORM_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "(deleted)", tag);
    return static_cast<XFORM*>(object);
}

using Orvo::Xforms::XformOrRaise;

// ---- Creation ------------------------------------------------------------------------------

tag_t XFORM__create(tag_t part, int parmsClass) {
    // The value -1 asks for a frame without a definition. Any other class is checked before the
    // object is created, so a wrong one leaves nothing behind in the part.
    if (parmsClass != -1 && !OM::IsSubClass(parmsClass, XFORM_parmsClassId))
        ERROR_internal(__FILE__, __LINE__, "Class %d is not a transform definition", parmsClass);
    auto* xform = static_cast<XFORM*>(OM_create_object(XFORMClassId));
    tag_t tag = RM_init_entity(xform, part);
    xform->condemn();
    if (parmsClass != -1) xform->SetParms(static_cast<XFORM_parms*>(OM_create_object(parmsClass)));
    return tag;
}

tag_t XFORM_create(tag_t part, int parmsClass) { return XFORM__create(part, parmsClass); }

tag_t XFORM_create_doubles(tag_t part, SO_update_option_t option, const Point3* origin, const Vector3* x_dir,
                           const Vector3* y_dir, double scale) {
    // All checks run before XFORM__create, so refused input leaves no frame. What is stored are
    // the unit directions, and the update is told only after all four values are set.
    CheckOrigin(*origin);
    Vector3 ux, uy;
    CheckDirections(*x_dir, *y_dir, &ux, &uy);
    CheckScale(scale);
    tag_t xform = XFORM__create(part, -1);
    XFORM__set_point(xform, origin);
    XFORM__set_x_direction(xform, &ux);
    XFORM__set_y_direction(xform, &uy);
    XFORM__set_scale(xform, scale);
    SO_update_called_from_create(xform, option);
    return xform;
}

// ---- Stored and effective frame ---------------------------------------------------------------

Point3 XFORM__ask_point(tag_t xform) {
    Point3 p;
    Raw(xform)->GetOrigin(p.data());
    return p;
}

Vector3 XFORM__ask_x_direction(tag_t xform) { return StoredX(Raw(xform)); }

Vector3 XFORM__ask_y_direction(tag_t xform) {
    const XFORM* object = Raw(xform);
    // The stored Y only fixes the half plane; what is answered is the unit vector in it that is
    // perpendicular to X.
    return Xforms::EffectiveY(StoredX(object), StoredY(object));
}

Vector3 XFORM__ask_z_direction(tag_t xform) {
    const XFORM* object = Raw(xform);
    Vector3 x = StoredX(object);
    return Xforms::EffectiveZ(x, Xforms::EffectiveY(x, StoredY(object)), object->GetLeftHandedFlag());
}

double XFORM__ask_scale(tag_t xform) { return Raw(xform)->GetScale(); }

bool XFORM__is_left_handed(tag_t xform) { return Raw(xform)->GetLeftHandedFlag(); }

// The rows of the upper left 3 by 3 block are the X, Y and Z axes, the origin stands in the fourth
// column, and the last element holds the scale.
MTX4_s XFORM__ask_xform(tag_t xform) {
    const XFORM* object = Raw(xform);
    const Vector3 x = StoredX(object);
    const Vector3 y = Xforms::EffectiveY(x, StoredY(object));
    MTX3_s axes;
    if (!object->GetLeftHandedFlag()) {
        // MTX3_init answers the identity for undetermined axes.
        MTX3_init(x.data(), y.data(), &axes);
    } else {
        // MTX3_init is given X and Y only, so it has no way to learn of a reversed Z. The rows of
        // a left-handed frame are therefore filled in by hand.
        const Vector3 z = Xforms::EffectiveZ(x, y, true);
        bool okX = false, okY = false, okZ = false;
        const Vector3 rows[3] = {Unit(x, &okX), Unit(y, &okY), Unit(z, &okZ)};
        const bool perpendicular = std::fabs(VEC3_dot(rows[0], rows[1])) <= Numera::kAngleTolerance &&
                                   std::fabs(VEC3_dot(rows[0], rows[2])) <= Numera::kAngleTolerance &&
                                   std::fabs(VEC3_dot(rows[1], rows[2])) <= Numera::kAngleTolerance;
        // Axes that cannot be unitized or are not perpendicular give the identity, so both
        // branches treat undetermined axes alike.
        if (okX && okY && okZ && perpendicular) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) axes.m[3 * r + c] = rows[r].data()[c];
        } else {
            MTX3_identity(&axes);
        }
    }
    double origin[3];
    object->GetOrigin(origin);
    MTX4_s m;
    MTX4_init_from_mtx3(&axes, origin, &m);
    // The scale is written after MTX4_init_from_mtx3, which fills the whole matrix.
    // XFORM_transform relies on the same place when it multiplies the last element of its matrix
    // with the scale.
    m.m[15] = object->GetScale();
    return m;
}

// Does not test whether the frame has a definition, so it also serves creation and copying.
// XFORM_set_point is the entry that checks class, definition and value first.
void XFORM__set_point(tag_t xform, const Point3* origin) {
    XFORM* object = Raw(xform);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(*origin)) object->SetOrigin(origin->data());
    RM_set_modified(object);
    object->SetOrigin(origin->data());
}

void XFORM__set_x_direction(tag_t xform, const Vector3* x_dir) {
    XFORM* object = Raw(xform);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(*x_dir)) object->SetXDir(x_dir->data());
    RM_set_modified(object);
    object->SetXDir(x_dir->data());
}

// Y is stored as given, without a test against X. Callers that take directions from outside run
// CheckDirections on the pair first.
void XFORM__set_y_direction(tag_t xform, const Vector3* y_dir) {
    XFORM* object = Raw(xform);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(*y_dir)) object->SetYDir(y_dir->data());
    RM_set_modified(object);
    object->SetYDir(y_dir->data());
}

void XFORM__set_scale(tag_t xform, double scale) {
    XFORM* object = Raw(xform);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!std::isfinite(scale)) object->SetScale(scale);
    RM_set_modified(object);
    object->SetScale(scale);
}

void XFORM__set_left_handed(tag_t xform, bool leftHanded) {
    XFORM* object = Raw(xform);
    if (MACH__checking_level > 0 && !XFORM_can_be_left_handed(xform))
        ERROR_assertion_failed(__FILE__, __LINE__, "XFORM_can_be_left_handed (xform)");
    object->SetLeftHandedFlag(leftHanded);
}

// ---- Class-checked queries -----------------------------------------------------------------------

Point3 XFORM_ask_point(tag_t xform) {
    XformOrRaise(xform);
    return XFORM__ask_point(xform);
}

Vector3 XFORM_ask_x_direction(tag_t xform) {
    XformOrRaise(xform);
    return XFORM__ask_x_direction(xform);
}

Vector3 XFORM_ask_y_direction(tag_t xform) {
    XformOrRaise(xform);
    return XFORM__ask_y_direction(xform);
}

Vector3 XFORM_ask_z_direction(tag_t xform) {
    XformOrRaise(xform);
    return XFORM__ask_z_direction(xform);
}

// One lookup serves both the class check and the query, since XformOrRaise returns the object.
double XFORM_ask_scale(tag_t xform) { return XformOrRaise(xform)->GetScale(); }

MTX4_s XFORM_ask_xform(tag_t xform) {
    // The null tag stands for "no frame" and gives the identity, so callers can apply the result
    // without a test. Any other tag must be a frame, or an error is raised.
    if (xform == NULL_TAG) {
        MTX4_s identity;
        MTX4_identity(&identity);
        return identity;
    }
    XformOrRaise(xform);
    return XFORM__ask_xform(xform);
}

bool XFORM_is_xform(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), XFORMClassId);
}

// ---- Setters of dumb frames -------------------------------------------------------------------------

void XFORM_set_point(tag_t xform, const Point3* origin) {
    XformOrRaise(xform);
    AssertDumb(xform);
    CheckOrigin(*origin);
    XFORM__set_point(xform, origin);
}

// Both directions are set in one call because the test for parallel vectors needs the pair.
// Nothing is written until both have passed.
void XFORM_set_xy_directions(tag_t xform, const Vector3* x_dir, const Vector3* y_dir) {
    XformOrRaise(xform);
    AssertDumb(xform);
    Vector3 ux, uy;
    CheckDirections(*x_dir, *y_dir, &ux, &uy);
    XFORM__set_x_direction(xform, &ux);
    XFORM__set_y_direction(xform, &uy);
}

void XFORM_set_scale(tag_t xform, double scale) {
    XformOrRaise(xform);
    AssertDumb(xform);
    CheckScale(scale);
    XFORM__set_scale(xform, scale);
}

void XFORM_transform(tag_t xform, const MTX4_s* m) {
    XformOrRaise(xform);
    // A frame with a definition gets its position from that definition, so it is left alone
    // without an error.
    if (SO_is_so(xform)) return;
    // The whole frame is read before anything is written, since Y and Z are derived from the
    // stored X, Y and handedness and would change halfway through.
    const Point3 origin = XFORM__ask_point(xform);
    const Vector3 x = XFORM__ask_x_direction(xform);
    const Vector3 y = XFORM__ask_y_direction(xform);
    const Vector3 z = XFORM__ask_z_direction(xform);
    const double scale = XFORM__ask_scale(xform);

    // The homogeneous point mapping keeps |w| at least Numera::kMinHomogeneousW and refuses a matrix
    // or an origin that is not finite.
    Point3 newOrigin;
    Vector3 newX, newY, newZ;
    MTX4_transform_point(m, origin.data(), newOrigin.data());
    MTX4_transform_vector(m, x.data(), newX.data());
    MTX4_transform_vector(m, y.data(), newY.data());
    MTX4_transform_vector(m, z.data(), newZ.data());
    const double newScale = m->m[15] * scale;
    // A w clamped to Numera::kMinHomogeneousW can take the origin to infinity: nothing is written then.
    if (!Math::AllFinite(newOrigin.data(), 3) || !Math::AllFinite(newX.data(), 3) || !Math::AllFinite(newY.data(), 3) ||
        !std::isfinite(newScale))
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_INVALID_INPUT,
                        "Transforming frame %u gives coordinates that are not finite", xform);

    // The image of Z decides the handedness: the frame is left-handed exactly when
    // the image of its Z axis points against X' x Y'.
    const double side = VEC3_dot(VEC3_cross(newX, newY), newZ);
    // A value of exactly 0, where the images span no volume, counts as right-handed.
    const bool leftHanded = !(side >= 0);
    // The flag is touched only if it changes, so the question whether the definition allows
    // left-handed frames arises only for a frame that turns left-handed.
    if (leftHanded != XFORM__is_left_handed(xform)) {
        if (leftHanded && MACH__checking_level > 0 && !XFORM_can_be_left_handed(xform))
            ERROR_assertion_failed(__FILE__, __LINE__, "XFORM_can_be_left_handed (xform)");
        XFORM__set_left_handed(xform, leftHanded);
    }
    XFORM__set_point(xform, &newOrigin);
    XFORM__set_x_direction(xform, &newX);
    XFORM__set_y_direction(xform, &newY);
    XFORM__set_scale(xform, newScale);
}

// ---- Delegations ---------------------------------------------------------------------------------------

namespace {

// The result is null for a frame without a definition, and each caller below has its own answer
// for that case.
XFORM_parms* ParmsOf(tag_t xform) { return static_cast<XFORM_parms*>(SO_ask_parms(xform)); }

}  // namespace

bool XFORM_can_be_left_handed(tag_t xform) {
    XFORM_parms* parms = ParmsOf(xform);
    // Without a definition there is nothing that could object to a left-handed frame, so the
    // answer is true.
    return parms ? parms->can_be_left_handed() : true;
}

bool XFORM_has_update_delta(tag_t xform) {
    XFORM_parms* parms = ParmsOf(xform);
    return parms && parms->has_update_delta();
}

bool XFORM_references_alternate_instance(tag_t xform, bool* active, tag_t* instance) {
    XFORM_parms* parms = ParmsOf(xform);
    // Without a definition both outputs stay as they were, so callers initialize them first, as
    // XFORM_is_xform_inactive does.
    return parms && parms->references_alternate_instance(active, instance);
}

MTX4_s XFORM_ask_delta(tag_t xform) {
    // Only a definition that has a delta is asked for it: the base answers an
    // internal error, and a frame without a definition has none to give.
    XFORM_parms* parms = ParmsOf(xform);
    // Three conditions must hold: a definition, an entity logged for the update, and a definition
    // that reports a delta. Otherwise the identity says that nothing moved.
    if (parms && UPDATE_is_entity_logged(xform) && parms->has_update_delta()) return parms->ask_delta_transform();
    MTX4_s identity;
    MTX4_identity(&identity);
    return identity;
}

// Bits are only added to the flags, so the caller sets them to a start value. Example: starting
// from 0, an inactive alternate instance gives 2, and a suppressed instance on top of it gives 6.
// The null tag and a dumb frame leave the flags untouched.
bool XFORM_is_xform_inactive(tag_t xform, int* flags) {
    if (xform == NULL_TAG || XFORM_is_xform_dumb(xform)) return false;
    bool inactive = false;
    bool active = false;
    tag_t instance = NULL_TAG;
    if (XFORM_references_alternate_instance(xform, &active, &instance) && !active) {
        *flags |= 2;
        inactive = true;
    }
    if (XFORM_references_suppressed_instance(xform)) {
        *flags |= 4;
        return true;
    }
    return inactive;
}

bool XFORM_ask_transformation(tag_t from, tag_t to, MTX4_s* motion) {
    const MTX4_s a = XFORM_ask_xform(from);
    const MTX4_s b = XFORM_ask_xform(to);
    double axesA[9], axesB[9], originA[3], originB[3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Splits each matrix into a packed 3 by 3 block and an origin: row 1 takes elements 4
            // to 6 as its axis and element 7 as its coordinate. The scale in element 15 plays no
            // part in the motion.
            axesA[3 * r + c] = a.m[4 * r + c];
            axesB[3 * r + c] = b.m[4 * r + c];
        }
        originA[r] = a.m[4 * r + 3];
        originB[r] = b.m[4 * r + 3];
    }
    int status = 0;
    get_rsys_dsys_motion(axesA, originA, axesB, originB, motion->m, &status);
    if (status != 0) {
        // On failure the output is still a valid matrix, and the false result tells it from a real
        // identity motion.
        MTX4_identity(motion);
        return false;
    }
    return true;
}

tag_t XFORM_ask_prototype_of_object(tag_t object) { return OCC_ask_prototype_of_occ(object); }

// ---- Operations of the entity ---------------------------------------------------------------------------

namespace Orvo {

int XFORM::copy_so(CMCP_closure* closure, tag_t* copy) {
    if (!copy) return SO::copy_so(closure, copy);
    const tag_t self = ask_tag();
    const Point3 origin = XFORM__ask_point(self);
    const Vector3 x = XFORM__ask_x_direction(self);
    const Vector3 y = XFORM__ask_y_direction(self);
    // The copy is made in the work part and without a definition, so it keeps the present position
    // but does not follow what the original depends on.
    tag_t made = XFORM_create(CONTEXT_ask_work_part(), -1);
    XFORM_set_point(made, &origin);
    XFORM__set_x_direction(made, &x);
    XFORM__set_y_direction(made, &y);
    XFORM__set_scale(made, GetScale());
    // The copy keeps the handedness: without it a left-handed frame's copy would
    // report the opposite Z axis.
    Raw(made)->SetLeftHandedFlag(GetLeftHandedFlag());
    // The pair is entered in the map before SO::copy_so runs, so the map already leads from the
    // original to the copy during that call.
    if (closure)
        if (OM_tag_map* map = CMCP_ask_copy_map(closure)) OM_insert_into_tag_map(map, self, made);
    *copy = made;
    int result = SO::copy_so(closure, copy);
    // Status and layer are carried over only if the base class reported success.
    if (result == 0) {
        auto* target = Raw(made);
        OM_set_short(target, RM_entity::statusAttId, m_status);
        OM_set_int(target, RM_entity::layerAttId, m_layer);
    }
    return result;
}

char* XFORM::ask_journal_class_name() const { return SM_string_copy("Xform"); }

bool XFORM::is_displayable() const { return false; }

void XFORM::ask_rule_text(const char*, char** point_text, char** x_text, char** y_text, char** z_text) {
    if (MACH__checking_level > 0 && !point_text && !x_text && !y_text && !z_text)
        ERROR_assertion_failed(__FILE__, __LINE__,
                               "point_rule_text || x_vector_rule_text || y_vector_rule_text || z_vector_rule_text");
    char* host = KQ_get_hostpointer_rule_text(ask_tag(), false);
    // Without a host text the functions are written with empty parentheses. The pointer may refer
    // to the host string, so that string is freed only after all four texts are built.
    const char* text = host ? host : "";
    if (point_text) *point_text = SM_sprintf("zw_so_askXformPoint(%s)", text);
    if (x_text) *x_text = SM_sprintf("zw_so_askXformXVector(%s)", text);
    if (y_text) *y_text = SM_sprintf("zw_so_askXformYVector(%s)", text);
    if (z_text) *z_text = SM_sprintf("zw_so_askXformZVector(%s)", text);
    SM_free(host);
}

void XFORM::GetMatrix(MTX4_s* matrix) { *matrix = XFORM_ask_xform(ask_tag()); }

int XFORM::AskExps(EXP_expression*** expressions, char*** names, int* count) {
    auto* parms = static_cast<XFORM_parms*>(GetParms());
    // Without a definition the answer is 0 and the outputs are not written, the count included.
    // AskUiParents behaves the same way.
    return parms ? parms->AskExps(expressions, names, count) : 0;
}

int XFORM::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    auto* parms = static_cast<XFORM_parms*>(GetParms());
    return parms ? parms->AskUiParents(parents, count) : 0;
}

}  // namespace Orvo
