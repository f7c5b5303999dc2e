// The refit of the flagged curves of the mesh rebuild's network (see
// surfaces/network_fit.h): the boundary points' fit parameters, the column
// and row fits of the split problem and the extraction of the final curves.
#include "surfaces/network_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
using Orvo::Surfaces::NetworkCurveTolerance;
using Orvo::Surfaces::PointsPtr;
using Orvo::Surfaces::SurfacePtr;

void FreeProblem(CNSTR_FIT_INFO*& p) {
    if (!p) return;
    CNSTR_FIT_destruct_cnstr_fit_info(p);
    SM_free(p);
    p = nullptr;
}


// The refit of one direction's flagged curves on the common parameters.
// Each curve is carried onto the common parameter s by its map (s to its own
// parameter t), so that curve k stands for C_k(map_k(s)); all curves are
// fitted at once on one knot vector (one factorisation serves them all, the
// data being taken at the same s), holding their ends and their crossings
// exactly at the common crossing parameters. The fit is then compared with
// C_k(map_k(s)) densely in every span (a bound of the distance to the curve,
// between the samples too); each span where some curve misses by more than
// its share of the tolerance gets a knot at its centre, and the curves are
// fitted again, until every curve is met or the span limit is reached (the
// caller's dense comparison then reports the miss).
class CommonParameterRefit {
  public:
    // Data samples per span beyond the degree, comparisons per span per order.
    static constexpr int kExtraSamples = 3, kChecksPerOrder = 4;
    // Share of a curve's tolerance the fit must keep to: the comparison is
    // dense but not continuous.
    static constexpr double kToleranceShare = 0.8;
    // Rounds of knot insertion at most (each round splits every failing span).
    static constexpr int kMaxRounds = 24;
    // Knots closer than this share of the range are one.
    static constexpr double kSameKnot = 1e-8;

    struct Input {
        int count;                   // curves of the direction
        BCURVE_DATA** curves;        // in/out: the direction's scratch copies
        const unsigned char* refit;  // per curve: refitted (else kept as it is)
        BCURVE_DATA** maps;          // per curve, or null (the linear map)
        double*** table;             // per curve its crossing parameters
        BCURVE_DATA** others;        // the other direction's curves
        double*** other_table;       // and their crossing parameters
        int crossings;               // interior crossings per curve
        const double* common;        // their common parameters
        int degree;
        int knot_count;              // the direction's knot vector: the start, its range the common one
        const double* knots;
        int max_spans;               // 0 or less: no limit but the rounds
        std::vector<double> tolerances;
    };

