// Solid entities of a part: the host entities (entity type 70) through which the
// part refers to a kernel body and its faces and edges (subtype 0 body, 2 face,
// 3 edge), each linked to its kernel entity (PX_set_ptag_of_zw_eid). The
// modelling features of the host make them; this stand-in makes them on request
// for a kernel body that a caller built. The kernel bodies are the session's:
// the entities keep no geometry of their own, so after a part is saved and loaded
// again its solid entities have no kernel entity until a caller links them anew.
#pragma once

#include "bedrock/om.h"
#include "docu/rm.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

class ES_solid_body : public RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    ES_solid_body(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~ES_solid_body() override = default;
};

class ES_solid_face : public RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    ES_solid_face(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~ES_solid_face() override = default;
};

class ES_solid_edge : public RM_displayable_entity {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    ES_solid_edge(int classId, void* omData) : RM_displayable_entity(classId, omData) {}
    ~ES_solid_edge() override = default;
};

}  // namespace Orvo

extern int ES_solid_bodyClassId;
extern int ES_solid_faceClassId;
extern int ES_solid_edgeClassId;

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
