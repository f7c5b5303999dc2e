// Angle scalars of two objects: lines and edges (stored as directions along
// extracts of them), planes, datum planes, planar faces and directions.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_angle_parents.h"
#include "core/es_dirr.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/part.h"
#include "docu/units.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/SCALAR.h"
#include "scalars/angle.h"
#include "scalars/distance.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "measure_internal.h"
#include "scalar_internal.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;
using Scalars::EntityTypeOf;
using Scalars::HasTypeAndSubtype;
using Scalars::PasteFailed;
using Scalars::TransformsSetAside;

namespace {

// Sine of the largest angle at which two directions still count as parallel.
constexpr double kParallelSine = 1e-10;
// The qualifier of a linear object picked at its start.
constexpr int kPickedAtStart = 2;
// Entity subtypes of kernel solid entities the angles tell apart.
constexpr int kFaceSubtype = 2;
constexpr int kStraightEdgeSubtype = 3;
// Entity type of the analysis application's geometry.
constexpr int kApplicationGeometryType = 31;
// Entity subtype of the application's edges (its other objects are faces).
constexpr int kApplicationEdgeSubtype = 10;
// Entity subtype of the pasted geometry that takes the place of a direction
// made on a line: the copy then stands for the direction itself.
constexpr int kCopiedGeometrySubtype = 2;
// From this angle option on, lines are measured as the lines themselves.
constexpr int kFirstLineOption = 2;

struct Ray {
    Point3 point;
    Vector3 vector;
};

SCALAR_angle_2_obj_parms* AngleOf(tag_t scalar) {
    SO_parms* parms = scalar != NULL_TAG && SO_is_so(scalar) ? SO_ask_parms(scalar) : nullptr;
    return parms && parms->GetClassId() == SCALAR_angle_2_obj_parmsClassId
               ? static_cast<SCALAR_angle_2_obj_parms*>(parms)
               : nullptr;
}

void RefuseUnless(bool ok) {
    if (!ok) ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Invalid input for an angle of two objects");
}

bool IsLinear(tag_t object) {
    return EntityTypeOf(object) == ES_LINE_TYPE || HasTypeAndSubtype(object, PX_SOLID_TYPE, kStraightEdgeSubtype) ||
           (OCC_is_entity_occurrence(object) &&
            HasTypeAndSubtype(OCC_ask_prototype_of_occ(object), PX_SOLID_TYPE, kStraightEdgeSubtype));
}

bool IsFace(tag_t object) {
    const tag_t entity = OCC_is_entity_occurrence(object) ? OCC_ask_prototype_of_occ(object) : object;
    return HasTypeAndSubtype(entity, PX_SOLID_TYPE, kFaceSubtype);
}

// Whether a face lies on a plane.
bool IsPlanarFace(tag_t face) {
    int type = 0, sense = 0;
    double point[3], normal[3], box[6], radius = 0.0, second = 0.0;
    return TX_face_ask_data(face, &type, point, normal, box, &radius, &second, &sense) == 0 && type == TK_CLASS_plane;
}

bool IsPlanar(tag_t object) {
    const int type = EntityTypeOf(object);
    if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) return true;
    return IsFace(object) && IsPlanarFace(object);
}

// The entity behind an object: an occurrence's prototype, else the object.
tag_t EntityOf(tag_t object) { return OCC_is_entity_occurrence(object) ? OCC_ask_prototype_of_occ(object) : object; }

// Carries a ray found on an occurrence's prototype to where the occurrence places it.
void PlaceByOccurrence(tag_t object, Ray* ray) {
    if (!OCC_is_entity_occurrence(object)) return;
    OCC_transform_point(ray->point.data(), object, ray->point.data());
    OCC_transform_vector(ray->vector.data(), object, ray->vector.data());
}

