// The surface constructions offer the numerics their multi-curve refit through
// the numerics' hook, and the evaluators their section-surface builder (which
// the conic sweep of the curves reaches through them), installed when the
// library loads (the numerics and the evaluators are built first and link
// nothing of the surfaces).
#include "calculus/section_surface.h"
#include "numerics/curve_refit_hook.h"
#include "surfaces/constr_refit.h"
#include "surfaces/sweep_engine.h"

namespace {
const bool g_refitInstalled = (REBUILD_set_multi_crvs_constr_refit(&M_RAIL_multi_crvs_constr_refit), true);
const bool g_sectionBuilderInstalled = (BSRF_set_section_surface_builder(&BSRF_cre_sec_bsurf), true);
}  // namespace
