// Conic pieces as single cubic segments: the conic writer, the circle
// constructions of the conic sections, the cubic bridge and the arc by radius.
#include "calculus/conic_builders.h"

#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

// Four zeros and four ones clamp an order 4 spline to one Bezier span on [0, 1], from the first
// pole to the last.
constexpr double kBezierKnots[8] = {0, 0, 0, 0, 1, 1, 1, 1};

bool Finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A cubic segment record over `poles` (sixteen values), in evaluator memory.
BCURVE_DATA* MakeSegment(const double poles[16], const char* owner) {
    auto* knots = static_cast<double*>(evallo(8 * sizeof(double), owner));
    auto* cwp = static_cast<double*>(evallo(16 * sizeof(double), owner));
    std::memcpy(knots, kBezierKnots, sizeof kBezierKnots);
    std::memcpy(cwp, poles, 16 * sizeof(double));
    const int header[3] = {4, 4, 0};
    BCURVE_DATA* curve = ev091p(header, knots, cwp);
    if (curve == nullptr) {
        // A refused record leaves both arrays with this function; after success they are not freed
        // here, because the record goes on using them.
        evfree(knots, owner);
        evfree(cwp, owner);
    }
    return curve;
}

}  // namespace

// Writes the conic with ends p0 and p2, tangent apex and middle weight w as four cubic poles of x,
// y, z and weight. With polynomial zero the cubic is the conic itself and its inner poles are
// stored multiplied by their weights. Otherwise every weight is 1 and the conic is only
// approximated. For w = 1 both ways agree, with inner poles two thirds of the way to the apex.
void bc_conic_cubic_poles(const double p0[3], const double apex[3], const double p2[3], double w, int polynomial,
                          double poles[16]) {
    for (int k = 0; k < 3; ++k) {
        poles[k] = p0[k];
        poles[12 + k] = p2[k];
    }
    poles[3] = poles[15] = 1.0;
    if (polynomial == 0) {
        // Degree elevation of (p0, 1), (apex, w), (p2, 1): homogeneous inner
        // poles are (p0 + 2 w apex) / 3 and (p2 + 2 w apex) / 3.
        for (int k = 0; k < 3; ++k) {
            poles[4 + k] = (p0[k] + 2.0 * w * apex[k]) / 3.0;
            poles[8 + k] = (p2[k] + 2.0 * w * apex[k]) / 3.0;
        }
        poles[7] = poles[11] = (1.0 + 2.0 * w) / 3.0;
        return;
    }
    // The cubic through the shoulder point p(1/2) = (p0 + 2 w apex + p2) / (2 (1 + w))
    // with the conic's end tangents has inner poles at s = (4/3) w / (1 + w).
    const double s = (4.0 / 3.0) * w / (1.0 + w);
    // With w = 0.5, s = (4/3) 0.5 / 1.5 = 4/9. At w = 0 the inner poles fall on the ends and the
    // cubic is the straight chord.
    for (int k = 0; k < 3; ++k) {
        poles[4 + k] = p0[k] + s * (apex[k] - p0[k]);
        poles[8 + k] = p2[k] + s * (apex[k] - p2[k]);
    }
    poles[7] = poles[11] = 1.0;
}

// Intersects the end tangents of the circle through the three points. apex falls back to start on
// failure; it is written before the inputs are read, so it must not share storage with middle or
// end.
int bc_circle_apex(const double start[3], const double middle[3], const double end[3], double apex[3]) {
    double centre[3], radius = 0.0;
    for (int k = 0; k < 3; ++k) apex[k] = start[k];
    if (h223(start, middle, end, centre, &radius) != 0)
        return RDEBUG_REFUSE(1, "bc_circle_apex", "the three points are collinear or coincide");
    double a[3], b[3], normal[3], ta[3], te[3], ra[3], re[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = middle[k] - start[k];
        b[k] = end[k] - start[k];
        ra[k] = start[k] - centre[k];
        re[k] = end[k] - centre[k];
    }
    // The order start, middle, end fixes the normal, so normal x radius points along the travel at
    // both ends. A quarter circle from (1,0) to (0,1) gives normal +z and tangents +y and -x,
    // which meet at (1,1).
    Cross(a, b, normal);
    Cross(normal, ra, ta);
    Cross(normal, re, te);
    int status = 0;
    h632(start, ta, end, te, &status, apex);
    if (status != 3 && status != 4) {
        for (int k = 0; k < 3; ++k) apex[k] = start[k];
        return RDEBUG_REFUSE(1, "bc_circle_apex", "the end tangents do not meet (status %d)", status);
    }
    return 0;
}

