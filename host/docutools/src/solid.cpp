// Solid entities: registration of the three entity classes of kernel bodies,
// faces and edges, their making and linking, and the kind tests.
#include "docutools/solid.h"

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/om_table.h"
#include "docutools/docutools.h"
#include "tvkernel/tvkernel.h"

using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

int ES_solid_bodyClassId = 0;
int ES_solid_faceClassId = 0;
int ES_solid_edgeClassId = 0;

namespace Orvo {
int& ES_solid_body::ThisClassId = ES_solid_bodyClassId;
int& ES_solid_face::ThisClassId = ES_solid_faceClassId;
int& ES_solid_edge::ThisClassId = ES_solid_edgeClassId;
}  // namespace Orvo

namespace {

constexpr const char* kSchema = "Orvo::ES_SOLID";
const char* const kSchemaNames[] = {"ES_SOLID", "Orvo::ES_SOLID"};
const char* const kBodyFormer[] = {"ES_solid_body"};
const char* const kFaceFormer[] = {"ES_solid_face"};
const char* const kEdgeFormer[] = {"ES_solid_edge"};

OM::ClassRegistrant g_body("Orvo::ES_solid_body", 1, kBodyFormer, &ES_solid_bodyClassId, 100, 0, 0, nullptr,
                           "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames, 1,
                           ClassAccess::Create<Orvo::ES_solid_body>, ClassAccess::Size<Orvo::ES_solid_body>, nullptr,
                           nullptr);
OM::ClassRegistrant g_face("Orvo::ES_solid_face", 1, kFaceFormer, &ES_solid_faceClassId, 200, 0, 0, nullptr,
                           "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames, 1,
                           ClassAccess::Create<Orvo::ES_solid_face>, ClassAccess::Size<Orvo::ES_solid_face>, nullptr,
                           nullptr);
OM::ClassRegistrant g_edge("Orvo::ES_solid_edge", 1, kEdgeFormer, &ES_solid_edgeClassId, 300, 0, 0, nullptr,
                           "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames, 1,
                           ClassAccess::Create<Orvo::ES_solid_edge>, ClassAccess::Size<Orvo::ES_solid_edge>, nullptr,
                           nullptr);

void MapTypes()
{
    static bool done = false;
    if (done)
        return;
    RM_set_type_class_mapping(PX_SOLID_TYPE, PX_SOLID_BODY, ES_solid_bodyClassId);
    RM_set_type_class_mapping(PX_SOLID_TYPE, PX_SOLID_FACE, ES_solid_faceClassId);
    RM_set_type_class_mapping(PX_SOLID_TYPE, PX_SOLID_EDGE, ES_solid_edgeClassId);
    done = true;
}

bool IsKind(tag_t tag, int classId)
{
    OM::Object* object = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return object && OM::IsSubClass(object->GetClassId(), classId);
}

}  // namespace

tag_t PX_create_solid_entity(tag_t part, int kernelEntity)
{
    MapTypes();
    TK_LOGICAL_t alive = 0;
    TK_ENTITY_is(kernelEntity, &alive);
    if (!alive)
        ERROR_raise(__FILE__, __LINE__, PX_ERROR_no_kernel_entity, "Kernel entity %d is not alive", kernelEntity);
    if (tag_t known = pxlook(kernelEntity); known && TAG_ask_pointer_of_tag(known))
        return known;
    TK_CLASS_t cls = TK_CLASS_null;
    TK_ENTITY_ask_class(kernelEntity, &cls);
    int classId = cls == TK_CLASS_body ? ES_solid_bodyClassId
                  : cls == TK_CLASS_face ? ES_solid_faceClassId
                  : cls == TK_CLASS_edge ? ES_solid_edgeClassId
                                         : 0;
    if (!classId)
        ERROR_raise(__FILE__, __LINE__, PX_ERROR_wrong_type, "Kernel entity %d of class %d is no body, face or edge",
                    kernelEntity, cls);
    tag_t tag = RM_init_entity(OM_create_object(classId), part);
    PX_set_ptag_of_zw_eid(tag, kernelEntity);
    return tag;
}

tag_t PX_create_body_entities(tag_t part, int body)
{
    tag_t host = PX_create_solid_entity(part, body);
    int n = 0;
    int* faces = nullptr;
    if (TK_BODY_ask_faces(body, &n, &faces) == TK_ERROR_no_errors) {
        for (int i = 0; i < n; ++i)
            PX_create_solid_entity(part, faces[i]);
        TK_MEMORY_free(faces);
    }
    int* edges = nullptr;
    if (TK_BODY_ask_edges(body, &n, &edges) == TK_ERROR_no_errors) {
        for (int i = 0; i < n; ++i)
            PX_create_solid_entity(part, edges[i]);
        TK_MEMORY_free(edges);
    }
    return host;
}

bool ES_solid_is_a_body(tag_t tag)
{
    return IsKind(tag, ES_solid_bodyClassId);
}

bool ES_solid_is_a_face(tag_t tag)
{
    return IsKind(tag, ES_solid_faceClassId);
}

bool ES_solid_is_a_edge(tag_t tag)
{
    return IsKind(tag, ES_solid_edgeClassId);
}
