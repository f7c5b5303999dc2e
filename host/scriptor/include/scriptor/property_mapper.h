// The automation manager's property mapper: the property owner of each
// automation class by class name, and the owner that a class's unknown names go
// to (its superclass's). A library's owners register at load and unregister when
// they are destroyed, so that the mapper never holds an owner that is gone.
#pragma once

#include "bedrock/property.h"

namespace Orvo::SCRIPTOR {

class PropertyMapper {
public:
    // The owner of the class, whose unknown names go to the owner of `superclassName`.
    // A later registration of the same class takes precedence until it ends.
    static void RegisterPropertyOwner(const char* className, const char* superclassName, Property::Owner* owner);
    // Ends the registration of that owner (nothing when it is not registered).
    static void UnregisterPropertyOwner(Property::Owner* owner);
    // The owner registered for the class; for a class none registered (the host's
    // classes: "DisplayableObject", "QVObject" ...) the host's owner, which knows
    // no property. Never null.
    static Property::Owner* GetPropertyOwner(const char* className);
    // The owner of the superclass of the owner's class (the host's owner when none
    // is registered for it, or when the owner is not registered).
    static Property::Owner* GetSuperclassOwner(const Property::Owner* owner);
};

// Base of the library's owners of tagged objects: registered under its class for
// its lifetime.
class TaggedObjectPropertyOwner : public Property::Owner {
public:
    TaggedObjectPropertyOwner(const char* className, const char* superclassName);
    ~TaggedObjectPropertyOwner() override;
    TaggedObjectPropertyOwner(const TaggedObjectPropertyOwner&) = delete;
    TaggedObjectPropertyOwner& operator=(const TaggedObjectPropertyOwner&) = delete;
};

}  // namespace Orvo::SCRIPTOR
