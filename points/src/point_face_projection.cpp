// Points where a line meets a face (see the header).
#include "points/point_face_projection.h"

#include <array>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_dirr.h"
#include "core/es_dirr_csys.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docusolid/intersect_objects.h"
#include "docutools/docutools.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_from_scalars.h"
#include "points/point_intersection.h"
#include "point_internal.h"
#include "scalars/scalar.h"

using namespace Orvo;

namespace {

// The hits of the line with the face, in part units along the line.
struct Hits {
    // Number of hits; zero when the line misses the face. The evaluators test it before they read
    // the array.
    int count = 0;
    // Packed coordinates, three doubles per hit: hit i starts at index 3 * i, so two hits fill
    // indexes 0 to 5.
    double* points = nullptr;
    // The intersection call fills both members, and the array it hands back then belongs to this
    // object until the destructor frees it.
    Hits(tag_t face, bool bounded, const double point[3], const double direction[3]) {
        PX_intersect_face_and_unbounded_line(face, bounded, point, direction, &count, &points);
    }
    ~Hits() { SM_free(points); }
    // Copying is ruled out because two objects holding the same array would both free it.
    Hits(const Hits&) = delete;
    Hits& operator=(const Hits&) = delete;
};

// Reads the coordinates without checking the tag, so the caller must know that it names a point.
// Evaluations with optional references test them first.
Math::Point3 PositionOf(tag_t point) {
    Math::Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

// The hit nearest the point among hits of a line along the direction.
Math::Point3 Nearest(const Hits& hits, const Math::Point3& to, const Math::Vector3& direction) {
    // Needs at least one hit: both callers raise on an empty result before they come here.
    Math::Point3 closest;
    PNT3_ask_closest_point(to.data(), direction.data(), hits.count, hits.points, closest.data());
    return closest;
}

bool IsFace(tag_t tag) {
    // The order matters: the null and loaded tests shield the entity queries after them from a tag
    // that has no object in memory.
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag) || !RM_is_entity(tag)) return false;
    // A face is recognised by its nonzero tavrid tag, not by an entity type as in IsPoint and
    // IsCsys.
    return ES_solid_ask_tavrid_tag(tag) != 0;
}

bool IsPoint(tag_t tag) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == ES_POINT_TYPE;
}

// The word completes the message, so Refuse("face", 57) reports "57 is no face". Faces, directions
// and coordinate systems share the error code used for points. Callers have no return after it and
// count on it not coming back.
void Refuse(const char* what, tag_t tag) {
    ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%u is no %s", tag, what);
}

bool IsCsys(tag_t tag) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == ES_CSYS_TYPE;
}

// The plane type serves as an array index in the two order functions below, so a value outside 0
// to 2 would reach past their three entries.
bool IsPlaneType(int planeType) { return planeType >= 0 && planeType < 3; }

// In-plane coordinates (u, v, w), w along the plane's normal axis, in the
// coordinate system's order for the plane type: u and v on the two axes after the
// normal axis, cyclically.
std::array<tag_t, 3> ToSystemOrder(const std::array<tag_t, 3>& inPlane, int planeType) {
    std::array<tag_t, 3> system{};
    // For plane type 1, u lands at index 2, v wraps round to index 0 and w takes index 1.
    system[(planeType + 1) % 3] = inPlane[0];
    system[(planeType + 2) % 3] = inPlane[1];
    system[planeType] = inPlane[2];
    return system;
}

// The inverse of ToSystemOrder for the same plane type. With type 1, {x, y, z} becomes {z, x, y},
// and ToSystemOrder puts the three back in their places.
std::array<tag_t, 3> ToPlaneOrder(const std::array<tag_t, 3>& system, int planeType) {
    return {system[(planeType + 1) % 3], system[(planeType + 2) % 3], system[planeType]};
}

