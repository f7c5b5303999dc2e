// The topology factory's handler tables, their registration and lookup.
#include "core/geometry_factory.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/rm.h"
#include "instances/occ.h"

namespace Orvo::Geometry {

namespace {

constexpr int kHandlersPerKind = 3;

template <class Handler>
struct Entry {
    int type;
    int subtype;
    Handler handler;
};

template <class Handler>
struct Table {
    Entry<Handler> entries[kHandlersPerKind];
    int count;
};

// Zero-initialised at load: no entry counts until the first registration
// resets all nine entries.
Table<Factory::EdgeHandler> g_edges;
Table<Factory::FaceHandler> g_faces;
Table<Factory::BodyHandler> g_bodies;
bool g_resetPending = true;

template <class Handler>
void ResetTable(Table<Handler>& table) {
    for (Entry<Handler>& entry : table.entries) entry = Entry<Handler>{-1, -1, nullptr};
}

void ResetOnce() {
    if (!g_resetPending) return;
    ResetTable(g_edges);
    ResetTable(g_faces);
    ResetTable(g_bodies);
    g_resetPending = false;
}

template <class Handler>
void Register(Table<Handler>& table, int type, int subtype, Handler handler, int line, const char* message) {
    ResetOnce();
    if (table.count >= kHandlersPerKind) ERROR_assertion_failed("Geometry_Factory", line, "%s", message);
    table.entries[table.count++] = Entry<Handler>{type, subtype, handler};
}

template <class Handler>
Handler Lookup(const Table<Handler>& table, int type, int subtype) {
    for (int i = 0; i < table.count; ++i)
        if (table.entries[i].type == type && table.entries[i].subtype == subtype) return table.entries[i].handler;
    return nullptr;
}

// The entity type and subtype under which a tag's handlers are looked up; false
// when the tag is not loaded or is neither an occurrence nor a record-manager
// object. An entity occurrence is looked up as its prototype; a part occurrence
// and a part object that is no entity have no type.
bool TypeOfTag(tag_t tag, int* type, int* subtype) {
    if (!TAG_ask_tag_loaded(tag)) {
        if (MACH__checking_level > 0) ERROR_assertion_failed("Geometry_Factory", 107, "%s", "isLoaded");
        return false;
    }
    const bool occurrence = OCC_is_occurrence(tag);
    if (!occurrence && !RM_is_object(tag)) return false;
    const tag_t entity = OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag;
    if (!RM_is_entity(entity)) return false;
    RM_ask_entity_type_and_subtype(entity, type, subtype);
    return true;
}

template <class Handler>
Handler HandlerOf(const Table<Handler>& table, tag_t tag) {
    int type = 0;
    int subtype = 0;
    return TypeOfTag(tag, &type, &subtype) ? Lookup(table, type, subtype) : nullptr;
}

// The handler's object in a shared pointer; an empty one without a handler.
template <class Object, class Handler>
Memory::SharedPtr<Object> Make(Handler handler, tag_t tag, MTX4_s* const transform, Factory::QueryMode mode) {
    return Memory::SharedPtr<Object>(handler ? handler(tag, transform, mode) : nullptr);
}

}  // namespace

void Factory::RegisterEdgeFactoryHandler(int type, int subtype, EdgeHandler handler) {
    Register(g_edges, type, subtype, handler, 185, "The maximum number of edge factory handlers has been exceeded.");
}

void Factory::RegisterFaceFactoryHandler(int type, int subtype, FaceHandler handler) {
    Register(g_faces, type, subtype, handler, 204, "The maximum number of face factory handlers has been exceeded.");
}

void Factory::RegisterBodyFactoryHandler(int type, int subtype, BodyHandler handler) {
    Register(g_bodies, type, subtype, handler, 223, "The maximum number of body factory handlers has been exceeded.");
}

bool Factory::IsEdge(tag_t tag) { return HandlerOf(g_edges, tag) != nullptr; }
bool Factory::IsFace(tag_t tag) { return HandlerOf(g_faces, tag) != nullptr; }
bool Factory::IsBody(tag_t tag) { return HandlerOf(g_bodies, tag) != nullptr; }
bool Factory::IsTopology(tag_t tag) { return IsBody(tag) || IsFace(tag) || IsEdge(tag); }

bool Factory::IsEdge(int type, int subtype) { return Lookup(g_edges, type, subtype) != nullptr; }
bool Factory::IsFace(int type, int subtype) { return Lookup(g_faces, type, subtype) != nullptr; }
bool Factory::IsBody(int type, int subtype) { return Lookup(g_bodies, type, subtype) != nullptr; }
bool Factory::IsEdgeOrFace(int type, int subtype) { return IsEdge(type, subtype) || IsFace(type, subtype); }
bool Factory::IsTopology(int type, int subtype) {
    return IsBody(type, subtype) || IsEdge(type, subtype) || IsFace(type, subtype);
}

Memory::SharedPtr<IEdge> Factory::GetEdge(tag_t tag) { return GetEdge(tag, nullptr, kDefaultQueryMode); }
Memory::SharedPtr<IFace> Factory::GetFace(tag_t tag) { return GetFace(tag, nullptr, kDefaultQueryMode); }

Memory::SharedPtr<IEdge> Factory::GetEdge(tag_t tag, MTX4_s* const transform, QueryMode mode) {
    return Make<IEdge>(HandlerOf(g_edges, tag), tag, transform, mode);
}

Memory::SharedPtr<IFace> Factory::GetFace(tag_t tag, MTX4_s* const transform, QueryMode mode) {
    return Make<IFace>(HandlerOf(g_faces, tag), tag, transform, mode);
}

Memory::SharedPtr<IBody> Factory::GetBody(tag_t tag, MTX4_s* const transform, QueryMode mode) {
    return Make<IBody>(HandlerOf(g_bodies, tag), tag, transform, mode);
}

Memory::SharedPtr<ITopology> Factory::GetTopology(tag_t tag, MTX4_s* const transform, QueryMode mode) {
    // Each conversion keeps the object's count record: the object is deleted as
    // the kind its handler made.
    if (IsBody(tag)) return GetBody(tag, transform, mode);
    if (IsFace(tag)) return GetFace(tag, transform, mode);
    if (IsEdge(tag)) return GetEdge(tag, transform, mode);
    return Memory::SharedPtr<ITopology>();
}

}  // namespace Orvo::Geometry
