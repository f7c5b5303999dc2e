// The Gordon surface and its skins, tested by their geometry: a network cut
// from a known surface must be interpolated curve by curve, a four-sided
// network must give the bilinearly blended patch of its boundaries, rational
// sections must be skinned exactly, and broken input must be refused.
#include "surfaces/gordon.h"
#include "surfaces/mesh_rebuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

namespace {

using testsupport::Curve;
using testsupport::P4;
using testsupport::Surface;

// A wavy bicubic over non-uniform knots: u on [0, 2], v on [-1, 1.5].
BSURF_DATA* WavySurface() {
    const std::vector<double> ku = {0, 0, 0, 0, 0.3, 0.7, 1.1, 1.6, 2, 2, 2, 2};
    const std::vector<double> kv = {-1, -1, -1, -1, -0.2, 0.9, 1.5, 1.5, 1.5, 1.5};
    std::vector<P4> pts;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 8; ++i)
            pts.push_back(
                {i * 0.5 + 0.1 * j, j * 0.6 - 0.05 * i * i, std::sin(1.3 * i) * std::cos(0.8 * j) + 0.2 * j, 1});
    return testsupport::MakeSurface(4, 4, ku, kv, pts);
}

double Eval(const BSURF_DATA* s, double u, double v, double p[3]) {
    SRF_VALUE value;
    const double uv[2] = {u, v};
    EXPECT_EQ(ev4300(s, 0, uv, &value), 0);
    for (int c = 0; c < 3; ++c) p[c] = value.position[c];
    return 0;
}

// Network of iso-curves of a surface: columns at u = us[k] (running in v),
// rows at v = vs[l] (running in u). Crossings agree by construction.
struct Network {
    std::vector<Curve> columns, rows;
    std::vector<double> us, vs;
    CRV_NETWORK_INFO info{};
    Network(const BSURF_DATA* s, std::vector<double> u, std::vector<double> v) : us(std::move(u)), vs(std::move(v)) {
        for (double x : us) columns.emplace_back(em0918(s, 1, x));
        for (double y : vs) rows.emplace_back(em0918(s, 2, y));
        BCURVE_DATA* boundaries[4] = {columns.front().get(), rows.front().get(), columns.back().get(),
                                      rows.back().get()};
        std::vector<BCURVE_DATA*> ic, ir;
        for (std::size_t k = 1; k + 1 < columns.size(); ++k) ic.push_back(columns[k].get());
        for (std::size_t l = 1; l + 1 < rows.size(); ++l) ir.push_back(rows[l].get());
        std::vector<int> cf(ic.size(), 1), rf(ir.size(), 1);
        EXPECT_EQ(
            M_RAIL_build_crv_network_info(boundaries, static_cast<int>(ic.size()), ic.data(), cf.data(), us.data() + 1,
                                          static_cast<int>(ir.size()), ir.data(), rf.data(), vs.data() + 1, &info),
            0);
    }
    ~Network() { M_RAIL_free_crv_network_info(&info, false); }
};

// Largest distance between the surface and each network curve, sampled along
// the curve at its own parameters (column k is S(us[k], t), row l S(t, vs[l])).
double WorstCurveDeviation(const BSURF_DATA* s, Network& n) {
    double worst = 0;
    auto along = [&](BCURVE_DATA* c, bool column, double fixed) {
        double r[2];
        BCEV_ask_range(c, r);
        for (int i = 0; i <= 40; ++i) {
            const double t = r[0] + (r[1] - r[0]) * i / 40;
            double pc[3], ps[3];
            EXPECT_EQ(BCEV_evaluate(c, t, 0, pc), 0);
            column ? Eval(s, fixed, t, ps) : Eval(s, t, fixed, ps);
            worst = std::max(worst, Orvo::Math::Distance(pc, ps));
        }
    };
    for (std::size_t k = 0; k < n.columns.size(); ++k) along(n.columns[k].get(), true, n.us[k]);
    for (std::size_t l = 0; l < n.rows.size(); ++l) along(n.rows[l].get(), false, n.vs[l]);
    return worst;
}

