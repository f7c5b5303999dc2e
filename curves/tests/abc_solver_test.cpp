// The arc solver of constraint-defined arcs on the support plane, against
// OpenCASCADE's analytic circle constructions: arcs of a radius through points and
// tangent to lines, among them nearly parallel lines, found as the solution
// nearest the arc the solve starts from; an impossible set fails instead of
// answering.
#include <gtest/gtest.h>

#include <GccAna_Circ2d2TanRad.hxx>
#include <GccAna_Lin2d2Tan.hxx>
#include <GccAna_Lin2dTanPer.hxx>
#include <GccEnt.hxx>
#include <GccEnt_QualifiedCirc.hxx>
#include <GccEnt_QualifiedLin.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Lin2d.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec2d.hxx>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "curves/ABC.h"
#include "curves/abc_curve.h"
#include "docu/es.h"
#include "docu/so.h"
#include "docu/update.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"

namespace {

constexpr int kTangent = 5;

struct Line2 {
    double ax, ay, bx, by;
};

struct Case {
    const char* name;
    std::vector<gp_Pnt2d> points;  // through points (start, end)
    std::vector<Line2> lines;      // tangent lines
    double radius;
    double startX, startY;                     // centre of the arc the solve starts from
    std::vector<gp_Circ2d> circles = {};       // tangent circles
    bool byDiameter = false;                   // the size given as a diameter (type 13)
    int curveType = kTangent;                  // the constraint type given to the lines and circles
    std::vector<gp_Pnt2d> touchedPoints = {};  // points held by a tangency
};

class AbcSolver : public testsupport::LibraryPartTest {
protected:
    void TearDown() override {
        UPDATE_clear_log();
        LibraryPartTest::TearDown();
    }
    int lastCode = 0;  // the code of the last solve's failure, 0 when it made the arc
    // The arc of the case in the XY plane, started from a unit arc about the start centre.
    tag_t Solve(const Case& c) {
        CURVE_ABC_create_data_s recipe;
        ABC_init_recipe_data(&recipe);
        ABC_common_init_recipe_data(&recipe, part);
        recipe.kind = ABC_KIND_ARC;
        MTX3_s m;
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        MTX3_init(x, y, &m);
        CURVE_ABC_set_plane_data_in_recipe_data(
            &recipe, DPLANE_create_doubles(part, SO_update_within_modeling, Orvo::Math::Point3{0, 0, 0}, m));
        const double data[6] = {c.startX, c.startY, 0, 0, 1, c.radius};
        std::copy(data, data + 6, recipe.data);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, recipe.matrix);
        int end = ABC_END_START;
        for (const gp_Pnt2d& p : c.points) {
            const double at[3] = {p.X(), p.Y(), 0};
            tag_t t = NULL_TAG;
            ES_create_point_in_part(part, at, &t);
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_POINT, t, 0, end++, 0);
        }
        for (const Line2& l : c.lines) {
            const double ends[6] = {l.ax, l.ay, 0, l.bx, l.by, 0};
            tag_t t = NULL_TAG;
            ES_create_line_in_part(part, ends, &t);
            CURVE_ABC_add_constraints(recipe.constraints, c.curveType, t, 0, 2, 0);
        }
        for (const gp_Circ2d& k : c.circles) {
            const double record[6] = {0, 2 * M_PI, k.Location().X(), k.Location().Y(), 0, k.Radius()};
            tag_t matrix = NULL_TAG, t = NULL_TAG;
            ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &matrix);
            ES_create_arc_in_part(part, record, matrix, &t);
            CURVE_ABC_add_constraints(recipe.constraints, c.curveType, t, 0, 2, 0);
        }
        for (const gp_Pnt2d& p : c.touchedPoints) {
            const double at[3] = {p.X(), p.Y(), 0};
            tag_t t = NULL_TAG;
            ES_create_point_in_part(part, at, &t);
            CURVE_ABC_add_constraints(recipe.constraints, kTangent, t, 0, 2, 0);
        }
        if (c.byDiameter)
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_DIAMETER, NULL_TAG, 2 * c.radius, 2, 0);
        else
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_LENGTH, NULL_TAG, c.radius, 2, 0);
        tag_t arc = NULL_TAG;
        lastCode = testsupport::CodeOf(
            [&] { arc = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); });
        ABC_clean_recipe_data(&recipe);
        return lastCode == 0 ? arc : NULL_TAG;
    }
};

