// Expressions: creation, formulas over other expressions, edits that recompute
// dependants, renaming, refusals that leave the part unchanged, and parts
// (units, scale factors, names, the context).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/exp.h"
#include "docu/exp_generic.h"
#include "docu/exp_point.h"
#include "docu/exp_vector.h"
#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using testsupport::CodeOf;
using testsupport::TempPath;

namespace {

class Exp : public ::testing::Test {
protected:
    void SetUp() override {
        name = TempPath("exp.prt");
        part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
        UPDATE_clear_log();
    }
    void TearDown() override {
        UPDATE_clear_log();
        PART_close(part);
        std::filesystem::remove(name);
    }
    std::string name;
    tag_t part = 0;
};

TEST_F(Exp, FormulasReferToOtherExpressions) {
    tag_t width = EXP_create_exp_tag(part, "width = 20");
    tag_t height = EXP_create_exp_tag(part, " height=width/2 + (3 - 1)*2 ");
    tag_t area = EXP_create_exp_tag(part, "area = width * height");
    tag_t trig = EXP_create_exp_tag(part, "trig = sin(_pi/2) + sqrt(16) + abs(-1)");
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(height), 14.0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(area), 280.0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(trig), 6.0);
    EXPECT_STREQ(EXP_ask_name_of_exp_tag(height), "height");
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(height), "width/2 + (3 - 1)*2");
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part, "area"), area);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part, "nothing"), NULL_TAG);
    EXPECT_EQ(EXP_ask_part_of_exp_tag(area), part);
    EXPECT_EQ(EXP_ask_dependants(width), (std::vector<tag_t>{height, area}));

    // An edit recomputes the dependants in order and logs each changed one.
    ASSERT_EQ(EXP_edit_exp_tag(width, "10"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(height), 9.0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(area), 90.0);
    EXPECT_TRUE(UPDATE_is_entity_logged(width));
    EXPECT_TRUE(UPDATE_is_entity_logged(area));
    EXPECT_FALSE(UPDATE_is_entity_logged(trig));
    UPDATE_clear_log();
    ASSERT_EQ(EXP_edit_exp_no_update(width, "12"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(area), 12.0 * 10.0);
    EXPECT_FALSE(UPDATE_is_entity_logged(area));
}

TEST_F(Exp, RefusedEditsLeaveEverythingAsItWas) {
    tag_t a = EXP_create_exp_tag(part, "a = 4");
    tag_t b = EXP_create_exp_tag(part, "b = 8 / a");
    tag_t c = EXP_create_exp_tag(part, "c = b + 1");
    struct Case {
        tag_t exp;
        const char* formula;
        int code;
    } cases[] = {
        {a, "0", DOCU_ERR_EXP_ARITHMETIC},  // b would divide by zero
        {a, "2 +* 3", DOCU_ERR_EXP_SYNTAX},
        {a, "", DOCU_ERR_EXP_SYNTAX},
        {a, "missing + 1", DOCU_ERR_EXP_UNKNOWN_NAME},
        {a, "c * 2", DOCU_ERR_EXP_CYCLE},  // a -> b -> c -> a
        {a, "a + 1", DOCU_ERR_EXP_CYCLE},
        {a, "sqrt(-1)", DOCU_ERR_EXP_ARITHMETIC},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(EXP_edit_exp_tag(test.exp, test.formula), test.code) << test.formula;
        EXPECT_STREQ(EXP_ask_formula_of_exp_tag(a), "4") << test.formula;
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(b), 2.0);
        EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(c), 3.0);
        EXPECT_FALSE(UPDATE_is_entity_logged(a));
    }
    EXPECT_EQ(EXP_ask_dependants(c).size(), 0u);

    // Creation refusals create nothing.
    std::size_t before = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "d = 1/0"); }), DOCU_ERR_EXP_ARITHMETIC);
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "a = 1"); }), DOCU_ERR_EXP_DUPLICATE_NAME);
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "1x = 1"); }), DOCU_ERR_EXP_BAD_NAME);
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "e = e + 1"); }), DOCU_ERR_EXP_CYCLE);
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "no formula"); }), DOCU_ERR_EXP_SYNTAX);
    EXPECT_EQ(CodeOf([&] { EXP_ask_value_of_exp_tag(part); }), DOCU_ERR_WRONG_CLASS);
    EXPECT_EQ(OM_ask_object_count(), before);
    EXPECT_EQ(CodeOf([&] { EXP_delete_exp_tag(a); }), DOCU_ERR_BAD_ARGUMENT);  // b uses it
    EXP_delete_exp_tag(c);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part, "c"), NULL_TAG);
}

