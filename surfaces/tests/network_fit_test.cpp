// The constrained-fit problem of a curve network: what the set-up puts into
// the fit's record (points, kept curves, corner poles, crossing points,
// tangent planes of the walls and end derivatives) under the rules that
// choose them.
#include "surfaces/network_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/rebuild_bndry.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_prep.h"
#include "surfaces/network_rebuild.h"
#include "numera/vector.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/records.h"
#include "network_fixtures.h"

namespace {

using network_fixtures::Owned;
using network_fixtures::Saddle;

// A straight cubic from p to q over [0, span].
BCURVE_DATA* Line(std::array<double, 3> p, std::array<double, 3> q, double span = 1.0) {
    std::vector<Orvo::Math::Point3> poles;
    for (int k = 0; k < 4; ++k) {
        const double t = k / 3.0;
        poles.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])});
    }
    return testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, span, span, span, span}, poles);
}

// A network of straight rows y = row_y[i] and columns x = column_x[j] in the
// plane z = 0, over [0, 1] (`long_column` runs over [0, 2] instead), with its
// crossing tables, boundary information (walls on the sides with an order)
// and work record, as the network rebuild leaves them before its refit.
struct Network {
    Network(std::vector<double> row_y, std::vector<double> column_x, std::array<int, 4> orders, int wall,
            int long_column = -1, double saddle = 0.0)
        : nr(static_cast<int>(row_y.size())), nc(static_cast<int>(column_x.size())) {
        const double x0 = column_x.front(), x1 = column_x.back(), y0 = row_y.front(), y1 = row_y.back();
        for (double y : row_y)
            rows.push_back(saddle != 0.0 ? Saddle({x0, y}, {x1, y}, saddle) : Line({x0, y, 0}, {x1, y, 0}));
        for (int j = 0; j < nc; ++j) {
            const double span = j == long_column ? 2.0 : 1.0;
            columns.push_back(saddle != 0.0 ? Saddle({column_x[j], y0}, {column_x[j], y1}, saddle, span)
                                            : Line({column_x[j], y0, 0}, {column_x[j], y1, 0}, span));
        }
        row_cells.assign(nr * nc * 3, 0.0), column_cells.assign(nc * nr * 3, 0.0);
        for (int i = 0; i < nr; ++i) {
            row_rows.push_back(std::vector<double*>(nc));
            for (int j = 0; j < nc; ++j) {
                row_rows[i][j] = &row_cells[3 * (i * nc + j)];
                row_rows[i][j][2] = (column_x[j] - x0) / (x1 - x0);
            }
        }
        for (int j = 0; j < nc; ++j) {
            column_rows.push_back(std::vector<double*>(nr));
            const double span = j == long_column ? 2.0 : 1.0;
            for (int i = 0; i < nr; ++i) {
                column_rows[j][i] = &column_cells[3 * (j * nr + i)];
                column_rows[j][i][2] = span * (row_y[i] - y0) / (y1 - y0);
            }
        }
        for (auto& r : row_rows) row_table.push_back(r.data());
        for (auto& c : column_rows) column_table.push_back(c.data());

        row_rebuild.assign(nr, 0), column_rebuild.assign(nc, 0);
        row_flags.assign(nr, {1, 1}), column_flags.assign(nc, {1, 1});
        info.row_count = nr, info.column_count = nc;
        info.row_rebuild = row_rebuild.data(), info.column_rebuild = column_rebuild.data();
        info.g0_tolerance = 1e-3, info.g1_tolerance = 0.5, info.g2_tolerance = 1e-2, info.wall_check_mode = 1;
        info.interior_column_count = nc - 2, info.interior_row_count = nr - 2;
        column_samples.assign(nc, nullptr), row_samples.assign(nr, nullptr);
        info.interior_column_samples = column_samples.data() + 1, info.interior_row_samples = row_samples.data() + 1;
        BCURVE_DATA* sides[4] = {columns[0], rows[0], columns[nc - 1], rows[nr - 1]};
        std::vector<double> along_rows(column_x.begin() + 1, column_x.end() - 1);
        std::vector<double> along_columns(row_y.begin() + 1, row_y.end() - 1);
        for (double& x : along_rows) x = (x - x0) / (x1 - x0);
        for (double& y : along_columns) y = (y - y0) / (y1 - y0);
        int counts[4] = {nr - 2, nc - 2, nr - 2, nc - 2};
        double* lists[4] = {along_columns.data(), along_rows.data(), along_columns.data(), along_rows.data()};
        int walls[4] = {0, 0, 0, 0};
        for (int s = 0; s < 4; ++s) {
            info.side_continuity[s] = orders[s];
            info.side_walls[s] = walls[s] = orders[s] > 0 ? wall : 0;
            info.boundary_copies[s] = sides[s];
        }
        EXPECT_EQ(REBUILD_construct_srf_bndry_info(sides, 4, counts, lists, REBUILD_eval_crv_cb, walls, nullptr,
                                                   &info.boundary_info),
                  0);
        info.interior_column_params = static_cast<double*>(SM_calloc(nc, sizeof(double)));
        info.interior_row_params = static_cast<double*>(SM_calloc(nr, sizeof(double)));
        std::copy(along_rows.begin(), along_rows.end(), info.interior_column_params);
        std::copy(along_columns.begin(), along_columns.end(), info.interior_row_params);
    }
    ~Network() {
        if (info.boundary_info) {
            REBUILD_destruct_srf_bndry_info(info.boundary_info);
            SM_free(info.boundary_info);
        }
        SM_free(info.interior_column_params), SM_free(info.interior_row_params);
        for (auto* s : {&column_samples, &row_samples})
            for (DATA_POINT_INFO*& p : *s) FFU_destruct_data_point_info(1, &p);
        for (BCURVE_DATA* c : rows) ev0952(c);
        for (BCURVE_DATA* c : columns) ev0952(c);
        for (auto* copies : {&row_copies, &column_copies})
            for (BCURVE_DATA* c : *copies) ev0952(c);
        for (double* k : knots)
            if (k) evfree(k, "ev");
        for (int s = 0; s < 4; ++s) ev0952(info.final_boundaries[s]);
        for (int k = 0; k < nc - 2 && info.interior_columns; ++k) ev0952(info.interior_columns[k]);
        for (int k = 0; k < nr - 2 && info.interior_rows; ++k) ev0952(info.interior_rows[k]);
        SM_free(info.interior_columns), SM_free(info.interior_rows);
        CNSTR_FIT_destruct_cnstr_fit_info(&problem);
    }
    // Flags a column for refitting and gives it its samples.
    void FlagColumn(int j) {
        column_rebuild[j] = 1;
        ASSERT_EQ(M_RAIL_sample_crv(columns[j], 3, 3, nullptr, &column_samples[j]), 0);
    }
    int Setup(const std::array<int, 2>& poles = {6, 6}) {
        const int flags[2] = {0, 0}, setup_degrees[2] = {3, 3}, poles_wanted[2] = {poles[0], poles[1]};
        std::vector<double> kv[2];
        for (int d = 0; d < 2; ++d) kv[d] = testsupport::UniformKnots(poles_wanted[d], 3);
        const int counts[2] = {static_cast<int>(kv[0].size()), static_cast<int>(kv[1].size())};
        double* const vectors[2] = {kv[0].data(), kv[1].data()};
        CNSTR_FIT_destruct_cnstr_fit_info(&problem);
        return M_RAIL_setup_cnstr_fit_info(flags, setup_degrees, poles_wanted, counts, vectors, rows.data(),
                                           reinterpret_cast<int(*)[2]>(row_flags.data()), row_table.data(),
                                           columns.data(), reinterpret_cast<int(*)[2]>(column_flags.data()),
                                           column_table.data(), &info, &problem);
    }
    const FIT_CNSTR_DATA_INFO& Constraints() const { return *problem.cnstr_data; }
    // The network rebuild's pole counts, common knots and copies, then the refit.
    int Refit(int degree) {
        info.settings = &settings;
        degrees[0] = degrees[1] = degree;
        row_copies.assign(nr, nullptr), column_copies.assign(nc, nullptr);
        if (int s = M_RAIL_determine_pole_counts(degrees, rows.data(), columns.data(), &info, pole_counts, knot_counts,
                                                 knots, row_copies.data(), column_copies.data()))
            return s;
        return M_RAIL_refit_flagged_crvs(degrees, pole_counts, knot_counts, knots, row_copies.data(),
                                         reinterpret_cast<int(*)[2]>(row_flags.data()), row_table.data(),
                                         column_copies.data(), reinterpret_cast<int(*)[2]>(column_flags.data()),
                                         column_table.data(), &info);
    }
    // The whole network rebuild.
    int Rebuild(int degree) {
        info.settings = &settings;
        degrees[0] = degrees[1] = degree;
        BCURVE_DATA* sides[4] = {columns[0], rows[0], columns[nc - 1], rows[nr - 1]};
        return M_RAIL_rebuild_crv_net(nr, rows.data(), reinterpret_cast<int(*)[2]>(row_flags.data()), row_table.data(),
                                      nc, columns.data(), reinterpret_cast<int(*)[2]>(column_flags.data()),
                                      column_table.data(), sides, degrees, pole_counts, &info);
    }
    // Final columns (or rows) in order.
    std::vector<BCURVE_DATA*> Final(bool columns_wanted) const {
        const int n = columns_wanted ? nc : nr;
        std::vector<BCURVE_DATA*> out = {info.final_boundaries[columns_wanted ? 0 : 1]};
        for (int k = 0; k < n - 2; ++k) out.push_back((columns_wanted ? info.interior_columns : info.interior_rows)[k]);
        out.push_back(info.final_boundaries[columns_wanted ? 2 : 3]);
        return out;
    }