TEST(GordonSurface, InterpolatesEveryCurveOfACompatibleNetwork) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    // Uneven crossings, one of them between two close knots of the rows.
    Network n(wavy.get(), {0, 0.25, 0.31, 0.9, 1.45, 2}, {-1, -0.6, 0.1, 0.5, 0.85, 1.2, 1.5});
    BSURF_DATA* g = nullptr;
    ASSERT_EQ(M_RAIL_construct_gordon_surface(&n.info, true, &g), 0);
    Surface gordon(g);
    EXPECT_LT(WorstCurveDeviation(gordon.get(), n), 1e-8);
    // The parameter box is that of the network.
    double box[4];
    BSRF_ask_box(gordon.get(), box);
    EXPECT_DOUBLE_EQ(box[0], 0);
    EXPECT_DOUBLE_EQ(box[1], 2);
    EXPECT_DOUBLE_EQ(box[2], -1);
    EXPECT_DOUBLE_EQ(box[3], 1.5);
}

TEST(GordonSurface, FourBoundariesGiveTheBilinearlyBlendedPatch) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    Network n(wavy.get(), {0, 2}, {-1, 1.5});
    BSURF_DATA* g = nullptr;
    ASSERT_EQ(M_RAIL_construct_gordon_surface(&n.info, true, &g), 0);
    Surface gordon(g);
    // Reference: C(u, v) = ruled in u + ruled in v - bilinear in the corners,
    // with s, t the fractions of the ranges, from the four curves alone.
    BCURVE_DATA *c0 = n.columns[0].get(), *c1 = n.columns[1].get(), *r0 = n.rows[0].get(), *r1 = n.rows[1].get();
    double max_gap = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double s = i / 10.0, t = j / 10.0;
            const double u = 2 * s, v = -1 + 2.5 * t;
            double a0[3], a1[3], b0[3], b1[3], p00[3], p10[3], p01[3], p11[3], g3[3];
            BCEV_evaluate(c0, v, 0, a0), BCEV_evaluate(c1, v, 0, a1);
            BCEV_evaluate(r0, u, 0, b0), BCEV_evaluate(r1, u, 0, b1);
            BCEV_evaluate(c0, -1, 0, p00), BCEV_evaluate(c1, -1, 0, p10);
            BCEV_evaluate(c0, 1.5, 0, p01), BCEV_evaluate(c1, 1.5, 0, p11);
            Eval(gordon.get(), u, v, g3);
            for (int c = 0; c < 3; ++c) {
                const double ref = (1 - s) * a0[c] + s * a1[c] + (1 - t) * b0[c] + t * b1[c] -
                                   ((1 - s) * (1 - t) * p00[c] + s * (1 - t) * p10[c] + (1 - s) * t * p01[c] +
                                    s * t * p11[c]);
                max_gap = std::max(max_gap, std::fabs(ref - g3[c]));
            }
        }
    EXPECT_LT(max_gap, 1e-8);
}

