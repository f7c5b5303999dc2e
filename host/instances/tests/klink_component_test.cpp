// The rule-language link of assembly components: a registered link class whose
// operations keep the link base's behaviour, and the untying when its instance goes.
#include <gtest/gtest.h>

#include "bedrock/om.h"
#include "docu/part.h"
#include "instances/klink_component.h"
#include "rulelink/im.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"

using namespace Orvo;

TEST(KlinkComponent, ALinkOfTheBaseBehaviourThatForgetsItsInstance) {
    ASSERT_NE(Assy::KlinkComponentClassId, 0);
    EXPECT_TRUE(OM::IsSubClass(Assy::KlinkComponentClassId, KLINK::ThisClassId));

    testsupport::ScratchPart part("klink_component.prt");
    IM::Instance* instance = IM_create_instance(part.Tag(), "zw_component");
    auto* link = static_cast<KLINK*>(OM::ObjectFactory::CreateObject(Assy::KlinkComponentClassId, 1, nullptr));
    init_klink_component(link, instance, nullptr);
    EXPECT_EQ(link->ask_im_object(), instance);
    EXPECT_EQ(link->ask_object_in_part(instance), TAG_ask_pointer_of_tag(PART_ask_rm_part_of_part(part.Tag())));
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    link->ask_kbe_attributes(&count, &tokens, &kinds);
    EXPECT_EQ(count, 0);
    // This host makes no components from rules: the base refuses.
    EXPECT_EQ(testsupport::CodeOf([&] { link->create_zw_object(); }), 580203);
    Assy::klink_component_instance_delete(link);
    EXPECT_EQ(link->ask_im_object(), nullptr);
}
