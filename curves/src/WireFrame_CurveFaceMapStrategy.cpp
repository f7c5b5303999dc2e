// Remapping saved section curves onto the curves of a changed body by face,
// bounding objects and distance in the face's parameters (curves/curve_face_map.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bodydata/ki.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "curves/curve_face_map.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "instances/occ.h"
#include "notes/section_precise_curve.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "show/section_curve.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using namespace Orvo::WireFrame;

namespace {

// Points taken on a candidate: its two ends and the interior fractions i / (n - 1)
// for i = 1 to n - 3.
constexpr int kSampleCount = 20;
// An end whose projection lies on a special boundary of the surface moves inward
// by this share of the curve's range at a time, at most kMaxEndMoves times.
constexpr double kEndMoveShare = 1e-5;
constexpr int kMaxEndMoves = 100;
// A surface parameter within this of a limit of the surface's range lies on it.
constexpr double kOnLimit = 1e-10;

const char* const kDebugFlag = "SOLIDSHAPE_IntersectionCurves";

bool Debugging() { return MACH__checking_level > 0 && RDEBUG_ask_flag(kDebugFlag) == 1; }

// What a section curve tells of where it lies.
struct SectionData {
    tag_t face = NULL_TAG;       // the face itself (for the projection)
    tag_t faceProto = NULL_TAG;  // the face as a prototype (for comparisons)
    double u = 0.0, v = 0.0;     // reference parameters on the face
    tag_t boundA = NULL_TAG;     // first bounding object at the start, as a prototype
    tag_t boundB = NULL_TAG;     // first bounding object at the end, as a prototype
    bool open = false;
    bool precise = false;  // the definition is a precise section curve's
};

// Whether the curve's ends (at its evaluator's limits) lie apart.
bool IsOpen(tag_t curve) {
    const Calc::CurveHandle evaluator(EVC_initialize(curve));
    if (!evaluator) return true;
    double range[2], start[3], end[3];
    EVC_ask_curve_limits(evaluator.get(), range);
    if (EVC_evaluate(evaluator.get(), 0, range[0], start) != 0 || EVC_evaluate(evaluator.get(), 0, range[1], end) != 0)
        return true;
    const double tolerance = EQ_ask_length_tolerance();
    return Math::Distance2(start, end) > tolerance * tolerance;
}

// The section data of a curve whose definition is a section curve's; none for
// any other curve.
std::optional<SectionData> SectionDataOf(tag_t curve) {
    if (curve == NULL_TAG || !SO_is_so(curve)) return std::nullopt;
    SO_parms* parms = SO_ask_parms(curve);
    const auto* section = dynamic_cast<const Display::IDynamicSectionCurveParms*>(parms);
    if (section == nullptr) return std::nullopt;
    SectionData data;
    data.face = section->GetSectionFace();
    data.faceProto = OCC_ask_prototype_of_occ(data.face);
    section->GetSectionFaceParameters(&data.u, &data.v);
    const std::vector<tag_t> starts = section->GetBoundingObjects(0);
    const std::vector<tag_t> ends = section->GetBoundingObjects(1);
    if (!starts.empty()) data.boundA = OCC_ask_prototype_of_occ(starts.front());
    if (!ends.empty()) data.boundB = OCC_ask_prototype_of_occ(ends.front());
    data.precise = dynamic_cast<const PMI::SectionPreciseCurveParms*>(parms) != nullptr;
    data.open = IsOpen(curve);
    return data;
}

bool ShareABound(const SectionData& a, const SectionData& b) {
    auto shared = [&](tag_t x) { return x != NULL_TAG && (x == b.boundA || x == b.boundB); };
    return shared(a.boundA) || shared(a.boundB);
}

bool SameBounds(const SectionData& a, const SectionData& b, bool inOrder) {
    if (a.boundA == b.boundA && a.boundB == b.boundB) return true;
    return !inOrder && a.boundA == b.boundB && a.boundB == b.boundA;
}

// The parameter record of the surface of each face met in one run, read once per
// face; none when the kernel answers none.
class SurfaceParamsCache {
public:
    const TK_SURF_params_s* Of(tag_t face) {
        auto it = m_records.find(face);
        if (it == m_records.end()) it = m_records.emplace(face, Read(face)).first;
        return it->second ? &*it->second : nullptr;
    }

private:
    static std::optional<TK_SURF_params_s> Read(tag_t face) {
        const int kernelFace = es7010_occ(&face);
        TK_ENTITY_t surface = 0;
        TK_SURF_params_s params{};
        if (kernelFace <= 0 || TK_FACE_ask_surf(kernelFace, &surface) != TK_ERROR_no_errors ||
            TK_SURF_ask_params(surface, &params) != TK_ERROR_no_errors)
            return std::nullopt;
        return params;
    }
    std::map<tag_t, std::optional<TK_SURF_params_s>> m_records;
};

// Whether (u, v) lies on a limit of the surface's range that is a degenerate
// boundary, or in a direction that is periodic or closed.
bool OnSpecialBoundary(const TK_SURF_params_s& params, const double uv[2]) {
    for (int d = 0; d < 2; ++d) {
        const bool wraps = params.periodic[d] == TK_PARAM_periodic_yes ||
                           params.periodic[d] == TK_PARAM_periodic_closed;
        const double limits[2] = {params.range[d].value[0], params.range[d].value[1]};
        for (int side = 0; side < 2; ++side) {
            if (std::fabs(uv[d] - limits[side]) > kOnLimit) continue;
            if (wraps || params.bound[d][side] == TK_PARAM_bound_degenerate) return true;
        }
    }
    return false;
}

// Projects the candidate's point at t onto the face's surface; false when the
// point or its projection cannot be had.
bool ProjectOntoFace(CALC_CURVE_struct_s* curve, double t, tag_t occurrence, tag_t face, double uv[2]) {
    double point[3], near[3];
    if (EVC_evaluate(curve, 0, t, point) != 0) return false;
    if (occurrence != NULL_TAG && OCC_is_occurrence(occurrence) && !OCC_is_occurrence(face)) {
        double inPrototype[3];
        OCC_untransform_point(point, occurrence, inPrototype);
        std::copy(inPrototype, inPrototype + 3, point);
    }
    int temporary = 0;
    const int status = PX_get_near_pt_on_face_srf(face, point, near, uv, &temporary);
    if (temporary != 0) KI_delent(1, &temporary);
    return status == 0;
}

// The candidate's least distance in (u, v) from the reference parameters.
double DistanceInFace(tag_t candidate, const SectionData& on, const double reference[2], tag_t occurrence,
                      SurfaceParamsCache& records) {
    constexpr double kFar = std::numeric_limits<double>::infinity();
    const Calc::CurveHandle evaluator(EVC_initialize(candidate));
    if (!evaluator) return kFar;
    double range[2];
    EVC_ask_curve_limits(evaluator.get(), range);
    const double span = range[1] - range[0];
    const TK_SURF_params_s* params = records.Of(on.face);
    double best = kFar;
    auto measure = [&](const double uv[2]) {
        best = std::min(best, std::hypot(uv[0] - reference[0], uv[1] - reference[1]));
    };
    // An end that projects onto a special boundary moves inward until it does not.
    auto end = [&](double t, double step) {
        double uv[2];
        bool projected = ProjectOntoFace(evaluator.get(), t, occurrence, on.face, uv);
        for (int i = 0; projected && params && OnSpecialBoundary(*params, uv) && i < kMaxEndMoves; ++i) {
            t += step;
            projected = ProjectOntoFace(evaluator.get(), t, occurrence, on.face, uv);
        }
        if (projected) measure(uv);
        return t;
    };
    const double start = end(range[0], kEndMoveShare * span);
    const double finish = end(range[1], -kEndMoveShare * span);
    for (int i = 1; i <= kSampleCount - 3; ++i) {
        double uv[2];
        const double t = start + (finish - start) * i / (kSampleCount - 1);
        if (ProjectOntoFace(evaluator.get(), t, occurrence, on.face, uv)) measure(uv);
    }
    return best;
}

struct Candidate {
    tag_t curve;
    SectionData data;
};

}  // namespace

