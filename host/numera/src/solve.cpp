// Dense LU solvers and Brent's root finder. SOLVE_lu_solver factors through the
// system's LAPACK (dgetrf/dgetrs), so that an optimised LAPACK serves when one
// is installed; ludcmp_a and lubksb_a are the classic in-place pair.
#include "numera/solve.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
// LAPACK (Fortran calling convention; the trailing length is the hidden
// length of the character argument).
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t trans_length);
void dlacn2_(const int* n, double* v, double* x, int* isgn, double* est, int* kase, int* isave);
}

namespace {
// Scaled partial pivoting: a pivot below this fraction of the largest original
// entry of its row counts as zero. SOLVE_lu_solver applies n times this bound
// to the pivots of the equilibrated matrix: the rounding left in the pivot of
// an exactly singular matrix grows with the rows eliminated into it (a 13-row
// singular system leaves 1.6e-14).
constexpr double kRelativePivot = 1e-14;
// Smallest pivots of the equilibrated matrix below this have the condition
// estimated before the solve is accepted.
constexpr double kSuspectPivot = 1e-6;
// Columns of the matrix whose equilibration scales spread wider than this are
// rescaled before the factorisation.
constexpr double kColumnSpread = 1024.0;
// Largest order LAPACK's 32-bit indices address (n * n below 2^31).
constexpr int kMaxLapackOrder = 46340;
// Root tolerance when the caller gives none (or no usable one).
constexpr double kDefaultRootTolerance = 1e-12;
// Brent's relative precision of the iterate: below 2 kRootEpsilon |b| a step
// cannot move b.
constexpr double kRootEpsilon = 1e-16;
// Brent converges within about (log2 of the bracket over the tolerance)^2 steps;
// more means the function is not continuous in the bracket.
constexpr int kMaxRootSteps = 200;
}  // namespace

int ludcmp_a(double** a, int n, int* indx, double* d) {
    if (!a || !indx) return RDEBUG_REFUSE(2, "ludcmp_a", "no matrix or pivot list");
    if (n < 1) return RDEBUG_REFUSE(2, "ludcmp_a", "order %d below 1", n);
    if (d) *d = 1.0;
    std::vector<double> scale(n);
    for (int i = 0; i < n; ++i) {
        if (!a[i]) return RDEBUG_REFUSE(2, "ludcmp_a", "row %d missing", i);
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            if (!std::isfinite(a[i][j])) return RDEBUG_REFUSE(1, "ludcmp_a", "entry (%d, %d) not finite", i, j);
            big = std::fmax(big, std::fabs(a[i][j]));
        }
        if (big == 0.0) return RDEBUG_REFUSE(1, "ludcmp_a", "row %d zero", i);
        scale[i] = big;
    }
    // The pivot test also takes each column in its own units (its largest
    // row-scaled entry): an unknown measured in units far smaller than the
    // others' is no singularity. The pivot choice does not depend on it.
    std::vector<double> column(n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) column[j] = std::fmax(column[j], std::fabs(a[i][j]) / scale[i]);
    for (int k = 0; k < n; ++k) {
        // Scaled partial pivoting: the row whose entry is largest against its row size.
        int p = k;
        double best = -1.0;
        for (int i = k; i < n; ++i) {
            const double r = std::fabs(a[i][k]) / scale[i];
            if (r > best) best = r, p = i;
        }
        if (!(best > kRelativePivot * column[k]))
            return RDEBUG_REFUSE(1, "ludcmp_a", "column %d: best scaled pivot %g not above %g", k, best,
                                 kRelativePivot * column[k]);
        if (p != k) {
            for (int j = 0; j < n; ++j) std::swap(a[p][j], a[k][j]);
            std::swap(scale[p], scale[k]);
            if (d) *d = -*d;
        }
        indx[k] = p;
        for (int i = k + 1; i < n; ++i) {
            const double f = a[i][k] /= a[k][k];
            for (int j = k + 1; j < n; ++j) a[i][j] -= f * a[k][j];
        }
    }
    return 0;
}

