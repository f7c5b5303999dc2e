// Whether a deletion is an unload: closing a part deletes the objects of its root
// object group, and the objects of other groups that refer to them are told as
// for a deletion, while their references go on naming the objects (as unloaded
// stubs once the group is gone). A referrer that reacts to deletions asks this
// to keep such a reference as it is.
#pragma once

#include "bedrock/om.h"

// True while the object's root object group is being deleted whole (its part
// closed), false for an object deleted on its own.
bool OM_is_object_being_unloaded(const Orvo::OM::Object* object);
