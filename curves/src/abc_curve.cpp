// Constraint-defined lines and arcs (curves/abc_curve.h): the definition's
// readers and writers, the creation from a recipe and the evaluation.
//
// Meaning of the constraints as this library solves them: a point constraint
// (type 1) fixes an end of the curve (end type 0 the start, 1 the end, 3 an arc's
// centre, another end type a point the arc passes through between its ends); a
// direction (types 2 to 4) makes a line run along it; a tangency (type 5) makes a
// curve touch a line or an arc (a line touching a line lies on it); a normal
// (type 6) makes a line meet a line at a right angle, pass through an arc's centre
// or run along a plane's normal; an angle (type 7) turns a line by its value
// (degrees) from a reference line about the support plane's normal; a length
// (type 8) is an arc's radius and a diameter (type 13) its diameter. A point,
// direction or reference line whose constraint asks for projection is taken along
// the support plane's normal onto the plane.
#include "curves/abc_curve.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_int_map.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_daxis.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "curves/ABC.h"
#include "curves/ARC.h"
#include "curves/arc_construction.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/solid.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "solidshape/abc_geometry.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "core/es_scalar.h"
#include "curve_internal.h"

using namespace Orvo;
using Orvo::Numera::kParallelSine2;
using Orvo::Numera::kZeroVectorTolerance;

namespace {

// Constraint types that make the record keep a plain copy of its geometry.
bool KeepsCopy(int type) { return type == 5 || type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; }
// Constraint types whose value becomes a scalar of the curve.
bool HasValueScalar(int type) { return type == ABC_CON_ANGLE || type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; }

int TypeOf(tag_t tag) { return RM_is_entity(tag) ? RM_ask_entity_type(tag) : 0; }

// Geometry other than points, directions, datum planes and faces is extracted
// into a copy of the constraint's own.
bool Extracts(tag_t geometry) {
    if (geometry == NULL_TAG) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(geometry, &type, &subtype);
    if (type == ES_POINT_TYPE || type == DIRR_ENTITY_TYPE || type == DPLANE_TYPE) return false;
    return !(type == PX_SOLID_TYPE && subtype == 2);
}

// A value's expression: the record's own, else a new system expression of its
// text, else of the value itself written so that it reads back exactly.
tag_t ExpressionOf(tag_t part, tag_t exp, const char* text, double value, int unitType) {
    if (exp != NULL_TAG) return exp;
    double parsed = 0;
    if (text != nullptr && text[0] != '\0' && EXP_ask_value_of_exp_str(text, &parsed))
        return EXP_create_sys_exp_with_units(part, text, unitType);
    char formatted[ABC_TEXT_SIZE];
    ABC_format_value(formatted, value);
    return EXP_create_sys_exp_with_units(part, formatted, unitType);
}

// A value scalar made for the curve: on the hidden layer, so that it goes with its
// record when nothing else uses it.
tag_t MadeScalar(tag_t part, SO_update_option_t option, tag_t exp, int dimensionality) {
    const tag_t scalar = SCALAR_create_exp(part, option, exp, dimensionality);
    RM_set_layer(scalar, RM_HIDDEN_LAYER);
    return scalar;
}

constexpr int kLengthUnit = 0;  // measure type of lengths
constexpr int kAngleUnit = 7;   // measure type of angles
constexpr int kLengthDimensionality = 1;
constexpr int kAngleDimensionality = 5;

// Keys of the scalars an earlier version of a curve hands to its re-creation:
// 0 and 1 the extensions' values, 2 to 6 the values of constraint types 7, 8, 9,
// 11 and 13; -1 for a type that has none.
constexpr int kStartExtensionKey = 0, kEndExtensionKey = 1;
int ScalarKeyOf(int type) {
    switch (type) {
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    case 11: return 5;
    case 13: return 6;
    default: return -1;
    }
}

// An earlier scalar taken on for a new value: its expression now reads the text
// when that is a formula, else the value (written to read back exactly); a smart
// scalar takes its new value at once.
void Reuse(tag_t scalar, const char* text, double value) {
    char formatted[ABC_TEXT_SIZE];
    ABC_format_value(formatted, value);
    double parsed = 0;
    const bool formula = text != nullptr && text[0] != '\0' && !EXP_ask_value_of_exp_str(text, &parsed);
    EXP_edit_exp_tag(SCALAR_ask_exp(scalar), formula ? text : formatted);
    if (SO_parms* parms = SO_ask_parms(scalar)) parms->update_so(SO_update_mode_normal);
}

EXTN_DATA* MakeExtension(tag_t part, SO_update_option_t option, const CURVE_ABC_extension_s& block, bool arc,
                         tag_t earlier) {
    const double noParms[2] = {0, 0};
    // The earlier scalar of this end goes unless an extension by value takes it on.
    const bool reusable = earlier != NULL_TAG && TAG_ask_pointer_of_tag(earlier) && SCALAR_ask_exp(earlier) != NULL_TAG;
    if (earlier != NULL_TAG && TAG_ask_pointer_of_tag(earlier) && (block.kind != ABC_EXTEND_BY_VALUE || !reusable))
        UPDATE_log_entity_to_delete(earlier);
    switch (block.kind) {
    case ABC_EXTEND_TO_LIMIT: {
        const tag_t scalar = SCALAR_create_double(part, option, block.value, 0);
        RM_set_layer(scalar, RM_HIDDEN_LAYER);
        return EXTN_DATAFactory::extn_data(part, block.value, block.limit, block.intersection, scalar);
    }
    case ABC_EXTEND_BY_VALUE: {
        if (reusable) {
            Reuse(earlier, block.exp_text, block.value);
            return EXTN_DATAFactory::extn_data(part, block.value, NULL_TAG, noParms, earlier);
        }
        const tag_t exp = ExpressionOf(part, block.exp, block.exp_text, block.value, arc ? kAngleUnit : kLengthUnit);
        const tag_t scalar = MadeScalar(part, option, exp, arc ? kAngleDimensionality : kLengthDimensionality);
        return EXTN_DATAFactory::extn_data(part, block.value, NULL_TAG, noParms, scalar);
    }
    default: return nullptr;
    }
}

// ---- Evaluation ---------------------------------------------------------------

struct Plane {
    bool known = false;
    double origin[3] = {0, 0, 0};
    double normal[3] = {0, 0, 1};
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows X, Y, Z (the normal)
};

Plane PlaneOf(tag_t plane) {
    Plane p;
    if (plane == NULL_TAG) return p;
    ABC_SUPPORT_PLANE_ask_point(plane, p.origin);
    ABC_SUPPORT_PLANE_ask_matrix(plane, p.matrix);
    std::copy(p.matrix + 6, p.matrix + 9, p.normal);
    p.known = true;
    return p;
}

struct Constraint {
    int index = 0;  // in the definition's array
    int type = 0;
    int end = 0;
    bool project = false;
    tag_t geometry = NULL_TAG;
    double value = 0;
};

std::vector<Constraint> ConstraintsOf(const CURVE_ABC_parms* parms) {
    std::vector<Constraint> out;
    for (int i = 0; i < parms->GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (c == nullptr) continue;
        Constraint k;
        k.index = i;
        k.type = c->GetConType();
        k.end = c->GetEndTypeElem(0);
        k.project = c->GetProject();
        k.geometry = c->GetReferringGeometry();
        c->ask_value(&k.value);
        out.push_back(k);
    }
    return out;
}

// A touching point a solve found for the tangency (type 5) at `index`.
struct Touch {
    int index = 0;
    double point[3] = {0, 0, 0};
};

// The touching points go into the first help vector of their constraints.
void ABC_update_help_data_in_parms(CURVE_ABC_parms* parms, const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        CONSTRAINT* c = parms->GetConstraintsElem(t.index);
        double help[6] = {0, 0, 0, 0, 0, 0};
        int type = 0;
        c->ask_help_data(help);
        c->ask_help_data_type(&type);
        std::copy(t.point, t.point + 3, help);
        c->set_help_data(type | 1, help);
    }
}