// The axis of a face about one (cylinders, cones, tori, spun faces: a point of
// the axis and its direction), else the face's point and outward normal at the
// middle of its uv box (spheres and free-form faces). Planar faces give their
// oriented normal.
bool CurvedFaceRay(tag_t face, Ray* ray) {
    const tag_t entity = EntityOf(face);
    int type = 0, sense = 0;
    double box[6], radius = 0.0, second = 0.0;
    if (TX_face_ask_data(entity, &type, ray->point.data(), ray->vector.data(), box, &radius, &second, &sense) != 0)
        return false;
    if (type == TK_CLASS_plane) {
        if (sense == -1) ray->vector = -1.0 * ray->vector;
    } else if (type != TK_CLASS_cyl && type != TK_CLASS_cone && type != TK_CLASS_torus && type != TK_CLASS_spun) {
        int reversed = 0;
        if (PX_ask_face_normal_at_midpoint(entity, ray->point.data(), ray->vector.data(), &reversed) != 0) return false;
        if (reversed) ray->vector = -1.0 * ray->vector;
    }
    PlaceByOccurrence(face, ray);
    return Math::Norm(ray->vector) > Numera::kZeroVectorTolerance;
}

// The ends of a line or straight edge where the object puts them. An edge's
// occurrence gives its edge's ends placed by the occurrence: the line query reads
// an edge by its kernel geometry, which the occurrence itself has none of.
void LineEnds(tag_t object, Point3* start, Point3* end) {
    const tag_t entity = EntityOf(object);
    const bool placed = entity != object && HasTypeAndSubtype(entity, PX_SOLID_TYPE, kStraightEdgeSubtype);
    double ends[6];
    ES_ask_coordinates_of_line(placed ? entity : object, ends);
    *start = {ends[0], ends[1], ends[2]};
    *end = {ends[3], ends[4], ends[5]};
    if (!placed) return;
    OCC_transform_point(start->data(), object, start->data());
    OCC_transform_point(end->data(), object, end->data());
}

// A curve's evaluator (of an occurrence's prototype); null for an object that is
// no curve.
Calc::CurveHandle CurveOf(tag_t object) { return Calc::CurveHandle(EVC_initialize(EntityOf(object))); }

// The point and normal of a curve that is not straight: the middle of its
// parameter range and the binormal there (the normal of an arc's or a
// conic's plane, in the sense the curve turns about it).
bool CurveNormalRay(tag_t object, Ray* ray) {
    const Calc::CurveHandle curve = CurveOf(object);
    if (!curve) return false;
    double range[2], tangent[3], normal[3];
    EVC_ask_curve_limits(curve.get(), range);
    if (EVC_evaluate_unit_vectors(curve.get(), 0.5 * (range[0] + range[1]), ray->point.data(), tangent, normal,
                                  ray->vector.data()) != 0)
        return false;
    PlaceByOccurrence(object, ray);
    return true;
}

// The ray leaving a curve through its picked end (the start when the qualifier
// is 2, else the end): the tangent there, pointing away from the rest of the
// curve.
bool CurveEndRay(tag_t object, int qualifier, Ray* ray) {
    const Calc::CurveHandle curve = CurveOf(object);
    if (!curve) return false;
    double range[2], derivatives[6];
    EVC_ask_curve_limits(curve.get(), range);
    const bool atStart = qualifier == kPickedAtStart;
    if (EVC_evaluate(curve.get(), 1, atStart ? range[0] : range[1], derivatives) != 0) return false;
    ray->point = {derivatives[0], derivatives[1], derivatives[2]};
    ray->vector = {derivatives[3], derivatives[4], derivatives[5]};
    if (atStart) ray->vector = -1.0 * ray->vector;
    PlaceByOccurrence(object, ray);
    return Math::Norm(ray->vector) > Numera::kZeroVectorTolerance;
}

