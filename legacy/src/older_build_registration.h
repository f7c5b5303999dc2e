// What the registration of the older build's own classes shares: the holders'
// table-built bits, the attribute-table entries, the registration that notes a
// failure instead of raising it, and the declaration of parents. Each file of
// classes (routing_classes.cpp, tolerance_feature_classes.cpp,
// klink_component.cpp) defines its classes' statics, callbacks and holder
// constructors over these; the holders themselves are defined in
// older_build_registration.cpp, in registration order.
#pragma once

#include <cstdint>

#include "bedrock/om_class.h"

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
