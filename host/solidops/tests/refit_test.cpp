// The least-squares refit of data points on given knots: data of a curve of
// that space come back as the curve, and counts or knots that do not fit are
// refused with nothing handed out.
#include "solidops/refit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "testsupport/records.h"

namespace {

TEST(Refit, ReproducesACurveOfItsSpaceAndRefusesMismatches) {
    const std::vector<double> U = {0, 0, 0, 0, 0.25, 0.6, 1, 1, 1, 1};
    testsupport::Curve source(
        testsupport::MakePolynomialCurve(4, U, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 2}, {4, 1, 0}, {5, 0, 0}}));
    std::vector<double> x, y, z, t;
    for (int i = 0; i <= 30; ++i) {
        const double s = i / 30.0;
        double p[3];
        BCEV_evaluate(source.get(), s, 0, p);
        x.push_back(p[0]);
        y.push_back(p[1]);
        z.push_back(p[2]);
        t.push_back(s);
    }
    std::vector<double*> coords = {x.data(), y.data(), z.data()}, params = {t.data()};
    std::vector<unsigned char> flags(t.size(), 1);
    DATA_POINT_INFO points{3, 1, coords.data(), params.data(), flags.data(), static_cast<int>(t.size())};
    std::vector<double> knots = U;
    REFIT_INFO info{&points, 31, 4, 3, knots.data(), {0, 0, 0}, {0, 0, 0, 0}};
    BCURVE_DATA* fitted = nullptr;
    ASSERT_EQ(REFITSRF_refit_curve(&info, &fitted), 0);
    testsupport::Curve own(fitted);
    EXPECT_LE(testsupport::MaxDeviation(fitted, source.get()), 1e-7);

    // Points only on [0, 0.5]: the last span has none, and the settling fairing
    // gives a curve that still passes the points.
    info.num_points = 16;
    BCURVE_DATA* settled = nullptr;
    ASSERT_EQ(REFITSRF_refit_curve(&info, &settled), 0);
    testsupport::Curve own_settled(settled);
    for (int i = 0; i < 16; ++i) {
        double p[3];
        BCEV_evaluate(settled, t[i], 0, p);
        EXPECT_NEAR(p[1], y[i], 1e-6);
    }
    info.num_points = 31;

    // Knots for 3 spans, padded so that the 11 knots 4 spans read exist: the
    // fifth copy of the end knot is one span too many.
    knots.push_back(1.0);
    info.knots = knots.data();
    info.num_spans = 4;
    BCURVE_DATA* none = reinterpret_cast<BCURVE_DATA*>(&info);
    EXPECT_NE(REFITSRF_refit_curve(&info, &none), 0);
    EXPECT_EQ(none, nullptr);
    info.num_spans = 3;
    info.num_points = 32;
    EXPECT_EQ(REFITSRF_refit_curve(&info, &none), 1);
    info.num_points = 31;
    knots.pop_back();
    info.knots = knots.data();
    knots[5] = 0.1;  // out of order
    EXPECT_EQ(REFITSRF_refit_curve(&info, &none), 1);
}

}  // namespace
