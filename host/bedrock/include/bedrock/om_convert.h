// Objects stored by an older version of their class's schema. A part file
// records the version of every schema its objects were written with; when a
// class's schema is newer than that, the object is loaded with its attributes as
// they were (the ones the file lacks read as their defaults) and then brought to
// the current form by the converters registered for its class and its
// superclasses: after the group's objects have joined the session and before
// their post-load operation (cascade_post_load), superclasses first, each told
// the version its own schema was stored with. A converter is the class's
// initialize_converted_object; a class without one needs no conversion.
#pragma once

#include "bedrock/om.h"

using OM_convert_fn_t = void (*)(Orvo::OM::Object* object, unsigned storedVersion);

// Registers the converter of the class whose id `classIdVariable` holds (read when
// a part loads, so a class may register before its id is given); a second
// registration for the same class replaces the first. Null arguments raise.
void OM_register_conversion(const int* classIdVariable, OM_convert_fn_t convert);
