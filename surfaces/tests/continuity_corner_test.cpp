// Corner words of the continuity fit: which corners of a surface between walls
// are tested, what the test asks of the walls and the surface's boundary
// curves, and the poles per direction the words require.
#include "surfaces/continuity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numerics/cnstr_fit.h"
#include "numerics/cnstr_fit_discont.h"
#include "numerics/ffm_solvers.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/log.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

// Corner words and the poles they need: a flat bilinear patch over [0, 1]^2
// (millimetres) at z = 0, its sides' walls kernel sheets. Every fit side
// carries three boundary points (its ends and middle, listed out of order)
// with the patch's own position, normal and first derivatives, as a coplanar
// wall gives them.

namespace {

using testsupport::P4;

// A flat sheet z = height over [x0, x1] x [-1, 2] (millimetres).
int FlatWall(double x0, double x1, double height = 0.0) {
    constexpr double k = 0.001;
    double poles[12] = {x0 * k, -k, height * k, x1 * k, -k, height * k,
                        x0 * k, 2 * k, height * k, x1 * k, 2 * k, height * k};
    return testsupport::BezierSheet(1, 1, poles);
}

BSURF_DATA* FlatPatch(int order_u, const std::vector<double>& ku) {
    const int nu = static_cast<int>(ku.size()) - order_u;
    std::vector<P4> poles;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < nu; ++i) poles.push_back({double(i) / (nu - 1), double(j), 0.0, 1.0});
    return testsupport::MakeSurface(order_u, 2, ku, {0, 0, 1, 1}, poles);
}

struct CornerProblem {
    testsupport::FitRecord record;
    BSURF_DATA* surface;
    CornerProblem(const int order[4], const int walls[4], BSURF_DATA* s) : surface(s) {
        CNSTR_FIT_INFO* f = record.fit;
        M_RAIL_describe_fit_surface(surface, f->layout);
        const double tolerances[3] = {1e-3, 0.05, 0.01};
        for (int side = 0; side < 4; ++side) {
            std::vector<testsupport::WallPoint> points;
            for (double t : {1.0, 0.0, 0.5}) {
                const double u = side < 2 ? side : t, v = side < 2 ? t : side - 2;
                points.push_back(testsupport::PointOfWall(surface, u, v, u, v, tolerances));
            }
            f->bndry_data->bndry_points[side] = testsupport::FitPoints(points);
            f->bndry_data->continuity[side] = order[side];
            f->bndry_data->wall[side] = walls[side];
        }
    }
    ~CornerProblem() {
        if (surface) ev4350(surface);
    }
    // The boundary point of a fit side at parameter t along it (listed 1, 0, 0.5).
    double* Row(int side, double t, int row) {
        return &record.fit->bndry_data->bndry_points[side]->coords[row][t == 1.0 ? 0 : t == 0.0 ? 1 : 2];
    }
    int Measure(int raise = 0, int max_degree = 7, int max_segments = 20) {
        const int flags[2] = {raise, raise}, degrees[2] = {max_degree, max_degree};
        const int segments[2] = {max_segments, max_segments};
        return M_RAIL_measure_side_continuity(&surface, flags, degrees, segments, record.fit);
    }
};

}  // namespace

