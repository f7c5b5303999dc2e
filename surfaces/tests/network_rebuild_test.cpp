// Stages of the network rebuild: duplicate sample parameters, samples of a
// curve with and without a parameter map, kink knots of control polygons and
// the pole counts of each direction.
#include "surfaces/network_rebuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "surfaces/mesh_rebuild.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

namespace {

using Orvo::Math::Point3;
using testsupport::Curve;

TEST(NetworkRebuild, DuplicateParametersAreThoseCloseToTheInputBefore) {
    testsupport::MemoryBalance balance;
    const std::vector<double> in = {0.1, 0.1000005, 0.3, 0.3000005, 0.3000011, 1};
    int count = static_cast<int>(in.size());
    auto* params = static_cast<double*>(SM_alloc(sizeof(double) * count));
    std::copy(in.begin(), in.end(), params);
    M_RAIL_remove_duplicate_params(&count, &params);
    // 0.3000011 is 6e-7 from 0.3000005, which was dropped itself.
    EXPECT_EQ(std::vector<double>(params, params + count), (std::vector<double>{0.1, 0.3, 1}));
    SM_free(params);
}

// A wavy planar cubic over [0, 1].
BCURVE_DATA* Wavy() {
    return testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1},
                                            {{0, 0, 0}, {1, 2, 0}, {2, -1, 0}, {3, 2, 0}, {4, 0, 0}, {5, 1, 0}});
}

TEST(NetworkRebuild, SamplesCarryFitUnifiedAndOwnParameters) {
    testsupport::MemoryBalance balance;
    Curve curve(Wavy());
    // A cubic map from the common parameter onto the curve's own: x = s^2
    // written as a cubic (poles 0, 0, 1/3, 1 in x), at height 0.
    Curve cubic_map(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                     {{0, 0, 0}, {0, 0, 0}, {1.0 / 3, 0, 0}, {1, 0, 0}}));
    Curve linear_map(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}));
    for (BCURVE_DATA* map : {static_cast<BCURVE_DATA*>(nullptr), cubic_map.get(), linear_map.get()}) {
        DATA_POINT_INFO* points = nullptr;
        ASSERT_EQ(M_RAIL_sample_crv(curve.get(), 3, 3, map, &points), 0);
        const int n = points->num_points;
        EXPECT_GE(n, 20);
        EXPECT_LE(n, 100);
        for (int i = 0; i < n; ++i) {
            double p[3];
            BCEV_evaluate(curve.get(), points->params[2][i], 0, p);
            EXPECT_LT(
                Orvo::Math::Distance(
                    p, std::array<double, 3>{points->coords[0][i], points->coords[1][i], points->coords[2][i]}.data()),
                1e-12);
            EXPECT_EQ(points->params[0][i], points->params[1][i]);
            if (i > 0) {
                EXPECT_GT(points->params[2][i] - points->params[2][i - 1], 1e-6);
            }
            const double own = points->params[2][i], fit = points->params[0][i];
            if (map == cubic_map.get()) {
                EXPECT_NEAR(fit * fit, own, 1e-7) << i;  // the map reaches own at fit
            }
            if (map == linear_map.get()) {
                EXPECT_EQ(fit, own);
            }
        }
        EXPECT_EQ(points->params[0][0], 0);
        EXPECT_NEAR(points->params[0][n - 1], 1, 1e-12);
        FFU_destruct_data_point_info(1, &points);
    }
}

// A degree-2 curve with a double knot at 0.5 where its polygon turns by `turn`
// degrees (poles: two legs of the turn around the middle pole).
BCURVE_DATA* Bent(double turn) {
    const double a = turn * M_PI / 180;
    return testsupport::MakePolynomialCurve(
        3, {0, 0, 0, 0.5, 0.5, 1, 1, 1},
        {{-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {std::cos(a), std::sin(a), 0}, {2 * std::cos(a), 2 * std::sin(a), 0}});
}

// A cubic with a triple knot at 0.5, its polygon turning back on itself there.
BCURVE_DATA* Cusp() {
    return testsupport::MakePolynomialCurve(
        4, {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 0.01, 0}, {1, 0.02, 0}, {0, 0.03, 0}});
}

