// Mapping of parameter-plane curves onto surfaces (bc_create_cos), face surfaces
// at a tolerance and projection start values; distances are measured through
// OpenCASCADE twins of the surfaces and the reference basis of the curves.
#include "calculus/curve_on_surface.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "testsupport/curve_on_surface.h"
#include "testsupport/kernel.h"
#include "testsupport/records.h"

namespace {

using testsupport::Curve;
using testsupport::EvaluatorSurface;
using testsupport::Surface;

struct MappingCase {
    const char* name;
    bool torus;
    int poles;
    double tolerance;
    int kind;
};

class BcCreateCos : public ::testing::TestWithParam<MappingCase> {};

// The mapped curve stays within the tolerance of S(c(t)) at dense samples, on the
// parameter curve's own parameter, and starts and ends where S(c) does.
TEST_P(BcCreateCos, StaysWithinToleranceOfTheMappedCurve) {
    const MappingCase& c = GetParam();
    Surface bsurf(testsupport::WavyBicubic());
    ASSERT_TRUE(bsurf);
    EvaluatorSurface torus(c.torus ? EVS_create_kernel_surface(testsupport::KernelTorus()) : nullptr);
    SURF record{SURF_TYPE_BSURFACE, bsurf.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    const SURF* surface = c.torus ? torus.get() : &record;
    ASSERT_NE(surface, nullptr);
    // On the torus the curve runs once around the tube and half around the axis.
    Curve uv(c.torus ? testsupport::UvCubic(c.poles, 0, M_PI, 0, 2 * M_PI)
                     : testsupport::UvCubic(c.poles, 0.05, 0.95, 0.05, 0.95));
    ASSERT_TRUE(uv);
    const double tolerances[2] = {c.tolerance, 0};
    const int options[4] = {c.kind, 1, 0, 0};
    BCURVE_DATA* mapped = nullptr;
    ASSERT_EQ(bc_create_cos(uv.get(), surface, tolerances, options, &mapped), 0);
    Curve owned(mapped);
    EXPECT_EQ(mapped->order, c.kind == BC_COS_KIND_QUINTIC ? 6 : 4);
    EXPECT_EQ(mapped->closure, 0);
    const Handle(Geom_BSplineSurface) twin = testsupport::ToOcc(bsurf.get());
    auto on = [&](double u, double v) { return c.torus ? testsupport::TorusPoint(u, v) : twin->Value(u, v); };
    EXPECT_LE(testsupport::LargestMappingDistance(uv.get(), mapped, on, 4000), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, BcCreateCos,
                         ::testing::Values(MappingCase{"bsurf_10_1e4", false, 10, 1e-4, 1},
                                           MappingCase{"bsurf_100_1e6", false, 100, 1e-6, 1},
                                           MappingCase{"torus_10_1e6", true, 10, 1e-6, 1},
                                           MappingCase{"torus_100_1e4_quintic", true, 100, 1e-4, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ends take the derivative and the curvature vector of S(c(t)): two mapped
// curves whose parameter curves join C2 join G2 in space.
TEST(BcCreateCosEnds, EndsCarryDerivativeAndCurvatureOfTheMappedCurve) {
    Surface bsurf(testsupport::WavyBicubic());
    SURF surface{SURF_TYPE_BSURFACE, bsurf.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    Curve uv(testsupport::UvCubic(12, 0.1, 0.9, 0.1, 0.9));
    const double tolerances[2] = {1e-3, 0};
    const int options[4] = {BC_COS_KIND_CUBIC, 1, 0, 0};
    BCURVE_DATA* mapped = nullptr;
    ASSERT_EQ(bc_create_cos(uv.get(), &surface, tolerances, options, &mapped), 0);
    Curve owned(mapped);
    for (double t : {0.0, 1.0}) {
        // Handles over the records, which stay the owners'.
        CALC_CURVE_struct_s *c = ev09p1(uv.get()), *m = ev09p1(mapped);
        double uvd[9], md[9];
        const int sc = evcrve(c, 2, t, uvd), sm = evcrve(m, 2, t, md);
        ev0951(c);
        ev0951(m);
        ASSERT_EQ(sc, 0);
        ASSERT_EQ(sm, 0);
        SRF_VALUE s;
        ASSERT_EQ(ev4300(bsurf.get(), SRF_REQ_ALL, uvd, &s), 0);
        double d1[3], d2[3];
        for (int k = 0; k < 3; ++k) {
            d1[k] = s.su[k] * uvd[3] + s.sv[k] * uvd[4];
            d2[k] = s.suu[k] * uvd[3] * uvd[3] + 2 * s.suv[k] * uvd[3] * uvd[4] + s.svv[k] * uvd[4] * uvd[4] +
                    s.su[k] * uvd[6] + s.sv[k] * uvd[7];
        }
        // Curvature vectors (C' x C'') x C' / |C'|^4 of both.
        auto kappa = [](const double* a, const double* b, double* k) {
            double x[3];
            Orvo::Math::Cross(a, b, x);
            Orvo::Math::Cross(x, a, k);
            const double n2 = Orvo::Math::Dot(a, a);
            for (int i = 0; i < 3; ++i) k[i] /= n2 * n2;
        };
        double ks[3], km[3];
        kappa(d1, d2, ks);
        kappa(md + 3, md + 6, km);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(md[3 + k], d1[k], 1e-8 * (1 + std::fabs(d1[k]))) << "t " << t;
            EXPECT_NEAR(km[k], ks[k], 1e-9) << "t " << t;
        }
    }
}

// A parameter curve running once around the torus's tube closes in space: with
// the open flag 0 a cubic maps it to a periodic curve, with 1 to an open one.
TEST(BcCreateCosEnds, ClosedMappedCurveIsPeriodicOnlyWhenAskedFor) {
    EvaluatorSurface torus(EVS_create_kernel_surface(testsupport::KernelTorus()));
    ASSERT_TRUE(torus);
    // v from 0 to 2 pi: around the tube; u wobbles and returns to its start.
    std::vector<testsupport::P4> poles;
    const int n = 9;
    for (int k = 0; k < n; ++k)
        poles.push_back({0.3 + 0.1 * std::sin(2 * M_PI * k / (n - 1)), 2 * M_PI * k / (n - 1), 0, 1});
    std::vector<double> knots{0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1};
    knots.insert(knots.begin() + 4, 0.1);
    Curve uv(testsupport::MakeCurve(4, knots, poles));
    ASSERT_TRUE(uv);
    const double tolerances[2] = {1e-5, 0};
    for (int open : {0, 1}) {
        const int options[4] = {BC_COS_KIND_CUBIC, open, 0, 0};
        BCURVE_DATA* mapped = nullptr;
        ASSERT_EQ(bc_create_cos(uv.get(), torus.get(), tolerances, options, &mapped), 0);
        Curve owned(mapped);
        EXPECT_EQ(mapped->closure, open == 0 ? 1 : 0);
        EXPECT_LE(testsupport::LargestMappingDistance(uv.get(), mapped, testsupport::TorusPoint, 3000), 1e-5);
    }
}

// Bad input is refused with status 1 and no curve; a surface that cannot be
// evaluated gives status 2.
TEST(BcCreateCosEnds, RefusesBadInput) {
    Surface bsurf(testsupport::WavyBicubic());
    SURF surface{SURF_TYPE_BSURFACE, bsurf.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    Curve uv(testsupport::UvCubic(6, 0.1, 0.9, 0.1, 0.9));
    struct Case {
        double tolerance;
        int options[4];
    };
    const Case cases[] = {{0, {1, 1, 0, 0}},    {std::nan(""), {1, 1, 0, 0}}, {-1e-3, {1, 1, 0, 0}},
                          {1e-3, {4, 1, 0, 0}}, {1e-3, {0, 1, 0, 0}},         {1e-3, {3, 1, 0, 1}},
                          {1e-3, {3, 1, 8, 1}}, {1e-3, {3, 1, 3, 2}}};
    for (const Case& c : cases) {
        const double tolerances[2] = {c.tolerance, 0};
        BCURVE_DATA* mapped = reinterpret_cast<BCURVE_DATA*>(&surface);
        EXPECT_EQ(bc_create_cos(uv.get(), &surface, tolerances, c.options, &mapped), BC_COS_BAD_INPUT)
            << c.tolerance << " kind " << c.options[0] << " settings " << c.options[2] << ", " << c.options[3];
        EXPECT_EQ(mapped, nullptr);
    }
    const double tolerances[2] = {1e-3, 0};
    const int options[4] = {1, 1, 0, 0};
    BCURVE_DATA* mapped = nullptr;
    EXPECT_EQ(bc_create_cos(nullptr, &surface, tolerances, options, &mapped), BC_COS_BAD_INPUT);
    SURF unknown{99, nullptr, {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    EXPECT_EQ(bc_create_cos(uv.get(), &unknown, tolerances, options, &mapped), BC_COS_NOT_EVALUATED);
    EXPECT_EQ(mapped, nullptr);
}

// Refit settings: the degree asked for, and uniform refinement halving every span.
TEST(BcCreateCosEnds, RefitSettingsChooseDegreeAndRefinement) {
    Surface bsurf(testsupport::WavyBicubic());
    SURF surface{SURF_TYPE_BSURFACE, bsurf.get(), {0, 1, 0, 1, 1, 1}, 0, 0, 0};
    Curve uv(testsupport::UvCubic(10, 0.1, 0.9, 0.1, 0.9));
    const Handle(Geom_BSplineSurface) twin = testsupport::ToOcc(bsurf.get());
    auto on = [&](double u, double v) { return twin->Value(u, v); };
    const double tolerances[2] = {1e-4, 0};
    for (int degree : {2, 4, 7}) {
        const int options[4] = {BC_COS_KIND_REFIT, 1, degree, 1};
        BCURVE_DATA* mapped = nullptr;
        ASSERT_EQ(bc_create_cos(uv.get(), &surface, tolerances, options, &mapped), 0) << degree;
        Curve owned(mapped);
        EXPECT_EQ(mapped->order, degree + 1);
        EXPECT_LE(testsupport::LargestMappingDistance(uv.get(), mapped, on, 3000), 1e-4) << degree;
    }
}

// A face surface spans the face's box from algorithm version 1, the kernel
// surface's whole range before; the tolerance must be usable.
TEST(FaceSurface, VersionSelectsTheFaceBoxAndTheToleranceIsChecked) {
    int surface = 0, sheet = 0;
    const TK_CYL_sf_s cylinder{testsupport::Frame(), 0.02};
    ASSERT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{0, 0, M_PI / 2, 0.03}}, &sheet), TK_ERROR_no_errors);
    const int face = testsupport::FacesOf(sheet).front();
    const int former = kfp_alg_version(1);
    EvaluatorSurface onFace(kfp_srf(face, 1e-5));
    kfp_alg_version(0);
    EvaluatorSurface whole(kfp_srf(face, 1e-5));
    kfp_alg_version(former);
    ASSERT_TRUE(onFace && whole);
    EXPECT_NEAR(onFace->range[1] - onFace->range[0], M_PI / 2, 1e-9);
    EXPECT_EQ(onFace->closure_u, 0);
    EXPECT_NEAR(whole->range[1] - whole->range[0], 2 * M_PI, 1e-9);
    EXPECT_EQ(whole->closure_u, 1);
    EXPECT_EQ(kfp_srf(face, 0), nullptr);
    EXPECT_EQ(kfp_srf(face, std::nan("")), nullptr);
    EXPECT_EQ(kfp_srf(0, 1e-5), nullptr);

    // The start value lies near the foot, and em0158 projects onto a kernel surface.
    const double point[3] = {25 * std::cos(0.7), 25 * std::sin(0.7), 12};
    double start[2], foot[3], uv[2];
    ASSERT_EQ(em76b(onFace.get(), point, start), 0);
    EXPECT_NEAR(start[0], 0.7, M_PI / 2 / 15);
    ASSERT_EQ(em0158(onFace.get(), point, start, foot, uv), 0);
    EXPECT_NEAR(uv[0], 0.7, 1e-9);
    EXPECT_NEAR(foot[2], 12, 1e-9);
    EXPECT_NEAR(std::hypot(foot[0], foot[1]), 20, 1e-9);
    EXPECT_EQ(em76b(nullptr, point, start), 1);
}

}  // namespace
