// The rebuild's parameter maps of one direction, fitted through the
// multi-curve refit that the surface constructions install in the numerics:
// linear maps where the curves meet their cross curves at common parameters,
// refusals where kept curves disagree, monotone fitted maps otherwise.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "calculus/bspline.h"
#include "numerics/curve_refit_hook.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild_bndry.h"
#include "surfaces/constr_refit.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

using namespace testsupport;

namespace {

// Node parameters of `count` curves: rows[k] holds t(k, 0) .. t(k, n + 1).
struct Nodes {
    std::vector<std::vector<std::array<double, 3>>> values;
    std::vector<std::vector<double*>> rows;
    std::vector<double**> curves;
    explicit Nodes(const std::vector<std::vector<double>>& t) {
        for (const auto& row : t) {
            values.emplace_back();
            for (double v : row) values.back().push_back({0.0, 0.0, v});
        }
        for (auto& v : values) {
            rows.emplace_back();
            for (auto& r : v) rows.back().push_back(r.data());
        }
        for (auto& r : rows) curves.push_back(r.data());
    }
    double*** data() { return curves.data(); }
};

struct Maps {
    std::vector<BCURVE_DATA*> maps;
    explicit Maps(int n) : maps(n, nullptr) {}
    ~Maps() {
        for (BCURVE_DATA* m : maps) ev0952(m);
    }
};

}  // namespace

TEST(RebuildMaps, TheSurfacesInstallTheRefit) {
    EXPECT_EQ(REBUILD_ask_multi_crvs_constr_refit(), &M_RAIL_multi_crvs_constr_refit);
}

// Without interior nodes a rebuilt curve (flagged, code 156) gets no map and
// the others the linear map from (a, index) to (b, index); with common
// interior nodes every curve gets one.
TEST(RebuildMaps, LinearWhereTheNodesAgree) {
    MemoryBalance balance;
    Curve line(MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}));
    Evaluator e0(ev09p1(FFU_copy_a_BCURVE_DATA(line.get()))), e1(ev09p1(FFU_copy_a_BCURVE_DATA(line.get())));
    CALC_CURVE_struct_s* curves[2] = {e0.get(), e1.get()};
    const int codes[2] = {156, 157};
    const bool flags[2] = {true, false};
    {
        Nodes nodes({{0.0, 1.0}, {0.0, 1.0}});
        Maps maps(2);
        ASSERT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, flags, codes, 0, nodes.data(), maps.maps.data()),
                  0);
        EXPECT_EQ(maps.maps[0], nullptr);
        ASSERT_NE(maps.maps[1], nullptr);
        EXPECT_EQ(KnotsOf(maps.maps[1]), (std::vector<double>{0, 0, 1, 1}));
        EXPECT_EQ(maps.maps[1]->poles[0], 0.0);
        EXPECT_EQ(maps.maps[1]->poles[1], 1.0);
        EXPECT_EQ(maps.maps[1]->poles[4], 1.0);
    }
    {
        Nodes nodes({{0.0, 0.4 + 5e-5, 1.0}, {0.0, 0.4, 1.0}});
        Maps maps(2);
        ASSERT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, flags, codes, 1, nodes.data(), maps.maps.data()),
                  0);
        for (BCURVE_DATA* m : maps.maps) ASSERT_NE(m, nullptr);
    }
}

// Curves whose ends differ by 2e-4 are refused even when all are flagged;
// interior nodes that differ between a flagged and a kept curve too.
TEST(RebuildMaps, RefusesCurvesThatDisagree) {
    Curve line(MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}));
    Evaluator e0(ev09p1(FFU_copy_a_BCURVE_DATA(line.get()))), e1(ev09p1(FFU_copy_a_BCURVE_DATA(line.get())));
    CALC_CURVE_struct_s* curves[2] = {e0.get(), e1.get()};
    const int codes[2] = {156, 156};
    const bool both[2] = {true, true}, one[2] = {true, false};
    Nodes ends({{0.0, 0.5, 1.0}, {2e-4, 0.5, 1.0}});
    Nodes inner({{0.0, 0.5, 1.0}, {0.0, 0.5 + 2e-4, 1.0}});
    Maps maps(2);
    EXPECT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, both, codes, 1, ends.data(), maps.maps.data()), -2);
    EXPECT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, one, codes, 1, inner.data(), maps.maps.data()), -2);
    EXPECT_EQ(maps.maps[0], nullptr);
}

// Flagged curves that meet the cross curves at different parameters (a
// straight line and a curve on [0, 2]) get fitted maps: increasing, from
// their start to their end, and at each interior node's common parameter
// (an interior knot of the maps) at that curve's own node parameter.
TEST(RebuildMaps, FitsMonotoneMapsThroughTheNodes) {
    MemoryBalance balance;
    Curve line(MakePolynomialCurve(2, {0, 0, 2, 2}, {{0, 0, 0}, {10, 0, 0}}));
    Curve arc(MakePolynomialCurve(3, {0, 0, 0, 2, 2, 2}, {{0, 5, 0}, {5, 9, 0}, {10, 5, 0}}));
    Evaluator e0(ev09p1(FFU_copy_a_BCURVE_DATA(line.get()))), e1(ev09p1(FFU_copy_a_BCURVE_DATA(arc.get())));
    CALC_CURVE_struct_s* curves[2] = {e0.get(), e1.get()};
    const int codes[2] = {156, 156};
    const bool flags[2] = {true, true};
    Nodes nodes({{0.0, 0.6, 1.5, 2.0}, {0.0, 0.8, 1.3, 2.0}});
    Maps maps(2);
    ASSERT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, flags, codes, 2, nodes.data(), maps.maps.data()), 0);
    for (int k = 0; k < 2; ++k) {
        BCURVE_DATA* m = maps.maps[k];
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->order, 4);
        double r[2];
        BCEV_ask_range(m, r);
        EXPECT_EQ(r[0], 0.0);
        EXPECT_EQ(r[1], 1.0);
        for (int i = 0; i + 1 < m->pole_count; ++i) EXPECT_LT(m->poles[4 * i], m->poles[4 * i + 4]);
        double p[3];
        ASSERT_EQ(BCEV_evaluate(m, 0.0, 0, p), 0);
        EXPECT_NEAR(p[0], 0.0, 1e-9);
        EXPECT_NEAR(p[1], k, 1e-9);
        ASSERT_EQ(BCEV_evaluate(m, 1.0, 0, p), 0);
        EXPECT_NEAR(p[0], 2.0, 1e-9);
        for (int j = 1; j <= 2; ++j) {
            ASSERT_EQ(BCEV_evaluate(m, m->knots[3 + j], 0, p), 0);
            EXPECT_NEAR(p[0], nodes.values[k][j][2], 1e-6) << k << " node " << j;
        }
    }
    EXPECT_EQ(KnotsOf(maps.maps[0]), KnotsOf(maps.maps[1]));
}