    int nr, nc;
    std::vector<BCURVE_DATA*> rows, columns;
    std::vector<double> row_cells, column_cells;
    std::vector<std::vector<double*>> row_rows, column_rows;
    std::vector<double**> row_table, column_table;
    std::vector<unsigned char> row_rebuild, column_rebuild;
    std::vector<std::array<int, 2>> row_flags, column_flags;
    std::vector<DATA_POINT_INFO*> column_samples, row_samples;
    M_RAIL_INFO info{};
    CNSTR_FIT_INFO problem{};
    REBUILD_data_s settings{};
    int degrees[2] = {0, 0}, pole_counts[2] = {0, 0}, knot_counts[2] = {0, 0};
    double* knots[2] = {nullptr, nullptr};
    std::vector<BCURVE_DATA*> row_copies, column_copies;
};

TEST(NetworkFitProblem, PointsKeptCurvesCornersAndCrossings) {
    testsupport::MemoryBalance balance;
    // Column 1 runs over [0, 2]: the crossing tables hold its own parameters,
    // which the set-up turns into fractions of its range.
    Network net({2, 3, 5}, {2, 4, 5}, {0, 0, 0, 0}, 0, 1);
    net.FlagColumn(1);
    ASSERT_EQ(net.Setup(), 0);
    const CNSTR_FIT_INFO& p = net.problem;
    EXPECT_EQ(p.layout->num_poles_u, 6);
    EXPECT_EQ(p.layout->num_knots_v, 10);
    // Boundary slots: column 0, column nc - 1, row 0, row nr - 1.
    const BNDRY_DATA_INFO& b = *p.bndry_data;
    int boundary = 0;
    for (int s = 0; s < 4; ++s) boundary += b.bndry_points[s]->num_points;
    for (int k = 0; k < b.bndry_points[0]->num_points; ++k) EXPECT_EQ(b.bndry_points[0]->params[0][k], 0.0);
    for (int k = 0; k < b.bndry_points[3]->num_points; ++k) EXPECT_EQ(b.bndry_points[3]->params[1][k], 1.0);
    // The interior points are the flagged column's samples without their ends, at u = its position.
    const DATA_POINT_INFO* inner = b.interior_points;
    EXPECT_EQ(inner->num_points, net.column_samples[1]->num_points - 2);
    for (int k = 0; k < inner->num_points; ++k) {
        EXPECT_DOUBLE_EQ(inner->params[0][k], 2.0 / 3.0);
        EXPECT_NEAR(inner->coords[0][k], 4.0, 1e-12);
    }
    EXPECT_EQ(p.fit_data->points->num_points, boundary - 4 + inner->num_points);
    // Every point carries the G0, G1 and G2 tolerances in coordinates 21 to 23,
    // and the all-points set ends with every interior point.
    const DATA_POINT_INFO* sets[3] = {b.bndry_points[0], b.bndry_points[2], inner};
    for (const DATA_POINT_INFO* set : sets)
        for (int k = 0; k < set->num_points; ++k) {
            EXPECT_EQ(set->coords[21][k], 1e-3);
            EXPECT_EQ(set->coords[22][k], 0.5);
            EXPECT_EQ(set->coords[23][k], 1e-2);
        }
    const DATA_POINT_INFO* all = p.fit_data->points;
    for (int k = 0; k < inner->num_points; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(all->coords[c][boundary - 4 + k], inner->coords[c][k]) << k;
    // Kept: columns 0 and 2 at u = 0, 1, every row at its v.
    const FIT_CNSTR_DATA_INFO& c = net.Constraints();
    ASSERT_EQ(c.num_iso_u, 2);
    EXPECT_EQ(c.iso_u_params[1], 1.0);
    ASSERT_EQ(c.num_iso_v, 3);
    EXPECT_DOUBLE_EQ(c.iso_v_params[1], 1.0 / 3.0);
    EXPECT_EQ(p.bndry_crvs->crv_codes[0][1], 0);
    // Corner poles (0, 0), (0, Pc - 1), (Pr - 1, 0), (Pr - 1, Pc - 1).
    ASSERT_EQ(c.num_fixed, 4);
    EXPECT_EQ(c.fixed_j[1], 5);
    EXPECT_EQ(c.fixed_i[2], 5);
    EXPECT_DOUBLE_EQ(c.fixed_x[3], 5.0);
    EXPECT_DOUBLE_EQ(c.fixed_y[1], 5.0);
    // 2 + 2 + 1 points: ends of the interior column and row, then their crossing (4, 3).
    ASSERT_EQ(c.num_pnts, 5);
    EXPECT_NEAR(c.pnt_x[4], 4.0, 1e-12);
    EXPECT_NEAR(c.pnt_y[4], 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(c.pnt_u[4], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(c.pnt_v[4], 1.0 / 3.0);
    EXPECT_EQ(c.num_normals, 0);  // no side asks for continuity
    const std::vector<double> weights = {0, 0, 1e-9, 2e-9, 1e-9, 0, 1e-9, 1e-9, 1e-5, 1.0, 0, 0, 0, 0, 1.0, 1.0, 1.0};
    EXPECT_EQ(std::vector<double>(p.weights->w, p.weights->w + 17), weights);
    EXPECT_EQ(p.fun_info->unused_1, nullptr);
    EXPECT_EQ(p.fun_info->unused_2, nullptr);
    EXPECT_EQ(p.fun_info->size_cb, CNSTR_FIT_ask_srf_fit_system_info);
    EXPECT_EQ(p.fun_info->term_a, REBUILD_setup_banded_ls_matrix);
    EXPECT_EQ(p.fun_info->term_b, REBUILD_setup_deriv_energy_matrix);
    EXPECT_EQ(p.fun_info->cnstr_cb, REBUILD_setup_constraint_matrix);
    EXPECT_EQ(p.fun_info->term_c, nullptr);

    // A side's wall is handed on only when the side has an order.
    net.info.side_walls[0] = 7;  // order 0
    net.info.side_continuity[1] = 1, net.info.side_walls[1] = 9;
    ASSERT_EQ(net.Setup(), 0);
    EXPECT_EQ(net.problem.bndry_data->wall[0], 0);
    EXPECT_EQ(net.problem.bndry_data->continuity[2], 1);
    EXPECT_EQ(net.problem.bndry_data->wall[2], 9);
}

// Tangent planes of the walls: the network lies on the bottom face of a
// block (z = 0), which is the wall of the sides with an order.
// The layout takes each direction's own closure, degree and pole count (rows
// along u): here a cubic row direction filled from 4 to 5 poles by the knot at
// its span's centre, and a closed quadratic column direction kept as given.
TEST(NetworkFitProblem, KnotsOfEachDirectionGoToItsOwnSideOfTheLayout) {
    testsupport::MemoryBalance balance;
    CNSTR_FIT_INFO problem{};
    CNSTR_FIT_construct_sub_records(&problem);
    std::vector<double> cubic = {0, 0, 0, 0, 1, 1, 1, 1}, quadratic = {0, 0, 0, 0.5, 1, 1, 1};
    const int flags[2] = {0, 1}, degrees[2] = {3, 2}, poles[2] = {5, 4};
    const int counts[2] = {static_cast<int>(cubic.size()), static_cast<int>(quadratic.size())};
    double* const vectors[2] = {cubic.data(), quadratic.data()};
    ASSERT_EQ(M_RAIL_setup_fit_knots(flags, degrees, poles, counts, vectors, &problem), 0);
    const SRF_LAYOUT_INFO& l = *problem.layout;
    EXPECT_EQ(l.closed_u, 0);
    EXPECT_EQ(l.closed_v, 1);
    EXPECT_EQ(l.degree_u, 3);
    EXPECT_EQ(l.degree_v, 2);
    EXPECT_EQ(l.num_poles_u, 5);
    EXPECT_EQ(l.num_poles_v, 4);
    ASSERT_EQ(l.num_knots_u, 9);
    ASSERT_EQ(l.num_knots_v, 7);
    EXPECT_EQ(std::vector<double>(l.knots_u, l.knots_u + 9), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(std::vector<double>(l.knots_v, l.knots_v + 7), quadratic);
    CNSTR_FIT_destruct_cnstr_fit_info(&problem);
}

// Only flagged curves lend their samples to the interior: a column and a row
// sampled but not flagged add no interior point.
TEST(NetworkFitProblem, SamplesOfCurvesNotFlaggedStayOut) {
    testsupport::MemoryBalance balance;
    Network net({0, 1, 3}, {0, 2, 3, 6}, {0, 0, 0, 0}, 0);
    ASSERT_EQ(M_RAIL_sample_crv(net.columns[1], 3, 3, nullptr, &net.column_samples[1]), 0);
    ASSERT_EQ(M_RAIL_sample_crv(net.rows[1], 3, 3, nullptr, &net.row_samples[1]), 0);
    ASSERT_EQ(net.Setup(), 0);
    const DATA_POINT_INFO* none = net.problem.bndry_data->interior_points;
    EXPECT_EQ(none ? none->num_points : 0, 0);
    // Flagged, the column's inner samples come first and the row's follow them.
    net.column_rebuild[1] = 1, net.row_rebuild[1] = 1;
    ASSERT_EQ(net.Setup(), 0);
    const DATA_POINT_INFO* inner = net.problem.bndry_data->interior_points;
    const DATA_POINT_INFO* column = net.column_samples[1];
    const DATA_POINT_INFO* row = net.row_samples[1];
    ASSERT_EQ(inner->num_points, column->num_points - 2 + row->num_points - 2);
    for (int k = 0; k < inner->num_points; ++k) {
        const bool fromColumn = k < column->num_points - 2;
        const DATA_POINT_INFO* from = fromColumn ? column : row;
        const int p = fromColumn ? k + 1 : k - (column->num_points - 2) + 1;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(inner->coords[c][k], from->coords[c][p]) << k;
    }
}

TEST(NetworkFitProblem, TangentPlanesAtCornersAndInteriorEnds) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    struct Case {
        const char* what;
        std::array<int, 4> orders;
        int version, end_flag;
        int corners, interior;  // tangent planes expected
    };
    const Case cases[] = {
        {"no order anywhere", {0, 0, 0, 0}, 100, 0, 0, 0},
        // Corners where side 1 meets sides 0 and 2; the column's start on side 1.
        {"row 0 only, end missed", {0, 1, 0, 0}, 74, 0, 2, 1},
        {"row 0 only, from version 75", {0, 1, 0, 0}, 75, 0, 2, 0},
        // Every corner; both ends of the interior column and row missed.
        {"all sides, ends missed", {1, 1, 1, 1}, 74, 0, 4, 4},
        // Ends that met their continuity: the old test takes a derivative
        // without z component for degenerate, the newer one its length.
        {"ends met, older degeneracy test", {1, 1, 1, 1}, 60, 1, 4, 4},
        {"ends met, length test", {1, 1, 1, 1}, 61, 1, 4, 0},
    };
    for (const Case& k : cases) {
        testsupport::FittingVersion version(k.version);
        Network net({2, 5, 8}, {2, 5, 8}, k.orders, block);
        net.column_flags[1] = {k.end_flag, k.end_flag};
        net.row_flags[1] = {k.end_flag, k.end_flag};
        ASSERT_EQ(net.Setup(), 0) << k.what;
        const FIT_CNSTR_DATA_INFO& c = net.Constraints();
        EXPECT_EQ(c.num_normals, k.corners + k.interior) << k.what;
        for (int m = 0; m < c.num_normals; ++m) {
            EXPECT_NEAR(std::fabs(c.normal_z[m]), 1.0, 1e-9) << k.what;  // the face's normal
            const bool corner = (c.normal_u[m] == 0.0 || c.normal_u[m] == 1.0) &&
                                (c.normal_v[m] == 0.0 || c.normal_v[m] == 1.0);
            if (m < k.corners) {
                EXPECT_TRUE(corner) << k.what;
            }
        }
    }
    TK_ENTITY_delete(1, &block);
}

// End derivatives of a flagged row where the rows have poles to spare, scaled
// from the row's own parameter to the surface's by its parameter map.
TEST(NetworkFitProblem, EndDerivativesOfFlaggedCurves) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    Network net({2, 5, 8}, {2, 5, 8}, {1, 0, 1, 0}, block);
    net.row_rebuild[1] = 1;
    ASSERT_EQ(M_RAIL_sample_crv(net.rows[1], 3, 3, nullptr, &net.row_samples[1]), 0);
    // 4 poles: not more than nc + 1, nothing; 6 poles: both ends of row 1.
    ASSERT_EQ(net.Setup({4, 6}), 0);
    EXPECT_EQ(net.Constraints().num_derivs, 0);
    ASSERT_EQ(net.Setup({6, 6}), 0);
    {
        const FIT_CNSTR_DATA_INFO& c = net.Constraints();
        ASSERT_EQ(c.num_derivs, 2);
        EXPECT_EQ(c.deriv_kind[0], 0);
        EXPECT_EQ(c.deriv_u[1], 1.0);
        EXPECT_DOUBLE_EQ(c.deriv_v[1], 0.5);
        EXPECT_NEAR(c.deriv_x[0], 6.0, 1e-9);  // d/dt of x = 2 + 6 t
    }
    // A map x(s) = s / 2 ... 1 / 2 + s / 2 halves the derivative along the surface.
    std::vector<BCURVE_DATA*> maps(3, nullptr);
    maps[1] = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {0.5, 1, 0}});
    net.info.row_maps = maps.data();
    ASSERT_EQ(net.Setup({6, 6}), 0);
    EXPECT_NEAR(net.Constraints().deriv_x[0], 3.0, 1e-9);
    ev0952(maps[1]);
    TK_ENTITY_delete(1, &block);
}

