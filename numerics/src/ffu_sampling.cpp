// Curve sampling, data-point parameterisation and knot vectors for B-spline fits.
#include "numerics/ffu_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/records.h"
#include "numera/bspline_basis.h"
#include "numera/tol.h"

namespace {

// Knots and parameters closer than this are the same value (numera/tol.h).
using Orvo::Numera::kKnotMergeTolerance;
// Arc lengths below this are zero; corrections whose square is at most
// FFU_ARCLENGTH_CONVERGED2 count as converged.
constexpr double kLengthZero = 1e-8;
// The span repair gives up after this many removals and count raises.
constexpr int kRepairSteps = 150;

// Scratch memory of the host and knot arrays of evaluator memory; null when
// memory runs out, which the operations here report as a failure status (and
// say as their refusal).
void* host_block(std::size_t bytes) {
    try {
        return SM_alloc(bytes);
    } catch (const Orvo::Error::Severe& e) {
        if (e.IsOutOfMemory()) return nullptr;
        throw;
    }
}
double* host_doubles(std::size_t count) { return static_cast<double*>(host_block(sizeof(double) * count)); }
double* ev_knots(std::size_t count) {
    try {
        return static_cast<double*>(evallo(sizeof(double) * count, "ev"));
    } catch (const Orvo::Error::Severe& e) {
        if (e.IsOutOfMemory()) return nullptr;
        throw;
    }
}

bool usable(const DATA_POINT_INFO* p) {
    return p && p->num_points >= 1 && p->num_params >= 1 && p->params && p->params[0] && p->coords;
}

// Parameter interval [t0, t1] of an evaluator curve.
void curve_interval(CALC_CURVE_struct_s* curve, double& t0, double& t1) {
    double range[2] = {0.0, 0.0};
    evcrvp(curve, range);
    t0 = range[0];
    t1 = range[1];
}

double curve_length(CALC_CURVE_struct_s* curve, double a, double b) {
    double range[2] = {a, b};
    return ev_crv_length(curve, range, 0.0);
}

}  // namespace

int FFU_get_PNT_data_parameters(const double range[2], int centripetal, DATA_POINT_INFO* points) {
    if (!range || !usable(points)) return RDEBUG_REFUSE(2, __func__, "no range, or no points or parameters");
    // No parameters to map onto.
    if (!std::isfinite(range[0]) || !std::isfinite(range[1]))
        return RDEBUG_REFUSE(2, __func__, "range [%g, %g] not finite", range[0], range[1]);
    const int n = points->num_points;
    const int rows = std::min(points->num_coords, 3);
    double* d = host_doubles(static_cast<std::size_t>(n));
    if (!d) return RDEBUG_REFUSE(2, __func__, "out of memory for %d points", n);
    d[0] = 0.0;
    for (int i = 1; i < n; ++i) {
        double sum = 0.0;
        for (int r = 0; r < rows; ++r) {
            double delta = points->coords[r][i] - points->coords[r][i - 1];
            sum += delta * delta;
        }
        double chord = std::sqrt(sum);
        d[i] = d[i - 1] + (centripetal ? std::sqrt(chord) : chord);
    }
    const double a = range[0], b = range[1];
    const double total = d[n - 1];
    double* t = points->params[0];
    int status = 0;
    if (!std::isfinite(total)) {
        status = 2;  // a NaN or infinite coordinate has no parameter
    } else {
        t[0] = a;
        if (std::fabs(total) <= EQ_ask_number_tolerance()) {
            for (int i = 1; i < n; ++i) t[i] = t[i - 1] + (b - a) / (n - 1);
        } else {
            for (int i = 1; i < n; ++i) t[i] = a + (b - a) * d[i] / total;
        }
    }
    SM_free(d);
    return status;
}

