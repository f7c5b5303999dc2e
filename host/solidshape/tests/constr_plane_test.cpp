// The plane solver of the constraint manager: each constraint set it claims,
// solved on skewed data and checked by the geometric conditions of the set (the
// three-point plane against OpenCASCADE's gce_MakePln), the degenerate sets it
// refuses, the flip and offset, faces read through their entities, and the record's
// layout and initial values.
#include <gtest/gtest.h>

#include <gce_MakePln.hxx>
#include <gp_Ax1.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "docu/exp.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vector.h"
#include "testsupport/constraint_geometry.h"
#include "solidshape/constr_plane.h"
#include "solidshape/constr_plane_solutions.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/frec.h"
#include "timeline/edge_refs.h"
#include "timeline/refs.h"

#include "plane_solve.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

constexpr double kTol = 1e-9;

struct Con {
    tag_t geom;
    int kind;
    double value = 0;
    int orientation = 0;
};

CONSTR_MNGMT_data_t Record(const std::vector<Con>& cons) {
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    data.num_constraints = data.num_geoms = static_cast<int>(cons.size());
    for (std::size_t i = 0; i < cons.size() && i < 3; ++i) {
        data.constraints[i].geom = cons[i].geom;
        data.constraints[i].kind = cons[i].kind;
        data.constraints[i].value = cons[i].value;
        data.constraints[i].orientation = cons[i].orientation;
    }
    return data;
}


double DistanceToPlane(const Solved& s, const double* q) {
    const double w[3] = {q[0] - s.origin[0], q[1] - s.origin[1], q[2] - s.origin[2]};
    return std::abs(Dot(w, s.normal));
}

double Unit(double* v) {
    const double n = Norm(v);
    for (int i = 0; i < 3; ++i) v[i] /= n;
    return n;
}

class PlaneSolver : public ::testing::Test {
protected:
    testsupport::ConstraintGeometryInstalled installed;

    // Every solved plane has a unit normal equal to its matrix's Z row, and a
    // right-handed orthonormal matrix.
    static void ExpectFrame(const Solved& s) {
        EXPECT_NEAR(Norm(s.normal), 1.0, kTol);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.matrix.m[6 + i], s.normal[i], kTol);
        double z[3];
        Cross(s.matrix.m, s.matrix.m + 3, z);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(z[i], s.normal[i], kTol);
        EXPECT_NEAR(Dot(s.matrix.m, s.matrix.m + 3), 0.0, kTol);
    }
};

}  // namespace

TEST(PlaneRecord, LayoutAndInitialValues) {
    CONSTR_MNGMT_data_t data;
    std::memset(static_cast<void*>(&data), 0x5a, sizeof(data));
    CONSTR_MNGMT_init_data(&data);
    EXPECT_EQ(data.num_constraints, 0);
    EXPECT_STREQ(data.constraints[2].exp_name, "0.0");
    EXPECT_EQ(data.normal[2], 1.0);
    EXPECT_EQ(data.matrix[0] + data.matrix[4] + data.matrix[8], 3.0);
    EXPECT_EQ(data.offset.offset, NULL_TAG);
    // The byte positions shared with the plane dialogs and the datum planes.
    const auto* base = reinterpret_cast<const unsigned char*>(&data);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&data.constraints[1].value) - base, 8 + 1072 + 0x18);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&data.constraints[2].exp) - base, 8 + 2 * 1072 + 0x420);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&data.method_type) - base, 3596);
}

TEST_F(PlaneSolver, ThreePointsAgreeWithTheReference) {
    // Well spread, nearly collinear and far from the origin.
    const std::vector<std::vector<std::vector<double>>> cases = {
        {{1, 2, 3}, {4, -1, 2}, {0.5, 7, -3}},
        {{0, 0, 0}, {100, 0, 0}, {50, 1e-3, 0}},
        {{1e4, 2e4, -3e4}, {1e4 + 1, 2e4, -3e4}, {1e4, 2e4 + 1, -3e4 + 1}},
    };
    for (const auto& c : cases) {
        const CONSTR_MNGMT_data_t data = Record(
            {{testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, c[0]), CONSTR_KIND_THROUGH},
             {testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, c[1]), CONSTR_KIND_THROUGH},
             {testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, c[2]), CONSTR_KIND_THROUGH}});
        const Solved s = Solve(data);
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        ExpectFrame(s);
        gce_MakePln reference(gp_Pnt(c[0][0], c[0][1], c[0][2]), gp_Pnt(c[1][0], c[1][1], c[1][2]),
                              gp_Pnt(c[2][0], c[2][1], c[2][2]));
        ASSERT_TRUE(reference.IsDone());
        const gp_Dir n = reference.Value().Axis().Direction();
        const double along[3] = {n.X(), n.Y(), n.Z()};
        EXPECT_NEAR(Dot(along, s.normal), 1.0, 1e-12);
        for (const auto& p : c) EXPECT_LT(DistanceToPlane(s, p.data()), kTol);
    }
}

