// "Axis" and "AxisCollection": an axis's definition kind, its point and
// direction parents (read and replaced), its origin and direction vector (read,
// and written on an axis no definition computes); axes made from a point and a
// direction, from values, or extracted through a transform. The axis services
// check the class themselves: a tag of another class is their 660008.
#include "automation/ja_axis.h"
#include "automation/ja_axis_collection.h"
#include "automation/ja_protocol.h"
#include "bedrock/error.h"
#include "core/es_point.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/AXIS.h"
#include "frames/axis.h"
#include "frames/dirr.h"
#include "rulelink/klink.h"
#include "rulelink/klink_replace.h"

namespace {

constexpr int kAxisInAnotherPart = 3520000;
// The automation's codes of a null object and of an object of the wrong kind of
// definition (the curve methods answer the same numbers).
constexpr int kNullAxis = JA_ERR_NULL_CURVE;
constexpr int kNotPointAndDirection = JA_ERR_NOT_ON_CURVE;

SO_update_option_t Option(JA_SMART_OBJECT_update_option option) { return static_cast<SO_update_option_t>(option); }

// The point-and-direction definition of the axis; 3520027 for an axis of
// another kind (or none).
Orvo::AXIS_point_dir_parms& PointDirParms(tag_t axis) {
    Orvo::SO_parms* parms = SO_ask_parms(axis);
    if (!parms || !Orvo::OM::IsSubClass(parms->GetClassId(), Orvo::AXIS_point_dir_parmsClassId))
        ERROR_raise(__FILE__, __LINE__, kNotPointAndDirection, "Axis parms is not point and dir");
    return *static_cast<Orvo::AXIS_point_dir_parms*>(parms);
}

void RefuseNullAxis(tag_t axis) {
    if (axis == NULL_TAG) ERROR_raise(__FILE__, __LINE__, kNullAxis, "Axis is NULL, cannot do operation");
}

// A rule link of the old parent follows the axis to the new one (not in the
// older build).
void MoveRuleLink(tag_t oldParent, tag_t newParent) {
#ifndef FIGUR_OLDER_BUILD
    if (oldParent == NULL_TAG || oldParent == newParent) return;
    if (Orvo::KLINK* link = KLINK_ask_klink_of_object(oldParent)) KLINK_replace_zw_object(link, newParent);
#endif
}

// An edited or written axis is logged as changed; the older build logs it for
// update.
void LogEdited(tag_t axis) {
#ifndef FIGUR_OLDER_BUILD
    UPDATE_log_entity_changed(axis);
#else
    UPDATE_log_entity_to_update(axis);
#endif
}

// A direct write of an axis its definition computes is refused (the older
// build writes it).
void RefuseSmart(tag_t axis) {
#ifndef FIGUR_OLDER_BUILD
    if (SO_is_so(axis)) ERROR_raise(__FILE__, __LINE__, JA_ERR_SMART_OBJECT, "Not valid for SO");
#endif
}

// The creators take their parents off the delete log (the older build's do not).
void UnlogFromDelete(tag_t parent) {
#ifndef FIGUR_OLDER_BUILD
    UPDATE_unlog_entity_from_delete(parent);
#endif
}

}  // namespace

int JAX_AXIS_get_type(tag_t object, JA_AXIS_types* type) {
    const Orvo::SO_parms* parms = SO_ask_parms(object);
    if (!parms)
        *type = JA_AXIS_types_NonAssociative;
    else if (Orvo::OM::IsSubClass(parms->GetClassId(), Orvo::AXIS_point_dir_parmsClassId))
        *type = JA_AXIS_types_PointAndDirection;
    else
        *type = JA_AXIS_types_Other;
    return 0;
}

// The point parent becomes the given one (null allowed). Without a new point
// the axis keeps its coordinates; with one it moves to the point.
int JAX_AXIS_set_point(tag_t object, tag_t point) {
    RefuseNullAxis(object);
    if (point != NULL_TAG && PART_ask_part_of_object(point) != PART_ask_part_of_object(object))
        ERROR_raise(__FILE__, __LINE__, kAxisInAnotherPart, "Axis and point not in same part");
    Orvo::AXIS_point_dir_parms& parms = PointDirParms(object);
    const tag_t old = parms.GetPoint();
    parms.SetPoint(point);
    if (old != NULL_TAG) {
        if (point == NULL_TAG) {
            LogEdited(object);
            return 0;
        }
        MoveRuleLink(old, point);
    }
    if (point != NULL_TAG) {
        double at[3];
        ES_ask_coordinates_of_point(point, at);
        AXIS__set_point(object, {at[0], at[1], at[2]});
    }
    LogEdited(object);
    return 0;
}

