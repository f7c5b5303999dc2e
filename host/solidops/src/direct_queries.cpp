// Position queries of direct modelling over the evaluators of faces and curves.
#include "solidops/direct_queries.h"

#include <algorithm>

#include "bedrock/debug.h"
#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vector.h"

namespace Orvo::ModlDirect {

namespace {

// Answers each position query by opening an evaluator on the tagged entity, scaling the caller's
// fractions linearly onto its parameter range and evaluating there. The outputs are zeroed before
// anything can fail, so a refused call leaves zeros behind. The curve queries leave release of
// their evaluator to a scoped handle, while the face query frees its own by hand.
constexpr int kFaceSubtype = 2;
constexpr int kEdgeSubtype = 3;
constexpr int kSphereFace = 4004;
constexpr int kPlainAndSmartParents = 6;

bool IsSolidOfSubtype(tag_t tag, int wanted) {
    // The entity test comes first, so type and subtype are asked of entity tags alone.
    if (tag == NULL_TAG || !RM_is_entity(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == wanted;
}

}  // namespace

tag_t GetDimensionFace(tag_t curve) {
    if (!SO_is_so(curve)) return NULL_TAG;
    // Parent order decides: a solid edge listed before a solid face is the one returned.
    for (tag_t parent : SO_ask_parents(curve, kPlainAndSmartParents))
        if (IsSolidOfSubtype(parent, kFaceSubtype) || IsSolidOfSubtype(parent, kEdgeSubtype)) return parent;
    return NULL_TAG;
}

// The short circuit keeps the face type query to tags already known to be solid faces.
bool IsSphereFace(tag_t face) { return IsSolidOfSubtype(face, kFaceSubtype) && PX_face_ask_type(face) == kSphereFace; }

bool AskPositionOnFace(tag_t face, double u, double v, double point[3]) {
    std::fill(point, point + 3, 0.0);
    const double fractions[2] = {u, v};
    if (!Math::AllFinite(fractions, 2)) return RDEBUG_REFUSE(false, __func__, "(%g, %g) not finite", u, v);
    SURF* surface = evsrfu(face);
    double box[4];
    SRF_VALUE value{};
    bool found = evsrfp(surface, box) == 0;
    if (found) {
        // Fractions are not clamped, so 1.2 lands beyond the box. With a box of 0 to 10 in u and
        // -1 to 1 in v, (0.25, 0.5) gives u = 2.5 and v = 0.
        const double uv[2] = {box[0] + u * (box[1] - box[0]), box[2] + v * (box[3] - box[2])};
        found = evsrfe(surface, 0, uv, &value) == 0;
    }
    // Released before the outcome is tested, so the refusal path frees the evaluator too.
    evsrff(surface);
    if (!found) return RDEBUG_REFUSE(false, __func__, "entity %u: no surface to evaluate", face);
    std::copy(value.position, value.position + 3, point);
    return true;
}

bool AskPositionOnCurve(tag_t curve, double u, double point[3]) {
    std::fill(point, point + 3, 0.0);
    if (!Math::AllFinite(&u, 1)) return RDEBUG_REFUSE(false, __func__, "u %g not finite", u);
    EVC_scoped_curve handle(EVC_initialize(curve));
    if (!handle.curve) return RDEBUG_REFUSE(false, __func__, "entity %u: no curve", curve);
    double range[2];
    evcrvp(handle.curve, range);
    if (evcrve(handle.curve, 0, range[0] + u * (range[1] - range[0]), point) != 0) {
        // Cleared again because the evaluator was handed the caller's array and may have written
        // to it before failing.
        std::fill(point, point + 3, 0.0);
        return RDEBUG_REFUSE(false, __func__, "entity %u: evaluation at %g failed", curve, u);
    }
    return true;
}

bool AskEdgeParmsAtPoint(tag_t curve, const double point[3], double closest[3], double* t) {
    std::fill(closest, closest + 3, 0.0);
    if (t) *t = 0.0;
    if (!Math::AllFinite(point, 3)) return RDEBUG_REFUSE(false, __func__, "point not finite");
    EVC_scoped_curve handle(EVC_initialize(curve));
    if (!handle.curve) return RDEBUG_REFUSE(false, __func__, "entity %u: no curve", curve);
    double parameter = 0.0;
    if (EVC_ask_closest_point(handle.curve, point, &parameter, closest) != 0) {
        std::fill(closest, closest + 3, 0.0);
        return RDEBUG_REFUSE(false, __func__, "entity %u: no closest point", curve);
    }
    // The parameter is in the curve's own range, not a fraction, and is passed on only after
    // success.
    if (t) *t = parameter;
    return true;
}

}  // namespace Orvo::ModlDirect