// The forms that name the part edit only in the expression's own part.
TEST_F(Exp, EditsNamingThePart) {
    tag_t a = EXP_create_exp_tag(part, "a = 4");
    tag_t b = EXP_create_exp_tag(part, "b = a * 2");
    ASSERT_EQ(EXP_edit_exp_tag(part, a, "5"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(b), 10.0);
    EXPECT_TRUE(UPDATE_is_entity_logged(b));
    UPDATE_clear_log();
    ASSERT_EQ(EXP_edit_exp_no_update(part, a, "6"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(b), 12.0);
    EXPECT_FALSE(UPDATE_is_entity_logged(b));
    ASSERT_EQ(EXP_edit_exp_no_update(part, a, "  6 "), 0);  // the formula is kept without its blanks
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(a), "6");

    std::string otherName = name + ".other";
    tag_t other = PART_create_part(otherName.c_str(), PART_UNITS_MM, nullptr);
    EXPECT_EQ(EXP_edit_exp_tag(other, a, "7"), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(EXP_edit_exp_tag(b, a, "7"), DOCU_ERR_BAD_ARGUMENT);  // an object, not a part
    EXPECT_EQ(EXP_edit_exp_no_update(NULL_TAG, a, "7"), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(EXP_ask_ipe_status(), 0);
    EXP_set_ipe_status(1);
    EXPECT_EQ(EXP_ask_ipe_status(), 1);
    EXP_set_ipe_status(0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(a), 6.0);
    PART_close(other);
}

TEST_F(Exp, RenamingRewritesTheFormulasThatUseTheName) {
    tag_t len = EXP_create_exp_tag(part, "len = 5");
    tag_t other = EXP_create_exp_tag(part, "len2 = 1");
    tag_t use = EXP_create_exp_tag(part, "use = len*2 + len2 + 1e1");
    EXP_sys_rename_exp(len, "length");
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(use), "length*2 + len2 + 1e1");
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part, "length"), len);
    ASSERT_EQ(EXP_edit_exp_tag(len, "6"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(use), 23.0);
    EXPECT_EQ(CodeOf([&] { EXP_sys_rename_exp(other, "length"); }), DOCU_ERR_EXP_DUPLICATE_NAME);
    EXPECT_EQ(CodeOf([&] { EXP_sys_rename_exp(other, "bad name"); }), DOCU_ERR_EXP_BAD_NAME);
    EXPECT_EQ(CodeOf([&] { EXP_sys_rename_exp(other, "_pi"); }), DOCU_ERR_EXP_BAD_NAME);
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "_e = 1"); }), DOCU_ERR_EXP_BAD_NAME);
}

