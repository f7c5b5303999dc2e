// The rebuild's least-squares terms: the data term is a whole symmetric matrix
// in either storage and layout (gridded or not, gridded points outside the
// range left out as ungridded ones are), its right-hand sides follow
// their coordinate and it takes the points' own weights; the energy follows
// the coupled layout, a caller's system is filled or left to the caller, the
// weights, range, band width and separate layout, curve fits with the rational
// basis and the energy along the curve; the curvature term leaves its weight
// as it was, holds a rational surface's own shape where the wall is that
// surface, and skips the directions without a curvature; the boundary terms
// refuse a set without their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numera/vector.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffm_solvers.h"
#include "numerics/ffu_records.h"
#include "numerics/rebuild.h"
#include "solidops/fit_energy.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/records.h"
#include "rebuild_fixture.h"

namespace {

using testsupport::FitRecord;

using rebuildfixture::Patch;
using testsupport::UnknownColumn;

// A data term over a grid of 3 u by 4 v parameters on an 8 x 6 pole layout,
// the points given with u running fast or with v running fast.
struct DataTerm {
    FitRecord rec;
    testsupport::Surface surface;
    SRF_FIT_SYSTEM_INFO sys{};
    BSURF_DATA* current = nullptr;
    DataTerm(int num_rhs, int banded, bool gridded, bool v_fast = false)
        : surface(testsupport::MakeSurface(4, 4, testsupport::UniformKnots(8, 3), testsupport::UniformKnots(6, 3),
                                           std::vector<testsupport::P4>(48, {0, 0, 0, 1}))) {
        std::vector<testsupport::WallPoint> pts;
        for (int slow = 0; slow < (v_fast ? 3 : 4); ++slow)
            for (int fast = 0; fast < (v_fast ? 4 : 3); ++fast) {
                const int b = v_fast ? slow : fast, a = v_fast ? fast : slow;
                const double u = 0.1 + 0.4 * b, v = 0.2 + 0.25 * a;
                pts.push_back({u, v, {u, v, u * v}, {}, {0, 0, 0}});
            }
        rec.fit->fit_data->points = testsupport::FitPoints(pts);
        if (gridded) rec.fit->fit_data->grid_counts = testsupport::HostCopy(std::vector<std::int32_t>{3, 4});
        current = surface.get();
        sys.fit_kind = 1;
        sys.num_rhs = num_rhs;
        sys.banded = banded;
        sys.data_weight = 2.0;
        sys.current_surface = &current;
        sys.fit_info = rec.fit;
    }
    // Entry (r, c) of the system in either storage.
    static double At(const LINEAR_SYSTEM_INFO* s, int r, int c) {
        if (s->num_columns == s->num_rows) return s->matrix[r][c];
        if (r > c) std::swap(r, c);
        return c - r < s->num_columns ? s->matrix[r][c - r] : 0.0;
    }
};

TEST(RebuildTerms, DataTermIsOneSymmetricMatrixInEveryStorageAndLayout) {
    testsupport::MemoryBalance balance;
    for (int num_rhs : {1, 3}) {
        DataTerm full(num_rhs, 0, false), band(num_rhs, 1, false), grid_full(num_rhs, 0, true),
            grid_band(num_rhs, 1, true), grid_v_fast(num_rhs, 1, true, true);
        LINEAR_SYSTEM_INFO* s[5] = {};
        DataTerm* t[5] = {&full, &band, &grid_full, &grid_band, &grid_v_fast};
        for (int k = 0; k < 5; ++k) ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&t[k]->sys, &s[k]), 0);
        const int n = s[0]->num_rows;
        EXPECT_EQ(n, num_rhs == 1 ? 144 : 48);
        EXPECT_LT(s[1]->num_columns, n);
        double largest = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                // Both triangles of the full matrix (a dense solve reads them all).
                EXPECT_EQ(s[0]->matrix[r][c], s[0]->matrix[c][r]);
                largest = std::max(largest, std::fabs(s[0]->matrix[r][c]));
            }
        EXPECT_GT(largest, 0.0);
        // The same energy whatever the storage and whether the points are
        // gridded (the band interleaves the coupled coordinates).
        const int nu = 8, nv = 6;
        for (int k = 1; k < 5; ++k)
            for (int c1 = 0; c1 < (num_rhs == 1 ? 3 : 1); ++c1)
                for (int p1 = 0; p1 < nu * nv; ++p1)
                    for (int c2 = 0; c2 < (num_rhs == 1 ? 3 : 1); ++c2)
                        for (int p2 = 0; p2 < nu * nv; ++p2) {
                            const int r0 = UnknownColumn(&t[0]->sys, nu, nv, c1, p1 % nu, p1 / nu);
                            const int q0 = UnknownColumn(&t[0]->sys, nu, nv, c2, p2 % nu, p2 / nu);
                            const int r = UnknownColumn(&t[k]->sys, nu, nv, c1, p1 % nu, p1 / nu);
                            const int q = UnknownColumn(&t[k]->sys, nu, nv, c2, p2 % nu, p2 / nu);
                            EXPECT_NEAR(DataTerm::At(s[k], r, q), s[0]->matrix[r0][q0], 1e-14) << k;
                        }
        for (auto*& x : s) FFU_destruct_linear_system(x);
    }
}

