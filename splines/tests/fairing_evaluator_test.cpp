// Fairing factors: curve and surface windows (linear and exponential tents,
// whole rows, periodic rows), the geometric decay, and selections or windows
// outside the poles given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "splines/ModlUtils_FairingEvaluator.h"
#include "testsupport/errors.h"

using Orvo::ModlUtils::FairingEvaluator;
using Orvo::ModlUtils::FairingEvaluatorFactory;

namespace {

struct Fairing {
    FairingEvaluator* e = FairingEvaluatorFactory::Create();
    ~Fairing() { OM_delete_object(e); }
    void Set(std::vector<int> selected, std::vector<int> window, double d0, double d1 = 0.0) {
        e->SetSelectedPolesIndex(static_cast<int>(selected.size()), selected.data());
        window.resize(4, 0);  // the evaluator reads four sizes
        e->SetFairWindowsSize(window.data());
        const double rate[2] = {d0, d1};
        e->SetDecayRate(rate);
    }
    std::vector<double> Factors() const {
        int n = 0;
        double* f = nullptr;
        e->GetFairingFactors(&n, &f);
        std::vector<double> out(f, f + n);
        SM_free(f);
        return out;
    }
    std::vector<double> Curve(int n) {
        int status = -1;
        e->CalculateCurveFairFactors(n, &status);
        EXPECT_EQ(status, 0);
        return Factors();
    }
    std::vector<double> Surface(int n1, int n2) {
        int status = -1;
        const int dims[2] = {n1, n2};
        e->CalculateSurfaceFairFactors(dims, &status);
        EXPECT_EQ(status, 0);
        return Factors();
    }
};

double Exp(double x, double w, double p) { return (std::exp2(p * (w - x) / w) - 1.0) / (std::exp2(p) - 1.0); }

}  // namespace

TEST(Fairing, NoSelectedPoleGivesZeros) {
    Fairing f;
    const int dims[2] = {3, 4};
    int status = -1;
    // Factors of another calculation are replaced, not kept.
    f.Set({1}, {2, 2, 2, 2}, 0.5);
    f.e->CalculateCurveGaussianFairFactors(6, &status);
    ASSERT_EQ(f.Factors().size(), 6u);
    f.Set({}, {2, 2, 2, 2}, 0.5);
    f.e->CalculateSurfaceGaussianFairFactors(dims, &status);
    EXPECT_EQ(f.Factors(), std::vector<double>(12, 0.0));
    EXPECT_EQ(f.Curve(6), std::vector<double>(6, 0.0));
    f.e->CalculateCurveGaussianFairFactors(5, &status);
    EXPECT_EQ(f.Factors(), std::vector<double>(5, 0.0));
    EXPECT_EQ(f.Surface(3, 4), std::vector<double>(12, 0.0));
    f.e->CalculateSurfaceGaussianFairFactors(dims, &status);
    EXPECT_EQ(f.Factors(), std::vector<double>(12, 0.0));
}

