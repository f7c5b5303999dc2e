// Layer categories of the root part.
#include "docushow/layers.h"

#include <gtest/gtest.h>

#include "docu/part.h"
#include "testsupport/part.h"

namespace {

// Takes one category through its life on a scratch root part: refused inputs first, then creation,
// listing, reading and emptying. The steps build on each other, as the mask and the stored
// category carry over.
TEST(LayerCategories, MadeListedReadAndRefused) {
    testsupport::ScratchPart part("layers.prt");
    CONTEXT_set_root_part_quiet(part.Tag());
    unsigned char mask[LAYER_MASK_BYTES] = {};
    EXPECT_EQ(base_Layer_CreateCategory("EMPTY", "none", mask), LAYER_ERR_zero_layers);
    mask[0] = 0x05;  // layers 1 and 3
    EXPECT_EQ(base_Layer_CreateCategory("ALL", "", mask), LAYER_ERR_bad_name);
    // The 300 characters are cut to 270 on storing, which the read below confirms.
    EXPECT_EQ(base_Layer_CreateCategory("DATUMS", std::string(300, 'd').c_str(), mask), 0);
    std::vector<std::string> names;
    ASSERT_EQ(base_Layer_CreateCategoryList(1, 0, &names), 0);
    // The refused "EMPTY" left no entry behind.
    EXPECT_EQ(names, (std::vector<std::string>{"ALL", "DATUMS"}));
    char description[LAYER_MAX_DESCRIPTION + 1];
    unsigned char read[LAYER_MASK_BYTES];
    ASSERT_EQ(base_Layer_AskCategory("DATUMS", description, read), 0);
    EXPECT_EQ(std::string(description), std::string(LAYER_MAX_DESCRIPTION, 'd'));
    EXPECT_EQ(read[0], 0x05);
    base_Layer_EmptyCategory("DATUMS");
    // An emptied category is still found by name, so the code differs from that of an unknown one.
    EXPECT_EQ(base_Layer_AskCategory("DATUMS", description, read), LAYER_ERR_zero_layers);
    EXPECT_EQ(base_Layer_AskCategory("NONE", description, read), LAYER_ERR_unknown_category);
}

}  // namespace
