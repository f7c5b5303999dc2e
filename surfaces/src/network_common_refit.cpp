// The refit of one direction's curves of the mesh rebuild's network onto the
// common parameters (see network_common_refit.h).
#include "network_common_refit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "bedrock/debug.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "numerics/cnstr_fit.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild.h"
#include "numerics/rebuild_bndry.h"
#include "numera/bspline_basis.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "network_fit_internal.h"
#include "surfaces/constr_refit.h"
#include "owners.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_rebuild.h"

namespace {

using namespace Orvo::Surfaces::NetworkFit;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::HandlePtr;
using Orvo::Surfaces::PointsPtr;

// The refit of one direction's flagged curves on the common parameters.
// Each curve is carried onto the common parameter s by its map (s to its own
// parameter t), so that curve k stands for C_k(map_k(s)); all curves are
// fitted at once on one knot vector (one factorisation serves them all, the
// data being taken at the same s), holding their ends and their crossings at
// the values the network's two directions share there.
//
// The knot vector starts from the ends, the common crossing parameters and,
// where a curve is less smooth than the fit's degree allows for (a knot of
// high multiplicity: a kink, or a join whose speed jumps), a knot of the
// multiplicity that lets the fit follow it, placed where that point lands on
// the common parameter. The fit is then compared with C_k(map_k(s)) densely in
// every span (a bound of the distance to the curve, between the samples
// too); each span where some curve misses its share of the tolerance is split
// into as many pieces as the size of its miss asks for (a fit of degree p
// gains about 2^(p + 1) per halving), and the curves are fitted again, until
// every curve is met, no failing span can be split (no span becomes shorter
// than the knot tolerance), or the span limit is reached (the caller's dense
// comparison then reports the miss). Last, the knots the fit does not need
// are removed while every curve stays met.
class CommonParameterRefit {
public:
    // Data samples per span beyond the degree, comparisons per span per order.
    static constexpr int kExtraSamples = 3, kChecksPerOrder = 4;
    // Share of a curve's tolerance the fit must keep to: the comparison is
    // dense but not continuous.
    static constexpr double kToleranceShare = 0.8;
    // Rounds of knot insertion at most.
    static constexpr int kMaxRounds = 24;
    // Pieces a failing span is split into at most in one round.
    static constexpr int kMaxPieces = 8;
    // A knot is worth trying to remove where removing it alone would cost each
    // curve at most this multiple of its share of the tolerance (the bound is
    // one of moving poles; a fit without the knot does better), in so many
    // passes at most.
    static constexpr double kRemovalShare = 2.0;
    static constexpr int kRemovalPasses = 3;
    // Passes of removal from a direction's united knots: each removes at most
    // every other knot, so a union of several times the knots needed takes a
    // few more.
    static constexpr int kUnitedRemovalPasses = 30;
    // Share of a curve's tolerance share that moving a break onto a
    // neighbouring knot may cost it.
    static constexpr double kBreakMoveShare = 0.1;

    using Input = CommonRefitInput;

