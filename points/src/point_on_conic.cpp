// Points on conics: the evaluations of the centre-of-conic, on-arc-at-angle and
// quadrant definitions, their creators and queries.
#include "points/point_on_conic.h"

#include <cmath>
#include <memory>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_arc.h"
#include "core/es_dirr.h"
#include "core/es_point.h"
#include "calculus/conic_angle.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_scalar.h"
#include "core/geometry_factory.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/docunav.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docusolid/face_props.h"
#include "docutools/docutools.h"
#include "figurutil/sphere.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "sheet/drawing_views.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"
#include "point_internal.h"

using namespace Orvo;

namespace {

constexpr int kArcType = 5;
constexpr int kConicType = 6;
constexpr int kEdgeSubtype = 3;
constexpr int kSolidType = 70;
constexpr int kFaceSubtype = 2;
// How closely a face normal must run along a conic's axis to orient it.
constexpr double kAxisAlongNormal = 1e-10;


// The arc's frame: rows X, Y and Z of its matrix.
struct ArcFrame {
    Math::Vector3 x, y, z;
};

ArcFrame FrameOf(tag_t arc) {
    double m[9];
    ES_ask_matrix_values_of_entity(arc, m);
    return {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
}

bool IsArc(tag_t tag) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == kArcType;
}

bool IsConic(tag_t tag) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == kConicType;
}

// A solid edge, or an edge the topology factory knows.
bool IsEdge(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag) || !RM_is_entity(tag)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return (type == kSolidType && subtype == kEdgeSubtype) || Geometry::Factory::IsEdge(tag);
}

// What a point at an angle stands on: an arc, a conic or an edge.
void CheckArcConicOrEdge(tag_t tag) {
    if (!IsArc(tag) && !IsConic(tag) && !IsEdge(tag))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_AN_ARC, "Tag %x is not a arc entity", tag);
}

// The point at `degrees` about the centre of the circle or ellipse that the
// curve (an arc, an ellipse or an edge) lies on; false when it lies on none.
bool PositionOnCircleOrEllipse(tag_t curve, double degrees, Math::Point3* position) {
    double at[3];
    if (em0230(curve, 0, degrees, at) != 0) return false;
    *position = Math::Point3{at[0], at[1], at[2]};
    return true;
}

// A quadrant point's curve: a loaded circle or ellipse (an arc, an ellipse or
// a circular or elliptic edge).
void CheckCircleOrEllipse(tag_t tag) {
    Math::Point3 unused;
    if (!Core::RefIsSet(tag) || !TAG_ask_tag_loaded(tag) || !RM_is_entity(tag) ||
        !PositionOnCircleOrEllipse(tag, 0.0, &unused))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_AN_ARC, "Tag %x is not a circle or ellipse", tag);
}

// The absolute position at `degrees` on the arc's circle, measured from the
// arc's X axis: the local position c + R (cos, sin, 0) carried out of the
// arc's frame (lx X + ly Y + lz Z).
Math::Point3 PositionOnArc(tag_t arc, double degrees) {
    double data[6];
    ES_ask_data_of_arc(arc, data);
    const double a = degrees / Math::kDegreesPerRadian, r = data[5];
    const double lx = data[2] + r * std::cos(a), ly = data[3] + r * std::sin(a), lz = data[4];
    const ArcFrame f = FrameOf(arc);
    const Math::Vector3 p = lx * f.x + ly * f.y + lz * f.z;
    return Math::Point3{p.x, p.y, p.z};
}