// The reference solutions of the case (centres) from OpenCASCADE.
std::vector<gp_Pnt2d> Reference(const Case& c) {
    auto line = [](const Line2& l) { return gp_Lin2d(gp_Pnt2d(l.ax, l.ay), gp_Dir2d(l.bx - l.ax, l.by - l.ay)); };
    constexpr double kOccTolerance = 1e-12;
    std::vector<gp_Pnt2d> out;
    auto collect = [&](const GccAna_Circ2d2TanRad& s) {
        if (!s.IsDone()) return;
        for (int i = 1; i <= s.NbSolutions(); ++i) out.push_back(s.ThisSolution(i).Location());
    };
    if (c.points.size() == 2)
        collect(GccAna_Circ2d2TanRad(c.points[0], c.points[1], c.radius, kOccTolerance));
    else if (c.points.size() == 1 && c.lines.size() == 1)
        collect(GccAna_Circ2d2TanRad(GccEnt::Unqualified(line(c.lines[0])), c.points[0], c.radius, kOccTolerance));
    else if (c.lines.size() == 1 && c.circles.size() == 1)
        collect(GccAna_Circ2d2TanRad(GccEnt::Unqualified(c.circles[0]), GccEnt::Unqualified(line(c.lines[0])), c.radius,
                                     kOccTolerance));
    else if (c.lines.size() == 2)
        collect(GccAna_Circ2d2TanRad(GccEnt::Unqualified(line(c.lines[0])), GccEnt::Unqualified(line(c.lines[1])),
                                     c.radius, kOccTolerance));
    return out;
}

TEST_F(AbcSolver, ArcsOfARadiusMatchTheNearestAnalyticSolution) {
    const double nearlyParallel = std::tan(0.5 * M_PI / 180);  // lines half a degree apart
    const Case cases[] = {
        {"two points", {gp_Pnt2d(0, 0), gp_Pnt2d(4, 0)}, {}, 5, 2, 3},
        {"two points, other side", {gp_Pnt2d(0, 0), gp_Pnt2d(4, 0)}, {}, 5, 2, -3},
        {"two points, by diameter", {gp_Pnt2d(0, 0), gp_Pnt2d(4, 0)}, {}, 5, 2, 3, {}, true},
        {"two points almost a diameter apart", {gp_Pnt2d(0, 0), gp_Pnt2d(9.99999, 0)}, {}, 5, 5, 0.1},
        {"point and line", {gp_Pnt2d(0, 3)}, {{-10, 0, 10, 0}}, 2, 1.5, 2.2},
        {"two lines", {}, {{-10, 0, 10, 0}, {0, -10, 0, 10}}, 2, 1.8, 2.3},
        {"line and circle, outside",
         {},
         {{-10, 0, 10, 0}},
         1,
         4,
         3,
         {gp_Circ2d(gp_Ax2d(gp_Pnt2d(0, 3), gp_Dir2d(1, 0)), 2)}},
        {"line and circle, inside",
         {},
         {{-10, 0, 10, 0}},
         1,
         2,
         1.2,
         {gp_Circ2d(gp_Ax2d(gp_Pnt2d(0, 3), gp_Dir2d(1, 0)), 4)}},
        {"line and circle, holding it",
         {},
         {{-10, 0, 10, 0}},
         3,
         2.2,
         3.1,
         {gp_Circ2d(gp_Ax2d(gp_Pnt2d(0, 2), gp_Dir2d(1, 0)), 0.5)}},
        {"two nearly parallel lines", {}, {{0, 0, 100, 0}, {0, 0, 100, 100 * nearlyParallel}}, 0.5, 110, 0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tag_t arc = Solve(c);
        ASSERT_NE(arc, NULL_TAG);
        double r[6], m[9];
        ES_ask_data_of_arc(arc, r);
        ES_ask_matrix_values_of_entity(arc, m);
        const double cx = m[0] * r[2] + m[3] * r[3] + m[6] * r[4], cy = m[1] * r[2] + m[4] * r[3] + m[7] * r[4];
        EXPECT_NEAR(r[5], c.radius, 1e-9);
        const std::vector<gp_Pnt2d> ref = Reference(c);
        ASSERT_FALSE(ref.empty());
        double nearest = HUGE_VAL, fromStart = HUGE_VAL;
        gp_Pnt2d expected;
        for (const gp_Pnt2d& p : ref)
            if (p.Distance(gp_Pnt2d(c.startX, c.startY)) < fromStart) {
                fromStart = p.Distance(gp_Pnt2d(c.startX, c.startY));
                expected = p;
            }
        nearest = expected.Distance(gp_Pnt2d(cx, cy));
        EXPECT_LT(nearest, 1e-7) << cx << " " << cy << " vs " << expected.X() << " " << expected.Y();
        // The arc runs from its start point to its end point, through neither in between.
        auto at = [&](double angle) {
            const double l[2] = {r[2] + r[5] * std::cos(angle), r[3] + r[5] * std::sin(angle)};
            return gp_Pnt2d(m[0] * l[0] + m[3] * l[1] + m[6] * r[4], m[1] * l[0] + m[4] * l[1] + m[7] * r[4]);
        };
        EXPECT_GT(r[1], r[0]);
        EXPECT_LE(r[1] - r[0], 2 * M_PI + 1e-12);
        if (!c.points.empty()) {
            EXPECT_LT(at(r[0]).Distance(c.points[0]), 1e-7);
        }
        if (c.points.size() > 1) {
            EXPECT_LT(at(r[1]).Distance(c.points[1]), 1e-7);
        }
        // Each tangency's first help vector holds its touching point: on the arc's
        // circle and on the line, or on the other circle.
        auto* parms = static_cast<Orvo::CURVE_ABC_parms*>(SO_ask_parms(arc));
        const gp_Pnt2d centre(cx, cy);
        for (std::size_t i = 0; i < c.lines.size() + c.circles.size(); ++i) {
            SCOPED_TRACE(i);
            double help[6] = {0, 0, 0, 0, 0, 0};
            parms->GetConstraintsElem(static_cast<int>(c.points.size() + i))->ask_help_data(help);
            const gp_Pnt2d touch(help[0], help[1]);
            EXPECT_NEAR(help[2], 0, 1e-12);
            EXPECT_NEAR(touch.Distance(centre), c.radius, 1e-7);
            if (i < c.lines.size()) {
                const Line2& l = c.lines[i];
                const gp_Lin2d on(gp_Pnt2d(l.ax, l.ay), gp_Dir2d(l.bx - l.ax, l.by - l.ay));
                EXPECT_LT(on.Distance(touch), 1e-7);
            } else {
                const gp_Circ2d& k = c.circles[i - c.lines.size()];
                EXPECT_NEAR(touch.Distance(k.Location()), k.Radius(), 1e-7);
            }
        }
    }
}

TEST_F(AbcSolver, ImpossibleSetsFail) {
    const Case impossible[] = {
        {"points farther apart than the diameter", {gp_Pnt2d(0, 0), gp_Pnt2d(10, 0)}, {}, 1, 5, 0.5},
        {"parallel lines farther apart than the diameter", {}, {{0, 0, 10, 0}, {0, 5, 10, 5}}, 1, 5, 2.5},
    };
    for (const Case& c : impossible) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Solve(c), NULL_TAG);
    }
}

