// Memory balance of tests that use evaluator memory (evallo) as well as host memory.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "calculus/records.h"
#include "testsupport/memory.h"

namespace testsupport {

// Expects, when it goes out of scope, as many live evaluator blocks as when it was made.
class EvaluatorMemoryBalance {
public:
    EvaluatorMemoryBalance() : m_live(ev_ask_live_blocks()) {}
    ~EvaluatorMemoryBalance() { EXPECT_EQ(ev_ask_live_blocks(), m_live) << "evaluator blocks lost or freed twice"; }
    EvaluatorMemoryBalance(const EvaluatorMemoryBalance&) = delete;
    EvaluatorMemoryBalance& operator=(const EvaluatorMemoryBalance&) = delete;

private:
    std::size_t m_live;
};

// Both balances: every evaluator block and every host block taken in the scope
// is given back, each to its own allocator.
struct MemoryBalance {
    EvaluatorMemoryBalance evaluator;
    HostMemoryBalance host;
};

}  // namespace testsupport
