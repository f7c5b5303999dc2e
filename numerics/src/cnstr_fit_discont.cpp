// Continuity assessment of a fitted B-surface against the targets of its fit:
// interior distances, and per boundary the position, tangent and curvature
// measures with their pass flags, largest deviations and the highest level met.
#include "numerics/cnstr_fit_discont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "calculus/surface.h"
#include "numerics/ffu_version.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numerics/ffu_records.h"
#include "numerics/ffu_wall.h"

namespace {

namespace M = Orvo::Math;

constexpr int kFailed = 2;

// Rows of a fit data point.
constexpr int kRows = 24;
constexpr int kPosition = 0, kNormal = 3, kSu = 6, kSv = 9, kSuu = 12, kSvv = 15, kSuv = 18;
// Rows 21 to 23: the tolerances of the position, tangent and curvature levels,
// read as kPositionTol + level.
constexpr int kPositionTol = 21;
constexpr int kLevelPosition = 0, kLevelTangent = 1, kLevelCurvature = 2;

// Fitting versions: the tangent-plane check of the position level, the target
// curvature from the point's own derivatives, the relative curvature rule.
constexpr int kTangentPlaneVersion = 40;
constexpr int kStoredDerivativesVersion = 60;
constexpr int kRelativeRuleVersion = 75;
// Position limit of a boundary unless its first point's tolerance takes over
// (model lengths, as the fit's records fix it).
constexpr double kDefaultBoundaryLimit = 100.0;
// Tolerance of the relative curvature deviation from version 75.
constexpr double kRelativeCurvatureTolerance = 1e-6;

bool readable(const DATA_POINT_INFO* set) {
    return set && set->num_points > 0 && set->num_coords >= kRows && set->num_params >= 2 && set->coords && set->params;
}

// One data point of a set: its value rows and its parameters.
struct Point {
    double row[kRows];
    double u, v;
    double tolerance(int level) const { return row[kPositionTol + level]; }
    double* normal() { return row + kNormal; }
    bool has_normal() const { return row[kNormal] != 0.0 || row[kNormal + 1] != 0.0 || row[kNormal + 2] != 0.0; }
};

Point point_of(const DATA_POINT_INFO* set, int i) {
    Point p;
    for (int r = 0; r < kRows; ++r) p.row[r] = set->coords[r][i];
    p.u = set->params[0][i];
    p.v = set->params[1][i];
    return p;
}

// Boundaries 0, 1 run along v (u fixed), 2, 3 along u.
bool along_v(int boundary) { return boundary < 2; }
double boundary_parameter(int boundary, const Point& p) { return along_v(boundary) ? p.v : p.u; }

// The surface's derivative along the boundary at the point's parameters.
bool tangent_along(SURF* surface, int boundary, const Point& p, double tangent[3]) {
    const double uv[2] = {p.u, p.v};
    SRF_VALUE val;
    if (evsrfe(surface, SRF_REQ_SU | SRF_REQ_SV, uv, &val) != 0) return false;
    std::memcpy(tangent, along_v(boundary) ? val.sv : val.su, sizeof val.su);
    return true;
}

// Deviations of one level of one boundary: the pass flag, the largest
// deviation and where it lies, and whether any point could be measured.
class LevelResult {
public:
    LevelResult(CNSTR_FIT_DISCONT_INFO* d, int boundary, int level)
        : m_pass(d->passed[boundary][level]), m_dev(d->max_dev[boundary][level]),
          m_param(d->max_dev_param[boundary][level]) {
        m_pass = 1;
        m_dev = 0.0;
        m_param = 0.0;
    }
    // A measured point: fails the level above `limit`, counts for the largest.
    void measured(double deviation, double limit, double parameter) {
        ++m_measured;
        if (deviation > limit) m_pass = 0;
        if (deviation > m_dev) {
            m_dev = deviation;
            m_param = parameter;
        }
    }
    void unmeasured() { ++m_unmeasured; }
    // A level whose points were all to be measured and none could be does not pass.
    ~LevelResult() {
        if (m_unmeasured > 0 && m_measured == 0) m_pass = 0;
    }

private:
    std::int32_t& m_pass;
    double& m_dev;
    double& m_param;
    int m_measured = 0, m_unmeasured = 0;
};

// Evaluator curves of the four boundary iso-curves, freed with their records.
class BoundaryCurves {
public:
    bool make(const BSURF_DATA* s) {
        double box[4];
        BSRF_ask_box(s, box);
        const int direction[4] = {1, 1, 2, 2};
        for (int b = 0; b < 4; ++b) {
            m_records[b] = em0918(s, direction[b], box[b]);
            if (!m_records[b]) return false;
            m_curves[b] = ev09p1(m_records[b]);
            if (!m_curves[b]) return false;
        }
        return true;
    }
    CALC_CURVE_struct_s* operator[](int b) const { return m_curves[b]; }
    ~BoundaryCurves() {
        for (int b = 0; b < 4; ++b) {
            if (m_curves[b]) ev0951(m_curves[b]);
            ev0952(m_records[b]);
        }
    }

private:
    BCURVE_DATA* m_records[4] = {};
    CALC_CURVE_struct_s* m_curves[4] = {};
};

// The position limit of a boundary whose set is readable: the tolerance of its
// set's first point when the curve meeting it at this end has code 0 and its
// ends are checked.
double boundary_limit(const CNSTR_FIT_INFO* fit, int b) {
    const BNDRY_DATA_INFO* data = fit->bndry_data;
    const BNDRY_CURVE_INFO* crvs = fit->bndry_crvs;
    const int direction = along_v(b) ? 0 : 1;
    const int count = crvs->num_crvs[direction];
    if (count < 1 || !crvs->crv_codes[direction] || data->crv_check[b] < 1) return kDefaultBoundaryLimit;
    if (crvs->crv_codes[direction][b % 2 == 0 ? 0 : count - 1] != 0) return kDefaultBoundaryLimit;
    return data->bndry_points[b]->coords[kPositionTol][0];
}

// Runs f over the points of a boundary's set visited by the tangent and
// curvature measures: the inner points (no corner rows), else every point.
// Corner rows hold the ends exactly, but along the side tangent and curvature
// are only sought by the fit's terms: a check at the ends alone would pass a
// surface whose sides miss their targets.
template <class F>
void visit_tangent_points(const BNDRY_DATA_INFO* data, const DATA_POINT_INFO* set, F f) {
    const int n = set->num_points;
    const int first = data->no_bndry_rows == 1 ? 1 : 0, last = data->no_bndry_rows == 1 ? n - 1 : n;
    for (int i = first; i < last; ++i) f(point_of(set, i));
}

// The tangent (level 1) or curvature (level 2) measure of point p of boundary
// b; false when it cannot be measured. Points without a tolerance or a
// target normal are not measured at all (*skip).
bool point_measure(SURF* surface, CNSTR_FIT_INFO* fit, int b, int level, Point& p, double* measure, bool* skip) {
    *skip = !(p.tolerance(level) > 0.0) || !p.has_normal();
    if (*skip) return false;
    double tangent[3];
    return level == kLevelTangent
               ? CNSTR_FIT_compute_discont_at_common_pnt(CNSTR_FIT_MEASURE_NORMAL, p.row, nullptr, 0.0, surface, p.u,
                                                         p.v, 0, p.normal(), nullptr, fit, measure) == 0
               : tangent_along(surface, b, p, tangent) &&
                     CNSTR_FIT_compute_discont_at_common_pnt(CNSTR_FIT_MEASURE_CURVATURE, p.row, nullptr, 0.0, surface,
                                                             p.u, p.v, fit->bndry_data->wall[b], p.normal(), tangent,
                                                             fit, measure) == 0;
}

int surface_measures(SURF* surface, CNSTR_FIT_INFO* fit, int level, const char* call) {
    if (!surface || !fit || !fit->discont_info || !fit->bndry_data)
        return RDEBUG_REFUSE(kFailed, call, "no surface, fit record, results record or boundary data");
    const BNDRY_DATA_INFO* data = fit->bndry_data;
    for (int b = 0; b < 4; ++b) {
        LevelResult result(fit->discont_info, b, level);
        const DATA_POINT_INFO* set = data->bndry_points[b];
        const bool wanted = level == kLevelTangent ? data->continuity[b] >= 1 : data->continuity[b] == 2;
        if (!wanted || !readable(set)) continue;
        visit_tangent_points(data, set, [&](Point p) {
            double measure = 0.0;
            bool skip = false;
            if (point_measure(surface, fit, b, level, p, &measure, &skip))
                result.measured(measure, p.tolerance(level), boundary_parameter(b, p));
            else if (!skip)
                result.unmeasured();
        });
    }
    return 0;
}

// The curvature measure: normal curvatures of target and surface in m = a x b.
int curvature_measure(const double* point, SURF* surface, double u, double v, int wall, const double* a,
                      const double* b, const CNSTR_FIT_INFO* fit, double* result, const char* call) {
    if (!fit || !fit->bndry_data || !a || !b)
        return RDEBUG_REFUSE(kFailed, call, "curvature measure without fit record, boundary data or directions");
    double m[3];
    M::Cross(a, b, m);
    const int version = Orvo::Numerics::FittingVersion();
    double target = 0.0, fitted = 0.0;
    int on_wall = 0;
    double position[3] = {point[kPosition], point[kPosition + 1], point[kPosition + 2]};
    const int target_status = version < kStoredDerivativesVersion
                                  ? FFU_compute_normal_curvature(nullptr, 0.0, 0.0, wall, position, m, &target,
                                                                 &on_wall)
                                  : (DGEOM_srf_normal_curvature(point + kSu, point + kSv, point + kSuu, point + kSuv,
                                                                point + kSvv, point + kNormal, m, &target) == 0
                                         ? 0
                                         : kFailed);
    if (target_status != 0 || !std::isfinite(target))
        return RDEBUG_REFUSE(kFailed, call, "no target curvature (wall %d, fitting version %d)", wall, version);
    if (FFU_compute_normal_curvature(surface, u, v, 0, nullptr, m, &fitted, &on_wall) != 0 || !std::isfinite(fitted))
        return RDEBUG_REFUSE(kFailed, call, "no curvature of the surface at (%g, %g)", u, v);
    // Each curvature is signed by its own normal, and the two normals need not
    // point the same way: the surface's is turned to the target's side. A
    // surface bending the other way across the boundary is no curvature match,
    // so the difference is of the signed values (of the magnitudes where the
    // signs agree).
    const double uv[2] = {u, v};
    SRF_VALUE val;
    if (evsrfe(surface, SRF_REQ_NORMAL, uv, &val) != 0)
        return RDEBUG_REFUSE(kFailed, call, "no surface normal at (%g, %g)", u, v);
    if (M::Dot(a, val.normal) < 0.0) fitted = -fitted;
    const bool opposite = fitted * target < 0.0;
    const double d = std::fabs(fitted - target);
    const double mean = 0.5 * (std::fabs(fitted) + std::fabs(target));
    if (fit->bndry_data->relative_g2 != 1) {
        *result = d;
    } else if (version < kRelativeRuleVersion) {
        *result = mean >= EQ_ask_number_tolerance() ? d / mean : 0.0;
    } else {
        *result = FFU_compute_relative_G2G3_deviation(target, fitted, kRelativeCurvatureTolerance);
        if (opposite && *result > 0.0) *result = d / mean;
    }
    return 0;
}

}  // namespace

