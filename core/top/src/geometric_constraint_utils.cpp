// What a point smart object is attached to and where on its curve or face it
// lies: the questions of definitions that constrain something to a point.
#include <cmath>

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "core/es_point.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kCurveProjectionFailed = 671721;
constexpr int kFaceQueryFailed = 671722;
constexpr int kEdgeSubtype = 3;
// Normalised values this close to 0 or 1 are those ends exactly.
constexpr double kSnap = 1e-10;

// Does not return, so callers need no exit path after it. A code without text raises an empty
// message, and the text goes through "%s" so that a percent sign in it is not read as a format.
[[noreturn]] void Raise(int code) {
    const char* text = ERROR_decode(code);
    ERROR_raise("ModlUtils_GeometricConstraintUtils", __LINE__, code, "%s", text ? text : "");
}

// Each value within kSnap of 0 becomes 0, else within kSnap of 1 becomes 1.
void Snap(double* values, int count) {
    // Only near misses are moved, nothing is clamped: 5e-11 becomes 0 and 1 - 5e-11 becomes 1, but
    // -0.2 and 1.3 stay as they are.
    for (int i = 0; i < count; ++i) {
        if (std::abs(values[i]) <= kSnap)
            values[i] = 0.0;
        else if (std::abs(values[i] - 1.0) <= kSnap)
            values[i] = 1.0;
    }
}

// Point coordinates are in part units, so each is scaled before the kernel sees it.
TK_VECTOR_s KernelPosition(tag_t point) {
    double p[3];
    ES_ask_coordinates_of_point(point, p);
    return {{p[0] * pxsfac.part_to_kernel, p[1] * pxsfac.part_to_kernel, p[2] * pxsfac.part_to_kernel}};
}

}  // namespace