    // 0 with the refitted curves replaced (their pole count in *poles_out;
    // *met, when given, tells whether every refitted curve was met), -2 when
    // a curve cannot be evaluated or fitted.
    static int Run(const Input& in, int* poles_out, bool* met = nullptr) {
        constexpr const char* kCall = "M_RAIL_refit_flagged_crvs";
        if (met) *met = true;
        const int m = in.crossings, p = in.degree;
        if (in.count < 2 || p < 1 || !in.curves || !in.refit || !in.table || !in.knots || !in.held ||
            in.knot_count < 2 * (p + 1) || (m > 0 && !in.common))
            return RDEBUG_REFUSE(-2, kCall, "%d curves, degree %d, no knots, held values or crossings", in.count, p);
        std::vector<int> fitted;  // the curves refitted
        for (int k = 0; k < in.count; ++k)
            if (in.refit[k]) fitted.push_back(k);
        if (fitted.empty()) return 0;
        for (int k = 0; k < in.count; ++k)
            if (!in.curves[k]) return RDEBUG_REFUSE(-2, kCall, "no curve %d", k);
        const double lo = in.knots[p], hi = in.knots[in.knot_count - p - 1];
        std::vector<double> fixed_at = {lo};
        for (int j = 0; j < m; ++j) {
            if (!(in.common[j] > fixed_at.back() && in.common[j] < hi))
                return RDEBUG_REFUSE(-2, kCall, "crossing parameter %d (%g) out of order", j, in.common[j]);
            fixed_at.push_back(in.common[j]);
        }
        fixed_at.push_back(hi);
        const int n = static_cast<int>(fitted.size()), fixed = m + 2;
        std::vector<double> fixed_values(static_cast<std::size_t>(fixed) * 3 * n);
        for (int f = 0; f < n; ++f)
            for (int j = 0; j < fixed; ++j)
                for (int c = 0; c < 3; ++c)
                    fixed_values[(j * n + f) * 3 + c] = in.held[(fitted[f] * fixed + j) * 3 + c];

        in.curve_handles.clear(), in.map_handles.clear();
        for (int k = 0; k < in.count; ++k) {
            in.curve_handles.emplace_back(ev09p1(in.curves[k]));
            in.map_handles.emplace_back(in.maps && in.maps[k] ? ev09p1(in.maps[k]) : nullptr);
            if (!in.curve_handles.back() || (in.maps && in.maps[k] && !in.map_handles.back()))
                return RDEBUG_REFUSE(-2, kCall, "no evaluator of curve %d or its map", k);
        }
        Layout layout;
        if (int s = StartingKnots(in, fitted, fixed_at, layout)) return s;
        if (in.from_united) {
            // The united knots meet every curve: only their removal is left.
            layout.knots.assign(in.knots, in.knots + in.knot_count);
            layout.kept.assign(fixed_at.begin() + 1, fixed_at.end() - 1);
        }
        std::vector<double> poles;
        CurvePtr space;
        std::vector<SpanMiss> misses;
        // Kept curves on their united knots are the curves themselves: no fit.
        const bool exact = in.from_united && OnKnots(in, fitted, layout.knots, space, poles);
        for (int round = 0;; ++round) {
            if (round > 0 || !exact) {
                if (int s = FitOn(in, fitted, layout.knots, fixed_at, fixed_values, space, poles)) return s;
                if (int s = Misses(in, fitted, space.get(), poles, misses)) return s;
            }
            if (misses.empty() || round + 1 >= kMaxRounds) break;
            if (!Split(misses, layout, in.max_spans)) break;
        }
        if (met) *met = misses.empty();
        const int passes = in.from_united ? kUnitedRemovalPasses : kRemovalPasses;
        for (int pass = 0; misses.empty() && pass < passes; ++pass) {
            int status = 0;
            const bool removed = RemoveUnneeded(in, fitted, fixed_at, fixed_values, layout, space, poles, &status);
            if (status != 0) return status;
            if (!removed) break;
        }
        in.curve_handles.clear(), in.map_handles.clear();  // before their records go
        for (int f = 0; f < n; ++f) {
            BCURVE_DATA* c = Curve(*space, poles, n, f);
            if (!c) return -2;
            ev0952(in.curves[fitted[f]]);
            in.curves[fitted[f]] = c;
        }
        // The curves kept take the refitted ones' knots and give theirs, so
        // that the direction ends on one knot vector (twice round: every
        // curve then carries the union).
        BCURVE_DATA* first = in.curves[fitted[0]];
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < in.count; ++k)
                if (k != fitted[0] && !in.refit[k] && BCEV_make_2bcs_compatible(first, in.curves[k]) != 0)
                    return RDEBUG_REFUSE(-2, kCall, "kept curve %d not made compatible with the refitted", k);
        for (int f = 1; f < n; ++f)
            if (BCEV_make_2bcs_compatible(first, in.curves[fitted[f]]) != 0)
                return RDEBUG_REFUSE(-2, kCall, "refitted curve %d not made compatible", fitted[f]);
        *poles_out = first->pole_count;
        return 0;
    }

private:
    // The knot vector being built: the full vector (ends of multiplicity
    // p + 1) and the interior values that must stay (crossings and breaks).
    struct Layout {
        std::vector<double> knots;
        std::vector<double> kept;    // interior values never removed
        std::vector<double> breaks;  // where the refitted curves' own knots land, in order
        double shortest = 0.0;       // no span shorter than this
    };