TEST(NetworkRebuild, KinkKnots) {
    testsupport::MemoryBalance balance;
    const unsigned char flagged[2] = {1, 1}, kept[2] = {0, 0};
    struct Case {
        const char* what;
        std::vector<BCURVE_DATA*> curves;
        const unsigned char* flags;
        int degree;
        std::vector<double> knots;  // empty: no kink
    };
    Case cases[] = {
        {"4 degree turn", {Bent(4)}, flagged, 3, {}},
        {"6 degree turn", {Bent(6)}, flagged, 3, {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}},
        {"6 degrees, not flagged", {Bent(6)}, kept, 3, {}},
        {"a cusp", {Cusp()}, flagged, 2, {0, 0, 0, 0.5, 0.5, 1, 1, 1}},
        // Two cubics with the kink at one value, target degree 1: taken once.
        {"repeated kink", {Cusp(), Cusp()}, flagged, 1, {0, 0, 0.5, 1, 1}},
    };
    for (Case& c : cases) {
        const int degrees[2] = {c.degree, 2};
        int counts[2] = {-1, -1};
        double* vectors[2] = {nullptr, nullptr};
        ASSERT_EQ(M_RAIL_collect_kink_knots(static_cast<int>(c.curves.size()), c.curves.data(), c.flags, 0, nullptr,
                                            nullptr, degrees, counts, vectors),
                  0)
            << c.what;
        EXPECT_EQ(std::vector<double>(vectors[0], vectors[0] + counts[0]), c.knots) << c.what;
        EXPECT_EQ(counts[1], 0);
        evfree(vectors[0], "ev");
        for (BCURVE_DATA* x : c.curves) ev0952(x);
    }
}

TEST(NetworkRebuild, PoleCounts) {
    testsupport::MemoryBalance balance;
    // Twelve columns of degree 3 and three rows, nothing refitted.
    std::vector<BCURVE_DATA*> rows, columns;
    for (int i = 0; i < 3; ++i)
        rows.push_back(testsupport::MakePolynomialCurve(
            4,
            i == 1 ? std::vector<double>{0, 0, 0, 0, 0.25, 1, 1, 1, 1}
                   : std::vector<double>{0, 0, 0, 0, 0.7, 1, 1, 1, 1},
            {{0, double(i), 0}, {1, double(i), 0}, {2, double(i), 0}, {3, double(i), 0}, {4, double(i), 0}}));
    for (int j = 0; j < 12; ++j)
        columns.push_back(testsupport::MakePolynomialCurve(
            4, {0, 0, 0, 0, 1, 1, 1, 1},
            {{double(j), 0, 0}, {double(j), 0.5, 0}, {double(j), 1.5, 0}, {double(j), 2, 0}}));
    std::vector<unsigned char> row_flags(3, 0), column_flags(12, 0);
    REBUILD_data_s settings{};
    settings.row_degree_mode = 2, settings.max_row_degree = 3, settings.max_row_segments = 5;
    settings.column_degree_mode = 1, settings.max_column_degree = 5, settings.max_column_segments = 10;
    M_RAIL_INFO info{};
    info.row_count = 3, info.column_count = 12, info.settings = &settings;
    info.row_rebuild = row_flags.data(), info.column_rebuild = column_flags.data();
    std::vector<BCURVE_DATA*> row_copies(3, nullptr), column_copies(12, nullptr);
    int degrees[2] = {3, 3}, poles[2] = {0, 0}, knot_counts[2] = {0, 0};
    double* knots[2] = {nullptr, nullptr};
    // Degree mode 2 for the rows: 12 poles of degree 3 are 9 segments, above 5.
    EXPECT_EQ(M_RAIL_determine_pole_counts(degrees, rows.data(), columns.data(), &info, poles, knot_counts, knots,
                                           row_copies.data(), column_copies.data()),
              111);
    EXPECT_EQ(degrees[0], 3);
    // With room for them: the kept rows share the union of their knots.
    settings.max_row_segments = 9;
    ASSERT_EQ(M_RAIL_determine_pole_counts(degrees, rows.data(), columns.data(), &info, poles, knot_counts, knots,
                                           row_copies.data(), column_copies.data()),
              0);
    EXPECT_EQ(poles[0], 12);
    EXPECT_EQ(poles[1], 4);  // one crossing of an interior row, two ends: max(degree + 1, 3)
    const std::vector<double> union_knots = {0, 0, 0, 0, 0.25, 0.7, 1, 1, 1, 1};
    EXPECT_EQ(std::vector<double>(knots[0], knots[0] + knot_counts[0]), union_knots);
    for (BCURVE_DATA* r : rows) EXPECT_EQ(testsupport::KnotsOf(r), union_knots);
    EXPECT_EQ(testsupport::KnotsOf(row_copies[1]), union_knots);
    for (int d = 0; d < 2; ++d) evfree(knots[d], "ev");
    for (auto* list : {&rows, &columns, &row_copies, &column_copies})
        for (BCURVE_DATA* c : *list) ev0952(c);
}