double* FFU_select_a_knot_vector(const DATA_POINT_INFO* points, int last_point, int last_pole, int degree) {
    const int m = last_point, n = last_pole, p = degree;
    // Fewer points than poles leave spans without data: no knot vector.
    if (!usable(points) || m < n || p < 1 || n < p || m >= points->num_points)
        return RDEBUG_REFUSE(nullptr, __func__, "no points, or last point %d, last pole %d, degree %d of %d points", m,
                             n, p, points ? points->num_points : 0);
    const double* t = points->params[0];
    // Knots averaged from parameters out of order (or not numbers) would not
    // be a knot vector.
    for (int i = 0; i <= m; ++i)
        if (!std::isfinite(t[i]) || (i > 0 && !(t[i] >= t[i - 1])))
            return RDEBUG_REFUSE(nullptr, __func__, "parameter %d (%g) not finite or below the one before", i, t[i]);
    double* knots = ev_knots(static_cast<std::size_t>(n + p + 2));
    if (!knots) return RDEBUG_REFUSE(nullptr, __func__, "out of evaluator memory for %d knots", n + p + 2);
    for (int i = 0; i <= p; ++i) {
        knots[i] = t[0];
        knots[n + 1 + i] = t[m];
    }
    if (m == n) {
        // Averaging: each interior knot is the mean of p consecutive parameters,
        // which keeps the interpolation matrix well conditioned.
        for (int i = 1; i <= n - p; ++i) {
            double sum = 0.0;
            for (int j = i; j <= i + p - 1; ++j) sum += t[j];
            knots[p + i] = sum / p;
        }
    } else {
        // Approximation: spread the interior knots so that every span holds
        // about (m + 1) / (n - p + 1) parameters.
        const double d = static_cast<double>(m + 1) / static_cast<double>(n - p + 1);
        for (int i = 1; i <= n - p; ++i) {
            int j = static_cast<int>(std::floor(i * d));
            double a = i * d - j;
            knots[p + i] = (1.0 - a) * t[j - 1] + a * t[j];
        }
    }
    return knots;
}

double* FFU_merge_two_knot_vectors(int count1, const double* knots1, int count2, const double* knots2,
                                   int* merged_count) {
    if (!merged_count) return RDEBUG_REFUSE(nullptr, __func__, "no count output");
    if (count1 <= 0 || !knots1) {
        *merged_count = count2;
        return knots2 && count2 > 0 ? FFU_copy_a_knot_vector(count2, knots2) : nullptr;
    }
    if (count2 <= 0 || !knots2) {
        *merged_count = count1;
        return FFU_copy_a_knot_vector(count1, knots1);
    }
    const double first = knots1[0], last = knots1[count1 - 1];
    if (knots2[0] < first || knots2[count2 - 1] > last)
        return RDEBUG_REFUSE(nullptr, __func__, "second vector [%g, %g] beyond the first [%g, %g]", knots2[0],
                             knots2[count2 - 1], first, last);

    // Values of the second vector strictly inside a span of the first.
    double* added = host_doubles(static_cast<std::size_t>(count2));
    if (!added) return RDEBUG_REFUSE(nullptr, __func__, "out of memory for %d knots", count2);
    int n_added = 0;
    for (int s = 0; s < count2; ++s) {
        const double v = knots2[s];
        for (int i = 0; i + 1 < count1; ++i) {
            if (std::fabs(v - knots1[i]) <= kKnotMergeTolerance || std::fabs(v - last) <= kKnotMergeTolerance) break;
            if (v - knots1[i] > kKnotMergeTolerance && knots1[i + 1] - v > kKnotMergeTolerance) {
                added[n_added++] = v;
                break;
            }
        }
    }
    const int total = count1 + n_added;
    double* merged = ev_knots(static_cast<std::size_t>(total));
    if (!merged) {
        SM_free(added);
        return RDEBUG_REFUSE(nullptr, __func__, "out of evaluator memory for %d knots", total);
    }
    std::memcpy(merged, knots1, sizeof(double) * static_cast<std::size_t>(count1));
    if (n_added > 0) {
        std::memcpy(merged + count1, added, sizeof(double) * static_cast<std::size_t>(n_added));
        FFU_heap_sort(total, merged);
    }
    SM_free(added);
    *merged_count = total;
    return merged;
}