// The arc solver takes points, a radius or diameter and tangencies to lines and
// circles; a line or circle held by a constraint of another type (here normal to
// it) is refused with 1520019, where a tangent one makes the arc, and so is a
// tangency to anything else.
TEST_F(AbcSolver, CurvesHeldOtherwiseThanByTangencyAreRefused) {
    constexpr int kNormal = 6;
    const Case cases[] = {
        {"line", {gp_Pnt2d(0, 3)}, {{-10, 0, 10, 0}}, 2, 1.5, 2.2},
        {"circle", {gp_Pnt2d(0, 0)}, {}, 2, 0.3, 1.8, {gp_Circ2d(gp_Ax2d(gp_Pnt2d(0, 7), gp_Dir2d(1, 0)), 3)}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Solve(c), NULL_TAG);
        c.curveType = kNormal;
        EXPECT_EQ(Solve(c), NULL_TAG);
        EXPECT_EQ(lastCode, ABC_ERR_ARC_NOT_SOLVED);
    }
    // A tangency to a point, neither line nor circle, is refused the same way.
    Case touching{"tangent to a point", {gp_Pnt2d(0, 0)}, {}, 2, 0.3, 1.8};
    touching.touchedPoints = {gp_Pnt2d(0, 4)};
    EXPECT_EQ(Solve(touching), NULL_TAG);
    EXPECT_EQ(lastCode, ABC_ERR_ARC_NOT_SOLVED);
}

// Lines tangent to circles (and through points) in the XY plane, solved from a
// stored line, against OpenCASCADE's analytic tangent lines: the solution nearest
// the stored line, its ends at the touching points.
// Of an analytic construction's solutions, the touching point on its first
// argument nearest `from`.
template <class Construction>
gp_Pnt2d NearestTangency(const Construction& reference, const gp_Pnt2d& from) {
    double best = HUGE_VAL;
    gp_Pnt2d touch;
    for (int i = 1; i <= reference.NbSolutions(); ++i) {
        double u, v;
        gp_Pnt2d p;
        reference.Tangency1(i, u, v, p);
        const double d = p.Distance(from);
        if (d < best) best = d, touch = p;
    }
    return touch;
}

// Geometry a further constraint of a line case holds, at a fixed place: the
// point (9, 9), the line from there to (12, 10), the circle of radius 1 about it,
// a datum plane through it standing on the XY plane with normal X.
enum class Held { kPoint, kLine, kCircle, kDatumPlane };