    // A failing span [a, b] and its worst miss as a multiple of its limit.
    struct SpanMiss {
        double a, b, ratio;
    };

    // The own parameter of curve k at common parameter s (within its range).
    static bool Own(const Input& in, int k, double s, double* t) {
        const double a = in.table[k][0][2], b = in.table[k][in.crossings + 1][2];
        const double lo = in.knots[in.degree], hi = in.knots[in.knot_count - in.degree - 1];
        if (in.maps && in.maps[k]) {
            double at[3];
            if (!in.map_handles[k] || evcrve(in.map_handles[k].get(), 0, s, at) != 0) return false;
            *t = at[0];
        } else {
            *t = a + (b - a) * (s - lo) / (hi - lo);
        }
        *t = std::clamp(*t, std::min(a, b), std::max(a, b));
        return std::isfinite(*t);
    }

    // The common parameter at which curve k reaches its own parameter t.
    static bool Common(const Input& in, int k, double t, double* s) {
        const double a = in.table[k][0][2], b = in.table[k][in.crossings + 1][2];
        const double lo = in.knots[in.degree], hi = in.knots[in.knot_count - in.degree - 1];
        if (in.maps && in.maps[k] && in.maps[k]->order > 2) return M_RAIL_locate_on_map(in.maps[k], 1, &t, s) == 0;
        if (in.maps && in.maps[k]) {
            double ends[2][3], range[2];
            BCEV_ask_range(in.maps[k], range);
            if (BCEV_evaluate(in.maps[k], range[0], 0, ends[0]) != 0 ||
                BCEV_evaluate(in.maps[k], range[1], 0, ends[1]) != 0 || ends[1][0] == ends[0][0])
                return false;
            *s = range[0] + (range[1] - range[0]) * (t - ends[0][0]) / (ends[1][0] - ends[0][0]);
        } else {
            if (b == a) return false;
            *s = lo + (hi - lo) * (t - a) / (b - a);
        }
        return std::isfinite(*s);
    }

    static bool Target(const Input& in, int k, double s, double point[3]) {
        double t = 0.0;
        return Own(in, k, s, &t) && in.curve_handles[k] && evcrve(in.curve_handles[k].get(), 0, t, point) == 0;
    }

    // Where span [a, b] is sampled for the fit (first `q`) and checked (the
    // rest): the fit's data inside it, its checks between its ends.
    static int Samples(int order) { return order + kExtraSamples; }
    static int Checks(int order) { return kChecksPerOrder * order - 1; }
    static double SampleAt(double a, double b, int order, int i) {
        const int q = Samples(order);
        return i < q ? a + (b - a) * (i + 0.5) / q : a + (b - a) * (i - q + 1) / (Checks(order) + 1);
    }

    // The targets of the refitted curves over span [a, b] (see span_targets),
    // null when a curve cannot be evaluated.
    static const double* SpanTargets(const Input& in, const std::vector<int>& fitted, int order, double a, double b) {
        auto [at, added] = in.span_targets.try_emplace({a, b});
        if (added) {
            const int n = static_cast<int>(fitted.size()), count = Samples(order) + Checks(order);
            at->second.resize(static_cast<std::size_t>(count) * n * 3);
            for (int i = 0; i < count; ++i)
                for (int f = 0; f < n; ++f)
                    if (!Target(in, fitted[f], SampleAt(a, b, order, i), &at->second[(i * n + f) * 3])) {
                        in.span_targets.erase(at);
                        return nullptr;
                    }
        }
        return at->second.data();
    }

