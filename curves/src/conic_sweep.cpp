// Surfaces swept by conic sections: sections cut from the guides along the
// spine, built by conic_bcurv, skinned, and refined where the surface strays
// from the true section (curves/conic_sections.h).
//
// The refinement follows the skinning of compatible sections (The NURBS Book,
// 10.3): the sections are made compatible and every pole is interpolated across
// them at their spine parameters. Each open interval is tested at its middle
// against the section built there; failing intervals get that section, and the
// skin is rebuilt until every interval passes.
//
// From algorithm version 40 the sections are placed by the section-surface
// builder the surface constructions install (calculus/section_surface.h): it
// marches the spine and asks conic_bsurf_section_callback for the section at
// each of its stations, whose fraction of the spine is taken as the section's
// normalised spine parameter (in the sweep's sense), and fits the surface
// through them, adding stations where the surface misses a section by more
// than the distance tolerance; the sweep's own refinement does not run.
//
// Face-bounded sections (family 2) take the tangent planes at their ends from
// faces: the section point is projected onto the face's evaluator surface from
// the nearest of its sample points, and the surface's normal there (reversed
// for a reversed spine) with the point gives the plane. In near-normal mode
// (family 3) a face given by more than one kernel face takes the normal of the
// nearest point of that set instead.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/conic_sweep_support.h"
#include "calculus/evaluator.h"
#include "calculus/near_point.h"
#include "calculus/section_surface.h"
#include "calculus/simple_sweep.h"
#include "calculus/conic_builders.h"
#include "docutools/docutools.h"
#include "solidshape/laws.h"
#include "calculus/surface.h"
#include "curves/conic_sections.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "toolbox/abort.h"

