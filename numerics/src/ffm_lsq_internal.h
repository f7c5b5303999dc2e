// Shared by the sources of the equality-constrained least-squares solvers
// (numerics/ffm_solvers.h):
//   ffm_lsq_lagrange.cpp     the dense Lagrange solver
//   ffm_lsq_schur.cpp        the banded Schur-complement solvers (row by row and blocked)
//   ffm_lsq_reduced.cpp      band forms of a system, the removal of fixed unknowns and
//                            the reduced banded solve
//   ffm_lsq_constrained.cpp  the driver that assembles the problem from the caller's
//                            call-backs and solves it
#pragma once

#include <functional>
#include <vector>

#include "numerics/ffm_records.h"

namespace numerics::detail {

// Largest constraint residual accepted from the banded solve.
inline constexpr double kConstraintResidualTol = 1e-6;

// Owns a linear system for the length of a scope.
struct SystemHolder {
    LINEAR_SYSTEM_INFO* system = nullptr;
    SystemHolder() = default;
    explicit SystemHolder(LINEAR_SYSTEM_INFO* s) : system(s) {}
    SystemHolder(const SystemHolder&) = delete;
    SystemHolder& operator=(const SystemHolder&) = delete;
    ~SystemHolder() { Reset(nullptr); }
    void Reset(LINEAR_SYSTEM_INFO* s) {
        if (system) FFU_destruct_linear_system(system);
        system = s;
    }
    LINEAR_SYSTEM_INFO* Release() {
        LINEAR_SYSTEM_INFO* s = system;
        system = nullptr;
        return s;
    }
    LINEAR_SYSTEM_INFO* operator->() const { return system; }
    explicit operator bool() const { return system != nullptr; }
};

// Owns a row-pointer matrix for the length of a scope.
struct MatrixHolder {
    double** matrix = nullptr;
    explicit MatrixHolder(double** m) : matrix(m) {}
    MatrixHolder(const MatrixHolder&) = delete;
    MatrixHolder& operator=(const MatrixHolder&) = delete;
    ~MatrixHolder() { FFU_destruct_matrix_ff(matrix); }
    double* operator[](int i) const { return matrix[i]; }
    explicit operator bool() const { return matrix != nullptr; }
};

inline bool IsValid(const LINEAR_SYSTEM_INFO* s) {
    return s && s->matrix && s->rhs && s->num_rows > 0 && s->num_columns > 0 && s->num_rhs > 0;
}

// True when a least-squares system of n unknowns is held in upper band storage.
inline bool IsBand(const LINEAR_SYSTEM_INFO* s) { return s->num_columns < s->num_rows; }

// Copy of the first `rows` rows of a constraint system (columns and right-hand
// sides kept).
LINEAR_SYSTEM_INFO* CopyConstraintRows(const LINEAR_SYSTEM_INFO* c, int rows);

// Whether a band system is large enough for the blocked factor (ffm_lsq_schur.cpp).
bool PreferBlocked(const LINEAR_SYSTEM_INFO* band);

// The energy alone, A x = -b for every right-hand side, written over them: by
// the banded solve when A is held as a band (the blocked one when the band is
// large), else by the dense one.
int SolveEnergyAlone(LINEAR_SYSTEM_INFO* s, bool band);

// True when x (r solutions of n values, rows of `x`) meets the constraint rows
// from `first` on; otherwise `call` says which row does not.
bool MeetsConstraints(const LINEAR_SYSTEM_INFO* cnstr, double* const* x, int r, const char* call, int first = 0);

// FFM_LEQP_sys_band_blocked, the factor written over lsq's band when
// `in_place` (lsq's matrix is then L, whatever the outcome).
int SolveBandBlocked(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, bool in_place, const char* call);

// Makes the least-squares system of a problem afresh (its band and linear
// terms as they were before any solve), or null.
using Reassembly = std::function<LINEAR_SYSTEM_INFO*()>;

// FFM_LEQP_sys_band_reduced. With `again`, a band least-squares system taken
// as it is gets factored in place, one band held instead of two: should the
// banded solve fail, the dense fallback reads the band made afresh by
// `again`. With `handed` (holding cnstr), the constraints are the solve's
// own to work on: a band least-squares system then takes them over instead
// of a copy.
int ReducedSolve(LINEAR_SYSTEM_INFO* lsq, LINEAR_SYSTEM_INFO* cnstr, int n_fix, int dense_layout, int bandwidth,
                 const Reassembly* again, SystemHolder* handed);

}  // namespace numerics::detail
