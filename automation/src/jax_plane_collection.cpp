// "PlaneCollection": planes of a part made from an origin and a normal, or from a
// method with its defining objects, alternate, expression, flip and percent (the
// creator that model code below the planes reaches through CORE_ask_plane_creator,
// installed when the library loads), or by converting a datum-plane feature into
// a plane of the same constraints and placement.
#include <array>

#include "automation/ja_iplane.h"
#include "automation/ja_line_collection.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_protocol.h"
#include "automation/jax_common.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "core/es_dplane.h"
#include "core/entity_types.h"
#include "core/plane_creator.h"
#include "docu/jautl.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/PLANE.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "scriptor/interfaces.h"
#include "solidshape/constr_plane_geometry.h"
#include "solidshape/constr_plane_methods.h"
#include "solidshape/datum_constr.h"
#include "show/show.h"
#include "timeline/edge_refs.h"
#include "timeline/linked_features.h"
#include "timeline/refs.h"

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

// Record versions of datum planes: below kFaceAxisVersion two planes through a
// face with an axis stood for the plane through that axis; from kMethodVersion on
// a datum plane records its method, so nothing is inferred from its kinds.
constexpr int kFaceAxisVersion = 512;
constexpr int kMethodVersion = 2048;

namespace {

// Whether a tag names a loaded object of the class (or a subclass).
bool OfClass(tag_t tag, int classId) {
    const Orvo::OM::Object* object = Orvo::OM::TagIfLoaded(tag);
    return object && Orvo::OM::IsSubClass(object->GetClassId(), classId);
}

bool HasKinds(const CONSTR_MNGMT_data_t& record, int a, int b) {
    const int k0 = record.constraints[0].kind, k1 = record.constraints[1].kind;
    return (k0 == a && k1 == b) || (k0 == b && k1 == a);
}

// The face a constraint's geometry names: a face reference stands for its face.
tag_t FaceOfGeometry(tag_t geometry) {
    return Orvo::OM::TagIsOfClass<Orvo::FACE_REFERENCE>(geometry) ? FREF_ask_zw_eid_of_fref(geometry) : geometry;
}

// Older datum planes through two faces: when the examined one (the first when it
// is a plane or face, else the second) has an axis, a line on that axis (made in
// the work part) takes its place and the plane runs through two lines.
void InferTwoLines(CONSTR_MNGMT_data_t* record) {
    CONSTR_MNGMT_constraint_t& examined =
        record->constraints[record->constraints[0].geom_code == CONSTR_GEOM_PLANE ? 0 : 1];
    const tag_t face = FaceOfGeometry(examined.geom);
    if (!CONSTR_MNGMT_is_cyl_con_tor_rev_face(face)) return;
    tag_t line = NULL_TAG;
    JAX_LINE_create_face_axis(CONTEXT_ask_work_part(), face, JA_SMART_OBJECT_update_option_WithinModeling, &line);
    if (line == NULL_TAG) return;
    examined.geom = line;
    record->method_type = JA_PLANE_method_type_TwoLines;
}

// The method of a datum plane's record that has none: the first method the
// constraint manager finds for its constraints, Fixed (FixedZ in the older
// build) for an absolute datum plane, else what the kinds of older records stood for.
void JAX_PLANE_COLLECTION_infer_method(tag_t parms, CONSTR_MNGMT_data_t* record) {
    if (record->num_constraints > 0) {
        int count = 0;
        int* methods = nullptr;
        const int error = CONSTR_MNGMT_ask_methods(record, &count, &methods);
        if (error == 0 && count > 0) record->method_type = methods[0];
        SM_free(methods);
        if (error != 0) ERROR_raise(__FILE__, __LINE__, error, "Cannot infer the method of the datum plane's record");
    } else if (OfClass(parms, ABS_DPLANE_PARMSClassId)) {
        // The older build, whose method list ends with Fixed, gave such a plane FixedZ.
#ifndef FIGUR_OLDER_BUILD
        record->method_type = JA_PLANE_method_type_Fixed;
#else
        record->method_type = JA_PLANE_method_type_FixedZ;
#endif
    }
    if (record->method_type != JA_PLANE_method_type_Undefined || record->version >= kMethodVersion) return;
    if (record->num_constraints == 2) {
        if (HasKinds(*record, CONSTR_KIND_ANGLE, CONSTR_KIND_THROUGH))
            record->method_type = JA_PLANE_method_type_Angle;
        else if (record->constraints[0].kind == CONSTR_KIND_SECTION ||
                 record->constraints[1].kind == CONSTR_KIND_SECTION)
            record->method_type = JA_PLANE_method_type_Frenet;
        else if (record->version < kFaceAxisVersion && HasKinds(*record, CONSTR_KIND_THROUGH, CONSTR_KIND_THROUGH))
            InferTwoLines(record);
    } else if (record->num_constraints == 1) {
        if (record->constraints[0].kind == CONSTR_KIND_DISTANCE) record->method_type = JA_PLANE_method_type_Distance;
        if (record->constraints[0].kind == CONSTR_KIND_SECTION) record->method_type = JA_PLANE_method_type_Frenet;
    }
}

// Every constraint's geometry becomes the entity it stands for (a face reference
// its face). An edge reference becomes the curve the feature keeps of the edge
// (woken and displayed again), else the referenced edge; an edge reference that
// names no edge stops the conversion with the constraint manager's code. A
// failure of any other geometry is only reported in the debug output.
void convert_to_eid(CONSTR_MNGMT_data_t* record, tag_t feature) {
    const bool trace = MACH__checking_level > 0 && RDEBUG_ask_flag("DATUM_GEOMETRY", false) == 1;
    for (int i = 0; i < record->num_constraints; ++i) {
        CONSTR_MNGMT_constraint_t& c = record->constraints[i];
        if (c.geom == NULL_TAG) continue;
        if (trace) ERROR_lprintf("DATUM_GEOMETRY (convert_to_eid): geom_tags[%d]=%d; ", i, c.geom);
        int error = 0;
        tag_t entity = NULL_TAG;
        const bool edge = Orvo::OM::TagIsOfClass<Orvo::EDGE_REFERENCE>(c.geom);
        if (edge) {
            entity = EREF_find_curve_snapshot(c.geom, feature);
            if (entity != NULL_TAG) {
                RM_set_sleep_state(entity, false);
                DSS_REGEN_regen_object(entity);
            } else {
                entity = CONSTR_MNGMT_get_zw_eid(record, c.geom, &error);
            }
        } else {
            entity = CONSTR_MNGMT_get_zw_eid(record, c.geom, &error);
        }
        if (trace) {
            ERROR_lprintf(edge ? "curve_eid=%d; error_flag=%d\n" : "non_curve_eid=%d; error_flag=%d\n", entity, error);
            if (error != 0) ERROR_lprintf("DATUM_GEOMETRY (convert_to_eid): ERROR!\n");
        }
        if (edge && error != 0) ERROR_raise(__FILE__, __LINE__, error, "Fail to convert to eid");
        if (error == 0) c.geom = entity;
    }
}

}  // namespace

