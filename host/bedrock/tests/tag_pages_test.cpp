// The table keyed by tags in pages of slots: entries across many pages against
// a plain map kept beside it, pages emptied and filled again, entries that own
// what they hold.
#include "bedrock/tag_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using Orvo::Memory::TagPages;

// Small pages, so that a few hundred keys span many of them.
using Table = TagPages<int, 4>;

void ExpectSame(const Table& table, const std::map<long long, int>& model, long long last) {
    EXPECT_EQ(table.Size(), model.size());
    for (long long key = -3; key <= last + 40; ++key) {
        const int* found = table.Find(key);
        const auto it = model.find(key);
        if (it == model.end()) {
            EXPECT_EQ(found, nullptr) << key;
        } else {
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(*found, it->second) << key;
        }
    }
}

TEST(TagPages, EntriesAcrossPagesFollowAPlainMapThroughSetsTakesAndEmptiedPages) {
    Table table;
    std::map<long long, int> model;
    constexpr long long kLast = 400;
    for (long long key = 0; key <= kLast; key += 1 + key % 3) {
        table.Set(key, int(7 * key + 1));
        model[key] = int(7 * key + 1);
    }
    ExpectSame(table, model, kLast);
    // A run of keys that empties whole pages, then scattered ones; a taken
    // entry is handed back, a key without one gives nothing.
    for (long long key = 50; key < 200; ++key) {
        const auto it = model.find(key);
        EXPECT_EQ(table.Take(key), it == model.end() ? 0 : it->second) << key;
        if (it != model.end()) model.erase(it);
    }
    for (long long key = 0; key <= kLast; key += 7) {
        table.Take(key, key % 2 == 0);
        model.erase(key);
    }
    // Setting the empty value takes the entry out; overwriting keeps one entry.
    table.Set(210, 0);
    model.erase(210);
    table.Set(211, 5);
    table.Set(211, 6);
    model[211] = 6;
    ExpectSame(table, model, kLast);
    // Emptied pages take entries again; negative keys take none.
    for (long long key = 60; key < 90; key += 4) {
        table.Set(key, int(key));
        model[key] = int(key);
    }
    table.Set(-5, 3);
    ExpectSame(table, model, kLast);
    EXPECT_EQ(Table::LastKeyOfPage(0), 15);
    EXPECT_EQ(Table::LastKeyOfPage(16), 31);
}

TEST(TagPages, OwnedEntriesAreHandedBackWhole) {
    TagPages<std::unique_ptr<int>, 3> table;
    for (int key = 1; key < 30; ++key) table.Set(key, std::make_unique<int>(key * key));
    std::unique_ptr<int> taken = table.Take(12);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 144);
    EXPECT_EQ(table.Find(12), nullptr);
    ASSERT_NE(table.Find(13), nullptr);
    EXPECT_EQ(**table.Find(13), 169);
    EXPECT_EQ(table.Size(), 28u);
}

}  // namespace
