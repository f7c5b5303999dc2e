// Environment variables as the host sees them.
#pragma once

// The value of an environment variable, or null when it is not set (or name is null).
// The text belongs to the process environment: copy it before the variable may change.
const char* ENV_translate_variable(const char* name);