// Gridded points outside the parameter range are left out as the same points
// without grid counts are, whichever direction runs fast and on either side.
TEST(RebuildTerms, GriddedPointsOutsideTheRangeAreLeftOut) {
    testsupport::MemoryBalance balance;
    for (const bool v_fast : {false, true})
        for (const double shift : {0.2, -0.2}) {
            SCOPED_TRACE(testing::Message() << "v fast " << v_fast << " u shifted by " << shift);
            DataTerm plain(3, 0, false, v_fast), grid(3, 0, true, v_fast);
            LINEAR_SYSTEM_INFO* s[2] = {};
            DataTerm* t[2] = {&plain, &grid};
            for (int k = 0; k < 2; ++k) {
                DATA_POINT_INFO* pts = t[k]->rec.fit->fit_data->points;
                for (int p = 0; p < pts->num_points; ++p) pts->params[0][p] += shift;
                ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&t[k]->sys, &s[k]), 0);
            }
            double largest = 0.0;
            for (int r = 0; r < 48; ++r) {
                for (int c = 0; c < 48; ++c) {
                    EXPECT_NEAR(s[1]->matrix[r][c], s[0]->matrix[r][c], 1e-14);
                    largest = std::max(largest, std::fabs(s[0]->matrix[r][c]));
                }
                for (int q = 0; q < 3; ++q) EXPECT_NEAR(s[1]->rhs[q][r], s[0]->rhs[q][r], 1e-14);
            }
            EXPECT_GT(largest, 0.0);
            for (auto*& x : s) FFU_destruct_linear_system(x);
        }
    // Points that do not lie on the grid their counts describe: a point inside
    // the range whose row (here u of point 0, or v of point 3, taken for the
    // rows) lies outside it fails the data term, and the system is not handed out.
    for (const int moved : {0, 3}) {
        SCOPED_TRACE(moved);
        DataTerm grid(3, 0, true);
        grid.rec.fit->fit_data->points->params[moved == 0 ? 0 : 1][moved] = 1.5;
        LINEAR_SYSTEM_INFO* s = nullptr;
        EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&grid.sys, &s), -2);
        EXPECT_EQ(s, nullptr);
    }
}

// Each coordinate's right-hand side comes from that coordinate of the points:
// points with y = 2 x and z = -3 x give right-hand sides in the same ratios, in
// the separate and the coupled layout.
TEST(RebuildTerms, DataTermRightHandSidesFollowTheirCoordinate) {
    testsupport::MemoryBalance balance;
    const int nu = 8, nv = 6;
    for (int num_rhs : {1, 3}) {
        DataTerm t(num_rhs, 0, false);
        DATA_POINT_INFO* pts = t.rec.fit->fit_data->points;
        for (int p = 0; p < pts->num_points; ++p) {
            pts->coords[1][p] = 2.0 * pts->coords[0][p];
            pts->coords[2][p] = -3.0 * pts->coords[0][p];
        }
        LINEAR_SYSTEM_INFO* s = nullptr;
        ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &s), 0);
        auto rhs = [&](int c, int i, int j) {
            return num_rhs == 3 ? s->rhs[c][UnknownColumn(&t.sys, nu, nv, 0, i, j)]
                                : s->rhs[0][UnknownColumn(&t.sys, nu, nv, c, i, j)];
        };
        double largest = 0.0;
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                largest = std::max(largest, std::fabs(rhs(0, i, j)));
                EXPECT_NEAR(rhs(1, i, j), 2.0 * rhs(0, i, j), 1e-14) << num_rhs << " " << i << " " << j;
                EXPECT_NEAR(rhs(2, i, j), -3.0 * rhs(0, i, j), 1e-14) << num_rhs << " " << i << " " << j;
            }
        EXPECT_GT(largest, 0.0);
        FFU_destruct_linear_system(s);
    }
}

// A set of three parameter rows carries a weight per point in row 2: weight 2
// everywhere doubles the whole data term.
TEST(RebuildTerms, DataTermTakesThePointsOwnWeights) {
    testsupport::MemoryBalance balance;
    DataTerm plain(3, 0, false), weighted(3, 0, false);
    DATA_POINT_INFO*& pts = weighted.rec.fit->fit_data->points;
    DATA_POINT_INFO* three = FFU_construct_data_point_info(pts->num_coords, 3, pts->num_points);
    for (int p = 0; p < pts->num_points; ++p) {
        for (int r = 0; r < pts->num_coords; ++r) three->coords[r][p] = pts->coords[r][p];
        three->params[0][p] = pts->params[0][p];
        three->params[1][p] = pts->params[1][p];
        three->params[2][p] = 2.0;
    }
    FFU_destruct_data_point_info(1, &pts);
    pts = three;
    LINEAR_SYSTEM_INFO *a = nullptr, *b = nullptr;
    ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&plain.sys, &a), 0);
    ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&weighted.sys, &b), 0);
    double largest = 0.0;
    for (int r = 0; r < a->num_rows; ++r) {
        for (int c = 0; c < a->num_columns; ++c) {
            largest = std::max(largest, std::fabs(a->matrix[r][c]));
            EXPECT_NEAR(b->matrix[r][c], 2.0 * a->matrix[r][c], 1e-13) << r << " " << c;
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b->rhs[k][r], 2.0 * a->rhs[k][r], 1e-13) << r;
    }
    EXPECT_GT(largest, 0.0);
    FFU_destruct_linear_system(a);
    FFU_destruct_linear_system(b);
}

