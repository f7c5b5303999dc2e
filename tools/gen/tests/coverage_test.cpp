// Builds code the generator emits for every attribute form (scalars of each type
// with defaults, fixed and multi-dimensional arrays, variable arrays, owned
// sub-objects, transient pointers, optional and protected attributes) and checks
// that it registers and behaves.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <vector>

#include "gen/GenCoverage.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_describe.h"
#include "bedrock/om_undo.h"
#include "testsupport/errors.h"

void FIGUR_register_schema_GenCoverage();

using namespace Orvo::Cov;

namespace {

class GenCoverage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FIGUR_register_schema_GenCoverage(); }
};

template <class F>
void ExpectIndexError(F&& body) {
    testsupport::RaisedText(Orvo::OM::kIndexOutOfRangeError, std::forward<F>(body));
}

}  // namespace

// Runs before the suite below registers the schema. A registrant whose memory
// cannot be had is reported (the memory manager raises out of the registration)
// rather than leaving its class unregistered in silence; a later call registers.
TEST(GenRegistration, AHolderWithoutMemoryRaisesAndALaterCallRegisters) {
    ASSERT_EQ(HolderClassId, 0);
    SM_set_limit(1);
    bool outOfMemory = false;
    try {
        FIGUR_register_schema_GenCoverage();
    } catch (const Orvo::Error::Severe& e) {
        outOfMemory = e.IsOutOfMemory();
    }
    SM_set_limit(0);
    EXPECT_TRUE(outOfMemory);
    EXPECT_EQ(HolderClassId, 0);
    FIGUR_register_schema_GenCoverage();
    EXPECT_GT(HolderClassId, 0);
    EXPECT_GT(LeafClassId, 0);
}

TEST_F(GenCoverage, RegistersWithDescribedNumbers) {
    EXPECT_EQ(OM_ask_class_number(HolderClassId), 100u);
    EXPECT_EQ(OM_ask_class_number(LeafClassId), 200u);
    OM_attribute_info_s info{};
    ASSERT_TRUE(OM_ask_attribute_info(Holder::frameAttId, &info));
    EXPECT_EQ(info.number, 109u);
    EXPECT_EQ(info.elementCount, 2u);  // two dimensions
    ASSERT_TRUE(OM_ask_attribute_info(Holder::scratchAttId, &info));
    EXPECT_EQ(info.number, 0x80000000u);
    ASSERT_TRUE(OM_ask_attribute_info(Holder::extraAttId, &info));
    EXPECT_EQ(info.number, 113u);
    EXPECT_TRUE(info.optional);
    EXPECT_EQ(OM_ask_class_attribute_count(HolderClassId), 17);  // with the holder of the optional ones
}

TEST_F(GenCoverage, ScalarsStartAtTheirDefaultsAndRoundTrip) {
    Holder* h = HolderFactory::Make();
    EXPECT_EQ(h->AskSecret(), 41);  // the factory ran the initialiser
    EXPECT_TRUE(h->GetFlag());
    EXPECT_EQ(h->GetCount(), 7);
    EXPECT_EQ(h->GetValue(), 2.5);
    EXPECT_EQ(h->GetLetter(), 'q');
    EXPECT_STREQ(h->GetLabel(), "none");
    h->SetFlag(false);
    h->SetCount(-3);
    h->SetSize(1 << 20);
    h->SetValue(-0.125);
    h->SetLetter('z');
    h->SetLabel("named");
    EXPECT_FALSE(h->GetFlag());
    EXPECT_EQ(h->GetCount(), -3);
    EXPECT_EQ(h->GetSize(), 1 << 20);
    EXPECT_EQ(h->GetValue(), -0.125);
    EXPECT_EQ(h->GetLetter(), 'z');
    EXPECT_STREQ(h->GetLabel(), "named");
    int local = 5;
    h->SetScratch(&local);
    EXPECT_EQ(h->GetScratch(), &local);
    OM_delete_object(h);
}

TEST_F(GenCoverage, ArraysCheckTheirBoundsAndVariableOnesAppend) {
    Holder* h = HolderFactory::Make();
    Holder* other = HolderFactory::Make();
    const tag_t ends[2] = {OM_ask_object_tag(other), OM_ask_object_tag(h)};
    h->SetEnds(ends);
    EXPECT_EQ(h->GetEndsElem(1), OM_ask_object_tag(h));
    ExpectIndexError([&] { h->SetEndsElem(2, 0); });
    h->SetLink(OM_ask_object_tag(other));
    EXPECT_EQ(OM_count_referencing_top_objects(other, HolderClassId), 1);

    h->SetFrameElem(15, 1.0);  // a 4x4 array holds 16 elements
    EXPECT_EQ(h->GetFrameElem(15), 1.0);
    ExpectIndexError([&] { h->SetFrameElem(16, 1.0); });

    EXPECT_EQ(h->GetSamplesLength(), 0);
    h->SetSamplesElem(0, 0.5);
    h->SetSamplesElem(1, 1.5);
    ExpectIndexError([&] { h->SetSamplesElem(3, 2.5); });
    ExpectIndexError([&] { (void)h->GetSamplesElem(2); });
    EXPECT_EQ(h->GetSamplesLength(), 2);
    EXPECT_EQ(h->GetSamplesElem(1), 1.5);
    h->SetSamplesLength(1);
    EXPECT_EQ(h->GetSamplesLength(), 1);
    OM_delete_object(h);
    OM_delete_object(other);
}

