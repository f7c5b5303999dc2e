// Centres of drafting spline-arcs, over the spline-arc queries.
#include "notes/splarc_center.h"

#include "bedrock/debug.h"
#include "notes/splarc.h"

int ANN_SPLARC_ask_center_of_splarc(tag_t spline, tag_t, double centre[3]) {
    double start = 0.0, end = 0.0;
    if (const int status = ANN_SPLARC_ask_curve_start_end(spline, &start, &end); status != 0) return status;
    static constexpr double kModel[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double at[3], radius = 0.0;
    if (const int status = ANN_SPLARC_ask_center_radius(spline, 0.5 * (start + end), kModel, at, &radius); status != 0)
        return status;
    // A straight piece answers radius 0 and its own point: no centre.
    if (radius <= 0.0)
        return RDEBUG_REFUSE(ANN_SPLARC_ERR_NOT_A_SPLINE, "ANN_SPLARC_ask_center_of_splarc",
                             "spline %u follows no circle at %g", spline, 0.5 * (start + end));
    for (int i = 0; i < 3; ++i) centre[i] = at[i];
    return 0;
}
