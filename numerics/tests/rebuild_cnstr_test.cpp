// The rebuild's constraint set-up on its position kinds: fixing rows in both
// layouts, iso curves with their redundancy at crossing knot ends, surface
// points on a rational surface, the row limit at the free unknowns, and the
// refusals (a wrong iso-curve pole count, boundary rows without the coupled
// layout, a reference surface of another layout, a vanishing weighted basis).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/surface.h"
#include "numera/tol.h"
#include "numerics/ffm_records.h"
#include "numerics/rebuild.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/records.h"

namespace {

using testsupport::HostCopy;

// A biquadratic 4 x 5-pole layout over [0, 1] x [v0, v0 + 1] (or another
// degree and pole count in u) and a current surface of it, rational (weights 1 to 2) or not,
// with an empty problem record. Iso-curve rows take the polynomial basis:
// they hold on a polynomial surface only.
struct Constraints {
    testsupport::FitRecord rec;
    testsupport::Surface surface;
    BSURF_DATA* current = nullptr;
    SRF_FIT_SYSTEM_INFO sys{};
    int nu;

    explicit Constraints(int num_rhs, bool rational = true, int degree_u = 2, int poles_u = 4, double v0 = 0.0)
        : surface(testsupport::MakeSurface(degree_u + 1, 3, testsupport::UniformKnots(poles_u, degree_u),
                                           testsupport::UniformKnots(5, 2, v0, v0 + 1), Poles(rational, poles_u))),
          nu(poles_u) {
        rec.Layout(degree_u, 2, testsupport::UniformKnots(poles_u, degree_u),
                   testsupport::UniformKnots(5, 2, v0, v0 + 1));
        current = surface.get();
        sys.fit_kind = 1;
        sys.num_rhs = num_rhs;
        sys.current_surface = &current;
        sys.fit_info = rec.fit;
    }
    static std::vector<testsupport::P4> Poles(bool rational, int nu) {
        std::vector<testsupport::P4> p;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < nu; ++i)
                p.push_back({i / (nu - 1.0), j / 4.0, 0.2 * std::sin(1.0 + i + 0.7 * j),
                             rational ? 1.0 + 0.25 * ((i + 2 * j) % 5) : 1.0});
        return p;
    }
    // Iso curves of the current surface (u constant: direction 0), freed with the record.
    void Iso(int direction, const std::vector<double>& params) {
        FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
        std::vector<BCURVE_DATA*> list;
        for (double t : params) list.push_back(em0918(current, direction == 0 ? 1 : 2, t));
        (direction == 0 ? L->num_iso_u : L->num_iso_v) = static_cast<int>(params.size());
        (direction == 0 ? L->iso_u_params : L->iso_v_params) = HostCopy(params);
        (direction == 0 ? L->iso_u_curves : L->iso_v_curves) = HostCopy(list);
    }
    // Points of the current surface at the parameters.
    void Points(const std::vector<double>& u, const std::vector<double>& v) {
        FIT_CNSTR_DATA_INFO* L = rec.fit->cnstr_data;
        std::vector<double> x, y, z;
        for (std::size_t m = 0; m < u.size(); ++m) {
            const double uv[2] = {u[m], v[m]};
            SRF_VALUE val;
            ev4300(current, 0, uv, &val);
            x.push_back(val.position[0]), y.push_back(val.position[1]), z.push_back(val.position[2]);
        }
        L->num_pnts = static_cast<int>(u.size());
        L->pnt_u = HostCopy(u), L->pnt_v = HostCopy(v);
        L->pnt_x = HostCopy(x), L->pnt_y = HostCopy(y), L->pnt_z = HostCopy(z);
    }
    void Fixed(const std::vector<int>& i, const std::vector<int>& j) {
        const std::vector<double> zero(i.size(), 0.0);
        rec.Fixed(i, j, zero, zero, zero);
    }

    // Status, n_fix and the rows (-1 rows: no system); every row must hold on
    // the current surface.
    struct Result {
        int status, n_fix, rows;
        LINEAR_SYSTEM_INFO* system;
    };
    Result Run() {
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = -7;
        const int status = REBUILD_setup_constraint_matrix(&sys, &C, &n_fix);
        Result r{status, n_fix, C ? C->num_rows : -1, C};
        if (C) {
            EXPECT_EQ(C->num_columns, (sys.num_rhs == 1 ? 3 : 1) * nu * 5);
            for (double d : testsupport::ConstraintResiduals(C, &sys, current)) EXPECT_NEAR(d, 0.0, 1e-12);
        }
        return r;
    }
};

