// The rebuild's parameter maps of one direction, fitted through the
// multi-curve refit that the surface constructions install in the numerics:
// linear maps where the curves meet their cross curves at common parameters,
// refusals where kept curves disagree, monotone fitted maps otherwise, and
// what each fit is given, watched through a refit installed in the hook.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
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
    // Only a curve both flagged and of code 156 goes without: a kept curve of
    // code 156 and a flagged one of code 157 get the linear map, (a, index, 0) to
    // (b, index, 0) with weights 1, here on [0.5, 3].
    {
        const int other_codes[2] = {157, 156};
        Nodes nodes({{0.5, 3.0}, {0.5, 3.0}});
        Maps maps(2);
        ASSERT_EQ(
            REBUILD_define_map_to_unify_constr_pars(curves, 2, flags, other_codes, 0, nodes.data(), maps.maps.data()),
            0);
        for (int k = 0; k < 2; ++k) {
            const BCURVE_DATA* m = maps.maps[k];
            ASSERT_NE(m, nullptr) << k;
            EXPECT_EQ(m->order, 2);
            ASSERT_EQ(m->pole_count, 2);
            EXPECT_EQ(std::vector<double>(m->poles, m->poles + 8), (std::vector<double>{0.5, double(k), 0, 1, 3, double(k), 0, 1}))
                << k;
        }
    }
}

// Curves whose starts or ends differ by 2e-4 (either way) are refused even
// when all are flagged; interior nodes that differ between a flagged and a
// kept curve too; and any null argument, no curves or a negative node count.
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
    const bool other[2] = {false, true};
    EXPECT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, other, codes, 1, inner.data(), maps.maps.data()), -2);
    EXPECT_EQ(maps.maps[0], nullptr);
    for (const double end : {1.0 + 2e-4, 1.0 - 2e-4}) {
        Nodes late({{0.0, 0.5, 1.0}, {0.0, 0.5, end}});
        EXPECT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, both, codes, 1, late.data(), maps.maps.data()), -2)
            << end;
    }
    Nodes agreeing({{0.0, 1.0}, {0.0, 1.0}});
    BCURVE_DATA sentinel{};
    BCURVE_DATA* const untouched = &sentinel;  // an output a refusal leaves as it was
    enum Missing { kCurves, kFlags, kCodes, kNodes, kMaps, kNoCurves, kNegativeNodes };
    for (int m = kCurves; m <= kNegativeNodes; ++m) {
        BCURVE_DATA* out[2] = {untouched, untouched};
        EXPECT_EQ(REBUILD_define_map_to_unify_constr_pars(m == kCurves ? nullptr : curves, m == kNoCurves ? 0 : 2,
                                                          m == kFlags ? nullptr : one, m == kCodes ? nullptr : codes,
                                                          m == kNegativeNodes ? -1 : 0,
                                                          m == kNodes ? nullptr : agreeing.data(),
                                                          m == kMaps ? nullptr : out),
                  -2)
            << m;
        EXPECT_EQ(out[0], untouched) << m;
    }
    // The fit itself refuses a null argument or curve entry, fewer than one
    // interior node, and answers -2 with no refit installed.
    enum FitMissing { kFitCurves, kFitFlags, kFitCodes, kFitNodes, kFitMaps, kFitCurve, kFitNoNodes, kFitNoCurves };
    for (int m = kFitCurves; m <= kFitNoCurves; ++m) {
        CALC_CURVE_struct_s* with_null[2] = {curves[0], nullptr};
        BCURVE_DATA* out[2] = {nullptr, nullptr};
        EXPECT_EQ(REBUILD_fit_maps_to_unify_constr_pars(m == kFitCurves ? nullptr
                                                        : m == kFitCurve ? with_null
                                                                         : curves,
                                                        m == kFitNoCurves ? 0 : 2, m == kFitFlags ? nullptr : both,
                                                        m == kFitCodes ? nullptr : codes, m == kFitNoNodes ? 0 : 1,
                                                        m == kFitNodes ? nullptr : inner.data(),
                                                        m == kFitMaps ? nullptr : out),
                  -2)
            << m;
        EXPECT_EQ(out[0], nullptr) << m;
        EXPECT_EQ(out[1], nullptr) << m;
    }
    REBUILD_set_multi_crvs_constr_refit(nullptr);
    EXPECT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, both, codes, 1, inner.data(), maps.maps.data()), -2);
    REBUILD_set_multi_crvs_constr_refit(&M_RAIL_multi_crvs_constr_refit);
    for (BCURVE_DATA* m : maps.maps) EXPECT_EQ(m, nullptr);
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

