// The least-squares refit of a curve's data points: a template on the given
// knots and the evaluator library's constrained fit without constraints.
#include "solidops/refit.h"

#include <cstring>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/constrained_fit.h"

namespace {

// Fairing of a fit whose caller gives none and whose points leave poles
// undetermined (spans without data): enough to settle them, far below the data.
constexpr double kSettlingFairing = 1e-10;

}  // namespace

int REFITSRF_refit_curve(const REFIT_INFO* info, BCURVE_DATA** curve) {
    if (!curve) return RDEBUG_REFUSE(1, __func__, "no output");
    *curve = nullptr;
    if (!info || !info->points || !info->knots || info->order < 2 || info->num_spans < 1 || info->num_points < 1 ||
        info->num_points > info->points->num_points)
        return RDEBUG_REFUSE(1, __func__, "no points or knots, order, spans or point count out of reach");
    const int poles = info->num_spans + info->order - 1;
    BCURVE_DATA* fitted = BCEV_alloc_bcurve_data(poles, info->order, 0);
    if (!fitted) return RDEBUG_REFUSE(1, __func__, "no record of %d poles of order %d", poles, info->order);
    std::memcpy(fitted->knots, info->knots, sizeof(double) * (poles + info->order));
    DATA_POINT_INFO used = *info->points;
    used.num_points = info->num_points;
    double fairing[3] = {info->fairing[0], info->fairing[1], info->fairing[2]};
    int status = BCRVFIT_constrained_fit_crv3(fitted, &used, nullptr, nullptr, 3, fairing);
    if (status == 2 && fairing[0] == 0.0 && fairing[1] == 0.0 && fairing[2] == 0.0) {
        fairing[1] = kSettlingFairing;
        status = BCRVFIT_constrained_fit_crv3(fitted, &used, nullptr, nullptr, 3, fairing);
    }
    if (status != 0) {
        ev0952(fitted);
        return status;
    }
    *curve = fitted;
    return 0;
}