TEST(GordonSurface, BaseSurfaceHoldsBoundariesAndOnlyApproximatesInteriorCurves) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    Network n(wavy.get(), {0, 0.5, 1.0, 1.5, 2}, {-1, 0, 0.7, 1.5});
    // The mesh rebuild's final network in its work record.
    M_RAIL_INFO info{};
    std::vector<int> row_codes(4, M_RAIL_CODE_PROCESS), column_codes(5, M_RAIL_CODE_PROCESS);
    column_codes[2] = M_RAIL_CODE_NOT_EXACT;
    BCURVE_DATA* columns[3] = {n.columns[1].get(), n.columns[2].get(), n.columns[3].get()};
    BCURVE_DATA* rows[2] = {n.rows[1].get(), n.rows[2].get()};
    double column_params[3] = {0.5, 1.0, 1.5}, row_params[2] = {0, 0.7};
    info.row_count = 4, info.column_count = 5;
    info.row_codes = row_codes.data(), info.column_codes = column_codes.data();
    info.interior_column_count = 3, info.interior_columns = columns, info.interior_column_params = column_params;
    info.interior_row_count = 2, info.interior_rows = rows, info.interior_row_params = row_params;
    info.final_boundaries[0] = n.columns[0].get(), info.final_boundaries[1] = n.rows[0].get();
    info.final_boundaries[2] = n.columns[4].get(), info.final_boundaries[3] = n.rows[3].get();
    BSURF_DATA* g = nullptr;
    ASSERT_EQ(M_RAIL_build_base_surface(&info, &g), 0);
    Surface base(g);
    // One span across each skin: the surface is the network's degree in both
    // directions, with the rows' knots in u and the columns' in v only.
    EXPECT_EQ(base->num_poles_u, n.rows[0]->pole_count);
    EXPECT_EQ(base->num_poles_v, n.columns[0]->pole_count);
    // The boundaries are held, the interior curves only approached.
    double p[3], q[3];
    for (double t : {0.0, 0.37, 1.2, 2.0}) {
        BCEV_evaluate(n.rows[0].get(), t, 0, p);
        Eval(base.get(), t, -1, q);
        EXPECT_LT(Orvo::Math::Distance(p, q), 1e-9);
    }
    const double interior = WorstCurveDeviation(base.get(), n);
    EXPECT_GT(interior, 1e-4);
    EXPECT_LT(interior, 0.5);

    // No record, no place for the surface, negative counts or interior curves
    // without their codes are refused.
    BSURF_DATA* none = nullptr;
    EXPECT_EQ(M_RAIL_build_base_surface(nullptr, &none), -2);
    EXPECT_EQ(M_RAIL_build_base_surface(&info, nullptr), -2);
    for (int change = 0; change < 4; ++change) {
        M_RAIL_INFO broken = info;
        if (change == 0) broken.interior_column_count = -1;
        if (change == 1) broken.interior_row_count = -1;
        if (change == 2) broken.column_codes = nullptr;
        if (change == 3) broken.row_codes = nullptr;
        EXPECT_EQ(M_RAIL_build_base_surface(&broken, &none), -2) << change;
        EXPECT_EQ(none, nullptr);
    }
}

// A closed tube: periodic cubic in u (eight poles around, knots unclamped,
// domain [0, 1]), cubic in v along the axis.
BSURF_DATA* Tube() {
    std::vector<double> ku;
    for (int k = 0; k < 15; ++k) ku.push_back((k - 3) / 8.0);
    const std::vector<double> kv = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
    std::vector<P4> pts;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 11; ++i) {
            const double a = 2 * M_PI * (i % 8) / 8, r = 2 + 0.5 * std::sin(1.3 * j) + 0.3 * ((i % 8) % 3);
            pts.push_back({r * std::cos(a), r * std::sin(a), 1.5 * j + 0.2 * std::cos(a), 1});
        }
    return testsupport::MakeSurface(4, 4, ku, kv, pts, 1, 0);
}