namespace {

// A refit installed in the hook for one test: it records what each call is
// given and runs the surfaces' own refit, then spoils the first `spoil` results
// (their second pole's x moved past the third's, so that the map no longer
// increases), or answers `status` without fitting.
struct RecordingRefit {
    struct Call {
        int degree, min_poles, knot_count;
        std::vector<double> knots;
        std::vector<std::array<double, 3>> fit_params;
        std::vector<double> tolerances;
        std::vector<int> interp_counts, types;
        std::vector<std::vector<double>> xs, ys;  // each curve's points (own parameter, index)
        std::vector<std::array<double, 6>> ends;  // each curve's start and end point
    };
    static inline std::vector<Call> calls;
    static inline int spoil = 0;
    static inline int status = 0;
    static int Refit(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, int count, const int* types, int degree,
                     int min_poles, int knot_count, const double* knots, const int* interp_counts,
                     Orvo::Math::Point3** interp_points, double** interp_params, const M_RAIL_end_vectors_s* ends,
                     int** pairs, double** fit_params, const double* tolerances, double* deviations,
                     BCURVE_DATA** out) {
        Call call{degree, min_poles, knot_count, std::vector<double>(knots, knots + knot_count), {}, {}, {}, {}, {}, {},
                  {}};
        for (int k = 0; k < count; ++k) {
            call.fit_params.push_back({fit_params[k][0], fit_params[k][1], fit_params[k][2]});
            call.tolerances.push_back(tolerances[k]);
            call.interp_counts.push_back(interp_counts[k]);
            call.types.push_back(types[k]);
            call.xs.emplace_back(points[k]->coords[0], points[k]->coords[0] + points[k]->num_points);
            call.ys.emplace_back(points[k]->coords[1], points[k]->coords[1] + points[k]->num_points);
            call.ends.push_back({ends[k].start[0].x, ends[k].start[0].y, ends[k].start[0].z, ends[k].end[0].x,
                                 ends[k].end[0].y, ends[k].end[0].z});
        }
        calls.push_back(call);
        if (status != 0) return status;
        const int made = M_RAIL_multi_crvs_constr_refit(curves, points, count, types, degree, min_poles, knot_count,
                                                        knots, interp_counts, interp_points, interp_params, ends,
                                                        pairs, fit_params, tolerances, deviations, out);
        if (made == 0 && static_cast<int>(calls.size()) <= spoil)
            for (int k = 0; k < count; ++k) out[k]->poles[4] = out[k]->poles[8] + 1.0;
        return made;
    }
    RecordingRefit(int spoil_first, int answer = 0) {
        calls.clear();
        spoil = spoil_first;
        status = answer;
        REBUILD_set_multi_crvs_constr_refit(&Refit);
    }
    ~RecordingRefit() { REBUILD_set_multi_crvs_constr_refit(&M_RAIL_multi_crvs_constr_refit); }
};

}  // namespace