// A point of the object and its direction or normal: a plane's origin and
// normal, a face's (a curved face's axis, or its normal at its middle), a
// line's start and its run to its end, a curve's middle and the normal of the
// plane it turns in, a direction's anchor and vector. For the analysis
// application the point and vector go through the object's application
// transform.
bool PointAndNormal(tag_t object, bool application, Ray* out) {
    Ray ray;
    const int type = EntityTypeOf(object);
    if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) {
        double data[6];
        ES_ask_plane_data(object, data);
        ray = {{data[0], data[1], data[2]}, {data[3], data[4], data[5]}};
    } else if (ES_is_direction(object)) {
        ray = {ES_ask_direction_point(object), ES_ask_direction_vector(object)};
    } else if (IsLinear(object)) {
        Point3 start, end;
        LineEnds(object, &start, &end);
        ray = {start, end - start};
    } else if (!(IsFace(object) ? CurvedFaceRay(object, &ray) : CurveNormalRay(object, &ray))) {
        return RDEBUG_REFUSE(false, "SCALAR__angle_point_and_normal", "object %u has no point and normal", object);
    }
    if (application) {
        const tag_t placed = Scalars::ApplicationPlacedObject(object);
        if (placed != NULL_TAG && MEASURE_apply_asmo_transform_to_point(placed, &ray.point, &ray.point))
            MEASURE_apply_asmo_transform_to_vector(placed, &ray.vector, &ray.vector);
    }
    *out = ray;
    return true;
}

// The point and vector a picked object measures with: planes and faces as
// their point and normal (a curved face its axis, or its normal at its
// middle); a curve runs from the end not picked to the picked one (the start
// when the qualifier is 2, else the end) and leaves through it along its
// tangent.
bool PickRay(tag_t object, int qualifier, Ray* ray) {
    if (IsPlanar(object) || IsFace(object)) return PointAndNormal(object, false, ray);
    if (RM_ask_entity_state(EntityOf(object)) & RM_STATUS_ASLEEP)
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_SLEEPY_PARENT, "Angle could not be computed due to sleepy parent");
    if (IsLinear(object)) {
        Point3 start, end;
        LineEnds(object, &start, &end);
        *ray = qualifier == kPickedAtStart ? Ray{start, start - end} : Ray{end, end - start};
        return true;
    }
    if (!CurveEndRay(object, qualifier, ray))
        return RDEBUG_REFUSE(false, "SCALAR__angle_pick_data", "object %u gives no pick data", object);
    return true;
}

enum class Rule { between, betweenPlanes, planeToObject, objectToPlane, betweenDirections };

// The angle in degrees between the two rays by the rule; the vectors become
// the ones the rule measured with. Answers whether the rays are to be carried
// back into their objects' parts.
bool Measure(Rule rule, Ray ray[2], double* degrees) {
    Vector3& d0 = ray[0].vector;
    Vector3& d1 = ray[1].vector;
    const Vector3 n = Math::Cross(d0, d1);
    if (VEC3_is_parallel(d0, d1, kParallelSine)) {
        const bool offside = rule == Rule::planeToObject || rule == Rule::objectToPlane;
        *degrees = offside ? 90.0 : (Math::Dot(d0, d1) >= 0.0 ? 0.0 : 180.0);
        return rule != Rule::betweenDirections;
    }
    const double t = std::fabs(VEC3_angle_between(d0, d1, n) * Math::kDegreesPerRadian);
    switch (rule) {
    case Rule::between:
    case Rule::betweenDirections: *degrees = t; break;
    case Rule::betweenPlanes:
        *degrees = 180.0 - t;
        d0 = Math::Cross(n, d0);
        d1 = Math::Cross(d1, n);
        break;
    case Rule::planeToObject:
    case Rule::objectToPlane: {
        *degrees = t <= 90.0 ? 90.0 - t : 270.0 - t;
        Vector3& turned = rule == Rule::planeToObject ? d0 : d1;
        turned = rule == Rule::planeToObject ? Math::Cross(n, d0) : Math::Cross(d1, n);
        if (t > 90.0) turned = -1.0 * turned;
        break;
    }
    }
    return true;
}

Rule RuleByPlanarity(bool planar0, bool planar1, Rule neither) {
    if (planar0 && planar1) return Rule::betweenPlanes;
    if (planar0) return Rule::planeToObject;
    if (planar1) return Rule::objectToPlane;
    return neither;
}

