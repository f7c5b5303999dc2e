// What the registration of the older build's own classes shares: the
// definitions every class has alike, the holders' table-built bits, the
// attribute-table entries, the registration that notes a failure instead of
// raising it, and the declaration of parents. Each file of
// classes (routing_classes.cpp, tolerance_feature_classes.cpp,
// klink_component.cpp) defines its classes' statics, callbacks and holder
// constructors over these; the holders themselves are defined in
// older_build_registration.cpp, in registration order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

#include "bedrock/om_class.h"

// Defines, inside namespace Orvo, what FIGUR_OLDER_BUILD_CLASS declares of a
// class of the older build: its class id and the reference to it, its
// construction on the object manager's data and its destruction (its base's),
// and the object manager's create callback (null for null memory, else the
// object built in that memory) and size callback (the size of an instance).
#define FIGUR_OLDER_BUILD_CLASS_DEFINITIONS(Class, Base)                                  \
    int Class##ClassId = 0;                                                               \
    int& Class::ThisClassId = Class##ClassId;                                             \
    Class::Class(int classId, void* omData) : Base(classId, omData) {}                    \
    Class::~Class() = default;                                                            \
    OM::Object* Class::Create##Class##Callback(void* memory, int classId, void* omData) { \
        if (!memory) return nullptr;                                                      \
        return new (memory) Class(classId, omData);                                       \
    }                                                                                     \
    std::size_t Class::SizeOf##Class##Callback(void*) { return sizeof(Class); }

// Registers Class (Orvo::Class, its one former name the name without namespace)
// with its number, flag word, attribute count and table, superclass and schema
// names and the schema's name list (an array), and its callbacks: the
// registrant, or null with the failure noted (OlderBuild::Register).
#define FIGUR_OLDER_BUILD_REGISTER(Class, number, flags, attributeCount, table, superclass, schema, schemaNames)      \
    [&] {                                                                                                             \
        static const char* const formerName[] = {#Class};                                                             \
        return Orvo::OlderBuild::Register(                                                                            \
            {"Orvo::" #Class, formerName, &Class##ClassId, number, flags, attributeCount, table, superclass, schema,  \
             schemaNames, std::size(schemaNames), &Class::Create##Class##Callback, &Class::SizeOf##Class##Callback}); \
    }()

namespace Orvo::OlderBuild {

// Flag word of a definition sub-object.
inline constexpr unsigned kDefinitionFlags = 0x200;

// The table-built bits, one per class in registration order: true the first
// time for a bit, so that a table is filled once and a second construction of
// its holder reuses it as it stands.
bool BuildTableOnce(unsigned bit);

// One entry of an attribute table: what the table gives, zero elsewhere, and the
// null attribute id where the object manager binds the attribute.
OM::ClassAttributeStruct Entry(int* classId, OM::AttributeId* id, const char* name, std::uint32_t number,
                               std::uint16_t type, std::uint32_t flags, std::uint32_t offset, bool array = false,
                               const char* const* target = nullptr);

struct Registration {
    const char* className;
    const char* const* formerName;  // one: the class name without namespace
    int* classId;
    unsigned number;
    unsigned flags;
    unsigned attributeCount;
    OM::ClassAttributeStruct* table;
    const char* superclass;
    const char* schema;
    const char* const* schemaNames;
    unsigned schemaNameCount;
    OM::CreateCallback create;
    OM::SizeCallback size;
};

// Registers the class, joining its family's schema at the version its
// superclass registered with; null, with the failure noted on the host log,
// when it cannot be.
OM::ClassRegistrant* Register(const Registration& r) noexcept;

// Notes on the host log that a class's parents could not be declared.
void NoteParentsNotDeclared() noexcept;

// Declares a registered class's parent attributes to the update engine; a
// failure is noted, never raised from a static initialiser.
template <class F>
void DeclareParents(F declare) noexcept {
    try {
        declare();
    } catch (...) {
        NoteParentsNotDeclared();
    }
}

}  // namespace Orvo::OlderBuild
