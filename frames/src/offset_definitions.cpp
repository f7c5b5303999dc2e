// Offsets built from a direction and a distance, from another offset through a
// transform, and from three scalars as Cartesian, cylindrical or spherical
// components. They are offsets, but the first reads a direction, so they are
// built with the direction family, above the scalars.
#include "frames/offset_definitions.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "core/undoable.h"
#include "frames/dirr.h"
#include "numera/mtx.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "xforms/xform.h"

using namespace Orvo;
using Math::Point3;
using Math::Vector3;

namespace Orvo {

// The vector is the direction scaled by the distance, and the point is the direction's own point;
// the old point and vector are not read. A direction of (0, 0, 1) and a distance of -5 give (0, 0,
// -5), so a negative distance reverses the offset. The direction is not normalised here, so the
// offset's length equals the distance only for a unit direction.
SO_evaluate_status_t OFFSET_dir_dist_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                  Point3* newPoint, Vector3* newOffset) {
    const double d = SCALAR_ask_double(GetDistance());
    const Vector3 u = DIRR_ask_direction(GetDirection());
    *newPoint = DIRR_ask_point(GetDirection());
    *newOffset = {d * u.x, d * u.y, d * u.z};
    return SO_evaluate_ok;
}

// Subclasses answer too, unlike the exact class match of the extract and scalar forms below.
tag_t OFFSET_dir_dist_parms::ask_direction() const {
    return OM::IsSubClass(GetClassId(), OFFSET_dir_dist_parmsClassId) ? GetDirection() : NULL_TAG;
}

SO_evaluate_status_t OFFSET_extract_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                 Point3* newPoint, Vector3* newOffset) {
    const Point3 p = OFFSET__ask_point(GetOffset());
    const Vector3 v = OFFSET__ask_offset(GetOffset());
    // The transform is optional: without one the source offset's point and vector pass through
    // unchanged.
    if (GetXform() == NULL_TAG) {
        *newPoint = p;
        *newOffset = v;
        return SO_evaluate_ok;
    }
    // The point maps homogeneously, the vector by the upper block times the scale.
    const MTX4_s m = XFORM_ask_xform(GetXform());
    MTX4_transform_point(&m, p.data(), newPoint->data());
    // The product is then multiplied by element 15 of the matrix: if it comes out as (1, 0, 0) and
    // that element is 2, the offset is (2, 0, 0).
    MTX4_transform_vector(&m, v.data(), newOffset->data());
    *newOffset = {newOffset->x * m.m[15], newOffset->y * m.m[15], newOffset->z * m.m[15]};
    return SO_evaluate_ok;
}

tag_t OFFSET_extract_parms::ask_offset() const {
    return GetClassId() == OFFSET_extract_parmsClassId ? GetOffset() : NULL_TAG;
}
// NULL_TAG has two meanings here: the object is of another class, or it is an extract without a
// transform.
tag_t OFFSET_extract_parms::ask_xform() const {
    return GetClassId() == OFFSET_extract_parmsClassId ? GetXform() : NULL_TAG;
}

// The three scalars serve as both the point and the vector, whereas the cylindrical and spherical
// forms keep the old point.
SO_evaluate_status_t OFFSET_three_scalars_parms::evaluate_offset_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                                       Point3* newPoint, Vector3* newOffset) {
    const double x = SCALAR_ask_double(GetX()), y = SCALAR_ask_double(GetY()), z = SCALAR_ask_double(GetZ());
    *newOffset = {x, y, z};
    *newPoint = {x, y, z};
    return SO_evaluate_ok;
}

void OFFSET_three_scalars_parms::ask_scalars(tag_t out[3]) const {
    // Cleared before the class test, so a caller gets three null tags rather than stale ones when
    // the class differs.
    out[0] = out[1] = out[2] = NULL_TAG;
    if (GetClassId() != OFFSET_three_scalars_parmsClassId) return;
    out[0] = GetX();
    out[1] = GetY();
    out[2] = GetZ();
}

// The angle goes to cos and sin as it is, so the scalar must hold radians. Radius 2, angle pi/2
// and height 3 give (0, 2, 3) up to rounding. The old point is dereferenced and must not be null.
SO_evaluate_status_t OFFSET_cylindrical_parms::evaluate_offset_parms(SO_update_mode_t, const Point3* oldPoint,
                                                                     const Vector3*, Point3* newPoint,
                                                                     Vector3* newOffset) {
    const double r = SCALAR_ask_double(GetRadius()), a = SCALAR_ask_double(GetAngle());
    const double h = SCALAR_ask_double(GetZdelta());
    *newOffset = {r * std::cos(a), r * std::sin(a), h};
    *newPoint = *oldPoint;
    return SO_evaluate_ok;
}

