// Property values, lists of them by name, the base owner, and the case-blind
// comparison of names.
#include "bedrock/property.h"

#include <algorithm>
#include <cctype>

#include "bedrock/error.h"

namespace Orvo::Property {

namespace {

// Names a type for the mismatch message in As; a value outside the listed cases gives "?".
const char* TypeName(Type type) {
    switch (type) {
    case Type::Double: return "Double";
    case Type::Point: return "Point";
    case Type::Vector: return "Vector";
    case Type::Tag: return "Tag";
    case Type::Enum: return "Enum";
    case Type::Logical: return "Logical";
    case Type::String: return "String";
    case Type::Subobject: return "Subobject";
    case Type::Integer: return "Integer";
    }
    return "?";
}

// Each typed getter goes through this check. The static_cast has no check of its own, so the type
// test must come first, and it relies on the raise not returning.
template <class T>
const T& As(const Value* v, Type type) {
    if (v->GetType() != type) {
        ERROR_raise(__FILE__, __LINE__, OM::kBadValueError, "A property value of type %s read as %s",
                    TypeName(v->GetType()), TypeName(type));
    }
    return *static_cast<const T*>(v);
}

}  // namespace

// The getters convert nothing: GetDouble on an Integer value raises instead of widening it.
double Value::GetDouble() const { return As<Double>(this, Type::Double).m_value; }
void Value::GetPoint(double point[3]) const { std::copy_n(As<Point>(this, Type::Point).m_value, 3, point); }
void Value::GetVector(double vector[3]) const { std::copy_n(As<Vector>(this, Type::Vector).m_value, 3, vector); }
bool Value::GetLogical() const { return As<Logical>(this, Type::Logical).m_value; }
int Value::GetEnum() const { return As<Enum>(this, Type::Enum).m_value; }
tag_t Value::GetTag() const { return As<Tag>(this, Type::Tag).m_value; }
// An Enum also reads as its number here, but GetEnum refuses an Integer.
int Value::GetInteger() const { return GetType() == Type::Enum ? GetEnum() : As<Integer>(this, Type::Integer).m_value; }
// The pointer leads into the value's own string, so it lasts only while that value lives with its
// text unchanged.
const char* Value::GetString() const { return As<String>(this, Type::String).m_value.c_str(); }
OM::Object* Value::GetSubobject() const { return As<Subobject>(this, Type::Subobject).m_object; }


// Empty pieces are kept and spaces are not trimmed: "a,,b" gives "a", "", "b", and "a," gives "a",
// "". Null or empty input gives an empty vector. The vector comes from new and no pointer to it is
// kept here.
Enum::StringVector* Enum::CreateStringVector(const char* commaSeparated) {
    auto* names = new StringVector();
    std::string text = commaSeparated ? commaSeparated : "";
    std::size_t start = 0;
    while (!text.empty()) {
        std::size_t comma = text.find(',', start);
        names->push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

// Without values a name gets its position, so "x,y,z" maps to 0, 1, 2. Otherwise values needs at
// least one number per name. A repeated name keeps its last number.
Enum::EnumMap* Enum::CreateEnumMap(const StringVector* names, const int* values) {
    auto* map = new EnumMap();
    if (!names) return map;
    for (std::size_t i = 0; i < names->size(); ++i) (*map)[(*names)[i]] = values ? values[i] : static_cast<int>(i);
    return map;
}

// The scan compares without case, which a lookup by key would not do. With no match or no map,
// m_value stays as it was and the call raises.
void Enum::SetValue(const char* name) {
    if (m_map) {
        for (const auto& [key, value] : *m_map) {
            if (STR_compare_i(key.c_str(), name) == 0) {
                m_value = value;
                return;
            }
        }
    }
    ERROR_raise(__FILE__, __LINE__, OM::kBadValueError, "\"%s\" names no value of the enumeration", name ? name : "");
}

const char* Enum::GetName() const {
    if (m_map) {
        for (const auto& [key, value] : *m_map) {
            // If several names share the number, the first in the map's own order is returned.
            if (value == m_value) return key.c_str();
        }
    }
    return "";
}

// The list takes ownership of value. Names match exactly, case included. Replacing keeps the
// entry's position and deletes the old value, so pointers got from GetProperty for that name go
// stale.
void List::SetValue(const char* name, Value* value) {
    std::string key = name ? name : "";
    for (auto& [k, v] : m_entries) {
        if (k == key) {
            v.reset(value);
            return;
        }
    }
    m_entries.emplace_back(std::move(key), std::unique_ptr<Value>(value));
}

// The list still owns the result. Null means either no such entry or an entry stored with a null
// value.
Value* List::GetProperty(const char* name) const {
    std::string key = name ? name : "";
    for (const auto& [k, v] : m_entries) {
        if (k == key) return v.get();
    }
    return nullptr;
}

// The base owner has no properties: reads leave the list untouched or give null, and setting one
// reports it as unknown.
void Owner::GetProperties(OM::Object*, List*) {}
void Owner::SetProperties(OM::Object*, List*) {}
Value* Owner::GetProperty(OM::Object*, const char*) { return nullptr; }
int Owner::SetProperty(OM::Object*, const char*, const Value*) { return PROPERTY_ERR_UNKNOWN; }

}  // namespace Orvo::Property

// Null compares as empty. The result is the difference of the first unequal lower-cased bytes:
// "Ab" against "aC" gives -1.
int STR_compare_i(const char* a, const char* b) {
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        // tolower is only defined for unsigned char values and EOF, so bytes above 127 need the
        // cast.
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}