struct LineCase {
    const char* name;
    std::vector<gp_Circ2d> circles;
    std::vector<gp_Pnt2d> points;
    double start[4];                                     // the stored line: x0, y0, x1, y1
    std::vector<gp_Lin2d> normalTo{};                    // lines the solved line is normal to
    std::vector<gp_Dir2d> along{};                       // directions (type 2) it runs along
    std::vector<gp_Dir2d> normalToPlanes{};              // normals of planes (standing on the XY plane) it is normal to
    std::vector<std::pair<gp_Lin2d, double>> atAngle{};  // reference lines and angles (degrees) to them
    std::vector<gp_Lin2d> tangentTo{};                   // lines it touches (runs on)
    std::vector<gp_Circ2d> normalToCircles{};            // circles it is normal to
    double extendBy[2] = {0, 0};                         // extensions by value at start and end (0: none)
    std::vector<std::pair<int, Held>> held{};            // further constraints (type, value 30) and what they hold
};

class AbcLineSolver : public AbcSolver {
protected:
    // The solved line's ends (and the line, when asked), or the failure's code.
    int Solve(const LineCase& c, double ends[6], tag_t* solved = nullptr) {
        CURVE_ABC_create_data_s recipe;
        ABC_init_recipe_data(&recipe);
        ABC_common_init_recipe_data(&recipe, part);
        recipe.kind = ABC_KIND_LINE;
        recipe.end_type_mode = ABC_END_TYPES_LINE;
        MTX3_s m;
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        MTX3_init(x, y, &m);
        CURVE_ABC_set_plane_data_in_recipe_data(
            &recipe, DPLANE_create_doubles(part, SO_update_within_modeling, Orvo::Math::Point3{0, 0, 0}, m));
        const double data[6] = {c.start[0], c.start[1], 0, c.start[2], c.start[3], 0};
        std::copy(data, data + 6, recipe.data);
        // The entities of the plane's circles and lines (a line 4 long from its location).
        auto circleOf = [this](const gp_Circ2d& k) {
            const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            const double record[6] = {0, 2 * M_PI, k.Location().X(), k.Location().Y(), 0, k.Radius()};
            tag_t matrix = NULL_TAG, t = NULL_TAG;
            ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &matrix);
            ES_create_arc_in_part(part, record, matrix, &t);
            return t;
        };
        auto lineOf = [this](const gp_Lin2d& l) {
            const gp_Pnt2d o = l.Location();
            const gp_Dir2d d = l.Direction();
            const double ends[6] = {o.X(), o.Y(), 0, o.X() + 4 * d.X(), o.Y() + 4 * d.Y(), 0};
            tag_t t = NULL_TAG;
            ES_create_line_in_part(part, ends, &t);
            return t;
        };
        for (const gp_Circ2d& k : c.circles)
            CURVE_ABC_add_constraints(recipe.constraints, kTangent, circleOf(k), 0, 2, 0);
        for (const gp_Pnt2d& p : c.points) {
            const double at[3] = {p.X(), p.Y(), 0};
            tag_t t = NULL_TAG;
            ES_create_point_in_part(part, at, &t);
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_POINT, t, 0, ABC_END_START, 0);
        }
        for (const gp_Lin2d& l : c.normalTo)
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_NORMAL, lineOf(l), 0, 2, 0);
        for (const gp_Dir2d& d : c.along) {
            const tag_t t = DIRR_create_doubles(part, SO_update_within_modeling, Orvo::Math::Point3{0, 0, 0},
                                                {d.X(), d.Y(), 0});
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_DIRECTION_FIRST, t, 0, 2, 0);
        }
        for (const gp_Dir2d& n : c.normalToPlanes) {
            // A datum plane standing on the XY plane: its X row across the normal, its Y row Z.
            MTX3_s rows;
            const double across[3] = {-n.Y(), n.X(), 0}, up[3] = {0, 0, 1};
            MTX3_init(across, up, &rows);
            const tag_t t = DPLANE_create_doubles(part, SO_update_within_modeling, Orvo::Math::Point3{7, 7, 0}, rows);
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_NORMAL, t, 0, 2, 0);
        }
        for (const auto& [l, angle] : c.atAngle)
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_ANGLE, lineOf(l), angle, 2, 0);
        for (const gp_Circ2d& k : c.normalToCircles)
            CURVE_ABC_add_constraints(recipe.constraints, ABC_CON_NORMAL, circleOf(k), 0, 2, 0);
        for (const gp_Lin2d& l : c.tangentTo)
            CURVE_ABC_add_constraints(recipe.constraints, kTangent, lineOf(l), 0, 2, 0);
        for (const auto& [type, held] : c.held) {
            tag_t t = NULL_TAG;
            if (held == Held::kPoint) {
                const double at[3] = {9, 9, 0};
                ES_create_point_in_part(part, at, &t);
            } else if (held == Held::kLine) {
                const double ends[6] = {9, 9, 0, 12, 10, 0};
                ES_create_line_in_part(part, ends, &t);
            } else if (held == Held::kCircle) {
                t = circleOf(gp_Circ2d(gp_Ax2d(gp_Pnt2d(9, 9), gp_Dir2d(1, 0)), 1));
            } else {
                MTX3_s rows;
                const double across[3] = {0, 1, 0}, up[3] = {0, 0, 1};
                MTX3_init(across, up, &rows);
                t = DPLANE_create_doubles(part, SO_update_within_modeling, Orvo::Math::Point3{9, 9, 0}, rows);
            }
            CURVE_ABC_add_constraints(recipe.constraints, type, t, 30, 2, 0);
        }
        for (int e = 0; e < 2; ++e)
            if (c.extendBy[e] != 0) {
                CURVE_ABC_extension_s& block = e == 0 ? recipe.start : recipe.end;
                block.kind = ABC_EXTEND_BY_VALUE;
                block.value = c.extendBy[e];
                ABC_set_text(block.exp_text, "");
            }
        tag_t line = NULL_TAG;
        const int code = testsupport::CodeOf(
            [&] { line = CURVE_ABC_create(&recipe, part, SO_update_within_modeling, nullptr); });
        ABC_clean_recipe_data(&recipe);
        if (code == 0) ES_ask_coordinates_of_line(line, ends);
        if (solved != nullptr) *solved = line;
        return code;
    }
};