    // 0 with the refitted curves replaced (their pole count in *poles_out),
    // -2 when a curve cannot be evaluated or fitted.
    static int Run(const Input& in, int* poles_out) {
        constexpr const char* kCall = "M_RAIL_refit_flagged_crvs";
        const int m = in.crossings, p = in.degree;
        if (in.count < 2 || p < 1 || !in.curves || !in.refit || !in.table || !in.knots ||
            in.knot_count < 2 * (p + 1) || (m > 0 && (!in.common || !in.others || !in.other_table)))
            return RDEBUG_REFUSE(-2, kCall, "%d curves, degree %d, no knots or crossings", in.count, p);
        std::vector<int> fitted;  // the curves refitted
        for (int k = 0; k < in.count; ++k)
            if (in.refit[k]) fitted.push_back(k);
        if (fitted.empty()) return 0;
        const double lo = in.knots[p], hi = in.knots[in.knot_count - p - 1];
        std::vector<double> fixed_at = {lo};
        for (int j = 0; j < m; ++j) {
            if (!(in.common[j] > fixed_at.back() && in.common[j] < hi))
                return RDEBUG_REFUSE(-2, kCall, "crossing parameter %d (%g) out of order", j, in.common[j]);
            fixed_at.push_back(in.common[j]);
        }
        fixed_at.push_back(hi);
        // Ends held exactly; each crossing at the middle of the two curves'
        // points there (they meet within the gaps the preprocessing measured).
        const int n = static_cast<int>(fitted.size()), fixed = m + 2;
        std::vector<double> fixed_values(static_cast<std::size_t>(fixed) * 3 * n);
        for (int f = 0; f < n; ++f) {
            const int k = fitted[f];
            if (!in.curves[k]) return RDEBUG_REFUSE(-2, kCall, "no curve %d", k);
            for (int j = 0; j < fixed; ++j) {
                double* value = &fixed_values[(j * n + f) * 3];
                if (BCEV_evaluate(in.curves[k], in.table[k][j][2], 0, value) != 0)
                    return RDEBUG_REFUSE(-2, kCall, "curve %d not evaluated at crossing %d", k, j);
                if (j == 0 || j == fixed - 1) continue;
                double other[3];
                if (!in.others[j] || BCEV_evaluate(in.others[j], in.other_table[j][k][2], 0, other) != 0)
                    return RDEBUG_REFUSE(-2, kCall, "crossing curve %d not evaluated at curve %d", j, k);
                for (int c = 0; c < 3; ++c) value[c] = 0.5 * (value[c] + other[c]);
            }
        }
        // The direction's knots with the crossing parameters added: a span
        // between each two held points.
        std::vector<double> knots(in.knots, in.knots + in.knot_count);
        for (int j = 1; j <= m; ++j) {
            const double c = fixed_at[j];
            if (std::none_of(knots.begin(), knots.end(),
                             [&](double x) { return std::fabs(x - c) <= kSameKnot * (hi - lo); }))
                knots.push_back(c);
        }
        std::sort(knots.begin(), knots.end());
        std::vector<double> poles;
        CurvePtr space;
        for (int round = 0;; ++round) {
            space.reset(FFU_create_empty_BCURVE_DATA(p + 1, static_cast<int>(knots.size()) - p - 1, 0));
            if (!space) return -2;
            std::copy(knots.begin(), knots.end(), space->knots);
            if (int s = Fit(in, fitted, *space, fixed_at, fixed_values, poles)) return s;
            std::vector<double> centres;
            if (int s = FailingSpans(in, fitted, space.get(), poles, centres)) return s;
            const int spans = CountSpans(knots);
            if (centres.empty() || round + 1 >= kMaxRounds ||
                (in.max_spans > 0 && spans + static_cast<int>(centres.size()) > in.max_spans))
                break;
            knots.insert(knots.end(), centres.begin(), centres.end());
            std::sort(knots.begin(), knots.end());
        }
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
    static int CountSpans(const std::vector<double>& knots) {
        int spans = 0;
        for (std::size_t i = 0; i + 1 < knots.size(); ++i) spans += knots[i + 1] > knots[i] ? 1 : 0;
        return spans;
    }

    // The own parameter of curve k at common parameter s (within its range).
    static bool Own(const Input& in, int k, double s, double* t) {
        const double a = in.table[k][0][2], b = in.table[k][in.crossings + 1][2];
        const double lo = in.knots[in.degree], hi = in.knots[in.knot_count - in.degree - 1];
        if (in.maps && in.maps[k]) {
            double at[3];
            if (BCEV_evaluate(in.maps[k], s, 0, at) != 0) return false;
            *t = at[0];
        } else {
            *t = a + (b - a) * (s - lo) / (hi - lo);
        }
        *t = std::clamp(*t, std::min(a, b), std::max(a, b));
        return std::isfinite(*t);
    }

    static bool Target(const Input& in, int k, double s, double point[3]) {
        double t = 0.0;
        return Own(in, k, s, &t) && BCEV_evaluate(in.curves[k], t, 0, point) == 0;
    }

    // All curves at once on the knots of `space`: poles of curve k in columns 3k .. 3k + 2.
    static int Fit(const Input& in, const std::vector<int>& fitted, const BCURVE_DATA& space,
                   const std::vector<double>& fixed_at, const std::vector<double>& fixed_values,
                   std::vector<double>& poles) {
        const int n = static_cast<int>(fitted.size()), q = in.degree + 1 + kExtraSamples;
        std::vector<double> at;
        for (int i = 0; i + 1 < space.pole_count + space.order; ++i) {
            const double a = space.knots[i], b = space.knots[i + 1];
            if (!(b > a)) continue;
            for (int r = 0; r < q; ++r) at.push_back(a + (b - a) * (r + 0.5) / q);
        }
        const int dimension = 3 * n;
        PointsPtr points(FFU_construct_data_point_info(dimension, 1, static_cast<int>(at.size())));
        if (!points) return -2;
        for (std::size_t i = 0; i < at.size(); ++i) {
            points->params[0][i] = at[i];
            for (int f = 0; f < n; ++f) {
                double x[3];
                if (!Target(in, fitted[f], at[i], x))
                    return RDEBUG_REFUSE(-2, "M_RAIL_refit_flagged_crvs", "curve %d not evaluated at %g", fitted[f],
                                         at[i]);
                for (int c = 0; c < 3; ++c) points->coords[3 * f + c][i] = x[c];
            }
        }
        static constexpr double kNoFairing[3] = {0.0, 0.0, 0.0};
        poles.assign(static_cast<std::size_t>(space.pole_count) * dimension, 0.0);
        const int status =
            M_RAIL_constr_refit_poles(&space, points.get(), nullptr, nullptr, static_cast<int>(fixed_at.size()),
                                      fixed_values.data(), fixed_at.data(), dimension, kNoFairing, poles.data());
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

    // Centres of the spans where some curve leaves its target by more than its share.
    static int FailingSpans(const Input& in, const std::vector<int>& refitted, const BCURVE_DATA* space,
                            const std::vector<double>& poles, std::vector<double>& centres) {
        const int n = static_cast<int>(refitted.size()), checks = kChecksPerOrder * space->order;
        std::vector<CurvePtr> fitted;
        std::vector<HandlePtr> handles(n);  // made where a search needs them
        for (int f = 0; f < n; ++f) {
            fitted.emplace_back(Curve(*space, poles, n, f));
            if (!fitted.back()) return -2;
        }
        for (int i = 0; i + 1 < space->pole_count + space->order; ++i) {
            const double a = space->knots[i], b = space->knots[i + 1];
            if (!(b > a)) continue;
            bool misses = false;
            for (int r = 1; r < checks && !misses; ++r) {
                const double s = a + (b - a) * r / checks;
                for (int f = 0; f < n && !misses; ++f) {
                    // The distance between the fitted curve and the point it
                    // stands for there (never below the true distance); where
                    // that is too far, the distance to the curve, searched
                    // from there.
                    const double limit = kToleranceShare * in.tolerances[refitted[f]];
                    double x[3], y[3], t = s;
                    if (!Target(in, refitted[f], s, x) || BCEV_evaluate(fitted[f].get(), s, 0, y) != 0) return -2;
                    if (Orvo::Math::Distance(x, y) <= limit) continue;
                    if (!handles[f] && !(handles[f] = HandlePtr(ev09p1(fitted[f].get())))) return -2;
                    if (!EVC_closest_on_range(em015a(x, handles[f].get(), 1, s, 0, &t, y))) return -2;
                    misses = Orvo::Math::Distance(x, y) > limit;
                }
            }
            if (misses) centres.push_back(0.5 * (a + b));
        }
        return 0;
    }
};

}  // namespace

int M_RAIL_param_bndry_points(int point_count, BCURVE_DATA* map, DATA_PNT_LINK_LIST* list, int* interior_count,
                              double** interior_params) {
    constexpr const char* kCall = "M_RAIL_param_bndry_points";
    if (!list || !interior_count || !interior_params) return RDEBUG_REFUSE(-2, kCall, "null list or output");
    const int n = NodeCount(list);
    if (n != point_count) return RDEBUG_REFUSE(-2, kCall, "%d points listed, %d counted", n, point_count);
    std::vector<DATA_PNT_LINK_LIST*> nodes;
    for (DATA_PNT_LINK_LIST* node = list; node; node = node->next) nodes.push_back(node);
    std::vector<double> fit(n);
    if (map && map->order > 2) {
        std::vector<double> own(n);
        for (int k = 0; k < n; ++k) own[k] = nodes[k]->pnt->params[2][0];
        if (int s = M_RAIL_locate_on_map(map, n, own.data(), fit.data())) return s;
    } else if (map) {
        for (int k = 0; k < n; ++k) fit[k] = nodes[k]->pnt->params[2][0];
    } else {
        PointsPtr chord(FFU_construct_data_point_info(3, 1, n));
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c) chord->coords[c][k] = nodes[k]->pnt->coords[c][0];
        const double unit[2] = {0.0, 1.0};
        if (int s = FFU_get_PNT_data_parameters(unit, 0, chord.get())) return s;
        for (int k = 0; k < n; ++k) fit[k] = chord->params[0][k];
    }
    std::vector<double> crossings;
    for (int k = 0; k < n; ++k) {
        nodes[k]->par = fit[k];
        if (nodes[k]->kind == 1) crossings.push_back(fit[k]);
    }
    const int count = static_cast<int>(crossings.size());
    if (*interior_count < 1)
        *interior_count = count;
    else if (count != *interior_count)
        return RDEBUG_REFUSE(-2, kCall, "%d crossings on a side of %d interior curves", count, *interior_count);
    if (!*interior_params && count > 0) *interior_params = Host(crossings);
    return 0;
}

