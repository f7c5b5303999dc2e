// UTF-8 string objects: a text held as a sub-object of its own, which an owned
// sub-object attribute keeps (messages of an evaluation, for instance) and the
// holder replaces by a new one when the text changes.
#include "bedrock/om.h"
#include "om_internal.h"

using namespace Orvo::OM;

namespace Orvo::OM {

int Utf8StringClassId = 0;

namespace {

struct Utf8String final : SubObject {
    String text;
    Utf8String(int id, void* d) : SubObject(id, d) {}
    static Object* Create(void* m, int id, void* d) { return m ? new (m) Utf8String(id, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(Utf8String); }
};

AttributeId g_textAtt;

Object* CheckedString(const Object* string) {
    auto* object = const_cast<Object*>(string);
    if (!object || !IsSubClass(object->GetClassId(), Utf8StringClassId))
        Raise(kBadObjectError, "%s is no UTF-8 string object", OM_ask_debug_object_name(object));
    return object;
}

}  // namespace

void RegisterUtf8StringClass() {
    static ClassAttributeStruct table[] = {AttributeRow(&Utf8StringClassId, &g_textAtt, "text", 101,
                                                        OM_FIELD_OFFSET(Utf8String, text), kTypeString, 0, 0)};
    static ClassRegistrant registrant("Orvo::OM::Utf8String", 0, nullptr, &Utf8StringClassId, 0, kClassSubObject, 1,
                                      table, "Orvo::OM::SubObject", "Orvo::OM", 0, nullptr, 1, Utf8String::Create,
                                      Utf8String::Size, nullptr, nullptr);
}

}  // namespace Orvo::OM

Object* OM_create_utf8_string(const char* text) {
    Object* string = OM_create_object(Utf8StringClassId);
    OM_set_string(string, g_textAtt, text ? text : "");
    return string;
}

const char* OM_ask_utf8_string_text(const Object* string) {
    const char* text = OM_ask_string(CheckedString(string), g_textAtt);
    return text ? text : "";
}

void OM__delete_utf8_string(Object* string) {
    if (string) OM_delete_object(CheckedString(string));
}
