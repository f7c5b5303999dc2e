// Evaluators of curve entities, through the resolver the entity layer installs.
#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"

namespace {

CALC_CURVE_resolver_t g_resolver = nullptr;

}  // namespace

// Null is accepted and switches the lookups off: evcrvu then answers null, just as it does for tag
// 0.
void EVC_set_curve_resolver(CALC_CURVE_resolver_t resolver) { g_resolver = resolver; }

CALC_CURVE_struct_s* evcrvu(unsigned int tag) { return (g_resolver && tag != 0) ? g_resolver(tag) : nullptr; }
CALC_CURVE_struct_s* evcrvu_p(unsigned int tag) { return evcrvu(tag); }
CALC_CURVE_struct_s* evcrvu_go(unsigned int tag) { return evcrvu(tag); }
CALC_CURVE_struct_s* EVC_initialize(unsigned int tag) { return evcrvu(tag); }

// The handle is released together with its record before the return, so the caller gets a copy of
// its own and must release it. evcrvf accepts null, which lets one path serve a failed lookup too.
BCURVE_DATA* ev091u(unsigned int tag) {
    CALC_CURVE_struct_s* c = evcrvu(tag);
    BCURVE_DATA* copy = c && c->type == CALC_CURVE_BCURVE ? BCEV_copy_bcurve_data(EVC_ask_bcurve_data(c)) : nullptr;
    evcrvf(c);
    if (!copy) RDEBUG_REFUSAL(__func__, "entity %u has no B-curve evaluator", tag);
    return copy;
}

// Answers 0 for a sound record, 1 when the tag gives no B-curve, and 2 when the record fails its
// check.
int BC_validate_bcurve_entity(unsigned int tag, void*) {
    CALC_CURVE_struct_s* c = evcrvu(tag);
    if (!c || c->type != CALC_CURVE_BCURVE) {
        evcrvf(c);
        return RDEBUG_REFUSE(1, __func__, "entity %u has no B-curve evaluator", tag);
    }
    // BCEV_check_bcurve_data says which condition failed.
    const int st = BCEV_check_bcurve_data(EVC_ask_bcurve_data(c)) == 0 ? 0 : 2;
    evcrvf(c);
    return st;
}

int em20(unsigned int tag, double start[3], double end[3]) {
    CALC_CURVE_struct_s* c = evcrvu(tag);
    if (!c || !start || !end) {
        evcrvf(c);
        return RDEBUG_REFUSE(1, __func__, "no evaluator of entity %u, or no outputs", tag);
    }
    // The end parameter is start + span exactly, which evcrve does not wrap on a closed curve.
    // When only the second evaluation fails, start has already been written.
    const int st = (evcrve(c, 0, c->start, start) == 0 && evcrve(c, 0, c->start + c->span, end) == 0) ? 0 : 1;
    evcrvf(c);
    if (st != 0) RDEBUG_REFUSAL(__func__, "entity %u not evaluated at its ends", tag);
    return st;
}

// The closest point of an entity's curve; a refusal is said as one of `call`.
static int ClosestOnEntity(const unsigned int* curve, const double p[3], int extension, double nearest[3], double* t,
                           const char* call) {
    if (!curve || !t) return RDEBUG_REFUSE(1, call, "no curve or parameter output");
    CALC_CURVE_struct_s* c = evcrvu(*curve);
    if (!c) return RDEBUG_REFUSE(1, call, "no evaluator of entity %u", *curve);
    // A local foot lets callers pass a null nearest, and keeps nearest untouched when the search
    // is refused.
    double foot[3];
    const int st = em015c(p, c, 0, 0.0, extension, t, foot);
    evcrvf(c);
    // Only a status of 1 or more counts as a point found; 0 and negative values are refusals.
    if (st < 1) return RDEBUG_REFUSE(1, call, "no closest point on entity %u (%d)", *curve, st);
    if (nearest)
        for (int d = 0; d < 3; ++d) nearest[d] = foot[d];
    return 0;
}

int em36(const unsigned int* curve, const double p[3], double nearest[3], double* t) {
    return ClosestOnEntity(curve, p, 1, nearest, t, __func__);
}

// Differs from em36 in passing extension 0 instead of 1 and in giving the parameter only.
int em38(const unsigned int* curve, const double p[3], double* t) {
    return ClosestOnEntity(curve, p, 0, nullptr, t, __func__);
}

int em0919(BCURVE_DATA* curve) { return bc_rev_dir(curve); }
