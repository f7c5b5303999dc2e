// Expressions that name expressions of other parts by foreign name: resolution
// among the loaded parts beside plain names of the same text, recomputation and
// renaming across parts, the interpart switch, refusals that make nothing, and
// the links through undo, save, close and open (a value changed while the
// referring part was away is taken when both are loaded again).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/errors.h"
#include "testsupport/expression_ring.h"
#include "testsupport/log.h"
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
            // Waiting for its source, it is neither recomputed nor logged, and nothing
            // keeps it from following.
            EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 40.0);
            EXPECT_FALSE(UPDATE_is_entity_logged(twice));
            EXPECT_EQ(EXP_ask_formula_error(twice, nullptr), 0);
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

// A reader whose formula cannot be followed any more, because its foreign name went
// stale while its part was closed (the source expression was renamed meanwhile) or
// because a damaged file gave it a formula that does not parse, never stops the
// source part's edits: the reader keeps its value, says why on the host log and is
// logged, so that what reads it updates and reports the failure on itself.
TEST_F(ExpInterpart, AReaderThatCannotFollowItsFormulaNeverBlocksTheSourcesEdits) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a formula that does not parse" : "a foreign name gone stale");
        ScratchPart from{"exp_ipe_stale_source.prt"}, to{"exp_ipe_stale_reader.prt"};
        const tag_t len = EXP_create_exp_tag(from.Tag(), "len = 20");
        const tag_t area = EXP_create_exp_tag(from.Tag(), "area = len * 3");
        const std::string foreign = Foreign(from.Tag(), "len");
        Create(to.Tag(), "twice = " + foreign + " * 2");
        EXP_create_exp_tag(to.Tag(), "half = twice / 2");
        PART_save(from.Tag(), nullptr);
        PART_save(to.Tag(), nullptr);
        PART_close(to.Tag());
        if (!damaged) EXP_sys_rename_exp(len, "width");
        std::string opened;
        {
            testsupport::LogCapture log;
            Open(to);
            opened = log.Text();
        }
        const tag_t twice = EXP_ask_exp_tag_of_var(to.Tag(), "twice");
        const tag_t half = EXP_ask_exp_tag_of_var(to.Tag(), "half");
        if (damaged) {
            // What a damaged file can hold: the name cut short.
            OM_set_string(TAG_ask_pointer_of_tag(twice), Orvo::EXP_expression::formulaAttId,
                          (foreign.substr(0, foreign.size() - 3) + " * 2").c_str());
        } else {
            EXPECT_NE(opened.find("twice"), std::string::npos) << opened;
            EXPECT_NE(opened.find(foreign), std::string::npos) << opened;
        }
        const int expectedCode = damaged ? DOCU_ERR_EXP_SYNTAX : DOCU_ERR_EXP_UNKNOWN_NAME;
        EXPECT_EQ(EXP_refresh_exp(twice), expectedCode);
        std::string why;
        EXPECT_EQ(EXP_ask_formula_error(twice, &why), expectedCode);
        EXPECT_NE(why.find("\"twice\""), std::string::npos) << why;
        EXPECT_EQ(EXP_ask_formula_error(half, nullptr), 0);
        UPDATE_clear_log();
        for (const char* value : {"25", "30"}) {
            testsupport::LogCapture log;
            ASSERT_EQ(EXP_edit_exp_tag(len, value), 0);
            EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(area), 3.0 * std::stod(value));
            EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 40.0);
            EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(half), 20.0);
            EXPECT_TRUE(UPDATE_is_entity_logged(twice));
            EXPECT_FALSE(UPDATE_is_entity_logged(half));
            EXPECT_NE(log.Text().find("\"twice\""), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find(std::to_string(expectedCode)), std::string::npos) << log.Text();
        }
        // A formula given to the reader mends it.
        ASSERT_EQ(EXP_edit_exp_tag(twice, (Foreign(from.Tag(), EXP_ask_name_of_exp_tag(len)) + " * 2").c_str()), 0);
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(half), 30.0);
        EXPECT_EQ(EXP_ask_formula_error(twice, nullptr), 0);
        ASSERT_EQ(EXP_edit_exp_tag(len, "7"), 0);
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(half), 7.0);
    }
}