// A flagged boundary row on a network without continuity: above fitting
// version 60 both its ends keep their derivatives, up to it neither.
TEST(NetworkFitProblem, FreeEndsOfAFlaggedBoundaryRowAfterVersion60) {
    testsupport::MemoryBalance balance;
    for (int v : {60, 61}) {
        testsupport::FittingVersion version(v);
        Network net({2, 5, 8}, {2, 5, 8}, {0, 0, 0, 0}, 0);
        net.row_rebuild[0] = 1;
        ASSERT_EQ(net.Setup({6, 6}), 0) << v;
        const FIT_CNSTR_DATA_INFO& c = net.Constraints();
        ASSERT_EQ(c.num_derivs, v > 60 ? 2 : 0) << v;
        for (int k = 0; k < c.num_derivs; ++k) {
            EXPECT_EQ(c.deriv_kind[k], 0);
            EXPECT_EQ(c.deriv_v[k], 0.0);
            EXPECT_EQ(c.deriv_u[k], k == 0 ? 0.0 : 1.0);
            EXPECT_NEAR(c.deriv_x[k], 6.0, 1e-9);
        }
    }
}

// The split: the column problem is of degree 1 across the columns and keeps
// the crossing points of the flagged column only (the kept column is held as
// a curve); the row problem, whose rows are all kept, keeps none. Tangent
// planes stay only at the ends of a problem's own curves.
// The polyline through curve ends: degree 1, its corners at the curves'
// positions; fewer than two points are refused.
TEST(NetworkRefit, PolylineThroughCurveEnds) {
    testsupport::MemoryBalance balance;
    const double points[9] = {0, 0, 0, 2, 1, 0, 3, 3, 1}, params[3] = {0, 0.4, 1};
    BCURVE_DATA* polyline = nullptr;
    ASSERT_EQ(M_RAIL_make_polyline_crv(3, points, params, &polyline), 0);
    EXPECT_EQ(polyline->order, 2);
    EXPECT_EQ(testsupport::KnotsOf(polyline), (std::vector<double>{0, 0, 0.4, 1, 1}));
    for (const auto& [t, x] : {std::pair{0.4, 2.0}, std::pair{0.7, 2.5}, std::pair{1.0, 3.0}}) {
        double p[3];
        ASSERT_EQ(BCEV_evaluate(polyline, t, 0, p), 0);
        EXPECT_NEAR(p[0], x, 1e-12) << t;
    }
    ev0952(polyline);
    EXPECT_EQ(M_RAIL_make_polyline_crv(1, points, params, &polyline), -2);
}

