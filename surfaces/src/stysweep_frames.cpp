// Section reference frames and the clay orientation of the styled sweep: the
// classification of a curve with its frame, the frame of a section from its
// chord, sections prepared in local coordinates with their radius samples,
// the turning angle that brings the point at a given distance onto the local
// x axis, and the placement of a section between two guide points (see
// surfaces/stysweep.h for the conventions).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "owners.h"
#include "stysweep_internal.h"
#include "surfaces/stysweep.h"
#include "surfaces/sweep_engine.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Unit;
using Orvo::Surfaces::CurvePtr;
using Orvo::Surfaces::HandlePtr;

// Lengths, extents and directions below this are zero.
constexpr double kZero = 1e-9;
// A chord shorter than kZeroVectorTolerance has no direction.
using Orvo::Numera::kZeroVectorTolerance;
// An end tangent's normal shorter than this gives no plane.
constexpr double kNoNormal = 1e-6;
// A turn below this is not applied.
constexpr double kNoTurn = 1e-8;
constexpr int kSamples = 10;
// A third box extent below this share of the second makes a curve planar.
constexpr double kPlanarExtentRatio = 0.05;
// The radius solver's Newton: the finite-difference step is this share of
// the last step, at least kMinDifferenceStep, and a slope below kMinSlope in
// magnitude is taken as kMinSlope (with its sign), so that a flat stretch
// gives a bounded step (bounded further by half the scan step).
constexpr double kDifferenceStepShare = 0.01;
constexpr double kMinDifferenceStep = 1e-9;
constexpr double kMinSlope = 1e-9;
// The clay tolerance is this share of the caller's distance tolerance; before
// the first sweep sets it, the share of the default length tolerance 1e-5.
constexpr double kClayToleranceShare = 0.01;
constexpr double kDefaultClayTolerance = 1e-7;

// The clay tolerance (0.01 of the caller's distance tolerance) that the radius
// solver reads, and the version of the clay sweep: set on entry.
double g_clay_tolerance = kDefaultClayTolerance;
int g_clay_version = 0;

// Principal box with the extent rules of the classification: a second extent
// below kZero makes a curve straight, a third one below kZero or below 5% of
// the second makes it planar. False when the box cannot be made.
bool ClassifiedBox(CALC_CURVE_struct_s* c, int* kind, double axes[9], double extents[3]) {
    double range[2], centre[3];
    evcrvp(c, range);
    *kind = 0;
    if (BoxCurve(c, range, kind, centre, axes, extents) != 0) return false;
    if (*kind > 1) {
        if (std::fabs(extents[1]) < kZero)
            *kind = 1;
        else if (*kind == 3 &&
                 (std::fabs(extents[2]) < kZero || std::fabs(extents[2]) < kPlanarExtentRatio * std::fabs(extents[1])))
            *kind = 2;
    }
    return true;
}

// Local radius of a section curve at t: the distance of its local point from
// the local z axis; false when it cannot be evaluated.
bool RadiusAt(CALC_CURVE_struct_s* c, double t, double* r, double* x = nullptr) {
    double p[3];
    if (evcrve(c, 0, t, p) != 0) return false;
    *r = std::hypot(p[0], p[1]);
    if (x) *x = p[0];
    return true;
}

}  // namespace

