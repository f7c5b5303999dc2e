// The run-time environment of the session: how the host runs (in batch, or with
// its interactive user interface in one of its forms).
#pragma once

// Environment codes. The interactive forms are 2, 3 and 5: there the user works
// in the work view of the display.
inline constexpr int RTENV_BATCH = 0;
inline constexpr int RTENV_INTERACTIVE = 2;
inline constexpr int RTENV_INTERACTIVE_EMBEDDED = 3;
inline constexpr int RTENV_INTERACTIVE_DRAFTING = 5;

// The environment the session runs in: RTENV_BATCH until the host sets another.
int RTENV_ask_env();
// Sets the environment (the host at start-up; tests). Codes outside 0 to 5 are
// refused (raised), changing nothing.
void RTENV_set_env(int env);
// Whether the environment is one of the interactive forms.
bool RTENV_is_interactive(int env);