int CNSTR_FIT_compute_discont_at_common_pnt(int measure_type, double* point, CALC_CURVE_struct_s* curve,
                                            double curve_parameter, SURF* surface, double u, double v, int wall,
                                            double* a, double* b, CNSTR_FIT_INFO* fit, double* result) {
    static constexpr const char* call = "CNSTR_FIT_compute_discont_at_common_pnt";
    if (!point || !result) return RDEBUG_REFUSE(kFailed, call, "no point or result");
    switch (measure_type) {
    case CNSTR_FIT_MEASURE_POSITION: {
        double t = 0.0, closest[3];
        if (!curve || em015a(point + kPosition, curve, 1, curve_parameter, 0, &t, closest) == -1)
            return RDEBUG_REFUSE(kFailed, call, "no closest point on the boundary curve from %g", curve_parameter);
        *result = M::Distance(point + kPosition, closest);
        return 0;
    }
    case CNSTR_FIT_MEASURE_NORMAL: {
        const double uv[2] = {u, v};
        SRF_VALUE val;
        if (!a || !surface || evsrfe(surface, SRF_REQ_NORMAL, uv, &val) != 0)
            return RDEBUG_REFUSE(kFailed, call, "no target normal, or no surface normal at (%g, %g)", u, v);
        // Unsigned: the wall's normal and the surface's need not point the same way.
        double c[3];
        M::Cross(a, val.normal, c);
        *result = std::fabs(std::asin(std::clamp(M::Norm(c), -1.0, 1.0))) * M::kDegreesPerRadian;
        return 0;
    }
    case CNSTR_FIT_MEASURE_TANGENT_PLANE: {
        if (!a || !b) return RDEBUG_REFUSE(kFailed, call, "tangent-plane measure without both directions");
        const double lb = M::Norm(b);
        if (!(lb > 0.0)) return RDEBUG_REFUSE(kFailed, call, "the surface tangent at (%g, %g) vanishes", u, v);
        double c[3];
        M::Cross(a, b, c);
        const double angle = std::asin(std::clamp(M::Norm(c) / lb, -1.0, 1.0)) * M::kDegreesPerRadian;
        *result = std::fabs(90.0 - angle);
        return 0;
    }
    case CNSTR_FIT_MEASURE_CURVATURE: return curvature_measure(point, surface, u, v, wall, a, b, fit, result, call);
    default: return RDEBUG_REFUSE(kFailed, call, "measure type %d", measure_type);
    }
}

