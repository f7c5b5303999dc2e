// The mesh rebuild's work record: set-up from the caller's settings, copies of
// the curves with their target degrees, the record of the worst deviation, and
// release of everything the record owns (see surfaces/mesh_rebuild.h).
#include "surfaces/mesh_rebuild.h"

#include <algorithm>
#include <atomic>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bodydata/ki.h"
#include "fit_common.h"
#include "calculus/surface.h"
#include "numerics/ffm_records.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_wall.h"
#include "numerics/rebuild_bndry.h"

namespace {

// Settings side of each side of the work record: side 0 is the settings'
// side 2, side 1 its side 0, side 2 its side 3, side 3 its side 1. Set-up and
// release use this one table, so that a sewn sheet is told from the caller's
// wall of the same side.
constexpr int kSettingsSide[4] = {2, 0, 3, 1};
// From this fitting version on, walls are sewn into sheets of their own.
constexpr int kSewnWallVersion = 40;
// Map codes of directions whose degree is (156) or is not (157) rebuilt.
constexpr std::int32_t kMapRebuilt = 156, kMapKept = 157;

using Orvo::Surfaces::FittingVersion;

// Releases the curves but not the array that holds them, which the caller frees afterwards. A null
// array is skipped whatever n says, so a count set ahead of its array does no harm.
void FreeCurves(int n, BCURVE_DATA** curves) {
    for (int i = 0; curves && i < n; ++i) ev0952(curves[i]);
}

}  // namespace

namespace {
// One word for the whole process, not one per record: rebuilds running at once share it. Each load
// or store is atomic on its own, but a read followed by a set is two steps, and another thread may
// write between them.
std::atomic<int> warning_word{0};
}  // namespace

int M_RAIL_get_warning_flag() { return warning_word.load(); }
void M_RAIL_set_warning_flag(int warning) { warning_word.store(warning); }

// The caller sets row_count and column_count first, since they size the arrays here. The curve,
// sample and map pointers are not touched, so they must already be null or valid before
// M_RAIL_destruct_m_rail_info goes through them. A refusal returns before anything is allocated.
int M_RAIL_init_m_rail_info(M_RAIL_INFO* info, const REBUILD_data_s* settings) {
    if (!info || !settings || info->row_count < 1 || info->column_count < 1)
        return RDEBUG_REFUSE(-2, "M_RAIL_init_m_rail_info", "null record or settings, or empty counts");
    const int nr = info->row_count, nc = info->column_count;
    info->row_codes = static_cast<std::int32_t*>(SM_calloc(nr, sizeof(std::int32_t)));
    info->row_map_codes = static_cast<std::int32_t*>(SM_calloc(nr, sizeof(std::int32_t)));
    info->row_rebuild = static_cast<unsigned char*>(SM_calloc(nr, 1));
    info->column_codes = static_cast<std::int32_t*>(SM_calloc(nc, sizeof(std::int32_t)));
    info->column_map_codes = static_cast<std::int32_t*>(SM_calloc(nc, sizeof(std::int32_t)));
    info->column_rebuild = static_cast<unsigned char*>(SM_calloc(nc, 1));

    const bool sew = FittingVersion() >= kSewnWallVersion;
    for (int s = 0; s < 4; ++s) {
        // Walls and continuities are read through the same table, so a side keeps its own pair:
        // side 1 takes walls[0] and continuity[0].
        const int wall = settings->walls ? settings->walls[kSettingsSide[s]] : 0;
        info->side_walls[s] = wall;
        int sheet = 0;
        // The sheet replaces the caller's wall only when sewing reports success and yields a
        // nonzero tag; otherwise the side goes on with the caller's wall. Sewing gets half the G0
        // tolerance: 0.005 for a tolerance of 0.01.
        if (wall != 0 && sew && FFU_regenerate_wall(wall, 0.5 * settings->g0_tolerance, &sheet) == 0 && sheet != 0)
            info->side_walls[s] = sheet;
        info->side_continuity[s] = wall != 0 ? settings->continuity[kSettingsSide[s]] : 0;
    }
    for (int i = 0; i < nr; ++i) {
        info->row_rebuild[i] = settings->row_degree_mode != 0 ? 1 : 0;
        info->row_map_codes[i] = settings->row_degree_mode != 0 ? kMapRebuilt : kMapKept;
    }
    for (int j = 0; j < nc; ++j) {
        info->column_rebuild[j] = settings->column_degree_mode != 0 ? 1 : 0;
        info->column_map_codes[j] = settings->column_degree_mode != 0 ? kMapRebuilt : kMapKept;
    }
    info->g0_tolerance = settings->g0_tolerance;
    info->g1_tolerance = settings->g1_tolerance;
    info->g2_tolerance = settings->g2_tolerance;
    info->intersection_tolerance = settings->intersection_tolerance;
    info->interior_gap = settings->interior_gap;
    info->wall_check_mode = 1;
    // While this is 0, the first failure found by M_RAIL_update_max_error is taken whatever its
    // level or size.
    info->max_error_valid = 0;
    info->max_error_level = 0;
    info->max_error_deviation = 0.0;
    std::fill(info->max_error_point, info->max_error_point + 3, 0.0);
    // The pointer is kept, not a copy: the settings and their walls array must outlive the record,
    // because curve copying and release read them again.
    info->settings = settings;
    return 0;
}