// The point of a point constraint, taken onto the support plane when asked; false
// when its geometry is no point.
bool PointOf(const Constraint& c, const Plane& plane, double p[3]) {
    if (TypeOf(c.geometry) != ES_POINT_TYPE) return false;
    ES_ask_coordinates_of_point(c.geometry, p);
    if (c.project && plane.known) CPROJ_point_vec_plane(p, plane.normal, plane.origin, plane.normal, p);
    return true;
}

// Extension of one end: its value, and whether it extends by that value.
struct End {
    double value = 0;
    bool byValue = false;
    bool limited = false;
};

End EndOf(const CURVE_ABC_parms* parms, int index) {
    End e;
    const EXTN_DATA* x = parms->GetExtnDataElem(index);
    if (x == nullptr) return e;
    x->ask_value(&e.value);
    e.limited = x->GetLimitingEntity() != NULL_TAG;
    e.byValue = !e.limited;
    return e;
}

[[noreturn]] void LineNotSolved() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_LINE_NOT_SOLVED, "Line could not be solved successfully");
}
[[noreturn]] void ArcNotSolved() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_ARC_NOT_SOLVED, "Arc could not be solved successfully");
}

// The arc of the record at the angle, absolute.
void ArcPoint(const double matrix[9], const double record[6], double angle, double out[3]) {
    const double local[3] = {record[2] + record[5] * std::cos(angle), record[3] + record[5] * std::sin(angle),
                             record[4]};
    ABC_xform_point(matrix, local, out);
}

// Angle of an absolute point about the record's centre in the matrix's plane.
double AngleOf(const double matrix[9], const double record[6], const double p[3]) {
    const double x = Math::Dot(matrix, p) - record[2], y = Math::Dot(matrix + 3, p) - record[3];
    return std::atan2(y, x);
}

// ---- Damped least squares --------------------------------------------------------

constexpr int kSolverIterations = 100;
constexpr double kInitialDamping = 1e-3;
constexpr double kSolverNoise = 1e-15;  // relative rounding noise of the residuals

// Levenberg-Marquardt on N unknowns from u: `evaluate(u, f, J)` fills the m
// residuals at u and their Jacobian. It iterates to the rounding noise of the
// model's size, not just to a tolerance: the caller judges the result by the
// largest residual, which it answers.
template <int N, class Evaluate>
double DampedLeastSquares(Eigen::Index m, Eigen::Matrix<double, N, 1>& u, Evaluate evaluate) {
    using Vector = Eigen::Matrix<double, N, 1>;
    using Square = Eigen::Matrix<double, N, N>;
    if (m == 0) return 0;
    Eigen::VectorXd f(m), fn(m);
    Eigen::MatrixXd J(m, N), Jn(m, N);
    evaluate(u, f, J);
    double lambda = kInitialDamping;
    const double converged = kSolverNoise * (1 + u.cwiseAbs().maxCoeff());
    for (int it = 0; it < kSolverIterations && f.template lpNorm<Eigen::Infinity>() > converged; ++it) {
        const Square A = J.transpose() * J;
        const Vector g = J.transpose() * f;
        Square D = A;
        D.diagonal() += lambda * (A.diagonal().array() + 1.0).matrix();
        const Vector next = u + D.ldlt().solve(-g);
        evaluate(next, fn, Jn);
        if (fn.squaredNorm() < f.squaredNorm()) {
            u = next;
            f = fn;
            J = Jn;
            lambda = std::max(lambda / 10, 1e-12);
        } else {
            lambda *= 10;
            if (lambda > 1e12) break;
        }
    }
    return f.template lpNorm<Eigen::Infinity>();
}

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

struct Plane2 {
    double origin[3];
    double rows[9];  // X, Y, Z
    void To2(const double p[3], double out[2]) const {
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        out[0] = Math::Dot(rows, d);
        out[1] = Math::Dot(rows + 3, d);
    }
    void To3(const double p[2], double out[3]) const {
        for (int k = 0; k < 3; ++k) out[k] = origin[k] + p[0] * rows[k] + p[1] * rows[3 + k];
    }
    // A vector's components along the frame's X and Y.
    void VectorTo2(const double v[3], double out[2]) const {
        out[0] = Math::Dot(rows, v);
        out[1] = Math::Dot(rows + 3, v);
    }
};

// The frame of the support plane: its origin, and rows X, Y, Z about its normal.
bool FrameOf(const Plane& plane, Plane2* frame) {
    if (!plane.known) return false;
    std::copy(plane.origin, plane.origin + 3, frame->origin);
    std::copy(plane.matrix, plane.matrix + 9, frame->rows);
    return true;
}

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

