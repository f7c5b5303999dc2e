// Lines of constraint-defined curves (curves/abc_curve.h): the method chosen by the
// constraint set (two points, an angle, a direction, a normal to an entity) and the
// line solver on the support plane; then extended by their values and up to their
// limits.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "abc_curve_internal.h"
#include "abc_damped_least_squares.h"
#include "bedrock/error.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "curves/ABC.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidshape/abc_geometry.h"
#include "curve_internal.h"

using namespace Orvo;
using namespace curves::abc;
using Orvo::Numera::kZeroVectorTolerance;

namespace {

// ---- Lines ----------------------------------------------------------------------
//
// A solved line before its extensions: its ends and its unit direction (from start
// to end). The methods of a point and a direction answer the point as both ends:
// the extensions then give the line its length, measured from that point (behind
// it by the start value, ahead of it by the end value), whichever end the point
// constrains.
using Segment = ABC_line_s;

enum class LineMethod { kTwoPoints, kAngle, kDirection, kSolver, kNormal };

// The method is chosen by the first constraint, in order, that is no point.
LineMethod LineMethodOf(const std::vector<Constraint>& cs) {
    for (const Constraint& c : cs) {
        if (c.type == ABC_CON_ANGLE) return LineMethod::kAngle;
        if (IsDirectionType(c.type)) return LineMethod::kDirection;
        if (c.type == ABC_CON_TANGENT) return LineMethod::kSolver;
        if (c.type == ABC_CON_NORMAL) return LineMethod::kNormal;
    }
    return LineMethod::kTwoPoints;
}

[[noreturn]] void LineZeroLength() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_LINE_ZERO_LENGTH, "Length of line between points is zero");
}

// A vector without its component along the plane's normal, when asked.
void ProjectVector(const Plane& plane, bool project, double v[3]) {
    if (!project) return;
    if (!plane.known) LineNotSolved();
    const double h = Math::Dot(v, plane.normal);
    for (int k = 0; k < 3; ++k) v[k] -= h * plane.normal[k];
}

// The direction of a constraint to a direction (types 2 to 4), projected when asked.
void DirectionOf(const Constraint& c, const Plane& plane, double out[3]) {
    if (!ES_is_direction(c.geometry)) LineNotSolved();
    const Math::Vector3 v = ES_ask_direction_vector(c.geometry);
    double d[3] = {v.x, v.y, v.z};
    ProjectVector(plane, c.project, d);
    if (!Math::Unit(d, kZeroVectorTolerance, out)) LineNotSolved();
}

// The unit vector from start to end of a line entity, projected when asked.
void LineDirectionOf(tag_t line, const Plane& plane, bool project, double out[3]) {
    if (TypeOf(line) != ES_LINE_TYPE) LineNotSolved();
    double e[6];
    ES_ask_coordinates_of_line(line, e);
    double d[3] = {e[3] - e[0], e[4] - e[1], e[5] - e[2]};
    ProjectVector(plane, project, d);
    if (!Math::Unit(d, kZeroVectorTolerance, out)) LineNotSolved();
}

// The last point constraint's point; `atEnd`, when asked, says whether it
// constrains the line's end rather than its start.
void AnchorOf(const std::vector<Constraint>& cs, const Plane& plane, double p[3], bool* atEnd = nullptr) {
    const Constraint* point = nullptr;
    for (const Constraint& c : cs)
        if (c.type == ABC_CON_POINT) point = &c;
    if (point == nullptr || !PointOf(*point, plane, p)) LineNotSolved();
    if (atEnd != nullptr) *atEnd = point->end != ABC_END_START;
}

// Method 1: from the start point (end type 0) to the end point (any other).
Segment LineThroughTwoPoints(const std::vector<Constraint>& cs, const Plane& plane) {
    Segment s{};
    bool have[2] = {false, false};
    for (const Constraint& c : cs) {
        if (c.type != ABC_CON_POINT) LineNotSolved();
        const int k = c.end == ABC_END_START ? 0 : 1;
        if (!PointOf(c, plane, k == 0 ? s.start : s.end)) LineNotSolved();
        have[k] = true;
    }
    if (!have[0] || !have[1]) LineNotSolved();
    const double t = EQ_ask_length_tolerance();
    const double length2 = Math::Distance2(s.start, s.end);
    if (!(length2 > t * t)) LineZeroLength();
    const double length = std::sqrt(length2);
    for (int k = 0; k < 3; ++k) s.direction[k] = (s.end[k] - s.start[k]) / length;
    return s;
}