int FFU_compute_common_knot_vector(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points_for_averaging,
                                   DATA_POINT_INFO** points_to_repair, int curve_count, int degree, int knot_count,
                                   int fixed_count, const double* fixed_knots, double* knots_out) {
    const int p = degree, N = knot_count;
    if (!points_for_averaging || !points_to_repair || !knots_out || (fixed_count > 0 && !fixed_knots))
        return RDEBUG_REFUSE(2, __func__, "no points, output or fixed knots");
    if (curve_count < 1 || p < 1 || N < 2 * (p + 1))
        return RDEBUG_REFUSE(2, __func__, "%d curves, degree %d, %d knots", curve_count, p, N);
    for (int c = 0; c < curve_count; ++c)
        if (!usable(points_for_averaging[c]) || !usable(points_to_repair[c]))
            return RDEBUG_REFUSE(2, __func__, "points of curve %d empty", c);

    const DATA_POINT_INFO* first = points_for_averaging[0];
    double* common = host_doubles(static_cast<std::size_t>(N));
    if (!common) return RDEBUG_REFUSE(2, __func__, "out of memory for %d knots", N);
    std::fill(common, common + N, 0.0);
    for (int i = 0; i <= p; ++i) {
        common[i] = first->params[0][0];
        common[N - p - 1 + i] = first->params[0][first->num_points - 1];
    }
    // The interior is the mean over the curves of each curve's own choice.
    for (int c = 0; c < curve_count; ++c) {
        const DATA_POINT_INFO* pts = points_for_averaging[c];
        double* own = FFU_select_a_knot_vector(pts, pts->num_points - 1, N - p - 2, p);
        if (!own) {
            SM_free(common);
            return RDEBUG_REFUSE(2, __func__, "no knot vector of curve %d", c);
        }
        for (int i = p + 1; i <= N - p - 2; ++i) common[i] += own[i] / curve_count;
        evfree(own, "ev");
    }

    double* merged = common;
    int merged_count = N;
    bool merged_is_ev = false;
    if (fixed_count > 0) {
        merged = FFU_merge_two_knot_vectors(fixed_count, fixed_knots, N, common, &merged_count);
        if (!merged) {
            SM_free(common);
            return RDEBUG_REFUSE(2, __func__, "fixed knots not merged");
        }
        merged_is_ev = true;
    }
    int status = FFU_improve_common_knot_vector(curves, points_to_repair, curve_count, p, merged_count, merged, N,
                                                fixed_count, fixed_knots, knots_out);
    if (merged_is_ev) evfree(merged, "ev");
    SM_free(common);
    return status;
}

