// Curves on surfaces: face surfaces at a tolerance, projection start values and
// the error-bounded mapping of a parameter-plane curve onto a surface.
#include "calculus/curve_on_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/interpolation.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Distance;
using Orvo::Math::Dot;

int g_faceSurfaceVersion = 0;

// Interior check samples of each span between breakpoints, as fractions of it.
constexpr double kCheckFractions[] = {1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6};
// Budget of breakpoints: a tolerance still missed with this many is not met.
constexpr int kMostBreakpoints = 20000;
// A first derivative of S(c) shorter than this carries no direction: the end
// then takes no conditions.
constexpr double kShortestDerivative = Orvo::Numera::kZeroVectorTolerance;

// S(c(t)) with its first and second derivatives in t.
struct Mapped {
    double p[3];
    double d1[3];
    double d2[3];
};

class Mapping {
public:
    // The evaluator reads a copy, which keeps the caller's record as it is.
    Mapping(const BCURVE_DATA* uv, const SURF* surface)
        : m_record(BCEV_copy_bcurve_data(uv)), m_curve(m_record ? ev09p1(m_record) : nullptr), m_surface(surface) {}
    ~Mapping() {
        ev0951(m_curve);
        ev0952(m_record);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    bool usable() const { return m_curve != nullptr; }
    void range(double r[2]) const { evcrvp(m_curve, r); }

    // 0, or BC_COS_NOT_EVALUATED.
    int at(double t, int derivatives, Mapped* out) const {
        double c[9];
        if (evcrve(m_curve, 2, t, c) != 0)
            return RDEBUG_REFUSE(BC_COS_NOT_EVALUATED, "bc_create_cos", "c(%g) not evaluated", t);
        SRF_VALUE s;
        const int request = derivatives >= 2 ? (SRF_REQ_SU | SRF_REQ_SUU) : derivatives == 1 ? SRF_REQ_SU : 0;
        const int status = evsrfe(m_surface, request, c, &s);
        if (status != 0 && status != 3)
            return RDEBUG_REFUSE(BC_COS_NOT_EVALUATED, "bc_create_cos", "S(%g, %g) not evaluated (status %d)", c[0],
                                 c[1], status);
        const double du = c[3], dv = c[4], ddu = c[6], ddv = c[7];
        for (int k = 0; k < 3; ++k) {
            out->p[k] = s.position[k];
            out->d1[k] = derivatives >= 1 ? s.su[k] * du + s.sv[k] * dv : 0.0;
            out->d2[k] = derivatives >= 2 ? s.suu[k] * du * du + 2 * s.suv[k] * du * dv + s.svv[k] * dv * dv +
                                                s.su[k] * ddu + s.sv[k] * ddv
                                          : 0.0;
        }
        return 0;
    }

    const BCURVE_DATA* record() const { return m_record; }

    // S(c(t)) alone, kept for the refinement's later rounds, which ask again at
    // the breakpoints and at the check samples of the spans they do not halve.
    int point(double t, double p[3]) const {
        const auto known = m_points.find(t);
        if (known != m_points.end()) {
            std::copy(known->second.begin(), known->second.end(), p);
            return 0;
        }
        Mapped m;
        if (const int status = at(t, 0, &m)) return status;
        std::copy(m.p, m.p + 3, p);
        m_points.emplace(t, std::array<double, 3>{m.p[0], m.p[1], m.p[2]});
        return 0;
    }

private:
    mutable std::unordered_map<double, std::array<double, 3>> m_points;
    BCURVE_DATA* m_record;
    CALC_CURVE_struct_s* m_curve;
    const SURF* m_surface;
};

// Curvature vector (C' x C'') x C' / |C'|^4 of a curve with these derivatives.
void CurvatureVector(const double d1[3], const double d2[3], double k[3]) {
    double b[3];
    Cross(d1, d2, b);
    Cross(b, d1, k);
    const double s2 = Dot(d1, d1);
    for (int i = 0; i < 3; ++i) k[i] /= s2 * s2;
}

// Distinct knots of the parameter curve inside its range, the ends included.
std::vector<double> Breakpoints(const BCURVE_DATA* c, const double range[2]) {
    std::vector<double> t{range[0]};
    for (int i = 0; i < c->pole_count + c->order; ++i) {
        const double k = c->knots[i];
        if (k > t.back() && k < range[1]) t.push_back(k);
    }
    t.push_back(range[1]);
    // Each span halved: three points in each span of the parameter curve.
    std::vector<double> halved;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        halved.push_back(t[i]);
        halved.push_back(0.5 * (t[i] + t[i + 1]));
    }
    halved.push_back(t.back());
    return halved;
}

