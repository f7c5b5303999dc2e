// Rule-language instances and their values, as the host's rule engine keeps them:
// an instance of a rule-language class ("zw_point", "zw_line", ...) lives in a
// part and holds the values of its rules by rule name. Names are turned into
// tokens (DFK_get_token) for the session; the instance manager knows the
// rule-language classes and the link class that ties each to host objects
// (KLINK_register_class, klink.h).
//
// This host has no rule engine that evaluates rules: an instance's rule values
// are the ones set on it (IM_set_rule_value); reading a rule hands out a copy.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"
#include "numera/types.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}

namespace IM {

// Value kinds of rule values and of rule-language attribute tables.
inline constexpr int kKindNumber = 4;
inline constexpr int kKindPoint = 5;
inline constexpr int kKindVector = 6;

// A rule value: a sub-object of the object manager, owned by its instance or,
// when handed out, by whoever received it (deleted with OM_delete_object).
class InstanceValue : public OM::SubObject {
public:
    static int& ThisClassId;
    virtual int Kind() const = 0;

protected:
    friend struct Docu::ClassAccess;
    InstanceValue(int classId, void* omData) : OM::SubObject(classId, omData) {}
    ~InstanceValue() override = default;
};

class NumberInstanceValue : public InstanceValue {
public:
    static int& ThisClassId;
    static OM::AttributeId valueAttId;
    int Kind() const override { return kKindNumber; }
    double GetValue() const;
    void SetValue(double value);
    double m_value;

protected:
    friend struct Docu::ClassAccess;
    NumberInstanceValue(int classId, void* omData) : InstanceValue(classId, omData) {}
};

// A position, in the units of the instance's part.
class PointInstanceValue : public InstanceValue {
public:
    static int& ThisClassId;
    static OM::AttributeId pointAttId;
    int Kind() const override { return kKindPoint; }
    Math::Point3 GetPoint() const;
    void SetPoint(const Math::Point3& point);
    double m_point[3];

protected:
    friend struct Docu::ClassAccess;
    PointInstanceValue(int classId, void* omData) : InstanceValue(classId, omData) {}
};

class VectorInstanceValue : public InstanceValue {
public:
    static int& ThisClassId;
    static OM::AttributeId vectorAttId;
    int Kind() const override { return kKindVector; }
    Math::Vector3 GetVector() const;
    void SetVector(const Math::Vector3& vector);
    double m_vector[3];

protected:
    friend struct Docu::ClassAccess;
    VectorInstanceValue(int classId, void* omData) : InstanceValue(classId, omData) {}
};

// An instance of a rule-language class, a top object of its part (saved with it).
// A part's instances may be named; the one named "root" is the part's top instance.
class Instance : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId classNameAttId;
    static OM::AttributeId ruleNamesAttId;
    static OM::AttributeId ruleValuesAttId;
    static OM::AttributeId nameAttId;

    // The token of the instance's rule-language class.
    int ask_class() const;
    const char* ask_class_name() const;
    // The instance's own value of a rule (null when it has none); it stays the
    // instance's.
    const InstanceValue* ask_rule(int token) const;
    // The instance's name, null when it has none.
    const char* ask_name() const;
    // Tells the instance that the value behind its attribute `token` changed
    // outside the rule language (an expression's variable, say): `dependants`
    // asks for the rules that read it to be recomputed, `links` for the linked
    // host objects to follow. This host has no rule engine: the instance records
    // the change for the session (ask_changed_attributes).
    void attribute_changed(int token, bool dependants, bool links);
    // The attribute tokens the instance was told of, oldest first.
    std::vector<int> ask_changed_attributes() const;

    char* m_className;
    OM::VarArray m_ruleNames;
    OM::VarArray m_ruleValues;
    char* m_name;

protected:
    friend struct Docu::ClassAccess;
    Instance(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~Instance() override = default;
};

// The session's instance manager: the rule-language classes it knows.
class InstanceManager {
public:
    struct ClassEntry {
        int linkClassId;
        std::vector<std::string> applications;
    };
    // The registration of a rule-language class; null when none.
    const ClassEntry* FindClass(int classToken) const;
    void RegisterClass(int classToken, int linkClassId, std::vector<std::string> applications);
    // The instance of the part (or of the part of an object) named by the token;
    // null when the part has none.
    Instance* AskInstance(tag_t partOrObject, int nameToken) const;

private:
    std::vector<std::pair<int, ClassEntry>> m_classes;
};

}  // namespace IM
}  // namespace Orvo

extern int IM_InstanceClassId;
extern int IM_InstanceValueClassId;
extern int IM_NumberInstanceValueClassId;
extern int IM_PointInstanceValueClassId;
extern int IM_VectorInstanceValueClassId;

// The token of a name: the same positive number for the same name all session.
// Null or empty names have none (0).
int DFK_get_token(const char* name);
// The name of a token; null for one never handed out.
const char* DFK_ask_token_name(int token);

Orvo::IM::InstanceManager* IM_ask_instance_manager();

// A new instance of a rule-language class in a part, with a name or without
// (raises for a tag that names no part object or an empty class name).
Orvo::IM::Instance* IM_create_instance(tag_t part, const char* className, const char* name = nullptr);
// Gives the instance's rule a copy of the value (null removes the rule's value).
void IM_set_rule_value(Orvo::IM::Instance* instance, const char* rule, const Orvo::IM::InstanceValue* value);

// New free-standing values, owned by the caller (OM_delete_object).
Orvo::IM::NumberInstanceValue* IM_create_number_value(double value);
Orvo::IM::PointInstanceValue* IM_create_point_value(const Orvo::Math::Point3& point);
Orvo::IM::VectorInstanceValue* IM_create_vector_value(const Orvo::Math::Vector3& vector);
