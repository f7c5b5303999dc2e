// The open-addressed map from tags that the blend topology index and the
// evaluation memo keep: against a plain map, through growth, keys that share
// their home slots, zero and negative keys, emptied; and the memo's answers
// lasting one evaluation.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../src/blend_topology.h"

namespace {

using Orvo::WireFrame::TagMap;

TEST(TagMap, AnswersAsAPlainMapThroughGrowthAndSharedHomes) {
    TagMap<int, std::vector<int>> map;
    std::map<int, std::vector<int>> model;
    // Tags counting up, far apart, zero and negative: every key met again
    // keeps its first value.
    std::vector<int> keys;
    for (int k = 0; k < 300; ++k) keys.push_back(k);
    for (int k = 1; k < 40; ++k) keys.push_back(k << 20);
    for (int k = -5; k < 0; ++k) keys.push_back(k);
    for (int k = 0; k < 300; k += 7) keys.push_back(k);
    for (int key : keys) {
        const auto [at, added] = map.try_emplace(key, std::vector<int>{key, 2 * key});
        const bool fresh = model.emplace(key, std::vector<int>{key, 2 * key}).second;
        EXPECT_EQ(added, fresh) << key;
        EXPECT_EQ(at->first, key);
        EXPECT_EQ(at->second, model.at(key));
    }
    EXPECT_EQ(map.size(), model.size());
    for (int key = -10; key < 400; ++key) {
        const auto found = map.find(key);
        const auto expected = model.find(key);
        ASSERT_EQ(found == map.end(), expected == model.end()) << key;
        if (found != map.end()) {
            EXPECT_EQ(found->second, expected->second);
        }
    }
    for (const auto& [key, value] : model) {
        const auto found = map.find(key);
        ASSERT_NE(found, map.end()) << key;
        EXPECT_EQ(found->second, value);
    }
    // [] enters an empty value for a new key and finds an old one.
    EXPECT_TRUE(map[1000].empty());
    map[1000].push_back(4);
    EXPECT_EQ(map.find(1000)->second, std::vector<int>{4});
    EXPECT_EQ(map[3], (std::vector<int>{3, 6}));
}

// Emptied, a map answers as a new one, whether it keeps its slots or lets
// them go.
TEST(TagMap, ClearedAnswersAsNew) {
    for (const std::size_t keptSlots : {std::size_t{1024}, std::size_t{0}}) {
        TagMap<int, std::vector<int>> map;
        for (int k = 0; k < 100; ++k) map.try_emplace(k, std::vector<int>{k});
        map.Clear(keptSlots);
        EXPECT_EQ(map.size(), 0u);
        for (int k = -1; k < 101; ++k) EXPECT_EQ(map.find(k), map.end()) << k;
        const auto [at, added] = map.try_emplace(5, std::vector<int>{50});
        EXPECT_TRUE(added);
        EXPECT_EQ(at->second, std::vector<int>{50});
        EXPECT_TRUE(map[6].empty());
        EXPECT_EQ(map.size(), 2u);
    }
}

// What one evaluation learnt is gone when the next begins; a memo made while
// another is active leaves the active one's answers in place when it goes.
TEST(TopologyMemo, LearntLastsOneEvaluation) {
    using Orvo::WireFrame::TopologyMemo;
    {
        TopologyMemo first;
        ASSERT_EQ(TopologyMemo::Active(), &first);
        first.kernelTags[7] = 5;
        first.hostTags[5] = 7;
        first.midPoints[7] = {1, 2, 3};
        {
            TopologyMemo nested;
            EXPECT_EQ(TopologyMemo::Active(), &first);
        }
        ASSERT_NE(first.kernelTags.find(7), first.kernelTags.end());
        EXPECT_EQ(first.kernelTags.find(7)->second, 5);
    }
    EXPECT_EQ(TopologyMemo::Active(), nullptr);
    TopologyMemo next;
    EXPECT_EQ(next.kernelTags.find(7), next.kernelTags.end());
    EXPECT_EQ(next.hostTags.find(5), next.hostTags.end());
    EXPECT_EQ(next.midPoints.find(7), next.midPoints.end());
}

}  // namespace
