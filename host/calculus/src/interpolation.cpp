// General interpolation with per-point conditions, the fit at the given
// parameters, and the entity maker the fitter hands its curves to.
#include "calculus/interpolation.h"

#include "bedrock/debug.h"
#include "calculus/fitting.h"

namespace {

BCRVFIT_entity_maker_t g_maker = nullptr;

int Set(int* status, int code) {
    if (status) *status = code;
    return code;
}

}  // namespace

void BCRVFIT_set_entity_maker(BCRVFIT_entity_maker_t maker) { g_maker = maker; }

void BCRVFIT_set_algorithm_version(int version) { BSRF_crvfit_version(version); }

BCURVE_DATA* BCEV_interpolate_general(const int*, const int*, const double*, const double*, const int*, const int*,
                                      const double*, const int*, const int*, const double*, const int*, const int*,
                                      const double*, int* status) {
    Set(status, 1);
    return RDEBUG_REFUSE(nullptr, __func__, "not built yet");
}

int BCRVFIT_interpolate_general(const int sizes[6], const int options[3], const double* points, const double* params,
                                const int* tangent_points, const int* tangent_kinds, const double* tangents,
                                const int* curvature_points, const int* curvature_kinds, const double* curvatures,
                                const int* derivative_points, const int* derivative_kinds, const double* derivatives,
                                unsigned int* curve, int* status) {
    if (curve) *curve = 0;
    int st = 0;
    BCURVE_DATA* c = BCEV_interpolate_general(sizes, options, points, params, tangent_points, tangent_kinds, tangents,
                                              curvature_points, curvature_kinds, curvatures, derivative_points,
                                              derivative_kinds, derivatives, &st);
    if (!c) return Set(status, st);
    if (!g_maker || !curve) {
        ev0952(c);
        return RDEBUG_REFUSE(Set(status, 3), __func__, "no entity maker installed, or no tag output");
    }
    const int made = g_maker(c, curve);
    ev0952(c);
    if (made != 0) return RDEBUG_REFUSE(Set(status, 3), __func__, "entity maker refused the curve (%d)", made);
    return Set(status, 0);
}

CALC_CURVE_struct_s* BCRVFIT_interpolate_at_given_knots(const int*, const double*, const double*, const int*,
                                                        const int*, const double*, const int*, const int*,
                                                        const double*, const int*, const int*, const double*,
                                                        int* status) {
    Set(status, 1);
    return RDEBUG_REFUSE(nullptr, __func__, "not built yet");
}

BCDF_s* BCEV_create_df(CALC_CURVE_struct_s*) { return RDEBUG_REFUSE(nullptr, __func__, "not built yet"); }