int M_RAIL_extract_net_crvs(BSURF_DATA* const surfaces[2], int split_mode, BCURVE_DATA** row_copies,
                            BCURVE_DATA** column_copies, M_RAIL_INFO* info) {
    (void)split_mode;  // both split problems give curves of the same kind
    if (!surfaces || !row_copies || !column_copies || !info || info->row_count < 2 || info->column_count < 2)
        return RDEBUG_REFUSE(-2, __func__, "null argument");
    for (int dir = 0; dir < 2; ++dir) {
        const bool columns = dir == 0;
        const int n = columns ? info->column_count : info->row_count;
        BSURF_DATA* surface = surfaces[dir];
        BCURVE_DATA** copies = columns ? column_copies : row_copies;
        BCURVE_DATA**& interior = columns ? info->interior_columns : info->interior_rows;
        double*& params = columns ? info->interior_column_params : info->interior_row_params;
        const int sides[2] = {columns ? 0 : 1, columns ? 2 : 3};
        if (!interior && n > 2) interior = HostArray<BCURVE_DATA*>(n - 2);
        std::vector<BCURVE_DATA*> made(n, nullptr);
        // The interior parameters of the boundary information are the
        // curves' positions in both directions, kept curves included: the
        // base surface skins across them.
        const SRF_BNDRY_INFO* b = info->boundary_info;
        const double* from = b ? (columns ? b->interior_col_params : b->interior_row_params) : nullptr;
        if (n > 2 && !from && surface)
            return RDEBUG_REFUSE(-2, __func__, "no interior parameters in direction %d", dir);
        if (n > 2 && from) {
            if (!params) params = HostArray<double>(n - 2);
            std::memcpy(params, from, sizeof(double) * (n - 2));
        }
        if (surface) {
            // Columns are the iso-curves of constant u (direction 1), rows of constant v.
            const int iso = columns ? 1 : 2;
            const double* knots = columns ? surface->knots_u : surface->knots_v;
            const int count = columns ? surface->num_knots_u : surface->num_knots_v;
            made[0] = em0918(surface, iso, knots[0]);
            made[n - 1] = em0918(surface, iso, knots[count - 1]);
            for (int k = 1; k < n - 1; ++k) made[k] = em0918(surface, iso, params[k - 1]);
        } else {
            for (int k = 0; k < n; ++k) made[k] = copies[k] ? FFU_copy_a_BCURVE_DATA(copies[k]) : nullptr;
        }
        for (BCURVE_DATA* c : made)
            if (!c) {
                for (BCURVE_DATA* x : made) ev0952(x);
                return RDEBUG_REFUSE(-2, __func__, "a curve of direction %d not made", dir);
            }
        for (int e = 0; e < 2; ++e) {
            ev0952(info->final_boundaries[sides[e]]);
            info->final_boundaries[sides[e]] = made[e == 0 ? 0 : n - 1];
        }
        for (int k = 1; k < n - 1; ++k) {
            ev0952(interior[k - 1]);
            interior[k - 1] = made[k];
        }
    }
    return 0;
}

