// The surface constructions offer the numerics their multi-curve refit through
// the numerics' hook, installed when the library loads (the numerics are built
// first and do not link the surfaces).
#include "numerics/curve_refit_hook.h"
#include "surfaces/constr_refit.h"

namespace {
const bool g_refitInstalled = (REBUILD_set_multi_crvs_constr_refit(&M_RAIL_multi_crvs_constr_refit), true);
}
