// User names of objects and the major version of object data. Each root object
// group keeps the names of its objects in one table object (class
// Orvo::OM::UserNames, made on the first name), so that names are saved and
// loaded with the group; the table refers to the named objects, so a name leaves
// with its object (the table's deletion hook) and follows its tag.
#include <algorithm>
#include <new>
#include <unordered_map>

#include "bedrock/error.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

int UserNamesClassId = 0;
AttributeId g_objectsAtt;
AttributeId g_namesAtt;

struct UserNames final : TaggedObject {
    VarArray objects;  // the named objects (references)
    VarArray names;    // their names, index by index

    UserNames(int c, void* d) : TaggedObject(c, d) {}

    int IndexOf(tag_t tag) const {
        const auto* t = static_cast<const tag_t*>(objects.data);
        const tag_t* p = std::find(t, t + objects.length, tag);
        return p == t + objects.length ? -1 : static_cast<int>(p - t);
    }
    void RemoveAt(int index) {
        int n = static_cast<int>(objects.length);
        for (int i = index; i + 1 < n; ++i) {
            OM_set_tag_elem(this, g_objectsAtt, i, OM_ask_tag_elem(this, g_objectsAtt, i + 1));
            OM_set_string_elem(this, g_namesAtt, i, OM_ask_string_elem(this, g_namesAtt, i + 1));
        }
        OM_set_array_length(this, g_objectsAtt, n - 1);
        OM_set_array_length(this, g_namesAtt, n - 1);
    }
    // A named object is deleted: its name goes with it.
    void on_reference_deleted(MethodicObject* referrer, const AttributeId& attribute, MethodicObject* deleted,
                              OM_deleted_ref_action_t* action) override {
        TaggedObject::on_reference_deleted(referrer, attribute, deleted, action);
        if (referrer != this) return;
        int i = IndexOf(OM_ask_object_tag(deleted));
        if (i >= 0) RemoveAt(i);
        *action = OM_deleted_ref_handled;
    }

    static Object* Create(void* m, int c, void* d) { return m ? new (m) UserNames(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(UserNames); }
};

// The table that names the object, found through the object's referrers.
UserNames* TableNaming(const Object* object) {
    Registry& r = R();
    const RefList* list = r.referrers.Find(OA::Tag(const_cast<Object*>(object)));
    if (!list) return nullptr;
    for (const RefEntry& e : *list) {
        if (e.from->GetClassId() == UserNamesClassId) return static_cast<UserNames*>(e.from);
    }
    return nullptr;
}

// The group's table, made when `create` and there is none.
UserNames* TableOfGroup(std::uint32_t group, bool create) {
    static std::unordered_map<std::uint32_t, tag_t> known;  // checked on use: undo and deletion may end a table
    auto it = known.find(group);
    if (it != known.end()) {
        Object* o = TAG_ask_pointer_of_tag(it->second);
        if (o && o->GetClassId() == UserNamesClassId && OA::Group(o) == group) return static_cast<UserNames*>(o);
        known.erase(it);
    }
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t; t = OM_cycle_root_object_group(group, t)) {
        Object* o = TAG_ask_pointer_of_tag(t);
        if (o->GetClassId() == UserNamesClassId) {
            known[group] = t;
            return static_cast<UserNames*>(o);
        }
    }
    if (!create) return nullptr;
    auto* table = static_cast<UserNames*>(OM_create_object(UserNamesClassId));
    OM_add_to_root_object_group(group, table);
    known[group] = OA::Tag(table);
    return table;
}

}  // namespace

namespace Orvo::OM {

void RegisterUserNamesClass() {
    static ClassAttributeStruct table[] = {
        AttributeRow(&UserNamesClassId, &g_objectsAtt, "objects", 401, OM_FIELD_OFFSET(UserNames, objects), kTypeTag,
                     kVariableLength, kAttVariableArray | kAttReference),
        AttributeRow(&UserNamesClassId, &g_namesAtt, "names", 402, OM_FIELD_OFFSET(UserNames, names), kTypeString,
                     kVariableLength, kAttVariableArray),
    };
    static ClassRegistrant registrant("Orvo::OM::UserNames", 0, nullptr, &UserNamesClassId, 0, 0, 2, table,
                                      "Orvo::OM::TaggedObject", "Orvo::OM", 0, nullptr, 1, UserNames::Create,
                                      UserNames::Size, nullptr, nullptr);
}

std::string UserObjectName::Get(const Object* object) {
    if (!object) return {};
    UserNames* table = TableNaming(object);
    if (!table) return {};
    int i = table->IndexOf(OA::Tag(const_cast<Object*>(object)));
    const char* name = i < 0 ? nullptr : OM_ask_string_elem(table, g_namesAtt, i);
    return name ? name : "";
}

void UserObjectName::Set(Object* object, const char* name) {
    if (!object) Raise(kBadObjectError, "A user name is given to an object, not to null");
    if (OA::Flags(object) & kOmFlagDeleted) ThrowDeletedObject(object);
    bool remove = !name || !*name;
    tag_t tag = OA::Tag(object);
    UserNames* table = TableNaming(object);
    if (!table) {
        if (remove) return;
        std::uint32_t group = OA::Group(OM_ask_top_object(object));
        if (!group)
            Raise(kGroupError, "%s lies in no root object group and cannot be named", OM_ask_debug_object_name(object));
        table = TableOfGroup(group, true);
    }
    int i = table->IndexOf(tag);
    if (remove) {
        if (i >= 0) table->RemoveAt(i);
        return;
    }
    if (i < 0) {
        i = OM_ask_array_length(table, g_objectsAtt);
        OM_set_array_length(table, g_objectsAtt, i + 1);
        OM_set_array_length(table, g_namesAtt, i + 1);
        OM_set_tag_elem(table, g_objectsAtt, i, tag);
    }
    OM_set_string_elem(table, g_namesAtt, i, name);
}

std::string GetUserObjectName(const Object* object) { return UserObjectName::Get(object); }

}  // namespace Orvo::OM

unsigned OM_ask_major_version(const Object* object) {
    if (!object) Raise(kBadObjectError, "The major version of a null object");
    if (OA::Flags(const_cast<Object*>(object)) & kOmFlagDeleted) ThrowDeletedObject(object);
    return OM_is_stub(object) ? 0u : OM_MAJOR_VERSION;
}

unsigned OM_ask_root_object_version(tag_t root) {
    Object* o = TAG_ask_pointer_of_tag(root);
    if (!o) ThrowDeletedTagError(root, "Orvo::OM::Object");
    return OM_ask_major_version(o);
}