int FFU_improve_common_knot_vector(CALC_CURVE_struct_s** curves, DATA_POINT_INFO** points, int curve_count, int degree,
                                   int current_count, double* knots, int wanted_count, int fixed_count,
                                   const double* fixed_knots, double* knots_out) {
    const int p = degree, N = wanted_count;
    int K = current_count;
    if (!points || !knots || !knots_out || (fixed_count > 0 && !fixed_knots))
        return RDEBUG_REFUSE(2, __func__, "no points, knots, output or fixed knots");
    if (curve_count < 1 || p < 0 || K < 2 * (p + 1))
        return RDEBUG_REFUSE(2, __func__, "%d curves, degree %d, %d knots", curve_count, p, K);
    for (int c = 0; c < curve_count; ++c)
        if (!usable(points[c])) return RDEBUG_REFUSE(2, __func__, "points of curve %d empty", c);
    // The span scan skips spans it cannot order; knots that are not numbers or
    // decrease would come back unrepaired as if they were a knot vector.
    if (!Orvo::Math::KnotsNonDecreasing(knots, K, __func__)) return 2;

    auto near_fixed = [&](double v) {
        for (int i = 0; i < fixed_count; ++i)
            if (std::fabs(v - fixed_knots[i]) <= kKnotMergeTolerance) return true;
        return false;
    };
    auto remove_knot = [&](int index) {
        for (int i = index; i + 1 < K; ++i) knots[i] = knots[i + 1];
        knots[K - 1] = -1.0;
        --K;
    };

    int required = 1, steps = 0;
    bool done = false;
    while (!done) {
        bool removed = false;
        for (int e = p; e <= K - p - 2 && !removed; ++e) {
            const double lo = knots[e], hi = knots[e + 1];
            if (!(hi > lo)) continue;
            for (int c = 0; c < curve_count && !removed; ++c) {
                DATA_POINT_INFO* pts = points[c];
                int count = 0;
                for (int i = 0; i < pts->num_points; ++i) {
                    double t = pts->params[0][i];
                    if (t > hi) break;
                    if (t >= lo) ++count;
                }
                if (count >= required) continue;
                if (K > N) {
                    bool lower_ok = std::fabs(lo - knots[p]) > kKnotMergeTolerance && !near_fixed(lo);
                    bool upper_ok = std::fabs(hi - knots[K - p - 1]) > kKnotMergeTolerance && !near_fixed(hi);
                    if (lower_ok || upper_ok) {
                        remove_knot(lower_ok ? e : e + 1);
                        removed = true;
                        if (++steps >= kRepairSteps) done = true;
                        break;
                    }
                }
                if (required == 1 && pts->num_points < K - p - 1) {
                    int status = FFU_insert_a_new_data_point(curves ? curves[c] : nullptr, pts, lo, hi);
                    if (status != 0) return status;
                }
            }
        }
        if (done || removed) continue;
        if (K <= N) break;
        ++required;
        if (++steps >= kRepairSteps) break;
    }
    if (K > N) return RDEBUG_REFUSE(2, __func__, "%d knots after the repair, more than the %d wanted", K, N);
    std::memcpy(knots_out, knots, sizeof(double) * static_cast<std::size_t>(K));
    return 0;
}

int FFU_insert_a_new_data_point(CALC_CURVE_struct_s* curve, DATA_POINT_INFO* points, double span_start,
                                double span_end) {
    if (!usable(points) || points->num_points < 2 || points->num_coords < 1)
        return RDEBUG_REFUSE(2, __func__, "no points, or fewer than two, or no coordinates");
    const int n = points->num_points;
    const double* t = points->params[0];
    int gap = -1;
    for (int i = 0; i + 1 < n; ++i) {
        if (t[i] < span_start && span_end < t[i + 1]) {
            gap = i;
            break;
        }
    }
    if (gap < 0) return RDEBUG_REFUSE(2, __func__, "no gap between points around [%g, %g]", span_start, span_end);

    double xyz[3] = {0.0, 0.0, 0.0};
    double t_new;
    if (curve) {
        // The new point halves the gap's arc length rather than its parameter
        // interval, so it stays in the middle on unevenly parametrised curves.
        double t0, t1;
        curve_interval(curve, t0, t1);
        double ls = curve_length(curve, t[gap], t[gap + 1]);
        double lb = curve_length(curve, t0, t[gap]);
        double lt = curve_length(curve, t0, t1);
        double error = 0.0;
        t_new = FFU_locate_pnt_on_crv_by_arclength(curve, lb + ls / 2.0, lt, nullptr, &error);
        if (!(error * error <= FFU_ARCLENGTH_CONVERGED2))
            return RDEBUG_REFUSE(2, __func__, "arc-length search missed by %g", error);
        double out[3];
        if (evcrve(curve, 0, t_new, out) != 0) return RDEBUG_REFUSE(2, __func__, "curve not evaluated at %g", t_new);
        std::memcpy(xyz, out, sizeof xyz);
    } else {
        for (int r = 0; r < std::min(points->num_coords, 3); ++r)
            xyz[r] = 0.5 * (points->coords[r][gap] + points->coords[r][gap + 1]);
        t_new = 0.5 * (t[gap] + t[gap + 1]);
    }

    // Rebuild both matrices one point wider; the record keeps its parameter rows
    // (further rows of the new point take the mean of its neighbours) and its
    // flags grow with the points.
    double** coords = FFU_construct_matrix_ff(points->num_coords, n + 1);
    double** params = FFU_construct_matrix_ff(points->num_params, n + 1);
    unsigned char* flags = static_cast<unsigned char*>(host_block(static_cast<std::size_t>(n + 1)));
    if (!coords || !params || !flags) {
        FFU_destruct_matrix_ff(coords);
        FFU_destruct_matrix_ff(params);
        SM_free(flags);
        return RDEBUG_REFUSE(2, __func__, "out of memory for %d points", n + 1);
    }
    auto widen = [&](double** from, double** to, int r, double value) {
        std::memcpy(to[r], from[r], sizeof(double) * static_cast<std::size_t>(gap + 1));
        to[r][gap + 1] = value;
        std::memcpy(to[r] + gap + 2, from[r] + gap + 1, sizeof(double) * static_cast<std::size_t>(n - gap - 1));
    };
    for (int r = 0; r < points->num_coords; ++r) widen(points->coords, coords, r, r < 3 ? xyz[r] : 0.0);
    widen(points->params, params, 0, t_new);
    for (int r = 1; r < points->num_params; ++r)
        widen(points->params, params, r, 0.5 * (points->params[r][gap] + points->params[r][gap + 1]));
    for (int i = 0; i <= n; ++i) {
        int from = i <= gap ? i : i - 1;
        flags[i] = i == gap + 1 ? 1 : (points->flags ? points->flags[from] : 1);
    }
    FFU_destruct_matrix_ff(points->coords);
    FFU_destruct_matrix_ff(points->params);
    SM_free(points->flags);
    points->coords = coords;
    points->params = params;
    points->flags = flags;
    points->num_points = n + 1;
    return 0;
}