namespace Orvo::Surfaces::StySweep {

void SetClayState(double distance_tolerance, int version) {
    g_clay_tolerance = kClayToleranceShare * distance_tolerance;
    g_clay_version = version;
}

int SolveRadius(CALC_CURVE_struct_s* c, double target, double pa, double pb, double* p_out) {
    const double tol = g_clay_tolerance;
    auto f = [&](double p, double* v) {
        double r;
        if (!RadiusAt(c, p, &r)) return false;
        *v = r - target;
        return true;
    };
    double fa, fb;
    if (!f(pa, &fa) || !f(pb, &fb)) return 3;
    // scan from the end nearer to a root towards the other, narrowing to a
    // step that changes sign
    double p = pa, fp = fa, other = pb;
    if (std::fabs(fb) < std::fabs(fa)) p = pb, fp = fb, other = pa;
    double step = (other - p) / 10.0;
    for (int round = 0; round < 3; ++round) {
        if (std::fabs(fp) < tol) return *p_out = p, 0;
        bool narrowed = false;
        for (int k = 0; k < 9; ++k) {
            const double q = p + step;
            double fq;
            if (!f(q, &fq)) return 3;
            if (std::fabs(fq) < tol) return *p_out = q, 0;
            if ((fq < 0) != (fp < 0)) {
                other = q;
                narrowed = true;
                break;
            }
            p = q, fp = fq;
        }
        if (!narrowed) break;
        step = (other - p) / 10.0;
    }
    // Newton with a finite-difference slope, each step at most half the last
    // scan step and halved while |f| grows
    const double max_step = 0.5 * std::fabs(step);
    double last = std::fabs(step);
    for (int it = 0; it < 30; ++it) {
        if (std::fabs(fp) < tol) return *p_out = p, 0;
        const double h = std::max(kDifferenceStepShare * last, kMinDifferenceStep);
        double fh;
        if (!f(p + h, &fh)) return 3;
        double slope = (fh - fp) / h;
        if (std::fabs(slope) < kMinSlope) slope = slope < 0 ? -kMinSlope : kMinSlope;
        double d = -fp / slope;
        if (std::fabs(d) > max_step) d = d < 0 ? -max_step : max_step;
        double q = p + d, fq;
        if (!f(q, &fq)) return 3;
        for (int halve = 0; halve < 2 && std::fabs(fq) > std::fabs(fp); ++halve) {
            d *= 0.5;
            q = p + d;
            if (!f(q, &fq)) return 3;
        }
        last = std::fabs(d);
        p = q, fp = fq;
    }
    if (std::fabs(fp) < tol) return *p_out = p, 0;
    return 3;
}

}  // namespace Orvo::Surfaces::StySweep

using namespace Orvo::Surfaces::StySweep;

void STYSWEEP__get_cv_ref(CALC_CURVE_struct_s* curve, int use_chord_frame, int* kind, int* horizontal, double frame[9],
                          int* status) {
    *status = 0;
    *kind = 0;
    *horizontal = 1;
    double axes[9], extents[3];
    if (!curve || !ClassifiedBox(curve, kind, axes, extents) || *kind < 1 || std::fabs(extents[0]) < kZero) {
        *status = 1;
        return;
    }
    if (use_chord_frame) {
        *horizontal = 0;
        *status = STYSWEEP__section_frame(curve, frame);
        return;
    }
    std::memset(frame, 0, 9 * sizeof(double));
    for (int c = 0; c < 3; ++c) frame[c] = axes[c];
    if (*kind == 1) {
        // Z from X alone: BSRF_get_a_mtx's rule for a straight curve
        if (std::fabs(axes[2]) > kZero) *horizontal = 0;
    } else {
        double z[3];
        Cross(axes, axes + 3, z);
        if (!Unit(z, 0.0, frame + 6)) {
            *status = 1;
            return;
        }
        if (1.0 - std::fabs(frame[8]) > kZero) *horizontal = 0;
    }
    BSRF_get_a_mtx(frame, status);
}

