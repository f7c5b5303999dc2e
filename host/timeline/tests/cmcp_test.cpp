// Copy and paste: a chain of smart objects copied through one closure (the base
// definition copy maps parents to their copies and copies every value), a
// parent left without copy, failing and refused copies, paste failures of nested
// pastes, and recorded pick points.
#include <gtest/gtest.h>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "copy_family.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "testsupport/errors.h"
#include "timeline/cmcp.h"

namespace {

using namespace CopyFamily;

struct Parts : ::testing::Test {
    tag_t source = NULL_TAG, target = NULL_TAG;
    void SetUp() override {
        static int n = 0;
        ++n;
        PART_create_part(("cmcp_source_" + std::to_string(n) + ".prt").c_str(), PART_UNITS_MM, &source);
        PART_create_part(("cmcp_target_" + std::to_string(n) + ".prt").c_str(), PART_UNITS_MM, &target);
        CONTEXT_set_work_part(source);
    }
    void TearDown() override {
        g_failingCopies.clear();
        PART_close(target);
        PART_close(source);
    }
};

TEST_F(Parts, AChainIsCopiedWithItsParentsMappedToTheirCopies) {
    tag_t a = CreatePlain(source, 2.0);
    tag_t b = CreateOffset(source, a, 1.5, "b's label");
    ASSERT_DOUBLE_EQ(Value(b)->m_value, 3.5);

    CONTEXT_set_work_part(target);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    tag_t a2 = NULL_TAG, b2 = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, a, &a2), 0);
    ASSERT_EQ(CMCP_copy_object(closure, b, &b2), 0);
    ASSERT_NE(a2, NULL_TAG);
    ASSERT_NE(b2, NULL_TAG);
    EXPECT_EQ(PART_ask_part_of_object(b2), target);
    // The map holds both; asking again hands out the same copy.
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), a), a2);
    EXPECT_EQ(
        OM_lookup_in_tag_map(static_cast<OM_tag_map*>(OM_ask_pointer(closure, Orvo::CMCP_closure::copy_setAttId)), b),
        b2);
    tag_t again = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, b, &again), 0);
    EXPECT_EQ(again, b2);

    // The copied definition: its parent is the parent's copy, every value came along,
    // the owned note is a copy of its own.
    CopyParms* copied = ParmsOf(b2);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, ParmsOf(b));
    EXPECT_EQ(copied->m_parent, a2);
    EXPECT_DOUBLE_EQ(copied->m_offset, 1.5);
    EXPECT_STREQ(copied->m_label, "b's label");
    ASSERT_NE(copied->m_note, nullptr);
    EXPECT_NE(copied->m_note, ParmsOf(b)->m_note);
    EXPECT_DOUBLE_EQ(OM_ask_double(copied->m_note, CopyNote::weightAttId), 0.5);
    // The copy is associative to the copied parent, not to the source.
    EXPECT_EQ(SO_ask_parents(b2, 0), std::vector<tag_t>{a2});
    OM_set_double(Value(a2), CopyValue::valueAttId, 10.0);
    EXPECT_EQ(SO_evaluate(b2), SO_update_changed);
    EXPECT_DOUBLE_EQ(Value(b2)->m_value, 11.5);
    EXPECT_DOUBLE_EQ(Value(b)->m_value, 3.5);
    EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty());
    CMCP_delete_closure(closure);
    EXPECT_NE(TAG_ask_pointer_of_tag(b2), nullptr);  // the copies stay
}

TEST_F(Parts, AParentWithoutCopyStaysAndTheBaseNeedsAClosure) {
    tag_t a = CreatePlain(source, 2.0);
    tag_t b = CreateOffset(source, a, 1.0, "b");
    Orvo::CMCP_closure* closure = CMCP_create_closure(true);
    EXPECT_TRUE(CMCP_ask_allow_interpart(closure));
    tag_t b2 = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, b, &b2), 0);
    EXPECT_EQ(ParmsOf(b2)->m_parent, a);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), a), NULL_TAG);

    // Without a closure the base copy has no map: 670001 and nothing changes.
    tag_t c = CreatePlain(source, 0.0);
    EXPECT_EQ(ParmsOf(b)->copy(b, nullptr, c), 670001);
    EXPECT_FALSE(SO_is_so(c));
    // A target that is no smart object raises and leaves no stray definition.
    tag_t exp = EXP_create_system_exp_tag(source, "1");
    const std::size_t objects = OM_ask_object_count();
    EXPECT_NE(testsupport::CodeOf([&] { ParmsOf(b)->copy(b, closure, exp); }), 0);
    EXPECT_EQ(OM_ask_object_count(), objects);
    CMCP_delete_closure(closure);
}

