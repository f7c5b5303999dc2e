// Records of the mesh B-surface rebuild: the caller's settings, the optional
// worst-deviation record it receives, and the work record that every stage of
// the rebuild (network preprocessing, network rebuild, base surface,
// continuity with the walls) reads and writes during one call.
//
// Terms: rows are the first array of curves (count nr), columns the second
// (count nc). Sides: 0 column 0, 1 row 0, 2 column nc - 1, 3 row nr - 1; every
// per-side field below is in this order. Rows run from side 0 to side 2,
// columns from side 1 to side 3. Curves keep their own parameter ranges.
#pragma once

#include <cstdint>

#include "calculus/records.h"
#include "calculus/fit_records.h"

struct SRF_BNDRY_INFO;
struct CNSTR_FIT_DISCONT_INFO;

// Settings of the rebuild, the caller's (read only). Their sides map onto the
// rebuild's: settings side 0 is side 1, 1 is side 3, 2 is side 0, 3 is side 2.
struct REBUILD_data_s {
    std::int32_t* walls;           // four wall body tags, settings' side order; null: no walls
    std::int32_t row_degree_mode;  // 0 keep, 1 the given degree, 2 at most the maximum degree
    std::int32_t column_degree_mode;
    std::int32_t row_degree;
    std::int32_t column_degree;
    std::int32_t continuity[4];  // per settings side: 0 none, 1 G1, 2 G2
    double g0_tolerance;
    double g1_tolerance;
    double g2_tolerance;
    double intersection_tolerance;  // largest gap allowed between crossing curves
    double interior_gap;
    std::int32_t max_row_degree;
    std::int32_t max_column_degree;
    std::int32_t max_row_segments;
    std::int32_t max_column_segments;
};

// Worst deviation left by a rebuild that ended with a warning (the caller's).
struct REBUILD_max_error_s {
    unsigned char valid;  // 1 when filled
    std::int32_t level;   // 0 position, 1 tangent, 2 curvature
    double deviation;
    double point[3];  // surface point where it occurs
};

// Curve codes of the work record.
inline constexpr std::int32_t M_RAIL_CODE_PROCESS = 33;         // to be processed
inline constexpr std::int32_t M_RAIL_CODE_NO_END_WARNING = 44;  // exempt from the end-continuity warning
inline constexpr std::int32_t M_RAIL_CODE_NOT_EXACT = 66;       // interior curve not interpolated exactly

// Work record of one rebuild.
struct M_RAIL_INFO {
    std::int32_t row_count;
    std::int32_t column_count;
    std::int32_t* row_codes;          // [nr]
    std::int32_t* column_codes;       // [nc]
    unsigned char* row_rebuild;       // [nr] 1: resampled and refitted
    unsigned char* column_rebuild;    // [nc]
    std::int32_t* row_map_codes;      // [nr] 156 (degree mode non-zero) or 157
    std::int32_t* column_map_codes;   // [nc]
    std::int32_t side_continuity[4];  // 0 none, 1 G1, 2 G2; 0 without a wall
    std::int32_t side_extra_derivatives[4];
    BCURVE_DATA* boundary_copies[4];
    std::int32_t side_walls[4];          // wall body per side (0: none)
    std::int32_t interior_column_count;  // nc - 2
    BCURVE_DATA** interior_columns;
    DATA_POINT_INFO** interior_column_samples;
    double* interior_column_params;   // along the rows
    std::int32_t interior_row_count;  // nr - 2
    BCURVE_DATA** interior_rows;
    DATA_POINT_INFO** interior_row_samples;
    double* interior_row_params;  // along the columns
    BCURVE_DATA* final_boundaries[4];
    BCURVE_DATA** row_maps;     // [nr] parameter maps
    BCURVE_DATA** column_maps;  // [nc]
    double g0_tolerance;        // may be raised to the intersection tolerance
    double g1_tolerance;
    double g2_tolerance;
    double intersection_tolerance;
    double interior_gap;           // may be raised to the intersection tolerance
    std::int32_t wall_check_mode;  // 1
    SRF_BNDRY_INFO* boundary_info;
    std::int32_t all_g1_met;
    std::int32_t all_g2_met;
    std::int32_t fit_warning;
    std::int32_t max_error_valid;
    std::int32_t max_error_level;
    double max_error_deviation;
    double max_error_point[3];
    const REBUILD_data_s* settings;
};