int STYSWEEP__section_frame(CALC_CURVE_struct_s* curve, double frame[9]) {
    int kind = 0;
    double axes[9], extents[3];
    if (!curve || !ClassifiedBox(curve, &kind, axes, extents) || kind < 1) return 7;
    double range[2];
    evcrvp(curve, range);
    double e0[6], e1[6];
    if (evcrve(curve, 1, range[0], e0) != 0 || evcrve(curve, 1, range[1], e1) != 0) return 7;
    double X[3] = {e1[0] - e0[0], e1[1] - e0[1], e1[2] - e0[2]}, Y[3], Z[3];
    if (!Unit(X, kZeroVectorTolerance, X)) return 7;
    if (kind == 1) {
        // the largest component into the smallest one's place, the smallest
        // one negated into the largest one's place
        int L = 0, S = 0;
        for (int c = 1; c < 3; ++c) {
            if (std::fabs(X[c]) > std::fabs(X[L])) L = c;
            if (std::fabs(X[c]) < std::fabs(X[S])) S = c;
        }
        if (S == L) S = (L + 1) % 3;
        double y[3] = {0, 0, 0};
        y[S] = X[L];
        y[L] = -X[S];
        if (!Unit(y, 0.0, Y)) return 7;
        Cross(X, Y, Z);
        if (!Unit(Z, 0.0, Z)) return 7;
    } else {
        // N0 = D0 x X and N1 = X x D1 point the same way for a section that
        // bends one way (its end tangents lie on either side of the chord):
        // D1 x X would mirror the frame whenever the end tangent is the longer
        double n0[3], n1[3];
        Cross(e0 + 3, X, n0);
        Cross(X, e1 + 3, n1);
        const double l0 = Norm(n0), l1 = Norm(n1);
        if (l0 > l1 && l0 > kNoNormal) {
            Unit(n0, 0.0, Z);
        } else if (l1 > kNoNormal) {
            Unit(n1, 0.0, Z);
        } else {
            double n[3];
            Cross(axes, axes + 3, n);
            if (!Unit(n, 0.0, Z)) return 7;
        }
        Cross(Z, X, Y);
        if (!Unit(Y, 0.0, Y)) return 7;
    }
    for (int c = 0; c < 3; ++c) frame[c] = X[c], frame[3 + c] = Y[c], frame[6 + c] = Z[c];
    return 0;
}

namespace Orvo::Surfaces::StySweep {

int SampleSection(STYSWEEP_section_info_t* info) {
    CALC_CURVE_struct_s* c = info->curve;
    info->sample_count = kSamples;
    const double a = info->anchor_param, b = info->end_param;
    int rising = 0, falling = 0;
    double last_x = 0;
    for (int k = 0; k < kSamples; ++k) {
        const double t = k + 1 == kSamples ? b : a + k * (b - a) / (kSamples - 1);
        double r, x;
        if (!RadiusAt(c, t, &r, &x)) return 7;
        info->sample_params[k] = t;
        info->sample_radii[k] = r;
        if (k == 0) {
            info->first_radius = info->max_radius = r;
        } else {
            info->max_radius = std::max(info->max_radius, r);
            if (x > last_x) rising = 1;
            if (x < last_x) falling = 1;
        }
        last_x = x;
    }
    // a section that runs back along its chord has no single point per radius
    return rising && falling ? 7 : 0;
}

}  // namespace Orvo::Surfaces::StySweep

STYSWEEP_section_info_t* STYSWEEP__prepare_section(CALC_CURVE_struct_s* curve, int flip, int anchor_mode,
                                                   double anchor_param, int* status) {
    *status = 0;
    double frame[9], e[6];
    if (!curve || evcrve(curve, 1, anchor_param, e) != 0) {
        *status = 7;
        return nullptr;
    }
    if ((*status = STYSWEEP__section_frame(curve, frame)) != 0) return nullptr;
    // local coordinates: projections on X, Y, Z about the origin; flip mirrors y
    double m[9], t[3] = {0, 0, 0};
    if (anchor_mode == 0) {
        const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(m, id, sizeof m);
    } else {
        std::memcpy(m, frame, sizeof m);
        double origin[3] = {e[0], e[1], e[2]};
        if (anchor_mode == 2) {
            double side[3];
            Cross(e + 3, frame + 6, side);
            if (!Unit(side, kZero, side)) {
                *status = 7;
                return nullptr;
            }
            for (int c = 0; c < 3; ++c) origin[c] += side[c];
        }
        for (int r = 0; r < 3; ++r) t[r] = -Dot(m + 3 * r, origin);
    }
    if (flip) {
        for (int c = 0; c < 3; ++c) m[3 + c] = -m[3 + c];
        t[1] = -t[1];
    }
    // B-curve handles, so that two sections can be made compatible and blended
    CALC_CURVE_struct_s* local = evcrvx(curve, m, t);
    if (!local) {
        *status = 7;
        return nullptr;
    }
    int st = 0;
    BCURVE_DATA* b = em0960(local, 1, &st);
    evcrvf(local);
    CALC_CURVE_struct_s* h = b ? ev09p1(b) : nullptr;
    if (!h) {
        ev0952(b);
        *status = 7;
        return nullptr;
    }
    auto* info = static_cast<STYSWEEP_section_info_t*>(SM_alloc(sizeof(STYSWEEP_section_info_t)));
    std::memset(info, 0, sizeof *info);
    info->curve = h;
    double range[2];
    evcrvp(h, range);
    info->anchor_param = anchor_param;
    info->end_param = range[1];
    if ((*status = SampleSection(info)) != 0) {
        STYSWEEP__free_section_info(info);
        return nullptr;
    }
    return info;
}

