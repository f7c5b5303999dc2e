// Gauss-Legendre quadrature and the banded Gram matrix of the r-th derivatives
// of a B-spline basis, the fairing term of the spline fits: the numerics'
// calls over the library-wide quadrature of numera.
#include "numerics/ffm_solvers.h"

#include <numera/quadrature.h>

int FFM_compute_gauss_legendre_coefi(double a, double b, int n, double* nodes, double* weights) {
    return Orvo::Math::GaussLegendre(a, b, n, nodes, weights, __func__) ? 0 : 2;
}

int FFM_diff_gram_matrix_band_gq(const double* knots, int num_knots, int num_poles, int degree, int r, double** gram) {
    return Orvo::Math::BSplineDerivativeGram(knots, num_knots, num_poles, degree, r, gram, __func__);
}