// Needs a record already set up, for its counts, flags and settings. Rows go first, and a failure
// there leaves the columns untouched. Copies made before a failure stay in the caller's arrays,
// and that direction's target degree is not written.
int M_RAIL_copy_input_curves(BCURVE_DATA* const* rows, BCURVE_DATA* const* columns, BCURVE_DATA** row_copies,
                             BCURVE_DATA** column_copies, int target_degrees[2], M_RAIL_INFO* info) {
    if (!info || !info->settings || !rows || !columns || !row_copies || !column_copies || !target_degrees)
        return RDEBUG_REFUSE(2, "M_RAIL_copy_input_curves", "null record, settings or arrays");
    const REBUILD_data_s& settings = *info->settings;
    auto family = [&](int n, BCURVE_DATA* const* curves, BCURVE_DATA** copies, unsigned char* rebuild, int mode,
                      int degree, int max_degree, int* target) {
        int largest = 0;
        for (int i = 0; i < n; ++i) {
            copies[i] = curves[i] ? FFU_copy_a_BCURVE_DATA(curves[i]) : nullptr;
            if (!copies[i]) return RDEBUG_REFUSE(2, "M_RAIL_copy_input_curves", "curve %d not copied", i);
            largest = std::max(largest, copies[i]->order - 1);
        }
        *target = mode == 1 ? degree : mode == 2 ? std::min(largest, max_degree) : largest;
        // Flags are only ever set here, so a curve already within the target keeps the flag given
        // at set-up. In mode 2 with degrees 3, 5 and 7 and a maximum of 6, the target is min(7, 6)
        // = 6, and only the curve of order 8 exceeds 6 + 1. Outside modes 1 and 2 the target is
        // the largest degree present, so no curve exceeds it.
        for (int i = 0; i < n; ++i)
            if (copies[i]->order > *target + 1) rebuild[i] = 1;
        return 0;
    };
    const int status = family(info->row_count, rows, row_copies, info->row_rebuild, settings.row_degree_mode,
                              settings.row_degree, settings.max_row_degree, &target_degrees[0]);
    if (status != 0) return status;
    return family(info->column_count, columns, column_copies, info->column_rebuild, settings.column_degree_mode,
                  settings.column_degree, settings.max_column_degree, &target_degrees[1]);
}