void STYSWEEP__free_section_info(STYSWEEP_section_info_t* info) {
    if (!info) return;
    evcrvf(info->curve);
    SM_free(info);
}

void STYSWEEP__free_section_set(STYSWEEP_section_set_t* set) {
    if (!set) return;
    STYSWEEP__free_section_info(set->first);
    STYSWEEP__free_section_info(set->second);
    ev0952(set->blend_curve);
    SM_free(set);
}

STYSWEEP_section_set_t* STYSWEEP__prepare_section_set(CALC_CURVE_struct_s* first, double first_anchor,
                                                      CALC_CURVE_struct_s* second, double second_anchor, int flip,
                                                      int anchor_mode, int* status) {
    auto* set = static_cast<STYSWEEP_section_set_t*>(SM_alloc(sizeof(STYSWEEP_section_set_t)));
    std::memset(set, 0, sizeof *set);
    set->flip = flip;
    set->first = STYSWEEP__prepare_section(first, flip, anchor_mode, first_anchor, status);
    if (!set->first) return STYSWEEP__free_section_set(set), nullptr;
    set->count = 1;
    if (!second) return set;
    set->second = STYSWEEP__prepare_section(second, flip, anchor_mode, second_anchor, status);
    if (!set->second) return STYSWEEP__free_section_set(set), nullptr;
    set->count = 2;
    BCURVE_DATA* a = EVC_ask_bcurve_data(set->first->curve);
    BCURVE_DATA* b = EVC_ask_bcurve_data(set->second->curve);
    // a common range first (the second section's parameters follow it), then
    // a common order and knot vector
    double ra[2], rb[2];
    BCEV_ask_range(a, ra);
    BCEV_ask_range(b, rb);
    if (ra[0] != rb[0] || ra[1] != rb[1]) {
        auto map = [&](double t) { return ra[0] + (t - rb[0]) * (ra[1] - ra[0]) / (rb[1] - rb[0]); };
        if ((*status = BCEV_reparameterise(b, ra[0], ra[1])) != 0) return STYSWEEP__free_section_set(set), nullptr;
        set->second->anchor_param = map(set->second->anchor_param);
        set->second->end_param = ra[1];
        for (double& t : set->second->sample_params) t = map(t);
    }
    BCURVE_DATA* both[2] = {a, b};
    if ((*status = BCEV_make_bcs_compatible(2, both)) != 0) return STYSWEEP__free_section_set(set), nullptr;
    // the handles cache their span: refresh them over the refined records
    ev0951(set->first->curve);
    ev0951(set->second->curve);
    set->first->curve = ev09p1(a);
    set->second->curve = ev09p1(b);
    set->blend_curve = BCEV_copy_bcurve_data(b);
    if (!set->first->curve || !set->second->curve || !set->blend_curve) {
        *status = 3;
        return STYSWEEP__free_section_set(set), nullptr;
    }
    return set;
}