// The csys-three-scalars definition of an owned projection point; null when the
// point is no longer one.
POINT_csys_3_scalars_parms* CsysPointDefinition(tag_t point) {
    // Both tests come before the definition is asked for: the reference may have been cleared, or
    // the point may have no definition at all.
    if (!Core::RefIsSet(point) || !SO_is_so(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    // The class test is what makes the static_cast valid; subclasses pass as well. SetCsys and
    // SetPlaneType take a null answer as nothing to adjust.
    return parms && OM::IsSubClass(parms->GetClassId(), POINT_csys_3_scalars_parmsClassId)
               ? static_cast<POINT_csys_3_scalars_parms*>(parms)
               : nullptr;
}

// An unset reference is ignored. The deletion takes effect at once, so callers put another
// reference in place of the tag before they come here.
void DeleteNow(tag_t tag) {
    OM::Object* object = Core::RefIsSet(tag) ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (object) UPDATE_delete_objects_immediately(1, &object);
}

// classId must name the class given as Parms, because the new point's definition is cast to it
// unchecked. The fill step stores the parents before the update call, which would otherwise meet
// an empty definition. The whole sequence runs as one undoable step.
template <class Parms, class Fill>
tag_t Create(tag_t part, SO_update_option_t option, int classId, Fill fill) {
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, classId);
        fill(static_cast<Parms*>(SO_ask_parms(point)));
        SO_update_called_from_create(point, option);
        return point;
    });
}

}  // namespace

namespace Orvo {

// The line starts at the reference point and runs through the point. It is unbounded both ways, so
// a hit behind the reference point counts too, and the hit nearest the point is taken.
SO_evaluate_status_t POINT_face_two_points_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                       Math::Point3* position) {
    const tag_t face = GetFace(), point = GetPoint(), ref = GetRefPoint();
    const Math::Point3 p = PositionOf(point), r = PositionOf(ref);
    const Math::Vector3 offset = p - r;
    const double tol = EQ_ask_length_tolerance();
    // Comparing squares avoids a root. Points closer than the length tolerance give no usable
    // direction, and the test keeps such an offset from being normalised below.
    if (Math::Dot(offset, offset) <= tol * tol)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_SAME_POINTS,
                    "Point %u and ref_point %u are the same.  Cannot determine vector to intersect face %u", point, ref,
                    face);
    Math::Vector3 d;
    Math::Unit(offset.data(), tol, d.data());
    // The stored flag has the opposite sense to the argument: extend set means the intersection is
    // not bounded.
    const Hits hits(face, !GetExtend(), r.data(), d.data());
    if (hits.count <= 0)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_INTERSECT,
                    "Cannot intersect vector through point %u and point %u with face %u", ref, point, face);
    *position = Nearest(hits, p, d);
    return SO_evaluate_ok;
}

// The line is the vector's own point and direction. The number of hits decides the rest: none
// raises, one is the answer, several are settled by the hint point.
SO_evaluate_status_t POINT_surface_vector_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                      Math::Point3* position) {
    const tag_t face = GetFace(), vector = GetVector(), hint = GetHintPoint();
    const Math::Vector3 d = ES_ask_direction_vector(vector);
    const Math::Point3 a = ES_ask_direction_point(vector);
    // Here the stored flag is passed on as it is, while the two-point definition inverts its
    // extend flag.
    const Hits hits(face, GetBounded(), a.data(), d.data());
    if (hits.count <= 0)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_INTERSECT, "Cannot intersect vector through face %u", face);
    // A single hit is taken without looking at the hint, so a definition with a null hint works as
    // long as the line meets the face once.
    if (hits.count == 1) {
        *position = Math::Point3{hits.points[0], hits.points[1], hits.points[2]};
        return SO_evaluate_ok;
    }
    // Several hits need the hint point. The error carries a code of its own:
    // where errors become result codes, 0 would read as success.
    if (hint == NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_MULTIPLE_HITS, "Multiple intesection points found.");
    *position = Nearest(hits, PositionOf(hint), d);
    return SO_evaluate_ok;
}