TEST(Fairing, CurveWindows) {
    Fairing f;
    f.Set({4}, {3, 4}, 0.0);
    std::vector<double> F = f.Curve(10);
    const std::vector<double> linear = {0, 0, 1.0 / 3, 2.0 / 3, 0, 0.75, 0.5, 0.25, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(F[i], linear[i]) << i;
    // Exponential tents for a first decay parameter of either sign.
    for (double p : {2.0, -2.0}) {
        f.Set({4}, {3, 4}, p);
        F = f.Curve(10);
        EXPECT_DOUBLE_EQ(F[5], Exp(1, 4, p)) << p;
        EXPECT_DOUBLE_EQ(F[3], Exp(1, 3, p)) << p;
        EXPECT_EQ(F[8], 0.0) << p;
    }

    // The whole row of an open curve: zero exactly at both ends.
    f.e->SetFairAllU(true);
    f.Set({4}, {1, 1}, 0.0);
    F = f.Curve(10);
    EXPECT_EQ(F[0], 0.0);
    EXPECT_EQ(F[9], 0.0);
    EXPECT_DOUBLE_EQ(F[1], 0.25);
    EXPECT_DOUBLE_EQ(F[8], 0.2);
    f.e->SetFairAllU(false);

    // An open curve: a window past either end folds nowhere.
    f.Set({1}, {3, 1}, 0.0);
    F = f.Curve(8);
    EXPECT_DOUBLE_EQ(F[0], 2.0 / 3);
    EXPECT_EQ(F[7], 0.0);
    EXPECT_EQ(F[6], 0.0);

    // Periodic: past the last pole the window goes on at pole 0, before pole 0 at the last.
    const bool periodic[2] = {true, false};
    f.e->SetPeriodic(periodic);
    f.Set({6}, {1, 4}, 0.0);
    F = f.Curve(8);
    EXPECT_DOUBLE_EQ(F[7], 0.75);
    EXPECT_DOUBLE_EQ(F[0], 0.5);
    EXPECT_DOUBLE_EQ(F[1], 0.25);
    f.Set({1}, {3, 1}, 0.0);
    F = f.Curve(8);
    EXPECT_DOUBLE_EQ(F[0], 2.0 / 3);
    EXPECT_DOUBLE_EQ(F[7], 1.0 / 3);
}

TEST(Fairing, CurveDecayCentresOnTheFirstSelectedPole) {
    Fairing f;
    f.Set({2, 5}, {10, 10}, 0.5);
    int status = -1;
    f.e->CalculateCurveGaussianFairFactors(8, &status);
    const std::vector<double> F = f.Factors();
    for (int i = 0; i < 8; ++i) {
        const double want = i == 2 || i == 5 ? 0.0 : std::pow(0.5, std::abs(i - 2));
        EXPECT_DOUBLE_EQ(F[i], want) << i;
    }
    // A base outside [0, 1] decays nothing, on curves and surfaces alike; a
    // base of 1 keeps the whole drag inside the windows.
    const int dims[2] = {2, 4};
    for (double base : {1.5, 1.05, -0.5}) {
        SCOPED_TRACE(base);
        f.Set({2}, {10, 10, 10, 10}, base);
        f.e->CalculateCurveGaussianFairFactors(8, &status);
        EXPECT_EQ(f.Factors(), std::vector<double>(8, 0.0));
        f.e->CalculateSurfaceGaussianFairFactors(dims, &status);
        EXPECT_EQ(f.Factors(), std::vector<double>(8, 0.0));
    }
    f.Set({2}, {1, 2}, 1.0);
    f.e->CalculateCurveGaussianFairFactors(8, &status);
    EXPECT_EQ(f.Factors(), (std::vector<double>{0, 1, 0, 1, 1, 0, 0, 0}));
}

TEST(Fairing, SurfaceWindowsAndDecay) {
    Fairing f;
    // Pole (2, 2) of 6 x 6, windows of 3 each way. The steep side of each
    // quadrant's diagonal uses d0, the flat side d1: different values at
    // mirrored offsets.
    f.Set({2 * 6 + 2}, {3, 3, 3, 3}, 2.0, 0.5);
    std::vector<double> R = f.Surface(6, 6);
    auto at = [&](int i, int k) { return R[i * 6 + k]; };
    EXPECT_EQ(at(2, 2), 0.0);
    EXPECT_DOUBLE_EQ(at(2, 3), Exp(1, 3, 2.0));  // a = 0: along the second direction
    EXPECT_DOUBLE_EQ(at(3, 2), Exp(1, 3, 0.5));  // b = 0: the flat side
    EXPECT_NE(at(2, 3), at(3, 2));
    // An exponent of 0 on one side gives the linear tent there, never 0 / 0.
    f.Set({2 * 6 + 2}, {3, 3, 3, 3}, 2.0, 0.0);
    R = f.Surface(6, 6);
    EXPECT_DOUBLE_EQ(at(3, 2), 2.0 / 3);
    for (double r : R) EXPECT_TRUE(std::isfinite(r) && r >= 0.0 && r <= 1.0);

    // Decay with both whole-row flags and the pole at a corner: only the two
    // boundary lines away from that corner are zero.
    f.e->SetFairAllU(true);
    f.e->SetFairAllV(true);
    f.Set({0}, {0, 0, 0, 0}, 0.5);
    const int dims[2] = {4, 5};
    int status = -1;
    f.e->CalculateSurfaceGaussianFairFactors(dims, &status);
    R = f.Factors();
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k) {
            const double want = (i == 0 && k == 0) || i == 3 || k == 4 ? 0.0 : std::pow(0.5, i + k);
            EXPECT_DOUBLE_EQ(R[i * 5 + k], want) << i << ", " << k;
        }
}

