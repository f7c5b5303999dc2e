// The name of an object's class as the user sees it.
#pragma once

#include "bedrock/om.h"

// The user name of the class of the tag's object: its registered class name
// without namespace qualifiers ("Orvo::POINT" gives "POINT"); "" for a tag of no
// live object.
const char* OM_ask_user_class_name_of_tag(tag_t tag);
