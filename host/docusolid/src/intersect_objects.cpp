// Intersections of a curve with curves, faces and planes (see the header).
#include "docusolid/intersect_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "calculus/intersect.h"
#include "calculus/kernel_bcurve.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

// Most curve-curve meetings asked of one pair.
constexpr int kMostCurveMeetings = 256;
// A point computed two ways (by the kernel and by the evaluator) is one point
// when they agree to this fraction of its size (at least 1): rounding.
constexpr double kSamePointShare = 1e-12;

struct Evaluator {
    CALC_CURVE_struct_s* curve;
    explicit Evaluator(tag_t tag) : curve(evcrvu(tag)) {}
    ~Evaluator() { evcrvf(curve); }
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;
};

// Kernel entities and arrays released at the end of the scope.
struct KernelScope {
    std::vector<TK_ENTITY_t> entities;
    std::vector<void*> arrays;
    ~KernelScope() {
        if (!entities.empty()) TK_ENTITY_delete(static_cast<int>(entities.size()), entities.data());
        for (void* a : arrays) TK_MEMORY_free(a);
    }
};

int Hand(const std::vector<INT_info_s>& found, int* count, INT_info_s** info) {
    *count = static_cast<int>(found.size());
    *info = nullptr;
    if (found.empty()) return 0;
    *info = static_cast<INT_info_s*>(SM_alloc(found.size() * sizeof(INT_info_s)));
    std::memcpy(*info, found.data(), found.size() * sizeof(INT_info_s));
    return 0;
}

void SortAlongCurve(std::vector<INT_info_s>& found) {
    std::stable_sort(found.begin(), found.end(), [](const INT_info_s& a, const INT_info_s& b) { return a.t < b.t; });
}

double Normalised(const CALC_CURVE_struct_s* curve, double t) {
    double range[2];
    EVC_ask_curve_limits(curve, range);
    const double span = range[1] - range[0];
    return span != 0.0 ? (t - range[0]) / span : 0.0;
}

int CurveCurve(CALC_CURVE_struct_s* object, CALC_CURVE_struct_s* curve, double tolerance,
               std::vector<INT_info_s>& found) {
    std::vector<double> tc(kMostCurveMeetings), to(kMostCurveMeetings), points(3 * kMostCurveMeetings);
    const int n = EVC_intersect_curves(curve, object, kMostCurveMeetings, tc.data(), to.data(), points.data());
    if (n < 0) return RDEBUG_REFUSE(1, "INT_object_object_no_ip_transform", "curves refused by the curve search");
    for (int i = 0; i < n; ++i) {
        INT_info_s s{0, Normalised(curve, tc[i]), to[i], 0.0, {points[3 * i], points[3 * i + 1], points[3 * i + 2]}};
        found.push_back(s);
    }
    if (n == 0 && tolerance > CALC_INTERSECT_TOLERANCE) {
        // No meeting within the search's own tolerance: the closest approach
        // counts when it lies within the caller's.
        double t[2], gap = 0.0;
        if (em0155b(curve, object, t, &gap) == 0 && gap <= tolerance) {
            INT_info_s s{0, Normalised(curve, t[0]), t[1], 0.0, {}};
            if (evcrve(curve, 0, t[0], s.point) == 0) found.push_back(s);
        }
    }
    return 0;
}

// Where a kernel curve meets a kernel surface: the kernel's arrays (held by the
// scope) and, for each meeting, whether the face (when given, else every
// meeting) contains its uv. 0, or 1 when the kernel refuses (said as `call`).
struct SurfaceHits {
    int n = 0;
    TK_VECTOR_s* vectors = nullptr;
    TK_UV_s* uvs = nullptr;
    double* ts = nullptr;
    std::vector<TK_ENTITY_t> inside;
};

