// The records of the continuity fit as its set-up fills them: the fixed-pole
// list of the boundaries and the held interior columns, the surface parameters
// of the boundary points, the start options, the boundary call-back's list of
// boundary poles, and the refusals of null input.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "surfaces/continuity.h"
#include "surfaces/mesh_rebuild.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/records.h"

namespace {

using testsupport::P4;

// A cubic boundary curve of n poles, pole k at (x0 + k, y0, k²) of weight w(k).
BCURVE_DATA* Side(int n, double x0, double y0) {
    std::vector<P4> poles;
    for (int k = 0; k < n; ++k) poles.push_back({x0 + k, y0, double(k * k), 1.0 + 0.25 * k});
    return testsupport::MakeCurve(std::min(n, 4), testsupport::UniformKnots(n, std::min(n, 4) - 1), poles);
}

// The fixed-pole list holds 2 p0 + 2 p1 - 4 poles (p0 along side 0, p1 along
// side 1), in this order: all of side 0 at (0, j), all of side 2 at (last, j),
// the inner poles of side 1 at (i, 0) and of side 3 at (i, last), each at its
// position (the weight divided out). The flagged interior columns, with their
// parameters, replace the first iso-curve family; both families are emptied.
TEST(ContinuityRecords, BoundaryPolesAndFlaggedColumnsAreHeld) {
    testsupport::FitRecord record;
    FIT_CNSTR_DATA_INFO* c = record.fit->cnstr_data;
    // A row held before goes.
    c->num_iso_v = 1;
    c->iso_v_curves = static_cast<BCURVE_DATA**>(SM_calloc(1, sizeof(BCURVE_DATA*)));
    c->iso_v_params = static_cast<double*>(SM_calloc(1, sizeof(double)));
    c->iso_v_curves[0] = Side(4, 0, 9);

    const int p0 = 3, p1 = 4;
    BCURVE_DATA* const sides[4] = {Side(p0, 0, 0), Side(p1, 10, 0), Side(p0, 20, 0), Side(p1, 30, 0)};
    BCURVE_DATA* const columns[3] = {Side(p0, 40, 0), Side(p0, 50, 0), Side(p0, 60, 0)};
    const double params[3] = {0.2, 0.5, 0.8};
    const unsigned char flags[3] = {1, 0, 1};
    ASSERT_EQ(M_RAIL_fix_boundary_poles(sides, 3, columns, params, flags, record.fit), 0);

    // (side, pole index along it, i, j) of each entry in order.
    struct Entry {
        int side, k, i, j;
    };
    std::vector<Entry> expected;
    for (int j = 0; j < p0; ++j) expected.push_back({0, j, 0, j});
    for (int j = 0; j < p0; ++j) expected.push_back({2, j, p1 - 1, j});
    for (int i = 1; i < p1 - 1; ++i) expected.push_back({1, i, i, 0});
    for (int i = 1; i < p1 - 1; ++i) expected.push_back({3, i, i, p0 - 1});
    ASSERT_EQ(c->num_fixed, 2 * p0 + 2 * p1 - 4);
    for (int n = 0; n < c->num_fixed; ++n) {
        const Entry& e = expected[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(c->fixed_i[n], e.i);
        EXPECT_EQ(c->fixed_j[n], e.j);
        const double x = 10.0 * e.side + e.k;
        EXPECT_NEAR(c->fixed_x[n], x, 1e-12);
        EXPECT_NEAR(c->fixed_y[n], 0.0, 1e-12);
        EXPECT_NEAR(c->fixed_z[n], double(e.k * e.k), 1e-12);
    }
    ASSERT_EQ(c->num_iso_u, 2);
    EXPECT_EQ(c->iso_u_params[0], 0.2);
    EXPECT_EQ(c->iso_u_params[1], 0.8);
    EXPECT_EQ(c->iso_u_curves[0]->poles[0], 40.0);  // copies of the flagged columns
    EXPECT_EQ(c->iso_u_curves[1]->poles[0], 60.0);
    EXPECT_NE(c->iso_u_curves[0], columns[0]);
    EXPECT_EQ(c->num_iso_v, 0);

    // Refused, the list as it was: a missing boundary, boundaries whose
    // opposite sides differ in pole count, null input.
    BCURVE_DATA* const missing[4] = {sides[0], nullptr, sides[2], sides[3]};
    BCURVE_DATA* const firstMissing[4] = {nullptr, sides[1], sides[2], sides[3]};
    EXPECT_EQ(M_RAIL_fix_boundary_poles(firstMissing, 0, nullptr, nullptr, nullptr, record.fit), -2);
    BCURVE_DATA* const uneven[4] = {sides[0], sides[1], sides[1], sides[3]};
    EXPECT_EQ(M_RAIL_fix_boundary_poles(missing, 0, nullptr, nullptr, nullptr, record.fit), -2);
    EXPECT_EQ(M_RAIL_fix_boundary_poles(uneven, 0, nullptr, nullptr, nullptr, record.fit), -2);
    EXPECT_EQ(M_RAIL_fix_boundary_poles(nullptr, 0, nullptr, nullptr, nullptr, record.fit), -2);
    EXPECT_EQ(M_RAIL_fix_boundary_poles(sides, 0, nullptr, nullptr, nullptr, nullptr), -2);
    EXPECT_EQ(c->num_fixed, 2 * p0 + 2 * p1 - 4);
    EXPECT_EQ(c->num_iso_u, 2);
    for (BCURVE_DATA* r : sides) ev0952(r);
    for (BCURVE_DATA* r : columns) ev0952(r);
}

// A boundary point's pair: the point's parameter along its side (normalised on
// the side, taken onto the surface's range) and the first or last knot of the
// other direction. Sides 0 and 2 run along v at the first and the last u knot,
// sides 1 and 3 along u at the first and the last v knot.
TEST(ContinuityRecords, BoundaryPointsTakeTheSurfacesParameters) {
    std::vector<P4> poles;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) poles.push_back({double(i), double(j), 0, 1});
    BSURF_DATA* s = testsupport::MakeSurface(3, 3, {0, 0, 0, 1, 2, 2, 2}, {1, 1, 1, 3, 3, 3}, poles);
    ASSERT_NE(s, nullptr);
    DATA_POINT_INFO* points[4];
    DATA_PNT_LINK_LIST nodes[4];
    DATA_PNT_LINK_LIST* heads[4];
    for (int side = 0; side < 4; ++side) {
        points[side] = FFU_construct_data_point_info(24, 5, 1);
        nodes[side] = DATA_PNT_LINK_LIST{nullptr, nullptr, points[side], 0, 0.25};
        heads[side] = &nodes[side];
    }
    SRF_BNDRY_INFO info{};
    info.pnt_lists = heads;
    info.num_lists = 4;
    ASSERT_EQ(M_RAIL_set_boundary_point_params(s, &info), 0);
    const double expected[4][2] = {{0.0, 1.5}, {0.5, 1.0}, {2.0, 1.5}, {0.5, 3.0}};
    for (int side = 0; side < 4; ++side) {
        EXPECT_DOUBLE_EQ(points[side]->params[0][0], expected[side][0]) << side;
        EXPECT_DOUBLE_EQ(points[side]->params[1][0], expected[side][1]) << side;
    }
    EXPECT_EQ(M_RAIL_set_boundary_point_params(nullptr, &info), -2);
    EXPECT_EQ(M_RAIL_set_boundary_point_params(s, nullptr), -2);
    FFU_destruct_data_point_info(4, points);
    ev4350(s);
}

// The start options in their order; the smoothing weight is 1, or 1e-8 from
// fitting version 90 when either degree exceeds 6.
TEST(ContinuityRecords, StartOptions) {
    struct Case {
        int version, degree_u, degree_v;
        double smoothing;
    } const cases[] = {{90, 3, 3, 1.0},  {90, 6, 6, 1.0}, {90, 7, 3, 1e-8},
                       {90, 3, 7, 1e-8}, {89, 7, 7, 1.0}, {120, 3, 9, 1e-8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << ": " << c.degree_u << ", " << c.degree_v);
        testsupport::FittingVersion version(c.version);
        SRF_LAYOUT_INFO layout{};
        layout.degree_u = c.degree_u, layout.degree_v = c.degree_v;
        FIT_WEIGHT_INFO options;
        for (double& w : options.w) w = -1.0;
        M_RAIL_init_fit_options(&options, &layout);
        const double expected[17] = {0, 0, 0, 0, 1e-8, 0, 1e-8, 1e-9, 1e-5, c.smoothing, 0, 0, 0, 0, 1, 1, 1};
        for (int k = 0; k < 17; ++k) EXPECT_EQ(options.w[k], expected[k]) << k;
    }
}

// The boundary call-back refreshes the description from the surface it is
// given and holds every pole of its first and last rows and the first and last
// of every other row; the list is rebuilt only when its count changes.
TEST(ContinuityRecords, TheBoundaryCallBackHoldsTheBoundaryPoles) {
    const auto surface = [](int nu, int nv, double lift) {
        std::vector<P4> poles;
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) poles.push_back({double(i), double(j), lift, 2.0});
        return testsupport::MakeSurface(3, 3, testsupport::UniformKnots(nu, 2), testsupport::UniformKnots(nv, 2),
                                        poles);
    };
    testsupport::FitRecord record;
    const FIT_CNSTR_DATA_INFO* c = record.fit->cnstr_data;
    BSURF_DATA* a = surface(5, 4, 1.0);
    ASSERT_EQ(M_RAIL_fixed_boundary_poles_cb(a, nullptr, record.fit), 0);
    EXPECT_EQ(record.fit->layout->num_poles_u, 5);
    EXPECT_EQ(record.fit->layout->num_poles_v, 4);
    ASSERT_EQ(c->num_fixed, 2 * 5 + 2 * 4 - 4);
    std::vector<std::pair<int, int>> held;
    for (int n = 0; n < c->num_fixed; ++n) {
        held.emplace_back(c->fixed_i[n], c->fixed_j[n]);
        EXPECT_EQ(c->fixed_z[n], 1.0);
        const bool boundary = c->fixed_i[n] == 0 || c->fixed_i[n] == 4 || c->fixed_j[n] == 0 || c->fixed_j[n] == 3;
        EXPECT_TRUE(boundary) << c->fixed_i[n] << ", " << c->fixed_j[n];
    }
    std::sort(held.begin(), held.end());
    EXPECT_EQ(std::unique(held.begin(), held.end()), held.end());

