// Whether a deletion is an unload: closing a part deletes the objects of its root
// object group, and the objects of other groups that refer to them are told as
// for a deletion, while their references go on naming the objects (as unloaded
// stubs once the group is gone). A referrer that reacts to deletions asks this
// to keep such a reference as it is.
#pragma once

#include <vector>

#include "bedrock/om.h"

// True while the object's root object group is being deleted whole (its part
// closed), false for an object deleted on its own.
bool OM_is_object_being_unloaded(const Orvo::OM::Object* object);

// Before a part closes: makes an unloaded stub standing for `object` (of the
// object's class) and repoints to it every reference to the object from a top
// object of another root object group, so that those references outlive the
// object's group as stubs rather than naming a deleted object. References from
// the object's own group and from objects of no group are left as they are, and
// the referrers are not told (nothing about the object changed for them). The
// stub goes with the last of the referring groups that is deleted while nothing
// else refers to it. Returns the stub, or null when no other group refers to the
// object. Raises, changing nothing, for a null, deleted or stub object or one of
// no group.
Orvo::OM::Object* OM_unload_references_to_stub(Orvo::OM::Object* object);

// The objects of the group that an object of another root object group refers
// to: its top objects and the sub-objects they own (at any depth), in the group's
// order, each owner before what it owns. References from the group itself and
// from objects of no group do not count. Raises for a group that is not alive.
std::vector<Orvo::OM::Object*> OM_ask_objects_referred_from_other_groups(OM_rog_t group);
