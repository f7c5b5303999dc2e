// B-surfaces: evaluation with derivatives and normals against OpenCASCADE,
// iso-curves, knot insertion, degree elevation and closest points.
#include "calculus/surface.h"

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <array>
#include <vector>

#include "calculus/bspline.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;

// A rational bicubic-by-quadratic patch with a double knot in u.
Surface MakePatch() { return Surface(RationalPatch({0, 0, 0, 0, 0.4, 0.4, 1, 1, 1, 1})); }

// The same rational patch goes to both evaluators, and values, derivatives up to third order and
// normals are compared over a grid. The bounds loosen from 1e-12 for positions to a relative 1e-7
// for third derivatives, since each differentiation amplifies rounding.
TEST(SurfaceEvaluation, MatchesOpenCascadeToThirdOrder) {
    Surface s = MakePatch();
    ASSERT_TRUE(s);
    Handle(Geom_BSplineSurface) occ = ToOcc(s.get());
    // The grid includes both ends of each range, where evaluation has to use the last non-empty
    // span, and the double knot u = 0.4. A cubic is only once differentiable across a double knot,
    // so its higher u derivatives may jump there and both evaluators must take the same side.
    for (double u : {0.0, 0.2, 0.4, 0.7, 1.0})
        for (double v : {0.0, 0.3, 0.5, 1.4, 2.0}) {
            SRF_VALUE val;
            const double uv[2] = {u, v};
            ASSERT_EQ(ev4300(s.get(), SRF_REQ_ALL, uv, &val), 0);
            gp_Pnt P;
            gp_Vec D1U, D1V, D2U, D2V, D2UV, D3U, D3V, D3UUV, D3UVV;
            // D3 returns the pure derivatives of an order before the mixed ones, so D3V comes
            // ahead of D3UUV. The checks below pair them by meaning, not by argument position.
            occ->D3(u, v, P, D1U, D1V, D2U, D2V, D2UV, D3U, D3V, D3UUV, D3UVV);
            EXPECT_LT(Gap(val.position, P), 1e-12);
            EXPECT_LT(Gap(val.su, D1U), 1e-10);
            EXPECT_LT(Gap(val.sv, D1V), 1e-10);
            EXPECT_LT(Gap(val.suu, D2U), 1e-9);
            EXPECT_LT(Gap(val.suv, D2UV), 1e-9);
            EXPECT_LT(Gap(val.svv, D2V), 1e-9);
            EXPECT_LT(Gap(val.suuu, D3U), 1e-7 * (1 + D3U.Magnitude()));
            EXPECT_LT(Gap(val.suuv, D3UUV), 1e-7 * (1 + D3UUV.Magnitude()));
            EXPECT_LT(Gap(val.suvv, D3UVV), 1e-7 * (1 + D3UVV.Magnitude()));
            EXPECT_LT(Gap(val.svvv, D3V), 1e-7 * (1 + D3V.Magnitude()));
            // The cross product is taken as su by sv, which fixes the sign of the expected normal
            // as well as its line.
            gp_Vec n = D1U.Crossed(D1V).Normalized();
            EXPECT_LT(Gap(val.normal, n), 1e-10);
            SRF_VALUE pos;
            ASSERT_EQ(ev4300(s.get(), 0, uv, &pos), 0);
            EXPECT_LT(Gap(pos.position, P), 1e-12);
        }
    SURF surf{SURF_TYPE_BSURFACE, s.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    SRF_VALUE val;
    // A NaN compares false with every knot, so it has to be refused explicitly with status 1
    // before a span is looked up.
    const double bad[2] = {NAN, 0};
    EXPECT_EQ(evsrfe(&surf, 3, bad, &val), 1);
}

TEST(SurfaceEvaluation, DegenerateNormalIsReported) {
    // All poles of the first v row coincide: a pole of the patch at v = 0.
    Surface s = MakePatch();
    // Poles are stored as four doubles, indexed by v row first. With zero coordinates the whole
    // edge v = 0 is one point, so su vanishes there and su x sv has no direction.
    for (int i = 0; i < s->num_poles_u; ++i) {
        double* q = s->poles[0] + 4 * i;
        q[0] = q[1] = q[2] = 0.0;
        q[3] = 1.0;
    }
    SRF_VALUE val;
    const double uv[2] = {0.5, 0.0};
    // Status 3 comes with a zeroed normal, so a caller that ignores the status reads zeros and not
    // a stale direction.
    EXPECT_EQ(ev4300(s.get(), SRF_REQ_NORMAL, uv, &val), 3);
    EXPECT_EQ(val.normal[0], 0.0);
    EXPECT_EQ(ev4300(s.get(), 3, uv, &val), 0);  // no normal asked: derivatives only
}

TEST(SurfaceEvaluation, NormalCurvatureOfACylinder) {
    // Quarter cylinder of radius 2 along z: rational quadratic in u, linear in v.
    auto* ku = static_cast<double*>(evallo(6 * sizeof(double), "ev"));
    auto* kv = static_cast<double*>(evallo(4 * sizeof(double), "ev"));
    const double k3[6] = {0, 0, 0, 1, 1, 1}, k2[4] = {0, 0, 1, 1};
    std::copy(k3, k3 + 6, ku);
    std::copy(k2, k2 + 4, kv);
    // One block holds 2 rows of 3 poles of 4 doubles, and the row table points into it at steps of
    // 12 doubles.
    auto* block = static_cast<double*>(evallo(24 * sizeof(double), "ev"));
    auto** rows = static_cast<double**>(evallo(2 * sizeof(double*), "ev"));
    const double h = std::sqrt(0.5);
    for (int j = 0; j < 2; ++j) {
        rows[j] = block + 12 * j;
        const double z = 3.0 * j;
        // Coordinates are stored already multiplied by the weight: the middle control point (2, 2,
        // z) with weight h = cos 45° becomes (2h, 2h, zh, h). Storing it undivided is what makes
        // the section an exact circle arc.
        const double p[3][4] = {{2, 0, z, 1}, {2 * h, 2 * h, z * h, h}, {0, 2, z, 1}};
        for (int i = 0; i < 3; ++i) std::copy(p[i], p[i] + 4, rows[j] + 4 * i);
    }
    // Pole counts 3 and 2, then orders 3 and 2. Each knot count is their sum, 3 + 3 = 6 and 2 + 2
    // = 4, which is what ku and kv hold.
    const int header[6] = {3, 2, 3, 2, 0, 0};
    Surface s(ev43p0(header, ku, kv, rows));
    ASSERT_TRUE(s);
    SRF_VALUE val;
    const double uv[2] = {0.4, 0.5};
    // The curvature is worked out from this record, so second derivatives have to be requested
    // along with the normal.
    ASSERT_EQ(ev4300(s.get(), SRF_REQ_ALL, uv, &val), 0);
    double k = 0;
    // Around the axis the normal curvature is -1/r (the normal points outwards), along it 0.
    ASSERT_EQ(em4335cm(&val, val.su, &k), 0);
    // Radius 2 gives 1/2. Comparing the magnitude keeps the check independent of which way the
    // normal points.
    EXPECT_NEAR(std::fabs(k), 0.5, 1e-12);
    ASSERT_EQ(em4335cm(&val, val.sv, &k), 0);
    EXPECT_NEAR(k, 0.0, 1e-12);
    // A direction along the normal has no tangential part, so there is no normal curvature to give
    // and the call returns 1.
    EXPECT_EQ(em4335cm(&val, val.normal, &k), 1);
}

// The edits act on s in place, ref keeps the original shape, and the elevated surface is built
// from the already edited s. One comparison at the end therefore covers insertion and elevation
// together.
TEST(SurfaceEditing, IsoCurvesKnotsAndDegreeKeepTheShape) {
    Surface s = MakePatch();
    Surface ref = MakePatch();
    // Iso-curves in both directions lie on the surface.
    for (int dir : {1, 2}) {
        std::unique_ptr<BCURVE_DATA, void (*)(BCURVE_DATA*)> iso(em0918(s.get(), dir, dir == 2 ? 0.9 : 0.3), ev0952);
        ASSERT_TRUE(iso);
        for (double t : {0.1, 0.45, 0.9}) {
            double c[3];
            const double tt = dir == 2 ? t : 2 * t;
            ASSERT_EQ(BCEV_evaluate(iso.get(), tt, 0, c), 0);
            const double uv[2] = {dir == 2 ? tt : 0.3, dir == 2 ? 0.9 : tt};
            SRF_VALUE val;
            ev4300(s.get(), 0, uv, &val);
            EXPECT_LT(Distance(c, val.position), 1e-12);
        }
    }
    EXPECT_EQ(em0918(s.get(), 3, 0.5), nullptr);

    SURF surf{SURF_TYPE_BSURFACE, s.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    ASSERT_EQ(bs_insert_u_knot(&surf, 0.7, 1, 0.0), 0);
    ASSERT_EQ(bs_insert_v_knot(&surf, 1.0, 2, 0.0), 0);
    ASSERT_EQ(bs_insert_u_knot(&surf, 0.4000001, 1, 1e-3), 0);  // snapped to the existing 0.4
    // The patch starts with 10 u knots at order 4, hence 6 poles; 0.7 adds one and the snapped 0.4
    // another, making 8. In v the double insertion of 1.0 adds two poles.
    EXPECT_EQ(s->num_poles_u, 8);
    EXPECT_EQ(s->num_poles_v, 6);
    EXPECT_EQ(bs_insert_u_knot(&surf, 5.0, 1, 0.0), 1);
    // These are target orders, not increments: u goes from order 4 to 5.
    const int orders[2] = {5, 5};
    int error = -1;
    Surface up(em4350(s.get(), orders, &error));
    ASSERT_TRUE(up);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(up->order_u, 5);
    EXPECT_EQ(up->order_v, 5);
    // The samples include u = 0.4 and v = 1.0, which lie exactly on knots changed by the
    // insertions.
    for (double u : {0.05, 0.4, 0.77})
        for (double v : {0.2, 1.0, 1.9}) {
            const double uv[2] = {u, v};
            SRF_VALUE a, b, c;
            ev4300(ref.get(), 0, uv, &a);
            ev4300(s.get(), 0, uv, &b);
            ev4300(up.get(), 0, uv, &c);
            EXPECT_LT(Distance(a.position, b.position), 1e-12);
            EXPECT_LT(Distance(a.position, c.position), 1e-12);
        }
    // Asking for u order 3 on a surface of order 4 would be a reduction, which elevation cannot
    // express, so it is refused with a nonzero error.
    const int lower[2] = {3, 5};
    EXPECT_EQ(em4350(s.get(), lower, &error), nullptr);
    EXPECT_NE(error, 0);

    // Knots that break the surface (multiplicity order inside the range) are
    // refused in either direction, not overrun.
    std::vector<P4> pts;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) pts.push_back({double(i), double(j), 0.1 * ((i * j) % 3), 1.0});
    // Both vectors have 9 knots, which at order 3 means 6 poles, so the same 6 by 6 grid serves
    // whichever direction carries the broken one.
    const std::vector<double> smooth = {0, 0, 0, 0.5, 1.2, 1.7, 2, 2, 2}, broken = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int dir = 0; dir < 2; ++dir) {
        Surface b(MakeSurface(3, 3, dir == 0 ? broken : smooth, dir == 0 ? smooth : broken, pts));
        ASSERT_TRUE(b);
        // Only the direction with the broken knots is raised, so the refusal can be traced to that
        // direction.
        const int raise[2] = {dir == 0 ? 4 : 3, dir == 0 ? 3 : 4};
        // Reset on each pass so that the 3 left by the first direction cannot satisfy the check
        // for the second.
        error = -1;
        EXPECT_EQ(em4350(b.get(), raise, &error), nullptr) << dir;
        EXPECT_EQ(error, 3) << dir;
    }
}