    // The same count: the list stays as it was.
    BSURF_DATA* b = surface(5, 4, 3.0);
    ASSERT_EQ(M_RAIL_fixed_boundary_poles_cb(b, nullptr, record.fit), 0);
    EXPECT_EQ(c->fixed_z[0], 1.0);
    // Another count: rebuilt from the surface given.
    BSURF_DATA* d = surface(6, 4, 3.0);
    ASSERT_EQ(M_RAIL_fixed_boundary_poles_cb(d, nullptr, record.fit), 0);
    EXPECT_EQ(c->num_fixed, 2 * 6 + 2 * 4 - 4);
    EXPECT_EQ(c->fixed_z[0], 3.0);
    EXPECT_EQ(record.fit->layout->num_poles_u, 6);
    for (BSURF_DATA* s : {a, b, d}) ev4350(s);
}

// The boundary record takes each fit side's points from the work record's side
// (fit sides 0, 1, 2, 3 are work sides 0, 2, 1, 3): their value rows, the G0,
// G1 and G2 tolerances in rows 21 to 23 and their parameters; with the side's
// order, extra-derivative word, wall (only where the order is positive) and
// the wall-check mode. The corner record collects every side point in fit-side
// order and refers to the work record's boundary information.
TEST(ContinuityRecords, BoundaryAndCornerRecordsFromTheWorkRecord) {
    const int counts[4] = {2, 1, 0, 3};  // points per work side
    std::vector<DATA_POINT_INFO*> points;
    std::vector<DATA_PNT_LINK_LIST> nodes(6);
    DATA_PNT_LINK_LIST* heads[4] = {};
    int used = 0;
    for (int w = 0; w < 4; ++w)
        for (int k = 0; k < counts[w]; ++k) {
            DATA_POINT_INFO* p = FFU_construct_data_point_info(24, 5, 1);
            for (int r = 0; r < 24; ++r) p->coords[r][0] = 100.0 * w + r + 0.5 * k;
            for (int r = 0; r < 5; ++r) p->params[r][0] = 10.0 * w + r + 0.25 * k;
            points.push_back(p);
            DATA_PNT_LINK_LIST& node = nodes[used++];
            node = DATA_PNT_LINK_LIST{nullptr, nullptr, p, 0, 0.0};
            if (k > 0) (&node - 1)->next = &node;
            if (k == 0) heads[w] = &node;
        }
    SRF_BNDRY_INFO boundary{};
    boundary.pnt_lists = heads;
    boundary.num_lists = 4;
    M_RAIL_INFO info{};
    info.boundary_info = &boundary;
    info.g0_tolerance = 1e-5, info.g1_tolerance = 0.05, info.g2_tolerance = 0.01;
    const int order[4] = {2, 0, 1, 0}, extra[4] = {0, 1, 0, 0}, walls[4] = {71, 72, 73, 74};
    for (int w = 0; w < 4; ++w)
        info.side_continuity[w] = order[w], info.side_extra_derivatives[w] = extra[w], info.side_walls[w] = walls[w];
    info.wall_check_mode = 1;

    testsupport::FitRecord record;
    ASSERT_EQ(M_RAIL_setup_boundary_fit_data(&info, record.fit), 0);
    const BNDRY_DATA_INFO* b = record.fit->bndry_data;
    const int work[4] = {0, 2, 1, 3};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        const int w = work[f];
        EXPECT_EQ(b->continuity[f], order[w]);
        EXPECT_EQ(b->reserved[f], extra[w]);
        EXPECT_EQ(b->wall[f], order[w] > 0 ? walls[w] : 0);
        EXPECT_EQ(b->crv_check[f], 1);
        const DATA_POINT_INFO* set = b->bndry_points[f];
        if (counts[w] == 0) {
            EXPECT_TRUE(!set || set->num_points == 0);
            continue;
        }
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->num_points, counts[w]);
        for (int k = 0; k < counts[w]; ++k) {
            for (int r = 0; r < 21; ++r) EXPECT_EQ(set->coords[r][k], 100.0 * w + r + 0.5 * k) << r;
            EXPECT_EQ(set->coords[21][k], 1e-5);
            EXPECT_EQ(set->coords[22][k], 0.05);
            EXPECT_EQ(set->coords[23][k], 0.01);
            for (int r = 0; r < 5; ++r) EXPECT_EQ(set->params[r][k], 10.0 * w + r + 0.25 * k) << r;
        }
    }
    const FIT_DATA_INFO* corner = record.fit->fit_data;
    EXPECT_EQ(corner->num_coords, 24);
    EXPECT_EQ(corner->num_params, 5);
    EXPECT_EQ(corner->bndry_info, &boundary);
    ASSERT_NE(corner->points, nullptr);
    ASSERT_EQ(corner->points->num_points, 6);
    // Fit-side order: work side 0 (two points), 1 (one), 3 (three).
    const std::pair<int, int> order_of_points[6] = {{0, 0}, {0, 1}, {1, 0}, {3, 0}, {3, 1}, {3, 2}};
    for (int n = 0; n < 6; ++n) {
        const auto [w, k] = order_of_points[n];
        EXPECT_EQ(corner->points->coords[0][n], 100.0 * w + 0.5 * k) << n;
        EXPECT_EQ(corner->points->coords[23][n], 0.01) << n;
        EXPECT_EQ(corner->points->params[4][n], 10.0 * w + 4 + 0.25 * k) << n;
    }
    record.fit->fit_data->bndry_info = nullptr;  // the work record's

    // Refused: no work record, no boundary information.
    EXPECT_EQ(M_RAIL_setup_boundary_fit_data(nullptr, record.fit), -2);
    info.boundary_info = nullptr;
    EXPECT_EQ(M_RAIL_setup_boundary_fit_data(&info, record.fit), -2);
    FFU_destruct_data_point_info(static_cast<int>(points.size()), points.data());
}