TEST_F(Parts, FailingAndRefusedCopiesAnswerTheirCodes) {
    tag_t a = CreatePlain(source, 2.0);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    g_failingCopies.insert(a);
    tag_t copy = 77;
    EXPECT_EQ(CMCP_copy_object(closure, a, &copy), 674999);
    EXPECT_EQ(copy, NULL_TAG);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), a), NULL_TAG);
    // Only smart objects copy themselves.
    tag_t exp = EXP_create_system_exp_tag(source, "1");
    EXPECT_EQ(CMCP_copy_object(closure, exp, &copy), CMCP_ERR_not_copyable);
    EXPECT_EQ(CMCP_copy_object(closure, 999999, &copy), CMCP_ERR_not_copyable);
    EXPECT_EQ(CMCP_copy_object(nullptr, a, &copy), CMCP_ERR_bad_argument);
    EXPECT_EQ(CMCP_copy_object(closure, a, nullptr), CMCP_ERR_bad_argument);
    CMCP_delete_closure(closure);
}

TEST_F(Parts, FailuresGoToTheNewestPaste) {
    Orvo::CMCP_closure* outer = CMCP_create_closure(false);
    CMCP_register_paste_failed_object("outer.cpp", 10, 5, 0, 674466);
    Orvo::CMCP_closure* inner = CMCP_create_closure(false);
    CMCP_register_paste_failed_object("inner.cpp", 20, 6, 7, 671254);
    CMCP_delete_closure(inner);
    CMCP_register_paste_failed_object("outer.cpp", 30, 8, 0, 674487);
    auto failures = CMCP_ask_paste_failures(outer);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].code, 674466);
    EXPECT_EQ(failures[0].file, "outer.cpp");
    EXPECT_EQ(failures[1].line, 30);
    EXPECT_EQ(failures[1].object, 8u);
    EXPECT_TRUE(CMCP_ask_paste_failures(inner).empty());  // gone with its paste
    CMCP_delete_closure(outer);
    EXPECT_EQ(CMCP_ask_copy_map(outer), nullptr);
    // Outside any paste the failure only reaches the log.
    CMCP_register_paste_failed_object("none.cpp", 1, 1, 0, 1);
}

TEST_F(Parts, AClosureTakenAwayByUndoCanStillBeEnded) {
    OM_undo_mark_t mark = OM_set_undo_mark();
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    OM_rollback_to_mark(mark);
    CMCP_delete_closure(closure);  // the paste ends without touching the gone object
    EXPECT_EQ(CMCP_ask_copy_map(closure), nullptr);
}

TEST(CmcpPickPoints, OnlyRecordedPairsHaveAPickPoint) {
    double p[3] = {9, 9, 9};
    int reversed = 9;
    EXPECT_FALSE(CMCP_ask_object_pick_point(10, 11, p, &reversed));
    EXPECT_EQ(reversed, 0);
    EXPECT_EQ(p[0], 0.0);
    const double picked[3] = {1, 2, 3};
    CMCP_set_object_pick_point(10, 11, picked, 1);
    ASSERT_TRUE(CMCP_ask_object_pick_point(10, 11, p, &reversed));
    EXPECT_EQ(reversed, 1);
    EXPECT_EQ(p[2], 3.0);
    EXPECT_FALSE(CMCP_ask_object_pick_point(11, 10, p, &reversed));  // the pair is ordered
    CMCP_clear_object_pick_points();
    EXPECT_FALSE(CMCP_ask_object_pick_point(10, 11, p, &reversed));
}

}  // namespace
