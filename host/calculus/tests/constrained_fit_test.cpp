// The constrained curve fit against LAPACK's equality-constrained least
// squares (dgglse) on the same problem written independently (the reference
// basis, its derivatives by the recursion, the fairing integral by 8-point
// Gauss-Legendre rows), on open and periodic templates, one column or many
// at once; and its refusals.
#include "calculus/constrained_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "testsupport/bspline_reference.h"
#include "testsupport/records.h"

// Checks a constrained least-squares spline fit by solving each problem a second time as a dense
// system and comparing the poles. Points and Rows own the data and the constraints in vectors and
// hand them out as pointer records through Info(), which has to be called after the last change to
// them. Template supplies a curve with zero poles whose knots define the space, and the fit writes
// its result into those poles. Reference takes the same Points and Rows, stacks data and fairing
// rows into one matrix and solves one coordinate at a time. Other cases check the fitted curve
// directly, or the error codes.
extern "C" void dgglse_(const int* m, const int* n, const int* p, double* a, const int* lda, double* b, const int* ldb,
                        double* c, double* d, double* x, double* work, const int* lwork, int* info);

namespace {

using testsupport::CoxDeBoor;
using testsupport::CoxDeBoorDerivative;

// Data points in the record layout over local storage.
struct Points {
    // Parallel arrays: entry i of x, y and z is a point and entry i of t its parameter, so all
    // four need the same length.
    std::vector<double> x, y, z, t;
    // Pointer tables that the record refers to. A copied Points keeps pointers into its source
    // until Info() is called on the copy.
    std::vector<double*> coords, params;
    std::vector<unsigned char> flags;
    DATA_POINT_INFO info{};
    // Rebuilds every pointer from the vectors as they stand, since a later push_back may move
    // their storage. The point count comes from t alone. The result lives inside this object and
    // lasts no longer than it does.
    DATA_POINT_INFO* Info() {
        coords = {x.data(), y.data(), z.data()};
        params = {t.data()};
        flags.assign(t.size(), 1);
        info = {3, 1, coords.data(), params.data(), flags.data(), static_cast<int>(t.size())};
        return &info;
    }
};

// Constraint rows over local storage (three right-hand sides).
struct Rows {
    // The column count has to equal the template's pole count. Add does not compare a row's length
    // with it.
    explicit Rows(int columns) : n(columns) {}
    int n;
    std::vector<std::vector<double>> C;
    // Three empty columns, indexed by coordinate and then by row: d[c][r] belongs to C[r].
    std::vector<std::vector<double>> d{3};
    std::vector<double*> rows, rhs;
    LINEAR_SYSTEM_INFO info{};
    // Appends one row and its three right-hand sides together, which keeps C and each d[c] equally
    // long.
    void Add(std::vector<double> row, const double value[3]) {
        C.push_back(std::move(row));
        for (int c = 0; c < 3; ++c) d[c].push_back(value[c]);
    }
    // The table is cleared first because the same Rows may be asked more than once. Call it again
    // after an Add: the count and the pointers are those of the moment of the call.
    LINEAR_SYSTEM_INFO* Info() {
        rows.clear();
        for (auto& r : C) rows.push_back(r.data());
        rhs = {d[0].data(), d[1].data(), d[2].data()};
        info = {static_cast<int>(C.size()), n, 3, rows.data(), rhs.data()};
        return &info;
    }
};

// dgglse on min |M x - c|^2 + fairing, C x = d, per coordinate: the fairing
// integral of derivative r as rows sqrt(w_q fit (b - a)^(2r - 1)) N^(r)(t_q).
std::vector<std::array<double, 3>> Reference(const std::vector<double>& U, int p, Points& pts, Rows& rows,
                                             const double fit[3]) {
    // Knots less degree less one gives the poles: 14 knots of a cubic give n = 10, and the domain
    // runs from U[3] = 0 to U[10] = 2.
    const int n = static_cast<int>(U.size()) - p - 1;
    const double a = U[p], b = U[n];
    // One row per data point, followed by one per quadrature node and faired derivative. rhs grows
    // in step with it, and the matrix is the same for all three coordinates.
    std::vector<std::vector<double>> M;
    std::vector<std::array<double, 3>> rhs;
    for (std::size_t i = 0; i < pts.t.size(); ++i) {
        std::vector<double> row(n);
        for (int j = 0; j < n; ++j) row[j] = CoxDeBoor(U, j, p, pts.t[i], b);
        M.push_back(row);
        rhs.push_back({pts.x[i], pts.y[i], pts.z[i]});
    }
    // Nodes and weights on [-1, 1]. Eight points integrate exactly up to degree 15, while a
    // product of two first derivatives of a cubic basis has degree 4 at most, so the sums add
    // rounding error only.
    const double gx[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                          0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
    const double gw[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                          0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    for (int r = 1; r <= 3; ++r) {
        // A zero weight would add nothing but zero rows.
        if (fit[r - 1] == 0.0) continue;
        for (int s = p; s < n; ++s) {
            const double lo = U[s], hi = U[s + 1];
            // A repeated knot leaves an empty span, such as the one between the two knots at 0.5.
            // The integral is taken span by span because the basis is a single polynomial only
            // inside a span.
            if (hi <= lo) continue;
            for (int q = 0; q < 8; ++q) {
                const double t = 0.5 * (lo + hi) + 0.5 * (hi - lo) * gx[q];
                // The root is taken because least squares squares each row again. The power of the
                // domain length cancels the effect of stretching the parameter: an r-th derivative
                // squared scales as length^(-2r) and dt as length. On [0, 2] with r = 2 the factor
                // is 2^3 = 8.
                const double w = std::sqrt(gw[q] * 0.5 * (hi - lo) * fit[r - 1] * std::pow(b - a, 2 * r - 1));
                std::vector<double> row(n);
                for (int j = 0; j < n; ++j) row[j] = w * CoxDeBoorDerivative(U, j, p, r, t, b);
                M.push_back(row);
                // A zero target makes the row penalise the size of the derivative itself.
                rhs.push_back({0.0, 0.0, 0.0});
            }
        }
    }
    std::vector<std::array<double, 3>> x(n);
    for (int c = 0; c < 3; ++c) {
        int m = static_cast<int>(M.size()), nn = n, pc = static_cast<int>(rows.C.size());
        // Filled afresh for each coordinate, because dgglse overwrites both matrices and both
        // right-hand sides.
        std::vector<double> A(m * n), Bm(pc * n), cc(m), dd(pc), xx(n);
        for (int r = 0; r < m; ++r) {
            // LAPACK stores by column, so row r of column j sits at j * m + r.
            for (int j = 0; j < n; ++j) A[j * m + r] = M[r][j];
            cc[r] = rhs[r][c];
        }
        for (int r = 0; r < pc; ++r) {
            for (int j = 0; j < n; ++j) Bm[j * pc + r] = rows.C[r][j];
            dd[r] = rows.d[c][r];
        }
        // The leading dimension has to be at least 1 even without constraints. The workspace is
        // far above the required minimum of m + n + pc, which leaves room for blocked
        // factorisation.
        int lwork = 64 * (m + n + pc), info = 0, ldb = std::max(1, pc);
        std::vector<double> work(lwork);
        // Without constraints Bm is empty; one element gives LAPACK a real pointer.
        Bm.resize(std::max<std::size_t>(Bm.size(), 1));
        dgglse_(&m, &nn, &pc, A.data(), &m, Bm.data(), &ldb, cc.data(), dd.data(), xx.data(), work.data(), &lwork,
                &info);
        EXPECT_EQ(info, 0);
        for (int j = 0; j < n; ++j) x[j][c] = xx[j];
    }
    return x;
}

// Takes the order, whereas Reference takes the degree: a cubic is 4 here and 3 there. Poles start
// at zero with weight 1.
testsupport::Curve Template(int order, const std::vector<double>& U, int closure = 0) {
    std::vector<testsupport::P4> poles(U.size() - order, {0.0, 0.0, 0.0, 1.0});
    return testsupport::Curve(testsupport::MakeCurve(order, U, poles, closure));
}

// Points of a wavy space curve at unevenly spread parameters on [0, 2].
Points Wave(int count) {
    // Needs a count of at least 2, since the spacing divides by count - 1.
    Points p;
    for (int i = 0; i < count; ++i) {
        // The exponent crowds points towards the start: with 60 of them the first step is about
        // 0.010 and the last about 0.044. The ends are exactly 0 and 2.
        const double t = 2.0 * std::pow(double(i) / (count - 1), 1.3);
        p.t.push_back(t);
        p.x.push_back(3.0 * t);
        // The small fast ripple is more than these splines can follow, so a residual remains and
        // the fit has to balance errors.
        p.y.push_back(std::sin(3.0 * t) + 0.05 * std::cos(17.0 * t));
        p.z.push_back(0.4 * t * t);
    }
    return p;
}

TEST(ConstrainedFit, MatchesLapackWithInterpolationEndsAndFairing) {
    // Uneven knots on [0, 2], a double interior knot included.
    const std::vector<double> U = {0, 0, 0, 0, 0.2, 0.5, 0.5, 0.9, 1.3, 1.6, 2, 2, 2, 2};
    const int n = static_cast<int>(U.size()) - 4;
    Points pts = Wave(60);
    struct Case {
        double fit[3];
        bool rows;
    } cases[] = {{{0, 0, 0}, true}, {{0, 1e-3, 1e-6}, true}, {{1e-2, 0, 0}, false}, {{0, 0.5, 0}, true}};
    for (const Case& cs : cases) {
        // Stays empty in the case without rows: the fit then gets a null pointer and Reference a
        // system with pc = 0.
        Rows rows(n);
        if (cs.rows) {
            // The first and last pole, and the curve through two points at their parameters.
            std::vector<double> first(n, 0.0), last(n, 0.0);
            // With clamped knots the end poles are the curve's end points, so a unit row fixes an
            // end.
            first[0] = 1.0;
            last[n - 1] = 1.0;
            // Both ends lie off the data, which has y = 0.05 at t = 0, so the constraints really
            // change the solution.
            const double p0[3] = {0.0, 0.1, 0.0}, pn[3] = {6.0, -0.2, 1.6};
            rows.Add(first, p0);
            rows.Add(last, pn);
            for (double t : {0.7, 1.45}) {
                std::vector<double> row(n);
                for (int j = 0; j < n; ++j) row[j] = CoxDeBoor(U, j, 3, t, 2.0);
                const double target[3] = {3.0 * t, std::sin(3.0 * t) + 0.3, 0.4 * t * t};
                rows.Add(row, target);
            }
        }
        testsupport::Curve curve = Template(4, U);
        ASSERT_EQ(
            BCRVFIT_constrained_fit_crv3(curve.get(), pts.Info(), cs.rows ? rows.Info() : nullptr, nullptr, 3, cs.fit),
            0);
        const auto x = Reference(U, 3, pts, rows, cs.fit);
        for (int j = 0; j < n; ++j) {
            // Template poles are stored as x, y, z, weight, hence the stride of 4; the weight has
            // to remain exactly 1.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(curve->poles[4 * j + c], x[j][c], 1e-8) << j << " " << c;
            EXPECT_EQ(curve->poles[4 * j + 3], 1.0);
        }
    }
}

TEST(ConstrainedFit, ManyColumnsAtOnceMatchEachFitAlone) {
    // Three curves on one space with their data at the same parameters: the
    // wave scaled and shifted, fitted as nine columns through one factorisation.
    const std::vector<double> U = {0, 0, 0, 0, 0.2, 0.5, 0.5, 0.9, 1.3, 1.6, 2, 2, 2, 2};
    const int n = static_cast<int>(U.size()) - 4;
    const double fit[3] = {0, 1e-3, 1e-6};
    const double scale[3] = {1.0, -2.0, 0.5}, shift[3] = {0.0, 5.0, -1.0};
    std::vector<Points> pts(3);
    std::vector<Rows> rows(3, Rows(n));
    for (int k = 0; k < 3; ++k) {
        pts[k] = Wave(60);
        // Only the coordinates change. The parameters stay identical across the three curves, as a
        // shared matrix requires.
        for (auto* v : {&pts[k].x, &pts[k].y, &pts[k].z})
            for (double& x : *v) x = scale[k] * x + shift[k];
        std::vector<double> first(n, 0.0), last(n, 0.0), inner(n);
        first[0] = last[n - 1] = 1.0;
        for (int j = 0; j < n; ++j) inner[j] = CoxDeBoor(U, j, 3, 1.1, 2.0);
        // The right-hand sides differ per curve while the coefficient rows are the same, so one
        // set of rows can serve all nine columns.
        const double p0[3] = {shift[k], 0.1, 0.0}, pn[3] = {6.0, -0.2 * scale[k], 1.6}, pi[3] = {3.3, 0.3, shift[k]};
        rows[k].Add(first, p0);
        rows[k].Add(last, pn);
        rows[k].Add(inner, pi);
    }
    std::vector<double*> coords, rhs;
    for (int k = 0; k < 3; ++k) {
        // Columns run x, y, z of curve 0, then of curve 1 and curve 2. The right-hand sides follow
        // the same order, so column 3k + c means the same in both.
        coords.insert(coords.end(), {pts[k].x.data(), pts[k].y.data(), pts[k].z.data()});
        for (int c = 0; c < 3; ++c) rhs.push_back(rows[k].d[c].data());
    }
    std::vector<double*> params = {pts[0].t.data()};
    std::vector<unsigned char> flags(pts[0].t.size(), 1);
    DATA_POINT_INFO all{9, 1, coords.data(), params.data(), flags.data(), static_cast<int>(pts[0].t.size())};
    // Borrows the coefficient rows of the first curve and then replaces its three right-hand sides
    // by all nine.
    LINEAR_SYSTEM_INFO all_rows = *rows[0].Info();
    all_rows.num_rhs = 9;
    all_rows.rhs = rhs.data();
    testsupport::Curve space = Template(4, U);
    std::vector<double> poles(static_cast<std::size_t>(n) * 9);
    ASSERT_EQ(BCRVFIT_constrained_fit_poles(space.get(), &all, &all_rows, 9, fit, poles.data()), 0);
    for (int k = 0; k < 3; ++k) {
        const auto x = Reference(U, 3, pts[k], rows[k], fit);
        // Poles here have nine values and no weight: pole 4, curve 2, y is at 36 + 6 + 1 = 43.
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(poles[9 * j + 3 * k + c], x[j][c], 1e-8) << k << " " << j << " " << c;
    }
    // Refused: no columns, nowhere to put the poles, fewer right-hand sides than columns.
    EXPECT_EQ(BCRVFIT_constrained_fit_poles(space.get(), &all, &all_rows, 0, fit, poles.data()), 1);
    EXPECT_EQ(BCRVFIT_constrained_fit_poles(space.get(), &all, &all_rows, 9, fit, nullptr), 1);
    all_rows.num_rhs = 8;
    EXPECT_EQ(BCRVFIT_constrained_fit_poles(space.get(), &all, &all_rows, 9, fit, poles.data()), 1);
}

TEST(ConstrainedFit, DependentRowsThatAgreeAreSolvedAndContradictingOnesRefused) {
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    Points pts = Wave(20);
    // Brings the wave's parameters from [0, 2] into this template's domain [0, 1].
    for (double& t : pts.t) t *= 0.5;
    const double p0[3] = {0.0, 0.0, 0.0}, p1[3] = {0.0, 0.0, 1e-3};
    std::vector<double> first(5, 0.0);
    first[0] = 1.0;
    // The curve's start point is its first pole: the same condition twice.
    std::vector<double> start(5);
    for (int j = 0; j < 5; ++j) start[j] = CoxDeBoor(U, j, 3, 0.0, 1.0);
    Rows agree(5);
    agree.Add(first, p0);
    agree.Add(start, p0);
    testsupport::Curve curve = Template(4, U);
    ASSERT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), pts.Info(), agree.Info(), nullptr, 3, nullptr), 0);
    EXPECT_NEAR(curve->poles[2], 0.0, 1e-12);

