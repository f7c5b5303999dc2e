// The refit of the flagged curves of the mesh rebuild's network (see
// surfaces/network_fit.h): the boundary points' fit parameters, the column
// and row fits of the split problem and the extraction of the final curves.
#include "surfaces/network_fit.h"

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
#include "network_common_refit.h"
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

// A kept direction is refitted on a lean knot vector only where that saves a
// fifth of the poles of its curves' united knots: otherwise the curves stay
// exactly as given.
constexpr double kLeanShare = 0.8;

// Takes the pointer by reference and nulls it after destructing the contents and freeing the
// block, so a second call on the same pointer does nothing. Release below relies on this for the
// whole problem and for its two halves.
void FreeProblem(CNSTR_FIT_INFO*& p) {
    if (!p) return;
    CNSTR_FIT_destruct_cnstr_fit_info(p);
    SM_free(p);
    p = nullptr;
}


}  // namespace

// Writes a fit parameter into every node of one side's list and gathers those of the crossings.
// Count and parameters belong to the pair of opposite sides: the first side with crossings fills
// them, and a later call on the other side checks its count but leaves the stored parameters as
// they are. The caller owns the array put into interior_params.
int M_RAIL_param_bndry_points(int point_count, BCURVE_DATA* map, DATA_PNT_LINK_LIST* list, int* interior_count,
                              double** interior_params) {
    constexpr const char* kCall = "M_RAIL_param_bndry_points";
    if (!list || !interior_count || !interior_params) return RDEBUG_REFUSE(-2, kCall, "null list or output");
    const int n = NodeCount(list);
    if (n != point_count) return RDEBUG_REFUSE(-2, kCall, "%d points listed, %d counted", n, point_count);
    std::vector<DATA_PNT_LINK_LIST*> nodes;
    // The nodes are kept in list order, so index k means the same point in nodes, own, fit and
    // chord. The crossings later come out in this order too.
    for (DATA_PNT_LINK_LIST* node = list; node; node = node->next) nodes.push_back(node);
    std::vector<double> fit(n);
    // Three sources for the parameters. A map of order above 2 is evaluated to carry each point's
    // own parameter to the fit's; a map of lower order leaves the own parameter unchanged; without
    // a map the parameters are computed from the 3D points alone, on the range 0 to 1.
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
        // Kind 1 marks a point where an interior curve of the other direction meets this side. For
        // a side of seven points with kind 1 at the third and fifth, crossings receives fit[2] and
        // fit[4] and the count is 2.
        if (nodes[k]->kind == 1) crossings.push_back(fit[k]);
    }
    const int count = static_cast<int>(crossings.size());
    // A count below 1 means that no side has set it yet. After that, opposite sides must be met by
    // the same number of interior curves, otherwise the network is not a grid and the call is
    // refused.
    if (*interior_count < 1)
        *interior_count = count;
    else if (count != *interior_count)
        return RDEBUG_REFUSE(-2, kCall, "%d crossings on a side of %d interior curves", count, *interior_count);
    if (!*interior_params && count > 0) *interior_params = Host(crossings);
    return 0;
}

// Fills the final boundaries and interior curves of both directions. A direction with a surface
// gets iso-curves cut from it, a direction without one gets duplicates of the copies passed in, so
// the caller keeps its own. Direction 0 is the columns (sides 0 and 2), direction 1 the rows
// (sides 1 and 3). At least two curves are needed in each direction, since the first and last are
// the boundaries.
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
        // The interior arrays leave out both boundary curves: of n curves, curve k is stored at k
        // - 1. With n = 4, curves 1 and 2 go to slots 0 and 1; with n = 2 no array is made.
        if (!interior && n > 2) interior = HostArray<BCURVE_DATA*>(n - 2);
        std::vector<BCURVE_DATA*> made(n, nullptr);
        // The interior parameters of the boundary information are the
        // curves' positions in both directions, kept curves included: the
        // base surface skins across them.
        const SRF_BNDRY_INFO* b = info->boundary_info;
        const double* from = b ? (columns ? b->interior_col_params : b->interior_row_params) : nullptr;
        // Interior iso-curves can only be cut at known positions, so a surface without them is
        // refused. Copies need no positions and pass without them.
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
            // The first and last knots bound the surface, so they give the two boundary curves.
            // With n = 4, curves 0 and 3 come from the knot ends and curves 1 and 2 from params[0]
            // and params[1].
            made[0] = em0918(surface, iso, knots[0]);
            made[n - 1] = em0918(surface, iso, knots[count - 1]);
            for (int k = 1; k < n - 1; ++k) made[k] = em0918(surface, iso, params[k - 1]);
        } else {
            for (int k = 0; k < n; ++k) made[k] = copies[k] ? FFU_copy_a_BCURVE_DATA(copies[k]) : nullptr;
        }
        // All curves of the direction must exist before a final curve is replaced. On a refusal
        // here, this direction's previous curves are still in place, although direction 0 may
        // already have been replaced when direction 1 fails.
        for (BCURVE_DATA* c : made)
            if (!c) {
                for (BCURVE_DATA* x : made) ev0952(x);
                return RDEBUG_REFUSE(-2, __func__, "a curve of direction %d not made", dir);
            }
        // From here on info takes over the made curves. The first goes to the lower side of the
        // direction (0 or 1) and the last to the opposite one (2 or 3).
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