int CNSTR_FIT_compute_g0_discont(SURF* surface, CNSTR_FIT_INFO* fit) {
    if (!surface || !surface->bsurf || !fit || !fit->discont_info || !fit->bndry_data || !fit->bndry_crvs ||
        !fit->layout)
        return RDEBUG_REFUSE(kFailed, __func__,
                             "no B-surface, or a fit record without results, boundary data, boundary "
                             "curves or layout");
    BoundaryCurves curves;
    if (!curves.make(surface->bsurf)) return RDEBUG_REFUSE(kFailed, __func__, "boundary iso-curves not made");
    CNSTR_FIT_DISCONT_INFO* d = fit->discont_info;
    const BNDRY_DATA_INFO* data = fit->bndry_data;
    for (int b = 0; b < 4; ++b) {
        LevelResult result(d, b, kLevelPosition);
        const DATA_POINT_INFO* set = data->bndry_points[b];
        if (!readable(set)) continue;
        const double limit = boundary_limit(fit, b);
        for (int i = 0; i < set->num_points; ++i) {
            Point p = point_of(set, i);
            if (!(p.tolerance(kLevelPosition) > 0.0)) continue;
            double distance = 0.0;
            if (CNSTR_FIT_compute_discont_at_common_pnt(CNSTR_FIT_MEASURE_POSITION, p.row, curves[b],
                                                        boundary_parameter(b, p), surface, p.u, p.v, 0, nullptr,
                                                        nullptr, fit, &distance) == 0)
                result.measured(distance, std::min(p.tolerance(kLevelPosition), limit), boundary_parameter(b, p));
            else
                result.unmeasured();
        }
    }
    // Where every boundary meets its positions, the boundaries whose curve ends
    // are checked must also run in the target's tangent plane.
    const BNDRY_CURVE_INFO* crvs = fit->bndry_crvs;
    const bool all_passed = d->passed[0][0] && d->passed[1][0] && d->passed[2][0] && d->passed[3][0];
    if (Orvo::Numerics::FittingVersion() < kTangentPlaneVersion || crvs->num_crvs[0] < 1 || crvs->num_crvs[1] < 1 ||
        !all_passed)
        return 0;
    for (int b = 0; b < 4; ++b) {
        const DATA_POINT_INFO* set = data->bndry_points[b];
        if (data->crv_check[b] < 1 || !readable(set)) continue;
        for (int i = 1; i < set->num_points - 1; ++i) {
            Point p = point_of(set, i);
            if (!(p.tolerance(kLevelTangent) > 0.0) || !p.has_normal()) continue;
            double tangent[3], angle = 0.0;
            if (!tangent_along(surface, b, p, tangent) ||
                CNSTR_FIT_compute_discont_at_common_pnt(CNSTR_FIT_MEASURE_TANGENT_PLANE, p.row, nullptr, 0.0, surface,
                                                        p.u, p.v, 0, p.normal(), tangent, fit, &angle) != 0)
                continue;
            if (angle > p.tolerance(kLevelTangent)) {
                d->passed[b][kLevelPosition] = 0;
                d->max_dev_param[b][kLevelPosition] = boundary_parameter(b, p);
            }
        }
    }
    return 0;
}