    Rows contradict(5);
    // The two equal rows now ask for z = 0 and z = 0.001 at the same pole, which nothing can
    // satisfy.
    contradict.Add(first, p0);
    contradict.Add(start, p1);
    // Snapshot of the previous successful fit, 5 poles of 4 values; a refusal has to leave it
    // untouched.
    const std::vector<double> before(curve->poles, curve->poles + 20);
    EXPECT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), pts.Info(), contradict.Info(), nullptr, 3, nullptr), 2);
    EXPECT_EQ(std::vector<double>(curve->poles, curve->poles + 20), before) << "written although refused";
}

TEST(ConstrainedFit, PeriodicTemplateClosesSmoothlyThroughItsRows) {
    // Periodic cubic of 8 distinct poles: 11 stored, knots uniformly extended.
    const int order = 4, distinct = 8, stored = distinct + order - 1;
    std::vector<double> U;
    // The knots run from -3/8 to 11/8, which puts the domain, U[3] to U[11], at [0, 1].
    for (int i = 0; i < stored + order; ++i) U.push_back((i - 3) / double(distinct));
    testsupport::Curve curve = Template(order, U, 1);
    ASSERT_TRUE(curve);
    Points pts;
    // Stops at 39/40, because t = 1 is the same point of the closed curve as t = 0.
    for (int i = 0; i < 40; ++i) {
        const double t = i / 40.0, a = 2.0 * M_PI * t;
        pts.t.push_back(t);
        pts.x.push_back(std::cos(a));
        pts.y.push_back(0.6 * std::sin(a));
        pts.z.push_back(0.1 * std::sin(2 * a));
    }
    Rows rows(stored);
    const double zero[3] = {0, 0, 0};
    // Ties each of the last three stored poles to its counterpart among the first three: pole k
    // minus pole 8 + k is zero. With uniform knots this makes value, first and second derivative
    // agree at 0 and 1.
    for (int k = 0; k < order - 1; ++k) {
        std::vector<double> row(stored, 0.0);
        row[k] = 1.0;
        row[distinct + k] = -1.0;
        rows.Add(row, zero);
    }
    ASSERT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), pts.Info(), rows.Info(), nullptr, 3, nullptr), 0);
    // Continuous to the second derivative across the seam, and near the ellipse.
    double a[9], b[9];
    ASSERT_EQ(BCEV_evaluate(curve.get(), 0.0, 2, a), 0);
    ASSERT_EQ(BCEV_evaluate(curve.get(), 1.0, 2, b), 0);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], b[k], 1e-9 * (1 + std::fabs(a[k])));
    for (std::size_t i = 0; i < pts.t.size(); ++i) {
        double p[3];
        ASSERT_EQ(BCEV_evaluate(curve.get(), pts.t[i], 0, p), 0);
        // Much looser than the seam check: the seam is imposed by the rows, while eight distinct
        // poles only approximate the ellipse.
        EXPECT_NEAR(p[0], pts.x[i], 2e-3);
        EXPECT_NEAR(p[1], pts.y[i], 2e-3);
    }
}

