// Debug names and printouts of objects for messages and the host log.
#include <cstdio>
#include <string>

#include "bedrock/error.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace {

// Stores the text in one of eight strings per thread and returns a pointer into it. The pointer
// holds until the eighth later call on that thread, so one message can use several names, but a
// name to be kept must be copied.
const char* Keep(std::string text) {
    static thread_local std::string ring[8];
    static thread_local unsigned next = 0;
    std::string& slot = ring[next++ % 8];
    slot = std::move(text);
    return slot.c_str();
}

std::string ElementText(const AttrDesc& d, const unsigned char* e) {
    char buf[64];
    switch (d.type) {
    case kTypeLogical: return *reinterpret_cast<const Logical*>(e) ? "true" : "false";
    case kTypeShort: std::snprintf(buf, sizeof buf, "%d", *reinterpret_cast<const short*>(e)); break;
    case kTypeInt: std::snprintf(buf, sizeof buf, "%d", *reinterpret_cast<const int*>(e)); break;
    // 17 significant digits are enough to tell any two different doubles apart.
    case kTypeDouble: std::snprintf(buf, sizeof buf, "%.17g", *reinterpret_cast<const double*>(e)); break;
    case kTypeChar: std::snprintf(buf, sizeof buf, "'%c'", *reinterpret_cast<const char*>(e)); break;
    case kTypeTag: std::snprintf(buf, sizeof buf, "tag %u", *reinterpret_cast<const tag_t*>(e)); break;
    case kTypeString: {
        const char* s = *reinterpret_cast<const String*>(e);
        return s ? std::string("\"") + s + "\"" : "null";
    }
    case kTypeSubObject: {
        // A sub-object is shown by name only and its cells are not entered, so the printout does
        // not descend into it.
        const Object* o = *reinterpret_cast<Object* const*>(e);
        return o ? OM_ask_debug_object_name(o) : "null";
    }
    default: std::snprintf(buf, sizeof buf, "%p", *reinterpret_cast<void* const*>(e)); break;
    }
    return buf;
}

}  // namespace

const char* OM_ask_debug_object_name(const Object* object) {
    if (!object) return "null object";
    auto* o = const_cast<Object*>(object);
    std::string name = OM_ask_class_name(o->GetClassId());
    if (OM_is_stub(o)) {
        // For a stub the useful name is that of the class it stands for, which is held in an
        // attribute.
        const char* stands = OM_ask_string(o, StubClassNameAttribute());
        name = std::string("stub of ") + (stands ? stands : "?");
    }
    return Keep(name + " " + std::to_string(OA::Tag(o)) + ((OA::Flags(o) & kOmFlagDeleted) ? " (deleted)" : ""));
}

const char* OM_ask_debug_object_name_of_tag(tag_t tag) {
    if (tag == NULL_TAG) return "null tag";
    if (tag == OM_ask_tombstone_tag()) return "tombstone tag";
    // A tag without an object can still be named by its number, as in "deleted object 57".
    Object* o = TAG_ask_pointer_of_tag(tag);
    if (!o) return Keep("deleted object " + std::to_string(tag));
    return OM_ask_debug_object_name(o);
}

void OM_error_print_object(const Object* object) {
    if (!object) {
        ERROR_lprintf("OM object: null\n");
        return;
    }
    auto* o = const_cast<Object*>(object);
    ERROR_lprintf("OM object %s\n", OM_ask_debug_object_name(o));
    if (Object* owner = OA::Owner(o)) ERROR_lprintf("  owner: %s\n", OM_ask_debug_object_name(owner));
    ForEachCell(o, [&](const AttrDesc& d, unsigned char* cell) {
        auto [data, n] = Elements(d, cell);
        std::string text = d.isArray ? "[" : "";
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i) text += ", ";
            // Arrays of up to 20 elements are printed in full. From 21 on, the first 16 appear and
            // the rest is counted: 21 elements end in "... 5 more".
            if (i == 16 && n > 20) {
                text += "... " + std::to_string(n - 16) + " more";
                break;
            }
            text += ElementText(d, data + std::size_t(i) * d.elemSize);
        }
        if (d.isArray) text += "]";
        ERROR_lprintf("  %s = %s\n", d.name.c_str(), text.c_str());
    });
}