// Carries the rays from the assembly back into the parts of the occurrences
// they were measured on, the vectors made unit.
void MapBack(const tag_t occurrence[2], Ray ray[2]) {
    for (int i = 0; i < 2; ++i) {
        if (OCC_is_entity_occurrence(occurrence[i])) {
            OCC_untransform_point(ray[i].point.data(), occurrence[i], ray[i].point.data());
            OCC_untransform_vector(ray[i].vector.data(), occurrence[i], ray[i].vector.data());
        }
        double length = 0.0;
        VEC3_unitize(ray[i].vector, TOLER_ask_distance_tol(), &length, &ray[i].vector);
    }
}

// The angle of the two objects by the scalar's version, option and their kinds;
// false when an object gives no point and vector to measure with.
bool MeasureObjects(const SCALAR_angle_2_obj_parms* parms, tag_t object[2], bool application, Ray ray[2],
                    double* degrees) {
    const tag_t scalar = parms->AskOwnerTag();
    const int option = parms->GetAngleOption();
    const int qualifier[2] = {parms->GetQualifier0(), parms->GetQualifier1()};
    const bool direction[2] = {ES_is_direction(object[0]), ES_is_direction(object[1])};
    bool picked = false;
    Rule rule = Rule::between;
    if (!SO_is_v18_version_set(scalar) && !direction[0] && !direction[1]) {
        picked = true;
    } else if (IsLinear(object[0]) || IsLinear(object[1])) {
        picked = true;
    } else if (SO_is_qv3_version_set(scalar) && option < kFirstLineOption) {
        // Smart objects count as not planar here: such scalars have always measured so.
        const bool planar[2] = {!SO_is_so(object[0]) && IsPlanar(object[0]),
                                !SO_is_so(object[1]) && IsPlanar(object[1])};
        rule = planar[0] || planar[1] ? Rule::between : Rule::betweenDirections;
    } else if (option < kFirstLineOption) {
        rule = RuleByPlanarity(IsPlanar(object[0]), IsPlanar(object[1]), Rule::betweenDirections);
    } else {
        const tag_t xform[2] = {parms->GetXform0(), parms->GetXform1()};
        for (int i = 0; i < 2; ++i)
            if (ES_angle_line_of_direction(object[i]) != NULL_TAG)
                object[i] = MEASURE_get_occurrence(ES_angle_effective_object(object[i]), xform[i]);
        const bool planar[2] = {IsPlanar(object[0]), IsPlanar(object[1])};
        const bool line[2] = {EntityTypeOf(object[0]) == ES_LINE_TYPE, EntityTypeOf(object[1]) == ES_LINE_TYPE};
        picked = (!planar[0] && !line[0]) || (!planar[1] && !line[1]) || (line[0] && line[1]);
        rule = RuleByPlanarity(planar[0], planar[1], Rule::between);
    }
    if (picked) {
        if (!PickRay(object[0], qualifier[0], &ray[0]) || !PickRay(object[1], qualifier[1], &ray[1])) return false;
        Measure(RuleByPlanarity(IsPlanar(object[0]), IsPlanar(object[1]), Rule::between), ray, degrees);
        MapBack(object, ray);
        return true;
    }
    if (!PointAndNormal(object[0], application, &ray[0]) || !PointAndNormal(object[1], application, &ray[1]))
        return false;
    if (Measure(rule, ray, degrees)) MapBack(object, ray);
    return true;
}

// The point and vector of an object of the analysis application, from the
// application's own data: an edge's or a face's reference point and its
// direction (a straight edge's run, a planar face's normal, the axis of an
// axial face or edge). Other objects measure by their point and normal.
bool ApplicationRay(tag_t object, Ray* ray) {
    if (EntityTypeOf(object) != kApplicationGeometryType) return PointAndNormal(object, false, ray);
    int kind = 0;
    double values[2] = {0.0, 0.0};
    const int status = HasTypeAndSubtype(object, kApplicationGeometryType, kApplicationEdgeSubtype)
                           ? CAEGEOM_UTILITY_edge_ask_type(object, &kind, ray->point.data(), ray->vector.data(),
                                                           &values[0], &values[1])
                           : CAEGEOM_UTILITY_face_ask_type(object, &kind, ray->point.data(), ray->vector.data(),
                                                           values);
    return status == 0 && Math::IsFinite(ray->point) && Math::IsFinite(ray->vector) &&
           Math::Norm(ray->vector) > Numera::kZeroVectorTolerance;
}

