// The status word of a definition: its bits are set and cleared under undo without
// asking for an update, saved with the part, and a part file written before the
// word existed still loads, its definitions reading the word 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/so_modeling_parents.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/paths.h"

using namespace TestFamily;
using testsupport::TempPath;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t Find(const Bytes& bytes, const void* what, std::size_t size) {
    const auto* w = static_cast<const unsigned char*>(what);
    for (std::size_t i = 0; i + size <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, w, size) == 0) return i;
    return bytes.size();
}

std::size_t Count(const Bytes& bytes, const void* what, std::size_t size) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + size <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, what, size) == 0) ++n;
    return n;
}

// The part file's checksum (FNV-1a 64 of everything before it, in its last eight bytes).
void Reseal(Bytes& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    std::memcpy(bytes.data() + bytes.size() - 8, &h, 8);
}

class StatusWord : public ::testing::Test {
protected:
    void SetUp() override {
        Init();
        Reset();
        UPDATE_clear_log();
        path = TempPath("status_word.prt");
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        input = CreatePlain(part, 1.0);
        sum = CreateSum(part, {input}, 2.0, SO_update_within_modeling);
    }
    void TearDown() override {
        UPDATE_clear_log();
        if (part && PART_is_part_loaded(part)) PART_close(part);
        std::remove(path.c_str());
    }
    // The one smart object of the reopened part.
    tag_t ReopenedSum() {
        part = PART_open(path.c_str());
        EXPECT_NE(part, NULL_TAG);
        tag_t state = 0, found = NULL_TAG;
        RM_cycle_entities_by_type(part, kValueType, &state);
        for (tag_t t = RM_next_entity_of_type(part, kValueType, &state); t != NULL_TAG;
             t = RM_next_entity_of_type(part, kValueType, &state))
            if (SO_is_so(t)) found = t;
        return found;
    }

    std::string path;
    tag_t part = 0, input = 0, sum = 0;
};

TEST_F(StatusWord, BitsAreUndoneAndSavedWithoutAnUpdate) {
    Orvo::SO_parms* parms = SO_ask_parms(sum);
    EXPECT_EQ(parms->AskStatusWord(), 0);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    parms->SetStatusBits(SO_PARMS_STATUS_CURRENT_FORM | SO_PARMS_STATUS_CHECK_DISPLAY_BOX, true);
    EXPECT_EQ(parms->AskStatusWord(), 0x420);
    EXPECT_TRUE(parms->IsStatusSet(SO_PARMS_STATUS_CURRENT_FORM | SO_PARMS_STATUS_CHECK_DISPLAY_BOX));
    parms->SetStatusBits(SO_PARMS_STATUS_CHECK_DISPLAY_BOX, false);
    EXPECT_EQ(parms->AskStatusWord(), SO_PARMS_STATUS_CURRENT_FORM);
    EXPECT_FALSE(parms->IsStatusSet(SO_PARMS_STATUS_CURRENT_FORM | SO_PARMS_STATUS_CHECK_DISPLAY_BOX));
    // A mark of the definition only: nothing is logged for the update.
    EXPECT_FALSE(UPDATE_is_entity_logged(sum));
    OM_rollback_to_mark(mark);
    EXPECT_EQ(SO_ask_parms(sum)->AskStatusWord(), 0);

    SO_ask_parms(sum)->SetStatusBits(SO_PARMS_STATUS_CURRENT_FORM, true);
    PART_save(part, nullptr);
    PART_close(part);
    const tag_t reopened = ReopenedSum();
    ASSERT_NE(reopened, NULL_TAG);
    EXPECT_EQ(SO_ask_parms(reopened)->AskStatusWord(), SO_PARMS_STATUS_CURRENT_FORM);
}

