// The newer spline on faces, its evaluation: an auxiliary spline through the
// points (their tangents and curvatures brought into the faces' tangent
// planes), then least-squares fits through ever denser samples of the current
// curve projected onto the faces, until a fit lies within the distance
// tolerance. The faces' evaluator surfaces and sample grids live in caches.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "bodydata/ki.h"
#include "calculus/bcdf_fits.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docusolid/collector.h"
#include "docutools/docutools.h"
#include "frames/dirr.h"
#include "numera/bcdf.h"
#include "numera/dgeom.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/point_on_surface.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "splines/curve_on_surface.h"
#include "splines/spline_errors.h"
#include "timeline/fref_face.h"
#include "tvkernel/tvkernel.h"

namespace Orvo::ModlCurve {

namespace {

constexpr int kPointsCoincideCode = 1520039;
constexpr int kOutOfDistanceCode = 1520040;
constexpr int kOutOfAngleCode = 1520041;
// Consecutive points closer than this give no spline through them.
constexpr double kCoincidentPoints = 1e-10;
// A curvature vector with a normal part below this has no normal curvature to
// take from the face.
constexpr double kNoNormalPart = 1e-10;
// Samples whose squared distance is below this are one sample.
constexpr double kSameSample2 = 1e-20;
// Fitting passes: 64 times 1, 2, 4, 8 samples, plus 1; the passes stop at the
// first fit in tolerance from this pass on.
constexpr int kPassSamples[] = {65, 129, 257, 513};
constexpr int kFirstPassThatMayStop = 2;
// Sampling of the current curve evenly in arc length.
constexpr int kArcLengthSampling = 2;
// Slope kinds of the definition data: the derivative itself, a direction alone.
constexpr int kSlopeVector = 1;
constexpr int kSlopeDirection = 2;
// Constraint kind of a point a fit passes through.
constexpr int kInterpolated = 1;
// The auxiliary record's least highest order.
constexpr int kCubicOrder = 4;

[[noreturn]] void Raise(int code, const char* text) { ERROR_raise(__FILE__, __LINE__, code, "%s", text); }
[[noreturn]] void CannotCompute() { Raise(kSplineErrorCode, "Cannot compute bcurve"); }

struct RecordDeleter {
    void operator()(BCDF_s* data) const { BCDF_free_structure(data); }
};
using Record = std::unique_ptr<BCDF_s, RecordDeleter>;
using Curve = Calc::CurveHandle;

Math::Vector3 UnitOf(const Math::Vector3& v) {
    Math::Vector3 unit;
    Math::Unit(v.data(), Numera::kZeroVectorTolerance, unit.data());
    return unit;
}

// The face's surface at a point of it: normal and derivatives up to the second,
// in part lengths.
struct SurfacePoint {
    Math::Vector3 normal, su, sv, suu, suv, svv;
};

bool EvaluateKernelSurface(TK_ENTITY_t surface, const double uv[2], SurfacePoint* out) {
    TK_VECTOR_s p[9], n;
    if (TK_SURF_eval_with_normal(surface, TK_UV_s{{uv[0], uv[1]}}, 2, 2, p, &n) != TK_ERROR_no_errors) return false;
    auto vec = [](const TK_VECTOR_s& v) {
        const double k = pxsfac.kernel_to_part;
        return Math::Vector3{k * v.coord[0], k * v.coord[1], k * v.coord[2]};
    };
    // p[j * 3 + i] is d^(i+j) S / du^i dv^j.
    out->su = vec(p[1]);
    out->suu = vec(p[2]);
    out->sv = vec(p[3]);
    out->suv = vec(p[4]);
    out->svv = vec(p[6]);
    out->normal = Math::Vector3{n.coord[0], n.coord[1], n.coord[2]};
    return true;
}

// A face cache's kernel face and evaluator data.
struct FaceData {
    tag_t face;
    TK_ENTITY_t kernelFace;
    const SURF* surface;
    const SURF_PTS* samples;
    int sampleCount;
    bool trimmed;
    double low[3], high[3];  // the face's box
};

// Squared distance of a point from a box (0 inside it): no foot on a face lies
// nearer than its box.
double BoxDistance2(const FaceData& f, const double p[3]) {
    double d2 = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double out = std::max({f.low[c] - p[c], 0.0, p[c] - f.high[c]});
        d2 += out * out;
    }
    return d2;
}

// Whether the foot (part units) lies on the kernel face, its boundary included;
// mild kernel errors are let pass round the test.
bool FaceContains(const FaceData& f, const double foot[3]) {
    if (!f.trimmed) return true;
    const double k = pxsfac.part_to_kernel;
    const double position[3] = {foot[0] * k, foot[1] * k, foot[2] * k};
    const TK_FACE_contains_vectors_o_s options{1, 2, position, nullptr, nullptr};
    TK_ENTITY_t* results = nullptr;
    TK_ERROR_t err;
    {
        const BodyData::IgnoringMildErrors mild;
        err = TK_FACE_contains_vectors(f.kernelFace, &options, &results);
    }
    const bool inside = err == TK_ERROR_no_errors && results && results[0] != 0;
    if (results) TK_MEMORY_free(results);
    return inside;
}

// The faces of the definition's caches that have an evaluator surface.
std::vector<FaceData> CachedFaces(const CurveOnSurfaceParms& parms) {
    std::vector<FaceData> faces;
    for (int c = 0; c < parms.GetCacheDataLength(); ++c) {
        const CurveOnSurfaceCacheData* cache = parms.GetCacheDataElem(c);
        void *surface = nullptr, *grid = nullptr;
        int gridCount = 0;
        cache->GetSurfaceData(&surface, &gridCount, &grid);
        if (!surface) continue;
        FaceData face{cache->GetFaceTag(),
                      cache->GetTkFace(),
                      static_cast<const SURF*>(surface),
                      static_cast<const SURF_PTS*>(grid),
                      gridCount,
                      cache->IsTrimmed(),
                      {},
                      {}};
        cache->GetBoxMinCorner(face.low);
        cache->GetBoxMaxCorner(face.high);
        faces.push_back(face);
    }
    return faces;
}

// The nearest foot of p on the faces among those the projection finds inside
// them. The search begins with the face of the previous foot (from its
// parameters when `previousFound`), else from each surface's nearest sample;
// a face whose box lies farther than the best foot so far is passed over.
struct Foot {
    int face = -1;
    double uv[2] = {0, 0};
    Math::Vector3 point;
    double distance2 = 0.0;
};
Foot NearestFoot(const std::vector<FaceData>& faces, const double p[3], const Foot& previous, bool previousFound) {
    Foot best;
    const int faceCount = static_cast<int>(faces.size());
    const int first = previous.face >= 0 ? previous.face : 0;
    for (int k = 0; k < faceCount; ++k) {
        const int f = (first + k) % faceCount;
        const FaceData& face = faces[f];
        if (best.face >= 0 && BoxDistance2(face, p) > best.distance2) continue;
        double start[2];
        const double* startUv = nullptr;
        if (k == 0 && previousFound) {
            startUv = previous.uv;
        } else if (em0154(p, face.samples, face.sampleCount, start) == 0) {
            startUv = start;
        }
        Foot foot;
        if (em0158ss(face.surface, p, startUv, foot.point.data(), foot.uv) != 0) continue;
        if (!FaceContains(face, foot.point.data())) continue;
        foot.distance2 = Math::Distance2(foot.point.data(), p);
        foot.face = f;
        if (best.face < 0 || foot.distance2 < best.distance2) best = foot;
    }
    return best;
}

}  // namespace