TEST(GordonSurface, ClosedNetworkGivesAClosedInterpolatingSurface) {
    testsupport::MemoryBalance balance;
    Surface tube(Tube());
    // Closed rows (periodic records); the seam column is the first and the last.
    Network n(tube.get(), {0, 0.15, 0.4, 0.6, 0.85, 1}, {0, 0.3, 0.7, 1});
    ASSERT_EQ(n.rows[1]->closure, 1);
    BSURF_DATA* g = nullptr;
    ASSERT_EQ(M_RAIL_construct_gordon_surface(&n.info, true, &g), 0);
    Surface gordon(g);
    EXPECT_LT(WorstCurveDeviation(gordon.get(), n), 1e-8);
    for (double v : {0.0, 0.2, 0.55, 1.0}) {
        double a[3], b[3];
        Eval(gordon.get(), 0, v, a);
        Eval(gordon.get(), 1, v, b);
        EXPECT_LT(Orvo::Math::Distance(a, b), 1e-10) << v;
    }
    // The same tube with the roles exchanged: closed columns.
    BSURF_DATA* turned = FFU_copy_a_BSURF_DATA(tube.get());
    FFU_FLIP_BSURF_DATA(&turned);
    Surface flipped(turned);
    Network m(flipped.get(), {0, 0.3, 0.7, 1}, {0, 0.15, 0.4, 0.6, 0.85, 1});
    ASSERT_EQ(m.columns[1]->closure, 1);
    ASSERT_EQ(M_RAIL_construct_gordon_surface(&m.info, true, &g), 0);
    Surface closed_columns(g);
    EXPECT_LT(WorstCurveDeviation(closed_columns.get(), m), 1e-8);
}

// Quarter circles of radius r at height z (rational quadratics), on [0, 1].
BCURVE_DATA* Arc(double r, double z) {
    const double h = std::sqrt(0.5);
    return testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{r, 0, z, 1}, {r, r, z, h}, {0, r, z, 1}});
}

TEST(Skinning, RationalSectionsAreSkinnedInHomogeneousSpace) {
    testsupport::MemoryBalance balance;
    const double radii[4] = {1, 2, 1.5, 3}, heights[4] = {0, 1, 2.5, 3}, params[4] = {0, 1, 2.5, 3};
    std::vector<Curve> arcs;
    std::vector<BCURVE_DATA*> raw;
    for (int i = 0; i < 4; ++i) {
        arcs.emplace_back(Arc(radii[i], heights[i]));
        raw.push_back(arcs.back().get());
    }
    const int exact[4] = {1, 1, 1, 1};
    BSURF_DATA* s = nullptr;
    ASSERT_EQ(M_RAIL_skin_crvs(4, raw.data(), exact, params, 3, true, &s), 0);
    Surface skin(s);
    ASSERT_EQ(skin->num_poles_v, 6);  // cubic across with two interior knots
    // Every section is reproduced: a true circle of its radius, not its
    // weighted control polygon.
    for (int i = 0; i < 4; ++i)
        for (double u : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            double p[3];
            Eval(skin.get(), u, params[i], p);
            EXPECT_NEAR(std::hypot(p[0], p[1]), radii[i], 1e-9) << "section " << i << " u " << u;
            EXPECT_NEAR(p[2], heights[i], 1e-9);
        }
    // Gordon sums of rational networks are refused (the grid is made of positions).
}

// With the exact flags in use only the interior sections flagged become knots
// across (null flags: none); the skin keeps the sections' closure along them.
TEST(Skinning, OnlyFlaggedInteriorSectionsBecomeKnotsAcross) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    std::vector<Curve> rows;
    std::vector<BCURVE_DATA*> raw;
    const double params[4] = {-1, 0, 0.7, 1.5};
    for (double v : params) {
        rows.emplace_back(em0918(wavy.get(), 2, v));
        raw.push_back(rows.back().get());
    }
    const int one_flagged[4] = {1, 0, 1, 1}, none[4] = {0, 0, 0, 0};
    for (const int* flags : {one_flagged, none, static_cast<const int*>(nullptr)}) {
        BSURF_DATA* s = nullptr;
        ASSERT_EQ(M_RAIL_skin_crvs(4, raw.data(), flags, params, 3, true, &s), 0);
        Surface skin(s);
        EXPECT_EQ(skin->num_poles_v, flags == one_flagged ? 5 : 4);
        EXPECT_EQ(skin->closure_u, 0);
    }
    Surface tube(Tube());
    Curve c0(em0918(tube.get(), 2, 0.0)), c1(em0918(tube.get(), 2, 1.0));
    ASSERT_EQ(c0->closure, 1);
    BCURVE_DATA* closed[2] = {c0.get(), c1.get()};
    const double ends[2] = {0, 1};
    BSURF_DATA* s = nullptr;
    ASSERT_EQ(M_RAIL_skin_crvs(2, closed, nullptr, ends, 1, false, &s), 0);
    Surface skin(s);
    EXPECT_EQ(skin->closure_u, 1);
    EXPECT_EQ(skin->closure_v, 0);
}

