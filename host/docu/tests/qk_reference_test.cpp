// Transient parts built from foreign datasets: their flags and dataset ids, new tags
// at every build, the checksum index (one object, an ambiguous set, none, an edit
// seen at once), the user-name iteration by entity type, and the checksum base that
// answers "InvalidChecksum" for a failed computation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "test_family.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using Orvo::Part::QkReferenceManager;
using testsupport::TempPath;

namespace {

// The checksum of a test value: its value as text; a value of 13 cannot be checksummed.
std::string ValueChecksum(const Orvo::OM::Object* object, int mode, std::uint16_t) {
    const double value = static_cast<const TestFamily::TestValue*>(object)->m_value;
    if (value == 13.0) ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "thirteen");
    return std::to_string(mode) + ":" + std::to_string(value);
}

class ValueChecksumOf : public Orvo::Part::QkReferenceChecksum {
public:
    using QkReferenceChecksum::QkReferenceChecksum;

protected:
    std::string ComputeChecksum(int mode, std::uint16_t version) const override {
        return ValueChecksum(Object(), mode, version);
    }
};

// The dataset: values 1, 2, 2 and 5; the first 2 is named "twin" and so is the 5.
struct Dataset {
    std::vector<tag_t> made;
};
void Build(tag_t part, void* data) {
    auto* dataset = static_cast<Dataset*>(data);
    dataset->made.clear();
    for (double v : {1.0, 2.0, 2.0, 5.0}) dataset->made.push_back(TestFamily::CreatePlain(part, v));
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(dataset->made[1]), "twin");
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(dataset->made[3]), "twin");
}

class QkReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestFamily::Init();
        QkReferenceManager::RegisterChecksumFn(TestFamily::TestValueClassId, &ValueChecksum);
    }
    tag_t BuildPart(unsigned flags = PART_TRANSIENT_STABLE_NAMES) {
        return PART_build_transient_part(TempPath("foreign.prt").c_str(), PART_UNITS_MM, "dataset-7", flags, &Build,
                                         &dataset);
    }
    Dataset dataset;
};

TEST_F(QkReference, TransientPartsKeepTheirDatasetAndFlagsAndGetNewTagsAtEveryBuild) {
    const tag_t part = BuildPart(PART_TRANSIENT_STABLE_NAMES);
    const std::vector<tag_t> first = dataset.made;
    EXPECT_TRUE(PART_ask_initially_transient(part));
    EXPECT_TRUE(PART_ask_transient_object(TAG_ask_pointer_of_tag(first[0])));
    EXPECT_EQ(Orvo::Part::ForeignData::EstablishDatasetId(part), "dataset-7");
    EXPECT_TRUE(Orvo::Part::ForeignData::CompareDatasetIds(part, "dataset-7"));
    EXPECT_FALSE(Orvo::Part::ForeignData::CompareDatasetIds(part, "dataset-8"));
    EXPECT_TRUE(Orvo::Part::QkContainsStableNames(part));
    EXPECT_FALSE(Orvo::Part::GetUnresolvedQkRefsFlag(part));
    PART_close(part);
    EXPECT_FALSE(PART_ask_initially_transient(part));

    const tag_t again = BuildPart(PART_TRANSIENT_KEEP_UNRESOLVED);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(dataset.made[i], first[i]);
    EXPECT_FALSE(Orvo::Part::QkContainsStableNames(again));
    EXPECT_TRUE(Orvo::Part::GetUnresolvedQkRefsFlag(again));
    PART_close(again);

    // A plain part is not transient and has no dataset.
    tag_t plain = NULL_TAG;
    PART_create_part(TempPath("plain.prt").c_str(), PART_UNITS_MM, &plain);
    EXPECT_FALSE(PART_ask_initially_transient(plain));
    EXPECT_EQ(Orvo::Part::ForeignData::EstablishDatasetId(plain), "");
    EXPECT_FALSE(PART_ask_transient_object(TAG_ask_pointer_of_tag(TestFamily::CreatePlain(plain, 1.0))));
    PART_close(plain);
}

