// Journal identifiers of entities, the part's lookup by identifier, the part
// enumerations of automation collections and the update protection that
// automation calls ask for.
#include "docu/jautl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bedrock/memory.h"
#include "bedrock/ustring.h"
#include "docu_internal.h"

using namespace Orvo;

namespace {

// Names of the entity types in journal identifiers; other types read "ENTITY<n>".
struct TypeName {
    int type;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {2, "POINT"},    {3, "LINE"},     {5, "ARC"},         {6, "CONIC"},        {9, "SPLINE"},
    {45, "CSYS"},    {46, "PLANE"},   {55, "MATRIX"},     {196, "DATUM_AXIS"}, {197, "DATUM_PLANE"},
    {215, "SCALAR"}, {216, "OFFSET"}, {217, "DIRECTION"}, {219, "XFORM"},      {241, "AXIS"},
};

std::string TypeNameOf(int type) {
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return t.name;
    return "ENTITY" + std::to_string(type);
}

// The type a name stands for; -1 for none.
int TypeOfName(const std::string& name) {
    for (const TypeName& t : kTypeNames)
        if (name == t.name) return t.type;
    if (name.size() > 6 && name.compare(0, 6, "ENTITY") == 0) {
        char* end = nullptr;
        long type = std::strtol(name.c_str() + 6, &end, 10);
        if (*end == '\0' && type >= 0 && type < 100000 && std::to_string(type) == name.substr(6))
            return static_cast<int>(type);
    }
    return -1;
}

// The live entity of a group member, null for other objects.
RM_entity* MemberEntity(tag_t member) {
    OM::Object* object = TAG_ask_pointer_of_tag(member);
    if (!object || OM_is_stub(object) || !OM::IsSubClass(object->GetClassId(), RM_entity::ThisClassId)) return nullptr;
    return static_cast<RM_entity*>(object);
}

// The next live entity of the type (and subtype unless -1) after `current` in the
// part's group; 0 at the end.
tag_t NextOfType(OM_rog_t group, tag_t current, int type, int subtype) {
    for (tag_t member = OM_cycle_root_object_group(group, current); member != NULL_TAG;
         member = OM_cycle_root_object_group(group, member)) {
        const RM_entity* entity = MemberEntity(member);
        if (entity && entity->m_type == type && (subtype < 0 || entity->m_subtype == subtype)) return member;
    }
    return NULL_TAG;
}

int Enumerate(tag_t part, int type, int subtype, tag_t* tag) {
    OM::Object* partObject = TAG_ask_pointer_of_tag(part);
    if (!tag) return JAUTL_ERR_NOT_A_PART;
    if (!partObject || !OM::IsSubClass(partObject->GetClassId(), PART_part::ThisClassId)) {
        *tag = NULL_TAG;
        return JAUTL_ERR_NOT_A_PART;
    }
    const OM_rog_t group = OM_ask_root_object_group(partObject);
    const tag_t current = *tag;
    if (current != NULL_TAG) {
        // A current entity that has gone or left the part ends the walk.
        OM::Object* object = TAG_ask_pointer_of_tag(current);
        if (!object || OM_ask_root_object_group(object) != group) {
            *tag = NULL_TAG;
            return 0;
        }
    }
    *tag = NextOfType(group, current, type, subtype);
    return 0;
}

struct Protection {
    bool asked = false;
    std::string name;
};
Protection& UpdateProtection() {
    static Protection protection;
    return protection;
}

}  // namespace

namespace Orvo {

char* RM_entity::GetSid() const {
    const OM_rog_t group = OM_ask_root_object_group(this);
    if (group == 0) return nullptr;
    const tag_t self = ask_tag();
    int ordinal = 0;
    for (tag_t member = NextOfType(group, NULL_TAG, m_type, -1); member != NULL_TAG;
         member = NextOfType(group, member, m_type, -1)) {
        ++ordinal;
        if (member == self) break;
    }
    const std::string sid = TypeNameOf(m_type) + "(" + std::to_string(ordinal) + ")";
    return SM_string_copy(sid.c_str());
}

OM::MethodicObject* RM_entity::ask_sid_context() const {
    const tag_t part = PART_ask_part_of_object_p(this);
    return part != NULL_TAG ? static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(part)) : nullptr;
}

OM::MethodicObject* RM_entity::ask_sid_context_of_object(tag_t) const { return nullptr; }

bool RM_entity::is_displayable_in_part_nav(int) const { return false; }

OM::MethodicObject* PART_part::GetObjectOfSid(const UString& sid) {
    const OM_rog_t group = OM_ask_root_object_group(this);
    const std::string text = sid.utf8_str();
    // The identifiers the base gives are read back directly: the n-th entity of
    // the type. Any other identifier is one a family gives: every entity is asked.
    const std::size_t open = text.find('(');
    if (open != std::string::npos && text.size() > open + 2 && text.back() == ')') {
        const int type = TypeOfName(text.substr(0, open));
        const std::string digits = text.substr(open + 1, text.size() - open - 2);
        char* end = nullptr;
        const long ordinal = std::strtol(digits.c_str(), &end, 10);
        if (type >= 0 && *end == '\0' && ordinal > 0 && std::to_string(ordinal) == digits) {
            long seen = 0;
            for (tag_t member = NextOfType(group, NULL_TAG, type, -1); member != NULL_TAG;
                 member = NextOfType(group, member, type, -1)) {
                if (++seen == ordinal) {
                    // A family may name the entity otherwise; then another may be
                    // named so, and every entity is asked below.
                    RM_entity* entity = MemberEntity(member);
                    char* own = entity->GetSid();
                    const bool same = own && text == own;
                    SM_free(own);
                    if (same) return entity;
                    break;
                }
            }
        }
    }
    for (tag_t member = OM_cycle_root_object_group(group, NULL_TAG); member != NULL_TAG;
         member = OM_cycle_root_object_group(group, member)) {
        RM_entity* entity = MemberEntity(member);
        if (!entity) continue;
        char* own = entity->GetSid();
        const bool same = own && text == own;
        SM_free(own);
        if (same) return entity;
    }
    return nullptr;
}

namespace Docu {
void ClearUpdateProtection() { UpdateProtection() = Protection{}; }
}  // namespace Docu

}  // namespace Orvo

int JAUTL_PART__type_enumerate(tag_t part, int type, tag_t* tag, JAUTL_enum_state_s*) {
    return Enumerate(part, type, -1, tag);
}

int JAUTL_PART__subtype_enumerate(tag_t part, int type, int subtype, tag_t* tag, JAUTL_enum_state_s*) {
    return Enumerate(part, type, subtype < 0 ? 0 : subtype, tag);
}

void JAUTL_UPDATE__ensure_update_protected(const char* name) {
    Protection& p = UpdateProtection();
    if (p.asked) return;
    p.asked = true;
    p.name = name ? name : "";
}

const char* JAUTL_UPDATE__ask_update_protection() {
    const Protection& p = UpdateProtection();
    return p.asked ? p.name.c_str() : nullptr;
}

char* JAUTL_OBJECT_INFO_ask_load_state_label_of_tag(tag_t tag) {
    OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!object) return SM_string_copy("");
    if (OM_is_stub(object)) return SM_string_copy(" (Unloaded)");
    const tag_t part = PART_ask_part_of_object(tag);
    return SM_string_copy(part != NULL_TAG && PART_partially_loaded(part) ? " (Partially Loaded)" : "");
}