// Surfaces of the given orders and pole counts, every weight w.
BSURF_DATA* Block(int order_u, int order_v, int nu, int nv, double w) {
    std::vector<double> ku(order_u, 0.0), kv(order_v, 0.0);
    for (int i = 1; i <= nu - order_u; ++i) ku.push_back(double(i) / (nu - order_u + 1));
    for (int i = 1; i <= nv - order_v; ++i) kv.push_back(double(i) / (nv - order_v + 1));
    ku.insert(ku.end(), order_u, 1.0);
    kv.insert(kv.end(), order_v, 1.0);
    std::vector<P4> pts;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) pts.push_back({double(i), double(j), 0, w});
    return testsupport::MakeSurface(order_u, order_v, ku, kv, pts);
}

// Call-backs that hand the Gordon sum fabricated surfaces, or fail with a
// status of their own (then handing nothing).
BSURF_DATA* g_s1 = nullptr;
BSURF_DATA* g_s2 = nullptr;
BSURF_DATA* g_t = nullptr;
int g_fail[3] = {0, 0, 0};
int Give(BSURF_DATA*& from, int status, BSURF_DATA** out) {
    if (status != 0) return status;
    *out = from;
    from = nullptr;
    return 0;
}
int FirstSkin(const CRV_NETWORK_INFO*, unsigned char, bool, BSURF_DATA** out) { return Give(g_s1, g_fail[0], out); }
int SecondSkin(const CRV_NETWORK_INFO*, unsigned char, bool, BSURF_DATA** out) { return Give(g_s2, g_fail[1], out); }
int GridSurface(const CRV_NETWORK_INFO*, bool, const BSURF_DATA*, const BSURF_DATA*, BSURF_DATA** out) {
    return Give(g_t, g_fail[2], out);
}
// Frees what the call-backs did not hand on and clears their failures.
void ResetCallBacks() {
    for (BSURF_DATA** left : {&g_s1, &g_s2, &g_t}) {
        Surface gone(*left);
        *left = nullptr;
    }
    g_fail[0] = g_fail[1] = g_fail[2] = 0;
}

TEST(GordonSurface, RefusesWhatCannotBeSummed) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    Network n(wavy.get(), {0, 1, 2}, {-1, 0.2, 1.5});
    const unsigned char ok[2] = {0, 1};
    struct Case {
        const char* what;
        BSURF_DATA *s1, *s2, *t;
        int status;
    };
    // Weights 1 + 1 - 2 cancel; orders that differ leave pole arrays of
    // different sizes, which must never be summed.
    const Case cases[] = {
        {"cancelling weights", Block(4, 4, 5, 5, 1), Block(4, 4, 5, 5, 1), Block(4, 4, 5, 5, 2), 254},
        {"different orders", Block(4, 4, 5, 5, 1), Block(3, 4, 7, 5, 1), Block(4, 4, 5, 5, 1), -2},
        {"larger second skin", Block(4, 4, 5, 5, 1), Block(4, 4, 5, 9, 1), Block(4, 3, 5, 4, 1), -2},
    };
    for (const Case& c : cases) {
        g_s1 = c.s1, g_s2 = c.s2, g_t = c.t;
        BSURF_DATA* out = nullptr;
        EXPECT_EQ(M_RAIL_gordon_boolean_sum(&n.info, ok, true, FirstSkin, SecondSkin, GridSurface, &out), c.status)
            << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    // Option bytes must select exactly one skin direction.
    for (const auto& opts : {std::array<unsigned char, 2>{0, 0}, std::array<unsigned char, 2>{1, 1}}) {
        BSURF_DATA* out = nullptr;
        EXPECT_EQ(M_RAIL_gordon_boolean_sum(&n.info, opts.data(), true, M_RAIL_skin_crv_family_cb,
                                            M_RAIL_skin_crv_family_cb, M_RAIL_crossing_grid_surface_cb, &out),
                  -2);
    }
    // A rational curve in the network: the entry fails cleanly.
    Curve arc(Arc(1, 0));
    BCURVE_DATA* kept = n.info.second_curves[1];
    n.info.second_curves[1] = arc.get();
    BSURF_DATA* out = nullptr;
    EXPECT_EQ(M_RAIL_construct_gordon_surface(&n.info, true, &out), -2);
    EXPECT_EQ(out, nullptr);
    n.info.second_curves[1] = kept;
}