TEST_F(QkReference, BuildRefusesBadInputAndABuilderFailureLeavesNoPart) {
    const std::size_t parts = PART_ask_loaded_parts().size();
    EXPECT_EQ(testsupport::CodeOf([&] {
                  PART_build_transient_part(TempPath("x.prt").c_str(), PART_UNITS_MM, "", 0, &Build, &dataset);
              }),
              DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  PART_build_transient_part(TempPath("x.prt").c_str(), PART_UNITS_MM, "d", 0, nullptr, nullptr);
              }),
              DOCU_ERR_BAD_ARGUMENT);
    auto failing = [](tag_t part, void*) {
        TestFamily::CreatePlain(part, 1.0);
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "foreign data unreadable");
    };
    EXPECT_EQ(testsupport::CodeOf([&] {
                  PART_build_transient_part(TempPath("x.prt").c_str(), PART_UNITS_MM, "d", 0, failing, nullptr);
              }),
              DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(PART_ask_loaded_parts().size(), parts);
}

TEST_F(QkReference, ChecksumIndexAnswersTheObjectASetOrNothingAsThePartStandsNow) {
    const tag_t part = BuildPart();
    QkReferenceManager manager = QkReferenceManager::Of(part);
    const Orvo::OM::Object* one = manager.DetermineQvObjectFromChecksum(
        0, 4, ValueChecksum(TAG_ask_pointer_of_tag(dataset.made[0]), 0, 4));
    EXPECT_EQ(one, TAG_ask_pointer_of_tag(dataset.made[0]));
    EXPECT_EQ(manager.DetermineQvObjectFromChecksum(1, 4, "0:1.000000"), nullptr);  // another mode
    EXPECT_EQ(manager.DetermineQvObjectFromChecksum(0, 4, "InvalidChecksum"), nullptr);

    const std::string two = ValueChecksum(TAG_ask_pointer_of_tag(dataset.made[1]), 0, 4);
    Orvo::OM::Object* twins = manager.DetermineQvObjectFromChecksum(0, 4, two);
    ASSERT_NE(twins, nullptr);
    ASSERT_TRUE(Orvo::OM::IsSubClass(twins->GetClassId(), Orvo::OM::Set::ThisClassId));
    const auto* set = static_cast<const Orvo::OM::Set*>(twins);
    EXPECT_EQ(set->Size(), 2);
    EXPECT_TRUE(set->Contains(dataset.made[1]) && set->Contains(dataset.made[2]));

    // An edit is seen by the next search: the second 2 becomes 3, the first stands alone.
    TestFamily::SetPlain(dataset.made[2], 3.0);
    EXPECT_EQ(manager.DetermineQvObjectFromChecksum(0, 4, two), TAG_ask_pointer_of_tag(dataset.made[1]));
    PART_close(part);
}