TEST(Fairing, SelectionsAndWindowsOutsideThePolesAreIgnored) {
    Fairing f;
    f.Set({12, -1}, {-4, -2}, 0.0);
    EXPECT_EQ(f.Curve(10), std::vector<double>(10, 0.0));
    f.Set({3, 12}, {-4, 2}, 0.0);
    const std::vector<double> F = f.Curve(10);
    EXPECT_EQ(F[2], 0.0);  // no window before the pole
    EXPECT_DOUBLE_EQ(F[4], 0.5);
    f.Set({36, 5}, {1, 1, 1, 1}, 0.0);
    EXPECT_EQ(f.Surface(3, 4).size(), 12u);
    // A window too large to hold is skipped; a pole count below 1 gives no factors.
    f.Set({3}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, 0.0);
    EXPECT_EQ(f.Curve(10), std::vector<double>(10, 0.0));
    EXPECT_EQ(f.Surface(3, 4), std::vector<double>(12, 0.0));
    f.Set({0}, {1, 1, 1, 1}, 0.5);
    int status = -1;
    const int noRows[2] = {-1, 4}, noColumns[2] = {3, 0}, neither[2] = {-2, -3}, tooMany[2] = {1 << 16, 1 << 16};
    EXPECT_TRUE(f.Curve(-3).empty());
    f.e->CalculateCurveGaussianFairFactors(-3, &status);
    EXPECT_TRUE(f.Factors().empty());
    for (const int* dims : {noRows, noColumns, neither, tooMany}) {
        EXPECT_TRUE(f.Surface(dims[0], dims[1]).empty());
        f.e->CalculateSurfaceGaussianFairFactors(dims, &status);
        EXPECT_TRUE(f.Factors().empty());
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::CodeOf([&] { f.e->GetDimensions(2); }), Orvo::OM::kIndexOutOfRangeError);
}

TEST(Fairing, OverlappingWindowsKeepTheLargerFactor) {
    // Pole 3 lies in both windows: 2/3 from pole 2, 0 (the window's edge)
    // from pole 6; pole 5 the other way round.
    Fairing f;
    f.Set({2, 6}, {3, 3, 0, 0}, 0.0);
    const std::vector<double> want = {1.0 / 3, 2.0 / 3, 0, 2.0 / 3, 1.0 / 3, 2.0 / 3, 0, 2.0 / 3, 1.0 / 3, 0};
    const std::vector<double> F = f.Curve(10);
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(F[i], want[i]) << i;
}

TEST(Fairing, WholePeriodicRowStopsAtTheSeamPole) {
    // Eight poles, periodic, seam pole 2: the window of a selected pole runs
    // both ways round to the seam pole, which gets 0.
    struct Case {
        int selected;
        std::vector<double> want;
    } cases[] = {
        {5, {0.4, 0.2, 0, 1.0 / 3, 2.0 / 3, 0, 0.8, 0.6}},                        // after the seam: L 3, R 5
        {1, {6.0 / 7, 0, 0, 1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7}},        // before it: L 7, R 1
        {2, {7.0 / 9, 8.0 / 9, 0, 8.0 / 9, 7.0 / 9, 6.0 / 9, 5.0 / 9, 6.0 / 9}},  // on it: L = R = 9
    };
    Fairing f;
    const bool periodic[2] = {true, false};
    const int shift[2] = {2, 0};
    f.e->SetPeriodic(periodic);
    f.e->SetPolesShift(shift);
    f.e->SetFairAllU(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        f.Set({c.selected}, {5, 4, 0, 0}, 0.0);  // the whole row replaces the window sizes
        const std::vector<double> F = f.Curve(8);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(F[i], c.want[i], 1e-15) << i;
    }
    // A seam pole outside the row reads as pole 0, in both directions of a surface too.
    const int first[2] = {0, 0};
    f.e->SetPolesShift(first);
    f.Set({5}, {0, 0, 0, 0}, 0.0);
    const std::vector<double> curve = f.Curve(8);
    const bool both[2] = {true, true};
    f.e->SetPeriodic(both);
    f.e->SetFairAllV(true);
    f.Set({13}, {0, 0, 0, 0}, 0.0);
    const std::vector<double> surface = f.Surface(4, 5);
    for (int bad : {8, 20, -1}) {
        const int outside[2] = {bad, bad};
        f.e->SetPolesShift(outside);
        f.Set({5}, {0, 0, 0, 0}, 0.0);
        EXPECT_EQ(f.Curve(8), curve) << bad;
        f.Set({13}, {0, 0, 0, 0}, 0.0);
        EXPECT_EQ(f.Surface(4, 5), surface) << bad;
    }
}

