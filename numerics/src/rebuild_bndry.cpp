// Boundary data of the surface rebuild: the curve call-back, the point lists
// of the boundary curves and their record, the feasibility review of kept
// curves and the continuity check of a curve against its wall.
#include "numerics/rebuild_bndry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_wall.h"

namespace {

namespace M = Orvo::Math;

constexpr int kFail = -2;
// evcrve answers position and at most three derivatives.
constexpr int kMaxEvalOrder = 3;
// Rows of a wall data point (the constrained fit's layout) and of a plain one.
constexpr int kWallRows = 24;
constexpr int kWallParams = 5;
constexpr int kPlainRows = 3;
constexpr int kPlainParams = 3;
// Sample and constraint parameters closer than this are one point.
constexpr double kSameParameter = 1e-6;
// Sampling of a boundary curve: chord deviation, turn in degrees, largest step
// as a fraction of its arc length, at most 100 samples.
constexpr double kSampleChord = 0.1;
constexpr double kSampleAngle = 3.0;
constexpr double kSampleStepFraction = 0.0133333;
constexpr int kMaxSamples = 100;
// Curvature lengths below this are raised to it before they are compared.
constexpr double kSmallCurvature = 1e-6;

// Frees one node with its point.
void FreeNode(DATA_PNT_LINK_LIST* node) {
    FFU_destruct_data_point_info(1, &node->pnt);
    SM_free(node);
}

}  // namespace

void REBUILD_eval_crv_cb(void* curve_data, double* parameter, int count, int order, double position[3],
                         double* derivatives, int* status) {
    auto* curve = static_cast<CALC_CURVE_struct_s*>(curve_data);
    int local = 0;
    int& st = status ? *status : local;
    if (count != 1 || !curve || !parameter || !position || order < 0 || order > kMaxEvalOrder ||
        (order > 0 && !derivatives)) {
        st = RDEBUG_REFUSE(kFail, __func__, "count %d, order %d or a null argument", count, order);
        return;
    }
    *parameter = curve->start + curve->span * *parameter;
    double buffer[3 * (kMaxEvalOrder + 1)] = {};
    st = evcrve(curve, order, *parameter, buffer);
    if (st != 0) std::fill(std::begin(buffer), std::end(buffer), 0.0);
    std::memcpy(position, buffer, sizeof(double) * 3);
    if (order > 0) std::memcpy(derivatives, buffer + 3, sizeof(double) * 3 * static_cast<std::size_t>(order));
}

int REBUILD_sample_crv(CALC_CURVE_struct_s* curve, int* count, double** params) {
    if (!curve || !count || !params) return RDEBUG_REFUSE(kFail, __func__, "null curve, count or parameters");
    *params = nullptr;
    double length = 0.0;
    const int length_status = CRV_PROPS_arc_length(curve, &length);
    if (length_status != 0) return RDEBUG_REFUSE(length_status, __func__, "no arc length");
    const double limits[3] = {kSampleChord, kSampleAngle, kSampleStepFraction * length};
    *count = kMaxSamples;
    const int status = em0152_with_chord_angle_arclen_num(curve, limits, count, params);
    if (status != 0) {
        SM_free(*params);
        *params = nullptr;
    }
    return status;
}

