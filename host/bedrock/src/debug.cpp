// Checking level, debug flags and refusal diagnostics of the host stand-in.
#include "bedrock/debug.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "bedrock/error.h"

namespace {

// An unset, empty or malformed variable gives 0, and so does a negative number. "12" gives 12,
// "3x" gives 0 because text is left over after the digits, and "5000" gives 1000.
int ReadCheckingLevel() {
    const char* text = std::getenv("BEDROCK_CHECKING_LEVEL");
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    long level = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || level < 0) return 0;  // unreadable: production level
    // The cap is applied while the value is still a long, so the narrowing to int cannot overflow.
    return level > 1000 ? 1000 : static_cast<int>(level);
}

// Tokens are the known names and values holds the flags that are on. A name in values is also in
// tokens and its value is not zero, so a clear flag has no entry at all. Tokens are not removed
// again.
struct DebugFlags {
    std::set<std::string, std::less<>> tokens;
    std::map<std::string, int, std::less<>> values;
    bool environment_read = false;
};

// Function-local so that callers in other libraries' static initialisers find it built.
DebugFlags& Flags() {
    static DebugFlags flags;
    return flags;
}

// RDEBUG_FLAGS="tok1,tok2=3": each entry sets its token; a missing or unreadable
// value counts as 1, an explicit 0 leaves the flag clear.
void ReadEnvironmentOnce(DebugFlags& flags) {
    if (flags.environment_read) return;
    // Set before parsing, so the variable is read at most once, even when it is absent.
    flags.environment_read = true;
    const char* text = std::getenv("RDEBUG_FLAGS");
    if (text == nullptr) return;
    std::string list(text);
    std::size_t start = 0;
    // With "tok1,tok2=3" the first pass takes 0 to 4 and the second 5 to 11; start is then 12,
    // past the size of 11, which ends the loop. A trailing comma only gives an empty entry, which
    // is skipped.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string entry = list.substr(start, comma - start);
        start = comma + 1;
        if (entry.empty()) continue;
        int value = 1;
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            char* end = nullptr;
            long v = std::strtol(entry.c_str() + eq + 1, &end, 10);
            if (end != entry.c_str() + eq + 1 && *end == '\0') value = static_cast<int>(v);
            // The name is cut off only after strtol has read the digits behind the equals sign in
            // the same buffer.
            entry.resize(eq);
        }
        // An entry such as "=3" has no name left here.
        if (entry.empty()) continue;
        flags.tokens.insert(entry);
        if (value != 0) flags.values[entry] = value;
    }
}

}  // namespace

// Set by a dynamic initialiser, so code running in an earlier static initialiser still sees 0.
int MACH__checking_level = ReadCheckingLevel();

void RDEBUG_register_token(const char* name) {
    if (name == nullptr || *name == '\0') return;
    Flags().tokens.insert(name);
}

bool RDEBUG_is_token_registered(const char* name) {
    if (name == nullptr) return false;
    DebugFlags& flags = Flags();
    ReadEnvironmentOnce(flags);
    return flags.tokens.find(std::string_view(name)) != flags.tokens.end();
}

// Zero stands for both an unknown flag and a clear one; create_if_unknown registers the name but
// does not turn it on.
int RDEBUG_ask_flag(const char* name, bool create_if_unknown) {
    if (name == nullptr || *name == '\0') return 0;
    DebugFlags& flags = Flags();
    ReadEnvironmentOnce(flags);
    if (create_if_unknown) flags.tokens.insert(name);
    auto it = flags.values.find(std::string_view(name));
    return it == flags.values.end() ? 0 : it->second;
}

void RDEBUG_set_flag(const char* name, int value) {
    if (name == nullptr || *name == '\0') return;
    DebugFlags& flags = Flags();
    ReadEnvironmentOnce(flags);  // a later first read must not override this setting
    flags.tokens.insert(name);
    if (value == 0)
        flags.values.erase(std::string(name));
    else
        flags.values[name] = value;
}

void RDEBUG_clear_flags() {
    DebugFlags& flags = Flags();
    // Without this read, a later first query would bring the environment's flags back after the
    // clear.
    ReadEnvironmentOnce(flags);
    flags.values.clear();
}

void RDEBUG_print_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ERROR_vformat(format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not formatted a second
    // time.
    ERROR_lprintf("%s", text.c_str());
}

void RDEBUG_print_refusal(const char* call, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ERROR_vformat(format, args);
    va_end(args);
    ERROR_lprintf("%s: %s\n", call != nullptr ? call : "?", text.c_str());
}