TEST_F(Exp, SystemExpressionsUnitsAndValueTexts) {
    tag_t p0 = EXP_create_system_exp_tag(part, "1.5");
    tag_t p1 = EXP_create_sys_exp_with_units(part, "p0 * 2", 7);
    EXPECT_STREQ(EXP_ask_name_of_exp_tag(p0), "p0");
    EXPECT_STREQ(EXP_ask_name_of_exp_tag(p1), "p1");
    EXPECT_EQ(EXP_create_system_name(part), "p2");
    EXPECT_EQ(EXP_create_system_name(part), "p3");  // a name proposed once is not proposed again
    EXPECT_STREQ(EXP_ask_name_of_exp_tag(EXP_create_system_exp_tag(part, "1")), "p4");
    EXPECT_EQ(EXP_ask_unit_type(p0), -1);
    EXPECT_EQ(EXP_ask_unit_type(p1), 7);
    EXP__set_unit_type(p0, 3);
    EXPECT_EQ(EXP_ask_unit_type(p0), 3);
    EXP_set_dimensionality(p1, EXP_length);
    EXPECT_EQ(EXP_ask_dimensionality(p1), EXP_length);
    EXPECT_EQ(CodeOf([&] { EXP_set_dimensionality(p1, 99); }), DOCU_ERR_BAD_ARGUMENT);

    double v = 0.1 + 0.2;
    double back = 0;
    ASSERT_TRUE(EXP_ask_value_of_exp_str(EXP_format_value(v).c_str(), &back));
    EXPECT_EQ(back, v);                       // the text gives the same double
    EXPECT_EQ(EXP_format_value(0.1), "0.1");  // and is no longer than it needs to be
    for (double x : {1.23456789012345678, -2.5e-7, 1e300, 5e-324}) {
        ASSERT_TRUE(EXP_ask_value_of_exp_str(EXP_format_value(x).c_str(), &back)) << x;
        EXPECT_EQ(back, x);
    }
    EXPECT_FALSE(EXP_ask_value_of_exp_str("p0 + 1", &back));
    EXPECT_FALSE(EXP_ask_value_of_exp_str("1 +", &back));
    EXPECT_EQ(EXP_ask_vars_of_exp_str(part, "a*b + a"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Exp, StringExpressionsHoldNoNumberForFormulas) {
    tag_t material = EXP_create_exp_tag(part, "material = \"steel\"");
    tag_t n = EXP_create_exp_tag(part, "n = 4");
    EXPECT_FALSE(EXP__is_number_type(material));
    EXPECT_TRUE(EXP__is_number_type(n));
    EXPECT_EQ(EXP_ask_value_of_exp_tag(material), 0.0);
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "m = material * 2"); }), DOCU_ERR_EXP_NOT_NUMBER);

    // Turning a number into a string is refused while a formula reads it, and is
    // logged as a change otherwise, even when the number was 0.
    tag_t twice = EXP_create_exp_tag(part, "twice = n * 2");
    EXPECT_EQ(EXP_edit_exp_tag(n, "\"four\""), DOCU_ERR_EXP_NOT_NUMBER);
    EXPECT_TRUE(EXP__is_number_type(n));
    EXP_delete_exp_tag(twice);
    tag_t zero = EXP_create_exp_tag(part, "zero = 0");
    UPDATE_clear_log();
    EXPECT_EQ(EXP_edit_exp_tag(zero, "\"nothing\""), 0);
    EXPECT_FALSE(EXP__is_number_type(zero));
    EXPECT_TRUE(UPDATE_is_entity_logged(zero));
    EXPECT_EQ(EXP_edit_exp_tag(zero, "\"a\" + \"b\""), DOCU_ERR_EXP_SYNTAX);  // one quoted text only
}

// The generic class test accepts the expressions that carry a text and a name
// (numbers and texts) and nothing else.
TEST_F(Exp, TheGenericClassTest) {
    const double value[3] = {1, 2, 3};
    const tag_t gone = EXP_create_exp_tag(part, "gone = 1");
    EXP_delete_exp_tag(gone);
    const struct {
        const char* what;
        tag_t tag;
        bool generic;
    } cases[] = {
        {"number", EXP_create_exp_tag(part, "n = 4"), true},
        {"text", EXP_create_exp_tag(part, "material = \"steel\""), true},
        {"system", EXP_create_system_exp_tag(part, "2 * n"), true},
        {"vector", OM_ask_object_tag(EXP_kq_create_vector_exp(part, value)), false},
        {"point", OM_ask_object_tag(EXP_kq_create_point_exp(part, value)), false},
        {"deleted", gone, false},
        {"part", part, false},
        {"null", NULL_TAG, false},
    };
    for (const auto& c : cases) EXPECT_EQ(EXP_is_generic(c.tag), c.generic) << c.what;
}