// The direction parent becomes the given one; the axis takes its unit vector,
// and its anchor too when the axis has no point parent.
int JAX_AXIS_set_direction(tag_t object, tag_t direction) {
    RefuseNullAxis(object);
    if (direction == NULL_TAG) ERROR_raise(__FILE__, __LINE__, kNullAxis, "Direction is NULL, cannot do operation");
    if (PART_ask_part_of_object(direction) != PART_ask_part_of_object(object))
        ERROR_raise(__FILE__, __LINE__, kAxisInAnotherPart, "Axis and direction not in same part");
    Orvo::AXIS_point_dir_parms& parms = PointDirParms(object);
    const tag_t old = parms.GetDirection();
    parms.SetDirection(direction);
    MoveRuleLink(old, direction);
    AXIS__set_direction(object, DIRR_ask_direction(direction));
    if (parms.GetPoint() == NULL_TAG) AXIS__set_point(object, DIRR_ask_point(direction));
    LogEdited(object);
    return 0;
}

// The parents of a point-and-direction axis; a null axis answers 3520011, an
// axis of another kind raises 3520027.
int JAX_AXIS_get_point(tag_t object, tag_t* point) {
    *point = NULL_TAG;
    if (object == NULL_TAG) return kNullAxis;
    *point = PointDirParms(object).GetPoint();
    return 0;
}

int JAX_AXIS_get_direction(tag_t object, tag_t* direction) {
    *direction = NULL_TAG;
    if (object == NULL_TAG) return kNullAxis;
    *direction = PointDirParms(object).GetDirection();
    return 0;
}

int JAX_AXIS_get_origin(tag_t object, Orvo::Math::Point3* origin) {
    *origin = AXIS_ask_point(object);
    return 0;
}

int JAX_AXIS_set_origin(tag_t object, const Orvo::Math::Point3* origin) {
    RefuseSmart(object);
    AXIS_set_point(object, *origin);
    LogEdited(object);
    return 0;
}

int JAX_AXIS_get_direction_vector(tag_t object, Orvo::Math::Vector3* vector) {
    *vector = AXIS_ask_direction(object);
    return 0;
}

int JAX_AXIS_set_direction_vector(tag_t object, const Orvo::Math::Vector3* vector) {
    RefuseSmart(object);
    AXIS_set_direction(object, *vector);
    LogEdited(object);
    return 0;
}

// The creators take their parents off the delete log; they ask for no update
// protection.
int JAX_AXIS_COLLECTION_create_axis(tag_t object, tag_t point, tag_t direction, JA_SMART_OBJECT_update_option update,
                                    tag_t* axis) {
    *axis = NULL_TAG;
    UnlogFromDelete(point);
    UnlogFromDelete(direction);
    *axis = AXIS_create_point_dir(object, Option(update), point, direction);
    return 0;
}

int JAX_AXIS_COLLECTION_create_axis(tag_t object, const Orvo::Math::Point3* point, const Orvo::Math::Vector3* direction,
                                    JA_SMART_OBJECT_update_option update, tag_t* axis) {
    *axis = NULL_TAG;
    *axis = AXIS_create_doubles(object, Option(update), *point, *direction);
    return 0;
}

int JAX_AXIS_COLLECTION_create_axis_extract(tag_t object, tag_t axis, tag_t xform, JA_SMART_OBJECT_update_option update,
                                            tag_t* extractAxis) {
    *extractAxis = NULL_TAG;
    UnlogFromDelete(axis);
    UnlogFromDelete(xform);
    *extractAxis = AXIS_create_extract(object, Option(update), axis, xform);
    return 0;
}

int JAX_AXIS_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, AXIS_ENTITY_TYPE, tag, state);
}
