// The host's string: UTF-8 text held in host memory, which names, labels and
// lookups by name pass around. Null and empty texts are the same string.
#pragma once

#include <cstring>
#include <string>

#include "bedrock/memory.h"

namespace Orvo {

class UString {
public:
    UString() = default;
    UString(const char* utf8) : m_text(utf8 ? utf8 : "") {}

    // The text, never null; valid while the string lives unchanged.
    const char* utf8_str() const noexcept { return m_text.c_str(); }
    bool empty() const noexcept { return m_text.empty(); }
    // Length in bytes.
    std::size_t length() const noexcept { return m_text.size(); }
    // Whether `part` occurs in the text (an empty part always does).
    bool contains(const char* part) const { return m_text.find(part ? part : "") != Text::npos; }
    // A copy of the text that the caller frees with SM_free.
    char* sm_copy() const { return SM_string_copy(m_text.c_str()); }

    friend bool operator==(const UString& a, const UString& b) noexcept { return a.m_text == b.m_text; }
    friend bool operator!=(const UString& a, const UString& b) noexcept { return !(a == b); }

private:
    using Text = std::basic_string<char, std::char_traits<char>, Memory::SMAlloc<char>>;
    Text m_text;
};

}  // namespace Orvo