// Method 2: through the point, at the constraint's angle (degrees) to the
// reference line's direction, turned about the support plane's normal (without a
// support plane, about the normal of the plane of the reference line and the point).
Segment LineAtAngle(const std::vector<Constraint>& cs, const Plane& plane, bool* atEnd) {
    const Constraint* angle = nullptr;
    for (const Constraint& c : cs)
        if (c.type == ABC_CON_ANGLE && angle == nullptr) angle = &c;
    double p[3], d[3], n[3];
    AnchorOf(cs, plane, p, atEnd);
    LineDirectionOf(angle->geometry, plane, angle->project, d);
    if (plane.known) {
        std::copy(plane.normal, plane.normal + 3, n);
    } else {
        double e[6], w[3], c[3];
        ES_ask_coordinates_of_line(angle->geometry, e);
        for (int k = 0; k < 3; ++k) w[k] = p[k] - e[k];
        Math::Cross(d, w, c);
        if (!Math::Unit(c, kZeroVectorTolerance, n)) LineNotSolved();
    }
    Segment s{};
    if (ABC_eval_line_thro_pt_angle_to_vec(p, d, *atEnd, n, angle->value * Math::kRadiansPerDegree, &s) != 0)
        LineNotSolved();
    return s;
}

// Methods 3 to 5: through the last point along the last direction.
Segment LineAlongDirection(const std::vector<Constraint>& cs, const Plane& plane, bool* atEnd) {
    const Constraint* direction = nullptr;
    for (const Constraint& c : cs) {
        if (IsDirectionType(c.type))
            direction = &c;
        else if (c.type != ABC_CON_POINT)
            LineNotSolved();
    }
    double p[3], d[3];
    AnchorOf(cs, plane, p, atEnd);
    DirectionOf(*direction, plane, d);
    Segment s{};
    if (ABC_line_along_vector(p, d, *atEnd, &s) != 0) LineNotSolved();
    return s;
}

[[noreturn]] void NormalNotSolved() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_NORMAL_NOT_SOLVED, "Line could not be solved successfully");
}

// Method 7: from the point to its foot on the entity it is normal to: a line (the
// foot on the unbounded line), an arc (the nearest point of its circle, the point
// taken into the arc's plane), a plane or datum plane. A point at the start (end
// type 0) starts the line, any other ends it. A point on the entity gives the
// entity's normal there, in the support plane for a line. A point at the arc's
// centre has no normal.
Segment ABC_evaluate_line_thru_pt_normal_to_ent(const std::vector<Constraint>& cs, const Plane& plane) {
    const Constraint* normal = nullptr;
    const Constraint* point = nullptr;
    for (const Constraint& c : cs) {
        if (c.type == ABC_CON_NORMAL && normal == nullptr) normal = &c;
        if (c.type == ABC_CON_POINT) point = &c;
    }
    double p[3], foot[3], dir[3];
    AnchorOf(cs, plane, p);
    const tag_t entity = normal->geometry;
    const int type = TypeOf(entity);
    if (type == ES_LINE_TYPE) {
        double e[6], u[3];
        ES_ask_coordinates_of_line(entity, e);
        const double v[3] = {e[3] - e[0], e[4] - e[1], e[5] - e[2]};
        if (!Math::Unit(v, kZeroVectorTolerance, u)) NormalNotSolved();
        const double w[3] = {p[0] - e[0], p[1] - e[1], p[2] - e[2]};
        const double t = Math::Dot(w, u);
        for (int k = 0; k < 3; ++k) foot[k] = e[k] + t * u[k];
        if (!plane.known) NormalNotSolved();
        Math::Cross(plane.normal, u, dir);
    } else if (type == ES_ARC_TYPE) {
        double r[6], m[9], centre[3];
        ES_ask_data_of_arc(entity, r);
        ES_ask_matrix_values_of_entity(entity, m);
        ABC_xform_point(m, r + 2, centre);
        double w[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        const double h = Math::Dot(w, m + 6);
        for (int k = 0; k < 3; ++k) w[k] -= h * m[6 + k];
        if (!Math::Unit(w, EQ_ask_length_tolerance(), dir)) NormalNotSolved();
        for (int k = 0; k < 3; ++k) foot[k] = centre[k] + r[5] * dir[k];
    } else if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        double d[6];
        ES_ask_plane_data(entity, d);
        const double w[3] = {p[0] - d[0], p[1] - d[1], p[2] - d[2]};
        const double h = Math::Dot(w, d + 3);
        for (int k = 0; k < 3; ++k) foot[k] = p[k] - h * d[3 + k];
        std::copy(d + 3, d + 6, dir);
    } else {
        NormalNotSolved();
    }
    Segment s{};
    const bool atStart = point->end == ABC_END_START;
    std::copy(p, p + 3, atStart ? s.start : s.end);
    std::copy(foot, foot + 3, atStart ? s.end : s.start);
    const double length = Math::Distance(s.start, s.end);
    if (length > EQ_ask_length_tolerance()) {
        for (int k = 0; k < 3; ++k) s.direction[k] = (s.end[k] - s.start[k]) / length;
    } else {
        // On the entity: its normal there, and the line takes its length from its
        // extensions.
        std::copy(p, p + 3, s.start);
        std::copy(p, p + 3, s.end);
        if (!Math::Unit(dir, kZeroVectorTolerance, s.direction)) NormalNotSolved();
    }
    return s;
}