namespace Orvo::Surfaces::StySweep {

// The section for s as a prepared info: the first one as stored, or the blend
// of the two (the caller owns `blended` then; its curve is a handle over the
// set's blend curve).
int BlendSections(double s, STYSWEEP_section_set_t* set, STYSWEEP_section_info_t* blended,
                  const STYSWEEP_section_info_t** out) {
    if (set->count < 2) {
        *out = set->first;
        return 0;
    }
    const BCURVE_DATA* a = EVC_ask_bcurve_data(set->first->curve);
    const BCURVE_DATA* b = EVC_ask_bcurve_data(set->second->curve);
    BCURVE_DATA* m = set->blend_curve;
    for (int i = 0; i < 4 * m->pole_count; ++i) m->poles[i] = (1 - s) * a->poles[i] + s * b->poles[i];
    m->span_cache = -1;
    std::memset(blended, 0, sizeof *blended);
    blended->curve = ev09p1(m);
    if (!blended->curve) return 3;
    blended->anchor_param = (1 - s) * set->first->anchor_param + s * set->second->anchor_param;
    blended->end_param = set->first->end_param;
    *out = blended;
    return SampleSection(blended);
}

}  // namespace Orvo::Surfaces::StySweep

int STYSWEEP__section_angle_at(double s, STYSWEEP_section_set_t* set, double target, double* angle, double point[2]) {
    STYSWEEP_section_info_t blended;
    const STYSWEEP_section_info_t* info = nullptr;
    int st = BlendSections(s, set, &blended, &info);
    HandlePtr blended_handle(set->count > 1 ? blended.curve : nullptr);
    if (st) return st;
    if (std::fabs(target - info->max_radius) <= kZero) target = info->max_radius;
    if (target < info->first_radius) return 2;
    CALC_CURVE_struct_s* c = info->curve;
    double local[3] = {0, 0, 0};
    bool found = false;
    // the first pair of samples whose radii enclose the target, rising or
    // falling: a section may come back through the target radius
    for (int i = 1; i < kSamples && !found; ++i) {
        const double r0 = info->sample_radii[i - 1], r1 = info->sample_radii[i];
        if (!(std::min(r0, r1) <= target && target <= std::max(r0, r1))) continue;
        double p;
        if (SolveRadius(c, target, info->sample_params[i - 1], info->sample_params[i], &p) == 0) {
            if (evcrve(c, 0, p, local) != 0) return 3;
            found = true;
        } else if (i + 1 == kSamples && std::fabs(target - r1) <= kZero) {
            *angle = 0.0;
            return 0;
        } else {
            return 3;
        }
    }
    if (!found) {
        if (target <= info->max_radius) return 3;
        // beyond the section: along its end tangent to the target circle
        double e[6];
        if (evcrve(c, 1, info->end_param, e) != 0) return 3;
        const double len = std::hypot(e[3], e[4]);
        if (!(len > kZero)) return -1;
        const double dx = e[3] / len, dy = e[4] / len;
        const double pd = e[0] * dx + e[1] * dy, pp = e[0] * e[0] + e[1] * e[1];
        const double disc = pd * pd - (pp - target * target);
        if (disc < 0) return -1;
        const double root = -pd + std::sqrt(disc);
        local[0] = e[0] + root * dx;
        local[1] = e[1] + root * dy;
    }
    if (point) point[0] = local[0], point[1] = local[1];
    if (std::fabs(local[0]) <= kZero)
        *angle = local[1] <= 0 ? M_PI / 2 : -M_PI / 2;
    else
        *angle = -std::atan2(local[1], local[0]);
    return 0;
}

