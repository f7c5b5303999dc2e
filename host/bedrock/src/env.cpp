// Environment variables of the host stand-in: a thin, checked view of the process environment.
#include "bedrock/env.h"

#include <cstdlib>

const char* ENV_translate_variable(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    return std::getenv(name);
}
