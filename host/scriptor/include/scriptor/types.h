// The automation manager's registry of automation types: classes and interfaces
// with their superclass or base, structs with their fields, enums with their
// members, and what a class declares for journals (the function that finds an
// object of a collection by its journal identifier, the properties through which
// a journal may reach another object, the function that prints an object for the
// automatic tests).
//
// Libraries declare their types from generated files. Each file registers itself
// at load with a FileInitializer (its name, initialise and terminate functions);
// its initialise function runs once, on first use or when another file names it
// as a dependency, and looks up or creates the types it needs. Looking up a type
// that no file has created yet makes a placeholder that a later create fills, so
// that files may name each other's types in any order. Handles live as long as
// the process: destroying a type turns it back into a placeholder of the same
// handle, which a later create fills again.
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/text.h"

struct SCRIPTOR_type_class_s;
struct SCRIPTOR_type_struct_s;
struct SCRIPTOR_type_enum_s;

namespace Orvo::SCRIPTOR {
class Call;
}

// A replay callback: runs the recorded call again (Call, call.h).
using SCRIPTOR_replay_fn_t = void (*)(Orvo::SCRIPTOR::Call& call);
// A collection's find-object function: (part, journal identifier, object out),
// returning 0 or an error code.
using SCRIPTOR_find_object_fn_t = int (*)(tag_t part, const TEXT_s* sid, tag_t* object);
// A class's print function for the automatic tests: (pointer to the object's
// tag, label or null, nesting level).
using SCRIPTOR_print_fn_t = void (*)(void* object, const char* label, int level);

// Basic types of struct fields: a 32-bit int, a double, a variant record
// (SCRIPTOR_variant_s, scriptor/variant.h).
inline constexpr int SCRIPTOR_BASIC_INT = 1;
inline constexpr int SCRIPTOR_BASIC_DOUBLE = 2;
inline constexpr int SCRIPTOR_BASIC_VARIANT = 8;

// ---- Classes and interfaces ----------------------------------------------------------

// The class or interface of that name, a placeholder when none was created yet.
SCRIPTOR_type_class_s* SCRIPTOR_lookup_or_create_class(const char* name);
// Creates (fills) the class of that name with its superclass, which is looked up
// or made a placeholder. Creating a class that exists already changes nothing.
SCRIPTOR_type_class_s* SCRIPTOR_create_class(const char* name, const char* superclass);
// The same for an interface and its base interface.
SCRIPTOR_type_class_s* SCRIPTOR_create_interface(const char* name, const char* base);
// The class implements the interface (looked up or made a placeholder); added once.
void SCRIPTOR_add_interface(SCRIPTOR_type_class_s* type, const char* interfaceName);
// Turns the class (interface) back into a placeholder; its handle stays valid.
void SCRIPTOR_destroy_class(const char* name, const char* superclass);
void SCRIPTOR_destroy_interface(const char* name, const char* base);

// ---- Structs and enums ---------------------------------------------------------------

// The struct of that name; a placeholder of size 0 when none was created.
SCRIPTOR_type_struct_s* SCRIPTOR_lookup_struct(const char* name);
// Creates (fills) the struct with its size in bytes; fields follow.
SCRIPTOR_type_struct_s* SCRIPTOR_create_struct(const char* name, int size);
// A field of basic type `type` at the byte offset. Raises for a field that does
// not fit the struct, an unknown basic type or a name used twice.
void SCRIPTOR_add_field(SCRIPTOR_type_struct_s* type, const char* field, int basicType, int offset, int flags);
// The enum of that name with its value size in bytes; made empty when new.
SCRIPTOR_type_enum_s* SCRIPTOR_lookup_or_create_enum(const char* name, int size);
// Creates the enum of that name with its value size (the same as looking it up
// or creating it; members follow).
SCRIPTOR_type_enum_s* SCRIPTOR_create_enum(const char* name, int size);
// Adds a member; adding the same member with the same value again changes nothing.
// Raises for a name that has another value.
void SCRIPTOR_add_enum_member(SCRIPTOR_type_enum_s* type, const char* member, int value);

// ---- What classes declare -------------------------------------------------------------

void SCRIPTOR_declare_find_object_fn(SCRIPTOR_type_class_s* type, SCRIPTOR_find_object_fn_t fn);
void SCRIPTOR_declare_tag_property_accessor(SCRIPTOR_type_class_s* type, const char* property,
                                            SCRIPTOR_replay_fn_t getterReplay, int attribute, bool flag);
void SCRIPTOR_test_register_print_fn(const char* className, SCRIPTOR_print_fn_t fn);

namespace Orvo::SCRIPTOR {

// Registers a generated file for the life of the library. The manager runs the
// file's terminate function when the registration ends (at unload).
class FileInitializer {
public:
    FileInitializer(const char* fileName, void (*initialise)(), void (*terminate)());
    ~FileInitializer();
    FileInitializer(const FileInitializer&) = delete;
    FileInitializer& operator=(const FileInitializer&) = delete;

    // Runs the initialise function of the file of that name (which runs once by
    // its own flag). A name no file registered is remembered (see
    // AskMissingFiles) and does nothing else.
    static void Initialize(const char* fileName);
    // Runs the initialise function of every registered file.
    static void InitializeAll();

private:
    const char* m_fileName;
    void (*m_initialise)();
    void (*m_terminate)();
};

// ---- Questions about the registry (the layer's self-checks and the replay) -------------

struct FieldInfo {
    std::string name;
    int basicType;
    int offset;
};

bool IsClassCreated(const SCRIPTOR_type_class_s* type);
bool IsInterface(const SCRIPTOR_type_class_s* type);
const char* ClassName(const SCRIPTOR_type_class_s* type);
// The superclass (base) name, "" for a placeholder or a root.
const char* SuperclassName(const SCRIPTOR_type_class_s* type);
std::vector<std::string> InterfacesOf(const SCRIPTOR_type_class_s* type);
// The class of that name if it exists in any state, else null (no placeholder is made).
SCRIPTOR_type_class_s* FindClass(const char* name);
SCRIPTOR_find_object_fn_t FindObjectFunction(const SCRIPTOR_type_class_s* type);
// The getter's replay callback of a declared tag property, null when undeclared.
SCRIPTOR_replay_fn_t TagPropertyAccessor(const SCRIPTOR_type_class_s* type, const char* property, bool* flag);
SCRIPTOR_print_fn_t PrintFunction(const char* className);

const char* StructName(const SCRIPTOR_type_struct_s* type);
int StructSize(const SCRIPTOR_type_struct_s* type);
const std::vector<FieldInfo>& StructFields(const SCRIPTOR_type_struct_s* type);
SCRIPTOR_type_struct_s* FindStruct(const char* name);

const char* EnumName(const SCRIPTOR_type_enum_s* type);
int EnumSize(const SCRIPTOR_type_enum_s* type);
// Members in the order added.
std::vector<std::pair<std::string, int>> EnumMembers(const SCRIPTOR_type_enum_s* type);
SCRIPTOR_type_enum_s* FindEnum(const char* name);

// Types looked up but never created, sorted: "class <name>" for a class or
// interface that no create filled, "struct <name>" for a struct never created,
// "enum <name>" for an enum that never got a member. A misspelt name in a file
// shows up here.
std::vector<std::string> AskPlaceholders();
// File names asked for through Initialize that no file registered, sorted.
std::vector<std::string> AskMissingFiles();

}  // namespace Orvo::SCRIPTOR