// Finds the middle of the shorter arc of radius r, on the side opposite to chord x normal: a chord
// along +x with normal +z bulges towards +y. The normal must not be parallel to the chord. Returns
// 2 for coinciding ends and 1 for too small a radius, with middle still set.
int bc_arc_middle_point(const double a0[3], const double a1[3], const double normal[3], double r, double middle[3]) {
    double chord[3], side[3];
    for (int k = 0; k < 3; ++k) chord[k] = a1[k] - a0[k];
    const double length = Norm(chord);
    // The negated comparison also catches a NaN length. Coming before the radius test, it gives 2
    // for coinciding ends whatever the radius.
    if (!(length >= bc_kShortestChord)) {
        for (int k = 0; k < 3; ++k) middle[k] = a0[k];
        return 2;
    }
    const double h = 0.5 * length;
    if (!(r >= h - bc_kShortestChord)) {
        for (int k = 0; k < 3; ++k) middle[k] = 0.5 * (a0[k] + a1[k]);
        return RDEBUG_REFUSE(1, "bc_arc_middle_point", "radius %g below half the chord %g", r, h);
    }
    Cross(chord, normal, side);
    double unit_side[3];
    Orvo::Math::Unit(side, Orvo::Numera::kZeroVectorTolerance, unit_side);
    // The sagitta: a radius within the tolerance of half the chord is a half circle.
    const double sag = std::fabs(h - r) < bc_kShortestChord ? -h : std::sqrt(r * r - h * h) - r;
    // With r = 5 and half chord 3, sag = sqrt(25 - 9) - 5 = -1: the middle stands 1 off the chord,
    // against unit_side.
    for (int k = 0; k < 3; ++k) middle[k] = 0.5 * (a0[k] + a1[k]) + unit_side[k] * sag;
    return 0;
}

// Only the sign of each continuity entry counts: a negative one replaces that end's vector by the
// chord direction. A null result comes with *error 1; a curve comes with 0, or with -1 when its
// ends nearly coincide, so a nonzero code alone does not mean failure.
BCURVE_DATA* bc_bridge_pts(const double p0[3], const double v0[3], const double p1[3], const double v1[3],
                           const int continuity[2], int shape, double* output, int* error) {
    *error = 1;
    if (!Finite3(p0) || !Finite3(v0) || !Finite3(p1) || !Finite3(v1))
        return RDEBUG_REFUSE(nullptr, "bc_bridge_pts", "a point or vector is not finite");
    if (shape != 11) return RDEBUG_REFUSE(nullptr, "bc_bridge_pts", "unknown bridge shape %d", shape);
    double chord[3];
    for (int k = 0; k < 3; ++k) chord[k] = p1[k] - p0[k];
    const double length = Norm(chord);
    double poles[16];
    double tangents[2][3];
    const double* vectors[2] = {v0, v1};
    for (int end = 0; end < 2; ++end) {
        double* t = tangents[end];
        // A zero vector also falls back to the chord. If the chord is zero too, the zero tangent
        // leaves the inner pole on its end point.
        if (continuity[end] < 0 || !Orvo::Math::Unit(vectors[end], Orvo::Numera::kZeroVectorTolerance, t)) {
            if (!Orvo::Math::Unit(chord, Orvo::Numera::kZeroVectorTolerance, t)) t[0] = t[1] = t[2] = 0.0;
        }
        // The vector names the tangent's line; the bridge runs along the chord.
        if (Dot(t, chord) < 0.0)
            for (int k = 0; k < 3; ++k) t[k] = -t[k];
    }
    for (int k = 0; k < 3; ++k) {
        poles[k] = p0[k];
        // A cubic's end derivative is three times its first pole step, so length / 3 gives the
        // ends the speed of the straight chord. From (0,0,0) to (3,0,0) with tangent (0,1,0) the
        // pole is (0,1,0).
        poles[4 + k] = p0[k] + length / 3.0 * tangents[0][k];
        poles[8 + k] = p1[k] - length / 3.0 * tangents[1][k];
        poles[12 + k] = p1[k];
    }
    poles[3] = poles[7] = poles[11] = poles[15] = 1.0;
    if (output != nullptr)
        for (int k = 0; k < 3; ++k) {
            output[k] = poles[4 + k];
            output[3 + k] = poles[8 + k];
        }
    BCURVE_DATA* curve = MakeSegment(poles, "bc_bridge_pts");
    if (curve == nullptr) return RDEBUG_REFUSE(nullptr, "bc_bridge_pts", "the segment record was refused");
    *error = length < bc_kShortestChord ? -1 : 0;
    return curve;
}

