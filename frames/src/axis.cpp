// The axis entity: module start-up, creation, the raw and class-verifying
// accessors, transforming, the class's own operations (copy, rule text) and the
// update of a defined axis with its two definitions, the axis through a point
// along a direction and the extracted axis.
#include "frames/axis.h"
#include "frames/xform_motions.h"
#include "line_update.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_copy.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "core/input_checks.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/AXIS.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "rulelink/klink.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"

using namespace Orvo;

namespace {

// The number under which the host's reassociation knows the extracted axis's
// reference to its parent axis.
constexpr int kParentAxisReference = 56;

// The axis object of a tag. The raw accessors verify the class too (the object
// manager's bad-object or deleted-tag error, the null tag included), so that a
// wrong tag never reaches an axis's fields through a pointer of another class.
AXIS* AxisOf(tag_t tag) {
    if (tag == NULL_TAG) OM::ThrowBadObjectError(tag, OM_ask_class_name(AXISClassId));
    return OM::TagToPointer<AXIS>(tag);
}

// An assertion of the checking levels above 0, reported at the caller's line.
void Assert(bool holds, const char* condition, int line) {
    if (MACH__checking_level > 0 && !holds) ERROR_assertion_failed(__FILE__, line, "%s", condition);
}

void RequireFinitePoint(const Math::Point3& point) {
    if (!Math::IsFinite(point))
        ERROR_raise(__FILE__, __LINE__, AXIS_ERR_INVALID_INPUT, "Point ( %f, %f, %f ) of axis is not finite", point.x,
                    point.y, point.z);
}

// The direction unitised for storing; one too short to give a direction, or not
// finite, raises.
Math::Vector3 UnitOrRaise(const Math::Vector3& direction) {
    Math::Vector3 unit;
    double length = 0.0;
    if (!Math::IsFinite(direction) ||
        !VEC3_unitize(direction.data(), Numera::kZeroVectorTolerance, &length, unit.data()))
        ERROR_raise(__FILE__, __LINE__, AXIS_ERR_ZERO_VECTOR, "Length of direction vector ( %f, %f, %f ) is zero",
                    direction.x, direction.y, direction.z);
    return unit;
}

// A point and a direction carried through a homogeneous matrix: the point
// divided by its weight (kept away from zero), the direction by the upper 3x3
// block alone, not renormalised.
void Carry(const MTX4_s& matrix, Math::Point3* point, Math::Vector3* direction) {
    MTX4_transform_point(&matrix, point->data(), point->data());
    MTX4_transform_vector(&matrix, direction->data(), direction->data());
}

}  // namespace

bool AXIS_is_loaded_axis(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag)) return false;
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), AXISClassId);
}

// ---- Module and creation ------------------------------------------------------------------

void AXIS_init_module() {
    RM_set_type_class_mapping(AXIS_ENTITY_TYPE, 0, AXISClassId);
    // The modelling transforms of the motion frames read axes, directions and
    // points through this family.
    XFORM_install_motion_readers();
}

tag_t AXIS__create(tag_t part, int parmsClassId) {
    return Core::RunUndoable([&] {
        OM::Object* object = OM_create_object(AXISClassId);
        auto* axis = static_cast<AXIS*>(object);
        const tag_t tag = RM_init_entity(object, part);
        axis->condemn();
        if (parmsClassId != -1) {
            if (!OM::IsSubClass(parmsClassId, AXIS_parmsClassId))
                ERROR_internal(__FILE__, __LINE__, "Class %s is not an axis definition",
                               OM_ask_class_name(parmsClassId));
            axis->SetParms(static_cast<SO_parms*>(OM_create_object(parmsClassId)));
        }
        return tag;
    });
}

tag_t AXIS_create_doubles(tag_t part, SO_update_option_t option, const Math::Point3& point,
                          const Math::Vector3& direction) {
    RequireFinitePoint(point);
    const Math::Vector3 unit = UnitOrRaise(direction);
    return Core::RunUndoable([&] {
        const tag_t axis = AXIS__create(part, -1);
        AXIS__set_point(axis, point);
        AXIS__set_direction(axis, unit);
        SO_update_called_from_create(axis, option);
        return axis;
    });
}

tag_t AXIS_create_point_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction) {
    // Without a point the axis passes through the direction's own.
    Core::RequireOptionalInput(point, Core::InputKind::Point, AXIS_ERR_NOT_AN_AXIS);
    Core::RequireInput(direction, Core::InputKind::Direction, AXIS_ERR_NOT_AN_AXIS);
    return Core::RunUndoable([&] {
        const tag_t axis = AXIS__create(part, AXIS_point_dir_parmsClassId);
        auto* parms = static_cast<AXIS_point_dir_parms*>(SO_ask_parms(axis));
        parms->SetPoint(point);
        parms->SetDirection(direction);
        SO_update_called_from_create(axis, option);
        return axis;
    });
}

