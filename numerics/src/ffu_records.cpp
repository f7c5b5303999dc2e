// Record utilities of the freeform numerics over the evaluator library's
// B-curve and B-surface records.
#include "numerics/ffu_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "calculus/surface_copy.h"
#include "numera/tol.h"

namespace {

constexpr const char* kEv = "ev";
// The start of a closed curve is moved only to a parameter this far inside [0, 1].
constexpr double kMinShift = 0.01;

// Evaluator arrays of a record under construction: released together unless a
// record constructor has taken them over (kept). An allocation that fails
// releases whatever was taken before it.
class EvArrays {
public:
    EvArrays() = default;
    EvArrays(const EvArrays&) = delete;
    EvArrays& operator=(const EvArrays&) = delete;
    ~EvArrays() {
        if (!m_kept)
            for (int i = m_count - 1; i >= 0; --i) evfree(m_blocks[i], kEv);
    }
    double* doubles(std::size_t count) { return static_cast<double*>(take(sizeof(double) * count)); }
    // Row-pointer array over one pole block of nu x nv poles (four doubles
    // each), row j at j x nu x 4; every weight 1 when `unit_weights`.
    double** pole_rows(int nu, int nv, bool unit_weights) {
        double* block = doubles(static_cast<std::size_t>(nu) * nv * 4);
        double** rows = static_cast<double**>(take(sizeof(double*) * static_cast<std::size_t>(nv)));
        for (int j = 0; j < nv; ++j) rows[j] = block + static_cast<std::size_t>(j) * nu * 4;
        if (unit_weights)
            for (std::size_t i = 0; i < static_cast<std::size_t>(nu) * nv; ++i) block[4 * i + 3] = 1.0;
        return rows;
    }
    void keep() { m_kept = true; }

private:
    void* take(std::size_t bytes) {
        void* p = evallo(bytes, kEv);
        m_blocks[m_count++] = p;
        return p;
    }
    void* m_blocks[6] = {};
    int m_count = 0;
    bool m_kept = false;
};

// Records given to a constructor are kept only when it accepts them.
template <class R>
R* adopt(EvArrays& arrays, R* record) {
    if (record) arrays.keep();
    return record;
}

// Scratch iso-parameter curves, freed on every path.
struct ScratchCurves {
    std::vector<BCURVE_DATA*, Orvo::Memory::SMAlloc<BCURVE_DATA*>> curves;
    ~ScratchCurves() {
        for (BCURVE_DATA* c : curves) ev0952(c);
    }
};

// Index of the widest span j (knots j-1 .. j, j = order .. poles) of a knot
// vector: the later span on ties, the first when every span is empty.
int widest_span(const double* knots, int order, int poles) {
    int best_j = order;
    double best = 0.0;
    for (int j = order; j <= poles; ++j) {
        double width = knots[j] - knots[j - 1];
        if (width > 0.0 && width >= best) {
            best = width;
            best_j = j;
        }
    }
    return best_j;
}

int insert_surface_knot(BSURF_DATA* surface, bool in_u, double value) {
    SURF surf{};
    surf.bsurf = surface;
    return in_u ? bs_insert_u_knot(&surf, value, 1, 0.0) : bs_insert_v_knot(&surf, value, 1, 0.0);
}

}  // namespace

BCURVE_DATA* FFU_copy_a_BCURVE_DATA(const BCURVE_DATA* curve) {
    if (!curve || !curve->knots || !curve->poles || curve->pole_count < 1 || curve->order < 1)
        return RDEBUG_REFUSE(nullptr, __func__, "no curve, knots or poles, or %d poles of order %d",
                             curve ? curve->pole_count : 0, curve ? curve->order : 0);
    const int n = curve->pole_count, k = curve->order;
    try {
        EvArrays arrays;
        double* knots = arrays.doubles(static_cast<std::size_t>(n + k));
        double* poles = arrays.doubles(static_cast<std::size_t>(n) * 4);
        std::memcpy(knots, curve->knots, sizeof(double) * static_cast<std::size_t>(n + k));
        std::memcpy(poles, curve->poles, sizeof(double) * static_cast<std::size_t>(n) * 4);
        const int header[3] = {n, k, curve->closure};
        return adopt(arrays, ev091p(header, knots, poles));
    } catch (const Orvo::Error::Severe&) {
        return RDEBUG_REFUSE(nullptr, __func__, "no evaluator memory for %d poles", n);
    }
}