void STYSWEEP__clay_section_callback(void* context, double s, const double* path, const double*, int point_count,
                                     const double* points, BCURVE_DATA** result, int* status) {
    *result = nullptr;
    auto* set = static_cast<STYSWEEP_section_set_t*>(context);
    if (!set || !points || point_count < 2) {
        *status = 1;
        return;
    }
    // X from the first guide point to the second: the section passes through both
    double frame[9] = {points[3] - points[0], points[4] - points[1], points[5] - points[2], 0, 0, 0, 0, 0, 0};
    const double target = Norm(frame);
    if (target < kZero) {
        *status = 1;
        return;
    }
    if (path) {
        // the section plane holds the guide-point line and is as near to
        // normal to the path as that allows
        for (int c = 0; c < 3; ++c) frame[6 + c] = path[3 + c];
        BSRF_get_a_mtx(frame, status);
        if (*status) std::memset(frame + 6, 0, 3 * sizeof(double));
    }
    if (!path || *status) BSRF_get_a_mtx(frame, status);
    if (*status) return;
    double angle = 0;
    if ((*status = STYSWEEP__section_angle_at(s, set, target, &angle, nullptr)) != 0) return;
    CurvePtr copy(BCEV_copy_bcurve_data(set->count > 1 ? set->blend_curve : EVC_ask_bcurve_data(set->first->curve)));
    if (!copy) {
        *status = 3;
        return;
    }
    if (std::fabs(angle) > kNoTurn) {
        const double c = std::cos(angle), sn = std::sin(angle);
        const double turn[9] = {c, sn, 0, -sn, c, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
        if (ev0940_x(0, 0, copy.get(), turn, origin, 1.0) != 0) return void(*status = 3);
    }
    if (ev0940_x(1, 0, copy.get(), frame, points, 1.0) != 0) return void(*status = 3);
    *result = copy.release();
}

BCURVE_DATA* STYSWEEP_clay_orient_cv_sec(CALC_CURVE_struct_s* section, double anchor_param, int flip, int anchor_mode,
                                         double*, double*, double* guide_points, double* tolerance, int* status) {
    *status = 0;
    if (!section || !guide_points || !tolerance) return *status = 1, nullptr;
    SetClayState(*tolerance, g_clay_version);
    STYSWEEP_section_set_t* set = STYSWEEP__prepare_section_set(section, anchor_param, nullptr, 0.0, flip, anchor_mode,
                                                                status);
    if (!set) return nullptr;
    BCURVE_DATA* out = nullptr;
    STYSWEEP__clay_section_callback(set, 0.0, nullptr, nullptr, 2, guide_points, &out, status);
    STYSWEEP__free_section_set(set);
    if (*status) {
        ev0952(out);
        return nullptr;
    }
    return out;
}

BSURF_DATA* STYSWEEP__clay_sweep_two_sections(CALC_CURVE_struct_s* curves[4], CALC_CURVE_struct_s* path,
                                              const STYSWEEP_clay_options_t* options, const double values[4],
                                              int* status) {
    *status = 0;
    if (!curves || !curves[0] || !curves[1] || !curves[2] || !options || !values) return *status = 1, nullptr;
    SetClayState(values[0], options->version);
    // engine options as the engine's callers fill them (not read by our engine)
    const int fit = options->fit_code;
    int code = fit == 0 ? 0 : 2;
    if (options->version >= 40 && fit >= 10) code = 11;
    const int engine_options[8] = {0, 0, 0, 1, 0, 0, code, options->version};
    const int option2 = fit == 10 ? 3 : (fit > 10 && options->version >= 40 ? 5 : 0);
    const double tolerances[3] = {values[0], values[1], values[1]}, scales[2] = {1.0, 1.0};
    CALC_CURVE_struct_s* made_path = nullptr;
    if (!path) {
        double r[2];
        evcrvp(curves[0], r);
        path = made_path = kpart_cv(curves[0], r[0], r[1]);
        if (!path) return *status = 3, nullptr;
    }
    EVC_scoped_curve path_owner(made_path);
    STYSWEEP_section_set_t* set = STYSWEEP__prepare_section_set(curves[2], values[2], curves[3], values[3],
                                                                options->flip, options->anchor_mode, status);
    if (!set) return nullptr;
    BSURF_DATA* out = BSRF_cre_sec_bsurf(set, STYSWEEP__clay_section_callback, path, 2, curves, tolerances,
                                         engine_options, option2, scales, status);
    STYSWEEP__free_section_set(set);
    return out;
}
