// Angle scalars of three points.
#include "scalars/angle.h"

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/measure_services.h"
#include "scalars/scalar.h"
#include "timeline/cmcp.h"
#include "measure_internal.h"
#include "scalar_internal.h"

using namespace Orvo;
using Scalars::EntityTypeOf;
using Scalars::PasteFailed;
using Scalars::ReferredToByOthers;

namespace {

// Degrees per radian as the three-point angle has always used it (4e-14 above
// 180 / pi): its values stay as they were.
constexpr double kThreePointDegrees = 57.295779513082365;
// Vectors shorter than this have no direction.
constexpr double kUnitTolerance = 1e-10;

// The class id must match exactly, so a scalar computed by another kind of definition, such as the
// angle of two objects, gives null here just as one without a definition does. Callers must test
// for null.
SCALAR_angle_3_pts_parms* AngleParmsOf(tag_t scalar) {
    SO_parms* parms = SO_ask_parms(scalar);
    return parms && parms->GetClassId() == SCALAR_angle_3_pts_parmsClassId
               ? static_cast<SCALAR_angle_3_pts_parms*>(parms)
               : nullptr;
}

// Only the entity type is tested: plain and smart points both pass, and the same point may be
// given twice. A null array is refused before it is read.
bool ArePoints(const tag_t points[3]) {
    if (!points) return false;
    for (int i = 0; i < 3; ++i)
        if (EntityTypeOf(points[i]) != ES_POINT_TYPE) return false;
    return true;
}

}  // namespace

namespace Orvo {

// Point 0 is the vertex, and the arms run from it to points 1 and 2. Both evaluation routes end
// here and differ only in `application`; the definition itself is not written to.
SO_evaluate_status_t SCALAR_angle_3_pts_parms::evaluate_angle(bool application, double* result) {
    const tag_t points[3] = {GetPoint0(), GetPoint1(), GetPoint2()};
    double p[3][3];
    for (int i = 0; i < 3; ++i) {
        ES_ask_coordinates_of_point(points[i], p[i]);
        // The analysis application sees a smart point where it displaces the
        // geometry the point stands on.
        if (!application || !SO_is_so(points[i])) continue;
        // Without a placed object the point keeps the coordinates read above.
        if (const tag_t placed = Scalars::ApplicationPlacedObject(points[i]); placed != NULL_TAG) {
            Math::Point3 at{p[i][0], p[i][1], p[i][2]};
            MEASURE_apply_asmo_transform_to_point(placed, &at, &at);
            for (int c = 0; c < 3; ++c) p[i][c] = at.data()[c];
        }
    }
    // With points (0,0,0), (1,0,0) and (0,1,0) the arms are (1,0,0) and (0,1,0), their cross
    // product is (0,0,1) and the angle is 90 degrees.
    double a[3], b[3], n[3], length = 0.0;
    for (int c = 0; c < 3; ++c) {
        a[c] = p[1][c] - p[0][c];
        b[c] = p[2][c] - p[0][c];
    }
    // The arms are made unit in place; `length` is there for the call and is not read afterwards.
    VEC3_unitize(a, kUnitTolerance, &length, a);
    VEC3_unitize(b, kUnitTolerance, &length, b);
    // For unit arms the length of this product is the sine of the angle between them, so the
    // tolerance below acts on that sine and not on a distance.
    const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    VEC3_unitize(cross, kUnitTolerance, &length, n);
    double value = VEC3_angle_between(a, b, n) * kThreePointDegrees;
    const int option = GetAngleOption();
    // Option 0 reports the angle up to 180 and option 1 the one from 180 up: a measured 90 stays
    // 90 under option 0 and becomes 270 under option 1. Exactly 180 is kept by both, and another
    // option reports the value as measured.
    if ((option == 0 && value > 180.0) || (option == 1 && value < 180.0)) value = 360.0 - value;
    *result = value;
    return SO_evaluate_ok;
}

// The regular update measures the points at their own coordinates; the update mode and the former
// value play no part.
SO_evaluate_status_t SCALAR_angle_3_pts_parms::evaluate_scalar_parms(SO_update_mode_t, double, double* result) {
    return evaluate_angle(false, result);
}

SO_evaluate_status_t SCALAR_angle_3_pts_parms::EvalParmsOnly(double* value) { return evaluate_angle(true, value); }

// The second attribute of each pair is null because this definition keeps no transforms; the angle
// of two objects names its transform there.
bool SCALAR_angle_3_pts_parms::delete_so_link(tag_t parent) {
    return Scalars::DeleteMeasuredLink(
        this, parent, {{&point0AttId, nullptr}, {&point1AttId, nullptr}, {&point2AttId, nullptr}}, false);
}

// A cleared point reference or a suppressed owning feature holds the update back before the base
// class is asked, and on those early returns both sets stay as the caller passed them.
bool SCALAR_angle_3_pts_parms::can_so_update(OM::Set* const blocking, OM::Set* const pending) {
    if (!Core::RefIsSet(GetPoint0()) || !Core::RefIsSet(GetPoint1()) || !Core::RefIsSet(GetPoint2())) return false;
    if (Scalars::OwningFeatureSuppressed(AskOwnerTag())) return false;
    return SCALAR_angle_parms::can_so_update(blocking, pending);
}

// Both arrays are newly allocated and pass to the caller. The points come in stored order, vertex
// first, and each transform entry is null.
int SCALAR_angle_3_pts_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = static_cast<tag_t*>(SM_alloc(3 * sizeof(tag_t)));
    *xforms = static_cast<tag_t*>(SM_alloc(3 * sizeof(tag_t)));
    (*parents)[0] = GetPoint0();
    (*parents)[1] = GetPoint1();
    (*parents)[2] = GetPoint2();
    (*xforms)[0] = (*xforms)[1] = (*xforms)[2] = NULL_TAG;
    return 3;
}