// ---- Face caches ---------------------------------------------------------------------

void CurveOnSurfaceCacheData::InitCreate(tag_t face, bool* result) {
    const bool taken = UpdateCacheData(face);
    if (result) *result = taken;
}

bool CurveOnSurfaceCacheData::UpdateCacheData(tag_t face) {
    if (face == NULL_TAG) {
        FreeCacheData();
        return false;
    }
    if (face == m_faceTag) return ES_solid_ask_tavrid_tag(face) != 0;
    FreeCacheData();
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    if (kernelFace == 0 || RM_ask_sleep_state(face)) return false;
    SURF* surface = evsrfu(face);
    if (!surface) return false;
    m_faceTag = face;
    m_tkFace = kernelFace;
    m_surface = surface;
    int count = 0;
    m_surfacePoints = em0159(surface, &count);
    m_numSurfacePoints = count;
    TK_BOX_s box;
    if (TK_TOPOL_find_box(kernelFace, &box) == TK_ERROR_no_errors)
        for (int i = 0; i < 6; ++i) m_box[i] = box.coord[i] * pxsfac.kernel_to_part;
    TK_LOGICAL_t isBox = 0;
    m_isTrimmed = TK_FACE_is_uvbox(kernelFace, &isBox) != TK_ERROR_no_errors || !isBox;
    return true;
}