// The sum refuses null arguments and option bytes that do not select exactly
// one direction before it calls anything, refuses a rational curve of either
// family, passes a call-back's failure up as it is, and refuses a call-back
// that reports success without a surface.
TEST(GordonSurface, RefusesBrokenArgumentsAndPassesCallBackFailuresOn) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    Network n(wavy.get(), {0, 1, 2}, {-1, 0.2, 1.5});
    Curve arc(Arc(1, 0));
    const unsigned char ok[2] = {0, 1}, none[2] = {0, 0}, both[2] = {1, 1}, other[2] = {2, 0};
    enum Change {
        kNone,
        kNullOut,
        kNullNetwork,
        kNullOptions,
        kNullFirst,
        kNullSecond,
        kNullGrid,
        kArcColumn,
        kArcRow
    };
    struct Case {
        const char* what;
        Change change;
        const unsigned char* options;
        int fail[3];
        int empty;  // the call-back (0, 1, 2) that reports success without a surface, or -1
        int status;
    };
    const Case cases[] = {
        {"summable", kNone, ok, {0, 0, 0}, -1, 0},
        {"other non-zero byte", kNone, other, {0, 0, 0}, -1, 0},
        {"null out", kNullOut, ok, {0, 0, 0}, -1, -2},
        {"null network", kNullNetwork, ok, {0, 0, 0}, -1, -2},
        {"null options", kNullOptions, ok, {0, 0, 0}, -1, -2},
        {"null first skin", kNullFirst, ok, {0, 0, 0}, -1, -2},
        {"null second skin", kNullSecond, ok, {0, 0, 0}, -1, -2},
        {"null grid", kNullGrid, ok, {0, 0, 0}, -1, -2},
        {"no byte set", kNone, none, {0, 0, 0}, -1, -2},
        {"both bytes set", kNone, both, {0, 0, 0}, -1, -2},
        {"rational column", kArcColumn, ok, {0, 0, 0}, -1, -2},
        {"rational row", kArcRow, ok, {0, 0, 0}, -1, -2},
        {"first skin fails", kNone, ok, {5, 0, 0}, -1, 5},
        {"second skin fails", kNone, ok, {0, 6, 0}, -1, 6},
        {"grid fails", kNone, ok, {0, 0, 7}, -1, 7},
        {"first skin made nothing", kNone, ok, {0, 0, 0}, 0, -2},
        {"second skin made nothing", kNone, ok, {0, 0, 0}, 1, -2},
        {"grid made nothing", kNone, ok, {0, 0, 0}, 2, -2},
    };
    for (const Case& c : cases) {
        g_s1 = c.empty == 0 ? nullptr : Block(4, 4, 5, 5, 1);
        g_s2 = c.empty == 1 ? nullptr : Block(4, 4, 5, 5, 1);
        g_t = c.empty == 2 ? nullptr : Block(4, 4, 5, 5, 1);
        for (int k = 0; k < 3; ++k) g_fail[k] = c.fail[k];
        BCURVE_DATA* column = n.info.first_curves[1];
        BCURVE_DATA* row = n.info.second_curves[1];
        if (c.change == kArcColumn) n.info.first_curves[1] = arc.get();
        if (c.change == kArcRow) n.info.second_curves[1] = arc.get();
        BSURF_DATA* out = nullptr;
        const int status = M_RAIL_gordon_boolean_sum(
            c.change == kNullNetwork ? nullptr : &n.info, c.change == kNullOptions ? nullptr : c.options, true,
            c.change == kNullFirst ? nullptr : FirstSkin, c.change == kNullSecond ? nullptr : SecondSkin,
            c.change == kNullGrid ? nullptr : GridSurface, c.change == kNullOut ? nullptr : &out);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out != nullptr, c.status == 0) << c.what;
        Surface made(out);
        n.info.first_curves[1] = column;
        n.info.second_curves[1] = row;
        ResetCallBacks();
    }

    // The grid call-back needs both skins, a place for T and a network.
    Surface s1(Block(4, 4, 5, 5, 1)), s2(Block(4, 4, 5, 5, 1));
    BSURF_DATA* t = nullptr;
    EXPECT_EQ(M_RAIL_crossing_grid_surface_cb(&n.info, true, nullptr, s2.get(), &t), -2);
    EXPECT_EQ(M_RAIL_crossing_grid_surface_cb(&n.info, true, s1.get(), nullptr, &t), -2);
    EXPECT_EQ(M_RAIL_crossing_grid_surface_cb(&n.info, true, s1.get(), s2.get(), nullptr), -2);
    EXPECT_EQ(M_RAIL_crossing_grid_surface_cb(nullptr, true, s1.get(), s2.get(), &t), -2);
    EXPECT_EQ(t, nullptr);
}

