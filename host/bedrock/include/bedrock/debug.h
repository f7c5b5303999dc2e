// Host checking level, named debug flags and refusal diagnostics.
// The checking level switches class verification, assertions and refusal
// diagnostics on (above 0). Debug flags answer at every level; code that prints
// debug output tests the checking level as well.
#pragma once

// Read once at load from the environment variable BEDROCK_CHECKING_LEVEL (default 0).
extern int MACH__checking_level;

// Makes a debug token known. Registering a known token again does nothing.
void RDEBUG_register_token(const char* name);
// True when the token has been registered (or asked with create_if_unknown set).
bool RDEBUG_is_token_registered(const char* name);

// The value of a debug flag: 0 when the flag is not set or when name is null. A flag is set from the environment variable RDEBUG_FLAGS,
// a comma-separated list of "token" (value 1) or "token=value" entries read on first
// use, or through RDEBUG_set_flag. An unknown token is registered when
// create_if_unknown is true.
int RDEBUG_ask_flag(const char* name, bool create_if_unknown = true);

// Sets (value != 0) or clears (value 0) a flag, registering its token.
void RDEBUG_set_flag(const char* name, int value);
// Clears every flag set so far, including those taken from the environment.
void RDEBUG_clear_flags();

// Writes a formatted debug message to the host log (where ERROR_lprintf writes). The
// caller decides when: usually only above checking level 0 with its flag set.
void RDEBUG_print_message(const char* format, ...);

// ---- Refusals ----------------------------------------------------------------
// A call that refuses its input (answers a failure status, a null result or false
// rather than raising) says which condition failed, on the host log, when the
// checking level is above 0: one line "<call>: <reason>". The status itself stays
// what the call defines. At level 0 the macros test the level and nothing else:
// no formatting, and the reason's arguments are not evaluated.
//
//     if (!(t >= knots[i - 1]))
//         return RDEBUG_REFUSE(2, "BCEV_evaluate", "knot %d (%g) below knot %d (%g)", i, t, i - 1, knots[i - 1]);
//     RDEBUG_REFUSAL(__func__, "no face of body %d at position %d", body, index);
//
// `call` names the public call that refuses (shared checks take it from their
// callers); the reason names the failed condition with the values that failed it.
#define RDEBUG_REFUSAL(call, ...) \
    ((MACH__checking_level > 0) ? RDEBUG_print_refusal((call), __VA_ARGS__) : static_cast<void>(0))
// The same as an expression worth `result`, for `return RDEBUG_REFUSE(code, ...)`.
#define RDEBUG_REFUSE(result, call, ...) (RDEBUG_REFUSAL(call, __VA_ARGS__), (result))

// Writes "<call>: <formatted reason>\n" to the host log at any level; callers go
// through the macros above.
void RDEBUG_print_refusal(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));
