// User names of classes.
#include "bedrock/om_user_class.h"

#include <cstring>

#include "bedrock/om_class.h"

const char* OM_ask_user_class_name_of_tag(tag_t tag) {
    const Orvo::OM::Object* object = tag ? TAG_ask_pointer_of_tag(tag) : nullptr;
    if (!object) return "";
    const char* name = OM_ask_class_name(object->GetClassId());
    if (!name) return "";
    // Registered names stay valid for the session: the leaf after the last "::".
    for (const char* p = std::strstr(name, "::"); p; p = std::strstr(name, "::")) name = p + 2;
    return name;
}
