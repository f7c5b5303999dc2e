// Stages of the mesh rebuild's network rebuild: samples of the curves to be
// refitted, kink knots and the pole counts and knot vectors of each direction
// (see surfaces/network_rebuild.h).
#include "surfaces/network_rebuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "fit_common.h"
#include "calculus/seg_prof.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_sampling.h"
#include "numerics/rebuild_bndry.h"
#include "network_fit_internal.h"
#include "owners.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_fit.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::HandlePtr;
using Orvo::Surfaces::PointsPtr;

// Sample parameters closer than this to the one before are dropped.
constexpr double kDuplicateParameter = 1e-6;
// Cosine of the smallest turn of a control polygon that makes a kink (5 degrees).
constexpr double kKinkCosine = 0.99619469809174553;

void PolePoint(const BCURVE_DATA* c, int i, double p[3]) {
    const double* q = c->poles + 4 * i;
    for (int k = 0; k < 3; ++k) p[k] = q[k] / q[3];
}

// Kink knots of one direction into an accumulator over [a, b] of degree t.
int CollectDirection(int n, BCURVE_DATA** curves, const unsigned char* flags, int t, int* count, double** vector) {
    constexpr const char* kCall = "M_RAIL_collect_kink_knots";
    *count = 0;
    *vector = nullptr;
    if (n < 1 || !curves) return 0;
    if (!curves[0] || t < 1) return RDEBUG_REFUSE(-2, kCall, "no first curve or degree %d", t);
    double range[2];
    BCEV_ask_range(curves[0], range);
    BCURVE_DATA* acc = FFU_create_empty_BCURVE_DATA(t + 1, t + 1, 0);
    if (!acc) return -2;
    for (int i = 0; i <= t; ++i) acc->knots[i] = range[0], acc->knots[t + 1 + i] = range[1];
    CurvePtr owner(acc);
    const double numtol = EQ_ask_number_tolerance(), lentol = EQ_ask_length_tolerance();
    for (int c = 0; c < n; ++c) {
        BCURVE_DATA* curve = curves[c];
        if (!flags || !flags[c]) continue;
        if (!curve) return RDEBUG_REFUSE(-2, kCall, "curve %d missing", c);
        const int k = curve->order, nk = curve->pole_count + k;
        const double* U = curve->knots;
        int multiplicity = 0;
        for (int idx = k; idx <= curve->pole_count - 1; ++idx) {
            multiplicity = idx > k && std::fabs(U[idx] - U[idx - 1]) <= numtol ? multiplicity + 1 : 1;
            if (multiplicity != k - 1) continue;
            const double value = U[idx];
            const int span = h0917x(value, U, nk, k, Orvo::Numera::kKnotTolerance * (U[nk - 1] - U[0]));
            if (span < 0) return RDEBUG_REFUSE(-2, kCall, "no span of knot %g of curve %d", value, c);
            for (int j = 0; j < k; ++j) {
                const int q = span - k + 1 + j;
                double basis = 0.0;
                if (h0916(nk, U, q, k, value, 0, &basis) != 0)
                    return RDEBUG_REFUSE(-2, kCall, "no basis %d at %g of curve %d", q, value, c);
                if (!(basis > 0.0) || q < 1 || q + 1 >= curve->pole_count) continue;
                double p0[3], p1[3], p2[3];
                PolePoint(curve, q - 1, p0), PolePoint(curve, q, p1), PolePoint(curve, q + 1, p2);
                const double leg1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                const double leg2[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
                const double l1 = Orvo::Math::Norm(leg1), l2 = Orvo::Math::Norm(leg2);
                if (l1 <= lentol || l2 <= lentol)
                    return RDEBUG_REFUSE(-2, kCall, "degenerate polygon leg at knot %g of curve %d", value, c);
                // The turn of the polygon: 5 degrees or more, up to turning back.
                if (Orvo::Math::Dot(leg1, leg2) / (l1 * l2) > kKinkCosine) continue;
                if (!(value > range[0] && value < range[1])) continue;
                bool held = false;
                for (int a = t + 1; a <= acc->pole_count - 1 && !held; ++a)
                    held = std::fabs(acc->knots[a] - value) <= numtol;
                if (held) continue;
                owner.release();
                FFU_insert_a_knot_to_BCURVE(&acc, value, t);
                owner.reset(acc);
                if (!acc) return -2;
            }
        }
    }
    if (acc->pole_count > acc->order) {
        *count = acc->pole_count + acc->order;
        *vector = FFU_copy_a_knot_vector(*count, acc->knots);
        if (!*vector) return -2;
    }
    return 0;
}

}  // namespace

