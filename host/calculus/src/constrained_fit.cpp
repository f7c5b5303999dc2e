// The constrained curve fit: normal equations of the data and the fairing
// Gram matrices, minimised over the null space of the constraint rows.
//
// With C of rank k, a column-pivoted QR of C' gives an orthonormal basis Q1 of
// its row space and Z of its null space. The poles are x = x0 + Z y with x0
// the least-norm solution of C x = d, and y solves (Z' A Z) y = -Z' (A x0 - b),
// A the energy's matrix and b its linear term: a semi-definite A is refused
// only where it leaves a direction of Z undetermined.
#include "calculus/constrained_fit.h"

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <Eigen/QR>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "numera/bspline_basis.h"
#include "numera/quadrature.h"
#include "numera/tol.h"

namespace {

constexpr int kBadInput = 1;
constexpr int kUnsolved = 2;
constexpr const char* kCall = "BCRVFIT_constrained_fit_crv3";
// A constraint row must hold to this fraction of (1 + its size).
constexpr double kConstraintResidual = 1e-6;
// Relative size below which a pivot of C's QR, or of the reduced energy's
// factor, counts as zero.
constexpr double kRankTolerance = 1e-12;

using Matrix = Eigen::MatrixXd;

// The fairing Gram matrix of derivative r in the normalised parameter, added
// with `weight` into the dense energy matrix.
bool AddFairing(const BCURVE_DATA* c, int r, double weight, Matrix& A) {
    const int n = c->pole_count, p = c->order - 1;
    if (weight == 0.0 || r > p) return true;
    std::vector<double> block(static_cast<size_t>(n) * (p + 1));
    std::vector<double*> rows(n);
    for (int i = 0; i < n; ++i) rows[i] = block.data() + static_cast<size_t>(i) * (p + 1);
    if (Orvo::Math::BSplineDerivativeGram(c->knots, n + c->order, n, p, r, rows.data(), kCall) != 0) return false;
    // d/ds = (b - a) d/dt, ds = dt / (b - a): the Gram in t times (b - a)^(2r - 1).
    const double range = c->knots[n] - c->knots[p];
    const double scale = weight * std::pow(range, 2 * r - 1);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k <= p && i + k < n; ++k) {
            const double g = scale * rows[i][k];
            A(i, i + k) += g;
            if (k > 0) A(i + k, i) += g;
        }
    }
    return true;
}

}  // namespace

