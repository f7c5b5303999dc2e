// Host errors seen from a test (uses GoogleTest): the code or text of the exception
// a call raises.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bedrock/error.h"

namespace testsupport {

// The code of the host error the body raises; 0 when it raises none.
template <class F>
int CodeOf(F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const Orvo::Error::Severe& e) {
        return e.Code();
    }
    return 0;
}

// The text of the host error the body raises; empty when it raises none.
template <class F>
std::string TextOf(F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const Orvo::Error::Severe& e) {
        return e.Text();
    }
    return "";
}

// Expects the body to raise a host error with the code; returns its text.
template <class F>
std::string RaisedText(int code, F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const Orvo::Error::Severe& e) {
        EXPECT_EQ(e.Code(), code) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

}  // namespace testsupport
