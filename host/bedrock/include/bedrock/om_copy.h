// Copies of objects and of single attribute values through the object manager.
#pragma once

#include "bedrock/om.h"

// A new object of the same class holding the same values: every attribute saved
// with the object (transient attributes and pointers are not copied), the
// optional attributes that are present, and the owned sub-objects, copied in
// turn. Tag attributes keep their tags; the copy's references are recorded. A
// copy of a top object belongs to no group; a copy of a sub-object has no owner
// until it is stored. The creation and the writes are logged for undo. Objects
// whose values must agree with other objects (records linked at both ends, a
// referent deleted with its referrer) are copied value for value all the same:
// such classes need a copy of their own.
Orvo::OM::Object* OM_copy_object(const Orvo::OM::Object* source);

// Gives `to` the value that `from` holds in one attribute (both objects must have
// it): scalars, strings, tags and fixed or variable arrays as they are; an owned
// sub-object, or each one of an array, is copied deeply, and the sub-objects `to`
// held there before are deleted. An optional attribute absent from `from` is
// removed from `to`. Transient attributes and pointers are left as they are.
void OM_copy_attribute(Orvo::OM::Object* to, const Orvo::OM::Object* from, const Orvo::OM::AttributeId& attribute);