// The index the manager keeps between searches follows every change of the part:
// edits with and without undo marks (also a second write of an object already
// logged in the mark, which logs nothing new), a mark discarded into an enclosing
// one that holds such objects, undo, new and deleted objects, a save and load, and
// a checksum function registered anew.
TEST_F(QkReference, KeptChecksumIndexFollowsEditsUndoNewObjectsAndLoad) {
    const tag_t part = BuildPart();
    QkReferenceManager manager = QkReferenceManager::Of(part);
    auto find = [&](const std::string& checksum) { return manager.DetermineQvObjectFromChecksum(0, 4, checksum); };
    auto object = [&](std::size_t i) { return TAG_ask_pointer_of_tag(dataset.made[i]); };
    EXPECT_EQ(find("0:1.000000"), object(0));
    EXPECT_EQ(find("0:5.000000"), object(3));

    TestFamily::SetPlain(dataset.made[0], 7.0);  // no undo mark
    EXPECT_EQ(find("0:7.000000"), object(0));
    EXPECT_EQ(find("0:1.000000"), nullptr);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    EXPECT_EQ(find("0:5.000000"), object(3));
    TestFamily::SetPlain(dataset.made[3], 9.0);
    EXPECT_EQ(find("0:9.000000"), object(3));
    TestFamily::SetPlain(dataset.made[3], 11.0);  // logged in the mark already
    EXPECT_EQ(find("0:11.000000"), object(3));
    EXPECT_EQ(find("0:9.000000"), nullptr);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(find("0:5.000000"), object(3));
    EXPECT_EQ(find("0:11.000000"), nullptr);

    const OM_undo_mark_t outer = OM_set_undo_mark();
    TestFamily::SetPlain(dataset.made[0], 20.0);
    const OM_undo_mark_t inner = OM_set_undo_mark();
    EXPECT_EQ(find("0:20.000000"), object(0));
    OM_discard_undo_mark(inner);
    TestFamily::SetPlain(dataset.made[0], 21.0);  // logged in the enclosing mark already
    EXPECT_EQ(find("0:21.000000"), object(0));
    OM_discard_undo_mark(outer);

    const tag_t added = TestFamily::CreatePlain(part, 5.0);
    Orvo::OM::Object* twins = find("0:5.000000");
    ASSERT_NE(twins, nullptr);
    ASSERT_TRUE(Orvo::OM::IsSubClass(twins->GetClassId(), Orvo::OM::Set::ThisClassId));
    EXPECT_EQ(static_cast<const Orvo::OM::Set*>(twins)->Size(), 2);
    OM_delete_object_of_tag(added);
    EXPECT_EQ(find("0:5.000000"), object(3));

    // Another checksum of the class: every kept index is dropped.
    QkReferenceManager::RegisterChecksumFn(TestFamily::TestValueClassId,
                                           [](const Orvo::OM::Object* o, int mode, std::uint16_t version) {
                                               return "other " + ValueChecksum(o, mode, version);
                                           });
    EXPECT_EQ(find("other 0:5.000000"), object(3));
    QkReferenceManager::RegisterChecksumFn(TestFamily::TestValueClassId, &ValueChecksum);
    EXPECT_EQ(find("0:5.000000"), object(3));

    // Loaded again: the objects of the part read back.
    const std::string path = TempPath("foreign_index.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    const tag_t loaded = PART_open(path.c_str());
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(loaded));
    tag_t five = NULL_TAG;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t; t = OM_cycle_root_object_group(group, t))
        if (Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(t)->GetClassId(), TestFamily::TestValueClassId) &&
            TestFamily::ValueOf(t) == 5.0)
            five = t;
    ASSERT_NE(five, NULL_TAG);
    EXPECT_EQ(QkReferenceManager::Of(loaded).DetermineQvObjectFromChecksum(0, 4, "0:5.000000"),
              TAG_ask_pointer_of_tag(five));
    PART_close(loaded);
}

TEST_F(QkReference, UserNameIteratorWalksObjectsOfOneTypeAndName) {
    const tag_t part = BuildPart();
    auto walk = [&](int type, const char* name) {
        std::vector<tag_t> found;
        Orvo::Part::UserNameIterator it(part, type, name);
        for (it.Begin(); !it.Finished(); it.Next()) found.push_back(it.Current());
        return found;
    };
    EXPECT_EQ(walk(TestFamily::kValueType, "twin"), (std::vector<tag_t>{dataset.made[1], dataset.made[3]}));
    EXPECT_TRUE(walk(TestFamily::kValueType + 1, "twin").empty());
    EXPECT_TRUE(walk(TestFamily::kValueType, "other").empty());
    EXPECT_TRUE(walk(TestFamily::kValueType, "").empty());
    PART_close(part);
}

TEST_F(QkReference, ChecksumBaseAnswersInvalidChecksumForAFailedComputation) {
    const tag_t part = BuildPart();
    TestFamily::SetPlain(dataset.made[0], 13.0);
    EXPECT_EQ(ValueChecksumOf(TAG_ask_pointer_of_tag(dataset.made[0])).GetChecksum(0, 4), "InvalidChecksum");
    EXPECT_EQ(ValueChecksumOf(TAG_ask_pointer_of_tag(dataset.made[3])).GetChecksum(1, 4), "1:5.000000");
    PART_close(part);
}

}  // namespace
