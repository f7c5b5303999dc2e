// The rebuild's rows on first derivatives: tangent-plane normals, tangent
// directions and parameter derivatives state their conditions on the
// surface's own derivatives, narrowed at corners, on iso curves and by the
// free-pole test; the tangent coordinates solve in the tangent basis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "calculus/surface.h"
#include "numera/dgeom.h"
#include "numera/vector.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffm_solvers.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_wall.h"
#include "numerics/rebuild.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fit_problem.h"
#include "testsupport/fitting.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

namespace {

using testsupport::FitRecord;

// Rows on first derivatives over a bicubic 5 x 5 (or 5 x 3) surface that is
// also the current surface: each case gives the rows it adds and, for rows
// that exist, their residuals on the surface's own poles, which are the
// derivative conditions the rows state.
struct DerivativeRows {
    FitRecord rec;
    testsupport::Surface surface;
    BSURF_DATA* current = nullptr;
    SRF_FIT_SYSTEM_INFO sys{};
    explicit DerivativeRows(int nv = 5, int num_rhs = 1) {
        const std::vector<double> ku = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
        const std::vector<double> kv = nv == 5 ? ku : std::vector<double>{0, 0, 0, 1, 1, 1};
        std::vector<testsupport::P4> pts;
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < 5; ++i)
                pts.push_back({double(i), double(j) + 0.2 * i, 0.3 * std::sin(1.0 * i + 0.7 * j) + 0.1 * i * j, 1.0});
        surface.reset(testsupport::MakeSurface(4, nv == 5 ? 4 : 3, ku, kv, pts));
        rec.Layout(3, nv == 5 ? 3 : 2, ku, kv);
        current = surface.get();
        sys.fit_kind = 1;
        sys.num_rhs = num_rhs;
        sys.current_surface = &current;
        sys.fit_info = rec.fit;
    }
    FIT_CNSTR_DATA_INFO* lists() { return rec.fit->cnstr_data; }
    SRF_VALUE At(double u, double v) const {
        SRF_VALUE val{};
        const double uv[2] = {u, v};
        ev4300(surface.get(), SRF_REQ_ALL, uv, &val);
        return val;
    }
    // Status and residuals of the rows (empty without rows).
    int Run(std::vector<double>* residuals) {
        LINEAR_SYSTEM_INFO* C = nullptr;
        int n_fix = 0;
        const int status = REBUILD_setup_constraint_matrix(&sys, &C, &n_fix);
        residuals->clear();
        if (C) {
            if (sys.num_rhs == 1)
                *residuals = testsupport::ConstraintResiduals(C, &sys, surface.get());
            else
                residuals->assign(C->num_rows, 0.0);
            FFU_destruct_linear_system(C);
        }
        return status;
    }
    // An iso-u curve of the surface at u (its own iso-curve, so its rows hold).
    void IsoU(double u) {
        FIT_CNSTR_DATA_INFO* L = lists();
        L->num_iso_u = 1;
        L->iso_u_params = testsupport::HostCopy(std::vector<double>{u});
        L->iso_u_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(surface.get(), 1, u)});
    }
    void IsoV(double v) {
        FIT_CNSTR_DATA_INFO* L = lists();
        L->num_iso_v = 1;
        L->iso_v_params = testsupport::HostCopy(std::vector<double>{v});
        L->iso_v_curves = testsupport::HostCopy(std::vector<BCURVE_DATA*>{em0918(surface.get(), 2, v)});
    }
    // Fixed poles: whole columns i and whole rows j of the 5 x 5 layout.
    void FixLines(const std::vector<int>& columns, const std::vector<int>& rows) {
        std::vector<int> fi, fj;
        for (int k = 0; k < 5; ++k) {
            for (int i : columns) fi.push_back(i), fj.push_back(k);
            for (int j : rows) fi.push_back(k), fj.push_back(j);
        }
        if (fi.empty()) return;
        const std::vector<double> zero(fi.size());
        rec.Fixed(fi, fj, zero, zero, zero);
    }
    // Boundary curves: per family, the first curve with its start and end
    // flags (the others unflagged); `rising` gives the first curve of each
    // family a z slope.
    void BoundaryCurves(bool rising) {
        BNDRY_CURVE_INFO* B = rec.fit->bndry_crvs;
        for (int d = 0; d < 2; ++d) {
            const double z1 = rising ? 0.5 : 0.0;
            B->num_crvs[d] = 2;
            B->crvs[d] = testsupport::HostCopy(
                std::vector<BCURVE_DATA*>{testsupport::MakeCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 1, z1, 1}}),
                                          testsupport::MakeCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {1, 1, 0, 1}})});
            B->end_flags[d] = testsupport::HostCopy(
                std::vector<std::int32_t*>{testsupport::HostCopy(std::vector<std::int32_t>{1, 1}),
                                           testsupport::HostCopy(std::vector<std::int32_t>{0, 0})});
        }
    }
};

}  // namespace

