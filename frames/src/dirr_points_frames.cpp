// Directions from located things: from one point to another, from one locator to
// another, along an axis of a coordinate system or a frame, and as a director
// object reports.
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/ModlUtils_ISoParmDirector.h"
#include "core/ModlUtils_ISoParmLocator.h"
#include "core/caegeom_utility.h"
#include "core/es_csys.h"
#include "core/es_point.h"
#include "core/undoable.h"
#include "docu/docunav.h"
#include "docu/es.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "xforms/xform.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace {

// Raised in DIRR_from_csys_parms::evaluate_dirr_parms when the stored axis index lies outside 0 to
// 2.
constexpr int kInvalidAxisCode = 1520028;

// The unit vector from `from` to `to`; a zero one raises 1520008 naming the two parents.
Vector3 UnitBetween(const Point3& from, const Point3& to, tag_t first, tag_t second) {
    // The order of the arguments sets the sense: from (1, 2, 3) to (1, 2, 8) gives d = (0, 0, 5)
    // and the unit vector (0, 0, 1); swapped, it gives (0, 0, -1).
    const Vector3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    Vector3 unit;
    double length = 0.0;
    // A zero answer means the vector was too short to unitise, so `unit` must not be used as a
    // direction.
    if (VEC3_unitize(d.data(), Numera::kZeroVectorTolerance, &length, unit.data()) == 0)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Length of direction vector between points %u %u is zero",
                    first, second);
    return unit;
}

Point3 PositionOf(tag_t point) {
    Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

}  // namespace

namespace Orvo {

// The start point is also the anchor of the direction. FlipDirection reverses this definition by
// swapping the two points, so a flip moves the anchor to the other point as well as turning the
// vector.
SO_evaluate_status_t DIRR_two_points_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                Point3* newPoint, Vector3* newVector) {
    const Point3 start = PositionOf(GetStartPoint()), end = PositionOf(GetEndPoint());
    *newVector = UnitBetween(start, end, GetStartPoint(), GetEndPoint());
    *newPoint = start;
    return SO_evaluate_ok;
}

// The points' own definitions replace their parents, the start point's first;
// the direction keeps its points (a map that replaces a point itself leaves it).
int DIRR_two_points_parms::replace_parents(const OM_tag_map* map) {
    // Both definitions are asked even when the first one fails, and a point without a definition
    // keeps the answer 0.
    int answers[2] = {0, 0};
    const tag_t points[2] = {GetStartPoint(), GetEndPoint()};
    for (int i = 0; i < 2; ++i)  // a point that is not a smart object has no definition
        if (SO_parms* parms = SO_ask_parms(points[i])) answers[i] = parms->replace_parents(map);
    // The start point's code wins: answers of 5 and 7 return 5, while 0 and 7 return 7.
    return answers[0] != 0 ? answers[0] : answers[1];
}

void DIRR_two_points_parms::implement_get_navigator_substructure(OM::Object* folder) {
    OM::Object* objects[2] = {TAG_ask_pointer_of_tag(GetStartPoint()), TAG_ask_pointer_of_tag(GetEndPoint())};
    // Both points are listed or neither is: one missing object leaves the folder without an entry
    // from here.
    if (!objects[0] || !objects[1]) return;
    if (MACH__checking_level > 0)
        for (OM::Object* object : objects) OM_check_ptr_class(__FILE__, __LINE__, object, OM::MethodicObjectClassId);
    DOCUNAV_add_objects_to_folder(folder, nullptr, 2, objects);
}

void DIRR_two_loc_parms::ask_locators(tag_t out[2]) const { GetLocators(out); }

SO_evaluate_status_t DIRR_two_loc_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                             Point3* newPoint, Vector3* newVector) {
    // Works like the two-point definition, but the positions come from the locators at each
    // update, and the first locator gives the anchor.
    tag_t locators[2];
    GetLocators(locators);
    Point3 at[2];
    for (int i = 0; i < 2; ++i) {
        auto* locator = OM::TagToPointer<ModlUtils::ISoParmLocator>(locators[i]);
        if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, locator, POINT_locatorClassId);
        locator->ask_location(at[i].data());
    }
    *newVector = UnitBetween(at[0], at[1], locators[0], locators[1]);
    *newPoint = at[0];
    return SO_evaluate_ok;
}

