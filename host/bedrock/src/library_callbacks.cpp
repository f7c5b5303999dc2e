// The registry of interfaces that libraries offer one another by module name.
#include "bedrock/library_callbacks.h"

#include <map>
#include <utility>

#include "bedrock/error.h"

namespace Orvo {

namespace {

using Key = std::pair<std::string, std::string>;

// Maps module and interface name to a bare pointer. The registry does not own the objects, so a
// provider must withdraw its entry before its object goes away.
std::map<Key, void*>& Registry() {
    static std::map<Key, void*> registry;
    return registry;
}

Key KeyOf(const char* moduleName, const char* interfaceName) {
    if (!moduleName || !*moduleName || !interfaceName || !*interfaceName)
        ERROR_raise(__FILE__, __LINE__, Error::kInternalErrorCode, "Library interface without module or name");
    return {moduleName, interfaceName};
}

}  // namespace

// A later registration replaces the earlier one, and a null object removes the entry.
void LibraryCallbackRegistrant::RegisterInterface(const char* moduleName, const char* interfaceName, void* object) {
    Key key = KeyOf(moduleName, interfaceName);
    if (object)
        Registry()[std::move(key)] = object;
    else
        Registry().erase(key);
}

// Gives null for an unregistered pair, but KeyOf raises an error for a missing or empty name.
void* LibraryCallbackRegistrant::GetInterfaceInternal(const char* moduleName, const char* interfaceName) {
    const auto it = Registry().find(KeyOf(moduleName, interfaceName));
    return it == Registry().end() ? nullptr : it->second;
}

}  // namespace Orvo