TEST(Skinning, RefusesSectionsThatDoNotShareOneSpace) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    Curve a(em0918(wavy.get(), 2, 0.0)), b(em0918(wavy.get(), 2, 1.0)), c(em0918(wavy.get(), 1, 1.0));
    BCURVE_DATA* mixed[2] = {a.get(), c.get()};
    BCURVE_DATA* same[2] = {a.get(), b.get()};
    const double params[2] = {0, 1}, backwards[2] = {1, 0};
    BSURF_DATA* out = nullptr;
    EXPECT_EQ(M_RAIL_skin_crvs(2, mixed, nullptr, params, 3, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, same, nullptr, backwards, 3, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(1, same, nullptr, params, 3, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, same, nullptr, nullptr, 3, false, &out), -2);
    EXPECT_EQ(out, nullptr);
    // Nothing to skin, no place for the skin, no degree across, a missing
    // section, or parameters that do not strictly increase.
    BCURVE_DATA* gap[2] = {a.get(), nullptr};
    const double repeated[2] = {0.5, 0.5}, unknown[2] = {0, std::nan("")};
    EXPECT_EQ(M_RAIL_skin_crvs(2, nullptr, nullptr, params, 3, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, same, nullptr, params, 3, false, nullptr), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, same, nullptr, params, 0, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, same, nullptr, params, BCEV_MAX_ORDER, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, gap, nullptr, params, 3, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, same, nullptr, repeated, 3, false, &out), -2);
    EXPECT_EQ(M_RAIL_skin_crvs(2, same, nullptr, unknown, 3, false, &out), -2);
    // Sections that agree with each other but are no valid curve (a pole not finite).
    Curve broken(FFU_copy_a_BCURVE_DATA(a.get()));
    broken->poles[5] = std::nan("");
    BCURVE_DATA* invalid[2] = {broken.get(), broken.get()};
    EXPECT_EQ(M_RAIL_skin_crvs(2, invalid, nullptr, params, 3, false, &out), -2);
    EXPECT_EQ(out, nullptr);
    // The control: the same two sections skin.
    ASSERT_EQ(M_RAIL_skin_crvs(2, same, nullptr, params, 3, false, &out), 0);
    Surface skin(out);
}