void lubksb_a(double** a, int n, const int* indx, double* b) {
    // Apply the decomposition's row swaps to b in the order they were made.
    for (int k = 0; k < n; ++k)
        if (indx[k] != k) std::swap(b[k], b[indx[k]]);
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) b[i] -= a[i][j] * b[j];
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) b[i] -= a[i][j] * b[j];
        b[i] /= a[i][i];
    }
}

namespace {

// Largest absolute value of n doubles; NaNs are passed over. Several running
// maxima, so that the comparisons do not wait on each other (two lanes each
// where SSE2 is there: the compiler does not vectorise this reduction itself).
double LargestMagnitude(const double* v, int n) {
    int j = 0;
    double big = 0.0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    for (; j + 8 <= n; j += 8) {
        // maxpd(x, a) is x > a ? x : a, so it answers its second operand,
        // the running maximum, when x is a NaN: NaNs are passed over here as
        // in the scalar tail below.
        a0 = _mm_max_pd(_mm_and_pd(magnitude, _mm_loadu_pd(v + j)), a0);
        a1 = _mm_max_pd(_mm_and_pd(magnitude, _mm_loadu_pd(v + j + 2)), a1);
        a2 = _mm_max_pd(_mm_and_pd(magnitude, _mm_loadu_pd(v + j + 4)), a2);
        a3 = _mm_max_pd(_mm_and_pd(magnitude, _mm_loadu_pd(v + j + 6)), a3);
    }
    double lanes[2];
    _mm_storeu_pd(lanes, _mm_max_pd(_mm_max_pd(a0, a1), _mm_max_pd(a2, a3)));
    big = lanes[0] < lanes[1] ? lanes[1] : lanes[0];
#endif
    for (; j < n; ++j) {
        const double x = std::fabs(v[j]);
        big = big < x ? x : big;
    }
    return big;
}

// Equilibration of the n x n row-major matrix a (LAPACK's rule): row i scaled
// by r(i), the reciprocal of its largest entry, then column j by c(j), that of
// its largest row-scaled entry, so that every row and column of R A C has
// largest entry 1. Also gives the 1-norm of R A C. False for a row or column of
// zeros, entries that are not finite, or rows too small to scale: singular.
// `col_sum` is n doubles of working space.
bool Equilibrate(const double* a, int n, double* r, double* c, double* col_sum, double* norm1) {
    const std::size_t nn = static_cast<std::size_t>(n);
    double* col_max = c;  // the column maxima until they become the scales
    std::fill(col_max, col_max + nn, 0.0);
    std::fill(col_sum, col_sum + nn, 0.0);
    // The row scale of row i; false when it has none. An infinite entry leaves
    // it 0, a row of zeros or of subnormals infinite; a NaN shows in the
    // column sums below.
    auto row_scale = [&](int i) {
        r[i] = 1.0 / LargestMagnitude(a + i * nn, n);
        return r[i] > 0.0 && r[i] <= DBL_MAX;
    };
    // Rows four at a time, so that each column's maximum and sum are read and
    // written once per four rows.
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        if (!row_scale(i) || !row_scale(i + 1) || !row_scale(i + 2) || !row_scale(i + 3)) return false;
        const double* a0 = a + i * nn;
        const double *a1 = a0 + nn, *a2 = a1 + nn, *a3 = a2 + nn;
        const double s0 = r[i], s1 = r[i + 1], s2 = r[i + 2], s3 = r[i + 3];
        int j = 0;
#if defined(__SSE2__)
        // Two columns at a time, the same operations in the same order as the
        // loop below (maxpd(b, a) is a < b ? b : a, NaNs included), so that the
        // scales and the sums are bit for bit those of one column at a time.
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        const __m128d t0 = _mm_set1_pd(s0), t1 = _mm_set1_pd(s1), t2 = _mm_set1_pd(s2), t3 = _mm_set1_pd(s3);
        for (; j + 2 <= n; j += 2) {
            const __m128d v0 = _mm_mul_pd(t0, _mm_and_pd(magnitude, _mm_loadu_pd(a0 + j)));
            const __m128d v1 = _mm_mul_pd(t1, _mm_and_pd(magnitude, _mm_loadu_pd(a1 + j)));
            const __m128d v2 = _mm_mul_pd(t2, _mm_and_pd(magnitude, _mm_loadu_pd(a2 + j)));
            const __m128d v3 = _mm_mul_pd(t3, _mm_and_pd(magnitude, _mm_loadu_pd(a3 + j)));
            const __m128d m = _mm_max_pd(_mm_max_pd(v3, v2), _mm_max_pd(v1, v0));
            _mm_storeu_pd(col_max + j, _mm_max_pd(m, _mm_loadu_pd(col_max + j)));
            const __m128d sum = _mm_add_pd(_mm_add_pd(v0, v1), _mm_add_pd(v2, v3));
            _mm_storeu_pd(col_sum + j, _mm_add_pd(_mm_loadu_pd(col_sum + j), sum));
        }
#endif
        for (; j < n; ++j) {
            const double v0 = s0 * std::fabs(a0[j]), v1 = s1 * std::fabs(a1[j]);
            const double v2 = s2 * std::fabs(a2[j]), v3 = s3 * std::fabs(a3[j]);
            const double m01 = v0 < v1 ? v1 : v0, m23 = v2 < v3 ? v3 : v2;
            const double m = m01 < m23 ? m23 : m01;
            col_max[j] = col_max[j] < m ? m : col_max[j];
            col_sum[j] += (v0 + v1) + (v2 + v3);
        }
    }
    for (; i < n; ++i) {
        if (!row_scale(i)) return false;
        const double* row = a + i * nn;
        for (int j = 0; j < n; ++j) {
            const double v = r[i] * std::fabs(row[j]);
            col_max[j] = col_max[j] < v ? v : col_max[j];
            col_sum[j] += v;
        }
    }
    double norm = 0.0;
    for (int j = 0; j < n; ++j) {
        if (!(col_max[j] > 0.0) || !std::isfinite(col_sum[j])) return false;
        c[j] = 1.0 / col_max[j];
        norm = std::fmax(norm, col_sum[j] * c[j]);
    }
    *norm1 = norm;
    return true;
}