BSURF_DATA* FFU_copy_a_BSURF_DATA(const BSURF_DATA* surface) { return BSEV_copy_bsurf_data(surface); }

BCURVE_DATA* FFU_create_empty_BCURVE_DATA(int order, int pole_count, int closure) {
    // orders beyond the records' limit are refused before anything is allocated
    if (order < 1 || order > BCEV_MAX_ORDER || pole_count < 1)
        return RDEBUG_REFUSE(nullptr, __func__, "order %d outside [1, %d] or %d poles", order, BCEV_MAX_ORDER,
                             pole_count);
    try {
        EvArrays arrays;
        double* poles = arrays.doubles(static_cast<std::size_t>(pole_count) * 4);
        for (int i = 0; i < pole_count; ++i) poles[4 * i + 3] = 1.0;
        double* knots = arrays.doubles(static_cast<std::size_t>(order) + static_cast<std::size_t>(pole_count));
        const int header[3] = {pole_count, order, closure};
        return adopt(arrays, ev091p(header, knots, poles));
    } catch (const Orvo::Error::Severe&) {
        return RDEBUG_REFUSE(nullptr, __func__, "no evaluator memory for %d poles", pole_count);
    }
}

BSURF_DATA* FFU_create_empty_BSURF_DATA(int order_u, int order_v, int poles_u, int poles_v, int closure_u,
                                        int closure_v) {
    if (order_u < 1 || order_v < 1 || order_u > BCEV_MAX_ORDER || order_v > BCEV_MAX_ORDER || poles_u < 1 ||
        poles_v < 1)
        return RDEBUG_REFUSE(nullptr, __func__, "orders %d, %d outside [1, %d] or %d x %d poles", order_u, order_v,
                             BCEV_MAX_ORDER, poles_u, poles_v);
    try {
        EvArrays arrays;
        double** rows = arrays.pole_rows(poles_u, poles_v, true);
        double* knots_u = arrays.doubles(static_cast<std::size_t>(order_u) + static_cast<std::size_t>(poles_u));
        double* knots_v = arrays.doubles(static_cast<std::size_t>(order_v) + static_cast<std::size_t>(poles_v));
        const int header[6] = {poles_u, poles_v, order_u, order_v, closure_u, closure_v};
        return adopt(arrays, ev43p0(header, knots_u, knots_v, rows));
    } catch (const Orvo::Error::Severe&) {
        return RDEBUG_REFUSE(nullptr, __func__, "no evaluator memory for %d x %d poles", poles_u, poles_v);
    }
}

void FFU_BSURF_DATA_to_SURF(BSURF_DATA* surface, SURF* surf) {
    if (!surf) return;
    surf->type = SURF_TYPE_BSURFACE;
    surf->bsurf = surface;
    const double range[6] = {0.0, 1.0, 0.0, 1.0, 1.0, 1.0};
    std::memcpy(surf->range, range, sizeof range);
    surf->closure_u = surface ? surface->closure_u : 0;
    surf->closure_v = surface ? surface->closure_v : 0;
    surf->reserved = 0;
}

void FFU_init_bsrf_for_evaluation(BSURF_DATA* surface) {
    if (!surface || !surface->eval_cache) return;
    for (int i = 0; i < surface->eval_cache_count; ++i) {
        surface->eval_cache[i].span_u = -1;
        surface->eval_cache[i].span_v = -1;
        surface->eval_cache[i].filled = 0;
    }
}