// The angle in degrees from the arc's X axis of the direction that lies at
// `degrees` from the transform's reference direction. The reference is the
// transform's X axis (row 0 of its matrix), projected along its Z axis (row 2)
// into the arc's plane. False when that Z axis lies in the arc's plane: there
// is no reference then.
bool AngleFromXform(const ArcFrame& arcFrame, tag_t xform, double degrees, double* fromArc) {
    const Math::Vector3 r = XFORM__ask_x_direction(xform);
    const Math::Vector3 c = XFORM__ask_z_direction(xform);
    const Math::Vector3 n = arcFrame.z, a = arcFrame.x;
    const double nc = Math::Dot(n, c);
    if (std::fabs(nc) <= Numera::kAngleTolerance) return false;
    const double origin[3] = {0, 0, 0};
    double projected[3];
    int status = 0;
    h635(r.data(), c.data(), origin, n.data(), &status, projected);
    Math::Vector3 u;
    double length = 0.0;
    if (status != 2 || VEC3_unitize(Math::Vector3{projected[0], projected[1], projected[2]}, EQ_ask_length_tolerance(),
                                    &length, &u) == 0)
        return false;
    double cosine = Math::Dot(u, a);
    if (std::fabs(cosine) <= Numera::kAngleTolerance) cosine = 0.0;
    const double sx = cosine < 0.0 ? -1.0 : 1.0;
    const double sy = Math::Dot(Math::Cross(u, a), c) < 0.0 ? -1.0 : 1.0;
    double q = cosine * cosine;
    if (std::fabs(q - 1.0) <= Numera::kAngleTolerance) q = 1.0;
    double x = 0.0, y = sy;
    if (std::fabs(q) > Numera::kAngleTolerance) {
        x = sx;
        y = q > 0.0 && q < 1.0 ? sy * std::sqrt(1.0 / q - 1.0) : 0.0;
    }
    const double e = h053(y, x) * Math::kDegreesPerRadian;
    *fromArc = nc >= 0.0 ? degrees + (360.0 - e) : e - degrees;
    return true;
}

bool IsFace(tag_t tag) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &subtype);
    return (type == kSolidType && subtype == kFaceSubtype) || Geometry::Factory::IsFace(tag);
}

// The centre (the vertex of a parabola) held in the curve evaluator's record;
// a kernel curve or edge on a circle or ellipse has the midpoint of its points
// at 0 and 180 degrees; 1520003 for a curve of another kind.
Math::Point3 CentreOfCurve(tag_t conic) {
    EVC_scoped_curve evaluator(EVC_initialize(conic));
    const int kind = EVC_ask_curve_type(evaluator.curve);
    const int circular = EVC_ask_circular_kind(evaluator.curve);
    if (kind != circular && (circular == EVC_arc || circular == EVC_ellipse)) {
        double start[3], opposite[3];
        if (em0230(conic, 0, 0.0, start) == 0 && em0230(conic, 0, 180.0, opposite) == 0) {
            const Math::Point3 a{start[0], start[1], start[2]}, b{opposite[0], opposite[1], opposite[2]};
            return a + 0.5 * (b - a);
        }
    }
    if (kind == EVC_arc) {
        EVC_arc_s arc{};
        EVC_ask_arc_data(evaluator.curve, &arc);
        return Math::Point3{arc.centre[0], arc.centre[1], arc.centre[2]};
    }
    EVC_conic_s data{};
    int status = 1;
    if (kind == EVC_ellipse) status = EVC_ask_ellipse_data(evaluator.curve, &data);
    if (kind == EVC_parabola) status = EVC_ask_parabola_data(evaluator.curve, &data);
    if (kind == EVC_hyperbola) status = EVC_ask_hyperbola_data(evaluator.curve, &data);
    if (status != 0) ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_CONICAL, "Curve %u is not conical", conic);
    return Math::Point3{data.centre[0], data.centre[1], data.centre[2]};
}

template <typename Parms>
Parms* DefinitionOf(tag_t point, int classId) {
    if (!SO_is_so(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), classId) ? static_cast<Parms*>(parms) : nullptr;
}

}  // namespace

namespace Orvo {

SO_evaluate_status_t POINT_center_of_conic_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                       Math::Point3* position) {
    const tag_t owner = AskOwnerTag(), conic = GetConic();
    *position = current;
    if (!Core::RefIsSet(conic) || RM_ask_sleep_state(conic))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_center_of_conic_parms::evaluate_point_parms",
                             "point %u: conic %u is missing or asleep", owner, conic);
    if (IsFace(conic)) {
        int type = 0, sense = 0;
        double point[3], direction[3], box[6], radius = 0.0, second = 0.0;
        TX_face_ask_data(conic, &type, point, direction, box, &radius, &second, &sense);
        *position = Math::Point3{point[0], point[1], point[2]};
    } else {
        *position = CentreOfCurve(conic);
    }
    IP_scale_point_if_mixed_units(owner, conic, position->data());
    return SO_evaluate_ok;
}