TEST_F(GenCoverage, SubObjectsAreOwnedAndOptionalValuesComeAndGo) {
    Holder* h = HolderFactory::Make();
    Leaf* child = LeafFactory::Create();
    h->SetChild(child);
    EXPECT_EQ(h->GetChild(), child);
    EXPECT_EQ(OM_ask_subobject_owner(child), h);
    Leaf* first = LeafFactory::Create();
    h->SetLeavesElem(0, first);
    EXPECT_EQ(h->GetLeavesElem(0), first);
    Leaf* stray = LeafFactory::Create();
    ExpectIndexError([&] { h->SetLeavesElem(2, stray); });
    EXPECT_EQ(OM_ask_subobject_owner(stray), nullptr);
    // A refused value at the append position leaves the array as it was: a leaf that
    // has an owner already, and one deleted under an undo mark.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    Leaf* gone = LeafFactory::Create();
    OM_delete_object(gone);
    for (Leaf* bad : {child, gone}) {
        EXPECT_THROW(h->SetLeavesElem(1, bad), Orvo::Error::Severe);
        EXPECT_EQ(h->GetLeavesLength(), 1);
    }
    OM_rollback_to_mark(mark);
    OM_delete_object(stray);

    EXPECT_FALSE(h->HasExtra());
    h->SetExtra(9);
    EXPECT_TRUE(h->HasExtra());
    EXPECT_EQ(h->GetExtra(), 9);
    h->RemoveExtraAtt();
    EXPECT_FALSE(h->HasExtra());
    const tag_t childTag = OM_ask_object_tag(child);
    OM_delete_object(h);
    EXPECT_EQ(TAG_ask_pointer_of_tag(childTag), nullptr);  // deleted with its owner
}

TEST_F(GenCoverage, ElementAndScalarWritesAreUndone) {
    Holder* h = HolderFactory::Make();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    h->SetFrameElem(5, 3.0);
    h->SetSamplesElem(0, 4.0);
    h->SetLabel("changed");
    h->SetValue(8.0);  // logged once in the mark by the first write
    h->SetFlag(false);
    h->SetCount(11);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(h->GetFrameElem(5), 0.0);
    EXPECT_EQ(h->GetSamplesLength(), 0);
    EXPECT_STREQ(h->GetLabel(), "none");
    EXPECT_EQ(h->GetValue(), 2.5);
    EXPECT_TRUE(h->GetFlag());
    EXPECT_EQ(h->GetCount(), 7);
    OM_delete_object(h);
}

// An object deleted under a mark is kept for undo: its accessors refuse it as the
// object manager's calls do, and serve again once the deletion is rolled back.
TEST_F(GenCoverage, AnObjectKeptForUndoRefusesItsAccessors) {
    Holder* h = HolderFactory::Make();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(h);
    testsupport::RaisedText(Orvo::OM::kDeletedTagError, [&] { (void)h->GetValue(); });
    testsupport::RaisedText(Orvo::OM::kDeletedTagError, [&] { (void)h->GetFrameElem(0); });
    testsupport::RaisedText(Orvo::OM::kDeletedTagError, [&] { h->SetValue(1.0); });
    OM_rollback_to_mark(mark);
    EXPECT_EQ(h->GetValue(), 2.5);
    OM_delete_object(h);
}

// A double attribute holds finite values only: each setter form, on the field in
// place or through the object manager's calls, refuses not-a-number and both
// infinities with 910008 and leaves every value as it was; a whole array with one
// bad value among good ones stores none of them.
TEST_F(GenCoverage, DoubleSettersRefuseValuesThatAreNotFinite) {
    Holder* h = HolderFactory::Make();
    Leaf* leaf = LeafFactory::Create();
    h->SetChild(leaf);
    h->SetSamplesElem(0, 0.5);
    const auto state = [&] {
        std::vector<double> values{h->GetValue(), double(h->GetSamplesLength()), h->GetSamplesElem(0),
                                   double(h->HasWeight()), leaf->GetValue()};
        for (int i = 0; i < 16; ++i) values.push_back(h->GetFrameElem(i));
        return values;
    };
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        double frame[16];
        for (int i = 0; i < 16; ++i) frame[i] = i + 1.0;
        frame[9] = bad;
        const testsupport::RefusalCase cases[] = {
            {"a single value", [&] { h->SetValue(bad); }, state},
            {"an element of a fixed array", [&] { h->SetFrameElem(3, bad); }, state},
            {"a whole fixed array", [&] { h->SetFrame(frame); }, state},
            {"an element of a variable array", [&] { h->SetSamplesElem(0, bad); }, state},
            {"an element appended to a variable array", [&] { h->SetSamplesElem(1, bad); }, state},
            {"an optional value", [&] { h->SetWeight(bad); }, state},
            {"a sub-object's value", [&] { leaf->SetValue(bad); }, state},
        };
        SCOPED_TRACE(bad);
        testsupport::ExpectRefusedChangingNothing(cases, Orvo::OM::kBadValueError);
    }
    // The largest finite values are values like any other.
    h->SetValue(DBL_MAX);
    h->SetWeight(-DBL_MAX);
    h->SetSamplesElem(1, DBL_TRUE_MIN);
    EXPECT_EQ(h->GetValue(), DBL_MAX);
    EXPECT_EQ(h->GetWeight(), -DBL_MAX);
    EXPECT_EQ(h->GetSamplesElem(1), DBL_TRUE_MIN);
    OM_delete_object(h);
}
