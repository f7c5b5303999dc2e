// Terminal objects of virtual blend curves and their lists: the values kept
// exactly and undone, the list's append rule, its index errors and ownership.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/terminal_objects.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"

using namespace Orvo::WireFrame;
using testsupport::CodeOf;

namespace {

// Makes terminal objects and lists of them, then checks them by reading back values, error codes,
// owners and the count of live objects. Where a test wants a real entity it gives the terminal the
// fixture's part, elsewhere NULL_TAG. The undo checks set a mark, change or make objects, roll
// back and read again, so an object made before the mark outlives the rollback. What a test makes
// it also deletes: a terminal by itself while no list holds it, otherwise through its list.
class TerminalObjects : public testsupport::LibraryPartTest {};

TEST_F(TerminalObjects, ValuesAreKeptExactly) {
    // 0.375 and 1e10 have exact double representations, so the comparisons below can ask for
    // equality without a tolerance.
    TerminalObject* t = CreateTerminalObject(part, static_cast<IntersectionType_e>(4), 0.375, 1e10);
    EXPECT_EQ(t->GetEntity(), part);
    EXPECT_EQ(static_cast<int>(t->GetIntersectionType()), 4);
    EXPECT_EQ(t->GetParam(), 0.375);
    EXPECT_EQ(t->GetDistance(), 1e10);
    // The mark comes after the creation: the rollback takes back the four setters but leaves t
    // itself alive for the reads that follow.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    t->SetIntersectionType(static_cast<IntersectionType_e>(1));
    t->SetParam(0.5);
    t->SetDistance(2.0);
    t->SetEntity(NULL_TAG);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(static_cast<int>(t->GetIntersectionType()), 4);
    EXPECT_EQ(t->GetParam(), 0.375);
    EXPECT_EQ(t->GetDistance(), 1e10);
    EXPECT_EQ(t->GetEntity(), part);
    OM_delete_object(t);
}

TEST_F(TerminalObjects, ListsAppendAtTheirLengthAndRefuseOtherIndices) {
    IntersectObjects* list = IntersectObjectsFactory::Object(0, nullptr);
    EXPECT_EQ(list->GetNumTerminalObjects(), 0);
    EXPECT_EQ(CodeOf([&] { list->GetTerminalObject(0); }), Orvo::OM::kIndexOutOfRangeError);
    TerminalObject* first = CreateTerminalObject(NULL_TAG, {}, 0.1, 1e10);
    TerminalObject* far = CreateTerminalObject(NULL_TAG, {}, 0.9, 1e10);
    // At length 0 the one index that can be set is 0, which appends; 2 would leave places 0 and 1
    // unfilled.
    EXPECT_EQ(CodeOf([&] { list->SetTerminalObject(2, far); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(CodeOf([&] { list->SetTerminalObject(-1, far); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(list->GetNumTerminalObjects(), 0);
    list->SetTerminalObject(0, first);
    EXPECT_EQ(list->GetNumTerminalObjects(), 1);
    EXPECT_EQ(list->GetTerminalObject(0), first);
    EXPECT_EQ(CodeOf([&] { list->GetTerminalObject(-1); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(CodeOf([&] { list->GetTerminalObject(1); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(OM_ask_top_object(first), list);  // owned: deleted with the list
    // Both attempts to add far were refused, so no list owns it and it needs its own delete; first
    // goes with the list and must not be deleted here.
    OM_delete_object(far);
    OM_delete_object(list);

    // The two distances differ, so reading 3.0 at index 1 shows that the list keeps the array's
    // order.
    TerminalObject* pair[2] = {CreateTerminalObject(NULL_TAG, {}, 0.2, 1e10),
                               CreateTerminalObject(NULL_TAG, {}, 0.8, 3.0)};
    IntersectObjects* made = IntersectObjectsFactory::Object(2, pair);
    ASSERT_EQ(made->GetNumTerminalObjects(), 2);
    EXPECT_EQ(made->GetTerminalObject(1)->GetDistance(), 3.0);
    OM_delete_object(made);
}

// Each setter alone logs the object for undo: rolled back, the value returns.
TEST_F(TerminalObjects, EachSetterAloneIsUndone) {
    TerminalObject* t = CreateTerminalObject(part, static_cast<IntersectionType_e>(4), 0.375, 1e10);
    // Every round starts from the same values because the rollback before it restored them. All
    // four are read each time, and the streamed number tells which setter failed.
    for (int which = 0; which < 4; ++which) {
        const OM_undo_mark_t mark = OM_set_undo_mark();
        if (which == 0) t->SetIntersectionType(static_cast<IntersectionType_e>(1));
        if (which == 1) t->SetParam(0.5);
        if (which == 2) t->SetDistance(2.0);
        if (which == 3) t->SetEntity(NULL_TAG);
        OM_rollback_to_mark(mark);
        EXPECT_EQ(static_cast<int>(t->GetIntersectionType()), 4) << which;
        EXPECT_EQ(t->GetParam(), 0.375) << which;
        EXPECT_EQ(t->GetDistance(), 1e10) << which;
        EXPECT_EQ(t->GetEntity(), part) << which;
    }
    OM_delete_object(t);
}

// A parameter or distance that is not a finite number is refused and no
// object is left behind.
TEST_F(TerminalObjects, NonFiniteValuesAreRefusedAndNothingIsMade) {
    const std::size_t objects = OM_ask_object_count();
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Each pair has just one value that is not finite, so a refusal can be traced to it; 1e10 is
    // large but finite and is accepted elsewhere.
    for (auto [param, distance] : {std::pair{nan, 1e10}, std::pair{0.5, inf}, std::pair{-inf, 1.0}}) {
        EXPECT_EQ(CodeOf([&] { CreateTerminalObject(part, IntersectionType_e{}, param, distance); }),
                  Orvo::OM::kBadValueError);
        EXPECT_EQ(OM_ask_object_count(), objects);
    }
}

}  // namespace

// Terminals are made before the list that takes them; a list made and deleted
// under an undo mark is rolled back without touching the freed list.
TEST_F(TerminalObjects, ListsMadeAndDeletedUnderAMarkRollBack) {
    const std::size_t objects = OM_ask_object_count();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    for (int round = 0; round < 3; ++round) {
        TerminalObject* ends[2] = {CreateTerminalObject(NULL_TAG, IntersectionType_e{}, 1.0, 2.0),
                                   CreateTerminalObject(NULL_TAG, IntersectionType_e{}, 3.0, 4.0)};
        IntersectObjects* list = IntersectObjectsFactory::Object(2, ends);
        OM_delete_object(list);
    }
    // Only the lists were deleted, so an unchanged count shows that each took its two terminals
    // with it.
    EXPECT_EQ(OM_ask_object_count(), objects);
    OM_rollback_to_mark(mark);
    // Everything was both made and deleted after the mark, so the rollback must bring nothing
    // back.
    EXPECT_EQ(OM_ask_object_count(), objects);
}
