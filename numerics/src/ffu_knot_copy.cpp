// Copy of a knot vector into evaluator memory, for knots that end up inside
// B-curve and B-surface records.
#include "numerics/ffm_records.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <calculus/records.h>

#include <cstring>

double* FFU_copy_a_knot_vector(int n, const double* knots) {
    if (!knots || n < 1) return RDEBUG_REFUSE(nullptr, __func__, "no knots, or %d knots", n);
    double* copy;
    try {
        copy = static_cast<double*>(evallo(static_cast<std::size_t>(n) * sizeof(double), "ev"));
    } catch (const Orvo::Error::Severe& e) {
        if (e.IsOutOfMemory()) return RDEBUG_REFUSE(nullptr, __func__, "out of memory for %d knots", n);
        throw;
    }
    std::memcpy(copy, knots, static_cast<std::size_t>(n) * sizeof(double));
    return copy;
}
