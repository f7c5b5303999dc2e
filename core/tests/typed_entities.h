// Fixtures of the core tests: plain entities of any entity type (one small class per type,
// registered on first use and mapped from the type) and a small assembly.
#pragma once

#include <string>

#include "bedrock/om.h"
#include "docu/om_table.h"
#include "docu/rm.h"

namespace coretest {

template <int Type>
class TypedEntity : public Orvo::RM_displayable_entity {
public:
    static int& ThisClassId;
    static int classId;

    // Registers the class once and maps the entity type to it.
    static int Register() {
        static const std::string name = "CoreTest::Entity" + std::to_string(Type);
        static Orvo::OM::ClassRegistrant registrant(
            name.c_str(), 0, nullptr, &classId, static_cast<unsigned>(Type), 0, 0, nullptr,
            "Orvo::RM_displayable_entity", "CoreTest::Entities", 0, nullptr, 1,
            Orvo::Docu::ClassAccess::Create<TypedEntity>, Orvo::Docu::ClassAccess::Size<TypedEntity>, nullptr,
            nullptr);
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

template <int Type>
int TypedEntity<Type>::classId = 0;
template <int Type>
int& TypedEntity<Type>::ThisClassId = TypedEntity<Type>::classId;

}  // namespace coretest

#include "instances/occ.h"

namespace coretest {

// Places `child` in the assembly part `parent`, turned a quarter turn about Z and
// moved by (10, 0, 0); answers the child's part occurrence there.
inline tag_t PlaceInAssembly(tag_t child, tag_t parent) {
    const double quarterTurn[16] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(parent, child, quarterTurn, "CHILD");
    return OCC_ask_children_of_part_occ(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(parent))).at(0);
}

}  // namespace coretest