TEST(NetworkRefit, SplitProblemsKeepWhatTheirCurvesCanHold) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    testsupport::FittingVersion version(74);
    Network net({2, 4, 6, 8}, {2, 4, 6, 8}, {1, 1, 1, 1}, block);
    net.FlagColumn(1);
    net.column_flags[1] = {0, 0};  // its ends missed their continuity
    net.row_flags[1] = {0, 0};
    ASSERT_EQ(net.Setup(), 0);
    ASSERT_EQ(M_RAIL_split_cnstr_fit_info(&net.problem), 0);
    auto* split = static_cast<M_RAIL_SPLIT_INFO*>(net.problem.extra);
    ASSERT_EQ(split->mode, 1);
    const CNSTR_FIT_INFO& columns = *split->columns;
    const CNSTR_FIT_INFO& rows = *split->rows;
    EXPECT_EQ(static_cast<M_RAIL_SPLIT_INFO*>(columns.extra)->parent, &net.problem);
    EXPECT_EQ(columns.layout->degree_u, 1);
    EXPECT_EQ(columns.layout->num_poles_u, 4);
    EXPECT_EQ(columns.layout->num_poles_v, 6);
    EXPECT_EQ(columns.cnstr_data->fixed_i[2], 3);  // corner index across mapped onto 4 poles
    // Column 1 (u = 1/3) crosses rows 1 and 2; the kept column 2 holds its own.
    ASSERT_EQ(columns.cnstr_data->num_pnts, 2);
    for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(columns.cnstr_data->pnt_u[k], 1.0 / 3.0);
    EXPECT_EQ(rows.cnstr_data->num_pnts, 0);
    // Polylines across; the own boundaries ask for no continuity. Along the
    // polylines the tangent term stays, but the surface's normal there leans
    // with their chords, so no tangent or curvature measure is made there.
    EXPECT_EQ(columns.cnstr_data->num_iso_v, 2);
    EXPECT_EQ(columns.bndry_data->continuity[0], 0);
    EXPECT_EQ(columns.bndry_data->continuity[2], 1);
    const DATA_POINT_INFO* along_polyline = columns.bndry_data->bndry_points[2];
    ASSERT_NE(along_polyline, nullptr);
    for (int k = 0; k < along_polyline->num_points; ++k) {
        EXPECT_GT(along_polyline->coords[21][k], 0.0);
        EXPECT_EQ(along_polyline->coords[22][k], 0.0);
        EXPECT_EQ(along_polyline->coords[23][k], 0.0);
    }
    for (int k = 0; k < columns.cnstr_data->num_normals; ++k) {
        const double v = columns.cnstr_data->normal_v[k];
        EXPECT_TRUE(v == 0.0 || v == 1.0);
    }
    for (int k = 0; k < rows.cnstr_data->num_normals; ++k) {
        const double u = rows.cnstr_data->normal_u[k];
        EXPECT_TRUE(u == 0.0 || u == 1.0);
    }
    // 4 corners + 2 ends of column 1 in the column problem, 4 + 2 of row 1 in the row problem.
    EXPECT_EQ(columns.cnstr_data->num_normals, 6);
    EXPECT_EQ(rows.cnstr_data->num_normals, 6);
    for (CNSTR_FIT_INFO* p : {split->columns, split->rows}) {
        CNSTR_FIT_destruct_cnstr_fit_info(p);
        SM_free(p);
    }
    TK_ENTITY_delete(1, &block);
}

