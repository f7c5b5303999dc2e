// Evaluators of curve entities, through the resolver the entity layer installs.
#include "calculus/bspline.h"
#include "calculus/evaluator.h"

namespace {

CALC_CURVE_resolver_t g_resolver = nullptr;

}  // namespace

void EVC_set_curve_resolver(CALC_CURVE_resolver_t resolver) { g_resolver = resolver; }

CALC_CURVE_struct_s* evcrvu(unsigned int tag) { return (g_resolver && tag != 0) ? g_resolver(tag) : nullptr; }
CALC_CURVE_struct_s* evcrvu_p(unsigned int tag) { return evcrvu(tag); }
CALC_CURVE_struct_s* evcrvu_go(unsigned int tag) { return evcrvu(tag); }
CALC_CURVE_struct_s* EVC_initialize(unsigned int tag) { return evcrvu(tag); }

BCURVE_DATA* ev091u(unsigned int tag) {
    CALC_CURVE_struct_s* c = evcrvu(tag);
    BCURVE_DATA* copy = c && c->type == CALC_CURVE_BCURVE ? BCEV_copy_bcurve_data(EVC_ask_bcurve_data(c)) : nullptr;
    evcrvf(c);
    return copy;
}

int BC_validate_bcurve_entity(unsigned int tag, void*) {
    CALC_CURVE_struct_s* c = evcrvu(tag);
    if (!c || c->type != CALC_CURVE_BCURVE) {
        evcrvf(c);
        return 1;
    }
    const int st = BCEV_check_bcurve_data(EVC_ask_bcurve_data(c)) == 0 ? 0 : 2;
    evcrvf(c);
    return st;
}
