// Tokens, the instance manager's class registry, rule-language instances and
// their values.
#include "rulelink/im.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_copy.h"
#include "docu/errors.h"
#include "docu/part.h"

using namespace Orvo;

namespace {

// Both directions of the name-token mapping. The two members grow together in DFK_get_token and
// nothing is removed, so a token keeps its meaning for the whole session.
struct Tokens {
    std::map<std::string, int> byName;
    std::vector<std::string> names;  // names[token - 1]
};

// The table is built on first use, so static initializers elsewhere may ask for tokens before main
// starts.
Tokens& TheTokens() {
    static Tokens tokens;
    return tokens;
}

// The index of a rule in the instance's lists, -1 when absent.
int RuleIndex(const IM::Instance* instance, const char* rule) {
    const int n = OM_ask_array_length(instance, IM::Instance::ruleNamesAttId);
    for (int i = 0; i < n; ++i) {
        const char* name = OM_ask_string_elem(instance, IM::Instance::ruleNamesAttId, i);
        if (name && rule && std::strcmp(name, rule) == 0) return i;
    }
    return -1;
}

template <class T>
T* NewValue(int classId) {
    return static_cast<T*>(OM_create_object(classId));
}

}  // namespace

// Gives a name its number, making a new one the first time the name is seen. The first name gets
// 1, the next 2, and the same name later gets its old number back. 0 is kept for a null or empty
// name.
int DFK_get_token(const char* name) {
    if (!name || !*name) return 0;
    Tokens& t = TheTokens();
    auto it = t.byName.find(name);
    if (it != t.byName.end()) return it->second;
    t.names.push_back(name);
    // Taken after the push, so the token is the name's position plus one, as DFK_ask_token_name
    // expects.
    const int token = static_cast<int>(t.names.size());
    t.byName.emplace(name, token);
    return token;
}

// The inverse of DFK_get_token; 0, negative and unissued tokens give null. The text belongs to the
// table, and adding a new name may move it, so use it before making further tokens.
const char* DFK_ask_token_name(int token) {
    const Tokens& t = TheTokens();
    if (token < 1 || static_cast<std::size_t>(token) > t.names.size()) return nullptr;
    return t.names[static_cast<std::size_t>(token - 1)].c_str();
}

namespace Orvo::IM {

// The result points at the manager's own entry, which a repeated registration of the same class
// rewrites in place.
const InstanceManager::ClassEntry* InstanceManager::FindClass(int classToken) const {
    for (const auto& [token, entry] : m_classes)
        if (token == classToken) return &entry;
    return nullptr;
}

// Registering a class again replaces its link class and its applications as a whole; the two
// application lists are not merged.
void InstanceManager::RegisterClass(int classToken, int linkClassId, std::vector<std::string> applications) {
    for (auto& [token, entry] : m_classes)
        if (token == classToken) {
            entry = ClassEntry{linkClassId, std::move(applications)};
            return;
        }
    m_classes.emplace_back(classToken, ClassEntry{linkClassId, std::move(applications)});
}

double NumberInstanceValue::GetValue() const { return OM_ask_double(this, valueAttId); }

void NumberInstanceValue::SetValue(double value) { OM_set_double(this, valueAttId, value); }

Math::Point3 PointInstanceValue::GetPoint() const {
    Math::Point3 p;
    OM_ask_reals(this, pointAttId, 0, 3, p.data());
    return p;
}

void PointInstanceValue::SetPoint(const Math::Point3& point) { OM_set_reals(this, pointAttId, 0, 3, point.data()); }

Math::Vector3 VectorInstanceValue::GetVector() const {
    Math::Vector3 v;
    OM_ask_reals(this, vectorAttId, 0, 3, v.data());
    return v;
}

void VectorInstanceValue::SetVector(const Math::Vector3& vector) {
    OM_set_reals(this, vectorAttId, 0, 3, vector.data());
}

// Asks the token table by the class name, so the first call may issue a new token. An instance
// without a class name gives 0.
int Instance::ask_class() const { return DFK_get_token(ask_class_name()); }

const char* Instance::ask_class_name() const { return OM_ask_string(this, classNameAttId); }

// Rules are stored by name, so the token is turned back into its name first; an unknown token
// finds nothing. The value still belongs to the instance, and IM_set_rule_value deletes it when
// the rule is set again, so copy it to keep it.
const InstanceValue* Instance::ask_rule(int token) const {
    const int i = RuleIndex(this, DFK_ask_token_name(token));
    return i < 0 ? nullptr : static_cast<const InstanceValue*>(OM_ask_pointer_elem(this, ruleValuesAttId, i));
}

const char* Instance::ask_name() const { return OM_ask_string(this, nameAttId); }

// What instances were told of changes: for the session, by instance.
std::unordered_map<tag_t, std::vector<int>>& ChangedAttributes() {
    static std::unordered_map<tag_t, std::vector<int>> changes;
    return changes;
}

// Appends in order of arrival without removing duplicates: a token reported twice is listed twice.
void Instance::attribute_changed(int token, bool /*dependants*/, bool /*links*/) {
    ChangedAttributes()[ask_tag()].push_back(token);
}

// Hands out a copy, so later changes do not alter a list already taken. Looking up with find
// avoids creating an entry for an instance that was told nothing.
std::vector<int> Instance::ask_changed_attributes() const {
    auto it = ChangedAttributes().find(ask_tag());
    return it == ChangedAttributes().end() ? std::vector<int>{} : it->second;
}

// Searches the root object group that holds the top object of the given one, so a part or an
// object inside it may be passed. With two instances of the same name, the first in cycle order is
// returned.
Instance* InstanceManager::AskInstance(tag_t partOrObject, int nameToken) const {
    const char* name = DFK_ask_token_name(nameToken);
    OM::Object* object = TAG_ask_pointer_of_tag(partOrObject);
    if (!name || !object) return nullptr;
    OM_rog_t group = OM_ask_root_object_group(OM_ask_top_object(object));
    if (group == 0) return nullptr;
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t != NULL_TAG;
         t = OM_cycle_root_object_group(group, t)) {
        OM::Object* o = TAG_ask_pointer_of_tag(t);
        // The group holds objects of other classes too, such as links, so the class is checked
        // before the cast.
        if (!o || !OM::IsSubClass(o->GetClassId(), IM_InstanceClassId)) continue;
        auto* instance = static_cast<Instance*>(o);
        const char* own = instance->ask_name();
        if (own && std::strcmp(own, name) == 0) return instance;
    }
    return nullptr;
}

}  // namespace Orvo::IM

