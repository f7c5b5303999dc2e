// "PlaneCollection": planes of a part made from an origin and a normal, or from a
// method with its defining objects, alternate, expression, flip and percent (the
// creator that model code below the planes reaches through CORE_ask_plane_creator,
// installed when the library loads). The conversion of a datum-plane feature waits
// for the datum constraint records of the datum planes.
#include <array>

#include "automation/ja_plane_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/plane_creator.h"
#include "docu/jautl.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "scriptor/interfaces.h"
#include "solidshape/constr_plane_geometry.h"

namespace {

constexpr const char* kCreatePlane = "JAX_PLANE_COLLECTION_create_plane";
// CAE entities: a plane on them needs the CAE definition.
constexpr int kCaeEntityType = 31;

// Methods whose plane needs no defining object.
bool MethodNeedsNoGeometry(int method) {
    switch (method) {
    case JA_PLANE_method_type_FixedX:
    case JA_PLANE_method_type_FixedY:
    case JA_PLANE_method_type_FixedZ:
    case JA_PLANE_method_type_Coefficients:
    case JA_PLANE_method_type_Fixed:
    case JA_PLANE_method_type_FixedView: return true;
    default: return false;
    }
}

Orvo::PLANE& PlaneObject(tag_t plane) { return *static_cast<Orvo::PLANE*>(TAG_ask_pointer_of_tag(plane)); }

// The constraint definition of a plane, or null for a fixed or CAE plane.
Orvo::PLANE_CONSTR_parms* ConstraintParms(tag_t plane) {
    Orvo::SO_parms* parms = SO_ask_parms(plane);
    if (!parms || !Orvo::OM::IsSubClass(parms->GetClassId(), Orvo::PLANE_CONSTR_parmsClassId)) return nullptr;
    return static_cast<Orvo::PLANE_CONSTR_parms*>(parms);
}

// The alternate solutions of a record are listed by the constraint manager's
// solution lister, which this host does not offer: the analytic plane solver
// has one solution per constraint set, so only the first solution can be asked
// for. Methods that preset a later solution wait with it.
void RequireFirstSolution(int alternate, int method) {
    if (alternate != JA_PLANE_alternate_type_One || method == JA_PLANE_method_type_TangentParPlane ||
        method == JA_PLANE_method_type_TangentPerpPlane)
        JA__raise_creator_waits(kCreatePlane, "CONSTR_MNGMT_plane_ask_constraints_all");
}

// The new method goes into the record together with the plane's defining
// objects (none for a method that needs none). The same method changes nothing.
void SetMethod(tag_t plane, int method) {
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    if (data.method_type == method) return;
    std::array<tag_t, CONSTR_MNGMT_MAX_CONSTRAINTS> geometry{};
    const int count = data.num_constraints;
    for (int i = 0; i < count; ++i) geometry[i] = data.constraints[i].geom;
    data.method_type = method;
    if (count > 0) CONSTR_MNGMT_plane_set_geometry(&data, MethodNeedsNoGeometry(method) ? 0 : count, geometry.data());
    PlaneObject(plane).MarkAsModified();
    PLANE__set_data(plane, &data);
}

// The plane's defining objects. Unchanged objects of older data write nothing;
// a method that needs objects and loses them all becomes Fixed. Whether the
// objects changed.
bool SetGeometry(tag_t plane, int count, const tag_t* geometry) {
    for (int i = 0; i < count; ++i)
        if (RM_ask_entity_type(geometry[i]) == kCaeEntityType)
            JA__raise_creator_waits(kCreatePlane, "PLANE__replace_parms");
    CONSTR_MNGMT_data_t old;
    PLANE__ask_data(plane, &old);
    CONSTR_MNGMT_data_t data = old;
    CONSTR_MNGMT_plane_set_geometry(&data, count, geometry);
    bool unchanged = old.version < kPlaneOldDataVersion && data.num_constraints == old.num_constraints;
    for (int i = 0; unchanged && i < data.num_constraints; ++i)
        unchanged = data.constraints[i].geom == old.constraints[i].geom;
    if (unchanged) return false;
    PlaneObject(plane).MarkAsModified();
    if (count == 0 && !MethodNeedsNoGeometry(data.method_type)) data.method_type = JA_PLANE_method_type_Fixed;
    PLANE__set_data(plane, &data);
    return true;
}

// The record's flip; a plane no constraint computes turns its normal itself.
void SetFlip(tag_t plane, bool flip) {
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    const bool changed = (data.flip != 0) != flip;
    data.flip = flip ? 1 : 0;
    PlaneObject(plane).MarkAsModified();
    PLANE__set_data(plane, &data);
    if (PLANE_is_associative(plane)) return;
    Orvo::Math::Vector3 normal = PLANE_ask_direction(plane);
    if (changed) normal = {-normal.x, -normal.y, -normal.z};
    PLANE_set_direction(plane, normal);
}

// Measure types of a plane's value expression: angle, length, none.
constexpr int kAngleMeasure = 7;
constexpr int kLengthMeasure = 0;
constexpr int kNoMeasure = -1;

int MeasureOfMethod(int method, bool percent) {
    switch (method) {
    case JA_PLANE_method_type_Angle:
    case JA_PLANE_method_type_TangentAnglePlane:
    case JA_PLANE_method_type_PerpendicularLinear: return kAngleMeasure;
    case JA_PLANE_method_type_Distance: return kLengthMeasure;
    case JA_PLANE_method_type_Frenet: return percent ? kNoMeasure : kLengthMeasure;
    default: return kNoMeasure;
    }
}

// The text of the value expression of an associative plane, whose unit then
// follows the method.
void SetExpression(tag_t plane, const char* text) {
    if (!PLANE_is_associative(plane)) return;
    Orvo::PLANE_CONSTR_parms* parms = ConstraintParms(plane);
    if (!parms) return;
    parms->set_value(text);
    PlaneObject(plane).MarkAsModified();
    const tag_t exp = parms->ask_exp();
    if (exp == NULL_TAG) return;
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    const int measure = MeasureOfMethod(data.method_type, data.constraints[0].percent == 1);
    if (EXP_ask_unit_type(exp) != measure) EXP__set_unit_type(exp, measure);
}

// The percent flag of the first constraint.
void SetPercent(tag_t plane, bool percent) {
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    data.constraints[0].percent = percent ? 1 : 0;
    PlaneObject(plane).MarkAsModified();
    PLANE__set_data(plane, &data);
}

tag_t NewPlane(tag_t part, const Orvo::Math::Point3& origin, const Orvo::Math::Vector3& normal,
               SO_update_option_t option) {
    return OM_ask_object_tag(Orvo::PLANEFactory::from_point_and_direction(part, origin, normal, option));
}

// The creator of model code below the planes: the full overload, journalled
// through the collection's journalled interface when asked.
int CreatePlaneForModel(bool journalled, tag_t owner, int method, int alternate, const double origin[3],
                        const double normal[3], const char* expression, bool flip, bool percent, int count,
                        const tag_t* objects, tag_t* plane) {
    *plane = NULL_TAG;
    const tag_t ownerPart = PART_ask_part_of_object(owner);
    const tag_t part = ownerPart != NULL_TAG ? ownerPart : owner;
    const Orvo::Math::Point3 at{origin[0], origin[1], origin[2]};
    const Orvo::Math::Vector3 along{normal[0], normal[1], normal[2]};
    const char* name = journalled ? "journalled" : "unjournalled";
    auto* collection = static_cast<Orvo::SCRIPTOR::PlaneCollection_Interface*>(
        journalled ? Orvo::SCRIPTOR::ClassInitializer::GetJournalledInterface("PlaneCollection")
                   : Orvo::SCRIPTOR::ClassInitializer::GetUnjournalledInterface("PlaneCollection"));
    if (!collection) return RDEBUG_REFUSE(JA_ERR_GENERAL, "CORE_plane_creator", "no %s plane collection", name);
    return collection->CreatePlane(part, static_cast<JA_PLANE_method_type>(method),
                                   static_cast<JA_PLANE_alternate_type>(alternate), &at, &along, expression, flip,
                                   percent, count, objects, plane);
}

// Installed when the library loads; the plane collection lives as long as it.
const struct PlaneCreatorInstaller {
    PlaneCreatorInstaller() { CORE_set_plane_creator(&CreatePlaneForModel); }
    ~PlaneCreatorInstaller() {
        if (CORE_ask_plane_creator() == &CreatePlaneForModel) CORE_set_plane_creator(nullptr);
    }
} g_planeCreatorInstaller;

}  // namespace

