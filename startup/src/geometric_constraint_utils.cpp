// What a point smart object is attached to and where on its curve or face it
// lies: the questions of definitions that constrain something to a point.
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "core/es_point.h"
#include "core/plane_creator.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "points/point_on_curve_tangent.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "solidshape/cos.h"
#include "tvkernel/tvkernel.h"

namespace {

constexpr int kCurveProjectionFailed = 671721;
constexpr int kFaceQueryFailed = 671722;
constexpr int kEdgeSubtype = 3;
// Normalised values this close to 0 or 1 are those ends exactly.
constexpr double kSnap = 1e-10;

[[noreturn]] void Raise(int code) {
    const char* text = ERROR_decode(code);
    ERROR_raise("ModlUtils_GeometricConstraintUtils", __LINE__, code, "%s", text ? text : "");
}

// Each value within kSnap of 0 becomes 0, else within kSnap of 1 becomes 1.
void RegularizeNormalValues(double* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::abs(values[i]) <= kSnap)
            values[i] = 0.0;
        else if (std::abs(values[i] - 1.0) <= kSnap)
            values[i] = 1.0;
    }
}

TK_VECTOR_s KernelPosition(tag_t point) {
    double p[3];
    ES_ask_coordinates_of_point(point, p);
    return {{p[0] * pxsfac.part_to_kernel, p[1] * pxsfac.part_to_kernel, p[2] * pxsfac.part_to_kernel}};
}

// The kernel's default range options: the nearest position, no bounds.
constexpr TK_range_o_s kDefaultRange{
    2, TK_range_bound_none, TK_range_bound_none, TK_range_guess_none, 0, TK_range_type_minimum, 0.0};

// The face of an edge that bounds exactly one face (an open edge of a sheet).
bool FaceOfOpenEdge(tag_t curve, tag_t& parent) {
    const int edge = ES_solid_ask_tavrid_tag(curve);
    if (edge == 0) return false;
    int count = 0;
    TK_ENTITY_t* faces = nullptr;
    if (TK_EDGE_ask_faces(edge, &count, &faces) != TK_ERROR_no_errors) return false;
    const TK_ENTITY_t face = count == 1 ? faces[0] : 0;
    TK_MEMORY_free(faces);
    if (face == 0) return false;
    parent = pxlook(face);
    return parent != NULL_TAG;
}

// The face of a curve on surface nearest to the point.
bool NearestFaceOfCurveOnSurface(tag_t point, tag_t curve, tag_t& parent) {
    int count = 0;
    tag_t* hostFaces = nullptr;
    if (COS_ask_faces_of_cos_curve(curve, &count, &hostFaces) != 0) return false;
    std::vector<TK_ENTITY_t> faces;
    for (int i = 0; i < count; ++i)
        if (const int face = ES_solid_ask_tavrid_tag(hostFaces[i])) faces.push_back(face);
    SM_free(hostFaces);
    if (faces.empty()) return false;
    try {
        const TK_VECTOR_s position = KernelPosition(point);
        int result = 0;
        TK_range_1_r_s range{};
        if (TK_TOPOL_range_array_vector(static_cast<int>(faces.size()), faces.data(), &position, &kDefaultRange,
                                        &result, &range) != TK_ERROR_no_errors ||
            result != TK_range_found)
            return false;
        parent = pxlook(range.end.entity);
        return parent != NULL_TAG;
    } catch (const Orvo::Error::Severe& error) {
        // A failure of the kernel query is no attachment.
        if (ERROR_should_be_reraised(error.Code())) throw;
        return false;
    }
}

// The source of an extracted point without transform, and whether it lies on a
// curve (parent its curve) or a face (parent its face).
bool AttachmentOfExtractedPoint(tag_t point, tag_t& parent, bool& isFace) {
    tag_t* parents = nullptr;
    tag_t* xforms = nullptr;
    const int count = SO_ask_parms(point)->ask_extract_defining_data(&parents, &xforms);
    const tag_t source = count > 0 ? parents[0] : NULL_TAG, xform = count > 0 ? xforms[0] : NULL_TAG;
    SM_free(parents);
    SM_free(xforms);
    if (xform != NULL_TAG || source == NULL_TAG) return false;
    if (POINT_is_on_curve(source)) {
        parent = POINT_on_curve_ask_curve(source);
        return parent != NULL_TAG;
    }
    if (POINT_is_on_surface(source)) {
        tag_t u = NULL_TAG, v = NULL_TAG;
        POINT_ask_surface_parms(source, &parent, &u, &v);
        isFace = true;
        return parent != NULL_TAG;
    }
    return false;
}

}  // namespace