int REBUILD_construct_a_pnt(void* curve, double parameter, REBUILD_eval_crv_fn eval, int wall,
                            const BSRF_seg_prof_t* profile, int kind, DATA_PNT_LINK_LIST* prev,
                            DATA_PNT_LINK_LIST** node, DATA_PNT_LINK_LIST* next) {
    if (!node) return RDEBUG_REFUSE(kFail, __func__, "no node output");
    *node = nullptr;
    // Kinds: -1 a dropped entry (nothing made), 0 a sample, 1 a constraint.
    if (kind < -1 || kind > 1) return RDEBUG_REFUSE(kFail, __func__, "kind %d", kind);
    if (kind == -1) return 0;
    if (!curve || !eval || !std::isfinite(parameter))
        return RDEBUG_REFUSE(kFail, __func__, "no curve or call-back, or parameter %g", parameter);

    double t = parameter, position[3] = {0.0, 0.0, 0.0};
    int status = 0;
    eval(curve, &t, 1, 0, position, nullptr, &status);
    if (status != 0) return RDEBUG_REFUSE(status, __func__, "curve not evaluated at %g", parameter);

    DATA_POINT_INFO* pnt = nullptr;
    if (wall == 0) {
        pnt = FFU_construct_data_point_info(kPlainRows, kPlainParams, 1);
        if (!pnt) return RDEBUG_REFUSE(kFail, __func__, "no point record");
        for (int c = 0; c < 3; ++c) pnt->coords[c][0] = position[c];
    } else {
        SRF_VALUE value{};
        int on_wall = 1;
        // The profile's segments are intervals of the curve's own parameter,
        // which the call-back left in t.
        status = profile ? FFU_evaluate_from_seg_data_wall(profile->segments, profile->count, t, position, 0, &value,
                                                           &on_wall)
                         : FFU_evaluate_from_wall(wall, position, 0, &value, &on_wall);
        if (status != 0) return status;
        pnt = FFU_construct_data_point_info(kWallRows, kWallParams, 1);
        if (!pnt) return RDEBUG_REFUSE(kFail, __func__, "no point record");
        if (on_wall) {
            const double* rows[7] = {value.position, value.normal, value.su, value.sv, value.suu, value.svv, value.suv};
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 3; ++c) pnt->coords[3 * r + c][0] = rows[r][c];
        } else {
            // Off the wall: the curve's own position and a zero normal, which
            // marks a point without wall data.
            for (int c = 0; c < 3; ++c) pnt->coords[c][0] = position[c];
        }
    }
    pnt->params[2][0] = parameter;

    auto* made = static_cast<DATA_PNT_LINK_LIST*>(SM_calloc(1, sizeof(DATA_PNT_LINK_LIST)));
    made->pnt = pnt;
    made->kind = kind;
    made->par = parameter;
    made->prev = prev;
    made->next = next;
    if (prev) prev->next = made;
    if (next) next->prev = made;
    *node = made;
    return 0;
}

int REBUILD_construct_pnt_list_from_crv(void* curve, const double* samples, int* count, int constraint_count,
                                        const double* constraints, REBUILD_eval_crv_fn eval, int wall,
                                        const BSRF_seg_prof_t* profile, DATA_PNT_LINK_LIST** head) {
    if (!curve || !samples || !count || !head || *count < 0 || constraint_count < 0 ||
        (constraint_count > 0 && !constraints))
        return RDEBUG_REFUSE(kFail, __func__, "null curve, samples, count or head");
    *head = nullptr;
    auto finite = [](double v) { return std::isfinite(v); };
    if (!std::all_of(samples, samples + *count, finite) ||
        !std::all_of(constraints, constraints + constraint_count, finite))
        return RDEBUG_REFUSE(kFail, __func__, "a parameter is not finite");
    const int n = *count + constraint_count;
    std::vector<double> values(samples, samples + *count);
    values.insert(values.end(), constraints, constraints + constraint_count);
    std::vector<int> kinds(static_cast<std::size_t>(*count), 0);
    kinds.insert(kinds.end(), static_cast<std::size_t>(constraint_count), 1);
    if (n > 0) FFU_heap_sort_double_int(n, values.data(), kinds.data());

    // Of two neighbours within kSameParameter a constraint parameter survives a
    // sample, and the lower of two constraint parameters survives. An entry
    // already dropped (-1) takes the sample's branch and so drops nothing more.
    for (int j = 0; j + 1 < n; ++j) {
        if (!(std::fabs(values[j + 1] - values[j]) < kSameParameter)) continue;
        if (kinds[j] == 1)
            kinds[j + 1] = -1;
        else
            kinds[j] = -1;
    }
    int made = 0;
    DATA_PNT_LINK_LIST* last = nullptr;
    for (int j = 0; j < n; ++j) {
        if (kinds[j] == -1) continue;
        DATA_PNT_LINK_LIST* node = nullptr;
        const int status = REBUILD_construct_a_pnt(curve, values[j], eval, wall, profile, kinds[j], last, &node,
                                                   nullptr);
        if (status != 0) {
            *count = made;
            return status;
        }
        if (!*head) *head = node;
        last = node;
        ++made;
    }
    *count = made;
    return 0;
}