// Frees the system of a result.
struct Owned {
    LINEAR_SYSTEM_INFO* system;
    ~Owned() {
        if (system) FFU_destruct_linear_system(system);
    }
};

}  // namespace

// Nothing to constrain: no system, the caller's pointer untouched. Fixed poles
// give one row per coordinate (coupled) or one row of three right-hand sides
// (separate), valued at the current surface's Cartesian poles.
TEST(RebuildConstraints, FixingRowsInBothLayouts) {
    testsupport::MemoryBalance balance;
    {
        Constraints c(1);
        LINEAR_SYSTEM_INFO* untouched = reinterpret_cast<LINEAR_SYSTEM_INFO*>(&c);
        LINEAR_SYSTEM_INFO* C = untouched;
        int n_fix = -7;
        EXPECT_EQ(REBUILD_setup_constraint_matrix(&c.sys, &C, &n_fix), 0);
        EXPECT_EQ(n_fix, 0);
        EXPECT_EQ(C, untouched);
    }
    for (int num_rhs : {1, 3}) {
        SCOPED_TRACE(num_rhs);
        Constraints c(num_rhs);
        c.Fixed({1, 3}, {2, 0});
        const auto r = c.Run();
        Owned own{r.system};
        const int k = num_rhs == 1 ? 3 : 1;
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.n_fix, 2 * k);
        ASSERT_EQ(r.rows, 2 * k);
        for (int row = 0; row < r.rows; ++row) {
            const int m = row / k, c_ = row % k;
            const int i = m == 0 ? 1 : 3, j = m == 0 ? 2 : 0;
            for (int col = 0; col < r.system->num_columns; ++col)
                EXPECT_EQ(r.system->matrix[row][col],
                          col == testsupport::UnknownColumn(&c.sys, 4, 5, c_, i, j) ? 1.0 : 0.0);
        }
    }
}

// Iso curves: one row per pole of the curve (per coordinate when coupled),
// except the end pole of an iso curve that lies on a crossing iso curve at
// the first or last knot (up to 1e-6 from it, 1e-6 included), and a pole
// whose rows reach no free pole with a basis value above 0; a crossing
// inside the range removes nothing. A curve whose pole count is not the
// surface's fails the count pass.
TEST(RebuildConstraints, IsoCurveRowsAndTheirRedundancyAtKnotEnds) {
    testsupport::MemoryBalance balance;
    struct Case {
        std::vector<double> iso_u, iso_v;
        int rows;
        double v0 = 0.0;  // the v range [v0, v0 + 1]
    };
    // (Over v in [-1, 0] an iso-v curve can lie exactly 1e-6 from the last knot.)
    for (int num_rhs : {3, 1})
        for (const Case& k : {Case{{0.5}, {0.4}, 5 + 4}, Case{{0.5}, {0.0}, 4 + 4}, Case{{0.5}, {1.0}, 4 + 4},
                              Case{{0.5}, {1e-6}, 4 + 4}, Case{{0.5}, {2e-6}, 5 + 4}, Case{{0.5}, {-1e-6}, 4 + 4, -1.0},
                              Case{{0.5}, {-2e-6}, 5 + 4, -1.0}, Case{{0.0, 0.5}, {0.4}, 5 + 5 + 3},
                              Case{{1.0}, {0.0, 1.0}, 3 + 3 + 3}}) {
            SCOPED_TRACE(testing::Message() << num_rhs << " " << k.iso_u.size() << " " << k.iso_v[0]);
            Constraints c(num_rhs, false, 2, 4, k.v0);
            c.Iso(0, k.iso_u);
            c.Iso(1, k.iso_v);
            const auto r = c.Run();
            Owned own{r.system};
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.rows, (num_rhs == 1 ? 3 : 1) * k.rows);
        }
    {
        // On the first u knot only pole (0, j) has a basis value above 0: with
        // pole (0, 2) fixed, row 2 of the curve goes, though (1, 2) is free.
        Constraints c(1, false);
        c.Iso(0, {0.0});
        c.Fixed({0}, {2});
        const auto r = c.Run();
        Owned own{r.system};
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.rows, 3 * 4 + 3);
    }
    Constraints c(1);
    c.Fixed({0}, {0});
    c.Iso(1, {0.3});  // an iso-v curve runs along u: 4 poles, one too few for an iso-u curve
    FIT_CNSTR_DATA_INFO* L = c.rec.fit->cnstr_data;
    std::swap(L->num_iso_u, L->num_iso_v);
    std::swap(L->iso_u_params, L->iso_v_params);
    std::swap(L->iso_u_curves, L->iso_v_curves);
    const auto r = c.Run();
    EXPECT_EQ(r.status, -2);
    EXPECT_EQ(r.n_fix, 3);
    EXPECT_EQ(r.system, nullptr);
}

