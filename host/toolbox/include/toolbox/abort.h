// The user's abort request: long operations ask the flag between their steps
// and clear it when they stop for it.
#pragma once

// 1 when the user asked to abort, else 0.
int ABORT_ask_flag_status();
// Clears the request.
void ABORT_clear_abort();
// Sets the request (the user's abort key; tests).
void ABORT_set_abort();
