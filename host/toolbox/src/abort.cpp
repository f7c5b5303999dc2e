// The user's abort request.
#include "toolbox/abort.h"

namespace {

int g_abort_requested = 0;

}  // namespace

int ABORT_ask_flag_status() { return g_abort_requested; }

void ABORT_clear_abort() { g_abort_requested = 0; }

void ABORT_set_abort() { g_abort_requested = 1; }
