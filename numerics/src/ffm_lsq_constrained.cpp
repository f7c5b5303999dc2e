// Equality-constrained least squares: minimise 1/2 x'Ax + b'x subject to
// C x = d for one or several right-hand sides. The driver: the problem assembled
// from the caller's call-backs (the terms summed in the storage they come in,
// scaled down when large) and solved by the constraints alone, by the reduced
// banded solve or by the energy alone (the solvers are listed in
// ffm_lsq_internal.h).
#include "numerics/ffm_solvers.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ffm_lsq_internal.h"
#include "numerics/rebuild.h"

using namespace numerics::detail;

namespace {

// Least-squares matrices with entries beyond this are scaled down before solving.
constexpr double kScaleThreshold = 1e10;

// Largest |a[i]| of n values (a value that is not a number is passed over),
// in four running maxima so that the comparisons do not wait on each other.
double LargestMagnitude(const double* a, int n) {
    double top[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int q = 0; q < 4; ++q) top[q] = std::max(top[q], std::fabs(a[i + q]));
    for (; i < n; ++i) top[0] = std::max(top[0], std::fabs(a[i]));
    return std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
}

// Adds `term` (full n x n, or upper band storage) into `sum` (full or band);
// a band sum narrower than a band term, or a band sum given a full term, is
// first replaced by one that holds both. False when memory runs out.
bool AddTerm(SystemHolder& sum, const LINEAR_SYSTEM_INFO* term) {
    const int n = sum->num_rows;
    const bool term_band = IsBand(term);
    if (IsBand(sum.system) && (!term_band || term->num_columns > sum->num_columns)) {
        const int width = term_band ? term->num_columns : n;
        LINEAR_SYSTEM_INFO* wider = FFU_construct_linear_system(n, width, sum->num_rhs);
        if (!wider) return false;
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < sum->num_columns && i + k < n; ++k) {
                if (width == n) {
                    wider->matrix[i][i + k] = sum->matrix[i][k];
                    wider->matrix[i + k][i] = sum->matrix[i][k];
                } else {
                    wider->matrix[i][k] = sum->matrix[i][k];
                }
            }
        }
        for (int k = 0; k < sum->num_rhs; ++k) std::memcpy(wider->rhs[k], sum->rhs[k], sizeof(double) * n);
        sum.Reset(wider);
    }
    const bool sum_band = IsBand(sum.system);
    for (int i = 0; i < n; ++i) {
        if (!term_band) {
            for (int j = 0; j < n; ++j) sum->matrix[i][j] += term->matrix[i][j];
            continue;
        }
        const int last = std::min(term->num_columns, n - i);
        const double* a = term->matrix[i];
        if (sum_band) {
            double* row = sum->matrix[i];
            for (int k = 0; k < last; ++k) row[k] += a[k];
            continue;
        }
        for (int k = 0; k < last; ++k) {
            sum->matrix[i][i + k] += a[k];
            if (k > 0) sum->matrix[i + k][i] += a[k];
        }
    }
    for (int k = 0; k < sum->num_rhs; ++k) {
        for (int i = 0; i < n; ++i) sum->rhs[k][i] += term->rhs[k][i];
    }
    return true;
}

// The term call-backs known to add into a system of their own shape that
// they are given (and to refuse one of another shape, changing nothing).
// Others get no system: what they would do with one is theirs.
bool AddsIntoGivenSystem(FFM_term_cb_t term) {
    return term == REBUILD_setup_banded_ls_matrix || term == REBUILD_setup_deriv_energy_matrix;
}