namespace {

using Orvo::Math::Dot;

// Section points per method (index method - 1).
constexpr int kFamily1Points[15] = {5, 5, 5, 4, 3, 4, 3, 3, 6, 5, 2, 4, 3, 4, 2};
constexpr int kFamily2Points[7] = {3, 2, 4, 2, 1, 0, 2};
// Family 2 in near-normal mode.
constexpr int kNearNormalFamily = 3;
// Family 2 methods whose sections take a tangent plane at the first end only.
bool FirstFaceOnly(int method) { return method == 5 || method == 7; }
// Family 2 method 6 has no construction; its failures at the end sections
// have codes of their own.
constexpr int kNoConstructionMethod = 6;
// A spine tangent that cannot be unitised is used this many times over.
constexpr double kTangentBlowUp = 1e10;
// The angle threshold of the bridges when the angle tolerance is not positive
// from version 40; before it the cosine of the modelling angular tolerance.
constexpr double kBridgeCosineV40 = 0.999;
constexpr double kRightAngleDegrees = 90.0;
// Parameters at which an interval's middle section is compared with the skin.
constexpr double kCompareAt[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
// Sixth-order sections across the surface start at this version.
constexpr int kSixthOrderVersion = 1;
// Room left by the section data for a method's extra number (rho points).
constexpr int kSectionDataSize = 24;
// The section-surface builder places the sections from this version on, asked
// for this degree across the sections (the higher with sixth-order sections).
constexpr int kSweeperVersion = 40;
constexpr int kBuilderDegree = 3;
constexpr int kBuilderSixthOrderDegree = 5;
constexpr int kSixthOrder = kBuilderSixthOrderDegree + 1;

// The second guide of family 1 method 15 made from the first: the guide's
// closure and the frame's completion count from this version; before it the
// section's tolerance is kSecondGuideEarlyTolerance. A direction across a
// spatial guide needs at least this squared length.
constexpr int kArcByRadiusMethod = 15;
constexpr int kSecondGuideVersion = 9;
constexpr double kSecondGuideEarlyTolerance = 1e-8;
constexpr double kAcrossLength2 = 1e-8;

enum SweepError {
    kIllegalSpine = 1395000,
    kCutFailed = 1395001,
    kTangentPlaneFailed = 1395002,
    kNoApex = 1395003,
    kNoSection = 1395004,
    kOver180 = 1395005,
    kNoHighlight = 1395007,
    kNullPatches = 1395008,
    kBadRho = 1395009,
    kRadiusBelowChord = 1395026,
    kDegenerateMiddle = 1395027,
    kFirstSectionFailed = 1395059,
    kLastSectionFailed = 1395060,
};

enum class Position { kFirst, kMiddle, kLast };

struct Owned {
    void operator()(BCURVE_DATA* c) const { ev0952(c); }
    void operator()(BSURF_DATA* s) const { ev4350(s); }
};
using CurvePtr = std::unique_ptr<BCURVE_DATA, Owned>;
using SurfacePtr = std::unique_ptr<BSURF_DATA, Owned>;

struct HostFree {
    void operator()(SURF_PTS* p) const { SM_free(p); }
};
using SamplesPtr = std::unique_ptr<SURF_PTS, HostFree>;

// What a face gives the tangent planes of one end of the sections.
struct FaceSource {
    SURF* surface = nullptr;
    SamplesPtr samples;  // em0159's grid of the surface
    int sample_count = 0;
    std::vector<int> faces;  // near-normal mode: the kernel faces, used when more than one
};

// The module state of one sweep, cleared at its start and end.
struct SweepState {
    int family = 0, method = 0, guide_count = 0;
    bool near_normal = false;
    std::vector<double> section_points;  // three doubles per guide
    std::vector<double> guide_ranges;    // two per guide
    double plane[4] = {0, 0, 0, 0};
    double tangent_planes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    FaceSource face[2];
    std::vector<double> params;
    std::vector<bool> closed_after;  // interval i (params[i], params[i + 1]) passed
    std::vector<CurvePtr> sections;
};
SweepState g_sweep;
std::vector<int> g_near_list1, g_near_list2;

struct StateGuard {
    StateGuard() { Reset(); }
    ~StateGuard() { Reset(); }
    static void Reset() {
        g_sweep = SweepState{};
        conic_bcurv_reset_state();
    }
};

[[noreturn]] void Raise(int code, const char* text) { ERROR_raise(__FILE__, __LINE__, code, "%s", text); }

// The tangent plane at `point` from face source k: unit normal (the face's
// normal there, reversed for spine sense -1; one that cannot be made unit is
// used times kTangentBlowUp) and offset normal . point. False when no normal
// is found.
bool TangentPlane(int k, int sense, const double point[3], double plane[4]) {
    const FaceSource& source = g_sweep.face[k];
    double normal[3];
    if (g_sweep.near_normal && source.faces.size() > 1) {
        BSRF_near_point_s near;
        if (BSRF__get_near_nor(point, static_cast<int>(source.faces.size()), source.faces.data(), BSRF_NEAR_ALL,
                               &near) != 0)
            return false;
        std::copy(near.raw_normal, near.raw_normal + 3, normal);
    } else {
        double start[2], foot[3], uv[2];
        if (source.surface == nullptr || em0154(point, source.samples.get(), source.sample_count, start) != 0 ||
            em0158(source.surface, point, start, foot, uv) != 0 || em0146(source.surface, uv, normal) != 0)
            return false;
    }
    if (sense == -1)
        for (double& c : normal) c = -c;
    if (!Orvo::Math::Unit(normal, Orvo::Numera::kZeroVectorTolerance, plane))
        for (int c = 0; c < 3; ++c) plane[c] = normal[c] * kTangentBlowUp;
    plane[3] = Dot(plane, point);
    return true;
}

struct Sweep {
    int family, method, polynomial;
    CALC_CURVE_struct_s* const* guides;
    CALC_CURVE_struct_s* spine;
    int sense;
    double tolerances[2];
    int rho_option;
    const double* rho;
    int laws[5];
    double spine_range[2];

    // A failure of the section at `where`: family 2 method 6 has codes of its
    // own at the first and the last section.
    [[noreturn]] void Fail(Position where, int code, const char* text) const {
        if (family == 2 && method == kNoConstructionMethod && where != Position::kMiddle) {
            if (where == Position::kFirst) Raise(kFirstSectionFailed, "Curve/plane intersection failed.");
            Raise(kLastSectionFailed, "Curve/plane intersection failed.");
        }
        Raise(code, text);
    }

    // One section at normalised spine parameter x; the first and last
    // sections may be points.
    CurvePtr Section(double x, Position where) {
        const double s = (1.0 - x) * spine_range[0] + x * spine_range[1];
        double frame[6];
        if (evcrve(spine, 1, s, frame) != 0) Raise(kCutFailed, "Curve/plane intersection failed.");
        double* tangent = frame + 3;
        if (sense == -1)
            for (int k = 0; k < 3; ++k) tangent[k] = -tangent[k];
        double* plane = g_sweep.plane;
        if (!Orvo::Math::Unit(tangent, Orvo::Numera::kZeroVectorTolerance, plane))
            for (int k = 0; k < 3; ++k) plane[k] = tangent[k] * kTangentBlowUp;
        plane[3] = Dot(plane, frame);
        double data[kSectionDataSize] = {};
        for (int g = 0; g < g_sweep.guide_count; ++g) {
            const double* r = &g_sweep.guide_ranges[2 * g];
            double t = 0.0, point[3];
            if (guides[g] == nullptr || em7011(guides[g], plane, (1.0 - x) * r[0] + x * r[1], &t, point) != 0)
                Fail(where, kCutFailed, "Curve/plane intersection failed.");
            // Onto the plane along its normal.
            const double n2 = Dot(plane, plane);
            const double off = (Dot(plane, point) - plane[3]) / n2;
            for (int k = 0; k < 3; ++k) data[3 * g + k] = point[k] - off * plane[k];
        }
        g_sweep.section_points.assign(data, data + 3 * g_sweep.guide_count);
        double* tangent_planes = g_sweep.tangent_planes;
        if (family == 2) {
            // The first end's plane at A0, the second's at A1.
            const int ends = FirstFaceOnly(method) ? 1 : 2;
            for (int k = 0; k < ends; ++k)
                if (g_sweep.guide_count <= k || !TangentPlane(k, sense, data + 3 * k, tangent_planes + 4 * k))
                    Fail(where, kTangentPlaneFailed, "Tangent plane calculation failed.");
        }
        const double law_range[4] = {spine_range[0], spine_range[1], 0.0, 1.0};
        int status = 0;
        CurvePtr curve(conic_bcurv(family, method, polynomial, data, tangent_planes, plane, rho_option, rho, laws,
                                   law_range, tolerances, x, &status, nullptr));
        if (!curve) {
            // Family 2 method 6 never gets here: it has no guide to take its
            // first tangent plane from, and fails there (Fail above).
            switch (status) {
            case 1: Raise(kNoApex, "Unable to compute apex point of conic.");
            case 3: Raise(kOver180, "Illegal conic, angle spans more that 180 degrees.");
            case 4: Raise(kNoHighlight, "Unable to build highlight conic section.");
            case 5: Raise(kBadRho, "Invalid rho value defined by law function.");
            case 7: Raise(kRadiusBelowChord, "Radius less than 1/2 chord distance.");
            default: Raise(kNoSection, "Unable to build conic section.");
            }
        }
        if (status == CONIC_SECTION_DEGENERATE && where == Position::kMiddle)
            Raise(kDegenerateMiddle, "Invalid degenerated sections.");
        return curve;
    }
};

// A direction n across the guide's start tangent t (see conic_bsurf's
// second guide): by the guide's principal box, straight, planar or spatial.
bool AcrossTheGuide(CALC_CURVE_struct_s* guide, const double range[2], const double t[3], const double end_tangent[3],
                    int version, double n[3]) {
    int dimension = 0;
    double centre[3], axes[9], extents[3];
    if (BoxCurve(guide, range, &dimension, centre, axes, extents) != 0) return false;
    const double x = t[0], y = t[1], z = t[2];
    switch (dimension) {
    case 1:
        if (!(std::fabs(z) > std::fabs(x) && std::fabs(z) > std::fabs(y))) {
            n[0] = y, n[1] = -x, n[2] = 0.0;
        } else if (std::fabs(x) < std::fabs(y) || std::fabs(z) < std::fabs(y)) {
            n[0] = 0.0, n[1] = -z, n[2] = y;
        } else {
            n[0] = z, n[1] = 0.0, n[2] = -x;
        }
        return true;
    case 2: Orvo::Math::Cross(axes, axes + 3, n); return true;
    case 3: {
        if (version >= kSecondGuideVersion) {
            // The box's normal made perpendicular to t: the row the frame
            // completed from t (X) and that normal (Y) takes.
            double frame[9] = {x, y, z, 0, 0, 0, 0, 0, 0};
            Orvo::Math::Cross(axes, axes + 3, frame + 3);
            int status = 0;
            BSRF_get_a_mtx(frame, &status);
            if (status == 0) {
                std::copy(frame + 3, frame + 6, n);
                return true;
            }
        }
        const double* others[3] = {end_tangent, axes, axes + 3};
        for (const double* other : others) {
            Orvo::Math::Cross(t, other, n);
            if (Dot(n, n) >= kAcrossLength2) return true;
        }
        return false;
    }
    default: return false;
    }
}

// The second guide of family 1 method 15 when the caller gives none: an arc of
// radius d (the middle of law 1's range) in the plane normal to the first
// guide at its start, from the start moved by d across the guide back to the
// start, carried along the first guide; the moved point's path is the second
// guide. The section runs from the moved point so that the sweep's iso-curve at
// u = 0 is that path. Null when it cannot be made (the guide then stays
// missing, and the sweep fails its first cut).
CALC_CURVE_struct_s* MakeSecondGuide(CALC_CURVE_struct_s* guide, int law, int polynomial, const double tolerances[2],
                                     int version) {
    double box[2];
    if (guide == nullptr || MODL_law_f_val_box(law, box) != 0) return nullptr;
    const double d = 0.5 * (box[0] + box[1]);
    double range[2], start[6], end[6];
    evcrvp(guide, range);
    if (evcrve(guide, 1, range[0], start) != 0 || evcrve(guide, 1, range[1], end) != 0) return nullptr;
    int converted = 0;
    CurvePtr record(em0960(guide, 1, &converted));
    if (!record) return nullptr;
    bool closed = false;
    const bool current = version >= kSecondGuideVersion;
    if (current && record->closure == 1) {
        if (em0943(record.get()) != 0) return nullptr;
        closed = true;
    } else if (current && Orvo::Math::Distance(start, end) <= tolerances[0]) {
        double* last = record->poles + 4 * (record->pole_count - 1);
        std::copy(record->poles, record->poles + 4, last);
        closed = true;
    }
    double n[3], unit_n[3], unit_t[4];
    if (!AcrossTheGuide(guide, range, start + 3, end + 3, version, n) ||
        !Orvo::Math::Unit(n, Orvo::Numera::kZeroVectorTolerance, unit_n) ||
        !Orvo::Math::Unit(start + 3, Orvo::Numera::kZeroVectorTolerance, unit_t))
        return nullptr;
    unit_t[3] = Dot(unit_t, start);
    const double data[6] = {
        start[0] + d * unit_n[0], start[1] + d * unit_n[1], start[2] + d * unit_n[2], start[0], start[1], start[2]};
    // The section's tolerance; the sweep along the guide keeps the distance
    // tolerance at every version.
    const double tolerance = tolerances[0];
    const double section_tolerances[2] = {current ? tolerance : kSecondGuideEarlyTolerance,
                                          tolerances[1] > 0.0 ? tolerances[1] : srfc1.angular_tolerance};
    int error = 0;
    CurvePtr section(BSRF_crv_by_rho_pts(3, 1, polynomial, unit_t, data, d, section_tolerances, &error));
    if (!section || error != 0) return nullptr;
    int status = 0;
    SurfacePtr swept(bs_swp_smp_guide(section.get(), record.get(), unit_n, tolerance, &status));
    if (!swept) return nullptr;
    CurvePtr second(em0918(swept.get(), 1, 0.0));
    if (!second) return nullptr;
    if (current && closed && second->closure != 1) {
        double* last = second->poles + 4 * (second->pole_count - 1);
        double a[3], b[3];
        for (int k = 0; k < 3; ++k) a[k] = second->poles[k] / second->poles[3], b[k] = last[k] / last[3];
        if (Orvo::Math::Distance(a, b) <= 2.0 * tolerance) std::copy(second->poles, second->poles + 4, last);
    }
    BCURVE_DATA* raw = second.release();
    CALC_CURVE_struct_s* made = ev09p1(raw);
    if (made == nullptr) ev0952(raw);
    return made;
}

bool IsBridge(int family, int method) { return (family == 1 && method == 12) || (family == 2 && method == 4); }

// The skin through the current sections; null with *skin_error on failure.
SurfacePtr Skin(int order, int* skin_error) {
    const int count = static_cast<int>(g_sweep.sections.size());
    std::vector<CurvePtr> copies;
    std::vector<BCURVE_DATA*> raw;
    for (const CurvePtr& c : g_sweep.sections) {
        copies.emplace_back(BCEV_copy_bcurve_data(c.get()));
        raw.push_back(copies.back().get());
    }
    // Compatible sections share one knot vector along them, which the skin takes.
    int common_count = 0;
    double* common = nullptr;
    if (em4326(count, raw.data()) != 0 || em4322(count, raw.data(), &common_count, &common) != 0)
        Raise(kNoSection, "Unable to build conic section.");
    evfree(common, "em4322");
    std::vector<double> knots(count + order);
    if (h0914(count, order, 0, 3, g_sweep.params.data(), 0, nullptr, knots.data()) != 0) {
        *skin_error = 1;
        return nullptr;
    }
    BSURF_DATA* surface = nullptr;
    *skin_error = em4325(count, raw.data(), g_sweep.params.data(), order, knots.data(), &surface);
    return SurfacePtr(surface);
}

// Whether the middle section agrees with the skin's iso-curve there.
bool Agrees(const BSURF_DATA* surface, BCURVE_DATA* section, double v, bool bridge, double tolerance, double cosine) {
    CurvePtr iso(em0918(surface, 2, v));
    if (!iso) return false;
    if (bridge) {
        for (double u : {0.0, 1.0}) {
            double a[6], b[6];
            if (BCEV_evaluate(section, u, 1, a) != 0 || BCEV_evaluate(iso.get(), u, 1, b) != 0) return false;
            if (Orvo::Math::Distance(a, b) > tolerance) return false;
            double ua[3], ub[3];
            if (Orvo::Math::Unit(a + 3, Orvo::Numera::kZeroVectorTolerance, ua) &&
                Orvo::Math::Unit(b + 3, Orvo::Numera::kZeroVectorTolerance, ub) && Dot(ua, ub) < cosine)
                return false;
        }
        return true;
    }
    for (double u : kCompareAt) {
        double a[3], b[3];
        if (BCEV_evaluate(section, u, 0, a) != 0 || BCEV_evaluate(iso.get(), u, 0, b) != 0) return false;
        if (Orvo::Math::Distance(a, b) > tolerance) return false;
    }
    return true;
}

// The section's first and last poles lie within half the tolerance of those of
// both neighbours: the new section adds only a null patch.
bool NullPatch(const BCURVE_DATA* mid, const BCURVE_DATA* a, const BCURVE_DATA* b, double tolerance) {
    auto pos = [](const BCURVE_DATA* c, int i, double out[3]) {
        for (int k = 0; k < 3; ++k) out[k] = c->poles[4 * i + k] / c->poles[4 * i + 3];
    };
    for (int end : {0, 1}) {
        double p[3], q[3], r[3];
        pos(mid, end == 0 ? 0 : mid->pole_count - 1, p);
        pos(a, end == 0 ? 0 : a->pole_count - 1, q);
        pos(b, end == 0 ? 0 : b->pole_count - 1, r);
        if (Orvo::Math::Distance(p, q) > 0.5 * tolerance || Orvo::Math::Distance(p, r) > 0.5 * tolerance) return false;
    }
    return true;
}

// The apex curve: one apex per row of section poles. A polynomial row raised to
// order 6 keeps its end legs' directions, so its apex is where its first and last
// legs meet, as for the cubic row.
BCURVE_DATA* ApexCurve(const BSURF_DATA* surface, int polynomial) {
    const int m = surface->num_poles_u;
    if (m < 4 || (polynomial == 0 && m != 4)) return nullptr;
    const int n = surface->num_poles_v;
    auto* knots = static_cast<double*>(evallo((n + surface->order_v) * sizeof(double), "conic_bsurf apex"));
    std::memcpy(knots, surface->knots_v, (n + surface->order_v) * sizeof(double));
    auto* poles = static_cast<double*>(evallo(4 * n * sizeof(double), "conic_bsurf apex"));
    for (int j = 0; j < n; ++j) {
        const double* r = surface->poles[j];
        double* out = poles + 4 * j;
        if (polynomial == 0) {
            for (int k = 0; k < 4; ++k)
                out[k] = 0.5 * ((1.5 * r[4 + k] - 0.5 * r[k]) + (1.5 * r[8 + k] - 0.5 * r[12 + k]));
            continue;
        }
        double a[4][3];
        const int legs[4] = {0, 1, m - 2, m - 1};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) a[i][k] = r[4 * legs[i] + k] / r[4 * legs[i] + 3];
        double p[3], q[3];
        const int relation = h630(a[0], a[1], a[2], a[3], p);
        if (relation > 3) {
            std::memcpy(out, p, sizeof p);
        } else if (relation == 3) {
            h630(a[2], a[3], a[0], a[1], q);
            for (int k = 0; k < 3; ++k) out[k] = 0.5 * (p[k] + q[k]);
        } else {
            for (int k = 0; k < 3; ++k) out[k] = 0.5 * (a[0][k] + a[3][k]);
        }
        out[3] = 1.0;
    }
    const int header[3] = {n, surface->order_v, 0};
    BCURVE_DATA* curve = ev091p(header, knots, poles);
    if (curve == nullptr) {
        evfree(knots, "conic_bsurf apex");
        evfree(poles, "conic_bsurf apex");
    }
    return curve;
}

int StatusOf(int code) {
    switch (code) {
    case kCutFailed: return 1;
    case kIllegalSpine: return 2;
    case kNoSection: return 3;
    case kTangentPlaneFailed:
    case kNoApex: return 5;
    case kOver180: return 6;
    case 1395006: return 7;
    case kNullPatches: return 8;
    case kNoHighlight: return 10;
    case kBadRho: return 11;
    case kRadiusBelowChord: return 12;
    case kDegenerateMiddle: return 13;
    case kFirstSectionFailed: return 14;
    case kLastSectionFailed: return 15;
    default: return 0;
    }
}

// Status 0, the surface raised to order 6 along the sections for polynomial
// option 2 (kept as it is when that fails), and the apex curve when asked.
BSURF_DATA* Finish(SurfacePtr surface, int polynomial, int apex_request, int* status, BCURVE_DATA** apex_curve) {
    *status = 0;
    if (polynomial == 2 && surface->order_u < 6) {
        const int orders[2] = {6, surface->order_v};
        int error = 0;
        if (BSURF_DATA* raised = em4350(surface.get(), orders, &error)) surface.reset(raised);
    }
    if (apex_request != 0) *apex_curve = ApexCurve(surface.get(), polynomial);
    return surface.release();
}

// The builder's call-back: the section at station fraction s, the first and
// the last station being the sweep's end sections. Errors of the section pass
// through the builder to conic_bsurf.
void conic_bsurf_section_callback(void* context, double s, const double*, const double*, int, const double*,
                                  BCURVE_DATA** result, int* status) {
    auto* sweep = static_cast<Sweep*>(context);
    const Position where = s <= 0.0 ? Position::kFirst : s >= 1.0 ? Position::kLast : Position::kMiddle;
    *result = sweep->Section(s, where).release();
    *status = 0;
}

// The sweeper sectioning: the installed builder places the sections along the
// spine. Builder errors 1 to 3 (bad input, a guide point not found, no
// section) give status 2; any other, a null surface or no builder, status 7.
BSURF_DATA* BuildBySweeper(Sweep& sweep, int apex_request, int* status, BCURVE_DATA** apex_curve, bool sixth_order) {
    const BSRF_section_surface_builder_t builder = BSRF_ask_section_surface_builder();
    if (builder == nullptr) {
        *status = 7;
        return RDEBUG_REFUSE(nullptr, "conic_bsurf", "no section-surface builder is installed");
    }
    const int options[8] = {0, 0, 0, 0, 0, 0, 0, kSweeperVersion};
    const double tolerances[3] = {sweep.tolerances[0], sweep.tolerances[1], sweep.tolerances[1]};
    const double values[2] = {1.0, 1.0};
    int error = 0;
    SurfacePtr surface(builder(&sweep, &conic_bsurf_section_callback, sweep.spine, g_sweep.guide_count,
                               const_cast<CALC_CURVE_struct_s**>(sweep.guides), tolerances, options,
                               sixth_order ? kBuilderSixthOrderDegree : kBuilderDegree, values, &error));
    if (!surface || error != 0) {
        *status = error >= 1 && error <= 3 ? 2 : 7;
        return nullptr;
    }
    return Finish(std::move(surface), sweep.polynomial, apex_request, status, apex_curve);
}

BSURF_DATA* Build(Sweep& sweep, int apex_request, int* status, BCURVE_DATA** apex_curve, int version,
                  bool sixth_order) {
    // The bridges' angle threshold.
    const double a = sweep.tolerances[1];
    const double cosine = a > kRightAngleDegrees ? 0.0
                          : a > 0.0              ? std::cos(a * M_PI / 180.0)
                          : version >= 40        ? kBridgeCosineV40
                                                 : std::cos(srfc1.angular_tolerance * M_PI / 180.0);
    int closed = 0;
    g_sweep.guide_ranges.assign(2 * g_sweep.guide_count, 0.0);
    for (int g = 0; g < g_sweep.guide_count; ++g)
        if (sweep.guides[g] == nullptr) Raise(kCutFailed, "Curve/plane intersection failed.");
    if (spine_limits(sweep.spine, sweep.sense, g_sweep.guide_count, sweep.guides, sweep.spine_range,
                     g_sweep.guide_ranges.data(), &closed) != 0)
        Raise(kIllegalSpine, "Illegal spine defined.");
    const int order = sixth_order && version >= kSixthOrderVersion ? kSixthOrder : 4;
    if (version >= kSweeperVersion)
        return BuildBySweeper(sweep, apex_request, status, apex_curve, order == kSixthOrder);
    const int first_count = order + (closed ? 1 : 0);
    for (int i = 0; i < first_count; ++i) {
        const double x = static_cast<double>(i) / (first_count - 1);
        g_sweep.params.push_back(x);
        g_sweep.sections.push_back(sweep.Section(x, i == 0                 ? Position::kFirst
                                                    : i == first_count - 1 ? Position::kLast
                                                                           : Position::kMiddle));
    }
    g_sweep.closed_after.assign(first_count - 1, false);
    const bool bridge = IsBridge(sweep.family, sweep.method);
    for (;;) {
        int skin_error = 0;
        SurfacePtr surface = Skin(order, &skin_error);
        if (!surface || skin_error != 0) {
            *status = 7;
            return nullptr;
        }
        bool inserted = false;
        for (std::size_t i = 0; i + 1 < g_sweep.params.size(); ++i) {
            if (g_sweep.closed_after[i]) continue;
            const double mid = 0.5 * (g_sweep.params[i] + g_sweep.params[i + 1]);
            CurvePtr section = sweep.Section(mid, Position::kMiddle);
            if (Agrees(surface.get(), section.get(), mid, bridge, sweep.tolerances[0], cosine)) {
                g_sweep.closed_after[i] = true;
                continue;
            }
            if (NullPatch(section.get(), g_sweep.sections[i].get(), g_sweep.sections[i + 1].get(),
                          sweep.tolerances[0])) {
                if (bridge) {
                    g_sweep.closed_after[i] = true;
                    continue;
                }
                Raise(kNullPatches, "Iteration produced null patches.");
            }
            g_sweep.params.insert(g_sweep.params.begin() + i + 1, mid);
            g_sweep.sections.insert(g_sweep.sections.begin() + i + 1, std::move(section));
            g_sweep.closed_after.insert(g_sweep.closed_after.begin() + i + 1, false);
            ++i;  // the new right half is tested in the next pass
            inserted = true;
            if (static_cast<int>(g_sweep.params.size()) > CONIC_SWEEP_MAX_SECTIONS) {
                *status = 4;
                return nullptr;
            }
        }
        if (!inserted) return Finish(std::move(surface), sweep.polynomial, apex_request, status, apex_curve);
        if (ABORT_ask_flag_status() != 0) {
            ABORT_clear_abort();
            *status = 9;
            return nullptr;
        }
    }
}

}  // namespace