int JAX_PLANE_COLLECTION_create_plane(tag_t object, const Orvo::Math::Point3* origin, const Orvo::Math::Vector3* normal,
                                      JA_SMART_OBJECT_update_option updateOption, tag_t* plane) {
    return JA__create(kCreatePlane, {}, {}, plane, [&] {
        return NewPlane(object, *origin, *normal, static_cast<SO_update_option_t>(updateOption));
    });
}

// The feature's datum plane, its placement and its constraint record are read
// through the datum constraint services, which the datum planes do not offer yet.
int JAX_PLANE_COLLECTION_create_plane(tag_t, tag_t datum, tag_t* plane) {
    *plane = NULL_TAG;
    if (datum == NULL_TAG) ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "No datum plane feature to convert");
    JA__raise_creator_waits(kCreatePlane, "DATUM_CONSTR_get_constraint_data");
}

// The plane is made as the point-and-normal overload makes it, updated within
// modeling, then takes method, defining objects, flip, expression, alternate and
// (for Frenet only) percent in that order. A plane given objects is handed to the
// update again with its finished definition and new parents, which evaluates it
// at once: its place follows its objects and its flip, not the values given.
int JAX_PLANE_COLLECTION_create_plane(tag_t object, JA_PLANE_method_type method, JA_PLANE_alternate_type alternate,
                                      const Orvo::Math::Point3* origin, const Orvo::Math::Vector3* normal,
                                      const char* expression, bool flip, bool percent, int geometryCount,
                                      const tag_t* geometry, tag_t* plane) {
    *plane = NULL_TAG;
    if (method < JA_PLANE_method_type_Undefined || method > JA_PLANE_method_type_Constructed)
        ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "Plane method %d is not a plane method", method);
    if (alternate < JA_PLANE_alternate_type_One || alternate > JA_PLANE_alternate_type_Six)
        ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "Alternate %d is not a solution index", alternate);
    if (geometryCount < 0 || geometryCount > CONSTR_MNGMT_MAX_CONSTRAINTS || (geometryCount > 0 && !geometry))
        ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "A plane takes at most %d defining objects, not %d",
                    CONSTR_MNGMT_MAX_CONSTRAINTS, geometryCount);
    RequireFirstSolution(alternate, method);
    std::array<tag_t, CONSTR_MNGMT_MAX_CONSTRAINTS> inputs{};
    for (int i = 0; i < geometryCount; ++i) inputs[i] = geometry[i];
    return JA__create(kCreatePlane, {inputs[0], inputs[1], inputs[2]}, {inputs[0], inputs[1], inputs[2]}, plane, [&] {
        const tag_t made = NewPlane(object, *origin, *normal, SO_update_within_modeling);
        SetMethod(made, method);
        const bool defined = SetGeometry(made, geometryCount, geometry) && geometryCount > 0;
        SetFlip(made, flip);
        if (expression) SetExpression(made, expression);
        if (method == JA_PLANE_method_type_Frenet) SetPercent(made, percent);
        if (defined) SO_update_called_from_replace(made, SO_update_within_modeling);
        return made;
    });
}

int JAX_PLANE_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_PLANE_TYPE, tag, state);
}
