// Memory balance of tests that use evaluator memory (evallo) as well as host memory
// (uses GoogleTest).
#pragma once

#include "calculus/records.h"
#include "testsupport/memory.h"

namespace testsupport {

using EvaluatorMemoryBalance = LiveBlockBalance<ev_ask_live_blocks>;

// Both balances: every evaluator block and every host block taken in the scope
// is given back, each to its own allocator.
struct MemoryBalance {
    EvaluatorMemoryBalance evaluator;
    HostMemoryBalance host;
};

}  // namespace testsupport
