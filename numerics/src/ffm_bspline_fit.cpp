// Least-squares B-spline fits: the open fit solves the banded normal equations
// of position and weighted derivative residuals with fixed end poles; the
// periodic fit folds the wrapped basis functions of a closed knot vector onto
// the independent poles and solves a small dense system.
#include "numerics/ffm_bspline_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "numera/bspline_basis.h"
#include "numera/solve.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"

#include "ffm_triangular.h"

namespace {

constexpr int kFailed = -2;
// A pivot this small in magnitude is zero whatever the scale of the data.
constexpr double kPivotAbsolute = 1e-25;

using Orvo::Math::AllFinite;

// A knot vector to fit on: usable by the basis functions, with a parameter range
// that is not empty.
bool knots_usable(const double* knots, int knot_count, int order, const char* call) {
    if (!Orvo::Math::KnotVectorUsable(knots, knot_count, order, call)) return false;
    if (!(knots[order - 1] < knots[knot_count - order]))
        return RDEBUG_REFUSE(false, call, "empty range [%g, %g]", knots[order - 1], knots[knot_count - order]);
    return true;
}

// Scratch memory that is given back on every path.
struct Scratch {
    void* blocks[8] = {};
    int count = 0;
    template <class T>
    T* take(std::size_t n) {
        void* p = SM_alloc(sizeof(T) * (n > 0 ? n : 1));
        blocks[count++] = p;
        return static_cast<T*>(p);
    }
    // A rows x columns row-pointer matrix in one block, not zeroed.
    double** matrix(int rows, int columns) {
        const std::size_t r = static_cast<std::size_t>(rows), c = static_cast<std::size_t>(columns);
        double** m = reinterpret_cast<double**>(take<double>(r + r * c));
        double* data = reinterpret_cast<double*>(m + r);
        for (std::size_t i = 0; i < r; ++i) m[i] = data + i * c;
        return m;
    }
    // A zeroed rows x columns matrix (the work matrices of the records).
    double** zeroed_matrix(int rows, int columns) {
        double** m = FFU_construct_matrix_ff(rows, columns);
        if (!m) throw std::bad_alloc();
        matrices[n_matrices++] = m;
        return m;
    }
    double** matrices[4] = {};
    int n_matrices = 0;
    ~Scratch() {
        for (int i = 0; i < count; ++i) SM_free(blocks[i]);
        for (int i = 0; i < n_matrices; ++i) FFU_destruct_matrix_ff(matrices[i]);
    }
};

// Normal equations of one order and dimension, unrolled when K and D are above
// 0 (the loops over the local basis and the coordinates then have fixed
// lengths), else of order k_rt and dimension dim_rt.
template <int K, int D>
void AccumulateNormalEquations(const double* basis, const int* first, double** data, int point_count, int dim_rt,
                               int k_rt, int nderiv, const double* deriv_weights, double** band, double** rhs) {
    const int k = K > 0 ? K : k_rt, dim = D > 0 ? D : dim_rt, groups = nderiv + 1;
    for (int i = 0; i < point_count; ++i) {
        const int f = first[i];
        if (f < 0) continue;
        const double* N = basis + static_cast<std::size_t>(i) * groups * k;
        const double* y = data[0] + static_cast<std::size_t>(i) * dim;
        for (int a = 0; a < k; ++a) {
            double* row = band[f + a] + (k - 1) - a;  // row[f + b] is entry (f + a, f + b)
            const double na = N[a];
            for (int b = a; b < k; ++b) row[b] += na * N[b];
            double* r = rhs[f + a];
            for (int c = 0; c < dim; ++c) r[c] += na * y[c];
        }
        for (int d = 1; d <= nderiv; ++d) {
            const double weight = deriv_weights[d - 1];
            const double* Nd = N + d * k;
            const double* yd = data[d] + static_cast<std::size_t>(i) * dim;
            for (int a = 0; a < k; ++a) {
                double* row = band[f + a] + (k - 1) - a;
                const double wa = weight * Nd[a];
                for (int b = a; b < k; ++b) row[b] += wa * Nd[b];
                double* r = rhs[f + a];
                for (int c = 0; c < dim; ++c) r[c] += wa * yd[c];
            }
        }
    }
}

}  // namespace