// The smoothness energy of the coupled layout lands on the same unknowns
// whether the system is a band or, for a layout too small for one, full.
TEST(RebuildTerms, EnergyFollowsTheCoupledLayoutInEveryStorage) {
    testsupport::MemoryBalance balance;
    for (const int nv : {4, 6}) {  // 4 x 4 poles fit no band narrower than the matrix
        const int nu = nv == 4 ? 4 : 8;
        std::vector<testsupport::P4> poles;
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) poles.push_back({double(i), double(j), 0.1 * i * j, 1.0});
        testsupport::Surface surface(
            testsupport::MakeSurface(4, 4, testsupport::UniformKnots(nu, 3), testsupport::UniformKnots(nv, 3), poles));
        BSURF_DATA* current = surface.get();
        ENERGY_WEIGHT_INFO* weights = get_default_fit_energy_weights();
        SRF_FIT_SYSTEM_INFO sys[2] = {};
        LINEAR_SYSTEM_INFO* s[2] = {};
        for (int k = 0; k < 2; ++k) {
            sys[k].fit_kind = 1;
            sys[k].num_rhs = 1;
            sys[k].banded = k;
            sys[k].current_surface = &current;
            sys[k].energy_weights = weights;
            ASSERT_EQ(REBUILD_setup_deriv_energy_matrix(&sys[k], &s[k]), 0) << nu << " x " << nv;
        }
        double largest = 0.0;
        for (int c1 = 0; c1 < 3; ++c1)
            for (int p1 = 0; p1 < nu * nv; ++p1)
                for (int c2 = 0; c2 < 3; ++c2)
                    for (int p2 = 0; p2 < nu * nv; ++p2) {
                        const double full = s[0]->matrix[UnknownColumn(&sys[0], nu, nv, c1, p1 % nu, p1 / nu)]
                                                        [UnknownColumn(&sys[0], nu, nv, c2, p2 % nu, p2 / nu)];
                        const double other = DataTerm::At(s[1], UnknownColumn(&sys[1], nu, nv, c1, p1 % nu, p1 / nu),
                                                          UnknownColumn(&sys[1], nu, nv, c2, p2 % nu, p2 / nu));
                        largest = std::max(largest, std::fabs(full));
                        ASSERT_NEAR(other, full, 1e-12 * (1.0 + std::fabs(full)))
                            << nu << " x " << nv << ": coordinates " << c1 << ", " << c2 << " of poles " << p1 << ", "
                            << p2;
                    }
        EXPECT_GT(largest, 0.0);
        for (auto*& x : s) FFU_destruct_linear_system(x);
        free_fit_energy_weights(weights);
    }
}

// The smoothness energy of a surface in full storage: a 10 x 8-pole surface
// gets 240 x 240 unknowns and one right-hand side in the coupled layout, 80 x
// 80 and three in the separate one, the modelling library's matrix with
// right-hand sides 0. No record, no surface pointer, no surface, or a
// smoothness computation that refuses (a negative term weight): -2 and no
// system.
TEST(RebuildTerms, SurfaceEnergySizesItsSystemByLayoutAndFailsWithoutOne) {
    testsupport::MemoryBalance balance;
    std::vector<testsupport::P4> poles;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 10; ++i) poles.push_back({double(i), double(j), 0.1 * i * j - 0.05 * i * i, 1.0});
    testsupport::Surface surface(
        testsupport::MakeSurface(4, 4, testsupport::UniformKnots(10, 3), testsupport::UniformKnots(8, 3), poles));
    BSURF_DATA* current = surface.get();
    ENERGY_WEIGHT_INFO* weights = get_default_fit_energy_weights();
    for (const int num_rhs : {1, 3}) {
        SCOPED_TRACE(num_rhs);
        const int k = num_rhs == 1 ? 3 : 1, n = k * 80;
        SRF_FIT_SYSTEM_INFO sys{};
        sys.fit_kind = 1;
        sys.num_rhs = num_rhs;
        sys.current_surface = &current;
        sys.energy_weights = weights;
        LINEAR_SYSTEM_INFO* s = nullptr;
        ASSERT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, &s), 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->num_rows, n);
        EXPECT_EQ(s->num_columns, n);
        EXPECT_EQ(s->num_rhs, num_rhs);
        LINEAR_SYSTEM_INFO* expected = FFU_construct_linear_system(n, n, 1);
        ASSERT_EQ(setup_srf_full_smoothness_mat(current, weights, n, k, expected->matrix), 0);
        int differ = 0, rhs = 0;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) differ += s->matrix[r][c] != expected->matrix[r][c];
            for (int q = 0; q < num_rhs; ++q) rhs += s->rhs[q][r] != 0.0;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(rhs, 0);
        FFU_destruct_linear_system(expected);
        FFU_destruct_linear_system(s);
    }
    SRF_FIT_SYSTEM_INFO sys{};
    sys.fit_kind = 1;
    sys.num_rhs = 1;
    sys.energy_weights = weights;
    LINEAR_SYSTEM_INFO* s = nullptr;
    EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(nullptr, &s), -2);
    EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, &s), -2) << "no surface pointer";
    BSURF_DATA* none = nullptr;
    sys.current_surface = &none;
    EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, &s), -2) << "no surface";
    sys.current_surface = &current;
    weights->term_weights[2] = -1.0;
    EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, &s), -2) << "smoothness refused";
    EXPECT_EQ(s, nullptr);
    free_fit_energy_weights(weights);
}

TEST(RebuildTerms, ACallersSystemIsFilledOrLeftToTheCaller) {
    testsupport::MemoryBalance balance;
    DataTerm t(3, 0, false);
    LINEAR_SYSTEM_INFO* mine = FFU_construct_linear_system(48, 48, 3);
    mine->matrix[0][0] = 5.0;
    ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &mine), 0);
    EXPECT_GT(mine->matrix[0][0], 5.0) << "added to";
    // A system of another shape (rows, columns, right-hand sides), or one
    // without its matrix or right-hand sides, is refused, untouched, and stays the caller's.
    struct Shape {
        int rows, columns, rhs;
        bool drop_matrix, drop_rhs;
    };
    for (const Shape& w : {Shape{47, 47, 3, false, false}, Shape{47, 48, 3, false, false},
                           Shape{48, 47, 3, false, false}, Shape{48, 48, 1, false, false},
                           Shape{48, 48, 3, true, false}, Shape{48, 48, 3, false, true}}) {
        SCOPED_TRACE(testing::Message() << w.rows << " x " << w.columns << " rhs " << w.rhs << " " << w.drop_matrix
                                        << w.drop_rhs);
        LINEAR_SYSTEM_INFO* wrong = FFU_construct_linear_system(w.rows, w.columns, w.rhs);
        double** matrix = wrong->matrix;
        double** rhs = wrong->rhs;
        if (w.drop_matrix) wrong->matrix = nullptr;
        if (w.drop_rhs) wrong->rhs = nullptr;
        LINEAR_SYSTEM_INFO* given = wrong;
        EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &given), -2);
        EXPECT_EQ(given, wrong);
        wrong->matrix = matrix;
        wrong->rhs = rhs;
        double largest = 0.0;
        for (int r = 0; r < w.rows; ++r) {
            for (int c = 0; c < w.columns; ++c) largest = std::max(largest, std::fabs(matrix[r][c]));
            for (int q = 0; q < w.rhs; ++q) largest = std::max(largest, std::fabs(rhs[q][r]));
        }
        EXPECT_EQ(largest, 0.0);
        FFU_destruct_linear_system(wrong);
    }
    LINEAR_SYSTEM_INFO* wrong = FFU_construct_linear_system(47, 47, 3);
    LINEAR_SYSTEM_INFO* given = wrong;
    t.sys.energy_weights = nullptr;  // the energy needs its weights
    EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(&t.sys, &given), -2);
    EXPECT_EQ(given, wrong);
    FFU_destruct_linear_system(wrong);
    FFU_destruct_linear_system(mine);
}

