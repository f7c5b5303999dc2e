// The point made for a rule-language instance of "zw_point": a plain point of the
// instance's part at the instance's "Position", and what is refused (no value, a
// value of another kind, a position that is no finite point) with nothing made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "bedrock/om.h"
#include "core/KLINK_geom.h"
#include "docu/part.h"
#include "docu/so.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_klink.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"

using namespace Orvo;

namespace {

class PointRuleInstances : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        POINT_init_module();
    }
    // A point link of a new instance whose "Position" is `value` (none for null).
    KLINK_point* LinkOf(const IM::InstanceValue* value) {
        IM::Instance* instance = IM_create_instance(part.Tag(), "zw_point");
        if (value) IM_set_rule_value(instance, "Position", value);
        POINT* host = OM::TagToPointer<POINT>(testsupport::PlainPoint(part.Tag(), 0, 0, 0));
        return static_cast<KLINK_point*>(host->create_klink(instance));
    }

    testsupport::ScratchPart part{"points_rule_instances.prt"};
};

}  // namespace

// The point takes the instance's display attributes that it has values of.
TEST_F(PointRuleInstances, MakeAPlainPointAtTheirPosition) {
    IM::PointInstanceValue* position = IM_create_point_value({1, 2, 3});
    IM::NumberInstanceValue* colour = IM_create_number_value(7);
    KLINK_point* link = LinkOf(position);
    IM_set_rule_value(static_cast<IM::Instance*>(link->ask_im_object()), "Color", colour);
    POINT* made = POINT_create_point_for_klink(link);
    OM_delete_object(position);
    ASSERT_NE(made, nullptr);
    const tag_t tag = OM_ask_object_tag(made);
    EXPECT_FALSE(SO_is_so(tag));
    EXPECT_EQ(PART_ask_part_of_object(tag), part.Tag());
    testsupport::ExpectNear3(testsupport::PositionOf(tag).data(), 1, 2, 3, 0);
    colour->SetValue(0);
    ASSERT_EQ(made->ask_kbe_attribute_value(DFK_get_token("Color"), colour), 0);
    EXPECT_EQ(colour->GetValue(), 7);
    OM_delete_object(colour);
}

TEST_F(PointRuleInstances, RefuseAPositionThatIsNoFinitePointAndMakeNothing) {
    IM::NumberInstanceValue* number = IM_create_number_value(1.0);
    IM::PointInstanceValue* infinite = IM_create_point_value({1, HUGE_VAL, 3});
    struct Case {
        const char* what;
        const IM::InstanceValue* value;
        int code;
    } const cases[] = {
        {"no value", nullptr, KLINK_ERR_no_value},
        {"a number", number, KLINK_ERR_wrong_kind},
        {"not finite", infinite, 1520038},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KLINK_point* link = LinkOf(c.value);
        const std::size_t before = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf([&] { POINT_create_point_for_klink(link); }), c.code);
        EXPECT_EQ(OM_ask_object_count(), before);
    }
    OM_delete_object(number);
    OM_delete_object(infinite);
}