// Surface points hold on a rational surface (rational coefficients); a point
// on an iso-u parameter within the number tolerance adds no row; a weighted
// basis sum at or below the number tolerance fails the set-up.
TEST(RebuildConstraints, SurfacePointRows) {
    testsupport::MemoryBalance balance;
    const double tol = EQ_ask_number_tolerance();
    for (int num_rhs : {3, 1})
        for (bool rational : {true, false}) {
            SCOPED_TRACE(testing::Message() << num_rhs << " " << rational);
            Constraints c(num_rhs, rational);
            c.Points({0.3, 0.5 + 0.5 * tol, 0.8, 0.5 + 2 * tol}, {0.35, 0.6, 0.9, 0.1});
            if (!rational) c.Iso(0, {0.5});
            const auto r = c.Run();
            Owned own{r.system};
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(r.rows, (num_rhs == 1 ? 3 : 1) * (rational ? 4 : 5 + 3));
        }
    {
        // A point on an iso-v parameter goes as one on an iso-u parameter (one
        // off it stays); a point at (0, 0) or (1, 0), where only pole (0, 0) or
        // (3, 0) has a basis value above 0, goes with that pole fixed, though
        // its neighbours are free.
        Constraints c(1, false);
        c.Points({0.3, 0.0, 0.3, 1.0}, {0.5, 0.0, 0.8, 0.0});
        c.Iso(1, {0.5});
        c.Fixed({0, 3}, {0, 0});
        const auto r = c.Run();
        Owned own{r.system};
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.rows, 3 * 4 + 3 + 2 * 3);
    }
    {
        // Without a current surface the coefficients are the products N_i N_j.
        Constraints c(1, false);
        c.Points({0.3}, {0.35});
        c.sys.current_surface = nullptr;
        const auto r = c.Run();
        Owned own{r.system};
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.rows, 3);
    }
    {
        // Weights of -1 (the same surface): the weighted sum is -1, well away
        // from 0, and the coefficients are the products N_i N_j again.
        Constraints c(1, false);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 4; ++i)
                for (int x = 0; x < 4; ++x) c.current->poles[j][4 * i + x] *= -1.0;
        c.Points({0.3}, {0.35});
        const auto r = c.Run();
        Owned own{r.system};
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.rows, 3);
    }
    Constraints c(3);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) c.current->poles[j][4 * i + 3] = 0.1 * tol;
    c.Points({0.3}, {0.35});
    EXPECT_EQ(c.Run().status, -2);
}

// More position rows than free unknowns: the general rows stop at
// k (P - fixed), the fixing rows follow, and the system is square.
TEST(RebuildConstraints, RowsStopAtTheFreeUnknowns) {
    testsupport::MemoryBalance balance;
    for (int num_rhs : {3, 1}) {
        SCOPED_TRACE(num_rhs);
        Constraints c(num_rhs);
        c.Fixed({0, 3}, {0, 4});
        std::vector<double> u, v;
        for (int m = 0; m < 30; ++m) u.push_back(0.05 + 0.03 * m), v.push_back(0.9 - 0.028 * m);
        c.Points(u, v);
        const auto r = c.Run();
        Owned own{r.system};
        const int k = num_rhs == 1 ? 3 : 1;
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.n_fix, 2 * k);
        ASSERT_EQ(r.rows, k * 20);
        // The last rows fix the poles.
        EXPECT_EQ(r.system->matrix[r.rows - 1][testsupport::UnknownColumn(&c.sys, 4, 5, k - 1, 3, 4)], 1.0);
    }
}

