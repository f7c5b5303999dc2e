// The plane record of the constraint manager and the analytic plane solver.
//
// The solver reads the record's constraint entries as (geometry, kind) pairs and
// recognises these sets (entries in any order):
//
//   three points, THROUGH                 plane through them (origin the first)
//   point on a curve THROUGH              plane through the point normal to the curve
//   point THROUGH + line/direction PERPENDICULAR
//                                          plane through the point normal to it
//   point THROUGH + plane PARALLEL        plane through the point parallel to it
//   line THROUGH + point THROUGH         plane containing both
//   line THROUGH + line THROUGH          plane containing two parallel or meeting lines
//   line THROUGH + plane PERPENDICULAR   plane through the line normal to the plane
//   line THROUGH + plane PARALLEL        plane through the line parallel to the plane
//   plane DISTANCE                       the plane offset by the value
//   line THROUGH + plane ANGLE           plane through the line at the value's angle
//   line THROUGH + line ANGLE            plane through the line at the value's angle
//                                          to the plane through it parallel to the other
//   line DISTANCE + point THROUGH        plane through the point parallel to the line
//                                          at the value's distance from it (the two
//                                          planes through the point touching the
//                                          cylinder of that radius about the line)
//   line DISTANCE + line THROUGH         the same through a parallel line; through
//                                          any other line the one plane containing it
//                                          parallel to the first, when that lies at
//                                          the value's distance
//   line DISTANCE + plane PARALLEL       plane parallel to the plane and to the line
//                                          at the value's distance from the line
//   line DISTANCE + plane PERPENDICULAR  plane perpendicular to the plane, parallel
//                                          to the line at the value's distance
//   plane BISECTOR + plane BISECTOR      bisector of two planes (parallel: midway)
//   cylinder TANGENT + point THROUGH     tangent plane through the point outside
//   cylinder TANGENT + plane PARALLEL    tangent plane parallel to the plane
//   curve SECTION                        plane of the curve's Frenet frame at a
//                                        length or percentage along it
//
// Where two planes solve a set (two tangents, two angles), the entry's
// `orientation` chooses; for a distance from a line also its side value (`role`)
// and the value's sign, each taking the other plane. A plane at a distance from a
// line has its normal pointing away from the line (but for a plane parallel to a
// plane, which keeps that plane's normal). A plane, a datum plane or a planar
// face all count as a plane, a cylindrical face as a cylinder; a direction counts
// as a line through its point. A face is named by its face entity or a face
// reference (never by a kernel tag) and read in part units.
#include "solidshape/constr_plane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "docu/exp.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/line_frame.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidshape/constr_plane_methods.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Numera::kZeroVectorTolerance;

CONSTR_MNGMT_geometry_resolver_fn_t g_resolver = nullptr;

constexpr double kCoincidence = CONSTR_MNGMT_COINCIDENCE_TOLERANCE;

struct Plane {
    double origin[3];
    double normal[3];
};

void Copy3(const double* from, double* to) { std::copy(from, from + 3, to); }

bool IsLine(const CONSTR_MNGMT_geometry_s& g) {
    return g.kind == CONSTR_GEOMETRY_LINE || g.kind == CONSTR_GEOMETRY_DIRECTION;
}

