// Points from other points: the evaluations of the between-points, midpoint,
// offset, projected, mirrored and on-axis definitions, the copy of the
// between-points definition, their creators and queries.
#include "points/point_from_points.h"

#include <cmath>
#include <numbers>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/caegeom_utility.h"
#include "core/es_axis.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"

using namespace Orvo;

namespace {

// Entity types as RM_ask_entity_type answers them; the creators below compare against these two.
constexpr int kPointType = 2;
constexpr int kAxisType = 241;
// Offsets of pxclpt's answer: the distance, two parameters and their count come
// before the closest position.
constexpr int kClosestPositionAt = 4;

// Short-circuit order matters: the type is asked only of a loaded entity.
bool IsOfType(tag_t tag, int type) {
    return tag != NULL_TAG && TAG_ask_tag_loaded(tag) && RM_is_entity(tag) && RM_ask_entity_type(tag) == type;
}

// Raises unless the type matches exactly. The debug name is looked up only for a tag that is not
// null, so a null one is reported as "null tag".
void CheckType(tag_t tag, int type, const char* className) {
    if (!IsOfType(tag, type))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "%s %u is not of class %s",
                    tag != NULL_TAG ? OM_ask_debug_object_name_of_tag(tag) : "null tag", tag, className);
}

void CheckPoint(tag_t tag) { CheckType(tag, kPointType, "POINT_c"); }

// Asks only that the object is loaded, not what kind it is. Whether it can answer a closest point
// shows at evaluation, in ClosestPoint.
void CheckObject(tag_t tag) {
    if (tag == NULL_TAG || !TAG_ask_tag_loaded(tag))
        ERROR_raise(__FILE__, __LINE__, POINT_ERR_NOT_A_POINT, "object %u is not loaded", tag);
}

Math::Point3 PositionOf(tag_t point) {
    Math::Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

// The version-gated parent check: a current point whose parent is out of date
// waits for it.
bool ParentIsStale(tag_t owner, tag_t parent) {
    // All four conditions must hold. An owner without the version mark does not wait, and a null
    // parent does not count as out of date.
    return SO_is_so(owner) && SO_is_qv75_version_set(owner) && parent != NULL_TAG && RM_ask_out_of_date_state(parent);
}

// classId must belong to Parms, since the cast rests on that test alone. A point without a
// definition, or with one of another class, gives null.
template <typename Parms>
Parms* DefinitionOf(tag_t point, int classId) {
    if (!SO_is_so(point)) return nullptr;
    SO_parms* parms = SO_ask_parms(point);
    return parms && OM::IsSubClass(parms->GetClassId(), classId) ? static_cast<Parms*>(parms) : nullptr;
}

// The closest point of the object to the position; raises 1520027 with the
// message when the object answers none.
Math::Point3 ClosestPoint(tag_t object, const Math::Point3& position, const char* message) {
    // Four leading values and three coordinates make the seven entries, the position filling
    // indexes 4 to 6.
    double result[7];
    int status = 0;
    pxclpt(object, position.data(), position.data(), result, &status);
    // The message must hold exactly one %u, which receives the object's tag. The status is tested
    // before the array is read.
    if (status != 0) ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_PROJECT, message, object);
    return Math::Point3{result[kClosestPositionAt], result[kClosestPositionAt + 1], result[kClosestPositionAt + 2]};
}

// A new point of the definition class; `set` stores its parents.
template <typename Parms, typename Set>
tag_t CreateWith(tag_t part, SO_update_option_t option, int classId, Set set) {
    // classId and Parms must agree here too. The parents are stored before the update call, so
    // that it works on a complete definition, and creation and update undo together.
    return Core::RunUndoable([&] {
        const tag_t point = POINT__create(part, classId);
        set(static_cast<Parms*>(SO_ask_parms(point)));
        SO_update_called_from_create(point, option);
        return point;
    });
}

}  // namespace

namespace Orvo {

// ---- Evaluations ---------------------------------------------------------------------------

SO_evaluate_status_t POINT_between_points_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                      Math::Point3* position) {
    const tag_t owner = AskOwnerTag();
    const tag_t first = GetPoint1(), second = GetPoint2();
    // Either parent being out of date refuses the evaluation before its coordinates are read, and
    // the position is left unwritten.
    if (ParentIsStale(owner, first) || ParentIsStale(owner, second))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_between_points_parms::evaluate_point_parms",
                             "point %u: a parent point is out of date", owner);
    const Math::Point3 p1 = PositionOf(first), p2 = PositionOf(second);
    // Despite its name the percentage is used as a plain fraction: between x = 0 and x = 8, 0.25
    // gives 2, whereas 25 would give 200. Values outside 0 to 1 place the point beyond the two
    // parents, as nothing clamps them.
    const double s = SCALAR_ask_double(GetPercentage());
    *position = p1 + s * (p2 - p1);
    return SO_evaluate_ok;
}