// FFM_solve_cnstr_lst_sqrs_sys; `again` (may be null) makes the least-squares
// system afresh, which lets the reduced solve factor its band in place, and
// `handed` (may be null) holds cnstr for the reduced solve to take over.
int SolveAssembled(LINEAR_SYSTEM_INFO* lsq, int n_fix, LINEAR_SYSTEM_INFO* cnstr, double** solution,
                   const Reassembly* again, SystemHolder* handed) {
    static constexpr const char* kCall = "FFM_solve_cnstr_lst_sqrs_sys";
    if (!IsValid(lsq) || !solution) return RDEBUG_REFUSE(2, kCall, "least-squares system empty or no solution");
    const int n = lsq->num_rows;
    const int r = lsq->num_rhs;
    double** result = nullptr;
    if (cnstr) {
        if (!IsValid(cnstr) || cnstr->num_columns != n || cnstr->num_rhs < r)
            return RDEBUG_REFUSE(2, kCall,
                                 "constraints empty, or of %d columns and %d right-hand sides for %d unknowns and %d",
                                 cnstr->num_columns, cnstr->num_rhs, n, r);
    }
    // As many constraints as unknowns: the first n rows decide alone, whatever
    // the energy holds. Rows beyond them (fixing rows among them) must hold at
    // that solution, or the constrained solve below weighs every row.
    if (cnstr && cnstr->num_rows >= n) {
        SystemHolder square(CopyConstraintRows(cnstr, n));
        if (!square) return RDEBUG_REFUSE(2, kCall, "no memory for %d constraint rows", n);
        const int status = FFM_linear_system(square.system);
        if (status == 0) {
            // Surplus rows are not solved for; a solution that breaks one of
            // them is no answer: the constrained solve below weighs every row.
            if (MeetsConstraints(cnstr, square->rhs, r, kCall, n)) {
                for (int k = 0; k < r; ++k) std::memcpy(solution[k], square->rhs[k], sizeof(double) * n);
                return 0;
            }
        }
        // The first n rows depend on each other (a row given twice): the later
        // rows may still decide, or the energy decides what the constraints
        // leave free. The constrained solve below tells.
    }
    if (cnstr) {
        const int status = ReducedSolve(lsq, cnstr, n_fix, 1, lsq->num_columns - 1, again, handed);
        if (status != 0) return status;
        result = lsq->rhs;
    } else {
        // Unconstrained: A x = -b for every right-hand side (as many as the
        // system has).
        const int status = SolveEnergyAlone(lsq, IsBand(lsq));
        if (status != 0) return status;
        result = lsq->rhs;
    }
    for (int k = 0; k < r; ++k) std::memcpy(solution[k], result[k], sizeof(double) * n);
    return 0;
}

}  // namespace

int numerics::detail::SolveEnergyAlone(LINEAR_SYSTEM_INFO* s, bool band) {
    if (band && PreferBlocked(s)) return FFM_LEQP_sys_band_blocked(s, nullptr);
    for (int k = 0; k < s->num_rhs; ++k) {
        for (int i = 0; i < s->num_rows; ++i) s->rhs[k][i] = -s->rhs[k][i];
    }
    return band ? FFM_sym_sys_band(s) : FFM_linear_system(s);
}

