// Solid entities of a part: the host entities (entity type 70) through which the
// part refers to a kernel body and its faces and edges (subtype 0 body, 2 face,
// 3 edge), each linked to its kernel entity (PX_set_ptag_of_zw_eid). The
// modelling features of the host make them; this stand-in makes them on request
// for a kernel body that a caller built.
//
// The kernel bodies live in the session; the part keeps them through its saves.
// When a part is saved, every kernel body one of its solid entities is linked to
// goes into the part's body store (ES_solid_store, one per part, in the part file)
// in the kernel's stored form, and each solid entity records which stored body it
// lies on and its position among that body's faces or edges. Loading the part
// reads the stored bodies back as new kernel bodies (new tags) and links every
// solid entity to the face or edge at its recorded position, which the kernel
// keeps in the same order. A stored body the kernel refuses makes the part file
// corrupt: the part does not load. Loaded bodies stay in the session when the
// part closes, as the bodies callers made do.
#pragma once

#include "bedrock/om.h"
#include "docu/rm.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

// The base of the three kinds: where the entity's kernel entity was when the part
// was last saved. Written by the save, read by the load.
class ES_solid_entity : public RM_displayable_entity {
public:
    static int& ThisClassId;
    static OM::AttributeId storedBodyAttId;
    static OM::AttributeId storedPositionAttId;

    int m_storedBody;      // 1 + index of its body in the part's store; 0 none
    int m_storedPosition;  // index among the body's faces or edges (bodies: 0)

protected:
    friend struct Docu::ClassAccess;
    ES_solid_entity(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~ES_solid_entity() override = default;
};

class ES_solid_body : public ES_solid_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    ES_solid_body(int classId, void* omData) : ES_solid_entity(classId, omData) {}
    ~ES_solid_body() override = default;
};

class ES_solid_face : public ES_solid_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    ES_solid_face(int classId, void* omData) : ES_solid_entity(classId, omData) {}
    ~ES_solid_face() override = default;
};

class ES_solid_edge : public ES_solid_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    ES_solid_edge(int classId, void* omData) : ES_solid_entity(classId, omData) {}
    ~ES_solid_edge() override = default;
};

// A part's kernel bodies as saved: their stored forms one after the other, and
// the byte count of each. Made by the first save that has a body to keep; after
// a load it makes the kernel bodies again and links the part's solid entities.
class ES_solid_store : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId formsAttId;
    static OM::AttributeId sizesAttId;

    OM::VarArray m_forms;  // char
    OM::VarArray m_sizes;  // int

    // Reads the stored bodies as kernel bodies; a store whose sizes do not add
    // up or a body the kernel refuses makes the part file corrupt.
    void verify_load() override;
    void cascade_post_load() override;

protected:
    friend struct Docu::ClassAccess;
    ES_solid_store(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    // Deletes the bodies read for a load that failed after the store's check.
    ~ES_solid_store() override;
};

}  // namespace Orvo

extern int ES_solid_entityClassId;
extern int ES_solid_bodyClassId;
extern int ES_solid_faceClassId;
extern int ES_solid_edgeClassId;
extern int ES_solid_storeClassId;

inline constexpr int PX_SOLID_TYPE = 70;
inline constexpr int PX_SOLID_BODY = 0;
inline constexpr int PX_SOLID_FACE = 2;
inline constexpr int PX_SOLID_EDGE = 3;

// The host entity of a kernel body, face or edge in the part, made and linked
// when it has none yet (the existing one otherwise). Raises PX_ERROR_wrong_type
// for a kernel entity of another class and PX_ERROR_no_kernel_entity for a dead one.
tag_t PX_create_solid_entity(tag_t part, int kernelEntity);
// The host entities of a kernel body and of all its faces and edges; returns the
// body's. The faces' and edges' host tags follow from pxlook.
tag_t PX_create_body_entities(tag_t part, int body);

// Entity kinds of host tags (false for anything else, 0 included).
bool ES_solid_is_a_body(tag_t tag);
bool ES_solid_is_a_face(tag_t tag);
bool ES_solid_is_a_edge(tag_t tag);
// A body entity whose kernel body is a sheet (false for anything else, 0 included).
bool ES_solid_is_a_sheet_body(tag_t tag);