// Only hits ahead of the point count; without one the evaluation fails and
// writes nothing, so that the point keeps its last position, out of date.
SO_evaluate_status_t POINT_projected_along_direction_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                                 Math::Point3* position) {
    const tag_t face = GetFace(), direction = GetDirection(), point = GetPoint();
    // A projection whose point or direction is still to be given places nothing.
    if (!Core::RefIsSet(direction) || !Core::RefIsSet(point))
        return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: no point or direction to project along",
                             AskOwnerTag());
    // Read after the test above, since both calls need references that are set.
    const Math::Vector3 d = ES_ask_direction_vector(direction);
    const Math::Point3 p = PositionOf(point);
    // The line runs through the projected point itself, and the intersection is bounded whatever
    // the definition holds: there is no flag for it here.
    const Hits hits(face, true, p.data(), d.data());
    for (int i = 0; i < hits.count; ++i) {
        const Math::Point3 q{hits.points[3 * i], hits.points[3 * i + 1], hits.points[3 * i + 2]};
        // Only the sign matters, so the direction need not have unit length. With p at the origin
        // and d = (0, 0, 1), a hit at z = -2 gives -2 and is passed over, while z = 0 or z = 3 is
        // accepted. The first accepted hit in array order wins; distances are not compared.
        if (Math::Dot(q - p, d) >= 0.0) {
            *position = q;
            return SO_evaluate_ok;
        }
    }
    return RDEBUG_REFUSE(SO_evaluate_failed, __func__, "point %u: no hit with face %u ahead along the direction",
                         AskOwnerTag(), face);
}

// ---- Projection in the frame of a coordinate system --------------------------------------

tag_t PointProjectToFaceUsingPlaneOfCsysParms::NewPoint(tag_t part, SO_update_option_t option, tag_t face, tag_t csys,
                                                        int planeType, tag_t direction) {
    // Every input is checked before Create runs, so a refused one leaves no new point behind. A
    // null direction is valid and asks for the plane's normal. No projection point is stored yet:
    // SetProjectionPoint or SetProjectionPointCoordinates gives it later.
    if (!IsFace(face)) Refuse("face", face);
    if (!IsCsys(csys)) Refuse("coordinate system", csys);
    if (!IsPlaneType(planeType))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Invalid plane type %d", planeType);
    if (direction != NULL_TAG && !ES_is_direction(direction)) Refuse("direction", direction);
    return Create<PointProjectToFaceUsingPlaneOfCsysParms>(
        part, option, PointProjectToFaceUsingPlaneOfCsysParmsClassId,
        [&](auto* p) { p->Init(part, option, face, csys, planeType, direction); });
}

void PointProjectToFaceUsingPlaneOfCsysParms::Init(tag_t part, SO_update_option_t option, tag_t face, tag_t csys,
                                                   int planeType, tag_t direction) {
    SetFace(face);
    SetStoredCsys(csys);
    SetStoredPlaneType(planeType);
    // The stored type records who owns the direction, and the setters below rely on it when they
    // decide whether to delete or redefine it.
    if (direction != NULL_TAG) {
        SetStoredDirectionType(DirectionTypeGiven);
        POINT_projected_along_direction_parms::SetDirection(direction);
    } else {
        SetStoredDirectionType(DirectionTypeNormalToPlane);
        // The base setter is named on purpose: this class's own SetDirection would mark the new
        // direction as given, and it would then no longer follow the coordinate system.
        POINT_projected_along_direction_parms::SetDirection(
            ES_create_direction_from_csys(part, option, csys, planeType));
    }
}

// Only a direction this definition made is deleted with it: a given one may
// have other users.
void PointProjectToFaceUsingPlaneOfCsysParms::SetDirection(tag_t direction) {
    const tag_t previous = GetDirection();
    // Setting the same direction again must do nothing; otherwise an owned one would be deleted
    // while the definition still refers to it.
    if (direction == previous) return;
    if (direction != NULL_TAG && !ES_is_direction(direction)) Refuse("direction", direction);
    // Ownership is read before the type changes below. The new reference is stored before the old
    // direction goes, so the definition does not point at a deleted object. Null is accepted and
    // clears the direction.
    const bool owned = GetStoredDirectionType() == DirectionTypeNormalToPlane;
    POINT_projected_along_direction_parms::SetDirection(direction);
    if (owned) DeleteNow(previous);
    SetStoredDirectionType(DirectionTypeGiven);
}

