// Gauss-Legendre quadrature and the Gram matrices of B-spline basis
// derivatives: the fairing energies of curve and surface fits, wherever they
// are assembled (the curve fits of the evaluator library, the smoothness
// energies of the modelling library, the freeform numerics).
#pragma once

namespace Orvo::Math {

// n Gauss-Legendre nodes (ascending) and weights on [a, b]. False when n < 1,
// an array is null, or an end or the length b - a is not a finite number.
// Given a `call`, a refusal is said as that call's (bedrock/debug.h).
bool GaussLegendre(double a, double b, int n, double* nodes, double* weights, const char* call = nullptr);

// Gram matrix G(i, j) = integral of N_i^(r) N_j^(r) over the parameter range
// of the basis of `degree` on `knots` (num_poles + degree + 1 of them), in
// upper band storage: num_poles rows of degree + 1 doubles, row i holding
// G(i, i + k) at k (caller-allocated, overwritten). Exact: each span is
// integrated by degree + 1 Gauss points. Derivatives beyond the degree give a
// zero matrix. 0 success; 2 bad input (counts, null arrays, knots out of
// order or not finite); a non-zero status of the basis evaluation is passed on.
int BSplineDerivativeGram(const double* knots, int num_knots, int num_poles, int degree, int r, double** gram,
                          const char* call = nullptr);

}  // namespace Orvo::Math
