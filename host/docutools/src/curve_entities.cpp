// Curve entities made from evaluator curves. The entity classes belong to the
// library above this host library, so the library installs the maker that builds
// them (its class table, as it installs the evaluator library's resolvers).
#include "docutools/docutools.h"

namespace {

PX_curve_entity_maker_t g_maker = nullptr;

}  // namespace

void PX_set_curve_entity_maker(PX_curve_entity_maker_t maker) { g_maker = maker; }

void kcrvev(CALC_CURVE_struct_s* curve, tag_t* entity, int* status) {
    *entity = NULL_TAG;
    if (!curve) {
        *status = PX_ERROR_bad_value;
        return;
    }
    if (!g_maker) {
        *status = PX_ERROR_wrong_type;
        return;
    }
    *status = g_maker(curve, entity);
    if (*status != 0) *entity = NULL_TAG;
}