tag_t AXIS_create_extract(tag_t part, SO_update_option_t option, tag_t parent, tag_t xform) {
    Core::RequireInput(parent, Core::InputKind::Axis, AXIS_ERR_NOT_AN_AXIS);
    Core::RequireOptionalInput(xform, Core::InputKind::Xform, AXIS_ERR_NOT_AN_AXIS);
    return Core::RunUndoable([&] {
        const tag_t axis = AXIS__create(part, AXIS_extract_parmsClassId);
        auto* parms = static_cast<AXIS_extract_parms*>(SO_ask_parms(axis));
        parms->SetAxis(parent);
        parms->SetXform(xform);
        SO_update_called_from_create(axis, option);
        return axis;
    });
}

// ---- Raw accessors ------------------------------------------------------------------------

Math::Point3 AXIS__ask_point(tag_t axis) {
    Math::Point3 point;
    AxisOf(axis)->GetOrigin(point.data());
    return point;
}

Math::Vector3 AXIS__ask_direction(tag_t axis) {
    Math::Vector3 direction;
    AxisOf(axis)->GetDir(direction.data());
    return direction;
}

void AXIS__set_point(tag_t axis, const Math::Point3& point) {
    AXIS* object = AxisOf(axis);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(point)) object->SetOrigin(point.data());
    RM_set_modified(object);
    object->SetOrigin(point.data());
}

void AXIS__set_direction(tag_t axis, const Math::Vector3& direction) {
    AXIS* object = AxisOf(axis);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(direction)) object->SetDir(direction.data());
    RM_set_modified(object);
    object->SetDir(direction.data());
}

// ---- Class-verifying accessors ------------------------------------------------------------

void AXIS_check_axis(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM_IsSubClass(object->GetClassId(), AXISClassId))
        ERROR_raise(__FILE__, __LINE__, AXIS_ERR_NOT_AN_AXIS, "%s %u is not of class AXIS_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "(deleted)", tag);
}

Math::Point3 AXIS_ask_point(tag_t axis) {
    AXIS_check_axis(axis);
    return AXIS__ask_point(axis);
}

Math::Vector3 AXIS_ask_direction(tag_t axis) {
    AXIS_check_axis(axis);
    return AXIS__ask_direction(axis);
}

void AXIS_set_point(tag_t axis, const Math::Point3& point) {
    AXIS_check_axis(axis);
    Assert(!SO_is_so(axis), "!SO_is_so( axis )", __LINE__);
    RequireFinitePoint(point);
    AXIS__set_point(axis, point);
}

void AXIS_set_direction(tag_t axis, const Math::Vector3& direction) {
    AXIS_check_axis(axis);
    Assert(!SO_is_so(axis), "!SO_is_so( axis )", __LINE__);
    AXIS__set_direction(axis, UnitOrRaise(direction));
}

bool AXIS_is_of_subclass(tag_t axis, int classId) {
    AXIS_check_axis(axis);
    Assert(axis != NULL_TAG && SO_is_so(axis), "axis != NULL_TAG && SO_is_so (axis)", __LINE__);
    SO_parms* parms = AxisOf(axis)->GetParms();
    return parms && OM::IsSubClass(parms->GetClassId(), classId);
}

// ---- Transform ----------------------------------------------------------------------------

void AXIS_transform(tag_t axis, const MTX4_s* matrix) {
    AXIS_check_axis(axis);
    if (!SO_is_so(axis)) AXIS_transform_forced(axis, matrix);
}

void AXIS_transform_forced(tag_t axis, const MTX4_s* matrix) {
    AXIS_check_axis(axis);
    Math::Point3 point = AXIS__ask_point(axis);
    Math::Vector3 direction = AXIS__ask_direction(axis);
    Carry(*matrix, &point, &direction);
    RequireFinitePoint(point);
    if (!Math::IsFinite(direction))
        ERROR_raise(__FILE__, __LINE__, AXIS_ERR_ZERO_VECTOR, "Direction vector ( %f, %f, %f ) of axis is not finite",
                    direction.x, direction.y, direction.z);
    AXIS__set_point(axis, point);
    AXIS__set_direction(axis, direction);
}