// The mesh rebuild: one B-surface through the network of nr rows and nc
// columns (each crossing every curve of the other array), meeting the walls of
// the settings where a side asks for continuity. The caller's arrays, curves
// and walls are never changed; the result is fresh (freed with ev4350).
// Status and result:
//   0 with a surface: every stage met its tolerances;
//   0 with null: both degree modes are 0, nothing to rebuild (test the pointer,
//     not only the status);
//   444 with a surface: a fit met its tolerances only in part; the worst place
//     goes into max_error (may be null): a position miss (level 0) measured on
//     the result against the caller's curves (each cut to the network, sampled
//     and projected) when it exceeds the G0 tolerance or the stages recorded a
//     position miss, otherwise the stages' own record when they made one;
//   -2 (fewer than 2 rows or columns, a null array, curve or settings), 2 (a
//     curve not copied) or a stage's failure status, with null.
// The process-wide warning word (M_RAIL_get_warning_flag) is not reset here.
BSURF_DATA* M_RAIL_rebuild_mesh_bsurf(int nr, BCURVE_DATA* const* rows, int nc, BCURVE_DATA* const* columns,
                                      const REBUILD_data_s* settings, REBUILD_max_error_s* max_error, int* status);

// Fills a zeroed record whose counts are set from the settings: the per-curve
// codes, rebuild flags (all set for a direction whose degree mode is not 0)
// and map codes, the walls and continuity orders in side order (a side
// without a wall asks for no continuity; from fitting version 40 each wall is
// replaced by a sheet sewn from its faces at half the G0 tolerance, where that
// succeeds), the tolerances and the wall-check mode 1. 0, or -2.
int M_RAIL_init_m_rail_info(M_RAIL_INFO* info, const REBUILD_data_s* settings);

// Copies the rows and columns (nr and nc of the record) and chooses each
// direction's target degree: the largest degree of its curves, the settings'
// degree in degree mode 1, at most the settings' maximum in mode 2. A curve of
// a higher degree than its direction's target is flagged for rebuild. 0, or 2
// (a null record or a curve not copied; copies made so far stay in the arrays).
int M_RAIL_copy_input_curves(BCURVE_DATA* const* rows, BCURVE_DATA* const* columns, BCURVE_DATA** row_copies,
                             BCURVE_DATA** column_copies, int target_degrees[2], M_RAIL_INFO* info);

// Records the worst boundary deviation a constrained surface fit left: an
// unmet interior first (position), otherwise the lowest continuity level at
// which a side of the fit (u start, u end, v start, v end, with side_orders in
// that order) misses its target (position misses from the G0 tolerance on),
// the largest deviation there. It replaces what the record holds when that is
// nothing, of a higher level, or of the same level and smaller. The point is
// the fitted surface's there.
void M_RAIL_update_max_error(const BSURF_DATA* surface, const CNSTR_FIT_DISCONT_INFO* assessment,
                             const int side_orders[4], M_RAIL_INFO* info);

// The process-wide warning word of the mesh rebuild: 0 at load; the network
// preprocessing stores 333 in it when a curve end misses its continuity with
// a wall, and nothing resets it, so every later call reads 333 too.
inline constexpr int M_RAIL_WARNING_END_CONTINUITY = 333;
int M_RAIL_get_warning_flag();
// The preprocessing's store into the warning word.
void M_RAIL_set_warning_flag(int warning);

// Frees everything the record owns (not the record) and deletes the sheets
// sewn from the caller's walls; the caller's wall bodies stay.
void M_RAIL_destruct_m_rail_info(M_RAIL_INFO* info);
