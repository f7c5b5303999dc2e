// Arc construction maths: arc records from centres, points, radii, slopes and
// touched objects (curves/arc_construction.h).
#include "curves/arc_construction.h"

#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "calculus/curve_feet.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/MATRIX.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "core/matrix.h"
#include "core/matrix_match.h"
#include "curves/ARC.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/arc_angles.h"
#include "docutools/docutools.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "sheet/pick.h"
#include "curve_internal.h"

namespace {

using Orvo::Math::kTwoPi;

// Angles, cross products and sweeps of the constructions are compared with the
// number tolerance of the model's angles.
constexpr double kAngleEqual = Orvo::Numera::kAngleTolerance;
// Two points coincide for the tangent-arc construction when their squared
// distance is at most this (1e-10 squared).
constexpr double kCoincident2 = Orvo::Numera::kDirectionSquaredTolerance;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kFullCircleDegrees = 360.0;
// Kernel edges of these curve types are lines for the tangent-arc construction.
constexpr int kKernelLineCurve = 3001;
constexpr int kKernelCircleCurve = 3002;
constexpr int kKernelEdgeSubtype = 3;

// A point (or vector) in the matrix's coordinates.
void InMatrix(const double point[3], const double matrix[9], double out[3]) { h100(point, matrix, out); }

double PlanarDistance(const double a[3], const double b[3]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

double AngleOf(const double point[3], const double centre[3]) {
    return h053(point[1] - centre[1], point[0] - centre[0]);
}

// The end angle is moved one turn on unless it already lies beyond the start.
void EndAfterStart(double* start, double* end) {
    if (*end < *start + kAngleEqual) *end += kTwoPi;
}

void WriteRecord(double record[6], double start, double end, const double centre[3], double radius) {
    record[0] = start;
    record[1] = end;
    record[2] = centre[0];
    record[3] = centre[1];
    record[4] = centre[2];
    record[5] = radius;
}

// The point on the curve nearest `point`, searched from the curve's point nearest
// `seed` (so that of several equally near points the one towards the seed is
// taken). False when the curve has no evaluator or no nearest point.
bool NearestOnCurveFrom(tag_t object, const double seed[3], const double point[3], double out[3]) {
    const Orvo::Calc::CurveHandle ev(EVC_initialize(object));
    if (!ev) return RDEBUG_REFUSE(false, "ARCUI", "object %u has no curve evaluator", object);
    double t0 = 0.0, first[3];
    if (EVC_ask_closest_point(ev.get(), seed, &t0, first) != 0)
        return RDEBUG_REFUSE(false, "ARCUI", "no point of object %u near the pick", object);
    double t = 0.0, tangent[3];
    int count = 0;
    em0150(point, ev.get(), 1, t0, 0, &t, out, tangent, &count);
    if (count == 1) return true;
    // No perpendicular foot from the seed: the nearest point overall (an end).
    if (EVC_ask_closest_point(ev.get(), point, &t, out) != 0)
        return RDEBUG_REFUSE(false, "ARCUI", "no point of object %u near the centre", object);
    return true;
}

// The common angle rule of the tangent arc: from P2 to P1 when P1 turns left
// from the reference R towards P2, else from P1 to P2; nothing written when the
// three points are collinear. An angle is measured by its cosine and a point on
// or below the centre's X line gets 2 pi minus it.
void AnglesByReference(const double centre[3], const double p1[3], const double p2[3], const double reference[3],
                       double record[6]) {
    const double g = (p1[0] - reference[0]) * (p1[1] - p2[1]) - (p1[1] - reference[1]) * (p1[0] - p2[0]);
    if (std::fabs(g) <= kAngleEqual) return;
    auto angle = [&](const double p[3]) {
        const double length = PlanarDistance(p, centre);
        double a = std::acos(std::fmax(-1.0, std::fmin(1.0, (p[0] - centre[0]) / length)));
        if (p[1] - centre[1] < kAngleEqual) a = kTwoPi - a;
        return a;
    };
    const double* from = g > kAngleEqual ? p2 : p1;
    const double* to = g > kAngleEqual ? p1 : p2;
    record[0] = angle(from);
    record[1] = angle(to);
    if (record[1] < record[0]) record[1] += kTwoPi;
}

}  // namespace

bool ARCUI_is_valid_radius(double radius) {
    double diameter = 2.0 * radius;
    const tag_t part = CONTEXT_ask_work_part();
    if (part != NULL_TAG && PART_ask_units(part) == PART_UNITS_INCHES) diameter *= kMillimetresPerInch;
    return diameter <= kArcLargestDiameterMm;
}

int ARCUI_ask_circle_cent_two_pts(const double centre[3], const double start[3], const double end[3],
                                  const double matrix[9], double record[6]) {
    double c[3], s[3];
    InMatrix(centre, matrix, c);
    InMatrix(start, matrix, s);
    const double radius = PlanarDistance(s, c);
    if (!(radius > EQ_ask_length_tolerance())) return RDEBUG_REFUSE(1, __func__, "radius %g too small", radius);
    WriteRecord(record, 0.0, 0.0, centre, radius);
    k0528(start, end, record, matrix);
    if (std::fabs(record[1] - record[0]) <= kAngleEqual) {
        record[0] = 0.0;
        record[1] = kFullCircleDegrees;
    } else if (record[1] < record[0]) {
        record[1] += kFullCircleDegrees;
    }
    record[0] *= Orvo::Math::kRadiansPerDegree;
    record[1] *= Orvo::Math::kRadiansPerDegree;
    return 0;
}

int ARCUI_edit_ask_arc_cent_2pts(tag_t arc, const double centre[3], const double start[3], const double end[3],
                                 double matrix[9], double record[6]) {
    MTX3_s rows;
    MATRIX_ask_matrix(curves::ArcOf(arc)->ask_matrix_tag(), &rows);
    std::memcpy(matrix, rows.m, sizeof rows.m);
    double c[3], s[3];
    InMatrix(centre, matrix, c);
    InMatrix(start, matrix, s);
    WriteRecord(record, 0.0, 0.0, centre, h201(s, c));
    k0528(start, end, record, matrix);
    if (record[1] < record[0]) record[1] += kFullCircleDegrees;
    record[0] *= Orvo::Math::kRadiansPerDegree;
    record[1] *= Orvo::Math::kRadiansPerDegree;
    return 0;
}

int ARCUI_ask_arc_three_points(const double start[3], const double end[3], const double mid[3], double matrix[9],
                               double record[6]) {
    int flag = 0;
    h960(start, mid, end, matrix, &flag);
    if (flag == 0) return RDEBUG_REFUSE(1, __func__, "the three points make no plane");
    MTX3_s work;
    WCS_ask_matrix(&work);
    // A plane whose normal opposes the work Z is taken the other way round, so
    // that arcs drawn in the work plane turn about the work Z.
    int mode = 1, same = 0;
    v1103(&mode, matrix, work.m, &same);
    if (same == 0) {
        mode = 2;
        v1103(&mode, matrix, work.m, &same);
        if (same == 1 && mode == 2) {
            h960(end, mid, start, matrix, &flag);
            if (flag == 0) return RDEBUG_REFUSE(1, __func__, "the three points make no plane");
        }
    }
    // In the work plane the work axes themselves are the arc's.
    double w[9];
    std::memcpy(w, work.m, sizeof w);
    Orvo::Math::Cross(w, w + 3, w + 6);
    mode = 1;
    v1103(&mode, w, matrix, &same);
    if (same == 1) std::memcpy(matrix, w, sizeof w);

    double s[3], e[3], p[3];
    InMatrix(start, matrix, s);
    InMatrix(end, matrix, e);
    InMatrix(mid, matrix, p);
    const double row1[3] = {p[0] - s[0], p[1] - s[1],
                            ((p[0] - s[0]) * (p[0] + s[0]) + (p[1] - s[1]) * (p[1] + s[1])) / 2.0};
    const double row2[3] = {e[0] - s[0], e[1] - s[1],
                            ((e[0] - s[0]) * (e[0] + s[0]) + (e[1] - s[1]) * (e[1] + s[1])) / 2.0};
    int status = 0;
    double xy[2];
    h601(row1, row2, &status, xy);
    if (status < 2) return RDEBUG_REFUSE(1, __func__, "no centre (points collinear)");
    const double centre[3] = {xy[0], xy[1], s[2]};
    const double radius = (s[0] - centre[0] == 0.0 && s[1] - centre[1] == 0.0) ? 0.0 : PlanarDistance(s, centre);
    if (!(std::fabs(radius) > kArcSmallestRadius)) return RDEBUG_REFUSE(1, __func__, "radius %g too small", radius);
    double a0 = AngleOf(s, centre), a1 = AngleOf(e, centre);
    const double am = AngleOf(p, centre);
    // The arc runs counter-clockwise; when that sweep from the start point misses
    // the middle point, the arc runs from the end point to the start point.
    int inside = 0;
    h012(a0, a1, am, &inside);
    if (inside == 0) std::swap(a0, a1);
    int equal = 0;
    if (h805(a0, a1, 0, &equal) == 1) return RDEBUG_REFUSE(1, __func__, "start and end at one angle %g", a0);
    if (a1 <= a0) a1 += kTwoPi;
    if (!ARCUI_is_valid_radius(std::fabs(radius))) return RDEBUG_REFUSE(1, __func__, "radius %g too large", radius);
    WriteRecord(record, a0, a1, centre, radius);
    return 0;
}

int ARCUI_ask_arc_two_points_radius(const double start[3], const double end[3], const double side[3], double radius,
                                    const double matrix[9], bool full_circle, double record[6]) {
    const double tol = EQ_ask_length_tolerance();
    if (!(radius > tol)) return RDEBUG_REFUSE(1, __func__, "radius %g not above the length tolerance", radius);
    double s[3], e[3], r[3];
    InMatrix(start, matrix, s);
    InMatrix(end, matrix, e);
    InMatrix(side, matrix, r);
    double length = PlanarDistance(s, e);
    double u[2] = {1.0, 0.0};
    if (length > tol) u[0] = (e[0] - s[0]) / length, u[1] = (e[1] - s[1]) / length;
    if (length > 2.0 * radius + tol) {
        e[0] = s[0] + 2.0 * radius * u[0];
        e[1] = s[1] + 2.0 * radius * u[1];
        length = 2.0 * radius;
    }
    const double mid[3] = {(s[0] + e[0]) / 2.0, (s[1] + e[1]) / 2.0, s[2]};
    if (std::fabs(length - 2.0 * radius) <= tol) {
        // The chord is a diameter: the half circle on the side point's side.
        const double turn = (e[0] - s[0]) * (r[1] - s[1]) - (e[1] - s[1]) * (r[0] - s[0]);
        const double* from = turn >= -kAngleEqual ? e : s;
        const double* to = turn >= -kAngleEqual ? s : e;
        double a0 = AngleOf(from, mid), a1 = AngleOf(to, mid);
        EndAfterStart(&a0, &a1);
        WriteRecord(record, a0, a1, mid, radius);
        return 0;
    }
    // w is u turned a quarter turn to the left; the two centres lie on either
    // side of the chord.
    const double w[2] = {-u[1], u[0]};
    const double a = std::sqrt(radius * radius - length * length / 4.0);
    const double c1[3] = {mid[0] - a * w[0], mid[1] - a * w[1], s[2]};
    const double c2[3] = {mid[0] + a * w[0], mid[1] + a * w[1], s[2]};
    // The side point's projection onto the line of the centres.
    const double along = (r[0] - c2[0]) * -w[0] + (r[1] - c2[1]) * -w[1];
    const double foot[3] = {c2[0] - along * w[0], c2[1] - along * w[1], s[2]};
    const double toC2 = PlanarDistance(foot, c2), toC1 = PlanarDistance(foot, c1);
    const bool near = toC2 < radius + tol && toC1 < radius + tol;
    int kind;
    if (full_circle)
        kind = toC2 >= toC1 - tol ? 4 : 1;
    else if (toC2 >= toC1 + tol)
        kind = near ? 3 : 4;
    else
        kind = near ? 2 : 1;
    const double* centre = (kind == 1 || kind == 3) ? c2 : c1;
    const double* from = kind <= 2 ? e : s;
    const double* to = kind <= 2 ? s : e;
    if (full_circle) {
        WriteRecord(record, 0.0, kTwoPi, centre, radius);
        return 0;
    }
    double a0 = AngleOf(from, centre), a1 = AngleOf(to, centre);
    EndAfterStart(&a0, &a1);
    WriteRecord(record, a0, a1, centre, radius);
    return 0;
}

int ARCUI_ask_two_point_start_slope(const double start[3], const double end[3], const double direction[3],
                                    const double matrix[9], bool fixed_sweep, double sweep, double record[6]) {
    double s[3], e[3], t[3];
    InMatrix(start, matrix, s);
    InMatrix(end, matrix, e);
    InMatrix(direction, matrix, t);
    const double d[3] = {e[0] - s[0], e[1] - s[1], 0.0};
    const double normalAtStart[3] = {s[0] + t[1], s[1] - t[0], s[2]};
    const double mid[3] = {(s[0] + e[0]) / 2.0, (s[1] + e[1]) / 2.0, s[2]};
    const double bisector[3] = {mid[0] + d[1], mid[1] - d[0], s[2]};
    int status = 0;
    double centre[3];
    h600(s, normalAtStart, mid, bisector, &status, centre);
    if (status < 2) return RDEBUG_REFUSE(1, __func__, "the direction runs along the chord");
    centre[2] = s[2];
    const double radius = Orvo::Math::Distance(e, centre);
    const bool reversed = !(t[0] * d[1] - t[1] * d[0] > kAngleEqual);
    double a0 = AngleOf(reversed ? e : s, centre), a1 = AngleOf(reversed ? s : e, centre);
    EndAfterStart(&a0, &a1);
    if (fixed_sweep) {
        if (!reversed) {
            a1 = a0 + sweep;
        } else {
            a0 = a1 - sweep;
            if (a0 < -kAngleEqual) a0 += kTwoPi, a1 += kTwoPi;
        }
    }
    WriteRecord(record, a0, a1, centre, radius);
    return 0;
}

namespace {

// The centre of the circle of `radius` tangent to t at p on the side of q, and
// whether q lies to the left of t. False when t cannot be unitised.
bool SlopeCentre(const double p[3], const double t[3], const double q[3], double radius, double centre[3], bool* left) {
    const double pq[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    double n[3], offset[3];
    Orvo::Math::Cross(t, pq, n);
    if (Orvo::Math::Dot(n, n) > Orvo::Numera::kDirectionSquaredTolerance) {
        Orvo::Math::Cross(n, t, offset);
    } else {
        offset[0] = -t[1], offset[1] = t[0], offset[2] = 0.0;
    }
    double unit[3];
    if (VEC3_unitize(offset, Orvo::Numera::kZeroVectorTolerance, nullptr, unit) == 0) return false;
    for (int k = 0; k < 3; ++k) centre[k] = p[k] + radius * unit[k];
    *left = n[2] > kAngleEqual;
    return true;
}

}  // namespace

int ARCUI_ask_point_slope_rad_sweep(const double start[3], const double direction[3], const double side[3],
                                    double radius, double sweep, const double matrix[9], double record[6]) {
    double p[3], t[3], q[3], centre[3];
    InMatrix(start, matrix, p);
    InMatrix(direction, matrix, t);
    InMatrix(side, matrix, q);
    bool left = false;
    if (!SlopeCentre(p, t, q, radius, centre, &left)) return RDEBUG_REFUSE(1, __func__, "no direction");
    double a0, a1;
    if (left) {
        a0 = AngleOf(p, centre);
        a1 = a0 + sweep;
    } else {
        a1 = AngleOf(p, centre);
        a0 = a1 - sweep;
        if (a0 < -kAngleEqual) a0 += kTwoPi, a1 += kTwoPi;
    }
    EndAfterStart(&a0, &a1);
    WriteRecord(record, a0, a1, centre, radius);
    return 0;
}

int ARCUI_ask_point_slope_rad(const double start[3], const double direction[3], const double toward[3], double radius,
                              const double matrix[9], double record[6]) {
    double p[3], t[3], q[3], centre[3];
    InMatrix(start, matrix, p);
    InMatrix(direction, matrix, t);
    InMatrix(toward, matrix, q);
    bool left = false;
    if (!SlopeCentre(p, t, q, radius, centre, &left)) return RDEBUG_REFUSE(1, __func__, "no direction");
    // The far end lies on the ray from the centre towards q: its angle is q's.
    const double atV = AngleOf(q, centre), atP = AngleOf(p, centre);
    double a0 = left ? atP : atV, a1 = left ? atV : atP;
    EndAfterStart(&a0, &a1);
    WriteRecord(record, a0, a1, centre, radius);
    return 0;
}

int ARCUI_ask_circle_center_radius(const double centre[3], const double point[3], double record[6], double matrix[9]) {
    double c[3], p[3];
    map11(centre, c);
    map11(point, p);
    const double radius = PlanarDistance(c, p);
    if (!ARCUI_is_valid_radius(std::fabs(radius))) return RDEBUG_REFUSE(1, __func__, "radius %g too large", radius);
    MTX3_s work;
    WCS_ask_matrix(&work);
    std::memcpy(matrix, work.m, sizeof work.m);
    // The record's centre is relative to the matrix (each row dotted with the
    // absolute centre), as every arc's is; the work origin plays no part.
    double relative[3];
    InMatrix(centre, matrix, relative);
    WriteRecord(record, 0.0, kTwoPi, relative, radius);
    return 0;
}

int ARCUI_ask_circle_tan_object(const double centre[3], const double pick[3], tag_t object, const double matrix[9],
                                double record[6]) {
    double seed[3], k[3];
    map06(pick, seed);
    if (!NearestOnCurveFrom(object, seed, centre, k)) return 1;
    const double* z = matrix + 6;
    double n[3] = {z[0], z[1], z[2]};
    const double ck[3] = {centre[0] - k[0], centre[1] - k[1], centre[2] - k[2]};
    if (!(Orvo::Math::Dot(n, ck) > 0.0)) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
    int status = 0;
    double touch[3];
    h635(k, n, centre, z, &status, touch);
    if (status != 2) std::memcpy(touch, k, sizeof touch);
    const double radius = h201(centre, touch);
    if (!(radius > kArcSmallestRadius)) return RDEBUG_REFUSE(1, __func__, "the centre lies on the object");
    double relative[3];
    InMatrix(centre, matrix, relative);
    WriteRecord(record, 0.0, kTwoPi, relative, radius);
    return 0;
}

int ARCUI_ask_cir_tang_pt_on_object(const double centre[3], const double pick[3], tag_t object, double point[3]) {
    // A line must make a plane with the centre.
    if (RM_is_entity(object) && RM_ask_entity_type(object) == ES_LINE_TYPE) {
        double ends[6], frame[9];
        int status = 0;
        ES_ask_coordinates_of_line(object, ends);
        v6043(centre, ends, ends + 3, frame, &status);
        if (status != 1) return RDEBUG_REFUSE(1, __func__, "the centre lies on line %u", object);
    }
    double seed[3];
    map06(pick, seed);
    return NearestOnCurveFrom(object, seed, centre, point) ? 0 : 1;
}

int ARCUI_is_arc_coincident_line(const double a[3], const double b[3], const double /*third*/[3], tag_t line,
                                 const double* /*unused*/, double record[6], int* status) {
    *status = 0;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(line, &type, &subtype);
    bool mapped = type == ES_LINE_TYPE || type == kKernelLineCurve;
    if (!mapped && subtype == kKernelEdgeSubtype) {
        const int curveType = TX_curve_ask_type(line);
        if (curveType == kKernelLineCurve)
            mapped = true;
        else if (curveType != kKernelCircleCurve)
            return 0;
    }
    // The key points are read as a line's whatever the entity (an edge gives its
    // ends, anything else but a line is refused); the given points are mapped
    // for straight objects only and stay at the origin otherwise.
    double A[3] = {0, 0, 0}, B[3] = {0, 0, 0}, L0[3], L1[3], Lm[3];
    double ends[6], mid[3];
    if (mapped) {
        map13(a, A);
        map13(b, B);
    }
    ES_ask_coordinates_of_line(line, ends);
    for (int k = 0; k < 3; ++k) mid[k] = (ends[k] + ends[k + 3]) / 2.0;
    map13(ends, L0);
    map13(ends + 3, L1);
    map13(mid, Lm);
    const Orvo::Calc::CurveHandle ev(EVC_initialize(line));
    const double ab[3] = {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
    double t = 0.0, foot[3];
    if (!ev || EVC_ask_closest_point(ev.get(), ab, &t, foot) != 0) {
        *status = 1;
        return 0;
    }
    // Which given point lies on which key point of the line (absolute distances).
    struct Choice {
        const double* given;
        const double* key;
        const double* tangent;
        const double* other;
        const double* otherAbs;
        const double* reference;
        int answer;
    };
    const Choice choices[6] = {
        {a, ends, A, B, b, Lm, 1}, {a, mid, Lm, B, b, L0, 0}, {a, ends + 3, A, B, b, Lm, 1},
        {b, ends, B, A, a, Lm, 0}, {b, mid, Lm, A, a, L0, 1}, {b, ends + 3, B, A, a, Lm, 1},
    };
    const Choice* hit = nullptr;
    for (const Choice& c : choices) {
        if (Orvo::Math::Distance2(c.given, c.key) <= kCoincident2) {
            hit = &c;
            break;
        }
    }
    if (!hit) return 0;
    double footOfOther[3], mappedFoot[3];
    if (EVC_ask_closest_point(ev.get(), hit->otherAbs, &t, footOfOther) != 0) {
        *status = 1;
        return 0;
    }
    map13(footOfOther, mappedFoot);
    const double h = PlanarDistance(hit->other, mappedFoot);
    if (h <= kArcSmallestRadius) {
        *status = 1;
        return 1;
    }
    const double radius = Orvo::Math::Distance2(A, B) / (2.0 * h);
    double e[3] = {L1[0] - L0[0], L1[1] - L0[1], 0.0};
    VEC3_unitize(e, Orvo::Numera::kZeroVectorTolerance, nullptr, e);
    const double s[2] = {-e[1], e[0]};
    const double* T = hit->tangent;
    const double sign = (hit->other[0] - T[0]) * s[0] + (hit->other[1] - T[1]) * s[1] >= -kAngleEqual ? 1.0 : -1.0;
    const double centre[3] = {T[0] + sign * radius * s[0], T[1] + sign * radius * s[1], 0.0};
    record[2] = centre[0];
    record[3] = centre[1];
    record[4] = centre[2];
    record[5] = radius;
    AnglesByReference(centre, hit->given == a ? A : B, hit->other, hit->reference, record);
    return hit->answer;
}
