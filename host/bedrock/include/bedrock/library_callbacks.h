// Interfaces that libraries offer one another by name. A library that implements
// an interface registers it under its module name when it loads; a caller that may
// run without that library asks for it by the module's name and goes without it
// when none is registered. The registry keeps the interfaces, not their lifetime:
// a library removes what it registered before it unloads.
#pragma once

#include <string>

namespace Orvo {

class LibraryCallbackRegistrant {
public:
    // Registers `object` as the interface `interfaceName` of the module
    // `moduleName`, replacing one registered there before; null removes it.
    // Null or empty names raise (internal error).
    static void RegisterInterface(const char* moduleName, const char* interfaceName, void* object);
    // The interface registered under the two names; null when none is.
    static void* GetInterfaceInternal(const char* moduleName, const char* interfaceName);

    // The interface as its class (the one a module registered under the class's
    // interface name); null when none is.
    template <class Interface>
    static Interface* GetInterface(const char* moduleName) {
        return static_cast<Interface*>(GetInterfaceInternal(moduleName, Interface::kInterfaceName));
    }
};

}  // namespace Orvo
