// Solid entities: registration of the entity classes of kernel bodies, faces and
// edges and of the part's body store, their making and linking, the kind tests,
// and the kernel bodies kept through a part's save and load.
#include "docutools/solid.h"

#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

#include "bedrock/callback.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "tvkernel/tvkernel.h"

using Orvo::Docu::ClassAccess;
namespace OM = Orvo::OM;

// Ties host entities to kernel bodies, faces and edges, and carries those links through a part
// file. PX_create_solid_entity makes and links an entity. On save, StoreKernelBodies numbers the
// bodies in use, records number and position in the entities and packs the written bodies into the
// part's store object. On load, verify_load reads the bodies back and parks them in g_readBodies,
// and cascade_post_load links the entities again by the recorded places. Saving and loading have
// to agree on the numbering from 1 and on the kernel's order of faces and edges.
int ES_solid_entityClassId = 0;
int ES_solid_bodyClassId = 0;
int ES_solid_faceClassId = 0;
int ES_solid_edgeClassId = 0;
int ES_solid_storeClassId = 0;

namespace Orvo {
// References bound to the globals above, whose addresses the registrants receive, so both names
// read the same class id.
int& ES_solid_entity::ThisClassId = ES_solid_entityClassId;
int& ES_solid_body::ThisClassId = ES_solid_bodyClassId;
int& ES_solid_face::ThisClassId = ES_solid_faceClassId;
int& ES_solid_edge::ThisClassId = ES_solid_edgeClassId;
int& ES_solid_store::ThisClassId = ES_solid_storeClassId;
OM::AttributeId ES_solid_entity::storedBodyAttId;
OM::AttributeId ES_solid_entity::storedPositionAttId;
OM::AttributeId ES_solid_store::formsAttId;
OM::AttributeId ES_solid_store::sizesAttId;
}  // namespace Orvo

