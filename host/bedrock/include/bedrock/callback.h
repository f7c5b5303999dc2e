// Callback lists of the host: each reason (a static object its owner exports, told
// apart by address) keeps the functions registered for it, called in order of
// registration with the caller's data when the reason arises.
#pragma once

struct CALLBACK_reason_s {
    const char* name;
};

using CALLBACK_fn_t = void (*)(void* callData, void* clientData);

// Adds a function to the reason's list (a function already there with the same
// client data is not added again); removes it. Null reasons or functions raise.
void CALLBACK_add_to_list(const CALLBACK_reason_s* reason, CALLBACK_fn_t fn, void* clientData);
void CALLBACK_remove_from_list(const CALLBACK_reason_s* reason, CALLBACK_fn_t fn, void* clientData);
// Calls every function of the reason's list with `callData`; a function added or
// removed meanwhile takes effect at the next call. Answers how many were called.
int CALLBACK_call_list(const CALLBACK_reason_s* reason, void* callData);
