// The plane constraint manager: the solver that turns the constraints of a plane
// into its origin and matrix. Its one-time start-up is all that this host serves so
// far; the solver keeps whether it was started, which the plane family's module
// start-up makes true.
#pragma once

// Starts the solver (once: later calls change nothing).
void CONSTR_MNGMT_init_zw_solver();
// Whether the solver was started.
bool CONSTR_MNGMT_is_zw_solver_initialised();