// The owned direction follows the coordinate system again. A direction that was
// given is not redefined (others may use it): a new owned one takes its place.
void PointProjectToFaceUsingPlaneOfCsysParms::SetDirectionNormalToPlane() {
    // An owned direction already follows, because SetCsys and SetPlaneType redefine it in place.
    if (GetStoredDirectionType() == DirectionTypeNormalToPlane) return;
    const tag_t owner = AskOwnerTag();
    const tag_t direction = ES_create_direction_from_csys(owner, SO_ask_update_option(owner), GetStoredCsys(),
                                                          GetStoredPlaneType());
    // The previous direction was a given one here, so it is replaced but not deleted. The base
    // setter leaves the type alone, and the next line sets it.
    POINT_projected_along_direction_parms::SetDirection(direction);
    SetStoredDirectionType(DirectionTypeNormalToPlane);
}

// As SetDirection: only an owned point is deleted.
void PointProjectToFaceUsingPlaneOfCsysParms::SetProjectionPoint(tag_t point) {
    const tag_t previous = GetPoint();
    if (point == previous) return;
    if (point != NULL_TAG && !IsPoint(point)) Refuse("point", point);
    // Read before the type is overwritten. A null point also ends as given, which
    // SetProjectionPointCoordinates has to correct after it clears the old point through this
    // method.
    const bool owned = GetStoredPointType() == PointTypeCoordinates;
    SetPoint(point);
    if (owned) DeleteNow(previous);
    SetStoredPointType(PointTypeGiven);
}

// Builds an owned point from two expressions. Each is wrapped in a scalar, and a constant zero is
// the third coordinate, which keeps the point in the chosen plane through the system's origin.
void PointProjectToFaceUsingPlaneOfCsysParms::SetProjectionPointCoordinates(tag_t u, tag_t v) {
    const tag_t owner = AskOwnerTag();
    // Refused at every checking level: nothing is made from a missing coordinate.
    if (owner == NULL_TAG || u == NULL_TAG || v == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "this->subobject_owner != NULL && u && v");
    const SO_update_option_t option = SO_ask_update_option(owner);
    const std::array<tag_t, 3> inPlane = {SCALAR_create_exp(owner, option, u, 1),
                                          SCALAR_create_exp(owner, option, v, 1),
                                          SCALAR_create_double(owner, option, 0.0, 1)};
    // With plane type 2, u becomes X, v becomes Y and the zero becomes Z; with type 0 they become
    // Y, Z and X.
    const std::array<tag_t, 3> system = ToSystemOrder(inPlane, GetStoredPlaneType());
    // Releases the former point, deleting it if it was made here, before the new one is stored.
    SetProjectionPoint(NULL_TAG);
    SetPoint(POINT_create_csys_3_scalars(owner, option, system.data(), GetStoredCsys()));
    // Must come last, since the release above may have set the type to given.
    SetStoredPointType(PointTypeCoordinates);
}

// A given direction or point stays as it is; those owned by this definition are moved to the new
// system.
void PointProjectToFaceUsingPlaneOfCsysParms::SetCsys(tag_t csys) {
    if (!IsCsys(csys)) Refuse("coordinate system", csys);
    SetStoredCsys(csys);
    if (GetStoredDirectionType() == DirectionTypeNormalToPlane && Core::RefIsSet(GetDirection())) {
        // Redefined in place, so the stored tag stays valid; logging it makes the update pick up
        // the change.
        ES_define_direction_from_csys(GetDirection(), csys, GetStoredPlaneType());
        UPDATE_log_entity_to_update(GetDirection());
    }
    if (GetStoredPointType() == PointTypeCoordinates)
        if (POINT_csys_3_scalars_parms* point = CsysPointDefinition(GetPoint())) {
            // The scalars are kept, so the same coordinates are now measured in the new system.
            point->SetCsys(csys);
            UPDATE_log_entity_to_update(GetPoint());
        }
}

