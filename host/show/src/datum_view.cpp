// The active view's screen scale and the fit option that screen-sized datums read.
#include "show/datum_view.h"

#include <cmath>

namespace {

double g_modelPerScreenUnit = 1.0;
bool g_fitScreenSizeGeometry = true;

}  // namespace

bool DISP_set_active_view_scale(double modelPerScreenUnit) {
    if (!std::isfinite(modelPerScreenUnit) || modelPerScreenUnit <= 0.0) return false;
    g_modelPerScreenUnit = modelPerScreenUnit;
    return true;
}

double DISP_ask_active_view_scale() { return g_modelPerScreenUnit; }

double DISP_OBJ_compute_offset_distance(VIEW_base*, double screenLength) { return screenLength * g_modelPerScreenUnit; }

void DISP_OBJ_compute_offset_point(VIEW_base* view, const double point[3], const double direction[3],
                                   double screenLength, double out[3]) {
    const double distance = DISP_OBJ_compute_offset_distance(view, screenLength);
    for (int i = 0; i < 3; ++i) out[i] = point[i] + distance * direction[i];
}

bool DSS_FIT_ask_include_screen_size_geometry() { return g_fitScreenSizeGeometry; }

void DSS_FIT_set_include_screen_size_geometry(bool include) { g_fitScreenSizeGeometry = include; }