// Each term only at a positive weight: with all three 0, or with every data
// point outside the surface's parameter range, the system is zero. A band of
// the separate layout is order_u + nu (order_v - 1) + 1 wide. The boundary
// terms refuse the separate layout and leave the system made so far to the caller.
TEST(RebuildTerms, WeightsRangeBandWidthAndTheSeparateLayout) {
    testsupport::MemoryBalance balance;
    const auto zero = [](const LINEAR_SYSTEM_INFO* s) {
        for (int r = 0; r < s->num_rows; ++r) {
            for (int c = 0; c < s->num_columns; ++c)
                if (s->matrix[r][c] != 0.0) return false;
            for (int q = 0; q < s->num_rhs; ++q)
                if (s->rhs[q][r] != 0.0) return false;
        }
        return true;
    };
    struct Case {
        double data_weight;
        double u_shift, v_shift;  // move every point along u, along v
        bool zero;
    };
    for (int banded : {0, 1})
        for (Case c : {Case{2.0, 0.0, 0.0, false}, Case{0.0, 0.0, 0.0, true}, Case{-2.0, 0.0, 0.0, true},
                       Case{2.0, 1.0, 0.0, true}, Case{2.0, -1.0, 0.0, true}, Case{2.0, 0.0, 1.0, true},
                       Case{2.0, 0.0, -1.0, true}}) {
            SCOPED_TRACE(testing::Message() << banded << " " << c.data_weight << " " << c.u_shift << " " << c.v_shift);
            DataTerm t(3, banded, false);
            t.sys.data_weight = c.data_weight;
            DATA_POINT_INFO* pts = t.rec.fit->fit_data->points;
            for (int k = 0; k < pts->num_points; ++k) {
                pts->params[0][k] += c.u_shift;
                pts->params[1][k] += c.v_shift;
            }
            LINEAR_SYSTEM_INFO* s = nullptr;
            ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &s), 0);
            EXPECT_EQ(s->num_rows, 48);
            EXPECT_EQ(s->num_columns, banded ? 4 + 8 * 3 + 1 : 48);
            EXPECT_EQ(zero(s), c.zero);
            FFU_destruct_linear_system(s);
        }
    for (int g : {1, 2}) {
        DataTerm t(3, 0, false);
        (g == 1 ? t.sys.g1_weight : t.sys.g2_weight) = 0.5;
        LINEAR_SYSTEM_INFO* s = nullptr;
        EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &s), -2) << g;
        ASSERT_NE(s, nullptr) << g;
        EXPECT_FALSE(zero(s)) << "the data term stays";
        FFU_destruct_linear_system(s);
    }
    // A record whose current surface is null makes nothing.
    DataTerm t(1, 0, false);
    t.current = nullptr;
    ENERGY_WEIGHT_INFO* weights = get_default_fit_energy_weights();
    t.sys.energy_weights = weights;
    LINEAR_SYSTEM_INFO* s = nullptr;
    EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &s), -2);
    EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(&t.sys, &s), -2);
    EXPECT_EQ(s, nullptr);
    free_fit_energy_weights(weights);
    // The data term needs the fit's data record; a data term that fails
    // (no points) frees the system it made and clears the pointer, and leaves
    // a system the caller passed in to the caller.
    for (const int kind : {0, 1, 2}) {  // no data record, no points, no points with a caller's system
        SCOPED_TRACE(kind);
        DataTerm d(3, 0, false);
        FIT_DATA_INFO* data = d.rec.fit->fit_data;
        DATA_POINT_INFO* points = data->points;
        if (kind == 0) d.rec.fit->fit_data = nullptr;
        else data->points = nullptr;
        LINEAR_SYSTEM_INFO* mine = kind == 2 ? FFU_construct_linear_system(48, 48, 3) : nullptr;
        LINEAR_SYSTEM_INFO* made = mine;
        EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&d.sys, &made), kind == 0 ? 0 : -2);
        EXPECT_EQ(made != nullptr, kind != 1);
        if (kind == 2) {
            EXPECT_EQ(made, mine);
        }
        if (made) {
            EXPECT_TRUE(zero(made));
            FFU_destruct_linear_system(made);
        }
        d.rec.fit->fit_data = data;
        data->points = points;
    }
    // Nor does a missing record, surface pointer, fit or system pointer.
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        DataTerm m(1, 0, false);
        if (missing == 1) m.sys.current_surface = nullptr;
        if (missing == 2) m.sys.fit_info = nullptr;
        LINEAR_SYSTEM_INFO* made = nullptr;
        EXPECT_EQ(REBUILD_setup_banded_ls_matrix(missing == 0 ? nullptr : &m.sys, missing == 3 ? nullptr : &made),
                  -2);
        EXPECT_EQ(made, nullptr);
    }
}

