// Boundary data of the surface rebuild: the curve call-back, the point lists
// of the boundary curves and their record.
#include "numerics/rebuild_bndry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "bedrock/debug.h"
#include "bedrock/memory.h"

namespace {

constexpr int kFail = -2;
// evcrve answers position and at most three derivatives.
constexpr int kMaxEvalOrder = 3;

}  // namespace

void REBUILD_eval_crv_cb(void* curve_data, double* parameter, int count, int order, double position[3],
                         double* derivatives, int* status) {
    auto* curve = static_cast<CALC_CURVE_struct_s*>(curve_data);
    int local = 0;
    int& st = status ? *status : local;
    if (count != 1 || !curve || !parameter || !position || order < 0 || order > kMaxEvalOrder ||
        (order > 0 && !derivatives)) {
        st = RDEBUG_REFUSE(kFail, __func__, "count %d, order %d or a null argument", count, order);
        return;
    }
    *parameter = curve->start + curve->span * *parameter;
    double buffer[3 * (kMaxEvalOrder + 1)] = {};
    st = evcrve(curve, order, *parameter, buffer);
    if (st != 0) std::fill(std::begin(buffer), std::end(buffer), 0.0);
    std::memcpy(position, buffer, sizeof(double) * 3);
    if (order > 0) std::memcpy(derivatives, buffer + 3, sizeof(double) * 3 * static_cast<std::size_t>(order));
}