// A corner is tested when either of its sides asks for curvature and neither
// for more; its word is 1 only when every test passes: each walled side's
// boundary curve meets its wall at the corner, and where both sides have walls
// both sides' boundary data carry derivatives there and give normal
// curvatures along the corner's diagonal whose magnitudes differ by less than
// 1e-6. A direction then needs 4 poles when both corners of a side running
// along it have word 1, 3 when any corner has, else 2; the missing ones come
// as span-centre knots, and the fit's description follows the surface.
TEST(SurfaceContinuity, CornerWordsSetThePolesTheSurfaceNeeds) {
    const int wall = FlatWall(-1, 2), half = FlatWall(0.5, 2), above = FlatWall(-1, 2, 5.0);
    struct Case {
        const char* name;
        int order[4];
        int walls[4];
        int words[2][2];  // [side 0, 1][side 2, 3]
        int poles_u, poles_v;
        int tweak = 0;  // 1, 2: corner (0, 2) of side 0's / side 2's data without derivatives; 3, 4: curvatures
    };
    const Case cases[] = {
        {"AllCurvature", {2, 2, 2, 2}, {wall, wall, wall, wall}, {{1, 1}, {1, 1}}, 4, 4},
        {"Side0Only", {2, 0, 0, 0}, {wall, 0, 0, 0}, {{1, 1}, {0, 0}}, 3, 4},
        {"Side2Only", {0, 0, 2, 0}, {0, 0, wall, 0}, {{1, 0}, {1, 0}}, 4, 3},
        {"Side1OffItsWall", {0, 2, 0, 0}, {0, above, 0, 0}, {{0, 0}, {0, 0}}, 2, 2},
        {"Side2WallOnItsFarHalf", {0, 0, 2, 0}, {0, 0, half, 0}, {{0, 0}, {1, 0}}, 3, 3},
        {"TangentOnly", {1, 1, 1, 1}, {wall, wall, wall, wall}, {{0, 0}, {0, 0}}, 2, 2},
        {"AnOrderAboveCurvature", {2, 0, 3, 0}, {wall, 0, wall, 0}, {{0, 1}, {0, 0}}, 3, 3},
        {"FirstSideWithoutDerivatives", {2, 2, 2, 2}, {wall, wall, wall, wall}, {{0, 1}, {1, 1}}, 4, 4, 1},
        {"SecondSideWithoutDerivatives", {2, 2, 2, 2}, {wall, wall, wall, wall}, {{0, 1}, {1, 1}}, 4, 4, 2},
        {"CurvaturesDiffer", {2, 2, 2, 2}, {wall, wall, wall, wall}, {{0, 1}, {1, 1}}, 4, 4, 3},
        {"CurvaturesNearlyEqual", {2, 2, 2, 2}, {wall, wall, wall, wall}, {{1, 1}, {1, 1}}, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CornerProblem p(c.order, c.walls, FlatPatch(2, {0, 0, 1, 1}));
        if (c.tweak == 1 || c.tweak == 2)
            for (int r = 6; r < 21; ++r) *p.Row(c.tweak == 1 ? 0 : 2, 0.0, r) = 0.0;
        // Normal curvature along the diagonal (1, 1)/sqrt 2: half the z of s_uu.
        // Side 2's point at the same corner keeps its flat data (curvature 0).
        if (c.tweak == 3) *p.Row(0, 0.0, 14) = 2e-5;   // 1e-5 apart
        if (c.tweak == 4) *p.Row(0, 0.0, 14) = 4e-7;   // 2e-7 apart
        ASSERT_EQ(p.Measure(), 0);
        for (int us = 0; us < 2; ++us)
            for (int vs = 0; vs < 2; ++vs)
                EXPECT_EQ(p.record.fit->bndry_data->twist[us][vs], c.words[us][vs]) << us << vs;
        EXPECT_EQ(p.surface->num_poles_u, c.poles_u);
        EXPECT_EQ(p.surface->num_poles_v, c.poles_v);
        EXPECT_EQ(p.surface->order_u, 2);
        EXPECT_EQ(p.surface->order_v, 2);
        EXPECT_EQ(p.record.fit->layout->num_poles_u, c.poles_u);
        EXPECT_EQ(p.record.fit->layout->num_poles_v, c.poles_v);
    }
    int sheets[3] = {wall, half, above};
    TK_ENTITY_delete(3, sheets);
}

// In a direction of degree mode 2 the degree is raised first, by at most the
// room below the maximum degree and the poles missing, on a single span only;
// the rest come as span-centre knots within the segment limit. A degree already
// above the maximum, a raise over several spans and a segment limit already
// passed are refused with -2; a direction missing no pole is left unchecked.
TEST(SurfaceContinuity, CornerPolesComeFromADegreeRaiseFirst) {
    const int wall = FlatWall(-1, 2);
    const int order[4] = {2, 2, 2, 2}, walls[4] = {wall, wall, wall, wall};
    struct Case {
        const char* name;
        std::vector<double> ku;
        int max_degree, max_segments, status;
        int order_u, poles_u;
        bool tangent_only = false;
    };
    const Case cases[] = {
        {"RaisedFully", {0, 0, 1, 1}, 3, 0, 0, 4, 4},
        {"RaisedOnceThenAKnot", {0, 0, 1, 1}, 2, 20, 0, 3, 4},
        {"NoRoomToRaise", {0, 0, 1, 1}, 1, 20, 0, 2, 4},
        {"DegreeAboveTheMaximum", {0, 0, 1, 1}, 0, 20, -2, 2, 2},
        {"SeveralSpans", {0, 0, 0.5, 1, 1}, 3, 20, -2, 2, 3},
        {"SegmentLimitPassed", {0, 0, 1, 1}, 2, 0, -2, 3, 3},
        // Tangency only: no corner is tested, no pole is missing, nothing is checked.
        {"NothingMissing", {0, 0, 1, 1}, 0, 0, 0, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int tangent[4] = {1, 1, 1, 1};
        CornerProblem p(c.tangent_only ? tangent : order, walls, FlatPatch(2, c.ku));
        EXPECT_EQ(p.Measure(1, c.max_degree, c.max_segments), c.status);
        EXPECT_EQ(p.surface->order_u, c.order_u);
        EXPECT_EQ(p.surface->num_poles_u, c.poles_u);
        if (c.status == 0) {
            EXPECT_EQ(p.surface->num_poles_v, c.poles_u);
            EXPECT_EQ(p.record.fit->layout->degree_u, c.order_u - 1);
        }
    }
    TK_ENTITY_delete(1, &wall);
}
