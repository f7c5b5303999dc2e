// Slopes of data given at rising parameters: the derivative of the parabola
// through three points, and the shape-preserving slopes of scalar data that
// keep a piecewise cubic Hermite interpolant between its neighbouring values.
#pragma once

#include <cmath>

namespace Orvo::Math {

// Coefficients l of the values at ta, tb, tc in the derivative at `at` of the
// parabola through them (Lagrange form): slope = l[0] a + l[1] b + l[2] c. The
// three parameters must differ.
inline void ParabolaSlopeWeights(double ta, double tb, double tc, double at, double l[3]) {
    const double dab = ta - tb, dac = ta - tc, dbc = tb - tc;
    l[0] = (2 * at - tb - tc) / (dab * dac);
    l[1] = (2 * at - ta - tc) / (-dab * dbc);
    l[2] = (2 * at - ta - tb) / (dac * dbc);
}

// Shape-preserving slope at a data point between a span of length h0 with
// secant slope d0 and a span of length h1 with secant slope d1 (the weighted
// harmonic mean of the secants, zero at a local extremum). Its magnitude is at
// most 3 min(|d0|, |d1|), so the inner Bezier values of a cubic Hermite piece,
// y +- h s / 3, stay between the piece's end values: positive data stay
// positive and monotone data monotone.
inline double ShapePreservingSlope(double h0, double d0, double h1, double d1) {
    if (!(d0 * d1 > 0.0)) return 0.0;
    const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
    return (w0 + w1) / (w0 / d0 + w1 / d1);
}

// The same at an end point: the end slope of the parabola through the first
// three points (h0, d0 the end span, h1, d1 the next), held to the end span's
// sign and, where the data turn, to 3 |d0|.
inline double ShapePreservingEndSlope(double h0, double d0, double h1, double d1) {
    const double s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (!(s * d0 > 0.0)) return 0.0;
    if (d0 * d1 < 0.0 && std::fabs(s) > 3 * std::fabs(d0)) return 3 * d0;
    return s;
}

}  // namespace Orvo::Math
