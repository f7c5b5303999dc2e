// Curve networks built as a caller builds them: the settings of the network
// entries, and the public entries run in their order (the rebuild record, the
// copies, the preprocessing, the network record and the Gordon sum). Needs the
// library (the surfaces family).
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "surfaces/gordon.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_prep.h"

namespace testsupport {

// A profile of `s` at v, a cubic interpolated (parameters by `method`)
// through the surface's points at the u values `us` and at `between` of the
// way from each to the next: it passes through the iso-curves at `us`, but
// each at a parameter of its own, as a profile drawn through its guides does.
// Null when a point is not evaluated or the interpolation fails.
inline BCURVE_DATA* InterpolatedProfile(const BSURF_DATA* s, double v, const std::vector<double>& us,
                                        double between = 0.5, int method = BCEV_PARAM_CHORD) {
    std::vector<double> points;
    for (std::size_t j = 0; j < us.size(); ++j)
        for (double u : j + 1 < us.size() ? std::vector<double>{us[j], us[j] + between * (us[j + 1] - us[j])}
                                          : std::vector<double>{us[j]}) {
            double uv[2] = {u, v};
            SRF_VALUE value;
            if (ev4300(s, 0, uv, &value) != 0) return nullptr;
            points.insert(points.end(), value.position, value.position + 3);
        }
    int status = -1;
    BCURVE_DATA* profile = BCEV_interpolate_points(static_cast<int>(points.size() / 3), points.data(), 4, method,
                                                   nullptr, nullptr, nullptr, &status);
    if (status == 0) return profile;
    ev0952(profile);
    return nullptr;
}

// Degree mode 0 keeps the curves' degrees, 1 asks for `degree` in both
// directions (at most 5); G0 and the interior gap `g0`, G1 0.01 rad, G2 0.1;
// crossings within `intersection_tolerance`; a refitted direction at most
// `max_segments` spans. No walls.
inline REBUILD_data_s NetworkSettings(int degree_mode, int degree, double g0, double intersection_tolerance,
                                      int max_segments = 200) {
    REBUILD_data_s settings{};
    settings.row_degree_mode = settings.column_degree_mode = degree_mode;
    settings.row_degree = settings.column_degree = degree;
    settings.max_row_degree = settings.max_column_degree = 5;
    settings.max_row_segments = settings.max_column_segments = max_segments;
    settings.g0_tolerance = g0, settings.g1_tolerance = 0.01, settings.g2_tolerance = 0.1;
    settings.intersection_tolerance = intersection_tolerance, settings.interior_gap = g0;
    return settings;
}

// The Gordon surface of the network (rows and columns stay the caller's)
// through the public entries in order; the status of the first step that
// fails. With `past_misses` a network reported to leave its curves (444) is
// still summed. `preprocessed`, when given, sees the rebuild record after the
// preprocessing with its status. *surface is the caller's (null when none).
inline int GordonThroughPublicEntries(
    const std::vector<BCURVE_DATA*>& in_rows, const std::vector<BCURVE_DATA*>& in_columns,
    const REBUILD_data_s& settings, bool past_misses, BSURF_DATA** surface,
    const std::function<void(const M_RAIL_INFO&, int status)>& preprocessed = {}) {
    *surface = nullptr;
    const int nr = static_cast<int>(in_rows.size()), nc = static_cast<int>(in_columns.size());
    M_RAIL_INFO info{};
    info.row_count = nr, info.column_count = nc;
    int status = M_RAIL_init_m_rail_info(&info, &settings);
    std::vector<BCURVE_DATA*> rows(nr, nullptr), columns(nc, nullptr);
    int degrees[2] = {0, 0};
    if (status == 0)
        status = M_RAIL_copy_input_curves(in_rows.data(), in_columns.data(), rows.data(), columns.data(), degrees,
                                          &info);
    if (status == 0) {
        std::fill(info.row_codes, info.row_codes + nr, M_RAIL_CODE_PROCESS);
        std::fill(info.column_codes, info.column_codes + nc, M_RAIL_CODE_PROCESS);
        status = M_RAIL_crv_net_preprocessor(nr, rows.data(), info.row_codes, nc, columns.data(), info.column_codes,
                                             degrees, &info);
        if (preprocessed) preprocessed(info, status);
    }
    if (status == 0 || (past_misses && status == M_RAIL_NETWORK_MISSES_CURVES)) {
        CRV_NETWORK_INFO network{};
        std::vector<int> column_flags(std::max(nc - 2, 1), 1), row_flags(std::max(nr - 2, 1), 1);
        int built = M_RAIL_build_crv_network_info(
            info.final_boundaries, nc - 2, info.interior_columns, column_flags.data(), info.interior_column_params,
            nr - 2, info.interior_rows, row_flags.data(), info.interior_row_params, &network);
        if (built == 0) built = M_RAIL_construct_gordon_surface(&network, true, surface);
        M_RAIL_free_crv_network_info(&network, false);
        if (status == 0) status = built;
    }
    M_RAIL_destruct_m_rail_info(&info);
    for (BCURVE_DATA* c : rows) ev0952(c);
    for (BCURVE_DATA* c : columns) ev0952(c);
    return status;
}

}  // namespace testsupport