double FFU_locate_pnt_on_crv_by_arclength(CALC_CURVE_struct_s* curve, double arc_length, double total_length,
                                          const double* start_guess, double* error) {
    double dummy;
    double& err = error ? *error : dummy;
    if (!curve) {
        err = 1.0;  // no curve: a failure by the callers' test
        return RDEBUG_REFUSE(0.0, __func__, "no curve");
    }
    double t0, t1;
    curve_interval(curve, t0, t1);
    const double s = arc_length, L = total_length;
    err = 0.0;
    if (!(s >= kLengthZero)) return t0;
    if (std::fabs(s - L) < kLengthZero) return t1;

    // Residual g(x) = length(t0, x) - s and its Newton step g / |C'(x)|. A
    // vanishing speed gives a step wider than the interval, which sends the
    // search to the bracketing branches. With a start guess the length up to
    // it is measured once and each residual adds only the piece from there:
    // callers walking along a curve then integrate short pieces.
    double anchor = t0, anchor_length = 0.0;
    if (start_guess && *start_guess > t0 && *start_guess <= t1) {
        anchor = *start_guess;
        anchor_length = curve_length(curve, t0, anchor);
    }
    auto residual = [&](double x) {
        const double piece = x >= anchor ? curve_length(curve, anchor, x) : -curve_length(curve, x, anchor);
        return anchor_length + piece - s;
    };
    auto newton_step = [&](double x, double g) {
        double out[6];
        double speed = 0.0;
        if (evcrve(curve, 1, x, out) == 0) speed = std::sqrt(out[3] * out[3] + out[4] * out[4] + out[5] * out[5]);
        if (!(speed > 0.0) || !std::isfinite(g / speed)) return (g < 0 ? -2.0 : 2.0) * (t1 - t0);
        return g / speed;
    };
    auto same_sign = [](double a, double b) { return (a < 0.0) == (b < 0.0); };

    double x = start_guess ? *start_guess : t0 + (t1 - t0) * s / L;
    if (!(x >= t0 && x <= t1)) x = std::clamp(std::isfinite(x) ? x : t0, t0, t1);
    double lo = t0, hi = t1, g_lo = -s;
    double g = residual(x), m = newton_step(x, g);

    // Safeguarded start: halve the bracket until a Newton step stays inside it.
    for (int round = 0; round < 10; ++round) {
        if (same_sign(g, g_lo)) {
            if (std::fabs(m) <= hi - x) break;
            lo = x;
            g_lo = g;
            x = 0.5 * (x + hi);
        } else {
            if (std::fabs(m) <= x - lo) break;
            hi = x;
            x = 0.5 * (lo + x);
        }
        g = residual(x);
        m = newton_step(x, g);
    }

    // Newton while the steps shrink.
    double last = t1 - t0;
    for (int step = 0; step < 20 && std::fabs(m) <= std::fabs(last); ++step) {
        last = m;
        if (m * m <= FFU_ARCLENGTH_CONVERGED2) {
            err = m;
            return x;
        }
        x = std::clamp(x - m, t0, t1);
        g = residual(x);
        m = newton_step(x, g);
    }

    // Fallback: march towards the bracket end in tenths until the residual
    // changes sign, then bisect.
    double f = residual(x);
    const bool below = same_sign(f, g_lo);
    const double target = below ? hi : lo;
    const double stride = (target - x) / 10.0;
    double a = x, fa = f, b = x;
    bool bracketed = false;
    for (int k = 1; k <= 10; ++k) {
        b = (k == 10) ? target : x + k * stride;
        double fb = residual(b);
        if (!same_sign(fb, fa)) {
            bracketed = true;
            break;
        }
        a = b;
        fa = fb;
    }
    if (!bracketed || !std::isfinite(f)) {
        err = t1 - t0;  // no sign change: report failure through the error
        return RDEBUG_REFUSE(x, __func__, "arc length %g of %g not bracketed from %g", s, L, x);
    }
    double mid = 0.5 * (a + b), half = 0.5 * std::fabs(b - a);
    for (int k = 0; k < 200 && half * half > FFU_ARCLENGTH_CONVERGED2; ++k) {
        double fm = residual(mid);
        if (same_sign(fm, fa)) {
            a = mid;
            fa = fm;
        } else {
            b = mid;
        }
        mid = 0.5 * (a + b);
        half = 0.5 * std::fabs(b - a);
    }
    err = half;
    return mid;
}