void M_RAIL_remove_duplicate_params(int* count, double** params) {
    if (!count || !params || !*params || *count < 2) return;
    const double* in = *params;
    int kept = 1;
    for (int i = 1; i < *count; ++i)
        if (std::fabs(in[i] - in[i - 1]) > kDuplicateParameter) ++kept;
    if (kept == *count) return;
    auto* out = static_cast<double*>(SM_alloc(sizeof(double) * kept));
    out[0] = in[0];
    for (int i = 1, n = 1; i < *count; ++i)
        if (std::fabs(in[i] - in[i - 1]) > kDuplicateParameter) out[n++] = in[i];
    SM_free(*params);
    *params = out;
    *count = kept;
}

int M_RAIL_locate_on_map(BCURVE_DATA* map, int count, const double* own, double* common) {
    constexpr const char* kCall = "M_RAIL_locate_on_map";
    if (!map || count < 0 || (count > 0 && (!own || !common))) return RDEBUG_REFUSE(-2, kCall, "null argument");
    // The map runs from the common parameter to the curve's own (its x): the
    // common parameter of an own parameter is where the map has come that
    // parameter's distance from the map's first x.
    HandlePtr map_handle(ev09p1(map));
    if (!map_handle) return -2;
    double first[3], last[3], map_range[2];
    BCEV_ask_range(map, map_range);
    if (BCEV_evaluate(map, map_range[0], 0, first) != 0 || BCEV_evaluate(map, map_range[1], 0, last) != 0) return -2;
    double previous = map_range[0];
    for (int i = 0; i < count; ++i) {
        double error = 0.0;
        const double s = FFU_locate_pnt_on_crv_by_arclength(map_handle.get(), own[i] - first[0], last[0] - first[0],
                                                            i ? &previous : nullptr, &error);
        if (!(error * error <= FFU_ARCLENGTH_CONVERGED2))
            return RDEBUG_REFUSE(-2, kCall, "parameter %d not located on the map (correction %g)", i, error);
        common[i] = previous = s;
    }
    return 0;
}

int M_RAIL_sample_crv(BCURVE_DATA* curve, int coordinate_count, int parameter_count, BCURVE_DATA* map,
                      DATA_POINT_INFO** out) {
    constexpr const char* kCall = "M_RAIL_sample_crv";
    if (!curve || !out) return RDEBUG_REFUSE(-2, kCall, "null curve or out");
    *out = nullptr;
    if (coordinate_count < 3 || parameter_count < 3)
        return RDEBUG_REFUSE(-2, kCall, "%d coordinates, %d parameter rows", coordinate_count, parameter_count);
    HandlePtr handle(ev09p1(curve));
    if (!handle) return -2;
    int count = 0;
    double* fractions = nullptr;
    int status = REBUILD_sample_crv(handle.get(), &count, &fractions);
    if (status != 0) return status;
    M_RAIL_remove_duplicate_params(&count, &fractions);
    std::unique_ptr<double, Orvo::Surfaces::SmFree> fraction_owner(fractions);
    PointsPtr points(FFU_construct_data_point_info(coordinate_count, parameter_count, count));
    if (!points) return -2;
    double range[2];
    BCEV_ask_range(curve, range);
    for (int i = 0; i < count; ++i) {
        const double t = range[0] + (range[1] - range[0]) * fractions[i];
        double p[3];
        if (BCEV_evaluate(curve, t, 0, p) != 0) return RDEBUG_REFUSE(-2, kCall, "curve not evaluated at %g", t);
        for (int c = 0; c < 3; ++c) points->coords[c][i] = p[c];
        points->params[2][i] = t;
    }
    if (!map) {
        const double unit[2] = {0.0, 1.0};
        if ((status = FFU_get_PNT_data_parameters(unit, 0, points.get())) != 0) return status;
    } else if (map->order > 2) {
        if ((status = M_RAIL_locate_on_map(map, count, points->params[2], points->params[0])) != 0) return status;
    } else {
        for (int i = 0; i < count; ++i) points->params[0][i] = points->params[2][i];
    }
    std::memcpy(points->params[1], points->params[0], sizeof(double) * count);
    *out = points.release();
    return 0;
}