// The last point constraint's point.
void AnchorOf(const std::vector<Constraint>& cs, const Plane& plane, double p[3]) {
    const Constraint* point = nullptr;
    for (const Constraint& c : cs)
        if (c.type == ABC_CON_POINT) point = &c;
    if (point == nullptr || !PointOf(*point, plane, p)) LineNotSolved();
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
Segment LineAtAngle(const std::vector<Constraint>& cs, const Plane& plane) {
    const Constraint* angle = nullptr;
    for (const Constraint& c : cs)
        if (c.type == ABC_CON_ANGLE && angle == nullptr) angle = &c;
    double p[3], d[3], n[3];
    AnchorOf(cs, plane, p);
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
    if (ABC_eval_line_thro_pt_angle_to_vec(p, d, false, n, angle->value * Math::kRadiansPerDegree, &s) != 0)
        LineNotSolved();
    return s;
}

// Methods 3 to 5: through the last point along the last direction.
Segment LineAlongDirection(const std::vector<Constraint>& cs, const Plane& plane) {
    const Constraint* direction = nullptr;
    for (const Constraint& c : cs) {
        if (IsDirectionType(c.type))
            direction = &c;
        else if (c.type != ABC_CON_POINT)
            LineNotSolved();
    }
    double p[3], d[3];
    AnchorOf(cs, plane, p);
    DirectionOf(*direction, plane, d);
    Segment s{};
    if (ABC_line_along_vector(p, d, false, &s) != 0) LineNotSolved();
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

    Eigen::Index m = static_cast<Eigen::Index>(conditions.size());
    if (m == 0) LineNotSolved();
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

// ---- Extensions up to a limiting entity -----------------------------------------
//
// The crossings of the unbounded line p + t u (u unit) with a limiting entity, each
// as (t, the entity's own parameter): a line or datum axis (its parameter from 0 at
// its start to 1 at its end; taken into the support plane when there is one, and
// met within the distance tolerance), an arc's circle (the angle in its own frame),
// a plane or datum plane (parameter 0). Other entities give none.
struct Crossing {
    double t = 0;
    double parm = 0;
};

std::vector<Crossing> LineCrossings(const double p[3], const double u[3], tag_t limit, const Plane& plane, double tol) {
    std::vector<Crossing> out;
    const int type = TypeOf(limit);
    if (type == ES_LINE_TYPE || type == DAXIS_TYPE) {
        double a[3], b[3];
        if (type == ES_LINE_TYPE) {
            double e[6];
            ES_ask_coordinates_of_line(limit, e);
            std::copy(e, e + 3, a);
            std::copy(e + 3, e + 6, b);
        } else {
            DAXIS_ask_end_points(limit, a, b);
        }
        if (plane.known)
            for (double* q : {a, b}) {
                const double w[3] = {q[0] - plane.origin[0], q[1] - plane.origin[1], q[2] - plane.origin[2]};
                const double h = Math::Dot(w, plane.normal);
                for (int k = 0; k < 3; ++k) q[k] -= h * plane.normal[k];
            }
        // Closest points of p + t u and a + s v.
        const double v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double uv = Math::Dot(u, v), vv = Math::Dot(v, v), uw = Math::Dot(u, w), vw = Math::Dot(v, w);
        const double det = vv - uv * uv;  // |u| = 1
        if (!(vv > 0) || !(det > kParallelSine2 * vv)) return out;
        const double t = (uv * vw - vv * uw) / det, s = (vw - uv * uw) / det;
        double gap[3];
        for (int k = 0; k < 3; ++k) gap[k] = p[k] + t * u[k] - a[k] - s * v[k];
        if (Math::Norm(gap) <= tol) out.push_back({t, s});
    } else if (type == ES_ARC_TYPE) {
        double r[6], m[9], c[3];
        ES_ask_data_of_arc(limit, r);
        ES_ask_matrix_values_of_entity(limit, m);
        ABC_xform_point(m, r + 2, c);
        const double* z = m + 6;
        const double w[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        auto angleAt = [&](double t) {
            const double q[3] = {w[0] + t * u[0], w[1] + t * u[1], w[2] + t * u[2]};
            return std::atan2(Math::Dot(m + 3, q), Math::Dot(m, q));
        };
        const double uz = Math::Dot(u, z), wz = Math::Dot(w, z);
        if (std::abs(uz) <= kZeroVectorTolerance) {
            // In the circle's plane (or parallel to it): |w + t u| = r.
            if (std::abs(wz) > tol) return out;
            const double b = Math::Dot(u, w), cc = Math::Dot(w, w) - wz * wz - r[5] * r[5];
            const double disc = b * b - cc;
            if (disc < -2 * r[5] * tol) return out;
            const double root = std::sqrt(std::max(disc, 0.0));
            for (const double t : {-b - root, -b + root}) out.push_back({t, angleAt(t)});
        } else {
            const double t = -wz / uz;
            const double q[3] = {w[0] + t * u[0], w[1] + t * u[1], w[2] + t * u[2]};
            if (std::abs(Math::Norm(q) - r[5]) <= tol) out.push_back({t, angleAt(t)});
        }
    } else if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        double d[6];
        ES_ask_plane_data(limit, d);
        const double un = Math::Dot(u, d + 3);
        if (std::abs(un) <= kZeroVectorTolerance) return out;
        const double w[3] = {d[0] - p[0], d[1] - p[1], d[2] - p[2]};
        out.push_back({Math::Dot(w, d + 3) / un, 0});
    }
    return out;
}

// The crossing nearest the parameter `at`; false without any.
bool NearestCrossing(const std::vector<Crossing>& crossings, double at, Crossing* out) {
    bool found = false;
    for (const Crossing& c : crossings)
        if (!found || std::abs(c.t - at) < std::abs(out->t - at)) {
            *out = c;
            found = true;
        }
    return found;
}

[[noreturn]] void RaiseLimitFailure(int code, const char* curve) {
    switch (code) {
    case ABC_ERR_LIMIT_AT_START:
        ERROR_exception(__FILE__, __LINE__, code, "%s could not intersect with the selected entity at start extension",
                        curve);
    case ABC_ERR_LIMIT_AT_END:
        ERROR_exception(__FILE__, __LINE__, code, "%s could not intersect with the selected entity at end extension",
                        curve);
    case ABC_ERR_LIMIT_AT_BOTH:
        ERROR_exception(__FILE__, __LINE__, code,
                        "%s could not intersect with the selected entities at both extensions", curve);
    default:
        ERROR_exception(__FILE__, __LINE__, code,
                        "%s could not intersect with the selected entities as they overlap each other", curve);
    }
}

// What a limited end writes back once the curve is written: the intersection
// parameters and the extension it came to.
struct LimitResult {
    bool limited = false;
    double parms[2] = {0, 0};
    double value = 0;
};

// Writes the limited ends' intersection parameters and extension values.
void StoreLimits(CURVE_ABC_parms* parms, const LimitResult results[2]) {
    for (int i = 0; i < 2; ++i) {
        if (!results[i].limited) continue;
        EXTN_DATA* x = parms->GetExtnDataElem(i);
        x->set_intersection_parm(results[i].parms);
        const tag_t scalar = x->GetValue();
        if (scalar != NULL_TAG && !SO_is_so(scalar)) SCALAR_set_double(scalar, results[i].value);
    }
}

// Extends the line's limited ends to their limiting entities: each end goes to the
// crossing nearest it (shortening the line when the crossing lies inside).
void ABC_extend_line_by_limiting_entity(CURVE_ABC_parms* parms, const Plane& plane, double tol, const double u[3],
                                        double start[3], double end[3], LimitResult results[2]) {
    const End ends[2] = {EndOf(parms, 0), EndOf(parms, 1)};
    if (!ends[0].limited && !ends[1].limited) return;
    const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const double length = Math::Dot(d, u);
    double at[2] = {0, length};
    bool failed[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        if (!ends[i].limited) continue;
        Crossing c;
        const tag_t limit = parms->GetExtnDataElem(i)->GetLimitingEntity();
        if (!NearestCrossing(LineCrossings(start, u, limit, plane, tol), at[i], &c)) {
            failed[i] = true;
            continue;
        }
        results[i].limited = true;
        results[i].parms[0] = c.t;
        results[i].parms[1] = c.parm;
        results[i].value = i == 0 ? -c.t : c.t - length;
        at[i] = c.t;
    }
    if (failed[0] || failed[1])
        RaiseLimitFailure(failed[0] && failed[1] ? ABC_ERR_LIMIT_AT_BOTH
                          : failed[0]            ? ABC_ERR_LIMIT_AT_START
                                                 : ABC_ERR_LIMIT_AT_END,
                          "Line");
    if (!(at[1] - at[0] > EQ_ask_length_tolerance())) RaiseLimitFailure(ABC_ERR_LIMIT_OVERLAP, "Line");
    double s[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = start[k] + at[0] * u[k];
        end[k] = start[k] + at[1] * u[k];
    }
    std::copy(s, s + 3, start);
}

// Solves and writes the line on the support plane; the touching points of a
// solve go to `touches`, and `solved` says whether the constraint solver ran.
void SolveLine(CURVE_ABC_parms* parms, tag_t line, const Plane& plane, std::vector<Touch>* touches, bool* solved) {
    const std::vector<Constraint> cs = ConstraintsOf(parms);
    const double tol = parms->GetDistanceTolerance() > 0 ? parms->GetDistanceTolerance() : TOLER_ask_distance_tol();
    Segment s{};
    switch (LineMethodOf(cs)) {
    case LineMethod::kTwoPoints: s = LineThroughTwoPoints(cs, plane); break;
    case LineMethod::kAngle: s = LineAtAngle(cs, plane); break;
    case LineMethod::kDirection: s = LineAlongDirection(cs, plane); break;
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

// The angles (in the arc's frame: rows X, Y, Z of `matrix`, the circle about
// (cx, cy) of radius r in its plane) where the circle meets a limiting entity, each
// with the entity's own parameter (the arc's plane at height cz): a line or datum axis (its parameter from 0 at
// its start to 1 at its end), an arc's circle (its angle), a plane or datum plane
// (its line of intersection with the arc's plane, parameter 0); each taken into the
// arc's plane. Other entities, and entities parallel to the plane, give none.
std::vector<Crossing> ArcCrossings(const double matrix[9], double cx, double cy, double cz, double r, tag_t limit,
                                   double tol) {
    std::vector<Crossing> out;
    auto to2 = [&](const double p[3], double q[2]) {
        q[0] = Math::Dot(matrix, p) - cx;
        q[1] = Math::Dot(matrix + 3, p) - cy;
    };
    // The crossings of a + s v (relative to the centre) with the circle.
    auto withLine = [&](const double a[2], const double v[2], bool ownParameter) {
        const double vv = v[0] * v[0] + v[1] * v[1];
        if (!(vv > 0)) return;
        const double b = (a[0] * v[0] + a[1] * v[1]) / vv, c = (a[0] * a[0] + a[1] * a[1] - r * r) / vv;
        const double disc = b * b - c;
        if (disc < -2 * r * tol / vv) return;
        const double root = std::sqrt(std::max(disc, 0.0));
        for (const double sp : {-b - root, -b + root})
            out.push_back({std::atan2(a[1] + sp * v[1], a[0] + sp * v[0]), ownParameter ? sp : 0.0});
    };
    const int type = TypeOf(limit);
    if (type == ES_LINE_TYPE || type == DAXIS_TYPE) {
        double e[6];
        if (type == ES_LINE_TYPE)
            ES_ask_coordinates_of_line(limit, e);
        else
            DAXIS_ask_end_points(limit, e, e + 3);
        double a[2], b[2];
        to2(e, a);
        to2(e + 3, b);
        const double v[2] = {b[0] - a[0], b[1] - a[1]};
        withLine(a, v, true);
    } else if (type == ES_ARC_TYPE) {
        double o[6], m[9], centre[3], c2[2];
        ES_ask_data_of_arc(limit, o);
        ES_ask_matrix_values_of_entity(limit, m);
        ABC_xform_point(m, o + 2, centre);
        to2(centre, c2);
        const double d = std::hypot(c2[0], c2[1]), r2 = o[5];
        if (!(d > tol) || d > r + r2 + tol || d < std::abs(r - r2) - tol) return out;
        // Along the line of the centres at x, off it by +-h.
        const double x = (d * d + r * r - r2 * r2) / (2 * d), h = std::sqrt(std::max(r * r - x * x, 0.0));
        const double ux = c2[0] / d, uy = c2[1] / d;
        for (const double sh : {-h, h}) {
            const double p[2] = {x * ux - sh * uy, x * uy + sh * ux};
            // The other arc's own angle at the crossing.
            const double w[2] = {p[0] - c2[0], p[1] - c2[1]};
            double abs3[3];
            for (int k = 0; k < 3; ++k) abs3[k] = matrix[k] * w[0] + matrix[3 + k] * w[1];
            out.push_back({std::atan2(p[1], p[0]), std::atan2(Math::Dot(m + 3, abs3), Math::Dot(m, abs3))});
        }
    } else if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        double d[6], along[3];
        ES_ask_plane_data(limit, d);
        Math::Cross(matrix + 6, d + 3, along);
        double v[2] = {Math::Dot(matrix, along), Math::Dot(matrix + 3, along)};
        const double vv = std::hypot(v[0], v[1]);
        if (!(vv > kZeroVectorTolerance)) return out;
        // The plane's normal in the arc's plane: the line of intersection is
        // n2 . q = h, q relative to the centre.
        const double n2[2] = {Math::Dot(matrix, d + 3), Math::Dot(matrix + 3, d + 3)};
        const double nn = n2[0] * n2[0] + n2[1] * n2[1];
        double o2[2];
        to2(d, o2);
        // The plane's origin off the arc's plane counts along the normal's Z part.
        const double h = n2[0] * o2[0] + n2[1] * o2[1] + Math::Dot(matrix + 6, d + 3) * (Math::Dot(matrix + 6, d) - cz);
        const double a[2] = {h * n2[0] / nn, h * n2[1] / nn};
        v[0] /= vv;
        v[1] /= vv;
        withLine(a, v, false);
    }
    return out;
}

// Extends the arc's limited ends (by the user's order: with `flipped` the start is
// the record's end) to the crossing nearest each, turning either way by at most a
// half turn. The value is the extension in degrees, the parameters the arc's angle
// there and the entity's own.
void ABC_extend_arc_by_limiting_entity(CURVE_ABC_parms* parms, const double matrix[9], double record[6], bool flipped,
                                       LimitResult results[2]) {
    const End ends[2] = {EndOf(parms, 0), EndOf(parms, 1)};
    if (!ends[0].limited && !ends[1].limited) return;
    const double tol = parms->GetDistanceTolerance() > 0 ? parms->GetDistanceTolerance() : TOLER_ask_distance_tol();
    bool failed[2] = {false, false};
    double angles[2] = {record[0], record[1]};
    for (int i = 0; i < 2; ++i) {
        if (!ends[i].limited) continue;
        const int at = (i == 0) != flipped ? 0 : 1;  // the record's angle of this end
        const tag_t limit = parms->GetExtnDataElem(i)->GetLimitingEntity();
        bool found = false;
        double best = 0, parm = 0;
        for (const Crossing& c : ArcCrossings(matrix, record[2], record[3], record[4], record[5], limit, tol)) {
            const double turn = Math::WrapIntoPeriod(c.t - record[at], -M_PI, Math::kTwoPi);
            if (!found || std::abs(turn) < std::abs(best)) {
                best = turn;
                parm = c.parm;
                found = true;
            }
        }
        if (!found) {
            failed[i] = true;
            continue;
        }
        angles[at] = record[at] + best;
        results[i].limited = true;
        results[i].parms[0] = angles[at];
        results[i].parms[1] = parm;
        results[i].value = (at == 0 ? -best : best) * Math::kDegreesPerRadian;
    }
    if (failed[0] || failed[1])
        RaiseLimitFailure(failed[0] && failed[1] ? ABC_ERR_LIMIT_AT_BOTH
                          : failed[0]            ? ABC_ERR_LIMIT_AT_START
                                                 : ABC_ERR_LIMIT_AT_END,
                          "Arc");
    if (!(angles[1] - angles[0] > Numera::kAngleTolerance) || angles[1] - angles[0] > Math::kTwoPi)
        RaiseLimitFailure(ABC_ERR_LIMIT_OVERLAP, "Arc");
    record[0] = angles[0];
    record[1] = angles[1];
}

// Solves and writes the arc as SolveLine does the line.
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
    const double solvedStart = record[0], solvedEnd = record[1];
    LimitResult limits[2];
    if (parms->GetIsClosed()) {
        record[1] = record[0] + Math::kTwoPi;
    } else {
        const End start = EndOf(parms, 0), end = EndOf(parms, 1);
        ABC_extend_arc_by_angle(record, start.value, end.value, start.byValue ? 0 : -1, end.byValue ? 0 : -1, flipped);
        ABC_extend_arc_by_limiting_entity(parms, matrix, record, flipped, limits);
    }
    if (!Math::AllFinite(record, 6) || !(record[1] > record[0])) ArcNotSolved();
    *newArc = curves::NewArcFor(arc, matrix, record);
    StoreLimits(parms, limits);
    parms->SetLastSolvedStartAngle(solvedStart);
    parms->SetLastSolvedEndAngle(solvedEnd);
    if (parms->GetIsArcFlipped() != flipped) parms->SetIsArcFlipped(flipped);
}

// The records an inference reads: all but values (types 8 and 13) and tangencies
// (type 5) other than to a point between the ends (end type 2).
bool CountsForInference(const CURVE_ABC_constraint_s& r) {
    if (r.type == ABC_CON_LENGTH || r.type == ABC_CON_DIAMETER) return false;
    return r.type != ABC_CON_TANGENT || r.end_type == 2;
}

int InferenceCount(const ABC_constraint_list& list) {
    return static_cast<int>(std::count_if(list.items.begin(), list.items.end(),
                                          [](const CURVE_ABC_constraint_s* r) { return CountsForInference(*r); }));
}

}  // namespace

namespace Orvo {

void CURVE_ABC_parms::get_constraints(int* count, CONSTRAINT*** list) const {
    *count = GetConstraintsLength();
    if (list == nullptr) return;
    *list = static_cast<CONSTRAINT**>(SM_alloc(sizeof(CONSTRAINT*) * std::max(*count, 1)));
    int n = 0;
    for (int i = 0; i < GetConstraintsLength(); ++i)
        if (CONSTRAINT* c = GetConstraintsElem(i)) (*list)[n++] = c;
    *count = n;
}

void CURVE_ABC_parms::set_constraints(int count, CONSTRAINT** list) {
    const int first = GetConstraintsLength();
    SetConstraintsLength(first + count);
    for (int i = 0; i < count; ++i) SetConstraintsElem(first + i, list[i]);
}

void CURVE_ABC_parms::init_abc_parms(tag_t, int, CONSTRAINT**, PLANE_DATA*, EXTN_DATA*, bool, bool) {}

void CURVE_ABC_parms::get_plane_data(PLANE_DATA** data) const { *data = GetPlaneData(); }
void CURVE_ABC_parms::set_plane_data(PLANE_DATA*) {}

void CURVE_ABC_parms::get_extn_data(EXTN_DATA** out) const {
    out[0] = GetExtnDataElem(0);
    out[1] = GetExtnDataElem(1);
}

void CURVE_ABC_parms::set_extn_data(EXTN_DATA* const* in) {
    SetExtnDataElem(0, in[0]);
    SetExtnDataElem(1, in[1]);
}

bool CURVE_ABC_parms::is_arc_flipped() const { return GetIsArcFlipped(); }
void CURVE_ABC_parms::set_arc_flipped(bool flipped) { SetIsArcFlipped(flipped); }

bool CURVE_ABC_parms::HasFutureData() const {
    for (int i = 0; i < 2; ++i)
        if (const EXTN_DATA* x = GetExtnDataElem(i); x && x->GetLimitingGeometry() != NULL_TAG) return true;
    for (int i = 0; i < GetConstraintsLength(); ++i)
        if (const CONSTRAINT* c = GetConstraintsElem(i); c && c->GetGeometry() != NULL_TAG) return true;
    return false;
}

void CURVE_ABC_parms::implement_allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                             OM::MethodicObject* referent, bool* allow) {
    if (referrer == nullptr) return;
    const int classId = referrer->GetClassId();
    if (classId == CONSTRAINTClassId || classId == EXTN_DATAClassId) {
        referrer->allow_delete(referrer, attribute, referent, allow);
    } else if (classId == PLANE_DATAClassId && referent != nullptr) {
        // The support plane cannot go while the curve is defined on it.
        const int type = TypeOf(OM_ask_object_tag(referent));
        if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) *allow = false;
    }
}