TEST(ConstrainedFit, RefusesBadInputAndUndeterminedPoles) {
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    testsupport::Curve curve = Template(4, U);
    Points few;
    few.t = {0.0, 1.0};
    few.x = {0, 1};
    few.y = {0, 0};
    few.z = {0, 0};
    // Two points and no fairing leave three of five poles free.
    EXPECT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), few.Info(), nullptr, nullptr, 3, nullptr), 2);
    // A little fairing of the second derivative settles them: the straight line.
    const double fair[3] = {0.0, 1e-6, 0.0};
    ASSERT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), few.Info(), nullptr, nullptr, 3, fair), 0);
    // The line through both points has no second derivative and no residual, so its cost is zero
    // whatever the small weight.
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(curve->poles[4 * j + 1], 0.0, 1e-12);
    Points outside = few;
    // Just past the end of the domain at 1. Invalid input gives 1, whereas undetermined poles or
    // contradicting rows give 2.
    outside.t = {0.0, 1.01};
    EXPECT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), outside.Info(), nullptr, nullptr, 3, fair), 1);
    // Four columns against the template's five poles.
    Rows narrow(4);
    const double zero[3] = {0, 0, 0};
    narrow.Add({1, 0, 0, 0}, zero);
    EXPECT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), few.Info(), narrow.Info(), nullptr, 3, fair), 1);
    // A negative weight would reward bending, and the objective would no longer be a sum of
    // squares.
    const double negative[3] = {0.0, -1.0, 0.0};
    EXPECT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), few.Info(), nullptr, nullptr, 3, negative), 1);
    EXPECT_EQ(BCRVFIT_constrained_fit_crv3(curve.get(), few.Info(), nullptr, nullptr, 4, fair), 1);
    EXPECT_EQ(BCRVFIT_constrained_fit_crv3(nullptr, few.Info(), nullptr, nullptr, 3, fair), 1);
}

}  // namespace
