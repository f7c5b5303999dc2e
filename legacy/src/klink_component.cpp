// The rule-language link of assembly components: its registration, its
// operations, which hand over to libinstances, and its factory.
#include <iterator>
#include <new>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "instances/klink_component.h"
#include "legacy/legacy.h"
#include "legacy/older_build_classes.h"
#include "older_build_registration.h"

namespace Orvo {

namespace {

// The link class carries no flag word.
constexpr unsigned kLinkFlags = 0;
// The schema's name list: it starts with the schema's former name.
const char* const kKlinkSchemaNames[] = {"KLINK_geom", "Orvo::KLINK_geom"};

}  // namespace

// ---- Registration ----

FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(KLINK_component, KLINK_geom)

KLINK_componentRegistrantHolder::KLINK_componentRegistrantHolder() : m_registrant(nullptr) {
    m_registrant = FIGUR_OLDER_BUILD_REGISTER(KLINK_component, 1100, kLinkFlags, 0, nullptr, "Orvo::KLINK_geom",
                                              "Orvo::KLINK_geom", kKlinkSchemaNames);
}

// ---- Operations ----

void KLINK_component::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    Assy::klink_component_ask_kbe_attributes(this, count, tokens, kinds);
}

void KLINK_component::initialize(IM::Instance* instance) { Assy::klink_component_initialize(this, instance); }

OM::Object* KLINK_component::ask_object_in_part(IM::Instance* instance) {
    return Assy::klink_component_ask_object_in_part(this, instance);
}

OM::Object* KLINK_component::create_zw_object() { return Assy::klink_component_create_zw_object(this); }

void KLINK_component::instance_delete() { Assy::klink_component_instance_delete(this); }

KLINK_component* KLINK_componentFactory::klink_component(IM::Instance* instance, OM::VersionedObject* component) {
    if (KLINK_componentClassId == 0)
        ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_CLASS_NOT_REGISTERED, "The component link class is not registered");
    // The object manager raises when it cannot make the object; it never answers null.
    auto* link = static_cast<KLINK_component*>(OM::ObjectFactory::CreateObject(KLINK_componentClassId, 1, nullptr));
    try {
        init_klink_component(link, instance, component);
    } catch (...) {
        OM_delete_object(link);
        throw;
    }
    return link;
}

}  // namespace Orvo