void CURVE_ABC_parms::implement_traverse_on_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                   OM::MethodicObject* referent, bool* traverse) {
    if (referrer != nullptr && referrer->GetClassId() == CONSTRAINTClassId)
        referrer->traverse_on_delete(referrer, attribute, referent, traverse);
}

void CURVE_ABC_parms::implement_fixup_xfered_object(OM::MethodicObject*, OM_xfer_data_s*) {
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = GetConstraintsElem(i);
        const tag_t geometry = c ? c->GetReferringGeometry() : NULL_TAG;
        if (RM_is_entity(geometry) && RM_ask_got_dumb_state(geometry)) RM_set_got_dumb_state(geometry, false);
    }
}

SO_evaluate_status_t CURVE_ABC_parms::evaluate_curve_parms(SO_update_mode_t mode, tag_t curve, tag_t* new_curve) {
    if (HasFutureData())
        ERROR_exception(__FILE__, __LINE__, ABC_ERR_FUTURE_VERSION, "%s is from a future version", "CURVE_ABC_parms");
    *new_curve = curve;
    const int type = TypeOf(curve);
    if (type != ES_LINE_TYPE && type != ES_ARC_TYPE) return SO_evaluate_ok;
    const bool line = type == ES_LINE_TYPE;

    // A support plane that could not be brought up to date leaves the curve as it
    // was: checked before anything is written.
    PLANE_DATA* data = GetPlaneData();
    const tag_t stored = data ? data->GetPlane() : NULL_TAG;
    if (stored != NULL_TAG && RM_ask_out_of_date_state(stored))
        ERROR_exception(__FILE__, __LINE__, ABC_ERR_PLANE_FAILED,
                        line ? "Line could not be solved successfully" : "Arc could not be solved successfully");
    tag_t plane = stored;
    const bool inferred = data != nullptr && (mode != SO_update_mode_initial || stored == NULL_TAG) &&
                          infer_support_plane(&plane);
    const Plane support = PlaneOf(plane);

    std::vector<Touch> touches;
    bool solved = false;
    if (line)
        SolveLine(this, curve, support, &touches, &solved);
    else
        SolveArc(this, curve, new_curve, support, &touches, &solved);

    // What the solve found goes back into the definition: the touching points, and
    // the support plane it was solved on.
    if (solved && data != nullptr && support.known) {
        ABC_update_help_data_in_parms(this, touches);
        double record[12];
        std::copy(support.matrix, support.matrix + 9, record);
        std::copy(support.origin, support.origin + 3, record + 9);
        data->set_old_plane_matrix(record);
    }
    // An inferred plane replaces the stored one, which goes when it was made for
    // the curve and nothing else uses it: repeated inferences leave no planes behind.
    if (inferred && plane != stored) {
        data->set_plane(plane);
        if (stored != NULL_TAG) curves::DeleteWhenMadeAndUnused(stored);
    }
    return SO_evaluate_ok;
}