// ---- The line solver on the support plane (method 6) ------------------------------
//
// Unknowns: the line n . x = c in the support plane's frame, n = (cos q, sin q),
// its direction t = (-sin q, cos q). Residuals, one per condition:
//   point (type 1):                     n . P - c               (a distance)
//   tangent (type 5) to an arc:         s (n . C - c) - r, s the side of the start
//   tangent (type 5) to a line:         n . A - c and n . B - c  (the lines coincide)
//   along a direction (types 2 to 4):   n . d                   (a sine)
//   normal (type 6) to a line:          t . d;  to an arc: n . C - c;  to a plane:
//                                       n . its normal in the support plane
//   angle (type 7) to a line:           n . d', d' its direction turned by the angle
// Levenberg-Marquardt from the stored line finds the solution nearest it; the solve
// succeeds only when every distance is within the distance tolerance and every
// sine within the angular tolerance.

struct LineCondition {
    enum Kind { kThrough, kTouch, kAlong, kAcross } kind = kThrough;
    double a[2] = {0, 0};  // point, or circle centre
    double d[2] = {0, 0};  // unit direction
    double radius = 0;
    double side = 1;
    int end = -1;          // the end a point constraint fixes (0 start, 1 end), else -1
    bool touches = false;  // a touching point of the line (tangency)
    int index = 0;         // the constraint's
    bool Angular() const { return kind == kAlong || kind == kAcross; }
};

void EvaluateLine(const std::vector<LineCondition>& cs, const Eigen::Vector2d& u, Eigen::VectorXd& f,
                  Eigen::MatrixXd& J) {
    const double n[2] = {std::cos(u[0]), std::sin(u[0])}, t[2] = {-n[1], n[0]};
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1]; };
    Eigen::Index i = 0;
    for (const LineCondition& c : cs) {
        switch (c.kind) {
        case LineCondition::kThrough:
            f[i] = dot(n, c.a) - u[1];
            J.row(i++) << dot(t, c.a), -1;
            break;
        case LineCondition::kTouch:
            f[i] = c.side * (dot(n, c.a) - u[1]) - c.radius;
            J.row(i++) << c.side * dot(t, c.a), -c.side;
            break;
        case LineCondition::kAlong:
            f[i] = dot(n, c.d);
            J.row(i++) << dot(t, c.d), 0;
            break;
        case LineCondition::kAcross:
            f[i] = dot(t, c.d);
            J.row(i++) << -dot(n, c.d), 0;
            break;
        }
    }
}

// The centre (in the frame) and radius of an arc entity.
void CircleIn(const Plane2& frame, tag_t arc, double centre[2], double* radius) {
    double r[6], m[9], c[3];
    ES_ask_data_of_arc(arc, r);
    ES_ask_matrix_values_of_entity(arc, m);
    ABC_xform_point(m, r + 2, c);
    frame.To2(c, centre);
    *radius = r[5];
}

// A unit direction in the frame; false when it stands on the plane.
bool Direction2(const Plane2& frame, const double v[3], double out[2]) {
    double d[2];
    frame.VectorTo2(v, d);
    const double len = std::hypot(d[0], d[1]);
    if (!(len > kZeroVectorTolerance)) return false;
    out[0] = d[0] / len;
    out[1] = d[1] / len;
    return true;
}

