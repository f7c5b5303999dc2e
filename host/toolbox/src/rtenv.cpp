// The run-time environment of the session.
#include "toolbox/rtenv.h"

namespace {

int g_environment = RTENV_BATCH;

}  // namespace

int RTENV_ask_env() { return g_environment; }

int RTENV_set_env(int environment) {
    const int former = g_environment;
    g_environment = environment;
    return former;
}
