// The constrained least-squares fit of spline definition data: the free fit is
// the least-squares minimum (its residuals are orthogonal to every basis
// function, by the reference basis), points of kind 1 are passed exactly, end
// slopes are met, periodic data close, the error record tells the largest miss,
// and refused data give no curve. B-curve entities of curves need a maker.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "calculus/bcdf_fits.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "calculus/records.h"
#include "numera/bcdf.h"
#include "numera/vector.h"
#include "testsupport/bspline_reference.h"

namespace {

struct DataFree {
    void operator()(BCDF_s* d) const { BCDF_free_structure(d); }
};
using Data = std::unique_ptr<BCDF_s, DataFree>;
using Curve = Orvo::Calc::CurveHandle;

// A wavy row of n points.
std::vector<double> Wave(int n) {
    std::vector<double> p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {1.0 * i, std::sin(0.4 * i) + 0.01 * i * i, 0.3 * std::cos(0.7 * i)});
    return p;
}

Data LeastSquares(const std::vector<double>& pts, int segments, const std::vector<int>& kinds, bool closed = false) {
    const int n = static_cast<int>(pts.size() / 3);
    Data d(BCDF_create_df_from_pts(pts.data(), n, 3, 1));
    if (closed) BCDF_toggle_periodicity(d.get());
    BCDF_normalize_parameters(d.get());
    BCDF_change_order(d.get(), 4);
    BCDF_change_tolerance(d.get(), 0.01);
    BCDF_change_num_segments(d.get(), segments);
    if (!kinds.empty()) BCDF_add_constraint_type_array(d.get(), static_cast<int>(kinds.size()), kinds.data());
    return d;
}

BCURVE_DATA* RecordOf(CALC_CURVE_struct_s* c) {
    int status = 0;
    return em0960(c, 1, &status);
}

// Without constraints the fit is the least-squares minimum: for every pole,
// the sum of its basis function times the residuals vanishes. The error
// record says the mean, root mean square and largest miss and where it is.
TEST(LeastSquaresFit, FreeFitIsTheMinimumAndReportsItsMisses) {
    const std::vector<double> pts = Wave(40);
    Data data = LeastSquares(pts, 8, {});
    BCLS_error_s error{};
    Curve c(BCLS_create_ev2(data.get(), 0, &error));
    ASSERT_NE(c, nullptr);
    BCURVE_DATA* record = RecordOf(c.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->pole_count, 11);
    const std::vector<double> U(record->knots, record->knots + record->pole_count + record->order);
    const double* t = BCDF_return_param_array(data.get());
    double largest = 0, sum = 0;
    int worst = -1;
    std::vector<Orvo::Math::Vector3> r(40);
    for (int i = 0; i < 40; ++i) {
        double p[3];
        evcrve(c.get(), 0, t[i], p);
        r[i] = {pts[3 * i] - p[0], pts[3 * i + 1] - p[1], pts[3 * i + 2] - p[2]};
        const double d = Orvo::Math::Norm(r[i]);
        sum += d;
        if (d > largest) largest = d, worst = i;
    }
    for (int j = 0; j < record->pole_count; ++j) {
        Orvo::Math::Vector3 g{};
        for (int i = 0; i < 40; ++i) g = g + testsupport::CoxDeBoor(U, j, 3, t[i], U.back()) * r[i];
        EXPECT_LT(Orvo::Math::Norm(g), 1e-7) << j;
    }
    EXPECT_GT(largest, 1e-4);  // a real approximation, not an interpolation
    EXPECT_NEAR(error.largest, largest, 1e-12);
    EXPECT_EQ(error.worst, worst);
    EXPECT_NEAR(error.mean, sum / 40, 1e-12);
    ev0952(record);
}

