// Numbered geometry helpers: angles, comparisons, lines, planes, circles and
// point mappings by orientation matrices.
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "unitize.h"

namespace {
using Orvo::Math::kTwoPi;
using Orvo::Numera::kParallelSine2;
using Orvo::Numera::kZeroVectorTolerance;
using Orvo::Numera::Unitize3;

// A unit line direction whose part along a unit plane normal is at most this
// runs parallel to the plane (an angle under 1e-12 rad).
constexpr double kParallelToPlane = 1e-12;
// Three unit plane normals whose triple product is at most this lie in one
// plane: the planes share no single point.
constexpr double kDependentNormals = 1e-10;
// Plane lines whose cross product is at most this times the product of their
// lengths (an angle under 1e-12 rad) are parallel.
constexpr double kParallelSine2D = 1e-12;
// A 2x2 system whose determinant is at most this times the square of its
// entries' size is singular to working precision.
constexpr double kSingular2x2 = 1e-14;
// Elements of an orientation matrix within this of 0, 1 or -1 are those values
// (h751): a few units in the last place at 1, what the sines and cosines of
// quarter turns and products of exact axes leave behind; any real tilt of an
// axis is far larger.
constexpr double kExactElementSnap = 1e-15;

// Answers small geometric questions about lines, planes, circles and frames given as plain arrays
// of doubles. Directions and normals are mostly scaled to unit length first, so that the parallel
// tests measure angles, while coincidence is judged by the session's length tolerance. Results
// come back through integer codes whose meaning differs between methods: 1 is a crossing in h633
// but a parallel line in h635. Many methods fill their output with a fallback point or zeros
// before testing the input. The larger ones build on the smaller: h633 on h635, h630 on h632, and
// the distance methods on h314.
void copy3(const double in[3], double out[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void zero3(double out[3]) { out[0] = out[1] = out[2] = 0.0; }

MTX3_s as_mtx3(const double m[9]) {
    MTX3_s r;
    // The size is taken from r.m because the parameter m is only a pointer here, despite its array
    // notation.
    std::memcpy(r.m, m, sizeof r.m);
    return r;
}

// Closest points of the lines a + s u and p + t v (u, v non-zero): s and t.
// Returns false for parallel lines.
bool closest_parameters(const double a[3], const double u[3], const double p[3], const double v[3], double* s,
                        double* t) {
    double w[3];
    VEC3_sub(a, p, w);
    const double uu = VEC3_dot(u, u), uv = VEC3_dot(u, v), vv = VEC3_dot(v, v);
    const double uw = VEC3_dot(u, w), vw = VEC3_dot(v, w);
    // This equals the product of the squared lengths times the squared sine of the angle. For the
    // X axis and a line through (3, 0, 5) along Y, den is 1, s is 3 and t is 0.
    const double den = uu * vv - uv * uv;
    // Parallel when the sine squared of the angle between u and v is negligible.
    if (den <= kParallelSine2 * uu * vv) return false;
    *s = (uv * vw - vv * uw) / den;
    *t = (uu * vw - uv * uw) / den;
    return true;
}

void point_on(const double a[3], const double u[3], double s, double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + s * u[i];
}
}  // namespace

// --- Angles and plain numbers ----------------------------------------------

double h053(double y, double x) {
    // The direction of a zero vector is undefined, so 0 is returned by convention, as for
    // non-finite input.
    if (!std::isfinite(x) || !std::isfinite(y) || (x == 0.0 && y == 0.0)) return 0.0;
    double a = std::atan2(y, x);
    if (a < 0.0) a += kTwoPi;
    // Adding a full turn to a tiny negative angle can round to exactly two pi; folding that to 0
    // keeps the result below a full turn.
    return a >= kTwoPi ? 0.0 : a;
}

// Brings an angle into the range from 0 up to but excluding the period: -30 with period 360 gives
// 330. With an unusable period or angle, the angle is returned unchanged.
double h002(double angle, double period) {
    if (!(period > 0.0) || !std::isfinite(angle) || !std::isfinite(period)) return angle;
    double r = std::fmod(angle, period);
    if (r < 0.0) r += period;
    return r >= period ? 0.0 : r;
}

double h0062(double angle) { return h002(angle, kTwoPi); }

// Tests whether mid lies strictly inside the counter-clockwise arc from start to end, also across
// zero. In degrees, start 350, end 20 and mid 5 give a sweep of 30 and an offset of 15, hence 1.
// Both ends give 0, and so does an arc whose ends are equal or a whole turn apart.
void h012(double start, double end, double mid, int* flag) {
    const double sweep = h0062(end - start);
    const double at = h0062(mid - start);
    *flag = (at > 0.0 && at < sweep) ? 1 : 0;
}

// Mode 0 compares by the number tolerance and any other mode by the length tolerance. The answer
// is both stored and returned.
int h805(double a, double b, int mode, int* flag) {
    const double tol = mode == 0 ? EQ_ask_number_tolerance() : EQ_ask_length_tolerance();
    *flag = std::fabs(a - b) <= tol ? 1 : 0;
    return *flag;
}

// Less and greater demand a gap of more than the tolerance, so numbers within it count as equal
// only. An unknown kind answers 0.
int h807(double a, double b, int kind) {
    const double e = EQ_ask_number_tolerance();
    switch (kind) {
    case 0: return std::fabs(a - b) <= e ? 1 : 0;
    case 1: return a < b - e ? 1 : 0;
    case 2: return a > b + e ? 1 : 0;
    default: return 0;
    }
}

// --- Points, lines and planes ---------------------------------------------

double h201(const double p[3], const double q[3]) { return VEC3_distance(p, q); }

void h202(const double p[3], const double q[3], int* status) {
    *status = VEC3_distance(p, q) <= EQ_ask_length_tolerance() ? 1 : 0;
}

void h302(const double p[3], const double q[3], int* flag) {
    *flag = VEC3_distance(p, q) <= EQ_ask_length_tolerance() ? 1 : 0;
}

// Position of the point's foot on the line, 0 at a and 1 at b, without clamping. For a = (0, 0,
// 0), b = (4, 0, 0) and point (6, 3, 0) it is 24 / 16 = 1.5.
double h314(const double point[3], const double a[3], const double b[3]) {
    double d[3], w[3];
    VEC3_sub(b, a, d);
    VEC3_sub(point, a, w);
    const double dd = VEC3_dot(d, d);
    // Coinciding line points leave no direction; answering 0 makes h430 return a as the foot and
    // h311 the distance to a.
    if (!(dd > 0.0) || !std::isfinite(dd)) return 0.0;
    return VEC3_dot(w, d) / dd;
}

void h430(const double point[3], const double a[3], const double b[3], double foot[3]) {
    double d[3];
    VEC3_sub(b, a, d);
    const double t = h314(point, a, b);
    point_on(a, d, t, foot);
}

double h311(const double point[3], const double a[3], const double b[3]) {
    double foot[3];
    h430(point, a, b, foot);
    return VEC3_distance(point, foot);
}

// The direction may have any non-zero length, because h314 divides by its square.
void h431(const double point[3], const double line_point[3], const double direction[3], double foot[3]) {
    double b[3];
    VEC3_add(line_point, direction, b);
    h430(point, line_point, b, foot);
}

void h635(const double point[3], const double direction[3], const double plane_point[3], const double normal[3],
          int* status, double out[3]) {
    double d[3], n[3];
    // The start point remains the answer for status 0, refused input, and status 1, a parallel
    // line. Whether a parallel line lies in the plane is not told here; h633 finds that out.
    copy3(point, out);
    if (!VEC3_is_finite(point) || !VEC3_is_finite(plane_point) ||
        !Unitize3(direction, kZeroVectorTolerance, nullptr, d) || !Unitize3(normal, kZeroVectorTolerance, nullptr, n)) {
        *status = 0;
        RDEBUG_REFUSAL(
            "h635",
            "point or plane point not finite, or direction (%g, %g, %g) or normal (%g, %g, %g) zero or not finite",
            direction[0], direction[1], direction[2], normal[0], normal[1], normal[2]);
        return;
    }
    const double dn = VEC3_dot(d, n);
    // Parallel when the line's direction has no measurable part along the normal.
    if (std::fabs(dn) <= kParallelToPlane) {
        *status = 1;
        return;
    }
    double w[3];
    VEC3_sub(plane_point, point, w);
    // Since d is a unit vector, the quotient is the distance to travel along it. From (0, 0, 5)
    // along (0, 0, -1) to the plane z = 1 it is -4 / -1 = 4, giving (0, 0, 1).
    point_on(point, d, VEC3_dot(w, n) / dn, out);
    *status = 2;
}

// Status 0 is refused input, 1 a crossing, 2 a line in the plane and 3 a parallel line off it. The
// line is unbounded, so a crossing outside the stretch from p1 to p2 counts too.
void h633(const double p1[3], const double p2[3], const double plane_point[3], const double normal[3], int* status,
          double out[3]) {
    double d[3], n[3];
    copy3(p1, out);
    VEC3_sub(p2, p1, d);
    if (!Unitize3(d, kZeroVectorTolerance, nullptr, d) || !Unitize3(normal, kZeroVectorTolerance, nullptr, n) ||
        !VEC3_is_finite(plane_point)) {
        *status = 0;
        RDEBUG_REFUSAL("h633", "end points coincide or not finite, normal (%g, %g, %g) zero, or plane point not finite",
                       normal[0], normal[1], normal[2]);
        return;
    }
    int s = 0;
    h635(p1, d, plane_point, n, &s, out);
    if (s == 2) {
        *status = 1;
        return;
    }
    // The line is parallel to the plane, so the distance of one of its points decides between
    // lying in it and running beside it.
    double w[3];
    VEC3_sub(p1, plane_point, w);
    *status = std::fabs(VEC3_dot(w, n)) <= EQ_ask_length_tolerance() ? 2 : 3;
}

void h634(const double p1[3], const double n1[3], const double p2[3], const double n2[3], int* status, double point[3],
          double direction[3]) {
    double u1[3], u2[3], d[3];
    copy3(p1, point);
    zero3(direction);
    if (!VEC3_is_finite(p1) || !VEC3_is_finite(p2) || !Unitize3(n1, kZeroVectorTolerance, nullptr, u1) ||
        !Unitize3(n2, kZeroVectorTolerance, nullptr, u2)) {
        *status = 0;
        RDEBUG_REFUSAL("h634", "a plane point not finite, or normal (%g, %g, %g) or (%g, %g, %g) zero or not finite",
                       n1[0], n1[1], n1[2], n2[0], n2[1], n2[2]);
        return;
    }
    VEC3_cross(u1, u2, d);
    // The length of d is the sine of the angle between the planes. Status 1 covers parallel planes
    // and identical ones alike.
    if (!Unitize3(d, kZeroVectorTolerance, nullptr, d)) {
        *status = 1;
        return;
    }
    // The point of the line nearest p1: p1 + a u1 + b u2 with
    // (p - p1).u1 = 0 and (p - p2).u2 = 0.
    const double c = VEC3_dot(u1, u2);
    double w[3];
    VEC3_sub(p2, p1, w);
    const double h2 = VEC3_dot(w, u2);
    const double den = 1.0 - c * c;
    // The two conditions read a + b c = 0 and a c + b = h2. For the plane z = 0 through the origin
    // and the plane x = 3, c is 0 and h2 is 3, giving the point (3, 0, 0) and the direction (0, 1,
    // 0).
    const double a = -c * h2 / den, b = h2 / den;
    for (int i = 0; i < 3; ++i) point[i] = p1[i] + a * u1[i] + b * u2[i];
    copy3(d, direction);
    *status = 2;
}

// Status 1 means a common point was found; 2 covers both bad input and dependent normals, with out
// left at zero.
void h6343(const double q0[3], const double n0[3], const double q1[3], const double n1[3], const double q2[3],
           const double n2[3], int* status, double out[3]) {
    zero3(out);
    double u0[3], u1[3], u2[3];
    if (!Unitize3(n0, kZeroVectorTolerance, nullptr, u0) || !Unitize3(n1, kZeroVectorTolerance, nullptr, u1) ||
        !Unitize3(n2, kZeroVectorTolerance, nullptr, u2) || !VEC3_is_finite(q0) || !VEC3_is_finite(q1) ||
        !VEC3_is_finite(q2)) {
        *status = 2;
        RDEBUG_REFUSAL("h6343", "a normal zero or not finite, or a plane point not finite");
        return;
    }
    // p = (d0 (u1 x u2) + d1 (u2 x u0) + d2 (u0 x u1)) / (u0 . (u1 x u2)), d_i = u_i . q_i.
    double c12[3], c20[3], c01[3];
    VEC3_cross(u1, u2, c12);
    VEC3_cross(u2, u0, c20);
    VEC3_cross(u0, u1, c01);
    const double det = VEC3_dot(u0, c12);
    if (std::fabs(det) <= kDependentNormals) {
        *status = 2;
        RDEBUG_REFUSAL("h6343", "normals in one plane (triple product %g)", det);
        return;
    }
    const double d0 = VEC3_dot(u0, q0), d1 = VEC3_dot(u1, q1), d2 = VEC3_dot(u2, q2);
    // For the planes x = 1, y = 2 and z = 3 the determinant is 1 and the sum gives (1, 2, 3).
    for (int i = 0; i < 3; ++i) out[i] = (d0 * c12[i] + d1 * c20[i] + d2 * c01[i]) / det;
    *status = 1;
}

void h701(const double q0[3], const double n0[3], const double q1[3], const double n1[3], const double q2[3],
          const double n2[3], int* status, double out[3]) {
    h6343(q0, n0, q1, n1, q2, n2, status, out);
}

// Returns 0 for a point on the plane within the length tolerance; the deviation is positive on the
// side the normal points to. A refusal also returns 1, with deviation 0, so the return value alone
// does not tell it from a point off the plane.
int h638(const double point[3], const double plane_point[3], const double normal[3], double* deviation) {
    double n[3], w[3];
    if (!Unitize3(normal, kZeroVectorTolerance, nullptr, n)) {
        *deviation = 0.0;
        return RDEBUG_REFUSE(1, "h638", "normal (%g, %g, %g) zero or not finite", normal[0], normal[1], normal[2]);
    }
    VEC3_sub(point, plane_point, w);
    *deviation = VEC3_dot(w, n);
    return std::fabs(*deviation) <= EQ_ask_length_tolerance() ? 0 : 1;
}

// Status 0 is refused input, 1 parallel lines apart, 2 the same line, 3 skew lines and 4 lines
// that meet. The first three leave out at a.
void h632(const double a[3], const double u[3], const double p[3], const double v[3], int* status, double out[3]) {
    copy3(a, out);
    double uu[3], vv[3];
    if (!VEC3_is_finite(a) || !VEC3_is_finite(p) || !Unitize3(u, kZeroVectorTolerance, nullptr, uu) ||
        !Unitize3(v, kZeroVectorTolerance, nullptr, vv)) {
        *status = 0;
        RDEBUG_REFUSAL("h632", "a line point not finite, or direction (%g, %g, %g) or (%g, %g, %g) zero or not finite",
                       u[0], u[1], u[2], v[0], v[1], v[2]);
        return;
    }
    double s = 0.0, t = 0.0;
    if (!closest_parameters(a, uu, p, vv, &s, &t)) {
        double foot[3];
        // Parallel lines keep a constant distance, so measuring it at p is enough.
        h431(p, a, uu, foot);
        *status = VEC3_distance(foot, p) <= EQ_ask_length_tolerance() ? 2 : 1;
        return;
    }
    double ca[3], cp[3];
    point_on(a, uu, s, ca);
    point_on(p, vv, t, cp);
    // Takes the midpoint of the shortest connection. For the X axis and the line through (3, 0, 5)
    // along Y, this is (3, 0, 2.5).
    for (int i = 0; i < 3; ++i) out[i] = 0.5 * (ca[i] + cp[i]);
    *status = VEC3_distance(ca, cp) <= EQ_ask_length_tolerance() ? 4 : 3;
}

// Takes each line by two points and returns the status of h632. Only the skew case differs: out is
// then moved from the midpoint onto the first line.
int h630(const double a1[3], const double b1[3], const double a2[3], const double b2[3], double out[3]) {
    double u[3], v[3];
    VEC3_sub(b1, a1, u);
    VEC3_sub(b2, a2, v);
    int status = 0;
    h632(a1, u, a2, v, &status, out);
    if (status == 3) {
        // Skew: the point of the first line nearest the second.
        double s = 0.0, t = 0.0;
        double uu[3], vv[3];
        // A zero tolerance is enough, since status 3 proves that h632 already accepted both
        // directions and found them not parallel.
        Unitize3(u, 0.0, nullptr, uu);
        Unitize3(v, 0.0, nullptr, vv);
        closest_parameters(a1, uu, a2, vv, &s, &t);
        point_on(a1, uu, s, out);
    }
    return status;
}

void h600(const double p1[3], const double p2[3], const double q1[3], const double q2[3], int* status, double out[3]) {
    copy3(p1, out);
    const double ux = p2[0] - p1[0], uy = p2[1] - p1[1];
    const double vx = q2[0] - q1[0], vy = q2[1] - q1[1];
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // Written with negations so that a NaN length is refused as well.
    if (!(lu > kZeroVectorTolerance) || !(lv > kZeroVectorTolerance) || !std::isfinite(lu + lv)) {
        *status = 0;
        RDEBUG_REFUSAL("h600", "line lengths %g and %g: one zero or not finite", lu, lv);
        return;
    }
    // Cramer on p1 + s u = q1 + t v; parallel when the sine of the angle is negligible.
    const double den = ux * vy - uy * vx;
    if (std::fabs(den) <= kParallelSine2D * lu * lv) {
        *status = 1;
        return;
    }
    const double wx = q1[0] - p1[0], wy = q1[1] - p1[1];
    // For the lines (0, 0) to (2, 2) and (0, 2) to (2, 0), den is -8 and s is -4 / -8 = 0.5, so
    // they cross at (1, 1). Neither line is limited to its end points.
    const double s = (wx * vy - wy * vx) / den;
    out[0] = p1[0] + s * ux;
    out[1] = p1[1] + s * uy;
    // The crossing is found in X and Y only, and its height is taken from p1; the Z values of the
    // other points have no influence.
    out[2] = p1[2];
    *status = 2;
}

// Solves two equations whose rows hold the X coefficient, the Y coefficient and the right-hand
// side. Rows (1, 1, 3) and (1, -1, 1) have determinant -2 and give x = 2, y = 1. Status 2 is a
// solution; status 1 is none, with xy zero.
void h601(const double row1[3], const double row2[3], int* status, double xy[2]) {
    const double det = row1[0] * row2[1] - row1[1] * row2[0];
    const double scale = std::fabs(row1[0]) + std::fabs(row1[1]) + std::fabs(row2[0]) + std::fabs(row2[1]);
    xy[0] = xy[1] = 0.0;
    // The determinant grows with the square of the entries, so the limit does too, and scaling the
    // whole system does not change the verdict.
    if (!std::isfinite(det) || !(std::fabs(det) > kSingular2x2 * scale * scale)) {
        *status = 1;
        RDEBUG_REFUSAL("h601", "determinant %g singular against entries of size %g", det, scale);
        return;
    }
    xy[0] = (row1[2] * row2[1] - row1[1] * row2[2]) / det;
    xy[1] = (row1[0] * row2[2] - row1[2] * row2[0]) / det;
    // The right-hand sides take no part in the determinant test, so a non-finite one, or an
    // overflow, shows up only here.
    if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) {
        xy[0] = xy[1] = 0.0;
        *status = 1;
        RDEBUG_REFUSAL("h601", "solution not finite");
        return;
    }
    *status = 2;
}

// --- Circles and frames ----------------------------------------------------

void h220(const double centre[2], double radius, double angle, double out[2]) {
    out[0] = centre[0] + radius * std::cos(angle);
    out[1] = centre[1] + radius * std::sin(angle);
}

int h223(const double p1[3], const double p2[3], const double p3[3], double centre[3], double* radius) {
    copy3(p1, centre);
    *radius = 0.0;
    double a[3], b[3], n[3];
    VEC3_sub(p2, p1, a);
    VEC3_sub(p3, p1, b);
    VEC3_cross(a, b, n);
    const double nn = VEC3_dot(n, n);
    const double scale = VEC3_dot(a, a) * VEC3_dot(b, b);
    // The squared length of n is the squared sine at p1 times scale, so this is a test of angle
    // rather than of size.
    if (!std::isfinite(nn) || !(nn > kParallelSine2 * scale) || !(scale > 0.0))
        return RDEBUG_REFUSE(-1, "h223", "points coincide, lie on one line or are not finite");
    // Circumcentre: p1 + (|a|^2 (b x n) + |b|^2 (n x a)) / (2 |n|^2).
    double bn[3], na[3];
    VEC3_cross(b, n, bn);
    VEC3_cross(n, a, na);
    const double aa = VEC3_dot(a, a), bb = VEC3_dot(b, b);
    // For (0, 0, 0), (2, 0, 0) and (0, 2, 0), n is (0, 0, 4), both products have length 8, and the
    // centre is (1, 1, 0).
    for (int i = 0; i < 3; ++i) centre[i] = p1[i] + (aa * bn[i] + bb * na[i]) / (2.0 * nn);
    *radius = VEC3_distance(centre, p1);
    return 0;
}

// X runs from p1 to p2, and p3 only fixes the side on which Y lies. If the points define no frame,
// flag is 0 and the matrix is the identity from MTX3_init.
void h960(const double p1[3], const double p2[3], const double p3[3], double matrix[9], int* flag) {
    double x[3], y[3];
    VEC3_sub(p2, p1, x);
    VEC3_sub(p3, p1, y);
    MTX3_s m;
    *flag = MTX3_init(x, y, &m);
    std::memcpy(matrix, m.m, sizeof m.m);
}

void v6043(const double point[3], const double l1[3], const double l2[3], double matrix[9], int* status) {
    double x[3], y[3];
    VEC3_sub(l2, l1, x);
    VEC3_sub(point, l1, y);
    MTX3_s m;
    *status = MTX3_init(x, y, &m);
    std::memcpy(matrix, m.m, sizeof m.m);
}

// Z runs from l2 towards l1, and X from the axis towards x_point. Only X and Y are stored; Z is
// their cross product. Status 1 is success and 2 a refusal, which leaves axes and origin at zero.
void v6045(const double l1[3], const double l2[3], const double x_point[3], double axes[6], double origin[3],
           int* status) {
    for (int i = 0; i < 6; ++i) axes[i] = 0.0;
    zero3(origin);
    double z[3], w[3], x[3], y[3];
    VEC3_sub(l1, l2, z);
    if (!VEC3_is_finite(l1) || !Unitize3(z, kZeroVectorTolerance, nullptr, z)) {
        *status = 2;
        RDEBUG_REFUSAL("v6045", "axis points coincide or are not finite");
        return;
    }
    VEC3_sub(x_point, l1, w);
    const double along = VEC3_dot(w, z);
    // Removing the part along Z leaves the perpendicular offset. For l1 = (0, 0, 1), l2 = (0, 0,
    // 0) and x_point = (3, 0, 7), w is (3, 0, 6) and x becomes (3, 0, 0).
    for (int i = 0; i < 3; ++i) x[i] = w[i] - along * z[i];
    // The X point must stand off the axis by more than the length tolerance.
    double len = 0.0;
    if (!Unitize3(x, kZeroVectorTolerance, &len, x) || len <= EQ_ask_length_tolerance()) {
        *status = 2;
        RDEBUG_REFUSAL("v6045", "X point %g off the axis, within the length tolerance %g", len,
                       EQ_ask_length_tolerance());
        return;
    }
    VEC3_cross(z, x, y);
    copy3(x, axes);
    copy3(y, axes + 3);
    copy3(l1, origin);
    *status = 1;
}

// The normal becomes the third row. A zero or non-finite normal returns 0 and gives the identity.
int h099(const double normal[3], double matrix[9]) {
    MTX3_s m;
    const int ok = MTX3_init_z(normal, &m);
    std::memcpy(matrix, m.m, sizeof m.m);
    return ok;
}

int h924(const double normal[3], double matrix[9]) { return h099(normal, matrix); }

// Gives the coordinates of the point along the matrix rows; h105 is the way back, provided the
// matrix is orthonormal.
void h100(const double point[3], const double matrix[9], double out[3]) {
    const MTX3_s m = as_mtx3(matrix);
    MTX3_vec_multiply(&m, point, out);
}

void h105(const double point[3], const double matrix[9], double out[3]) {
    const MTX3_s m = as_mtx3(matrix);
    MTX3_vec_multiply_t(&m, point, out);
}

// The origin has to be subtracted before turning, because it is given in the same coordinates as
// the point.
void h956(const double point[3], const double origin[3], const double matrix[9], double out[3]) {
    double w[3];
    VEC3_sub(point, origin, w);
    h100(w, matrix, out);
}

void h962(const double vector[3], const double matrix[9], double out[3]) { h100(vector, matrix, out); }

// Unlike the 3x3 mappings, this one divides by w and raises an error for non-finite input, through
// MTX4_transform_point.
void h104(const double point[3], const double transform[16], double out[3]) {
    MTX4_s m;
    std::memcpy(m.m, transform, sizeof m.m);
    MTX4_transform_point(&m, point, out);
}

void h110(const double matrix[9], double out[9]) {
    const MTX3_s m = as_mtx3(matrix);
    MTX3_s t;
    MTX3_transpose(&m, &t);
    std::memcpy(out, t.m, sizeof t.m);
}

// Works in place, element by element, and does not re-normalise. A cosine of a quarter turn that
// came out as 6e-17 becomes exactly 0.
void h751(double matrix[9]) {
    for (int i = 0; i < 9; ++i) {
        double& e = matrix[i];
        if (std::fabs(e) < kExactElementSnap)
            e = 0.0;
        else if (std::fabs(e - 1.0) < kExactElementSnap)
            e = 1.0;
        else if (std::fabs(e + 1.0) < kExactElementSnap)
            e = -1.0;
    }
}

// Packs the mapping of h956 into one transform: M (p - o) equals M p - M o. With an identity
// matrix and origin (1, 2, 3), the translation is (-1, -2, -3).
void h121(const double origin[3], const double matrix[9], MTX4_s* out) {
    const MTX3_s m = as_mtx3(matrix);
    double mo[3], t[3];
    MTX3_vec_multiply(&m, origin, mo);
    VEC3_negate(mo, t);
    MTX4_init_from_mtx3(&m, t, out);
}

// Returns the index of the nearest finite point, the earliest one on a tie. Null arrays or a count
// of zero give -1.
int PNT3_ask_closest_point(const double point[3], const double direction[3], int count, const double* points,
                           double closest[3]) {
    (void)direction;  // all hits lie on one line along it: plain distance orders them alike
    int best = -1;
    double bestd = HUGE_VAL;
    for (int i = 0; point && points && i < count; ++i) {
        const double* q = points + 3 * i;
        if (!VEC3_is_finite(q)) continue;
        const double d = VEC3_distance(point, q);
        if (d < bestd) {
            bestd = d;
            best = i;
        }
    }
    if (closest) {
        // When nothing was found, the reference point itself is returned, or zeros if that is null
        // too.
        const double* src = best >= 0 ? points + 3 * best : point;
        for (int d = 0; d < 3; ++d) closest[d] = src ? src[d] : 0.0;
    }
    return best;
}

// Poles are stored multiplied by their weight, so both are divided before comparing: (2, 4, 6, 2)
// and (1, 2, 3, 1) are the same point. Weights themselves are not compared, and a zero weight
// never matches.
bool bc_POLE_equal_in_3d(const double a[4], const double b[4]) {
    if (!a || !b || a[3] == 0.0 || b[3] == 0.0) return false;
    const double pa[3] = {a[0] / a[3], a[1] / a[3], a[2] / a[3]};
    const double pb[3] = {b[0] / b[3], b[1] / b[3], b[2] / b[3]};
    if (!VEC3_is_finite(pa) || !VEC3_is_finite(pb)) return false;
    return VEC3_distance(pa, pb) <= EQ_ask_length_tolerance();
}

bool bc_POLE_identical_poles_in_3d(int count, const double* poles) {
    if (count < 2) return true;
    if (!poles) return false;
    // Comparing with the first pole rather than the previous one keeps small steps from adding up
    // to a long drift.
    for (int i = 1; i < count; ++i)
        if (!bc_POLE_equal_in_3d(poles, poles + 4 * i)) return false;
    return true;
}
