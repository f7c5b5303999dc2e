// The clipping values of the active view.
#include "show/view_clipping.h"

#include <algorithm>
#include <cmath>

namespace {
double g_clipping[4] = {0, 0, 0, 0};
}  // namespace

void DSS_VIEW_ask_xy_clipping(double values[4]) { std::copy(g_clipping, g_clipping + 4, values); }

bool DSS_VIEW_set_xy_clipping(const double values[4]) {
    if (!std::all_of(values, values + 4, [](double v) { return std::isfinite(v); })) return false;
    std::copy(values, values + 4, g_clipping);
    return true;
}
