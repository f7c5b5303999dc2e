// The mesh rebuild's entry end to end: a loose saddle network becomes one
// surface through every curve; networks that are not networks are refused
// before anything is read; the caller's walls and curves survive every run;
// a result met only in part hands out the worst deviation recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "surfaces/mesh_rebuild.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"
#include "network_fixtures.h"

namespace {

using network_fixtures::Owned;
using network_fixtures::Saddle;

constexpr double kSaddle = 0.02;  // z = k (x² - y²)
const std::vector<double> kRowsY = {0, 2, 3.5, 6}, kColumnsX = {0, 1.5, 4, 6};

// The 4 x 4 saddle network given loosely: rows overlong on both sides and
// column 0 the wrong way round, as a caller may hand it over.
void LooseSaddle(Owned& net) {
    for (double y : kRowsY) net.rows.push_back(Saddle({-1, y}, {7.5, y}, kSaddle));
    for (double x : kColumnsX)
        net.columns.push_back(x == 0 ? Saddle({x, 6}, {x, 0}, kSaddle) : Saddle({x, 0}, {x, 6}, kSaddle));
}

REBUILD_data_s Settings() {
    REBUILD_data_s s{};
    s.row_degree_mode = 1, s.row_degree = 3;  // rows refitted as cubics, columns kept
    s.g0_tolerance = 1e-3, s.g1_tolerance = 0.5, s.g2_tolerance = 1e-2;
    s.intersection_tolerance = 1e-2, s.interior_gap = 1e-3;
    s.max_row_degree = 5, s.max_column_degree = 5;
    s.max_row_segments = 20, s.max_column_segments = 20;
    return s;
}

// Distance from p to the surface: the closest point's parameters are checked
// by evaluating there, so a poor search can only make the distance larger.
double DistanceToSurface(const BSURF_DATA* s, const double p[3]) {
    double closest[3], uv[2];
    if (BSRF_closest_point(s, p, nullptr, closest, uv) != 0) return 1e300;
    SRF_VALUE value;
    if (ev4300(s, 0, uv, &value) != 0) return 1e300;
    return Orvo::Math::Distance(p, value.position);
}

// Largest distance from the surface to the network's curves, each sampled over
// the part of it inside the network's square.
double WorstCurveDeviation(const BSURF_DATA* s, const Owned& net) {
    double worst = 0;
    auto along = [&](BCURVE_DATA* c) {
        double range[2];
        BCEV_ask_range(c, range);
        for (int i = 0; i <= 60; ++i) {
            double p[3];
            EXPECT_EQ(BCEV_evaluate(c, range[0] + (range[1] - range[0]) * i / 60, 0, p), 0);
            if (p[0] < -1e-12 || p[0] > 6 + 1e-12) continue;  // the rows' overlong ends
            worst = std::max(worst, DistanceToSurface(s, p));
        }
    };
    for (BCURVE_DATA* c : net.rows) along(c);
    for (BCURVE_DATA* c : net.columns) along(c);
    return worst;
}

bool Alive(int entity) {
    TK_LOGICAL_t live = 0;
    TK_ENTITY_is(entity, &live);
    return live != 0;
}

// The whole rebuild through the loose network: one surface through every
// curve within the position tolerance, the caller's curves untouched, the
// max-error record untouched on a clean result, and the process-wide warning
// word left as an earlier run set it (it is never reset).
TEST(MeshRebuild, LooseSaddleNetworkBecomesOneSurfaceThroughEveryCurve) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    Owned net;
    LooseSaddle(net);
    std::vector<std::vector<double>> before;
    for (auto* v : {&net.rows, &net.columns})
        for (BCURVE_DATA* c : *v) before.push_back(testsupport::KnotsOf(c));
    const REBUILD_data_s settings = Settings();
    const int earlier_warning = M_RAIL_get_warning_flag();
    M_RAIL_set_warning_flag(M_RAIL_WARNING_END_CONTINUITY);