// A constant is an expression like another for formulas; only its own test tells
// it apart, and the mark is kept through save and load.
TEST_F(Exp, ConstantsAreReadByFormulasAndKeepTheirMark) {
    const tag_t k = EXP_create_constant_exp_tag(part, "k = 2.5");
    const tag_t n = EXP_create_exp_tag(part, "n = k * 2");
    EXPECT_TRUE(EXP_is_constant(k));
    EXPECT_FALSE(EXP_is_constant(n));
    EXPECT_FALSE(EXP_is_constant(EXP_create_system_exp_tag(part, "1")));
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(n), 5.0);
    EXPECT_EQ(CodeOf([&] { EXP_create_constant_exp_tag(part, "k = 1"); }), DOCU_ERR_EXP_DUPLICATE_NAME);
    EXPECT_EQ(CodeOf([&] { EXP_is_constant(part); }), DOCU_ERR_WRONG_CLASS);
    PART_save(part, nullptr);
    PART_close(part);
    part = PART_open(name.c_str());
    EXPECT_TRUE(EXP_is_constant(EXP_ask_exp_tag_of_var(part, "k")));
    EXPECT_FALSE(EXP_is_constant(EXP_ask_exp_tag_of_var(part, "n")));
}

TEST_F(Exp, PartsAndContext) {
    EXPECT_EQ(PART_ask_units(part), PART_UNITS_MM);
    EXPECT_EQ(PART_ask_release_number(part), PART_CURRENT_RELEASE);
    EXPECT_STREQ(PART_ask_filename_of_part(part), name.c_str());
    EXPECT_EQ(PART_ask_part_of_filename(name.c_str()), part);
    EXPECT_TRUE(PART_is_part_fully_loaded(part));
    EXPECT_FALSE(PART_partially_loaded(part));
    double f[2];
    PART_ask_tv_scale_factors(part, f);
    EXPECT_DOUBLE_EQ(f[0], 1000.0);
    EXPECT_DOUBLE_EQ(f[1] * f[0], 1.0);

    std::string inchName = name + ".in";
    tag_t inch = PART_create_part(inchName.c_str(), PART_UNITS_INCHES, nullptr);
    PART_ask_tv_scale_factors(inch, f);
    EXPECT_DOUBLE_EQ(f[1], 0.0254);
    EXPECT_DOUBLE_EQ(f[0] * 0.0254, 1.0);
    tag_t x = EXP_create_exp_tag(inch, "x = 1");
    EXPECT_EQ(PART_ask_part_of_object(x), inch);
    EXPECT_EQ(PART_ask_units_of_object(x), PART_UNITS_INCHES);
    // Names are per part: the same name lives in both.
    EXP_create_exp_tag(part, "x = 2");
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(EXP_ask_exp_tag_of_var(part, "x")), 2.0);

    CONTEXT_set_work_part(inch);
    EXPECT_EQ(CONTEXT_ask_work_part(), inch);
    EXPECT_NE(CONTEXT_ask_root_part(), NULL_TAG);
    EXPECT_EQ(CodeOf([&] { PART_create_part(inchName.c_str(), PART_UNITS_MM, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { PART_create_part("u.prt", 7, nullptr); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CodeOf([&] { PART_ask_units(x); }), DOCU_ERR_NO_PART);
    PART_close(inch);
    EXPECT_EQ(TAG_ask_pointer_of_tag(x), nullptr);
    EXPECT_NE(CONTEXT_ask_work_part(), inch);

    // A file that is no part is refused and leaves nothing behind.
    std::string junk = name + ".junk";
    {
        FILE* f2 = std::fopen(junk.c_str(), "wb");
        std::fputs("not a part file", f2);
        std::fclose(f2);
    }
    std::size_t before = OM_ask_object_count();
    EXPECT_NE(CodeOf([&] { PART_open(junk.c_str()); }), 0);
    EXPECT_EQ(OM_ask_object_count(), before);
    EXPECT_EQ(PART_ask_part_of_filename(junk.c_str()), NULL_TAG);
    std::filesystem::remove(junk);

    // A save under a name that cannot be written keeps the part's name.
    std::string unwritable = name + ".missing-directory/part.prt";
    EXPECT_NE(CodeOf([&] { PART_save(part, unwritable.c_str()); }), 0);
    EXPECT_STREQ(PART_ask_filename_of_part(part), name.c_str());
    EXPECT_EQ(PART_ask_part_of_filename(unwritable.c_str()), NULL_TAG);
}

}  // namespace

// Names are found in their own part through renames, deletions (by the store or
// the object manager), undo and a save and load.
TEST_F(Exp, NamesAreFoundThroughRenameDeleteUndoAndLoad) {
    const std::string otherName = TempPath("exp_other.prt");
    const tag_t other = PART_create_part(otherName.c_str(), PART_UNITS_MM, nullptr);
    const tag_t a = EXP_create_exp_tag(part, "a = 1");
    const tag_t b = EXP_create_exp_tag(part, "b = a + 1");
    const tag_t elsewhere = EXP_create_exp_tag(other, "a = 5");
    const auto find = [&](const char* name) { return EXP_ask_exp_tag_of_var(part, name); };
    EXPECT_EQ(find("a"), a);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(other, "a"), elsewhere);

    EXP_sys_rename_exp(a, "first");
    EXPECT_EQ(find("first"), a);
    EXPECT_EQ(find("a"), NULL_TAG);
    EXPECT_STREQ(EXP_ask_formula_of_exp_tag(b), "first + 1");
    const tag_t again = EXP_create_exp_tag(part, "a = 3");  // the old name is free
    EXPECT_EQ(CodeOf([&] { EXP_create_exp_tag(part, "first = 2"); }), DOCU_ERR_EXP_DUPLICATE_NAME);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    EXP_sys_rename_exp(a, "renamed");
    EXP_delete_exp_tag(again);
    const tag_t made = EXP_create_exp_tag(part, "made = 1");
    EXPECT_EQ(find("renamed"), a);
    EXPECT_EQ(find("a"), NULL_TAG);
    EXPECT_EQ(find("made"), made);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(find("first"), a);
    EXPECT_EQ(find("renamed"), NULL_TAG);
    EXPECT_EQ(find("a"), again);
    EXPECT_EQ(find("made"), NULL_TAG);

    OM_delete_object(TAG_ask_pointer_of_tag(again));  // past the store
    EXPECT_EQ(find("a"), NULL_TAG);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(other, "a"), elsewhere);

    PART_save(part, nullptr);
    PART_close(part);
    part = PART_open(name.c_str());
    const tag_t loaded = EXP_ask_exp_tag_of_var(part, "first");
    ASSERT_NE(loaded, NULL_TAG);
    EXPECT_NE(loaded, a);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(EXP_ask_exp_tag_of_var(part, "b")), 2.0);
    EXPECT_EQ(EXP_ask_exp_tag_of_var(part, "a"), NULL_TAG);
    PART_close(other);
    std::filesystem::remove(otherName);
}