// Distance of a point from a line through `p` along unit `d`.
double DistanceToLine(const double* q, const double* p, const double* d) {
    const double w[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    double c[3];
    Cross(w, d, c);
    return Orvo::Math::Norm(c);
}

bool PlaneThrough(const double* origin, const double* normal, Plane* out) {
    if (!Orvo::Math::Unit(normal, kZeroVectorTolerance, out->normal)) return false;
    Copy3(origin, out->origin);
    return true;
}

// The plane through a point `q` and a line (p, d); fails when q lies on the line.
bool PointAndLine(const double* q, const CONSTR_MNGMT_geometry_s& line, Plane* out) {
    if (DistanceToLine(q, line.point, line.vector) <= kCoincidence) return false;
    const double w[3] = {q[0] - line.point[0], q[1] - line.point[1], q[2] - line.point[2]};
    double n[3];
    Cross(line.vector, w, n);
    return PlaneThrough(line.point, n, out);
}

// The plane through the line at `degrees` to the reference plane; `second` takes
// the other of the two solutions. The line must be parallel to the reference
// plane: a line crossing it would fix the angle by itself.
bool LineAtAngle(const CONSTR_MNGMT_geometry_s& line, const CONSTR_MNGMT_geometry_s& plane, double degrees, bool second,
                 Plane* out) {
    const double* d = line.vector;
    const double* n = plane.vector;
    // The plane through the line that is closest to the reference: its normal is
    // the reference normal made perpendicular to the line; rotate it about the
    // line by the angle.
    const double dn = Dot(d, n);
    if (std::abs(dn) > Orvo::Numera::kAngleTolerance) return false;  // line not parallel to the plane
    double n0[3] = {n[0] - dn * d[0], n[1] - dn * d[1], n[2] - dn * d[2]};
    if (!Orvo::Math::Unit(n0, kZeroVectorTolerance, n0)) return false;
    double b[3];
    Cross(d, n0, b);
    const double a = (second ? -degrees : degrees) * Orvo::Math::kRadiansPerDegree;
    const double nn[3] = {std::cos(a) * n0[0] + std::sin(a) * b[0], std::cos(a) * n0[1] + std::sin(a) * b[1],
                          std::cos(a) * n0[2] + std::sin(a) * b[2]};
    return PlaneThrough(line.point, nn, out);
}

// The plane through the line `through` at `degrees` to the plane that contains it
// and is parallel to the reference line (angle 0; 90 degrees is the plane through
// it perpendicular to that one). For a reference line perpendicular to the line
// through, that is the angle between the reference line and the plane. `second`
// takes the other of the two solutions. Parallel lines fix no angle.
bool LineAtAngleToLine(const CONSTR_MNGMT_geometry_s& through, const CONSTR_MNGMT_geometry_s& reference, double degrees,
                       bool second, Plane* out) {
    const double* m = through.vector;
    double n0[3];
    Cross(m, reference.vector, n0);
    if (Orvo::Math::Norm(n0) <= Orvo::Numera::kAngleTolerance) return false;  // parallel lines
    if (!Orvo::Math::Unit(n0, kZeroVectorTolerance, n0)) return false;
    double b[3];
    Cross(m, n0, b);
    const double a = (second ? -degrees : degrees) * Orvo::Math::kRadiansPerDegree;
    const double nn[3] = {std::cos(a) * n0[0] + std::sin(a) * b[0], std::cos(a) * n0[1] + std::sin(a) * b[1],
                          std::cos(a) * n0[2] + std::sin(a) * b[2]};
    return PlaneThrough(through.point, nn, out);
}

// A plane tangent to the cylinder (axis point c, unit axis a, radius r) with the
// given normal perpendicular to the axis: on the side the normal points to.
bool TangentWithNormal(const CONSTR_MNGMT_geometry_s& cyl, const double* normal, Plane* out) {
    double n[3] = {normal[0], normal[1], normal[2]};
    if (std::abs(Dot(n, cyl.vector)) > Orvo::Numera::kAngleTolerance) return false;
    if (!Orvo::Math::Unit(n, kZeroVectorTolerance, n)) return false;
    const double o[3] = {cyl.point[0] + cyl.radius * n[0], cyl.point[1] + cyl.radius * n[1],
                         cyl.point[2] + cyl.radius * n[2]};
    return PlaneThrough(o, n, out);
}

// The two planes tangent to the cylinder through a point outside it; `second`
// chooses the other.
bool TangentThroughPoint(const CONSTR_MNGMT_geometry_s& cyl, const double* q, bool second, Plane* out) {
    const double* a = cyl.vector;
    const double w[3] = {q[0] - cyl.point[0], q[1] - cyl.point[1], q[2] - cyl.point[2]};
    const double wa = Dot(w, a);
    const double u[3] = {w[0] - wa * a[0], w[1] - wa * a[1], w[2] - wa * a[2]};  // radial part
    const double dist = Orvo::Math::Norm(u);
    const double r = cyl.radius;
    if (dist <= r + kCoincidence) return false;
    double e[3] = {u[0] / dist, u[1] / dist, u[2] / dist};
    double f[3];
    Cross(a, e, f);
    // The tangent normal makes the angle acos(r / dist) with the radial direction.
    const double c = r / dist;
    const double s = std::sqrt(1.0 - c * c) * (second ? -1.0 : 1.0);
    const double n[3] = {c * e[0] + s * f[0], c * e[1] + s * f[1], c * e[2] + s * f[2]};
    return TangentWithNormal(cyl, n, out);
}

// A distance from a line: the side chosen by the entry's orientation, its side
// value and the value's sign (each taking the other plane), and the distance.
bool OtherSideOfLine(int orientation, int role, double value) {
    return ((orientation != 0) != (role != 0)) != (value < 0.0);
}

// The plane through q parallel to the line at `distance` from it: one of the two
// planes through q tangent to the cylinder of that radius about the line (the
// one plane tangent at q when q lies on that cylinder). False when q lies closer
// to the line than the distance, or on the line.
bool AtDistanceFromLineThrough(const CONSTR_MNGMT_geometry_s& line, double distance, const double* q, bool second,
                               Plane* out) {
    const CONSTR_MNGMT_geometry_s cylinder{CONSTR_GEOMETRY_CYLINDER,
                                           {line.point[0], line.point[1], line.point[2]},
                                           {line.vector[0], line.vector[1], line.vector[2]},
                                           distance};
    const double away = DistanceToLine(q, line.point, line.vector);
    if (away > distance + kCoincidence) return TangentThroughPoint(cylinder, q, second, out);
    if (away < distance - kCoincidence || away <= kCoincidence) return false;
    // On the cylinder: the plane through q normal to the radial direction.
    const double w[3] = {q[0] - line.point[0], q[1] - line.point[1], q[2] - line.point[2]};
    const double wa = Dot(w, line.vector);
    const double radial[3] = {w[0] - wa * line.vector[0], w[1] - wa * line.vector[1], w[2] - wa * line.vector[2]};
    return PlaneThrough(q, radial, out);
}

// The plane with a normal perpendicular to the line at `distance` from it: the
// normal as given, or reversed with `second`, pointing from the line to the plane.
bool AtDistanceFromLineWithNormal(const CONSTR_MNGMT_geometry_s& line, double distance, const double* normal,
                                  bool second, Plane* out) {
    double n[3] = {normal[0], normal[1], normal[2]};
    if (std::abs(Dot(n, line.vector)) > Orvo::Numera::kAngleTolerance) return false;  // the line crosses the plane
    if (!Orvo::Math::Unit(n, kZeroVectorTolerance, n)) return false;
    if (second)
        for (double& c : n) c = -c;
    const double o[3] = {line.point[0] + distance * n[0], line.point[1] + distance * n[1],
                         line.point[2] + distance * n[2]};
    return PlaneThrough(o, n, out);
}

// A plane at the entry's distance from its line, with the other entry (a point or
// line it passes through, or a plane it is parallel or perpendicular to).
bool AtDistanceFromLine(const CONSTR_MNGMT_geometry_s& line, double value, bool second,
                        const CONSTR_MNGMT_geometry_s& other, int otherKind, Plane* out) {
    const double distance = std::abs(value);
    if (other.kind == CONSTR_GEOMETRY_POINT && otherKind == CONSTR_KIND_THROUGH)
        return AtDistanceFromLineThrough(line, distance, other.point, second, out);
    if (IsLine(other) && otherKind == CONSTR_KIND_THROUGH) {
        double n[3];
        Cross(line.vector, other.vector, n);
        if (Orvo::Math::Norm(n) <= Orvo::Numera::kAngleTolerance)  // parallel: as through its point
            return AtDistanceFromLineThrough(line, distance, other.point, second, out);
        // The one plane containing the other line parallel to this one must lie at
        // the distance; its normal points away from this line.
        if (!Orvo::Math::Unit(n, kZeroVectorTolerance, n)) return false;
        const double w[3] = {other.point[0] - line.point[0], other.point[1] - line.point[1],
                             other.point[2] - line.point[2]};
        const double gap = Dot(w, n);
        if (std::abs(std::abs(gap) - distance) > kCoincidence) return false;
        if (gap < 0.0)
            for (double& c : n) c = -c;
        return PlaneThrough(other.point, n, out);
    }
    if (other.kind == CONSTR_GEOMETRY_PLANE && otherKind == CONSTR_KIND_PARALLEL) {
        // The reference's normal is kept; the side moves the plane across the line.
        if (!AtDistanceFromLineWithNormal(line, distance, other.vector, second, out)) return false;
        Copy3(other.vector, out->normal);
        return true;
    }
    if (other.kind == CONSTR_GEOMETRY_PLANE && otherKind == CONSTR_KIND_PERPENDICULAR) {
        double n[3];
        Cross(line.vector, other.vector, n);
        if (Orvo::Math::Norm(n) <= Orvo::Numera::kAngleTolerance) return false;  // line along the plane's normal
        return AtDistanceFromLineWithNormal(line, distance, n, second, out);
    }
    return false;
}

// The point of a point-on-curve constraint: the record's curve point, with the
// unit tangent of the curve where it lies nearest that point. False when the
// curve cannot be evaluated there or has no tangent.
bool PointOnCurve(tag_t curve, const double* point, CONSTR_MNGMT_geometry_s* out) {
    *out = CONSTR_MNGMT_geometry_s{};
    if (curve == NULL_TAG || !Orvo::Math::AllFinite(point, 3)) return false;
    CALC_CURVE_struct_s* evaluator = evcrvu(curve);
    if (!evaluator) return false;
    double t = 0.0, closest[3], at[3], normal[3], binormal[3];
    const bool found = EVC_ask_closest_point(evaluator, point, &t, closest) == 0;
    const int status = found ? EVC_evaluate_unit_vectors(evaluator, t, at, out->vector, normal, binormal) : 1;
    evcrvf(evaluator);
    // Status 3 (straight there) still has its tangent.
    if (status != 0 && status != 3) return false;
    out->kind = CONSTR_GEOMETRY_POINT;
    Copy3(point, out->point);
    return true;
}

// A face or an edge of a body, named by its entity or by a face or edge
// reference: a face's plane (the face's normal, with the face's sense) or its
// cylinder, read through the entity's kernel face; a linear edge's line from its
// first to its second vertex. In part units; the tag is the part's, never a
// kernel tag.
bool SolidGeometry(tag_t geometry, CONSTR_MNGMT_geometry_s* out) {
    int error = 0;
    const tag_t entity = CONSTR_MNGMT_get_zw_eid(nullptr, geometry, &error);
    if (error != 0) return false;
    if (ES_solid_is_a_edge(entity)) {
        double start[3], end[3];
        if (PX_curve_ask_type(entity) != TK_CLASS_line || PX_edge_ask_vertices(entity, start, end) != 0) return false;
        out->kind = CONSTR_GEOMETRY_LINE;
        Copy3(start, out->point);
        for (int i = 0; i < 3; ++i) out->vector[i] = end[i] - start[i];
        return true;
    }
    if (!ES_solid_is_a_face(entity)) return false;
    int type = 0, sense = 0;
    double point[3], direction[3], radius = 0.0;
    if (TX_face_ask_data(entity, &type, point, direction, nullptr, &radius, nullptr, &sense) != 0) return false;
    if (type == TK_CLASS_plane) {
        out->kind = CONSTR_GEOMETRY_PLANE;
        for (double& c : direction) c *= sense;
    } else if (type == TK_CLASS_cyl) {
        out->kind = CONSTR_GEOMETRY_CYLINDER;
        out->radius = radius;
    } else {
        return false;
    }
    Copy3(point, out->point);
    Copy3(direction, out->vector);
    return true;
}

struct Entry {
    CONSTR_MNGMT_geometry_s geometry;
    int kind;
    double value;
    int orientation;
    int role;
};

bool IsPointThrough(const Entry& e) {
    return e.geometry.kind == CONSTR_GEOMETRY_POINT && e.kind == CONSTR_KIND_THROUGH;
}
bool IsLineThrough(const Entry& e) { return IsLine(e.geometry) && e.kind == CONSTR_KIND_THROUGH; }
bool IsPlaneKind(const Entry& e, int kind) { return e.geometry.kind == CONSTR_GEOMETRY_PLANE && e.kind == kind; }

// Solves two entries, trying them in both orders.
bool SolvePair(const Entry& x, const Entry& y, Plane* out) {
    for (int order = 0; order < 2; ++order) {
        const Entry& e = order == 0 ? x : y;
        const Entry& f = order == 0 ? y : x;
        if (IsPointThrough(e) && IsLine(f.geometry) && f.kind == CONSTR_KIND_PERPENDICULAR)
            return PlaneThrough(e.geometry.point, f.geometry.vector, out);
        if (IsPointThrough(e) && IsPlaneKind(f, CONSTR_KIND_PARALLEL))
            return PlaneThrough(e.geometry.point, f.geometry.vector, out);
        if (IsLineThrough(e) && IsPointThrough(f)) return PointAndLine(f.geometry.point, e.geometry, out);
        if (IsLineThrough(e) && IsLineThrough(f)) {
            double n[3];
            Cross(e.geometry.vector, f.geometry.vector, n);
            if (Orvo::Math::Norm(n) <= Orvo::Numera::kAngleTolerance)  // parallel lines
                return PointAndLine(f.geometry.point, e.geometry, out);
            // Meeting lines: the second line's point must lie in the plane.
            const double w[3] = {f.geometry.point[0] - e.geometry.point[0], f.geometry.point[1] - e.geometry.point[1],
                                 f.geometry.point[2] - e.geometry.point[2]};
            if (!Orvo::Math::Unit(n, kZeroVectorTolerance, n) || std::abs(Dot(w, n)) > kCoincidence) return false;
            return PlaneThrough(e.geometry.point, n, out);
        }
        if (IsLineThrough(e) && IsPlaneKind(f, CONSTR_KIND_PERPENDICULAR)) {
            double n[3];
            Cross(e.geometry.vector, f.geometry.vector, n);
            return PlaneThrough(e.geometry.point, n, out);
        }
        if (IsLineThrough(e) && IsPlaneKind(f, CONSTR_KIND_PARALLEL)) {
            if (std::abs(Dot(e.geometry.vector, f.geometry.vector)) > Orvo::Numera::kAngleTolerance) return false;
            return PlaneThrough(e.geometry.point, f.geometry.vector, out);
        }
        if (IsLineThrough(e) && IsPlaneKind(f, CONSTR_KIND_ANGLE))
            return LineAtAngle(e.geometry, f.geometry, f.value, f.orientation != 0, out);
        if (IsLineThrough(e) && IsLine(f.geometry) && f.kind == CONSTR_KIND_ANGLE)
            return LineAtAngleToLine(e.geometry, f.geometry, f.value, f.orientation != 0, out);
        if (IsLine(e.geometry) && e.kind == CONSTR_KIND_DISTANCE)
            return AtDistanceFromLine(e.geometry, e.value, OtherSideOfLine(e.orientation, e.role, e.value), f.geometry,
                                      f.kind, out);
        if (IsPlaneKind(e, CONSTR_KIND_BISECTOR) && IsPlaneKind(f, CONSTR_KIND_BISECTOR)) {
            const double* n1 = e.geometry.vector;
            double n2[3] = {f.geometry.vector[0], f.geometry.vector[1], f.geometry.vector[2]};
            if (Dot(n1, n2) < 0.0)
                for (double& c : n2) c = -c;
            double n[3] = {n1[0] + n2[0], n1[1] + n2[1], n1[2] + n2[2]};
            double axis[3];
            Cross(n1, n2, axis);
            if (Orvo::Math::Norm(axis) <= Orvo::Numera::kAngleTolerance) {
                // Parallel planes: the plane midway between them.
                const double w[3] = {f.geometry.point[0] - e.geometry.point[0],
                                     f.geometry.point[1] - e.geometry.point[1],
                                     f.geometry.point[2] - e.geometry.point[2]};
                const double h = 0.5 * Dot(w, n1);
                const double o[3] = {e.geometry.point[0] + h * n1[0], e.geometry.point[1] + h * n1[1],
                                     e.geometry.point[2] + h * n1[2]};
                return PlaneThrough(o, n1, out);
            }
            if (e.orientation != 0) {
                // The other bisector: normal along the difference.
                for (int i = 0; i < 3; ++i) n[i] = n1[i] - n2[i];
            }
            // A point on the line where the planes meet: solve n1.x = d1, n2.x = d2,
            // axis.x = 0 (the point of the line nearest the origin).
            const double d1 = Dot(n1, e.geometry.point), d2 = Dot(n2, f.geometry.point);
            double c2a[3], ca1[3];
            Cross(n2, axis, c2a);
            Cross(axis, n1, ca1);
            const double det = Dot(axis, axis);
            const double o[3] = {(d1 * c2a[0] + d2 * ca1[0]) / det, (d1 * c2a[1] + d2 * ca1[1]) / det,
                                 (d1 * c2a[2] + d2 * ca1[2]) / det};
            return PlaneThrough(o, n, out);
        }
        if (e.geometry.kind == CONSTR_GEOMETRY_CYLINDER && e.kind == CONSTR_KIND_TANGENT) {
            if (IsPointThrough(f)) return TangentThroughPoint(e.geometry, f.geometry.point, e.orientation != 0, out);
            if (IsPlaneKind(f, CONSTR_KIND_PARALLEL)) {
                double n[3];
                Copy3(f.geometry.vector, n);
                if (e.orientation != 0)
                    for (double& c : n) c = -c;
                return TangentWithNormal(e.geometry, n, out);
            }
        }
    }
    return false;
}

bool SolveSet(const Entry* entries, int count, Plane* out) {
    if (count == 1) {
        const Entry& e = entries[0];
        if (IsPlaneKind(e, CONSTR_KIND_DISTANCE)) {
            // The side value reverses the distance.
            const double* n = e.geometry.vector;
            const double d = e.role != 0 ? -e.value : e.value;
            const double o[3] = {e.geometry.point[0] + d * n[0], e.geometry.point[1] + d * n[1],
                                 e.geometry.point[2] + d * n[2]};
            return PlaneThrough(o, n, out);
        }
        if (IsPlaneKind(e, CONSTR_KIND_THROUGH)) return PlaneThrough(e.geometry.point, e.geometry.vector, out);
        // A free point has no tangent and so solves nothing alone.
        if (IsPointThrough(e)) return PlaneThrough(e.geometry.point, e.geometry.vector, out);
        return false;
    }
    if (count == 2) return SolvePair(entries[0], entries[1], out);
    if (count == 3) {
        for (int i = 0; i < 3; ++i)
            if (!IsPointThrough(entries[i])) return false;
        const double* p0 = entries[0].geometry.point;
        const double* p1 = entries[1].geometry.point;
        const double* p2 = entries[2].geometry.point;
        const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        double n[3];
        Cross(u, v, n);
        // Collinear (or coincident) points: the normal is shorter than the
        // coincidence tolerance times the longer side.
        const double scale = std::max(Orvo::Math::Norm(u), Orvo::Math::Norm(v));
        if (Orvo::Math::Norm(n) <= kCoincidence * std::max(scale, 1.0)) return false;
        return PlaneThrough(p0, n, out);
    }
    return false;
}

// The plane of the record's constraints of geometry (every set but a section);
// false, with the reason logged, when they solve to none.
bool SolveGeometry(const CONSTR_MNGMT_data_t* data, int count, Plane* plane) {
    Entry entries[CONSTR_MNGMT_MAX_CONSTRAINTS];
    int curvePoints = 0;
    for (int i = 0; i < count; ++i) {
        const CONSTR_MNGMT_constraint_t& c = data->constraints[i];
        if (c.geom_code == CONSTR_GEOM_POINT_ON_CURVE) {
            if (++curvePoints > 1 || !PointOnCurve(c.geom, data->prev.curve_point, &entries[i].geometry))
                return RDEBUG_REFUSE(false, "CONSTR_MNGMT_plane_evaluate",
                                     "constraint %d: no point on curve %u (%d such constraints)", i, c.geom,
                                     curvePoints);
        } else if (!CONSTR_MNGMT_ask_geometry(c.geom, &entries[i].geometry))
            return RDEBUG_REFUSE(false, "CONSTR_MNGMT_plane_evaluate", "constraint %d: geometry %u cannot be read", i,
                                 c.geom);
        CONSTR_MNGMT_geometry_s& g = entries[i].geometry;
        if (!Orvo::Math::AllFinite(g.point, 3) || !Orvo::Math::AllFinite(g.vector, 3) || !std::isfinite(c.value))
            return RDEBUG_REFUSE(false, "CONSTR_MNGMT_plane_evaluate", "constraint %d: not finite", i);
        if (g.kind != CONSTR_GEOMETRY_POINT && !Orvo::Math::Unit(g.vector, kZeroVectorTolerance, g.vector))
            return RDEBUG_REFUSE(false, "CONSTR_MNGMT_plane_evaluate", "constraint %d: zero direction", i);
        entries[i].kind = c.kind;
        entries[i].value = c.value;
        entries[i].orientation = c.orientation;
        entries[i].role = c.role;
    }
    if (!SolveSet(entries, count, plane))
        return RDEBUG_REFUSE(false, "CONSTR_MNGMT_plane_evaluate", "no plane for these %d constraints", count);
    return true;
}

// The plane of a section constraint: the curve's point at the entry's place
// along it, an arc length from the curve's start or, with the percent flag, a
// percentage (0 to 100) of the curve's length; with the reverse-section flag the
// curve is taken the other way (the place measured from its end, tangent and
// binormal reversed). The Frenet subtype chooses which vector of the curve's
// Frenet frame there is the normal: the tangent (the plane normal to the curve),
// the principal normal (the rectifying plane) or the binormal (the osculating
// plane), the last two only where the curve bends. False, with the reason
// logged, for a geometry that is no curve, a place off the curve, a point
// without tangent, a straight point for a plane that needs the bending, or a
// subtype that needs more geometry than the section.
bool SectionPlane(const CONSTR_MNGMT_constraint_t& c, Plane* out) {
    const char* const who = "CONSTR_MNGMT_plane_evaluate";
    if (!std::isfinite(c.value)) return RDEBUG_REFUSE(false, who, "section place not finite");
    const bool percent = c.percent == 1;
    if (percent && (c.value < 0.0 || c.value > 100.0))
        return RDEBUG_REFUSE(false, who, "section at %g percent", c.value);
    EVC_scoped_curve curve(c.geom != NULL_TAG ? evcrvu(c.geom) : nullptr);
    if (!curve.curve) return RDEBUG_REFUSE(false, who, "section geometry %u is no curve", c.geom);
    double range[2];
    evcrvp(curve.curve, range);
    const double length = ev_crv_length(curve.curve, range, 0.0);
    if (!std::isfinite(length) || !(length > 0.0))
        return RDEBUG_REFUSE(false, who, "curve %u has no length (%g)", c.geom, length);
    double s = percent ? c.value / 100.0 * length : c.value;
    // A length within the part's length tolerance of an end is that end.
    const double tolerance = EQ_ask_length_tolerance();
    if (s < -tolerance || s > length + tolerance)
        return RDEBUG_REFUSE(false, who, "section at length %g of a curve %g long", s, length);
    s = std::clamp(s, 0.0, length);
    const bool reversed = c.reverse_section != 0;
    double t = 0.0;
    // Status 2 (the end passed by rounding) leaves t at the end, which is the place.
    if (ev_cv_par_by_arcl(curve.curve, reversed ? range[1] : range[0], reversed ? -s : s, &t) == 1)
        return RDEBUG_REFUSE(false, who, "no parameter at length %g of curve %u", s, c.geom);
    double d[9];  // point, first and second derivative
    double tangent[3], normal[3], binormal[3], curvature = 0.0;
    if (evcrve(curve.curve, 2, t, d) != 0 ||
        DGEOM_crv_diff_property(d + 3, d + 6, tangent, normal, binormal, &curvature) != 0)
        return RDEBUG_REFUSE(false, who, "no tangent of curve %u at %g", c.geom, t);
    if (reversed)
        for (int i = 0; i < 3; ++i) {
            tangent[i] = -tangent[i];
            binormal[i] = -binormal[i];
        }
    switch (c.frenet_subtype) {
    case CONSTR_FRENET_NOT_SPECIFIED:
    case CONSTR_FRENET_TANGENT: return PlaneThrough(d, tangent, out);
    case CONSTR_FRENET_NORMAL:
    case CONSTR_FRENET_BINORMAL:
        // Straight there: the principal normal and binormal are arbitrary.
        if (curvature == 0.0)
            return RDEBUG_REFUSE(false, who, "curve %u is straight at %g: no plane of subtype %d", c.geom, t,
                                 c.frenet_subtype);
        return PlaneThrough(d, c.frenet_subtype == CONSTR_FRENET_NORMAL ? normal : binormal, out);
    default: return RDEBUG_REFUSE(false, who, "section subtype %d needs geometry besides the curve", c.frenet_subtype);
    }
}

}  // namespace