void FFU_insert_a_knot_to_BCURVE(BCURVE_DATA** curve, double value, int times) {
    if (!curve || !*curve) return;
    if (times < 1) times = 1;
    BCURVE_DATA* copy = FFU_copy_a_BCURVE_DATA(*curve);
    if (!copy) return;
    CALC_CURVE_struct_s* evaluator = ev09p1(copy);
    if (!evaluator) {
        ev0952(copy);
        RDEBUG_REFUSAL(__func__, "curve refused by its record check");
        return;
    }
    try {
        for (int i = 0; i < times; ++i) {
            CALC_CURVE_struct_s* refined = BCEV_add_knot(evaluator, value);
            if (!refined) {
                // A value the curve refuses leaves the knots inserted so far.
                RDEBUG_REFUSAL(__func__, "knot %g refused after %d insertions", value, i);
                break;
            }
            evcrvf(evaluator);
            evaluator = refined;
        }
    } catch (const Orvo::Error::Severe&) {
        evcrvf(evaluator);  // memory ran out: the caller's record stays as it was
        RDEBUG_REFUSAL(__func__, "out of evaluator memory");
        return;
    }
    BCURVE_DATA* result = EVC_ask_bcurve_data(evaluator);
    ev0951(evaluator);
    ev0952(*curve);
    *curve = result;
}

void FFU_insert_span_ctr_knots_to_BCURVE(BCURVE_DATA** curve, int count) {
    if (!curve) return;
    for (int pass = 0; pass < count && *curve; ++pass) {
        const BCURVE_DATA* c = *curve;
        if (c->order > c->pole_count) continue;
        int j = widest_span(c->knots, c->order, c->pole_count);
        FFU_insert_a_knot_to_BCURVE(curve, 0.5 * (c->knots[j - 1] + c->knots[j]), 1);
    }
}

int FFU_insert_span_ctr_knots_to_BSURF(BSURF_DATA* surface, int direction, int count) {
    if (!surface) return RDEBUG_REFUSE(2, __func__, "no surface");
    const bool in_u = direction != 0;
    for (int pass = 0; pass < count; ++pass) {
        const int order = in_u ? surface->order_u : surface->order_v;
        const int poles = in_u ? surface->num_poles_u : surface->num_poles_v;
        const double* knots = in_u ? surface->knots_u : surface->knots_v;
        if (order > poles) continue;
        int j = widest_span(knots, order, poles);
        int status = 2;
        try {
            status = insert_surface_knot(surface, in_u, 0.5 * (knots[j - 1] + knots[j]));
        } catch (const Orvo::Error::Severe&) {
            status = 2;  // memory ran out; knots inserted before stay
        }
        if (status != 0)
            return RDEBUG_REFUSE(status, __func__, "knot %g not inserted (%d)", 0.5 * (knots[j - 1] + knots[j]),
                                 status);
    }
    return 0;
}

