// Typed feature records and surface-feature parameters, and the steps from a
// face reference to its face in a feature's top body.
#include "timeline/face_features.h"

#include <algorithm>
#include <cstring>

#include "bedrock/memory.h"
#include "bedrock/om_cast.h"
#include "docu/om_table.h"

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// These ids start as constants, before any registrant runs, so start-up code in this file cannot
// overwrite an assigned id.
int TYPED_FEATURE_RECORDClassId = 0;
int SURFACE_FEATURE_PARMSClassId = 0;
int FEATURE_ENTITYClassId = 0;
int FEATURE_ENTITY_DATAClassId = 0;

namespace Orvo {

// ThisClassId refers to the global id rather than holding a copy, so it shows the value as soon as
// the global is set.
int& TYPED_FEATURE_RECORD::ThisClassId = TYPED_FEATURE_RECORDClassId;
// The attribute ids of the four classes stand above the tables that take their addresses, because
// objects in one file are initialised in order.
OM::AttributeId TYPED_FEATURE_RECORD::typeAttId;
OM::AttributeId TYPED_FEATURE_RECORD::eidAttId;

int& SURFACE_FEATURE_PARMS::ThisClassId = SURFACE_FEATURE_PARMSClassId;
OM::AttributeId SURFACE_FEATURE_PARMS::type_codeAttId;
OM::AttributeId SURFACE_FEATURE_PARMS::face_referencesAttId;
OM::AttributeId SURFACE_FEATURE_PARMS::first_expAttId;
OM::AttributeId SURFACE_FEATURE_PARMS::second_expAttId;
OM::AttributeId SURFACE_FEATURE_PARMS::third_expAttId;

int& FEATURE_ENTITY::ThisClassId = FEATURE_ENTITYClassId;
OM::AttributeId FEATURE_ENTITY::dataAttId;
int& FEATURE_ENTITY_DATA::ThisClassId = FEATURE_ENTITY_DATAClassId;
OM::AttributeId FEATURE_ENTITY_DATA::valueAttId;

}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::TIMELINE";
const char* const kSchemaNames[] = {"TIMELINE", "Orvo::TIMELINE"};
constexpr unsigned kSchemaVersion = 1;

using Orvo::FEATURE_ENTITY;
using Orvo::FEATURE_ENTITY_DATA;
using Orvo::SURFACE_FEATURE_PARMS;
using Orvo::TYPED_FEATURE_RECORD;

// Numbers are distinct only within a class: 201 opens each of the four tables here. The eid row is
// a reference to the FEATURE_ENTITY that FREC_create_eid makes.
OM::ClassAttributeStruct g_typedAtts[] = {
    AttributeEntry(&TYPED_FEATURE_RECORDClassId, &TYPED_FEATURE_RECORD::typeAttId, "type", 201,
                   OM_FIELD_OFFSET(TYPED_FEATURE_RECORD, m_type), OM::kTypeString),
    AttributeEntry(&TYPED_FEATURE_RECORDClassId, &TYPED_FEATURE_RECORD::eidAttId, "eid", 202,
                   OM_FIELD_OFFSET(TYPED_FEATURE_RECORD, m_eid), OM::kTypeTag, OM::kAttReference),
};

// face_references is the one array in this table; its length has to be set before its elements, as
// SURFACE_FEATURE_PARMS_create does. The three expressions are separate single references, so any
// of them can be null without shifting the others.
OM::ClassAttributeStruct g_surfaceAtts[] = {
    AttributeEntry(&SURFACE_FEATURE_PARMSClassId, &SURFACE_FEATURE_PARMS::type_codeAttId, "type_code", 201,
                   OM_FIELD_OFFSET(SURFACE_FEATURE_PARMS, m_typeCode), OM::kTypeInt),
    AttributeEntry(&SURFACE_FEATURE_PARMSClassId, &SURFACE_FEATURE_PARMS::face_referencesAttId, "face_references", 202,
                   OM_FIELD_OFFSET(SURFACE_FEATURE_PARMS, m_faceReferences), OM::kTypeTag,
                   OM::kAttVariableArray | OM::kAttReference, OM::kVariableLength),
    AttributeEntry(&SURFACE_FEATURE_PARMSClassId, &SURFACE_FEATURE_PARMS::first_expAttId, "first_exp", 203,
                   OM_FIELD_OFFSET(SURFACE_FEATURE_PARMS, m_firstExp), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&SURFACE_FEATURE_PARMSClassId, &SURFACE_FEATURE_PARMS::second_expAttId, "second_exp", 204,
                   OM_FIELD_OFFSET(SURFACE_FEATURE_PARMS, m_secondExp), OM::kTypeTag, OM::kAttReference),
    AttributeEntry(&SURFACE_FEATURE_PARMSClassId, &SURFACE_FEATURE_PARMS::third_expAttId, "third_exp", 205,
                   OM_FIELD_OFFSET(SURFACE_FEATURE_PARMS, m_thirdExp), OM::kTypeTag, OM::kAttReference),
};