// The reference solutions: their tangency points (first and second argument).
std::vector<std::pair<gp_Pnt2d, gp_Pnt2d>> LineReference(const LineCase& c) {
    constexpr double kOccTolerance = 1e-12;
    std::vector<std::pair<gp_Pnt2d, gp_Pnt2d>> out;
    auto collect = [&](const GccAna_Lin2d2Tan& s) {
        if (!s.IsDone()) return;
        for (int i = 1; i <= s.NbSolutions(); ++i) {
            double u, v;
            gp_Pnt2d a, b;
            s.Tangency1(i, u, v, a);
            s.Tangency2(i, u, v, b);
            out.emplace_back(a, b);
        }
    };
    if (c.circles.size() == 2)
        collect(GccAna_Lin2d2Tan(GccEnt::Unqualified(c.circles[0]), GccEnt::Unqualified(c.circles[1]), kOccTolerance));
    else
        collect(GccAna_Lin2d2Tan(GccEnt::Unqualified(c.circles[0]), c.points[0], kOccTolerance));
    return out;
}

TEST_F(AbcLineSolver, LinesTangentToCirclesMatchTheNearestAnalyticSolution) {
    auto circle = [](double x, double y, double r) { return gp_Circ2d(gp_Ax2d(gp_Pnt2d(x, y), gp_Dir2d(1, 0)), r); };
    const LineCase cases[] = {
        {"outer tangent above", {circle(0, 0, 1), circle(10, 0, 2)}, {}, {0, 1.2, 10, 2.3}},
        {"outer tangent below", {circle(0, 0, 1), circle(10, 0, 2)}, {}, {0, -1.2, 10, -2.3}},
        {"crossing tangent", {circle(0, 0, 1), circle(10, 0, 2)}, {}, {0, 1, 10, -2}},
        {"equal circles nearly touching", {circle(0, 0, 1), circle(2.000001, 0, 1)}, {}, {0, 1.1, 2, 1.1}},
        {"through a point", {circle(0, 0, 2)}, {gp_Pnt2d(5, 5)}, {5, 5, 0, 2}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        double e[6];
        tag_t line = NULL_TAG;
        ASSERT_EQ(Solve(c, e, &line), 0);
        const auto ref = LineReference(c);
        ASSERT_FALSE(ref.empty());
        // The reference nearest the stored line; the solved ends at its touching points
        // (a through point is the start, the touching point then the end).
        const gp_Pnt2d s0(c.start[0], c.start[1]), s1(c.start[2], c.start[3]);
        auto pick = [&](const std::pair<gp_Pnt2d, gp_Pnt2d>& r) {
            return c.points.empty() ? std::make_pair(r.first, r.second) : std::make_pair(r.second, r.first);
        };
        double best = HUGE_VAL;
        std::pair<gp_Pnt2d, gp_Pnt2d> expected;
        for (const auto& r : ref) {
            const auto q = pick(r);
            const double d = q.first.Distance(s0) + q.second.Distance(s1);
            if (d < best) {
                best = d;
                expected = q;
            }
        }
        EXPECT_LT(expected.first.Distance(gp_Pnt2d(e[0], e[1])), 1e-9) << e[0] << " " << e[1];
        EXPECT_LT(expected.second.Distance(gp_Pnt2d(e[3], e[4])), 1e-9) << e[3] << " " << e[4];
        // Tangent: each circle's centre lies a radius from the line.
        const gp_Lin2d solved(gp_Pnt2d(e[0], e[1]), gp_Dir2d(e[3] - e[0], e[4] - e[1]));
        for (const gp_Circ2d& k : c.circles) EXPECT_NEAR(solved.Distance(k.Location()), k.Radius(), 1e-9);
        // The solve writes each tangency's touching point into its first help vector
        // and the support plane it solved on into the plane record.
        auto* parms = static_cast<Orvo::CURVE_ABC_parms*>(SO_ask_parms(line));
        const gp_Pnt2d touching[2] = {c.points.empty() ? expected.first : expected.second, expected.second};
        for (std::size_t i = 0; i < c.circles.size(); ++i) {
            double help[6] = {0, 0, 0, 0, 0, 0};
            parms->GetConstraintsElem(static_cast<int>(i))->ask_help_data(help);
            testsupport::ExpectNear3(help, touching[i].X(), touching[i].Y(), 0, 1e-9);
        }
        // A point touches nothing: it gets no help data.
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            int type = -1;
            parms->GetConstraintsElem(static_cast<int>(c.circles.size() + i))->ask_help_data_type(&type);
            EXPECT_EQ(type, 0);
        }
        ASSERT_EQ(parms->GetPlaneData()->GetOldPlaneMatrixCount(), 12);
        double old[12];
        parms->GetPlaneData()->get_old_plane_matrix(old);
        testsupport::ExpectNear3(old + 6, 0, 0, 1, 1e-15);
        testsupport::ExpectNear3(old + 9, 0, 0, 0, 1e-15);
    }
}