// Points of kind 1 are passed exactly, end slopes (a vector, a direction) are
// met, and the other points are still approximated.
TEST(LeastSquaresFit, MeetsItsConstraints) {
    const std::vector<double> pts = Wave(30);
    std::vector<int> kinds(30, 0);
    kinds[0] = kinds[29] = kinds[11] = kinds[17] = 1;
    Data data = LeastSquares(pts, 6, kinds);
    const double slope[3] = {20, 5, 0}, direction[3] = {1, -1, 0.5};
    BCDF_replace_slope(data.get(), slope, 0, 1);
    BCDF_replace_slope(data.get(), direction, 29, 2);
    BCLS_error_s error{};
    Curve c(BCLS_create_ev2(data.get(), 0, &error));
    ASSERT_NE(c, nullptr);
    const double* t = BCDF_return_param_array(data.get());
    for (int i : {0, 11, 17, 29}) {
        double p[3];
        evcrve(c.get(), 0, t[i], p);
        EXPECT_LT(Orvo::Math::Distance(p, &pts[3 * i]), 1e-9) << i;
    }
    double s[6], e[6], cross[3];
    evcrve(c.get(), 1, t[0], s);
    evcrve(c.get(), 1, t[29], e);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[3 + k], slope[k], 1e-8);
    Orvo::Math::Cross(e + 3, direction, cross);
    EXPECT_LT(Orvo::Math::Norm(cross), 1e-9 * Orvo::Math::Norm(e + 3));
    EXPECT_GT(Orvo::Math::Dot(e + 3, direction), 0);
    EXPECT_GT(error.largest, 0.0);
}

// Periodic data give a closed curve, smooth across its closure.
TEST(LeastSquaresFit, PeriodicDataCloseSmoothly) {
    std::vector<double> pts;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * M_PI * i / 24;
        pts.insert(pts.end(), {10 * std::cos(a), 6 * std::sin(a), std::sin(3 * a)});
    }
    Data data = LeastSquares(pts, 16, {}, true);
    BCLS_error_s error{};
    Curve c(BCLS_create_ev2(data.get(), 0, &error));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->closure, 1);
    double range[2], a[9], b[9];
    evcrvp(c.get(), range);
    evcrve(c.get(), 2, range[0], a);
    evcrve(c.get(), 2, range[1], b);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], b[k], 1e-8 * (1 + std::abs(a[k]))) << k;
    EXPECT_LT(error.largest, 0.02);
}

// Interpolation data, an unknown option or no error record give nothing; a
// curve becomes an entity only through an installed maker.
TEST(LeastSquaresFit, RefusesWhatItCannotFit) {
    const std::vector<double> pts = Wave(10);
    Data interpolation(BCDF_create_df_from_pts(pts.data(), 10, 3, 0));
    Data data = LeastSquares(pts, 3, {});
    BCLS_error_s error{};
    EXPECT_EQ(BCLS_create_ev2(interpolation.get(), 0, &error), nullptr);
    EXPECT_EQ(BCLS_create_ev2(data.get(), 1, &error), nullptr);
    EXPECT_EQ(BCLS_create_ev2(data.get(), 0, nullptr), nullptr);
    EXPECT_EQ(BCLS_create_ev2(nullptr, 0, &error), nullptr);
    EXPECT_EQ(error.worst, -1);

    Curve c(BCLS_create_ev2(data.get(), 0, &error));
    ASSERT_NE(c, nullptr);
    const BCRVFIT_entity_maker_t former = BCRVFIT_ask_entity_maker();
    BCRVFIT_set_entity_maker(nullptr);
    unsigned int entity = 7;
    EXPECT_EQ(BC_generate_eid(c.get(), nullptr, 0, &entity), 1);
    EXPECT_EQ(entity, 0u);
    static int made = 0;
    BCRVFIT_set_entity_maker([](const BCURVE_DATA* record, unsigned int* e) {
        made = record->pole_count;
        *e = 42;
        return 0;
    });
    EXPECT_EQ(BC_generate_eid(c.get(), nullptr, 0, &entity), 0);
    EXPECT_EQ(entity, 42u);
    EXPECT_EQ(made, 6);
    EXPECT_EQ(BC_generate_eid(c.get(), nullptr, 1, &entity), 1);
    BCRVFIT_set_entity_maker(former);
}

}  // namespace
