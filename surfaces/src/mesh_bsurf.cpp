// The mesh rebuild's entry: one B-surface through a grid of crossing rows and
// columns, meeting the caller's walls where asked. It runs the stages in their
// fixed order on copies of the caller's curves: the work record's set-up, the
// copies and target degrees, the network preprocessing (with the network
// rebuild), the Gordon base surface and, where a side asks for continuity,
// the continuity maintenance against its wall.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numerics/ffu_records.h"
#include "fit_common.h"
#include "owners.h"
#include "surfaces/continuity.h"
#include "surfaces/gordon.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_prep.h"

using Orvo::Surfaces::DenseSamples;
using Orvo::Surfaces::NetworkCurveTolerance;
using Orvo::Surfaces::SurfacePtr;

namespace {

constexpr const char* kCall = "M_RAIL_rebuild_mesh_bsurf";
// Status of a result that met its tolerances only in part.
constexpr int kPartlyMet = M_RAIL_CONTINUITY_WARNING;

// Everything one run owns: the work record and the copies of the curves
// (whatever the stages left in the copy arrays, trimmed or replaced curves
// included). Released on every path; the release deletes the sewn wall sheets
// and never the caller's walls.
struct Run {
    M_RAIL_INFO info{};
    std::vector<BCURVE_DATA*> rows, columns;
    Run(int nr, int nc) : rows(nr, nullptr), columns(nc, nullptr) {
        info.row_count = nr;
        info.column_count = nc;
    }
    ~Run() {
        M_RAIL_destruct_m_rail_info(&info);
        for (BCURVE_DATA* c : rows) ev0952(c);
        for (BCURVE_DATA* c : columns) ev0952(c);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

// A network is at least two rows by two columns of curves that exist: with
// one row (or column) sides 1 and 3 (0 and 2) would be the same curve.
bool ValidNetwork(int nr, BCURVE_DATA* const* rows, int nc, BCURVE_DATA* const* columns) {
    if (nr < 2 || nc < 2 || !rows || !columns) return false;
    return std::all_of(rows, rows + nr, [](const BCURVE_DATA* c) { return c != nullptr; }) &&
           std::all_of(columns, columns + nc, [](const BCURVE_DATA* c) { return c != nullptr; });
}

// The result measured against the caller's network: each curve, cut to its
// span inside the network like the rebuild's own copies, is sampled densely
// and every sample projected onto the surface (from the last sample's foot;
// a distance beyond the curve's tolerance is searched again over the whole
// surface before it counts). The refits' own records measure a refit against
// its samples, not the surface that came out of all stages, so they can
// understate a miss by orders of magnitude.
struct NetworkMiss {
    double worst = 0.0;           // largest distance found
    double point[3] = {0, 0, 0};  // the surface point there
    bool beyond = false;          // some curve leaves the surface by more than its tolerance
};

// False when a curve cannot be copied, cut or measured. A boundary curve is
// held to the G0 tolerance, an interior one to its gap when that is larger.
bool MeasureNetworkMiss(const BSURF_DATA* surface, int nr, BCURVE_DATA* const* rows, int nc,
                        BCURVE_DATA* const* columns, const M_RAIL_INFO& record, NetworkMiss* miss) {
    Run cut(nr, nc);
    // The cut raises these tolerances where crossings are loose; the record
    // already holds the values the run settled on.
    cut.info.g0_tolerance = record.g0_tolerance;
    cut.info.interior_gap = record.interior_gap;
    cut.info.intersection_tolerance = record.intersection_tolerance;
    for (int i = 0; i < nr; ++i)
        if (!(cut.rows[i] = FFU_copy_a_BCURVE_DATA(rows[i]))) return false;
    for (int j = 0; j < nc; ++j)
        if (!(cut.columns[j] = FFU_copy_a_BCURVE_DATA(columns[j]))) return false;
    if (M_RAIL_trim_crvs_to_net(cut.rows.data(), nr, cut.columns.data(), nc, &cut.info) != 0) return false;
    *miss = NetworkMiss{};
    for (auto* family : {&cut.rows, &cut.columns}) {
        const int n = static_cast<int>(family->size());
        for (int index = 0; index < n; ++index) {
            BCURVE_DATA* c = (*family)[index];
            const double tolerance = NetworkCurveTolerance(record, index, n);
            const int samples = DenseSamples(c->pole_count - c->order + 1);
            double range[2], uv[2];
            BCEV_ask_range(c, range);
            bool started = false;
            for (int k = 0; k <= samples; ++k) {
                double p[3], foot[3];
                if (BCEV_evaluate(c, range[0] + (range[1] - range[0]) * k / samples, 0, p) != 0 ||
                    BSRF_closest_point(surface, p, started ? uv : nullptr, foot, uv) != 0)
                    return false;
                started = true;
                double d = std::hypot(p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]);
                if (d > tolerance) {
                    double whole_foot[3], whole_uv[2];
                    if (BSRF_closest_point(surface, p, nullptr, whole_foot, whole_uv) != 0) return false;
                    const double whole = std::hypot(p[0] - whole_foot[0], p[1] - whole_foot[1], p[2] - whole_foot[2]);
                    if (whole < d)
                        d = whole, std::copy(whole_foot, whole_foot + 3, foot), std::copy(whole_uv, whole_uv + 2, uv);
                }
                if (d > tolerance) miss->beyond = true;
                if (d > miss->worst) miss->worst = d, std::copy(foot, foot + 3, miss->point);
            }
        }
    }
    return true;
}

}  // namespace

BSURF_DATA* M_RAIL_rebuild_mesh_bsurf(int nr, BCURVE_DATA* const* rows, int nc, BCURVE_DATA* const* columns,
                                      const REBUILD_data_s* settings, REBUILD_max_error_s* max_error, int* status) {
    if (!status) {
        RDEBUG_REFUSAL(kCall, "null status");
        return nullptr;
    }
    *status = 0;
    if (!settings) {
        *status = RDEBUG_REFUSE(-2, kCall, "null settings");
        return nullptr;
    }
    // Nothing to rebuild: a null result with status 0, whatever the curves.
    if (settings->row_degree_mode == 0 && settings->column_degree_mode == 0) return nullptr;
    if (!ValidNetwork(nr, rows, nc, columns)) {
        *status = RDEBUG_REFUSE(-2, kCall, "%d rows by %d columns, or a null array or curve", nr, nc);
        return nullptr;
    }

    Run run(nr, nc);
    M_RAIL_INFO& info = run.info;
    if ((*status = M_RAIL_init_m_rail_info(&info, settings)) != 0) return nullptr;
    int target_degrees[2] = {0, 0};
    *status = M_RAIL_copy_input_curves(rows, columns, run.rows.data(), run.columns.data(), target_degrees, &info);
    if (*status != 0) return nullptr;
    std::fill(info.row_codes, info.row_codes + nr, M_RAIL_CODE_PROCESS);
    std::fill(info.column_codes, info.column_codes + nc, M_RAIL_CODE_PROCESS);
    info.fit_warning = 0;

    *status = M_RAIL_crv_net_preprocessor(nr, run.rows.data(), info.row_codes, nc, run.columns.data(),
                                          info.column_codes, target_degrees, &info);
    // A network that leaves its curves is complete: the run goes on to end
    // with the warning, its miss measured on the result.
    if (*status == M_RAIL_NETWORK_MISSES_CURVES) {
        info.fit_warning = 1;
        *status = 0;
    }
    if (*status != 0) return nullptr;
    SurfacePtr result;
    {
        BSURF_DATA* base = nullptr;
        *status = M_RAIL_build_base_surface(&info, &base);
        const SurfacePtr base_owner(base);
        if (*status != 0) return nullptr;
        result.reset(FFU_copy_a_BSURF_DATA(base));
        if (!result) {
            *status = RDEBUG_REFUSE(-2, kCall, "base surface not copied");
            return nullptr;
        }
    }

    // A network refit that met its tolerances only in part ends the run with
    // its warning; the walls are not fitted then.
    if (info.fit_warning != 0) {
        *status = kPartlyMet;
    } else if (std::any_of(info.side_continuity, info.side_continuity + 4, [](int order) { return order != 0; })) {
        // The maintenance replaces the surface on 0 and 444 and leaves it ours
        // on a failure.
        BSURF_DATA* surface = result.release();
        *status = M_RAIL_maintain_surface_continuity(&info, &surface);
        result.reset(surface);
        if (*status != 0 && *status != kPartlyMet) return nullptr;
    }
    // Every result is measured against the caller's network: one that leaves
    // a curve by more than its tolerance is reported as met only in part,
    // whatever the stages said (the base surface alone only approximates the
    // interior curves of a direction with more curves than its degree + 1).
    NetworkMiss miss;
    const bool measured = MeasureNetworkMiss(result.get(), nr, rows, nc, columns, info, &miss);
    if (*status == 0 && measured && miss.beyond) *status = kPartlyMet;
    if (*status == kPartlyMet && max_error) {
        // A position miss is the worst kind: measured on the result, it
        // replaces the stages' own position record, and outranks their
        // tangent and curvature records once it exceeds the position tolerance.
        if (measured && (miss.worst > info.g0_tolerance || (info.max_error_valid && info.max_error_level == 0))) {
            max_error->valid = 1;
            max_error->level = 0;
            max_error->deviation = miss.worst;
            std::copy(miss.point, miss.point + 3, max_error->point);
        } else if (info.max_error_valid) {
            max_error->valid = 1;
            max_error->level = info.max_error_level;
            max_error->deviation = info.max_error_deviation;
            std::copy(info.max_error_point, info.max_error_point + 3, max_error->point);
        }
    }
    return result.release();
}