int CNSTR_FIT_compute_g1_discont(SURF* surface, CNSTR_FIT_INFO* fit) {
    return surface_measures(surface, fit, kLevelTangent, __func__);
}

int CNSTR_FIT_compute_g2_discont(SURF* surface, CNSTR_FIT_INFO* fit) {
    return surface_measures(surface, fit, kLevelCurvature, __func__);
}

int CNSTR_FIT_compute_bsrf_discont(BSURF_DATA* surface, CNSTR_FIT_INFO* fit) {
    if (!surface) return RDEBUG_REFUSE(kFailed, __func__, "no surface");
    SURF surf;
    FFU_BSURF_DATA_to_SURF(surface, &surf);
    if (int status = CNSTR_FIT_compute_g0_discont(&surf, fit)) return status;
    if (int status = CNSTR_FIT_compute_g1_discont(&surf, fit)) return status;
    return CNSTR_FIT_compute_g2_discont(&surf, fit);
}

int CNSTR_FIT_assess_bsrf_discont(BSURF_DATA* surface, CNSTR_FIT_INFO* fit, int* all_levels_met) {
    if (int status = CNSTR_FIT_compute_bsrf_discont(surface, fit)) return status;
    int verdict = 1;
    CNSTR_FIT_DISCONT_INFO* d = fit->discont_info;
    for (int b = 0; b < 4; ++b) {
        const int continuity = std::min(fit->bndry_data->continuity[b], kLevelCurvature);
        for (int k = 0;; ++k) {
            d->level_met[b] = k - 1;
            if (k > continuity) break;
            if (d->passed[b][k] == 0) {
                verdict = 0;
                break;
            }
        }
    }
    if (all_levels_met) *all_levels_met = verdict;
    return 0;
}