void BsplineBasisAtParameters(int order, const double* knots, int knot_count, const double* params, int point_count,
                              int nderiv, int* first, double* basis) {
    using Orvo::Math::BasisFuns;
    using Orvo::Math::DersBasisFuns;
    using Orvo::Math::FindSpan;
    const int k = order, p = order - 1, groups = nderiv + 1;
    // The span and basis functions that compute_bsplines gives (the right-hand
    // span at a knot), evaluated once per parameter straight into the table.
    // Parameters usually come sorted: the span of the previous one is tried
    // before the search.
    const bool usable = knots && k >= 1 && k <= BCEV_MAX_ORDER && knot_count >= 2 * k;
    const int n = knot_count - k - 1;  // the last pole's index
    const int nd = std::min(nderiv, p);
    int span = p;
    for (int i = 0; i < point_count; ++i) {
        double* entry = basis + static_cast<std::size_t>(i) * groups * k;
        const double t = params[i];
        if (!usable || !std::isfinite(t)) {
            first[i] = -1;
            std::fill(entry, entry + groups * k, 0.0);
            continue;
        }
        if (!(knots[span] <= t && t < knots[span + 1])) span = FindSpan(n, p, t, knots);
        if (nd == 0)
            BasisFuns(span, t, p, knots, entry);
        else
            DersBasisFuns(span, t, p, nd, knots, entry);
        // Derivatives of order k and above vanish.
        if (nderiv > nd) std::fill(entry + (nd + 1) * k, entry + groups * k, 0.0);
        first[i] = span - p;
    }
}

void BsplineNormalEquations(const double* basis, const int* first, double** data, int point_count, int dim, int order,
                            int pole_count, int nderiv, const double* deriv_weights, double** band, double** rhs) {
    const int k = order, width = 2 * k - 1;
    for (int r = 0; r < pole_count; ++r) {
        std::fill(band[r], band[r] + width, 0.0);
        std::fill(rhs[r], rhs[r] + dim, 0.0);
    }
    auto accumulate = [&](auto order, auto dimension) {
        AccumulateNormalEquations<decltype(order)::value, decltype(dimension)::value>(
            basis, first, data, point_count, dim, k, nderiv, deriv_weights, band, rhs);
    };
    using Three = std::integral_constant<int, 3>;
    using Any = std::integral_constant<int, 0>;
    switch (dim == 3 ? k : 0) {
    case 2: accumulate(std::integral_constant<int, 2>(), Three()); break;
    case 3: accumulate(Three(), Three()); break;
    case 4: accumulate(std::integral_constant<int, 4>(), Three()); break;
    default: accumulate(Any(), Any());
    }
    // Mirror the upper band into the lower: (i + l, i) = (i, i + l).
    for (int i = 0; i < pole_count; ++i)
        for (int l = 1; l < k && i + l < pole_count; ++l) band[i + l][k - 1 - l] = band[i][k - 1 + l];
}

int BsplineSolveBandedFixedEnds(double** band, double** rhs, const double* fixed_start, const double* fixed_end,
                                int order, int pole_count, int dim, int nstart, int nend, double* output) {
    const int k = order, n = pole_count, s = nstart, e = nend, last = n - e - 1;
    if (!band || !rhs || !output || (s > 0 && !fixed_start) || (e > 0 && !fixed_end))
        return RDEBUG_REFUSE(kFailed, __func__, "no band, right-hand sides, output or fixed poles");
    if (k < 1 || n < 1 || dim < 1 || s < 0 || e < 0 || s + e > n)
        return RDEBUG_REFUSE(kFailed, __func__, "order %d, %d poles of dimension %d, %d and %d fixed", k, n, dim, s, e);
    auto at = [&](int i, int j) -> double& { return band[i][k - 1 + (j - i)]; };
    auto pole = [&](int j) { return output + static_cast<std::size_t>(j) * dim; };

    if (s > 0) std::memcpy(output, fixed_start, sizeof(double) * static_cast<std::size_t>(s) * dim);
    if (e > 0) std::memcpy(pole(n - e), fixed_end, sizeof(double) * static_cast<std::size_t>(e) * dim);
    if (last < s) return 0;

    // Fixed poles move to the right-hand side.
    for (int l = 0; l < s; ++l)
        for (int r = s; r <= std::min(l + k - 1, last); ++r)
            for (int c = 0; c < dim; ++c) rhs[r][c] -= pole(l)[c] * at(r, l);
    for (int l = n - e; l < n; ++l)
        for (int r = last; r >= std::max(s, l - k + 1); --r)
            for (int c = 0; c < dim; ++c) rhs[r][c] -= pole(l)[c] * at(r, l);

    // The free rows' upper band (row r from its diagonal on) is the symmetric
    // band of the shared root-free Cholesky; the normal matrix is positive
    // definite unless some span has too little data, which its pivot rule
    // refuses, as it does a pivot below the absolute floor.
    const int free = last - s + 1;
    auto row = [&](int j) { return band[s + j] + (k - 1); };
    // The factorisation says which pivot failed.
    if (!numerics::detail::FactorBandLDL(free, k, row, __func__)) return kFailed;
    for (int j = 0; j < free; ++j)
        if (!(row(j)[0] >= kPivotAbsolute))
            return RDEBUG_REFUSE(kFailed, __func__, "pole %d: pivot %g below %g", s + j, row(j)[0], kPivotAbsolute);
    numerics::detail::SolveBandLDL(free, k, row, dim, [&](int j, int c) -> double& { return rhs[s + j][c]; });
    for (int r = s; r <= last; ++r) std::memcpy(pole(r), rhs[r], sizeof(double) * dim);
    return 0;
}