// The tangent term takes the boundaries of level 1 or more: a level-0 boundary
// with points and normals adds nothing, and level 2 adds what level 1 does;
// the curvature term takes those of level 2.
TEST(RebuildTerms, BoundaryTermsTakeTheBoundariesOfTheirLevel) {
    testsupport::MemoryBalance balance;
    LINEAR_SYSTEM_INFO* s[3] = {};
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        DataTerm t(1, 0, false);
        t.sys.data_weight = 0.0;
        t.sys.g1_weight = 1.0;
        std::vector<testsupport::WallPoint> pts;
        for (double v : {0.2, 0.5, 0.8}) {
            testsupport::WallPoint p{0.0, v, {0.0, v, 0.0}, {}, {0, 0, 0}};
            p.wall.normal[2] = 1.0;
            pts.push_back(p);
        }
        BNDRY_DATA_INFO* b = t.rec.fit->bndry_data;
        b->bndry_points[0] = testsupport::FitPoints(pts);
        b->continuity[0] = level;
        ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &s[level]), 0);
        if (level == 2) {
            // The fixture's surface is flat at the origin: no direction of it has a
            // second derivative, so the curvature term adds nothing.
            DATA_POINT_INFO* set = b->bndry_points[0];
            for (int k = 0; k < set->num_points; ++k) {
                set->coords[6][k] = 1.0;  // the wall's Su and Sv: a plane wall of curvature 0
                set->coords[10][k] = 1.0;
            }
            t.sys.g1_weight = 0.0;
            t.sys.g2_weight = 1.0;
            LINEAR_SYSTEM_INFO* curvature = nullptr;
            ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &curvature), 0);
            for (int r = 0; r < 144; ++r) {
                for (int c = 0; c < 144; ++c) EXPECT_EQ(curvature->matrix[r][c], 0.0);
                EXPECT_EQ(curvature->rhs[0][r], 0.0);
            }
            FFU_destruct_linear_system(curvature);
        }
    }
    int nonzero[3] = {};
    for (int level = 0; level < 3; ++level)
        for (int r = 0; r < 144; ++r)
            for (int c = 0; c < 144; ++c) {
                nonzero[level] += s[level]->matrix[r][c] != 0.0;
                EXPECT_EQ(s[2]->matrix[r][c], s[1]->matrix[r][c]);
            }
    EXPECT_EQ(nonzero[0], 0);
    EXPECT_GT(nonzero[1], 0);
    for (auto*& x : s) FFU_destruct_linear_system(x);
    // A boundary without its points fails the term that takes it, and nothing
    // is handed out; the curvature term leaves a boundary of level 1 alone.
    struct Case {
        double g1, g2;
        int level, status;
    };
    for (const Case& c : {Case{1.0, 0.0, 1, -2}, Case{0.0, 1.0, 1, 0}, Case{0.0, 1.0, 2, -2}}) {
        SCOPED_TRACE(testing::Message() << c.g1 << " " << c.g2 << " level " << c.level);
        DataTerm t(1, 0, false);
        t.sys.g1_weight = c.g1;
        t.sys.g2_weight = c.g2;
        t.rec.fit->bndry_data->continuity[0] = c.level;
        LINEAR_SYSTEM_INFO* made = nullptr;
        EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &made), c.status);
        EXPECT_EQ(made != nullptr, c.status == 0);
        if (made) FFU_destruct_linear_system(made);
    }
}

// The data term of a curve fit: the rational basis of the current curve in
// the separate layout (full or band storage), so that points on a rational
// curve at their parameters give back its Cartesian poles; the coupled layout
// adds nothing, and no boundary term is added to a curve.
TEST(RebuildTerms, CurveDataTermFitsWithTheRationalBasis) {
    testsupport::MemoryBalance balance;
    testsupport::Curve curve(testsupport::RationalCubic());
    const BCURVE_DATA* c = curve.get();
    const int n = c->pole_count, count = 25;
    for (int banded : {0, 1})
        for (int num_rhs : {3, 1}) {
            SCOPED_TRACE(testing::Message() << "banded " << banded << " rhs " << num_rhs);
            FitRecord rec;
            DATA_POINT_INFO* pts = FFU_construct_data_point_info(3, 1, count);
            for (int k = 0; k < count; ++k) {
                const double t = 2.0 * k / (count - 1);
                const auto p = testsupport::ReferencePoint(c, t);
                for (int q = 0; q < 3; ++q) pts->coords[q][k] = p[q];
                pts->params[0][k] = t;
            }
            rec.fit->fit_data->points = pts;
            BCURVE_DATA* current = curve.get();
            SRF_FIT_SYSTEM_INFO sys{};
            sys.fit_kind = 0;
            sys.num_rhs = num_rhs;
            sys.banded = banded;
            sys.data_weight = 2.0;
            // The boundary terms belong to surfaces: a curve fit leaves them out
            // whatever their weights (and accepts the separate layout with them).
            sys.g1_weight = sys.g2_weight = 0.5;
            ASSERT_NE(rec.fit->bndry_data, nullptr);
            sys.current_curve = &current;
            sys.fit_info = rec.fit;
            LINEAR_SYSTEM_INFO* s = nullptr;
            ASSERT_EQ(REBUILD_setup_banded_ls_matrix(&sys, &s), 0);
            ASSERT_NE(s, nullptr);
            const int unknowns = num_rhs == 1 ? 3 * n : n;
            ASSERT_EQ(s->num_rows, unknowns);
            ASSERT_EQ(s->num_columns, banded ? c->order + 1 : unknowns);
            if (num_rhs == 1) {
                for (int r = 0; r < s->num_rows; ++r)
                    for (int k = 0; k < s->num_columns; ++k) EXPECT_EQ(s->matrix[r][k], 0.0);
            } else {
                // A x = -b in full storage gives the curve's poles.
                LINEAR_SYSTEM_INFO* full = FFU_construct_linear_system(n, n, 3);
                for (int r = 0; r < n; ++r) {
                    for (int k = 0; k < n; ++k) full->matrix[r][k] = DataTerm::At(s, r, k);
                    for (int q = 0; q < 3; ++q) full->rhs[q][r] = -s->rhs[q][r];
                }
                ASSERT_EQ(FFM_linear_system(full), 0);
                for (int j = 0; j < n; ++j)
                    for (int q = 0; q < 3; ++q)
                        EXPECT_NEAR(full->rhs[q][j], c->poles[4 * j + q] / c->poles[4 * j + 3], 1e-8) << j;
                FFU_destruct_linear_system(full);
            }
            FFU_destruct_linear_system(s);
            // A data record without points fails the curve's data term: nothing is handed out.
            DATA_POINT_INFO* kept = rec.fit->fit_data->points;
            rec.fit->fit_data->points = nullptr;
            s = nullptr;
            EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&sys, &s), -2);
            EXPECT_EQ(s, nullptr);
            rec.fit->fit_data->points = kept;
            // Nor does a weighted basis sum of 0 (every pole weight 0) in the separate layout.
            if (num_rhs == 3) {
                std::vector<double> weights(n);
                for (int j = 0; j < n; ++j) std::swap(weights[j], current->poles[4 * j + 3]);
                EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&sys, &s), -2);
                EXPECT_EQ(s, nullptr);
                for (int j = 0; j < n; ++j) std::swap(weights[j], current->poles[4 * j + 3]);
            }
        }
}