// Null input is refused with -2 and changes nothing.
TEST(ContinuityRecords, NullInputIsRefused) {
    testsupport::FitRecord record;
    std::vector<P4> poles(16, P4{0, 0, 0, 1});
    for (int n = 0; n < 16; ++n) poles[n] = {double(n % 4), double(n / 4), 0, 1};
    BSURF_DATA* s = testsupport::MakeSurface(4, 4, testsupport::UniformKnots(4, 3), testsupport::UniformKnots(4, 3),
                                             poles);
    CNSTR_FIT_INFO* fit = record.fit;
    // The continuity call-back without its boundary record or its options.
    BNDRY_DATA_INFO* boundary = fit->bndry_data;
    fit->bndry_data = nullptr;
    EXPECT_EQ(M_RAIL_fixed_continuity_poles_cb(s, nullptr, fit), -2);
    fit->bndry_data = boundary;
    FIT_WEIGHT_INFO* weights = fit->weights;
    fit->weights = nullptr;
    EXPECT_EQ(M_RAIL_fixed_continuity_poles_cb(s, nullptr, fit), -2);
    fit->weights = weights;
    EXPECT_EQ(fit->cnstr_data->num_fixed, 0);

    // A fit step without a fit record or a surface.
    BSURF_DATA* none = nullptr;
    EXPECT_EQ(M_RAIL_continuity_fit_step(nullptr, nullptr, nullptr, nullptr, s, nullptr, &s), -2);
    EXPECT_EQ(M_RAIL_continuity_fit_step(nullptr, nullptr, nullptr, nullptr, s, fit, &none), -2);
    EXPECT_EQ(M_RAIL_continuity_fit_step(nullptr, nullptr, nullptr, nullptr, s, fit, nullptr), -2);

    // The measurement without a surface.
    const int flags[2] = {1, 1}, degrees[2] = {7, 7}, segments[2] = {20, 20};
    EXPECT_EQ(M_RAIL_measure_side_continuity(nullptr, flags, degrees, segments, fit), -2);
    EXPECT_EQ(M_RAIL_measure_side_continuity(&none, flags, degrees, segments, fit), -2);

    // The maintenance without a work record, or with one without settings: the
    // surface stays.
    const std::vector<double> poles_before(s->poles[0], s->poles[0] + 64);
    EXPECT_EQ(M_RAIL_maintain_surface_continuity(nullptr, &s), -2);
    M_RAIL_INFO empty{};
    EXPECT_EQ(M_RAIL_maintain_surface_continuity(&empty, &s), -2);
    EXPECT_EQ(std::vector<double>(s->poles[0], s->poles[0] + 64), poles_before);

    // An assessment copied from or to nothing leaves the other as it was.
    CNSTR_FIT_DISCONT_INFO assessment{};
    assessment.level_met[2] = 7;
    M_RAIL_copy_assessment(nullptr, &assessment);
    M_RAIL_copy_assessment(&assessment, nullptr);
    EXPECT_EQ(assessment.level_met[2], 7);
    ev4350(s);
}

}  // namespace