// Many knots at once give the knots of one insertion after another and their
// poles up to rounding, repeated values and values already of multiplicity
// degree included; a value outside the range is refused with the record
// unchanged.
TEST(SurfaceEditing, InsertingKnotsAtOnceIsInsertingThemInTurn) {
    // u on [0, 1] with 0.4 double, v on [0, 2]; cubic both ways.
    const std::vector<double> values[2] = {{0.7, 0.4, 0.7, 0.4, 0.7, 0.7, 0.2}, {1.4, 0.8, 1.4, 0.05}};
    // The lists are unsorted on purpose of coverage: in u, 0.7 comes four times and 0.4 twice on
    // top of its existing double knot, so both ask for one more than the degree 3. Single
    // insertions must return 0 for these too, and the bulk call must end with the same knots.
    for (int direction : {0, 1}) {
        Surface one = MakePatch(), all = MakePatch();
        SURF surf{SURF_TYPE_BSURFACE, one.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
        for (double v : values[direction])
            ASSERT_EQ(direction == 0 ? bs_insert_u_knot(&surf, v, 1, 0.0) : bs_insert_v_knot(&surf, v, 1, 0.0), 0);
        // Here direction 0 is u and 1 is v, unlike em0918, which takes 1 and 2.
        ASSERT_EQ(bsData_insert_knots(all.get(), direction, values[direction].data(), int(values[direction].size())),
                  0);
        // The counts are asserted first because the pole loop below indexes both surfaces with the
        // counts of one.
        ASSERT_EQ(all->num_poles_u, one->num_poles_u);
        ASSERT_EQ(all->num_poles_v, one->num_poles_v);
        EXPECT_EQ(std::vector<double>(all->knots_u, all->knots_u + all->num_knots_u),
                  std::vector<double>(one->knots_u, one->knots_u + one->num_knots_u));
        EXPECT_EQ(std::vector<double>(all->knots_v, all->knots_v + all->num_knots_v),
                  std::vector<double>(one->knots_v, one->knots_v + one->num_knots_v));
        for (int j = 0; j < one->num_poles_v; ++j)
            for (int i = 0; i < 4 * one->num_poles_u; ++i)
                EXPECT_NEAR(all->poles[j][i], one->poles[j][i], 1e-13) << direction << " " << j << " " << i;
    }
    Surface s = MakePatch();
    const int nu = s->num_poles_u;
    // The first value is valid and the second lies past u = 1. The unchanged pole count shows that
    // the list is checked before anything is inserted.
    const double outside[2] = {0.5, 1.5};
    EXPECT_EQ(bsData_insert_knots(s.get(), 0, outside, 2), 1);
    EXPECT_EQ(s->num_poles_u, nu);
    // Only the first value, 0.5, is passed, so it is the direction 2 that gets refused.
    EXPECT_EQ(bsData_insert_knots(s.get(), 2, outside, 1), 1);
}

TEST(SurfaceClosestPoint, MatchesOpenCascade) {
    Surface s = MakePatch();
    Handle(Geom_BSplineSurface) occ = ToOcc(s.get());
    SURF surf{SURF_TYPE_BSURFACE, s.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    const double pts[][3] = {{2.2, 1.3, 1.5}, {4.1, 2.7, -2.0}, {0.5, 0.5, 0.2}, {3, 1.5, 0.0}};
    for (const auto& p : pts) {
        double q[3], uv[2];
        ASSERT_EQ(em0158(&surf, p, nullptr, q, uv), 0);
        GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p[0], p[1], p[2]), occ);
        ASSERT_GT(proj.NbPoints(), 0);
        const double ours = std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
        // The bound is one-sided because OpenCASCADE reports orthogonal projections, while the
        // closest point may lie on a boundary edge and be nearer than any of them.
        EXPECT_LE(ours, proj.LowerDistance() + 1e-9);
        // From a start guess near the answer the local search gives the same point.
        const double guess[2] = {uv[0] + 0.01, uv[1] - 0.01};
        double q2[3], uv2[2];
        ASSERT_EQ(em0158(&surf, p, guess, q2, uv2), 0);
        EXPECT_LT(Distance(q, q2), 1e-9);
    }
    // A cloud of probes around the patch: never farther than OpenCASCADE's answer.
    for (int i = 0; i < 200; ++i) {
        // Multiples of irrational fractions modulo 1 spread the probes evenly and repeatably over
        // x in [-1, 6), y in [-1, 4) and z in [-3, 3). For i = 1 the probe is about (3.326, 1.071,
        // 1.392).
        const double p[3] = {-1 + 7 * std::fmod(i * 0.618034, 1.0), -1 + 5 * std::fmod(i * 0.414214, 1.0),
                             -3 + 6 * std::fmod(i * 0.732051, 1.0)};
        double q[3], uv[2];
        ASSERT_EQ(em0158(&surf, p, nullptr, q, uv), 0);
        GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p[0], p[1], p[2]), occ);
        // A probe without an orthogonal projection gives no reference distance to compare with.
        if (proj.NbPoints() == 0) continue;
        EXPECT_LE(std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]), proj.LowerDistance() + 1e-9) << i;
    }
    double q[3], uv[2];
    const double nanp[3] = {NAN, 0, 0};
    EXPECT_EQ(em0158(&surf, nanp, nullptr, q, uv), 1);
}

