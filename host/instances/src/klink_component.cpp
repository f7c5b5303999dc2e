// The component operations of the rule-language link of assembly components.
#include "instances/klink_component.h"

#include "bedrock/om.h"
#include "docu/om_table.h"

namespace Orvo::Assy {

// Puts the operations of component links on top of Orvo::KLINK and registers the class that
// carries them. The KlinkComponent methods call the free klink_component functions, and these call
// KLINK's own implementations by qualified name. A qualified call bypasses virtual dispatch, so it
// cannot come back round to the KlinkComponent method that started it.
void klink_component_ask_kbe_attributes(KLINK* link, int* count, int** tokens, int** kinds) {
    link->KLINK::ask_kbe_attributes(count, tokens, kinds);
}

void klink_component_initialize(KLINK* link, IM::Instance* instance) { link->KLINK::initialize(instance); }

OM::Object* klink_component_ask_object_in_part(KLINK* link, IM::Instance* instance) {
    return link->KLINK::ask_object_in_part(instance);
}

OM::Object* klink_component_create_zw_object(KLINK* link) { return link->KLINK::create_zw_object(); }

// Empties the link by running init_klink with a null instance and a null component; the KLINK
// object itself is not freed here.
void klink_component_instance_delete(KLINK* link) { link->init_klink(nullptr, nullptr); }

int KlinkComponentClassId = 0;
// An alias of the variable whose address the registrant gets, so both read the same id.
int& KlinkComponent::ThisClassId = KlinkComponentClassId;

void KlinkComponent::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    klink_component_ask_kbe_attributes(this, count, tokens, kinds);
}
void KlinkComponent::initialize(IM::Instance* instance) { klink_component_initialize(this, instance); }
OM::Object* KlinkComponent::ask_object_in_part(IM::Instance* instance) {
    return klink_component_ask_object_in_part(this, instance);
}
OM::Object* KlinkComponent::create_zw_object() { return klink_component_create_zw_object(this); }

namespace {

const char* const kSchemaNames[] = {"KLINK_COMPONENT", "Orvo::Assy::KLINK_COMPONENT"};
OM::ClassRegistrant g_component("Orvo::Assy::KlinkComponent", 0, nullptr, &KlinkComponentClassId, 100, 0, 0, nullptr,
                                "Orvo::KLINK", "Orvo::Assy::KLINK_COMPONENT", 2, kSchemaNames, 1,
                                Docu::ClassAccess::Create<KlinkComponent>, Docu::ClassAccess::Size<KlinkComponent>,
                                nullptr, nullptr);

}  // namespace

}  // namespace Orvo::Assy

void init_klink_component(Orvo::KLINK* link, Orvo::IM::Instance* instance, Orvo::OM::VersionedObject* component) {
    link->init_klink(instance, component);
}
