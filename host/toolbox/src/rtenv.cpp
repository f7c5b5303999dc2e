// The run-time environment of the session.
#include "toolbox/rtenv.h"

#include "bedrock/error.h"
#include "docu/errors.h"

namespace {

constexpr int kLastEnvironment = 5;
int g_env = RTENV_BATCH;

}  // namespace

int RTENV_ask_env() { return g_env; }

void RTENV_set_env(int env) {
    // Codes 1 and 4 have no named constant but pass this check, and RTENV_is_interactive answers
    // false for them. The raise leaves before the assignment, so the old environment stays.
    if (env < RTENV_BATCH || env > kLastEnvironment)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "Run-time environment %d is no environment", env);
    g_env = env;
}

bool RTENV_is_interactive(int env) {
    return env == RTENV_INTERACTIVE || env == RTENV_INTERACTIVE_EMBEDDED || env == RTENV_INTERACTIVE_DRAFTING;
}
