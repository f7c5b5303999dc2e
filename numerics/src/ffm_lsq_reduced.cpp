// Band forms of equality-constrained least-squares systems and the reduced banded
// solve (numerics/ffm_solvers.h): a dense or x/y/z-blocked system taken into band
// storage, the unknowns fixed by single-coefficient constraint rows removed, and
// the rest solved by the banded Schur-complement solver, by the dense Lagrange
// system where that fails.
#include "numerics/ffm_solvers.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "band_store.h"
#include "ffm_lsq_internal.h"

using namespace numerics::detail;

namespace {

// A constraint row fixes an unknown when its coefficient there is 1 within this.
constexpr double kFixingCoefficientTol = 1e-6;

// Entry (i, j) of a symmetric matrix held in upper band storage of bandwidth w.
double BandEntry(const LINEAR_SYSTEM_INFO* band, int i, int j) {
    if (i > j) std::swap(i, j);
    return j - i < band->num_columns ? band->matrix[i][j - i] : 0.0;
}

// Dense symmetric system with the right-hand sides of a band system.
LINEAR_SYSTEM_INFO* DenseFromBand(const LINEAR_SYSTEM_INFO* band) {
    const int n = band->num_rows;
    LINEAR_SYSTEM_INFO* dense = FFU_construct_linear_system(n, n, band->num_rhs);
    if (!dense) return nullptr;
    for (int i = 0; i < n; ++i) {
        const int last = std::min(band->num_columns - 1, n - 1 - i);
        for (int k = 0; k <= last; ++k) {
            dense->matrix[i][i + k] = band->matrix[i][k];
            dense->matrix[i + k][i] = band->matrix[i][k];
        }
    }
    for (int k = 0; k < band->num_rhs; ++k) std::memcpy(dense->rhs[k], band->rhs[k], sizeof(double) * n);
    return dense;
}

// Largest j - i with a non-zero entry (i, j), j >= i, of a dense square matrix.
int UsedHalfBandwidth(const LINEAR_SYSTEM_INFO* dense) {
    const int n = dense->num_rows;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const double* row = dense->matrix[i];
        for (int j = n - 1; j > i + used; --j) {
            if (row[j] != 0.0) {
                used = j - i;
                break;
            }
        }
    }
    return used;
}

// A least-squares system in band storage whose band is moved out of `lsq`
// (its matrix left null) and whose right-hand sides are copied (the caller's
// stay for the solutions): the solve then holds one band less.
LINEAR_SYSTEM_INFO* TakeBand(LINEAR_SYSTEM_INFO* lsq) {
    LINEAR_SYSTEM_INFO* taken = FFU_construct_linear_system(lsq->num_rows, 1, lsq->num_rhs);
    if (!taken) return nullptr;
    FFU_destruct_matrix_ff(taken->matrix);
    taken->matrix = lsq->matrix;
    taken->num_columns = lsq->num_columns;
    lsq->matrix = nullptr;
    for (int k = 0; k < lsq->num_rhs; ++k) std::memcpy(taken->rhs[k], lsq->rhs[k], sizeof(double) * lsq->num_rows);
    return taken;
}

// The band that the reduced solve factors: `band` itself, or with fixed
// unknowns the band over the free ones (their terms moved to the linear
// terms), narrowed to the width it uses: the factor's work grows with the
// square of the width, and a band assembled wider than its terms reach (a
// surface fit's band allows one pole more than its terms use) would factor
// zeros. The entries left out are zero, so the solution is the same. False
// when refused.
bool SolvedBand(SystemHolder& band, const std::vector<int>& fixed, double** fixed_values, int num_fixed,
                SystemHolder& solved, const char* call) {
    if (num_fixed > 0) {
        LINEAR_SYSTEM_INFO* reduced_raw = nullptr;
        if (FFM_eliminate_fixed_band(band.system, fixed.data(), fixed_values, &reduced_raw) != 0)
            return RDEBUG_REFUSE(false, call, "eliminating %d fixed unknowns refused", num_fixed);
        solved.Reset(reduced_raw);
        band.Reset(nullptr);  // the reduced band replaces it
    } else {
        solved.Reset(band.Release());
    }
    int used = 0;
    FFM_ask_used_bandwidth(solved.system, &used);
    solved->num_columns = std::min(solved->num_rows, used + 1);
    return true;
}

}  // namespace