TEST_F(PlaneSolver, PairsOfConstraints) {
    const tag_t point = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 2, 3});
    const tag_t line = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {5, 0, 0},
                                                          {0, 0, 2});  // along Z, not unit
    const tag_t dir = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_DIRECTION, {0, 0, 0}, {1, 1, 0});
    const tag_t base = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, -4}, {0, 0, 1});
    const tag_t side = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {1, 0, 0});
    const tag_t upright = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 3, 0},
                                                             {1, 0, 0});  // parallel to base
    struct Case {
        const char* what;
        std::vector<Con> cons;
        std::vector<double> normal;                  // expected, up to sign
        std::vector<std::vector<double>> contained;  // points on the plane
    };
    const std::vector<Case> cases = {
        {"point, normal along a direction",
         {{point, CONSTR_KIND_THROUGH}, {dir, CONSTR_KIND_PERPENDICULAR}},
         {std::sqrt(0.5), std::sqrt(0.5), 0},
         {{1, 2, 3}}},
        {"point, parallel to a plane",
         {{base, CONSTR_KIND_PARALLEL}, {point, CONSTR_KIND_THROUGH}},
         {0, 0, 1},
         {{1, 2, 3}, {-7, 9, 3}}},
        {"line and point",
         {{line, CONSTR_KIND_THROUGH}, {point, CONSTR_KIND_THROUGH}},
         {-2, -4, 0},
         {{1, 2, 3}, {5, 0, 0}, {5, 0, 10}}},
        {"line perpendicular to a plane",
         {{line, CONSTR_KIND_THROUGH}, {side, CONSTR_KIND_PERPENDICULAR}},
         {0, 1, 0},
         {{5, 0, 0}, {5, 0, -3}}},
        {"line parallel to a plane",
         {{upright, CONSTR_KIND_THROUGH}, {base, CONSTR_KIND_PARALLEL}},
         {0, 0, 1},
         {{0, 3, 0}, {9, 3, 0}}},
        {"two parallel lines",
         {{line, CONSTR_KIND_THROUGH},
          {testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 0, 0}, {0, 0, -1}), CONSTR_KIND_THROUGH}},
         {0, 1, 0},
         {{0, 0, 0}, {5, 0, 1}}},
        {"two meeting lines",
         {{line, CONSTR_KIND_THROUGH},
          {testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {5, 0, 2}, {1, 1, 0}), CONSTR_KIND_THROUGH}},
         {1, -1, 0},
         {{5, 0, 0}, {6, 1, 2}}},
    };
    for (const Case& c : cases) {
        const Solved s = Solve(Record(c.cons));
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED) << c.what;
        ExpectFrame(s);
        std::vector<double> n = c.normal;
        Unit(n.data());
        EXPECT_NEAR(std::abs(Dot(n.data(), s.normal)), 1.0, kTol) << c.what;
        for (const auto& p : c.contained) EXPECT_LT(DistanceToPlane(s, p.data()), kTol) << c.what;
    }
}