int FFU_make_BSURFs_compatible(int n, BSURF_DATA** surfaces, bool direction_u) {
    if (n < 1 || !surfaces) return RDEBUG_REFUSE(2, __func__, "no surfaces, or %d", n);
    for (int i = 0; i < n; ++i)
        if (!surfaces[i]) return RDEBUG_REFUSE(2, __func__, "surface %d missing", i);
    auto order_of = [&](const BSURF_DATA* s) { return direction_u ? s->order_u : s->order_v; };
    const int order = order_of(surfaces[0]);
    for (int i = 1; i < n; ++i)
        if (order_of(surfaces[i]) != order)
            return RDEBUG_REFUSE(2, __func__, "surface %d of order %d, the first of order %d", i, order_of(surfaces[i]),
                                 order);
    if (n == 1) return 0;

    // Iso-parameter curves carry each surface's knot vector in the chosen
    // direction; they are taken at the start of the other direction's domain.
    try {
        ScratchCurves scratch;
        auto& curves = scratch.curves;
        curves.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const BSURF_DATA* s = surfaces[i];
            double at = direction_u ? s->knots_v[s->order_v - 1] : s->knots_u[s->order_u - 1];
            curves.push_back(em0918(surfaces[i], direction_u ? 2 : 1, at));
            if (!curves.back()) return RDEBUG_REFUSE(2, __func__, "no boundary curve of surface %d", i);
        }
        // After the first pass curve 0 holds the union of all the knot vectors;
        // the second brings the earlier curves up to that union as well. A pair
        // that cannot be made compatible (different parameter ranges) has no
        // common knot vector: nothing is changed and the call fails.
        for (int k = 1; k < n; ++k)
            if (BCEV_make_2bcs_compatible(curves[0], curves[k]) != 0)
                return RDEBUG_REFUSE(2, __func__, "knot vectors of surfaces 0 and %d not made compatible", k);
        for (int k = 1; k < n - 1; ++k)
            if (BCEV_make_2bcs_compatible(curves[0], curves[k]) != 0)
                return RDEBUG_REFUSE(2, __func__, "knot vectors of surfaces 0 and %d not made compatible", k);

        // The union's interior knots fall into clusters of values within 1e-6 of
        // their neighbours; a cluster counts as one knot value whose
        // multiplicity is the largest number of knots any surface has in it.
        // Each surface then gains the copies it lacks, of its own value there
        // (so that its multiplicity rises exactly) or of the cluster's first.
        // The copies are counted on each surface's knots as the insertions so
        // far leave them (a value already of multiplicity degree gains no
        // copy, as in a single insertion) and made at the end, all of a
        // surface's in one refinement of its record.
        const BCURVE_DATA* all = curves[0];
        const double* target = all->knots + order;
        const int n_target = all->pole_count - order;
        const double tol = Orvo::Numera::kKnotTolerance;
        using Knots = std::vector<double, Orvo::Memory::SMAlloc<double>>;
        std::vector<Knots, Orvo::Memory::SMAlloc<Knots>> knots_of(static_cast<std::size_t>(n));
        std::vector<Knots, Orvo::Memory::SMAlloc<Knots>> pending(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const BSURF_DATA* s = surfaces[i];
            const double* k = direction_u ? s->knots_u : s->knots_v;
            knots_of[i].assign(k, k + (direction_u ? s->num_knots_u : s->num_knots_v));
        }
        auto add_copy = [&](int i, double v) {
            Knots& k = knots_of[i];
            const int poles = static_cast<int>(k.size()) - order;
            if (!(v >= k[order - 1] && v <= k[poles]))
                return RDEBUG_REFUSE(1, __func__, "knot %g outside the range [%g, %g] of surface %d", v, k[order - 1],
                                     k[poles], i);
            if (std::count(k.begin(), k.end(), v) >= order - 1) return 0;
            k.insert(std::upper_bound(k.begin(), k.end(), v), v);
            pending[i].push_back(v);
            return 0;
        };
        std::vector<int, Orvo::Memory::SMAlloc<int>> need(static_cast<std::size_t>(n), 0);
        std::vector<double, Orvo::Memory::SMAlloc<double>> value(static_cast<std::size_t>(n), 0.0);
        for (int t = 0; t < n_target;) {
            int end = t + 1;
            while (end < n_target && target[end] - target[end - 1] <= tol) ++end;
            const double lo = target[t] - tol, hi = target[end - 1] + tol;
            int most = 0;
            for (int i = 0; i < n; ++i) {
                const Knots& k = knots_of[i];
                need[i] = 0;
                value[i] = target[t];
                for (std::size_t q = order; q + order < k.size(); ++q)
                    if (k[q] >= lo && k[q] <= hi) {
                        if (need[i] == 0) value[i] = k[q];
                        ++need[i];
                    }
                most = std::max(most, need[i]);
            }
            for (int i = 0; i < n; ++i)
                for (int c = need[i]; c < most; ++c) {
                    const int status = add_copy(i, value[i]);
                    if (status != 0) return status;
                }
            t = end;
        }
        for (int i = 0; i < n; ++i) {
            if (pending[i].empty()) continue;
            const int status = bsData_insert_knots(surfaces[i], direction_u ? 0 : 1, pending[i].data(),
                                                   static_cast<int>(pending[i].size()));
            if (status != 0) return status;
        }
        return 0;
    } catch (const Orvo::Error::Severe&) {
        // Memory ran out; surfaces refined before stay refined.
        return RDEBUG_REFUSE(2, __func__, "out of evaluator memory");
    }
}

