// The constraint manager's solvers of particular plane types: a point with a
// direction, the normal plane of a curve at a point, the centre plane of two
// planes, and the point of a constraint's geometry; each checked by the
// geometric condition of its plane, with the sets it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "numera/vector.h"
#include "testsupport/constraint_geometry.h"
#include "solidshape/constr_plane_solvers.h"

#include "plane_solve.h"

namespace {

using Orvo::Math::Dot;

constexpr double kTol = 1e-12;

CONSTR_MNGMT_data_t Record(std::vector<tag_t> geometry) {
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    data.num_constraints = data.num_geoms = static_cast<int>(geometry.size());
    for (std::size_t i = 0; i < geometry.size(); ++i) data.constraints[i].geom = geometry[i];
    return data;
}


class ConstrPlaneSolvers : public ::testing::Test {
protected:
    testsupport::ConstraintGeometryInstalled installed;
};

TEST_F(ConstrPlaneSolvers, PointAndDirectionInEitherOrder) {
    const tag_t point = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {1, 2, 3});
    const tag_t line = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {-4, 0, 9}, {0, 3, 4});
    for (const auto& order : {std::vector<tag_t>{point, line}, std::vector<tag_t>{line, point}}) {
        const Solved s = Solve(CONSTR_MNGMT_solver_plane_pt_dir, Record(order));
        ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
        EXPECT_NEAR(s.normal[1], 0.6, kTol);
        EXPECT_NEAR(s.normal[2], 0.8, kTol);
        EXPECT_EQ(s.origin[0], 1.0);
        EXPECT_NEAR(Dot(s.matrix.m + 6, s.normal), 1.0, kTol);  // Z is the normal
    }
    // Two points, or a point without the second constraint: no plane, nothing written.
    const Solved two = Solve(CONSTR_MNGMT_solver_plane_pt_dir, Record({point, point}));
    EXPECT_EQ(two.status, CONSTR_SOLVE_FAILED);
    EXPECT_EQ(two.origin[0], 7.0);
    EXPECT_EQ(Solve(CONSTR_MNGMT_solver_plane_pt_dir, Record({point})).status, CONSTR_SOLVE_FAILED);
}

TEST_F(ConstrPlaneSolvers, TheNormalPlaneOfACurveAtAPoint) {
    // A point on a curve carries the curve's tangent; a free point has none.
    const tag_t onCurve = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 1, 0}, {0, 0, -2});
    CONSTR_MNGMT_data_t data = Record({onCurve});
    data.flip = 1;
    const Solved s = Solve(CONSTR_MNGMT_solver_plane_frenet, data);
    ASSERT_EQ(s.status, CONSTR_SOLVE_SOLVED);
    EXPECT_NEAR(s.normal[2], 1.0, kTol);  // the tangent (0, 0, -1), flipped
    EXPECT_EQ(s.origin[1], 1.0);
    EXPECT_EQ(Solve(CONSTR_MNGMT_solver_plane_frenet,
                    Record({testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 0})}))
                  .status,
              CONSTR_SOLVE_FAILED);
}

TEST_F(ConstrPlaneSolvers, TheCentrePlaneOfTwoPlanes) {
    const tag_t low = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 1}, {0, 0, 1});
    const tag_t high = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {5, 5, 4}, {0, 0, -1});
    const Solved mid = Solve(CONSTR_MNGMT_solver_plane_pln_center_general, Record({low, high}));
    ASSERT_EQ(mid.status, CONSTR_SOLVE_SOLVED);
    EXPECT_NEAR(mid.origin[2], 2.5, kTol);
    EXPECT_NEAR(std::abs(mid.normal[2]), 1.0, kTol);
    // Crossing planes: a bisector, through their line, at equal angles to both.
    const tag_t xz = testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_PLANE, {0, 0, 0}, {0, 1, 0});
    const Solved bis = Solve(CONSTR_MNGMT_solver_plane_pln_center_general, Record({low, xz}));
    ASSERT_EQ(bis.status, CONSTR_SOLVE_SOLVED);
    EXPECT_NEAR(std::abs(bis.normal[1]), std::abs(bis.normal[2]), kTol);
    const double onBoth[3] = {3, 0, 1};  // on the line where the planes meet
    const double w[3] = {onBoth[0] - bis.origin[0], onBoth[1] - bis.origin[1], onBoth[2] - bis.origin[2]};
    EXPECT_NEAR(Dot(w, bis.normal), 0.0, 1e-9);
    // A plane and a point are no centre pair.
    EXPECT_EQ(Solve(CONSTR_MNGMT_solver_plane_pln_center_general,
                    Record({low, testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_POINT, {0, 0, 0})}))
                  .status,
              CONSTR_SOLVE_FAILED);
}

TEST_F(ConstrPlaneSolvers, ThePointOfAConstraintsGeometry) {
    CONSTR_MNGMT_data_t data = Record({testsupport::AddConstraintGeometry(CONSTR_GEOMETRY_LINE, {1, 2, 3}, {1, 0, 0})});
    double p[3] = {0, 0, 0};
    EXPECT_EQ(CONSTR_MNGMT__get_point_geometry(&data.constraints[0], p), 0);
    EXPECT_EQ(p[2], 3.0);
    data.constraints[0].geom = 42;  // no geometry
    EXPECT_EQ(CONSTR_MNGMT__get_point_geometry(&data.constraints[0], p), CONSTR_ERR_NO_POINT);
    // A record of more constraints than entries is an error of the record.
    CONSTR_MNGMT_data_t bad = Record({});
    bad.num_constraints = 4;
    EXPECT_EQ(Solve(CONSTR_MNGMT_solver_plane_frenet, bad).error, CONSTR_ERR_BAD_RECORD);
}

}  // namespace
