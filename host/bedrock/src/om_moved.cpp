// Queries of the moved-class declarations.
#include "bedrock/om_moved.h"

#include <string>

#include "om_internal.h"

using namespace Orvo::OM;

// Looks up a move by old schema and class name; the returned strings point into the registry
// entry, so the caller must not free them.
const char* OM_ask_class_moved_to(const char* oldSchema, const char* oldClassName, const char** newSchema) {
    if (newSchema) *newSchema = nullptr;
    if (!oldClassName) return nullptr;
    // The newline keeps "ab" with "c" apart from "a" with "bc"; a null schema counts as empty.
    const std::string key = std::string(oldSchema ? oldSchema : "") + '\n' + oldClassName;
    const auto found = R().moved.find(key);
    if (found == R().moved.end()) return nullptr;
    if (newSchema) *newSchema = found->second.newSchema.c_str();
    return found->second.newClass.c_str();
}
