// The registry of automation types and generated files.
#include "scriptor/types.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "bedrock/error.h"
#include "scriptor/journal.h"
#include "scriptor_internal.h"

struct SCRIPTOR_type_class_s {
    std::string name;
    std::string superclass;
    bool created = false;
    bool isInterface = false;
    std::vector<std::string> interfaces;
    SCRIPTOR_find_object_fn_t findObject = nullptr;
    struct Accessor {
        SCRIPTOR_replay_fn_t replay;
        int attribute;
        bool flag;
    };
    std::map<std::string, Accessor> tagProperties;
};

struct SCRIPTOR_type_struct_s {
    std::string name;
    int size = 0;
    bool created = false;
    std::vector<Orvo::SCRIPTOR::FieldInfo> fields;
};

struct SCRIPTOR_type_enum_s {
    std::string name;
    int size = 4;
    std::vector<std::pair<std::string, int>> members;
};

namespace {

using Orvo::SCRIPTOR::FileInitializer;

// Handles are never freed while the process lives (see types.h).
struct Registry {
    std::map<std::string, std::unique_ptr<SCRIPTOR_type_class_s>> classes;
    std::map<std::string, std::unique_ptr<SCRIPTOR_type_struct_s>> structs;
    std::map<std::string, std::unique_ptr<SCRIPTOR_type_enum_s>> enums;
    std::map<std::string, SCRIPTOR_print_fn_t> printers;
    std::map<std::string, const FileInitializer*> files;
    std::set<std::string> missingFiles;
};

Registry& Types() {
    static Registry registry;
    return registry;
}

[[noreturn]] void Refuse(const char* format, const char* name) {
    ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_TYPE, format, name ? name : "(null)");
}

std::string NameOf(const char* name) {
    if (!name || !*name) Refuse("An automation type needs a name (%s)", name);
    return name;
}

SCRIPTOR_type_class_s* LookupClass(const std::string& name) {
    auto& slot = Types().classes[name];
    if (!slot) {
        slot = std::make_unique<SCRIPTOR_type_class_s>();
        slot->name = name;
    }
    return slot.get();
}

SCRIPTOR_type_class_s* Create(const char* name, const char* super, bool isInterface) {
    SCRIPTOR_type_class_s* type = LookupClass(NameOf(name));
    if (type->created) return type;
    type->created = true;
    type->isInterface = isInterface;
    type->superclass = super ? super : "";
    if (!type->superclass.empty()) LookupClass(type->superclass);
    return type;
}

void Destroy(const char* name) {
    if (!name) return;
    auto it = Types().classes.find(name);
    if (it == Types().classes.end()) return;
    SCRIPTOR_type_class_s& type = *it->second;
    type.created = false;
    type.isInterface = false;
    type.superclass.clear();
    type.interfaces.clear();
    type.findObject = nullptr;
    type.tagProperties.clear();
}

}  // namespace

SCRIPTOR_type_class_s* SCRIPTOR_lookup_or_create_class(const char* name) { return LookupClass(NameOf(name)); }

SCRIPTOR_type_class_s* SCRIPTOR_create_class(const char* name, const char* superclass) {
    return Create(name, superclass, false);
}

SCRIPTOR_type_class_s* SCRIPTOR_create_interface(const char* name, const char* base) {
    return Create(name, base, true);
}

void SCRIPTOR_add_interface(SCRIPTOR_type_class_s* type, const char* interfaceName) {
    if (!type) Refuse("No class to add the interface %s to", interfaceName);
    const std::string name = NameOf(interfaceName);
    LookupClass(name);
    if (std::find(type->interfaces.begin(), type->interfaces.end(), name) == type->interfaces.end())
        type->interfaces.push_back(name);
}

void SCRIPTOR_destroy_class(const char* name, const char*) { Destroy(name); }
void SCRIPTOR_destroy_interface(const char* name, const char*) { Destroy(name); }

SCRIPTOR_type_struct_s* SCRIPTOR_lookup_struct(const char* name) {
    auto& slot = Types().structs[NameOf(name)];
    if (!slot) {
        slot = std::make_unique<SCRIPTOR_type_struct_s>();
        slot->name = name;
    }
    return slot.get();
}

SCRIPTOR_type_struct_s* SCRIPTOR_create_struct(const char* name, int size) {
    if (size <= 0) Refuse("The struct %s needs a size", name);
    SCRIPTOR_type_struct_s* type = SCRIPTOR_lookup_struct(name);
    if (type->created) return type;
    type->created = true;
    type->size = size;
    type->fields.clear();
    return type;
}

void SCRIPTOR_add_field(SCRIPTOR_type_struct_s* type, const char* field, int basicType, int offset, int) {
    if (!type || !type->created) Refuse("No struct to add the field %s to", field);
    const std::string name = NameOf(field);
    const int size = Orvo::SCRIPTOR::Internal::BasicTypeSize(basicType);
    if (size == 0) Refuse("The field %s has a basic type this manager does not know", field);
    if (offset < 0 || offset + size > type->size) Refuse("The field %s does not fit its struct", field);
    for (const auto& f : type->fields) {
        if (f.name == name) {
            if (f.offset == offset && f.basicType == basicType) return;
            Refuse("The field %s is declared twice", field);
        }
    }
    type->fields.push_back({name, basicType, offset});
}

SCRIPTOR_type_enum_s* SCRIPTOR_lookup_or_create_enum(const char* name, int size) {
    auto& slot = Types().enums[NameOf(name)];
    if (!slot) {
        slot = std::make_unique<SCRIPTOR_type_enum_s>();
        slot->name = name;
        slot->size = size;
    }
    return slot.get();
}