// With two loaded parts of one name a foreign name cannot say which it means: a
// formula that uses it is refused and makes or changes nothing. A reader made while
// the name was plain keeps following its own part; once one of the two is closed
// the name is plain again.
TEST_F(ExpInterpart, AForeignNameOfTwoLoadedPartsIsRefused) {
    const std::string d1 = testsupport::TempPath("exp_ipe_d1"), d2 = testsupport::TempPath("exp_ipe_d2");
    std::filesystem::create_directories(d1);
    std::filesystem::create_directories(d2);
    ScratchPart reader{"exp_ipe_two_reader.prt"};
    auto second = std::make_unique<ScratchPart>("exp_ipe_d2/src.prt");
    const tag_t len2 = EXP_create_exp_tag(second->Tag(), "len = 2");
    const std::string foreign = Foreign(second->Tag(), "len");
    const tag_t before = Create(reader.Tag(), "before = " + foreign);
    auto first = std::make_unique<ScratchPart>("exp_ipe_d1/src.prt");
    const tag_t len1 = EXP_create_exp_tag(first->Tag(), "len = 1");
    ASSERT_EQ(Foreign(first->Tag(), "len"), foreign);

    const tag_t k = EXP_create_exp_tag(reader.Tag(), "k = 0");
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { Create(reader.Tag(), "x = " + foreign); }), DOCU_ERR_EXP_AMBIGUOUS_PART);
    EXPECT_EQ(EXP_edit_exp_tag(k, foreign.c_str()), DOCU_ERR_EXP_AMBIGUOUS_PART);
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(k), 0.0);
    EXPECT_EQ(EXP_ask_formula_error(before, nullptr), 0);  // it follows what it reads
    ASSERT_EQ(EXP_edit_exp_tag(len1, "10"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(before), 2.0);
    ASSERT_EQ(EXP_edit_exp_tag(len2, "20"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(before), 20.0);

    first.reset();
    ASSERT_EQ(EXP_edit_exp_tag(k, foreign.c_str()), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(k), 20.0);
}

// Two parts whose files read each other's expressions in a ring (a file of one
// brought back from before the other read it): the ring is found as the file is
// loaded and marked, not taken. Its expressions keep their values and answer the
// ring when refreshed or asked, the one that names no other part too; an edit of
// what feeds them passes them by and logs them, so that their readers report it; a
// formula that closes the ring again is refused, and one that opens it mends it.
TEST_F(ExpInterpart, ARingAcrossPartsReadFromTheirFilesIsMarked) {
    ScratchPart a{"exp_ipe_ring_a.prt"}, b{"exp_ipe_ring_b.prt"};
    std::string opened;
    {
        testsupport::LogCapture log;
        testsupport::OpenPartsInARing(a, b);
        opened = log.Text();
    }
    const tag_t k = EXP_ask_exp_tag_of_var(a.Tag(), "k");
    const tag_t x = EXP_ask_exp_tag_of_var(a.Tag(), "x");
    const tag_t w = EXP_ask_exp_tag_of_var(a.Tag(), "w");
    const tag_t y = EXP_ask_exp_tag_of_var(b.Tag(), "y");
    ASSERT_EQ(EXP_ask_dependants(x), std::vector<tag_t>{y});
    EXPECT_NE(opened.find(std::to_string(DOCU_ERR_EXP_CYCLE)), std::string::npos) << opened;
    EXPECT_NE(opened.find("\"w\""), std::string::npos) << opened;
    EXPECT_NE(opened.find("\"y\""), std::string::npos) << opened;
    const tag_t ring[] = {x, w, y};
    const double values[] = {6.0, 5.0, 2.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(ring[i]), values[i]);
        EXPECT_EQ(EXP_refresh_exp(ring[i]), DOCU_ERR_EXP_CYCLE);
        std::string why;
        EXPECT_EQ(EXP_ask_formula_error(ring[i], &why), DOCU_ERR_EXP_CYCLE);
        EXPECT_NE(why.find(EXP_ask_name_of_exp_tag(ring[i])), std::string::npos) << why;
    }
    EXPECT_EQ(EXP_ask_formula_error(k, nullptr), 0);

    UPDATE_clear_log();
    std::string edited;
    {
        testsupport::LogCapture log;
        ASSERT_EQ(EXP_edit_exp_tag(k, "2"), 0);
        edited = log.Text();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(ring[i]), values[i]);
        EXPECT_TRUE(UPDATE_is_entity_logged(ring[i]));
        // Said once each.
        const std::string said = "\"" + std::string(EXP_ask_name_of_exp_tag(ring[i])) + "\" keeps its value";
        const std::size_t at = edited.find(said);
        EXPECT_NE(at, std::string::npos) << edited;
        EXPECT_EQ(edited.find(said, at + 1), std::string::npos) << edited;
    }
    EXPECT_EQ(EXP_edit_exp_tag(y, (Foreign(a.Tag(), "x") + " + 3").c_str()), DOCU_ERR_EXP_CYCLE);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    ASSERT_EQ(EXP_edit_exp_tag(y, "7"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(w), 7.0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(x), 9.0);
    for (tag_t t : ring) {
        EXPECT_EQ(EXP_refresh_exp(t), 0);
        EXPECT_EQ(EXP_ask_formula_error(t, nullptr), 0);
    }
    // Undone, the ring stands again.
    OM_rollback_to_mark(mark);
    for (tag_t t : ring) EXPECT_EQ(EXP_ask_formula_error(t, nullptr), DOCU_ERR_EXP_CYCLE);
}

// A source expression deleted while its reader's part was closed and made again
// under the same name: the reader's foreign name finds the new one once both parts
// are loaded, in whichever order they are opened, and follows it from then on.
TEST_F(ExpInterpart, AReaderFollowsASourceExpressionMadeAgainUnderItsName) {
    for (const bool sourceOpenedFirst : {true, false}) {
        SCOPED_TRACE(sourceOpenedFirst ? "source opened first" : "reader opened first");
        ScratchPart from{"exp_ipe_remade_source.prt"}, to{"exp_ipe_remade_reader.prt"};
        const tag_t len = EXP_create_exp_tag(from.Tag(), "len = 20");
        Create(to.Tag(), "twice = " + Foreign(from.Tag(), "len") + " * 2");
        PART_save(from.Tag(), nullptr);
        PART_save(to.Tag(), nullptr);
        PART_close(to.Tag());
        EXP_delete_exp_tag(len);
        EXP_create_exp_tag(from.Tag(), "len = 30");
        PART_save(from.Tag(), nullptr);
        if (!sourceOpenedFirst) PART_close(from.Tag());
        UPDATE_clear_log();

        const tag_t twice = EXP_ask_exp_tag_of_var(Open(to), "twice");
        if (!sourceOpenedFirst) {
            EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 40.0);  // the source is away
            Open(from);
        }
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 60.0);
        EXPECT_TRUE(UPDATE_is_entity_logged(twice));
        const tag_t remade = EXP_ask_exp_tag_of_var(from.Tag(), "len");
        EXPECT_EQ(EXP_ask_dependants(remade), std::vector<tag_t>{twice});
        ASSERT_EQ(EXP_edit_exp_tag(remade, "35"), 0);
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(twice), 70.0);
    }
}
