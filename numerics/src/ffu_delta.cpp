// Surface delta decomposition: the poles of a B-surface as offsets from points
// of a base surface (its position at the pole's parameters, its interpolated
// control net, or its re-interpolation in the surface's own spline space),
// optionally in the base's local frame, and the reconstruction on a new base.
#include "numerics/ffu_delta.h"

#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "calculus/surface.h"
#include "ffu_scratch.h"
#include "numera/bspline_basis.h"
#include "numera/tol.h"
#include "numera/vector.h"

namespace {

using Orvo::Numerics::ScratchVector;
namespace M = Orvo::Math;

// Algorithm versions of the options.
constexpr int kFirstReinterpolationVersion = 42;
constexpr int kFirstDegenerateFrameVersion = 60;

// A partial derivative (or |Su x Sv|, or Suv) shorter than this is degenerate.
constexpr double kDegenerateDerivative = 1e-9;
// The normal is divided by the mean derivative length only where that is no
// zero length (kZeroVectorTolerance).
using Orvo::Numera::kZeroVectorTolerance;
// A frame whose determinant is at most this in magnitude cannot be inverted.
// The test is absolute, as the stored deltas were made with it: a frame below
// it holds its delta in global coordinates, in both directions.
constexpr double kSingularFrame = 1e-10;
// Re-interpolation: parameters must step up by more than kParameterTolerance,
// a parameter that close below a knot lies at it, and a pivot kPivotFloor
// small fails the method.
using Orvo::Numera::kParameterTolerance;
constexpr double kPivotFloor = 1e-10;
// A pole whose weight is below kMinPoleWeight has no Cartesian point: it is left as it is.
using Orvo::Numera::kMinPoleWeight;

// Pole parameters of one surface direction and its run of independent poles.
struct Direction {
    int order = 0, count = 0;
    const double* knots = nullptr;
    ScratchVector<double> param;
    int first = 0, last = 0;
    int period() const { return last - first; }
    bool independent(int i) const { return i >= first && i < last; }
};

Direction pole_parameters(int order, int count, const double* knots, int closure, bool greville) {
    Direction d;
    d.order = order;
    d.count = count;
    d.knots = knots;
    d.param.assign(static_cast<std::size_t>(count), 0.0);
    d.first = 0;
    d.last = count;
    const int k = order;
    if (greville)
        for (int i = 0; i < count; ++i) {
            double s = 0.0;
            for (int j = i + 1; j <= i + k - 1; ++j) s += knots[j];
            d.param[i] = s / (k - 1);
        }
    if (closure != 0) {
        int lead = 0;
        while (lead < k - 1 && knots[lead] < 0.0) ++lead;
        if (greville) {
            int negative = 0;
            while (negative < count && d.param[negative] < 0.0) ++negative;
            d.first = std::max(0, std::min(negative, lead - 1));
        } else {
            d.first = lead / 2;
        }
        d.last = d.first + count - lead;
    }
    if (!greville) {
        // With a single independent pole the spacing is undefined: it sits at 0.
        const int steps = d.last - d.first - 1;
        for (int i = d.first; i < d.last; ++i) d.param[i] = steps > 0 ? double(i) / steps : 0.0;
        for (int i = 0; i < d.first; ++i) d.param[i] = d.param[i + d.period()] - 1.0;
        for (int i = d.last; i < count; ++i) d.param[i] = d.param[i - d.period()] + 1.0;
    }
    return d;
}

struct Params {
    Direction u, v;
};

Params surface_parameters(const BSURF_DATA* s, bool greville) {
    return {pole_parameters(s->order_u, s->num_poles_u, s->knots_u, s->closure_u, greville),
            pole_parameters(s->order_v, s->num_poles_v, s->knots_v, s->closure_v, greville)};
}

double* pole(BSURF_DATA* s, int i, int j) { return s->poles[j] + 4 * i; }

bool has_weight(const double* p) { return std::fabs(p[3]) >= kMinPoleWeight; }

// Independent poles with a usable weight: the ones the operations change.
template <class F>
void for_each_independent(BSURF_DATA* s, const Params& pr, F f) {
    for (int j = pr.v.first; j < pr.v.last; ++j)
        for (int i = pr.u.first; i < pr.u.last; ++i)
            if (has_weight(pole(s, i, j))) f(i, j, pole(s, i, j));
}

// Wrapped poles become copies of the independent ones, one period away: first
// along u in every row, then whole rows along v.
void refresh_wrapped(BSURF_DATA* s, const Params& pr) {
    const int pu = pr.u.period(), pv = pr.v.period();
    for (int j = 0; j < s->num_poles_v; ++j) {
        for (int i = 0; i < pr.u.first; ++i) std::memcpy(pole(s, i, j), pole(s, i + pu, j), 4 * sizeof(double));
        for (int i = pr.u.last; i < s->num_poles_u; ++i)
            std::memcpy(pole(s, i, j), pole(s, i - pu, j), 4 * sizeof(double));
    }
    const std::size_t row = static_cast<std::size_t>(s->num_poles_u) * 4 * sizeof(double);
    for (int j = 0; j < pr.v.first; ++j) std::memcpy(s->poles[j], s->poles[j + pv], row);
    for (int j = pr.v.last; j < s->num_poles_v; ++j) std::memcpy(s->poles[j], s->poles[j - pv], row);
}

// ---- Base frame ------------------------------------------------------------

// The base's frame (Su, Sv, N) at a parameter pair; false when the base
// cannot be evaluated or the frame cannot be inverted. The same test decides
// both transforms, so a pole whose frame is singular keeps its global delta
// through the decomposition and the reconstruction alike.
bool base_frame(const BSURF_DATA* base, double u, double v, int version, double su[3], double sv[3], double n[3]) {
    const double uv[2] = {u, v};
    SRF_VALUE val;
    if (ev4300(base, SRF_REQ_SU | SRF_REQ_SV, uv, &val) != 0) return false;
    std::memcpy(su, val.su, sizeof val.su);
    std::memcpy(sv, val.sv, sizeof val.sv);
    double lu = M::Norm(su), lv = M::Norm(sv);
    if (version >= kFirstDegenerateFrameVersion) {
        bool du = lu < kDegenerateDerivative, dv = lv < kDegenerateDerivative;
        if (!du && !dv) {
            double c[3];
            M::Cross(su, sv, c);
            if (M::Norm(c) < kDegenerateDerivative) (lv <= lu ? dv : du) = true;
        }
        if (du || dv) {
            // A collapsed edge: the twist Suv stands in for the vanishing
            // derivative, as the limit of the derivative across the edge.
            if (ev4300(base, SRF_REQ_SUV, uv, &val) != 0) return false;
            const double ls = M::Norm(val.suv);
            if ((du && dv) || ls < kDegenerateDerivative) {
                su[0] = 1.0, su[1] = 0.0, su[2] = 0.0;
                sv[0] = 0.0, sv[1] = 1.0, sv[2] = 0.0;
                lu = lv = 1.0;
            } else if (du) {
                std::memcpy(su, val.suv, sizeof val.suv);
                lu = ls;
            } else {
                std::memcpy(sv, val.suv, sizeof val.suv);
                lv = ls;
            }
        }
    }
    M::Cross(su, sv, n);
    const double mean = 0.5 * (lu + lv);
    if (mean > kZeroVectorTolerance)
        for (int c = 0; c < 3; ++c) n[c] /= mean;
    double sv_x_n[3];
    M::Cross(sv, n, sv_x_n);
    return std::fabs(M::Dot(su, sv_x_n)) > kSingularFrame;
}

// D = a Su + b Sv + c N solved for (a, b, c) by Cramer's rule.
void to_frame(const double su[3], const double sv[3], const double n[3], double d[3]) {
    double c0[3], c1[3], c2[3];
    M::Cross(sv, n, c0);
    M::Cross(n, su, c1);
    M::Cross(su, sv, c2);
    const double det = M::Dot(su, c0);
    const double a = M::Dot(d, c0) / det, b = M::Dot(d, c1) / det, c = M::Dot(d, c2) / det;
    d[0] = a, d[1] = b, d[2] = c;
}

void from_frame(const double su[3], const double sv[3], const double n[3], double d[3]) {
    const double a = d[0], b = d[1], c = d[2];
    for (int k = 0; k < 3; ++k) d[k] = a * su[k] + b * sv[k] + c * n[k];
}

void apply_frames(const BSURF_DATA* base, BSURF_DATA* s, const Params& pr, int version, bool inverse) {
    for_each_independent(s, pr, [&](int i, int j, double* p) {
        double su[3], sv[3], n[3];
        if (!base_frame(base, pr.u.param[i], pr.v.param[j], version, su, sv, n)) return;
        inverse ? to_frame(su, sv, n, p) : from_frame(su, sv, n, p);
    });
}

// ---- Base points -----------------------------------------------------------

// Method 0: the base's position at the pole's parameters.
void add_base_positions(const BSURF_DATA* base, BSURF_DATA* s, const Params& pr, double sign) {
    for_each_independent(s, pr, [&](int i, int j, double* p) {
        const double uv[2] = {pr.u.param[i], pr.v.param[j]};
        SRF_VALUE val;
        if (ev4300(base, 0, uv, &val) != 0) return;
        for (int c = 0; c < 3; ++c) p[c] += sign * val.position[c];
    });
}

// Index of the span of `params` (count >= 2) holding t, searched forward from
// `from` and never past the last span; values outside take the end spans. The
// callers ask for ascending t, so the search never has to step back.
int linear_span(const ScratchVector<double>& params, double t, int from) {
    const int last_span = static_cast<int>(params.size()) - 2;
    int a = std::max(0, std::min(from, last_span));
    while (a < last_span && t > params[a + 1]) ++a;
    return a;
}

double fraction(const ScratchVector<double>& params, int a, double t) {
    const double h = params[a + 1] - params[a];
    return h > 0.0 ? (t - params[a]) / h : 0.0;
}

// Method 1: the base's control net, interpolated linearly between the poles'
// parameters of the base, first along u for each surface column, then along v.
// False (nothing changed) when the base has a pole without a usable weight. The
// record check gives the base at least two poles (its order) in each direction.
bool add_control_net(const BSURF_DATA* base, BSURF_DATA* s, const Params& pr, const Params& bp, double sign,
                     const char* call) {
    const int bu = base->num_poles_u, bv = base->num_poles_v;
    for (int r = 0; r < bv; ++r)
        for (int i = 0; i < bu; ++i)
            if (!has_weight(base->poles[r] + 4 * i))
                return RDEBUG_REFUSE(false, call, "base pole (%d, %d) of weight %g: no control net to add", i, r,
                                     base->poles[r][4 * i + 3]);
    ScratchVector<double> column(static_cast<std::size_t>(bv) * 3);
    int span_u = 0;
    for (int i = pr.u.first; i < pr.u.last; ++i) {
        const double u = pr.u.param[i];
        span_u = linear_span(bp.u.param, u, span_u);
        const double f = fraction(bp.u.param, span_u, u);
        for (int r = 0; r < bv; ++r) {
            const double* p0 = base->poles[r] + 4 * span_u;
            const double* p1 = p0 + 4;
            for (int c = 0; c < 3; ++c) column[3 * r + c] = (1.0 - f) * p0[c] / p0[3] + f * p1[c] / p1[3];
        }
        int span_v = 0;
        for (int j = pr.v.first; j < pr.v.last; ++j) {
            const double v = pr.v.param[j];
            span_v = linear_span(bp.v.param, v, span_v);
            const double g = fraction(bp.v.param, span_v, v);
            double* p = pole(s, i, j);
            if (!has_weight(p)) continue;
            for (int c = 0; c < 3; ++c)
                p[c] += sign * ((1.0 - g) * column[3 * span_v + c] + g * column[3 * (span_v + 1) + c]);
        }
    }
    return true;
}

// Collocation of one direction in the surface's spline space, factored in place
// (L U without pivoting). Rows of independent poles hold the basis functions at
// the pole's parameter; a wrapped pole's row ties it to its independent twin
// (1 and -1), so the solution is periodic.
class Collocation {
public:
    bool factor(const Direction& d) {
        n_ = d.count;
        const int p = d.order - 1;
        if (d.param[0] < -1.0 + kParameterTolerance) return false;
        for (int i = 1; i < n_; ++i)
            if (!(d.param[i] - d.param[i - 1] > kParameterTolerance)) return false;
        a_.assign(static_cast<std::size_t>(n_) * n_, 0.0);
        double basis[M::kMaxBasisOrder];
        for (int i = 0; i < n_; ++i) {
            if (!d.independent(i)) {
                at(i, i) = 1.0;
                at(i, i < d.first ? i + d.period() : i - d.period()) = -1.0;
                continue;
            }
            double t = d.param[i];
            int span = M::FindSpan(n_ - 1, p, t, d.knots);
            if (span < n_ - 1 && d.knots[span + 1] > t && d.knots[span + 1] - t < kParameterTolerance) {
                t = d.knots[span + 1];
                span = M::FindSpan(n_ - 1, p, t, d.knots);
            }
            M::BasisFuns(span, t, p, d.knots, basis);
            for (int c = 0; c <= p; ++c) at(i, span - p + c) = basis[c];
        }
        // Elimination without pivoting; zeros outside the band (or the wrap
        // rows) are skipped, so a banded system costs what its band costs.
        for (int r = 0; r < n_; ++r) {
            if (!(std::fabs(at(r, r)) > kPivotFloor)) return false;
            for (int i = r + 1; i < n_; ++i) {
                if (at(i, r) == 0.0) continue;
                const double f = at(i, r) /= at(r, r);
                for (int c = r + 1; c < n_; ++c)
                    if (at(r, c) != 0.0) at(i, c) -= f * at(r, c);
            }
        }
        return true;
    }
    // Solves in place for values x[0], x[stride], ... (n of them).
    void solve(double* x, std::size_t stride) const {
        auto X = [&](int i) -> double& { return x[static_cast<std::size_t>(i) * stride]; };
        for (int i = 1; i < n_; ++i)
            for (int c = 0; c < i; ++c)
                if (at(i, c) != 0.0) X(i) -= at(i, c) * X(c);
        for (int i = n_ - 1; i >= 0; --i) {
            for (int c = i + 1; c < n_; ++c)
                if (at(i, c) != 0.0) X(i) -= at(i, c) * X(c);
            X(i) /= at(i, i);
        }
    }

private:
    double& at(int i, int j) { return a_[static_cast<std::size_t>(i) * n_ + j]; }
    double at(int i, int j) const { return a_[static_cast<std::size_t>(i) * n_ + j]; }
    int n_ = 0;
    ScratchVector<double> a_;
};

// Method 2: the base's positions at the poles' parameters interpolated in the
// surface's own knot vectors; the control net of that interpolant gives the
// base points. False (nothing changed) when either direction cannot be solved.
bool add_reinterpolated(const BSURF_DATA* base, BSURF_DATA* s, const Params& pr, double sign) {
    const int nu = s->num_poles_u, nv = s->num_poles_v;
    Collocation cu, cv;
    if (!cu.factor(pr.u) || !cv.factor(pr.v)) return false;
    // Grid of nv rows of nu points; wrapped entries stay 0.
    ScratchVector<double> grid(static_cast<std::size_t>(nu) * nv * 3, 0.0);
    auto at = [&](int i, int j) { return grid.data() + (static_cast<std::size_t>(j) * nu + i) * 3; };
    for (int j = pr.v.first; j < pr.v.last; ++j)
        for (int i = pr.u.first; i < pr.u.last; ++i) {
            const double uv[2] = {pr.u.param[i], pr.v.param[j]};
            SRF_VALUE val;
            if (ev4300(base, 0, uv, &val) != 0) return false;
            std::memcpy(at(i, j), val.position, sizeof val.position);
        }
    for (int j = 0; j < nv; ++j)
        for (int c = 0; c < 3; ++c) cu.solve(at(0, j) + c, 3);
    for (int i = 0; i < nu; ++i)
        for (int c = 0; c < 3; ++c) cv.solve(at(i, 0) + c, static_cast<std::size_t>(nu) * 3);
    for_each_independent(s, pr, [&](int i, int j, double* p) {
        for (int c = 0; c < 3; ++c) p[c] += sign * at(i, j)[c];
    });
    return true;
}

void add_base_points(const BSURF_DATA* base, BSURF_DATA* s, const Params& pr, const FFU_delta_options_s& o, double sign,
                     const char* call) {
    switch (o.base_method) {
    case 0: add_base_positions(base, s, pr, sign); break;
    case 2:
        if (add_reinterpolated(base, s, pr, sign)) break;
        [[fallthrough]];
    case 1: {
        const Params bp = surface_parameters(base, o.greville_parameters != 0);
        add_control_net(base, s, pr, bp, sign, call);
        break;
    }
    default: break;
    }
}

void scale_by_weight(BSURF_DATA* s, const Params& pr, bool divide) {
    for_each_independent(s, pr, [&](int, int, double* p) {
        for (int c = 0; c < 3; ++c) divide ? p[c] /= p[3] : p[c] *= p[3];
    });
}

// Whether the call has work to do; `call` says why not, except for options
// switched off, which ask for nothing.
bool usable(const BSURF_DATA* base, const BSURF_DATA* s, const FFU_delta_options_s* o, const char* call) {
    if (!o || o->active == 0) return false;
    if (!base || !s) return RDEBUG_REFUSE(false, call, "no base or no surface");
    if (int status = BSRF_check_bsurf_data(s)) return RDEBUG_REFUSE(false, call, "surface refused (%d)", status);
    if (int status = BSRF_check_bsurf_data(base)) return RDEBUG_REFUSE(false, call, "base refused (%d)", status);
    return true;
}

}  // namespace

