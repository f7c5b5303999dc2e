// A section carried along a spatial guide with a fixed orientation: the path of
// each section point is the guide's point moved by the point's fixed offset in
// the guide's moving frame, within the tolerance; refusals of bad input and of
// a frame that cannot be made.
#include "calculus/simple_sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calculus/bspline.h"
#include "calculus/conic_builders.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"

namespace {

using Orvo::Math::Dot;

// The frame's X row at t: the orientation's unit part across the unit tangent.
void AcrossAt(BCURVE_DATA* guide, const double o[3], double t, double p[3], double x[3]) {
    double d[6];
    ASSERT_EQ(BCEV_evaluate(guide, t, 1, d), 0);
    double z[3];
    ASSERT_TRUE(Orvo::Math::Unit(d + 3, 1e-12, z));
    const double a = Dot(o, z);
    const double w[3] = {o[0] - a * z[0], o[1] - a * z[1], o[2] - a * z[2]};
    ASSERT_TRUE(Orvo::Math::Unit(w, 1e-12, x));
    std::copy(d, d + 3, p);
}

TEST(SimpleSweep, SectionPointsFollowTheGuidesFrame) {
    testsupport::EvaluatorMemoryBalance balance;
    // A spatial cubic that turns and climbs.
    testsupport::Curve guide(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                                                              {{0, 0, 0}, {2, 0, 1}, {3, 2, 2}, {2, 4, 4}, {0, 5, 5}}));
    ASSERT_TRUE(guide);
    const double o[3] = {0, 0, 1}, d = 0.75;
    double p0[3], x0[3], t0[4];
    AcrossAt(guide.get(), o, 0.0, p0, x0);
    double e[6];
    ASSERT_EQ(BCEV_evaluate(guide.get(), 0.0, 1, e), 0);
    ASSERT_TRUE(Orvo::Math::Unit(e + 3, 1e-12, t0));
    t0[3] = Dot(t0, p0);
    // An arc of radius d from the moved point back to the guide's start.
    const double data[6] = {p0[0] + d * x0[0], p0[1] + d * x0[1], p0[2] + d * x0[2], p0[0], p0[1], p0[2]};
    const double tolerances[2] = {1e-6, 0.5};
    int error = -1;
    testsupport::Curve section(BSRF_crv_by_rho_pts(3, 1, 0, t0, data, d, tolerances, &error));
    ASSERT_TRUE(section);
    for (double tolerance : {1e-3, 1e-6}) {
        SCOPED_TRACE(tolerance);
        int status = -1;
        testsupport::Surface swept(bs_swp_smp_guide(section.get(), guide.get(), o, tolerance, &status));
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(swept);
        testsupport::Curve moved(em0918(swept.get(), 1, 0.0)), on(em0918(swept.get(), 1, 1.0));
        ASSERT_TRUE(moved && on);
        double worst = 0.0;
        for (int k = 0; k <= 200; ++k) {
            const double t = k / 200.0;
            double p[3], x[3], a[3], b[3];
            AcrossAt(guide.get(), o, t, p, x);
            ASSERT_EQ(BCEV_evaluate(moved.get(), t, 0, a), 0);
            ASSERT_EQ(BCEV_evaluate(on.get(), t, 0, b), 0);
            const double expected[3] = {p[0] + d * x[0], p[1] + d * x[1], p[2] + d * x[2]};
            worst = std::fmax(worst, std::fmax(Orvo::Math::Distance(a, expected), Orvo::Math::Distance(b, p)));
        }
        EXPECT_LT(worst, tolerance);
    }
}

TEST(SimpleSweep, RefusesBadInputAndFramesItCannotMake) {
    testsupport::EvaluatorMemoryBalance balance;
    testsupport::Curve line(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {0, 0, 5}}));
    testsupport::Curve section(testsupport::MakePolynomialCurve(2, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}));
    const double along[3] = {0, 0, 2}, across[3] = {1, 0, 0}, nan[3] = {std::nan(""), 0, 0};
    struct Case {
        const char* what;
        const BCURVE_DATA* section;
        const BCURVE_DATA* guide;
        const double* orientation;
        double tolerance;
    };
    const Case cases[] = {
        {"no section", nullptr, line.get(), across, 1e-6},
        {"no guide", section.get(), nullptr, across, 1e-6},
        {"orientation not finite", section.get(), line.get(), nan, 1e-6},
        {"tolerance zero", section.get(), line.get(), across, 0.0},
        {"orientation along the guide", section.get(), line.get(), along, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        EXPECT_EQ(bs_swp_smp_guide(c.section, c.guide, c.orientation, c.tolerance, &status), nullptr);
        EXPECT_EQ(status, 1);
    }
    int status = -1;
    testsupport::Surface swept(bs_swp_smp_guide(section.get(), line.get(), across, 1e-6, &status));
    EXPECT_EQ(status, 0);
}

}  // namespace