// A datum-plane feature becomes a plane with the feature's constraint record
// (its method inferred when it records none) placed exactly where the datum plane
// is. A feature of any other kind is refused before anything is made; a record
// the plane cannot keep is refused when it is written and nothing stays.
int JAX_PLANE_COLLECTION_create_plane(tag_t object, tag_t datum, tag_t* plane) {
    *plane = NULL_TAG;
    if (datum == NULL_TAG) ERROR_raise(__FILE__, __LINE__, JA_ERR_GENERAL, "No datum plane feature to convert");
    const tag_t parms = FREC_ask_parms(datum);
    if (!OfClass(parms, DATUM_PLANE_PARMSClassId))
        ERROR_raise(__FILE__, __LINE__, DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE, "Feature %u is no datum plane feature",
                    datum);
    CONSTR_MNGMT_data_t record;
    const int error = DATUM_CONSTR_get_constraint_data(parms, false, &record);
    if (error != 0) ERROR_raise(__FILE__, __LINE__, error, "No constraint record of datum plane feature %u", datum);
    // A count the record cannot hold would send the conversion past its constraints.
    if (record.num_constraints < 0 || record.num_constraints > CONSTR_MNGMT_MAX_CONSTRAINTS)
        ERROR_raise(__FILE__, __LINE__, CONSTR_ERR_BAD_RECORD, "Datum plane feature %u records %d constraints", datum,
                    record.num_constraints);
    // The feature's body: the datum plane it made.
    const tag_t dplane = FREC_ask_body_eid_p(datum);
    const Orvo::Math::Point3 origin = DPLANE_ask_point(dplane);
    const Orvo::Math::Vector3 normal = DPLANE_ask_direction(dplane);
    const MTX3_s matrix = DPLANE_ask_matrix(dplane);
    return JA__create(kCreatePlane, {}, {}, plane, [&] {
        const tag_t made = NewPlane(object, {0, 0, 0}, {0, 0, 1}, SO_update_within_modeling);
        JAX_PLANE_set_method(made, static_cast<JA_PLANE_method_type>(record.method_type));
        if (record.method_type == JA_PLANE_method_type_Undefined) JAX_PLANE_COLLECTION_infer_method(parms, &record);
        convert_to_eid(&record, datum);
        PLANE__set_data(made, &record);
        PLANE__set_origin_s(made, origin);
        PLANE__set_direction_s(made, normal);
        PLANE__set_matrix_s(made, matrix);
        return made;
    });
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
        if (expression)
            if (const int refused = JAX_PLANE_set_expression(made, expression))
                ERROR_raise(__FILE__, __LINE__, refused, "Plane expression \"%s\" refused", expression);
        JAX_PLANE_set_alternate(made, alternate);
        if (method == JA_PLANE_method_type_Frenet) JAX_PLANE_set_percent(made, percent);
        if (geometryCount > 0) SO_update_called_from_replace(made, SO_update_within_modeling);
        return made;
    });
}

int JAX_PLANE_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__type_enumerate(part, ES_PLANE_TYPE, tag, state);
}