TEST(RebuildRows, TangentDirectionsStateTheCrossProductOnTheirDerivative) {
    testsupport::MemoryBalance balance;
    const double t[3] = {0.3, -0.2, 1.0};
    struct Case {
        int dir;
        std::vector<double> t;
        int status, rows;
        double u = 0.3, v = 0.6;
        int nv = 5;
        std::vector<int> fixed_i = {}, fixed_j = {};  // whole columns i and rows j of fixed poles
    } cases[] = {{0, {t[0], t[1], t[2]}, 0, 2},
                 {1, {t[0], t[1], t[2]}, 0, 2},
                 {0, {t[0], t[1], -t[2]}, 0, 2},
                 // No z component: the pair of rows would be incomplete, none is added.
                 {0, {1, 0, 0}, 0, 0},
                 {0, {0, 1, 0}, 0, 0},
                 {1, {1, 1, 1e-14}, 0, 0},
                 {2, {t[0], t[1], t[2]}, -2, 0},
                 {-1, {t[0], t[1], t[2]}, -2, 0},
                 // Three v poles: Sv cannot be constrained, Su still can.
                 {1, {t[0], t[1], t[2]}, 0, 0, 0.3, 0.6, 3},
                 {0, {t[0], t[1], t[2]}, 0, 2, 0.3, 0.6, 3},
                 // Free-pole test: at u min only poles 0 and 1 have N_i'(u), at v
                 // min only row 0 has N_j(v); a negative derivative counts.
                 {0, {t[0], t[1], t[2]}, 0, 0, 0.0, 0.6, 5, {0, 1}},
                 {0, {t[0], t[1], t[2]}, 0, 2, 0.0, 0.6, 5, {1}},
                 {0, {t[0], t[1], t[2]}, 0, 0, 0.3, 0.0, 5, {}, {0}},
                 {1, {t[0], t[1], t[2]}, 0, 2, 0.3, 0.0, 5, {}, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.dir << " t " << c.t[0] << ' ' << c.t[1] << ' ' << c.t[2]
                                        << " at " << c.u << ' ' << c.v << " nv " << c.nv);
        // The fixing rows of the fixed poles follow the direction's rows.
        DerivativeRows f(c.nv), fixed_only(c.nv);
        for (DerivativeRows* g : {&f, &fixed_only}) g->FixLines(c.fixed_i, c.fixed_j);
        FIT_CNSTR_DATA_INFO* L = f.lists();
        L->num_tangents = 1;
        L->tangent_dir = testsupport::HostCopy(std::vector<std::int32_t>{c.dir});
        L->tangent_u = testsupport::HostCopy(std::vector<double>{c.u});
        L->tangent_v = testsupport::HostCopy(std::vector<double>{c.v});
        L->tangent_x = testsupport::HostCopy(std::vector<double>{c.t[0]});
        L->tangent_y = testsupport::HostCopy(std::vector<double>{c.t[1]});
        L->tangent_z = testsupport::HostCopy(std::vector<double>{c.t[2]});
        std::vector<double> r, fixing;
        ASSERT_EQ(fixed_only.Run(&fixing), 0);
        ASSERT_EQ(f.Run(&r), c.status);
        if (c.status != 0) continue;
        ASSERT_EQ(r.size(), c.rows + fixing.size());
        if (c.rows == 0) continue;
        // Row one is the x component of S' x t, row two its y component.
        const SRF_VALUE val = f.At(c.u, c.v);
        const double* d = c.dir == 0 ? val.su : val.sv;
        EXPECT_NEAR(r[0], d[1] * c.t[2] - d[2] * c.t[1], 1e-9);
        EXPECT_NEAR(r[1], d[2] * c.t[0] - d[0] * c.t[2], 1e-9);
    }
    // On an iso-v curve through the point Su is fixed already, on an iso-u
    // curve Sv: the iso rows only.
    for (int dir = 0; dir < 2; ++dir) {
        const double u = 0.3, v = 0.6;
        DerivativeRows on_iso, iso_only;
        for (DerivativeRows* f : {&on_iso, &iso_only}) dir == 0 ? f->IsoV(v) : f->IsoU(u);
        FIT_CNSTR_DATA_INFO* L = on_iso.lists();
        L->num_tangents = 1;
        L->tangent_dir = testsupport::HostCopy(std::vector<std::int32_t>{dir});
        L->tangent_u = testsupport::HostCopy(std::vector<double>{u});
        L->tangent_v = testsupport::HostCopy(std::vector<double>{v});
        L->tangent_x = testsupport::HostCopy(std::vector<double>{t[0]});
        L->tangent_y = testsupport::HostCopy(std::vector<double>{t[1]});
        L->tangent_z = testsupport::HostCopy(std::vector<double>{t[2]});
        std::vector<double> with, without;
        ASSERT_EQ(on_iso.Run(&with), 0);
        ASSERT_EQ(iso_only.Run(&without), 0);
        EXPECT_EQ(with.size(), without.size()) << dir;
    }
    DerivativeRows separate(5, 3);
    FIT_CNSTR_DATA_INFO* L = separate.lists();
    L->num_tangents = 1;
    L->tangent_dir = testsupport::HostCopy(std::vector<std::int32_t>{0});
    for (double** a : {&L->tangent_u, &L->tangent_v, &L->tangent_x, &L->tangent_y, &L->tangent_z})
        *a = testsupport::HostCopy(std::vector<double>{0.5});
    std::vector<double> r;
    EXPECT_EQ(separate.Run(&r), -2);
}

