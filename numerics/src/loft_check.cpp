// Checks of a lofted surface against its sections (end positions, interior
// samples, end tangents and end curvatures) and the refinement step that makes
// the section nearest the weighted centre of the worst segment a knot.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "loft_internal.h"
#include "numera/bspline_basis.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

namespace Orvo::Numerics::Loft {

namespace {

namespace M = Orvo::Math;

// The curvature check's unit vectors take kZeroVectorTolerance; its
// determinant rule; the smallest 1 - c^2 (plane of the section along the
// normal) and the smallest sum of curvatures compared relatively.
using Orvo::Numera::kZeroVectorTolerance;
constexpr double kDeterminantRatio = 1e10;
constexpr double kMinSine2 = 1e-10;
constexpr double kMinCurvatureSum = 1e-4;
// A point whose weight is below kMinPoleWeight has no Cartesian position: it is not measured.
using Orvo::Numera::kMinPoleWeight;
// The refinement: the smallest total error that has a centre.
constexpr double kMinSegmentError = 1e-10;
// Near-end exclusions apply above version 40, and not to periodic lofts from 44.
constexpr int kExclusionVersion = 40;
constexpr int kPeriodicExclusionVersion = 44;

// The surface at (u, v); false where it cannot be evaluated or, when the
// normal is asked for, where it has none: such a point is not measured.
bool evaluate(BSURF_DATA* s, int request, double u, double v, SRF_VALUE& value) {
    const double uv[2] = {u, v};
    return ev4300(s, request, uv, &value) == 0;
}

// End points measured: starts with `start_flag`, ends with `start_flag + 1`;
// with derivative data the first and last sections take part in none.
template <class F>
void for_each_end(const LOFT_INFO& info, int start_flag, F f) {
    const int count = info.count();
    for (int end = 0; end < 2; ++end) {
        if (!info.check_flags[start_flag + end]) continue;
        for (int i = 0; i < count; ++i) {
            if (info.derivs_given && (i == 0 || i == count - 1)) continue;
            f(static_cast<std::size_t>(end) * count + i);
        }
    }
}

// Relative difference between the section's curvature vector and the curvature
// the surface gives in the section's direction, at end point e.
double curvature_deviation(const LOFT_INFO& info, std::size_t e, const SRF_VALUE& s) {
    const double* N = s.normal;
    double T[3], B[3], w[3], c[3], length = 0.0;
    if (!VEC3_unitize(&info.end_d1[3 * e], kZeroVectorTolerance, &length, T)) return 0.0;
    // The binormal of the section, or the normal's side of the tangent when
    // the section runs straight there.
    M::Cross(T, &info.end_d2[3 * e], c);
    if (!VEC3_unitize(c, kZeroVectorTolerance, &length, B)) {
        M::Cross(N, T, c);
        if (!VEC3_unitize(c, kZeroVectorTolerance, &length, B)) return 0.0;
    }
    M::Cross(N, B, c);
    if (!VEC3_unitize(c, kZeroVectorTolerance, &length, w)) return 0.0;
    // w = alpha Su + beta Sv in least squares.
    const double a = M::Dot(s.su, s.su), b = M::Dot(s.su, s.sv), d = M::Dot(s.sv, s.sv);
    const double p = M::Dot(w, s.su), q = M::Dot(w, s.sv);
    const double det = a * d - b * b;
    const double na = d * p - b * q, nb = a * q - b * p;
    if (!(kDeterminantRatio * std::fabs(det) > std::fabs(na)) || !(kDeterminantRatio * std::fabs(det) > std::fabs(nb)))
        return 0.0;
    const double alpha = na / det, beta = nb / det;
    const double cb = M::Dot(B, N);
    const double sine2 = 1.0 - cb * cb;
    if (std::fabs(sine2) < kMinSine2) return 0.0;
    double second[3];
    for (int x = 0; x < 3; ++x)
        second[x] = alpha * alpha * s.suu[x] + 2 * alpha * beta * s.suv[x] + beta * beta * s.svv[x];
    // Meusnier: the section through w in the section's osculating plane.
    const double kappa = M::Dot(N, second) / sine2;
    double ks[3];
    for (int x = 0; x < 3; ++x) ks[x] = kappa * (N[x] - cb * B[x]);
    const double kc = M::Norm(&info.end_curvatures[3 * e]), kf = M::Norm(ks);
    return kc + kf > kMinCurvatureSum ? std::fabs(2.0 * (kc - kf) / (kc + kf)) : 0.0;
}

}  // namespace

CALC_CURVE_struct_s* loft_v_curve(const BSURF_DATA* surface, double u) {
    BCURVE_DATA* curve = em0918(surface, 1, u);
    if (!curve) return nullptr;
    CALC_CURVE_struct_s* handle = ev09p1(curve);
    if (!handle) ev0952(curve);
    return handle;
}

SpanBasis loft_span_basis(const double* knots, int order, int pole_count, double t) {
    SpanBasis b;
    b.span = M::FindSpan(pole_count - 1, order - 1, t, knots);
    M::BasisFuns(b.span, t, order - 1, knots, b.values);
    return b;
}

bool loft_point(const SpanBasis& basis, int order, const double* poles, double out[3]) {
    double h[4] = {0.0, 0.0, 0.0, 0.0};
    const double* first = poles + 4 * (basis.span - order + 1);
    for (int a = 0; a < order; ++a)
        for (int x = 0; x < 4; ++x) h[x] += basis.values[a] * first[4 * a + x];
    if (!(std::fabs(h[3]) >= kMinPoleWeight)) return false;
    for (int x = 0; x < 3; ++x) out[x] = h[x] / h[3];
    return true;
}

namespace {

// The surface's curves across v (their homogeneous poles: one weighted sum of
// pole rows each) at the sections' parameters, read at u whose basis functions
// are set up once: every section is measured at the same few u, so a check
// combines the rows once per section instead of evaluating the surface point
// by point.
class IsoCurves {
public:
    explicit IsoCurves(const BSURF_DATA* s) : m_s(s), m_width(4 * static_cast<std::size_t>(s->num_poles_u)) {}

