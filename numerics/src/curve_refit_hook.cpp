// The hook through which the numerics reach the multi-curve constrained refit
// of the surface constructions (see numerics/curve_refit_hook.h). The pointer
// is constant-initialised, so an installer running from another translation
// unit's static initialiser finds it ready whatever the order of the two.
#include "numerics/curve_refit_hook.h"

namespace {
M_RAIL_multi_crvs_constr_refit_fn g_refit = nullptr;
}

void REBUILD_set_multi_crvs_constr_refit(M_RAIL_multi_crvs_constr_refit_fn fn) { g_refit = fn; }

M_RAIL_multi_crvs_constr_refit_fn REBUILD_ask_multi_crvs_constr_refit() { return g_refit; }