// The smoothness energy of a curve fit: the modelling library's energy along
// the current curve, k x pole count unknowns in full storage whatever the
// storage asked (k 3 coupled, 1 separate), right-hand sides zero; added into
// a caller's system of that shape. Without a curve nothing is made.
TEST(RebuildTerms, CurveFitsGetTheEnergyAlongTheCurve) {
    testsupport::MemoryBalance balance;
    testsupport::Curve curve(testsupport::RationalCubic());
    BCURVE_DATA* current = curve.get();
    const int P = current->pole_count;
    ENERGY_WEIGHT_INFO* weights = get_default_fit_energy_weights();
    for (int banded : {0, 1})
        for (int num_rhs : {3, 1}) {
            SCOPED_TRACE(testing::Message() << "banded " << banded << " rhs " << num_rhs);
            SRF_FIT_SYSTEM_INFO sys{};
            sys.fit_kind = 0;
            sys.num_rhs = num_rhs;
            sys.banded = banded;
            sys.current_curve = &current;
            sys.energy_weights = weights;
            const int k = num_rhs == 1 ? 3 : 1, n = k * P;
            LINEAR_SYSTEM_INFO* s = nullptr;
            ASSERT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, &s), 0);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->num_rows, n);
            ASSERT_EQ(s->num_columns, n);
            ASSERT_EQ(s->num_rhs, num_rhs);
            LINEAR_SYSTEM_INFO* expected = FFU_construct_linear_system(n, n, 1);
            ASSERT_EQ(setup_crv_full_smoothness_mat(current, weights, n, k, expected->matrix), 0);
            double largest = 0.0;
            for (int r = 0; r < n; ++r) {
                for (int c = 0; c < n; ++c) {
                    EXPECT_EQ(s->matrix[r][c], expected->matrix[r][c]) << r << " " << c;
                    largest = std::max(largest, std::fabs(s->matrix[r][c]));
                }
                for (int q = 0; q < num_rhs; ++q) EXPECT_EQ(s->rhs[q][r], 0.0);
            }
            EXPECT_GT(largest, 0.0);
            // Into the caller's system: added.
            ASSERT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, &s), 0);
            EXPECT_EQ(s->matrix[0][0], 2 * expected->matrix[0][0]);
            FFU_destruct_linear_system(expected);
            FFU_destruct_linear_system(s);
            BCURVE_DATA* none = nullptr;
            sys.current_curve = &none;
            s = nullptr;
            EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, &s), -2);
            EXPECT_EQ(s, nullptr);
            sys.current_curve = &current;
            EXPECT_EQ(REBUILD_setup_deriv_energy_matrix(&sys, nullptr), -2) << "no system pointer";
        }
    free_fit_energy_weights(weights);
}