// Reciprocal 1-norm condition of E = R A C from the LU factors of A' (Hager's
// estimator, LAPACK's dlacn2): E^-1 x = C^-1 A^-1 R^-1 x and E^-T x = R^-1 A^-T C^-1 x.
// `work` holds 2n doubles, `isgn` n ints.
double EquilibratedRcond(const double* lu, const int* ipiv, int n, const double* r, const double* c, double norm1,
                         double* work, int* isgn) {
    double* v = work;
    double* x = work + n;
    double estimate = 0.0;
    int kase = 0, isave[3] = {0, 0, 0}, info = 0, one = 1;
    for (;;) {
        dlacn2_(&n, v, x, isgn, &estimate, &kase, isave);
        if (kase == 0) break;
        // LU of A' = M: A z = y is M' z = y ('T'), A' z = y is M z = y ('N').
        const char trans = kase == 1 ? 'T' : 'N';
        const double* in = kase == 1 ? r : c;
        const double* out = kase == 1 ? c : r;
        for (int i = 0; i < n; ++i) x[i] /= in[i];
        dgetrs_(&trans, &n, &one, lu, &n, ipiv, x, &n, &info, 1);
        for (int i = 0; i < n; ++i) x[i] /= out[i];
    }
    return estimate > 0.0 ? 1.0 / (norm1 * estimate) : 0.0;
}

}  // namespace