// A line tangent to a circle and normal to a slanted line: one of OpenCASCADE's
// two analytic solutions (the one nearer the stored line), touching the circle.
// A solved line extends by value along itself: its start backwards, its end
// forwards, each by its own value.
TEST_F(AbcLineSolver, ASolvedLineExtendsAlongItself) {
    auto circle = gp_Circ2d(gp_Ax2d(gp_Pnt2d(0, 0), gp_Dir2d(1, 0)), 2);
    LineCase c{"through a point", {circle}, {gp_Pnt2d(5, 5)}, {5, 5, 0, 2}};
    double plain[6], extended[6];
    ASSERT_EQ(Solve(c, plain), 0);
    c.extendBy[0] = 1.5;
    c.extendBy[1] = 2.5;
    ASSERT_EQ(Solve(c, extended), 0);
    const double length = std::hypot(plain[3] - plain[0], plain[4] - plain[1]);
    const double d[2] = {(plain[3] - plain[0]) / length, (plain[4] - plain[1]) / length};
    testsupport::ExpectNear3(extended, plain[0] - 1.5 * d[0], plain[1] - 1.5 * d[1], 0, 1e-9);
    testsupport::ExpectNear3(extended + 3, plain[3] + 2.5 * d[0], plain[4] + 2.5 * d[1], 0, 1e-9);
}

TEST_F(AbcLineSolver, ALineNormalToALineTakesThatLinesDirection) {
    const gp_Circ2d circle(gp_Ax2d(gp_Pnt2d(1, 2), gp_Dir2d(1, 0)), 1.5);
    const gp_Lin2d slanted(gp_Pnt2d(0, 0), gp_Dir2d(2, 1));
    const LineCase c{"normal to a slanted line", {circle}, {}, {2.5, 3, 3, 1.5}, {slanted}};
    double e[6];
    ASSERT_EQ(Solve(c, e), 0);
    const GccAna_Lin2dTanPer reference(GccEnt::Unqualified(circle), slanted);
    ASSERT_TRUE(reference.IsDone());
    ASSERT_EQ(reference.NbSolutions(), 2);
    const gp_Pnt2d touch = NearestTangency(reference, gp_Pnt2d(c.start[0], c.start[1]));
    const gp_Pnt2d s0(e[0], e[1]), s1(e[3], e[4]);
    EXPECT_LT(std::min(touch.Distance(s0), touch.Distance(s1)), 1e-9);
    const gp_Dir2d along(e[3] - e[0], e[4] - e[1]);
    EXPECT_NEAR(along.Dot(slanted.Direction()), 0.0, 1e-9);
    EXPECT_NEAR(gp_Lin2d(s0, along).Distance(circle.Location()), circle.Radius(), 1e-9);
}