int SurfaceMeetsCurve(TK_ENTITY_t surface, TK_ENTITY_t curve, TK_ENTITY_t face, const char* call, KernelScope& scope,
                      SurfaceHits* hits) {
    const TK_SURF_intersect_curve_o_s options{1, 0, {}, 0, {}};
    const TK_ERROR_t err = TK_SURF_intersect_curve(surface, curve, &options, &hits->n, &hits->vectors, &hits->uvs,
                                                   &hits->ts, nullptr);
    scope.arrays = {hits->vectors, hits->uvs, hits->ts};
    if (err != TK_ERROR_no_errors) return RDEBUG_REFUSE(1, call, "kernel intersection failed (%d)", err);
    const int n = hits->n;
    hits->inside.assign(static_cast<std::size_t>(n), 1);
    if (face && n > 0) {
        std::vector<double> pairs(2 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) std::copy(hits->uvs[i].param, hits->uvs[i].param + 2, &pairs[2 * i]);
        const TK_FACE_contains_vectors_o_s containment{n, 1, pairs.data(), nullptr, nullptr};
        TK_ENTITY_t* results = nullptr;
        if (TK_ERROR_t e = TK_FACE_contains_vectors(face, &containment, &results))
            return RDEBUG_REFUSE(1, call, "face containment failed (%d)", e);
        std::copy(results, results + n, hits->inside.begin());
        TK_MEMORY_free(results);
    }
    return 0;
}

// The curve's solutions with a kernel surface, those kept whose uv the face
// (when given) contains.
int CurveSurface(CALC_CURVE_struct_s* curve, TK_ENTITY_t surface, TK_ENTITY_t face, std::vector<INT_info_s>& found) {
    // The kernel's copy of the curve is kept for its B-curve form: an update
    // that finds the curve as it was copies nothing, and a changed curve (any
    // digit of its form) gets a copy of its own.
    int kernelCurve = 0;
    if (EVC_share_kernel_bcurve(curve, &kernelCurve) != 0)
        return RDEBUG_REFUSE(1, "INT_object_object_no_ip_transform", "no kernel copy of the curve");
    KernelScope scope;
    SurfaceHits hits;
    if (SurfaceMeetsCurve(surface, kernelCurve, face, "INT_object_object_no_ip_transform", scope, &hits) != 0) return 1;
    const TK_VECTOR_s* vectors = hits.vectors;
    const TK_UV_s* uvs = hits.uvs;
    double range[2];
    EVC_ask_curve_limits(curve, range);
    // A B-curve evaluator reads the very record (or its piece over the
    // evaluator's range) that the kernel's copy was made from: their parameters
    // are one.
    const bool sameParameter = curve->type == CALC_CURVE_BCURVE;
    for (int i = 0; i < hits.n; ++i) {
        if (!hits.inside[i]) continue;
        INT_info_s s{0, 0.0, uvs[i].param[0], uvs[i].param[1], {}};
        for (int k = 0; k < 3; ++k) s.point[k] = vectors[i].coord[k] * pxsfac.kernel_to_part;
        // The kernel curve's parameter is the record's. Where the evaluator
        // gives the meeting point there too (a B-curve read as it stands), it is
        // the evaluator's; otherwise that is found at the point, starting from it.
        double t = std::clamp(hits.ts[i], std::min(range[0], range[1]), std::max(range[0], range[1])), foot[3];
        const bool same = sameParameter || (evcrve(curve, 0, t, foot) == 0 &&
                                            Orvo::Math::Distance(foot, s.point) <=
                                                kSamePointShare * std::max(1.0, Orvo::Math::Norm(s.point)));
        if (!same && !EVC_closest_on_range(em015c(s.point, curve, 1, t, 0, &t, foot))) continue;
        s.t = Normalised(curve, t);
        found.push_back(s);
    }
    return 0;
}

}  // namespace

int INT_object_object_no_ip_transform(tag_t object, tag_t curve, double tolerance, int* count, INT_info_s** info) {
    *count = 0;
    *info = nullptr;
    Evaluator c(curve);
    if (!c.curve) return RDEBUG_REFUSE(1, __func__, "curve %u has no evaluator", curve);
    std::vector<INT_info_s> found;
    Evaluator o(object);
    if (o.curve) {
        if (CurveCurve(o.curve, c.curve, tolerance, found)) return 1;
    } else {
        const int face = ES_solid_ask_tavrid_tag(object);
        TK_CLASS_t kind = 0;
        TK_ENTITY_t surface = 0;
        if (face == 0 || TK_ENTITY_ask_class(face, &kind) != TK_ERROR_no_errors || kind != TK_CLASS_face ||
            TK_FACE_ask_surf(face, &surface) != TK_ERROR_no_errors || surface == 0)
            return RDEBUG_REFUSE(1, __func__, "object %u is neither a curve nor a face", object);
        if (CurveSurface(c.curve, surface, face, found)) return 1;
    }
    SortAlongCurve(found);
    return Hand(found, count, info);
}

