// The session's logical preferences, kept by name.
#include "settings/settings.h"

#include <map>
#include <string>

namespace {

// Holds all preferences in one map, built on first use and shared by the three functions, so even
// code running before main can call them.
std::map<std::string, bool>& Logicals() {
    static std::map<std::string, bool> logicals;
    return logicals;
}

}  // namespace

int SETTINGS_ask_logical(const char* name, bool* value) {
    if (value) *value = false;
    if (!name || !value) return 1;
    // Uses find because operator[] would add the name and make it known.
    const auto found = Logicals().find(name);
    if (found == Logicals().end()) return 1;
    *value = found->second;
    return 0;
}

void SETTINGS_set_logical(const char* name, bool value) {
    if (name) Logicals()[name] = value;
}

void SETTINGS_clear_logicals() { Logicals().clear(); }