TEST(NetworkRefit, BoundaryPointParametersAndCrossingCounts) {
    testsupport::MemoryBalance balance;
    Network net({0, 1, 3}, {0, 2, 3, 6}, {0, 0, 0, 0}, 0);
    SRF_BNDRY_INFO* b = net.info.boundary_info;
    // Side 1 (row 0) without a map: chord lengths of a straight row, so the
    // crossings with the columns at x = 2 and 3 get 1/3 and 1/2.
    int count = 0;
    double* params = nullptr;
    for (DATA_PNT_LINK_LIST* node = b->pnt_lists[1]; node; node = node->next) node->par = -1.0;
    ASSERT_EQ(M_RAIL_param_bndry_points(b->list_lengths[1], nullptr, b->pnt_lists[1], &count, &params), 0);
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(params[0], 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(params[1], 0.5, 1e-12);
    // Every point of every side gets its chord-length parameter, the first 0.
    for (int side = 0; side < 4; ++side) {
        std::vector<double> chord = {0.0};
        for (const DATA_PNT_LINK_LIST* node = b->pnt_lists[side]; node->next; node = node->next) {
            double d2 = 0.0;
            for (int c = 0; c < 3; ++c) d2 += std::pow(node->next->pnt->coords[c][0] - node->pnt->coords[c][0], 2);
            chord.push_back(chord.back() + std::sqrt(d2));
        }
        int sideCount = 0;
        double* sideParams = nullptr;
        for (DATA_PNT_LINK_LIST* node = b->pnt_lists[side]; node; node = node->next) node->par = -1.0;
        ASSERT_EQ(
            M_RAIL_param_bndry_points(b->list_lengths[side], nullptr, b->pnt_lists[side], &sideCount, &sideParams), 0);
        std::size_t k = 0;
        for (const DATA_PNT_LINK_LIST* node = b->pnt_lists[side]; node; node = node->next, ++k)
            EXPECT_NEAR(node->par, chord[k] / chord.back(), 1e-12) << "side " << side << ", point " << k;
        SM_free(sideParams);
    }
    SM_free(params);
    // Side 2 crosses one interior row; a record that expects two fails.
    count = 2, params = nullptr;
    EXPECT_EQ(M_RAIL_param_bndry_points(b->list_lengths[2], nullptr, b->pnt_lists[2], &count, &params), -2);
    EXPECT_EQ(M_RAIL_param_bndry_points(b->list_lengths[2] + 1, nullptr, b->pnt_lists[2], &count, &params), -2);
    EXPECT_EQ(M_RAIL_param_bndry_points(0, nullptr, nullptr, &count, &params), -2);
    EXPECT_EQ(M_RAIL_param_bndry_points(b->list_lengths[2], nullptr, b->pnt_lists[2], nullptr, &params), -2);
    EXPECT_EQ(M_RAIL_param_bndry_points(b->list_lengths[2], nullptr, b->pnt_lists[2], &count, nullptr), -2);
    // A map of order 3 (x: own parameter over the common one, x = s²; y: the
    // curve's index) puts the crossing at own parameter 1/3 (y = 1) at s = 1/√3.
    BCURVE_DATA* map = testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    count = 0, params = nullptr;
    ASSERT_EQ(M_RAIL_param_bndry_points(b->list_lengths[0], map, b->pnt_lists[0], &count, &params), 0);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(params[0], 1.0 / std::sqrt(3.0), 1e-8);
    SM_free(params);
    ev0952(map);
    // Every point is located, the first as well: the curve's own range moved to
    // start at 1 and the map with it (x = 1 + s²) gives the first point s = 0 and
    // the crossing the same s.
    for (DATA_PNT_LINK_LIST* node = b->pnt_lists[0]; node; node = node->next) {
        node->pnt->params[2][0] += 1.0;
        node->par = -1.0;  // every point's parameter is written
    }
    BCURVE_DATA* moved = testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    count = 0, params = nullptr;
    ASSERT_EQ(M_RAIL_param_bndry_points(b->list_lengths[0], moved, b->pnt_lists[0], &count, &params), 0);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(params[0], 1.0 / std::sqrt(3.0), 1e-8);
    EXPECT_NEAR(b->pnt_lists[0]->par, 0.0, 1e-8);
    const DATA_PNT_LINK_LIST* last = b->pnt_lists[0];
    while (last->next) last = last->next;
    EXPECT_NEAR(last->par, 1.0, 1e-8);
    SM_free(params);
    ev0952(moved);
    // A map below order 3 leaves the points their own parameters, not chord lengths.
    BCURVE_DATA* movedLine = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{1, 0, 0}, {2, 2, 0}});
    count = 0, params = nullptr;
    ASSERT_EQ(M_RAIL_param_bndry_points(b->list_lengths[0], movedLine, b->pnt_lists[0], &count, &params), 0);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(params[0], 1.0 + 1.0 / 3.0, 1e-12);
    SM_free(params);
    ev0952(movedLine);
    for (DATA_PNT_LINK_LIST* node = b->pnt_lists[0]; node; node = node->next) node->pnt->params[2][0] -= 1.0;
    // A map below order 3 leaves every point its own curve parameter.
    BCURVE_DATA* line = testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {1, 2, 0}});
    count = 0, params = nullptr;
    ASSERT_EQ(M_RAIL_param_bndry_points(b->list_lengths[0], line, b->pnt_lists[0], &count, &params), 0);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(params[0], 1.0 / 3.0, 1e-12);
    SM_free(params);
    ev0952(line);
}