// Builds the arc of radius rho between the two points stored one after the other in data; the
// first three values of plane are its normal. *error is 0 for an arc, -2 for the point segment of
// coinciding ends, 2 when the radius gives no segment, and 1 for refused input or a refused
// record.
BCURVE_DATA* BSRF_crv_by_rho_pts(int dimension, int count, int polynomial, const double plane[4], const double* data,
                                 double rho, const double tolerances[2], int* error) {
    *error = 1;
    if (dimension != 3 || count != 1)
        return RDEBUG_REFUSE(nullptr, "BSRF_crv_by_rho_pts", "dimension %d, count %d (3 and 1 expected)", dimension,
                             count);
    if (!Finite3(plane) || !Finite3(data) || !Finite3(data + 3) || !std::isfinite(rho) ||
        !(tolerances[0] > 0.0 && std::isfinite(tolerances[0])) ||
        !(tolerances[1] > 0.0 && std::isfinite(tolerances[1])))
        return RDEBUG_REFUSE(nullptr, "BSRF_crv_by_rho_pts", "a value is not finite or a tolerance not positive");
    const double* a0 = data;
    const double* a1 = data + 3;
    double middle[3], apex[3], poles[16];
    const int code = bc_arc_middle_point(a0, a1, plane, rho, middle);
    if (code == 1) {
        *error = 2;
        return nullptr;
    }
    if (code == 2) {
        // Coinciding ends: the section is the point.
        bc_conic_cubic_poles(a0, a0, a0, 1.0, polynomial, poles);
        BCURVE_DATA* curve = MakeSegment(poles, "BSRF_crv_by_rho_pts");
        *error = curve != nullptr ? -2 : 1;
        return curve;
    }
    if (bc_circle_apex(a0, middle, a1, apex) != 0) {
        // A half circle has no apex: no single conic segment holds it.
        *error = 2;
        return RDEBUG_REFUSE(nullptr, "BSRF_crv_by_rho_pts", "radius %g gives a half circle", rho);
    }
    // A circular arc's middle weight is the cosine of half its angle.
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = apex[k] - a0[k];
        v[k] = a1[k] - apex[k];
    }
    Orvo::Math::Unit(u, Orvo::Numera::kZeroVectorTolerance, u);
    Orvo::Math::Unit(v, Orvo::Numera::kZeroVectorTolerance, v);
    // The angle between the end tangents u and v is the arc's sweep, and sqrt((1 + cos) / 2) is
    // the cosine of its half. A quarter circle has Dot = 0 and w = 0.707. fmax absorbs a dot
    // product rounded just below -1.
    const double w = std::sqrt(std::fmax(0.0, (Dot(u, v) + 1.0) / 2.0));
    bc_conic_cubic_poles(a0, apex, a1, w, polynomial, poles);
    BCURVE_DATA* curve = MakeSegment(poles, "BSRF_crv_by_rho_pts");
    if (curve == nullptr) return RDEBUG_REFUSE(nullptr, "BSRF_crv_by_rho_pts", "the segment record was refused");
    *error = 0;
    return curve;
}