// Another class leaves the caller's array as it is (the other two forms clear it).
void OFFSET_cylindrical_parms::ask_scalars(tag_t out[3]) const {
    if (GetClassId() != OFFSET_cylindrical_parmsClassId) return;
    out[0] = GetRadius();
    out[1] = GetAngle();
    out[2] = GetZdelta();
}

// The first angle turns about Z from X; the second is the elevation above the XY plane, not the
// angle from Z. With radius 2 and a first angle of 0, a second angle of 0 gives (2, 0, 0) and one
// of pi/2 gives (0, 0, 2). The old point must not be null here either.
SO_evaluate_status_t OFFSET_spherical_parms::evaluate_offset_parms(SO_update_mode_t, const Point3* oldPoint,
                                                                   const Vector3*, Point3* newPoint,
                                                                   Vector3* newOffset) {
    const double r = SCALAR_ask_double(GetRadius());
    const double a1 = SCALAR_ask_double(GetAngle1()), a2 = SCALAR_ask_double(GetAngle2());
    *newOffset = {r * std::cos(a1) * std::cos(a2), r * std::sin(a1) * std::cos(a2), r * std::sin(a2)};
    *newPoint = *oldPoint;
    return SO_evaluate_ok;
}

void OFFSET_spherical_parms::ask_scalars(tag_t out[3]) const {
    out[0] = out[1] = out[2] = NULL_TAG;
    if (GetClassId() != OFFSET_spherical_parmsClassId) return;
    out[0] = GetRadius();
    out[1] = GetAngle1();
    out[2] = GetAngle2();
}

}  // namespace Orvo

namespace {

// Shared by the five creators below: Parms selects the definition class, and store writes the
// input tags into the new definition.
template <class Parms, class Store>
tag_t CreateOffset(tag_t part, SO_update_option_t option, Store&& store) {
    return Core::RunUndoable([&] {
        const tag_t offset = OFFSET__create(part, Parms::ThisClassId);
        auto* parms = static_cast<Parms*>(SO_ask_parms(offset));
        // The cast above is unchecked, so with checking on the class is verified before store
        // writes through the pointer.
        if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, parms, Parms::ThisClassId);
        // The inputs go in before the update call, because evaluation reads them from the
        // definition.
        store(parms);
        SO_update_called_from_create(offset, option);
        return offset;
    });
}

}  // namespace

tag_t OFFSET_create_dir_dist(tag_t part, SO_update_option_t option, tag_t direction, tag_t distance) {
    return CreateOffset<OFFSET_dir_dist_parms>(part, option, [&](OFFSET_dir_dist_parms* p) {
        p->SetDirection(direction);
        p->SetDistance(distance);
    });
}

// A NULL_TAG transform is valid and makes the new offset repeat its source.
tag_t OFFSET_create_extract(tag_t part, SO_update_option_t option, tag_t offset, tag_t xform) {
    return CreateOffset<OFFSET_extract_parms>(part, option, [&](OFFSET_extract_parms* p) {
        p->SetOffset(offset);
        p->SetXform(xform);
    });
}

tag_t OFFSET_create_three_scalars(tag_t part, SO_update_option_t option, const tag_t xyz[3]) {
    return CreateOffset<OFFSET_three_scalars_parms>(part, option, [&](OFFSET_three_scalars_parms* p) {
        p->SetX(xyz[0]);
        p->SetY(xyz[1]);
        p->SetZ(xyz[2]);
    });
}

tag_t OFFSET_create_cylindrical(tag_t part, SO_update_option_t option, tag_t radius, tag_t angle, tag_t zdelta) {
    return CreateOffset<OFFSET_cylindrical_parms>(part, option, [&](OFFSET_cylindrical_parms* p) {
        p->SetRadius(radius);
        p->SetAngle(angle);
        p->SetZdelta(zdelta);
    });
}

// The order of the angles matters: with radius 1, angles (pi/2, 0) give (0, 1, 0), but (0, pi/2)
// give (0, 0, 1).
tag_t OFFSET_create_spherical(tag_t part, SO_update_option_t option, tag_t radius, tag_t angle1, tag_t angle2) {
    return CreateOffset<OFFSET_spherical_parms>(part, option, [&](OFFSET_spherical_parms* p) {
        p->SetRadius(radius);
        p->SetAngle1(angle1);
        p->SetAngle2(angle2);
    });
}