int REBUILD_construct_srf_bndry_info(BCURVE_DATA** curves, int count, const int* constraint_counts,
                                     double** constraints, REBUILD_eval_crv_fn eval, const int* walls,
                                     BSRF_seg_prof_t* const* profiles, SRF_BNDRY_INFO** out) {
    if (!curves || !constraint_counts || !constraints || !out || count < 1 || !eval)
        return RDEBUG_REFUSE(kFail, __func__, "null curves, constraint parameters, counts or output");
    const auto n = static_cast<std::size_t>(count);
    auto* info = static_cast<SRF_BNDRY_INFO*>(SM_calloc(1, sizeof(SRF_BNDRY_INFO)));
    info->num_lists = count;
    info->pnt_lists = static_cast<DATA_PNT_LINK_LIST**>(SM_calloc(n, sizeof(DATA_PNT_LINK_LIST*)));
    info->list_lengths = static_cast<std::int32_t*>(SM_calloc(n, sizeof(std::int32_t)));
    info->cont_levels = static_cast<std::int32_t*>(SM_calloc(n, sizeof(std::int32_t)));
    info->crv_copies = static_cast<BCURVE_DATA**>(SM_calloc(n, sizeof(BCURVE_DATA*)));
    info->side_crvs = static_cast<BCURVE_DATA**>(SM_calloc(n, sizeof(BCURVE_DATA*)));
    if (walls) {
        info->walls = static_cast<std::int32_t*>(SM_calloc(n, sizeof(std::int32_t)));
        std::copy(walls, walls + count, info->walls);
    }
    *out = info;

    for (int i = 0; i < count; ++i) {
        if (!curves[i]) continue;
        info->crv_copies[i] = FFU_copy_a_BCURVE_DATA(curves[i]);
        CALC_CURVE_struct_s* curve = ev09p1(curves[i]);
        if (!info->crv_copies[i] || !curve) {
            ev0951(curve);
            return RDEBUG_REFUSE(kFail, __func__, "curve %d not copied or not evaluable", i);
        }
        int samples_count = 0;
        double* samples = nullptr;
        int status = REBUILD_sample_crv(curve, &samples_count, &samples);
        if (status != 0) {
            ev0951(curve);
            return RDEBUG_REFUSE(status, __func__, "curve %d not sampled", i);
        }
        const int wall = walls ? walls[i] : 0;
        const BSRF_seg_prof_t* profile = walls && profiles ? profiles[i] : nullptr;
        status = REBUILD_construct_pnt_list_from_crv(curve, samples, &samples_count, constraint_counts[i],
                                                     constraints[i], eval, wall, profile, &info->pnt_lists[i]);
        ev0951(curve);
        SM_free(samples);
        // The count is that of the nodes made, on failure too, so that the
        // record always describes the lists it holds.
        info->list_lengths[i] = samples_count;
        if (status != 0) return status;
    }
    return 0;
}

void REBUILD_destruct_srf_bndry_info(SRF_BNDRY_INFO* info) {
    if (!info) return;
    const auto n = static_cast<std::size_t>(std::max(info->num_lists, 0));
    if (info->pnt_lists) {
        // The lists are followed to their ends rather than counted, so that no
        // node is left behind whatever the lengths say.
        for (std::size_t i = 0; i < n; ++i) {
            for (DATA_PNT_LINK_LIST* node = info->pnt_lists[i]; node;) {
                DATA_PNT_LINK_LIST* next = node->next;
                FreeNode(node);
                node = next;
            }
        }
        SM_free(info->pnt_lists);
        info->pnt_lists = nullptr;
    }
    SM_free(info->list_lengths);
    SM_free(info->cont_levels);
    SM_free(info->interior_col_params);
    SM_free(info->interior_row_params);
    info->list_lengths = nullptr;
    info->cont_levels = nullptr;
    info->interior_col_params = nullptr;
    info->interior_row_params = nullptr;
    for (BCURVE_DATA** array : {info->crv_copies, info->side_crvs}) {
        if (!array) continue;
        for (std::size_t i = 0; i < n; ++i) ev0952(array[i]);
        SM_free(array);
    }
    info->crv_copies = nullptr;
    info->side_crvs = nullptr;
    SM_free(info->walls);
    info->walls = nullptr;
}

int REBUILD_review_rebuild_feasibility(int count1, BCURVE_DATA** curves1, const bool* refit1, int count2,
                                       BCURVE_DATA** curves2, const bool* refit2) {
    const double tolerance = EQ_ask_number_tolerance();
    auto review = [&](int count, BCURVE_DATA** curves, const bool* refit) {
        for (int i = 0; i < count && curves; ++i) {
            const BCURVE_DATA* c = curves[i];
            if (!c || (refit && refit[i])) continue;
            const double w0 = c->poles[3], wn = c->poles[4 * (c->pole_count - 1) + 3];
            if (std::fabs(1.0 - w0) > tolerance || std::fabs(1.0 - wn) > tolerance)
                return RDEBUG_REFUSE(false, "REBUILD_review_rebuild_feasibility",
                                     "kept curve %d has end weights %g, %g", i, w0, wn);
        }
        return true;
    };
    return review(count2, curves2, refit2) && review(count1, curves1, refit1) ? 0 : kFail;
}

