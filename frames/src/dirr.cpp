// The direction entity: module start-up, the creation hub, the non-associative
// creator, the raw and class-verifying accessors, flipping, transforming and the
// directions that belong to points.
#include "frames/dirr.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/build_variant.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"

using namespace Orvo;

namespace {

// The direction object of a tag. Raw accesses verify the class too (the object
// manager's bad-object error, the null tag included), so that a wrong tag never
// reaches a direction's fields through a pointer of another class.
DIRR* DirrOf(tag_t tag) {
    if (tag == NULL_TAG) OM::ThrowBadObjectError(tag, OM_ask_class_name(DIRRClassId));
    return OM::TagToPointer<DIRR>(tag);
}

// An assertion of the checking levels above 0, reported at the caller's line.
void Assert(bool holds, const char* condition, int line) {
    if (MACH__checking_level > 0 && !holds) ERROR_assertion_failed(__FILE__, line, "%s", condition);
}

// The vector unitised for storing; a vector too short to give a direction raises.
void RequireFinitePoint(const Math::Point3& point) {
    if (!Math::IsFinite(point))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_INVALID_INPUT, "Point ( %f, %f, %f ) of direction is not finite",
                    point.x, point.y, point.z);
}

Math::Vector3 UnitOrRaise(const Math::Vector3& vector) {
    Math::Vector3 unit;
    double length = 0.0;
    if (!VEC3_unitize(vector.data(), Numera::kZeroVectorTolerance, &length, unit.data()))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Length of direction vector ( %f, %f, %f ) is zero",
                    vector.x, vector.y, vector.z);
    return unit;
}

DIRR_parms* ParmsOf(tag_t dirr) { return static_cast<DIRR_parms*>(DirrOf(dirr)->GetParms()); }

}  // namespace

// ---- Module and hub -------------------------------------------------------------------

void DIRR_init_module() {
    // The routing directions of the older build live in the routing schema.
    for (const char* name :
         {"DIRR_from_port_align_parms", "DIRR_from_port_rotate_parms", "DIRR_from_segment_end_parms"})
        FIGUR_declare_class_moved_to_routing("DIRR", 14, name, "ROUTE_DIRR");
    RM_set_type_class_mapping(DIRR_ENTITY_TYPE, 0, DIRRClassId);
    // Extracted points carry their source's direction along as an extracted direction.
    POINT_set_extract_direction_creator(DIRR_create_extract);
    // Points on faces make the face's normal at their parameters.
    POINT_set_surface_direction_creator(DIRR_create_on_surf);
    // Points on curves make the curve's direction at the point.
    POINT_set_curve_direction_creator(DIRR_create_direction_from_point_on_curve);
}

tag_t DIRR__create(tag_t part, int parmsClassId) {
    return Core::RunUndoable([&] {
        OM::Object* object = OM_create_object(DIRRClassId);
        auto* dirr = static_cast<DIRR*>(object);
        tag_t tag = RM_init_entity(object, part);
        dirr->condemn();
        if (parmsClassId != -1) {
            if (!OM::IsSubClass(parmsClassId, DIRR_parmsClassId))
                ERROR_internal(__FILE__, __LINE__, "Class %s is not a direction definition",
                               OM_ask_class_name(parmsClassId));
            dirr->SetParms(static_cast<SO_parms*>(OM_create_object(parmsClassId)));
        }
        return tag;
    });
}

tag_t DIRR_create_doubles(tag_t part, SO_update_option_t option, const Math::Point3& point,
                          const Math::Vector3& vector) {
    RequireFinitePoint(point);
    Math::Vector3 unit = UnitOrRaise(vector);
    return Core::RunUndoable([&] {
        tag_t dirr = DIRR__create(part, -1);
        DIRR__set_point(dirr, point);
        DIRR__set_direction(dirr, unit);
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

// ---- Raw accessors ----------------------------------------------------------------------

Math::Point3 DIRR__ask_point(tag_t dirr) {
    Math::Point3 point;
    DirrOf(dirr)->GetPoint(point.data());
    return point;
}

void DIRR__set_point(tag_t dirr, const Math::Point3& point) {
    DIRR* object = DirrOf(dirr);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(point)) object->SetPoint(point.data());
    RM_set_modified(object);
    object->SetPoint(point.data());
}

void DIRR__set_direction(tag_t dirr, const Math::Vector3& vector) {
    DIRR* object = DirrOf(dirr);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(vector)) object->SetDirection(vector.data());
    RM_set_modified(object);
    object->SetDirection(vector.data());
}

Math::Vector3 DIRR__ask_direction(tag_t dirr) {
    DIRR* object = DirrOf(dirr);
    // On-face directions stored before their u and v became absolute parameters,
    // and without the qv5 gate, report their face's current vector. (Plain
    // directions, the most asked, stop at the first test.)
    if (object->GetParms() && DIRR_is_on_surface(dirr) && !SO_is_qv5_version_set(dirr) &&
        !DIRR_is_using_absoluate_parameters(dirr))
        return DIRR_ask_surf_direction(dirr);
    Math::Vector3 vector;
    object->GetDirection(vector.data());
    return vector;
}

// ---- Class-verifying accessors ----------------------------------------------------------

void DIRR_check_direction(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), DIRRClassId))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_NOT_A_DIRECTION, "%s %u is not of class DIRR_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "(deleted)", tag);
}