struct Settings {
    int degree = 3;
    bool periodic = false;
    bool uniform = false;
};

// Interpolates S(c) at the breakpoints; null with *status on failure.
BCURVE_DATA* Interpolate(const Mapping& map, const std::vector<double>& t, const Settings& s, bool endConditions,
                         int* status) {
    const int n = static_cast<int>(t.size()) - (s.periodic ? 1 : 0);
    std::vector<double> points(3 * n);
    Mapped m;
    for (int i = 0; i < n; ++i)
        if ((*status = map.point(t[i], &points[3 * i])) != 0) return nullptr;
    int tangentPoints[2], tangentKinds[2] = {BCRVFIT_TANGENT_VECTOR, BCRVFIT_TANGENT_VECTOR};
    int curvaturePoints[2], curvatureKinds[2] = {BCRVFIT_CURVATURE_VECTOR, BCRVFIT_CURVATURE_VECTOR};
    double tangents[6], curvatures[6];
    int nt = 0, nc = 0;
    if (endConditions && !s.periodic && s.degree >= 2) {
        for (int e = 0; e < 2; ++e) {
            if ((*status = map.at(e == 0 ? t.front() : t.back(), 2, &m)) != 0) return nullptr;
            if (Orvo::Math::Norm(m.d1) <= kShortestDerivative) continue;
            tangentPoints[nt] = e == 0 ? 0 : n - 1;
            std::copy(m.d1, m.d1 + 3, &tangents[3 * nt++]);
            if (s.degree >= 3) {
                curvaturePoints[nc] = e == 0 ? 0 : n - 1;
                CurvatureVector(m.d1, m.d2, &curvatures[3 * nc++]);
            }
        }
    }
    const int sizes[6] = {s.degree, s.periodic ? 1 : 0, n, nt, nc, 0};
    const int options[3] = {1, 1, 0};
    BCURVE_DATA* curve = BCEV_interpolate_general(sizes, options, points.data(), t.data(), tangentPoints, tangentKinds,
                                                  tangents, curvaturePoints, curvatureKinds, curvatures, nullptr,
                                                  nullptr, nullptr, status);
    if (!curve) *status = RDEBUG_REFUSE(BC_COS_FIT_FAILED, "bc_create_cos", "interpolation of %d points refused", n);
    return curve;
}

// The spans (index i: between t[i] and t[i + 1]) whose check samples miss the
// tolerance; -1 in *status when the curve could not be evaluated.
std::vector<int> SpansOutOfTolerance(const Mapping& map, CALC_CURVE_struct_s* fit, const std::vector<double>& t,
                                     double tolerance, int* status) {
    std::vector<int> out;
    double c[3], p[3];
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        for (double f : kCheckFractions) {
            const double at = t[i] + f * (t[i + 1] - t[i]);
            if ((*status = map.point(at, p)) != 0) return out;
            if (evcrve(fit, 0, at, c) != 0) {
                *status = RDEBUG_REFUSE(BC_COS_NOT_EVALUATED, "bc_create_cos", "mapped curve not evaluated at %g", at);
                return out;
            }
            if (Distance(c, p) > tolerance) {
                out.push_back(static_cast<int>(i));
                break;
            }
        }
    return out;
}

}  // namespace

int kfp_alg_version() { return g_faceSurfaceVersion; }

int kfp_alg_version(int version) {
    const int former = g_faceSurfaceVersion;
    g_faceSurfaceVersion = version;
    return former;
}

SURF* kfp_srf(int face, double tolerance) {
    if (!std::isfinite(tolerance) || tolerance <= 0)
        return RDEBUG_REFUSE(nullptr, __func__, "tolerance %g not finite or not above 0", tolerance);
    if (g_faceSurfaceVersion >= 1) return EVS_create_face_surface(face);
    TK_ENTITY_t surface = 0;
    if (TK_FACE_ask_surf(face, &surface) != TK_ERROR_no_errors || surface == 0)
        return RDEBUG_REFUSE(nullptr, __func__, "no surface of kernel face %d", face);
    return EVS_create_kernel_surface(surface);
}