bool CURVE_ABC_parms::infer_support_plane(tag_t* plane) {
    ABC_constraint_list list;
    OM_tag_map copies;
    ABC_get_constraints_from_parms(this, &copies, &list);
    const bool differ = ABC_match_copied_geometry_types(&list, &copies);
    const int counted = InferenceCount(list);
    tag_t found = NULL_TAG;
    // A given plane stays, unless the plain copies changed type under a datum plane.
    if (*plane == NULL_TAG || (differ && TypeOf(*plane) == DPLANE_TYPE))
        for (int i = 1; i <= counted && found == NULL_TAG; ++i) found = ABC_infer_plane(&list, i);
    for (CURVE_ABC_constraint_s* r : list.items) SM_free(r);
    if (found == NULL_TAG) return false;
    *plane = found;
    return true;
}

bool CURVE_ABC_parms::ask_state_of_defining_entities() const {
    SO* owner = AskOwner();
    const bool qv75 = owner != nullptr && SO_is_qv75_version_set(OM_ask_object_tag(owner));
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = GetConstraintsElem(i);
        const tag_t geometry = c ? c->GetReferringGeometry() : NULL_TAG;
        if (!RM_is_entity(geometry) || !(RM_ask_out_of_date_state(geometry) || RM_ask_got_dumb_state(geometry)))
            continue;
        if (!qv75) return true;
        // With the qv75 version only geometry of no feature, or of a feature
        // without parameters, counts.
        const tag_t feature = MODL_ask_feature_of_rm_entity(geometry);
        if (feature == NULL_TAG || FREC_ask_parms_of_frec(feature) == NULL_TAG) return true;
    }
    return false;
}

}  // namespace Orvo