bool CurveOnSurfaceCacheData::IsTrimmed() const { return m_isTrimmed; }
void CurveOnSurfaceCacheData::GetBoxMinCorner(double corner[3]) const { std::copy(m_box, m_box + 3, corner); }
void CurveOnSurfaceCacheData::GetBoxMaxCorner(double corner[3]) const { std::copy(m_box + 3, m_box + 6, corner); }
void CurveOnSurfaceCacheData::GetSurfaceData(void** surface, int* count, void** points) const {
    *surface = m_surface;
    *count = m_numSurfacePoints;
    *points = m_surfacePoints;
}

void CurveOnSurfaceParms::DeleteCacheData() { SetCacheDataLength(0); }

bool CurveOnSurfaceParms::UpdateCacheData() {
    if (!GetUseCacheData()) DeleteCacheData();
    std::vector<tag_t> faces;
    for (tag_t reference : SC_collector_ask_face_refs(GetFaceCollector())) faces.push_back(FREF_ask_zw_eid(reference));
    const int n = static_cast<int>(faces.size()), existing = GetCacheDataLength();
    SetCacheDataLength(n);
    bool result = true;
    for (int i = 0; i < n; ++i) {
        bool taken = false;
        if (i < existing) {
            taken = GetCacheDataElem(i)->UpdateCacheData(faces[i]);
        } else {
            SetCacheDataElem(i, CurveOnSurfaceCacheDataFactory::Create(faces[i], &taken));
        }
        result = result && taken;
    }
    return result;
}

// ---- Auxiliary spline -------------------------------------------------------------------