IM::InstanceManager* IM_ask_instance_manager() {
    static IM::InstanceManager manager;
    return &manager;
}

// Both checks come before the object is created, so a refused call leaves nothing behind in the
// part.
IM::Instance* IM_create_instance(tag_t part, const char* className, const char* name) {
    OM::Object* partObject = TAG_ask_pointer_of_tag(part);
    if (!partObject || !OM::IsSubClass(partObject->GetClassId(), PART_partClassId))
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_PART, "Tag %u is not a part", part);
    if (!className || !*className)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A rule-language instance needs a class name");
    auto* instance = static_cast<IM::Instance*>(OM_create_object(IM_InstanceClassId));
    OM_add_to_root_object_group(OM_ask_root_object_group(partObject), instance);
    OM_set_string(instance, IM::Instance::classNameAttId, className);
    // The name is optional. An empty one could not be searched for anyway, as DFK_get_token gives
    // it no token.
    if (name && *name) OM_set_string(instance, IM::Instance::nameAttId, name);
    return instance;
}

// Stores a copy of the value, so the caller keeps and deletes its own. A null value keeps the
// rule's name in the list with no value, which ask_rule reports just like a missing rule.
void IM_set_rule_value(IM::Instance* instance, const char* rule, const IM::InstanceValue* value) {
    if (!instance || !rule || !*rule)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_BAD_ARGUMENT, "A rule value needs an instance and a rule name");
    int i = RuleIndex(instance, rule);
    // Copied before the former value is deleted, so the rule's own current value may be passed in.
    OM::Object* copy = value ? OM_copy_object(value) : nullptr;
    if (i < 0) {
        // Names and values are parallel arrays and must grow together. With two rules present, the
        // new one takes index 2 and both lengths become 3.
        i = OM_ask_array_length(instance, IM::Instance::ruleNamesAttId);
        OM_set_array_length(instance, IM::Instance::ruleNamesAttId, i + 1);
        OM_set_array_length(instance, IM::Instance::ruleValuesAttId, i + 1);
        OM_set_string_elem(instance, IM::Instance::ruleNamesAttId, i, rule);
    }
    auto* former = static_cast<OM::Object*>(OM_ask_pointer_elem(instance, IM::Instance::ruleValuesAttId, i));
    OM_set_pointer_elem(instance, IM::Instance::ruleValuesAttId, i, copy);
    // Deleted last, once the instance no longer points at it.
    if (former) OM_delete_object(former);
}

// The caller owns the new value and deletes it, even after giving it to IM_set_rule_value.
IM::NumberInstanceValue* IM_create_number_value(double value) {
    auto* v = NewValue<IM::NumberInstanceValue>(IM_NumberInstanceValueClassId);
    v->SetValue(value);
    return v;
}

IM::PointInstanceValue* IM_create_point_value(const Math::Point3& point) {
    auto* v = NewValue<IM::PointInstanceValue>(IM_PointInstanceValueClassId);
    v->SetPoint(point);
    return v;
}

IM::VectorInstanceValue* IM_create_vector_value(const Math::Vector3& vector) {
    auto* v = NewValue<IM::VectorInstanceValue>(IM_VectorInstanceValueClassId);
    v->SetVector(vector);
    return v;
}
