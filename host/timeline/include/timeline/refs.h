// The timeline's references to bodies and faces, the parameters of features,
// and the current-model record of a part.
//
// A body reference stands for one body through the timeline: the feature
// records that made and changed it, oldest first (the first, its root record,
// created it). Features that take the body as input refer to it as their tool
// body or among their used bodies. A face reference ties a face entity of the
// part (a solid entity linked to a kernel face) to the feature record that made
// the face; it is found again from the face entity, or from the kernel face.
//
// Lists handed out are host memory (SM_alloc), freed by the caller with SM_free.
// Queries of a tag that names no live object of the kind answer "none".
#pragma once

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}
class PART_part;

// Parameters of a feature. BREP_PARMS are those of a plain-body feature (a body
// brought in without history).
class FEATURE_PARMS : public OM::TaggedObject {
public:
    static int& ThisClassId;

    // What the feature links through in the assembly lost its source (an
    // instance of the path of an assembly context was deleted): `object` points
    // to the tag of the smart object affected, or is null when the link itself
    // is. The feature must take its link data again: the records that hang on
    // these parameters are logged for update.
    virtual void notify_link_invalidated(const tag_t* object);

protected:
    friend struct Docu::ClassAccess;
    FEATURE_PARMS(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~FEATURE_PARMS() override = default;
};

class BREP_PARMS : public FEATURE_PARMS {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    BREP_PARMS(int classId, void* omData) : FEATURE_PARMS(classId, omData) {}
    ~BREP_PARMS() override = default;
};

namespace ModlDirect {
// Parameters of a direct edit of a cross section: its section planes may be
// referenced across the timeline.
class EditCrossSectionParms : public FEATURE_PARMS {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    EditCrossSectionParms(int classId, void* omData) : FEATURE_PARMS(classId, omData) {}
    ~EditCrossSectionParms() override = default;
};
}  // namespace ModlDirect

class BODY_REFERENCE : public OM::TaggedObject {
public:
    static int& ThisClassId;
    // The feature records of the body, oldest first (references).
    static OM::AttributeId recordsAttId;
    OM::VarArray m_records;

protected:
    friend struct Docu::ClassAccess;
    BODY_REFERENCE(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~BODY_REFERENCE() override = default;
};

class FACE_REFERENCE : public OM::TaggedObject {
public:
    static int& ThisClassId;
    // The face entity (a solid entity of the part) and the record that made it.
    static OM::AttributeId faceAttId;
    static OM::AttributeId recordAttId;
    tag_t m_face;
    tag_t m_record;

protected:
    friend struct Docu::ClassAccess;
    FACE_REFERENCE(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~FACE_REFERENCE() override = default;
};

// Class ids of the parameter classes (plain-body features: BREP_PARMSClassId).
extern int FEATURE_PARMSClassId;
extern int BREP_PARMSClassId;
extern int EditCrossSectionParmsClassId;

// The current-model record of a part: what the timeline keeps of the part for
// the session. history_free is set while the part is modelled without history
// (features then make plain bodies, and no edit stays associative).
struct CM_part_s {
    unsigned char history_free;
};

}  // namespace Orvo

extern int BODY_REFERENCEClassId;
extern int FACE_REFERENCEClassId;

// ---- Feature records -----------------------------------------------------------------

// A new feature record of the part at the time stamp, with no outputs, parameters
// or bodies; it is of no special kind and may not be converted.
tag_t FREC_create(tag_t part, int time_stamp);
int FREC_ask_time_stamp(tag_t record);
tag_t FREC_ask_parms(tag_t record);
void FREC_set_parms(tag_t record, tag_t parms);
tag_t FREC_ask_tool_body(tag_t record);
void FREC_set_tool_body(tag_t record, tag_t body_reference);
void FREC_add_used_body(tag_t record, tag_t body_reference);
// Appends an edge or face reference to the feature's parents (once; another tag
// is ignored). FMI_invoke_ask_parents (timeline/frec.h) reads them.
void FREC_add_parent(tag_t record, tag_t reference);
// The kind of a record: meta, instance (DM_is_a_instance_frec of the solid
// modelling library asks it), convertible into a plain body.
void FREC_set_kind(tag_t record, bool meta, bool instance, bool convertible);
bool FREC_is_a_meta_frec(tag_t record);
bool FREC_is_an_instance(tag_t record);
// Whether the feature may be converted into a plain body.
bool FMA_can_be_converted(tag_t record);
// The body references whose records include this one: 0 and the list, or
// TIMELINE_ERR_not_a_feature (an empty list) for anything but a live record.
int FREC_ask_brefs(tag_t record, int* count, tag_t** brefs);

// A new parameters object of the part, of FEATURE_PARMSClassId, BREP_PARMSClassId or
// EditCrossSectionParmsClassId.
tag_t FEATURE_PARMS_create(tag_t part, int class_id);

// ---- Body references -------------------------------------------------------------------

tag_t BREF_create(tag_t part);
// Appends a record to the body's records (the first appended is the root).
void BREF_add_frec(tag_t body_reference, tag_t record);
// The body's records, oldest first; the records that use the body (as tool or
// among their used bodies), each once, in the order the references were made.
// Both return the count.
int BREF_ask_frecs_of_bref(tag_t body_reference, int* count, tag_t** records);
int BREF_ask_frecs_using_bref(tag_t body_reference, int* count, tag_t** records);
// All the body's records, oldest first (this host keeps no other kind of
// record on a body, so the same list as BREF_ask_frecs_of_bref); returns the count.
int BREF_ask_all_frecs_of_bref(tag_t body_reference, int* count, tag_t** records);
// The record that created the body (0 when it has none).
tag_t BREF_ask_root_frec_of_bref(tag_t body_reference);

// ---- Face references ---------------------------------------------------------------------

// A new face reference of the face entity's part, made by the record.
tag_t FREF_create(tag_t face_entity, tag_t record);
// The face reference of a kernel face (through its face entity), 0 when none.
tag_t FREF_ask_fref_of_face(int kernel_face);
// The record that made the referenced face (0 for no face reference).
tag_t FREF_ask_frec_of_fref(tag_t face_reference);
// Whether the face reference names a solid face entity (one linked to the
// kernel); false for a reference to anything else (a datum plane) or for no
// face reference.
bool FREF_is_solid_fref(tag_t face_reference);
// The kernel face of a face reference (0 when its face entity has none).
int ASSO_ask_tv_tag_of_fref(const Orvo::FACE_REFERENCE* face_reference);
// The face entity a face reference names (0 for no face reference, or when the
// entity is gone).
tag_t FREF_ask_zw_eid_of_fref(tag_t face_reference);
// The kernel face of the referenced face on the top target body: this host keeps
// a solid's one body, so the face entity's kernel face (0 when none).
int FREF_ask_face_on_top_target(tag_t face_reference);
// The face reference that refers to a face entity, kept also when the entity
// has lost its kernel face (the entity-id reference map of the current model);
// 0 when none.
tag_t ASSO_lookup_into_eid_ref_map(tag_t entity);

// One pair of a face's raw label: the time stamp of the record that made the
// face, and the face's place among the faces that record made (from 0, in the
// order their references were made).
struct FREF_raw_label_s {
    unsigned int stamp;
    int index;
};
// The raw label of a kernel face: one pair per face reference of its face
// entity, in the order the references were made (a reference without a live
// record is skipped). Returns the count; the list is in host memory (SM_free; null
// when the count is 0, as for a kernel face without a face entity or reference).
int FREF_ask_raw_face_label_attributes(int kernel_face, FREF_raw_label_s** labels);

// ---- The current-model record -------------------------------------------------------------

// The current-model record of the part (made on first request, kept for the
// session); null for a null part.
Orvo::CM_part_s* PART_ask_cm_part_of_part_p(Orvo::PART_part* part);
void CM_set_history_free(tag_t part, bool history_free);
