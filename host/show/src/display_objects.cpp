// Display objects kept as records.
#include "show/display_objects.h"

#include <map>
#include <vector>

namespace {

// Keeps display objects as records in a map under integer ids, arranged as a tree of groups with
// polylines or further groups below them. Creating checks the kind, vertices and parent, deleting
// takes the whole subtree, and the ask functions read the records back. Polylines hold the
// caller's vertex pointer and no copy, so the vertices must outlive the object.
struct Object {
    DISP_OBJ_record_s record;
    const DISP_OBJ_vertices_s* vertices;
};

// The handle colour of this host's display.
constexpr int kHandleColor = 36;

std::map<int, Object>& Objects() {
    static std::map<int, Object> objects;
    return objects;
}
// Ids start at 1 because 0 means a refused creation or, as a parent, no parent. They are not
// reused after deletion.
int g_nextObject = 1;
int g_nextOwner = 1;
int g_madeCurrent = 0;
int g_animationsDeleted = 0;

}  // namespace

int DISP_OBJ_allocate_owner() { return g_nextOwner++; }

int DISP_OBJ_ask_handle_color() { return kHandleColor; }

int DISP_OBJ_create_object(tag_t part, int kind, int owner, int value, int color, unsigned flags,
                           const DISP_OBJ_vertices_s* vertices, int parent) {
    if (kind != DISP_OBJ_KIND_GROUP && kind != DISP_OBJ_KIND_POLYLINE) return 0;
    if (kind == DISP_OBJ_KIND_POLYLINE && (!vertices || vertices->count < 2 || !vertices->points)) return 0;
    if (parent != 0) {
        const auto found = Objects().find(parent);
        // Only an existing group can be a parent. As it must exist before its child, the tree
        // cannot contain a loop, and the recursive delete comes to an end.
        if (found == Objects().end() || found->second.record.kind != DISP_OBJ_KIND_GROUP) return 0;
    }
    const int id = g_nextObject++;
    Objects()[id] = {{part, kind, owner, value, color, flags, parent},
                     kind == DISP_OBJ_KIND_POLYLINE ? vertices : nullptr};
    return id;
}

void DISP_OBJ_delete_object(int object) {
    if (!Objects().count(object)) return;
    // Children are collected first, since deleting them inside the loop would erase map entries
    // while it is being walked.
    std::vector<int> children;
    for (const auto& [id, o] : Objects())
        if (o.record.parent == object) children.push_back(id);
    for (int child : children) DISP_OBJ_delete_object(child);
    Objects().erase(object);
}

int DISP_OBJ_ask_object_attr(int object, unsigned mask, const DISP_OBJ_vertices_s** vertices) {
    const auto found = Objects().find(object);
    // The mask must be exactly the vertices bit; combined masks give 1. A group succeeds with a
    // null pointer, as it stores no vertices.
    if (found == Objects().end() || mask != DISP_OBJ_ATTR_VERTICES || !vertices) return 1;
    *vertices = found->second.vertices;
    return 0;
}

void DISP_OBJ_make_display_current() { ++g_madeCurrent; }

bool DISP_OBJ_ask_object(int object, DISP_OBJ_record_s* record) {
    const auto found = Objects().find(object);
    if (found == Objects().end()) return false;
    // A null `record` turns the call into a plain test for existence.
    if (record) *record = found->second.record;
    return true;
}

int DISP_OBJ_ask_object_count() { return static_cast<int>(Objects().size()); }

int DISP_OBJ_ask_display_made_current_count() { return g_madeCurrent; }

void ANIM_OBJ_delete(int animation) {
    if (animation != 0) ++g_animationsDeleted;
}

int ANIM_OBJ_ask_deleted_count() { return g_animationsDeleted; }