    // How far a break of curve k (own knot t, the curve C^c there) may move
    // along the common parameter s for the fit's knot: the composed curve's
    // derivative of order c + 1 jumps there by J, and a knot moved by d
    // leaves a miss of about J d^(c + 1) / (c + 1)!, held below
    // kBreakMoveShare of the curve's share of its tolerance. Breaks of
    // several curves that land this close together take one knot: a curve
    // whose speed jumps a little (a join of pieces parameterised each on
    // its own) costs no knot of its own. False when the curve or its map
    // cannot be evaluated.
    static bool BreakReach(const Input& in, int k, double t, double s, int c, double* reach) {
        const BCURVE_DATA* curve = in.curves[k];
        const int r = c + 1;
        double range[2];
        BCEV_ask_range(curve, range);
        const double width = range[1] - range[0];
        const double before[2] = {std::max(range[0], t - width), t}, after[2] = {t, std::min(range[1], t + width)};
        CurvePtr left(em0941(curve, before)), right(em0941(curve, after));
        double dl[3 * (BCEV_MAX_ORDER + 1)], dr[3 * (BCEV_MAX_ORDER + 1)];
        if (!left || !right || BCEV_evaluate(left.get(), t, r, dl) != 0 || BCEV_evaluate(right.get(), t, r, dr) != 0)
            return false;
        // d t / d s from the curve's map (the linear one without).
        double slope = 0.0;
        if (in.maps && in.maps[k]) {
            double m[6];
            if (BCEV_evaluate(in.maps[k], s, 1, m) != 0) return false;
            slope = m[3];
        } else {
            const double lo = in.knots[in.degree], hi = in.knots[in.knot_count - in.degree - 1];
            slope = (in.table[k][in.crossings + 1][2] - in.table[k][0][2]) / (hi - lo);
        }
        const double jump = Orvo::Math::Distance(dl + 3 * r, dr + 3 * r) * std::pow(std::fabs(slope), r);
        const double allowed = kBreakMoveShare * kToleranceShare * in.tolerances[k] * std::tgamma(r + 1.0);
        *reach = jump > 0.0 ? std::pow(allowed / jump, 1.0 / r) : HUGE_VAL;
        return std::isfinite(*reach) || jump == 0.0;
    }

    // The starting knot vector: the ends, the crossings, the interior knots of
    // the curves kept and, for each refitted curve, its knots of high
    // multiplicity where they land on the common parameter. Values closer
    // than the knot tolerance are one knot (the crossing's value where one
    // is among them, else the most repeated), and so are a refitted curve's
    // break and a value within its reach (BreakReach), which then takes the
    // other's place; a knot is repeated at most p times.
    static int StartingKnots(const Input& in, const std::vector<int>& fitted, const std::vector<double>& fixed_at,
                             Layout& layout) {
        const int p = in.degree;
        const double lo = fixed_at.front(), hi = fixed_at.back();
        layout.shortest = Orvo::Numera::kKnotTolerance * (hi - lo);
        struct Candidate {
            double at;
            int multiplicity;
            bool crossing;
            double reach;  // how far it may move onto another
        };
        std::vector<Candidate> all;
        for (std::size_t j = 1; j + 1 < fixed_at.size(); ++j) all.push_back({fixed_at[j], 1, true, 0.0});
        for (int k = 0; k < in.count; ++k) {
            const BCURVE_DATA* c = in.curves[k];
            const int q = c->order - 1;
            for (int i = c->order; i < c->pole_count;) {
                int mu = 1;
                while (i + mu < c->pole_count && c->knots[i + mu] == c->knots[i]) ++mu;
                const double t = c->knots[i];
                i += mu;
                if (!in.refit[k]) {
                    // A kept curve crosses at the common parameters: its own is the common one.
                    all.push_back({t, std::min(mu + std::max(0, p - q), p), false, 0.0});
                    continue;
                }
                // The composed curve is C^(q - mu) there; the fit's simple
                // knots give C^(p - 1), and a break it cannot follow needs a
                // knot of multiplicity p - (q - mu).
                const int continuity = std::max(0, q - mu);
                if (continuity >= p - 1) continue;
                double s = 0.0, reach = 0.0;
                if (!Common(in, k, t, &s) || !BreakReach(in, k, t, s, continuity, &reach))
                    return RDEBUG_REFUSE(-2, "M_RAIL_refit_flagged_crvs", "knot %g of curve %d not located", t, k);
                all.push_back({s, p - continuity, false, reach});
            }
        }
        std::sort(all.begin(), all.end(), [](const Candidate& x, const Candidate& y) { return x.at < y.at; });
        layout.knots.assign(p + 1, lo);
        for (std::size_t i = 0; i < all.size();) {
            // A cluster takes the value that may move least (a crossing, then
            // a kept curve's knot, the most repeated first).
            Candidate one = all[i];
            std::size_t e = i + 1;
            for (; e < all.size(); ++e) {
                const Candidate& x = all[e];
                if (x.at - all[e - 1].at > layout.shortest && x.at - one.at > std::max(one.reach, x.reach)) break;
                const bool stiffer = x.reach < one.reach || (x.reach == one.reach && x.multiplicity > one.multiplicity);
                if ((x.crossing && !one.crossing) || (!one.crossing && stiffer))
                    one = {x.at, one.multiplicity, x.crossing, x.reach};
                one.multiplicity = std::max(one.multiplicity, x.multiplicity);
            }
            i = e;
            if (one.at - lo <= layout.shortest || hi - one.at <= layout.shortest) continue;
            layout.knots.insert(layout.knots.end(), std::min(one.multiplicity, p), one.at);
            layout.kept.push_back(one.at);
        }
        layout.knots.insert(layout.knots.end(), p + 1, hi);
        // Every interior knot of a refitted curve, where it lands: a failing
        // span is split there first (see Split).
        for (int k : fitted) {
            const BCURVE_DATA* c = in.curves[k];
            for (int i = c->order; i < c->pole_count; ++i) {
                if (c->knots[i] == c->knots[i - 1]) continue;
                double s = 0.0;
                if (!Common(in, k, c->knots[i], &s))
                    return RDEBUG_REFUSE(-2, "M_RAIL_refit_flagged_crvs", "knot %g of curve %d not located",
                                         c->knots[i], k);
                if (s - lo > layout.shortest && hi - s > layout.shortest) layout.breaks.push_back(s);
            }
        }
        std::sort(layout.breaks.begin(), layout.breaks.end());
        return 0;
    }