// The angle between objects of which one at least is the analysis
// application's: the angle between their vectors, given in the work part's
// unit of angles. False when an object gives no vector.
bool MeasureApplicationObjects(const tag_t object[2], Ray ray[2], double* degrees) {
    if (!ApplicationRay(object[0], &ray[0]) || !ApplicationRay(object[1], &ray[1])) return false;
    const double radians = VEC3_angle_between(ray[0].vector, ray[1].vector, Math::Cross(ray[0].vector, ray[1].vector));
    const tag_t part = CONTEXT_ask_work_part();
    const UNIT_type* radian = UNITS_get_unit_type_by_untranslated_name(part, UNIT_measure_angle, "Radian");
    const UNIT_type* degree = UNITS_get_unit_type_by_untranslated_name(part, UNIT_measure_angle, "Degrees");
    if (!radian || !degree) return false;
    *degrees = UNIT_convert_value(radian, degree, radians);
    for (int i = 0; i < 2; ++i) {
        double length = 0.0;
        VEC3_unitize(ray[i].vector, TOLER_ask_distance_tol(), &length, &ray[i].vector);
    }
    return true;
}

double ReportedBy(int option, double degrees) {
    if (option == 0 && degrees > 180.0) return 360.0 - degrees;
    if ((option == 1 || option == 3) && degrees < 180.0) return 360.0 - degrees;
    return degrees;
}

void StoreInputs(tag_t made, SO_update_option_t option, const tag_t objects[2], const int qualifiers[2],
                 const tag_t transforms[2], int angleOption, bool setOption) {
    auto* parms = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(made));
    parms->SetObject0(ES_angle_stored_object(made, option, objects[0], qualifiers[0], transforms[0]));
    parms->SetObject1(ES_angle_stored_object(made, option, objects[1], qualifiers[1], transforms[1]));
    parms->SetQualifier0(qualifiers[0]);
    parms->SetQualifier1(qualifiers[1]);
    parms->SetXform0(transforms[0]);
    parms->SetXform1(transforms[1]);
    if (setOption) parms->SetAngleOption(angleOption);
}