// A file of the layout before the word: the word's entry taken out of the
// definition class's attributes and its value out of the definition's values.
TEST_F(StatusWord, FileWrittenBeforeTheWordLoads) {
    constexpr std::uint32_t kMarker = 0x5EC0DE21u;
    OM_set_int(SO_ask_parms(sum), Orvo::SO_parms::statusWordAttId, static_cast<int>(kMarker));
    PART_save(part, nullptr);
    PART_close(part);
    Bytes file = ReadFile(path);

    // One class carries the word (the sum's definition), first among its attributes:
    // the attribute count stands just before it.
    const std::string declaring = "Orvo::SO_parms", name = "status_word";
    Bytes entry;
    auto put32 = [&entry](std::uint32_t v) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        entry.insert(entry.end(), b, b + 4);
    };
    put32(static_cast<std::uint32_t>(declaring.size()));
    entry.insert(entry.end(), declaring.begin(), declaring.end());
    put32(601);
    put32(static_cast<std::uint32_t>(name.size()));
    entry.insert(entry.end(), name.begin(), name.end());
    ASSERT_EQ(Count(file, entry.data(), entry.size()), 1u);
    const std::size_t at = Find(file, entry.data(), entry.size());
    const std::size_t entrySize = entry.size() + 2 + 1 + 1 + 4 + 4;  // type, shape, optional, count, flags
    std::uint32_t attributes = 0;
    std::memcpy(&attributes, file.data() + at - 4, 4);
    ASSERT_EQ(attributes, 4u);  // the word, inputs, offset, limit
    --attributes;
    std::memcpy(file.data() + at - 4, &attributes, 4);
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(at + entrySize));
    ASSERT_EQ(Count(file, &kMarker, 4), 1u);
    const std::size_t value = Find(file, &kMarker, 4);
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(value),
               file.begin() + static_cast<std::ptrdiff_t>(value + 4));
    Reseal(file);
    WriteFile(path, file);

    const tag_t reopened = ReopenedSum();
    ASSERT_NE(reopened, NULL_TAG);
    EXPECT_EQ(SO_ask_parms(reopened)->AskStatusWord(), 0);
    EXPECT_DOUBLE_EQ(Value(reopened)->m_value, 3.0);
    // The definition still reads its parent and updates.
    const std::vector<tag_t> parents = SO_ask_parents(reopened, 0);
    ASSERT_EQ(parents.size(), 1u);
    SetPlain(parents[0], 5.0);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(Value(reopened)->m_value, 7.0);
}

}  // namespace

namespace {

// Modelling-update parents kept beside a definition: stored and read in order,
// undone, saved with the part, removed by an empty list and with their smart
// object or all at once; null features and definitions without owner are refused.
TEST_F(StatusWord, ModelingUpdateParentsBesideTheDefinition) {
    Orvo::SO_parms* parms = SO_ask_parms(sum);
    EXPECT_TRUE(SO_ask_modeling_update_parents(parms).empty());
    const OM_undo_mark_t mark = OM_set_undo_mark();
    SO_set_modeling_update_parents(parms, {input, sum});
    EXPECT_EQ(SO_ask_modeling_update_parents(parms), (std::vector<tag_t>{input, sum}));
    OM_rollback_to_mark(mark);
    EXPECT_TRUE(SO_ask_modeling_update_parents(SO_ask_parms(sum)).empty());

    EXPECT_ANY_THROW(SO_set_modeling_update_parents(SO_ask_parms(sum), {input, NULL_TAG}));
    EXPECT_TRUE(SO_ask_modeling_update_parents(SO_ask_parms(sum)).empty());
    EXPECT_ANY_THROW(SO_set_modeling_update_parents(nullptr, {input}));

    SO_set_modeling_update_parents(SO_ask_parms(sum), {input});
    PART_save(part, nullptr);
    PART_close(part);
    const tag_t reopened = ReopenedSum();
    ASSERT_NE(reopened, NULL_TAG);
    const std::vector<tag_t> kept = SO_ask_modeling_update_parents(SO_ask_parms(reopened));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0], reopened);
    SO_set_modeling_update_parents(SO_ask_parms(reopened), {});
    EXPECT_TRUE(SO_ask_modeling_update_parents(SO_ask_parms(reopened)).empty());
    // Deleting a smart object's modelling references removes them all; an object
    // without any, or without definition, is left as it is.
    SO_set_modeling_update_parents(SO_ask_parms(reopened), {kept[0], kept[0]});
    SO_delete_modeling_refs(reopened);
    EXPECT_TRUE(SO_ask_modeling_update_parents(SO_ask_parms(reopened)).empty());
    SO_delete_modeling_refs(reopened);
    SO_delete_modeling_refs(kept[0]);

    SO_set_modeling_update_parents(SO_ask_parms(reopened), {kept[0]});
    auto records = [this] {
        int n = 0;
        const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
        for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
             t = OM_cycle_root_object_group(group, t))
            n += std::strcmp(OM_ask_class_name(TAG_ask_pointer_of_tag(t)->GetClassId()),
                             "Orvo::SO_modeling_update_parents") == 0;
        return n;
    };
    EXPECT_EQ(records(), 1);
    OM_delete_object(TAG_ask_pointer_of_tag(reopened));
    EXPECT_EQ(records(), 0);
}

}  // namespace
