// Densities of kernel bodies (docutools/density.h).
#include "docutools/density.h"

#include <cmath>
#include <unordered_map>

#include "docutools/docutools.h"
#include "tvkernel/tvkernel.h"

namespace {

std::unordered_map<int, double>& Densities() {
    static std::unordered_map<int, double> densities;
    return densities;
}

bool Alive(int body) {
    TK_LOGICAL_t alive = 0;
    return TK_ENTITY_is(body, &alive) == TK_ERROR_no_errors && alive;
}

}  // namespace

// Zero is accepted and setting again replaces the earlier value. The body must be alive both here
// and when the density is asked.
int ES_set_tavrid_body_density(int body, double density) {
    if (!std::isfinite(density) || density < 0.0) return PX_ERROR_bad_value;
    if (!Alive(body)) return PX_ERROR_no_kernel_entity;
    Densities()[body] = density;
    return 0;
}

// A live body without a stored density gives PX_ERROR_no_result, which tells it from a body whose
// stored density is 0; both leave 0 in *density.
int ES_ask_tavrid_body_density(int body, double* density) {
    *density = 0.0;
    if (!Alive(body)) return PX_ERROR_no_kernel_entity;
    const auto it = Densities().find(body);
    if (it == Densities().end()) return PX_ERROR_no_result;
    *density = it->second;
    return 0;
}