// An entity holds no value of its own, only the reference to its data object, so reading the value
// takes two steps from the record: eid, then data.
OM::ClassAttributeStruct g_entityAtts[] = {
    AttributeEntry(&FEATURE_ENTITYClassId, &FEATURE_ENTITY::dataAttId, "data", 201,
                   OM_FIELD_OFFSET(FEATURE_ENTITY, m_data), OM::kTypeTag, OM::kAttReference),
};

OM::ClassAttributeStruct g_entityDataAtts[] = {
    AttributeEntry(&FEATURE_ENTITY_DATAClassId, &FEATURE_ENTITY_DATA::valueAttId, "value", 201,
                   OM_FIELD_OFFSET(FEATURE_ENTITY_DATA, m_value), OM::kTypeInt),
};

// The 2 must match the rows of g_typedAtts. Deriving from FEATURE_RECORD is what lets
// FREC_create_typed set the inherited time stamp, and lets lookups for a feature record accept a
// typed one.
OM::ClassRegistrant g_typed("Orvo::TYPED_FEATURE_RECORD", 0, nullptr, &TYPED_FEATURE_RECORDClassId, 114, 0, 2,
                            g_typedAtts, "Orvo::FEATURE_RECORD", kSchema, 2, kSchemaNames, kSchemaVersion,
                            ClassAccess::Create<TYPED_FEATURE_RECORD>, ClassAccess::Size<TYPED_FEATURE_RECORD>, nullptr,
                            nullptr);
// The 5 must match the rows of g_surfaceAtts.
OM::ClassRegistrant g_surface("Orvo::SURFACE_FEATURE_PARMS", 0, nullptr, &SURFACE_FEATURE_PARMSClassId, 115, 0, 5,
                              g_surfaceAtts, "Orvo::FEATURE_PARMS", kSchema, 2, kSchemaNames, kSchemaVersion,
                              ClassAccess::Create<SURFACE_FEATURE_PARMS>, ClassAccess::Size<SURFACE_FEATURE_PARMS>,
                              nullptr, nullptr);

// The entity and its data are registered as separate tagged objects, each with its own class and a
// count of 1; neither derives from the other.
OM::ClassRegistrant g_entity("Orvo::FEATURE_ENTITY", 0, nullptr, &FEATURE_ENTITYClassId, 118, 0, 1, g_entityAtts,
                             "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                             ClassAccess::Create<FEATURE_ENTITY>, ClassAccess::Size<FEATURE_ENTITY>, nullptr, nullptr);
OM::ClassRegistrant g_entityData("Orvo::FEATURE_ENTITY_DATA", 0, nullptr, &FEATURE_ENTITY_DATAClassId, 119, 0, 1,
                                 g_entityDataAtts, "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                                 ClassAccess::Create<FEATURE_ENTITY_DATA>, ClassAccess::Size<FEATURE_ENTITY_DATA>,
                                 nullptr, nullptr);

}  // namespace

// The part must be a tag that leads to its object, since the record is placed in that object's
// root object group. A null type is stored as an empty string, which FREC_ask_type also gives for
// a record it cannot read.
tag_t FREC_create_typed(tag_t part, int time_stamp, const char* type) {
    OM::Object* o = OM_create_object(TYPED_FEATURE_RECORDClassId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), o);
    OM_set_int(o, Orvo::FEATURE_RECORD::time_stampAttId, time_stamp);
    OM_set_string(o, TYPED_FEATURE_RECORD::typeAttId, type ? type : "");
    return OM_ask_object_tag(o);
}

// Does not return null: a tag that is not a loaded typed record, or a record without a type
// string, gives an empty string. Callers can therefore compare the result with strcmp without
// testing it first.
const char* FREC_ask_type(tag_t record) {
    const auto* r = OM::TagIfLoadedOfClass<TYPED_FEATURE_RECORD>(record);
    const char* type = r ? OM_ask_string(r, TYPED_FEATURE_RECORD::typeAttId) : nullptr;
    return type ? type : "";
}

// Stores the references and expressions as given, without checking that they are loaded or of a
// fitting class.
tag_t SURFACE_FEATURE_PARMS_create(tag_t part, int type_code, const std::vector<tag_t>& face_references,
                                   tag_t first_exp, tag_t second_exp, tag_t third_exp) {
    auto* p = static_cast<SURFACE_FEATURE_PARMS*>(OM_create_object(SURFACE_FEATURE_PARMSClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), p);
    OM_set_int(p, SURFACE_FEATURE_PARMS::type_codeAttId, type_code);
    const int n = static_cast<int>(face_references.size());
    // The array is sized once and then filled by index, so the order of face_references is kept:
    // the third reference passed is element 2. An empty vector sets length 0 and writes no
    // elements.
    OM_set_array_length(p, SURFACE_FEATURE_PARMS::face_referencesAttId, n);
    for (int i = 0; i < n; ++i)
        OM_set_tag_elem(p, SURFACE_FEATURE_PARMS::face_referencesAttId, i,
                        face_references[static_cast<std::size_t>(i)]);
    OM_set_tag(p, SURFACE_FEATURE_PARMS::first_expAttId, first_exp);
    OM_set_tag(p, SURFACE_FEATURE_PARMS::second_expAttId, second_exp);
    OM_set_tag(p, SURFACE_FEATURE_PARMS::third_expAttId, third_exp);
    return OM_ask_object_tag(p);
}

