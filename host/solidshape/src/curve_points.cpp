// Points along a curve entity and its end points.
#include "solidshape/curve_points.h"

#include <cmath>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"

// Samples a curve entity at points spaced by chord, angle and step limits, or gives just its two
// ends when all three limits are 0. Parameters come as fractions of the curve's range and are
// mapped onto it before evaluation. The caller owns the returned array, three doubles per point.
// Errors go through ERROR_raise, and the lines after each check count on it not returning.
int MODL_ask_curve_points(tag_t curve, double chord_tolerance, double angle_tolerance, double step, int* count,
                          double** points) {
    if (!count || !points || !(chord_tolerance >= 0.0) || !(angle_tolerance >= 0.0) || !(step >= 0.0) ||
        !std::isfinite(chord_tolerance) || !std::isfinite(angle_tolerance) || !std::isfinite(step))
        ERROR_raise(__FILE__, __LINE__, MODL_ERR_SAMPLE_BAD_INPUT,
                    "Curve sampling refused: chord tolerance %g, angle tolerance %g, step %g", chord_tolerance,
                    angle_tolerance, step);
    *count = 0;
    *points = nullptr;
    EVC_scoped_curve evaluator(evcrvu(curve));
    if (!evaluator.curve) ERROR_raise(__FILE__, __LINE__, MODL_ERR_SAMPLE_NO_CURVE, "Tag %u has no curve", curve);
    double range[2];
    evcrvp(evaluator.curve, range);
    const double limits[3] = {chord_tolerance, angle_tolerance, step};
    int made = 2;
    double* params = nullptr;
    if (chord_tolerance > 0.0 || angle_tolerance > 0.0 || step > 0.0) {
        // On entry made carries the largest number of points allowed; the sampler replaces it with
        // the number it produced.
        made = MODL_CURVE_POINTS_MOST;
        if (em0152_with_chord_angle_arclen_num(evaluator.curve, limits, &made, &params) != 0)
            ERROR_raise(__FILE__, __LINE__, MODL_ERR_SAMPLE_NO_CURVE, "Curve %u cannot be sampled", curve);
    }
    double* out = static_cast<double*>(SM_alloc(3 * static_cast<std::size_t>(made) * sizeof(double)));
    for (int i = 0; i < made; ++i) {
        // Without sampled parameters i itself is the fraction, 0 and then 1, which are the two
        // ends. On a range of 2 to 6 a fraction of 0.25 evaluates at 3.
        const double u = params ? params[i] : static_cast<double>(i);
        if (evcrve(evaluator.curve, 0, range[0] + u * (range[1] - range[0]), out + 3 * i) != 0) {
            SM_free(out);
            SM_free(params);
            ERROR_raise(__FILE__, __LINE__, MODL_ERR_SAMPLE_NO_CURVE, "Curve %u cannot be evaluated", curve);
        }
    }
    SM_free(params);
    *count = made;
    *points = out;
    return 0;
}

// Any nonzero status of em20 is reported as 1.
int SWEEP_ask_zw_endpoints(tag_t curve, double start[3], double end[3]) { return em20(curve, start, end) == 0 ? 0 : 1; }