tag_t CURVE_ABC_create(CURVE_ABC_create_data_s* recipe, tag_t part, SO_update_option_t option, OM_tag_map* map,
                       OM_int_object_map* objects) {
    const bool arc = recipe->kind == ABC_KIND_ARC;
    const tag_t curve = arc ? ARC__create(part, -1) : LINE__create(part, CURVE_ABC_parmsClassId, recipe->data);
    if (arc) {
        // The recipe's arc, when it gives one, is where the solver starts; then the
        // definition is attached.
        const double record[6] = {recipe->data[3], recipe->data[4], recipe->data[0],
                                  recipe->data[1], recipe->data[2], recipe->data[5]};
        MTX3_s rows;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) rows.m[r * 3 + c] = recipe->matrix[c * 3 + r];
        if (record[5] > EQ_ask_length_tolerance() && Math::AllFinite(record, 6) && MTX3_is_ortho_normal(&rows)) {
            tag_t matrix = NULL_TAG;
            ES_create_matrix_in_part(part, rows.m, ES_MATRIX_NEW, &matrix);
            ARC_set_data_and_csys_matrix(curve, record, matrix);
        }
        curves::ArcOf(curve)->SetParms(static_cast<SO_parms*>(OM_create_object(CURVE_ABC_parmsClassId)));
    }
    auto* parms = static_cast<CURVE_ABC_parms*>(SO_ask_parms(curve));
    if (arc) parms->SetIsClosed(recipe->closed != 0);

    const std::vector<CURVE_ABC_constraint_s*> none;
    const auto& records = recipe->constraints ? recipe->constraints->items : none;
    const bool copy = std::any_of(records.begin(), records.end(),
                                  [](const CURVE_ABC_constraint_s* r) { return KeepsCopy(r->type); });
    parms->SetConstraintsLength(static_cast<int>(records.size()));
    OM_tag_map callMap;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CURVE_ABC_constraint_s& r = *records[i];
        tag_t geometry = r.geometry;
        bool extract = Extracts(geometry);
        int ends[2] = {r.end_type, 0};
        if (recipe->end_type_mode == ABC_END_TYPES_CENTRE) {
            // End types relative to a centre: 0 names the centre, 1 the start;
            // other end types pass on unchanged.
            if (r.end_type == 0) ends[0] = ABC_END_CENTRE;
            if (r.end_type == 1) ends[0] = ABC_END_START;
        }
        const bool project = recipe->plane_locked || r.project;
        if (map != nullptr) {
            if (const tag_t mapped = map->Lookup(geometry); mapped != NULL_TAG) {
                geometry = mapped;
                extract = false;
            }
        }
        tag_t scalar = NULL_TAG;
        const int key = ScalarKeyOf(r.type);
        const tag_t earlier = objects != nullptr && key >= 0 ? objects->Lookup(key) : NULL_TAG;
        if (earlier != NULL_TAG && TAG_ask_pointer_of_tag(earlier) && SCALAR_ask_exp(earlier) != NULL_TAG) {
            Reuse(earlier, r.exp_text, r.value);
            scalar = earlier;
            objects->Remove(key);
        } else if (HasValueScalar(r.type)) {
            const bool angle = r.type == ABC_CON_ANGLE;
            const tag_t exp = ExpressionOf(part, r.exp, r.exp_text, r.value, angle ? kAngleUnit : kLengthUnit);
            scalar = MadeScalar(part, option, exp, angle ? kAngleDimensionality : kLengthDimensionality);
        }
        CONSTRAINT* c = CONSTRAINTFactory::constraint(part, r.type, r.value, geometry, extract, copy,
                                                      static_cast<unsigned char>(r.help_type), r.help, ends, project,
                                                      &callMap, scalar, option);
        if (extract && map != nullptr) map->Insert(r.geometry, c->GetReferringGeometry());
        parms->SetConstraintsElem(static_cast<int>(i), c);
    }

    // Earlier scalars of angles, lengths and diameters that no constraint took on go.
    if (objects != nullptr)
        for (const int key : {ScalarKeyOf(7), ScalarKeyOf(8), ScalarKeyOf(13)}) {
            const tag_t unused = objects->Lookup(key);
            if (unused != NULL_TAG && TAG_ask_pointer_of_tag(unused)) UPDATE_log_entity_to_delete(unused);
        }

    // The support plane, with the plane of this first solve when the constraints
    // keep copies of their geometry.
    double old[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (copy && recipe->plane != NULL_TAG) {
        ABC_SUPPORT_PLANE_ask_matrix(recipe->plane, old);
        ABC_SUPPORT_PLANE_ask_point(recipe->plane, old + 9);
    }
    parms->SetPlaneData(PLANE_DATAFactory::plane_data(part, recipe->plane, recipe->plane_locked, copy, old));
    // Only a plane made for the curve (on the hidden layer) is hidden; the user's
    // own datum plane stays as the user left it.
    if (recipe->plane != NULL_TAG && RM_is_entity(recipe->plane) && RM_ask_layer(recipe->plane) == RM_HIDDEN_LAYER)
        SO_set_visibility_option(recipe->plane, 0);

    auto earlier = [objects](int key) { return objects != nullptr ? objects->Lookup(key) : NULL_TAG; };
    parms->SetExtnDataElem(0, MakeExtension(part, option, recipe->start, arc, earlier(kStartExtensionKey)));
    parms->SetExtnDataElem(1, MakeExtension(part, option, recipe->end, arc, earlier(kEndExtensionKey)));
    parms->SetComplement(recipe->complement);
    parms->SetIsArcFlipped(recipe->flipped);
    parms->SetDistanceTolerance(recipe->distance_tol);
    SO_update_called_from_create(curve, option);
    return curve;
}

namespace {

// The text of a value: its expression's formula, else the value itself written
// so that it reads back exactly.
void TextOf(char (&field)[ABC_TEXT_SIZE], tag_t exp, double value) {
    if (exp != NULL_TAG)
        ABC_set_text(field, EXP_ask_formula_of_exp_tag(exp));
    else
        ABC_format_value(field, value);
}

void FillExtension(CURVE_ABC_extension_s& block, const EXTN_DATA* x) {
    x->ask_value(&block.value);
    x->get_limiting_entity(&block.limit);
    x->get_intersection_parm(block.intersection);
    if (block.limit != NULL_TAG) {
        block.kind = ABC_EXTEND_TO_LIMIT;
        return;
    }
    block.kind = ABC_EXTEND_BY_VALUE;
    x->ask_expression(&block.exp);
    TextOf(block.exp_text, block.exp, block.value);
}

}  // namespace

// The arc's record and matrix in the recipe: (centre x, y, z, start, end, radius)
// and the transposed matrix.
void StoreArcInRecipe(tag_t arc, CURVE_ABC_create_data_s* recipe) {
    double r[6], m[9];
    ES_ask_data_of_arc(arc, r);
    const double data[6] = {r[2], r[3], r[4], r[0], r[1], r[5]};
    std::copy(data, data + 6, recipe->data);
    ES_ask_matrix_values_of_entity(arc, m);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) recipe->matrix[col * 3 + row] = m[row * 3 + col];
}

// The support plane of a recipe of a sketch's curve: the sketch's plane, made
// for the recipe (hidden); 0 for a curve of no sketch. A curve that leaves the
// plane is brought into it first: a line's ends, an arc parallel to the plane
// moved along the normal. A tilted arc keeps its place (its shadow on the plane is
// an ellipse, which an arc cannot hold).
tag_t SketchSupportPlane(tag_t curve) {
    const tag_t sketch = SKET_ask_parent_sketch(curve);
    if (sketch == NULL_TAG) return NULL_TAG;
    double record[12];
    estc12(sketch, record);
    const double* normal = record + 6;
    const double* origin = record + 9;
    const double tol = EQ_ask_length_tolerance();
    auto height = [&](const double p[3]) {
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        return Math::Dot(d, normal);
    };
    if (TypeOf(curve) == ES_LINE_TYPE) {
        double e[6];
        ES_ask_coordinates_of_line(curve, e);
        if (std::fabs(height(e)) > tol || std::fabs(height(e + 3)) > tol) {
            double a[3], b[3];
            CPROJ_point_vec_plane(e, normal, origin, normal, a);
            CPROJ_point_vec_plane(e + 3, normal, origin, normal, b);
            LINE__set_end_points(curve, Math::Point3{a[0], a[1], a[2]}, Math::Point3{b[0], b[1], b[2]});
        }
    } else {
        double r[6], m[9], centre[3];
        ES_ask_data_of_arc(curve, r);
        ES_ask_matrix_values_of_entity(curve, m);
        ABC_xform_point(m, r + 2, centre);
        const double h = height(centre);
        const bool parallel = std::fabs(std::fabs(Math::Dot(m + 6, normal)) - 1.0) <= Numera::kAngleTolerance;
        if (std::fabs(h) > tol && parallel) {
            r[4] -= h * Math::Dot(m + 6, normal);
            ARC_set_data(curve, r);
        }
    }
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, record, &plane);
    RM_set_layer(plane, RM_HIDDEN_LAYER);
    return plane;
}

// A new point of the recipe's points part (the work part without one).
tag_t RecipePoint(const CURVE_ABC_create_data_s* recipe, const double at[3]) {
    tag_t point = NULL_TAG;
    ES_create_point_in_part(recipe->point_part != NULL_TAG ? recipe->point_part : CONTEXT_ask_work_part(), at, &point);
    return point;
}