TEST_F(PlaneSolver, OffsetAngleAndBisector) {
    const tag_t tilted = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {1, 1, 1}, {0, 3, 4});
    Solved s = Solve(Record({{tilted, CONSTR_KIND_DISTANCE, 10.0}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    EXPECT_NEAR(s.origin[0], 1, kTol);
    EXPECT_NEAR(s.origin[1], 1 + 6, kTol);
    EXPECT_NEAR(s.origin[2], 1 + 8, kTol);

    // Through a line at 30 degrees to a plane it is parallel to: both solutions.
    const tag_t ground = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {0, 0, 1});
    const tag_t hinge = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 2, 5}, {1, 0, 0});
    for (int orientation : {0, 1}) {
        s = Solve(Record({{hinge, CONSTR_KIND_THROUGH}, {ground, CONSTR_KIND_ANGLE, 30.0, orientation}}));
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        ExpectFrame(s);
        const double up[3] = {0, 0, 1};
        EXPECT_NEAR(std::abs(Dot(up, s.normal)), std::cos(M_PI / 6), kTol);
        EXPECT_NEAR(s.normal[0], 0.0, kTol);
        EXPECT_NEAR(s.normal[1], orientation == 0 ? -0.5 : 0.5, kTol);
        const double on[3] = {7, 2, 5};
        EXPECT_LT(DistanceToPlane(s, on), kTol);
    }

    // Bisector of two planes meeting along the line x = 2, z = 0: at equal
    // angles to both.
    const tag_t a = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {2, 0, 0}, {1, 0, 0});
    const tag_t b = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {2, 0, 0}, {1, 0, 1});
    s = Solve(Record({{a, CONSTR_KIND_BISECTOR}, {b, CONSTR_KIND_BISECTOR}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    const double na[3] = {1, 0, 0};
    double nb[3] = {1, 0, 1};
    Unit(nb);
    EXPECT_NEAR(Dot(na, s.normal), Dot(nb, s.normal), kTol);
    const double onLine[3] = {2, 17, 0};
    EXPECT_LT(DistanceToPlane(s, onLine), kTol);
    // Parallel planes facing each other: the plane midway.
    const tag_t c = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 6}, {0, 0, -1});
    s = Solve(Record({{ground, CONSTR_KIND_BISECTOR}, {c, CONSTR_KIND_BISECTOR}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    const double mid[3] = {4, -4, 3};
    EXPECT_LT(DistanceToPlane(s, mid), kTol);
}

// Distances and angles to lines, checked with OpenCASCADE's plane, line and
// direction geometry: the plane passes through what it must, lies parallel to the
// line at the distance (gp_Pln::Distance of a line is 0 unless they are
// parallel) or at the angle, and the choices give the other plane.
TEST_F(PlaneSolver, DistanceAndAngleToALine) {
    const auto Pln = [](const Solved& s) {
        return gp_Pln(gp_Pnt(s.origin[0], s.origin[1], s.origin[2]), gp_Dir(s.normal[0], s.normal[1], s.normal[2]));
    };
    const auto Lin = [](std::vector<double> p, std::vector<double> d) {
        return gp_Lin(gp_Pnt(p[0], p[1], p[2]), gp_Dir(d[0], d[1], d[2]));
    };
    // A skewed line, a point 5 from it, and a point on the cylinder of radius 3
    // about it.
    const std::vector<double> lp = {1, -2, 0.5}, ld = {2, 1, -2};
    const gp_Lin rail = Lin(lp, ld);
    const tag_t line = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, lp, ld);
    gp_Dir off = gp_Dir(gp_Vec(ld[0], ld[1], ld[2]).Crossed(gp_Vec(0, 0, 1)));
    const gp_Pnt far = rail.Location().Translated(gp_Vec(off) * 5.0 + gp_Vec(rail.Direction()) * 4.0);
    const gp_Pnt touching = rail.Location().Translated(gp_Vec(off) * 3.0);
    const tag_t farPoint = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {far.X(), far.Y(), far.Z()});
    const tag_t onCylinder = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT,
                                                                {touching.X(), touching.Y(), touching.Z()});
    // A line parallel to the first through the far point, and a skew one whose
    // common perpendicular with the first is 5 long.
    const tag_t parallel = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {far.X(), far.Y(), far.Z()},
                                                              {-4, -2, 4});
    const gp_Dir across = gp_Dir(gp_Vec(off).Crossed(gp_Vec(rail.Direction())));
    const gp_Pnt skewAt = rail.Location().Translated(gp_Vec(off) * 5.0);
    const tag_t skew = testsupport::AddConstraintGeometry(
        CONSTR_GEOMETRY_LINE, {skewAt.X(), skewAt.Y(), skewAt.Z()},
        {across.X() + 0.3 * ld[0], across.Y() + 0.3 * ld[1], across.Z() + 0.3 * ld[2]});

    // Through a point or a parallel line at distance 3: two planes, by the
    // orientation, the side value or the value's sign, their normals pointing
    // away from the line.
    for (const tag_t through : {farPoint, parallel}) {
        std::vector<gp_Dir> normals;
        for (const auto& [orientation, role, value] :
             std::vector<std::tuple<int, int, double>>{{0, 0, 3.0}, {1, 0, 3.0}, {0, 1, 3.0}, {0, 0, -3.0}}) {
            CONSTR_MNGMT_data_t data = Record(
                {{line, CONSTR_KIND_DISTANCE, value, orientation}, {through, CONSTR_KIND_THROUGH}});
            data.constraints[0].role = role;
            const Solved s = Solve(data);
            ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED) << orientation << role << value;
            ExpectFrame(s);
            EXPECT_NEAR(Pln(s).Distance(rail), 3.0, kTol);
            EXPECT_LT(Pln(s).Distance(far), kTol);
            EXPECT_GT(gp_Vec(rail.Location(), Pln(s).Location()).Dot(Pln(s).Axis().Direction()), 0.0);
            normals.push_back(Pln(s).Axis().Direction());
        }
        EXPECT_GT(normals[0].Angle(normals[1]), 0.1);
        EXPECT_LT(normals[1].Angle(normals[2]), kTol);
        EXPECT_LT(normals[1].Angle(normals[3]), kTol);
    }
    // A point on the cylinder of the distance: the one plane touching it there.
    for (int orientation : {0, 1}) {
        const Solved s = Solve(Record({{line, CONSTR_KIND_DISTANCE, 3.0, orientation}, {onCylinder, 0}}));
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        EXPECT_LT(Pln(s).Axis().Direction().Angle(off), kTol);
        EXPECT_NEAR(Pln(s).Distance(rail), 3.0, kTol);
    }
    // A distance 0: the plane through the line and the point.
    Solved s = Solve(Record({{line, CONSTR_KIND_DISTANCE, 0.0}, {farPoint, 0}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    EXPECT_TRUE(Pln(s).Contains(rail, kTol, kTol));
    EXPECT_LT(Pln(s).Distance(far), kTol);
    // Through the skew line: the plane containing it parallel to the first, only
    // at the distance between them.
    s = Solve(Record({{skew, CONSTR_KIND_THROUGH}, {line, CONSTR_KIND_DISTANCE, 5.0}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    EXPECT_NEAR(Pln(s).Distance(rail), 5.0, kTol);
    EXPECT_TRUE(Pln(s).Contains(
        gp_Lin(skewAt, gp_Dir(across.X() + 0.3 * ld[0], across.Y() + 0.3 * ld[1], across.Z() + 0.3 * ld[2])), kTol,
        kTol));

    // Parallel or perpendicular to a plane the line is parallel to: the plane at
    // the distance on either side.
    const tag_t ground = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {1, -2, 0});
    const gp_Dir groundNormal(1, -2, 0);
    for (int orientation : {0, 1}) {
        s = Solve(Record({{line, CONSTR_KIND_DISTANCE, 2.5, orientation}, {ground, CONSTR_KIND_PARALLEL}}));
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        EXPECT_LT(Pln(s).Axis().Direction().Angle(groundNormal), kTol);
        EXPECT_NEAR(Pln(s).Distance(rail), 2.5, kTol);
        EXPECT_NEAR(Pln(s).Distance(rail.Location().Translated(gp_Vec(groundNormal) * 2.5)),
                    orientation == 0 ? 0.0 : 5.0, kTol);

        s = Solve(Record({{ground, CONSTR_KIND_PERPENDICULAR}, {line, CONSTR_KIND_DISTANCE, 2.5, orientation}}));
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        ExpectFrame(s);
        EXPECT_NEAR(Pln(s).Axis().Direction().Angle(groundNormal), M_PI / 2, kTol);
        EXPECT_NEAR(Pln(s).Distance(rail), 2.5, kTol);
        EXPECT_GT(gp_Vec(rail.Location(), Pln(s).Location()).Dot(Pln(s).Axis().Direction()), 0.0);
    }

    // Through a line at an angle to another line: turned about the line through
    // from the plane containing it parallel to the other (OpenCASCADE turns that
    // plane's normal), which for perpendicular lines is the angle between the other
    // line and the plane.
    const std::vector<double> hp = {0, 4, 1}, hd = {1, 1, 0.5};
    const tag_t hinge = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, hp, hd);
    const gp_Ax1 hingeAxis(gp_Pnt(hp[0], hp[1], hp[2]), gp_Dir(hd[0], hd[1], hd[2]));
    const std::vector<double> perpendicular = {1, -1, 0};
    for (const std::vector<double>& reference : {ld, perpendicular}) {
        const tag_t other = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {9, 9, 9}, reference);
        const gp_Dir otherDir(reference[0], reference[1], reference[2]);
        const gp_Dir start(hingeAxis.Direction().Crossed(otherDir));
        for (int orientation : {0, 1}) {
            s = Solve(Record({{other, CONSTR_KIND_ANGLE, 35.0, orientation}, {hinge, CONSTR_KIND_THROUGH}}));
            ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
            ExpectFrame(s);
            EXPECT_TRUE(Pln(s).Contains(gp_Lin(hingeAxis), kTol, kTol));
            const double turn = (orientation == 0 ? 35.0 : -35.0) * M_PI / 180;
            EXPECT_LT(Pln(s).Axis().Direction().Angle(start.Rotated(hingeAxis, turn)), kTol);
            if (reference == perpendicular) {
                EXPECT_NEAR(std::abs(M_PI / 2 - Pln(s).Axis().Direction().Angle(otherDir)), 35.0 * M_PI / 180, kTol);
            }
        }
    }

    // What fixes no plane: a point nearer the line than the distance or on it, a
    // skew line at another distance, a line crossing the parallel plane, a line
    // along the perpendicular plane's normal, parallel lines for an angle, a
    // distance from a line alone.
    const tag_t near = testsupport::AddConstraintGeometry(
        CONSTR_GEOMETRY_POINT,
        {rail.Location().X() + off.X(), rail.Location().Y() + off.Y(), rail.Location().Z() + off.Z()});
    const tag_t onLine = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT,
                                                            {lp[0] + ld[0], lp[1] + ld[1], lp[2] + ld[2]});
    const tag_t flat = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {0, 0, 1});
    const tag_t normalTo = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, ld);
    struct Case {
        const char* what;
        std::vector<Con> cons;
    };
    for (const Case& c : std::vector<Case>{
             {"point nearer than the distance", {{line, CONSTR_KIND_DISTANCE, 3.0}, {near, 0}}},
             {"point on the line", {{line, CONSTR_KIND_DISTANCE, 3.0}, {onLine, 0}}},
             {"point on the line, distance 0", {{line, CONSTR_KIND_DISTANCE, 0.0}, {onLine, 0}}},
             {"skew line at another distance", {{line, CONSTR_KIND_DISTANCE, 4.0}, {skew, 0}}},
             {"line crossing the parallel plane", {{line, CONSTR_KIND_DISTANCE, 1.0}, {flat, CONSTR_KIND_PARALLEL}}},
             {"line along the plane's normal",
              {{line, CONSTR_KIND_DISTANCE, 1.0}, {normalTo, CONSTR_KIND_PERPENDICULAR}}},
             {"angle to a parallel line", {{parallel, CONSTR_KIND_ANGLE, 30.0}, {line, 0}}},
             {"distance from a line alone", {{line, CONSTR_KIND_DISTANCE, 1.0}}},
         }) {
        Solved refused;
        refused.origin[0] = 42;
        const CONSTR_MNGMT_data_t data = Record(c.cons);
        refused.status = CONSTR_MNGMT_plane_evaluate(&data, refused.origin, refused.normal, &refused.matrix,
                                                     &refused.error);
        EXPECT_EQ(refused.status, CONSTR_SOLVE_FAILED) << c.what;
        EXPECT_EQ(refused.origin[0], 42) << c.what;
    }

    // The alternates of a distance through a point: the two planes, once each.
    CONSTR_MNGMT_data_t solutions[10];
    int count = 0;
    const CONSTR_MNGMT_data_t data = Record({{line, CONSTR_KIND_DISTANCE, 3.0}, {farPoint, 0}});
    ASSERT_EQ(CONSTR_MNGMT_plane_ask_constraints_all(&data, &count, solutions, 10), 0);
    EXPECT_EQ(count, 2);
}

