// Host memory seen from a test: owners of host blocks, arrays taken out of them,
// and checks that a test gives back every block it took.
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

// Expects, when it goes out of scope, as many live host blocks as when it was made.
class HostMemoryBalance {
public:
    HostMemoryBalance() : m_live(SM_ask_live_blocks()) {}
    ~HostMemoryBalance() { EXPECT_EQ(SM_ask_live_blocks(), m_live) << "host blocks lost or freed twice"; }
    HostMemoryBalance(const HostMemoryBalance&) = delete;
    HostMemoryBalance& operator=(const HostMemoryBalance&) = delete;

private:
    std::size_t m_live;
};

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
