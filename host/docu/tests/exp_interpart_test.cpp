// Expressions that name expressions of other parts by foreign name: resolution
// among the loaded parts beside plain names of the same text, recomputation and
// renaming across parts, the interpart switch, refusals that make nothing, and
// the links through undo, save, close and open (a value changed while the
// referring part was away is taken when both are loaded again).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "testsupport/paths.h"

using testsupport::CodeOf;
using testsupport::ScratchPart;

namespace {

class ExpInterpart : public ::testing::Test {
protected:
    void SetUp() override {
        EXP_set_ipe_status(1);
        UPDATE_clear_log();
    }
    void TearDown() override {
        EXP_set_ipe_status(0);
        UPDATE_clear_log();
    }
    static tag_t Open(ScratchPart& part) {
        const tag_t opened = PART_open(part.Path().c_str());
        part.Reopened(opened);
        return opened;
    }
    // The foreign name of `lhs` of the part.
    static std::string Foreign(tag_t part, const char* lhs) {
        return EXP_generate_foreign_name(Orvo::ExpKq::AskNameOfPart(part).c_str(), lhs);
    }
    static tag_t Create(tag_t part, const std::string& text) { return EXP_create_exp_tag(part, text.c_str()); }

    ScratchPart source{"exp_ipe_source.prt"}, referring{"exp_ipe_referring.prt"};
};

}  // namespace

TEST_F(ExpInterpart, ForeignNamesAreMadeOfThePartsNameAndTheLeftHandSide) {
    EXPECT_EQ(Orvo::ExpKq::AskNameOfPart(source.Tag()), std::filesystem::path(source.Path()).stem().string());
    const tag_t bare = PART_create_part("exp_ipe_bare", PART_UNITS_MM, nullptr);  // never saved
    EXPECT_EQ(Orvo::ExpKq::AskNameOfPart(bare), "exp_ipe_bare");
    PART_close(bare);
    EXPECT_EQ(EXP_generate_foreign_name("bracket 2-b", "length"), "\"bracket 2-b\"::length");
    const struct {
        const char* part;
        const char* lhs;
    } refused[] = {{nullptr, "a"}, {"", "a"}, {"a\"b", "a"}, {"a\nb", "a"}, {"p", nullptr}, {"p", "1x"}, {"p", "a b"}};
    for (const auto& test : refused)
        EXPECT_EQ(CodeOf([&] { EXP_generate_foreign_name(test.part, test.lhs); }), DOCU_ERR_BAD_ARGUMENT)
            << (test.part ? test.part : "(null)") << " " << (test.lhs ? test.lhs : "(null)");
}