std::vector<LineCondition> LineConditionsOf(const std::vector<Constraint>& cs, const Plane& plane,
                                            const Plane2& frame) {
    std::vector<LineCondition> out;
    for (const Constraint& c : cs) {
        LineCondition k;
        k.index = c.index;
        const int type = TypeOf(c.geometry);
        if (c.type == ABC_CON_POINT) {
            double p[3];
            if (!PointOf(c, plane, p)) LineNotSolved();
            frame.To2(p, k.a);
            k.end = c.end == ABC_END_START ? 0 : 1;
        } else if (IsDirectionType(c.type)) {
            double v[3];
            DirectionOf(c, plane, v);
            k.kind = LineCondition::kAlong;
            if (!Direction2(frame, v, k.d)) LineNotSolved();
        } else if (c.type == ABC_CON_TANGENT && type == ES_ARC_TYPE) {
            k.kind = LineCondition::kTouch;
            CircleIn(frame, c.geometry, k.a, &k.radius);
            k.touches = true;
        } else if (c.type == ABC_CON_TANGENT && type == ES_LINE_TYPE) {
            double e[6];
            ES_ask_coordinates_of_line(c.geometry, e);
            k.touches = true;
            frame.To2(e, k.a);
            out.push_back(k);
            frame.To2(e + 3, k.a);
        } else if (c.type == ABC_CON_NORMAL && type == ES_LINE_TYPE) {
            double v[3];
            LineDirectionOf(c.geometry, plane, c.project, v);
            k.kind = LineCondition::kAcross;
            if (!Direction2(frame, v, k.d)) LineNotSolved();
        } else if (c.type == ABC_CON_NORMAL && type == ES_ARC_TYPE) {
            double radius;
            CircleIn(frame, c.geometry, k.a, &radius);
        } else if (c.type == ABC_CON_NORMAL && (type == ES_PLANE_TYPE || type == DPLANE_TYPE)) {
            double d[6];
            ES_ask_plane_data(c.geometry, d);
            k.kind = LineCondition::kAlong;
            if (!Direction2(frame, d + 3, k.d)) LineNotSolved();
        } else if (c.type == ABC_CON_ANGLE) {
            double v[3], d[2];
            LineDirectionOf(c.geometry, plane, c.project, v);
            if (!Direction2(frame, v, d)) LineNotSolved();
            const double a = c.value * Math::kRadiansPerDegree;
            k.kind = LineCondition::kAlong;
            k.d[0] = std::cos(a) * d[0] - std::sin(a) * d[1];
            k.d[1] = std::sin(a) * d[0] + std::cos(a) * d[1];
        } else {
            LineNotSolved();
        }
        out.push_back(k);
    }
    return out;
}

Segment ABC_solve_using_cs2(const Plane& plane, const std::vector<Constraint>& cs, tag_t line, double tol,
                            std::vector<Touch>* touches) {
    Plane2 frame;
    if (!FrameOf(plane, &frame)) LineNotSolved();
    std::vector<LineCondition> conditions = LineConditionsOf(cs, plane, frame);

    // Start: the stored line when it has a length, else the line through the
    // first two points and centres, else through the first of them.
    double stored[6], s2[2], e2[2];
    ES_ask_coordinates_of_line(line, stored);
    frame.To2(stored, s2);
    frame.To2(stored + 3, e2);
    const bool storedUsable = std::hypot(e2[0] - s2[0], e2[1] - s2[1]) > 2 * tol;
    Eigen::Vector2d u(0, 0);
    std::vector<const double*> anchors;
    for (const LineCondition& k : conditions)
        if (k.kind == LineCondition::kThrough || k.kind == LineCondition::kTouch) anchors.push_back(k.a);
    double from[2] = {0, 0}, to[2] = {1, 0};
    if (storedUsable) {
        std::copy(s2, s2 + 2, from);
        std::copy(e2, e2 + 2, to);
    } else if (!anchors.empty()) {
        std::copy(anchors[0], anchors[0] + 2, from);
        to[0] = from[0] + 1;
        to[1] = from[1];
        for (std::size_t i = 1; i < anchors.size(); ++i)
            if (std::hypot(anchors[i][0] - from[0], anchors[i][1] - from[1]) > 2 * tol) {
                std::copy(anchors[i], anchors[i] + 2, to);
                break;
            }
    }
    u[0] = std::atan2(-(to[0] - from[0]), to[1] - from[1]);  // n: t turned back a quarter
    u[1] = std::cos(u[0]) * from[0] + std::sin(u[0]) * from[1];
    for (LineCondition& k : conditions)
        if (k.kind == LineCondition::kTouch)
            k.side = std::cos(u[0]) * k.a[0] + std::sin(u[0]) * k.a[1] - u[1] >= 0 ? 1 : -1;

    // Never empty: the solver is chosen by a tangency, and each constraint gives a condition.
    const Eigen::Index m = static_cast<Eigen::Index>(conditions.size());
    DampedLeastSquares<2>(m, u, [&](const Eigen::Vector2d& x, Eigen::VectorXd& f, Eigen::MatrixXd& J) {
        EvaluateLine(conditions, x, f, J);
    });
    Eigen::VectorXd f(m);
    Eigen::MatrixXd J(m, 2);
    EvaluateLine(conditions, u, f, J);
    const double sineTol = std::sin(TOLER_ask_angular_tol() * Math::kRadiansPerDegree);
    if (!u.allFinite()) LineNotSolved();
    for (Eigen::Index i = 0; i < m; ++i)
        if (!(std::abs(f[i]) <= (conditions[static_cast<std::size_t>(i)].Angular() ? sineTol : tol))) LineNotSolved();

    // The ends: the feet of the start and end points, else the touching points in
    // order, else the feet of the stored line's ends.
    const double n[2] = {std::cos(u[0]), std::sin(u[0])};
    auto foot = [&](const double q[2], double out[2]) {
        const double h = n[0] * q[0] + n[1] * q[1] - u[1];
        out[0] = q[0] - h * n[0];
        out[1] = q[1] - h * n[1];
    };
    double ends[2][2];
    bool set[2] = {false, false};
    for (const LineCondition& k : conditions)
        if (k.kind == LineCondition::kThrough && k.end >= 0) {
            foot(k.a, ends[k.end]);
            set[k.end] = true;
        }
    for (const LineCondition& k : conditions) {
        if (!k.touches) continue;
        double at[2];
        foot(k.a, at);
        for (int e = 0; e < 2; ++e)
            if (!set[e]) {
                std::copy(at, at + 2, ends[e]);
                set[e] = true;
                break;
            }
        if (touches->empty() || touches->back().index != k.index) {
            Touch touch;
            touch.index = k.index;
            frame.To3(at, touch.point);
            touches->push_back(touch);
        }
    }
    if (storedUsable) {
        if (!set[0]) foot(s2, ends[0]);
        if (!set[1]) foot(e2, ends[1]);
    } else if (!set[0] || !set[1]) {
        LineNotSolved();
    }
    Segment s{};
    frame.To3(ends[0], s.start);
    frame.To3(ends[1], s.end);
    const double t = EQ_ask_length_tolerance();
    const double length = Math::Distance(s.start, s.end);
    if (!(length > t)) LineZeroLength();
    for (int k = 0; k < 3; ++k) s.direction[k] = (s.end[k] - s.start[k]) / length;
    return s;
}

}  // namespace