tag_t CreateAngle(tag_t part, SO_update_option_t option, const tag_t objects[2], const int qualifiers[2],
                  const tag_t transforms[2], int angleOption, bool setOption) {
    RefuseUnless(objects && Core::RefIsSet(objects[0]) && Core::RefIsSet(objects[1]));
    const int picks[2] = {qualifiers ? qualifiers[0] : 0, qualifiers ? qualifiers[1] : 0};
    const tag_t xforms[2] = {transforms ? transforms[0] : NULL_TAG, transforms ? transforms[1] : NULL_TAG};
    for (tag_t x : xforms) RefuseUnless(x == NULL_TAG || XFORM_is_xform(x));
    return Core::RunUndoable([&] {
        const tag_t made = SCALAR__create(part, SCALAR_angle_2_obj_parmsClassId);
        StoreInputs(made, option, objects, picks, xforms, angleOption, setOption);
        SCALAR__set_dimensionality(made, SCALAR_dim_angle);
        SO_update_called_from_create(made, option);
        return made;
    });
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t SCALAR_angle_2_obj_parms::evaluate_angle(double value, bool application, double* result) {
    *result = value;
    tag_t object[2] = {MEASURE_get_occurrence(GetObject0(), GetXform0()),
                       MEASURE_get_occurrence(GetObject1(), GetXform1())};
    if (object[0] == NULL_TAG || object[1] == NULL_TAG)
        return RDEBUG_REFUSE(SO_evaluate_failed, "SCALAR_angle_2_obj_parms::evaluate_angle",
                             "an object of angle %u has no occurrence", AskOwnerTag());
    Ray ray[2];
    double degrees = 0.0;
    if (EntityTypeOf(object[0]) == kApplicationGeometryType || EntityTypeOf(object[1]) == kApplicationGeometryType) {
        if (!MeasureApplicationObjects(object, ray, &degrees)) {
            *result = 0.0;
            return RDEBUG_REFUSE(SO_evaluate_failed, "SCALAR_angle_2_obj_parms::evaluate_angle",
                                 "the application geometry of angle %u gives no point and vector", AskOwnerTag());
        }
    } else if (!MeasureObjects(this, object, application, ray, &degrees)) {
        return SO_evaluate_failed;
    }
    if (!application) {
        const double v0[6] = {ray[0].point.x,  ray[0].point.y,  ray[0].point.z,
                              ray[0].vector.x, ray[0].vector.y, ray[0].vector.z};
        const double v1[6] = {ray[1].point.x,  ray[1].point.y,  ray[1].point.z,
                              ray[1].vector.x, ray[1].vector.y, ray[1].vector.z};
        SetVector0(v0);
        SetVector1(v1);
    }
    *result = ReportedBy(GetAngleOption(), degrees);
    return SO_evaluate_ok;
}

SO_evaluate_status_t SCALAR_angle_2_obj_parms::evaluate_scalar_parms(SO_update_mode_t, double value, double* result) {
    return evaluate_angle(value, false, result);
}

SO_evaluate_status_t SCALAR_angle_2_obj_parms::EvalParmsOnly(double* value) {
    return evaluate_angle(*value, true, value);
}

bool SCALAR_angle_2_obj_parms::delete_so_link(tag_t parent) {
    return Scalars::DeleteMeasuredLink(this, parent, {{&object0AttId, &xform0AttId}, {&object1AttId, &xform1AttId}},
                                       true);
}

bool SCALAR_angle_2_obj_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    // Parents the caller already found blocking hold the angle back too.
    if (OM_ask_set_size(blocking) > 0) return false;
    const tag_t object[2] = {GetObject0(), GetObject1()};
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    for (int i = 0; i < 2; ++i) {
        if (!Core::RefIsSet(object[i]) || !TAG_ask_tag_loaded(object[i])) return false;
        if (xform[i] != NULL_TAG && (!TAG_ask_tag_loaded(xform[i]) || !XFORM_assy_context_is_fully_loaded(xform[i])))
            return false;
    }
    if (Scalars::OwningFeatureSuppressed(AskOwnerTag())) return false;
    return SCALAR_angle_parms::can_so_update(blocking, pending);
}

int SCALAR_angle_2_obj_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(2 * sizeof(tag_t)));
    (*parents)[0] = ES_angle_effective_object(GetObject0());
    (*parents)[1] = ES_angle_effective_object(GetObject1());
    (*xforms)[0] = GetXform0();
    (*xforms)[1] = GetXform1();
    return 2;
}

bool SCALAR_angle_2_obj_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    bool found = SCALAR_angle_parms::detect_save_as(parents, xforms, count);
    const tag_t object[2] = {GetObject0(), GetObject1()};
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    for (int i = 0; i < 2; ++i)
        if (Core::RefIsSet(object[i])) found = IP_detect_save_as(object[i], xform[i], count, xforms, parents) || found;
    return found;
}

bool SCALAR_angle_2_obj_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool, tag_t candidate) {
    const tag_t xform[2] = {GetXform0(), GetXform1()};
    if (referrer == AskOwner())
        return IP_can_be_reassociated(xform[0], candidate) || IP_can_be_reassociated(xform[1], candidate);
    const tag_t object[2] = {GetObject0(), GetObject1()};
    for (int i = 0; i < 2; ++i) {
        const int reference = Scalars::ParentIndexOf(this, object[i]);
        if (reference >= 0 && IP_can_be_reassociated(reference, xform[i], candidate, index)) return true;
    }
    return false;
}