TEST_F(PlaneSolver, TangentToACylinder) {
    const double axisPoint[3] = {1, 1, 0};
    const tag_t cyl = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_CYLINDER, {1, 1, 0}, {0, 0, 3}, 2.0);
    const tag_t outside = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {6, 1, 4});
    for (int orientation : {0, 1}) {
        const Solved s = Solve(Record({{cyl, CONSTR_KIND_TANGENT, 0, orientation}, {outside, CONSTR_KIND_THROUGH}}));
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        ExpectFrame(s);
        EXPECT_NEAR(DistanceToPlane(s, axisPoint), 2.0, kTol);
        EXPECT_NEAR(s.normal[2], 0.0, kTol);
        const double q[3] = {6, 1, 4};
        EXPECT_LT(DistanceToPlane(s, q), kTol);
        EXPECT_NEAR(s.normal[1], (orientation == 0 ? 1 : -1) * std::sqrt(1 - 0.16), kTol);
    }
    const tag_t wall = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {1, 0, 0});
    const Solved s = Solve(Record({{cyl, CONSTR_KIND_TANGENT}, {wall, CONSTR_KIND_PARALLEL}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    EXPECT_NEAR(s.origin[0], 3.0, kTol);
}

TEST_F(PlaneSolver, DegenerateSetsAreRefusedWritingNothing) {
    const tag_t p = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 0});
    const tag_t q = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 1, 1});
    const tag_t onLine = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {3, 3, 3});
    const tag_t line = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 0, 0}, {1, 1, 1});
    const tag_t skew = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {0, 5, 1}, {1, 0, 0});
    const tag_t ground = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {0, 0, 1});
    const tag_t cyl = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0);
    const tag_t inside = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 0, 5});
    const tag_t zero = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_DIRECTION, {0, 0, 0}, {0, 0, 0});
    const tag_t nan = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {NAN, 0, 0});
    struct Case {
        const char* what;
        std::vector<Con> cons;
    };
    const std::vector<Case> cases = {
        {"collinear points", {{p, 0}, {q, 0}, {onLine, 0}}},
        {"repeated point", {{p, 0}, {q, 0}, {q, 0}}},
        {"point on the line", {{line, 0}, {onLine, 0}}},
        {"skew lines", {{line, 0}, {skew, 0}}},
        {"angle to a line crossing the plane", {{line, 0}, {ground, CONSTR_KIND_ANGLE, 30}}},
        {"point inside the cylinder", {{cyl, CONSTR_KIND_TANGENT}, {inside, 0}}},
        {"zero direction", {{p, 0}, {zero, CONSTR_KIND_PERPENDICULAR}}},
        {"not finite", {{nan, 0}, {ground, CONSTR_KIND_PARALLEL}}},
        {"unknown geometry", {{12345, 0}}},
        {"a set it does not know", {{p, 0}, {q, 0}}},
        {"no constraint", {}},
    };
    for (const Case& c : cases) {
        Solved s;
        s.origin[0] = 42;
        const CONSTR_MNGMT_data_t data = Record(c.cons);
        s.status = CONSTR_MNGMT_plane_evaluate(&data, s.origin, s.normal, &s.matrix, &s.error);
        EXPECT_EQ(s.status, CONSTR_SOLVE_FAILED) << c.what;
        EXPECT_EQ(s.error, 0) << c.what;
        EXPECT_EQ(s.origin[0], 42) << c.what;
    }
    CONSTR_MNGMT_data_t four = Record({{p, 0}});
    four.num_constraints = 4;
    EXPECT_EQ(Solve(four).error, CONSTR_ERR_BAD_RECORD);
}

