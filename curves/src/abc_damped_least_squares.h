// The damped least squares (Levenberg-Marquardt) that the line and arc solvers of
// constraint-defined curves run on their unknowns (abc_line_solve.cpp,
// abc_arc_solve.cpp).
#pragma once

#include <Eigen/Dense>
#include <algorithm>

namespace curves::abc {

inline constexpr int kSolverIterations = 100;
inline constexpr double kInitialDamping = 1e-3;
inline constexpr double kSolverNoise = 1e-15;  // relative rounding noise of the residuals

// Levenberg-Marquardt on N unknowns from u: `evaluate(u, f, J)` fills the m
// residuals at u and their Jacobian. It iterates to the rounding noise of the
// model's size, not just to a tolerance: the caller judges the result by the
// largest residual, which it answers.
template <int N, class Evaluate>
double DampedLeastSquares(Eigen::Index m, Eigen::Matrix<double, N, 1>& u, Evaluate evaluate) {
    using Vector = Eigen::Matrix<double, N, 1>;
    using Square = Eigen::Matrix<double, N, N>;
    if (m == 0) return 0;
    Eigen::VectorXd f(m), fn(m);
    Eigen::MatrixXd J(m, N), Jn(m, N);
    evaluate(u, f, J);
    double lambda = kInitialDamping;
    const double converged = kSolverNoise * (1 + u.cwiseAbs().maxCoeff());
    for (int it = 0; it < kSolverIterations && f.template lpNorm<Eigen::Infinity>() > converged; ++it) {
        const Square A = J.transpose() * J;
        const Vector g = J.transpose() * f;
        Square D = A;
        D.diagonal() += lambda * (A.diagonal().array() + 1.0).matrix();
        const Vector next = u + D.ldlt().solve(-g);
        evaluate(next, fn, Jn);
        if (fn.squaredNorm() < f.squaredNorm()) {
            u = next;
            f = fn;
            J = Jn;
            lambda = std::max(lambda / 10, 1e-12);
        } else {
            lambda *= 10;
            if (lambda > 1e12) break;
        }
    }
    return f.template lpNorm<Eigen::Infinity>();
}

}  // namespace curves::abc
