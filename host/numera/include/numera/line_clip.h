// A line clipped to an axis-aligned rectangle, in two coordinates: the one
// slab clip behind the display's view clipping and the drawing views' boundaries.
#pragma once

#include <cmath>
#include <limits>
#include <utility>

namespace Orvo::Math {

// The parameters t0 <= t1 over which the line p + t d, in two coordinates, lies in
// the closed rectangle `rect` (x minimum, x maximum, y minimum, y maximum); false
// when the line passes outside it. A coordinate in which d is 0 bounds nothing
// while p lies within its range, so with d 0 in both the whole line is kept
// (t0 and t1 infinite): callers refuse a line without a direction first.
inline bool ClipLineToRectangle(const double* p, const double* d, const double* rect, double* t0, double* t1) {
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 2; ++axis) {
        const double low = rect[2 * axis], high = rect[2 * axis + 1];
        if (d[axis] == 0.0) {
            if (p[axis] < low || p[axis] > high) return false;
            continue;
        }
        double a = (low - p[axis]) / d[axis], b = (high - p[axis]) / d[axis];
        if (a > b) std::swap(a, b);
        lo = std::fmax(lo, a);
        hi = std::fmin(hi, b);
    }
    if (!(lo <= hi)) return false;
    *t0 = lo;
    *t1 = hi;
    return true;
}

}  // namespace Orvo::Math