TEST(GordonNetwork, InteriorCurvesOnABoundaryKnotAreExactAndTheGridUsesTheCurvesOwnRange) {
    testsupport::MemoryBalance balance;
    Surface wavy(WavySurface());
    // Column parameter 1.1 is a knot of the rows, 0.5 is not; neither flagged.
    std::vector<Curve> cols, rows;
    for (double u : {0.0, 0.5, 1.1, 2.0}) cols.emplace_back(em0918(wavy.get(), 1, u));
    for (double v : {-1.0, 0.4, 1.5}) rows.emplace_back(em0918(wavy.get(), 2, v));
    BCURVE_DATA* boundaries[4] = {cols[0].get(), rows[0].get(), cols[3].get(), rows[2].get()};
    BCURVE_DATA* ic[2] = {cols[1].get(), cols[2].get()};
    BCURVE_DATA* ir[1] = {rows[1].get()};
    const int cflags[2] = {0, 0};
    const double cparams[2] = {0.5, 1.1}, rparams[1] = {0.4};
    CRV_NETWORK_INFO info{};
    ASSERT_EQ(M_RAIL_build_crv_network_info(boundaries, 2, ic, cflags, cparams, 1, ir, nullptr, rparams, &info), 0);
    EXPECT_EQ(std::vector<int>(info.first_exact, info.first_exact + 4), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(std::vector<int>(info.second_exact, info.second_exact + 3), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(std::vector<double>(info.first_params, info.first_params + 4), (std::vector<double>{0, 0.5, 1.1, 2}));
    EXPECT_EQ(std::vector<double>(info.second_params, info.second_params + 3), (std::vector<double>{-1, 0.4, 1.5}));
    // The columns run over [-1, 1.5]: the grid's first and last points are
    // their ends, not their values at 0 and 1.
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 3; ++l) {
            double p[3];
            Eval(wavy.get(), info.first_params[k], info.second_params[l], p);
            EXPECT_LT(Orvo::Math::Distance(p, &info.grid[k][l].x), 1e-12) << k << " " << l;
        }
    M_RAIL_free_crv_network_info(&info, false);

    // Null or missing input is refused, whichever it is.
    BCURVE_DATA* missing[4] = {cols[0].get(), rows[0].get(), nullptr, rows[2].get()};
    BCURVE_DATA* hole[2] = {cols[1].get(), nullptr};
    struct Case {
        const char* what;
        BCURVE_DATA* const* sides;
        int ni;
        BCURVE_DATA** columns;
        const double* column_params;
        int nj;
        BCURVE_DATA** rows;
        const double* row_params;
    } cases[] = {
        {"no boundaries", nullptr, 2, ic, cparams, 1, ir, rparams},
        {"a boundary missing", missing, 2, ic, cparams, 1, ir, rparams},
        {"negative column count", boundaries, -1, ic, cparams, 1, ir, rparams},
        {"negative row count", boundaries, 2, ic, cparams, -1, ir, rparams},
        {"no interior columns", boundaries, 2, nullptr, cparams, 1, ir, rparams},
        {"no column parameters", boundaries, 2, ic, nullptr, 1, ir, rparams},
        {"no interior rows", boundaries, 2, ic, cparams, 1, nullptr, rparams},
        {"no row parameters", boundaries, 2, ic, cparams, 1, ir, nullptr},
        {"an interior column missing", boundaries, 2, hole, cparams, 1, ir, rparams},
    };
    for (const Case& c : cases) {
        CRV_NETWORK_INFO refused{};
        EXPECT_EQ(M_RAIL_build_crv_network_info(c.sides, c.ni, c.columns, cflags, c.column_params, c.nj, c.rows,
                                                nullptr, c.row_params, &refused),
                  -2)
            << c.what;
        M_RAIL_free_crv_network_info(&refused, false);
    }
    EXPECT_EQ(M_RAIL_build_crv_network_info(boundaries, 2, ic, cflags, cparams, 1, ir, nullptr, rparams, nullptr), -2);
}

}  // namespace