// Along an axis of a frame or of a coordinate system's orientation matrix, as
// delivered: not unitised, never reversed.
SO_evaluate_status_t DIRR_from_csys_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                               Point3* newPoint, Vector3* newVector) {
    const tag_t csys = GetCsys();
    const int axis = GetAxis();
    // The index must be checked before it is used below: axis 2 reads rows[6] to rows[8], the end
    // of the array, and 3 would read past it.
    if (axis < 0 || axis > 2) ERROR_raise(__FILE__, __LINE__, kInvalidAxisCode, "Invalid axis");
    // The stored tag may name either a transform or a coordinate system, and each has its own
    // queries for origin and axes.
    if (XFORM_is_xform(csys)) {
        *newPoint = XFORM_ask_point(csys);
        *newVector = axis == 0   ? XFORM_ask_x_direction(csys)
                     : axis == 1 ? XFORM_ask_y_direction(csys)
                                 : XFORM_ask_z_direction(csys);
    } else {
        // Three consecutive values make one axis, so axis 1 takes rows[3], rows[4] and rows[5].
        double rows[9];
        ES_ask_csys_origin(csys, newPoint->data());
        ES_ask_matrix_values_of_entity(csys, rows);
        *newVector = {rows[3 * axis], rows[3 * axis + 1], rows[3 * axis + 2]};
    }
    return SO_evaluate_ok;
}

tag_t DIRR_one_dir_parms::ask_director() const { return GetDirector(); }

// What the director reports; a director that answers nothing leaves the stored
// values, and a definition without a director fails.
SO_evaluate_status_t DIRR_one_dir_parms::evaluate_dirr_parms(SO_update_mode_t, const Point3* oldPoint,
                                                             const Vector3* oldVector, Point3* newPoint,
                                                             Vector3* newVector) {
    *newPoint = *oldPoint;
    *newVector = *oldVector;
    const tag_t tag = GetDirector();
    // The stored values are already in the outputs here, so this failure leaves them unchanged.
    if (tag == NULL_TAG)
        return RDEBUG_REFUSE(SO_evaluate_failed, "DIRR_one_dir_parms", "direction %u has no director",
                             AskOwner()->ask_tag());
    // The director writes straight into the outputs. If it writes nothing, the update still
    // succeeds, with the values copied above.
    OM::TagToPointer<ModlUtils::ISoParmDirector>(tag)->ask_direction(newPoint, newVector);
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DIRR_create_two_points(tag_t part, SO_update_option_t option, const tag_t points[2]) {
    if (points[0] == NULL_TAG || points[1] == NULL_TAG)
        ERROR_internal(__FILE__, __LINE__, "Invalid point input. At least one point tag is NULL.");
    const Point3 start = PositionOf(points[0]), end = PositionOf(points[1]);
    // Points with CAE input go to their own creation routine before the distance test below, so
    // that test does not apply to them.
    if (CAEGEOM_UTILITY_has_cae_input(points, 2))
        return CAEGEOM_UTILITY_dirr_create_two_points(part, option, points[0], points[1]);
    const double tol = EQ_ask_length_tolerance();
    // Squared values are compared, which saves a square root. The limit itself is refused too:
    // with a tolerance of 0.5, points 0.5 apart give 0.25 <= 0.25 and raise.
    if (Math::Distance2(start.data(), end.data()) <= tol * tol)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "The coordinates for points[0] and points[1] are equal!");
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, DIRR_two_points_parmsClassId);
        auto* parms = static_cast<DIRR_two_points_parms*>(SO_ask_parms(dirr));
        parms->SetStartPoint(points[0]);
        parms->SetEndPoint(points[1]);
        // Both points must be set before this call, because the evaluation reads them from the
        // definition.
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}

// The coordinate system and the index are stored as given; the index is tested when the definition
// is evaluated.
tag_t DIRR_create_from_csys(tag_t part, SO_update_option_t option, tag_t csys, int axis) {
    return Core::RunUndoable([&] {
        const tag_t dirr = DIRR__create(part, DIRR_from_csys_parmsClassId);
        auto* parms = static_cast<DIRR_from_csys_parms*>(SO_ask_parms(dirr));
        parms->SetCsys(csys);
        parms->SetAxis(axis);
        SO_update_called_from_create(dirr, option);
        return dirr;
    });
}