SO_evaluate_status_t POINT_on_arc_at_angle_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                       Math::Point3* position) {
    const tag_t owner = AskOwnerTag(), arc = GetArc();
    *position = current;
    if (!Core::RefIsSet(arc))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_on_arc_at_angle_parms::evaluate_point_parms",
                             "point %u: no arc", owner);
    const double radians = SCALAR_ask_double(GetAngle());
    if (IsEdge(arc)) {
        // On an edge the angle is taken as the edge curve's parameter, which is
        // the angle only where the edge's curve is parametrised by it (circles).
        // An edge without an evaluator leaves the point where it was.
        EVC_scoped_curve evaluator(evcrvu(arc));
        if (!evaluator.curve) return SO_evaluate_ok;
        double at[3];
        if (evcrve(evaluator.curve, 0, radians, at) != 0)
            return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_on_arc_at_angle_parms::evaluate_point_parms",
                                 "point %u: edge %u not evaluated at %g", owner, arc, radians);
        *position = Math::Point3{at[0], at[1], at[2]};
        IP_scale_point_if_mixed_units(owner, arc, position->data());
        return SO_evaluate_ok;
    }
    double degrees = radians * Math::kDegreesPerRadian;
    if (IsConic(arc)) {
        // The ellipse's point at the angle from its major axis; a parabola or
        // hyperbola has no point at an angle.
        if (!PositionOnCircleOrEllipse(arc, degrees, position))
            return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_on_arc_at_angle_parms::evaluate_point_parms",
                                 "point %u: conic %u is no ellipse", owner, arc);
        IP_scale_point_if_mixed_units(owner, arc, position->data());
        return SO_evaluate_ok;
    }
    if (!IsArc(arc))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_on_arc_at_angle_parms::evaluate_point_parms",
                             "point %u: %u is no arc", owner, arc);
    if (GetXform() != NULL_TAG && !AngleFromXform(FrameOf(arc), GetXform(), degrees, &degrees))
        return SO_evaluate_ok;  // no reference direction in the arc's plane: the point stays
    *position = PositionOnArc(arc, degrees);
    IP_scale_point_if_mixed_units(owner, arc, position->data());
    return SO_evaluate_ok;
}

SO_evaluate_status_t POINT_quadrant_point_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                                                      Math::Point3* position) {
    const tag_t owner = AskOwnerTag(), curve = GetCurve();
    *position = current;
    if (!Core::RefIsSet(curve) || RM_ask_sleep_state(curve) ||
        !PositionOnCircleOrEllipse(curve, 90.0 * GetQuadrant(), position))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_quadrant_point_parms::evaluate_point_parms",
                             "point %u: %u is missing, asleep or no circle or ellipse", owner, curve);
    IP_scale_point_if_mixed_units(owner, curve, position->data());
    return SO_evaluate_ok;
}

// ---- Interpart linking, extraction and the navigator -------------------------------------

namespace {

// A save-as of the part of `parent` seen through the point's transform: the
// parent joins the first list, the context's instance the second.
bool DetectSaveAs(POINT_parms* parms, tag_t parent, tag_t** parents, tag_t** xforms, int* count) {
    const bool saved = parms->POINT_parms::detect_save_as(parents, xforms, count);
    const bool moved =
        IP_detect_save_as(parent, IP_ask_xform_of_point_parms(parms->AskOwnerTag()), count, xforms, parents);
    return saved || moved;
}

// The owner asks through the point's transform alone; any other referrer about
// the definition's first reference (the conic or the arc).
bool CanBeReassociated(POINT_parms* parms, OM::Object* referrer, int index, tag_t candidate) {
    constexpr int kFirstReference = 0;
    const tag_t xform = IP_ask_xform_of_point_parms(parms->AskOwnerTag());
    if (referrer == parms->AskOwner()) return IP_can_be_reassociated(xform, candidate);
    return IP_can_be_reassociated(kFirstReference, xform, candidate, index);
}

void AddToNavigator(OM::Object* navigator, tag_t object) {
    OM::Object* existing = object != NULL_TAG ? TAG_ask_pointer_of_tag(object) : nullptr;
    if (existing) DOCUNAV_add_objects_to_folder(navigator, nullptr, 1, &existing);
}

}  // namespace

