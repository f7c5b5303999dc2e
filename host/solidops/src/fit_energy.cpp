// The thin-plate smoothness matrix of a B-surface as a sum of Kronecker
// products of one-dimensional Gram matrices of basis derivatives, written
// into full or upper band storage.
#include "solidops/fit_energy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/quadrature.h"
#include "numera/vector.h"

namespace {

// Builds smoothness matrices by integrating products of basis derivatives once per direction and
// combining them per pole pair. For a surface, Smoothness holds the two sets of Gram matrices and
// the term coefficients, ForEachPair walks the upper triangle, and the setup functions scatter
// each value into their storage layout. A curve needs a single set and sums its terms directly.
// Values are added to the caller's rows, which are not cleared first, and bad input is refused
// before any row is touched.
constexpr int kBadInput = 2;
// Mean pole-row lengths below this (model lengths) leave the parameters unstretched.
constexpr double kShortestRow = 1e-12;

// Gram matrices of derivatives 0 to 3 of one direction's basis, in the
// normalised parameter: upper band storage of degree + 1 per row.
struct Grams {
    // Pole count and degree of the direction.
    int n = 0, p = 0;
    std::vector<double> band[4];
    double At(int r, int i, int j) const {  // G_r(i, j), any order of i, j
        if (i > j) std::swap(i, j);
        // Basis functions more than p apart share no span, so their product is 0. For p = 3, At(r,
        // 5, 2) swaps to (2, 5) and reads index 2 * 4 + 3 = 11.
        return j - i <= p ? band[r][static_cast<size_t>(i) * (p + 1) + (j - i)] : 0.0;
    }
    bool Make(const double* knots, int poles, int order, const char* call) {
        n = poles;
        p = order - 1;
        // The valid parameter range runs from knot p to knot n; the knots outside it only support
        // the end functions.
        const double range = knots[poles] - knots[p];
        for (int r = 0; r <= 3; ++r) {
            band[r].assign(static_cast<size_t>(n) * (p + 1), 0.0);
            std::vector<double*> rows(n);
            for (int i = 0; i < n; ++i) rows[i] = band[r].data() + static_cast<size_t>(i) * (p + 1);
            if (Orvo::Math::BSplineDerivativeGram(knots, poles + order, poles, p, r, rows.data(), call) != 0)
                return false;
            // d/ds = range d/du, ds = du / range.
            const double scale = std::pow(range, 2 * r - 1);
            // Two r-th derivatives bring range^r each and ds takes one factor away: r = 2 over a
            // range of 2 scales by 2^3 = 8.
            for (double& g : band[r]) g *= scale;
        }
        return true;
    }
};

// Mean length of the pole polylines of one direction (Cartesian poles).
double MeanRowLength(const BSURF_DATA* s, bool along_u) {
    const int rows = along_u ? s->num_poles_v : s->num_poles_u;
    const int count = along_u ? s->num_poles_u : s->num_poles_v;
    double total = 0.0;
    for (int r = 0; r < rows; ++r) {
        double prev[3] = {0, 0, 0};
        for (int k = 0; k < count; ++k) {
            // Poles are stored as poles[v][4 * u], so walking along v changes the row pointer and
            // keeps the offset.
            const double* q = along_u ? s->poles[r] + 4 * k : s->poles[k] + 4 * r;
            // The stored coordinates are multiplied by the weight in the fourth slot; dividing
            // gives true positions for the lengths.
            const double p[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
            if (k > 0) total += Orvo::Math::Distance(prev, p);
            prev[0] = p[0];
            prev[1] = p[1];
            prev[2] = p[2];
        }
    }
    return rows > 0 ? total / rows : 0.0;
}

// The energy of one pole pair: the sum of the weighted Kronecker terms.
class Smoothness {
public:
    bool Make(const BSURF_DATA* s, const ENERGY_WEIGHT_INFO* w, const char* call) {
        if (!gu_.Make(s->knots_u, s->num_poles_u, s->order_u, call) ||
            !gv_.Make(s->knots_v, s->num_poles_v, s->order_v, call))
            return false;
        double a = 1.0, b = 1.0;
        if (w->first_switch == 1) {
            const double lu = MeanRowLength(s, true), lv = MeanRowLength(s, false);
            // If one direction's rows collapse to a point, its factor would be 0 and the
            // coefficients below would divide by it, so a = b = 1 stays.
            if (lu > kShortestRow && lv > kShortestRow) {
                // With lu = 4 and lv = 1 the mean is 2, giving a = 2, b = 0.5 and a * b = 1.
                const double mean = std::sqrt(lu * lv);
                a = lu / mean;
                b = lv / mean;
            }
        }
        // S_x = S_s / a, S_y = S_t / b; dx dy = ds dt (a b = 1).
        const double* t = w->term_weights;
        // Each derivative order in x divides the squared term by a^2, so a = 2 divides the S_xx
        // term by 16. The order of the seven entries must match the tables in At.
        coef_ = {t[0] / (a * a),        t[1] / (b * b),        t[2] / std::pow(a, 4), 2.0 * t[3] / (a * a * b * b),
                 t[4] / std::pow(b, 4), t[5] / std::pow(a, 6), t[5] / std::pow(b, 6)};
        return true;
    }
    int nu() const { return gu_.n; }
    int nv() const { return gv_.n; }
    int du() const { return gu_.p; }
    int dv() const { return gv_.p; }
    // M((i, j), (i2, j2)).
    double At(int i, int j, int i2, int j2) const {
        // Derivative orders in u and v of each coefficient; entry 3, for example, is the mixed
        // term with one derivative each way.
        static constexpr int ru[7] = {1, 0, 2, 1, 0, 3, 0}, rv[7] = {0, 1, 0, 1, 2, 0, 3};
        double sum = 0.0;
        for (int k = 0; k < 7; ++k) {
            if (coef_[k] != 0.0) sum += coef_[k] * gu_.At(ru[k], i, i2) * gv_.At(rv[k], j, j2);
        }
        return sum;
    }

private:
    Grams gu_, gv_;
    std::vector<double> coef_;
};

// The weights and the unknown count of `poles` poles.
bool UsableCounts(const ENERGY_WEIGHT_INFO* w, int num_unknowns, int k, int poles, const char* call) {
    if (k != 1 && k != 3) return RDEBUG_REFUSE(false, call, "%d unknowns per pole", k);
    if (num_unknowns != k * poles)
        return RDEBUG_REFUSE(false, call, "%d unknowns for %d poles and %d per pole", num_unknowns, poles, k);
    for (double t : w->term_weights) {
        // The negated comparison also catches NaN, which fails every ordering; infinity needs the
        // second test.
        if (!(t >= 0.0) || !std::isfinite(t)) return RDEBUG_REFUSE(false, call, "term weight %g", t);
    }
    return true;
}

bool Usable(const BSURF_DATA* s, const ENERGY_WEIGHT_INFO* w, int num_unknowns, int k, const char* call) {
    // Validation precedes any read of the pole counts by the return below.
    if (!s || !w || BSRF_check_bsurf_data(s) != 0)
        return RDEBUG_REFUSE(false, call, "no valid surface or no energy weights");
    return UsableCounts(w, num_unknowns, k, s->num_poles_u * s->num_poles_v, call);
}

// Calls f(I, J, value) for every pole pair I <= J (I = j nu + i) of the band.
template <class F>
void ForEachPair(const Smoothness& m, F f) {
    const int nu = m.nu(), nv = m.nv(), pu = m.du(), pv = m.dv();
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            for (int j2 = j; j2 <= std::min(nv - 1, j + pv); ++j2) {
                // Starts below i because in a later row such a pair still has I < J. With nu = 4
                // and pu = 1, I = 2 pairs with J = 5 in the next row.
                for (int i2 = std::max(0, i - pu); i2 <= std::min(nu - 1, i + pu); ++i2) {
                    // Within the same row a smaller i2 lies under the diagonal and is reached from
                    // the other pole.
                    if (j2 == j && i2 < i) continue;
                    const double value = m.At(i, j, i2, j2);
                    if (value != 0.0) f(j * nu + i, j2 * nu + i2, value);
                }
            }
        }
    }
}

}  // namespace