int BCRVFIT_constrained_fit_poles(const BCURVE_DATA* curve, const DATA_POINT_INFO* points,
                                  const LINEAR_SYSTEM_INFO* constraints, int dimension, const double fit[3],
                                  double* poles) {
    if (!curve || BCEV_check_bcurve_data(curve) != 0) return RDEBUG_REFUSE(kBadInput, kCall, "no valid curve record");
    if (dimension < 1 || !poles) return RDEBUG_REFUSE(kBadInput, kCall, "dimension %d or no poles", dimension);
    double weights[3] = {0.0, 0.0, 0.0};
    for (int r = 0; fit && r < 3; ++r) {
        if (!(fit[r] >= 0.0) || !std::isfinite(fit[r]))
            return RDEBUG_REFUSE(kBadInput, kCall, "fairing weight %d is %g", r + 1, fit[r]);
        weights[r] = fit[r];
    }
    const int n = curve->pole_count, p = curve->order - 1;
    const double* U = curve->knots;
    const double a = U[p], b = U[n];
    const int m = constraints ? constraints->num_rows : 0;
    if (constraints && m > 0 &&
        (!constraints->matrix || !constraints->rhs || constraints->num_columns != n ||
         constraints->num_rhs < dimension))
        return RDEBUG_REFUSE(kBadInput, kCall, "constraints of %d columns and %d right-hand sides for %d poles",
                             constraints->num_columns, constraints->num_rhs, n);
    const int count = points ? points->num_points : 0;
    if (count > 0 && (!points->coords || !points->params || points->num_coords < dimension || points->num_params < 1))
        return RDEBUG_REFUSE(kBadInput, kCall, "data points without %d coordinates or a parameter", dimension);

    // Energy: A x = -b, here kept as A x = B (B = sum N p).
    Matrix A = Matrix::Zero(n, n);
    Matrix B = Matrix::Zero(n, dimension);
    const double tolerance = (b - a) * Orvo::Numera::kKnotTolerance;
    std::vector<double> N(curve->order);
    for (int i = 0; i < count; ++i) {
        double t = points->params[0][i];
        if (curve->closure == 1 && std::isfinite(t)) t = a + std::fmod(std::fmod(t - a, b - a) + (b - a), b - a);
        if (!(t >= a - tolerance && t <= b + tolerance))
            return RDEBUG_REFUSE(kBadInput, kCall, "point %d at parameter %g outside [%g, %g]", i, t, a, b);
        t = std::clamp(t, a, b);
        const int span = Orvo::Math::FindSpan(n - 1, p, t, U);
        Orvo::Math::BasisFuns(span, t, p, U, N.data());
        const int first = span - p;
        for (int k = 0; k <= p; ++k) {
            for (int l = 0; l <= p; ++l) A(first + k, first + l) += N[k] * N[l];
            for (int c = 0; c < dimension; ++c) B(first + k, c) += N[k] * points->coords[c][i];
        }
    }
    for (int r = 1; r <= 3; ++r) {
        if (!AddFairing(curve, r, weights[r - 1], A)) return kUnsolved;
    }

    Matrix X(n, dimension);
    if (m == 0) {
        Eigen::LDLT<Matrix> ldlt(A);
        const double largest = A.diagonal().cwiseAbs().maxCoeff();
        if (ldlt.info() != Eigen::Success || !(largest > 0.0) || ldlt.vectorD().minCoeff() <= kRankTolerance * largest)
            return RDEBUG_REFUSE(kUnsolved, kCall, "energy of %d poles leaves some undetermined", n);
        X = ldlt.solve(B);
    } else {
        Matrix C(m, n), D(m, dimension);
        for (int l = 0; l < m; ++l) {
            for (int j = 0; j < n; ++j) C(l, j) = constraints->matrix[l][j];
            for (int c = 0; c < dimension; ++c) D(l, c) = constraints->rhs[c][l];
        }
        // C' = Q R P': the first `rank` columns of Q span the rows of C.
        Eigen::ColPivHouseholderQR<Matrix> qr(C.transpose());
        qr.setThreshold(kRankTolerance);
        const int rank = static_cast<int>(qr.rank());
        const Matrix Q = qr.householderQ() * Matrix::Identity(n, n);
        const Matrix Q1 = Q.leftCols(rank), Z = Q.rightCols(n - rank);
        // Least-norm x0 = Q1 y0 with (C Q1) y0 = D, solved in the least-squares sense.
        const Matrix CQ1 = C * Q1;
        const Matrix x0 = Q1 * CQ1.colPivHouseholderQr().solve(D);
        for (int l = 0; l < m; ++l) {
            for (int c = 0; c < dimension; ++c) {
                const double residual = (C.row(l) * x0.col(c))(0) - D(l, c);
                if (!(std::fabs(residual) <= kConstraintResidual * (1.0 + std::fabs(D(l, c)))))
                    return RDEBUG_REFUSE(kUnsolved, kCall, "constraint %d of coordinate %d missed by %g", l, c,
                                         residual);
            }
        }
        X = x0;
        if (n > rank) {
            const Matrix H = Z.transpose() * A * Z;
            Eigen::LDLT<Matrix> ldlt(H);
            const double largest = H.diagonal().cwiseAbs().maxCoeff();
            if (ldlt.info() != Eigen::Success || !(largest > 0.0) ||
                ldlt.vectorD().minCoeff() <= kRankTolerance * largest)
                return RDEBUG_REFUSE(kUnsolved, kCall, "%d poles free of %d constraint rows left undetermined",
                                     n - rank, m);
            X += Z * ldlt.solve(Z.transpose() * (B - A * x0));
        }
    }
    if (!X.allFinite()) return RDEBUG_REFUSE(kUnsolved, kCall, "solution not finite");
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < dimension; ++c) poles[static_cast<size_t>(i) * dimension + c] = X(i, c);
    return 0;
}

int BCRVFIT_constrained_fit_crv3(BCURVE_DATA* curve, const DATA_POINT_INFO* points,
                                 const LINEAR_SYSTEM_INFO* constraints, const void* extra, int dimension,
                                 const double fit[3]) {
    if (dimension < 1 || dimension > 3) return RDEBUG_REFUSE(kBadInput, kCall, "dimension %d", dimension);
    if (!curve || BCEV_check_bcurve_data(curve) != 0) return RDEBUG_REFUSE(kBadInput, kCall, "no valid curve record");
    std::vector<double> fitted(static_cast<size_t>(curve->pole_count) * dimension);
    const int status = BCRVFIT_constrained_fit_poles(curve, points, constraints, dimension, fit, fitted.data());
    if (status != 0) return status;
    for (int i = 0; i < curve->pole_count; ++i) {
        double* pole = curve->poles + 4 * static_cast<size_t>(i);
        for (int c = 0; c < 3; ++c) pole[c] = c < dimension ? fitted[static_cast<size_t>(i) * dimension + c] : 0.0;
        pole[3] = 1.0;
    }
    curve->non_rational = 1;
    curve->span_cache = -1;
    (void)extra;
    return 0;
}
