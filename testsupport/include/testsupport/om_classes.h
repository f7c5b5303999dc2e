// Hand-registered object-manager classes of tests, benchmarks and fuzz targets:
// attribute rows, and the trailing checksum of a part-file image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bedrock/om.h"

namespace testsupport {

// One row of a class's attribute table: the fields the object manager reads,
// the rest zero.
inline Orvo::OM::ClassAttributeStruct Att(int* classIdVariable, Orvo::OM::AttributeId* id, const char* name,
                                          std::uint32_t number, std::uint32_t fieldOffset, std::uint16_t type,
                                          std::uint16_t elementCount, std::uint32_t flags,
                                          const void* defaultValue = nullptr) {
    return Orvo::OM::AttributeRow(classIdVariable, id, name, number, fieldOffset, type, elementCount, flags,
                                  defaultValue);
}

// Recomputes the trailing checksum of a part-file image (FNV-1a 64 over every
// byte before its last eight), so that an edited image passes the integrity
// check and reaches the checks behind it. An image shorter than a checksum is
// left as it is.
inline void ResealPartFile(std::uint8_t* image, std::size_t size) {
    if (size < 8) return;
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i + 8 < size; ++i) h = (h ^ image[i]) * 1099511628211ull;
    std::memcpy(image + size - 8, &h, 8);
}

}  // namespace testsupport