int FFU_swap_uv_of_bsurf(const BSURF_DATA* input, BSURF_DATA** output) {
    if (!input || !output) return RDEBUG_REFUSE(2, __func__, "no input or output");
    const int nu = input->num_poles_u, nv = input->num_poles_v;
    const int header[6] = {nv, nu, input->order_v, input->order_u, input->closure_v, input->closure_u};
    try {
        EvArrays arrays;
        double* knots_u = arrays.doubles(static_cast<std::size_t>(input->num_knots_v));
        double* knots_v = arrays.doubles(static_cast<std::size_t>(input->num_knots_u));
        std::memcpy(knots_u, input->knots_v, sizeof(double) * static_cast<std::size_t>(input->num_knots_v));
        std::memcpy(knots_v, input->knots_u, sizeof(double) * static_cast<std::size_t>(input->num_knots_u));
        // New pole (i, j) is old pole (j, i): new row j has nv poles, from old column j.
        double** rows = arrays.pole_rows(nv, nu, false);
        for (int j = 0; j < nu; ++j)
            for (int i = 0; i < nv; ++i) std::memcpy(rows[j] + 4 * i, input->poles[i] + 4 * j, sizeof(double) * 4);
        BSURF_DATA* swapped = adopt(arrays, ev43p0(header, knots_u, knots_v, rows));
        if (!swapped) return RDEBUG_REFUSE(2, __func__, "swapped surface refused by its record check");
        *output = swapped;
        return 0;
    } catch (const Orvo::Error::Severe&) {
        return RDEBUG_REFUSE(2, __func__, "out of evaluator memory");
    }
}

void FFU_FLIP_BSURF_DATA(BSURF_DATA** surface) {
    if (!surface || !*surface) return;
    const BSURF_DATA* old = *surface;
    BSURF_DATA* flipped = FFU_create_empty_BSURF_DATA(old->order_v, old->order_u, old->num_poles_v, old->num_poles_u,
                                                      old->closure_v, old->closure_u);
    if (!flipped) {
        RDEBUG_REFUSAL(__func__, "no flipped record made");
        return;
    }
    std::memcpy(flipped->knots_v, old->knots_u,
                sizeof(double) * static_cast<std::size_t>(old->order_u + old->num_poles_u));
    std::memcpy(flipped->knots_u, old->knots_v,
                sizeof(double) * static_cast<std::size_t>(old->order_v + old->num_poles_v));
    for (int j = 0; j < old->num_poles_u; ++j)
        for (int i = 0; i < old->num_poles_v; ++i)
            std::memcpy(flipped->poles[j] + 4 * i, old->poles[i] + 4 * j, sizeof(double) * 4);
    FFU_init_bsrf_for_evaluation(flipped);
    ev4350(*surface);
    *surface = flipped;
}

int FFU_reparameterize_closed_curve(CALC_CURVE_struct_s** curve, double t, bool free_old) {
    if (!(t >= kMinShift && t <= 1.0 - kMinShift)) return 0;
    if (!curve || !*curve) return RDEBUG_REFUSE(1, __func__, "no curve");
    const BCURVE_DATA* record = EVC_ask_bcurve_data(*curve);
    if (!record) return RDEBUG_REFUSE(1, __func__, "curve is no B-curve");
    BCURVE_DATA* pieces[2] = {nullptr, nullptr};
    BCURVE_DATA* joined = nullptr;
    CALC_CURVE_struct_s* moved = nullptr;
    try {
        const double tail_range[2] = {t, 1.0}, head_range[2] = {0.0, t};
        pieces[0] = em0941(record, tail_range);
        pieces[1] = em0941(record, head_range);
        if (pieces[0] && pieces[1]) {
            // The tail [t, 1] goes to [0, 1 - t], the head [0, t] to [1 - t, 1].
            const double breaks[2] = {1.0 - t, 1.0};
            int join_status = 0;
            // The pieces were cut from one curve at t, so their ends meet to far
            // better than kPiecesMeet; 0.5 fills the ignored angular argument.
            constexpr double kPiecesMeet = 1e-7;
            joined = BSRF_join_bcs(2, pieces, 1, 0, kPiecesMeet, 0.5, breaks, 0, &join_status);
        }
        if (joined) {
            joined->span_cache = -1;
            moved = ev09p1(joined);
        }
    } catch (const Orvo::Error::Severe&) {
        moved = nullptr;  // memory ran out: the caller's curve stays
    }
    // The join copies what it needs; the pieces are ours to release.
    ev0952(pieces[0]);
    ev0952(pieces[1]);
    if (!moved) {
        ev0952(joined);
        return RDEBUG_REFUSE(1, __func__, "the curve not cut and joined again at %g", t);
    }
    if (free_old) evcrvf(*curve);
    *curve = moved;
    return 0;
}