int POINT_center_of_conic_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetConic(), parents, xforms);
}

bool POINT_center_of_conic_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    return DetectSaveAs(this, GetConic(), parents, xforms, count);
}

bool POINT_center_of_conic_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool,
                                                                tag_t candidate) {
    return CanBeReassociated(this, referrer, index, candidate);
}

bool POINT_center_of_conic_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    if (!POINT_parms::can_so_update(blocking, pending))
        return points::AskAgainAfterTellingReferrers(AskOwnerTag(), GetConic(),
                                                     [&] { return POINT_parms::can_so_update(blocking, pending); });
    return GetConic() != NULL_TAG;
}

tag_t POINT_center_of_conic_parms::create_direction(SO_update_option_t option) {
    const tag_t conic = GetConic();
    if (conic == NULL_TAG) return NULL_TAG;
    const tag_t point = AskOwnerTag();
    const tag_t part = PART_ask_part_of_object(point);
    if (!PART_is_part_fully_loaded(part))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NO_DIRECTION_PART, "Cannot create direction in %u", part);
    const tag_t direction = ES_create_axis_of_conic(part, option, conic, true);
    if (direction == NULL_TAG || !IsEdge(conic)) return direction;
    // The axis of an edge has no sense of its own: the first face of the edge
    // whose normal at the centre runs along the axis, either way, decides it.
    int n = 0;
    tag_t* faces = nullptr;
    PX_edge_ask_faces_sm(conic, &n, &faces);
    const std::unique_ptr<tag_t, void (*)(void*)> owned(faces, SM_free);
    Math::Point3 at;
    ES_ask_coordinates_of_point(point, at.data());
    const Math::Vector3 axis = ES_ask_direction_vector(direction);
    for (int i = 0; i < n; ++i) {
        double normal[3];
        if (MDL_CMP_ask_face_normal_at_point(faces[i], at.data(), normal) != 0) continue;
        const double along = Math::Dot(normal, axis.data());
        if (std::fabs(1.0 - along) <= kAxisAlongNormal) break;
        if (std::fabs(-1.0 - along) <= kAxisAlongNormal) {
            ES_flip_direction(direction);
            break;
        }
    }
    return direction;
}

void POINT_center_of_conic_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    const tag_t conic = GetConic();
    const OM::Object* object = conic != NULL_TAG ? TAG_ask_pointer_of_tag(conic) : nullptr;
    if (object && !OM_is_stub(object)) AddToNavigator(navigator, conic);
}

int POINT_on_arc_at_angle_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetArc(), parents, xforms);
}

bool POINT_on_arc_at_angle_parms::detect_save_as(tag_t** parents, tag_t** xforms, int* count) {
    return DetectSaveAs(this, GetArc(), parents, xforms, count);
}

bool POINT_on_arc_at_angle_parms::can_reference_be_reassociated(OM::Object* referrer, int index, bool,
                                                                tag_t candidate) {
    return CanBeReassociated(this, referrer, index, candidate);
}

tag_t POINT_on_arc_at_angle_parms::ask_extract_scalar() { return GetAngle(); }

void POINT_on_arc_at_angle_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    AddToNavigator(navigator, GetArc());
}

int POINT_quadrant_point_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    return points::OneDefiningEntity(GetCurve(), parents, xforms);
}