int M_RAIL_collect_kink_knots(int nr, BCURVE_DATA** rows, const unsigned char* row_flags, int nc, BCURVE_DATA** columns,
                              const unsigned char* column_flags, const int degrees[2], int counts[2],
                              double* vectors[2]) {
    if (!degrees || !counts || !vectors) return RDEBUG_REFUSE(-2, "M_RAIL_collect_kink_knots", "null argument");
    vectors[0] = vectors[1] = nullptr;
    int status = CollectDirection(nc, columns, column_flags, degrees[1], &counts[1], &vectors[1]);
    if (status == 0) status = CollectDirection(nr, rows, row_flags, degrees[0], &counts[0], &vectors[0]);
    if (status != 0) {
        for (int d = 0; d < 2; ++d) {
            evfree(vectors[d], "ev");
            vectors[d] = nullptr;
            counts[d] = 0;
        }
    }
    return status;
}

int M_RAIL_determine_pole_counts(int degrees[2], BCURVE_DATA** rows, BCURVE_DATA** columns, M_RAIL_INFO* info,
                                 int pole_counts[2], int knot_counts[2], double* knot_vectors[2],
                                 BCURVE_DATA** row_copies, BCURVE_DATA** column_copies) {
    constexpr const char* kCall = "M_RAIL_determine_pole_counts";
    if (!degrees || !rows || !columns || !info || !info->settings || !pole_counts || !knot_counts || !knot_vectors ||
        !row_copies || !column_copies)
        return RDEBUG_REFUSE(-2, kCall, "null argument");
    const REBUILD_data_s& settings = *info->settings;
    const int nr = info->row_count, nc = info->column_count;
    knot_vectors[0] = knot_vectors[1] = nullptr;
    knot_counts[0] = knot_counts[1] = 0;
    int kink_counts[2] = {0, 0};
    double* kinks[2] = {nullptr, nullptr};
    if (M_RAIL_collect_kink_knots(nr, rows, info->row_rebuild, nc, columns, info->column_rebuild, degrees, kink_counts,
                                  kinks) != 0)
        return -2;
    auto free_kinks = [&] {
        for (double*& k : kinks) evfree(k, "ev"), k = nullptr;
    };
    if ((kinks[0] && settings.row_degree_mode == 2) || (kinks[1] && settings.column_degree_mode == 2)) {
        free_kinks();
        return RDEBUG_REFUSE(-2, kCall, "kink knots in a direction of degree mode 2");
    }
    const int* c = info->side_continuity;

    // One direction: d 0 rows (crossing the interior columns, ends on sides 0
    // and 2, boundary maps of sides 1 and 3), d 1 columns.
    auto direction = [&](int d) -> int {
        BCURVE_DATA** curves = d == 0 ? rows : columns;
        const int n = d == 0 ? nr : nc, crossings = d == 0 ? nc - 2 : nr - 2;
        const unsigned char* rebuild = d == 0 ? info->row_rebuild : info->column_rebuild;
        const int mode = d == 0 ? settings.row_degree_mode : settings.column_degree_mode;
        const int max_degree = d == 0 ? settings.max_row_degree : settings.max_column_degree;
        const int max_segments = d == 0 ? settings.max_row_segments : settings.max_column_segments;
        const int end_a = d == 0 ? c[0] : c[3], end_b = d == 0 ? c[2] : c[1];
        const int side_a = d == 0 ? c[1] : c[0], side_b = d == 0 ? c[3] : c[2];
        BCURVE_DATA** maps = d == 0 ? info->row_maps : info->column_maps;
        const BCURVE_DATA* side_map = maps ? (maps[0] ? maps[0] : maps[n - 1]) : nullptr;
        int& degree = degrees[d];
        const int b = crossings + end_a + end_b + 2;
        int P = std::max(degree + 1, b);
        if (mode == 2) {
            degree = std::min(P - 1, max_degree);
            if (max_segments < P - degree)
                return RDEBUG_REFUSE(111, kCall, "%d poles of degree %d need more than %d segments", P, degree,
                                     max_segments);
        } else if (side_map && side_map->order > 2) {
            if (side_a == 2 || side_b == 2)
                P = std::max(P, degree + 6);
            else if (side_a > 0 || side_b > 0)
                P = std::max(P, degree + 4);
        }
        // The curves kept share one knot vector, which the refitted ones take
        // with the kink knots added.
        int kept = 0, last_kept = -1, first_kept = -1;
        for (int i = 0; i < n; ++i)
            if (!rebuild || !rebuild[i]) {
                ++kept, last_kept = i;
                if (first_kept < 0) first_kept = i;
                // A kept curve below the direction's degree (degree mode 0
                // keeps every curve of a family whose largest degree is the
                // target; a caller may ask for more) is raised to it, which
                // moves no point: its knot vector is then one of that degree,
                // and curves of one order can be made compatible. In place,
                // as the compatibility: the record takes the raised arrays.
                if (curves[i]->order - 1 < degree) {
                    BCURVE_DATA* raised = BCEV_elevate_degree(curves[i], degree - (curves[i]->order - 1));
                    if (!raised) return RDEBUG_REFUSE(-2, kCall, "kept curve %d not raised to degree %d", i, degree);
                    std::swap(*curves[i], *raised);
                    ev0952(raised);
                }
            }
        if (kept >= 2) {
            for (int pass = 0; pass < 2; ++pass)
                for (int i = first_kept + 1; i <= (pass == 0 ? last_kept : last_kept - 1); ++i)
                    if ((!rebuild || !rebuild[i]) && BCEV_make_2bcs_compatible(curves[first_kept], curves[i]) != 0)
                        return RDEBUG_REFUSE(-2, kCall, "kept curves %d and %d not made compatible", first_kept, i);
        }
        if (kept >= 1) {
            const BCURVE_DATA* x = curves[last_kept];
            int merged = 0;
            double* vector = kinks[d] ? FFU_merge_two_knot_vectors(x->pole_count + x->order, x->knots, kink_counts[d],
                                                                   kinks[d], &merged)
                                      : FFU_copy_a_knot_vector(merged = x->pole_count + x->order, x->knots);
            if (!vector) return RDEBUG_REFUSE(-2, kCall, "no merged knot vector of direction %d", d);
            knot_vectors[d] = vector;
            knot_counts[d] = merged;
            P = std::max(P, merged - degree - 1);
        } else if (kinks[d]) {
            // As for kept curves: the knot vector decides the least pole count.
            knot_vectors[d] = kinks[d];
            knot_counts[d] = kink_counts[d];
            kinks[d] = nullptr;
            P = std::max(P, knot_counts[d] - degree - 1);
        } else {
            // Every curve refitted and none with a kink: one Bezier span over
            // the first curve's range, which the fit's set-up fills with
            // span-centre knots up to P poles.
            const BCURVE_DATA* first = curves[0];
            std::vector<double> bezier(2 * (degree + 1), first->knots[first->order - 1]);
            std::fill(bezier.begin() + degree + 1, bezier.end(), first->knots[first->pole_count]);
            knot_vectors[d] = FFU_copy_a_knot_vector(static_cast<int>(bezier.size()), bezier.data());
            if (!knot_vectors[d]) return RDEBUG_REFUSE(-2, kCall, "no knot vector of direction %d", d);
            knot_counts[d] = static_cast<int>(bezier.size());
        }
        BCURVE_DATA** copies = d == 0 ? row_copies : column_copies;
        for (int i = 0; i < n; ++i)
            if (!(copies[i] = FFU_copy_a_BCURVE_DATA(curves[i]))) return -2;
        pole_counts[d] = P;
        return 0;
    };
    int status = direction(0);
    if (status == 0) status = direction(1);
    free_kinks();
    if (status != 0)
        for (int d = 0; d < 2; ++d) {
            evfree(knot_vectors[d], "ev");
            knot_vectors[d] = nullptr;
            knot_counts[d] = 0;
        }
    return status;
}

