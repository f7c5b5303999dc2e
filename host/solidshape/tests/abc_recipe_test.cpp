// The recipe and constraint records: values written as expression text read back
// exactly through the expression parser, texts are cut to their field, and a
// recipe is initialised and cleaned without leaks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bedrock/memory.h"
#include "docu/exp.h"
#include "solidshape/abc_recipe.h"

namespace {

TEST(AbcRecipe, ValueTextReadsBackExactly) {
    const double values[] = {12.3456789, 1.0 / 3.0, -0.1, 360.0, 1e-300, 123456789012345.67, 0.0};
    for (const double v : values) {
        char text[ABC_TEXT_SIZE];
        ABC_format_value(text, v);
        double back = -1;
        ASSERT_TRUE(EXP_ask_value_of_exp_str(text, &back)) << text;
        EXPECT_EQ(back, v) << text;
    }
}

TEST(AbcRecipe, TextIsCutToItsFieldAndTerminated) {
    CURVE_ABC_constraint_s* c = ABC_init_constraint();
    EXPECT_STREQ(c->exp_text, "");
    const std::string longText(3000, '7');
    c->exp = 0xABCD;
    ABC_set_text(c->exp_text, longText.c_str());
    EXPECT_EQ(std::strlen(c->exp_text), ABC_TEXT_SIZE - 1);
    EXPECT_EQ(c->exp, 0xABCDu);  // the field after the text is untouched
    ABC_set_text(c->exp_text, nullptr);
    EXPECT_STREQ(c->exp_text, "");
    SM_free(c);
}

TEST(AbcRecipe, InitialisedRecipeHasNoExtensionsAndCleansItsList) {
    CURVE_ABC_create_data_s recipe;
    ABC_init_recipe_data(&recipe);
    EXPECT_EQ(recipe.start.kind, ABC_EXTEND_NONE);
    EXPECT_EQ(recipe.end.kind, ABC_EXTEND_NONE);
    EXPECT_STREQ(recipe.end.exp_text, "0");
    ASSERT_NE(recipe.constraints, nullptr);
    recipe.constraints->items.push_back(ABC_init_constraint());
    recipe.constraints->items.push_back(ABC_init_constraint());
    ABC_common_init_recipe_data(&recipe, 42);
    EXPECT_EQ(recipe.exp_part, 42u);
    EXPECT_EQ(recipe.point_part, 42u);
    EXPECT_GT(recipe.distance_tol, 0.0);
    ABC_clean_recipe_data(&recipe);
    EXPECT_EQ(recipe.constraints, nullptr);
    ABC_clean_recipe_data(&recipe);  // a second clean does nothing
}

}  // namespace