// A chain of a million expressions, each reading the one before: an edit of the
// first recomputes all of them in order, without recursion as deep as the chain
// and without searching the part for every formula's names. The chain is built
// through the object manager (creating expressions one by one checks each new
// name against the whole part).
TEST_F(Exp, AMillionLongChainRecomputesInOrder) {
    constexpr int kChain = 1000000;
    tag_t first = EXP_create_exp_tag(part, "e0 = 1");
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    tag_t before = first;
    for (int i = 1; i <= kChain; ++i) {
        auto* e = static_cast<Orvo::EXP_expression*>(OM_create_object(Orvo::EXP_expression::ThisClassId));
        OM_add_to_root_object_group(group, e);
        const std::string name = "e" + std::to_string(i);
        const std::string formula = "e" + std::to_string(i - 1) + " + 1";
        OM_set_string(e, Orvo::EXP_expression::nameAttId, name.c_str());
        OM_set_string(e, Orvo::EXP_expression::formulaAttId, formula.c_str());
        OM_set_double(e, Orvo::EXP_expression::valueAttId, i + 1.0);
        OM_set_array_length(e, Orvo::EXP_expression::refsAttId, 1);
        OM_set_tag_elem(e, Orvo::EXP_expression::refsAttId, 0, before);
        before = OM_ask_object_tag(e);
    }
    const tag_t last = before;
    // a renamed link is still found through its reference by the formula that was rewritten with it
    EXP_sys_rename_exp(EXP_ask_exp_tag_of_var(part, "e500"), "middle");
    ASSERT_EQ(EXP_edit_exp_no_update(first, "2"), 0);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(last), 2.0 + kChain);
    EXPECT_DOUBLE_EQ(EXP_ask_value_of_exp_tag(EXP_ask_exp_tag_of_var(part, "e501")), 503.0);
}