int CNSTR_FIT_bndry_miss_params(BSURF_DATA* surface, CNSTR_FIT_INFO* fit, int boundary, int level, double* params,
                                int* count) {
    if (!surface || !fit || !fit->bndry_data || !params || !count || boundary < 0 || boundary > 3 ||
        (level != kLevelTangent && level != kLevelCurvature))
        return RDEBUG_REFUSE(kFailed, __func__, "no surface, fit record or output, or boundary %d level %d", boundary,
                             level);
    *count = 0;
    const BNDRY_DATA_INFO* data = fit->bndry_data;
    const DATA_POINT_INFO* set = data->bndry_points[boundary];
    if (!readable(set)) return 0;
    SURF surf;
    FFU_BSURF_DATA_to_SURF(surface, &surf);
    visit_tangent_points(data, set, [&](Point p) {
        double measure = 0.0;
        bool skip = false;
        if (point_measure(&surf, fit, boundary, level, p, &measure, &skip) && measure > p.tolerance(level))
            params[(*count)++] = boundary_parameter(boundary, p);
    });
    return 0;
}

int CNSTR_FIT_compute_interior_deviation(BSURF_DATA* surface, CNSTR_FIT_INFO* fit) {
    if (!surface || !fit || !fit->discont_info || !fit->bndry_data)
        return RDEBUG_REFUSE(kFailed, __func__, "no surface, fit record, results record or boundary data");
    CNSTR_FIT_DISCONT_INFO* d = fit->discont_info;
    d->interior_ok = 1;
    d->max_interior_dev = 0.0;
    d->max_interior_uv[0] = d->max_interior_uv[1] = 0.0;
    const DATA_POINT_INFO* set = fit->bndry_data->interior_points;
    if (!readable(set)) return 0;
    SURF surf;
    FFU_BSURF_DATA_to_SURF(surface, &surf);
    int measured = 0, unmeasured = 0;
    for (int i = 0; i < set->num_points; ++i) {
        const Point p = point_of(set, i);
        if (!(p.tolerance(kLevelPosition) > 0.0)) continue;
        const double start[2] = {p.u, p.v};
        double foot[3], uv[2];
        if (em0158(&surf, p.row + kPosition, start, foot, uv) != 0) {
            ++unmeasured;
            continue;
        }
        ++measured;
        const double distance = M::Distance(p.row + kPosition, foot);
        if (distance > p.tolerance(kLevelPosition)) d->interior_ok = 0;
        if (distance > d->max_interior_dev) {
            d->max_interior_dev = distance;
            d->max_interior_uv[0] = uv[0];
            d->max_interior_uv[1] = uv[1];
        }
    }
    if (unmeasured > 0 && measured == 0) d->interior_ok = 0;
    return 0;
}
