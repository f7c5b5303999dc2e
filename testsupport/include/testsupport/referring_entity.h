// An entity of another library that refers to one object through a reference
// attribute and listens to it: the test's own behaviour (an implementation of a
// listener interface) is mixed in. One class per entity type, registered on
// first use and mapped from (type, any subtype).
#pragma once

#include <string>

#include "bedrock/om.h"
#include "docu/om_table.h"
#include "docu/rm.h"

namespace testsupport {

template <int Type, class Behaviour>
class ReferringEntity : public Orvo::RM_displayable_entity, public Behaviour {
public:
    static int& ThisClassId;
    static inline int classId = 0;
    static inline Orvo::OM::AttributeId referredAttId;
    tag_t m_referred;

    // A new entity of the type in the part, referring to the object.
    static tag_t Create(tag_t part, tag_t referred) {
        namespace OM = Orvo::OM;
        static OM::ClassAttributeStruct atts[] = {Orvo::Docu::AttributeEntry(
            &classId, &referredAttId, "referred", 101, OM_FIELD_OFFSET(ReferringEntity, m_referred), OM::kTypeTag,
            OM::kAttReference)};
        static const std::string name = "Test::ReferringEntity" + std::to_string(Type);
        static OM::ClassRegistrant registrant(name.c_str(), 0, nullptr, &classId, 1, 0, 1, atts,
                                              "Orvo::RM_displayable_entity", name.c_str(), 0, nullptr, 1,
                                              Orvo::Docu::ClassAccess::Create<ReferringEntity>,
                                              Orvo::Docu::ClassAccess::Size<ReferringEntity>, nullptr, nullptr);
        static const bool mapped = (RM_set_ambiguous_subtype_mapping(Type, classId), true);
        (void)mapped;
        Orvo::OM::Object* object = OM_create_object(classId);
        const tag_t tag = RM_init_entity_with_subtype(object, part, 0);
        Orvo::OM::SetReferencedObject(object, referredAttId, referred);
        return tag;
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    ReferringEntity(int id, void* omData) : Orvo::RM_displayable_entity(id, omData) {}
    ~ReferringEntity() override = default;
};

template <int Type, class Behaviour>
int& ReferringEntity<Type, Behaviour>::ThisClassId = ReferringEntity<Type, Behaviour>::classId;

}  // namespace testsupport