// Each fit gets a cubic of n + 4 poles over n + 8 knots, tolerance 1e-6,
// weights (0, 0.001, 1e-12), each interior node as an interpolation point, the
// first and last point as end data, and per curve 6 (n + 1) + 1 points (own
// parameter, index): the nodes with five points between each two at equal
// steps of arc length. A map that does not
// increase is fitted again with the weights raised to (1, 1), then (10, 10);
// after a third such fit every map is null and the answer -2. A refit's own
// failure is answered as it is.
TEST(RebuildMaps, RaisesTheFairingUntilTheMapsIncrease) {
    MemoryBalance balance;
    Curve line(MakePolynomialCurve(2, {0, 0, 2, 2}, {{0, 0, 0}, {10, 0, 0}}));
    Curve arc(MakePolynomialCurve(3, {0, 0, 0, 2, 2, 2}, {{0, 5, 0}, {5, 9, 0}, {10, 5, 0}}));
    Evaluator e0(ev09p1(FFU_copy_a_BCURVE_DATA(line.get()))), e1(ev09p1(FFU_copy_a_BCURVE_DATA(arc.get())));
    CALC_CURVE_struct_s* curves[2] = {e0.get(), e1.get()};
    const int codes[2] = {156, 156};
    const bool flags[2] = {true, true};
    Nodes nodes({{0.0, 0.6, 1.5, 2.0}, {0.0, 0.8, 1.3, 2.0}});
    const std::array<double, 3> weights[3] = {{0, 0.001, 1e-12}, {0, 1, 1}, {0, 10, 10}};
    for (int spoiled = 0; spoiled <= 3; ++spoiled) {
        SCOPED_TRACE(spoiled);
        RecordingRefit refit(spoiled);
        Maps maps(2);
        const int status =
            REBUILD_define_map_to_unify_constr_pars(curves, 2, flags, codes, 2, nodes.data(), maps.maps.data());
        const std::size_t fits = static_cast<std::size_t>(std::min(spoiled + 1, 3));
        ASSERT_EQ(RecordingRefit::calls.size(), fits);
        for (std::size_t i = 0; i < fits; ++i)
            for (int k = 0; k < 2; ++k) EXPECT_EQ(RecordingRefit::calls[i].fit_params[k], weights[i]) << i << " " << k;
        if (spoiled < 3) {
            EXPECT_EQ(status, 0);
            for (BCURVE_DATA* m : maps.maps) {
                ASSERT_NE(m, nullptr);
                for (int i = 0; i + 1 < m->pole_count; ++i) EXPECT_LT(m->poles[4 * i], m->poles[4 * i + 4]);
            }
        } else {
            EXPECT_EQ(status, -2);
            for (BCURVE_DATA* m : maps.maps) EXPECT_EQ(m, nullptr);
        }
    }
    const RecordingRefit::Call& call = RecordingRefit::calls.front();
    EXPECT_EQ(call.degree, 3);
    EXPECT_EQ(call.min_poles, 6);
    EXPECT_EQ(call.knot_count, 10);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(call.tolerances[k], 1e-6);
        EXPECT_EQ(call.interp_counts[k], 2);
        EXPECT_EQ(call.types[k], 0);
        ASSERT_EQ(call.xs[k].size(), 19u);
        for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(call.ys[k][i], k);
        // The nodes at every sixth point, the points between at equal arc length.
        for (int j = 0; j <= 2; ++j) {
            EXPECT_EQ(call.xs[k][6 * j], nodes.values[k][j][2]) << k << " node " << j;
            const double whole[2] = {nodes.values[k][j][2], nodes.values[k][j + 1][2]};
            const double step = ev_crv_length(curves[k], whole, 0.0) / 6;
            for (int m = 0; m < 6; ++m) {
                const double piece[2] = {call.xs[k][6 * j + m], call.xs[k][6 * j + m + 1]};
                EXPECT_NEAR(ev_crv_length(curves[k], piece, 0.0), step, 1e-6) << k << " " << j << " " << m;
            }
        }
        EXPECT_EQ(call.xs[k][18], 2.0);
        EXPECT_EQ(call.ends[k], (std::array<double, 6>{0.0, double(k), 0.0, 2.0, double(k), 0.0})) << k;
    }
    // A refit that fails answers with its own status.
    RecordingRefit failing(0, 5);
    Maps maps(2);
    EXPECT_EQ(REBUILD_define_map_to_unify_constr_pars(curves, 2, flags, codes, 2, nodes.data(), maps.maps.data()), 5);
    EXPECT_EQ(RecordingRefit::calls.size(), 1u);
}