BCDF_s* CurveOnSurfaceParms::CreateAuxiliaryBCDF() {
    int n = 0;
    int *typesArray = nullptr, *directionTypes = nullptr;
    GetConstraintTypes(&n, &typesArray, &directionTypes);
    const std::unique_ptr<int, decltype(&SM_free)> typesOwner(typesArray, SM_free), dtOwner(directionTypes, SM_free);
    n = std::min(n, GetNumberOfPoints());
    std::vector<double> xyz(3 * n);
    for (int i = 0; i < n; ++i) ES_ask_coordinates_of_point(GetPoint(i), &xyz[3 * i]);
    for (int i = 1; i < n; ++i)
        if (Math::Distance(&xyz[3 * i - 3], &xyz[3 * i]) < kCoincidentPoints)
            Raise(kPointsCoincideCode, "Points coincide.");
    Record record(BCDF_create_df_from_pts(xyz.data(), n, 3, 0));
    if (!record) return nullptr;
    int tangents = 0, magnitudes = 0, curvatures = 0;
    for (int i = 0; i < n; ++i) {
        tangents += COS_has_tangent(typesArray[i]);
        magnitudes += COS_has_magnitude(typesArray[i]);
        curvatures += COS_has_curvature(typesArray[i]);
    }
    if (GetTangentDirsLength() != tangents || GetTangentMagsLength() != magnitudes)
        Raise(kSplineErrorCode, "Invalid number of tangencies");
    if (GetCurvaturesLength() != curvatures) Raise(kSplineErrorCode, "Invalid number of curvatures");
    // g: the sine of the angle tolerance.
    const double a = GetAngleTolerance(), share = 1.0 - std::abs(a) / 90.0;
    const double g = share > 0 ? std::cos(share * std::numbers::pi / 2) : 1.0;

    std::vector<TK_ENTITY_t> kernelFaces;
    std::vector<tag_t> faceTags;
    for (int c = 0; c < GetCacheDataLength(); ++c) {
        const CurveOnSurfaceCacheData* cache = GetCacheDataElem(c);
        TK_LOGICAL_t live = 0;
        if (TK_ENTITY_is(cache->GetTkFace(), &live) == TK_ERROR_no_errors && live)
            kernelFaces.push_back(cache->GetTkFace());
        faceTags.push_back(cache->GetFaceTag());
    }
    const bool periodic = IsPeriodic();
    const double tolerance = GetDistanceTolerance();
    const std::vector<FaceData> faces = CachedFaces(*this);
    int d = 0, m = 0, k = 0;
    for (int j = 0; j < n; ++j) {
        const int type = typesArray[j];
        // The face's surface at the point: of its own face when it is defined on
        // one of the faces, else of the face found nearest.
        SurfacePoint at;
        bool onFace = false;
        tag_t face = NULL_TAG, u = NULL_TAG, v = NULL_TAG;
        if (POINT_is_on_surface(GetPoint(j))) POINT_ask_surface_parms(GetPoint(j), &face, &u, &v);
        const bool own = face != NULL_TAG && std::find(faceTags.begin(), faceTags.end(), face) != faceTags.end();
        const bool needsSurface = !periodic && COS_has_tangent(type);
        if (own) {
            TK_UVBOX_s box;
            TK_ENTITY_t surface = 0;
            const int kernelFace = ES_solid_ask_tavrid_tag(face);
            if (needsSurface) {
                if (TK_FACE_find_uvbox(kernelFace, &box) != TK_ERROR_no_errors ||
                    TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors || surface == 0)
                    CannotCompute();
                const double uv[2] = {box.param[0] + SCALAR_ask_double(u) * (box.param[2] - box.param[0]),
                                      box.param[1] + SCALAR_ask_double(v) * (box.param[3] - box.param[1])};
                onFace = EvaluateKernelSurface(surface, uv, &at);
                if (!onFace) CannotCompute();
            }
        } else if (const Foot foot = NearestFoot(faces, &xyz[3 * j], Foot{}, false);
                   foot.face >= 0 && foot.distance2 <= tolerance * tolerance) {
            // A foot inside a face within the tolerance settles the distance
            // test without the kernel's query (the nearest distance is at most
            // this foot's); its face gives the surface.
            if (needsSurface) {
                TK_ENTITY_t surface = 0;
                if (TK_FACE_ask_surf(faces[foot.face].kernelFace, &surface) != TK_ERROR_no_errors || surface == 0)
                    CannotCompute();
                onFace = EvaluateKernelSurface(surface, foot.uv, &at);
                if (!onFace) CannotCompute();
            }
        } else {
            const double s = pxsfac.part_to_kernel;
            const TK_VECTOR_s position{{xyz[3 * j] * s, xyz[3 * j + 1] * s, xyz[3 * j + 2] * s}};
            const TK_range_o_s options{
                2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0.0};
            int result = 0;
            TK_range_1_r_s range{};
            const bool found = !kernelFaces.empty() &&
                               TK_TOPOL_range_array_vector(static_cast<int>(kernelFaces.size()), kernelFaces.data(),
                                                           &position, &options, &result,
                                                           &range) == TK_ERROR_no_errors &&
                               result == TK_range_found && range.end.entity != 0;
            if (!found || range.distance > tolerance * s) Raise(kOutOfDistanceCode, "Point out of distance tolerance.");
            if (needsSurface) {
                TK_ENTITY_t surface = 0;
                if (TK_FACE_ask_surf(range.end.entity, &surface) != TK_ERROR_no_errors || surface == 0) CannotCompute();
                double uv[2] = {range.end.parameters[0], range.end.parameters[1]};
                if (range.end.n_parameters != 2) {
                    TK_UV_s found_uv;
                    if (TK_SURF_parameterise_vector(surface, &range.end.vector, &found_uv) != TK_ERROR_no_errors)
                        CannotCompute();
                    uv[0] = found_uv.param[0];
                    uv[1] = found_uv.param[1];
                }
                onFace = EvaluateKernelSurface(surface, uv, &at);
                if (!onFace) CannotCompute();
            }
        }
        // Periodic definitions take no tangents, and so no curvatures either: a
        // curvature is held relative to its tangent.
        if (!COS_has_tangent(type)) continue;
        const tag_t direction = GetTangentDir(d++);
        const tag_t magnitude = COS_has_magnitude(type) ? GetTangentMag(m++) : NULL_TAG;
        const tag_t curvature = COS_has_curvature(type) ? GetCurvature(k++) : NULL_TAG;
        if (periodic) continue;
        if (direction == NULL_TAG) Raise(kSplineErrorCode, "Invalid number of tangencies");
        Math::Vector3 D = UnitOf(DIRR_ask_direction(direction));
        if (onFace) {
            const double along = Math::Dot(D, at.normal);
            if (std::abs(along) > g) Raise(kOutOfAngleCode, "Tangent direction out of angle tolerance.");
            D = UnitOf(D - along * at.normal);
        }
        if (magnitude != NULL_TAG) {
            const Math::Vector3 slope = SCALAR_ask_double(magnitude) * D;
            BCDF_replace_slope(record.get(), slope.data(), j, kSlopeVector);
        } else {
            BCDF_replace_slope(record.get(), D.data(), j, kSlopeDirection);
        }
        if (!COS_has_curvature(type)) continue;
        if (curvature == NULL_TAG) Raise(kSplineErrorCode, "Invalid number of curvatures");
        Math::Vector3 K = OFFSET_ask_offset(curvature);
        if (onFace) {
            K = K - Math::Dot(K, D) * D;
            const double normalPart = Math::Dot(K, at.normal);
            double kn = 0.0;
            if (std::abs(normalPart) > kNoNormalPart &&
                DGEOM_srf_normal_curvature(at.su.data(), at.sv.data(), at.suu.data(), at.suv.data(), at.svv.data(),
                                           at.normal.data(), D.data(), &kn) == 0)
                K = (kn / normalPart) * K;
        }
        BCDF_replace_curvature(record.get(), K.data(), j, 0);
    }
    int entries = n;
    if (periodic) {
        BCDF_toggle_periodicity(record.get());
        entries = n + 1;
    }
    const std::vector<int> kinds(entries, kInterpolated);
    BCDF_add_constraint_type_array(record.get(), entries, kinds.data());
    return record.release();
}

