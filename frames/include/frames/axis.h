// The axis entity's services: module start-up, creation (fixed, through a point
// along a direction, extracted from another axis), the raw and class-verifying
// accessors, the definition-class test and transforming. The classes are
// generated from the axis schema ("frames/AXIS.h").
//
// An axis is an unbounded line: a point (part units) and a direction, entity type
// 241, never displayed. It is fixed when it has no definition (its values are set
// directly) and defined when it owns an AXIS_parms that recomputes it on update.
// The direction is a unit vector when the setter, the fixed creator or the
// point-direction definition wrote it; a scaling transform (the extracted axis, the
// forced transform) stores the image as computed, so AXIS_ask_direction need not
// answer a unit vector then.
#pragma once

#include "bedrock/om.h"
#include "core/entity_types.h"
#include "docu/so.h"
#include "numera/mtx.h"
#include "numera/types.h"

// Errors of the axis services.
inline constexpr int AXIS_ERR_NOT_AN_AXIS = 660008;     // "%s %u is not of class AXIS_c"
inline constexpr int AXIS_ERR_ZERO_VECTOR = 1520008;    // a direction that cannot be unitised (or is not finite)
inline constexpr int AXIS_ERR_INVALID_INPUT = 1520038;  // a point that is not finite

// Start-up of the axis module: entity type 241, subtype 0 maps to the axis class.
void AXIS_init_module();

// A new axis in the part of `part` (the part or any object of it), condemned until
// its first update, with point and direction (0, 0, 0). With a definition class id
// other than -1 it owns a new, empty definition of that class (an AXIS_parms
// subclass, else an internal error); the caller sets its attributes and hands the
// axis to SO_update_called_from_create. Nothing is left behind when it fails.
tag_t AXIS__create(tag_t part, int parmsClassId);

// Raw accessors: the stored values as they are. The setters mark the entity
// modified and store the values unchanged (no unitising, no finite test). The
// class is verified only at checking levels above 0.
Orvo::Math::Point3 AXIS__ask_point(tag_t axis);
Orvo::Math::Vector3 AXIS__ask_direction(tag_t axis);
void AXIS__set_point(tag_t axis, const Orvo::Math::Point3& point);
void AXIS__set_direction(tag_t axis, const Orvo::Math::Vector3& direction);

// Raises 660008 "<class> <tag> is not of class AXIS_c" unless the tag is an axis.
void AXIS_check_axis(tag_t tag);
// True when the tag names a loaded axis (no error for anything else).
bool AXIS_is_loaded_axis(tag_t tag);
// The class-verifying forms (660008 for another class).
Orvo::Math::Point3 AXIS_ask_point(tag_t axis);
Orvo::Math::Vector3 AXIS_ask_direction(tag_t axis);
// Setters of fixed axes: at checking levels above 0 a defined axis fails the
// assertion "!SO_is_so( axis )"; with checking off the write goes through and the
// next update of the axis replaces it. A point that is not finite raises 1520038;
// the direction is stored unitised with tolerance 1e-10, a shorter (or not finite)
// one raises 1520008 "Length of direction vector ( %f, %f, %f ) is zero". A refused
// value writes nothing.
void AXIS_set_point(tag_t axis, const Orvo::Math::Point3& point);
void AXIS_set_direction(tag_t axis, const Orvo::Math::Vector3& direction);

// A fixed axis at `point` along `direction` (unitised as AXIS_set_direction does,
// the same refusals), handed to the update with `option`.
tag_t AXIS_create_doubles(tag_t part, SO_update_option_t option, const Orvo::Math::Point3& point,
                          const Orvo::Math::Vector3& direction);
// An axis through the point entity `point` (0: the direction's own point) along
// the direction smart object `direction`. A missing direction, or a parent of
// another kind, is refused (660008) before anything is made.
tag_t AXIS_create_point_dir(tag_t part, SO_update_option_t option, tag_t point, tag_t direction);
// An axis extracted from `axis`, carried through the transform `xform` (0: a plain
// copy). A missing axis, or a parent of another kind, is refused (660008) before
// anything is made.
tag_t AXIS_create_extract(tag_t part, SO_update_option_t option, tag_t axis, tag_t xform);

// True when the axis's definition is of the class or a subclass (false for a fixed
// axis; at checking levels above 0 a fixed axis fails the assertion
// "axis != NULL_TAG && SO_is_so (axis)").
bool AXIS_is_of_subclass(tag_t axis, int classId);

// Moves a fixed axis by the homogeneous matrix; a defined axis is left to its
// definition.
void AXIS_transform(tag_t axis, const MTX4_s* matrix);
// Moves any axis: the point maps homogeneously (numera/mtx.h, |w| kept at least
// 1e-19), the direction takes the upper 3x3 block alone and is not renormalised.
// An image that is not finite is refused (point 1520038, direction 1520008) and
// nothing is written.
void AXIS_transform_forced(tag_t axis, const MTX4_s* matrix);
