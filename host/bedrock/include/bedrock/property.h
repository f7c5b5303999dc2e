// Property values: typed values that objects' properties are read into and set
// from by name (property sheets, copying properties between objects). A property
// owner knows the properties of one class and answers for them; lists carry values
// by name. Values made by an owner's GetProperty are new and belong to the caller.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/om_class.h"

// Code an owner answers for a property name it does not know.
inline constexpr int PROPERTY_ERR_UNKNOWN = 910030;

// Compares two texts ignoring the case of ASCII letters: negative, 0 or positive as
// strcmp; null counts as "".
int STR_compare_i(const char* a, const char* b);

namespace Orvo::Property {

enum class Type { Double, Point, Vector, Tag, Enum, Logical, String, Subobject, Integer };

// Base of the values. Each typed read raises kBadValueError on a value of another
// type (Enum values also read as integers).
class Value {
public:
    virtual ~Value() = default;
    Type GetType() const { return m_type; }
    double GetDouble() const;
    void GetPoint(double point[3]) const;
    void GetVector(double vector[3]) const;
    bool GetLogical() const;
    int GetEnum() const;
    tag_t GetTag() const;
    int GetInteger() const;
    const char* GetString() const;
    OM::Object* GetSubobject() const;

protected:
    explicit Value(Type type) : m_type(type) {}

private:
    Type m_type;
};

class Double : public Value {
public:
    explicit Double(double value = 0.0) : Value(Type::Double), m_value(value) {}
    void SetValue(double value) { m_value = value; }
    double m_value;
};

class Integer : public Value {
public:
    explicit Integer(int value = 0) : Value(Type::Integer), m_value(value) {}
    void SetValue(int value) { m_value = value; }
    int m_value;
};

class Logical : public Value {
public:
    explicit Logical(bool value = false) : Value(Type::Logical), m_value(value) {}
    void SetValue(bool value) { m_value = value; }
    bool m_value;
};

// A position or a direction: three doubles.
template <Type K>
class Triple : public Value {
public:
    Triple() : Value(K) {}
    void SetValue(const double value[3]) { std::copy_n(value, 3, m_value); }
    double m_value[3] = {0.0, 0.0, 0.0};
};
using Point = Triple<Type::Point>;
using Vector = Triple<Type::Vector>;

class Tag : public Value {
public:
    explicit Tag(tag_t value = NULL_TAG) : Value(Type::Tag), m_value(value) {}
    void SetTag(tag_t value) { m_value = value; }
    tag_t m_value;
};

class String : public Value {
public:
    explicit String(const char* value = nullptr) : Value(Type::String), m_value(value ? value : "") {}
    void SetValue(const char* value) { m_value = value ? value : ""; }
    std::string m_value;
};

// An object held by a property (an expression, say), with the class name the
// property gives it.
class Subobject : public Value {
public:
    Subobject() : Value(Type::Subobject) {}
    void SetSubobject(OM::Object* object) { m_object = object; }
    void SetClassName(const char* name) { m_className = name ? name : ""; }
    const char* GetClassName() const { return m_className.c_str(); }
    OM::Object* m_object = nullptr;
    std::string m_className;
};

// One of a list of named values. The names and the name-to-value map are made
// once by whoever declares the property and outlive the values that use them.
class Enum : public Value {
public:
    using StringVector = std::vector<std::string>;
    using EnumMap = std::map<std::string, int>;
    // The names of a comma-separated list ("None,Length,Area"), in order; new,
    // owned by the caller.
    static StringVector* CreateStringVector(const char* commaSeparated);
    // Each name to the value at the same index (null values: 0, 1, 2 ...); new,
    // owned by the caller.
    static EnumMap* CreateEnumMap(const StringVector* names, const int* values);

    Enum(const StringVector* names, const EnumMap* map, int value = 0)
        : Value(Type::Enum), m_names(names), m_map(map), m_value(value) {}
    void SetValue(int value) { m_value = value; }
    // By name (compared ignoring case); raises kBadValueError for a name the map lacks.
    void SetValue(const char* name);
    // The name of the value, "" when no name has it.
    const char* GetName() const;
    const StringVector* m_names;
    const EnumMap* m_map;
    int m_value;
};

// Values by name, in the order they were set; the list owns them.
class List {
public:
    // Takes the value (replacing one of the same name).
    void SetValue(const char* name, Value* value);
    // The value of a name (owned by the list), null when absent.
    Value* GetProperty(const char* name) const;
    int Count() const { return static_cast<int>(m_entries.size()); }
    const char* Name(int index) const { return m_entries.at(static_cast<std::size_t>(index)).first.c_str(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<Value>>> m_entries;
};

// Base of the property owners of classes. The base knows no property: it adds
// and sets nothing, gives no value and answers PROPERTY_ERR_UNKNOWN.
class Owner {
public:
    virtual ~Owner() = default;
    virtual void GetProperties(OM::Object* object, List* list);
    virtual void SetProperties(OM::Object* object, List* list);
    virtual Value* GetProperty(OM::Object* object, const char* name);
    virtual int SetProperty(OM::Object* object, const char* name, const Value* value);
};

}  // namespace Orvo::Property