// An owned point keeps its in-plane coordinates: its scalars move to the axes of
// the new plane.
void PointProjectToFaceUsingPlaneOfCsysParms::SetPlaneType(int planeType) {
    const int old = GetStoredPlaneType();
    if (planeType == old) return;
    if (!IsPlaneType(planeType))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_INVALID_INPUT, "Invalid plane type %d", planeType);
    if (GetStoredDirectionType() == DirectionTypeNormalToPlane && Core::RefIsSet(GetDirection())) {
        // Takes the argument, not the stored type, which holds the old value until the end of the
        // method.
        ES_define_direction_from_csys(GetDirection(), GetStoredCsys(), planeType);
        UPDATE_log_entity_to_update(GetDirection());
    }
    if (GetStoredPointType() == PointTypeCoordinates)
        if (POINT_csys_3_scalars_parms* point = CsysPointDefinition(GetPoint())) {
            // The old type is about to serve as an index, so a stored value outside 0 to 2 stops
            // here.
            if (!IsPlaneType(old)) ERROR_internal(__FILE__, __LINE__, "default of switch should never be reached");
            // Going from plane type 2 to 0, the scalars (X, Y, Z) = (u, v, w) are read as u, v, w
            // and written back as X = w, Y = u, Z = v.
            const std::array<tag_t, 3> inPlane = ToPlaneOrder({point->GetX(), point->GetY(), point->GetZ()}, old);
            const std::array<tag_t, 3> system = ToSystemOrder(inPlane, planeType);
            point->SetX(system[0]);
            point->SetY(system[1]);
            point->SetZ(system[2]);
            UPDATE_log_entity_to_update(GetPoint());
        }
    SetStoredPlaneType(planeType);
}

tag_t PointProjectToFaceUsingPlaneOfCsysParms::GetCsys() const { return GetStoredCsys(); }
int PointProjectToFaceUsingPlaneOfCsysParms::GetPlaneType() const { return GetStoredPlaneType(); }
int PointProjectToFaceUsingPlaneOfCsysParms::GetDirectionType() const { return GetStoredDirectionType(); }
int PointProjectToFaceUsingPlaneOfCsysParms::GetPointType() const { return GetStoredPointType(); }

}  // namespace Orvo

tag_t POINT_create_face_two_points(tag_t part, SO_update_option_t option, tag_t face, tag_t point, tag_t refPoint,
                                   bool extend) {
    // Giving the same point twice passes these checks; the evaluation is what raises when the two
    // positions coincide.
    if (!IsFace(face)) Refuse("face", face);
    if (!IsPoint(point)) Refuse("point", point);
    if (!IsPoint(refPoint)) Refuse("point", refPoint);
    return Create<POINT_face_two_points_parms>(part, option, POINT_face_two_points_parmsClassId, [&](auto* p) {
        p->SetFace(face);
        p->SetPoint(point);
        p->SetRefPoint(refPoint);
        p->SetExtend(extend);
    });
}

tag_t POINT_create_surface_vector(tag_t part, SO_update_option_t option, tag_t face, tag_t vector, tag_t hint,
                                  bool bounded) {
    if (!IsFace(face)) Refuse("face", face);
    if (!ES_is_direction(vector)) Refuse("direction", vector);
    // The hint may be null at creation, because it is needed only when the line meets the face
    // more than once.
    if (hint != NULL_TAG && !IsPoint(hint)) Refuse("point", hint);
    return Create<POINT_surface_vector_parms>(part, option, POINT_surface_vector_parmsClassId, [&](auto* p) {
        p->SetFace(face);
        p->SetVector(vector);
        p->SetHintPoint(hint);
        p->SetBounded(bounded);
    });
}

tag_t POINT_create_projected_along_direction(tag_t part, SO_update_option_t option, tag_t face, tag_t direction,
                                             tag_t point) {
    if (!IsFace(face)) Refuse("face", face);
    if (!ES_is_direction(direction)) Refuse("direction", direction);
    // Point and direction are both required here, although the evaluation copes with either being
    // unset for the coordinate-system variant.
    if (!IsPoint(point)) Refuse("point", point);
    return Create<POINT_projected_along_direction_parms>(part, option, POINT_projected_along_direction_parmsClassId,
                                                         [&](auto* p) {
                                                             p->SetFace(face);
                                                             p->SetDirection(direction);
                                                             p->SetPoint(point);
                                                         });
}