namespace {

using Orvo::ES_solid_entity;
using Orvo::ES_solid_store;
using Orvo::Docu::AttributeEntry;

constexpr const char* kSchema = "Orvo::ES_SOLID";
const char* const kSchemaNames[] = {"ES_SOLID", "Orvo::ES_SOLID"};
// Version 2: the stored link of the solid entities and the body store.
constexpr unsigned kSchemaVersion = 2;
const char* const kBodyFormer[] = {"ES_solid_body"};
const char* const kFaceFormer[] = {"ES_solid_face"};
const char* const kEdgeFormer[] = {"ES_solid_edge"};

OM::ClassAttributeStruct g_entityAtts[] = {
    AttributeEntry(&ES_solid_entityClassId, &ES_solid_entity::storedBodyAttId, "stored_body", 51,
                   OM_FIELD_OFFSET(ES_solid_entity, m_storedBody), OM::kTypeInt),
    AttributeEntry(&ES_solid_entityClassId, &ES_solid_entity::storedPositionAttId, "stored_position", 52,
                   OM_FIELD_OFFSET(ES_solid_entity, m_storedPosition), OM::kTypeInt),
};
// The array forms holds the written bodies end to end and sizes the byte count of each, in the
// same order; neither can be read back without the other.
OM::ClassAttributeStruct g_storeAtts[] = {
    AttributeEntry(&ES_solid_storeClassId, &ES_solid_store::formsAttId, "forms", 401,
                   OM_FIELD_OFFSET(ES_solid_store, m_forms), OM::kTypeChar, OM::kAttVariableArray, OM::kVariableLength),
    AttributeEntry(&ES_solid_storeClassId, &ES_solid_store::sizesAttId, "sizes", 402,
                   OM_FIELD_OFFSET(ES_solid_store, m_sizes), OM::kTypeInt, OM::kAttVariableArray, OM::kVariableLength),
};

// Abstract, so no create and size functions are given; body, face and edge name this class as
// their parent. The registrants follow the attribute and name tables because statics of one file
// are initialized in order of definition.
OM::ClassRegistrant g_entity("Orvo::ES_solid_entity", 0, nullptr, &ES_solid_entityClassId, 50, OM::kClassAbstract, 2,
                             g_entityAtts, "Orvo::RM_displayable_entity", kSchema, 2, kSchemaNames, kSchemaVersion,
                             nullptr, nullptr, nullptr, nullptr);
OM::ClassRegistrant g_body("Orvo::ES_solid_body", 1, kBodyFormer, &ES_solid_bodyClassId, 100, 0, 0, nullptr,
                           "Orvo::ES_solid_entity", kSchema, 2, kSchemaNames, kSchemaVersion,
                           ClassAccess::Create<Orvo::ES_solid_body>, ClassAccess::Size<Orvo::ES_solid_body>, nullptr,
                           nullptr);
OM::ClassRegistrant g_face("Orvo::ES_solid_face", 1, kFaceFormer, &ES_solid_faceClassId, 200, 0, 0, nullptr,
                           "Orvo::ES_solid_entity", kSchema, 2, kSchemaNames, kSchemaVersion,
                           ClassAccess::Create<Orvo::ES_solid_face>, ClassAccess::Size<Orvo::ES_solid_face>, nullptr,
                           nullptr);
OM::ClassRegistrant g_edge("Orvo::ES_solid_edge", 1, kEdgeFormer, &ES_solid_edgeClassId, 300, 0, 0, nullptr,
                           "Orvo::ES_solid_entity", kSchema, 2, kSchemaNames, kSchemaVersion,
                           ClassAccess::Create<Orvo::ES_solid_edge>, ClassAccess::Size<Orvo::ES_solid_edge>, nullptr,
                           nullptr);
OM::ClassRegistrant g_store("Orvo::ES_solid_store", 0, nullptr, &ES_solid_storeClassId, 400, 0, 2, g_storeAtts,
                            "Orvo::OM::TaggedObject", kSchema, 2, kSchemaNames, kSchemaVersion,
                            ClassAccess::Create<ES_solid_store>, ClassAccess::Size<ES_solid_store>, nullptr, nullptr);

// Called from PX_create_solid_entity and not during static initialization: the class ids start at
// 0 and have to be filled in through the registrants before they are read here. The flag lets
// repeated calls return at once.
void MapTypes() {
    static bool done = false;
    if (done) return;
    RM_set_type_class_mapping(PX_SOLID_TYPE, PX_SOLID_BODY, ES_solid_bodyClassId);
    RM_set_type_class_mapping(PX_SOLID_TYPE, PX_SOLID_FACE, ES_solid_faceClassId);
    RM_set_type_class_mapping(PX_SOLID_TYPE, PX_SOLID_EDGE, ES_solid_edgeClassId);
    done = true;
}

bool IsKind(tag_t tag, int classId) {
    OM::Object* object = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    return object && OM::IsSubClass(object->GetClassId(), classId);
}

// Lists a body's faces or edges, depending on the query passed in. The tags are copied so that the
// kernel's array can be freed here, and their order is kept because a stored position is an index
// into this list. A kernel error gives an empty list.
std::vector<int> KernelList(TK_ERROR_t (*ask)(TK_ENTITY_t, int*, TK_ENTITY_t**), int body) {
    int n = 0;
    int* tags = nullptr;
    if (ask(body, &n, &tags) != TK_ERROR_no_errors) return {};
    std::vector<int> list(tags, tags + n);
    TK_MEMORY_free(tags);
    return list;
}

// The kernel class a solid entity of this class is linked to.
TK_CLASS_t KernelClassOf(int classId) {
    return OM::IsSubClass(classId, ES_solid_bodyClassId)   ? TK_CLASS_body
           : OM::IsSubClass(classId, ES_solid_faceClassId) ? TK_CLASS_face
           : OM::IsSubClass(classId, ES_solid_edgeClassId) ? TK_CLASS_edge
                                                           : TK_CLASS_null;
}

// The kernel bodies a save keeps, numbered from 1 in the order met, and the
// position of each face and edge of them among its body's faces or edges.
class BodiesToStore {
public:
    // Where the entity's kernel entity lies: the number of its body (0 when the
    // entity has no live kernel entity of its kind) and its position there.
    void Place(const ES_solid_entity* entity, int* number, int* position) {
        *number = *position = 0;
        const int kernel = PX_ask_ptag_of_zw_eid(OM_ask_object_tag(entity));
        TK_CLASS_t cls = TK_CLASS_null;
        // An entity whose kernel entity is gone or of another kind keeps the 0, 0 set above, which
        // the load takes as no link.
        if (kernel == 0 || TK_ENTITY_ask_class(kernel, &cls) != TK_ERROR_no_errors ||
            cls != KernelClassOf(entity->GetClassId()))
            return;
        int body = 0;
        txerr(TK_TOPOL_ask_body(kernel, &body));
        *number = Number(body);
        // Number has to run first: it fills m_positions for the whole body, and at throws for a
        // tag that is not there. A body entity has no position and keeps 0.
        if (cls != TK_CLASS_body) *position = m_positions.at(kernel);
    }
    const std::vector<int>& Bodies() const { return m_bodies; }

private:
    // Numbers a body on first sight and returns the same number afterwards. The push comes before
    // the size is taken, so the first body gets 1 and 0 stays free to mean no body.
    int Number(int body) {
        if (auto it = m_numbers.find(body); it != m_numbers.end()) return it->second;
        m_bodies.push_back(body);
        const std::vector<int> faces = KernelList(TK_BODY_ask_faces, body), edges = KernelList(TK_BODY_ask_edges, body);
        // Faces and edges share one map but count separately from 0; the lookup is by kernel tag,
        // and on load the entity's class tells which list the position means.
        for (std::size_t i = 0; i < faces.size(); ++i) m_positions[faces[i]] = static_cast<int>(i);
        for (std::size_t i = 0; i < edges.size(); ++i) m_positions[edges[i]] = static_cast<int>(i);
        return m_numbers[body] = static_cast<int>(m_bodies.size());
    }