LINEAR_SYSTEM_INFO* numerics::detail::CopyConstraintRows(const LINEAR_SYSTEM_INFO* c, int rows) {
    LINEAR_SYSTEM_INFO* copy = FFU_construct_linear_system(rows, c->num_columns, c->num_rhs);
    if (!copy) return nullptr;
    for (int i = 0; i < rows; ++i) std::memcpy(copy->matrix[i], c->matrix[i], sizeof(double) * c->num_columns);
    for (int k = 0; k < c->num_rhs; ++k) std::memcpy(copy->rhs[k], c->rhs[k], sizeof(double) * rows);
    return copy;
}

int numerics::detail::ReducedSolve(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int n_fix, int dense_layout,
                                   int bandwidth, const Reassembly* again, SystemHolder* handed) {
    static constexpr const char* kCall = "FFM_LEQP_sys_band_reduced";
    if (!IsValid(lsq) || !IsValid(cnstr)) return RDEBUG_REFUSE(2, kCall, "least-squares or constraint system empty");
    // The fixing rows are the last n_fix rows; more than there are cannot be read.
    if (n_fix < 0 || n_fix > cnstr->num_rows)
        return RDEBUG_REFUSE(2, kCall, "%d fixing rows of %d constraint rows", n_fix, cnstr->num_rows);
    // Every least-squares right-hand side needs its constraint values, and the
    // constraint rows one coefficient per unknown.
    if (cnstr->num_rhs < lsq->num_rhs || cnstr->num_columns != lsq->num_rows)
        return RDEBUG_REFUSE(
            2, kCall, "constraints of %d columns and %d right-hand sides for %d unknowns and %d right-hand sides",
            cnstr->num_columns, cnstr->num_rhs, lsq->num_rows, lsq->num_rhs);
    LINEAR_SYSTEM_INFO* band_raw = nullptr;
    LINEAR_SYSTEM_INFO* cnstr_raw = nullptr;
    // A dense matrix is taken into band storage no wider than the band it
    // actually holds (the driver passes the full width): the entries left out
    // are zero, so the solution is the same and memory and work follow the band.
    int half_band = bandwidth;
    if (dense_layout && bandwidth >= 1 && lsq->num_columns == lsq->num_rows)
        half_band = std::max(1, std::min(bandwidth, UsedHalfBandwidth(lsq)));
    // A least-squares system already in band storage (fewer columns than rows)
    // is taken as it is, its unknowns in the constraints' order.
    const bool given_band = dense_layout && lsq->num_columns < lsq->num_rows;
    int built = 2;
    if (given_band) {
        cnstr_raw = handed && handed->system == cnstr ? handed->Release() : CopyConstraintRows(cnstr, cnstr->num_rows);
        band_raw = cnstr_raw ? TakeBand(lsq) : nullptr;
        built = band_raw && cnstr_raw ? 0 : 2;
        if (built != 0) {
            if (band_raw) FFU_destruct_linear_system(band_raw);
            if (cnstr_raw) FFU_destruct_linear_system(cnstr_raw);
        }
    } else {
        built = dense_layout ? FFM_band_sys_from_full(lsq, cnstr, half_band, &band_raw, &cnstr_raw)
                             : FFM_band_sys_from_xyz_blocks(lsq, cnstr, bandwidth, &band_raw, &cnstr_raw);
    }
    if (built != 0) return RDEBUG_REFUSE(2, kCall, "band form of the system refused");
    SystemHolder band(band_raw);
    SystemHolder cnstr_copy(cnstr_raw);
    FFU_destruct_matrix_ff(lsq->matrix);
    lsq->matrix = nullptr;

    const int N = band->num_rows;
    const int band_raw_rhs = band->num_rhs;
    const int rows = cnstr_copy->num_rows;
    const int rc = cnstr_copy->num_rhs;
    std::vector<int> fixed(N, 0);
    MatrixHolder fixed_values(FFU_construct_matrix_ff(rc, N));
    if (!fixed_values) return RDEBUG_REFUSE(2, kCall, "no memory for fixed values");
    int num_fixed = 0;
    std::vector<char> row_fixes(rows, 0);
    // A row among the last n_fix fixes an unknown only when that unknown is the
    // only one it names. A row with further coefficients read as fixing would
    // set every unknown with a coefficient of 1 to its value and leave the row
    // itself unmet; it stays an ordinary constraint instead.
    std::vector<int> unit_column(rows, -1);
    for (int v = rows - n_fix; v < rows; ++v) {
        int named = -1, count = 0;
        for (int i = 0; i < N; ++i) {
            if (cnstr_copy->matrix[v][i] != 0.0) {
                named = i;
                ++count;
            }
        }
        if (count == 1 && std::fabs(cnstr_copy->matrix[v][named] - 1.0) <= kFixingCoefficientTol)
            unit_column[v] = named;
    }
    for (int mm = 0; mm < N; ++mm) {
        for (int v = rows - n_fix; v < rows; ++v) {
            if (unit_column[v] == mm) {
                fixed[mm] = 1;
                row_fixes[v] = 1;
                ++num_fixed;
                for (int k = 0; k < rc; ++k) fixed_values[k][mm] = cnstr_copy->rhs[k][v];
                break;
            }
        }
    }
    // Rows still to meet: the general rows, and any of the last n_fix rows that
    // fixed nothing (not a lone coefficient of 1, or an unknown an earlier row fixed);
    // dropping those would solve a different problem and report success.
    std::vector<int> kept;
    for (int v = 0; v < rows; ++v) {
        if (v < rows - n_fix || !row_fixes[v]) kept.push_back(v);
    }

    SystemHolder solved;  // the system whose right-hand sides end as solutions
    SystemHolder active;  // constraints still to meet, over the free unknowns
    const bool nothing_free = num_fixed == N;
    if (nothing_free) {
        for (int v : kept) {
            for (int k = 0; k < std::min(rc, band->num_rhs); ++k) {
                double cx = 0.0;
                for (int i = 0; i < N; ++i) cx += cnstr_copy->matrix[v][i] * fixed_values[k][i];
                if (!(std::fabs(cx - cnstr_copy->rhs[k][v]) <= kConstraintResidualTol))
                    return RDEBUG_REFUSE(2, kCall,
                                         "every unknown fixed, constraint %d of right-hand side %d missed by %g", v, k,
                                         cx - cnstr_copy->rhs[k][v]);
            }
        }
    } else {
        if (!SolvedBand(band, fixed, fixed_values.matrix, num_fixed, solved, kCall)) return 2;
        if (!kept.empty()) {
            SystemHolder rows_kept;
            if (static_cast<int>(kept.size()) == rows) {
                rows_kept.Reset(cnstr_copy.Release());  // every row kept: the copy is the kept rows
            } else {
                rows_kept.Reset(FFU_construct_linear_system(static_cast<int>(kept.size()), N, rc));
                if (!rows_kept)
                    return RDEBUG_REFUSE(2, kCall, "no memory for %d constraint rows", static_cast<int>(kept.size()));
                for (std::size_t l = 0; l < kept.size(); ++l) {
                    std::memcpy(rows_kept->matrix[l], cnstr_copy->matrix[kept[l]], sizeof(double) * N);
                    for (int k = 0; k < rc; ++k) rows_kept->rhs[k][l] = cnstr_copy->rhs[k][kept[l]];
                }
            }
            cnstr_copy.Reset(nullptr);  // the kept rows are all that is read from here on
            if (num_fixed > 0) {
                LINEAR_SYSTEM_INFO* rc_raw = nullptr;
                if (FFM_eliminate_fixed_cnstr(rows_kept.system, fixed.data(), fixed_values.matrix, &rc_raw) != 0)
                    return RDEBUG_REFUSE(2, kCall, "eliminating %d fixed unknowns from the constraints refused",
                                         num_fixed);
                rows_kept.Reset(nullptr);
                active.Reset(rc_raw);
            } else {
                active.Reset(rows_kept.Release());
            }
            // A row left without coefficients must already hold; it cannot enter
            // the Schur complement (it would make it singular).
            std::vector<int> live;
            for (int l = 0; l < active->num_rows; ++l) {
                bool empty = true;
                for (int i = 0; i < active->num_columns && empty; ++i) empty = active->matrix[l][i] == 0.0;
                if (!empty) {
                    live.push_back(l);
                    continue;
                }
                for (int k = 0; k < rc; ++k) {
                    if (!(std::fabs(active->rhs[k][l]) <= kConstraintResidualTol))
                        return RDEBUG_REFUSE(2, kCall, "constraint %d left without free unknowns is missed by %g",
                                             kept[l], active->rhs[k][l]);
                }
            }
            if (live.empty()) {
                active.Reset(nullptr);
            } else if (static_cast<int>(live.size()) < active->num_rows) {
                for (std::size_t l = 0; l < live.size(); ++l) {
                    std::memmove(active->matrix[l], active->matrix[live[l]], sizeof(double) * active->num_columns);
                    for (int k = 0; k < rc; ++k) active->rhs[k][l] = active->rhs[k][live[l]];
                }
                active->num_rows = static_cast<int>(live.size());
            }
        }
        const int band_width = solved->num_columns;
        const bool in_place = again && given_band && PreferBlocked(solved.system);
        if (!active) {
            // Only fixing rows: the reduced energy alone, A x = -b.
            const int status = SolveEnergyAlone(solved.system, true);
            if (status != 0) return status;
        } else if ((PreferBlocked(solved.system)
                        ? SolveBandBlocked(solved.system, active.system, in_place, "FFM_LEQP_sys_band_blocked")
                        : FFM_LEQP_sys_band(solved.system, active.system)) != 0) {
            if (in_place) {
                // The band now holds the factor: the terms make A again.
                SystemHolder fresh((*again)());
                if (!fresh || fresh->num_rows != N || fresh->num_rhs != band_raw_rhs || !IsBand(fresh.system))
                    return RDEBUG_REFUSE(2, kCall, "the least-squares band not made again for the dense solve");
                if (!SolvedBand(fresh, fixed, fixed_values.matrix, num_fixed, solved, kCall)) return 2;
                if (solved->num_columns != band_width)
                    return RDEBUG_REFUSE(2, kCall, "the band made again is %d wide, not %d", solved->num_columns,
                                         band_width);
            }
            SystemHolder dense(DenseFromBand(solved.system));
            if (!dense) return RDEBUG_REFUSE(2, kCall, "no memory for the dense system");
            const int status = FFM_LEQP_sys_full(dense.system, active.system);
            if (status != 0) return status;
            for (int k = 0; k < solved->num_rhs; ++k)
                std::memcpy(solved->rhs[k], dense->rhs[k], sizeof(double) * solved->num_rows);
        }
    }

    // Full solutions: free unknowns from the solved system, fixed ones from their values.
    const int r = nothing_free ? (band ? band->num_rhs : lsq->num_rhs) : solved->num_rhs;
    const int out_rhs = dense_layout ? std::min(r, lsq->num_rhs) : 1;
    for (int k = 0; k < out_rhs; ++k) {
        int next_free = 0;
        for (int v = 0; v < N; ++v) {
            const double value = fixed[v] ? fixed_values[k][v] : solved->rhs[k][next_free++];
            const int target = dense_layout ? v : (N / 3) * (v % 3) + v / 3;
            lsq->rhs[k][target] = value;
        }
    }
    return 0;
}