// Refit of a flagged interior column of a 4 x 4 network on the saddle
// z = 0.02 (x² - y²): the refitted column passes every crossing with the rows,
// lies on the saddle, and all columns come out on one knot vector; the rows,
// none flagged, are the rebuild's copies.
TEST(NetworkRefit, FlaggedColumnPassesItsCrossingsOnCommonKnots) {
    testsupport::MemoryBalance balance;
    testsupport::CheckingLevel level(1);
    const std::vector<double> ys = {0, 2, 3.5, 6}, xs = {0, 1.5, 4, 6};
    Network net(ys, xs, {0, 0, 0, 0}, 0, -1, 0.02);
    net.FlagColumn(1);
    ASSERT_EQ(net.Refit(2), 0);
    EXPECT_EQ(net.info.fit_warning, 0);
    const std::vector<BCURVE_DATA*> columns = net.Final(true), rows = net.Final(false);
    for (BCURVE_DATA* c : columns) EXPECT_EQ(testsupport::KnotsOf(c), testsupport::KnotsOf(columns[0]));
    for (BCURVE_DATA* r : rows) EXPECT_EQ(testsupport::KnotsOf(r), testsupport::KnotsOf(rows[0]));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double p[3] = {xs[j], ys[i], 0.02 * (xs[j] * xs[j] - ys[i] * ys[i])};
            EXPECT_LT(testsupport::DistanceToCurve(columns[j], p), net.info.g0_tolerance)
                << "column " << j << " row " << i;
            EXPECT_LT(testsupport::DistanceToCurve(rows[i], p), 1e-12) << "row " << i << " column " << j;
        }
    // Lifted by 4e-4 (within the gap the crossings allow), the flagged column
    // passes the kept rows at their interior crossings: the network handed on
    // meets itself there. So does a boundary column, first or last, when it
    // is the flagged one.
    for (int j : {1, 0, 3}) {
        SCOPED_TRACE(j);
        Network lifted(ys, xs, {0, 0, 0, 0}, 0, -1, 0.02);
        for (int k = 0; k < lifted.columns[j]->pole_count; ++k) lifted.columns[j]->poles[4 * k + 2] += 4e-4;
        lifted.FlagColumn(j);
        ASSERT_EQ(lifted.Refit(2), 0);
        for (int i = 1; i < 3; ++i) {
            const double p[3] = {xs[j], ys[i], 0.02 * (xs[j] * xs[j] - ys[i] * ys[i])};
            EXPECT_LT(testsupport::DistanceToCurve(lifted.Final(true)[j], p), 1e-7) << "row " << i;
        }
    }
    // Between the crossings the refitted column stays on the saddle.
    for (int k = 0; k <= 20; ++k) {
        const double y = 6.0 * k / 20, p[3] = {1.5, y, 0.02 * (1.5 * 1.5 - y * y)};
        EXPECT_LT(testsupport::DistanceToCurve(columns[1], p), net.info.g0_tolerance) << "y " << y;
    }
}

// The whole network rebuild on the saddle network: without a flag every
// curve keeps its geometry and gains span-centre knots up to its direction's
// pole count; with a flagged column that column is refitted through its
// crossings. Either way each direction ends on one knot vector.
TEST(NetworkRebuildEntry, EveryDirectionEndsOnOneKnotVector) {
    testsupport::MemoryBalance balance;
    const std::vector<double> ys = {0, 2, 3.5, 6}, xs = {0, 1.5, 4, 6};
    for (bool flag : {false, true}) {
        Network net(ys, xs, {0, 0, 0, 0}, 0, -1, 0.02);
        if (flag) net.column_rebuild[1] = 1;
        ASSERT_EQ(net.Rebuild(2), 0) << flag;
        EXPECT_EQ(net.pole_counts[0], 4);
        for (bool columns : {false, true}) {
            const std::vector<BCURVE_DATA*> finals = net.Final(columns);
            for (BCURVE_DATA* c : finals) {
                EXPECT_EQ(c->pole_count, net.pole_counts[columns ? 1 : 0]) << flag;
                EXPECT_EQ(testsupport::KnotsOf(c), testsupport::KnotsOf(finals[0])) << flag;
            }
            // Kept curves keep their geometry.
            for (std::size_t k = 0; k < finals.size(); ++k) {
                if (flag && columns && k == 1) continue;
                EXPECT_LT(testsupport::MaxDeviation(finals[k], (columns ? net.columns : net.rows)[k]), 1e-12);
            }
        }
        for (int i = 0; i < 4; ++i) {
            const double p[3] = {xs[1], ys[i], 0.02 * (xs[1] * xs[1] - ys[i] * ys[i])};
            EXPECT_LT(testsupport::DistanceToCurve(net.Final(true)[1], p), 1e-6) << flag << " row " << i;
        }
        // The samples lived only during the call.
        EXPECT_EQ(net.info.interior_column_samples[0], nullptr);
    }
}

// With tangent continuity asked on every side the flagged columns go through
// the constrained surface fit: a flagged interior column that meets the rows
// in the plane z = 0 but rises and falls between them (the cubic
// z = 8 t (t - 1/2) (t - 1), y = 2 + 6 t) comes out following its bumps,
// though its crossings all lie at z = 0.
TEST(NetworkRebuildEntry, AFlaggedColumnIsFittedThroughItsSamples) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    {
        Network net({2, 5, 8}, {2, 4, 6, 8}, {1, 1, 1, 1}, block);
        ev0952(net.columns[1]);
        const double z[4] = {0, 4.0 / 3, -4.0 / 3, 0};
        std::vector<Orvo::Math::Point3> poles;
        for (int k = 0; k < 4; ++k) poles.push_back({4, 2 + 2.0 * k, z[k]});
        net.columns[1] = testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, poles);
        net.column_rebuild[1] = 1;
        int status = -1;
        const std::string log = testsupport::LogAt(1, [&] { status = net.Rebuild(3); });
        ASSERT_EQ(status, 0) << log;
        const BCURVE_DATA* column = net.Final(true)[1];
        for (double t : {0.25, 0.75}) {
            const double bump = 8 * t * (t - 0.5) * (t - 1);
            const double p[3] = {4, 2 + 6 * t, bump};
            EXPECT_LT(testsupport::DistanceToCurve(column, p), 0.1 * std::fabs(bump)) << t;
        }
    }
    TK_ENTITY_delete(1, &block);
}