ENERGY_WEIGHT_INFO* get_default_fit_energy_weights() {
    // Zeroed memory supplies the switch, the remaining weights and the further values.
    auto* w = static_cast<ENERGY_WEIGHT_INFO*>(SM_calloc(1, sizeof(ENERGY_WEIGHT_INFO)));
    w->term_weights[2] = w->term_weights[3] = w->term_weights[4] = 1.0;
    return w;
}

void free_fit_energy_weights(ENERGY_WEIGHT_INFO* weights) { SM_free(weights); }

int ask_srf_smoothness_bandwidth(const BSURF_DATA* surface, int k) {
    if (!surface) return 0;
    // The farthest coupled pole is degree_v * nu + degree_u unknowns away, plus one for the
    // diagonal. Cubic both ways with nu = 5 and k = 3 gives 3 * (15 + 4) = 57.
    return k * ((surface->order_v - 1) * surface->num_poles_u + surface->order_u);
}

int setup_srf_full_smoothness_mat(const BSURF_DATA* surface, const ENERGY_WEIGHT_INFO* weights, int num_unknowns, int k,
                                  double** rows) {
    if (!rows || !Usable(surface, weights, num_unknowns, k, __func__)) return kBadInput;
    Smoothness m;
    if (!m.Make(surface, weights, __func__)) return kBadInput;
    const int P = num_unknowns / k;
    ForEachPair(m, [&](int I, int J, double value) {
        for (int c = 0; c < k; ++c) {
            rows[c * P + I][c * P + J] += value;
            // Mirrors the pair into the lower triangle; a diagonal entry must not be added twice.
            if (J != I) rows[c * P + J][c * P + I] += value;
        }
    });
    return 0;
}