int BsplineLeastSquaresFit(int order, const double* knots, int knot_count, int dim, double** data,
                           const double* deriv_weights, const double* params, int /*unused*/, int point_count,
                           int nderiv, const double* fixed_start, const double* fixed_end, int nstart, int nend,
                           double* output) {
    const int k = order, n = knot_count - order;
    if (!output) return RDEBUG_REFUSE(kFailed, __func__, "no output");
    if (dim < 1 || nderiv < 0 || point_count < 0 || nstart < 0 || nend < 0)
        return RDEBUG_REFUSE(kFailed, __func__, "dimension %d, %d derivatives, %d points, %d and %d fixed", dim, nderiv,
                             point_count, nstart, nend);
    if (!knots_usable(knots, knot_count, k, __func__)) return kFailed;
    if (nstart + nend > n) return RDEBUG_REFUSE(kFailed, __func__, "%d and %d fixed of %d poles", nstart, nend, n);
    if (point_count > 0 && (!params || !data)) return RDEBUG_REFUSE(kFailed, __func__, "no parameters or data");
    if (nderiv > 0 && !deriv_weights) return RDEBUG_REFUSE(kFailed, __func__, "no derivative weights");
    // Bad numbers fail the fit rather than come back as a fit of NaNs: a
    // parameter that is not finite has no span (below), a data value that is
    // not finite leaves one in the right-hand sides, which are checked.
    for (int d = 0; d <= nderiv && point_count > 0; ++d)
        if (!data[d]) return RDEBUG_REFUSE(kFailed, __func__, "no data of derivative %d", d);
    for (int d = 0; d < nderiv; ++d)
        if (!(deriv_weights[d] >= 0.0) || !std::isfinite(deriv_weights[d]))
            return RDEBUG_REFUSE(kFailed, __func__, "weight %g of derivative %d negative or not finite",
                                 deriv_weights[d], d + 1);
    if ((nstart > 0 && (!fixed_start || !AllFinite(fixed_start, static_cast<std::size_t>(nstart) * dim))) ||
        (nend > 0 && (!fixed_end || !AllFinite(fixed_end, static_cast<std::size_t>(nend) * dim))))
        return RDEBUG_REFUSE(kFailed, __func__, "fixed poles missing or not finite");

    try {
        Scratch scratch;
        double** band = scratch.matrix(n, 2 * k - 1);
        double** rhs = scratch.matrix(n, dim);
        double* basis = scratch.take<double>(static_cast<std::size_t>(point_count) * (nderiv + 1) * k);
        int* first = scratch.take<int>(static_cast<std::size_t>(point_count));
        BsplineBasisAtParameters(k, knots, knot_count, params, point_count, nderiv, first, basis);
        for (int i = 0; i < point_count; ++i)
            if (first[i] < 0) return RDEBUG_REFUSE(kFailed, __func__, "parameter %d (%g) not finite", i, params[i]);
        BsplineNormalEquations(basis, first, data, point_count, dim, k, n, nderiv, deriv_weights, band, rhs);
        for (int r = 0; r < n; ++r)
            if (!AllFinite(rhs[r], static_cast<std::size_t>(dim)))
                return RDEBUG_REFUSE(kFailed, __func__, "data not finite (right-hand side of pole %d)", r);
        return BsplineSolveBandedFixedEnds(band, rhs, fixed_start, fixed_end, k, n, dim, nstart, nend, output);
    } catch (const std::bad_alloc&) {
        return RDEBUG_REFUSE(kFailed, __func__, "out of memory for %d poles", n);
    } catch (const Orvo::Error::Severe& e) {
        return RDEBUG_REFUSE(kFailed, __func__, "%s", e.what());
    }
}