int FFM_setup_cnstr_lst_sqrs_sys(void* data, FFM_size_cb_t size_cb, FFM_term_cb_t term_a, FFM_term_cb_t term_b,
                                 FFM_cnstr_cb_t cnstr_cb, FFM_term_cb_t term_c, LINEAR_SYSTEM_INFO** lsq_out,
                                 int* n_fix_out, LINEAR_SYSTEM_INFO** cnstr_out) {
    if (!size_cb || !term_a || !lsq_out || !n_fix_out || !cnstr_out)
        return RDEBUG_REFUSE(2, __func__, "no size or term callback, or no output");
    *lsq_out = nullptr;
    *cnstr_out = nullptr;
    *n_fix_out = 0;
    int n = 0, bandwidth = 0, r = 0;
    size_cb(data, &n, &bandwidth, &r);
    if (r < 1 || n < 1)
        return RDEBUG_REFUSE(2, __func__, "size callback gave %d unknowns and %d right-hand sides", n, r);
    // The sum takes the storage of its terms: a term of n rows and fewer
    // columns is in upper band storage, so that terms that keep to the band
    // never make the sum square; the first term becomes the sum itself.
    SystemHolder sum;
    for (FFM_term_cb_t term : {term_a, term_b, term_c}) {
        if (!term) continue;
        // A term that adds into the system it is given writes straight into
        // the sum: no band of its own to clear, add and free.
        const bool into_sum = sum && AddsIntoGivenSystem(term);
        LINEAR_SYSTEM_INFO* t_raw = into_sum ? sum.system : nullptr;
        int status = term(data, &t_raw);
        if (into_sum && t_raw == sum.system) {
            if (status == 0) continue;
            // Refused: the sum may be of another shape than this term, which
            // then changed nothing and makes its own system below. Any other
            // refusal comes again there.
            t_raw = nullptr;
            status = term(data, &t_raw);
        }
        SystemHolder t(t_raw);
        if (status != 0) return RDEBUG_REFUSE(status, __func__, "a term callback refused (%d)", status);
        if (!t) continue;
        // A term of another shape cannot be added entry by entry.
        if (!t->matrix || !t->rhs || t->num_rows != n || t->num_columns < 1 || t->num_columns > n || t->num_rhs != r)
            return RDEBUG_REFUSE(2, __func__, "term of %d x %d with %d right-hand sides for %d unknowns and %d",
                                 t->num_rows, t->num_columns, t->num_rhs, n, r);
        if (!sum) {
            sum.Reset(t.Release());
        } else if (!AddTerm(sum, t.system)) {
            return RDEBUG_REFUSE(2, __func__, "no memory for the sum of %d unknowns", n);
        }
    }
    if (!sum) sum.Reset(FFU_construct_linear_system(n, n, r));
    if (!sum) return RDEBUG_REFUSE(2, __func__, "no memory for %d unknowns", n);
    const int w = sum->num_columns;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, LargestMagnitude(sum->matrix[i], w));
    if (largest > kScaleThreshold) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < w; ++j) sum->matrix[i][j] /= largest;
        }
        for (int k = 0; k < r; ++k) {
            for (int i = 0; i < n; ++i) sum->rhs[k][i] /= largest;
        }
    }
    int n_fix = 0;
    LINEAR_SYSTEM_INFO* cnstr = nullptr;
    if (cnstr_cb) {
        const int status = cnstr_cb(data, &cnstr, &n_fix);
        if (status != 0) {
            if (cnstr) FFU_destruct_linear_system(cnstr);
            return RDEBUG_REFUSE(status, __func__, "the constraint callback refused (%d)", status);
        }
    }
    *lsq_out = sum.Release();
    *n_fix_out = n_fix;
    *cnstr_out = cnstr;
    return 0;
}

int FFM_solve_cnstr_lst_sqrs_sys(LINEAR_SYSTEM_INFO* lsq, int n_fix, LINEAR_SYSTEM_INFO* cnstr, double** solution) {
    return SolveAssembled(lsq, n_fix, cnstr, solution, nullptr, nullptr);
}

int FFM_cnstr_lst_sqrs_sys(void* data, FFM_size_cb_t size_cb, FFM_term_cb_t term_a, FFM_term_cb_t term_b,
                           FFM_cnstr_cb_t cnstr_cb, FFM_term_cb_t term_c, double** solution) {
    LINEAR_SYSTEM_INFO* lsq = nullptr;
    LINEAR_SYSTEM_INFO* cnstr = nullptr;
    int n_fix = 0;
    if (FFM_setup_cnstr_lst_sqrs_sys(data, size_cb, term_a, term_b, cnstr_cb, term_c, &lsq, &n_fix, &cnstr) != 0)
        return 2;
    // Should the in-place factor fail, the dense fallback takes the terms anew.
    const Reassembly again = [&]() -> LINEAR_SYSTEM_INFO* {
        LINEAR_SYSTEM_INFO* fresh = nullptr;
        LINEAR_SYSTEM_INFO* no_cnstr = nullptr;
        int no_fix = 0;
        if (FFM_setup_cnstr_lst_sqrs_sys(data, size_cb, term_a, term_b, nullptr, term_c, &fresh, &no_fix, &no_cnstr) !=
            0)
            return nullptr;
        return fresh;
    };
    // The constraints are read by nothing after the solve, which may take them over.
    SystemHolder constraints(cnstr);
    const int status = SolveAssembled(lsq, n_fix, cnstr, solution, &again, &constraints);
    FFU_destruct_linear_system(lsq);
    return status;
}