    std::vector<int> m_bodies;
    std::unordered_map<int, int> m_numbers;
    std::unordered_map<int, int> m_positions;
};

// Before a part is written: its solid entities record where their kernel
// entities lie, and the store takes the stored forms of those bodies. A body
// the kernel cannot write stops the save.
void StoreKernelBodies(void* callData, void*) {
    const tag_t part = *static_cast<const tag_t*>(callData);
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    ES_solid_store* store = nullptr;
    std::vector<ES_solid_entity*> entities;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* object = TAG_ask_pointer_of_tag(t);
        if (OM::IsSubClass(object->GetClassId(), ES_solid_storeClassId))
            store = static_cast<ES_solid_store*>(object);
        else if (OM::IsSubClass(object->GetClassId(), ES_solid_entityClassId))
            entities.push_back(static_cast<ES_solid_entity*>(object));
    }
    BodiesToStore bodies;
    for (ES_solid_entity* entity : entities) {
        int number = 0, position = 0;
        bodies.Place(entity, &number, &position);
        // An entity that lost its kernel entity since the last save gets 0 here, so its old place
        // is not used on load.
        if (entity->m_storedBody != number) OM_set_int(entity, ES_solid_entity::storedBodyAttId, number);
        if (entity->m_storedPosition != position) OM_set_int(entity, ES_solid_entity::storedPositionAttId, position);
    }
    // A store that exists is rewritten even with no bodies left, because its old forms would
    // otherwise be read back on the next load.
    if (!store && bodies.Bodies().empty()) return;
    std::string forms;
    std::vector<int> sizes;
    // Two bodies of 1200 and 800 bytes give forms of 2000 bytes and sizes 1200, 800; body number k
    // is entry k - 1.
    for (int body : bodies.Bodies()) {
        int n = 0;
        char* bytes = nullptr;
        txerr(TK_BODY_write_to_memory(body, &n, &bytes));
        forms.append(bytes, static_cast<std::size_t>(n));
        TK_MEMORY_free(bytes);
        sizes.push_back(n);
    }
    // Array lengths are int, so the total is checked before the cast below could cut it.
    if (forms.size() > static_cast<std::size_t>(INT_MAX))
        ERROR_raise(__FILE__, __LINE__, PX_ERROR_bad_value, "The kernel bodies of part %u are too large to store",
                    part);
    if (!store) {
        store = static_cast<ES_solid_store*>(OM_create_object(ES_solid_storeClassId));
        OM_add_to_root_object_group(group, store);
    }
    const int n = static_cast<int>(forms.size()), count = static_cast<int>(sizes.size());
    OM_set_array_length(store, ES_solid_store::formsAttId, n);
    OM_set_chars(store, ES_solid_store::formsAttId, 0, n, forms.data());
    OM_set_array_length(store, ES_solid_store::sizesAttId, count);
    OM_set_ints(store, ES_solid_store::sizesAttId, 0, count, sizes.data());
}