// Refusals before anything is written: no record, no fit, no system pointer
// or no n_fix; boundary rows wanted in the separate layout (n_fix untouched;
// none are wanted with no_bndry_rows set or without boundary data), a
// reference surface of another layout in u or v, or none.
TEST(RebuildConstraints, Refusals) {
    testsupport::MemoryBalance balance;
    {
        Constraints c(1);
        c.Fixed({1}, {1});
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = -7;
        EXPECT_EQ(REBUILD_setup_constraint_matrix(nullptr, &C, &n_fix), -2);
        EXPECT_EQ(REBUILD_setup_constraint_matrix(&c.sys, nullptr, &n_fix), -2);
        EXPECT_EQ(REBUILD_setup_constraint_matrix(&c.sys, &C, nullptr), -2);
        c.sys.fit_info = nullptr;
        EXPECT_EQ(REBUILD_setup_constraint_matrix(&c.sys, &C, &n_fix), -2);
        EXPECT_EQ(C, nullptr);
        EXPECT_EQ(n_fix, -7);
    }
    Constraints separate(3);
    separate.Fixed({1}, {1});
    separate.sys.g1_weight = 0.5;
    auto r = separate.Run();
    EXPECT_EQ(r.status, -2);
    EXPECT_EQ(r.n_fix, -7);
    separate.rec.fit->bndry_data->no_bndry_rows = 1;  // no corner rows wanted: the layout may be separate
    r = separate.Run();
    Owned own{r.system};
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.n_fix, 1);
    {
        // Nor are there corner rows to make without boundary data.
        BNDRY_DATA_INFO* bndry = separate.rec.fit->bndry_data;
        separate.rec.fit->bndry_data = nullptr;
        const auto none = separate.Run();
        Owned own_none{none.system};
        separate.rec.fit->bndry_data = bndry;
        EXPECT_EQ(none.status, 0);
        EXPECT_EQ(none.rows, 1);
    }

    Constraints c(3);
    c.Fixed({1}, {1});
    testsupport::Surface other(testsupport::MakeSurface(3, 3, testsupport::UniformKnots(4, 2),
                                                        testsupport::UniformKnots(4, 2),
                                                        std::vector<testsupport::P4>(16, {0, 0, 0, 1})));
    testsupport::Surface narrow(testsupport::MakeSurface(3, 3, testsupport::UniformKnots(3, 2),
                                                         testsupport::UniformKnots(5, 2),
                                                         std::vector<testsupport::P4>(15, {0, 0, 0, 1})));
    c.sys.use_ref_surface = 1;
    for (BSURF_DATA* ref : {other.get(), narrow.get(), static_cast<BSURF_DATA*>(nullptr)}) {
        c.sys.ref_surface = ref;
        r = c.Run();
        EXPECT_EQ(r.status, -2);
        EXPECT_EQ(r.system, nullptr);
    }
    c.sys.use_ref_surface = 0;  // the current surface serves
    r = c.Run();
    Owned own2{r.system};
    EXPECT_EQ(r.status, 0);
}