    REBUILD_max_error_s max_error{};
    max_error.deviation = -1;
    int status = -1;
    BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(4, net.rows.data(), 4, net.columns.data(), &settings, &max_error,
                                              &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    // Every curve is a piece of the same quadratic saddle, which the rows'
    // cubics and the kept quadratic columns hold exactly: far inside G0.
    EXPECT_LT(WorstCurveDeviation(s, net), 1e-6);
    EXPECT_EQ(s->order_u, 4);  // the rows' target degree along u
    EXPECT_EQ(s->order_v, 3);  // the kept columns' degree
    EXPECT_EQ(max_error.valid, 0);
    EXPECT_EQ(max_error.deviation, -1);
    EXPECT_EQ(M_RAIL_get_warning_flag(), M_RAIL_WARNING_END_CONTINUITY);
    ev4350(s);

    std::vector<std::vector<double>> after;
    for (auto* v : {&net.rows, &net.columns})
        for (BCURVE_DATA* c : *v) after.push_back(testsupport::KnotsOf(c));
    EXPECT_EQ(after, before);
    double start[3];
    BCEV_evaluate(net.columns[0], 0.0, 0, start);
    EXPECT_EQ(start[1], 6.0);  // the caller's column 0 still runs backwards
    M_RAIL_set_warning_flag(earlier_warning);
}

// A family kept as given whose curves differ in degree: its target degree is
// its largest, and the curves below it are raised to it (no point moves), so
// that the family has one knot vector of that degree. The saddle's columns,
// kept, one of them given as a cubic (the quadratic raised), an interior one
// or a boundary: one surface through every curve, cubic along the columns.
TEST(MeshRebuild, KeptCurvesBelowTheirFamilysDegreeAreRaised) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    for (int cubic : {1, 3}) {
        SCOPED_TRACE(cubic);
        Owned net;
        for (double y : kRowsY) net.rows.push_back(Saddle({0, y}, {6, y}, kSaddle));
        for (double x : kColumnsX) net.columns.push_back(Saddle({x, 0}, {x, 6}, kSaddle));
        BCURVE_DATA* quadratic = net.columns[cubic];
        net.columns[cubic] = BCEV_elevate_degree(quadratic, 1);
        ev0952(quadratic);
        ASSERT_EQ(net.columns[cubic]->order, 4);
        const REBUILD_data_s settings = Settings();
        int status = -1;
        BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(4, net.rows.data(), 4, net.columns.data(), &settings, nullptr,
                                                  &status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_LT(WorstCurveDeviation(s, net), 1e-6);
        EXPECT_EQ(s->order_u, 4);
        EXPECT_EQ(s->order_v, 4);
        ev4350(s);
    }
}

// Two rows, or two columns, are a network too: the boundary curves alone
// across the other family give one surface through every curve.
TEST(MeshRebuild, TwoRowsOrTwoColumnsAreANetwork) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const std::vector<double> ends = {0.0, 6.0};
    for (bool two_rows : {true, false}) {
        SCOPED_TRACE(two_rows ? "two rows" : "two columns");
        Owned net;
        for (double y : two_rows ? ends : kRowsY) net.rows.push_back(Saddle({0, y}, {6, y}, kSaddle));
        for (double x : two_rows ? kColumnsX : ends) net.columns.push_back(Saddle({x, 0}, {x, 6}, kSaddle));
        const REBUILD_data_s settings = Settings();
        int status = -1;
        BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(static_cast<int>(net.rows.size()), net.rows.data(),
                                                  static_cast<int>(net.columns.size()), net.columns.data(), &settings,
                                                  nullptr, &status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_LT(WorstCurveDeviation(s, net), 1e-6);
        ev4350(s);
    }
}

// Inputs that are not a network are refused with -2 before any curve is read;
// with both degree modes 0 there is nothing to do: null with status 0, the
// max-error record untouched.
TEST(MeshRebuild, RefusedInputsAndNothingToDo) {
    testsupport::MemoryBalance balance;
    Owned net;
    LooseSaddle(net);
    const REBUILD_data_s settings = Settings();
    std::vector<BCURVE_DATA*> holed = net.rows;
    holed[2] = nullptr;
    BCURVE_DATA* one_row[1] = {net.rows[0]};  // one slot only: nothing may read past it
    struct Case {
        const char* what;
        int nr;
        BCURVE_DATA* const* rows;
        int nc;
        BCURVE_DATA* const* columns;
        const REBUILD_data_s* settings;
    };
    const Case cases[] = {
        {"one row", 1, one_row, 4, net.columns.data(), &settings},
        {"one column", 4, net.rows.data(), 1, one_row, &settings},
        {"no rows", 0, net.rows.data(), 4, net.columns.data(), &settings},
        {"null rows", 4, nullptr, 4, net.columns.data(), &settings},
        {"null columns", 4, net.rows.data(), 4, nullptr, &settings},
        {"null curve", 4, holed.data(), 4, net.columns.data(), &settings},
        {"null settings", 4, net.rows.data(), 4, net.columns.data(), nullptr},
    };
    for (const Case& c : cases) {
        int status = 0;
        EXPECT_EQ(M_RAIL_rebuild_mesh_bsurf(c.nr, c.rows, c.nc, c.columns, c.settings, nullptr, &status), nullptr)
            << c.what;
        EXPECT_EQ(status, -2) << c.what;
    }

    REBUILD_data_s idle = settings;
    idle.row_degree_mode = idle.column_degree_mode = 0;
    REBUILD_max_error_s max_error{};
    max_error.deviation = -1;
    int status = -1;
    EXPECT_EQ(M_RAIL_rebuild_mesh_bsurf(4, net.rows.data(), 4, net.columns.data(), &idle, &max_error, &status),
              nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(max_error.valid, 0);
    EXPECT_EQ(max_error.deviation, -1);
    // nothing to rebuild is decided before the curves are looked at
    status = -1;
    EXPECT_EQ(M_RAIL_rebuild_mesh_bsurf(1, one_row, 4, nullptr, &idle, &max_error, &status), nullptr);
    EXPECT_EQ(status, 0);
}

// Walls given: the rebuild works on sheets sewn from them and deletes those,
// never the caller's bodies, whether the run succeeds (no continuity asked)
// or runs the wall fit (continuity asked on a side).
TEST(MeshRebuild, CallersWallsSurviveEveryRun) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    Owned net;
    LooseSaddle(net);
    std::int32_t walls[4] = {testsupport::BSplineSheet(1.0), 0, testsupport::BSplineSheet(2.0), 0};
    const int entities = TK_SESSION_ask_entity_count();
    for (int order : {0, 1}) {
        REBUILD_data_s settings = Settings();
        settings.walls = walls;
        settings.continuity[0] = order;
        int status = -1;
        BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(4, net.rows.data(), 4, net.columns.data(), &settings, nullptr,
                                                  &status);
        if (order == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_NE(s, nullptr);
        }
        ev4350(s);
        EXPECT_EQ(TK_SESSION_ask_entity_count(), entities) << order;
        for (int w : {walls[0], walls[2]}) EXPECT_TRUE(Alive(w)) << order;
    }
    TK_ENTITY_delete(1, &walls[0]);
    TK_ENTITY_delete(1, &walls[2]);
}

// Row y of the saddle over x in [0, 6] with a bump added that vanishes at the
// columns, b x (x - 1.5)(x - 4)(x - 6): still through every crossing, but of
// degree 4, which the rows' cubics of one span cannot follow. x = 6 t; the
// power coefficients in t go to the Bezier poles by the usual change of basis
// b_i = sum over j <= i of C(i, j) / C(4, j) a_j.
BCURVE_DATA* BumpedRow(double y, double bump) {
    std::vector<double> w = {1};
    for (double root : kColumnsX) {  // times (6 t - root)
        std::vector<double> next(w.size() + 1, 0.0);
        for (std::size_t i = 0; i < w.size(); ++i) next[i + 1] += 6 * w[i], next[i] -= root * w[i];
        w = next;
    }
    double z[5], x[5] = {0, 6, 0, 0, 0};
    for (int j = 0; j < 5; ++j) z[j] = bump * w[j];
    z[0] -= kSaddle * y * y, z[2] += kSaddle * 36;
    auto choose = [](int n, int k) {
        double c = 1;
        for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
        return c;
    };
    std::vector<Orvo::Math::Point3> poles;
    for (int i = 0; i <= 4; ++i) {
        double px = 0, pz = 0;
        for (int j = 0; j <= i; ++j) px += choose(i, j) / choose(4, j) * x[j], pz += choose(i, j) / choose(4, j) * z[j];
        poles.push_back({px, y, pz});
    }
    return testsupport::MakePolynomialCurve(5, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, poles);
}

// A row the refit cannot follow within the span limit: the refit meets its
// tolerance only in part, so the result comes with status 444 and the worst
// place recorded. The record measures the result against the network: its
// deviation is the surface's real miss of the network, and its point lies on
// the surface.
TEST(MeshRebuild, PartlyMetFitGivesItsWorstPlace) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    Owned net;
    for (double y : kRowsY) net.rows.push_back(y == 2 ? BumpedRow(y, 0.05) : Saddle({0, y}, {6, y}, kSaddle));
    for (double x : kColumnsX) net.columns.push_back(Saddle({x, 0}, {x, 6}, kSaddle));
    REBUILD_data_s settings = Settings();
    settings.g0_tolerance = 1e-6;
    settings.max_row_segments = 2;
    REBUILD_max_error_s max_error{};
    int status = -1;
    BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(4, net.rows.data(), 4, net.columns.data(), &settings, &max_error,
                                              &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 444);
    EXPECT_EQ(max_error.valid, 1);
    EXPECT_EQ(max_error.level, 0);
    const double miss = WorstCurveDeviation(s, net);
    EXPECT_GT(miss, 100 * settings.g0_tolerance);
    EXPECT_NEAR(max_error.deviation, miss, 0.02 * miss);
    EXPECT_LT(DistanceToSurface(s, max_error.point), 1e-9);
    ev4350(s);
}