int setup_srf_band_smoothness_mat(const BSURF_DATA* surface, const ENERGY_WEIGHT_INFO* weights, int num_unknowns, int k,
                                  int bandwidth, double** rows) {
    if (!rows || !Usable(surface, weights, num_unknowns, k, __func__)) return kBadInput;
    if (bandwidth < ask_srf_smoothness_bandwidth(surface, k))
        return RDEBUG_REFUSE(kBadInput, __func__, "band of %d for a matrix of band %d", bandwidth,
                             ask_srf_smoothness_bandwidth(surface, k));
    Smoothness m;
    if (!m.Make(surface, weights, __func__)) return kBadInput;
    ForEachPair(m, [&](int I, int J, double value) {
        // Coordinates never couple, so c is the same on both sides and drops out of the offset.
        // For k = 3, I = 2, J = 5, c = 1: row 7, offset 9, which is column 16 = 3 * 5 + 1.
        for (int c = 0; c < k; ++c) rows[k * I + c][k * (J - I)] += value;
    });
    return 0;
}

int setup_crv_full_smoothness_mat(const BCURVE_DATA* curve, const ENERGY_WEIGHT_INFO* weights, int num_unknowns, int k,
                                  double** rows) {
    if (!rows || !curve || !weights || BCEV_check_bcurve_data(curve) != 0)
        return RDEBUG_REFUSE(kBadInput, __func__, "no valid curve, no energy weights or no rows");
    if (!UsableCounts(weights, num_unknowns, k, curve->pole_count, __func__)) return kBadInput;
    Grams g;
    if (!g.Make(curve->knots, curve->pole_count, curve->order, __func__)) return kBadInput;
    // The terms along x of the surface energy, derivatives 1, 2 and 3.
    const double* t = weights->term_weights;
    // The weight indices are those of the surface's x terms, unscaled because a curve is never
    // stretched.
    const struct {
        int derivative;
        double weight;
    } terms[] = {{1, t[0]}, {2, t[2]}, {3, t[5]}};
    const int P = curve->pole_count;
    // Only j >= i within the degree is visited; the lower half is filled by mirroring.
    for (int i = 0; i < P; ++i)
        for (int j = i; j <= std::min(P - 1, i + g.p); ++j) {
            double value = 0.0;
            for (const auto& term : terms)
                if (term.weight != 0.0) value += term.weight * g.At(term.derivative, i, j);
            if (value == 0.0) continue;
            for (int c = 0; c < k; ++c) {
                rows[c * P + i][c * P + j] += value;
                if (j != i) rows[c * P + j][c * P + i] += value;
            }
        }
    return 0;
}