CALC_CURVE_struct_s* CurveOnSurfaceParms::CreateAuxiliarySpline(BCDF_s* record) {
    if (!record) return nullptr;
    int slopes = 0, curvatures = 0;
    BCDF_return_slope_array(record, &slopes);
    BCDF_return_crvatr_array(record, &curvatures);
    const int t = BCDF_return_num_of_points(record) + slopes + curvatures;
    BCDF_change_order(record, t <= 1 ? 2 : std::min(t, kCubicOrder));
    return BCEV_create_exact(record);
}

// ---- Fitting points ----------------------------------------------------------------------

void CurveOnSurfaceParms::GenerateFittingPoints(CALC_CURVE_struct_s* auxiliary, BCDF_s* record, int* count,
                                                double** points, int** kinds) {
    *points = nullptr;
    *kinds = nullptr;
    if (!auxiliary || !record) {
        *count = 0;
        return;
    }
    double* params = nullptr;
    if (BCEV_sample_parameters(auxiliary, kArcLengthSampling, count, &params) != 0 || *count < 2) {
        SM_free(params);
        *count = 0;
        return;
    }
    struct Sample {
        double t;
        Math::Vector3 p;
        int kind;
    };
    std::vector<Sample> samples(*count);
    for (int i = 0; i < *count; ++i) {
        samples[i].t = params[i];
        evcrve(auxiliary, 0, params[i], samples[i].p.data());
        samples[i].kind = 0;
    }
    SM_free(params);
    samples.front().kind = samples.back().kind = kInterpolated;

    // Interior defining points take the nearest free sample; a point whose
    // nearest sample another defining point holds comes in as a sample of its
    // own beside it, so that no defining point is lost.
    const int n = BCDF_return_num_of_points(record);
    const double* t = BCDF_return_param_array(record);
    int typeCount = 0;
    const int* types = BCDF_return_constraint_type_array(record, &typeCount);
    const double t0 = t[0], t1 = t[n - 1], s0 = samples.front().t, s1 = samples.back().t;
    for (int j = 1; j < n - 1; ++j) {
        if (j >= typeCount || types[j] != kInterpolated) continue;
        const double mapped = s0 + (t[j] - t0) / (t1 - t0) * (s1 - s0);
        const int last = static_cast<int>(samples.size()) - 2;
        int i = 1;
        while (i < last && samples[i].t < mapped) ++i;
        if (i > 1 && mapped - samples[i - 1].t < samples[i].t - mapped) --i;
        Math::Vector3 p;
        BCDF_copy_single_3d_point(record, j, p.data());
        if (samples[i].kind != kInterpolated) {
            samples[i] = Sample{mapped, p, kInterpolated};
        } else {
            const auto at = samples.begin() + (mapped < samples[i].t ? i : i + 1);
            samples.insert(at, Sample{mapped, p, kInterpolated});
        }
    }

    // Projection onto the faces, the kept samples compacted.
    const std::vector<FaceData> faces = CachedFaces(*this);
    std::vector<Sample> kept;
    Foot previous;
    bool previousFound = false;
    auto keep = [&](const Sample& s) {
        // A sample on the last kept one merges with it; a defining point wins.
        if (!kept.empty() && Math::Distance2(kept.back().p.data(), s.p.data()) < kSameSample2) {
            if (s.kind == kInterpolated || kept.back().kind != kInterpolated) kept.back() = s;
            return;
        }
        kept.push_back(s);
    };
    for (const Sample& s : samples) {
        if (s.kind == kInterpolated) {
            keep(s);
            continue;
        }
        const Foot foot = NearestFoot(faces, s.p.data(), previous, previousFound);
        previousFound = foot.face >= 0;
        if (!previousFound) continue;
        previous = foot;
        keep(Sample{s.t, foot.point, 0});
    }
    *count = static_cast<int>(kept.size());
    *points = static_cast<double*>(SM_alloc(sizeof(double) * 3 * std::max(*count, 1)));
    *kinds = static_cast<int*>(SM_alloc(sizeof(int) * std::max(*count, 1)));
    for (int i = 0; i < *count; ++i) {
        std::copy(kept[i].p.data(), kept[i].p.data() + 3, *points + 3 * i);
        (*kinds)[i] = kept[i].kind;
    }
}