TEST(Fairing, SurfaceTentsAndPeriodicFolds) {
    Fairing f;
    // d0 = 0 (or within 1e-10 of it) makes every tent linear, the flat side's d1 included.
    std::vector<double> R;
    for (double d0 : {0.0, 1e-12}) {
        f.Set({2 * 6 + 2}, {3, 3, 3, 3}, d0, 0.5);
        R = f.Surface(6, 6);
        EXPECT_DOUBLE_EQ(R[3 * 6 + 2], 2.0 / 3) << d0;
        EXPECT_DOUBLE_EQ(R[2 * 6 + 3], 2.0 / 3) << d0;
        EXPECT_DOUBLE_EQ(R[4 * 6 + 3], 1.0 / 3) << d0;  // a 2, b 1: below the diagonal, tent at a V / U = 2
        // The same offset in the other three quadrants.
        EXPECT_DOUBLE_EQ(R[0 * 6 + 1], 1.0 / 3) << d0;
        EXPECT_DOUBLE_EQ(R[0 * 6 + 3], 1.0 / 3) << d0;
        EXPECT_DOUBLE_EQ(R[4 * 6 + 1], 1.0 / 3) << d0;
    }

    // Pole (4, 1) of 5 x 3 with a window of 2 after it in the first
    // direction: past the last row the window goes on at row 0, on a periodic
    // first direction only.
    for (bool periodic : {false, true}) {
        SCOPED_TRACE(periodic);
        const bool flags[2] = {periodic, false};
        f.e->SetPeriodic(flags);
        f.Set({4 * 3 + 1}, {0, 2, 0, 1}, 0.0);
        R = f.Surface(5, 3);
        for (int t = 0; t < 15; ++t) EXPECT_EQ(R[t], periodic && t == 1 ? 0.5 : 0.0) << t;
        // Before row 0 it goes on at the last row: pole (0, 1), a window of 2 before it.
        f.Set({0 * 3 + 1}, {2, 0, 0, 1}, 0.0);
        R = f.Surface(5, 3);
        for (int t = 0; t < 15; ++t) EXPECT_EQ(R[t], periodic && t == 4 * 3 + 1 ? 0.5 : 0.0) << t;
    }
    // Along the second direction alike: pole (1, 0) of 3 x 4, a window of 2
    // before it in the second direction goes on at the last column.
    for (bool periodic : {false, true}) {
        SCOPED_TRACE(periodic);
        const bool flags[2] = {false, periodic};
        f.e->SetPeriodic(flags);
        f.Set({1 * 4 + 0}, {0, 1, 2, 0}, 0.0);
        R = f.Surface(3, 4);
        for (int t = 0; t < 12; ++t) EXPECT_EQ(R[t], periodic && t == 1 * 4 + 3 ? 0.5 : 0.0) << t;
    }
    // The fold runs over every column, the last one too, and further rows
    // past the last continue at rows 1, 2, ...: pole (4, 2), window of 3.
    const bool first[2] = {true, false};
    f.e->SetPeriodic(first);
    f.Set({4 * 3 + 2}, {0, 3, 0, 1}, 0.0);
    R = f.Surface(5, 3);
    EXPECT_DOUBLE_EQ(R[0 * 3 + 2], 2.0 / 3);
    EXPECT_DOUBLE_EQ(R[1 * 3 + 2], 1.0 / 3);
    EXPECT_EQ(R[2 * 3 + 2], 0.0);
    // The same along the second direction: pole (1, 2) of 3 x 4, a window of
    // 2 after it in the second direction continues at column 0.
    const bool second[2] = {false, true};
    f.e->SetPeriodic(second);
    f.Set({1 * 4 + 2}, {1, 0, 0, 2}, 0.0);
    R = f.Surface(3, 4);
    EXPECT_DOUBLE_EQ(R[1 * 4 + 3], 0.5);
    EXPECT_DOUBLE_EQ(R[1 * 4 + 0], 0.0);  // distance 2 = the window: 0
    f.Set({1 * 4 + 3}, {1, 0, 0, 2}, 0.0);
    R = f.Surface(3, 4);
    EXPECT_DOUBLE_EQ(R[1 * 4 + 0], 0.5);
    // The same with a window before the pole too: the part past the last
    // column is read beyond the whole extended row.
    f.Set({1 * 4 + 3}, {1, 0, 1, 2}, 0.0);
    R = f.Surface(3, 4);
    EXPECT_DOUBLE_EQ(R[1 * 4 + 0], 0.5);
}

