// The rule-language link of assembly components: its registration for the
// rule language, the factory (a link of the class tied to its instance and
// component; refusals that make nothing), and the component operations.
#include <gtest/gtest.h>

#include "bedrock/om.h"
#include "legacy/legacy.h"
#include "legacy/older_build_classes.h"
#include "docu/part.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"

namespace {

class ComponentLink : public testsupport::LibraryPartTest {};

TEST_F(ComponentLink, TheRuleLanguageFindsItForTheGatewayOnly) {
    ASSERT_NE(Orvo::KLINK_componentClassId, 0);
    EXPECT_EQ(KLINK_ask_link_class("zw_component", "gateway"), Orvo::KLINK_componentClassId);
    EXPECT_EQ(KLINK_ask_link_class("zw_component", "solid_modeling"), 0);
}

TEST_F(ComponentLink, TheFactoryTiesANewLinkToItsInstanceAndComponent) {
    Orvo::IM::Instance* instance = IM_create_instance(part, "zw_component", "wheel");
    Orvo::KLINK_componentFactory factory;
    Orvo::KLINK_componentFactory other;
    EXPECT_EQ(&(other = factory), &other);
    Orvo::KLINK_component* link = factory.klink_component(instance, nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetClassId(), Orvo::KLINK_componentClassId);
    EXPECT_EQ(link->ask_im_object(), instance);
    EXPECT_EQ(PART_ask_part_of_object_p(link), part) << "the link joins the instance's part";

    // No component is made from rules in this host; deleting the instance
    // unties the link.
    EXPECT_NE(testsupport::CodeOf([&] { link->create_zw_object(); }), 0);
    EXPECT_EQ(link->ask_zw_object_no_update(), nullptr);
    link->instance_delete();
    EXPECT_EQ(link->ask_im_object(), nullptr);
}

TEST_F(ComponentLink, AnUnregisteredClassMakesNoLink) {
    const int registered = Orvo::KLINK_componentClassId;
    Orvo::KLINK_componentClassId = 0;
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf([] { Orvo::KLINK_componentFactory().klink_component(nullptr, nullptr); }),
              LEGACY_ERR_CLASS_NOT_REGISTERED);
    Orvo::KLINK_componentClassId = registered;
    EXPECT_EQ(OM_ask_object_count(), objects);
}

}  // namespace