int REBUILD_check_crv_wall_continuity(BCURVE_DATA* curve, double parameter, int wall, const int checks[3], int relative,
                                      const double tolerances[3], int met[3], double measures[3]) {
    if (!curve || !checks || !tolerances || !met || !measures)
        return RDEBUG_REFUSE(kFail, __func__, "null curve, checks, tolerances or outputs");
    for (int k = 0; k < 3; ++k) met[k] = 0, measures[k] = 0.0;
    if (!checks[0] && !checks[1] && !checks[2]) return 0;

    double range[2];
    BCEV_ask_range(curve, range);
    const double t = std::clamp(parameter, range[0], range[1]);
    std::unique_ptr<CALC_CURVE_struct_s, void (*)(CALC_CURVE_struct_s*)> handle(ev09p1(curve), ev0951);
    if (!handle) return RDEBUG_REFUSE(kFail, __func__, "curve not evaluable");
    double d[9] = {};
    const int order = checks[1] || checks[2] ? 2 : 0;
    if (evcrve(handle.get(), order, t, d) != 0) return RDEBUG_REFUSE(kFail, __func__, "curve not evaluated at %g", t);
    const double* P = d;
    const double* C1 = d + 3;
    const double* C2 = d + 6;

    SRF_VALUE value{};
    int on_wall = 1;
    double point[3] = {P[0], P[1], P[2]};
    const int status = FFU_evaluate_from_wall(wall, point, 0, &value, &on_wall);
    if (status != 0) return status;
    const double* N = value.normal;
    const double lt = EQ_ask_length_tolerance();

    if (checks[0]) {
        measures[0] = M::Distance(P, value.position);
        met[0] = measures[0] < tolerances[0];
    }
    const double speed = M::Norm(C1);
    if (!on_wall) {
        // Off its wall the curve has no tangent plane or curvature to follow:
        // G1 and G2 are met with measure 0, whichever of them were asked. A
        // curvature check alone still needs the curve's own curvature, which
        // a point without speed has not.
        if (checks[2] && !checks[1] && speed * speed <= lt)
            return RDEBUG_REFUSE(kFail, __func__, "no curvature at %g", t);
        if (checks[1]) met[1] = 1;
        if (checks[2]) met[2] = 1;
        return 0;
    }
    if (checks[1]) {
        if (speed <= lt) return RDEBUG_REFUSE(kFail, __func__, "no tangent at %g", t);
        const double c = std::clamp(M::Dot(N, C1) / speed, -1.0, 1.0);
        // The angle between the tangent and the wall's tangent plane.
        measures[1] = std::fabs((M::kTwoPi / 4.0 - std::acos(c)) * M::kDegreesPerRadian);
        met[1] = measures[1] < tolerances[1];
    }
    if (checks[2]) {
        if (speed * speed <= lt) return RDEBUG_REFUSE(kFail, __func__, "no curvature at %g", t);
        double cross[3], k[3];
        M::Cross(C1, C2, cross);
        M::Cross(cross, C1, k);
        const double s4 = speed * speed * speed * speed;
        for (double& v : k) v /= s4;
        double m[3];
        M::Cross(N, C1, m);
        const double lm = M::Norm(m);
        if (lm <= lt) return RDEBUG_REFUSE(kFail, __func__, "tangent along the wall normal at %g", t);
        M::Vector3 plane{m[0] / lm, m[1] / lm, m[2] / lm};
        // The curve's normal curvature against the curvature of the wall's
        // section by the plane through the tangent and the normal.
        const double kn = M::Dot(N, k);
        const double kc[3] = {kn * N[0], kn * N[1], kn * N[2]};
        M::Vector3 kw;
        const int cut = FFU_plane_cut_curvature_at_value(value, plane, &kw);
        if (cut != 0) return cut;
        const double lc = M::Norm(kc), lw = M::Norm(kw);
        const bool raised = lc < kSmallCurvature || lw < kSmallCurvature;
        const double ac = std::max(lc, kSmallCurvature), aw = std::max(lw, kSmallCurvature);
        const double largest = std::max(ac, aw);
        // Opposite sides (the larger length is at least kSmallCurvature, so
        // never zero here); met stays 0.
        if (!raised && M::Dot(kw.data(), kc) < 0.0) {
            measures[2] = -1.0;
        } else if (largest <= lt) {
            met[2] = 1;
        } else {
            const double diff = std::fabs(ac - aw);
            if (relative) {
                const double mean = 0.5 * (ac + aw);
                measures[2] = mean >= EQ_ask_number_tolerance() ? diff / mean : 0.0;
            } else {
                measures[2] = diff;
            }
            met[2] = measures[2] < tolerances[2];
        }
    }
    return 0;
}