int FFM_band_sys_from_full(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int h, LINEAR_SYSTEM_INFO** band_out,
                           LINEAR_SYSTEM_INFO** cnstr_out) {
    if (!IsValid(lsq) || !IsValid(cnstr) || !band_out || !cnstr_out || h < 1)
        return RDEBUG_REFUSE(2, __func__, "empty system, no output, or half bandwidth %d", h);
    const int N = lsq->num_rows;
    if (lsq->num_columns != N) return RDEBUG_REFUSE(2, __func__, "%d x %d system not square", N, lsq->num_columns);
    SystemHolder band(FFU_construct_linear_system(N, h + 1, lsq->num_rhs));
    SystemHolder copy(CopyConstraintRows(cnstr, cnstr->num_rows));
    if (!band || !copy) return RDEBUG_REFUSE(2, __func__, "no memory for the band of %d rows", N);
    for (int i = 0; i < N; ++i) {
        const int last = std::min(h, N - 1 - i);
        for (int k = 0; k <= last; ++k) band->matrix[i][k] = lsq->matrix[i][i + k];
    }
    for (int k = 0; k < lsq->num_rhs; ++k) std::memcpy(band->rhs[k], lsq->rhs[k], sizeof(double) * N);
    *band_out = band.Release();
    *cnstr_out = copy.Release();
    return 0;
}