int M_RAIL_refit_flagged_crvs(int degrees[2], int pole_counts[2], int knot_counts[2], double* knot_vectors[2],
                              BCURVE_DATA** row_copies, int (*row_flags)[2], double*** row_table,
                              BCURVE_DATA** column_copies, int (*column_flags)[2], double*** column_table,
                              M_RAIL_INFO* info) {
    constexpr const char* kCall = "M_RAIL_refit_flagged_crvs";
    if (!degrees || !pole_counts || !knot_counts || !knot_vectors || !row_copies || !column_copies || !info ||
        !info->boundary_info || !info->settings || !row_copies[0] || !column_copies[0])
        return RDEBUG_REFUSE(-2, kCall, "null argument");
    const int nr = info->row_count, nc = info->column_count;
    const std::int32_t* order = info->side_continuity;
    const int g2 = (order[0] > 1 || order[1] > 1 || order[2] > 1 || order[3] > 1) ? 1 : 0;

    // Fit parameters of the boundary points; the crossings give the interior positions.
    SRF_BNDRY_INFO* b = info->boundary_info;
    BCURVE_DATA* side_maps[4] = {
        info->column_maps ? info->column_maps[0] : nullptr, info->row_maps ? info->row_maps[0] : nullptr,
        info->column_maps ? info->column_maps[nc - 1] : nullptr, info->row_maps ? info->row_maps[nr - 1] : nullptr};
    for (int side = 0; side < 4; ++side) {
        const bool columns_side = side % 2 == 0;  // runs along v, crossed by the rows
        int* count = columns_side ? &b->num_interior_rows : &b->num_interior_cols;
        double** params = columns_side ? &b->interior_row_params : &b->interior_col_params;
        const int points = b->list_lengths ? b->list_lengths[side] : 0;
        if (M_RAIL_param_bndry_points(points, side_maps[side], b->pnt_lists[side], count, params) != 0) return -2;
    }

    const REBUILD_data_s& settings = *info->settings;
    bool flagged[2] = {false, false};  // columns, rows
    for (int j = 0; j < nc; ++j) flagged[0] = flagged[0] || (info->column_rebuild && info->column_rebuild[j]);
    for (int i = 0; i < nr; ++i) flagged[1] = flagged[1] || (info->row_rebuild && info->row_rebuild[i]);

    // Without continuity at any side each flagged direction is refitted on its
    // common parameters to the curves themselves; no fit problem is needed.
    if (RefitsOnCommonParameters(*info)) {
        for (int own = 0; own < 2; ++own) {
            if (!flagged[own]) continue;
            const bool columns = own == 0;
            const int n = columns ? nc : nr, d = columns ? 1 : 0;
            CommonParameterRefit::Input in{};
            in.count = n;
            in.curves = columns ? column_copies : row_copies;
            in.refit = columns ? info->column_rebuild : info->row_rebuild;
            in.maps = columns ? info->column_maps : info->row_maps;
            in.table = columns ? column_table : row_table;
            in.others = columns ? row_copies : column_copies;
            in.other_table = columns ? row_table : column_table;
            in.crossings = columns ? nr - 2 : nc - 2;
            in.common = columns ? b->interior_row_params : b->interior_col_params;
            in.degree = degrees[d];
            in.knot_count = knot_counts[d];
            in.knots = knot_vectors[d];
            in.max_spans = columns ? settings.max_column_segments : settings.max_row_segments;
            for (int k = 0; k < n; ++k) in.tolerances.push_back(NetworkCurveTolerance(*info, k, n));
            int poles = 0;
            if (int s = CommonParameterRefit::Run(in, &poles)) return s;
            pole_counts[d] = std::max(pole_counts[d], poles);
        }
        BSURF_DATA* const none[2] = {nullptr, nullptr};
        return M_RAIL_extract_net_crvs(none, 1, row_copies, column_copies, info);
    }

    const int flag_words[2] = {row_copies[0]->closure, column_copies[0]->closure};
    CNSTR_FIT_INFO* problem = Zeroed<CNSTR_FIT_INFO>();
    struct Release {
        CNSTR_FIT_INFO*& p;
        ~Release() {
            if (!p) return;
            if (auto* s = static_cast<M_RAIL_SPLIT_INFO*>(p->extra)) {
                FreeProblem(s->columns);
                FreeProblem(s->rows);
            }
            FreeProblem(p);
        }
    } release{problem};
    if (int s = M_RAIL_setup_cnstr_fit_info(flag_words, degrees, pole_counts, knot_counts, knot_vectors, row_copies,
                                            row_flags, row_table, column_copies, column_flags, column_table, info,
                                            problem))
        return s;
    if (int s = M_RAIL_split_cnstr_fit_info(problem)) return s;
    auto* split = static_cast<M_RAIL_SPLIT_INFO*>(problem->extra);

    SurfacePtr fitted[2];
    for (int own = 0; own < 2; ++own) {
        if (!flagged[own]) continue;
        CNSTR_FIT_INFO* p = own == 0 ? split->columns : split->rows;
        const bool columns = own == 0;
        const int n = columns ? nc : nr;
        const unsigned char* rebuild = columns ? info->column_rebuild : info->row_rebuild;
        DATA_POINT_INFO** samples = columns ? info->interior_column_samples : info->interior_row_samples;
        // The sets along the own curves: the boundary slot, the flagged
        // curves' samples (parameter 0 along the curve), the other slot; the
        // sets across: the split problem's slots there (on the polylines).
        const int own_slots[2] = {columns ? 0 : 2, columns ? 1 : 3};
        const int across_slots[2] = {columns ? 2 : 0, columns ? 3 : 1};
        const int along = columns ? 1 : 0;  // the parameter running along an own curve
        std::vector<PointsPtr> owned;
        std::vector<DATA_POINT_INFO*> lists[2];
        auto copy_with_along = [&](const DATA_POINT_INFO* from, int which) {
            std::vector<int> all;
            for (int k = 0; k < from->num_points; ++k) all.push_back(k);
            DATA_POINT_INFO* c = Subset(from, all);
            for (int k = 0; k < c->num_points; ++k) c->params[0][k] = c->params[which][k];
            owned.emplace_back(c);
            return c;
        };
        const std::vector<double> positions(p->bndry_crvs->crv_params[own], p->bndry_crvs->crv_params[own] + n);
        lists[own].push_back(copy_with_along(p->bndry_data->bndry_points[own_slots[0]], along));
        for (int k = 1; k < n - 1; ++k) {
            if (!rebuild || !rebuild[k] || !samples || !samples[k - 1]) continue;
            const DATA_POINT_INFO* s = samples[k - 1];
            DATA_POINT_INFO* set = FFU_construct_data_point_info(kRows, kParams, s->num_points);
            owned.emplace_back(set);
            for (int q = 0; q < s->num_points; ++q) {
                for (int c = 0; c < 3; ++c) set->coords[c][q] = s->coords[c][q];
                PutTolerances(info, set, q);
                set->params[own == 0 ? 0 : 1][q] = positions[k];
                set->params[along][q] = s->params[1][q];
                set->params[2][q] = s->params[2][q];
            }
            for (int q = 0; q < s->num_points; ++q) set->params[0][q] = s->params[1][q];
            lists[own].push_back(set);
        }
        lists[own].push_back(copy_with_along(p->bndry_data->bndry_points[own_slots[1]], along));
        for (int slot : across_slots)
            lists[1 - own].push_back(copy_with_along(p->bndry_data->bndry_points[slot], 1 - along));

        const int mode2 = columns ? settings.column_degree_mode == 2 : settings.row_degree_mode == 2;
        const int max_degree = columns ? settings.max_column_degree : settings.max_row_degree;
        const int max_spans = columns ? settings.max_column_segments : settings.max_row_segments;
        // Direction 0 of the sets belongs to the u-constant curves (the columns), fitted along v.
        const int raise[2] = {own == 0 ? 0 : mode2, own == 0 ? mode2 : 0};
        const int degree[2] = {own == 0 ? 1 : max_degree, own == 0 ? max_degree : 1};
        const int spans[2] = {own == 0 ? n - 1 : max_spans, own == 0 ? max_spans : n - 1};
        const int n_sets[2] = {static_cast<int>(lists[0].size()), static_cast<int>(lists[1].size())};
        DATA_POINT_INFO** sets[2] = {lists[0].data(), lists[1].data()};
        BSURF_DATA* out = nullptr;
        const int status = REBUILD_rebuild_by_cnstr_srf_fit(p, n_sets, sets, raise, degree, spans, g2, &out);
        fitted[own].reset(out);
        if (status == REBUILD_TARGETS_UNMET && out) {
            info->fit_warning = 1;
            M_RAIL_update_max_error(out, p->discont_info, p->bndry_data->continuity, info);
        } else if (status != 0) {
            return status;
        } else if (!out) {
            return RDEBUG_REFUSE(-2, kCall, "no surface from the fit of direction %d", own);
        }
    }
    BSURF_DATA* const pair[2] = {fitted[0].get(), fitted[1].get()};
    return M_RAIL_extract_net_crvs(pair, split->mode, row_copies, column_copies, info);
}
