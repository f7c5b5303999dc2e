// Curve networks built as a caller builds them: the settings of the network
// entries, and the public entries run in their order (the rebuild record, the
// copies, the preprocessing, the network record and the Gordon sum). Needs the
// library (the surfaces family).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/surface.h"
#include "surfaces/gordon.h"
#include "surfaces/mesh_rebuild.h"
#include "surfaces/network_prep.h"
#include "testsupport/records.h"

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

// A nacelle-like duct round the axis x, closed round: profiles (rings at
// `along`, fractions of its length) and guides (lines along it at the angles
// `around`, fractions of a turn; 0 and 1 are both the seam, so the seam guide
// is given at both ends). The intake lip is scarfed (the front ring leans),
// the section is flattened below and the axis droops towards the exhaust.
// Both families are cubics interpolated by chord length through the duct's
// points where they cross and half way between: every crossing is exact, but
// each curve passes through it at a parameter of its own. Empty families
// when an interpolation fails.
inline std::pair<std::vector<BCURVE_DATA*>, std::vector<BCURVE_DATA*>> NacelleNetwork(
    const std::vector<double>& along, const std::vector<double>& around) {
    constexpr double kLength = 4.0, kRadius = 1.1, kTwoPi = 6.283185307179586;
    auto point = [&](double f, double a, double* out) {
        const double theta = kTwoPi * a, c = std::cos(theta), s = std::sin(theta);
        const double r = kRadius * (0.72 + 0.28 * std::sin(3.14159 * (0.2 + 0.75 * f)) - 0.1 * f * f);
        out[0] = kLength * f + 0.18 * kRadius * (1.0 - f) * (1.0 - f) * c;
        out[1] = r * c;
        out[2] = r * s * (1.0 - 0.07 * (1.0 - s)) + 0.06 * kRadius * f * f;
    };
    auto interpolate = [&](const std::vector<double>& fixed_then, bool profile, double at) -> BCURVE_DATA* {
        std::vector<double> points;
        for (std::size_t k = 0; k < fixed_then.size(); ++k) {
            std::vector<double> here = {fixed_then[k]};
            if (k + 1 < fixed_then.size()) here.push_back(0.5 * (fixed_then[k] + fixed_then[k + 1]));
            for (double x : here) {
                double p[3];
                if (profile)
                    point(at, x, p);
                else
                    point(x, at, p);
                points.insert(points.end(), p, p + 3);
            }
        }
        int status = -1;
        BCURVE_DATA* c = BCEV_interpolate_points(static_cast<int>(points.size() / 3), points.data(), 4,
                                                 BCEV_PARAM_CHORD, nullptr, nullptr, nullptr, &status);
        if (status == 0) return c;
        ev0952(c);
        return nullptr;
    };
    std::vector<BCURVE_DATA*> profiles, guides;
    auto give_up = [&] {
        for (BCURVE_DATA* c : profiles) ev0952(c);
        for (BCURVE_DATA* c : guides) ev0952(c);
        profiles.clear(), guides.clear();
    };
    for (double f : along)
        if (BCURVE_DATA* c = interpolate(around, true, f))
            profiles.push_back(c);
        else
            return give_up(), std::pair{profiles, guides};
    for (double a : around)
        if (BCURVE_DATA* c = interpolate(along, false, a))
            guides.push_back(c);
        else
            return give_up(), std::pair{profiles, guides};
    return {profiles, guides};
}

// A copy of `c` over [0, range] whose knots are written with `digits`
// significant digits, as a curve read from a file of rounded values is: knot
// values that were equal on [0, 1] now differ there by rounding. The poles
// stay (weights within rounding of 1 written as 1). Null when the record
// refuses the knots.
inline BCURVE_DATA* RoundedKnotsCopy(const BCURVE_DATA* c, double range, int digits) {
    std::vector<double> knots(c->knots, c->knots + c->pole_count + c->order);
    const double a = knots.front(), b = knots.back();
    for (double& k : knots) {
        const double x = range * (k - a) / (b - a);
        if (x == 0.0) {
            k = 0.0;
            continue;
        }
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - (digits - 1));
        k = std::round(x / unit) * unit;
    }
    knots.front() = 0.0;
    for (int i = 0; i < c->order; ++i) knots[knots.size() - 1 - i] = range, knots[i] = 0.0;
    std::vector<P4> poles;
    for (int i = 0; i < c->pole_count; ++i) {
        const double* q = c->poles + 4 * i;
        // A weight within rounding of 1 is written as 1: a polynomial curve stays one.
        const double w = std::fabs(q[3] - 1.0) <= 1e-12 ? 1.0 : q[3];
        poles.push_back({q[0] / q[3], q[1] / q[3], q[2] / q[3], w});
    }
    return MakeCurve(c->order, knots, poles);
}

// Bends the parameter of `c` a little between its parameters a < b (in
// place): full knots at a, at the middle m and at b, and the pieces [a, m]
// and [m, b] run over [a, m + shift] and [m + shift, b] instead. The curve
// stays the same curve, but reaches its points between a and b up to
// `shift` from where it did: a curve that crosses another there crosses it
// at a parameter moved by up to `shift`. The insertions leave weights
// within rounding of 1: they are made 1, so a polynomial curve stays one.
// False when a knot is refused.
inline bool BendParameter(BCURVE_DATA* c, double a, double b, double shift) {
    constexpr double kWeightRoundoff = 1e-12;  // a weight this near 1 is 1 rounded by the insertions
    const double m = 0.5 * (a + b);
    for (double at : {a, m, b})
        if (bc_add_m_knot(c, at, c->order - 1) != 0) return false;
    for (int k = 0; k < c->pole_count + c->order; ++k) {
        double& x = c->knots[k];
        if (x > a && x <= m)
            x = a + (x - a) * (m + shift - a) / (m - a);
        else if (x > m && x < b)
            x = m + shift + (x - m) * (b - m - shift) / (b - m);
    }
    for (int k = 0; k < c->pole_count; ++k) {
        double* q = c->poles + 4 * k;
        if (std::fabs(q[3] - 1.0) > kWeightRoundoff) continue;
        for (int d = 0; d < 3; ++d) q[d] /= q[3];
        q[3] = 1.0;
    }
    c->span_cache = -1;
    return true;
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
inline int GordonThroughPublicEntries(const std::vector<BCURVE_DATA*>& in_rows,
                                      const std::vector<BCURVE_DATA*>& in_columns, const REBUILD_data_s& settings,
                                      bool past_misses, BSURF_DATA** surface,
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