namespace curves::abc {

// Solves and writes the line on the support plane; the touching points of a
// solve go to `touches`, and `solved` says whether the constraint solver ran.
void SolveLine(CURVE_ABC_parms* parms, tag_t line, const Plane& plane, std::vector<Touch>* touches, bool* solved) {
    const std::vector<Constraint> cs = ConstraintsOf(parms);
    const double tol = parms->GetDistanceTolerance() > 0 ? parms->GetDistanceTolerance() : TOLER_ask_distance_tol();
    Segment s{};
    bool atEnd = false;  // methods 2 to 5: the point constrains the line's end
    switch (LineMethodOf(cs)) {
    case LineMethod::kTwoPoints: s = LineThroughTwoPoints(cs, plane); break;
    case LineMethod::kAngle: s = LineAtAngle(cs, plane, &atEnd); break;
    case LineMethod::kDirection: s = LineAlongDirection(cs, plane, &atEnd); break;
    case LineMethod::kSolver:
        s = ABC_solve_using_cs2(plane, cs, line, tol, touches);
        *solved = true;
        break;
    case LineMethod::kNormal: s = ABC_evaluate_line_thru_pt_normal_to_ent(cs, plane); break;
    }
    // Ends by value; a limited end stays for its limit.
    const End start = EndOf(parms, 0), end = EndOf(parms, 1);
    Segment extended{};
    ABC_extend_line_by_dist(&s, start.value, end.value, start.byValue ? 0 : -1, end.byValue ? 0 : -1, &extended);
    // A line of a point at its end moves by its own vector once extended (the
    // modelling library's lines of a point and a direction have none: they lie
    // on the point and take their length from the extensions).
    if (atEnd)
        for (int k = 0; k < 3; ++k) {
            const double along = s.end[k] - s.start[k];
            extended.start[k] += along;
            extended.end[k] += along;
        }
    double* a = extended.start;
    double* b = extended.end;
    LimitResult limits[2];
    ABC_extend_line_by_limiting_entity(parms, plane, tol, s.direction, a, b, limits);
    const double t = EQ_ask_length_tolerance();
    if (!(Math::Distance2(a, b) > t * t)) LineZeroLength();
    if (!Math::AllFinite(a, 3) || !Math::AllFinite(b, 3)) LineNotSolved();
    LINE__set_end_points(line, Math::Point3{a[0], a[1], a[2]}, Math::Point3{b[0], b[1], b[2]});
    StoreLimits(parms, limits);
}

}  // namespace curves::abc