// Tangent continuity with walls beside the network on z = 0 over [2, 8]^2:
// the block whose bottom face the network lies on, on every side; or a sheet
// of two faces beside column 0 only (x in [-1, 2]), folded along y = 5 and
// rising 2e-5 per unit of y beyond, which splits that side at the fold. The
// wall fit runs after the base surface, the result still holds every curve,
// and the walls survive.
TEST(MeshRebuild, ContinuityWithTheWallsKeepsEveryCurve) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    const int block = testsupport::SolidBlockMm(10);
    const int folded = testsupport::FoldedSheetMm(-1, 2, 2, 5, 8, 6e-5);
    struct Case {
        const char* what;
        std::array<std::int32_t, 4> walls;  // settings side 2: column 0
    };
    for (const Case& c : {Case{"block on every side", {block, block, block, block}},
                          Case{"folded sheet beside column 0", {0, 0, folded, 0}}}) {
        Owned net;
        for (double y : {2.0, 4.0, 6.0, 8.0}) net.rows.push_back(Saddle({2, y}, {8, y}, 0.0));
        for (double x : {2.0, 4.0, 6.0, 8.0}) net.columns.push_back(Saddle({x, 2}, {x, 8}, 0.0));
        std::array<std::int32_t, 4> walls = c.walls;
        REBUILD_data_s settings = Settings();
        settings.walls = walls.data();
        for (int k = 0; k < 4; ++k) settings.continuity[k] = walls[k] != 0 ? 1 : 0;
        int status = -1;
        BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(4, net.rows.data(), 4, net.columns.data(), &settings, nullptr,
                                                  &status);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_LT(WorstCurveDeviation(s, net), 1e-9) << c.what;
        ev4350(s);
    }
    EXPECT_TRUE(Alive(block));
    EXPECT_TRUE(Alive(folded));
    const int both[2] = {block, folded};
    TK_ENTITY_delete(2, both);
}