int SCALAR_angle_2_obj_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    // The transforms stay out of the base copy and come back on every way out.
    TransformsSetAside aside(this);
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    const tag_t stored[2] = {GetObject0(), GetObject1()};
    const tag_t effective[2] = {ES_angle_effective_object(stored[0]), ES_angle_effective_object(stored[1])};
    auto copyOf = [&](tag_t object) {
        return map && Core::RefIsSet(object) ? OM_lookup_in_tag_map(map, object) : NULL_TAG;
    };
    // A direction whose line was pasted as geometry of its own is pasted as that
    // geometry: the copy set maps the direction to it for the base copy.
    tag_t moved[2] = {NULL_TAG, NULL_TAG};
    for (int i = 0; i < 2; ++i) {
        const tag_t c = EntityTypeOf(stored[i]) == DIRR_ENTITY_TYPE ? copyOf(effective[i]) : NULL_TAG;
        if (c == NULL_TAG || !RM_is_entity(c) || RM_ask_entity_subtype(c) != kCopiedGeometrySubtype) continue;
        moved[i] = c;
        OM_insert_into_tag_map(map, effective[i], NULL_TAG);
        OM_insert_into_tag_map(map, stored[i], c);
    }
    auto restoreMoved = [&] {
        for (int i = 0; i < 2; ++i)
            if (moved[i] != NULL_TAG) {
                OM_insert_into_tag_map(map, stored[i], NULL_TAG);
                OM_insert_into_tag_map(map, effective[i], moved[i]);
            }
    };
    // The base copy writes prototypes: an occurrence copied for a plain object
    // is entered by its prototype.
    const bool smart[2] = {Core::RefIsSet(stored[0]) && SO_is_so(stored[0]),
                           Core::RefIsSet(stored[1]) && SO_is_so(stored[1])};
    tag_t copied[2] = {NULL_TAG, NULL_TAG};
    for (int i = 0; i < 2; ++i) {
        if (smart[i]) continue;
        copied[i] = copyOf(stored[i]);
        if (OCC_is_occurrence(copied[i])) OM_insert_into_tag_map(map, stored[i], OCC_ask_prototype_of_occ(copied[i]));
    }
    if (!smart[0] && !smart[1] && (copied[0] == NULL_TAG || copied[1] == NULL_TAG)) {
        restoreMoved();
        return PasteFailed(source, target, SCALAR_PASTE_ANGLE_FAILED, SCALAR_PASTE_FAILED);
    }
    const int code = SCALAR_angle_parms::copy(source, closure, target);
    restoreMoved();
    aside.Restore();
    if (code != 0) return PasteFailed(source, target, SCALAR_PASTE_ANGLE_FAILED, code);
    // A plain object whose copy lies in another part is read through a transform
    // from the work occurrence to the copy.
    auto* made = static_cast<SCALAR_angle_2_obj_parms*>(SO_ask_parms(target));
    for (int i = 0; i < 2; ++i) {
        if (smart[i]) continue;
        const tag_t c = copied[i];
        const tag_t xform = Scalars::PastedObjectTransform(c, target);
        if (xform == NULL_TAG) continue;
        const tag_t m = OCC_ask_prototype_of_occ(c);
        if (i == 0) {
            made->SetObject0(m);
            made->SetXform0(xform);
        } else {
            made->SetObject1(m);
            made->SetXform1(xform);
        }
    }
    return 0;
}
}  // namespace Orvo

tag_t SCALAR_create_angle_2_objects(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                    const int qualifiers[2], const tag_t transforms[2]) {
    return CreateAngle(part, option, objects, qualifiers, transforms, 0, false);
}

tag_t SCALAR_create_angle_2_objects_new(tag_t part, SO_update_option_t option, const tag_t objects[2],
                                        const int qualifiers[2], const tag_t transforms[2], int angleOption) {
    return CreateAngle(part, option, objects, qualifiers, transforms, angleOption, true);
}