namespace {

// Knots into `curve` until it has `poles` poles: first at the `positions`
// of the other family's curves along it that are no knot yet (within the
// knot tolerance of its range), widest span first, then at the centres of
// its widest spans. The Gordon sum puts a knot at each such position anyway
// (the skin across the other family interpolates each of its curves there),
// so a knot placed there costs the surface no pole.
void FillUp(BCURVE_DATA** curve, int poles, const double* positions, int count) {
    std::vector<double> free(positions, positions + count);
    while (*curve && (*curve)->pole_count < poles && !free.empty()) {
        const BCURVE_DATA* c = *curve;
        const double near = Orvo::Numera::kKnotTolerance * (c->knots[c->pole_count] - c->knots[c->order - 1]);
        const double* first = c->knots + c->order - 1;
        const double* last = c->knots + c->pole_count + 1;
        std::size_t pick = free.size();
        double widest = 0.0;
        for (std::size_t k = 0; k < free.size(); ++k) {
            const double x = free[k];
            const double* above = std::upper_bound(first, last, x);
            if (above == first || above == last) continue;
            if (x - above[-1] <= near || *above - x <= near) continue;
            if (*above - above[-1] > widest) widest = *above - above[-1], pick = k;
        }
        if (pick == free.size()) break;
        FFU_insert_a_knot_to_BCURVE(curve, free[pick], 1);
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    if (*curve && (*curve)->pole_count < poles)
        FFU_insert_span_ctr_knots_to_BCURVE(curve, poles - (*curve)->pole_count);
}

// Unifies the knots of one direction's final curves (first, interior...,
// last): knots into the first up to `poles` (FillUp, at the other family's
// `positions` first), then every curve compatible with the first, twice
// round so that all carry the union.
int CommonKnots(std::vector<BCURVE_DATA**> curves, int poles, const double* positions, int count) {
    if (curves.empty() || !*curves.front()) return -2;
    FillUp(curves.front(), poles, positions, count);
    BCURVE_DATA* first = *curves.front();
    if (!first) return -2;
    const int n = static_cast<int>(curves.size());
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 1; k < (pass == 0 ? n : n - 1); ++k) {
            if (!*curves[k]) return -2;
            if (BCEV_make_2bcs_compatible(first, *curves[k]) != 0)
                return RDEBUG_REFUSE(-2, "M_RAIL_rebuild_crv_net", "curve %d not made compatible with the first", k);
        }
    return 0;
}

// The largest pole count of a direction's curves, each raised to `degree`
// on its own knots (raising the degree by r adds r poles per distinct knot
// span), when no curve of the direction is flagged; 0 otherwise.
int OwnPoles(int n, BCURVE_DATA** curves, const unsigned char* rebuild, int degree) {
    int most = 0;
    for (int k = 0; k < n; ++k) {
        const BCURVE_DATA* c = curves[k];
        if ((rebuild && rebuild[k]) || !c) return 0;
        int spans = 0;
        for (int i = c->order - 1; i < c->pole_count; ++i) spans += c->knots[i + 1] > c->knots[i] ? 1 : 0;
        most = std::max(most, c->pole_count + std::max(0, degree - (c->order - 1)) * spans);
    }
    return most;
}

// Wall segments of the side curves are profiled from this fitting version on,
// at this fraction of the G0 tolerance first.
constexpr int kSegmentProfileVersion = 60;
constexpr double kProfileTolerance = 0.1;

// The side curves' segment profiles on their walls' faces, released with it.
struct SideProfiles {
    BSRF_seg_prof_t* side[4] = {};
    SideProfiles() = default;
    SideProfiles(const SideProfiles&) = delete;
    SideProfiles& operator=(const SideProfiles&) = delete;
    ~SideProfiles() {
        for (BSRF_seg_prof_t* p : side) BSRF_seg_prof_free_data(p);
    }
};

// The profile of each side curve that has a wall, at a tenth of the G0
// tolerance, else at the G0 tolerance; a side whose curve strays from its
// wall's faces even so keeps none.
void ProfileSides(BCURVE_DATA* const sides[4], const M_RAIL_INFO& info, int version, SideProfiles& out) {
    for (int s = 0; s < 4; ++s) {
        if (!info.side_walls[s] || !sides[s]) continue;
        int count = 0;
        int* faces = nullptr;
        CALC_CURVE_struct_s* curve = nullptr;
        if (TK_BODY_ask_faces(info.side_walls[s], &count, &faces) == TK_ERROR_no_errors && count >= 1 &&
            (curve = ev09p1(sides[s])) != nullptr) {
            const double g0 = info.g0_tolerance;
            if (BSRF_seg_prof_on_faces(curve, count, faces, kProfileTolerance * g0, version, &out.side[s]) != 0)
                BSRF_seg_prof_on_faces(curve, count, faces, g0, version, &out.side[s]);
        }
        ev0951(curve);
        TK_MEMORY_free(faces);
    }
}

double Fraction(const BCURVE_DATA* c, double t) {
    const double a = c->knots[c->order - 1], b = c->knots[c->pole_count];
    return b > a ? (t - a) / (b - a) : 0.0;
}

}  // namespace

