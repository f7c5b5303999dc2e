// Arcs of constraint-defined curves (curves/abc_curve.h): about a centre point,
// through three points, and by the arc solver on the support plane for any other
// set of constraints; then extended by their values and up to their limits.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "abc_curve_internal.h"
#include "abc_damped_least_squares.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "curves/ABC.h"
#include "curves/arc_construction.h"
#include "curves/arc_services.h"
#include "docu/es.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidshape/abc_geometry.h"
#include "curve_internal.h"

using namespace Orvo;
using namespace curves::abc;

namespace {

// ---- The arc solver on the support plane ----------------------------------------
//
// Unknowns: the centre (x, y) in the support plane's frame and the radius r.
// Residuals, one per condition (each a distance, zero when it holds):
//   point, end type 3:   x - px, y - py              (the centre is the point)
//   point, other ends:   |C - P| - r                 (the arc passes through it)
//   radius (type 8):     r - value;  diameter (13):  2 r - value
//   tangent (type 5) to a line:    s (n . (C - A)) - r, s the side of the start
//   tangent (type 5) to an arc:    |C - C2| -+ r -+ r2, the contact (outside or
//                                  either inside) nearest the start
// Levenberg-Marquardt from the stored arc finds the solution nearest to it; the
// solve succeeds only when every residual is within the distance tolerance.

struct Condition {
    enum Kind { kCentre, kThrough, kRadius, kLine, kCircle } kind;
    double a[2] = {0, 0};  // point, line point or other centre
    double n[2] = {0, 0};  // line normal (unit)
    double value = 0;      // radius value (radius, not diameter), other radius
    double side = 1;       // line side, or the contact's signs
    double side2 = 1;
    int end = 0;
    int index = 0;  // the constraint's
};

// Residuals and Jacobian rows at u = (x, y, r).
void Evaluate(const std::vector<Condition>& cs, const Eigen::Vector3d& u, Eigen::VectorXd& f, Eigen::MatrixXd& J) {
    Eigen::Index i = 0;
    for (const Condition& c : cs) {
        const double dx = u[0] - c.a[0], dy = u[1] - c.a[1];
        switch (c.kind) {
        case Condition::kCentre:
            f[i] = dx;
            J.row(i++) << 1, 0, 0;
            f[i] = dy;
            J.row(i++) << 0, 1, 0;
            break;
        case Condition::kThrough:
        case Condition::kCircle: {
            const double d = std::max(std::hypot(dx, dy), 1e-300);
            if (c.kind == Condition::kThrough) {
                f[i] = d - u[2];
                J.row(i++) << dx / d, dy / d, -1;
            } else {
                f[i] = d - c.side * u[2] - c.side2 * c.value;
                J.row(i++) << dx / d, dy / d, -c.side;
            }
            break;
        }
        case Condition::kRadius:
            f[i] = u[2] - c.value;
            J.row(i++) << 0, 0, 1;
            break;
        case Condition::kLine:
            f[i] = c.side * (c.n[0] * dx + c.n[1] * dy) - u[2];
            J.row(i++) << c.side * c.n[0], c.side * c.n[1], -1;
            break;
        }
    }
}

bool LevenbergMarquardt(const std::vector<Condition>& cs, Eigen::Vector3d& u, double tol) {
    Eigen::Index m = 0;
    for (const Condition& c : cs) m += c.kind == Condition::kCentre ? 2 : 1;
    const double residual = DampedLeastSquares<3>(
        m, u, [&](const Eigen::Vector3d& x, Eigen::VectorXd& f, Eigen::MatrixXd& J) { Evaluate(cs, x, f, J); });
    return u.allFinite() && residual <= tol && u[2] > EQ_ask_length_tolerance();
}

void ABC_solve_using_cs2(const Plane& plane, const std::vector<Constraint>& cs, tag_t arc, double tol, double matrix[9],
                         double record[6], std::vector<Touch>* touches) {
    Plane2 frame;
    if (!FrameOf(plane, &frame)) ArcNotSolved();

    // Start: the stored arc, in the plane.
    double stored[6], storedMatrix[9], storedCentre[3];
    ES_ask_data_of_arc(arc, stored);
    ES_ask_matrix_values_of_entity(arc, storedMatrix);
    // A full turn has no ends to keep: it starts the solve shortened by twice the
    // angular tolerance at its end, so that ends no condition sets stay apart.
    constexpr double kFullTurnSlack = 1e-10;
    if (std::fabs(std::fabs(stored[1] - stored[0]) - Math::kTwoPi) <= kFullTurnSlack)
        stored[1] = stored[0] + Math::kTwoPi - 2.0 * TOLER_ask_angular_tol() * M_PI / 180.0;
    ABC_xform_point(storedMatrix, stored + 2, storedCentre);
    double c2[2];
    frame.To2(storedCentre, c2);
    Eigen::Vector3d u(c2[0], c2[1], stored[5]);

    std::vector<Condition> conditions;
    for (const Constraint& c : cs) {
        Condition k{};
        k.end = c.end;
        k.index = c.index;
        if (c.type == ABC_CON_POINT) {
            double p[3];
            if (!PointOf(c, plane, p)) ArcNotSolved();
            frame.To2(p, k.a);
            k.kind = c.end == ABC_END_CENTRE ? Condition::kCentre : Condition::kThrough;
        } else if (c.type == ABC_CON_LENGTH || c.type == ABC_CON_DIAMETER) {
            k.kind = Condition::kRadius;
            k.value = c.type == ABC_CON_DIAMETER ? c.value / 2 : c.value;
        } else if (c.type == 5 && TypeOf(c.geometry) == ES_LINE_TYPE) {
            double e[6], a[2], b[2];
            ES_ask_coordinates_of_line(c.geometry, e);
            frame.To2(e, a);
            frame.To2(e + 3, b);
            const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
            if (!(len > EQ_ask_length_tolerance())) ArcNotSolved();
            k.kind = Condition::kLine;
            std::copy(a, a + 2, k.a);
            k.n[0] = -(b[1] - a[1]) / len;
            k.n[1] = (b[0] - a[0]) / len;
            k.side = k.n[0] * (u[0] - a[0]) + k.n[1] * (u[1] - a[1]) >= 0 ? 1 : -1;
        } else if (c.type == 5 && TypeOf(c.geometry) == ES_ARC_TYPE) {
            double r[6], mm[9], centre[3];
            ES_ask_data_of_arc(c.geometry, r);
            ES_ask_matrix_values_of_entity(c.geometry, mm);
            ABC_xform_point(mm, r + 2, centre);
            k.kind = Condition::kCircle;
            frame.To2(centre, k.a);
            k.value = r[5];
            // The contact nearest the start: outside (d = r + r2), or inside either way.
            const double d = std::hypot(u[0] - k.a[0], u[1] - k.a[1]);
            const double contacts[3][2] = {{1, 1}, {-1, 1}, {1, -1}};
            double best = HUGE_VAL;
            for (const auto& sc : contacts) {
                const double res = std::abs(d - sc[0] * u[2] - sc[1] * k.value);
                if (res < best) {
                    best = res;
                    k.side = sc[0];
                    k.side2 = sc[1];
                }
            }
        } else {
            ArcNotSolved();
        }
        conditions.push_back(k);
    }
    if (!LevenbergMarquardt(conditions, u, tol)) ArcNotSolved();

    // The ends: the start and end points, else the touching points in order, else
    // the stored angles.
    auto angleAt = [&](const double p[2]) { return std::atan2(p[1] - u[1], p[0] - u[0]); };
    double ends[2] = {stored[0], stored[1]};
    bool set[2] = {false, false};
    std::vector<double> touching;
    for (const Condition& k : conditions) {
        if (k.kind == Condition::kThrough && (k.end == ABC_END_START || k.end == ABC_END_END)) {
            ends[k.end] = angleAt(k.a);
            set[k.end] = true;
        } else if (k.kind == Condition::kLine || k.kind == Condition::kCircle) {
            // On a line, at the foot of the centre; on an arc, on the line of the
            // centres: towards the other centre, unless this arc lies inside it.
            const double toOther = std::atan2(k.a[1] - u[1], k.a[0] - u[0]);
            const double t = k.kind == Condition::kLine ? std::atan2(-k.side * k.n[1], -k.side * k.n[0])
                             : k.side > 0               ? toOther
                                                        : toOther + M_PI;
            touching.push_back(t);
            Touch touch;
            touch.index = k.index;
            const double at[2] = {u[0] + u[2] * std::cos(t), u[1] + u[2] * std::sin(t)};
            frame.To3(at, touch.point);
            touches->push_back(touch);
        }
    }
    for (double t : touching)
        for (int e = 0; e < 2; ++e)
            if (!set[e]) {
                ends[e] = t;
                set[e] = true;
                break;
            }
    if (set[0] || set[1]) {
        while (ends[1] <= ends[0]) ends[1] += Math::kTwoPi;
        while (ends[1] - ends[0] > Math::kTwoPi) ends[1] -= Math::kTwoPi;
    }
    std::copy(frame.rows, frame.rows + 9, matrix);
    double centre[3];
    for (int k = 0; k < 3; ++k) centre[k] = frame.origin[k] + u[0] * frame.rows[k] + u[1] * frame.rows[3 + k];
    record[0] = ends[0];
    record[1] = ends[1];
    record[2] = Math::Dot(matrix, centre);
    record[3] = Math::Dot(matrix + 3, centre);
    record[4] = Math::Dot(matrix + 6, centre);
    record[5] = u[2];
}

}  // namespace