TEST(RebuildTerms, CurvatureTermLeavesItsWeightAsItWas) {
    testsupport::MemoryBalance balance;
    auto source = Patch();
    const double tol[3] = {1e-3, 0.1, 0.05};
    testsupport::RebuildProblem problem(source.get(), 2, 6, tol);
    problem.record.Layout(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
    BSURF_DATA* surface = FFU_copy_a_BSURF_DATA(source.get());
    SRF_FIT_SYSTEM_INFO* sys = nullptr;
    ASSERT_EQ(CNSTR_FIT_setup_fit_system(problem.record.fit, &surface, &sys), 0);
    const double w = sys->g2_weight;
    ASSERT_GT(w, 0.0);
    LINEAR_SYSTEM_INFO* a = nullptr;
    LINEAR_SYSTEM_INFO* b = nullptr;
    ASSERT_EQ(REBUILD_setup_banded_ls_matrix(sys, &a), 0);
    ASSERT_EQ(REBUILD_setup_banded_ls_matrix(sys, &b), 0);
    EXPECT_EQ(sys->g2_weight, w);
    for (int r = 0; r < a->num_rows; ++r)
        for (int c = 0; c < a->num_columns; ++c)
            EXPECT_EQ(a->matrix[r][c], b->matrix[r][c]) << "a second call adds the same";
    FFU_destruct_linear_system(a);
    FFU_destruct_linear_system(b);
    CNSTR_FIT_free_fit_system(&sys);
    ev4350(surface);
}

// The curvature term alone on a surface of 4 x 4 poles (a single bicubic
// span over [0, 1]^2); the walls, unless a case gives its own points, are
// that surface itself at the points' parameters.
struct CurvatureTerm {
    DataTerm t{1, 0, false};
    testsupport::Surface surface;
    explicit CurvatureTerm(const std::vector<testsupport::P4>& poles)
        : surface(testsupport::MakeSurface(4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, poles)) {
        t.current = surface.get();
        t.sys.data_weight = 0.0;
        t.sys.g2_weight = 3.0;
    }
    // The point of boundary `side` (u min, u max, v min, v max) at `along`;
    // with `tilt` its target normal leans that far towards Su and half as far
    // towards Sv (a unit vector still, no longer perpendicular to them).
    testsupport::WallPoint At(int side, double along, double tilt = 0.0) const {
        const double tol[3] = {1e-3, 0.1, 0.05};
        const double cross = side % 2 == 0 ? 0.0 : 1.0;
        const double u = side < 2 ? cross : along, v = side < 2 ? along : cross;
        testsupport::WallPoint p = testsupport::PointOfWall(surface.get(), u, v, u, v, tol);
        using Orvo::Math::Norm;
        double n[3];
        for (int c = 0; c < 3; ++c)
            n[c] = p.wall.normal[c] + tilt * (p.wall.su[c] / Norm(p.wall.su) + 0.5 * p.wall.sv[c] / Norm(p.wall.sv));
        for (int c = 0; c < 3; ++c) p.wall.normal[c] = n[c] / Norm(n);
        return p;
    }
    void Points(int side, const std::vector<testsupport::WallPoint>& pts) {
        BNDRY_DATA_INFO* b = t.rec.fit->bndry_data;
        b->bndry_points[side] = testsupport::FitPoints(pts);
        b->continuity[side] = 2;
    }
    LINEAR_SYSTEM_INFO* Run() {
        LINEAR_SYSTEM_INFO* s = nullptr;
        EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &s), 0);
        return s;
    }
    // The Cartesian poles as unknowns of the coupled layout.
    std::vector<double> Unknowns() const {
        std::vector<double> x(48);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 3; ++c)
                    x[c * 16 + j * 4 + i] = surface->poles[j][4 * i + c] / surface->poles[j][4 * i + 3];
        return x;
    }
};

// The largest entry of A x + b against the largest of A x: the gradient of
// 1/2 x'Ax + b'x at x, relative to the term's scale there.
double RelativeGradient(const LINEAR_SYSTEM_INFO* s, const std::vector<double>& x) {
    double gradient = 0.0, scale = 0.0;
    for (int r = 0; r < s->num_rows; ++r) {
        double ax = 0.0;
        for (int c = 0; c < s->num_columns; ++c) ax += s->matrix[r][c] * x[c];
        gradient = std::max(gradient, std::fabs(ax + s->rhs[0][r]));
        scale = std::max(scale, std::fabs(ax));
    }
    return scale > 0.0 ? gradient / scale : 1.0;
}

// The curvature term on a rational surface: its linearised n . S_tt takes the
// weights' derivatives (W, Wu, Wuu, Wv, Wvv) into account, so that where the
// wall is the current surface itself, the surface's own poles are a
// stationary point of the term (n . S_tt = I kappa in every direction), on
// each of the four boundaries; also with a target normal leaning out of the
// normal plane, where n . Su and n . Sv count too (the wall's curvature is
// measured against the same normal).
TEST(RebuildTerms, CurvatureTermOfARationalSurfaceHoldsItsOwnShape) {
    testsupport::MemoryBalance balance;
    std::vector<testsupport::P4> poles;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            poles.push_back({double(i), double(j) + 0.1 * i, 0.3 * std::sin(1.0 * i + 0.5 * j) + 0.1 * i * j,
                             1.0 + 0.25 * i + 0.2 * i * i + 0.15 * j * j - 0.1 * i * j});
    for (int side = 0; side < 4; ++side)
        for (double tilt : {0.0, 0.4}) {
            SCOPED_TRACE(testing::Message() << "side " << side << " tilt " << tilt);
            CurvatureTerm f(poles);
            f.Points(side, {f.At(side, 0.3, tilt), f.At(side, 0.7, tilt)});
            LINEAR_SYSTEM_INFO* s = f.Run();
            ASSERT_NE(s, nullptr);
            EXPECT_LT(RelativeGradient(s, f.Unknowns()), 1e-9);
            double diagonal = 0.0;
            for (int r = 0; r < 48; ++r) diagonal += s->matrix[r][r];
            EXPECT_GT(diagonal, 0.0);  // a term that is there
            FFU_destruct_linear_system(s);
        }
}