// Refusals beyond the plain checks, each -2 with no system: a fixed pole
// outside the pole grid on any side (n_fix already written), an iso curve of
// other knots than the surface's in its direction (above or below them) or
// none at all, no layout, one without a knot vector or whose knot count does
// not match its poles (n_fix untouched), a tangent item without its
// derivative code, and a boundary curvature item across a direction of
// degree 1 (its knot factor B is 0) or of fewer than three poles (the rows
// reach three in), or G2 corner rows across a direction of degree 1.
TEST(RebuildConstraints, RefusalsBeyondThePlainChecks) {
    testsupport::MemoryBalance balance;
    enum Fault {
        kFixedOutside,
        kFixedBelowU,
        kFixedBelowV,
        kFixedAboveV,
        kIsoKnots,
        kIsoKnotsBelow,
        kNoIsoCurve,
        kKnotCount,
        kKnotCountV,
        kNoLayout,
        kNoKnotsU,
        kNoKnotsV,
        kNoTangentCode,
        kDegreeOneAcross,
        kTwoPolesAcross,
        kG2DegreeOneAcross
    };
    for (const Fault f : {kFixedOutside, kFixedBelowU, kFixedBelowV, kFixedAboveV, kIsoKnots, kIsoKnotsBelow,
                          kNoIsoCurve, kKnotCount, kKnotCountV, kNoLayout, kNoKnotsU, kNoKnotsV, kNoTangentCode,
                          kDegreeOneAcross, kTwoPolesAcross, kG2DegreeOneAcross}) {
        SCOPED_TRACE(f);
        const bool degree_one = f == kDegreeOneAcross || f == kTwoPolesAcross;
        Constraints c(1, false, degree_one || f == kG2DegreeOneAcross ? 1 : 2, f == kTwoPolesAcross ? 2 : 4);
        FIT_CNSTR_DATA_INFO* L = c.rec.fit->cnstr_data;
        // Other v knots: one below and one above the layout's 1/3 and 2/3, or both below.
        const std::vector<double> v_knots = f == kIsoKnotsBelow ? std::vector<double>{0, 0, 0, 0.2, 0.6, 1, 1, 1}
                                                                : std::vector<double>{0, 0, 0, 0.2, 0.7, 1, 1, 1};
        testsupport::Surface other(
            testsupport::MakeSurface(3, 3, testsupport::UniformKnots(4, 2), v_knots, Constraints::Poles(false, 4)));
        const bool fixed = f <= kFixedAboveV;
        if (f == kFixedOutside) c.Fixed({4}, {0});
        if (f == kFixedBelowU) c.Fixed({-1}, {0});
        if (f == kFixedBelowV) c.Fixed({0}, {-1});
        if (f == kFixedAboveV) c.Fixed({0}, {5});
        if (f == kIsoKnots || f == kIsoKnotsBelow) {
            // An iso-u curve of a surface with other v knots: five poles of order 3 all the same.
            L->num_iso_u = 1;
            L->iso_u_params = HostCopy(std::vector<double>{0.5});
            L->iso_u_curves = HostCopy(std::vector<BCURVE_DATA*>{em0918(other.get(), 1, 0.5)});
            ASSERT_EQ(L->iso_u_curves[0]->pole_count, 5);
        }
        if (f == kNoIsoCurve) {
            L->num_iso_v = 1;
            L->iso_v_params = HostCopy(std::vector<double>{0.5});
            L->iso_v_curves = HostCopy(std::vector<BCURVE_DATA*>{nullptr});
        }
        if (f == kKnotCount) --c.rec.fit->layout->num_knots_u;
        if (f == kKnotCountV) --c.rec.fit->layout->num_knots_v;
        // (The layout and its knots go back to the record after the run, which frees them.)
        SRF_LAYOUT_INFO* layout = c.rec.fit->layout;
        double* const knots[2] = {layout->knots_u, layout->knots_v};
        if (f == kNoLayout) c.rec.fit->layout = nullptr;
        if (f == kNoKnotsU) layout->knots_u = nullptr;
        if (f == kNoKnotsV) layout->knots_v = nullptr;
        if (f == kNoTangentCode) {
            L->num_tangents = 1;
            for (double** a : {&L->tangent_u, &L->tangent_v, &L->tangent_x, &L->tangent_y, &L->tangent_z})
                *a = HostCopy(std::vector<double>{0.5});
        }
        if (degree_one) {
            L->num_curvatures = 1;
            L->curvature_side = HostCopy(std::vector<int>{0});
            for (double** a : {&L->curvature_u, &L->curvature_nx, &L->curvature_ny, &L->curvature_value})
                *a = HostCopy(std::vector<double>{0.0});
            L->curvature_v = HostCopy(std::vector<double>{0.5});
            L->curvature_nz = HostCopy(std::vector<double>{1.0});
        }
        if (f == kG2DegreeOneAcross) {
            // G2 corner rows at both corners of u min, whose walls are planes
            // z = 0 (a normal, and a curvature of 0 in every direction).
            testsupport::WallPoint first{0.0, 0.0, {0, 0, 0}, {}, {0, 0, 0}};
            first.wall.normal[2] = first.wall.su[0] = first.wall.sv[1] = 1.0;
            testsupport::WallPoint second = first;
            second.v = 1.0;
            c.rec.fit->bndry_data->bndry_points[0] = testsupport::FitPoints({first, second});
            c.rec.fit->bndry_data->continuity[0] = 2;
            c.sys.g2_weight = 1.0;
        }
        const auto r = c.Run();
        Owned own{r.system};
        c.rec.fit->layout = layout;
        layout->knots_u = knots[0];
        layout->knots_v = knots[1];
        EXPECT_EQ(r.status, -2);
        EXPECT_EQ(r.system, nullptr);
        EXPECT_EQ(r.n_fix, fixed ? 3 : f >= kKnotCount && f <= kNoKnotsV ? -7 : 0);
    }
}