// The rebuild hands back the status of the constrained fit of its flagged
// curves unchanged. Two networks the column fit cannot finish (side tangent
// continuity, one flagged interior column; rows y = 2, 5, 8, columns x = 2 ... 8):
// - the bumped cubic lifted by 0.01 misses its crossings with the boundary rows
//   by more than the position tolerance: the fit grows the degree-1 direction
//   across the columns, whose four column positions carry no fifth pole, and
//   the common knot vector fails (-2);
// - a quartic that meets its crossings but bends more than the columns' cubic
//   knot vector follows: the knot vector along the columns grows to a new common
//   one, the kept columns, refined onto it, keep their old interior knot and
//   carry a pole more than the layout, and the fit's constraint set-up fails (2).
TEST(NetworkRebuildEntry, AColumnFitThatCannotFinishReturnsTheFitsStatus) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    struct Case {
        int order;
        std::vector<double> y, z, knots;
        int status;
        const char* where;  // the step that gives up, as the log names it
    };
    const Case cases[] = {
        {4,
         {2, 4, 6, 8},
         {0.01, 4.0 / 3 + 0.01, -4.0 / 3 + 0.01, 0.01},
         {0, 0, 0, 0, 1, 1, 1, 1},
         -2,
         "REBUILD_update_knot_vectors: no common knot vector of 7 knots in direction 0"},
        {5,
         {2, 3.5, 5, 6.5, 8},
         {0, 3, -1, -1.5, 0},
         {0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
         2,
         "iso curve 0 of direction 0: 7 poles of order 4 for 6 of 4"},
    };
    for (const Case& c : cases) {
        Network net({2, 5, 8}, {2, 4, 6, 8}, {1, 1, 1, 1}, block);
        ev0952(net.columns[1]);
        std::vector<Orvo::Math::Point3> poles;
        for (std::size_t k = 0; k < c.y.size(); ++k) poles.push_back({4, c.y[k], c.z[k]});
        net.columns[1] = testsupport::MakePolynomialCurve(c.order, c.knots, poles);
        net.column_rebuild[1] = 1;
        int status = -1;
        const std::string log = testsupport::LogAt(1, [&] { status = net.Rebuild(3); });
        EXPECT_EQ(status, c.status) << "order " << c.order << "\n" << log;
        EXPECT_NE(log.find(c.where), std::string::npos) << log;
    }
    TK_ENTITY_delete(1, &block);
}

// Rebuilt at degree 4, above the curves' own, the same network keeps its kept
// cubics raised (no point moves) and fits its flagged curve, the last
// interior one (at 6), on quartic layouts: the quartic column of the second
// network above comes out as given, and a cubic of three spans (z odd about
// the middle crossing), which the kept curves' single quartic span cannot
// hold, passes within the G0 tolerance of every sample the rebuild takes of
// it, as the flagged column and, on the transposed network (rows y = 2 ... 8,
// columns x = 2, 5, 8), as the flagged row, which the row problem fits.
// Every final curve is a quartic, each direction on one knot vector.
TEST(NetworkRebuildEntry, ADegreeAboveTheCurvesOwnRaisesTheKeptCurves) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    struct Case {
        bool row;
        int order;
        std::vector<double> along, z, knots;  // poles at 6 across, `along` the curve
    };
    const double third = 1.0 / 3;
    // Poles of the three spans over their Greville abscissae 0, 1/9, 1/3, 2/3, 8/9, 1.
    const std::vector<double> greville = {2, 2 + 6.0 / 9, 4, 6, 8 - 6.0 / 9, 8}, odd = {0, 0.45, -0.3, 0.3, -0.45, 0},
                              spans = {0, 0, 0, 0, third, 2 * third, 1, 1, 1, 1};
    const Case cases[] = {
        {false, 5, {2, 3.5, 5, 6.5, 8}, {0, 3, -1, -1.5, 0}, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        {false, 4, greville, odd, spans},
        {true, 4, greville, odd, spans},
    };
    const std::vector<double> three = {2, 5, 8}, four = {2, 4, 6, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.row ? "row" : "column") << " of order " << c.order);
        Network net(c.row ? four : three, c.row ? three : four, {1, 1, 1, 1}, block);
        BCURVE_DATA*& flagged = c.row ? net.rows[2] : net.columns[2];
        ev0952(flagged);
        std::vector<Orvo::Math::Point3> poles;
        for (std::size_t k = 0; k < c.along.size(); ++k)
            poles.push_back(c.row ? Orvo::Math::Point3{c.along[k], 6, c.z[k]}
                                  : Orvo::Math::Point3{6, c.along[k], c.z[k]});
        flagged = testsupport::MakePolynomialCurve(c.order, c.knots, poles);
        (c.row ? net.row_rebuild : net.column_rebuild)[2] = 1;
        network_fixtures::Owned given;
        for (BCURVE_DATA* r : net.rows) given.rows.push_back(FFU_copy_a_BCURVE_DATA(r));
        for (BCURVE_DATA* col : net.columns) given.columns.push_back(FFU_copy_a_BCURVE_DATA(col));
        int status = -1;
        const std::string log = testsupport::LogAt(1, [&] { status = net.Rebuild(4); });
        ASSERT_EQ(status, 0) << log;
        for (bool columns : {false, true}) {
            const std::vector<BCURVE_DATA*> finals = net.Final(columns);
            for (std::size_t k = 0; k < finals.size(); ++k) {
                EXPECT_EQ(finals[k]->order, 5) << columns << " " << k;
                EXPECT_EQ(testsupport::KnotsOf(finals[k]), testsupport::KnotsOf(finals[0])) << columns << " " << k;
                if (columns != c.row && k == 2) continue;
                EXPECT_LT(testsupport::MaxDeviation(finals[k], (columns ? given.columns : given.rows)[k]), 1e-12)
                    << columns << " " << k;
            }
        }
        DATA_POINT_INFO* samples = nullptr;
        ASSERT_EQ(M_RAIL_sample_crv((c.row ? given.rows : given.columns)[2], 3, 3, nullptr, &samples), 0);
        const BCURVE_DATA* refitted = net.Final(!c.row)[2];
        for (int q = 0; q < samples->num_points; ++q) {
            const double p[3] = {samples->coords[0][q], samples->coords[1][q], samples->coords[2][q]};
            EXPECT_LT(testsupport::DistanceToCurve(refitted, p), net.info.g0_tolerance) << "sample " << q;
        }
        FFU_destruct_data_point_info(1, &samples);
    }
    TK_ENTITY_delete(1, &block);
}

