// Host checking level and named debug flags.
// The checking level switches class verification and assertions on (above 0).
// Debug flags answer at every level; code that prints debug output tests the
// checking level as well.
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