namespace Orvo::ModlUtils {

// A point on an edge bounding exactly one face (an open edge of a sheet) is
// attached to that face. Curves on surfaces and extracted points, the other
// attachments, have no definitions in this library: their points answer false.
bool GeometricConstraintUtils::HasAttachmentParent(tag_t point, tag_t& parent, bool& isFace) const {
    // Set before any test, so that the early exits leave no stale answer with the caller.
    parent = NULL_TAG;
    isFace = false;
    if (point == NULL_TAG || !SO_is_so(point) || !POINT_is_on_curve(point)) return false;
    const tag_t curve = POINT_on_curve_ask_curve(point);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(curve, &type, &subtype);
    if (type != PX_SOLID_TYPE || subtype != kEdgeSubtype) return false;
    const int edge = ES_solid_ask_tavrid_tag(curve);
    if (edge == 0) return false;
    int count = 0;
    TK_ENTITY_t* faces = nullptr;
    if (TK_EDGE_ask_faces(edge, &count, &faces) != TK_ERROR_no_errors) return false;
    // The face is copied out before the list is freed. An edge shared by two faces has count 2 and
    // yields 0, which means no attachment.
    const TK_ENTITY_t face = count == 1 ? faces[0] : 0;
    TK_MEMORY_free(faces);
    if (face == 0) return false;
    parent = pxlook(face);
    isFace = true;
    // If pxlook finds no tag the answer is false although isFace is already true, so callers must
    // test the result first.
    return parent != NULL_TAG;
}

// Without useAttachment the answer can be true while curve stays NULL_TAG. With it, the only
// attachment HasAttachmentParent reports is a face, so the answer is false.
bool GeometricConstraintUtils::IsPointOnCurve(tag_t point, bool useAttachment, tag_t& curve) const {
    curve = NULL_TAG;
    if (!useAttachment) return POINT_is_on_curve(point);
    tag_t parent = NULL_TAG;
    bool isFace = false;
    if (!HasAttachmentParent(point, parent, isFace) || isFace) return false;
    curve = parent;
    return true;
}

bool GeometricConstraintUtils::IsPointOnFace(tag_t point, bool useAttachment, tag_t& face) const {
    face = NULL_TAG;
    if (!useAttachment) return POINT_is_on_surface(point);
    tag_t parent = NULL_TAG;
    bool isFace = false;
    if (!HasAttachmentParent(point, parent, isFace) || !isFace) return false;
    face = parent;
    return true;
}

// A NULL_TAG curve is replaced by the point's own curve, and the caller gets it back. Either
// output may be null.
void GeometricConstraintUtils::EvaluateParameterOnCurve(tag_t point, tag_t& curve, double* normalised,
                                                        double* natural) const {
    if (normalised) *normalised = 0.0;
    if (natural) *natural = 0.0;
    bool fromPoint = false;
    double u = 0.0;
    if (POINT_is_on_curve(point)) {
        const tag_t own = POINT_on_curve_ask_curve(point);
        if (curve == NULL_TAG) curve = own;
        // On its own curve the point already stores the normalised value, so no projection is
        // needed, and no evaluator either unless natural is asked for.
        if (curve == own) {
            fromPoint = true;
            u = POINT_ask_curve_u_value(point);
            if (normalised) *normalised = u;
            if (!natural) return;
        }
    }
    const EVC_scoped_curve evaluator(evcrvu_p(curve));
    if (!evaluator.curve) Raise(kCurveProjectionFailed);
    double range[2];
    evcrvp(evaluator.curve, range);
    // Here natural is not null, as that case returned above. With a range of 2 to 6 and u = 0.25
    // the result is 2 + 4 * 0.25 = 3.
    if (fromPoint) {
        *natural = range[0] + (range[1] - range[0]) * u;
        return;
    }
    double p[3], closest[3], t = 0.0;
    ES_ask_coordinates_of_point(point, p);
    // A corner of the curve is as good a nearest point as a foot or an end.
    if (!EVC_closest_on_range(em015a(p, evaluator.curve, 0, 0.0, 0, &t, closest))) Raise(kCurveProjectionFailed);
    if (natural) *natural = t;
    if (normalised) {
        // The reverse mapping: t = 3 in the range 2 to 6 gives 0.25. A range of no length gives 0
        // instead of a division by zero.
        const double span = range[1] - range[0];
        *normalised = span != 0.0 ? (t - range[0]) / span : 0.0;
        Snap(normalised, 1);
    }
}

// Works like the curve version, with a pair of values for u and v, and fills in a NULL_TAG face in
// the same way.
void GeometricConstraintUtils::EvaluateParametersOnFace(tag_t point, tag_t& face, double normalised[2],
                                                        double natural[2]) const {
    for (double* out : {normalised, natural})
        if (out) out[0] = out[1] = 0.0;
    bool onFace = false;
    double un[2] = {0.0, 0.0};
    if (POINT_is_on_surface(point)) {
        tag_t own = NULL_TAG, scalars[2] = {NULL_TAG, NULL_TAG};
        POINT_ask_surface_parms(point, &own, &scalars[0], &scalars[1]);
        if (face == NULL_TAG) face = own;
        if (face == own) {
            onFace = true;
            // A missing scalar counts as 0, the low end of that direction.
            for (int i = 0; i < 2; ++i) un[i] = scalars[i] != NULL_TAG ? SCALAR_ask_double(scalars[i]) : 0.0;
            if (normalised) normalised[0] = un[0], normalised[1] = un[1];
            if (!natural) return;
        }
    }
    const int kernelFace = face != NULL_TAG ? ES_solid_ask_tavrid_tag(face) : 0;
    if (kernelFace == 0) Raise(kFaceQueryFailed);
    double uv[2] = {0.0, 0.0};
    if (!onFace) {
        const TK_VECTOR_s position = KernelPosition(point);
        TK_range_o_s options{
            2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0.0};
        int result = 0;
        TK_range_1_r_s range{};
        // A call that succeeds without finding a nearest point is treated as a failure too,
        // because range.end would hold nothing to use.
        if (TK_TOPOL_range_vector(kernelFace, &position, &options, &result, &range) != TK_ERROR_no_errors ||
            result != TK_range_found)
            Raise(kFaceQueryFailed);
        uv[0] = range.end.parameters[0];
        uv[1] = range.end.parameters[1];
        if (natural) natural[0] = uv[0], natural[1] = uv[1];
        // The natural values need no box, so the query below is left out when they are all that
        // was asked for.
        if (!normalised) return;
    }
    TK_UVBOX_s box{};
    if (TK_FACE_find_uvbox(kernelFace, &box) != TK_ERROR_no_errors) Raise(kFaceQueryFailed);
    // The box holds low u, low v, high u, high v, so the widths pair index 2 with 0 and 3 with 1.
    const double du = box.param[2] - box.param[0], dv = box.param[3] - box.param[1];
    if (onFace) {
        // For u from 5 to 15 and un[0] = 0.3 this gives 5 + 10 * 0.3 = 8. natural can't be null
        // here, as that case returned earlier.
        natural[0] = box.param[0] + du * un[0];
        natural[1] = box.param[1] + dv * un[1];
    } else {
        normalised[0] = du != 0.0 ? (uv[0] - box.param[0]) / du : 0.0;
        normalised[1] = dv != 0.0 ? (uv[1] - box.param[1]) / dv : 0.0;
        Snap(normalised, 2);
    }
}

}  // namespace Orvo::ModlUtils