namespace Orvo {

// ---- The axis's own operations ------------------------------------------------------------

char* AXIS::ask_icon_name() const { return SM_string_copy("axis_object"); }

char* AXIS::ask_journal_class_name() const { return SM_string_copy("Axis"); }

bool AXIS::is_displayable() const { return false; }

int AXIS::copy_so(CMCP_closure* closure, tag_t* copy) {
    if (!copy) return SO::copy_so(closure, copy);
    const tag_t source = ask_tag();
    const Math::Point3 point = AXIS_ask_point(source);
    const Math::Vector3 direction = AXIS_ask_direction(source);
    const tag_t made = AXIS__create(CONTEXT_ask_work_part(), -1);
    AXIS__set_point(made, point);
    AXIS__set_direction(made, direction);
    // The paste learns the copy, which takes the source's status words; the layer
    // follows (each write logged for undo).
    Core::EnterEntityCopy(closure, *this, made);
    RM_set_layer(made, RM_ask_layer(source));
    *copy = made;
    // The copy is a fixed axis: the source's definition is not copied onto it.
    return 0;
}

void AXIS::ask_rule_text(const char* /*context*/, char** pointText, char** vectorText) {
    Assert(pointText || vectorText, "point_rule_text || vector_rule_text", __LINE__);
    // The axis form names no context object: the text never reaches into
    // another part.
    char* pointer = KQ_get_hostpointer_rule_text(ask_tag(), false);
    if (pointText) *pointText = pointer ? SM_sprintf("zw_so_askAxisPoint(%s)", pointer) : nullptr;
    if (vectorText) *vectorText = pointer ? SM_sprintf("zw_so_askAxisVector(%s)", pointer) : nullptr;
    SM_free(pointer);
}

// ---- Update of a defined axis -------------------------------------------------------------

SO_update_status_t AXIS_parms::update_so(SO_update_mode_t mode) {
    SO* owner = AskOwner();
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, owner, AXISClassId);
    const tag_t axis = owner->ask_tag();
    const Math::Point3 oldPoint = AXIS__ask_point(axis);
    const Math::Vector3 oldDirection = AXIS__ask_direction(axis);
    // The outputs start as the stored values, so that nothing reads an unwritten
    // value when the evaluation fails.
    Math::Point3 newPoint = oldPoint;
    Math::Vector3 newDirection = oldDirection;
    const SO_evaluate_status_t status = evaluate_axis_parms(mode, &oldPoint, &oldDirection, &newPoint, &newDirection);
    static constexpr Frames::LineFamily kAxis{"axis", "EQ_is_equal(VEC3_mag(&new_dir), 1.0, eq_tol_length)"};
    switch (Frames::JudgeLineUpdate(kAxis, axis, mode, status, oldPoint, oldDirection, newPoint, newDirection)) {
    case Frames::LineVerdict::kFailed: return SO_update_failed;
    case Frames::LineVerdict::kUnchanged: return SO_update_unchanged;
    case Frames::LineVerdict::kWrite: break;
    }
    AXIS__set_point(axis, newPoint);
    AXIS__set_direction(axis, newDirection);
    return SO_update_changed;
}

// ---- Axis through a point along a direction -----------------------------------------------

SO_evaluate_status_t AXIS_point_dir_parms::evaluate_axis_parms(SO_update_mode_t, const Math::Point3*,
                                                               const Math::Vector3*, Math::Point3* newPoint,
                                                               Math::Vector3* newDirection) {
    const tag_t direction = GetDirection();
    if (direction == NULL_TAG || !TAG_ask_tag_loaded(direction))
        return RDEBUG_REFUSE(SO_evaluate_failed, "AXIS_point_dir_parms::evaluate_axis_parms",
                             "direction %u missing or not loaded", direction);
    if (const tag_t point = GetPoint())
        ES_ask_coordinates_of_point(point, newPoint->data());
    else
        *newPoint = DIRR_ask_point(direction);
    *newDirection = DIRR_ask_direction(direction);
    return SO_evaluate_ok;
}

// ---- Extracted axis -----------------------------------------------------------------------

SO_evaluate_status_t AXIS_extract_parms::evaluate_axis_parms(SO_update_mode_t, const Math::Point3*,
                                                             const Math::Vector3*, Math::Point3* newPoint,
                                                             Math::Vector3* newDirection) {
    // The parent is read with the raw queries: it is checked here first, so that
    // a missing, deleted or unloaded parent fails the update instead of raising.
    const tag_t parent = GetAxis();
    if (!AXIS_is_loaded_axis(parent))
        return RDEBUG_REFUSE(SO_evaluate_failed, "AXIS_extract_parms::evaluate_axis_parms",
                             "parent %u is no loaded axis", parent);
    *newPoint = AXIS__ask_point(parent);
    *newDirection = AXIS__ask_direction(parent);
    if (const tag_t xform = GetXform()) Carry(XFORM_ask_xform(xform), newPoint, newDirection);
    return SO_evaluate_ok;
}

bool AXIS_extract_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    const bool saved = AXIS_parms::detect_save_as(parents, xforms, count);
    const tag_t parent = GetAxis();
    if (RM_has_tombstone_refs(AskOwnerTag()) || SO_is_so(parent)) return saved;
    // Unlike the extracted direction, a transform in the parent's own part does not
    // end the question here: the interpart services are asked in every case.
    const bool moved = IP_detect_save_as(parent, GetXform(), count, xforms, parents);
    return saved || moved;
}

bool AXIS_extract_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool flag, tag_t candidate) {
    if (referrer == this && IP_can_be_reassociated(kParentAxisReference, GetXform(), candidate, index)) return true;
    return AXIS_parms::can_reference_be_reassociated(referrer, index, flag, candidate);
}

PART_stub_resolve_rule_t AXIS_extract_parms::ask_stubref_resolve_rule(const OM::AttributeId&, int, tag_t stub) {
    return XFORM_ask_extract_stubref_resolve_rule(GetXform(), stub);
}

}  // namespace Orvo
