// "PlaneCollection": planes of a part made from an origin and a normal, or from a
// method with its defining objects, alternate, expression, flip and percent (the
// creator that model code below the planes reaches through CORE_ask_plane_creator,
// installed when the library loads). The conversion of a datum-plane feature waits
// for the constraint manager's method inference.
#include <array>

#include "automation/ja_iplane.h"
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

// The conversion infers the plane's method from the feature's constraint record
// through the constraint manager's method list, which is not offered yet.
int JAX_PLANE_COLLECTION_create_plane(tag_t, tag_t datum, tag_t* plane) {
    *plane = NULL_TAG;
    if (datum == NULL_TAG) ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "No datum plane feature to convert");
    JA__raise_creator_waits(kCreatePlane, "CONSTR_MNGMT_ask_methods");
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
    std::array<tag_t, CONSTR_MNGMT_MAX_CONSTRAINTS> inputs{};
    for (int i = 0; i < geometryCount; ++i) inputs[i] = geometry[i];
    return JA__create(kCreatePlane, {inputs[0], inputs[1], inputs[2]}, {inputs[0], inputs[1], inputs[2]}, plane, [&] {
        const tag_t made = NewPlane(object, *origin, *normal, SO_update_within_modeling);
        JAX_PLANE_set_method(made, method);
        JAX_PLANE_set_geometry(made, geometryCount, geometry);
        JAX_PLANE_set_flip(made, flip);
        if (expression) JAX_PLANE_set_expression(made, expression);
        JAX_PLANE_set_alternate(made, alternate);
        if (method == JA_PLANE_method_type_Frenet) JAX_PLANE_set_percent(made, percent);
        if (geometryCount > 0) SO_update_called_from_replace(made, SO_update_within_modeling);
        return made;
    });
}

int JAX_PLANE_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_PLANE_TYPE, tag, state);
}
