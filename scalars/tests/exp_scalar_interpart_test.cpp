// Expression scalars of an expression of another part: refused while interpart
// expressions are off; otherwise driven by a system expression of the scalar's
// own part that names the other by foreign name, so that the scalar follows it
// through updates, undo, save and load. Refused inputs make nothing.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/om_undo.h"
#include "core/es_scalar.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"

using testsupport::CodeOf;
using testsupport::ScratchPart;

namespace {

constexpr SO_update_option_t kOption = SO_update_within_modeling;

class InterpartExpressionScalars : public ::testing::Test {
protected:
    void SetUp() override {
        SCALAR_init_module();
        UPDATE_clear_log();
    }
    void TearDown() override {
        EXP_set_ipe_status(0);
        UPDATE_clear_log();
    }
    // Sets the source's "len" and runs the update.
    void SetLength(const char* formula) {
        ASSERT_EQ(EXP_edit_exp_tag(EXP_ask_exp_tag_of_var(source.Tag(), "len"), formula), 0);
        UPDATE_do_update();
    }
    static tag_t Open(ScratchPart& part) {
        const tag_t opened = PART_open(part.Path().c_str());
        part.Reopened(opened);
        return opened;
    }

    ScratchPart source{"ipe_scalar_source.prt"}, part{"ipe_scalar_part.prt"};
};

}  // namespace

TEST_F(InterpartExpressionScalars, AForeignExpressionIsRefusedWhileInterpartExpressionsAreOff) {
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    const std::size_t before = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { SCALAR_create_exp(part.Tag(), kOption, len, SCALAR_dim_length); }),
              SCALAR_ERR_INTERPART_EXP);
    EXPECT_EQ(OM_ask_object_count(), before);
}

TEST_F(InterpartExpressionScalars, AScalarFollowsAForeignExpressionThroughUpdateUndoSaveAndLoad) {
    EXP_set_ipe_status(1);
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    // Given any object of the part, the scalar and its expression go to that part.
    const tag_t local = EXP_create_exp_tag(part.Tag(), "local = 1");
    const tag_t scalar = SCALAR_create_exp(local, kOption, len, SCALAR_dim_length);
    EXPECT_EQ(SCALAR_ask_double(scalar), 20.0);
    EXPECT_EQ(PART_ask_part_of_object(scalar), part.Tag());
    EXPECT_EQ(SCALAR_ask_dimensionality(scalar), SCALAR_dim_length);
    const tag_t own = SCALAR_ask_exp(scalar);
    EXPECT_EQ(EXP_ask_part_of_exp_tag(own), part.Tag());
    EXPECT_EQ(EXP_ask_formula_of_exp_tag(own),
              EXP_generate_foreign_name(Orvo::ExpKq::AskNameOfPart(source.Tag()).c_str(), "len"));

    SetLength("25");
    EXPECT_EQ(SCALAR_ask_double(scalar), 25.0);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    SetLength("30");
    EXPECT_EQ(SCALAR_ask_double(scalar), 30.0);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(SCALAR_ask_double(scalar), 25.0);

    const testsupport::PlaceInPart place = testsupport::PlaceOf(scalar);
    PART_save(source.Tag(), nullptr);
    PART_save(part.Tag(), nullptr);
    PART_close(part.Tag());
    PART_close(source.Tag());
    Open(source);
    const tag_t loaded = testsupport::ObjectAt(Open(part), place);
    ASSERT_TRUE(SCALAR_is_scalar(loaded));
    EXPECT_EQ(SCALAR_ask_double(loaded), 25.0);
    SetLength("35");
    EXPECT_EQ(SCALAR_ask_double(loaded), 35.0);

    // An edit made while the scalar's part was closed reaches it when the part
    // is opened again.
    PART_close(part.Tag());
    SetLength("40");
    const tag_t reopened = testsupport::ObjectAt(Open(part), place);
    UPDATE_do_update();
    EXPECT_EQ(SCALAR_ask_double(reopened), 40.0);
}

TEST_F(InterpartExpressionScalars, RefusedInputsMakeNothing) {
    EXP_set_ipe_status(1);
    const tag_t material = EXP_create_exp_tag(source.Tag(), "material = \"steel\"");
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    const tag_t k = EXP_create_constant_exp_tag(part.Tag(), "k = 3");
    const tag_t foreignK = EXP_create_constant_exp_tag(source.Tag(), "k = 4");
    const struct {
        const char* what;
        tag_t expression;
        int dimensionality;
        int code;
    } cases[] = {
        {"no expression", NULL_TAG, 0, SCALAR_ERR_INVALID_INPUT},
        {"a part, not an expression", source.Tag(), 0, SCALAR_ERR_INVALID_INPUT},
        // Formulas here cannot read a text: a foreign name of one is refused.
        {"a text of another part", material, 0, DOCU_ERR_EXP_NOT_NUMBER},
        {"a dimensionality out of range", len, SCALAR_dim_force + 1, SCALAR_ERR_INVALID_INPUT},
        {"a constant of its own part", k, 0, Orvo::Error::kInternalErrorCode},
        {"a constant of another part", foreignK, 0, Orvo::Error::kInternalErrorCode},
    };
    const std::size_t before = OM_ask_object_count();
    for (const auto& test : cases) {
        EXPECT_EQ(CodeOf([&] { SCALAR_create_exp(part.Tag(), kOption, test.expression, test.dimensionality); }),
                  test.code)
            << test.what;
        EXPECT_EQ(OM_ask_object_count(), before) << test.what;
    }
    const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, [&] {
        SCALAR_create_exp(part.Tag(), kOption, k, 0);
    });
    EXPECT_NE(text.find("Expression " + std::to_string(k) + " is a constant expression"), std::string::npos) << text;
}