void ABC_get_recipe_from_parms(const CURVE_ABC_parms* parms, tag_t curve, CURVE_ABC_create_data_s* recipe,
                               OM_int_object_map* objects) {
    const bool arc = TypeOf(curve) == ES_ARC_TYPE;
    // The scalars a re-creation takes on, each key once (the first found).
    auto offer = [objects](int key, tag_t scalar) {
        if (objects != nullptr && key >= 0 && scalar != NULL_TAG && !objects->Contains(key))
            objects->Insert(key, scalar);
    };
    for (int i = 0; i < parms->GetConstraintsLength(); ++i)
        if (const CONSTRAINT* c = parms->GetConstraintsElem(i)) offer(ScalarKeyOf(c->GetConType()), c->GetValue());
    for (int i = 0; i < 2; ++i)
        if (const EXTN_DATA* x = parms->GetExtnDataElem(i)) offer(i, x->GetValue());
    ABC_constraint_list made;
    ABC_get_constraints_from_parms(parms, nullptr, &made);
    const std::vector<CURVE_ABC_constraint_s*>& records = made.items;
    if (recipe->constraints == nullptr) recipe->constraints = new ABC_constraint_list;
    recipe->constraints->items.insert(recipe->constraints->items.end(), records.begin(), records.end());

    if (!arc) {
        recipe->end_type_mode = ABC_END_TYPES_LINE;
    } else if (std::any_of(records.begin(), records.end(),
                           [](const CURVE_ABC_constraint_s* r) { return r->end_type == ABC_END_CENTRE; })) {
        // Back to end types relative to the centre: the centre 0, the start 1.
        for (CURVE_ABC_constraint_s* r : records) {
            if (r->end_type == ABC_END_CENTRE)
                r->end_type = 0;
            else if (r->end_type == ABC_END_START)
                r->end_type = 1;
        }
        recipe->end_type_mode = ABC_END_TYPES_CENTRE;
    } else {
        recipe->end_type_mode = ABC_END_TYPES_PLAIN;
    }

    double line[6] = {0, 0, 0, 0, 0, 0};
    if (!arc) ES_ask_coordinates_of_line(curve, line);
    CURVE_ABC_extension_s* blocks[2] = {&recipe->start, &recipe->end};
    for (int i = 0; i < 2; ++i) {
        CURVE_ABC_extension_s& block = *blocks[i];
        if (const EXTN_DATA* x = parms->GetExtnDataElem(i)) {
            FillExtension(block, x);
        } else if (i == 0) {
            block.kind = ABC_EXTEND_NONE;
            block.value = 0;
            ABC_set_text(block.exp_text, "0");
        } else if (!arc) {
            // The end of a line without extension: the rest of its length.
            block.kind = ABC_EXTEND_NONE;
            block.value = Math::Distance(line, line + 3) - recipe->start.value;
            ABC_format_value(block.exp_text, block.value);
        }
    }

    const PLANE_DATA* plane = parms->GetPlaneData();
    recipe->plane = plane ? plane->GetPlane() : NULL_TAG;
    recipe->plane_locked = plane && plane->GetIsLocked();
    recipe->complement = parms->GetComplement();
    if (arc) {
        StoreArcInRecipe(curve, recipe);
        recipe->last_angles[0] = parms->GetLastSolvedStartAngle();
        recipe->last_angles[1] = parms->GetLastSolvedEndAngle();
        recipe->kind = ABC_KIND_ARC;
        recipe->flipped = parms->GetIsArcFlipped();
        recipe->closed = parms->GetIsClosed() ? 1u : 0u;
    } else {
        std::copy(line, line + 6, recipe->data);
        recipe->kind = ABC_KIND_LINE;
    }
    recipe->zero2404 = 0;
    constexpr double kNoTolerance = 1e-10;  // a stored tolerance this small was never set
    const double tol = parms->GetDistanceTolerance();
    recipe->distance_tol = std::abs(tol) > kNoTolerance ? tol : TOLER_ask_distance_tol();
}

void ABC_get_constraints_from_parms(const CURVE_ABC_parms* parms, OM_tag_map* copies, ABC_constraint_list* list) {
    for (int i = 0; i < parms->GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (c == nullptr) continue;
        CURVE_ABC_constraint_s* r = ABC_init_constraint();
        r->type = c->GetConType();
        r->geometry = c->GetReferringGeometry();
        c->ask_value(&r->value);
        r->project = c->GetProject();
        r->help_type = static_cast<unsigned char>(c->GetHelpDataType());
        c->ask_help_data(r->help);
        r->end_type = c->GetEndTypeElem(0);
        c->ask_expression(&r->exp);
        TextOf(r->exp_text, r->exp, r->value);
        if (r->type == ABC_CON_POINT && TypeOf(r->geometry) == ES_POINT_TYPE)
            ES_ask_coordinates_of_point(r->geometry, r->point);
        if (copies != nullptr && r->geometry != NULL_TAG && c->GetDumbCopy() != NULL_TAG)
            copies->Insert(r->geometry, c->GetDumbCopy());
        list->items.push_back(r);
    }
}

bool ABC_match_copied_geometry_types(const ABC_constraint_list* list, const OM_tag_map* copies) {
    for (const CURVE_ABC_constraint_s* r : list->items) {
        if (r->geometry == NULL_TAG) continue;
        const tag_t copy = copies->Lookup(r->geometry);
        if (RM_is_entity(copy) && RM_is_entity(r->geometry) &&
            RM_ask_entity_type(copy) != RM_ask_entity_type(r->geometry))
            return true;
    }
    return false;
}

tag_t ABC_infer_plane(const ABC_constraint_list* list, int count) {
    // Points and directions of the first `count` records that count; an arc gives
    // its own plane at once.
    std::vector<std::array<double, 3>> points, vectors;
    int taken = 0;
    for (const CURVE_ABC_constraint_s* r : list->items) {
        if (taken == count) break;
        if (!CountsForInference(*r)) continue;
        ++taken;
        const tag_t g = r->geometry;
        const int type = TypeOf(g);
        if (type == ES_POINT_TYPE) {
            std::array<double, 3> p;
            ES_ask_coordinates_of_point(g, p.data());
            points.push_back(p);
        } else if (type == ES_LINE_TYPE) {
            double e[6];
            ES_ask_coordinates_of_line(g, e);
            points.push_back({e[0], e[1], e[2]});
            points.push_back({e[3], e[4], e[5]});
        } else if (type == ES_ARC_TYPE) {
            double a[6], m[9], centre[3];
            ES_ask_data_of_arc(g, a);
            ES_ask_matrix_values_of_entity(g, m);
            ABC_xform_point(m, a + 2, centre);
            tag_t plane = NULL_TAG;
            ES_create_plane(centre, m, &plane);
            RM_set_layer(plane, RM_HIDDEN_LAYER);
            return plane;
        } else if (ES_is_direction(g)) {
            const Math::Vector3 v = ES_ask_direction_vector(g);
            vectors.push_back({v.x, v.y, v.z});
        }
    }
    if (points.empty()) return NULL_TAG;
    for (const auto& p : points)
        if (Math::Distance(p.data(), points[0].data()) > EQ_ask_length_tolerance())
            vectors.push_back({p[0] - points[0][0], p[1] - points[0][1], p[2] - points[0][2]});
    // The first two directions that are not parallel span the plane.
    const double sineTol = std::sin(TOLER_ask_angular_tol() * Math::kRadiansPerDegree);
    double x[3], z[3];
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        if (!Math::Unit(vectors[i].data(), kZeroVectorTolerance, x)) continue;
        for (std::size_t j = i + 1; j < vectors.size(); ++j) {
            double w[3], n[3];
            if (!Math::Unit(vectors[j].data(), kZeroVectorTolerance, w)) continue;
            Math::Cross(x, w, n);
            if (!(Math::Norm(n) > sineTol) || !Math::Unit(n, kZeroVectorTolerance, z)) continue;
            double m[9];
            std::copy(x, x + 3, m);
            Math::Cross(z, x, m + 3);
            std::copy(z, z + 3, m + 6);
            tag_t plane = NULL_TAG;
            ES_create_plane(points[0].data(), m, &plane);
            RM_set_layer(plane, RM_HIDDEN_LAYER);
            return plane;
        }
    }
    return NULL_TAG;
}