SO_evaluate_status_t POINT_midpoint_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                Math::Point3* position) {
    // The between-points formula with the fraction fixed at one half, so x = 2 and x = 8 give 5.
    // It reads the parents without the out-of-date test made there.
    const Math::Point3 p1 = PositionOf(GetPoint1()), p2 = PositionOf(GetPoint2());
    *position = p1 + 0.5 * (p2 - p1);
    return SO_evaluate_ok;
}

SO_evaluate_status_t POINT_offset_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                              Math::Point3* position) {
    const tag_t owner = AskOwnerTag();
    // Only the base point is tested; the offset is read as it stands and added as a vector.
    if (ParentIsStale(owner, GetPoint()))
        return RDEBUG_REFUSE(SO_evaluate_failed, "POINT_offset_parms::evaluate_point_parms",
                             "point %u: base point %u is out of date", owner, GetPoint());
    *position = PositionOf(GetPoint()) + OFFSET_ask_offset(GetOffset());
    return SO_evaluate_ok;
}

tag_t POINT_offset_parms::ask_base_point() { return GetPoint(); }

tag_t POINT_offset_parms::ask_offset() { return GetOffset(); }

// The result is the closest position on the object, which ClosestPoint raises for when there is
// none.
SO_evaluate_status_t POINT_projected_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                 Math::Point3* position) {
    *position = ClosestPoint(GetObject(), PositionOf(GetPoint()), "Cannot project point to %u");
    return SO_evaluate_ok;
}

SO_evaluate_status_t POINT_mirrored_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                                Math::Point3* position) {
    const Math::Point3 p = PositionOf(GetPoint());
    // The closest point acts as the centre of the reflection: with p at x = 1 and c at x = 4, the
    // result is x = 7. On a curved object the mirror is therefore local to that point.
    const Math::Point3 c = ClosestPoint(GetObject(), p, "Cannot mirror point by %u");
    *position = c + (c - p);
    return SO_evaluate_ok;
}

// The foot of the perpendicular from P to the axis line, through the angle e
// between the axis direction V and d = P - A: A + cos(e) |P - A| V. A foot
// within the angle tolerance of A (d perpendicular to V) is A itself.
SO_evaluate_status_t POINT_on_axis_parms::evaluate_point_parms(SO_update_mode_t, const Math::Point3&,
                                                               Math::Point3* position) {
    const Math::Point3 a = AXIS_ask_point(GetAxis());
    // Must have unit length, since the last step scales it by a distance. It is not const because
    // an obtuse angle reverses it.
    Math::Vector3 v = AXIS_ask_direction(GetAxis());
    const Math::Point3 p = PositionOf(GetPoint());
    const double tol = EQ_ask_length_tolerance();
    const Math::Vector3 d = p - a;
    // P coincides with A, so d has no direction to normalise, and the foot is A.
    if (Math::Dot(d, d) <= tol * tol) {
        *position = a;
        return SO_evaluate_ok;
    }
    double distance = 0.0;
    Math::Vector3 unitD;
    // Also yields the length of d, which the final step needs.
    VEC3_unitize(d, tol, &distance, &unitD);
    Math::Vector3 s;
    double e = 0.0;
    double sLength = 0.0;
    // The cross product serves as the axis the angle is measured about. It vanishes when v and d
    // are parallel, and the other branch then settles the angle by the sign of the dot product.
    if (VEC3_unitize(Math::Cross(v, unitD), Numera::kZeroVectorTolerance, &sLength, &s) != 0) {
        e = VEC3_angle_between(v, unitD, s);
    } else {
        // P lies on the axis line: the angle is 0 or pi, and the foot is P.
        e = Math::Dot(v, unitD) >= 0.0 ? 0.0 : std::numbers::pi;
    }
    constexpr double halfPi = std::numbers::pi / 2.0;
    if (std::fabs(e - halfPi) <= Numera::kAngleTolerance) {
        *position = a;
        return SO_evaluate_ok;
    }
    // Reversing the axis and taking the supplement leaves the foot unchanged but keeps the cosine
    // positive. With A at the origin, v = (1, 0, 0) and P = (-3, 4, 0), the distance is 5 and
    // cos(e) is -0.6; after the swap, 0.6 * 5 along (-1, 0, 0) gives (-3, 0, 0).
    if (e > halfPi + Numera::kAngleTolerance) {
        e = std::numbers::pi - e;
        v = -1.0 * v;
    }
    *position = a + (std::cos(e) * distance) * v;
    return SO_evaluate_ok;
}

// ---- Copy ----------------------------------------------------------------------------------