int loft_fit_periodic(BCURVE_DATA** sections, int section_count, int order, const double* knots, int knot_count,
                      int rational, const double* params, double* output) {
    const int k = order, u = knot_count - 2 * k + 1, c = rational ? 4 : 3;
    if (!sections || !params || !output) return RDEBUG_REFUSE(kFailed, __func__, "no sections, parameters or output");
    if (section_count < 1) return RDEBUG_REFUSE(kFailed, __func__, "%d sections", section_count);
    if (!knots_usable(knots, knot_count, k, __func__)) return kFailed;
    if (!AllFinite(params, static_cast<std::size_t>(section_count)))
        return RDEBUG_REFUSE(kFailed, __func__, "a parameter not finite");
    const int poles = sections[0] ? sections[0]->pole_count : 0;
    if (poles < 1) return RDEBUG_REFUSE(kFailed, __func__, "first section missing or without poles");
    for (int i = 0; i < section_count; ++i)
        if (!sections[i] || sections[i]->pole_count != poles || !sections[i]->poles)
            return RDEBUG_REFUSE(kFailed, __func__, "section %d missing or not of %d poles", i, poles);

    try {
        Scratch scratch;
        double* basis = scratch.take<double>(static_cast<std::size_t>(section_count) * k);
        int* first = scratch.take<int>(static_cast<std::size_t>(section_count));
        BsplineBasisAtParameters(k, knots, knot_count, params, section_count, 0, first, basis);

        // Folded basis: the last k - 1 basis functions of a periodic vector wrap
        // onto the first k - 1 independent poles.
        double* folded = scratch.take<double>(static_cast<std::size_t>(section_count) * u);
        std::fill(folded, folded + static_cast<std::size_t>(section_count) * u, 0.0);
        for (int i = 0; i < section_count; ++i) {
            if (first[i] < 0) return RDEBUG_REFUSE(kFailed, __func__, "no span of parameter %d (%g)", i, params[i]);
            for (int a = 0; a < k; ++a) {
                int j = first[i] + a;
                if (j >= u) j -= u;
                if (j < 0 || j >= u)
                    return RDEBUG_REFUSE(kFailed, __func__, "basis function %d of section %d outside the period of %d",
                                         j, i, u);
                folded[static_cast<std::size_t>(i) * u + j] += basis[static_cast<std::size_t>(i) * k + a];
            }
        }
        // The matrix depends only on the sections' parameters: one normal matrix
        // serves every pole column, and all columns are solved in one LU solve
        // (the solver overwrites the matrix, which is scratch here).
        double** normal = scratch.zeroed_matrix(u, u);
        for (int i = 0; i < section_count; ++i) {
            const double* nf = folded + static_cast<std::size_t>(i) * u;
            for (int j = 0; j < u; ++j)
                if (nf[j] != 0.0)
                    for (int l = 0; l < u; ++l) normal[j][l] += nf[j] * nf[l];
        }
        for (int j = 0; j < u; ++j) {
            bool empty = true;
            for (int l = 0; l < u && empty; ++l) empty = normal[j][l] == 0.0;
            if (empty) return RDEBUG_REFUSE(kFailed, __func__, "no section moves pole %d", j);  // an independent pole
        }
        const int columns = poles * c;
        double** rhs = scratch.zeroed_matrix(u, columns);
        for (int i = 0; i < section_count; ++i) {
            const double* nf = folded + static_cast<std::size_t>(i) * u;
            const double* pw = sections[i]->poles;
            for (int j = 0; j < u; ++j) {
                if (nf[j] == 0.0) continue;
                for (int p = 0; p < poles; ++p)
                    for (int v = 0; v < c; ++v) rhs[j][p * c + v] += nf[j] * pw[4 * p + v];
            }
        }
        // SOLVE_lu_solver says which condition failed.
        int status = SOLVE_lu_solver(normal, rhs, u, columns);
        if (status != 0)
            return RDEBUG_REFUSE(kFailed, __func__, "normal equations of %d poles refused (%d)", u, status);
        for (int j = 0; j < u; ++j)
            std::memcpy(output + static_cast<std::size_t>(j) * columns, rhs[j], sizeof(double) * columns);
        return 0;
    } catch (const std::bad_alloc&) {
        return RDEBUG_REFUSE(kFailed, __func__, "out of memory for %d poles", u);
    } catch (const Orvo::Error::Severe& e) {
        return RDEBUG_REFUSE(kFailed, __func__, "%s", e.what());
    }
}