void SCALAR_angle_set_definition(tag_t scalar, SO_update_option_t option, const tag_t objects[2],
                                 const int qualifiers[2], const tag_t transforms[2]) {
    Scalars::ScalarOrRaise(scalar);
    SCALAR_angle_2_obj_parms* old = AngleOf(scalar);
    if (!old)
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "Scalar %u has no angle definition of two objects",
                    scalar);
    const tag_t formerXform[2] = {old->GetXform0(), old->GetXform1()};
    const tag_t formerObject[2] = {old->GetObject0(), old->GetObject1()};
    const int angleOption = old->GetAngleOption();
    Core::RunUndoable([&] {
        // The new definition is made before the old one lets go of its objects:
        // a creation that raises leaves the scalar as it was.
        const tag_t made = SCALAR_create_angle_2_objects_new(scalar, option, objects, qualifiers, transforms,
                                                             angleOption);
        old->SetObject0(NULL_TAG);
        old->SetObject1(NULL_TAG);
        SO_replace_parms(scalar, made);
        const tag_t newXform[2] = {transforms ? transforms[0] : NULL_TAG, transforms ? transforms[1] : NULL_TAG};
        for (int i = 0; i < 2; ++i) {
            const tag_t stored = Core::RefIsSet(formerObject[i]) && TAG_ask_tag_loaded(formerObject[i])
                                     ? formerObject[i]
                                     : NULL_TAG;
            if (const tag_t line = ES_angle_line_of_direction(stored); line != NULL_TAG) {
                UPDATE_log_entity_to_delete(stored);
                UPDATE_log_entity_to_delete(line);
            }
            if (Core::RefIsSet(formerXform[i]) && RM_ask_condemned_state(formerXform[i]) &&
                formerXform[i] != newXform[i])
                UPDATE_log_entity_to_delete(formerXform[i]);
        }
        SO_update_called_from_replace(scalar, option);
        IP_log_for_change(scalar);
        IP_log_definition_set(scalar);
        return 0;
    });
}

void SCALAR_angle_ask_objects(tag_t scalar, tag_t* object0, tag_t* object1) {
    SCALAR_angle_ask_saved_objects(scalar, object0, object1);
    *object0 = ES_angle_effective_object(*object0);
    *object1 = ES_angle_effective_object(*object1);
}

void SCALAR_angle_ask_saved_objects(tag_t scalar, tag_t* object0, tag_t* object1) {
    if (MACH__checking_level > 0 && (!object0 || !object1))
        ERROR_assertion_failed(__FILE__, __LINE__, "object0 != NULL && object1 != NULL");
    const SCALAR_angle_2_obj_parms* parms = AngleOf(scalar);
    *object0 = parms ? parms->GetObject0() : NULL_TAG;
    *object1 = parms ? parms->GetObject1() : NULL_TAG;
}

void SCALAR_angle_ask_qualifiers(tag_t scalar, int* qualifier0, int* qualifier1) {
    if (MACH__checking_level > 0 && (!qualifier0 || !qualifier1))
        ERROR_assertion_failed(__FILE__, __LINE__, "qualifier0 != NULL && qualifier1 != NULL");
    const SCALAR_angle_2_obj_parms* parms = AngleOf(scalar);
    *qualifier0 = parms ? parms->GetQualifier0() : 0;
    *qualifier1 = parms ? parms->GetQualifier1() : 0;
}

void SCALAR_angle_ask_xforms(tag_t scalar, tag_t* xform0, tag_t* xform1) {
    if (MACH__checking_level > 0 && (!xform0 || !xform1))
        ERROR_assertion_failed(__FILE__, __LINE__, "xform0 != NULL && xform1 != NULL");
    const SCALAR_angle_2_obj_parms* parms = AngleOf(scalar);
    *xform0 = parms ? parms->GetXform0() : NULL_TAG;
    *xform1 = parms ? parms->GetXform1() : NULL_TAG;
}

void SCALAR_angle_ask_vectors(tag_t scalar, double vector0[6], double vector1[6]) {
    const SCALAR_angle_2_obj_parms* parms = AngleOf(scalar);
    for (int i = 0; i < 6; ++i) vector0[i] = vector1[i] = 0.0;
    if (!parms) return;
    parms->GetVector0(vector0);
    parms->GetVector1(vector1);
}
