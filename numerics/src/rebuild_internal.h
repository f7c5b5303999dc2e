// Shared pieces of the rebuild's call-backs: the unknowns' columns in either
// layout and storage, symmetric additions into full or band storage, the
// span and basis values of one direction (through the host's span search and
// basis functions), and the rows of a fit data point.
#pragma once

#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "numera/bspline_basis.h"
#include "numera/dgeom.h"
#include "numera/numbered.h"
#include "numerics/ffm_records.h"

namespace Orvo::Numerics::Rebuild {

inline constexpr int kFailed = -2;
// Rows of a fit data point.
inline constexpr int kPosition = 0, kNormal = 3, kSu = 6, kSv = 9, kSuu = 12, kSvv = 15, kSuv = 18;
inline constexpr int kFitRows = 21;
// Span searches take this fraction of the parameter range.
inline constexpr double kSpanTolerance = 1e-6;
// Parameters closer than this to an iso-curve parameter or a knot end are on it.
inline constexpr double kOnParameter = 1e-6;

// The unknowns of a fit: their count and the column of coordinate c of pole (i, j).
struct Columns {
    int nu = 0, nv = 0, k = 1;  // k: unknowns per pole (3 coupled, 1 separate)
    bool band = false;
    Columns(const SRF_FIT_SYSTEM_INFO* s, int poles_u, int poles_v)
        : nu(poles_u), nv(poles_v), k(s->num_rhs == 1 ? 3 : 1), band(s->banded != 0) {}
    int P() const { return nu * nv; }
    int Count() const { return k * P(); }
    int Pole(int i, int j) const { return j * nu + i; }
    int operator()(int c, int i, int j) const {
        if (k == 1) return Pole(i, j);
        return band ? 3 * Pole(i, j) + c : c * P() + Pole(i, j);
    }
};

// A least-squares system seen through its storage: symmetric additions land
// in both triangles of a full matrix and in the upper band of a band matrix;
// an addition outside the band is remembered as a failure.
class SymmetricSink {
public:
    explicit SymmetricSink(LINEAR_SYSTEM_INFO* s) : s_(s), band_(s->num_columns < s->num_rows) {}
    // Adds v at (r, c) and at (c, r).
    void Add(int r, int c, double v) {
        if (v == 0.0) return;
        if (!band_) {
            s_->matrix[r][c] += v;
            if (r != c) s_->matrix[c][r] += v;
            return;
        }
        if (r > c) std::swap(r, c);
        if (c - r >= s_->num_columns) {
            outside_ = true;
            return;
        }
        s_->matrix[r][c - r] += v;
    }
    // Adds the outer product w g g' over the listed entries (indices, values).
    void AddOuter(const int* index, const double* g, int n, double w) {
        for (int a = 0; a < n; ++a) {
            if (g[a] == 0.0) continue;
            for (int b = a; b < n; ++b) {
                if (g[b] == 0.0) continue;
                const double v = w * g[a] * g[b];
                // Two entries of the list may name one unknown: the pair counts twice off the diagonal.
                if (index[a] == index[b] && a != b)
                    Add(index[a], index[b], 2.0 * v);
                else
                    Add(index[a], index[b], v);
            }
        }
    }
    bool Outside() const { return outside_; }

private:
    LINEAR_SYSTEM_INFO* s_;
    bool band_;
    bool outside_ = false;
};

// Span and basis values (with derivatives up to `nd`) of one direction at t,
// through the host's span search (tolerance 1e-6 of the range) and basis
// functions. `first` is the first basis index; values[d][l] derivative d of
// basis first + l.
struct Basis {
    int first = 0, order = 0;
    double values[3][32] = {};
    // 0, or kFailed for a failed span search, or the basis function's status.
    int Make(double t, const double* knots, int num_knots, int ord, int poles, int nd) {
        order = ord;
        const int p = ord - 1;
        const double tol = kSpanTolerance * (knots[poles] - knots[p]);
        const int s = h0917x(t, knots, num_knots, ord, tol);
        if (s < 0)
            return RDEBUG_REFUSE(kFailed, "REBUILD basis", "no span of %g in [%g, %g]", t, knots[p], knots[poles]);
        first = s - p;
        if (SpanTable(t, knots, num_knots, ord, nd)) return 0;
        double out[4];
        for (int l = 0; l < ord; ++l) {
            if (const int status = h0916(num_knots, knots, first + l, ord, t, nd, out))
                return RDEBUG_REFUSE(status, "REBUILD basis", "basis %d at %g refused (%d)", first + l, t, status);
            for (int d = 0; d <= nd; ++d) values[d][l] = out[d];
        }
        return 0;
    }

private:
    // Inside the knots' valid range the basis function h0916 gives is one entry of
    // its span's table of every function and derivative: that table is made once
    // here, by h0916's own table, so that each value is h0916's bit for bit. False
    // where h0916 would do something else (outside the range, or input it
    // refuses): the caller then asks h0916 function by function.
    bool SpanTable(double t, const double* knots, int num_knots, int ord, int nd) {
        const int p = ord - 1, poles = num_knots - ord;
        if (ord > Orvo::Math::kMaxBasisOrder || nd < 0 || nd > 2 || first < 0 || first + p >= poles) return false;
        int s = 0;
        double ders[Orvo::Math::kMaxBasisOrder * Orvo::Math::kMaxBasisOrder];
        if (h0916_span_table(num_knots, knots, ord, &t, nd, &s, ders) <= 0) return false;
        const int nd2 = std::min(nd, p);
        for (int l = 0; l < ord; ++l) {
            const int k = first + l - (s - p);  // its place in the span's table
            for (int d = 0; d <= nd; ++d) values[d][l] = k >= 0 && k <= p && d <= nd2 ? ders[d * ord + k] : 0.0;
        }
        return true;
    }
};

// Value row r of point i of a set.
inline double Row(const DATA_POINT_INFO* set, int r, int i) { return set->coords[r][i]; }
inline void Vector(const DATA_POINT_INFO* set, int r, int i, double out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = set->coords[r + c][i];
}
inline bool ZeroNormal(const DATA_POINT_INFO* set, int i) {
    return set->coords[kNormal][i] == 0.0 && set->coords[kNormal + 1][i] == 0.0 && set->coords[kNormal + 2][i] == 0.0;
}
// The wall derivatives point i of a boundary set carries.
struct WallPoint {
    double su[3], sv[3], suu[3], suv[3], svv[3];
    WallPoint(const DATA_POINT_INFO* set, int i) {
        Vector(set, kSu, i, su);
        Vector(set, kSv, i, sv);
        Vector(set, kSuu, i, suu);
        Vector(set, kSuv, i, suv);
        Vector(set, kSvv, i, svv);
    }
    // The wall's normal curvature along d for the normal n; nonzero, as
    // DGEOM_srf_normal_curvature says, where the wall has none.
    int NormalCurvature(const double n[3], const double d[3], double* kappa) const {
        return DGEOM_srf_normal_curvature(su, sv, suu, suv, svv, n, d, kappa);
    }
};
// A boundary set that carries the fit's value rows.
inline bool FitSet(const DATA_POINT_INFO* set) {
    return set && set->num_points > 0 && set->num_coords >= kFitRows && set->num_params >= 2;
}

// Whether boundary b of the last fit met each level up to its continuity
// (position, then tangent and curvature where asked).
inline bool BoundaryMet(const CNSTR_FIT_INFO* fit, int b) {
    const CNSTR_FIT_DISCONT_INFO* d = fit->discont_info;
    const int level = std::clamp<int>(fit->bndry_data ? fit->bndry_data->continuity[b] : 0, 0, 2);
    for (int k = 0; k <= level; ++k)
        if (d->passed[b][k] != 1) return false;
    return true;
}

// Directions to refine after a fit: v for a failed u boundary, u for a failed
// v boundary, and for failed interior points v (u with few first sets).
inline void RefineFlags(const CNSTR_FIT_INFO* fit, int few_first_sets, std::int32_t flags[2]) {
    flags[0] = !BoundaryMet(fit, 2) || !BoundaryMet(fit, 3);
    flags[1] = !BoundaryMet(fit, 0) || !BoundaryMet(fit, 1);
    if (fit->discont_info->interior_ok == 0) flags[few_first_sets ? 0 : 1] = 1;
}

}  // namespace Orvo::Numerics::Rebuild
