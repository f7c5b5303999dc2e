// Environment variables as the host sees them.
#pragma once

#include <string>

// The value of an environment variable, or null when it is not set (or name is null).
// The text belongs to the process environment: copy it before the variable may change.
const char* ENV_translate_variable(const char* name);

namespace Orvo::System {

// An environment switch, looked at once: the variable is read when the object is
// made (callers keep it in a function-local static). It is enabled when it is set to
// anything but an empty text, "0", "false", "no" or "off" (in any case).
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name);
    bool IsEnabled() const noexcept { return m_enabled; }
    bool IsSet() const noexcept { return m_set; }
    // The value read, "" when the variable is not set.
    const char* GetValue() const noexcept { return m_value.c_str(); }

private:
    bool m_set = false;
    bool m_enabled = false;
    std::string m_value;
};

}  // namespace Orvo::System
