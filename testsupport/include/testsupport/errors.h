// Host errors seen from a test (uses GoogleTest): the code or text of the exception
// a call raises.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"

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

// Rows of a refusal table: what is tried, the call, and the values it must leave
// as they were; with the code it is refused with, or the table's.
struct RefusalCase {
    const char* what;
    std::function<void()> call;
    std::function<std::vector<double>()> state;
};
struct CodedRefusalCase {
    const char* what;
    int code;
    std::function<void()> call;
    std::function<std::vector<double>()> state;
};

// Runs a table of calls that must be refused: each case has `what`, `call` and
// `state` (the values the call must leave as they were), and its own `code` or the
// table's. A call that answers an int gives its code so; any other is refused by
// raising. Every call leaves its state and the number of objects as they were.
template <class Cases>
void ExpectRefusedChangingNothing(const Cases& cases, int tableCode = 0) {
    for (const auto& c : cases) {
        int expected = tableCode;
        if constexpr (requires { c.code; }) expected = c.code;
        const std::vector<double> before = c.state();
        const std::size_t objects = OM_ask_object_count();
        int code = 0;
        if constexpr (std::is_same_v<decltype(c.call()), int>)
            code = c.call();
        else
            code = CodeOf(c.call);
        EXPECT_EQ(code, expected) << c.what;
        EXPECT_EQ(c.state(), before) << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what << ": something was left behind";
    }
}

// Rows of a table of creator inputs: a creator with one of its inputs left to the
// table, the code that refuses that input missing or of another kind, and an object
// of another kind to try.
struct InputRefusalCase {
    const char* what;
    int code;
    tag_t wrongKind;
    std::function<void(tag_t input)> call;
};

// Runs each row with the null tag and with its object of another kind: both are
// refused with the row's code and leave the number of objects as it was.
template <class Cases>
void ExpectInputsRefused(const Cases& cases) {
    for (const auto& c : cases) {
        for (const tag_t input : {NULL_TAG, c.wrongKind}) {
            const std::size_t objects = OM_ask_object_count();
            EXPECT_EQ(CodeOf([&] { c.call(input); }), c.code) << c.what << " given " << input;
            EXPECT_EQ(OM_ask_object_count(), objects) << c.what << " given " << input << ": something was left";
        }
    }
}

}  // namespace testsupport