TEST_F(PlaneSolver, FlipAndOffsetMoveTheSolvedPlane) {
    testsupport::ScratchPart part{"constr_plane_offset.prt"};
    const tag_t exp = EXP_create_exp_tag(part.Tag(), "gap=5");
    const tag_t ground = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 1}, {0, 0, 1});
    const tag_t point = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 1});
    struct Case {
        bool flip, offsetFlip;
        int method;
        double z, nz;
    };
    // The offset runs along the solved (possibly flipped) normal, reversed once
    // more by its own flip; methods without offset ignore it.
    for (const Case& c : {Case{false, false, 19, 6, 1}, Case{true, false, 19, 6, -1}, Case{true, true, 19, -4, -1},
                          Case{false, true, 19, -4, 1}, Case{false, false, 0, 1, 1}}) {
        CONSTR_MNGMT_data_t data = Record({{point, CONSTR_KIND_THROUGH}, {ground, CONSTR_KIND_PARALLEL}});
        data.flip = c.flip;
        data.method_type = c.method;
        const CONSTR_MNGMT_offset_data_t offset{exp, c.offsetFlip ? 1 : 0};
        CONSTR_MNGMT_set_offset_and_flip(&data, &offset);
        const Solved s = Solve(data);
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        EXPECT_NEAR(s.origin[2], c.z, kTol) << c.flip << c.offsetFlip << c.method;
        EXPECT_NEAR(s.normal[2], c.nz, kTol);
        // Moving back undoes the offset.
        double back[3];
        CONSTR_MNGMT_adjust_plane_origin_for_offset(s.origin, s.normal, c.method ? 5.0 : 0.0, c.offsetFlip, c.flip,
                                                    false, back);
        EXPECT_NEAR(back[2], 1.0, kTol);
    }
}