// The base copy runs first, since the target's definition is fetched and filled in afterwards.
// Smart points are copied along with the angle, while any other point must already have a copy in
// the closure's map, or the paste fails.
int SCALAR_angle_3_pts_parms::copy(tag_t source, CMCP_closure* closure, tag_t target) {
    const int code = SCALAR_angle_parms::copy(source, closure, target);
    if (code != 0) return code;
    const tag_t points[3] = {GetPoint0(), GetPoint1(), GetPoint2()};
    // The copies are gathered here and written to the target after all three are found, so a
    // failure midway never leaves it with a mixture of new points.
    tag_t copies[3];
    OM_tag_map* map = CMCP_ask_copy_map(closure);
    for (int i = 0; i < 3; ++i) {
        const tag_t p = points[i];
        copies[i] = NULL_TAG;
        if (EntityTypeOf(p) == ES_POINT_TYPE && SO_is_so(p)) {
            if (const int failed = CMCP_copy_object(closure, p, &copies[i]))
                return PasteFailed(source, target, SCALAR_PASTE_POINT_COPY_FAILED, failed);
            // A copy call can report success and still yield no object; that counts as a failure
            // too, under the general paste code because the call gave none.
            if (copies[i] == NULL_TAG)
                return PasteFailed(source, target, SCALAR_PASTE_POINT_COPY_FAILED, SCALAR_PASTE_FAILED);
        } else {
            copies[i] = map && Core::RefIsSet(p) ? OM_lookup_in_tag_map(map, p) : NULL_TAG;
            if (copies[i] == NULL_TAG)
                return PasteFailed(source, target, SCALAR_PASTE_ANGLE_POINT_MISSING, SCALAR_PASTE_FAILED);
        }
        // Recording the pair lets later lookups in the same map find this copy.
        if (map) OM_insert_into_tag_map(map, p, copies[i]);
    }
    auto* made = static_cast<SCALAR_angle_3_pts_parms*>(SO_ask_parms(target));
    made->SetPoint0(copies[0]);
    made->SetPoint1(copies[1]);
    made->SetPoint2(copies[2]);
    return 0;
}

}  // namespace Orvo

// The points are checked before the undoable step begins, so refused input makes nothing. The
// angle option is stored unchecked.
tag_t SCALAR_create_angle_3_pts(tag_t part, SO_update_option_t option, const tag_t points[3], int angleOption) {
    if (!ArePoints(points))
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_INVALID_INPUT, "Invalid input for a three-point angle");
    return Core::RunUndoable([&] {
        MEASURE__reset_parent_update_options(option, 3, points);
        const tag_t made = SCALAR__create(part, SCALAR_angle_3_pts_parmsClassId);
        // The definition starts out empty, so points, option and dimensionality must all be in
        // place before the update call at the end, which may evaluate them.
        auto* parms = static_cast<SCALAR_angle_3_pts_parms*>(SO_ask_parms(made));
        parms->SetPoint0(points[0]);
        parms->SetPoint1(points[1]);
        parms->SetPoint2(points[2]);
        parms->SetAngleOption(angleOption);
        SCALAR__set_dimensionality(made, SCALAR_dim_angle);
        SO_update_called_from_create(made, option);
        return made;
    });
}

// A scalar without this definition answers null points and option 0. As 0 is also a real option,
// the null points are what tell the two cases apart.
void SCALAR_angle_3_pts_ask_objects(tag_t scalar, tag_t points[3], int* angleOption) {
    const SCALAR_angle_3_pts_parms* parms = AngleParmsOf(scalar);
    points[0] = parms ? parms->GetPoint0() : NULL_TAG;
    points[1] = parms ? parms->GetPoint1() : NULL_TAG;
    points[2] = parms ? parms->GetPoint2() : NULL_TAG;
    *angleOption = parms ? parms->GetAngleOption() : 0;
}

void SCALAR_angle_3_pts_set_definition(tag_t scalar, SO_update_option_t option, const tag_t points[3],
                                       int angleOption) {
    Scalars::ScalarOrRaise(scalar);
    const SCALAR_angle_3_pts_parms* old = AngleParmsOf(scalar);
    if (!old)
        ERROR_raise(__FILE__, __LINE__, SCALAR_ERR_WRONG_CLASS, "Scalar %u has no three-point angle definition",
                    scalar);
    // The former points are read out now, while the old definition is still attached to the
    // scalar; `old` is not used once the replacement has begun.
    const tag_t former[3] = {old->GetPoint0(), old->GetPoint1(), old->GetPoint2()};
    Core::RunUndoable([&] {
        // A second scalar is made in the same part to carry the new definition, which the next
        // call moves over. Points that the creator refuses raise here, before the existing
        // definition is touched.
        const tag_t made = SCALAR_create_angle_3_pts(scalar, option, points, angleOption);
        SO_replace_parms(scalar, made);
        // A replaced point goes only when nothing else reads it any more.
        for (int i = 0; i < 3; ++i)
            if (Core::RefIsSet(former[i]) && former[i] != points[i] && !ReferredToByOthers(former[i], scalar))
                UPDATE_log_entity_to_delete(former[i]);
        // The update has to follow the replacement so that the value comes from the new points.
        SO_update_called_from_replace(scalar, option);
        IP_log_for_change(scalar);
        IP_log_definition_set(scalar);
        return 0;
    });
}
