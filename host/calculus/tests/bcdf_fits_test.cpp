// The exact interpolant of spline definition data: it passes through the points
// at their parameters and meets the slopes (vectors and directions) and the
// curvature vectors; periodic data closes; refused data gives no curve.
#include "calculus/bcdf_fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/evaluator.h"
#include "numera/bcdf.h"
#include "numera/vector.h"

namespace {

struct DataFree {
    void operator()(BCDF_s* d) const { BCDF_free_structure(d); }
};
using Data = std::unique_ptr<BCDF_s, DataFree>;

std::vector<double> Wave(int n) {
    std::vector<double> p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {3.0 * i, std::sin(0.9 * i), 0.2 * i * i});
    return p;
}

TEST(ExactInterpolant, MeetsPointsSlopesAndCurvatures) {
    const std::vector<double> pts = Wave(6);
    Data data(BCDF_create_df_from_pts(pts.data(), 6, 3, 0));
    const double slope[3] = {4, 1, 0};
    const double direction[3] = {1, 0, 1};
    const double curvature[3] = {-0.0125, 0.05, 0.02};  // normal to the slope
    BCDF_change_slope(data.get(), 1, slope, 0);
    BCDF_change_curvature(data.get(), 0, curvature, 0, 0);
    BCDF_change_slope(data.get(), 2, direction, 5);
    CALC_CURVE_struct_s* c = BCEV_create_exact(data.get());
    ASSERT_NE(c, nullptr);
    const double* params = BCDF_return_param_array(data.get());
    for (int i = 0; i < 6; ++i) {
        double v[3];
        ASSERT_EQ(evcrve(c, 0, params[i], v), 0);
        EXPECT_LT(Orvo::Math::Distance(v, &pts[3 * i]), 1e-9) << i;
    }
    double s[9], e[6];
    ASSERT_EQ(evcrve(c, 2, params[0], s), 0);
    ASSERT_EQ(evcrve(c, 1, params[5], e), 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[3 + k], slope[k], 1e-9);
    // Curvature vector (C' x C'') x C' / |C'|^4 at the start.
    double x[3], kappa[3];
    Orvo::Math::Cross(s + 3, s + 6, x);
    Orvo::Math::Cross(x, s + 3, kappa);
    const double s2 = Orvo::Math::Dot(s + 3, s + 3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(kappa[k] / (s2 * s2), curvature[k], 1e-9);
    // The end's direction only: parallel to it.
    double cross[3];
    Orvo::Math::Cross(e + 3, direction, cross);
    EXPECT_LT(Orvo::Math::Norm(cross), 1e-9 * Orvo::Math::Norm(e + 3));
    EXPECT_GT(Orvo::Math::Dot(e + 3, direction), 0);
    evcrvf(c);
}

TEST(ExactInterpolant, PeriodicDataClosesAndBadDataIsRefused) {
    std::vector<double> pts;
    for (int i = 0; i < 5; ++i) pts.insert(pts.end(), {std::cos(0.4 * M_PI * i), std::sin(0.4 * M_PI * i), 0.0});
    Data data(BCDF_create_df_from_pts(pts.data(), 5, 3, 0));
    BCDF_toggle_periodicity(data.get());
    CALC_CURVE_struct_s* c = BCEV_create_exact(data.get());
    ASSERT_NE(c, nullptr);
    double range[2], a[6], b[6];
    evcrvp(c, range);
    ASSERT_EQ(evcrve(c, 1, range[0], a), 0);
    ASSERT_EQ(evcrve(c, 1, range[1], b), 0);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[k], b[k], 1e-9) << k;
    evcrvf(c);

    const double twice[6] = {1, 2, 3, 1, 2, 3};
    Data coincident(BCDF_create_df_from_pts(twice, 2, 3, 0));
    EXPECT_EQ(BCEV_create_exact(coincident.get()), nullptr);
    EXPECT_EQ(BCEV_create_exact(nullptr), nullptr);
}

}  // namespace