    // The curves as they are, each refined onto `knots` (a knot vector over
    // the same range holding all of its own): poles of curve f in columns 3f
    // .. 3f + 2, as FitOn lays them out. False when some curve's knots are not
    // all among them (nothing is refined then).
    static bool OnKnots(const Input& in, const std::vector<int>& fitted, const std::vector<double>& knots,
                        CurvePtr& space, std::vector<double>& poles) {
        const int order = in.degree + 1, count = static_cast<int>(knots.size()) - order;
        const int n = static_cast<int>(fitted.size());
        std::vector<CurvePtr> refined;
        for (int k : fitted) {
            const BCURVE_DATA* c = in.curves[k];
            if (c->order != order || c->knots[0] != knots.front() ||
                c->knots[c->pole_count + c->order - 1] != knots.back())
                return false;
            // The knots it lacks: the multiset difference of two sorted vectors.
            std::vector<double> missing;
            int i = 0;
            for (double u : knots) {
                if (i < c->pole_count + c->order && c->knots[i] == u)
                    ++i;
                else
                    missing.push_back(u);
            }
            if (i != c->pole_count + c->order) return false;
            refined.emplace_back(FFU_copy_a_BCURVE_DATA(c));
            BCURVE_DATA* r = refined.back().get();
            if (!r ||
                (!missing.empty() && BCEV_refine_knots(r, missing.data(), static_cast<int>(missing.size())) != 0) ||
                r->pole_count != count)
                return false;
        }
        space.reset(FFU_create_empty_BCURVE_DATA(order, count, 0));
        if (!space) return false;
        std::copy(knots.begin(), knots.end(), space->knots);
        poles.assign(static_cast<std::size_t>(count) * 3 * n, 0.0);
        for (int f = 0; f < n; ++f)
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c)
                    poles[(static_cast<std::size_t>(i) * n + f) * 3 + c] = refined[f]->poles[4 * i + c] /
                                                                           refined[f]->poles[4 * i + 3];
        return true;
    }

    // All curves at once on `knots`: poles of curve f in columns 3f .. 3f + 2.
    static int FitOn(const Input& in, const std::vector<int>& fitted, const std::vector<double>& knots,
                     const std::vector<double>& fixed_at, const std::vector<double>& fixed_values, CurvePtr& space,
                     std::vector<double>& poles) {
        space.reset(FFU_create_empty_BCURVE_DATA(in.degree + 1, static_cast<int>(knots.size()) - in.degree - 1, 0));
        if (!space) return -2;
        std::copy(knots.begin(), knots.end(), space->knots);
        const int n = static_cast<int>(fitted.size()), order = in.degree + 1, q = Samples(order);
        int spans = 0;
        for (int i = 0; i + 1 < space->pole_count + space->order; ++i) spans += space->knots[i + 1] > space->knots[i];
        const int dimension = 3 * n;
        PointsPtr points(FFU_construct_data_point_info(dimension, 1, spans * q));
        if (!points) return -2;
        int k = 0;
        for (int i = 0; i + 1 < space->pole_count + space->order; ++i) {
            const double a = space->knots[i], b = space->knots[i + 1];
            if (!(b > a)) continue;
            const double* targets = SpanTargets(in, fitted, order, a, b);
            if (!targets)
                return RDEBUG_REFUSE(-2, "M_RAIL_refit_flagged_crvs", "a curve not evaluated in [%g, %g]", a, b);
            for (int r = 0; r < q; ++r, ++k) {
                points->params[0][k] = SampleAt(a, b, order, r);
                for (int f = 0; f < n; ++f)
                    for (int c = 0; c < 3; ++c) points->coords[3 * f + c][k] = targets[(r * n + f) * 3 + c];
            }
        }
        static constexpr double kNoFairing[3] = {0.0, 0.0, 0.0};
        poles.assign(static_cast<std::size_t>(space->pole_count) * dimension, 0.0);
        const int status = M_RAIL_constr_refit_poles(space.get(), points.get(), nullptr, nullptr,
                                                     static_cast<int>(fixed_at.size()), fixed_values.data(),
                                                     fixed_at.data(), dimension, kNoFairing, poles.data());
        return status == 0 ? 0 : RDEBUG_REFUSE(-2, "M_RAIL_refit_flagged_crvs", "common fit failed (%d)", status);
    }

    static BCURVE_DATA* Curve(const BCURVE_DATA& space, const std::vector<double>& poles, int n, int k) {
        BCURVE_DATA* c = FFU_create_empty_BCURVE_DATA(space.order, space.pole_count, 0);
        if (!c) return nullptr;
        std::copy(space.knots, space.knots + space.pole_count + space.order, c->knots);
        for (int i = 0; i < space.pole_count; ++i) {
            for (int a = 0; a < 3; ++a) c->poles[4 * i + a] = poles[(static_cast<std::size_t>(i) * n + k) * 3 + a];
            c->poles[4 * i + 3] = 1.0;
        }
        return c;
    }

    // The spans where some curve leaves its target by more than its share,
    // each with its miss as a multiple of that share. In each span the fitted
    // curves are compared with their targets at equal parameters (a bound of
    // the distance); only points beyond the share are searched for their
    // nearest point on the fitted curve, the farthest first: the first that
    // stays beyond it fails the span (its miss is the ratio), and a span
    // whose points all come within it passes.
    static int Misses(const Input& in, const std::vector<int>& refitted, const BCURVE_DATA* space,
                      const std::vector<double>& poles, std::vector<SpanMiss>& misses) {
        misses.clear();
        const int n = static_cast<int>(refitted.size()), order = space->order, p = order - 1;
        std::vector<CurvePtr> fitted(n);  // made where a search needs them
        std::vector<HandlePtr> handles(n);
        struct Beyond {
            double ratio, s;
            int f;
            double target[3];
        };
        std::vector<Beyond> beyond;
        std::vector<double> basis(space->order);
        for (int i = p; i < space->pole_count; ++i) {
            const double a = space->knots[i], b = space->knots[i + 1];
            if (!(b > a)) continue;
            beyond.clear();
            const double* targets = SpanTargets(in, refitted, order, a, b);
            if (!targets) return -2;
            for (int r = Samples(order); r < Samples(order) + Checks(order); ++r) {
                const double s = SampleAt(a, b, order, r);
                // One basis serves every fitted curve: they share the knots.
                Orvo::Math::BasisFuns(i, s, p, space->knots, basis.data());
                for (int f = 0; f < n; ++f) {
                    const double limit = kToleranceShare * in.tolerances[refitted[f]];
                    Beyond x{0.0, s, f, {}};
                    std::copy_n(targets + (r * n + f) * 3, 3, x.target);
                    double y[3] = {0.0, 0.0, 0.0};
                    for (int k = 0; k <= p; ++k)
                        for (int c = 0; c < 3; ++c)
                            y[c] += basis[k] * poles[(static_cast<std::size_t>(i - p + k) * n + f) * 3 + c];
                    x.ratio = Orvo::Math::Distance(x.target, y) / limit;
                    if (x.ratio > 1.0) beyond.push_back(x);
                }
            }
            std::sort(beyond.begin(), beyond.end(), [](const Beyond& u, const Beyond& v) { return u.ratio > v.ratio; });
            for (const Beyond& x : beyond) {
                const double limit = kToleranceShare * in.tolerances[refitted[x.f]];
                if (!handles[x.f]) {
                    fitted[x.f].reset(Curve(*space, poles, n, x.f));
                    if (!fitted[x.f] || !(handles[x.f] = HandlePtr(ev09p1(fitted[x.f].get())))) return -2;
                }
                double t = x.s, y[3];
                if (!EVC_closest_on_range(em015a(x.target, handles[x.f].get(), 1, x.s, 0, &t, y))) return -2;
                const double ratio = std::min(x.ratio, Orvo::Math::Distance(x.target, y) / limit);
                if (ratio > 1.0) {
                    misses.push_back({a, b, ratio});
                    break;
                }
            }
        }
        return 0;
    }

    // Splits each failing span into pieces enough for its miss, none shorter
    // than the layout's shortest span; false when nothing can be split or the
    // span limit would be passed.
    static bool Split(const std::vector<SpanMiss>& misses, Layout& layout, int max_spans) {
        const int p = static_cast<int>(std::count(layout.knots.begin(), layout.knots.end(), layout.knots.front())) - 1;
        int spans = 0;
        for (std::size_t i = 0; i + 1 < layout.knots.size(); ++i)
            spans += layout.knots[i + 1] > layout.knots[i] ? 1 : 0;
        // The knots for the failing spans, each split into at most `most` pieces.
        auto knots_for = [&](int most) {
            std::vector<double> added;
            for (const SpanMiss& miss : misses) {
                // A smooth target's miss falls as h^(p + 1): pieces for the
                // ratio, at least two (a break within the span falls slower).
                int pieces = static_cast<int>(std::ceil(std::pow(miss.ratio, 1.0 / (p + 1)) * 1.1));
                pieces = std::clamp(pieces, 2, most);
                pieces = std::min(pieces, static_cast<int>((miss.b - miss.a) / layout.shortest));
                // Fewer breaks inside than the pieces asked for: the span is split
                // at them alone (the composed curves jump in a derivative there,
                // which a knot elsewhere follows only slowly).
                const auto first = std::upper_bound(layout.breaks.begin(), layout.breaks.end(),
                                                    miss.a + layout.shortest);
                const auto last = std::lower_bound(first, layout.breaks.end(), miss.b - layout.shortest);
                if (last > first && last - first < pieces) {
                    double previous = miss.a;
                    for (auto it = first; it != last; ++it)
                        if (*it - previous > layout.shortest) added.push_back(previous = *it);
                    continue;
                }
                for (int k = 1; k < pieces; ++k) added.push_back(miss.a + (miss.b - miss.a) * k / pieces);
            }
            return added;
        };
        // Past the span limit, each failing span is halved instead.
        std::vector<double> added = knots_for(kMaxPieces);
        if (max_spans > 0 && spans + static_cast<int>(added.size()) > max_spans) added = knots_for(2);
        if (added.empty()) return false;
        if (max_spans > 0 && spans + static_cast<int>(added.size()) > max_spans) return false;
        layout.knots.insert(layout.knots.end(), added.begin(), added.end());
        std::sort(layout.knots.begin(), layout.knots.end());
        return true;
    }

    // What removing simple knot r of the fitted curves would cost them at
    // most, as a multiple of each curve's share of its tolerance: the gap
    // that the knot removal of Tiller leaves between the poles computed from
    // either side (for one removal it bounds the change of the curve).
    static double RemovalCost(const Input& in, const std::vector<int>& fitted, const BCURVE_DATA& space,
                              const std::vector<double>& poles, int r) {
        const int p = space.order - 1, n = static_cast<int>(fitted.size()), first = r - p, last = r - 1;
        const double* U = space.knots;
        const double u = U[r];
        double worst = 0.0;
        for (int f = 0; f < n; ++f) {
            auto pole = [&](int i, int c) { return poles[(static_cast<std::size_t>(i) * n + f) * 3 + c]; };
            // temp[0] = P[first - 1], temp[last + 1 - off] = P[last + 1].
            const int off = first - 1;
            std::vector<std::array<double, 3>> temp(static_cast<std::size_t>(last - off + 2));
            for (int c = 0; c < 3; ++c) temp[0][c] = pole(off, c), temp[last + 1 - off][c] = pole(last + 1, c);
            int i = first, j = last, ii = 1, jj = last - off;
            while (j - i > 0) {
                const double ai = (u - U[i]) / (U[i + p + 1] - U[i]), aj = (u - U[j]) / (U[j + p + 1] - U[j]);
                for (int c = 0; c < 3; ++c) {
                    temp[ii][c] = (pole(i, c) - (1.0 - ai) * temp[ii - 1][c]) / ai;
                    temp[jj][c] = (pole(j, c) - aj * temp[jj + 1][c]) / (1.0 - aj);
                }
                ++i, ++ii, --j, --jj;
            }
            double gap = 0.0;
            if (j - i < 0) {
                gap = Orvo::Math::Distance(temp[ii - 1].data(), temp[jj + 1].data());
            } else {
                const double ai = (u - U[i]) / (U[i + p + 1] - U[i]);
                double q[3];
                for (int c = 0; c < 3; ++c) q[c] = ai * temp[ii + 1][c] + (1.0 - ai) * temp[ii - 1][c];
                double at[3] = {pole(i, 0), pole(i, 1), pole(i, 2)};
                gap = Orvo::Math::Distance(at, q);
            }
            worst = std::max(worst, gap / (kToleranceShare * in.tolerances[fitted[f]]));
        }
        return worst;
    }

    // Removes knots the fit does not need: of the simple knots the refinement
    // added (crossings and breaks stay), those whose removal would cost each
    // curve least, no two neighbours, in one batch; the curves are fitted
    // again without them and the batch is kept when every curve stays met,
    // else its cheaper half is tried once. False when nothing was removed.
    static bool RemoveUnneeded(const Input& in, const std::vector<int>& fitted, const std::vector<double>& fixed_at,
                               const std::vector<double>& fixed_values, Layout& layout, CurvePtr& space,
                               std::vector<double>& poles, int* status) {
        const int p = space->order - 1;
        std::vector<std::pair<double, double>> candidates;  // cost, knot
        bool previous = false;                              // the knot before was taken
        for (int r = p + 1; r < space->pole_count; ++r) {
            const double u = space->knots[r];
            const bool simple = space->knots[r - 1] < u && u < space->knots[r + 1];
            const bool kept = std::find(layout.kept.begin(), layout.kept.end(), u) != layout.kept.end();
            const double cost = simple && !kept && !previous ? RemovalCost(in, fitted, *space, poles, r) : HUGE_VAL;
            previous = cost <= kRemovalShare;
            if (previous) candidates.push_back({cost, u});
        }
        std::sort(candidates.begin(), candidates.end());
        for (std::size_t batch = candidates.size(); batch > 0; batch = batch == candidates.size() ? batch / 2 : 0) {
            std::vector<double> remove;
            for (std::size_t k = 0; k < batch; ++k) remove.push_back(candidates[k].second);
            std::sort(remove.begin(), remove.end());
            std::vector<double> knots;
            for (double u : layout.knots)
                if (!std::binary_search(remove.begin(), remove.end(), u)) knots.push_back(u);
            CurvePtr fewer;
            std::vector<double> fewer_poles;
            std::vector<SpanMiss> misses;
            if ((*status = FitOn(in, fitted, knots, fixed_at, fixed_values, fewer, fewer_poles)) != 0 ||
                (*status = Misses(in, fitted, fewer.get(), fewer_poles, misses)) != 0)
                return false;
            if (!misses.empty()) continue;
            layout.knots = std::move(knots);
            space = std::move(fewer);
            poles = std::move(fewer_poles);
            return true;
        }
        return false;
    }
};

}  // namespace

int Orvo::Surfaces::NetworkFit::RefitOnCommonParameters(const CommonRefitInput& in, int* poles_out, bool* met) {
    return CommonParameterRefit::Run(in, poles_out, met);
}
