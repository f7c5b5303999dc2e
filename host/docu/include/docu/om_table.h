// Small helpers for writing attribute tables of hand-registered classes: one
// entry per attribute with the fields the object manager reads, the rest zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "bedrock/om_class.h"

namespace Orvo::Docu {

inline Orvo::OM::ClassAttributeStruct AttributeEntry(int* classIdVariable, Orvo::OM::AttributeId* id, const char* name,
                                                     std::uint32_t number, std::uint32_t fieldOffset,
                                                     std::uint16_t type, std::uint32_t flags = 0,
                                                     std::uint16_t elementCount = 0,
                                                     const char* const* targetClassNames = nullptr,
                                                     std::uint16_t targetCount = 0) {
    Orvo::OM::ClassAttributeStruct entry = Orvo::OM::AttributeRow(classIdVariable, id, name, number, fieldOffset, type,
                                                                  elementCount, flags);
    entry.targetClassNames = targetClassNames;
    entry.targetCount = targetCount;
    return entry;
}

// Create and size callbacks of a concrete class with the (int, void*)
// constructor. Classes keep that constructor protected and befriend this struct.
struct ClassAccess {
    template <class T>
    static Orvo::OM::Object* Create(void* memory, int classId, void* omData) {
        return memory ? new (memory) T(classId, omData) : nullptr;
    }
    template <class T>
    static std::size_t Size(void*) {
        return sizeof(T);
    }
};

}  // namespace Orvo::Docu
