// Features behind faces as the older face interface asks for them: the type name
// of a feature record ("SS" for a surface feature), the parameters of surface
// features (their kind, the face references they were built from and three
// expressions), the steps from a face reference to the face it names in a
// feature's top body, and the entity the current model keeps for a record with
// the value it carries. Records, parameters and entities are made by their callers.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

// A feature record with a type name, and the entity the current model keeps
// for it (0 when none).
class TYPED_FEATURE_RECORD : public FEATURE_RECORD {
public:
    static int& ThisClassId;
    static OM::AttributeId typeAttId;
    static OM::AttributeId eidAttId;
    char* m_type;
    tag_t m_eid;

protected:
    friend struct Docu::ClassAccess;
    TYPED_FEATURE_RECORD(int classId, void* omData) : FEATURE_RECORD(classId, omData) {}
    ~TYPED_FEATURE_RECORD() override = default;
};

// Parameters of a surface feature: its kind (type_code), the face references
// it was built from, and its expressions. Kind 200 reads its two values from
// third_exp and first_exp, kind 190 from first_exp and second_exp.
class SURFACE_FEATURE_PARMS : public FEATURE_PARMS {
public:
    static int& ThisClassId;
    static OM::AttributeId type_codeAttId;
    static OM::AttributeId face_referencesAttId;
    static OM::AttributeId first_expAttId;
    static OM::AttributeId second_expAttId;
    static OM::AttributeId third_expAttId;
    int m_typeCode;
    OM::VarArray m_faceReferences;
    tag_t m_firstExp;
    tag_t m_secondExp;
    tag_t m_thirdExp;

protected:
    friend struct Docu::ClassAccess;
    SURFACE_FEATURE_PARMS(int classId, void* omData) : FEATURE_PARMS(classId, omData) {}
    ~SURFACE_FEATURE_PARMS() override = default;
};

// The entity the current model keeps for a typed feature record (its entity
// id), and the object it refers to, which holds one int. The older face
// interface reads that int of a body's first feature; what it means is the
// feature's own business.
class FEATURE_ENTITY : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId dataAttId;
    tag_t m_data;

protected:
    friend struct Docu::ClassAccess;
    FEATURE_ENTITY(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~FEATURE_ENTITY() override = default;
};

class FEATURE_ENTITY_DATA : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId valueAttId;
    int m_value;

protected:
    friend struct Docu::ClassAccess;
    FEATURE_ENTITY_DATA(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~FEATURE_ENTITY_DATA() override = default;
};

}  // namespace Orvo

extern int TYPED_FEATURE_RECORDClassId;
extern int SURFACE_FEATURE_PARMSClassId;
extern int FEATURE_ENTITYClassId;
extern int FEATURE_ENTITY_DATAClassId;

// The type name of a feature record surface features carry.
inline constexpr const char* FEATURE_TYPE_SURFACE = "SS";

// A new record of the part with a type name (FREC_create's time stamp).
tag_t FREC_create_typed(tag_t part, int time_stamp, const char* type);
// The type name of a record; "" for a record without one or a tag of no record.
const char* FREC_ask_type(tag_t record);

// New surface-feature parameters of the part.
tag_t SURFACE_FEATURE_PARMS_create(tag_t part, int type_code, const std::vector<tag_t>& face_references,
                                   tag_t first_exp, tag_t second_exp, tag_t third_exp);
// The kind of a parameters object: its type code for surface-feature parameters,
// 0 for any other.
int FREC_ask_parms_type_code(tag_t parms);

// The face reference of a kernel face (as FREF_ask_fref_of_face).
tag_t FREF_find_fref_of_face(int kernel_face);
// The face label of a face reference: this host labels a face by its reference.
tag_t FREF_ask_face_label_of_fref(tag_t face_reference);
// The top target of a record: the first body reference among whose records it
// is (0 when none).
tag_t FREC_ask_top_target_of_frec(tag_t record);
// The kernel face of a label in a top target: the labelled face's kernel face
// when the record that made it belongs to the target's body; 0 otherwise.
int FREF_ask_face_of_fref_1(tag_t label, tag_t target);

// A new entity of the record's part that the current model keeps for the typed
// record, referring to a new object that holds the value; returns the entity.
tag_t FREC_create_eid(tag_t record, int value);
// The entity the current model keeps for an object: the one made for a typed
// record by FREC_create_eid; 0 for a record without one (or whose entity was
// deleted) and for any other object.
tag_t CM_ask_eid_of_object(tag_t object);
// The body reference of a kernel target: this host knows a body through the
// records that made its faces, so a kernel face answers the top target of the
// record that made it (0 when the face has no face reference or that record no
// body).
tag_t BREF_ask_bref_of_target(int kernel_entity);