void CONSTR_MNGMT_init_data(CONSTR_MNGMT_data_t* data) {
    if (!data) return;
    std::memset(static_cast<void*>(data), 0, sizeof(*data));
    for (CONSTR_MNGMT_constraint_t& c : data->constraints) std::strcpy(c.exp_name, "0.0");
    data->normal[2] = 1.0;
    data->matrix[0] = data->matrix[4] = data->matrix[8] = 1.0;
}

void CONSTR_MNGMT_get_offset_and_flip(const CONSTR_MNGMT_data_t* data, CONSTR_MNGMT_offset_data_t* offset) {
    if (data && offset) *offset = data->offset;
}

void CONSTR_MNGMT_set_offset_and_flip(CONSTR_MNGMT_data_t* data, const CONSTR_MNGMT_offset_data_t* offset) {
    if (data && offset) data->offset = *offset;
}

bool CONSTR_MNGMT_isOffsetAllowed(int method_type) {
    switch (method_type) {
    case 0:   // point and direction
    case 29:  // the methods without geometry
    case 30:
    case 31:
    case 33:
    case 38:
    case 39: return false;
    default: return true;
    }
}

void CONSTR_MNGMT_adjust_plane_origin_for_offset(const double origin[3], const double normal[3], double distance,
                                                 bool offset_flip, bool plane_flip, bool forward, double out[3]) {
    double d = distance;
    if (offset_flip != plane_flip) d = -d;
    if (!forward) d = -d;
    for (int i = 0; i < 3; ++i) out[i] = origin[i] + d * normal[i];
}

