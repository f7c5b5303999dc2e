// The component operations of the rule-language link of assembly components.
#include "instances/klink_component.h"

namespace Orvo::Assy {

void klink_component_ask_kbe_attributes(KLINK* link, int* count, int** tokens, int** kinds) {
    link->KLINK::ask_kbe_attributes(count, tokens, kinds);
}

void klink_component_initialize(KLINK* link, IM::Instance* instance) { link->KLINK::initialize(instance); }

OM::Object* klink_component_ask_object_in_part(KLINK* link, IM::Instance* instance) {
    return link->KLINK::ask_object_in_part(instance);
}

OM::Object* klink_component_create_zw_object(KLINK* link) { return link->KLINK::create_zw_object(); }

void klink_component_instance_delete(KLINK* link) { link->init_klink(nullptr, nullptr); }

}  // namespace Orvo::Assy

void init_klink_component(Orvo::KLINK* link, Orvo::IM::Instance* instance, Orvo::OM::VersionedObject* component) {
    link->init_klink(instance, component);
}