    SpanBasis basis_u(double u) const { return loft_span_basis(m_s->knots_u, m_s->order_u, m_s->num_poles_u, u); }

    // The curve's poles at v into out (m_width doubles).
    void at_v(double v, double* out) const {
        const SpanBasis b = loft_span_basis(m_s->knots_v, m_s->order_v, m_s->num_poles_v, v);
        std::fill(out, out + m_width, 0.0);
        for (int a = 0; a < m_s->order_v; ++a) {
            const double* row = m_s->poles[b.span - m_s->order_v + 1 + a];
            for (std::size_t x = 0; x < m_width; ++x) out[x] += b.values[a] * row[x];
        }
    }

    bool point(const SpanBasis& u, const double* poles, double out[3]) const {
        return loft_point(u, m_s->order_u, poles, out);
    }

    std::size_t width() const { return m_width; }

private:
    const BSURF_DATA* m_s;
    std::size_t m_width;
};

}  // namespace

Criterion loft_check_surface(LOFT_INFO& info, BSURF_DATA* surface, int r) {
    std::fill(info.position_dev.begin(), info.position_dev.end(), 0.0);
    std::fill(info.angle_dev.begin(), info.angle_dev.end(), 0.0);
    std::fill(info.curvature_dev.begin(), info.curvature_dev.end(), 0.0);
    std::fill(info.interior_dev.begin(), info.interior_dev.end(), 0.0);
    SRF_VALUE value;

    // The curves across v at every section's parameter, which the end points
    // (when measured there) and the interior samples share.
    const IsoCurves iso(surface);
    const int count = info.count(), samples = info.sample_count;
    const std::size_t width = iso.width();
    ScratchVector<double> curves(static_cast<std::size_t>(count) * width);
    for (int j = 0; j < count; ++j) iso.at_v(info.section_params[j], &curves[j * width]);
    ScratchVector<double> elsewhere(width);

    double worst = 0.0;
    SpanBasis at_u;
    double basis_u = 0.0;
    bool has_basis = false;
    for_each_end(info, 0, [&](std::size_t e) {
        if (!has_basis || info.end_u[e] != basis_u) at_u = iso.basis_u(basis_u = info.end_u[e]), has_basis = true;
        const std::size_t j = e % static_cast<std::size_t>(count);
        const double* poles = &curves[j * width];
        if (info.end_v[e] != info.section_params[j]) {
            iso.at_v(info.end_v[e], elsewhere.data());
            poles = elsewhere.data();
        }
        double on_surface[3];
        if (!iso.point(at_u, poles, on_surface)) return;
        info.position_dev[e] = M::Distance(on_surface, &info.end_points[3 * e]);
        worst = std::max(worst, info.position_dev[e]);
    });
    info.iteration_position_dev[r] = worst;
    if (worst > info.position_tolerance) return kPosition;

    worst = 0.0;
    ScratchVector<SpanBasis> at_samples(static_cast<std::size_t>(samples));
    for (int k = 0; k < samples; ++k) at_samples[k] = iso.basis_u(info.sample_params[k]);
    for (int j = 0; j < count; ++j) {
        if (info.derivs_given && (j == 0 || j == count - 1)) continue;
        for (int k = 0; k < samples; ++k) {
            const std::size_t at = static_cast<std::size_t>(j) * samples + k;
            double on_surface[3];
            if (!info.sample_ok[at] || !iso.point(at_samples[k], &curves[j * width], on_surface)) continue;
            info.interior_dev[at] = M::Distance(on_surface, &info.sample_points[3 * at]);
            worst = std::max(worst, info.interior_dev[at]);
        }
    }
    if (worst > info.interior_tolerance) return kInterior;

    if (!info.check_flags[2] && !info.check_flags[3]) return kPassed;
    worst = 0.0;
    for_each_end(info, 2, [&](std::size_t e) {
        if (!evaluate(surface, SRF_REQ_NORMAL, info.end_u[e], info.end_v[e], value)) return;
        const double c = std::clamp(M::Dot(value.normal, &info.end_tangents[3 * e]), -1.0, 1.0);
        info.angle_dev[e] = std::fabs(90.0 - std::acos(c) * M::kDegreesPerRadian);
        worst = std::max(worst, info.angle_dev[e]);
    });
    if (worst > info.angle_tolerance) return kTangent;

    if (!info.check_flags[4] && !info.check_flags[5]) return kPassed;
    worst = 0.0;
    for_each_end(info, 4, [&](std::size_t e) {
        if (!evaluate(surface, SRF_REQ_NORMAL | SRF_REQ_SUU, info.end_u[e], info.end_v[e], value)) return;
        info.curvature_dev[e] = curvature_deviation(info, e, value);
        worst = std::max(worst, info.curvature_dev[e]);
    });
    if (worst > info.curvature_tolerance) return kCurvature;
    return kPassed;
}

bool loft_add_section(LOFT_INFO& info, int r, Criterion criterion) {
    const int count = info.count(), samples = info.sample_count;
    ScratchVector<double> error(static_cast<std::size_t>(count), 0.0);
    for (int i = 0; i < count; ++i) {
        if (criterion == kInterior) {
            for (int k = 0; k < samples; ++k)
                error[i] += std::fabs(info.interior_dev[static_cast<std::size_t>(i) * samples + k]);
            continue;
        }
        const ScratchVector<double>& dev = criterion == kPosition  ? info.position_dev
                                           : criterion == kTangent ? info.angle_dev
                                                                   : info.curvature_dev;
        error[i] = std::fabs(dev[i]) + std::fabs(dev[static_cast<std::size_t>(count) + i]);
    }
    auto active = [&](int i) {
        return std::binary_search(info.active_sections.begin(), info.active_sections.end(), i);
    };
    // A lone inactive section next to either end stays out of the knots.
    int start_exclusion = -1, end_exclusion = -1;
    const bool periodic_exempt = info.periodic && info.fit_version >= kPeriodicExclusionVersion;
    if (info.fit_version > kExclusionVersion && !periodic_exempt) {
        auto lone = [&](int from, int to, int step) {
            int found = -1, inactive = 0;
            for (int i = from; step > 0 ? i <= to : i >= to; i += step)
                if (i > 0 && i < count - 1 && !active(i)) ++inactive, found = i;
            return inactive == 1 ? found : -1;
        };
        start_exclusion = lone(1, info.degree - 1, 1);
        end_exclusion = lone(count - 2, count - info.degree, -1);
    }
    auto excluded = [&](int i) { return i == start_exclusion || i == end_exclusion; };
    const ScratchVector<double>& v = info.section_params;

    // Exclusions are passed over while any other section can be added. They
    // are taken only when nothing else is left: at even degrees the two of
    // them would otherwise keep the open loft one pole row short of passing
    // through its sections (a degree d loft through every section leaves
    // d - 1 of them out of the knots, and two exclusions are one too many at
    // degree 2), and the refinement would stop with fits still to run.
    int best = -1;
    double best_error = 0.0;
    for (bool allow_excluded : {false, true}) {
        for (std::size_t a = 0; a + 1 < info.active_sections.size(); ++a) {
            const int p = info.active_sections[a], q = info.active_sections[a + 1];
            if (q - p < 2 || (!allow_excluded && q - p == 2 && excluded(p + 1))) continue;
            double sum = 0.0;
            for (int i = 0; i < count; ++i)
                if (v[i] >= v[p] && v[i] < v[q]) sum += error[i];
            if (best < 0 || sum > best_error) {
                best = static_cast<int>(a);
                best_error = sum;
            }
        }
        if (best >= 0) break;
    }
    if (best < 0) return false;
    const int p = info.active_sections[best], q = info.active_sections[best + 1];
    double W = 0.0, moment = 0.0;
    for (int i = 0; i < count; ++i)
        if (v[i] >= v[p] && v[i] < v[q]) W += error[i], moment += v[i] * error[i];
    if (!(W >= kMinSegmentError)) return false;
    const double centre = moment / W;
    // The section nearest the centre, an exclusion only when the segment
    // holds nothing else (both ends' exclusions side by side, as with four
    // sections at degree 2).
    int chosen = -1;
    for (bool allow_excluded : {false, true}) {
        for (int i = p + 1; i < q; ++i)
            if ((allow_excluded || !excluded(i)) &&
                (chosen < 0 || std::fabs(v[i] - centre) < std::fabs(v[chosen] - centre)))
                chosen = i;
        if (chosen >= 0) break;
    }
    info.active_sections.insert(std::lower_bound(info.active_sections.begin(), info.active_sections.end(), chosen),
                                chosen);
    info.added_sections[r] = chosen;
    return true;
}

}  // namespace Orvo::Numerics::Loft
