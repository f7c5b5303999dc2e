// The user's logical preferences, by name ("Disable_Plane_Translucency", ...).
// A preference holds the value last set in the session; one never set reads as
// not known.
#pragma once

// The preference's value into *value: 0 when the preference is known; 1 for one
// never set (or a null name or output), *value then false when it can be written.
int SETTINGS_ask_logical(const char* name, bool* value);
// Sets a preference for the rest of the session (a null name is ignored).
void SETTINGS_set_logical(const char* name, bool value);
// Forgets every preference set (tests start from a session without them).
void SETTINGS_clear_logicals();