// A line tangent to a circle that runs along a direction, at an angle to a line
// (turned counter-clockwise about the support plane's normal, as a line of a point
// and an angle is), normal to a plane or tangent to a line as well (on that line): of the two tangents of that direction
// (centre plus or minus the radius across it), the one nearer the stored line,
// starting at its touching point.
TEST_F(AbcLineSolver, TangentLinesOfAGivenDirectionTouchOnTheNearerSide) {
    const gp_Circ2d circle(gp_Ax2d(gp_Pnt2d(1, 2), gp_Dir2d(1, 0)), 1.5);
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    // 40 degrees counter-clockwise from the slanted direction (1, 2).
    const double turned = std::atan2(2.0, 1.0) + 40 * M_PI / 180;
    const struct {
        const char* name;
        gp_Dir2d direction;  // the solved line's
        double side;         // the touching point: centre + side * radius * (direction turned a quarter)
        LineCase c;
    } cases[] = {
        {"along a direction", gp_Dir2d(1, 1), 1, {"", {circle}, {}, {0, 3.5, 2, 5.5}, {}, {gp_Dir2d(1, 1)}}},
        {"along a direction, other side",
         gp_Dir2d(1, 1),
         -1,
         {"", {circle}, {}, {2, 0.5, 4, 2.5}, {}, {gp_Dir2d(1, 1)}}},
        {"at 30 degrees to a line",
         gp_Dir2d(c30, s30),
         -1,
         {"", {circle}, {}, {1.5, 0.5, 3.5, 1.5}, {}, {}, {}, {{gp_Lin2d(gp_Pnt2d(0, -3), gp_Dir2d(1, 0)), 30}}}},
        {"at 40 degrees to a slanted line",
         gp_Dir2d(std::cos(turned), std::sin(turned)),
         1,
         {"", {circle}, {}, {-0.4, 1.6, -0.9, 3.6}, {}, {}, {}, {{gp_Lin2d(gp_Pnt2d(0, -3), gp_Dir2d(1, 2)), 40}}}},
        {"normal to a plane", gp_Dir2d(0, 1), 1, {"", {circle}, {}, {-0.4, 1, -0.6, 4}, {}, {}, {gp_Dir2d(0, 1)}}},
        {"touching a line as well",
         gp_Dir2d(1, 0),
         1,
         {"", {circle}, {}, {0, 3.4, 3, 3.6}, {}, {}, {}, {}, {gp_Lin2d(gp_Pnt2d(-4, 3.5), gp_Dir2d(1, 0))}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        double e[6];
        ASSERT_EQ(Solve(k.c, e), 0);
        const gp_Dir2d across(-k.direction.Y(), k.direction.X());
        const gp_Pnt2d touch(circle.Location().X() + k.side * circle.Radius() * across.X(),
                             circle.Location().Y() + k.side * circle.Radius() * across.Y());
        EXPECT_LT(touch.Distance(gp_Pnt2d(e[0], e[1])), 1e-9) << e[0] << " " << e[1];
        const gp_Vec2d solved(e[3] - e[0], e[4] - e[1]);
        EXPECT_NEAR(solved.Normalized().Crossed(gp_Vec2d(k.direction)), 0.0, 1e-9);
        EXPECT_NEAR(gp_Lin2d(gp_Pnt2d(e[0], e[1]), gp_Dir2d(solved)).Distance(circle.Location()), circle.Radius(),
                    1e-9);
    }
}

// A tangency to a line carries help data as a tangency to a circle does: its
// touching point, which lies on the touched line (and on the solved line, which
// runs along it).
TEST_F(AbcLineSolver, ATangencyToALineRecordsItsTouchingPoint) {
    const gp_Circ2d circle(gp_Ax2d(gp_Pnt2d(1, 2), gp_Dir2d(1, 0)), 1.5);
    const LineCase c{"", {circle}, {}, {0, 3.4, 3, 3.6}, {}, {}, {}, {}, {gp_Lin2d(gp_Pnt2d(-4, 3.5), gp_Dir2d(1, 0))}};
    double e[6];
    tag_t line = NULL_TAG;
    ASSERT_EQ(Solve(c, e, &line), 0);
    auto* parms = static_cast<Orvo::CURVE_ABC_parms*>(SO_ask_parms(line));
    int type = 0;
    parms->GetConstraintsElem(1)->ask_help_data_type(&type);
    ASSERT_TRUE(type & 1) << type;
    double help[6] = {0, 0, 0, 0, 0, 0};
    parms->GetConstraintsElem(1)->ask_help_data(help);
    EXPECT_NEAR(help[1], 3.5, 1e-9);
    EXPECT_EQ(help[2], 0.0);
    EXPECT_NEAR(e[1], 3.5, 1e-9);
    EXPECT_NEAR(e[4], 3.5, 1e-9);
}

// The line solver meets points, directions, tangencies to lines and circles,
// normals to lines, circles and planes, and angles to lines. Any other
// constraint fails the solve with 1520016: an angle to a circle or a datum plane
// (an angle's reference must be a line), a tangency to a point or a normal to
// one, a length held by a line.
TEST_F(AbcLineSolver, ConstraintsItCannotMeetFailTheSolve) {
    const gp_Circ2d circle(gp_Ax2d(gp_Pnt2d(1, 2), gp_Dir2d(1, 0)), 1.5);
    const struct {
        const char* name;
        int type;
        Held held;
    } cases[] = {
        {"angle to a circle", ABC_CON_ANGLE, Held::kCircle},
        {"angle to a datum plane", ABC_CON_ANGLE, Held::kDatumPlane},
        {"tangent to a point", kTangent, Held::kPoint},
        {"normal to a point", ABC_CON_NORMAL, Held::kPoint},
        {"length held by a line", ABC_CON_LENGTH, Held::kLine},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LineCase c{"", {circle}, {}, {0, 3.5, 2, 5.5}};
        c.held = {{k.type, k.held}};
        double e[6];
        EXPECT_EQ(Solve(c, e), ABC_ERR_LINE_NOT_SOLVED);
    }
}

// A line tangent to one circle and normal to another runs through the other's
// centre: one of OpenCASCADE's two tangents from that centre (the one nearer the
// stored line), starting at its touching point.
TEST_F(AbcLineSolver, ALineNormalToACircleRunsThroughItsCentre) {
    const gp_Circ2d touched(gp_Ax2d(gp_Pnt2d(1, 2), gp_Dir2d(1, 0)), 1.5);
    const gp_Circ2d crossed(gp_Ax2d(gp_Pnt2d(8, 1), gp_Dir2d(1, 0)), 2);
    LineCase c{"normal to a circle", {touched}, {}, {1, 3.6, 8, 1.2}};
    c.normalToCircles = {crossed};
    double e[6];
    ASSERT_EQ(Solve(c, e), 0);
    const GccAna_Lin2d2Tan reference(GccEnt::Unqualified(touched), crossed.Location(), 1e-12);
    ASSERT_TRUE(reference.IsDone());
    ASSERT_EQ(reference.NbSolutions(), 2);
    const gp_Pnt2d touch = NearestTangency(reference, gp_Pnt2d(c.start[0], c.start[1]));
    EXPECT_LT(touch.Distance(gp_Pnt2d(e[0], e[1])), 1e-9) << e[0] << " " << e[1];
    const gp_Lin2d solved(gp_Pnt2d(e[0], e[1]), gp_Dir2d(e[3] - e[0], e[4] - e[1]));
    EXPECT_LT(solved.Distance(crossed.Location()), 1e-9);
}

// Without a stored line to start from, the solve starts from its points and
// centres: through a point and touching a circle, the line runs from the point to
// one of OpenCASCADE's two touching points. A line tangent along a direction fixes
// only one end, and with no stored line to take the other from it is refused
// (1520016).
TEST_F(AbcLineSolver, WithoutAStoredLineTheConditionsGiveBothEnds) {
    const gp_Circ2d circle(gp_Ax2d(gp_Pnt2d(0, 0), gp_Dir2d(1, 0)), 2);
    const LineCase through{"through a point", {circle}, {gp_Pnt2d(5, 5)}, {0, 0, 0, 0}};
    double e[6];
    ASSERT_EQ(Solve(through, e), 0);
    testsupport::ExpectNear3(e, 5, 5, 0, 1e-9);
    const auto ref = LineReference(through);
    ASSERT_EQ(ref.size(), 2u);
    const gp_Pnt2d end(e[3], e[4]);
    EXPECT_LT(std::min(ref[0].first.Distance(end), ref[1].first.Distance(end)), 1e-9) << e[3] << " " << e[4];

    LineCase along{"along a direction", {circle}, {}, {0, 0, 0, 0}};
    along.along = {gp_Dir2d(1, 0)};
    EXPECT_EQ(Solve(along, e), ABC_ERR_LINE_NOT_SOLVED);
}

TEST_F(AbcLineSolver, ImpossibleTangentLinesFail) {
    auto circle = [](double x, double y, double r) { return gp_Circ2d(gp_Ax2d(gp_Pnt2d(x, y), gp_Dir2d(1, 0)), r); };
    const LineCase impossible[] = {
        {"point inside the circle", {circle(0, 0, 2)}, {gp_Pnt2d(0.5, 0)}, {0, 2, 5, 5}},
        // The circle behind the stored line: the nearest the solve gets leaves both
        // residuals below zero, the line passing neither through the point nor
        // touching the circle.
        {"point inside the circle, stored line reversed", {circle(0, 0, 2)}, {gp_Pnt2d(0.5, 0)}, {5, 5, 0, 2}},
        {"circle inside the other", {circle(0, 0, 5), circle(1, 0, 1)}, {}, {0, 5, 1, 1}},
    };
    for (const LineCase& c : impossible) {
        SCOPED_TRACE(c.name);
        double e[6];
        EXPECT_EQ(Solve(c, e), ABC_ERR_LINE_NOT_SOLVED);
    }
}

}  // namespace
