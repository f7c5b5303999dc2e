// Expression scalars of an expression of another part: refused while interpart
// expressions are off; otherwise driven by a system expression of the scalar's
// own part that names the other by foreign name, so that the scalar follows it
// through updates, undo, save and load. Refused inputs make nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
#include "testsupport/expression_ring.h"
#include "testsupport/log.h"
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
    const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                                     [&] { SCALAR_create_exp(part.Tag(), kOption, k, 0); });
    EXPECT_NE(text.find("Expression " + std::to_string(k) + " is a constant expression"), std::string::npos) << text;
}

// A scalar whose expression cannot follow its formula any more (its foreign name
// went stale while the scalar's part was closed: the source expression was renamed
// meanwhile) keeps its value and fails its update, saying why; the source part's
// edits go on all the while.
TEST_F(InterpartExpressionScalars, AScalarOfAStaleForeignNameFailsItsUpdateAndTheSourceGoesOn) {
    EXP_set_ipe_status(1);
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    const tag_t twice = EXP_create_exp_tag(
        part.Tag(), ("twice = " + testsupport::ForeignNameOf(source.Tag(), "len") + " * 2").c_str());
    const testsupport::PlaceInPart place = testsupport::PlaceOf(SCALAR_create_exp(part.Tag(), kOption, twice, 0));
    PART_save(source.Tag(), nullptr);
    PART_save(part.Tag(), nullptr);
    PART_close(part.Tag());
    EXP_sys_rename_exp(len, "width");
    const tag_t scalar = testsupport::ObjectAt(Open(part), place);
    UPDATE_clear_log();
    for (const char* value : {"25", "30"}) {
        ASSERT_EQ(EXP_edit_exp_tag(len, value), 0);
        const std::string log = testsupport::LogAt(1, [] { UPDATE_do_update(); });
        EXPECT_EQ(SO_ask_last_update_status(scalar), 2);
        EXPECT_EQ(SCALAR_ask_double(scalar), 40.0);
        EXPECT_NE(log.find(std::to_string(DOCU_ERR_EXP_UNKNOWN_NAME)), std::string::npos) << log;
        EXPECT_NE(log.find("\"twice\""), std::string::npos) << log;
    }
    // A new scalar of it is refused, with the reason.
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { SCALAR_create_exp(part.Tag(), kOption, EXP_ask_exp_tag_of_var(part.Tag(), "twice"), 0); }),
              DOCU_ERR_EXP_UNKNOWN_NAME);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// With two loaded parts of one name the foreign name a scalar of another part's
// expression would read cannot say which part it means: the scalar is refused and
// nothing is made. Made in one of the two, a scalar of the other's expression is
// plain; once one is closed the name is plain for every part.
TEST_F(InterpartExpressionScalars, AScalarOfAPartWhoseNameTwoLoadedPartsHaveIsRefusedOrFollowsIt) {
    EXP_set_ipe_status(1);
    const std::string d1 = testsupport::TempPath("ipe_scalar_d1"), d2 = testsupport::TempPath("ipe_scalar_d2");
    std::filesystem::create_directories(d1);
    std::filesystem::create_directories(d2);
    auto first = std::make_unique<ScratchPart>("ipe_scalar_d1/src.prt");
    ScratchPart second{"ipe_scalar_d2/src.prt"};
    EXP_create_exp_tag(first->Tag(), "len = 1");
    const tag_t len = EXP_create_exp_tag(second.Tag(), "len = 2");
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { SCALAR_create_exp(part.Tag(), kOption, len, 0); }), DOCU_ERR_EXP_AMBIGUOUS_PART);
    EXPECT_EQ(OM_ask_object_count(), objects);

    const tag_t inFirst = SCALAR_create_exp(first->Tag(), kOption, len, 0);
    EXPECT_EQ(SCALAR_ask_double(inFirst), 2.0);
    ASSERT_EQ(EXP_edit_exp_tag(len, "3"), 0);
    UPDATE_do_update();
    EXPECT_EQ(SCALAR_ask_double(inFirst), 3.0);

    first.reset();
    const tag_t scalar = SCALAR_create_exp(part.Tag(), kOption, len, 0);
    EXPECT_EQ(SCALAR_ask_double(scalar), 3.0);
    ASSERT_EQ(EXP_edit_exp_tag(len, "4"), 0);
    UPDATE_do_update();
    EXPECT_EQ(SCALAR_ask_double(scalar), 4.0);
}

// A scalar of an expression in a ring that part files brought together keeps its
// value and fails its update with the ring, though the expression names no other
// part itself; a new scalar of one of the ring is refused; opening the ring mends it.
TEST_F(InterpartExpressionScalars, AScalarOfAnExpressionInARingFailsItsUpdate) {
    EXP_set_ipe_status(1);
    ScratchPart a{"ipe_scalar_ring_a.prt"}, b{"ipe_scalar_ring_b.prt"};
    tag_t scalar = NULL_TAG;
    testsupport::OpenPartsInARing(
        a, b, [&] { scalar = SCALAR_create_exp(a.Tag(), kOption, EXP_ask_exp_tag_of_var(a.Tag(), "x"), 0); });
    ASSERT_EQ(EXP_edit_exp_tag(EXP_ask_exp_tag_of_var(a.Tag(), "k"), "2"), 0);
    const std::string log = testsupport::LogAt(1, [] { UPDATE_do_update(); });
    EXPECT_EQ(SO_ask_last_update_status(scalar), 2);
    EXPECT_EQ(SCALAR_ask_double(scalar), 6.0);
    EXPECT_NE(log.find(std::to_string(DOCU_ERR_EXP_CYCLE)), std::string::npos) << log;

    const tag_t y = EXP_ask_exp_tag_of_var(b.Tag(), "y");
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { SCALAR_create_exp(b.Tag(), kOption, y, 0); }), DOCU_ERR_EXP_CYCLE);
    EXPECT_EQ(OM_ask_object_count(), objects);
    ASSERT_EQ(EXP_edit_exp_tag(y, "7"), 0);
    UPDATE_do_update();
    EXPECT_EQ(SCALAR_ask_double(scalar), 9.0);
}

// A source expression deleted while the scalar's part was closed and made again
// under the same name: the scalar follows the new one at the next update after its
// part is opened, and its edits from then on.
TEST_F(InterpartExpressionScalars, AScalarFollowsASourceExpressionMadeAgainUnderItsName) {
    EXP_set_ipe_status(1);
    const testsupport::PlaceInPart place = testsupport::PlaceOf(
        SCALAR_create_exp(part.Tag(), kOption, EXP_create_exp_tag(source.Tag(), "len = 20"), 0));
    PART_save(source.Tag(), nullptr);
    PART_save(part.Tag(), nullptr);
    PART_close(part.Tag());
    EXP_delete_exp_tag(EXP_ask_exp_tag_of_var(source.Tag(), "len"));
    EXP_create_exp_tag(source.Tag(), "len = 30");
    const tag_t scalar = testsupport::ObjectAt(Open(part), place);
    UPDATE_do_update();
    EXPECT_EQ(SCALAR_ask_double(scalar), 30.0);
    SetLength("35");
    EXPECT_EQ(SCALAR_ask_double(scalar), 35.0);
}