// A plain name and a foreign name of the same left-hand side are two expressions;
// a word of the formula that looks like the parser's stand-in for a foreign name
// stays a plain name.
TEST_F(ExpInterpart, AFormulaReadsOtherPartsAndFollowsTheirEditsAndRenames) {
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    const tag_t local = EXP_create_exp_tag(referring.Tag(), "len = 3");
    EXP_create_exp_tag(referring.Tag(), "_ipe0 = 100");
    const std::string foreign = Foreign(source.Tag(), "len");
    const tag_t sum = Create(referring.Tag(), "sum = len + " + foreign + " * 2 + _ipe0");
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 143.0);
    EXPECT_EQ(EXP_ask_vars_of_exp_str(referring.Tag(), (foreign + " + len - " + foreign).c_str()),
              (std::vector<std::string>{foreign, "len"}));
    EXPECT_EQ(EXP_ask_dependants(len), std::vector<tag_t>{sum});

    ASSERT_EQ(EXP_edit_exp_tag(len, "30"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 163.0);
    EXPECT_TRUE(UPDATE_is_entity_logged(sum));
    ASSERT_EQ(EXP_edit_exp_tag(local, "4"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 164.0);

    // A rename in the source rewrites the foreign uses only, one in the
    // referring part the plain uses only.
    EXP_sys_rename_exp(len, "length");
    const std::string renamed = Foreign(source.Tag(), "length");
    EXPECT_EQ(EXP_ask_formula_of_exp_tag(sum), "len + " + renamed + " * 2 + _ipe0");
    EXP_sys_rename_exp(local, "width");
    EXPECT_EQ(EXP_ask_formula_of_exp_tag(sum), "width + " + renamed + " * 2 + _ipe0");
    ASSERT_EQ(EXP_edit_exp_tag(len, "1"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 106.0);

    // The link holds while interpart expressions are off; only new formulas
    // naming other parts are refused then.
    EXP_set_ipe_status(0);
    ASSERT_EQ(EXP_edit_exp_tag(len, "2"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 108.0);
    EXPECT_EQ(EXP_edit_exp_tag(local, renamed.c_str()), DOCU_ERR_EXP_INTERPART);
    EXPECT_EQ(CodeOf([&] { EXP_delete_exp_tag(len); }), DOCU_ERR_BAD_ARGUMENT);  // the sum reads it
}

TEST_F(ExpInterpart, RefusedFormulasMakeAndChangeNothing) {
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    const std::string foreign = Foreign(source.Tag(), "len");
    const std::string quoted = "\"" + Orvo::ExpKq::AskNameOfPart(source.Tag()) + "\"";
    const tag_t twice = Create(referring.Tag(), "twice = " + foreign + " * 2");
    const struct {
        std::string formula;
        int code;
        bool interpart;
    } cases[] = {
        {foreign, DOCU_ERR_EXP_INTERPART, false},
        {Foreign(source.Tag(), "width"), DOCU_ERR_EXP_UNKNOWN_NAME, true},
        {"\"no_such_part\"::len", DOCU_ERR_EXP_UNKNOWN_NAME, true},
        {Foreign(referring.Tag(), "twice"), DOCU_ERR_EXP_UNKNOWN_NAME, true},  // its own part
        {quoted + " :: len", DOCU_ERR_EXP_SYNTAX, true},
        {quoted + "::", DOCU_ERR_EXP_SYNTAX, true},
        {quoted + "::2", DOCU_ERR_EXP_SYNTAX, true},
        {quoted + ":.len", DOCU_ERR_EXP_SYNTAX, true},
        {"\"\"::len", DOCU_ERR_EXP_SYNTAX, true},
        {"2" + foreign, DOCU_ERR_EXP_SYNTAX, true},
        {"twice" + foreign, DOCU_ERR_EXP_SYNTAX, true},
    };
    const std::size_t before = OM_ask_object_count();
    for (const auto& test : cases) {
        EXP_set_ipe_status(test.interpart ? 1 : 0);
        EXPECT_EQ(CodeOf([&] { EXP_create_system_exp_tag(referring.Tag(), test.formula.c_str()); }), test.code)
            << test.formula;
        EXPECT_EQ(EXP_edit_exp_tag(twice, test.formula.c_str()), test.code) << test.formula;
        EXPECT_EQ(EXP_ask_formula_of_exp_tag(twice), foreign + " * 2");
        EXPECT_EQ(OM_ask_object_count(), before);
    }
    // The source naming the expression that reads it would close a ring.
    EXP_set_ipe_status(1);
    EXPECT_EQ(EXP_edit_exp_tag(len, Foreign(referring.Tag(), "twice").c_str()), DOCU_ERR_EXP_CYCLE);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 40.0);
    EXPECT_FALSE(UPDATE_is_entity_logged(twice));
}

TEST_F(ExpInterpart, AnEditOfTheSourceIsUndoneInBothParts) {
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    const tag_t twice = Create(referring.Tag(), "twice = " + Foreign(source.Tag(), "len") + " * 2");
    const OM_undo_mark_t mark = OM_set_undo_mark();
    ASSERT_EQ(EXP_edit_exp_tag(len, "25"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 50.0);
    OM_rollback_to_mark(mark);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(len), 20.0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 40.0);
    ASSERT_EQ(EXP_edit_exp_tag(len, "21"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 42.0);
}

// A source saved under another file name keeps its readers: their formulas
// still carry its former name, and the references they keep find it, told
// apart from an expression of the same name in a third part.
TEST_F(ExpInterpart, ASourceSavedUnderAnotherNameKeepsItsReaders) {
    ScratchPart third{"exp_ipe_third.prt"};
    const tag_t len = EXP_create_exp_tag(source.Tag(), "len = 20");
    const tag_t otherLen = EXP_create_exp_tag(third.Tag(), "len = 3");
    const std::string former = Foreign(source.Tag(), "len");
    const std::string formula = former + " + " + Foreign(third.Tag(), "len") + " * 100";
    const tag_t sum = Create(referring.Tag(), "sum = " + formula);
    const std::string renamed = testsupport::TempPath("exp_ipe_renamed.prt");
    PART_save(source.Tag(), renamed.c_str());
    ASSERT_NE(Foreign(source.Tag(), "len"), former);
    ASSERT_EQ(EXP_edit_exp_tag(len, "8"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 308.0);
    ASSERT_EQ(EXP_edit_exp_tag(otherLen, "4"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 408.0);
    EXPECT_EQ(EXP_ask_formula_of_exp_tag(sum), formula);
    // Renaming either source's expression rewrites the use that names it.
    EXP_sys_rename_exp(otherLen, "size");
    EXP_sys_rename_exp(len, "width");
    const std::size_t colons = former.rfind("::");
    EXPECT_EQ(EXP_ask_formula_of_exp_tag(sum),
              former.substr(0, colons) + "::width + " + Foreign(third.Tag(), "size") + " * 100");
    ASSERT_EQ(EXP_edit_exp_tag(len, "9"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 409.0);
    std::filesystem::remove(renamed);
}

// Saved and opened in either order the link holds; a value the source took
// while the referring part was closed reaches the referring expression when
// both are loaded again, and it is logged so that its readers follow.
// Expressions that name a part not loaded keep their values meanwhile.
TEST_F(ExpInterpart, TheLinkHoldsThroughSaveCloseAndOpen) {
    for (bool sourceOpenedFirst : {true, false}) {
        SCOPED_TRACE(sourceOpenedFirst ? "source opened first" : "referring part opened first");
        ScratchPart from{"exp_ipe_saved_source.prt"}, to{"exp_ipe_saved_referring.prt"};
        const tag_t len = EXP_create_exp_tag(from.Tag(), "len = 20");
        EXP_create_exp_tag(to.Tag(), "k = 0");
        Create(to.Tag(), "twice = " + Foreign(from.Tag(), "len") + " * 2 + k");
        EXP_create_exp_tag(to.Tag(), "half = twice / 2");
        PART_save(from.Tag(), nullptr);
        PART_save(to.Tag(), nullptr);
        PART_close(to.Tag());
        ASSERT_EQ(EXP_edit_exp_tag(len, "30"), 0);
        PART_save(from.Tag(), nullptr);
        PART_close(from.Tag());
        UPDATE_clear_log();

        if (sourceOpenedFirst) Open(from);
        Open(to);
        const tag_t twice = EXP_ask_exp_tag_of_var(to.Tag(), "twice");
        // While the source is away the part's own expressions can still be
        // edited, and the sum keeps its value.
        ASSERT_EQ(EXP_edit_exp_tag(EXP_ask_exp_tag_of_var(to.Tag(), "k"), "1"), 0);
        if (!sourceOpenedFirst) {
            EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 40.0);
            Open(from);
        }
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 61.0);
        EXPECT_TRUE(UPDATE_is_entity_logged(twice));
        const tag_t half = EXP_ask_exp_tag_of_var(to.Tag(), "half");
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(half), 30.5);
        EXPECT_TRUE(UPDATE_is_entity_logged(half));
        ASSERT_EQ(EXP_edit_exp_tag(EXP_ask_exp_tag_of_var(from.Tag(), "len"), "7"), 0);
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 15.0);
    }
}

// An expression that names two parts takes their values once both are loaded.
TEST_F(ExpInterpart, AnExpressionOfTwoSourcesWaitsForBoth) {
    ScratchPart first{"exp_ipe_first.prt"}, second{"exp_ipe_second.prt"}, reader{"exp_ipe_reader.prt"};
    const tag_t a = EXP_create_exp_tag(first.Tag(), "a = 1");
    const tag_t b = EXP_create_exp_tag(second.Tag(), "b = 2");
    Create(reader.Tag(), "sum = " + Foreign(first.Tag(), "a") + " + " + Foreign(second.Tag(), "b") + " * 10");
    for (ScratchPart* part : {&first, &second, &reader}) PART_save(part->Tag(), nullptr);
    PART_close(reader.Tag());
    ASSERT_EQ(EXP_edit_exp_tag(a, "3"), 0);
    ASSERT_EQ(EXP_edit_exp_tag(b, "4"), 0);
    PART_save(first.Tag(), nullptr);
    PART_save(second.Tag(), nullptr);
    PART_close(first.Tag());
    PART_close(second.Tag());

    const tag_t sum = EXP_ask_exp_tag_of_var(Open(reader), "sum");
    Open(first);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 21.0);  // the second is still away
    Open(second);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(sum), 43.0);
}