int FFM_band_sys_from_xyz_blocks(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int h,
                                 LINEAR_SYSTEM_INFO** band_out, LINEAR_SYSTEM_INFO** cnstr_out) {
    if (!IsValid(lsq) || !IsValid(cnstr) || !band_out || !cnstr_out || h < 0)
        return RDEBUG_REFUSE(2, __func__, "empty system, no output, or half bandwidth %d", h);
    const int N = lsq->num_rows;
    if (N < 3 || N % 3 != 0 || lsq->num_columns != N || cnstr->num_columns != N)
        return RDEBUG_REFUSE(2, __func__, "%d x %d system with constraints of %d columns: not square blocks of three",
                             N, lsq->num_columns, cnstr->num_columns);
    const int c = N / 3;
    // Interleaved index 3p + q stands for block index q c + p.
    auto block = [c](int j) { return (j % 3) * c + j / 3; };
    const int w = 3 * h + 3;
    SystemHolder band(FFU_construct_linear_system(N, w, lsq->num_rhs));
    SystemHolder copy(FFU_construct_linear_system(cnstr->num_rows, N, cnstr->num_rhs));
    if (!band || !copy) return RDEBUG_REFUSE(2, __func__, "no memory for the band of %d rows", N);
    for (int j = 0; j < N; ++j) {
        const int last = std::min(w - 1, N - 1 - j);
        for (int k = 0; k <= last; ++k) band->matrix[j][k] = lsq->matrix[block(j)][block(j + k)];
    }
    for (int k = 0; k < lsq->num_rhs; ++k) {
        for (int j = 0; j < N; ++j) band->rhs[k][j] = lsq->rhs[k][block(j)];
    }
    for (int l = 0; l < cnstr->num_rows; ++l) {
        for (int j = 0; j < N; ++j) copy->matrix[l][j] = cnstr->matrix[l][block(j)];
    }
    for (int k = 0; k < cnstr->num_rhs; ++k) std::memcpy(copy->rhs[k], cnstr->rhs[k], sizeof(double) * cnstr->num_rows);
    *band_out = band.Release();
    *cnstr_out = copy.Release();
    return 0;
}