// ---- Fits ------------------------------------------------------------------------------

namespace {

// A slope of the auxiliary record at its point `from` (as a direction), and the
// curvature there with its kind, given to point `to` of the fit record.
void CopyEndCondition(BCDF_s* auxiliary, int from, BCDF_s* fit, int to) {
    int count = 0;
    int* positions = BCDF_create_slope_pos_array(auxiliary, &count);
    const double* slopes = BCDF_return_slope_array(auxiliary, &count);
    for (int k = 0; k < count; ++k)
        if (positions[k] - 1 == from) BCDF_replace_slope(fit, slopes + 3 * k, to, kSlopeDirection);
    SM_free(positions);
    positions = BCDF_create_crvatr_pos_array(auxiliary, &count);
    const double* curvatures = BCDF_return_crvatr_array(auxiliary, &count);
    const int* kinds = BCDF_return_crvatr_type_array(auxiliary, &count);
    for (int k = 0; k < count; ++k)
        if (positions[k] - 1 == from) BCDF_replace_curvature(fit, curvatures + 3 * k, to, kinds ? kinds[k] : 0);
    SM_free(positions);
}

}  // namespace

BCDF_s* CurveOnSurfaceParms::CreateFitBCDF(BCDF_s* auxiliary, int count, const double* points, const int* kinds) {
    if (count < 2 || !points) return nullptr;
    const bool periodic = IsPeriodic();
    // A closed curve's samples close on themselves: the closing point is the
    // record's own.
    if (periodic && count > 2 && Math::Distance2(points, points + 3 * (count - 1)) < kSameSample2) --count;
    Record record(BCDF_create_df_from_pts(points, count, 3, 1));
    if (!record) return nullptr;
    BCDF_set_algorithm_version(record.get(), GetAlgorithmVersion() > 76 ? GetAlgorithmVersion() : 2);
    // The closing point first, so that its parameter is normalised with the others.
    if (periodic) BCDF_toggle_periodicity(record.get());
    BCDF_normalize_parameters(record.get());
    BCDF_change_order(record.get(), GetDegree() + 1);
    BCDF_change_tolerance(record.get(), GetDistanceTolerance());
    int segments = std::max((count - 1) / 2, 1);
    if (GetNumSegments() != 0 && GetNumSegments() <= segments) segments = GetNumSegments();
    BCDF_change_num_segments(record.get(), segments);
    std::vector<int> types(kinds ? kinds : nullptr, kinds ? kinds + count : nullptr);
    types.resize(count, 0);
    if (periodic) {
        types.push_back(types.front());
    } else if (auxiliary) {
        CopyEndCondition(auxiliary, 0, record.get(), 0);
        CopyEndCondition(auxiliary, BCDF_return_num_of_points(auxiliary) - 1, record.get(), count - 1);
    }
    BCDF_add_constraint_type_array(record.get(), static_cast<int>(types.size()), types.data());
    BCDF_add_weights(record.get(), nullptr);
    return record.release();
}