// Minima that a sampled start misses: on a boundary edge of a patch whose
// corner is the nearest sample, and on a fold (a knot of full multiplicity).
TEST(SurfaceClosestPoint, MinimaOnBoundaryEdgesAndFoldsAreFound) {
    struct Case {
        const char* what;
        Surface surface;
        double probe[3];
        double distance;
        double uv[2];
    };
    // Poles are listed with u running fastest, so the first three form the edge v = 0.
    std::vector<P4> bez = {{-0.385, -0.549, 0.294, 1}, {2.46, 0.263, -0.853, 1}, {3.4, 0.528, 0.0609, 1},
                           {0.424, 2.15, 1.64, 1},     {1.94, 2.26, 0.763, 1},   {3.43, 1.47, -0.437, 1},
                           {-0.319, 3.41, 0.171, 1},   {1.62, 3.73, -1.41, 1},   {4.16, 3.54, -0.334, 1}};
    // Flat for v <= 0.5 (y from 0 to 5), then rising in z: the fold at y = 5, z = 0.
    std::vector<P4> strip = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 5, 0, 1}, {1, 5, 0, 1}, {0, 5, 5, 1}, {1, 5, 5, 1}};
    // For the strip, the probe (0.5, 6, -1) is nearest to (0.5, 5, 0) on the fold, at sqrt(1 + 1).
    // Neither flat piece has an orthogonal foot for it, so a search that looks only for vanishing
    // derivatives finds nothing there.
    Case cases[] = {
        {"biquadratic patch, nearest on the edge v = 0",
         Surface(MakeSurface(3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, bez)),
         {0.75, -1.67, -11.2},
         11.065,
         {0.4267, 0}},
        {"order-2 strip, nearest on the fold",
         Surface(MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 0.5, 1, 1}, strip)),
         {0.5, 6, -1},
         std::sqrt(2.0),
         {0.5, 0.5}},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.surface) << c.what;
        double q[3], uv[2];
        ASSERT_EQ(BSRF_closest_point(c.surface.get(), c.probe, nullptr, q, uv), 0) << c.what;
        // The expected values of the first case are rounded decimals, hence the tolerance of 1e-3.
        EXPECT_NEAR(std::hypot(q[0] - c.probe[0], q[1] - c.probe[1], q[2] - c.probe[2]), c.distance, 1e-3) << c.what;
        EXPECT_NEAR(uv[0], c.uv[0], 1e-3) << c.what;
        EXPECT_NEAR(uv[1], c.uv[1], 1e-3) << c.what;
    }
}

