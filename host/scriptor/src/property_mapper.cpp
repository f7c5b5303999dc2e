// The automation manager's property mapper.
#include "scriptor/property_mapper.h"

#include <string>
#include <vector>

namespace Orvo::SCRIPTOR {
namespace {

// Finds the property owner of a class by name, and from an owner the one of its superclass. Owners
// built on the tagged object base register themselves on construction and unregister on
// destruction, so the shared list follows their lifetime. Searches run from the newest
// registration to the oldest and end at the host's owner when nothing matches.
struct Registration {
    std::string className;
    std::string superclassName;
    Property::Owner* owner;
};

// Function-local, so that owners registering at load find it whatever the order
// in which libraries load.
std::vector<Registration>& Registrations() {
    static std::vector<Registration> registrations;
    return registrations;
}

// The host's owner of the classes no library registered: it knows no property.
Property::Owner& HostOwner() {
    static Property::Owner owner;
    return owner;
}

}  // namespace

void PropertyMapper::RegisterPropertyOwner(const char* className, const char* superclassName, Property::Owner* owner) {
    Registrations().push_back({className ? className : "", superclassName ? superclassName : "", owner});
}

void PropertyMapper::UnregisterPropertyOwner(Property::Owner* owner) {
    std::vector<Registration>& all = Registrations();
    // Erasing yields the next element, so the iterator advances only past entries that stay. An
    // owner registered under several names loses them all.
    for (auto it = all.begin(); it != all.end();) it = it->owner == owner ? all.erase(it) : it + 1;
}

Property::Owner* PropertyMapper::GetPropertyOwner(const char* className) {
    const std::string name = className ? className : "";
    const std::vector<Registration>& all = Registrations();
    // The latest registration of a name wins; once it is unregistered, an earlier one is found
    // again.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->className == name) return it->owner;
    return &HostOwner();
}

Property::Owner* PropertyMapper::GetSuperclassOwner(const Property::Owner* owner) {
    const std::vector<Registration>& all = Registrations();
    // The superclass is resolved by name at each request, so it may be registered after its
    // subclass.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->owner == owner) return GetPropertyOwner(it->superclassName.c_str());
    return &HostOwner();
}

TaggedObjectPropertyOwner::TaggedObjectPropertyOwner(const char* className, const char* superclassName) {
    PropertyMapper::RegisterPropertyOwner(className, superclassName, this);
}

TaggedObjectPropertyOwner::~TaggedObjectPropertyOwner() { PropertyMapper::UnregisterPropertyOwner(this); }

}  // namespace Orvo::SCRIPTOR