CALC_CURVE_struct_s* CurveOnSurfaceParms::CreateFitSpline(BCDF_s* record, bool* inTolerance) {
    *inTolerance = false;
    if (!record) return nullptr;
    BCLS_error_s error{0.0, 0.0, -1, 0.0};
    CALC_CURVE_struct_s* fit = BCLS_create_ev2(record, 0, &error);
    if (!fit) return nullptr;
    *inTolerance = error.largest <= GetDistanceTolerance();
    return fit;
}

// ---- Evaluation --------------------------------------------------------------------------

// Whatever fails frees the current curve and record, and empties the caches
// unless they are kept, before the error leaves with this place noted.
CALC_CURVE_struct_s* CurveOnSurfaceParms::EvaluateCurve() try {
    const int n = GetNumberOfPoints();
    if (n < (IsPeriodic() ? 3 : 2)) return nullptr;
    if (GetFaceCollector() == NULL_TAG || SC_collector_ask_face_refs(GetFaceCollector()).empty()) CannotCompute();
    // The caches go at the end unless they are kept, whatever happens.
    struct CacheScope {
        CurveOnSurfaceParms* parms;
        ~CacheScope() {
            if (!parms->GetUseCacheData()) parms->DeleteCacheData();
        }
    } scope{this};
    if (!UpdateCacheData()) {
        DeleteCacheData();
        CannotCompute();
    }
    ComputeAutoConstraints();
    Record record(CreateAuxiliaryBCDF());
    if (!record) CannotCompute();
    Curve curve(CreateAuxiliarySpline(record.get()));
    if (!curve) CannotCompute();
    bool inTolerance = false;
    for (int pass = 0; pass < static_cast<int>(std::size(kPassSamples)); ++pass) {
        int count = kPassSamples[pass];
        double* points = nullptr;
        int* kinds = nullptr;
        GenerateFittingPoints(curve.get(), record.get(), &count, &points, &kinds);
        Record fitRecord(CreateFitBCDF(record.get(), count, points, kinds));
        SM_free(points);
        SM_free(kinds);
        if (!fitRecord) continue;
        Curve fit(CreateFitSpline(fitRecord.get(), &inTolerance));
        if (!fit) continue;
        curve = std::move(fit);
        record = std::move(fitRecord);
        if (pass >= kFirstPassThatMayStop && inTolerance) break;
    }
    SetCurveToleranceStatus(inTolerance);
    return curve.release();
} catch (...) {
    ERROR_pass_on_caught(__FILE__, __LINE__);
}

SO_evaluate_status_t CurveOnSurfaceParms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    if (GetNumberOfPoints() < (IsPeriodic() ? 3 : 2)) {
        *new_curve = curve;
        return SO_evaluate_ok;
    }
    *new_curve = NULL_TAG;
    Curve evaluated(EvaluateCurve());
    if (!evaluated) return SO_evaluate_ok;
    unsigned int made = 0;
    if (BC_generate_eid(evaluated.get(), nullptr, 0, &made) != 0 || made == 0) CannotCompute();
    *new_curve = made;
    return SO_evaluate_ok;
}

}  // namespace Orvo::ModlCurve