// A conic in another part than the copy stays the copy's conic: it is cleared
// while the base copy maps the parents, and set again afterwards.
int POINT_center_of_conic_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const tag_t conic = GetConic();
    const bool foreign = conic != NULL_TAG && PART_ask_part_of_object(conic) != PART_ask_part_of_object(target);
    int code = 0;
    {
        const points::TagClearedForScope cleared(conic, [this](tag_t t) { SetConic(t); }, foreign);
        code = POINT_parms::copy(source, closure, target);
    }
    if (code != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_CENTRE);
        return code;
    }
    auto* copied = static_cast<POINT_center_of_conic_parms*>(SO_ask_parms(target));
    const OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    const tag_t conicCopy = foreign ? conic : (map ? OM_lookup_in_tag_map(map, conic) : NULL_TAG);
    if (conicCopy == NULL_TAG) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_CENTRE);
        return POINT_ERR_COPY;
    }
    copied->SetConic(conicCopy);
    return 0;
}

int POINT_on_arc_at_angle_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const int code = POINT_parms::copy(source, closure, target);
    if (code != 0) return code;
    const OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    if (map && OM_lookup_in_tag_map(map, GetArc()) != NULL_TAG) return 0;
    CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY_ON_ARC);
    return POINT_ERR_COPY;
}

SO_evaluate_status_t POINT_sphere_center_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                     Math::Point3* position) {
    double centre[3], radius = 0.0;
    if (CONSTRAINT_ask_defining_sphere(GetFace(), centre, &radius) != 0)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_SPHERICAL, "Face is not spherical");
    *position = Math::Point3{centre[0], centre[1], centre[2]};
    return SO_evaluate_ok;
}

// Outside a drawing member view the circle is taken in the plane of constant z
// through its centre: the centre's z is the point's, so that the point lies in
// that plane whatever it held before.
SO_evaluate_status_t POINT_quad_with_angle_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                       Math::Point3* position) {
    const tag_t arc = GetArc();
    double centre[3], radius = 0.0;
    ES_ask_absolute_center_of_arc(arc, centre);  // the views map model points
    ES_ask_radius_of_arc(arc, &radius);
    const tag_t view = ES_VDG_ask_first_view(arc);
    if (view == NULL_TAG) return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "arc %u is shown in no view", arc);
    double c2[2] = {centre[0], centre[1]}, on[2];
    const bool member = VIEW_is_drafting_member(view);
    if (member) {
        if (MAP_model_to_drawing(view, centre, c2) != 0)
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "view %u maps no drawing point", view);
        radius /= VIEW_ask_scale(view);
    }
    h220(c2, radius, GetAngle(), on);
    if (member) {
        if (MAP_drawing_to_model(view, on, position->data()) != 0)
            return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "view %u maps no model point", view);
    } else {
        *position = Math::Point3{on[0], on[1], centre[2]};
    }
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t POINT_create_on_quadrant_with_angle(tag_t part, SO_update_option_t option, tag_t arc, double angle) {
    if (CAEGEOM_UTILITY_has_cae_input(&arc, 1))
        return CAEGEOM_UTILITY_point_create_on_quadrant_with_angle(part, arc, angle);
    if (arc == NULL_TAG || !IsArc(arc)) ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is no arc", arc);
    if (!(angle >= 0.0 && angle <= Math::kTwoPi))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "angle %g outside 0 to 2 pi", angle);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_quad_with_angle_parmsClassId);
        auto* parms = static_cast<POINT_quad_with_angle_parms*>(SO_ask_parms(point));
        parms->SetArc(arc);
        parms->SetAngle(angle);
        SO_update_called_from_create(point, option);
        return point;
    });
}

tag_t POINT_create_center_of_conic(tag_t part, SO_update_option_t option, tag_t conic) {
    if (CAEGEOM_UTILITY_has_cae_input(&conic, 1))
        return CAEGEOM_UTILITY_point_create_center_of_conic(part, option, conic);
    if (!Core::RefIsSet(conic) || !TAG_ask_tag_loaded(conic) || !RM_is_entity(conic))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is no conic", conic);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_center_of_conic_parmsClassId);
        static_cast<POINT_center_of_conic_parms*>(SO_ask_parms(point))->SetConic(conic);
        SO_update_called_from_create(point, option);
        return point;
    });
}