int SOLVE_lu_solver(double** a, double** b, int n, int m) {
    const char* call = "SOLVE_lu_solver";
    if (!a || !b) return RDEBUG_REFUSE(2, call, "no matrix or right-hand sides");
    if (n < 1 || m < 1 || n > kMaxLapackOrder || m > INT_MAX / n)
        return RDEBUG_REFUSE(2, call, "order %d and %d right-hand sides outside [1, %d] and [1, %d]", n, m,
                             kMaxLapackOrder, n > 0 ? INT_MAX / n : 0);
    for (int i = 0; i < n; ++i)
        if (!a[i] || !b[i]) return RDEBUG_REFUSE(2, call, "row %d missing", i);
    const std::size_t nn = static_cast<std::size_t>(n);
    const std::size_t nm = nn * static_cast<std::size_t>(m);
    bool contiguous = true;
    for (int i = 1; i < n && contiguous; ++i) contiguous = a[i] == a[0] + i * nn;

    // One scratch block: the right-hand sides by column, the two scales, the
    // column factors, 2n doubles of working space, the pivot indices and their
    // permutation and, for rows that are not one block, a copy of the matrix.
    const std::size_t doubles = nm + 5 * nn + (contiguous ? 0 : nn * nn);
    void* block = nullptr;
    try {
        block = SM_alloc(doubles * sizeof(double) + 2 * nn * sizeof(int));
    } catch (const Orvo::Error::Severe& e) {
        if (e.IsOutOfMemory()) return RDEBUG_REFUSE(2, call, "no memory for order %d", n);
        throw;
    }
    struct Release {
        void* p;
        ~Release() { SM_free(p); }
    } release{block};
    double* x = static_cast<double*>(block);
    double* row_scale = x + nm;
    double* col_scale = row_scale + nn;
    double* col_factor = col_scale + nn;
    double* work = col_factor + nn;
    double* matrix = contiguous ? a[0] : work + 2 * nn;
    int* ipiv = reinterpret_cast<int*>(static_cast<double*>(block) + doubles);
    int* perm = ipiv + nn;
    if (!contiguous)
        for (int i = 0; i < n; ++i) std::memcpy(matrix + i * nn, a[i], nn * sizeof(double));

    // Singularity is judged on the equilibrated matrix R A C, so that a change
    // of units of an equation or of an unknown is not taken for it.
    double norm1 = 0.0;
    if (!Equilibrate(matrix, n, row_scale, col_scale, work, &norm1))
        return RDEBUG_REFUSE(1, call, "a row or column zero, too small to scale or not finite");
    // Pivoting among the columns of A is only as good as their scaling: when
    // their sizes lie far apart, they are first brought near to 1 by powers of
    // two D (exact), A D y = b is solved and x = D y. The scales C left to the
    // judgement below are then C D^-1.
    const bool rescale = *std::max_element(col_scale, col_scale + nn) >
                         kColumnSpread * *std::min_element(col_scale, col_scale + nn);
    if (rescale) {
        for (int j = 0; j < n; ++j) {
            col_factor[j] = std::ldexp(1.0, std::ilogb(col_scale[j]));
            col_scale[j] /= col_factor[j];
        }
        for (int i = 0; i < n; ++i) {
            double* row = matrix + i * nn;
            for (int j = 0; j < n; ++j) row[j] *= col_factor[j];
        }
    }

    // The rows of A are the columns of the column-major M = A': factor
    // P M = L U (partial pivoting among the columns of A) and solve M' X = B.
    int info = 0;
    dgetrf_(&n, &n, matrix, &n, ipiv, &info);
    if (info < 0) return RDEBUG_REFUSE(2, call, "dgetrf refused argument %d", -info);
    // Pivot k of the equilibrated matrix: P (R A C)' = (C_P L C_P^-1)(C_P U R),
    // C_P the column scales of A in the order the interchanges left them, so
    // the pivot is |U(k, k)| c(perm(k)) r(k).
    for (int k = 0; k < n; ++k) perm[k] = k;
    for (int k = 0; k < n; ++k) std::swap(perm[k], perm[ipiv[k] - 1]);
    const double singular = kRelativePivot * n;
    double smallest = INFINITY;
    for (int k = 0; k < n; ++k)
        smallest = std::fmin(smallest, std::fabs(matrix[k * nn + k]) * col_scale[perm[k]] * row_scale[k]);
    if (!(smallest > singular))
        return RDEBUG_REFUSE(1, call, "smallest equilibrated pivot %g not above %g", smallest, singular);
    // Small pivots call for the condition itself: rounding leaves an exactly
    // singular system pivots of up to some 1e3 units of rounding (elimination
    // growth), and the reciprocal condition, about the smallest pivot over n,
    // tells them apart from honest ill-conditioning.
    if (smallest < kSuspectPivot) {
        const double rcond = EquilibratedRcond(matrix, ipiv, n, row_scale, col_scale, norm1, work, perm);
        if (!(rcond > singular))
            return RDEBUG_REFUSE(1, call, "smallest pivot %g, reciprocal condition %g not above %g", smallest, rcond,
                                 singular);
    }

    for (int i = 0; i < n; ++i)
        for (int c = 0; c < m; ++c) x[c * nn + i] = b[i][c];
    const char trans = 'T';
    dgetrs_(&trans, &n, &m, matrix, &n, ipiv, x, &n, &info, 1);
    if (info != 0) return RDEBUG_REFUSE(2, call, "dgetrs refused argument %d", -info);
    if (rescale)
        for (int c = 0; c < m; ++c)
            for (int i = 0; i < n; ++i) x[c * nn + i] *= col_factor[i];
    for (std::size_t k = 0; k < nm; ++k)
        if (!std::isfinite(x[k]))
            return RDEBUG_REFUSE(1, call, "unknown %d of right-hand side %d not finite", static_cast<int>(k % nn),
                                 static_cast<int>(k / nn));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < m; ++c) b[i][c] = x[c * nn + i];
    return 0;
}