namespace Orvo::ModlUtils {

// A point on an edge bounding exactly one face (an open edge of a sheet) is
// attached to that face; a point on a curve on surface to the curve's face
// nearest to it; an extracted point without transform to its source's curve or
// face. (This host makes no curves on surfaces: their branch answers false.)
bool GeometricConstraintUtils::HasAttachmentParent(tag_t point, tag_t& parent, bool& isFace) const {
    parent = NULL_TAG;
    isFace = false;
    if (point == NULL_TAG || !TAG_ask_pointer_of_tag(point) || !SO_is_so(point)) return false;
    if (POINT_is_on_curve(point)) {
        const tag_t curve = POINT_on_curve_ask_curve(point);
        int type = 0, subtype = 0;
        if (curve != NULL_TAG && RM_is_entity(curve)) RM_ask_entity_type_and_subtype(curve, &type, &subtype);
        if (type == PX_SOLID_TYPE && subtype == kEdgeSubtype) {
            isFace = FaceOfOpenEdge(curve, parent);
            return isFace;
        }
        if (curve != NULL_TAG && COS_is_cos_curve(curve)) {
            isFace = true;
            return NearestFaceOfCurveOnSurface(point, curve, parent);
        }
        return false;
    }
    if (POINT_is_extracted_point(point)) return AttachmentOfExtractedPoint(point, parent, isFace);
    return false;
}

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

bool GeometricConstraintUtils::IsPointOnCurveOrFace(tag_t point, bool useAttachment) const {
    if (useAttachment) {
        tag_t parent = NULL_TAG;
        bool isFace = false;
        return HasAttachmentParent(point, parent, isFace);
    }
    return POINT_is_on_curve(point) || POINT_is_on_surface(point);
}

bool GeometricConstraintUtils::IsPointAttachedButNotToSingleCurveOrFace(tag_t point, bool useAttachment) const {
    if (point == NULL_TAG || !TAG_ask_pointer_of_tag(point) || !SO_is_so(point)) return false;
    if (IsPointOnCurveOrFace(point, useAttachment)) return false;
    for (tag_t parent : SO_ask_parents(point, 4))
        if (RM_ask_alive_state(parent)) return true;
    return false;
}

void GeometricConstraintUtils::EvaluateParameterOnCurve(tag_t point, tag_t& curve, double* normalised,
                                                        double* natural) const {
    if (normalised) *normalised = 0.0;
    if (natural) *natural = 0.0;
    bool fromPoint = false;
    double u = 0.0;
    if (POINT_is_on_curve(point)) {
        const tag_t own = POINT_on_curve_ask_curve(point);
        if (curve == NULL_TAG) curve = own;
        if (curve == own) {
            fromPoint = true;
            u = POINT_ask_curve_u_value(point);
            if (normalised) *normalised = u;
            if (!natural) return;
        }
    }
    // A point on no curve, asked without a curve, has nothing to be projected on.
    if (curve == NULL_TAG) Raise(kCurveProjectionFailed);
    const EVC_scoped_curve evaluator(evcrvu_p(curve));
    if (!evaluator.curve) Raise(kCurveProjectionFailed);
    double range[2];
    evcrvp(evaluator.curve, range);
    if (fromPoint) {
        *natural = range[0] + (range[1] - range[0]) * u;
        return;
    }
    double p[3], closest[3], t = 0.0;
    ES_ask_coordinates_of_point(point, p);
    int status = 0;
    try {
        status = em015a(p, evaluator.curve, 0, 0.0, 0, &t, closest);
    } catch (const Error::Severe& error) {
        // A failure raised inside the projection is discarded: the outputs keep
        // the zeros they were given.
        if (ERROR_should_be_reraised(error.Code())) throw;
        return;
    }
    // A corner of the curve is as good a nearest point as a foot or an end.
    if (!EVC_closest_on_range(status)) Raise(kCurveProjectionFailed);
    if (natural) *natural = t;
    if (normalised) {
        const double span = range[1] - range[0];
        *normalised = span != 0.0 ? (t - range[0]) / span : 0.0;
        RegularizeNormalValues(normalised, 1);
    }
}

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
        int result = 0;
        TK_range_1_r_s range{};
        if (TK_TOPOL_range_vector(kernelFace, &position, &kDefaultRange, &result, &range) != TK_ERROR_no_errors ||
            result != TK_range_found)
            Raise(kFaceQueryFailed);
        uv[0] = range.end.parameters[0];
        uv[1] = range.end.parameters[1];
        if (natural) natural[0] = uv[0], natural[1] = uv[1];
        if (!normalised) return;
    }
    TK_UVBOX_s box{};
    if (TK_FACE_find_uvbox(kernelFace, &box) != TK_ERROR_no_errors) Raise(kFaceQueryFailed);
    const double du = box.param[2] - box.param[0], dv = box.param[3] - box.param[1];
    if (onFace) {
        natural[0] = box.param[0] + du * un[0];
        natural[1] = box.param[1] + dv * un[1];
    } else {
        normalised[0] = du != 0.0 ? (uv[0] - box.param[0]) / du : 0.0;
        normalised[1] = dv != 0.0 ? (uv[1] - box.param[1]) / dv : 0.0;
        RegularizeNormalValues(normalised, 2);
    }
}

// The update option is accepted and has no effect: the plane creator updates
// with option 1 whatever the caller asked.
tag_t GeometricConstraintUtils::CreatePerpendicularPlane(tag_t point, tag_t owner, JA_SMART_OBJECT_update_option,
                                                         bool journal) const {
    if (!POINT_is_on_curve(point)) return NULL_TAG;
    double normal[3];
    if (!POINT_on_curve_ask_tangent(point, normal))
        return RDEBUG_REFUSE(NULL_TAG, __func__, "point %u: no tangent of its curve", point);
    const CORE_plane_creator_t create = CORE_ask_plane_creator();
    if (!create) return RDEBUG_REFUSE(NULL_TAG, __func__, "point %u: no plane creator is installed", point);
    double origin[3];
    ES_ask_coordinates_of_point(point, origin);
    tag_t plane = NULL_TAG;
    if (create(journal, owner, CORE_PLANE_METHOD_NORMAL_TO_CURVE_AT_POINT, 0, origin, normal, nullptr, false, false, 1,
               &point, &plane) != 0)
        return NULL_TAG;
    return plane;
}

}  // namespace Orvo::ModlUtils