namespace {

// One pass of the limit test over [lo, hi]; on failure the violated limit.
bool within(double x, double lo, double hi, bool has_lo, bool has_hi, bool incl_lo, bool incl_hi, double e,
            double& violated) {
    if (has_lo && !(incl_lo ? x >= lo - e : x >= lo + e)) {
        violated = lo;
        return false;
    }
    if (has_hi && !(incl_hi ? x <= hi + e : x <= hi - e)) {
        violated = hi;
        return false;
    }
    return true;
}

// Limits that wrap round the seam of a closed curve differ by more than
// kParameterTolerance.
using Orvo::Numera::kParameterTolerance;

}  // namespace

bool FFU_IsValueOnCurveWithinLimits(double value, const double limits[2], const bool has_limit[2],
                                    const bool inclusive[2], double tolerance, const double curve_range[2], bool closed,
                                    double* violated_limit) {
    if (violated_limit) *violated_limit = value;
    if (!limits || !has_limit || !inclusive) return RDEBUG_REFUSE(false, __func__, "no limits");
    const double x = value, lo = limits[0], hi = limits[1], e = tolerance;
    double violated = x;
    bool pass;
    if (closed && has_limit[0] && has_limit[1] && curve_range && hi < lo - kParameterTolerance) {
        // Wrapping limits: [lo, range end] or [range start, hi].
        double first = x, second = x;
        pass = within(x, lo, curve_range[1], true, true, inclusive[0], true, e, first) ||
               within(x, curve_range[0], hi, true, true, true, inclusive[1], e, second);
        if (!pass) violated = std::fabs(first - lo) > kParameterTolerance ? second : first;
    } else {
        pass = within(x, lo, hi, has_limit[0], has_limit[1], inclusive[0], inclusive[1], e, violated);
    }
    if (!pass && violated_limit) *violated_limit = violated;
    return pass;
}