// A result of 0 can mean a stored code of 0 or a tag that is not loaded surface parameters; the
// caller cannot tell them apart.
int FREC_ask_parms_type_code(tag_t parms) {
    const auto* p = OM::TagIfLoadedOfClass<SURFACE_FEATURE_PARMS>(parms);
    return p ? OM_ask_int(p, SURFACE_FEATURE_PARMS::type_codeAttId) : 0;
}

tag_t FREF_find_fref_of_face(int kernel_face) { return FREF_ask_fref_of_face(kernel_face); }

// A face reference serves as its own label, so this is a check and not a lookup: the same tag
// comes back if it is a loaded face reference, else null.
tag_t FREF_ask_face_label_of_fref(tag_t face_reference) {
    return OM::TagIfLoadedOfClass<Orvo::FACE_REFERENCE>(face_reference) ? face_reference : NULL_TAG;
}

// The first body reference listed for the record is taken as the top one; a record without any
// gives null. The list is freed here, so its first tag is read out beforehand.
tag_t FREC_ask_top_target_of_frec(tag_t record) {
    int count = 0;
    tag_t* brefs = nullptr;
    FREC_ask_brefs(record, &count, &brefs);
    const tag_t top = count > 0 ? brefs[0] : NULL_TAG;
    SM_free(brefs);
    return top;
}

// Gives the kernel face of the label only if the feature that owns it is among the features of the
// target body. With target records F1 and F2, a label owned by F2 gives its face and one owned by
// F3 gives 0.
int FREF_ask_face_of_fref_1(tag_t label, tag_t target) {
    const auto* face = OM::TagIfLoadedOfClass<Orvo::FACE_REFERENCE>(label);
    if (!face) return 0;
    int count = 0;
    tag_t* records = nullptr;
    BREF_ask_frecs_of_bref(target, &count, &records);
    // std::find returns the end position when the feature is absent. For an empty list the start
    // is already the end, so the result is false. The comparison has to come before the list is
    // freed.
    const bool inTarget = std::find(records, records + count, FREF_ask_frec_of_fref(label)) != records + count;
    SM_free(records);
    return inTarget ? ASSO_ask_tv_tag_of_fref(face) : 0;
}

// Builds a chain of record, entity and data, with the value held in the data. The result is the
// tag of the entity, not of the data.
tag_t FREC_create_eid(tag_t record, int value) {
    auto* r = OM::TagIfLoadedOfClass<TYPED_FEATURE_RECORD>(record);
    if (!r) return NULL_TAG;
    // Both new objects join the record's own group, so all three are kept in the same place.
    const OM_rog_t group = OM_ask_root_object_group(r);
    // The data is made first because the entity stores its tag.
    OM::Object* data = OM_create_object(FEATURE_ENTITY_DATAClassId);
    OM_add_to_root_object_group(group, data);
    OM_set_int(data, FEATURE_ENTITY_DATA::valueAttId, value);
    OM::Object* entity = OM_create_object(FEATURE_ENTITYClassId);
    OM_add_to_root_object_group(group, entity);
    OM_set_tag(entity, FEATURE_ENTITY::dataAttId, OM_ask_object_tag(data));
    const tag_t eid = OM_ask_object_tag(entity);
    // Replaces any eid set earlier, so CM_ask_eid_of_object returns the entity made last.
    OM_set_tag(r, TYPED_FEATURE_RECORD::eidAttId, eid);
    return eid;
}

// Only typed feature records have an eid; an object of another class, or one not loaded, gives
// null.
tag_t CM_ask_eid_of_object(tag_t object) {
    const auto* r = OM::TagIfLoadedOfClass<TYPED_FEATURE_RECORD>(object);
    const tag_t eid = r ? OM_ask_tag(r, TYPED_FEATURE_RECORD::eidAttId) : NULL_TAG;
    // The record keeps the tag of a deleted entity (the tombstone once the part
    // was saved); neither names an object, and the record has no entity any more.
    return TAG_ask_pointer_of_tag(eid) ? eid : NULL_TAG;
}

// The argument is looked up as a kernel face. From there the way goes to its face reference, to
// the feature record owning that, and to the first body reference of the record.
tag_t BREF_ask_bref_of_target(int kernel_entity) {
    return FREC_ask_top_target_of_frec(FREF_ask_frec_of_fref(FREF_ask_fref_of_face(kernel_entity)));
}