void FFU_delta_init_options(FFU_delta_options_s* options, int version) {
    if (!options) return;
    const bool recent = version >= kFirstReinterpolationVersion;
    options->active = 1;
    options->greville_parameters = 1;
    options->base_method = recent ? 2 : 0;
    options->local_frame = 1;
    options->version = recent ? version : 0;
}

void FFU_delta_decomposition(BSURF_DATA* base, BSURF_DATA* surface, FFU_delta_options_s* options) {
    if (!usable(base, surface, options, __func__)) return;
    const Params pr = surface_parameters(surface, options->greville_parameters != 0);
    scale_by_weight(surface, pr, true);
    add_base_points(base, surface, pr, *options, -1.0, __func__);
    if (options->local_frame == 1) apply_frames(base, surface, pr, options->version, true);
    refresh_wrapped(surface, pr);
}

void FFU_delta_reconstruction(BSURF_DATA* base, BSURF_DATA* surface, FFU_delta_options_s* options) {
    if (!usable(base, surface, options, __func__)) return;
    const Params pr = surface_parameters(surface, options->greville_parameters != 0);
    if (options->local_frame == 1) apply_frames(base, surface, pr, options->version, false);
    add_base_points(base, surface, pr, *options, 1.0, __func__);
    scale_by_weight(surface, pr, false);
    refresh_wrapped(surface, pr);
}