int FFM_eliminate_fixed_band(LINEAR_SYSTEM_INFO* band, const int* fixed, double** fixed_values,
                             LINEAR_SYSTEM_INFO** reduced_out) {
    if (!IsValid(band) || !fixed || !fixed_values || !reduced_out)
        return RDEBUG_REFUSE(2, __func__, "empty band, or no fixed unknowns, values or output");
    const int n = band->num_rows;
    const int w = band->num_columns;
    int free_count = 0;
    std::vector<int> new_index(n, -1);
    for (int i = 0; i < n; ++i) {
        if (!fixed[i]) new_index[i] = free_count++;
    }
    if (free_count == 0) return RDEBUG_REFUSE(2, __func__, "every unknown fixed");
    SystemHolder reduced(Orvo::Numerics::BandStore::System(free_count, w, band->num_rhs));
    if (!reduced) return RDEBUG_REFUSE(2, __func__, "no memory for %d free unknowns", free_count);
    for (int l = 0; l < n; ++l) {
        const int nl = new_index[l];
        if (nl < 0) continue;
        // Terms of the fixed unknowns move to the linear term.
        for (int mm = std::max(0, l - w + 1); mm <= std::min(n - 1, l + w - 1); ++mm) {
            if (!fixed[mm]) continue;
            const double a = BandEntry(band, l, mm);
            for (int k = 0; k < band->num_rhs; ++k) band->rhs[k][l] += a * fixed_values[k][mm];
        }
        int pos = 0;
        for (int col = l; col <= std::min(n - 1, l + w - 1); ++col) {
            if (fixed[col]) continue;
            reduced->matrix[nl][pos++] = band->matrix[l][col - l];
        }
        for (int k = 0; k < band->num_rhs; ++k) reduced->rhs[k][nl] = band->rhs[k][l];
    }
    *reduced_out = reduced.Release();
    return 0;
}

