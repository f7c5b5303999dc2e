// Environment variables of the host stand-in: a thin, checked view of the process environment.
#include "bedrock/env.h"

#include <cctype>
#include <cstdlib>

const char* ENV_translate_variable(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    return std::getenv(name);
}

namespace Orvo::System {

EnvironmentVariable::EnvironmentVariable(const char* name) {
    const char* value = ENV_translate_variable(name);
    if (!value) return;
    m_set = true;
    m_value = value;
    std::string lower;
    for (char c : m_value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    m_enabled = !(lower.empty() || lower == "0" || lower == "false" || lower == "no" || lower == "off");
}

}  // namespace Orvo::System