// Random rational surfaces (fixed seed) with repeated knots: evaluation against
// OpenCASCADE, knot insertion and degree elevation keep the shape.
TEST(SurfaceRandom, EvaluationAndEditsAgainstOpenCascade) {
    // All draws share one generator, so adding or reordering a draw changes every later surface.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u01(0, 1), coord(-3, 3), weight(0.5, 2.0);
    // Builds a clamped knot vector: order copies of 0, up to three interior values at least 0.2
    // apart, and order copies of the end. Order 3 with one double interior knot gives 3 + 2 + 3 =
    // 8 knots and so 5 poles.
    auto knots = [&](int order, std::vector<double>& K) {
        K.assign(order, 0.0);
        double k = 0;
        const int spans = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int s = 1; s < spans; ++s) {
            k += 0.2 + u01(rng);
            // Multiplicity stops at order - 1, the degree, which keeps the surface connected; a
            // knot of multiplicity order would make the elevation below refuse it.
            const int mult = std::uniform_int_distribution<int>(1, order - 1)(rng);
            for (int m = 0; m < mult; ++m) K.push_back(k);
        }
        k += 0.2 + u01(rng);
        for (int i = 0; i < order; ++i) K.push_back(k);
    };
    for (int trial = 0; trial < 40; ++trial) {
        // ku cycles through 2 to 5 on each trial and kv every fourth, so 16 trials cover all pairs
        // of orders and 40 repeat each at least twice.
        const int ku = 2 + trial % 4, kv = 2 + (trial / 4) % 4;
        std::vector<double> KU, KV;
        knots(ku, KU);
        knots(kv, KV);
        const int nu = static_cast<int>(KU.size()) - ku, nv = static_cast<int>(KV.size()) - kv;
        std::vector<P4> pts;
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                // Weights between 0.5 and 2 are positive, so the rational denominator cannot reach
                // zero inside the range.
                const double w = weight(rng);
                const double x = i + coord(rng) * 0.2;
                const double y = j + coord(rng) * 0.2;
                const double z = coord(rng);
                pts.push_back({x, y, z, w});
            }
        Surface s(MakeSurface(ku, kv, KU, KV, pts));
        ASSERT_TRUE(s) << trial;
        // The copy has to be taken before the insertions, which change s in place.
        Surface ref(CopySurface(s.get()));
        Handle(Geom_BSplineSurface) occ = ToOcc(s.get());
        double box[4];
        BSRF_ask_box(s.get(), box);
        std::vector<std::array<double, 2>> uvs;
        for (int i = 0; i < 12; ++i)
            uvs.push_back({box[0] + (box[1] - box[0]) * u01(rng), box[2] + (box[3] - box[2]) * u01(rng)});
        // The far corner is added by hand because random parameters would practically miss the end
        // of both ranges.
        uvs.push_back({box[1], box[3]});
        for (const auto& uv : uvs) {
            SRF_VALUE val;
            ASSERT_EQ(ev4300(s.get(), 3, uv.data(), &val), 0);
            gp_Pnt P;
            gp_Vec du, dv;
            occ->D1(uv[0], uv[1], P, du, dv);
            EXPECT_LT(Gap(val.position, P), 1e-10) << trial;
            EXPECT_LT(Gap(val.su, du), 1e-7 * (1 + du.Magnitude())) << trial;
        }
        SURF surf{SURF_TYPE_BSURFACE, s.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
        ASSERT_EQ(bs_insert_u_knot(&surf, box[0] + (box[1] - box[0]) * u01(rng), 1, 0.0), 0);
        // When kv is 2 the degree is 1, so inserting twice asks for more than the degree; the call
        // must still succeed and leave a surface that em4350 accepts.
        ASSERT_EQ(bs_insert_v_knot(&surf, box[2] + (box[3] - box[2]) * u01(rng), 2, 0.0), 0);
        // The v order rises only on odd trials, so even trials raise u alone.
        const int orders[2] = {ku + 1, kv + trial % 2};
        int err = -1;
        Surface up(em4350(s.get(), orders, &err));
        ASSERT_TRUE(up) << trial;
        for (const auto& uv : uvs) {
            SRF_VALUE a, b, c;
            ev4300(ref.get(), 0, uv.data(), &a);
            ev4300(s.get(), 0, uv.data(), &b);
            ev4300(up.get(), 0, uv.data(), &c);
            EXPECT_LT(Distance(a.position, b.position), 1e-10) << trial;
            EXPECT_LT(Distance(a.position, c.position), 1e-10) << trial;
        }
    }
}

}  // namespace