Math::Point3 DIRR_ask_point(tag_t dirr) {
    DIRR_check_direction(dirr);
    return DIRR__ask_point(dirr);
}

Math::Vector3 DIRR_ask_direction(tag_t dirr) {
    DIRR_check_direction(dirr);
    return DIRR__ask_direction(dirr);
}

void DIRR_set_point(tag_t dirr, const Math::Point3& point) {
    DIRR_check_direction(dirr);
    RequireFinitePoint(point);
    DIRR__set_point(dirr, point);
}

void DIRR_set_direction(tag_t dirr, const Math::Vector3& vector) {
    DIRR_check_direction(dirr);
    Assert(!SO_is_so(dirr), "!SO_is_so( direction )", __LINE__);
    DIRR__set_direction(dirr, UnitOrRaise(vector));
}

// ---- Queries ------------------------------------------------------------------------------

bool DIRR_is_dirr(tag_t tag) {
    Assert(tag != NULL_TAG, "dirr_tag != NULL_TAG", __LINE__);
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), DIRRClassId);
}

bool DIRR_is_of_subclass(tag_t dirr, int classId) {
    Assert(dirr != NULL_TAG && SO_is_so(dirr), "dirr != NULL_TAG && SO_is_so (dirr)", __LINE__);
    DIRR_check_direction(dirr);
    SO_parms* parms = ParmsOf(dirr);
    return parms && OM::IsSubClass(parms->GetClassId(), classId);
}

bool DIRR_is_flipped(tag_t direction) {
    Assert(direction != NULL_TAG && SO_is_so(direction), "direction != NULL_TAG && SO_is_so (direction)", __LINE__);
    DIRR_check_direction(direction);
    DIRR_parms* parms = ParmsOf(direction);
    Assert(parms != nullptr, "parms != NULL", __LINE__);
    // A direction without definition has no reversal state of its own.
    return parms && parms->IsFlipped(direction);
}

bool DIRR_is_using_absoluate_parameters(tag_t dirr) {
    return SO_is_so(dirr) && DIRR_is_dirr(dirr) && (SO_ask_algorithm_version(dirr) & DIRR_ALGORITHM_ABSOLUTE_UV) != 0;
}

// ---- Flip and transform ---------------------------------------------------------------------

bool DIRR_flip_direction(tag_t direction) {
    Assert(direction != NULL_TAG, "direction != NULL_TAG", __LINE__);
    DIRR_check_direction(direction);
    if (DIRR_parms* parms = ParmsOf(direction)) return parms->FlipDirection(direction);
    Math::Vector3 d = DIRR__ask_direction(direction);
    DIRR__set_direction(direction, {-d.x, -d.y, -d.z});
    return true;
}

void DIRR_transform(tag_t dirr, const MTX4_s* matrix) {
    DIRR_check_direction(dirr);
    if (!SO_is_so(dirr)) DIRR_transform_forced(dirr, matrix);
}

void DIRR_transform_forced(tag_t dirr, const MTX4_s* matrix) {
    DIRR_check_direction(dirr);
    Math::Point3 point = DIRR__ask_point(dirr);
    Math::Vector3 vector = DIRR__ask_direction(dirr);
    MTX4_transform_point(matrix, point.data(), point.data());
    MTX4_transform_vector(matrix, vector.data(), vector.data());
    RequireFinitePoint(point);
    if (!Math::IsFinite(vector))
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Direction vector ( %f, %f, %f ) is not finite", vector.x,
                    vector.y, vector.z);
    DIRR__set_point(dirr, point);
    DIRR__set_direction(dirr, vector);
}

// ---- Directions of points ----------------------------------------------------------------------

tag_t DIRR_create_direction_from_point(tag_t point, SO_update_option_t option) {
    if (!SO_is_so(point)) return NULL_TAG;
    SO_parms* parms = SO_ask_parms(point);
    if (!OM::IsSubClass(parms->GetClassId(), POINT_parmsClassId)) {
        Assert(false, "false", __LINE__);
        return NULL_TAG;
    }
    tag_t dirr = static_cast<POINT_parms*>(parms)->create_direction(option);
    if (dirr == NULL_TAG) return NULL_TAG;
    Math::Point3 at;
    ES_ask_coordinates_of_point(point, at.data());
    DIRR_set_point(dirr, at);
    return dirr;
}

tag_t DIRR_create_direction_based_on_point(tag_t point, const Math::Vector3* vector) {
    SO_update_option_t option = SO_is_so(point) ? SO_ask_update_option(point) : SO_update_after_modeling;
    return Core::RunUndoable([&] {
        if (tag_t own = DIRR_create_direction_from_point(point, option)) return own;
        Math::Point3 at;
        ES_ask_coordinates_of_point(point, at.data());
        const Math::Vector3 along = vector ? *vector : Math::Vector3{1.0, 0.0, 0.0};
        tag_t dirr = DIRR_create_doubles(PART_ask_part_of_object(point), option, at, along);
        DIRR_set_point(dirr, at);
        return dirr;
    });
}
