// Exceptions passed on at a boundary: host exceptions keep their code and note
// the place; standard ones become host exceptions.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"

namespace {

// The code of the host exception that leaves the boundary.
template <class Raise>
int PassedOn(Raise&& raise) {
    int line = 0;
    try {
        try {
            raise();
        } catch (...) {
            line = __LINE__ + 1;
            ERROR_pass_on_caught(__FILE__, line);
        }
    } catch (const Orvo::Error::Exception& e) {
        EXPECT_EQ(e.CatchLine(), line);
        return e.Code();
    }
    ADD_FAILURE() << "nothing raised";
    return -1;
}

TEST(ErrorPassOn, KeepsHostErrorsAndConvertsStandardOnes) {
    EXPECT_EQ(PassedOn([] { ERROR_raise(__FILE__, __LINE__, 1520029, "Cannot compute curvature on curve %u", 7u); }),
              1520029);
    EXPECT_EQ(PassedOn([] { throw std::runtime_error("foreign"); }), Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(PassedOn([] { throw std::bad_alloc(); }), Orvo::Error::kOutOfMemoryCode);
}

}  // namespace
