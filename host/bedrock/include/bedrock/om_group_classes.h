// How many members of a root object group are of one class, answered from counts
// the group keeps as members join and leave it (creation, deletion, moves between
// groups, loading, undo), without walking the group.
#pragma once

#include "bedrock/om.h"

// The members of `group` whose class is exactly `classId` (subclasses are not
// counted); 0 for a class no member has or a class id that is not registered.
// Raises the group error for a group that does not exist.
int OM_ask_root_object_group_class_count(OM_rog_t group, int classId);