// The knot vector of a direction comes from its kept curves alone: row 0,
// flagged, carries a knot of its own at 0.4 that neither the kept rows nor
// the direction's vector take; row 1 (a knot at 0.7) and row 2 (a quadratic,
// raised to the cubic degree without moving) end on one vector. A kept
// curve that cannot be raised (broken inside its range: a knot of
// multiplicity order) is refused.
TEST(NetworkRebuild, TheKnotVectorComesFromTheKeptCurvesAlone) {
    testsupport::MemoryBalance balance;
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        std::vector<BCURVE_DATA*> rows = {
            testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 0.4, 1, 1, 1, 1},
                                             {{0, 0, 0}, {1, 0, 0.5}, {2, 0, 0}, {3, 0, 0.5}, {4, 0, 0}}),
            testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 0.7, 1, 1, 1, 1},
                                             {{0, 1, 0}, {1, 1, 0.5}, {2, 1, 0}, {3, 1, 0.5}, {4, 1, 0}}),
            broken ? testsupport::MakePolynomialCurve(
                         3, {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1},
                         {{0, 2, 0}, {1, 2, 1}, {2, 2, 0}, {2, 2, 0}, {3, 2, 1}, {4, 2, 0}})
                   : testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 2, 0}, {2, 2, 1}, {4, 2, 0}})};
        std::vector<BCURVE_DATA*> columns;
        for (int j = 0; j < 3; ++j)
            columns.push_back(testsupport::MakePolynomialCurve(
                4, {0, 0, 0, 0, 1, 1, 1, 1}, {{2.0 * j, 0, 0}, {2.0 * j, 0.7, 0}, {2.0 * j, 1.3, 0}, {2.0 * j, 2, 0}}));
        BCURVE_DATA* quadratic = FFU_copy_a_BCURVE_DATA(rows[2]);
        std::vector<unsigned char> row_flags = {1, 0, 0}, column_flags(3, 0);
        REBUILD_data_s settings{};
        settings.row_degree_mode = settings.column_degree_mode = 1;
        settings.max_row_degree = settings.max_column_degree = 5;
        settings.max_row_segments = settings.max_column_segments = 10;
        M_RAIL_INFO info{};
        info.row_count = 3, info.column_count = 3, info.settings = &settings;
        info.row_rebuild = row_flags.data(), info.column_rebuild = column_flags.data();
        std::vector<BCURVE_DATA*> row_copies(3, nullptr), column_copies(3, nullptr);
        int degrees[2] = {3, 3}, poles[2] = {0, 0}, knot_counts[2] = {0, 0};
        double* knots[2] = {nullptr, nullptr};
        const int status = M_RAIL_determine_pole_counts(degrees, rows.data(), columns.data(), &info, poles,
                                                        knot_counts, knots, row_copies.data(), column_copies.data());
        if (broken) {
            EXPECT_EQ(status, -2);
            EXPECT_EQ(knots[0], nullptr);
        } else {
            ASSERT_EQ(status, 0);
            const std::vector<double> kept = {0, 0, 0, 0, 0.7, 1, 1, 1, 1};
            EXPECT_EQ(std::vector<double>(knots[0], knots[0] + knot_counts[0]), kept);
            EXPECT_EQ(testsupport::KnotsOf(rows[0]), (std::vector<double>{0, 0, 0, 0, 0.4, 1, 1, 1, 1}));
            EXPECT_EQ(testsupport::KnotsOf(rows[1]), kept);
            EXPECT_EQ(testsupport::KnotsOf(rows[2]), kept);
            EXPECT_LT(testsupport::MaxDeviation(rows[2], quadratic), 1e-12);
        }
        ev0952(quadratic);
        for (int d = 0; d < 2; ++d) evfree(knots[d], "ev");
        for (auto* list : {&rows, &columns, &row_copies, &column_copies})
            for (BCURVE_DATA* c : *list) ev0952(c);
    }
}