ICurveMapStrategy::~ICurveMapStrategy() = default;

CurveFaceMapStrategy::~CurveFaceMapStrategy() { OM_delete_tag_map(m_map); }

void CurveFaceMapStrategy::SetMap(OM_tag_map* map) {
    if (map == m_map) return;
    OM_delete_tag_map(m_map);
    m_map = map;
}

void CurveFaceMapStrategy::MapCurves(tag_t occurrence, const std::vector<tag_t>& oldCurves,
                                     const std::vector<tag_t>& newCurves) {
    if (oldCurves.empty()) return;
    if (MapCurvesFromFaces(occurrence, oldCurves, newCurves)) m_mapReady = true;
}

tag_t CurveFaceMapStrategy::Lookup(tag_t oldCurve) const {
    if (!m_mapReady || m_map == nullptr) return NULL_TAG;
    return OM_lookup_in_tag_map(m_map, oldCurve);
}

bool CurveFaceMapStrategy::MapCurvesFromFaces(tag_t occurrence, const std::vector<tag_t>& oldCurves,
                                              const std::vector<tag_t>& newCurves) {
    try {
        const bool debugging = Debugging();
        if (debugging) {
            ERROR_lprintf("*****REMAPPING LWSV SAVED CURVES***** \n");
            ERROR_lprintf("\n");
        }
        if (m_map == nullptr) m_map = OM_create_tag_map();

        // The new curves' data, read once.
        std::vector<Candidate> fresh;
        for (tag_t curve : newCurves)
            if (auto data = SectionDataOf(curve)) fresh.push_back({curve, *data});
        SurfaceParamsCache records;

        for (tag_t old : oldCurves) {
            if (old == NULL_TAG || OM_lookup_in_tag_map(m_map, old) != NULL_TAG) continue;
            const std::optional<SectionData> was = SectionDataOf(old);
            if (!was || was->face == NULL_TAG) continue;

            std::vector<const Candidate*> primary, secondary;
            for (const Candidate& c : fresh) {
                if (c.data.faceProto != was->faceProto) continue;
                const bool closed = !was->open || !c.data.open;
                (closed || ShareABound(*was, c.data) ? primary : secondary).push_back(&c);
            }
            const std::vector<const Candidate*>& candidates = primary.empty() ? secondary : primary;
            if (candidates.empty()) continue;

            const Candidate* answer = nullptr;
            if (candidates.size() == 1) {
                answer = candidates.front();
            } else {
                // The kinds (precise or not) are compared per pair of curves.
                std::vector<const Candidate*> matching;
                for (const Candidate* c : candidates)
                    if (SameBounds(*was, c->data, was->precise == c->data.precise)) matching.push_back(c);
                if (matching.size() == 1) {
                    answer = matching.front();
                } else {
                    const std::vector<const Candidate*>& pool = matching.size() >= 2 ? matching : candidates;
                    const double reference[2] = {was->u, was->v};
                    double nearest = std::numeric_limits<double>::infinity();
                    for (const Candidate* c : pool) {
                        const double d = DistanceInFace(c->curve, c->data, reference, occurrence, records);
                        if (answer == nullptr || d < nearest) {
                            answer = c;
                            nearest = d;
                        }
                    }
                }
            }
            OM_insert_into_tag_map(m_map, old, answer->curve);
            if (debugging) {
                ERROR_lprintf("Old Curve Tag %d became: New Curve Tag %d \n", static_cast<int>(old),
                              static_cast<int>(answer->curve));
                ERROR_lprintf("\n");
            }
        }
        return true;
    } catch (...) {
        ERROR_pass_on_caught(__FILE__, __LINE__);
    }
}