int SOLVE_function_root(double (*f)(double x, void* data), void* data, double a, double b, double tolerance,
                        double* root) {
    if (!f || !root) return RDEBUG_REFUSE(2, "SOLVE_function_root", "no function or no root");
    if (!std::isfinite(a) || !std::isfinite(b))
        return RDEBUG_REFUSE(2, "SOLVE_function_root", "bracket [%g, %g] not finite", a, b);
    const double tol = (std::isfinite(tolerance) && tolerance > 0.0) ? tolerance : kDefaultRootTolerance;
    double fa = f(a, data), fb = f(b, data);
    *root = a;
    if (!std::isfinite(fa) || !std::isfinite(fb))
        return RDEBUG_REFUSE(2, "SOLVE_function_root", "f(%g) = %g or f(%g) = %g not finite", a, fa, b, fb);
    if (fa == 0.0) return 0;
    *root = b;
    if (fb == 0.0) return 0;
    if ((fa > 0.0) == (fb > 0.0))
        return RDEBUG_REFUSE(1, "SOLVE_function_root", "no sign change: f(%g) = %g, f(%g) = %g", a, fa, b, fb);
    // Brent: inverse quadratic interpolation or secant, falling back to bisection.
    double c = a, fc = fa, d = b - a, e = d;
    for (int iter = 0; iter < kMaxRootSteps; ++iter) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a, fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        const double tol1 = 2.0 * kRootEpsilon * std::fabs(b) + 0.5 * tol;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0) {
            *root = b;
            return 0;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            const double s = fb / fa;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                const double qq = fa / fc, r = fb / fc;
                p = s * (2.0 * xm * qq * (qq - r) - (b - a) * (r - 1.0));
                q = (qq - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            if (2.0 * p < std::fmin(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b, fa = fb;
        b += std::fabs(d) > tol1 ? d : (xm > 0.0 ? tol1 : -tol1);
        fb = f(b, data);
        if (!std::isfinite(fb)) {
            *root = a;
            return RDEBUG_REFUSE(2, "SOLVE_function_root", "f(%g) not finite", b);
        }
    }
    *root = b;
    return RDEBUG_REFUSE(2, "SOLVE_function_root", "no convergence in %d steps, bracket width %g", kMaxRootSteps,
                         std::fabs(c - b));
}