// Whole rows on a surface: pole (1, 3) of an open 5 x 6 grid reaches the ends
// of both directions, 1 row before it and 3 after, 3 columns before it and 2
// after, whatever the window sizes; each quadrant takes its own extents.
TEST(Fairing, SurfaceWholeRowsAndQuadrants) {
    Fairing f;
    f.e->SetFairAllU(true);
    f.e->SetFairAllV(true);
    f.Set({1 * 6 + 3}, {1, 1, 1, 1}, 0.0);
    const std::vector<double> R = f.Surface(5, 6);
    auto at = [&](int i, int k) { return R[i * 6 + k]; };
    // Along the first direction (column 3) and the second (row 1).
    EXPECT_EQ(at(0, 3), 0.0);
    EXPECT_DOUBLE_EQ(at(2, 3), 2.0 / 3);
    EXPECT_DOUBLE_EQ(at(3, 3), 1.0 / 3);
    EXPECT_EQ(at(4, 3), 0.0);
    EXPECT_EQ(at(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(at(1, 1), 1.0 / 3);
    EXPECT_DOUBLE_EQ(at(1, 2), 2.0 / 3);
    EXPECT_DOUBLE_EQ(at(1, 4), 0.5);
    EXPECT_EQ(at(1, 5), 0.0);
    // (+first, +second), extents (3, 2): on the steep side b / a >= 2 / 3 the
    // tent of b over 2, below it the tent of a 2 / 3 over 2.
    EXPECT_DOUBLE_EQ(at(2, 4), 0.5);
    EXPECT_DOUBLE_EQ(at(3, 4), 1.0 / 3);
    // (+first, -second), extents (3, 3).
    EXPECT_DOUBLE_EQ(at(2, 2), 2.0 / 3);
    EXPECT_DOUBLE_EQ(at(3, 2), 1.0 / 3);
    EXPECT_DOUBLE_EQ(at(3, 1), 1.0 / 3);
}

TEST(Fairing, SurfaceDecayWindowsAndAccumulation) {
    Fairing f;
    const int dims[2] = {6, 7};
    int status = -1;
    auto decay = [&](int i, int k, int di, int dk) { return std::pow(0.5, std::abs(i - di) + std::abs(k - dk)); };
    // Pole (1, 2) of 6 x 7, windows of 1 each way (none before it in the
    // first direction); a whole-row flag lifts the window of its own direction
    // only, both flags every window, zeroing the grid's boundary lines instead
    // (the pole lies on none of them).
    struct Case {
        bool allU, allV;
        bool (*inside)(int i, int k);
    } cases[] = {
        {false, false, [](int i, int k) { return i >= 1 && i <= 2 && k >= 1 && k <= 3; }},
        {false, true, [](int i, int) { return i >= 1 && i <= 2; }},
        {true, false, [](int, int k) { return k >= 1 && k <= 3; }},
        {true, true, [](int i, int k) { return i > 0 && i < 5 && k > 0 && k < 6; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allU << c.allV);
        f.e->SetFairAllU(c.allU);
        f.e->SetFairAllV(c.allV);
        f.Set({1 * 7 + 2}, {0, 1, 1, 1}, 0.5);
        f.e->CalculateSurfaceGaussianFairFactors(dims, &status);
        const std::vector<double> R = f.Factors();
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 7; ++k) {
                const double want = (i == 1 && k == 2) || !c.inside(i, k) ? 0.0 : decay(i, k, 1, 2);
                EXPECT_DOUBLE_EQ(R[i * 7 + k], want) << i << ", " << k;
            }
    }
    // Two selected poles: each pole keeps the larger of the two decays.
    f.e->SetFairAllU(false);
    f.e->SetFairAllV(false);
    f.Set({0, 4}, {9, 9, 9, 9}, 0.5);
    const int row[2] = {1, 5};
    f.e->CalculateSurfaceGaussianFairFactors(row, &status);
    const std::vector<double> want = {0, 0.5, 0.25, 0.5, 0};
    EXPECT_EQ(f.Factors(), want);

    // Curve decay: the windows cut it off unless the whole row is faired.
    f.Set({4}, {1, 2, 0, 0}, 0.5);
    f.e->CalculateCurveGaussianFairFactors(8, &status);
    EXPECT_EQ(f.Factors(), (std::vector<double>{0, 0, 0, 0.5, 0, 0.5, 0.25, 0}));
    f.e->SetFairAllU(true);
    f.e->CalculateCurveGaussianFairFactors(8, &status);
    EXPECT_EQ(f.Factors(), (std::vector<double>{0, 0.125, 0.25, 0.5, 0, 0.5, 0.25, 0}));
}