// Faces are read through their face entities, or a face reference, in part
// units: a cylinder of radius 2 mm and height 5 mm about Z, its caps facing out.
// A kernel tag names no face (the part's tag of that number is read, if
// anything), nor does an edge.
TEST_F(PlaneSolver, FacesAreReadThroughTheirEntitiesInPartUnits) {
    testsupport::ScratchPart part{"constr_plane_faces.prt"};
    const int body = testsupport::TurnedCylinder(0.002, 0.005, 0.3);
    PX_create_body_entities(part.Tag(), body);
    tag_t side = NULL_TAG;
    int caps = 0;
    for (int face : testsupport::FacesOf(body)) {
        CONSTR_MNGMT_geometry_s g;
        ASSERT_TRUE(CONSTR_MNGMT_ask_geometry(pxlook(face), &g));
        if (g.kind == CONSTR_GEOMETRY_CYLINDER) {
            side = pxlook(face);
            EXPECT_NEAR(g.radius, 2.0, kTol);
            EXPECT_NEAR(std::abs(g.vector[2]), 1.0, kTol);
            EXPECT_NEAR(std::hypot(g.point[0], g.point[1]), 0.0, kTol);
        } else {
            ASSERT_EQ(g.kind, CONSTR_GEOMETRY_PLANE);
            ++caps;
            const bool top = g.point[2] > 1.0;
            EXPECT_NEAR(g.point[2], top ? 5.0 : 0.0, kTol);
            EXPECT_NEAR(g.vector[2], top ? 1.0 : -1.0, kTol);
        }
        if (!ES_solid_is_a_face(static_cast<tag_t>(face))) {
            EXPECT_FALSE(CONSTR_MNGMT_ask_geometry(static_cast<tag_t>(face), &g)) << "kernel face " << face;
        }
    }
    ASSERT_NE(side, NULL_TAG);
    EXPECT_EQ(caps, 2);
    CONSTR_MNGMT_geometry_s referenced;
    ASSERT_TRUE(CONSTR_MNGMT_ask_geometry(FREF_create(side, FREC_create(part.Tag(), 1)), &referenced));
    EXPECT_EQ(referenced.kind, CONSTR_GEOMETRY_CYLINDER);
    EXPECT_NEAR(referenced.radius, 2.0, kTol);

    const tag_t outside = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 4, 1});
    const Solved s = Solve(Record({{side, CONSTR_KIND_TANGENT}, {outside, 0}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    const double centre[3] = {0, 0, 3};
    EXPECT_NEAR(DistanceToPlane(s, centre), 2.0, kTol);
    CONSTR_MNGMT_geometry_s none;
    EXPECT_FALSE(CONSTR_MNGMT_ask_geometry(pxlook(testsupport::EdgesOf(body)[0]), &none));
}

// A linear edge of a body is a line, named by its edge entity or an edge
// reference, in part units: from its first vertex to its second. A plane through
// an edge of a 10 mm block and a point off it contains both.
TEST_F(PlaneSolver, LinearEdgesAreReadAsLines) {
    testsupport::ScratchPart part{"constr_plane_edges.prt"};
    const int body = testsupport::SolidBlockMm(10.0);
    PX_create_body_entities(part.Tag(), body);
    const tag_t edge = pxlook(testsupport::EdgesOf(body)[0]);
    double start[3], end[3];
    ASSERT_EQ(PX_edge_ask_vertices(edge, start, end), 0);
    for (const tag_t named : {edge, EREF_create(edge, NULL_TAG, NULL_TAG)}) {
        CONSTR_MNGMT_geometry_s g;
        ASSERT_TRUE(CONSTR_MNGMT_ask_geometry(named, &g)) << named;
        EXPECT_EQ(g.kind, CONSTR_GEOMETRY_LINE);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(g.point[i], start[i], kTol);
            EXPECT_NEAR(g.vector[i], end[i] - start[i], kTol);
        }
    }
    // The block's centre lies off every edge.
    const tag_t centre = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {5, 5, 5});
    const Solved s = Solve(Record({{edge, CONSTR_KIND_THROUGH}, {centre, CONSTR_KIND_THROUGH}}));
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    const double q[3] = {5, 5, 5};
    EXPECT_LT(DistanceToPlane(s, start), kTol);
    EXPECT_LT(DistanceToPlane(s, end), kTol);
    EXPECT_LT(DistanceToPlane(s, q), kTol);
}

