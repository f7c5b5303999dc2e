// Matrix comparison under a matching mode.
#include "core/matrix_match.h"

#include <cmath>

namespace {

// Tests whether two nine-value matrices agree under a mode, value by value within a tolerance; the
// call may also change the mode.
constexpr double kTolerance = 1e-10;

bool Equal(const double* a, const double* b, int count) {
    for (int i = 0; i < count; ++i) {
        // Negated so that a NaN difference counts as no match.
        if (!(std::fabs(a[i] - b[i]) <= kTolerance)) return false;
    }
    return true;
}

bool Opposite(const double* a, const double* b, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(std::fabs(a[i] + b[i]) <= kTolerance)) return false;
    }
    return true;
}

}  // namespace

void v1103(int* mode, const double a[9], const double b[9], int* flag) {
    bool match = false;
    if (*mode == 3) {
        match = Equal(a, b, 6);
    } else if (*mode == 1) {
        match = Equal(a + 6, b + 6, 3);
    } else if (Opposite(a + 6, b + 6, 3)) {
        match = true;
    } else if (Equal(a + 6, b + 6, 3)) {
        // Later calls with this mode variable then accept equal values only, no longer opposite
        // ones.
        match = true;
        *mode = 1;
    }
    *flag = match ? 1 : 0;
}
