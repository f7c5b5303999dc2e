// End points of kernel curves.
#include "tkp/tkp.h"

#include <algorithm>

// Evaluates a kernel curve at both limits of its parameter interval and hands the positions over
// only when both evaluations succeeded.
TK_ERROR_t TKP_CURVE_eval_end_points(TK_ENTITY_t curve, double start[3], double end[3]) {
    if (!start || !end) return TK_ERROR_null_argument;
    // Cleared before the first kernel call, so an early error return leaves zeros and not the
    // caller's old values.
    std::fill(start, start + 3, 0.0);
    std::fill(end, end + 3, 0.0);
    TK_INTERVAL_s interval{};
    TK_ERROR_t err = TK_CURVE_ask_interval(curve, &interval);
    if (err != TK_ERROR_no_errors) return err;
    TK_VECTOR_s at_start{}, at_end{};
    err = TK_CURVE_eval(curve, interval.value[0], 0, &at_start);
    if (err == TK_ERROR_no_errors) err = TK_CURVE_eval(curve, interval.value[1], 0, &at_end);
    if (err != TK_ERROR_no_errors) return err;
    std::copy(at_start.coord, at_start.coord + 3, start);
    std::copy(at_end.coord, at_end.coord + 3, end);
    return TK_ERROR_no_errors;
}