tag_t POINT_create_on_arc_at_angle(tag_t part, SO_update_option_t option, tag_t arc, tag_t angle, tag_t xform) {
    if (CAEGEOM_UTILITY_has_cae_input(&arc, 1))
        return CAEGEOM_UTILITY_point_create_on_arc_at_angle(part, option, arc, angle, xform);
    CheckArcConicOrEdge(arc);
    SCALAR_check_scalar(angle);
    if (xform != NULL_TAG &&
        (!TAG_ask_tag_loaded(xform) || !RM_is_entity(xform) || RM_ask_entity_type(xform) != XFORM_ENTITY_TYPE))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is not a transform", xform);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_on_arc_at_angle_parmsClassId);
        auto* parms = static_cast<POINT_on_arc_at_angle_parms*>(SO_ask_parms(point));
        parms->SetArc(arc);
        parms->SetAngle(angle);
        parms->SetXform(xform);
        SO_update_called_from_create(point, option);
        return point;
    });
}

tag_t POINT_create_quadrant_point(tag_t part, SO_update_option_t option, tag_t curve, short quadrant) {
    CheckCircleOrEllipse(curve);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_quadrant_point_parmsClassId);
        auto* parms = static_cast<POINT_quadrant_point_parms*>(SO_ask_parms(point));
        parms->SetCurve(curve);
        parms->SetQuadrant(quadrant);
        SO_update_called_from_create(point, option);
        return point;
    });
}

tag_t POINT_create_sphere_center(tag_t part, SO_update_option_t option, tag_t face) {
    if (CAEGEOM_UTILITY_has_cae_input(&face, 1)) return CAEGEOM_UTILITY_point_create_sphere_center(part, option, face);
    if (!Core::RefIsSet(face) || !TAG_ask_tag_loaded(face) || !RM_is_entity(face))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is no face", face);
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, POINT_sphere_center_parmsClassId);
        static_cast<POINT_sphere_center_parms*>(SO_ask_parms(point))->SetFace(face);
        SO_update_called_from_create(point, option);
        return point;
    });
}

void POINT_ask_center_conic(tag_t point, tag_t* conic) {
    *conic = NULL_TAG;
    if (auto* parms = DefinitionOf<POINT_center_of_conic_parms>(point, POINT_center_of_conic_parmsClassId))
        *conic = parms->GetConic();
}

void POINT_ask_arc_angle_scalar(tag_t point, tag_t* arc, tag_t* angle) {
    *arc = *angle = NULL_TAG;
    if (auto* parms = DefinitionOf<POINT_on_arc_at_angle_parms>(point, POINT_on_arc_at_angle_parmsClassId)) {
        *arc = parms->GetArc();
        *angle = parms->GetAngle();
    }
}

void POINT_ask_arc_angle_xform(tag_t point, tag_t* xform) {
    *xform = NULL_TAG;
    if (auto* parms = DefinitionOf<POINT_on_arc_at_angle_parms>(point, POINT_on_arc_at_angle_parmsClassId))
        *xform = parms->GetXform();
}

// The angle scalar's class is checked before its source is read: a constant or
// expression scalar handed as the angle answers no expression.
void POINT_ask_arc_angle_exp(tag_t point, tag_t* arc, tag_t* expression) {
    *arc = *expression = NULL_TAG;
    auto* parms = DefinitionOf<POINT_on_arc_at_angle_parms>(point, POINT_on_arc_at_angle_parmsClassId);
    if (!parms) return;
    *arc = parms->GetArc();
    auto* extract = DefinitionOf<SCALAR_extract_parms>(parms->GetAngle(), SCALAR_extract_parmsClassId);
    if (!extract) return;
    const tag_t source = extract->GetSourceScalar();
    if (DefinitionOf<SO_parms>(source, SCALAR_exp_parmsClassId)) *expression = SCALAR_ask_exp(source);
}

void POINT_ask_angle_exp(tag_t point, tag_t* expression) {
    tag_t arc = NULL_TAG;
    POINT_ask_arc_angle_exp(point, &arc, expression);
}
