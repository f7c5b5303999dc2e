// Plain entities of any entity type in a test: one small class per type, registered
// on first use and mapped from (type, any subtype); the count of a type's
// entities in a part; an entity's display data as one comparable value; an empty
// navigator folder; an entity's modified flag cleared, so a test can see whether a
// later call marks it again.
#pragma once

#include <string>
#include <tuple>

#include "bedrock/om.h"
#include "docu/docunav.h"
#include "docu/om_table.h"
#include "docu/rm.h"

namespace testsupport {

template <int Type>
class TypedEntity : public Orvo::RM_displayable_entity {
public:
    static int& ThisClassId;
    static int classId;

    // Registers the class once and maps the entity type to it.
    static int Register() {
        static const std::string name = "Test::Entity" + std::to_string(Type);
        static Orvo::OM::ClassRegistrant registrant(name.c_str(), 0, nullptr, &classId, static_cast<unsigned>(Type), 0,
                                                    0, nullptr, "Orvo::RM_displayable_entity", "Test::Entities", 0,
                                                    nullptr, 1, Orvo::Docu::ClassAccess::Create<TypedEntity>,
                                                    Orvo::Docu::ClassAccess::Size<TypedEntity>, nullptr, nullptr);
        static const bool mapped = (RM_set_ambiguous_subtype_mapping(Type, classId), true);
        (void)mapped;
        return classId;
    }

    // A new entity of the type in the part.
    static tag_t Create(tag_t part, int subtype = 0) {
        Orvo::OM::Object* object = OM_create_object(Register());
        return RM_init_entity_with_subtype(object, part, subtype);
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    TypedEntity(int id, void* omData) : Orvo::RM_displayable_entity(id, omData) {}
    ~TypedEntity() override = default;
};

// How many entities of the type the part holds.
inline int CountOfType(tag_t part, int type) {
    int n = 0;
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, type, &cycle);
    while (RM_next_entity_by_type(&cycle) != NULL_TAG) ++n;
    return n;
}

template <int Type>
int TypedEntity<Type>::classId = 0;
template <int Type>
int& TypedEntity<Type>::ThisClassId = TypedEntity<Type>::classId;

// An entity's display data (color, font, width, density), compared at once.
using DisplayData = std::tuple<int, int, int, int>;
inline DisplayData DisplayDataOf(tag_t entity) {
    RM_display_data_s d{-1, -1, -1, -1};
    RM_ask_display_data(entity, &d);
    return {d.color, d.font, d.width, d.density};
}

// A navigator folder for a test to read back: an entity of the part with no
// entries yet. Folders are kept by address, which a new object may share with a
// deleted one, so stale entries are cleared.
inline Orvo::OM::Object* EmptyNavigatorFolder(tag_t part) {
    Orvo::OM::Object* folder = TAG_ask_pointer_of_tag(TypedEntity<905>::Create(part));
    DOCUNAV_clear_folder(folder);
    return folder;
}

// Clears the entity's modified flag, its other status bits kept.
inline void ClearModified(Orvo::OM::Object* entity) {
    auto* rm = static_cast<Orvo::RM_entity*>(entity);
    OM_set_short(entity, Orvo::RM_entity::statusAttId, static_cast<short>(rm->AskStatus() & ~RM_STATUS_MODIFIED));
}

}  // namespace testsupport
