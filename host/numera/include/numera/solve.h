// Dense linear solvers and a bracketed scalar root finder.
// Matrices come as arrays of row pointers (a[i][j]: row i, column j), 0-based.
#pragma once

// Solves the n x n system A X = B for the m columns of the n x m right-hand
// side B, by LU decomposition with partial pivoting (the system's LAPACK). A is
// overwritten (scratch; rows that are one block are factored in place); B
// receives the solution. Returns 0; 1 when A is singular to working precision
// (a zero or non-finite row, or a pivot of the equilibrated matrix R A C at or
// below n 1e-14: rows and columns scaled to largest entry 1, so that badly
// scaled is not singular) or the result is not finite (B is then left as it was); 2
// for bad arguments (n above 46340 included) or no memory.
int SOLVE_lu_solver(double** a, double** b, int n, int m);

// LU decomposition in place with partial pivoting: indx receives the row
// permutation, *d +1 or -1 by the parity of the row swaps. Returns 0, 1 when
// singular, 2 for bad arguments.
int ludcmp_a(double** a, int n, int* indx, double* d);
// Forward and back substitution with a decomposition from ludcmp_a; b (n
// values) receives the solution.
void lubksb_a(double** a, int n, const int* indx, double* b);

// A root of f on [a, b] to within `tolerance` (Brent's method). f(a) and f(b)
// must not have the same sign. Returns 0 with *root; 1 when the interval does
// not bracket a root; 2 for bad arguments, a non-finite f or no convergence
// within 200 steps (*root then the best estimate).
int SOLVE_function_root(double (*f)(double x, void* data), void* data, double a, double b, double tolerance,
                        double* root);
