// The open-addressed map from tags that the blend topology index and the
// evaluation memo keep: against a plain map, through growth, keys that share
// their home slots, zero and negative keys.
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

}  // namespace
