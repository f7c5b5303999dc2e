// Lines, rectangles and line snaps for the interactive curve commands. Corners
// come in the root part's coordinates and are compared in the work coordinate
// system, in which the rectangles and the snap are axis-aligned.
#include "curves/curve_commands.h"

#include <cmath>

#include "automation/ja_curve_collection_interface.h"
#include "bedrock/error.h"
#include "core/es_line.h"
#include "docutools/ellipse_entity.h"
#include "docu/rm.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "planar/skutil.h"

namespace {

// Corners of a rectangle closer than this along a work axis share that coordinate.
constexpr double kSameCoordinate = 1e-5;
// Corners of a four-point rectangle closer than this (squared) coincide.
constexpr double kCoincidentSquared = 1e-20;

// The commands take angles in degrees; the record, radians. The factor is the
// command's own, as its stored sessions replay with it.
constexpr double kRadiansPerDegree = 0.01745329251994328;
constexpr double kDegreesPerTurn = 360.0;

bool SameCoordinate(double a, double b) { return std::fabs(a - b) < kSameCoordinate; }

// The four corners, given in the work part's coordinates for the design context,
// joined in order by journaled lines in the work part.
int JoinCorners(const double corners[4][3], tag_t lines[4]) {
    double adjusted[4][3];
    for (int i = 0; i < 4; ++i)
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_ROOT, corners[i], CONTEXT_GEOMETRY_WORK, adjusted[i]);
    const tag_t part = RM_ask_current_part();
    tag_t made[4];
    for (int i = 0; i < 4; ++i) {
        const int result = CURVE_create_journalled_line(part, adjusted[i], adjusted[(i + 1) % 4], &made[i]);
        if (result != 0) return result;
    }
    for (int i = 0; i < 4; ++i) lines[i] = made[i];
    return 0;
}

}  // namespace

int CURVE_create_journalled_line(tag_t part, const double start[3], const double end[3], tag_t* line) {
    auto* collection = static_cast<Orvo::SCRIPTOR::CurveCollection_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetJournalledInterface("CurveCollection"));
    if (!collection) ERROR_internal(__FILE__, __LINE__, "no journaled interface of CurveCollection");
    const Orvo::Math::Point3 a{start[0], start[1], start[2]}, b{end[0], end[1], end[2]};
    return collection->CreateLine(part, &a, &b, line);
}

int CURVE_create_rectangle(const double corner1[3], const double corner2[3], tag_t lines[4]) {
    double p[3], q[3];
    map13(corner1, p);
    map13(corner2, q);
    const bool sameX = SameCoordinate(p[0], q[0]), sameY = SameCoordinate(p[1], q[1]),
               sameZ = SameCoordinate(p[2], q[2]);
    const int equal = int(sameX) + int(sameY) + int(sameZ);
    if (equal == 3) return CURVE_RECTANGLE_COINCIDENT;
    if (equal == 2) return CURVE_RECTANGLE_LINEAR;

    // The other two corners, A after corner 1 and B after corner 2, in the plane
    // the corners span with the axes they differ along.
    double a[3], b[3];
    if (!sameX && !sameY) {
        const double wa[3] = {q[0], p[1], q[2]}, wb[3] = {p[0], q[1], p[2]};
        map12(wa, a);
        map12(wb, b);
    } else if (sameY) {
        const double wa[3] = {q[0], p[1], p[2]}, wb[3] = {p[0], p[1], q[2]};
        map12(wa, a);
        map12(wb, b);
    } else {
        const double wa[3] = {p[0], p[1], q[2]}, wb[3] = {p[0], q[1], p[2]};
        map12(wa, a);
        map12(wb, b);
    }
    const double corners[4][3] = {{corner1[0], corner1[1], corner1[2]},
                                  {a[0], a[1], a[2]},
                                  {corner2[0], corner2[1], corner2[2]},
                                  {b[0], b[1], b[2]}};
    return JoinCorners(corners, lines);
}

int CURVE_create_4point_rectangle(const double corners[4][3], tag_t lines[4]) {
    double w[4][3];
    for (int i = 0; i < 4; ++i) map13(corners[i], w[i]);
    // The pairs of corners that must lie apart (the diagonal from 2 to 4 is not tested).
    static constexpr int kPairs[5][2] = {{0, 1}, {0, 3}, {1, 2}, {0, 2}, {2, 3}};
    for (const auto& pair : kPairs) {
        const double* a = w[pair[0]];
        const double* b = w[pair[1]];
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        if (!(Orvo::Math::Dot(d, d) > kCoincidentSquared)) return CURVE_RECTANGLE_COINCIDENT;
    }
    return JoinCorners(corners, lines);
}

bool CURVE_li_snap_line(const double start[3], double end[3], bool snap, int* orientation) {
    *orientation = CURVE_LINE_NEITHER;
    double s[3], e[3];
    map13(start, s);
    map13(end, e);
    int sameX = 0, sameY = 0;
    h805(s[0], e[0], 0, &sameX);
    h805(s[1], e[1], 0, &sameY);
    if (sameX) {
        if (!sameY) *orientation = CURVE_LINE_VERTICAL;
        return false;
    }
    if (sameY) {
        *orientation = CURVE_LINE_HORIZONTAL;
        return false;
    }
    const double limit = std::tan(SKUTIL_ask_snap_angle() * Orvo::Math::kRadiansPerDegree);
    const double slope = std::fabs((e[1] - s[1]) / (e[0] - s[0]));
    if (slope < limit) {
        e[1] = s[1];
        *orientation = CURVE_LINE_HORIZONTAL;
    } else if (1.0 / slope < limit) {
        e[0] = s[0];
        *orientation = CURVE_LINE_VERTICAL;
    } else {
        return false;
    }
    if (!snap) return false;
    map12(e, end);
    return true;
}

int CURVE_ask_line_orientation(tag_t line) {
    double ends[6];
    ES_ask_coordinates_of_line(line, ends);
    double start[3] = {ends[0], ends[1], ends[2]}, end[3] = {ends[3], ends[4], ends[5]};
    if (!OCC_is_occurrence(line) && CONTEXT_ask_in_context()) {
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, ends, CONTEXT_GEOMETRY_ROOT, start);
        CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, ends + 3, CONTEXT_GEOMETRY_ROOT, end);
    }
    int orientation = CURVE_LINE_NEITHER;
    CURVE_li_snap_line(start, end, false, &orientation);
    return orientation;
}

int CURVE_create_ellipse(double r1, double r2, double start, double end, double rotation, const double centre[3],
                         const double rows[9], tag_t matrix, tag_t* ellipse) {
    *ellipse = NULL_TAG;
    start = h002(start, kDegreesPerTurn);
    end = h002(end, kDegreesPerTurn);
    rotation = h002(rotation, kDegreesPerTurn);
    if (end <= start) end += kDegreesPerTurn;
    K0671_ellipse_s record{};
    record.centre_x = centre[0], record.centre_y = centre[1], record.centre_z = centre[2];
    // A radius that is not finite stays in the record (fmax would drop it) and
    // is refused there.
    const double a = std::fabs(r1), b = std::fabs(r2);
    record.major = a >= b ? a : b;
    record.minor = a >= b ? b : a;
    record.start = start * kRadiansPerDegree;
    record.end = end * kRadiansPerDegree;
    record.rotation = rotation * kRadiansPerDegree;
    tag_t made = NULL_TAG;
    k0671(&record, rows, matrix, &made);
    if (made == NULL_TAG) return CURVE_ELLIPSE_NOT_MADE;
    *ellipse = made;
    return CURVE_ELLIPSE_MADE;
}
