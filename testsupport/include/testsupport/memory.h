// Host memory seen from a test (uses GoogleTest): owners of host blocks, arrays
// taken out of them, and checks that a test gives back every block it took.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "bedrock/memory.h"

namespace testsupport {

struct HostFree {
    void operator()(void* block) const { SM_free(block); }
};
// A host block (SM_alloc and the calls that hand out SM_alloc blocks), freed with SM_free.
template <class T>
using HostBlock = std::unique_ptr<T, HostFree>;

// The first n elements of a host array as a vector; the block is freed.
template <class T>
std::vector<T> TakeHostArray(T* block, int n) {
    HostBlock<T> owner(block);
    return std::vector<T>(block, block + n);
}

// Expects, when it goes out of scope, as many live blocks of an allocator (as
// its counter answers) as when it was made: nothing lost, nothing freed twice.
template <std::size_t (*LiveBlocks)()>
class LiveBlockBalance {
public:
    LiveBlockBalance() : m_live(LiveBlocks()) {}
    ~LiveBlockBalance() { EXPECT_EQ(LiveBlocks(), m_live) << "blocks lost or freed twice"; }
    LiveBlockBalance(const LiveBlockBalance&) = delete;
    LiveBlockBalance& operator=(const LiveBlockBalance&) = delete;

private:
    std::size_t m_live;
};

using HostMemoryBalance = LiveBlockBalance<SM_ask_live_blocks>;

// Fixture of tests that must give back every host block they take. A test that
// limits the host memory has the limit lifted before the count is checked.
class HostMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_live = SM_ask_live_blocks(); }
    void TearDown() override {
        SM_set_limit(0);
        EXPECT_EQ(SM_ask_live_blocks(), m_live) << "host blocks lost or freed twice";
    }
    // Live host blocks when the test began.
    std::size_t LiveAtStart() const { return m_live; }

private:
    std::size_t m_live = 0;
};

}  // namespace testsupport
