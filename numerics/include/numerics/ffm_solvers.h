// Linear-algebra kernels of the freeform numerics: dense and banded solvers,
// Cholesky factors and triangular substitutions, equality-constrained least
// squares, Gauss-Legendre quadrature and Gram matrices of B-spline derivatives.
//
// Storage forms:
//  - upper band storage: a symmetric (or upper-triangular) matrix of n rows and
//    bandwidth w keeps n rows of w doubles; row i holds (i, i+k) at position k;
//  - lower band storage: a lower-triangular matrix of half bandwidth h keeps n
//    rows of h+1 doubles; row i holds (i, i-k) at position k.
// Least-squares systems hold A and the linear term b of 1/2 x'Ax + b'x; the
// solutions solve A x = -b under C x = d and are written over the right-hand sides.
// Status codes: 0 success, 2 bad input, failed allocation or failed numerical check.
#pragma once

#include "numerics/ffm_records.h"

// Dense square system with any number of right-hand sides; the matrix is kept.
// A singular matrix returns the dense solver's non-zero code with the
// right-hand sides untouched.
int FFM_linear_system(LINEAR_SYSTEM_INFO* system);

// Symmetric positive definite system in upper band storage (num_columns is the
// bandwidth), by root-free Cholesky A = L D L'. The matrix is overwritten by D
// (diagonal positions) and the multipliers L(j+l, j) (row j, position l).
// A pivot that is not positive (relative to its row) returns 2 and leaves the
// right-hand sides as they were.
int FFM_sym_sys_band(LINEAR_SYSTEM_INFO* system);

// In-place Cholesky factor of a dense n x n matrix, mirrored (lower triangle L,
// upper triangle L'). Columns whose pivot is not positive come out zero.
int FFM_cholesky_full(double** matrix, int n);
// Cholesky factor of a band (n rows of w, upper band storage), replaced by the
// band of L' in upper band storage. Pivot rules as FFM_cholesky_full.
int FFM_cholesky_band(double** band, int n, int w);

// Triangular substitutions in place over x; a zero diagonal sets that unknown to 1.
int FFM_forward_subst_full(double** lower, int n, double* x);
int FFM_backward_subst_full(double** upper, int n, double* x);
int FFM_forward_subst_band(double** lower_band, int n, int h, double* x);
int FFM_backward_subst_band(double** upper_band, int n, int h, double* x);
// Lower band storage (n rows of h+1) of the transpose of an upper-triangular band.
double** FFM_transpose_band(double** upper_band, int n, int h);

// The driver's call-back types FFM_size_cb_t, FFM_term_cb_t and FFM_cnstr_cb_t
// are declared with the records (numerics/ffm_records.h).

// Minimises 1/2 x'Ax + b'x under C x = d by the dense Lagrange system.
int FFM_LEQP_sys_full(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr);
// The same for A in upper band storage, by the Schur complement C A^-1 C'.
int FFM_LEQP_sys_band(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr);
// The same by LAPACK's blocked band Cholesky A = L L' and the Schur complement
// Z' Z, Z = L^-1 C' (for large bands; FFM_LEQP_sys_band is the reference). The
// matrix is kept. Without constraints (cnstr null) it solves A x = -b. Refuses
// (2) as FFM_LEQP_sys_band: a pivot not above 1e-14 of its row's diagonal, a
// constraint row missed by the solution.
int FFM_LEQP_sys_band_blocked(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr);
// Banded solve that first removes the unknowns fixed by the last n_fix
// constraint rows. dense_layout non-zero: A is dense n x n; 0: three coordinate
// blocks. The least-squares matrix is consumed (freed, set null).
int FFM_LEQP_sys_band_reduced(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int n_fix, int dense_layout,
                              int bandwidth);
// Assembles the summed least-squares system and the constraint system from the
// call-backs. The sum is a band (of the widest term) when every term is one,
// else dense.
// The solve: as many constraint rows as unknowns (and no fixing rows beyond
// them) decide alone when they agree; otherwise the reduced banded solve (a
// band least-squares system taken as it is), or without constraints A x = -b
// for every right-hand side (banded Cholesky for a band).
int FFM_setup_cnstr_lst_sqrs_sys(void* data, FFM_size_cb_t size_cb, FFM_term_cb_t term_a, FFM_term_cb_t term_b,
                                 FFM_cnstr_cb_t cnstr_cb, FFM_term_cb_t term_c, LINEAR_SYSTEM_INFO** lsq_out,
                                 int* n_fix_out, LINEAR_SYSTEM_INFO** cnstr_out);
// Solves an assembled problem; solution row k (of n values) receives solution k.
int FFM_solve_cnstr_lst_sqrs_sys(LINEAR_SYSTEM_INFO* lsq, int n_fix, LINEAR_SYSTEM_INFO* cnstr, double** solution);
// Set-up, solve and clean-up in one.
int FFM_cnstr_lst_sqrs_sys(void* data, FFM_size_cb_t size_cb, FFM_term_cb_t term_a, FFM_term_cb_t term_b,
                           FFM_cnstr_cb_t cnstr_cb, FFM_term_cb_t term_c, double** solution);
// Band system (h+1 columns) from a dense least-squares system, and a constraint copy.
int FFM_band_sys_from_full(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int h, LINEAR_SYSTEM_INFO** band_out,
                           LINEAR_SYSTEM_INFO** cnstr_out);
// Band system (3h+3 columns, unknowns interleaved x0 y0 z0 x1 ...) from a
// least-squares system of three coordinate blocks, and a column-permuted constraint copy.
int FFM_band_sys_from_xyz_blocks(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int h,
                                 LINEAR_SYSTEM_INFO** band_out, LINEAR_SYSTEM_INFO** cnstr_out);
// Removes fixed unknowns (flags non-zero) from a band system, moving their
// terms to the right-hand sides. fixed_values is num_rhs x n.
int FFM_eliminate_fixed_band(LINEAR_SYSTEM_INFO* band, const int* fixed, double** fixed_values,
                             LINEAR_SYSTEM_INFO** reduced_out);
// Removes fixed unknowns from a constraint system (all rows kept, free columns packed).
int FFM_eliminate_fixed_cnstr(LINEAR_SYSTEM_INFO* cnstr, const int* fixed, double** fixed_values,
                              LINEAR_SYSTEM_INFO** reduced_out);
// Largest band position holding a non-zero entry (0 when none).
int FFM_ask_used_bandwidth(LINEAR_SYSTEM_INFO* band, int* used);

// n Gauss-Legendre nodes (ascending) and weights on [a, b]; 2 when n < 1, an
// array is null, or an end or the length b - a is not a finite number.
int FFM_compute_gauss_legendre_coefi(double a, double b, int n, double* nodes, double* weights);
// Gram matrix of the r-th derivatives of a B-spline basis of the given degree,
// in upper band storage (pole count rows of degree+1 doubles, caller-allocated).
int FFM_diff_gram_matrix_band_gq(const double* knots, int num_knots, int num_poles, int degree, int r, double** gram);