void CONSTR_MNGMT_set_geometry_resolver(CONSTR_MNGMT_geometry_resolver_fn_t resolver) { g_resolver = resolver; }

CONSTR_MNGMT_geometry_resolver_fn_t CONSTR_MNGMT_ask_geometry_resolver() { return g_resolver; }

bool CONSTR_MNGMT_ask_geometry(tag_t geometry, CONSTR_MNGMT_geometry_s* out) {
    *out = CONSTR_MNGMT_geometry_s{};
    if (geometry == NULL_TAG) return false;
    if (g_resolver && g_resolver(geometry, out)) return out->kind != CONSTR_GEOMETRY_NONE;
    return SolidGeometry(geometry, out);
}

int CONSTR_MNGMT_plane_evaluate(const CONSTR_MNGMT_data_t* data, double origin[3], double normal[3], MTX3_s* matrix,
                                int* error) {
    if (error) *error = 0;
    if (!data) return CONSTR_SOLVE_FAILED;
    const int count = data->num_constraints;
    if (count < 0 || count > CONSTR_MNGMT_MAX_CONSTRAINTS) {
        if (error) *error = CONSTR_ERR_BAD_RECORD;
        return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, "CONSTR_MNGMT_plane_evaluate", "%d constraints", count);
    }
    // A section of a curve is a plane by itself; no other constraint goes with it.
    Plane plane{};
    const bool section = std::any_of(data->constraints, data->constraints + count,
                                     [](const CONSTR_MNGMT_constraint_t& c) { return c.kind == CONSTR_KIND_SECTION; });
    if (section && count != 1)
        return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, "CONSTR_MNGMT_plane_evaluate", "a section with %d other constraints",
                             count - 1);
    if (section ? !SectionPlane(data->constraints[0], &plane) : !SolveGeometry(data, count, &plane))
        return CONSTR_SOLVE_FAILED;
    if (data->flip)
        for (double& c : plane.normal) c = -c;
    // The plane's offset moves the solved plane along its normal.
    if (data->offset.offset != NULL_TAG && CONSTR_MNGMT_isOffsetAllowed(data->method_type)) {
        const double distance = EXP_ask_value_of_exp_tag(data->offset.offset);
        if (!std::isfinite(distance))
            return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, "CONSTR_MNGMT_plane_evaluate", "offset not finite");
        CONSTR_MNGMT_adjust_plane_origin_for_offset(plane.origin, plane.normal, distance, data->offset.flip != 0,
                                                    data->flip != 0, true, plane.origin);
    }
    MTX3_s axes{};
    if (!MTX3_init_z(plane.normal, &axes))
        return RDEBUG_REFUSE(CONSTR_SOLVE_FAILED, "CONSTR_MNGMT_plane_evaluate", "no frame for the normal");
    Copy3(plane.origin, origin);
    Copy3(plane.normal, normal);
    *matrix = axes;
    return CONSTR_SOLVE_SOLVED;
}