// Registered when the library loads: every part saved in the session keeps its bodies.
const struct SaveHook {
    SaveHook() { CALLBACK_add_to_list(&PART_save_reason, StoreKernelBodies, nullptr); }
} g_saveHook;

}  // namespace

// Returns the linked entity if the kernel entity already has a live one, so repeated calls make no
// second entity. A dead kernel entity, or one that is no body, face or edge, raises an error.
tag_t PX_create_solid_entity(tag_t part, int kernelEntity) {
    MapTypes();
    TK_LOGICAL_t alive = 0;
    TK_ENTITY_is(kernelEntity, &alive);
    if (!alive)
        ERROR_raise(__FILE__, __LINE__, PX_ERROR_no_kernel_entity, "Kernel entity %d is not alive", kernelEntity);
    if (tag_t known = pxlook(kernelEntity); known && TAG_ask_pointer_of_tag(known)) return known;
    TK_CLASS_t cls = TK_CLASS_null;
    TK_ENTITY_ask_class(kernelEntity, &cls);
    int classId = cls == TK_CLASS_body   ? ES_solid_bodyClassId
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

// Returns the body's entity; the faces and edges get theirs as well. Entities that exist are kept,
// so a repeated call adds just those for new faces and edges.
tag_t PX_create_body_entities(tag_t part, int body) {
    tag_t host = PX_create_solid_entity(part, body);
    int n = 0;
    int* faces = nullptr;
    if (TK_BODY_ask_faces(body, &n, &faces) == TK_ERROR_no_errors) {
        for (int i = 0; i < n; ++i) PX_create_solid_entity(part, faces[i]);
        TK_MEMORY_free(faces);
    }
    int* edges = nullptr;
    if (TK_BODY_ask_edges(body, &n, &edges) == TK_ERROR_no_errors) {
        for (int i = 0; i < n; ++i) PX_create_solid_entity(part, edges[i]);
        TK_MEMORY_free(edges);
    }
    return host;
}

bool ES_solid_is_a_body(tag_t tag) { return IsKind(tag, ES_solid_bodyClassId); }

bool ES_solid_is_a_face(tag_t tag) { return IsKind(tag, ES_solid_faceClassId); }

bool ES_solid_is_a_edge(tag_t tag) { return IsKind(tag, ES_solid_edgeClassId); }

namespace {

// The bodies a store's check read, until the load links them (or the store of a
// load that failed is destroyed).
std::unordered_map<const ES_solid_store*, std::vector<int>> g_readBodies;

// Skips slots still 0, which verify_load leaves for the bodies it has not read when one fails.
void DeleteBodies(std::vector<int>& bodies) {
    for (int& body : bodies)
        if (body) TK_ENTITY_delete(1, &body);
    bodies.clear();
}

}  // namespace

// Bodies still parked here were not handed on for linking, so they are deleted with the store. The
// entry must go too, since the map is keyed by address and a later store could get the same one.
Orvo::ES_solid_store::~ES_solid_store() {
    if (auto it = g_readBodies.find(this); it != g_readBodies.end()) {
        DeleteBodies(it->second);
        g_readBodies.erase(it);
    }
}

// Before the part joins the session: every stored body is read back as a kernel
// body, which checks its stored form and the shape made of it. A store whose sizes
// do not add up to its forms, or a body the kernel refuses, refuses the part file
// as corrupt, and no body read stays.
void Orvo::ES_solid_store::verify_load() {
    const int count = OM_ask_array_length(this, sizesAttId);
    const int total = OM_ask_array_length(this, formsAttId);
    std::vector<int> sizes(static_cast<std::size_t>(count));
    OM_ask_ints(this, sizesAttId, 0, count, sizes.data());
    // Summed in long long, as int sizes taken from a file could overflow an int.
    long long sum = 0;
    for (int size : sizes) {
        // Checked one by one because the sum alone would let sizes such as 1500 and -500 pass for
        // a store of 1000 bytes, and the reads below would run outside forms.
        if (size <= 0)
            ERROR_raise(__FILE__, __LINE__, OM::kFileCorruptError, "Part file is corrupt: a stored body of %d bytes",
                        size);
        sum += size;
    }
    if (sum != total)
        ERROR_raise(__FILE__, __LINE__, OM::kFileCorruptError,
                    "Part file is corrupt: stored bodies of %lld bytes in a store of %d", sum, total);
    std::vector<char> forms(static_cast<std::size_t>(total));
    OM_ask_chars(this, formsAttId, 0, total, forms.data());
    std::vector<int>& bodies = g_readBodies[this];
    DeleteBodies(bodies);
    bodies.assign(sizes.size(), 0);
    // The offset advances by the size just read: with sizes 1200 and 800 the second body starts at
    // byte 1200.
    for (std::size_t i = 0, offset = 0; i < sizes.size(); offset += static_cast<std::size_t>(sizes[i]), ++i) {
        if (TK_BODY_read_from_memory(sizes[i], forms.data() + offset, &bodies[i]) != TK_ERROR_no_errors) {
            // Erasing the entry destroys the vector that bodies refers to, so the kernel bodies
            // are deleted first and the message uses just i and count.
            DeleteBodies(bodies);
            g_readBodies.erase(this);
            ERROR_raise(__FILE__, __LINE__, OM::kFileCorruptError,
                        "Part file is corrupt: stored kernel body %zu of %d cannot be read", i + 1, count);
        }
    }
}

// After the part is loaded: every solid entity that recorded a place on one of
// the bodies its check read is linked to the face or edge there.
void Orvo::ES_solid_store::cascade_post_load() {
    std::vector<int> bodies;
    if (auto it = g_readBodies.find(this); it != g_readBodies.end()) {
        // Taking the entry out of the map keeps the bodies alive beyond the store: its destructor
        // no longer finds them.
        bodies = std::move(it->second);
        g_readBodies.erase(it);
    }
    const int count = static_cast<int>(bodies.size());
    std::vector<std::vector<int>> faces(bodies.size()), edges(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        faces[i] = KernelList(TK_BODY_ask_faces, bodies[i]);
        edges[i] = KernelList(TK_BODY_ask_edges, bodies[i]);
    }
    const OM_rog_t group = OM_ask_root_object_group(this);
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* object = TAG_ask_pointer_of_tag(t);
        if (!OM::IsSubClass(object->GetClassId(), ES_solid_entityClassId)) continue;
        const auto* entity = static_cast<const ES_solid_entity*>(object);
        const int number = entity->m_storedBody, position = entity->m_storedPosition;
        // Number 0 means no kernel entity at save time, and a number above the count has no body
        // here; such entities stay unlinked.
        if (number < 1 || number > count) continue;
        const std::size_t b = static_cast<std::size_t>(number - 1);
        const TK_CLASS_t cls = KernelClassOf(object->GetClassId());
        // The link relies on the kernel listing the faces and edges of a body read back in the
        // order they had at the save. A position past the end of the list leaves the entity
        // unlinked.
        const std::vector<int>* list = cls == TK_CLASS_face ? &faces[b] : cls == TK_CLASS_edge ? &edges[b] : nullptr;
        if (cls == TK_CLASS_body)
            PX_set_ptag_of_zw_eid(t, bodies[b]);
        else if (list && position >= 0 && static_cast<std::size_t>(position) < list->size())
            PX_set_ptag_of_zw_eid(t, (*list)[static_cast<std::size_t>(position)]);
    }
}