TEST(RebuildRows, TangentPlaneNormalsAddUAndVRowsNarrowedOnlyAtCorners) {
    testsupport::MemoryBalance balance;
    const double n[3] = {1.0, 2.0, 3.0};
    enum Curves { kNone, kFlat, kRising };
    struct Case {
        const char* what;
        double u, v;
        std::vector<double> n;
        int nv;
        Curves curves;
        int crv_check;          // bit k sets crv_check[k] (u min, u max, v min, v max)
        std::vector<int> rows;  // 0 the u row, 1 the v row, in order
        std::vector<int> fixed_i = {}, fixed_j = {};  // whole columns i and rows j of fixed poles
    } cases[] = {
        {"zero normal", 0.3, 0.6, {0, 0, 0}, 5, kNone, 0, {}},
        {"inside", 0.3, 0.6, {n[0], n[1], n[2]}, 5, kNone, 0, {0, 1}},
        {"along x", 0.3, 0.6, {1, 0, 0}, 5, kNone, 0, {0, 1}},
        {"along y", 0.3, 0.6, {0, 1, 0}, 5, kNone, 0, {0, 1}},
        {"along z", 0.3, 0.6, {0, 0, 1}, 5, kNone, 0, {0, 1}},
        {"three v poles", 0.3, 0.6, {n[0], n[1], n[2]}, 3, kNone, 0, {0}},
        {"edge", 0.0, 0.6, {n[0], n[1], n[2]}, 5, kNone, 0, {0, 1}},
        {"corner without end flags", 0.0, 0.0, {n[0], n[1], n[2]}, 5, kNone, 0, {}},
        {"corner, flat curve", 0.0, 0.0, {n[0], n[1], n[2]}, 5, kFlat, 1, {0, 1}},
        {"corner, rising curve", 0.0, 0.0, {n[0], n[1], n[2]}, 5, kRising, 1, {1}},
        {"corner, rising curve, unchecked", 0.0, 0.0, {n[0], n[1], n[2]}, 5, kRising, 0, {0, 1}},
        {"edge at v min", 0.3, 0.0, {n[0], n[1], n[2]}, 5, kNone, 0, {0, 1}},
        // At (u max, v min) the u row reads the first v-constant curve's end
        // and crv_check of u max; the v row the last u-constant curve (unflagged).
        {"corner at u max, rising curve", 1.0, 0.0, {n[0], n[1], n[2]}, 5, kRising, 2, {1}},
        {"corner at u max, rising curve, u min checked", 1.0, 0.0, {n[0], n[1], n[2]}, 5, kRising, 1, {0, 1}},
        // At (u min, v max) the v row reads the first u-constant curve's end
        // and crv_check of v max; the u row the last v-constant curve.
        {"corner at v max, rising curve", 0.0, 1.0, {n[0], n[1], n[2]}, 5, kRising, 8, {0}},
        // Free-pole test: at u min only poles 0 and 1 have N_i'(u), only pole 0
        // N_i(u) (at v min the same in v); a negative derivative counts.
        {"edge, column 0 fixed", 0.0, 0.6, {n[0], n[1], n[2]}, 5, kNone, 0, {0}, {0}},
        {"edge, columns 0 and 1 fixed", 0.0, 0.6, {n[0], n[1], n[2]}, 5, kNone, 0, {}, {0, 1}},
        {"edge, column 1 fixed", 0.0, 0.6, {n[0], n[1], n[2]}, 5, kNone, 0, {0, 1}, {1}},
        {"edge at v min, row 0 fixed", 0.3, 0.0, {n[0], n[1], n[2]}, 5, kNone, 0, {1}, {}, {0}},
        {"edge at v min, rows 0 and 1 fixed", 0.3, 0.0, {n[0], n[1], n[2]}, 5, kNone, 0, {}, {}, {0, 1}},
        {"edge at v min, row 1 fixed", 0.3, 0.0, {n[0], n[1], n[2]}, 5, kNone, 0, {0, 1}, {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixing rows of the fixed poles follow the normal's rows.
        DerivativeRows f(c.nv), fixed_only(c.nv);
        for (DerivativeRows* g : {&f, &fixed_only}) g->FixLines(c.fixed_i, c.fixed_j);
        FIT_CNSTR_DATA_INFO* L = f.lists();
        L->num_normals = 1;
        L->normal_u = testsupport::HostCopy(std::vector<double>{c.u});
        L->normal_v = testsupport::HostCopy(std::vector<double>{c.v});
        L->normal_x = testsupport::HostCopy(std::vector<double>{c.n[0]});
        L->normal_y = testsupport::HostCopy(std::vector<double>{c.n[1]});
        L->normal_z = testsupport::HostCopy(std::vector<double>{c.n[2]});
        if (c.curves != kNone) f.BoundaryCurves(c.curves == kRising);
        for (int k = 0; k < 4; ++k) f.rec.fit->bndry_data->crv_check[k] = (c.crv_check >> k) & 1;
        std::vector<double> r, fixing;
        ASSERT_EQ(fixed_only.Run(&fixing), 0);
        ASSERT_EQ(f.Run(&r), 0);
        ASSERT_EQ(r.size(), c.rows.size() + fixing.size());
        // The u row states Su . n = 0, the v row Sv . n = 0.
        const SRF_VALUE val = f.At(c.u, c.v);
        for (std::size_t k = 0; k < c.rows.size(); ++k)
            EXPECT_NEAR(r[k], Orvo::Math::Dot(c.rows[k] == 0 ? val.su : val.sv, c.n.data()), 1e-9) << k;
    }
    // On an iso-v curve the u row goes (the curve fixes Su there), on an iso-u
    // curve the v row: the iso rows and the other row remain.
    for (int iso = 0; iso < 2; ++iso) {
        DerivativeRows on_iso, iso_only;
        for (DerivativeRows* f : {&on_iso, &iso_only}) iso == 0 ? f->IsoU(0.5) : f->IsoV(0.5);
        FIT_CNSTR_DATA_INFO* L = on_iso.lists();
        L->num_normals = 1;
        L->normal_u = testsupport::HostCopy(std::vector<double>{0.5});
        L->normal_v = testsupport::HostCopy(std::vector<double>{0.5});
        L->normal_x = testsupport::HostCopy(std::vector<double>{n[0]});
        L->normal_y = testsupport::HostCopy(std::vector<double>{n[1]});
        L->normal_z = testsupport::HostCopy(std::vector<double>{n[2]});
        std::vector<double> with, without;
        ASSERT_EQ(on_iso.Run(&with), 0);
        ASSERT_EQ(iso_only.Run(&without), 0);
        ASSERT_EQ(with.size(), without.size() + 1) << iso;
        const SRF_VALUE val = on_iso.At(0.5, 0.5);
        EXPECT_NEAR(with[without.size()], Orvo::Math::Dot(iso == 0 ? val.su : val.sv, n), 1e-9) << iso;
    }
    DerivativeRows separate(5, 3);
    FIT_CNSTR_DATA_INFO* L = separate.lists();
    L->num_normals = 1;
    for (double** a : {&L->normal_u, &L->normal_v, &L->normal_x, &L->normal_y, &L->normal_z})
        *a = testsupport::HostCopy(std::vector<double>{0.5});
    std::vector<double> r;
    EXPECT_EQ(separate.Run(&r), -2);
}

TEST(RebuildRows, ParameterDerivativesStateTheirVectorUnlessAnIsoCurveFixesIt) {
    testsupport::MemoryBalance balance;
    const double v = 0.6;
    enum Iso { kNoIso, kIsoU, kIsoV, kBoth };  // iso curves through the point
    struct Case {
        const char* what;
        std::vector<std::int32_t> kind;  // empty: no kind array (kind 2)
        Iso iso;
        int num_rhs, status, rows;
        double u = 0.5;
        std::vector<int> fixed_i = {};  // whole columns of fixed poles
    } cases[] = {
        {"u derivative", {0}, kNoIso, 1, 0, 3},
        {"v derivative", {1}, kNoIso, 1, 0, 3},
        {"along the vector", {2}, kNoIso, 1, 0, 3},
        {"no kind array", {}, kNoIso, 1, 0, 3},
        {"separate layout", {0}, kNoIso, 3, 0, 1},
        // An iso-u curve fixes Sv, not Su; an iso-v curve Su, not Sv.
        {"u derivative on an iso-u curve", {0}, kIsoU, 1, 0, 3},
        {"v derivative on an iso-u curve", {1}, kIsoU, 1, 0, 0},
        {"u derivative on an iso-v curve", {0}, kIsoV, 1, 0, 0},
        {"v derivative on an iso-v curve", {1}, kIsoV, 1, 0, 3},
        {"along the vector on an iso-u curve", {2}, kIsoU, 1, 0, 3},
        {"along the vector on both iso curves", {2}, kBoth, 1, 0, 0},
        {"unknown kind", {3}, kNoIso, 1, -2, 0},
        // Free-pole test: at u min only poles 0 and 1 have N_i'(u); a negative
        // coefficient counts.
        {"u derivative, columns 0 and 1 fixed", {0}, kNoIso, 1, 0, 0, 0.0, {0, 1}},
        {"u derivative, column 1 fixed", {0}, kNoIso, 1, 0, 3, 0.0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The baseline holds the same iso curves and fixed poles: its rows
        // are the iso rows before the item's and the fixing rows after.
        DerivativeRows f(5, c.num_rhs), base_only(5, c.num_rhs);
        const SRF_VALUE val = f.At(c.u, v);
        const int kind = c.kind.empty() ? 2 : c.kind[0];
        double vec[3];
        for (int k = 0; k < 3; ++k)
            vec[k] = kind == 0 ? val.su[k] : kind == 1 ? val.sv[k] : 0.5 * val.su[k] - 2.0 * val.sv[k];
        FIT_CNSTR_DATA_INFO* L = f.lists();
        L->num_derivs = 1;
        L->deriv_kind = testsupport::HostCopy(c.kind);
        L->deriv_u = testsupport::HostCopy(std::vector<double>{c.u});
        L->deriv_v = testsupport::HostCopy(std::vector<double>{v});
        L->deriv_x = testsupport::HostCopy(std::vector<double>{vec[0]});
        L->deriv_y = testsupport::HostCopy(std::vector<double>{vec[1]});
        L->deriv_z = testsupport::HostCopy(std::vector<double>{vec[2]});
        for (DerivativeRows* g : {&f, &base_only}) {
            if (c.iso == kIsoU || c.iso == kBoth) g->IsoU(c.u);
            if (c.iso == kIsoV || c.iso == kBoth) g->IsoV(v);
            g->FixLines(c.fixed_i, {});
        }
        std::vector<double> r, base;
        ASSERT_EQ(base_only.Run(&base), 0);
        ASSERT_EQ(f.Run(&r), c.status);
        if (c.status != 0) continue;
        ASSERT_EQ(int(r.size() - base.size()), c.rows);
        // The surface's own derivatives satisfy every row but the fixing rows.
        const std::size_t checked = c.fixed_i.empty() ? r.size() : std::size_t(c.rows);
        for (std::size_t k = 0; k < checked; ++k) EXPECT_NEAR(r[k], 0.0, 1e-9) << k;
    }
    // Without a current surface the kind fails.
    DerivativeRows no_surface;
    no_surface.current = nullptr;
    FIT_CNSTR_DATA_INFO* N = no_surface.lists();
    N->num_derivs = 1;
    N->deriv_kind = testsupport::HostCopy(std::vector<std::int32_t>{0});
    for (double** a : {&N->deriv_u, &N->deriv_v, &N->deriv_x, &N->deriv_y, &N->deriv_z})
        *a = testsupport::HostCopy(std::vector<double>{0.25});
    std::vector<double> none;
    EXPECT_EQ(no_surface.Run(&none), -2);
    // A vector off the surface's derivatives leaves its difference as residual.
    DerivativeRows off;
    FIT_CNSTR_DATA_INFO* L = off.lists();
    L->num_derivs = 1;
    L->deriv_kind = testsupport::HostCopy(std::vector<std::int32_t>{1});
    for (double** a : {&L->deriv_u, &L->deriv_v, &L->deriv_x, &L->deriv_y, &L->deriv_z})
        *a = testsupport::HostCopy(std::vector<double>{0.25});
    std::vector<double> r;
    ASSERT_EQ(off.Run(&r), 0);
    const SRF_VALUE val = off.At(0.25, 0.25);
    ASSERT_EQ(r.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], val.sv[k] - 0.25, 1e-9);
}

TEST(RebuildRows, ParameterDerivativeAlongAVectorFailsWhereSuAndSvAreParallel) {
    testsupport::MemoryBalance balance;
    // Poles (i + j, 0, 0): Su and Sv both run along x.
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) pts.push_back({double(i + j), 0, 0, 1});
    const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
    DerivativeRows f;
    f.surface.reset(testsupport::MakeSurface(4, 4, k, k, pts));
    f.current = f.surface.get();
    f.rec.Layout(3, 3, k, k);
    FIT_CNSTR_DATA_INFO* L = f.lists();
    L->num_derivs = 1;
    for (double** a : {&L->deriv_u, &L->deriv_v, &L->deriv_x, &L->deriv_y, &L->deriv_z})
        *a = testsupport::HostCopy(std::vector<double>{0.5});
    std::vector<double> r;
    EXPECT_NE(f.Run(&r), 0);
    EXPECT_TRUE(r.empty());
    // The failed 2 x 2 solve itself: its status, and both coordinates 0.
    SURF surf;
    FFU_BSURF_DATA_to_SURF(f.surface.get(), &surf);
    const double w[3] = {1.0, 0.0, 0.0};
    double a = -1, b = -1;
    EXPECT_NE(REBUILD_tangent_coords(&surf, 0.5, 0.5, 0, nullptr, w, &a, &b), 0);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
}

TEST(RebuildRows, TangentCoordsSolveInTheTangentBasis) {
    testsupport::MemoryBalance balance;
    DerivativeRows f;
    SURF surf;
    FFU_BSURF_DATA_to_SURF(f.surface.get(), &surf);
    const double u = 0.3, v = 0.7;
    const SRF_VALUE val = f.At(u, v);
    double s[3];
    for (int k = 0; k < 3; ++k) s[k] = val.su[k] + val.sv[k];
    const double len = std::sqrt(Orvo::Math::Dot(s, s));
    const double diag[3] = {s[0] / len, s[1] / len, s[2] / len};
    double a = -1, b = -1;
    ASSERT_EQ(REBUILD_tangent_coords(&surf, u, v, 0, nullptr, diag, &a, &b), 0);
    EXPECT_NEAR(a, 1.0 / len, 1e-12);
    EXPECT_NEAR(b, 1.0 / len, 1e-12);
    ASSERT_EQ(REBUILD_tangent_coords(&surf, u, v, 0, nullptr, val.normal, &a, &b), 0);
    EXPECT_NEAR(a, 0.0, 1e-12);
    EXPECT_NEAR(b, 0.0, 1e-12);
    // A vector 2 Su - 3 Sv: its own coordinates, not swapped.
    double w[3];
    for (int k = 0; k < 3; ++k) w[k] = 2.0 * val.su[k] - 3.0 * val.sv[k];
    ASSERT_EQ(REBUILD_tangent_coords(&surf, u, v, 0, nullptr, w, &a, &b), 0);
    EXPECT_NEAR(a, 2.0, 1e-10);
    EXPECT_NEAR(b, -3.0, 1e-10);
    // No vector; no surface and no wall or no point.
    EXPECT_EQ(REBUILD_tangent_coords(&surf, u, v, 0, nullptr, nullptr, &a, &b), -2);
    EXPECT_EQ(REBUILD_tangent_coords(&surf, u, v, 0, nullptr, w, nullptr, &b), -2);
    EXPECT_EQ(REBUILD_tangent_coords(&surf, u, v, 0, nullptr, w, &a, nullptr), -2);
    EXPECT_EQ(REBUILD_tangent_coords(nullptr, u, v, 0, val.position, w, &a, &b), -2);
    EXPECT_EQ(REBUILD_tangent_coords(nullptr, u, v, 7, nullptr, w, &a, &b), -2);
}

// Without a surface the tangent basis is the wall's, at the point of the wall
// nearest to the given point: a vector 2 Su - 3 Sv of the wall there has the
// coordinates (2, -3), also from a point 0.02 off the wall along its normal
// (derivatives only: no on-wall rule); one along the wall's normal has (0, 0).
// A wall tag that names no body is refused (-2).
TEST(RebuildRows, TangentCoordsOnAWallTakeTheWallsBasisAtThePoint) {
    const int sphere = testsupport::SolidSphereMm(50);
    testsupport::FittingVersion version(100);
    double p[3] = {30, 0, 40};  // on the sphere, off its poles
    SRF_VALUE wall{};
    int on_wall = -1;
    ASSERT_EQ(FFU_evaluate_from_wall(sphere, p, 0, &wall, &on_wall), 0);
    ASSERT_EQ(on_wall, 1);
    double w[3];
    for (int k = 0; k < 3; ++k) w[k] = 2.0 * wall.su[k] - 3.0 * wall.sv[k];
    const double far[3] = {0.6 * 50.02, 0, 0.8 * 50.02};
    for (const double* at : {static_cast<const double*>(p), far}) {
        double a = -1, b = -1;
        ASSERT_EQ(REBUILD_tangent_coords(nullptr, 0.5, 0.5, sphere, at, w, &a, &b), 0);
        EXPECT_NEAR(a, 2.0, 1e-9);
        EXPECT_NEAR(b, -3.0, 1e-9);
        ASSERT_EQ(REBUILD_tangent_coords(nullptr, 0.5, 0.5, sphere, at, wall.normal, &a, &b), 0);
        EXPECT_NEAR(a, 0.0, 1e-12);
        EXPECT_NEAR(b, 0.0, 1e-12);
    }
    double a = -1, b = -1;
    EXPECT_EQ(REBUILD_tangent_coords(nullptr, 0.5, 0.5, sphere + 100000, p, w, &a, &b), -2);
}