int em76b(const SURF* surface, const double point[3], double uv[2]) {
    if (!surface || !point || !uv || !Orvo::Math::AllFinite(point, 3))
        return RDEBUG_REFUSE(1, __func__, "no surface, point or output, or a point not finite");
    int count = 0;
    SURF_PTS* grid = em0159(surface, &count);
    if (!grid) return RDEBUG_REFUSE(1, __func__, "no sample grid of the surface");
    const int status = em0154(point, grid, count, uv);
    SM_free(grid);
    return status;
}

int bc_create_cos(const BCURVE_DATA* uv_curve, const SURF* surface, const double tolerances[2], const int options[4],
                  BCURVE_DATA** result) {
    if (result) *result = nullptr;
    if (!uv_curve || !surface || !tolerances || !options || !result)
        return RDEBUG_REFUSE(BC_COS_BAD_INPUT, __func__, "null argument");
    const double tolerance = tolerances[0];
    if (!std::isfinite(tolerance) || tolerance <= 0)
        return RDEBUG_REFUSE(BC_COS_BAD_INPUT, __func__, "tolerance %g not finite or not above 0", tolerance);
    Settings s;
    switch (options[0]) {
    case BC_COS_KIND_CUBIC: s.degree = 3; break;
    case BC_COS_KIND_QUINTIC: s.degree = 5; break;
    case BC_COS_KIND_REFIT:
        if (options[2] < 1 || options[2] > BC_COS_MOST_REFIT_DEGREE || (options[3] != 0 && options[3] != 1))
            return RDEBUG_REFUSE(BC_COS_BAD_INPUT, __func__, "refit settings (%d, %d) refused", options[2], options[3]);
        s.degree = options[2];
        s.uniform = options[3] == 1;
        break;
    default: return RDEBUG_REFUSE(BC_COS_BAD_INPUT, __func__, "kind %d is none of 1, 2, 3", options[0]);
    }
    const Mapping map(uv_curve, surface);
    if (!map.usable()) return RDEBUG_REFUSE(BC_COS_BAD_INPUT, __func__, "parameter curve refused");
    double range[2];
    map.range(range);
    std::vector<double> t = Breakpoints(map.record(), range);

    int status = 0;
    if (options[0] == BC_COS_KIND_CUBIC && options[1] == 0) {
        Mapped a, b;
        if ((status = map.at(range[0], 0, &a)) != 0 || (status = map.at(range[1], 0, &b)) != 0) return status;
        s.periodic = Distance(a.p, b.p) <= tolerance;
    }
    // The interpolation needs more unknowns than the degree.
    while (static_cast<int>(t.size()) <= s.degree + 1) {
        std::vector<double> finer;
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            finer.push_back(t[i]);
            finer.push_back(0.5 * (t[i] + t[i + 1]));
        }
        finer.push_back(t.back());
        t.swap(finer);
    }

    BCURVE_DATA* fit = nullptr;
    for (;;) {
        fit = Interpolate(map, t, s, true, &status);
        if (!fit) break;
        CALC_CURVE_struct_s* eval = ev09p1(fit);
        std::vector<int> bad = SpansOutOfTolerance(map, eval, t, tolerance, &status);
        ev0951(eval);
        if (status != 0 || bad.empty()) break;
        ev0952(fit);
        fit = nullptr;
        // The end conditions fix the tangential acceleration at the ends, which
        // the spans within a degree of an end feel: they alone are halved when no
        // other span misses.
        const int last = static_cast<int>(t.size()) - 2;
        const bool everySpan = s.uniform && std::any_of(bad.begin(), bad.end(),
                                                        [&](int i) { return i >= s.degree && i <= last - s.degree; });
        if (static_cast<int>(t.size() + (everySpan ? t.size() : bad.size())) > kMostBreakpoints) {
            status = RDEBUG_REFUSE(BC_COS_NOT_CONVERGED, __func__, "tolerance %g not met with %d points", tolerance,
                                   static_cast<int>(t.size()));
            break;
        }
        std::vector<double> refined;
        std::size_t next = 0;
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            refined.push_back(t[i]);
            const bool halve = everySpan || (next < bad.size() && bad[next] == static_cast<int>(i));
            if (next < bad.size() && bad[next] == static_cast<int>(i)) ++next;
            if (halve) refined.push_back(0.5 * (t[i] + t[i + 1]));
        }
        refined.push_back(t.back());
        t.swap(refined);
    }
    if (status != 0) {
        ev0952(fit);
        return status;
    }
    *result = fit;
    return 0;
}