// A wall beside column 0 that meets the network's edge in position but rises
// away from it at slope 1/2: the flat network of two rows holds every curve,
// and no fit keeps the fixed rows and turns the surface onto the wall, so the
// wall fit ends with its warning. The result comes with status 444 and the
// worst deviation the fit recorded, a tangent one: the angle between the
// surface's normal and the wall's at a point of column 0 (without a record
// given, the same result).
TEST(MeshRebuild, TangentMissOfAWallGivesTheFitsTangentRecord) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    constexpr double slope = 0.5, k = 0.001;  // wall z = slope (2 - x) over x in [-1, 2], y in [2, 8] (mm)
    double tilted[12] = {-1 * k, 2 * k, 3 * slope * k, 2 * k, 2 * k, 0, -1 * k, 8 * k, 3 * slope * k, 2 * k, 8 * k, 0};
    std::array<std::int32_t, 4> walls = {0, 0, testsupport::BezierSheet(1, 1, tilted), 0};  // settings side 2: column 0
    Owned net;
    for (double y : {2.0, 8.0}) net.rows.push_back(Saddle({2, y}, {8, y}, 0.0));
    for (double x : {2.0, 4.0, 6.0, 8.0}) net.columns.push_back(Saddle({x, 2}, {x, 8}, 0.0));
    REBUILD_data_s settings = Settings();
    settings.g1_tolerance = 0.1;
    settings.walls = walls.data();
    settings.continuity[2] = 1;
    const int earlier_warning = M_RAIL_get_warning_flag();  // rows leaving their wall at an angle store 333
    REBUILD_max_error_s max_error{};
    int status = -1;
    BSURF_DATA* s = M_RAIL_rebuild_mesh_bsurf(2, net.rows.data(), 4, net.columns.data(), &settings, &max_error,
                                              &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 444);
    EXPECT_LT(WorstCurveDeviation(s, net), settings.g0_tolerance);
    EXPECT_EQ(max_error.valid, 1);
    EXPECT_EQ(max_error.level, 1);
    EXPECT_GT(max_error.deviation, settings.g1_tolerance);
    EXPECT_NEAR(max_error.point[0], 2, 1e-9);
    EXPECT_GE(max_error.point[1], 2 - 1e-9);
    EXPECT_LE(max_error.point[1], 8 + 1e-9);
    EXPECT_LT(DistanceToSurface(s, max_error.point), 1e-9);
    double closest[3], uv[2];
    ASSERT_EQ(BSRF_closest_point(s, max_error.point, nullptr, closest, uv), 0);
    SRF_VALUE v;
    ASSERT_EQ(ev4300(s, SRF_REQ_ALL, uv, &v), 0);
    const double wall_normal[3] = {slope, 0, 1};
    const double cosine = std::fabs(Orvo::Math::Dot(v.normal, wall_normal)) / std::sqrt(1 + slope * slope);
    EXPECT_NEAR(max_error.deviation, std::acos(std::min(1.0, cosine)) * Orvo::Math::kDegreesPerRadian, 1e-6);
    ev4350(s);
    // The record is optional: without one the same result comes back.
    status = -1;
    s = M_RAIL_rebuild_mesh_bsurf(2, net.rows.data(), 4, net.columns.data(), &settings, nullptr, &status);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(status, 444);
    ev4350(s);
    TK_ENTITY_delete(1, &walls[2]);
    M_RAIL_set_warning_flag(earlier_warning);
}

}  // namespace