int INT_curve_plane(tag_t curve, const double origin[3], const double normal[3], int* count, INT_info_s** info) {
    *count = 0;
    *info = nullptr;
    double unit[3], reference[3];
    const double length = Orvo::Math::Norm(normal);
    if (!Orvo::Math::AllFinite(origin, 3) || !(length > Orvo::Numera::kZeroVectorTolerance))
        return RDEBUG_REFUSE(1, __func__, "plane without a usable origin or normal");
    for (int i = 0; i < 3; ++i) unit[i] = normal[i] / length;
    // Any direction perpendicular to the normal: the cross product with the
    // coordinate axis least aligned with it.
    const int least = std::fabs(unit[0]) <= std::fabs(unit[1]) && std::fabs(unit[0]) <= std::fabs(unit[2])
                          ? 0
                          : (std::fabs(unit[1]) <= std::fabs(unit[2]) ? 1 : 2);
    double axis[3] = {0, 0, 0};
    axis[least] = 1.0;
    Orvo::Math::Cross(unit, axis, reference);
    const double r = Orvo::Math::Norm(reference);
    for (double& x : reference) x /= r;
    Evaluator c(curve);
    if (!c.curve) return RDEBUG_REFUSE(1, __func__, "curve %u has no evaluator", curve);
    const double k = pxsfac.part_to_kernel;
    const TK_PLANE_sf_s sf{{{{origin[0] * k, origin[1] * k, origin[2] * k}},
                            {{unit[0], unit[1], unit[2]}},
                            {{reference[0], reference[1], reference[2]}}}};
    KernelScope scope;
    TK_ENTITY_t plane = 0;
    if (TK_ERROR_t e = TK_PLANE_create(&sf, &plane))
        return RDEBUG_REFUSE(1, __func__, "kernel refused the plane (%d)", e);
    scope.entities.push_back(plane);
    std::vector<INT_info_s> found;
    if (CurveSurface(c.curve, plane, 0, found)) return 1;
    SortAlongCurve(found);
    return Hand(found, count, info);
}

int PX_intersect_face_and_unbounded_line(tag_t face, bool bounded, const double point[3], const double direction[3],
                                         int* count, double** hits) {
    *count = 0;
    *hits = nullptr;
    const double length = Orvo::Math::Norm(direction);
    if (!Orvo::Math::AllFinite(point, 3) || !Orvo::Math::AllFinite(direction, 3) ||
        !(length > Orvo::Numera::kZeroVectorTolerance))
        return RDEBUG_REFUSE(1, __func__, "no usable line");
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    TK_ENTITY_t surface = 0;
    if (kernelFace == 0 || TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors || surface == 0)
        return RDEBUG_REFUSE(1, __func__, "face %u has no kernel face or surface", face);
    const double k = pxsfac.part_to_kernel;
    const TK_LINE_sf_s sf{{{{point[0] * k, point[1] * k, point[2] * k}},
                           {{direction[0] / length, direction[1] / length, direction[2] / length}}}};
    KernelScope scope;
    TK_ENTITY_t line = 0;
    if (TK_ERROR_t e = TK_LINE_create(&sf, &line)) return RDEBUG_REFUSE(1, __func__, "kernel refused the line (%d)", e);
    scope.entities.push_back(line);
    SurfaceHits meetings;
    if (SurfaceMeetsCurve(surface, line, bounded ? kernelFace : 0, __func__, scope, &meetings) != 0) return 1;
    std::vector<double> kept;
    for (int i = 0; i < meetings.n; ++i)
        if (meetings.inside[i])
            for (int c = 0; c < 3; ++c) kept.push_back(meetings.vectors[i].coord[c] * pxsfac.kernel_to_part);
    *count = static_cast<int>(kept.size() / 3);
    if (*count > 0) {
        *hits = static_cast<double*>(SM_alloc(kept.size() * sizeof(double)));
        std::copy(kept.begin(), kept.end(), *hits);
    }
    return 0;
}

void INT_free_info(INT_info_s* info) { SM_free(info); }