// The alternate solutions: each distinct plane once, in the same order whatever
// the record's own choices, each a solved record of the set; a set that does not
// solve has none.
TEST_F(PlaneSolver, AlternateSolutionsAreListedOnceInAFixedOrder) {
    const tag_t cyl = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_CYLINDER, {1, 1, 0}, {0, 0, 3}, 2.0);
    const tag_t outside = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {6, 1, 4});
    const tag_t base = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 1}, {0, 0, 1});
    CONSTR_MNGMT_data_t solutions[CONSTR_MNGMT_MAX_SOLUTIONS];
    int count = -1;
    std::vector<double> firstNormals;
    for (int orientation : {0, 1}) {
        const CONSTR_MNGMT_data_t tangent = Record(
            {{cyl, CONSTR_KIND_TANGENT, 0, orientation}, {outside, CONSTR_KIND_THROUGH}});
        ASSERT_EQ(CONSTR_MNGMT_plane_ask_constraints_all(&tangent, &count, solutions, 10), 0);
        // Two tangent planes through the point (the orientation of the point's
        // entry chooses nothing).
        ASSERT_EQ(count, 2);
        for (int i = 0; i < count; ++i) {
            const Solved s = Solve(solutions[i]);
            ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(solutions[i].normal[k], s.normal[k], kTol);
            const double axisPoint[3] = {1, 1, 0}, q[3] = {6, 1, 4};
            EXPECT_NEAR(DistanceToPlane(s, axisPoint), 2.0, kTol);
            EXPECT_LT(DistanceToPlane(s, q), kTol);
        }
        EXPECT_LT(Dot(solutions[0].normal, solutions[1].normal), 1.0 - 1e-3);
        firstNormals.push_back(solutions[0].normal[1]);
    }
    EXPECT_EQ(firstNormals[0], firstNormals[1]);

    // A distance: one plane on each side; the index follows the side value.
    CONSTR_MNGMT_data_t distance = Record({{base, CONSTR_KIND_DISTANCE, 3}});
    distance.constraints[0].role = 1;
    ASSERT_EQ(CONSTR_MNGMT_plane_ask_constraints_all(&distance, &count, solutions, 10), 0);
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(solutions[0].origin[2], 4.0, kTol);
    EXPECT_NEAR(solutions[1].origin[2], -2.0, kTol);
    EXPECT_EQ(solutions[1].constraints[0].role, 1);
    // At most the number asked for.
    ASSERT_EQ(CONSTR_MNGMT_plane_ask_constraints_all(&distance, &count, solutions, 1), 0);
    EXPECT_EQ(count, 1);

    // Collinear points solve nothing; more than three constraints are refused.
    const tag_t a = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 0}),
                b = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 0, 0}),
                c = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {2, 0, 0});
    const CONSTR_MNGMT_data_t line = Record(
        {{a, CONSTR_KIND_THROUGH}, {b, CONSTR_KIND_THROUGH}, {c, CONSTR_KIND_THROUGH}});
    ASSERT_EQ(CONSTR_MNGMT_plane_ask_constraints_all(&line, &count, solutions, 10), 0);
    EXPECT_EQ(count, 0);
    CONSTR_MNGMT_data_t bad = line;
    bad.num_constraints = 4;
    EXPECT_EQ(CONSTR_MNGMT_plane_ask_constraints_all(&bad, &count, solutions, 10), CONSTR_ERR_BAD_RECORD);
    EXPECT_EQ(count, 0);
}