BSURF_DATA* conic_bsurf(int family, int method, int polynomial, CALC_CURVE_struct_s* const* guides,
                        SURF* const faces[2], CALC_CURVE_struct_s* spine, int sense, const double tolerances[2],
                        int apex_request, int rho_option, const double* rho, const int laws[6], int* status,
                        BCURVE_DATA** apex_curve, double* construction) {
    (void)construction;
    *status = -1;
    if (apex_curve != nullptr) *apex_curve = nullptr;
    StateGuard guard;
    const bool near_normal = family == kNearNormalFamily;
    if (near_normal) family = 2;
    const int methods = family == 1 ? 15 : 7;
    if ((family != 1 && family != 2) || method < 1 || method > methods || spine == nullptr) return nullptr;
    g_sweep.family = family;
    g_sweep.method = method;
    g_sweep.guide_count = family == 1 ? kFamily1Points[method - 1] : kFamily2Points[method - 1];
    g_sweep.near_normal = near_normal;
    if (!near_normal) {
        // Only near-normal sweeps read the face lists; the others clear them.
        g_near_list1.clear();
        g_near_list2.clear();
    }
    if (family == 2) {
        const int face_count = FirstFaceOnly(method) ? 1 : 2;
        for (int k = 0; k < face_count; ++k) {
            FaceSource& source = g_sweep.face[k];
            if (near_normal) source.faces = k == 0 ? g_near_list1 : g_near_list2;
            if (near_normal && source.faces.size() > 1) continue;
            // A face without samples fails at the first tangent plane.
            source.surface = faces != nullptr ? faces[k] : nullptr;
            if (source.surface != nullptr) source.samples.reset(em0159(source.surface, &source.sample_count));
        }
    }
    // Family 1 method 15 without its second guide makes one from the first;
    // it is released with the sweep.
    CALC_CURVE_struct_s* arc_guides[2] = {nullptr, nullptr};
    EVC_scoped_curve made_guide(nullptr);
    if (family == 1 && method == kArcByRadiusMethod && guides != nullptr && guides[0] != nullptr &&
        guides[1] == nullptr) {
        made_guide.curve = MakeSecondGuide(guides[0], laws[1], polynomial, tolerances, laws[4]);
        arc_guides[0] = guides[0];
        arc_guides[1] = made_guide.curve;
        guides = arc_guides;
    }
    Sweep sweep{family,
                method,
                polynomial,
                guides,
                spine,
                sense,
                {tolerances[0], tolerances[1]},
                rho_option,
                rho,
                {laws[0], laws[1], laws[2], laws[3], laws[4]},
                {0.0, 0.0}};
    try {
        return Build(sweep, apex_request, status, apex_curve, laws[4], laws[5] != 0);
    } catch (const Orvo::Error::Severe& e) {
        const int mapped = StatusOf(e.Code());
        if (mapped == 0) throw;
        *status = mapped;
        return nullptr;
    }
}

int f_set_conic_bsurf(int mode, int count1, const int* list1, int count2, const int* list2) {
    if (mode != 1) {
        g_near_list1.clear();
        g_near_list2.clear();
        return 0;
    }
    if (count1 < 1 || list1 == nullptr || count2 < 0 || (count2 > 0 && list2 == nullptr)) return 1;
    g_near_list1.assign(list1, list1 + count1);
    g_near_list2.assign(list2, list2 + count2);
    return 0;
}

void f_ask_conic_bsurf(int* count1, const int** list1, int* count2, const int** list2) {
    *count1 = static_cast<int>(g_near_list1.size());
    *list1 = g_near_list1.data();
    *count2 = static_cast<int>(g_near_list2.size());
    *list2 = g_near_list2.data();
}