SCRIPTOR_type_enum_s* SCRIPTOR_create_enum(const char* name, int size) {
    return SCRIPTOR_lookup_or_create_enum(name, size);
}

void SCRIPTOR_add_enum_member(SCRIPTOR_type_enum_s* type, const char* member, int value) {
    if (!type) Refuse("No enum to add the member %s to", member);
    const std::string name = NameOf(member);
    for (const auto& m : type->members) {
        if (m.first == name) {
            if (m.second == value) return;
            Refuse("The enum member %s is declared with two values", member);
        }
    }
    type->members.emplace_back(name, value);
}

void SCRIPTOR_declare_find_object_fn(SCRIPTOR_type_class_s* type, SCRIPTOR_find_object_fn_t fn) {
    if (!type) Refuse("No class to declare a find-object function of%s", "");
    type->findObject = fn;
}

void SCRIPTOR_declare_tag_property_accessor(SCRIPTOR_type_class_s* type, const char* property,
                                            SCRIPTOR_replay_fn_t getterReplay, int attribute, bool flag) {
    if (!type) Refuse("No class to declare the property %s of", property);
    type->tagProperties[NameOf(property)] = {getterReplay, attribute, flag};
}

void SCRIPTOR_test_register_print_fn(const char* className, SCRIPTOR_print_fn_t fn) {
    Types().printers[NameOf(className)] = fn;
}

namespace Orvo::SCRIPTOR {

FileInitializer::FileInitializer(const char* fileName, void (*initialise)(), void (*terminate)())
    : m_fileName(fileName), m_initialise(initialise), m_terminate(terminate) {
    if (fileName) Types().files[fileName] = this;
}

FileInitializer::~FileInitializer() {
    if (!m_fileName) return;
    auto& files = Types().files;
    auto it = files.find(m_fileName);
    if (it != files.end() && it->second == this) files.erase(it);
    if (m_terminate) m_terminate();
}

void FileInitializer::Initialize(const char* fileName) {
    if (!fileName) return;
    auto& files = Types().files;
    auto it = files.find(fileName);
    if (it == files.end()) {
        Types().missingFiles.insert(fileName);
        return;
    }
    if (it->second->m_initialise) it->second->m_initialise();
}

void FileInitializer::InitializeAll() {
    std::vector<std::string> names;
    for (const auto& f : Types().files) names.push_back(f.first);
    for (const std::string& name : names) Initialize(name.c_str());
}

bool IsClassCreated(const SCRIPTOR_type_class_s* type) { return type && type->created; }
bool IsInterface(const SCRIPTOR_type_class_s* type) { return type && type->isInterface; }
const char* ClassName(const SCRIPTOR_type_class_s* type) { return type ? type->name.c_str() : ""; }
const char* SuperclassName(const SCRIPTOR_type_class_s* type) { return type ? type->superclass.c_str() : ""; }
std::vector<std::string> InterfacesOf(const SCRIPTOR_type_class_s* type) {
    return type ? type->interfaces : std::vector<std::string>{};
}

SCRIPTOR_type_class_s* FindClass(const char* name) {
    if (!name) return nullptr;
    auto it = Types().classes.find(name);
    return it == Types().classes.end() ? nullptr : it->second.get();
}

SCRIPTOR_find_object_fn_t FindObjectFunction(const SCRIPTOR_type_class_s* type) {
    return type ? type->findObject : nullptr;
}

SCRIPTOR_replay_fn_t TagPropertyAccessor(const SCRIPTOR_type_class_s* type, const char* property, bool* flag) {
    if (!type || !property) return nullptr;
    auto it = type->tagProperties.find(property);
    if (it == type->tagProperties.end()) return nullptr;
    if (flag) *flag = it->second.flag;
    return it->second.replay;
}

SCRIPTOR_print_fn_t PrintFunction(const char* className) {
    if (!className) return nullptr;
    auto it = Types().printers.find(className);
    return it == Types().printers.end() ? nullptr : it->second;
}

const char* StructName(const SCRIPTOR_type_struct_s* type) { return type ? type->name.c_str() : ""; }
int StructSize(const SCRIPTOR_type_struct_s* type) { return type ? type->size : 0; }
const std::vector<FieldInfo>& StructFields(const SCRIPTOR_type_struct_s* type) {
    static const std::vector<FieldInfo> none;
    return type ? type->fields : none;
}
SCRIPTOR_type_struct_s* FindStruct(const char* name) {
    if (!name) return nullptr;
    auto it = Types().structs.find(name);
    return it == Types().structs.end() || !it->second->created ? nullptr : it->second.get();
}

const char* EnumName(const SCRIPTOR_type_enum_s* type) { return type ? type->name.c_str() : ""; }
int EnumSize(const SCRIPTOR_type_enum_s* type) { return type ? type->size : 0; }
std::vector<std::pair<std::string, int>> EnumMembers(const SCRIPTOR_type_enum_s* type) {
    return type ? type->members : std::vector<std::pair<std::string, int>>{};
}
SCRIPTOR_type_enum_s* FindEnum(const char* name) {
    if (!name) return nullptr;
    auto it = Types().enums.find(name);
    return it == Types().enums.end() ? nullptr : it->second.get();
}

std::vector<std::string> AskPlaceholders() {
    std::vector<std::string> out;
    for (const auto& c : Types().classes)
        if (!c.second->created) out.push_back("class " + c.first);
    for (const auto& s : Types().structs)
        if (!s.second->created) out.push_back("struct " + s.first);
    for (const auto& e : Types().enums)
        if (e.second->members.empty()) out.push_back("enum " + e.first);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> AskMissingFiles() { return {Types().missingFiles.begin(), Types().missingFiles.end()}; }

}  // namespace Orvo::SCRIPTOR
