// The rule-language link of assembly components, `Orvo::Assy::KlinkComponent`
// (rule-language class "zw_component", registered by the geometry library's
// start-up), and the component behaviour that it and the older build's link class
// share. This host makes no components from rules: the operations keep the link
// base's behaviour where the host has nothing of its own (no rule attributes of
// components; making a component from an instance is refused with the link
// base's error), and deleting the instance unties the link from its instance and
// component.
#pragma once

#include "rulelink/klink.h"

namespace Orvo::Assy {

void klink_component_ask_kbe_attributes(KLINK* link, int* count, int** tokens, int** kinds);
void klink_component_initialize(KLINK* link, IM::Instance* instance);
OM::Object* klink_component_ask_object_in_part(KLINK* link, IM::Instance* instance);
OM::Object* klink_component_create_zw_object(KLINK* link);
// The rule instance goes: the link forgets its instance and its component.
void klink_component_instance_delete(KLINK* link);

// The link of a component: every operation is the component behaviour above.
class KlinkComponent : public KLINK {
public:
    static int& ThisClassId;
    void ask_kbe_attributes(int* count, int** tokens, int** kinds) override;
    void initialize(IM::Instance* instance) override;
    OM::Object* ask_object_in_part(IM::Instance* instance) override;
    OM::Object* create_zw_object() override;

protected:
    friend struct Docu::ClassAccess;
    KlinkComponent(int classId, void* omData) : KLINK(classId, omData) {}
    ~KlinkComponent() override = default;
};

// The class id of KlinkComponent, set when the class registers at load.
extern int KlinkComponentClassId;

}  // namespace Orvo::Assy

// Ties a new component link to the instance and its component (either may be
// null).
void init_klink_component(Orvo::KLINK* link, Orvo::IM::Instance* instance, Orvo::OM::VersionedObject* component);
