// Start-up state of the plane constraint solver.
#include "solidshape/constr_mngmt.h"

namespace {
bool g_solverStarted = false;
}  // namespace

void CONSTR_MNGMT_init_zw_solver() { g_solverStarted = true; }

bool CONSTR_MNGMT_is_zw_solver_initialised() { return g_solverStarted; }