// Interior rows that carry knots of their own (straight rows with a knot at
// 0.3 and at 0.7, their poles at the Greville abscissae): the rebuild still
// gives every row one knot vector, the union of them all.
TEST(NetworkRebuildEntry, RowsWithKnotsOfTheirOwnEndOnOneKnotVector) {
    testsupport::MemoryBalance balance;
    const std::vector<double> ys = {0, 2, 3.5, 6}, xs = {0, 1.5, 4, 6};
    Network net(ys, xs, {0, 0, 0, 0}, 0);
    for (int i : {1, 2}) {
        const std::vector<double> knots = {0, 0, 0, 0, i == 1 ? 0.3 : 0.7, 1, 1, 1, 1};
        std::vector<Orvo::Math::Point3> poles;
        for (int k = 0; k < 5; ++k) {
            const double greville = (knots[k + 1] + knots[k + 2] + knots[k + 3]) / 3;
            poles.push_back({xs.front() + greville * (xs.back() - xs.front()), ys[i], 0});
        }
        ev0952(net.rows[i]);
        net.rows[i] = testsupport::MakePolynomialCurve(4, knots, poles);
    }
    ASSERT_EQ(net.Rebuild(3), 0);
    const std::vector<BCURVE_DATA*> rows = net.Final(false);
    const std::vector<double> knots = testsupport::KnotsOf(rows[0]);
    for (BCURVE_DATA* r : rows) EXPECT_EQ(testsupport::KnotsOf(r), knots);
    for (double k : {0.3, 0.7}) EXPECT_NE(std::find(knots.begin(), knots.end(), k), knots.end()) << k;
}

// The wall of side 0 (column 0, x = 2, y over [2, 5]) is a sheet of two faces
// folded along y = 3.5, the second rising by kFold per unit of y: the side's
// wall points take the normal of the face under them on either side of the
// fold. The side is profiled at a tenth of the G0 tolerance (1e-3) where the
// rising face stays that near, else at the G0 tolerance; a wall that ends
// short of the side's end profiles it at neither (both tries refused), and
// the side is evaluated on its whole wall.
TEST(NetworkRebuildEntry, WallPointsComeFromTheFaceUnderThem) {
    testsupport::MemoryBalance balance;
    testsupport::FittingVersion version(100);
    struct Case {
        double wall_end, fold;
        std::size_t refusals;
    };
    for (const Case& c : {Case{5.0, 5e-5, 0}, Case{5.0, 5e-4, 1}, Case{4.5, 5e-5, 2}}) {
        const double wall_end = c.wall_end, kFold = c.fold;
        SCOPED_TRACE(testing::Message() << wall_end << " " << kFold);
        const int sheet = testsupport::FoldedSheetMm(-1, 2, 2, 3.5, wall_end, kFold * (wall_end - 3.5));
        {
            Network net({2, 3, 5}, {2, 4, 5}, {1, 0, 0, 0}, sheet);
            int status = -1;
            const std::string log = testsupport::LogAt(1, [&] { status = net.Rebuild(3); });
            ASSERT_EQ(status, 0);
            std::size_t refusals = 0;
            for (std::size_t at = log.find("BSRF_seg_prof_on_faces:"); at != std::string::npos;
                 at = log.find("BSRF_seg_prof_on_faces:", at + 1))
                ++refusals;
            EXPECT_EQ(refusals, c.refusals);
            int flat = 0, rising = 0;
            for (const DATA_PNT_LINK_LIST* node = net.info.boundary_info->pnt_lists[0]; node; node = node->next) {
                const DATA_POINT_INFO* p = node->pnt;
                const double y = p->coords[1][0], n[3] = {p->coords[3][0], p->coords[4][0], p->coords[5][0]};
                if (y > wall_end || std::fabs(y - 3.5) < 1e-6) continue;
                SCOPED_TRACE(y);
                EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-6);
                EXPECT_NEAR(n[1] / n[2], y < 3.5 ? 0.0 : -kFold, 1e-12);
                ++(y < 3.5 ? flat : rising);
            }
            EXPECT_GT(flat, 3);
            EXPECT_GT(rising, 3);
        }
        TK_ENTITY_delete(1, &sheet);
    }
}

// Flags in both directions and tangent continuity asked on every side (the
// network lies on the block's bottom face, its wall): both split problems
// fit, and every final curve passes every crossing on its direction's knots.
TEST(NetworkRefit, FlagsInBothDirectionsWithWallsOnEverySide) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    {
        Network net({2, 4, 6, 8}, {2, 4, 6, 8}, {1, 1, 1, 1}, block);
        net.FlagColumn(1);
        net.row_rebuild[2] = 1;
        ASSERT_EQ(M_RAIL_sample_crv(net.rows[2], 3, 3, nullptr, &net.row_samples[2]), 0);
        ASSERT_EQ(net.Refit(3), 0);
        EXPECT_EQ(net.info.fit_warning, 0);
        const std::vector<BCURVE_DATA*> columns = net.Final(true), rows = net.Final(false);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(testsupport::KnotsOf(columns[j]), testsupport::KnotsOf(columns[0]));
                EXPECT_EQ(testsupport::KnotsOf(rows[i]), testsupport::KnotsOf(rows[0]));
                const double p[3] = {2.0 + 2 * j, 2.0 + 2 * i, 0};
                EXPECT_LT(testsupport::DistanceToCurve(columns[j], p), 1e-9) << i << " " << j;
                EXPECT_LT(testsupport::DistanceToCurve(rows[i], p), 1e-9) << i << " " << j;
            }
    }
    TK_ENTITY_delete(1, &block);
}

// Only a column flagged, tangent continuity asked on every side: the split
// surface fit solves the column problem alone, and the rows come out as the
// row scratch copies, value for value.
TEST(NetworkRefit, OnlyColumnsFlaggedLeavesTheRowsCopiesThroughTheSplitFit) {
    testsupport::MemoryBalance balance;
    const int block = testsupport::SolidBlockMm(10);
    {
        Network net({2, 4, 6, 8}, {2, 4, 6, 8}, {1, 1, 1, 1}, block);
        net.FlagColumn(1);
        ASSERT_EQ(net.Refit(3), 0);
        const std::vector<BCURVE_DATA*> columns = net.Final(true), rows = net.Final(false);
        for (int i = 0; i < 4; ++i) {
            const BCURVE_DATA* copy = net.row_copies[i];
            ASSERT_EQ(rows[i]->pole_count, copy->pole_count) << i;
            EXPECT_EQ(testsupport::KnotsOf(rows[i]), testsupport::KnotsOf(copy)) << i;
            EXPECT_EQ(std::vector<double>(rows[i]->poles, rows[i]->poles + 4 * copy->pole_count),
                      std::vector<double>(copy->poles, copy->poles + 4 * copy->pole_count))
                << i;
        }
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(testsupport::KnotsOf(columns[j]), testsupport::KnotsOf(columns[0]));
            for (int i = 0; i < 4; ++i) {
                const double p[3] = {2.0 + 2 * j, 2.0 + 2 * i, 0};
                EXPECT_LT(testsupport::DistanceToCurve(columns[j], p), 1e-9) << i << " " << j;
            }
        }
    }
    TK_ENTITY_delete(1, &block);
}

}  // namespace
