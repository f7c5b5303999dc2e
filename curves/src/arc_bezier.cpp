// Cubic Bezier pieces of circular arcs (curves/arc_bezier.h).
#include "curves/arc_bezier.h"

#include <cmath>

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "numera/numbered.h"

namespace {

// h632's answer for two lines that meet.
constexpr int kLinesMeet = 4;
constexpr double kInnerPole = 4.0 / 3.0;
// Sweeps above these take two and three pieces.
constexpr double kTwoPiecesAbove = 2.0943951023931953;    // 2 pi / 3
constexpr double kThreePiecesAbove = 4.1887902047863905;  // 4 pi / 3

// Position and first derivative of the arc's circle at angle t.
void PointAndTangent(const EVC_arc_s& arc, double t, double point[3], double tangent[3]) {
    const double c = std::cos(t), s = std::sin(t);
    for (int k = 0; k < 3; ++k) {
        point[k] = arc.centre[k] + arc.radius * (c * arc.x_axis[k] + s * arc.y_axis[k]);
        tangent[k] = arc.radius * (-s * arc.x_axis[k] + c * arc.y_axis[k]);
    }
}

}  // namespace

BCURVE_DATA* curve_arc_to_bcseg(const EVC_arc_s* arc, const double range[2]) {
    double p[3][3], d[3][3];
    PointAndTangent(*arc, range[0], p[0], d[0]);
    PointAndTangent(*arc, range[1], p[1], d[1]);
    PointAndTangent(*arc, (range[0] + range[1]) / 2, p[2], d[2]);
    double ends[3], startMiddle[3], endMiddle[3];
    int status[3];
    h632(p[0], d[0], p[1], d[1], &status[0], ends);
    h632(p[0], d[0], p[2], d[2], &status[1], startMiddle);
    h632(p[1], d[1], p[2], d[2], &status[2], endMiddle);
    for (int s : status)
        if (s != kLinesMeet) return RDEBUG_REFUSE(nullptr, __func__, "tangents do not meet (status %d)", s);
    auto* knots = static_cast<double*>(evallo(8 * sizeof(double), "curve_arc_to_bcseg:1"));
    auto* poles = static_cast<double*>(evallo(16 * sizeof(double), "curve_arc_to_bcseg:2"));
    for (int k = 0; k < 8; ++k) knots[k] = k < 4 ? 0.0 : 1.0;
    for (int k = 0; k < 3; ++k) {
        poles[k] = p[0][k];
        poles[4 + k] = p[0][k] + kInnerPole * (startMiddle[k] - p[0][k]);
        poles[8 + k] = p[1][k] + kInnerPole * (endMiddle[k] - p[1][k]);
        poles[12 + k] = p[1][k];
    }
    for (int i = 0; i < 4; ++i) poles[4 * i + 3] = 1.0;
    // ev091p refuses only bad headers and knots; these are fixed and valid, so it
    // always takes the arrays over.
    const int header[3] = {4, 4, 0};
    return ev091p(header, knots, poles);
}

int curve_arc_to_mult_bc(const EVC_arc_s* arc, BCURVE_DATA* out[kArcBezierMostPieces]) {
    const double start = arc->limits[0], sweep = arc->limits[1] - arc->limits[0];
    const int n = sweep > kThreePiecesAbove ? 3 : sweep > kTwoPiecesAbove ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        const double range[2] = {start + sweep * i / n, start + sweep * (i + 1) / n};
        out[i] = curve_arc_to_bcseg(arc, range);
        if (!out[i]) {
            for (int j = 0; j < i; ++j) ev0952(out[j]), out[j] = nullptr;
            return 0;
        }
    }
    return n;
}
