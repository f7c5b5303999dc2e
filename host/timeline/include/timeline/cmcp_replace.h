// Replacement of the parents of objects that are not smart objects (collectors
// and the like) by an object map. Each such class installs its own replacer.
#pragma once

#include <map>

#include "bedrock/om.h"

// Old object -> new object.
using CMCP_object_map_t = std::map<Orvo::OM::Object*, Orvo::OM::Object*>;
// Replaces the parents of `object` by the map; 0 or an error code.
using CMCP_parent_replacer_t = int (*)(Orvo::OM::Object* object, const CMCP_object_map_t& map);

// Installs the replacer of a class (and its subclasses); the class id is read
// when a replacement runs, so a registrant's static initialiser may install it.
void CMCP_set_parent_replacer(const int* classId, CMCP_parent_replacer_t replacer);
// Replaces the parents of the object by the map through its class's replacer:
// 0, also when the map is empty; DOCU_ERR_BAD_ARGUMENT for a tag that is no
// live object or an object whose class installed no replacer; else the
// replacer's answer.
int CMCP_replace_parents(tag_t object, const CMCP_object_map_t& map);