// A direction in which the wall has no normal curvature (a boundary point
// without wall derivatives) adds nothing, and the points after it still add
// theirs; a direction in which the surface has no second derivative
// (|Suu + M^2 Svv| = 0) adds nothing either.
TEST(RebuildTerms, CurvatureTermSkipsDirectionsWithoutACurvature) {
    testsupport::MemoryBalance balance;
    std::vector<testsupport::P4> poles;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            poles.push_back({double(i), double(j) + 0.1 * i, 0.3 * std::sin(1.0 * i + 0.5 * j) + 0.1 * i * j, 1.0});
    CurvatureTerm good(poles), both(poles);
    good.Points(0, {good.At(0, 0.6)});
    testsupport::WallPoint bare = both.At(0, 0.3);
    bare.wall = SRF_VALUE{};
    bare.wall.normal[2] = 1.0;  // a normal, but no derivatives to measure a curvature by
    both.Points(0, {bare, both.At(0, 0.6)});
    LINEAR_SYSTEM_INFO* a = good.Run();
    LINEAR_SYSTEM_INFO* b = both.Run();
    ASSERT_TRUE(a && b);
    double largest = 0.0;
    for (int r = 0; r < 48; ++r) {
        for (int c = 0; c < 48; ++c) {
            EXPECT_EQ(b->matrix[r][c], a->matrix[r][c]) << r << " " << c;
            largest = std::max(largest, std::fabs(a->matrix[r][c]));
        }
        EXPECT_EQ(b->rhs[0][r], a->rhs[0][r]) << r;
    }
    EXPECT_GT(largest, 0.0);
    FFU_destruct_linear_system(a);
    FFU_destruct_linear_system(b);
    // The saddle z = 12 ((u - 1/2)^2 - (v - 1/2)^2) over 3 x 3 (integer poles)
    // has Suu + Svv = 0 and Suu - Svv along z alone: at u min only the
    // direction M = 0.1 adds, a single outer product, finite, which holds the
    // saddle's own shape.
    const double f[4] = {3, -1, -1, 3};
    std::vector<testsupport::P4> saddle;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) saddle.push_back({double(i), double(j), f[i] - f[j], 1.0});
    CurvatureTerm s(saddle);
    s.Points(0, {s.At(0, 0.5)});
    LINEAR_SYSTEM_INFO* m = s.Run();
    ASSERT_NE(m, nullptr);
    int top = 0;
    for (int r = 0; r < 48; ++r) {
        for (int c = 0; c < 48; ++c) ASSERT_TRUE(std::isfinite(m->matrix[r][c])) << r << " " << c;
        if (m->matrix[r][r] > m->matrix[top][top]) top = r;
    }
    const double d = m->matrix[top][top];
    ASSERT_GT(d, 0.0);
    for (int r = 0; r < 48; ++r)
        for (int c = 0; c < 48; ++c)
            EXPECT_NEAR(m->matrix[r][c] * d, m->matrix[r][top] * m->matrix[top][c], 1e-12 * d * d) << r << " " << c;
    EXPECT_LT(RelativeGradient(m, s.Unknowns()), 1e-9);
    FFU_destruct_linear_system(m);
}

// A boundary set that lacks the rows the boundary terms read (the wall's
// normal and derivatives, or the v parameter), or holds no point, counts as
// missing: each term refuses it, and nothing is handed out.
TEST(RebuildTerms, BoundaryTermsRefuseASetWithoutTheirRows) {
    testsupport::MemoryBalance balance;
    struct Case {
        int coords, params, points;
    };
    for (const Case& c : {Case{3, 2, 2}, Case{20, 2, 2}, Case{24, 1, 2}, Case{24, 5, 0}})
        for (int level : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.coords << " rows, " << c.params << " parameters, " << c.points
                                            << " points; level " << level);
            DataTerm t(1, 0, false);
            t.sys.data_weight = 0.0;
            (level == 1 ? t.sys.g1_weight : t.sys.g2_weight) = 1.0;
            DATA_POINT_INFO* set = FFU_construct_data_point_info(c.coords, c.params, c.points);
            for (int p = 0; p < c.points; ++p) {
                set->params[0][p] = 0.0;
                if (c.params > 1) set->params[1][p] = 0.3 + 0.4 * p;
                if (c.coords > 5) set->coords[5][p] = 1.0;
            }
            t.rec.fit->bndry_data->bndry_points[0] = set;
            t.rec.fit->bndry_data->continuity[0] = level;
            LINEAR_SYSTEM_INFO* made = nullptr;
            EXPECT_EQ(REBUILD_setup_banded_ls_matrix(&t.sys, &made), -2);
            EXPECT_EQ(made, nullptr);
        }
}

}  // namespace

namespace {

constexpr int kCoupledUnknowns = 3 * 48;  // 8 x 6 poles, coupled layout

void CoupledSize(void*, int* n, int* bw, int* r) {
    *n = kCoupledUnknowns;
    *bw = 1;
    *r = 1;
}

// A full identity energy of the coupled unknowns.
int FullIdentity(void*, LINEAR_SYSTEM_INFO** out) {
    *out = FFU_construct_linear_system(kCoupledUnknowns, kCoupledUnknowns, 1);
    for (int i = 0; i < kCoupledUnknowns; ++i) (*out)->matrix[i][i] = 1.0;
    return 0;
}

}  // namespace

// The driver hands the smoothness energy the sum to add into; a sum of
// another shape (full, where the energy comes as a band) is refused by it,
// and the energy then makes its own band, which is added entry by entry.
TEST(RebuildTerms, AnEnergyRefusingTheSumMakesItsOwnSystem) {
    DataTerm t(1, 1, false);
    ENERGY_WEIGHT_INFO* weights = get_default_fit_energy_weights();
    t.sys.energy_weights = weights;
    LINEAR_SYSTEM_INFO* alone = nullptr;
    ASSERT_EQ(REBUILD_setup_deriv_energy_matrix(&t.sys, &alone), 0);
    ASSERT_LT(alone->num_columns, kCoupledUnknowns);  // a band
    LINEAR_SYSTEM_INFO *sum = nullptr, *cnstr = nullptr;
    int n_fix = 0;
    ASSERT_EQ(FFM_setup_cnstr_lst_sqrs_sys(&t.sys, CoupledSize, FullIdentity, REBUILD_setup_deriv_energy_matrix,
                                           nullptr, nullptr, &sum, &n_fix, &cnstr),
              0);
    ASSERT_EQ(sum->num_columns, kCoupledUnknowns);
    double largest = 0.0;
    for (int r = 0; r < kCoupledUnknowns; ++r)
        for (int c = 0; c < kCoupledUnknowns; ++c) {
            const double energy = DataTerm::At(alone, r, c);
            largest = std::max(largest, std::fabs(energy));
            ASSERT_NEAR(sum->matrix[r][c], (r == c ? 1.0 : 0.0) + energy, 1e-12 * (1.0 + std::fabs(energy)))
                << r << " " << c;
        }
    EXPECT_GT(largest, 0.0);
    FFU_destruct_linear_system(sum);
    FFU_destruct_linear_system(alone);
    free_fit_energy_weights(weights);
}