int FFM_eliminate_fixed_cnstr(LINEAR_SYSTEM_INFO* cnstr, const int* fixed, double** fixed_values,
                              LINEAR_SYSTEM_INFO** reduced_out) {
    if (!IsValid(cnstr) || !fixed || !fixed_values || !reduced_out)
        return RDEBUG_REFUSE(2, __func__, "empty constraints, or no fixed unknowns, values or output");
    const int rows = cnstr->num_rows;
    const int n = cnstr->num_columns;
    int free_count = 0;
    for (int i = 0; i < n; ++i) free_count += fixed[i] ? 0 : 1;
    if (free_count == 0) return RDEBUG_REFUSE(2, __func__, "every unknown fixed");
    SystemHolder reduced(FFU_construct_linear_system(rows, free_count, cnstr->num_rhs));
    if (!reduced) return RDEBUG_REFUSE(2, __func__, "no memory for %d free unknowns", free_count);
    for (int j = 0; j < rows; ++j) {
        int pos = 0;
        for (int i = 0; i < n; ++i) {
            const double c = cnstr->matrix[j][i];
            if (fixed[i]) {
                for (int k = 0; k < cnstr->num_rhs; ++k) cnstr->rhs[k][j] -= c * fixed_values[k][i];
            } else {
                reduced->matrix[j][pos++] = c;
            }
        }
        for (int k = 0; k < cnstr->num_rhs; ++k) reduced->rhs[k][j] = cnstr->rhs[k][j];
    }
    *reduced_out = reduced.Release();
    return 0;
}

int FFM_ask_used_bandwidth(LINEAR_SYSTEM_INFO* band, int* used) {
    if (!band || !band->matrix || !used) return RDEBUG_REFUSE(2, __func__, "no band or output");
    int result = 0;
    for (int i = 0; i < band->num_rows; ++i) {
        const int last = std::min(band->num_columns - 1, band->num_rows - 1 - i);
        for (int k = last; k > result; --k) {
            if (std::fabs(band->matrix[i][k]) > 0.0) {
                result = k;
                break;
            }
        }
    }
    *used = result;
    return 0;
}

int FFM_LEQP_sys_band_reduced(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int n_fix, int dense_layout,
                              int bandwidth) {
    return ReducedSolve(lsq, cnstr, n_fix, dense_layout, bandwidth, nullptr, nullptr);
}