// The percentage scalar is not looked for in the copy map: a copy whose scalar
// was not copied reads the original's.
int POINT_between_points_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    // The base copy runs first. If it fails, its own code is returned, while the failure is
    // registered under POINT_ERR_COPY.
    const int code = POINT_parms::copy(source, closure, target);
    if (code != 0) {
        CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY);
        return code;
    }
    // Without a closure there is no map, and the copy then counts as failed just as when a parent
    // is missing from the map.
    const OM_tag_map* map = closure ? CMCP_ask_copy_map(closure) : nullptr;
    // Both parents must have been copied too; one alone is not enough.
    const bool both = map && OM_lookup_in_tag_map(map, GetPoint1()) != NULL_TAG &&
                      OM_lookup_in_tag_map(map, GetPoint2()) != NULL_TAG;
    if (both) return 0;
    CMCP_register_paste_failed_object(__FILE__, __LINE__, source, target, POINT_ERR_COPY);
    return POINT_ERR_COPY;
}

}  // namespace Orvo

// ---- Creators ------------------------------------------------------------------------------

tag_t POINT_create_between_points(tag_t part, SO_update_option_t option, tag_t percentage, const tag_t points[2]) {
    // The checks run before anything is created. Order counts in the pair: a fraction of 0 gives
    // points[0] and 1 gives points[1].
    SCALAR_check_scalar(percentage);
    CheckPoint(points[0]);
    CheckPoint(points[1]);
    return CreateWith<POINT_between_points_parms>(part, option, POINT_between_points_parmsClassId, [&](auto* parms) {
        parms->SetPercentage(percentage);
        parms->SetPoint1(points[0]);
        parms->SetPoint2(points[1]);
    });
}

tag_t POINT_create_midpoint(tag_t part, SO_update_option_t option, tag_t point_1, tag_t point_2) {
    CheckPoint(point_1);
    CheckPoint(point_2);
    return CreateWith<POINT_midpoint_parms>(part, option, POINT_midpoint_parmsClassId, [&](auto* parms) {
        parms->SetPoint1(point_1);
        parms->SetPoint2(point_2);
    });
}

tag_t POINT_create_offset(tag_t part, SO_update_option_t option, tag_t point, tag_t offset) {
    CheckPoint(point);
    OFFSET_check_offset(offset);
    return CreateWith<POINT_offset_parms>(part, option, POINT_offset_parmsClassId, [&](auto* parms) {
        parms->SetPoint(point);
        parms->SetOffset(offset);
    });
}

tag_t POINT_create_mirrored(tag_t part, SO_update_option_t option, tag_t point, tag_t object) {
    CheckPoint(point);
    // Accepts whatever is loaded; an object that answers no closest point makes the evaluation
    // raise.
    CheckObject(object);
    return CreateWith<POINT_mirrored_parms>(part, option, POINT_mirrored_parmsClassId, [&](auto* parms) {
        parms->SetObject(object);
        parms->SetPoint(point);
    });
}

tag_t POINT_create_projected(tag_t part, SO_update_option_t option, tag_t point, tag_t object) {
    // Such input is handed over before the checks below, which it therefore skips. Note that the
    // utility takes the object ahead of the point.
    if (CAEGEOM_UTILITY_has_cae_input(&object, 1))
        return CAEGEOM_UTILITY_point_create_projected(part, option, object, point);
    CheckPoint(point);
    CheckObject(object);
    return CreateWith<POINT_projected_parms>(part, option, POINT_projected_parmsClassId, [&](auto* parms) {
        parms->SetObject(object);
        parms->SetPoint(point);
    });
}

tag_t POINT_create_on_axis(tag_t part, SO_update_option_t option, tag_t ref_point, tag_t axis) {
    CheckPoint(ref_point);
    // The axis needs its exact type, because the evaluation asks it for a point and a direction.
    CheckType(axis, kAxisType, "AXIS_c");
    return CreateWith<POINT_on_axis_parms>(part, option, POINT_on_axis_parmsClassId, [&](auto* parms) {
        parms->SetPoint(ref_point);
        parms->SetAxis(axis);
    });
}

// ---- Queries -------------------------------------------------------------------------------

void POINT_ask_between_points_parms(tag_t point, tag_t* point1, tag_t* point2, tag_t* percentage) {
    *point1 = *point2 = *percentage = NULL_TAG;
    // The three outputs are already null, so a point without a definition class returns them that
    // way.
    if (!SO_is_so(point)) return;
    // A missing definition is reported only when checking is switched on; otherwise the caller
    // just gets the nulls.
    if (!SO_ask_parms(point)) {
        if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "parms != NULL");
        return;
    }
    // A point defined in another way also leaves the outputs null, without an error.
    if (auto* parms = DefinitionOf<POINT_between_points_parms>(point, POINT_between_points_parmsClassId)) {
        *point1 = parms->GetPoint1();
        *point2 = parms->GetPoint2();
        *percentage = parms->GetPercentage();
    }
}

// False, not an error, for a point that has no definition or one of another class; a subclass of
// the offset definition counts as an offset.
bool POINT_is_offset(tag_t point) {
    return DefinitionOf<POINT_offset_parms>(point, POINT_offset_parmsClassId) != nullptr;
}
