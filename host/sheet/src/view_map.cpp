// Coordinates of a view.
#include "sheet/view_map.h"

#include "show/datum_view.h"

// Applies a view's orientation to model points, and turns device coordinates into view coordinates
// by the active view's scale.
void MAP_model_to_view(const double matrix[9], const double model[3], double view[3]) {
    // Copied first so that view may be the same array as model.
    const double p[3] = {model[0], model[1], model[2]};
    for (int r = 0; r < 3; ++r) view[r] = matrix[3 * r] * p[0] + matrix[3 * r + 1] * p[1] + matrix[3 * r + 2] * p[2];
}

void MAP_vdc_to_view(int, const double vdc[3], double view[3]) {
    const double scale = DISP_ask_active_view_scale();
    for (int c = 0; c < 3; ++c) view[c] = vdc[c] * scale;
}