namespace curves::abc {

void SolveArc(CURVE_ABC_parms* parms, tag_t arc, tag_t* newArc, const Plane& plane, std::vector<Touch>* touches,
              bool* solved) {
    const std::vector<Constraint> cs = ConstraintsOf(parms);
    const bool centred = std::any_of(cs.begin(), cs.end(), [](const Constraint& c) { return c.end == ABC_END_CENTRE; });
    auto isValue = [](int type) { return type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; };
    double matrix[9], record[6];
    bool flipped = parms->GetIsArcFlipped();
    const bool complement = parms->GetComplement();
    const double tol = parms->GetDistanceTolerance() > 0 ? parms->GetDistanceTolerance() : TOLER_ask_distance_tol();
    const bool needsSolver = std::any_of(
        cs.begin(), cs.end(), [&](const Constraint& c) { return c.type == 5 || (!centred && isValue(c.type)); });
    if (needsSolver) {
        ABC_solve_using_cs2(plane, cs, arc, tol, matrix, record, touches);
        *solved = true;
    } else if (centred) {
        double centre[3], start[3];
        bool haveCentre = false, haveStart = false;
        double radius = -1;
        for (const Constraint& c : cs) {
            if (c.type == ABC_CON_POINT && c.end == ABC_END_CENTRE)
                haveCentre = PointOf(c, plane, centre);
            else if (c.type == ABC_CON_POINT)
                haveStart = PointOf(c, plane, start);
            else if (isValue(c.type))
                radius = c.type == ABC_CON_DIAMETER ? c.value / 2 : c.value;
            else
                ArcNotSolved();
        }
        if (!haveCentre) ArcNotSolved();
        const bool haveRadius = radius >= 0;
        if (!haveRadius && !haveStart) ArcNotSolved();
        // A circle of zero sweep about the centre in the support plane, starting
        // at the start point (angle 0 without one).
        if (!plane.known) ArcNotSolved();
        const int failed = haveStart && !haveRadius
                               ? ABC_calculate_arc_from_center_and_start(plane.matrix, centre, start, matrix, record)
                               : ABC_calculate_arc_from_center_and_radius(plane.matrix, centre, radius, matrix, record);
        if (failed) ArcNotSolved();
        if (haveStart && haveRadius) record[0] = record[1] = AngleOf(matrix, record, start);
    } else {
        double points[3][3];
        bool have[3] = {false, false, false};
        for (const Constraint& c : cs) {
            if (c.type != ABC_CON_POINT) ArcNotSolved();  // radius, tangency: the solver's
            const int k = c.end == ABC_END_START ? 0 : c.end == ABC_END_END ? 1 : 2;
            if (!PointOf(c, plane, points[k])) ArcNotSolved();
            have[k] = true;
        }
        if (!have[0] || !have[1] || !have[2]) ArcNotSolved();
        if (ARCUI_ask_arc_three_points(points[0], points[1], points[2], matrix, record) != 0) ArcNotSolved();
        if (complement) ABC_get_complement_arc_data(record, record);
        // The record may run from the end point to the start point.
        double atStart[3];
        ArcPoint(matrix, record, record[0], atStart);
        constexpr double kSamePoint = 1e-10;  // the arc's start lies on the start point
        flipped = Math::Distance2(atStart, points[0]) > kSamePoint * kSamePoint;
    }
    // The last solved angles are those of the complement when it is asked for: the
    // record's own where the method made the record the complement already (three
    // points), else the complement's of the solved record.
    double last[6];
    std::copy(record, record + 6, last);
    if (complement && (needsSolver || centred)) ABC_get_complement_arc_data(record, last);
    const double solvedStart = last[0], solvedEnd = last[1];
    LimitResult limits[2];
    if (parms->GetIsClosed()) {
        record[1] = record[0] + Math::kTwoPi;
    } else {
        const End start = EndOf(parms, 0), end = EndOf(parms, 1);
        ABC_extend_arc_by_angle(record, start.value, end.value, start.byValue ? 0 : -1, end.byValue ? 0 : -1, flipped);
        ABC_extend_arc_by_limiting_entity(parms, matrix, record, flipped, limits);
        // An arc about a centre has its sweep from its extensions alone: its
        // complement is taken of the extended arc.
        if (complement && centred && !needsSolver && record[1] > record[0]) ABC_get_complement_arc_data(record, record);
    }
    if (!Math::AllFinite(record, 6) || !(record[1] > record[0])) ArcNotSolved();
    *newArc = curves::NewArcFor(arc, matrix, record);
    StoreLimits(parms, limits);
    parms->SetLastSolvedStartAngle(solvedStart);
    parms->SetLastSolvedEndAngle(solvedEnd);
    if (parms->GetIsArcFlipped() != flipped) parms->SetIsArcFlipped(flipped);
}

}  // namespace curves::abc
