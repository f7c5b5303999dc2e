// The display attributes of drawn entities in the rule language: a drawn
// entity lists "Color" and "Layer" after its own attributes, reads and writes
// them through its display data and layer, and refuses values it cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bedrock/memory.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "testsupport/entities.h"

namespace {

using Orvo::Math::Point3;

TEST(DisplayRuleAttributes, ADrawnEntityReadsAndWritesItsColourAndLayer) {
    tag_t part = NULL_TAG;
    PART_create_part("rulelink_display.prt", PART_UNITS_MM, &part);
    const tag_t entity = testsupport::TypedEntity<9001>::Create(part);
    auto* drawn = static_cast<Orvo::RM_displayable_entity*>(TAG_ask_pointer_of_tag(entity));

    // Appended to what the caller has listed already.
    int count = 1;
    int* tokens = static_cast<int*>(SM_alloc(sizeof(int)));
    int* kinds = static_cast<int*>(SM_alloc(sizeof(int)));
    tokens[0] = kinds[0] = 77;
    drawn->ask_kbe_attributes(&count, &tokens, &kinds);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(tokens[0], 77);
    EXPECT_EQ(tokens[1], DFK_get_token("Color"));
    EXPECT_EQ(tokens[2], DFK_get_token("Layer"));
    EXPECT_EQ(kinds[1], Orvo::IM::kKindNumber);
    EXPECT_EQ(kinds[2], Orvo::IM::kKindNumber);
    SM_free(tokens);
    SM_free(kinds);

    const int color = DFK_get_token("Color"), layer = DFK_get_token("Layer");
    RM_display_data_s data{3, 2, 1, 0};
    RM_set_display_data(entity, &data);
    RM_set_layer(entity, 12);
    auto* number = IM_create_number_value(0);
    EXPECT_EQ(drawn->ask_kbe_attribute_value(color, number), 0);
    EXPECT_EQ(number->GetValue(), 3.0);
    EXPECT_EQ(drawn->ask_kbe_attribute_value(layer, number), 0);
    EXPECT_EQ(number->GetValue(), 12.0);

    number->SetValue(40);
    EXPECT_EQ(drawn->set_kbe_attribute_value(color, number), 0);
    number->SetValue(256);
    EXPECT_EQ(drawn->set_kbe_attribute_value(layer, number), 0);
    RM_ask_display_data(entity, &data);
    EXPECT_EQ(data.color, 40);
    EXPECT_EQ(data.font, 2);  // the other display data stay
    EXPECT_EQ(RM_ask_layer(entity), 256);

    // Values the entity cannot hold are refused and change nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int token;
        double value;
    } refused[] = {{color, -1},  {color, 2.5}, {color, nan}, {color, 1e12}, {layer, 0}, {layer, RM_HIDDEN_LAYER},
                   {layer, 7.5}, {layer, -nan}};
    for (const auto& r : refused) {
        number->SetValue(r.value);
        EXPECT_EQ(drawn->set_kbe_attribute_value(r.token, number), DOCU_ERR_BAD_ARGUMENT) << r.value;
    }
    RM_ask_display_data(entity, &data);
    EXPECT_EQ(data.color, 40);
    EXPECT_EQ(RM_ask_layer(entity), 256);

    // A value of another kind, and a token that names no display attribute.
    auto* point = IM_create_point_value(Point3{});
    EXPECT_EQ(drawn->set_kbe_attribute_value(color, point), KLINK_ERR_wrong_kind);
    EXPECT_EQ(drawn->ask_kbe_attribute_value(DFK_get_token("Position"), number), DOCU_ERR_KBE_ATTRIBUTE);
    EXPECT_EQ(drawn->set_kbe_attribute_value(DFK_get_token("Position"), number), DOCU_ERR_KBE_ATTRIBUTE);
    OM_delete_object(point);
    OM_delete_object(number);
    PART_close(part);
}

}  // namespace