TEST(NetworkRebuild, PoleCountsLeaveRoomForTheSideContinuityOfMappedCurves) {
    testsupport::MemoryBalance balance;
    // Three rows, all refitted, across three columns: b = 1 + 0 + 0 + 2 = 3
    // poles, raised to degree + 1 = 4; a map of order 3 on the boundary rows
    // asks degree + 4 poles for a G1 side 1 or 3, degree + 6 for a G2 one.
    struct Case {
        int c1, c3, map_order, poles;
    } cases[] = {{0, 0, 3, 4}, {1, 0, 3, 7}, {0, 2, 3, 9}, {1, 1, 2, 4}, {2, 2, 0, 4}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.c1 << t.c3 << " map order " << t.map_order);
        std::vector<BCURVE_DATA*> rows, columns, maps(3, nullptr);
        for (int i = 0; i < 3; ++i)
            rows.push_back(testsupport::MakePolynomialCurve(
                4, {0, 0, 0, 0, 1, 1, 1, 1},
                {{0, double(i), 0}, {1, double(i), 0}, {2, double(i), 0}, {3, double(i), 0}}));
        for (int j = 0; j < 3; ++j)
            columns.push_back(testsupport::MakePolynomialCurve(
                4, {0, 0, 0, 0, 1, 1, 1, 1}, {{1.5 * j, 0, 0}, {1.5 * j, 0.7, 0}, {1.5 * j, 1.3, 0}, {1.5 * j, 2, 0}}));
        if (t.map_order == 3)
            maps[0] = testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0.4, 0, 0}, {1, 0, 0}});
        else if (t.map_order == 2)
            maps[0] = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}});
        std::vector<unsigned char> flags(3, 1);
        REBUILD_data_s settings{};
        settings.row_degree_mode = 1, settings.max_row_degree = 5, settings.max_row_segments = 10;
        settings.column_degree_mode = 1, settings.max_column_degree = 5, settings.max_column_segments = 10;
        M_RAIL_INFO info{};
        info.row_count = 3, info.column_count = 3, info.settings = &settings;
        info.row_rebuild = flags.data(), info.column_rebuild = flags.data();
        info.side_continuity[1] = t.c1, info.side_continuity[3] = t.c3;
        info.row_maps = maps.data();
        std::vector<BCURVE_DATA*> row_copies(3, nullptr), column_copies(3, nullptr);
        int degrees[2] = {3, 3}, poles[2] = {0, 0}, knot_counts[2] = {0, 0};
        double* knots[2] = {nullptr, nullptr};
        ASSERT_EQ(M_RAIL_determine_pole_counts(degrees, rows.data(), columns.data(), &info, poles, knot_counts, knots,
                                               row_copies.data(), column_copies.data()),
                  0);
        EXPECT_EQ(poles[0], t.poles);
        for (int d = 0; d < 2; ++d) evfree(knots[d], "ev");
        for (auto* list : {&rows, &columns, &row_copies, &column_copies, &maps})
            for (BCURVE_DATA* c : *list) ev0952(c);
    }
}

}  // namespace