void M_RAIL_update_max_error(const BSURF_DATA* surface, const CNSTR_FIT_DISCONT_INFO* assessment,
                             const int side_orders[4], M_RAIL_INFO* info) {
    if (!surface || !assessment || !side_orders || !info) return;
    // The fit's sides in its order: u at start, u at end, v at start, v at end.
    const double u0 = surface->knots_u[surface->order_u - 1], u1 = surface->knots_u[surface->num_poles_u];
    const double v0 = surface->knots_v[surface->order_v - 1], v1 = surface->knots_v[surface->num_poles_v];
    bool found = false;
    int level = 0;
    double deviation = 0.0, uv[2] = {0.0, 0.0};
    if (assessment->interior_ok == 0) {
        found = true;
        deviation = assessment->max_interior_dev;
        uv[0] = assessment->max_interior_uv[0];
        uv[1] = assessment->max_interior_uv[1];
    }
    // An interior failure is one of position, so only the sides' position deviations can compete
    // with it; tangency and curvature are then not looked at.
    const int last_level = assessment->interior_ok == 0 ? 0 : 2;
    for (int l = 0; l <= last_level; ++l) {
        bool at_level = false;
        for (int side = 0; side < 4; ++side) {
            const double d = assessment->max_dev[side][l];
            // A side counts only up to the continuity asked of it. The negated comparison also
            // turns away a NaN, and on a tie the earlier find stays.
            if (side_orders[side] < l || assessment->passed[side][l] != 0 || !(d > deviation)) continue;
            // A position miss below the record's own G0 tolerance is ignored even where the
            // assessment marks it as failed.
            if (l == 0 && d < info->g0_tolerance) continue;
            const double t = assessment->max_dev_param[side][l];
            found = at_level = true;
            level = l;
            deviation = d;
            // The side fixes one parameter at its end of the range, and t runs along the other.
            uv[0] = side == 0 ? u0 : side == 1 ? u1 : t;
            uv[1] = side == 2 ? v0 : side == 3 ? v1 : t;
        }
        // Stopping at the first failing level keeps deviations of different kinds from being
        // compared with each other.
        if (at_level || assessment->interior_ok == 0) break;
    }
    if (!found) return;
    // A lower level outranks a higher one whatever the sizes: a position miss of 0.002 replaces a
    // recorded tangency miss of 0.3, and a later position miss of 0.001 then changes nothing.
    if (info->max_error_valid &&
        !(level < info->max_error_level || (level == info->max_error_level && deviation > info->max_error_deviation)))
        return;
    info->max_error_valid = 1;
    info->max_error_level = level;
    info->max_error_deviation = deviation;
    SRF_VALUE value;
    // When the evaluation fails, the point keeps its former value although level and deviation are
    // new.
    if (ev4300(surface, 0, uv, &value) == 0) std::copy(value.position, value.position + 3, info->max_error_point);
}

// Releases what the record owns, not the record itself. It must run while the settings are still
// alive, as they tell which walls are the caller's.
void M_RAIL_destruct_m_rail_info(M_RAIL_INFO* info) {
    if (!info) return;
    for (void* array : {static_cast<void*>(info->row_codes), static_cast<void*>(info->row_map_codes),
                        static_cast<void*>(info->row_rebuild), static_cast<void*>(info->column_codes),
                        static_cast<void*>(info->column_map_codes), static_cast<void*>(info->column_rebuild)})
        SM_free(array);
    info->row_codes = info->row_map_codes = info->column_codes = info->column_map_codes = nullptr;
    info->row_rebuild = info->column_rebuild = nullptr;
    for (int s = 0; s < 4; ++s) {
        ev0952(info->boundary_copies[s]);
        ev0952(info->final_boundaries[s]);
        info->boundary_copies[s] = info->final_boundaries[s] = nullptr;
    }
    // Takes the pointers by reference so that the record's own fields end up null. The curves and
    // samples go before the arrays through which they are reached.
    auto interior = [](int n, BCURVE_DATA**& curves, DATA_POINT_INFO**& samples, double*& params) {
        FreeCurves(n, curves);
        if (samples) FFU_destruct_data_point_info(n, samples);
        SM_free(curves), SM_free(samples), SM_free(params);
        curves = nullptr, samples = nullptr, params = nullptr;
    };
    interior(info->interior_column_count, info->interior_columns, info->interior_column_samples,
             info->interior_column_params);
    interior(info->interior_row_count, info->interior_rows, info->interior_row_samples, info->interior_row_params);
    FreeCurves(info->row_count, info->row_maps);
    FreeCurves(info->column_count, info->column_maps);
    SM_free(info->row_maps), SM_free(info->column_maps);
    info->row_maps = info->column_maps = nullptr;
    if (info->boundary_info) {
        REBUILD_destruct_srf_bndry_info(info->boundary_info);
        SM_free(info->boundary_info);
        info->boundary_info = nullptr;
    }
    // Sewn sheets are ours; a side that kept the caller's wall (sewing failed
    // or was not asked for) keeps it.
    const REBUILD_data_s* settings = info->settings;
    // The fitting version must still be on the same side of the limit as at set-up. Below it every
    // side holds the caller's wall, so nothing is deleted.
    if (settings && settings->walls && FittingVersion() >= kSewnWallVersion)
        for (int s = 0; s < 4; ++s) {
            const int wall = info->side_walls[s];
            // Ownership is told by comparing tags: side 0 against walls[2], for example. If the
            // caller changed that entry after set-up, its former wall would pass for a sewn sheet
            // and be deleted.
            if (wall != 0 && wall != settings->walls[kSettingsSide[s]]) {
                // A sheet already gone is no reason to stop releasing the rest.
                const int gone = KI_ERROR_wrong_entity;
                KI_error_vset_hit_list(1, &gone);
                KI_delent(1, &wall);
            }
            // Cleared so that a second release does not delete the same tag again.
            info->side_walls[s] = 0;
        }
}