int M_RAIL_rebuild_crv_net(int nr, BCURVE_DATA** rows, int (*row_flags)[2], double*** row_table, int nc,
                           BCURVE_DATA** columns, int (*column_flags)[2], double*** column_table,
                           BCURVE_DATA* const boundary_copies[4], int degrees[2], int pole_counts[2],
                           M_RAIL_INFO* info) {
    constexpr const char* kCall = "M_RAIL_rebuild_crv_net";
    if (!rows || !columns || !row_flags || !column_flags || !row_table || !column_table || !boundary_copies ||
        !degrees || !pole_counts || !info || nr < 2 || nc < 2 || info->row_count != nr || info->column_count != nc)
        return RDEBUG_REFUSE(-2, kCall, "null argument or counts other than the record's");
    for (int s = 0; s < 4; ++s)
        if (!boundary_copies[s]) return RDEBUG_REFUSE(-2, kCall, "no boundary copy of side %d", s);

    // Crossings along each side, as fractions of the side curve's range (the
    // boundary construction's constraint parameters).
    std::vector<double> lists[4];
    for (int j = 1; j < nc - 1; ++j) {
        lists[1].push_back(Fraction(boundary_copies[1], row_table[0][j][2]));
        lists[3].push_back(Fraction(boundary_copies[3], row_table[nr - 1][j][2]));
    }
    for (int i = 1; i < nr - 1; ++i) {
        lists[0].push_back(Fraction(boundary_copies[0], column_table[0][i][2]));
        lists[2].push_back(Fraction(boundary_copies[2], column_table[nc - 1][i][2]));
    }
    int counts[4];
    double* constraint_lists[4];
    for (int s = 0; s < 4; ++s) {
        counts[s] = static_cast<int>(lists[s].size());
        constraint_lists[s] = lists[s].empty() ? nullptr : lists[s].data();
    }
    bool any_wall = false;
    for (int s = 0; s < 4; ++s) any_wall = any_wall || info->side_walls[s] != 0;
    BCURVE_DATA* sides[4] = {boundary_copies[0], boundary_copies[1], boundary_copies[2], boundary_copies[3]};
    const int version = Orvo::Surfaces::FittingVersion();
    SideProfiles profiles;
    if (any_wall && version >= kSegmentProfileVersion) ProfileSides(sides, *info, version, profiles);
    if (info->boundary_info) {
        REBUILD_destruct_srf_bndry_info(info->boundary_info);
        SM_free(info->boundary_info);
        info->boundary_info = nullptr;
    }
    int status = REBUILD_construct_srf_bndry_info(sides, 4, counts, constraint_lists, REBUILD_eval_crv_cb,
                                                  any_wall ? info->side_walls : nullptr, profiles.side,
                                                  &info->boundary_info);
    if (status != 0) return status;
    SRF_BNDRY_INFO* b = info->boundary_info;
    for (int s = 0; s < 4; ++s) {
        b->cont_levels[s] = info->side_continuity[s];
        b->side_words[s] = 0;
    }
    b->g0_tol = info->g0_tolerance, b->g1_tol = info->g1_tolerance, b->g2_tol = info->g2_tolerance;
    b->wall_check_mode = info->wall_check_mode;
    b->num_interior_cols = nc - 2, b->num_interior_rows = nr - 2;

    // Samples of the flagged interior curves; they live only during this run.
    info->interior_column_count = nc - 2, info->interior_row_count = nr - 2;
    auto slots = [](int n, DATA_POINT_INFO**& samples) {
        if (!samples && n > 0) samples = static_cast<DATA_POINT_INFO**>(SM_calloc(n, sizeof(DATA_POINT_INFO*)));
    };
    slots(nc - 2, info->interior_column_samples);
    slots(nr - 2, info->interior_row_samples);
    struct Samples {
        M_RAIL_INFO* info;
        ~Samples() {
            for (auto [n, samples] : {std::pair{info->interior_column_count, info->interior_column_samples},
                                      std::pair{info->interior_row_count, info->interior_row_samples}})
                for (int k = 0; samples && k < n; ++k) {
                    FFU_destruct_data_point_info(1, &samples[k]);
                    samples[k] = nullptr;
                }
        }
    } release_samples{info};
    // The refit onto the common parameters reads the curves themselves; only
    // the constrained surface fit takes samples.
    const bool sampled = !Orvo::Surfaces::NetworkFit::RefitsOnCommonParameters(*info);
    for (int j = 1; sampled && j < nc - 1; ++j)
        if (info->column_rebuild && info->column_rebuild[j])
            if ((status = M_RAIL_sample_crv(columns[j], 3, 3, info->column_maps ? info->column_maps[j] : nullptr,
                                            &info->interior_column_samples[j - 1])) != 0)
                return status;
    for (int i = 1; sampled && i < nr - 1; ++i)
        if (info->row_rebuild && info->row_rebuild[i])
            if ((status = M_RAIL_sample_crv(rows[i], 3, 3, info->row_maps ? info->row_maps[i] : nullptr,
                                            &info->interior_row_samples[i - 1])) != 0)
                return status;

    // Pole counts and common knot vectors, with the scratch copies.
    std::vector<BCURVE_DATA*> row_copies(nr, nullptr), column_copies(nc, nullptr);
    int knot_counts[2] = {0, 0};
    double* knot_vectors[2] = {nullptr, nullptr};
    struct Scratch {
        std::vector<BCURVE_DATA*>& rows;
        std::vector<BCURVE_DATA*>& columns;
        double** knots;
        ~Scratch() {
            for (BCURVE_DATA* c : rows) ev0952(c);
            for (BCURVE_DATA* c : columns) ev0952(c);
            for (int d = 0; d < 2; ++d)
                if (knots[d]) evfree(knots[d], "ev");
        }
    } release_scratch{row_copies, column_copies, knot_vectors};
    // The largest pole count of a kept direction's curves each on its own
    // knots (at the direction's degree), before the pole counts unite them.
    const int own_poles[2] = {OwnPoles(nr, rows, info->row_rebuild, degrees[0]),
                              OwnPoles(nc, columns, info->column_rebuild, degrees[1])};
    status = M_RAIL_determine_pole_counts(degrees, rows, columns, info, pole_counts, knot_counts, knot_vectors,
                                          row_copies.data(), column_copies.data());
    if (status != 0) return status;

    bool flagged = false;
    for (int i = 0; i < nr; ++i) flagged = flagged || (info->row_rebuild && info->row_rebuild[i]);
    for (int j = 0; j < nc; ++j) flagged = flagged || (info->column_rebuild && info->column_rebuild[j]);
    // A direction kept although its degree mode asks for a rebuild (its
    // curves cross at common parameters), whose curves carry knot vectors of
    // their own: their union may hold far more knots than any of them needs,
    // and the direction is offered a lean refit within the tolerance.
    int lean_union[2] = {0, 0};
    for (int d = 0; d < 2 && Orvo::Surfaces::NetworkFit::RefitsOnCommonParameters(*info); ++d) {
        const int mode = d == 0 ? info->settings->row_degree_mode : info->settings->column_degree_mode;
        const int united = (d == 0 ? rows : columns)[0]->pole_count;
        if (mode != 0 && own_poles[d] > 0 && united > own_poles[d]) lean_union[d] = united;
    }
    auto interior_curves = [](int n, BCURVE_DATA**& curves) {
        if (!curves && n > 0) curves = static_cast<BCURVE_DATA**>(SM_calloc(n, sizeof(BCURVE_DATA*)));
    };
    interior_curves(nc - 2, info->interior_columns);
    interior_curves(nr - 2, info->interior_rows);
    if (flagged || lean_union[0] > 0 || lean_union[1] > 0) {
        status = Orvo::Surfaces::NetworkFit::RefitNetworkCurves(
            degrees, pole_counts, knot_counts, knot_vectors, row_copies.data(), row_flags, row_table,
            column_copies.data(), column_flags, column_table, info, lean_union);
        if (status != 0) return status;
    } else {
        auto params = [](const std::vector<double>& from, double*& to) {
            SM_free(to);
            to = nullptr;
            if (from.empty()) return;
            to = static_cast<double*>(SM_alloc(sizeof(double) * from.size()));
            std::copy(from.begin(), from.end(), to);
        };
        params(lists[1], info->interior_column_params);
        params(lists[1], b->interior_col_params);
        params(lists[0], info->interior_row_params);
        params(lists[0], b->interior_row_params);
        BCURVE_DATA* finals[4] = {columns[0], rows[0], columns[nc - 1], rows[nr - 1]};
        for (int s = 0; s < 4; ++s) {
            ev0952(info->final_boundaries[s]);
            info->final_boundaries[s] = FFU_copy_a_BCURVE_DATA(finals[s]);
        }
        for (int j = 1; j < nc - 1; ++j) {
            ev0952(info->interior_columns[j - 1]);
            info->interior_columns[j - 1] = FFU_copy_a_BCURVE_DATA(columns[j]);
        }
        for (int i = 1; i < nr - 1; ++i) {
            ev0952(info->interior_rows[i - 1]);
            info->interior_rows[i - 1] = FFU_copy_a_BCURVE_DATA(rows[i]);
        }
    }

    // One knot vector per direction.
    std::vector<BCURVE_DATA**> row_list = {&info->final_boundaries[1]}, column_list = {&info->final_boundaries[0]};
    for (int i = 0; i < nr - 2; ++i) row_list.push_back(&info->interior_rows[i]);
    for (int j = 0; j < nc - 2; ++j) column_list.push_back(&info->interior_columns[j]);
    row_list.push_back(&info->final_boundaries[3]);
    column_list.push_back(&info->final_boundaries[2]);
    // Where a side asks for continuity, the layout is the start of the fit
    // against the walls, which takes its freedom where the spans are widest:
    // knots there, at span centres, not at the crossings.
    const bool at_crossings = Orvo::Surfaces::NetworkFit::RefitsOnCommonParameters(*info);
    if ((status = CommonKnots(row_list, pole_counts[0], info->interior_column_params, at_crossings ? nc - 2 : 0)) != 0)
        return status;
    return CommonKnots(column_list, pole_counts[1], info->interior_row_params, at_crossings ? nr - 2 : 0);
}