// Refits with zero union pole counts for both directions, which switches the lean refit off: a
// direction without a flagged curve then keeps its curves unchanged.
int M_RAIL_refit_flagged_crvs(int degrees[2], int pole_counts[2], int knot_counts[2], double* knot_vectors[2],
                              BCURVE_DATA** row_copies, int (*row_flags)[2], double*** row_table,
                              BCURVE_DATA** column_copies, int (*column_flags)[2], double*** column_table,
                              M_RAIL_INFO* info) {
    const int none[2] = {0, 0};
    return Orvo::Surfaces::NetworkFit::RefitNetworkCurves(degrees, pole_counts, knot_counts, knot_vectors, row_copies,
                                                          row_flags, row_table, column_copies, column_flags,
                                                          column_table, info, none);
}

// Sets the interior positions, then takes one of two ways to the final curves: direct refits on
// common parameters, or a constrained surface fit for each flagged direction. Both end in
// M_RAIL_extract_net_crvs. Mind the indexing: degrees, pole_counts, knot_counts, knot_vectors and
// lean_union hold rows at 0 and columns at 1, while flagged, fitted and the loop variable own hold
// columns at 0 and rows at 1.
int Orvo::Surfaces::NetworkFit::RefitNetworkCurves(int degrees[2], int pole_counts[2], int knot_counts[2],
                                                   double* knot_vectors[2], BCURVE_DATA** row_copies,
                                                   int (*row_flags)[2], double*** row_table,
                                                   BCURVE_DATA** column_copies, int (*column_flags)[2],
                                                   double*** column_table, M_RAIL_INFO* info, const int lean_union[2]) {
    constexpr const char* kCall = "M_RAIL_refit_flagged_crvs";
    if (!degrees || !pole_counts || !knot_counts || !knot_vectors || !row_copies || !column_copies || !info ||
        !info->boundary_info || !info->settings || !row_copies[0] || !column_copies[0])
        return RDEBUG_REFUSE(-2, kCall, "null argument");
    const int nr = info->row_count, nc = info->column_count;
    const std::int32_t* order = info->side_continuity;
    // One side asking for continuity above 1 is enough to set this for the fits of both
    // directions.
    const int g2 = (order[0] > 1 || order[1] > 1 || order[2] > 1 || order[3] > 1) ? 1 : 0;

    // Fit parameters of the boundary points; the crossings give the interior positions.
    SRF_BNDRY_INFO* b = info->boundary_info;
    // Sides run in the order first column, first row, last column, last row, so even sides are
    // columns and odd sides are rows. A null map is allowed.
    BCURVE_DATA* side_maps[4] = {
        info->column_maps ? info->column_maps[0] : nullptr, info->row_maps ? info->row_maps[0] : nullptr,
        info->column_maps ? info->column_maps[nc - 1] : nullptr, info->row_maps ? info->row_maps[nr - 1] : nullptr};
    if (RefitsOnCommonParameters(*info)) {
        // No fit problem reads the boundary points: the interior positions are
        // where the crossings of row 0 and column 0 lie on the common
        // parameters, which their maps carry to their own.
        for (int side = 0; side < 2; ++side) {
            const bool columns_side = side == 0;
            const int n = columns_side ? nr - 2 : nc - 2;
            int* count = columns_side ? &b->num_interior_rows : &b->num_interior_cols;
            double** params = columns_side ? &b->interior_row_params : &b->interior_col_params;
            *count = n;
            // Positions that are already there are kept; only the count is written again.
            if (*params || n < 1) continue;
            std::vector<double> own(n), common(n);
            // Table entry 0 is the corner, so interior crossing k sits at k + 1, and element 2 of
            // an entry is the parameter on the curve itself. With nr = 5, entries 1 to 3 of column
            // 0 give the positions of the three interior rows.
            for (int k = 0; k < n; ++k) own[k] = (columns_side ? column_table[0] : row_table[0])[k + 1][2];
            BCURVE_DATA* map = side_maps[side];
            // The same threshold as in M_RAIL_param_bndry_points: a map of order 2 or less, or
            // none, means that own and common parameters coincide.
            if (map && map->order > 2) {
                if (M_RAIL_locate_on_map(map, n, own.data(), common.data()) != 0) return -2;
            } else {
                common = own;
            }
            *params = Host(common);
        }
    } else {
        // Sides 0 and 2 share the row count and positions, sides 1 and 3 those of the columns. The
        // positions therefore come from the lower side of a pair, and the opposite side only has
        // to agree in number.
        for (int side = 0; side < 4; ++side) {
            const bool columns_side = side % 2 == 0;  // runs along v, crossed by the rows
            int* count = columns_side ? &b->num_interior_rows : &b->num_interior_cols;
            double** params = columns_side ? &b->interior_row_params : &b->interior_col_params;
            const int points = b->list_lengths ? b->list_lengths[side] : 0;
            if (M_RAIL_param_bndry_points(points, side_maps[side], b->pnt_lists[side], count, params) != 0) return -2;
        }
    }

    const REBUILD_data_s& settings = *info->settings;
    bool flagged[2] = {false, false};  // columns, rows
    for (int j = 0; j < nc; ++j) flagged[0] = flagged[0] || (info->column_rebuild && info->column_rebuild[j]);
    for (int i = 0; i < nr; ++i) flagged[1] = flagged[1] || (info->row_rebuild && info->row_rebuild[i]);

    // Without continuity at any side each flagged direction is refitted on its
    // common parameters to the curves themselves; no fit problem is needed.
    if (RefitsOnCommonParameters(*info)) {
        // The values both directions hold at each crossing (corners and ends
        // included), taken from the curves before either is refitted, so that
        // the refitted rows and columns meet there exactly: the point of a
        // curve that is kept, else the middle of the two curves' points (they
        // meet within the gaps the preprocessing measured).
        std::vector<double> crossing(static_cast<std::size_t>(nr) * nc * 3);
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j) {
                double on_row[3], on_column[3];
                if (BCEV_evaluate(row_copies[i], row_table[i][j][2], 0, on_row) != 0 ||
                    BCEV_evaluate(column_copies[j], column_table[j][i][2], 0, on_column) != 0)
                    return RDEBUG_REFUSE(-2, kCall, "row %d or column %d not evaluated at their crossing", i, j);
                // A direction up for a lean refit does not count as kept even when none of its
                // curves is flagged, because its curves may still move. Where row and column are
                // both kept, the row's point is used.
                const bool row_kept = !info->row_rebuild[i] && lean_union[0] == 0;
                const bool column_kept = !info->column_rebuild[j] && lean_union[1] == 0;
                for (int c = 0; c < 3; ++c)
                    crossing[(static_cast<std::size_t>(i) * nc + j) * 3 + c] = row_kept ? on_row[c]
                                                                               : column_kept
                                                                                   ? on_column[c]
                                                                                   : 0.5 * (on_row[c] + on_column[c]);
            }
        for (int own = 0; own < 2; ++own) {
            const bool columns = own == 0;
            const int n = columns ? nc : nr, d = columns ? 1 : 0, across = columns ? nr : nc;
            // Only a direction without a flagged curve can go lean, and only if the caller gave
            // the pole count of its curves' united knots. One flagged curve sends the direction
            // through the ordinary refit.
            const bool lean = !flagged[own] && lean_union[d] > 0;
            if (!flagged[own] && !lean) continue;
            // The crossing points are stored row by row; held reorders them curve by curve for the
            // direction being refitted. With nr = 3 and nc = 4, the point of column 2 on row 1 is
            // crossing number 1 * 4 + 2 = 6 and goes to held number 2 * 3 + 1 = 7.
            std::vector<double> held(static_cast<std::size_t>(n) * across * 3);
            for (int k = 0; k < n; ++k)
                for (int j = 0; j < across; ++j) {
                    const std::size_t at = columns ? static_cast<std::size_t>(j) * nc + k
                                                   : static_cast<std::size_t>(k) * nc + j;
                    std::copy_n(&crossing[at * 3], 3, &held[(static_cast<std::size_t>(k) * across + j) * 3]);
                }
            CommonRefitInput in{};
            in.count = n;
            in.curves = columns ? column_copies : row_copies;
            in.refit = columns ? info->column_rebuild : info->row_rebuild;
            in.maps = columns ? info->column_maps : info->row_maps;
            in.table = columns ? column_table : row_table;
            // Only interior crossings count here, whereas held also carries the two end points of
            // each curve. The common positions are those of the other direction: columns are
            // crossed by rows, so they use the row positions.
            in.crossings = across - 2;
            in.common = columns ? b->interior_row_params : b->interior_col_params;
            in.held = held.data();
            in.degree = degrees[d];
            in.knot_count = knot_counts[d];
            in.knots = knot_vectors[d];
            in.max_spans = columns ? settings.max_column_segments : settings.max_row_segments;
            for (int k = 0; k < n; ++k) in.tolerances.push_back(NetworkCurveTolerance(*info, k, n));
            int poles = 0;
            if (!lean) {
                if (int s = RefitOnCommonParameters(in, &poles)) return s;
                // The ordinary refit can only raise the stored pole count. The lean branch below
                // assigns it instead, since its purpose is to bring the count down.
                pole_counts[d] = std::max(pole_counts[d], poles);
                continue;
            }
            // A kept direction whose curves carry knot vectors of their own:
            // all its curves refitted on one lean knot vector, which replaces
            // the union of theirs where it meets every curve with at most
            // kLeanShare of the union's poles; else the curves stay as given.
            std::vector<unsigned char> every(n, 1);
            std::vector<CurvePtr> united;
            // Copies are taken before the refit because it works on in.curves itself; they are
            // what the direction falls back to if the lean result is turned down.
            for (int k = 0; k < n; ++k) {
                united.emplace_back(FFU_copy_a_BCURVE_DATA(in.curves[k]));
                if (!united.back()) return RDEBUG_REFUSE(-2, kCall, "kept curve %d not copied", k);
            }
            // Every curve is marked for this call, so that they all end on the same knot vector.
            // The marks in info are changed only once the result is accepted.
            in.refit = every.data();
            in.from_united = true;
            bool met = false;
            if (int s = RefitOnCommonParameters(in, &poles, &met)) return s;
            unsigned char* rebuild = columns ? info->column_rebuild : info->row_rebuild;
            // With a union of 50 poles the limit is 40: a lean fit of 40 poles is taken, one of 41
            // is dropped, and so is a smaller one that missed a curve's tolerance.
            if (met && poles <= kLeanShare * lean_union[d]) {
                // Refitted by the network rebuild: compared with the curves as given.
                std::fill(rebuild, rebuild + n, 1);
                pole_counts[d] = poles;
                continue;
            }
            // The lean fit was not accepted: each curve gives way to its copy, and release()
            // passes ownership to the curve array so that united does not free it as well.
            for (int k = 0; k < n; ++k) {
                ev0952(in.curves[k]);
                in.curves[k] = united[k].release();
            }
        }
        // No surface exists on this path. With two null entries the extraction duplicates the
        // curves now in row_copies and column_copies, refitted or kept.
        BSURF_DATA* const none[2] = {nullptr, nullptr};
        return M_RAIL_extract_net_crvs(none, 1, row_copies, column_copies, info);
    }

    const int flag_words[2] = {row_copies[0]->closure, column_copies[0]->closure};
    CNSTR_FIT_INFO* problem = Zeroed<CNSTR_FIT_INFO>();
    // Frees the problem on every return below. The column and row halves go first, because they
    // are reached through the problem's extra pointer, which is lost once the problem itself is
    // freed.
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
    // The split leaves its column and row problems in extra, so extra may be read as
    // M_RAIL_SPLIT_INFO only after this call has succeeded.
    if (int s = M_RAIL_split_cnstr_fit_info(problem)) return s;
    auto* split = static_cast<M_RAIL_SPLIT_INFO*>(problem->extra);

    SurfacePtr fitted[2];
    for (int own = 0; own < 2; ++own) {
        // A direction without a flagged curve is not fitted. Its surface stays null, and the
        // extraction then duplicates its curves as they are.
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
        // Copies a whole point set and puts parameter number which into row 0, where the sets for
        // the fit carry the parameter along their curve. Working on a copy leaves the split
        // problem's own points unchanged. The result belongs to owned, which outlives the fit
        // call; the lists hold plain pointers.
        auto copy_with_along = [&](const DATA_POINT_INFO* from, int which) {
            std::vector<int> all;
            for (int k = 0; k < from->num_points; ++k) all.push_back(k);
            DATA_POINT_INFO* c = Subset(from, all);
            for (int k = 0; k < c->num_points; ++k) c->params[0][k] = c->params[which][k];
            owned.emplace_back(c);
            return c;
        };
        // One position for each own curve, both boundaries included, so positions[k] matches curve
        // k without the shift by one that samples needs.
        const std::vector<double> positions(p->bndry_crvs->crv_params[own], p->bndry_crvs->crv_params[own] + n);
        lists[own].push_back(copy_with_along(p->bndry_data->bndry_points[own_slots[0]], along));
        for (int k = 1; k < n - 1; ++k) {
            // Kept interior curves and curves without samples add no set. With n = 5 and curves 1
            // and 3 flagged and sampled, the own list holds four sets: first boundary, curve 1,
            // curve 3, last boundary.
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
            // Done after the loop above because for columns row 0 first received the constant
            // position, which the parameter along the curve now replaces, just as copy_with_along
            // does for the boundary sets. For rows this writes the same values again.
            for (int q = 0; q < s->num_points; ++q) set->params[0][q] = s->params[1][q];
            lists[own].push_back(set);
        }
        lists[own].push_back(copy_with_along(p->bndry_data->bndry_points[own_slots[1]], along));
        // The sets across run in the other direction, so their parameter along the curve is 1 -
        // along: row 0 for the sets across columns, row 1 for those across rows.
        for (int slot : across_slots)
            lists[1 - own].push_back(copy_with_along(p->bndry_data->bndry_points[slot], 1 - along));

        const int mode2 = columns ? settings.column_degree_mode == 2 : settings.row_degree_mode == 2;
        const int max_degree = columns ? settings.max_column_degree : settings.max_row_degree;
        const int max_spans = columns ? settings.max_column_segments : settings.max_row_segments;
        // Direction 0 of the sets belongs to the u-constant curves (the columns), fitted along v.
        const int raise[2] = {own == 0 ? 0 : mode2, own == 0 ? mode2 : 0};
        // Across the own curves the surface is linear with n - 1 spans, one between each two
        // neighbours; along them the degree and segment limits of the settings apply. For five
        // columns this gives degree 1 and four spans in direction 0, which makes five poles
        // across, one for each column.
        const int degree[2] = {own == 0 ? 1 : max_degree, own == 0 ? max_degree : 1};
        const int spans[2] = {own == 0 ? n - 1 : max_spans, own == 0 ? max_spans : n - 1};
        const int n_sets[2] = {static_cast<int>(lists[0].size()), static_cast<int>(lists[1].size())};
        DATA_POINT_INFO** sets[2] = {lists[0].data(), lists[1].data()};
        BSURF_DATA* out = nullptr;
        const int status = REBUILD_rebuild_by_cnstr_srf_fit(p, n_sets, sets, raise, degree, spans, g2, &out);
        // Ownership is taken before the status is looked at, so the surface is freed on the error
        // returns too.
        fitted[own].reset(out);
        // Missed targets are no failure as long as a surface came back: it is used, the warning is
        // set and the maximum error is updated from it. The same status without a surface falls to
        // the next branch and is returned.
        if (status == REBUILD_TARGETS_UNMET && out) {
            info->fit_warning = 1;
            M_RAIL_update_max_error(out, p->discont_info, p->bndry_data->continuity, info);
        } else if (status != 0) {
            return status;
        } else if (!out) {
            return RDEBUG_REFUSE(-2, kCall, "no surface from the fit of direction %d", own);
        }
    }
    // Columns first, then rows, the order in which the extraction reads its surfaces. fitted keeps
    // ownership, and the curves are cut before it goes out of scope.
    BSURF_DATA* const pair[2] = {fitted[0].get(), fitted[1].get()};
    return M_RAIL_extract_net_crvs(pair, split->mode, row_copies, column_copies, info);
}