void CURVE_ABC_add_constraints(ABC_constraint_list* list, int type, tag_t geometry, double value, int end_type,
                               int aux) {
    CURVE_ABC_constraint_s* c = ABC_init_constraint();
    c->type = type;
    c->value = value;
    c->end_type = end_type;
    c->geometry = geometry;
    c->aux = aux;
    ABC_format_value(c->exp_text, value);
    if (type == ABC_CON_POINT) ES_ask_coordinates_of_point(geometry, c->point);
    c->added = true;
    c->help_type = 0;
    c->project = false;
    list->items.push_back(c);
}

void ABC_create_recipe_from_curve(CURVE_ABC_create_data_s* recipe) {
    if (recipe == nullptr || recipe->plain_curve == NULL_TAG) return;
    const tag_t curve = recipe->plain_curve;
    const int type = TypeOf(curve);
    if (type != ES_LINE_TYPE && type != ES_ARC_TYPE) return;
    if (recipe->constraints == nullptr) recipe->constraints = new ABC_constraint_list;
    ABC_constraint_list* list = recipe->constraints;
    for (CURVE_ABC_extension_s* block : {&recipe->start, &recipe->end}) {
        block->kind = ABC_EXTEND_NONE;
        block->value = 0;
    }
    recipe->end.from_plain = 1;
    recipe->zero2404 = 0;
    // A curve of a sketch is two-dimensional: the sketch's plane supports it.
    const tag_t sketchPlane = SketchSupportPlane(curve);

    if (type == ES_LINE_TYPE) {
        double e[6];
        ES_ask_coordinates_of_line(curve, e);
        recipe->closed = 0;
        recipe->kind = ABC_KIND_LINE;
        recipe->end_type_mode = ABC_END_TYPES_LINE;
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, e), 0, ABC_END_START, 0);
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, e + 3), 0, ABC_END_END, 0);
        std::copy(e, e + 6, recipe->data);
        // Two points span no plane: a plane only when the records give one.
        tag_t plane = sketchPlane;
        for (int i = 1; i <= InferenceCount(*list) && plane == NULL_TAG; ++i) plane = ABC_infer_plane(list, i);
        CURVE_ABC_set_plane_data_in_recipe_data(recipe, plane);
        return;
    }

    double r[6], m[9];
    ES_ask_data_of_arc(curve, r);
    ES_ask_matrix_values_of_entity(curve, m);
    auto at = [&](double angle, double out[3]) { ArcPoint(m, r, angle, out); };
    recipe->closed = std::abs(r[1] - r[0] - Math::kTwoPi) <= Numera::kAngleTolerance ? 1u : 0u;
    recipe->kind = ABC_KIND_ARC;
    StoreArcInRecipe(curve, recipe);
    double centre[3];
    ABC_xform_point(m, r + 2, centre);
    if (recipe->closed != 0) {
        // A full circle: about its centre, of its diameter, through its start.
        recipe->end.kind = ABC_EXTEND_BY_VALUE;
        recipe->end.value = 360;
        ABC_set_text(recipe->end.exp_text, "360");
        if (recipe->end.exp == NULL_TAG)
            recipe->end.exp = EXP_create_sys_exp_with_units(
                recipe->exp_part != NULL_TAG ? recipe->exp_part : CONTEXT_ask_work_part(), "360", kAngleUnit);
        recipe->end_type_mode = ABC_END_TYPES_CENTRE;
        double start[3];
        at(r[0], start);
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, centre), 0, 0, 0);
        CURVE_ABC_add_constraints(list, ABC_CON_DIAMETER, NULL_TAG, 2 * r[5], 1, 1);
        CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, start), 0, 1, 0);
    } else {
        recipe->end_type_mode = ABC_END_TYPES_PLAIN;
        double p[3];
        const double angles[3] = {r[0], r[1], (r[0] + r[1]) / 2};
        for (int end = 0; end < 3; ++end) {
            at(angles[end], p);
            CURVE_ABC_add_constraints(list, ABC_CON_POINT, RecipePoint(recipe, p), 0, end, 0);
        }
    }
    // A support plane through the arc, made for it, unless its sketch gives one.
    tag_t plane = sketchPlane;
    if (plane == NULL_TAG) {
        ES_create_plane(centre, m, &plane);
        RM_set_layer(plane, RM_HIDDEN_LAYER);
    }
    CURVE_ABC_set_plane_data_in_recipe_data(recipe, plane);
}

void CURVE_ABC_set_plane_data_in_recipe_data(CURVE_ABC_create_data_s* recipe, tag_t plane) {
    if (plane == NULL_TAG) return;
    recipe->plane = recipe->plane_copy = plane;
    recipe->plane_zero = 0;
    recipe->plane_locked = true;
    recipe->plane_set = true;
    ABC_SUPPORT_PLANE_ask_point(plane, recipe->plane_origin);
    ABC_SUPPORT_PLANE_ask_matrix(plane, recipe->plane_matrix);
}

void ABC_SUPPORT_PLANE_ask_point(tag_t plane, double point[3]) {
    double d[6];
    ES_ask_plane_data(plane, d);
    std::copy(d, d + 3, point);
}

void ABC_SUPPORT_PLANE_ask_direction(tag_t plane, double normal[3]) {
    double d[6];
    ES_ask_plane_data(plane, d);
    std::copy(d + 3, d + 6, normal);
}

void ABC_SUPPORT_PLANE_ask_matrix(tag_t plane, double matrix[9]) {
    double normal[3];
    ABC_SUPPORT_PLANE_ask_direction(plane, normal);
    MTX3_s own;
    ES_ask_matrix_values_of_entity(plane, own.m);
    // The plane's own matrix when its Z row is the normal; else one made about the
    // normal.
    constexpr double kSameNormal = 1 - Numera::kMatrixTolerance;
    if (MTX3_is_ortho_normal(&own) && Math::Dot(own.m + 6, normal) > kSameNormal) {
        std::copy(own.m, own.m + 9, matrix);
        return;
    }
    MTX3_s m;
    if (MTX3_init_z(normal, &m) == 0) ERROR_internal(__FILE__, __LINE__, "Support plane %u has no normal", plane);
    std::copy(m.m, m.m + 9, matrix);
}

void CURVE_ABC_init_module() {
    // A constraint-defined curve follows the geometry and value scalars of its
    // constraints, its support plane, and its extensions' values and limits.
    static bool declared = false;
    if (declared) return;
    declared = true;
    SO_declare_parent_attribute(CURVE_ABC_parmsClassId, &CURVE_ABC_parms::constraintsAttId, true);
    SO_declare_parent_attribute(CURVE_ABC_parmsClassId, &CURVE_ABC_parms::plane_dataAttId, false);
    SO_declare_parent_attribute(CURVE_ABC_parmsClassId, &CURVE_ABC_parms::extn_dataAttId, true);
    SO_declare_parent_attribute(CONSTRAINTClassId, &CONSTRAINT::referring_geometryAttId, false);
    SO_declare_parent_attribute(CONSTRAINTClassId, &CONSTRAINT::valueAttId, false);
    SO_declare_parent_attribute(PLANE_DATAClassId, &PLANE_DATA::planeAttId, false);
    SO_declare_parent_attribute(EXTN_DATAClassId, &EXTN_DATA::valueAttId, false);
    SO_declare_parent_attribute(EXTN_DATAClassId, &EXTN_DATA::limiting_entityAttId, false);
}
