// Objects that refer to smart objects and want to hear when one of them cannot
// update. A definition that finds it cannot update (its parent gone or changed
// beyond use) tells the objects that refer to its owner before it answers; an
// object of any library listens by implementing the interface.
#pragma once

#include "bedrock/om.h"

namespace Orvo::ModlUtils::SmartObject {

class IListener {
public:
    IListener() = default;
    virtual ~IListener() = default;
    IListener(const IListener&) = delete;
    IListener& operator=(const IListener&) = delete;

    // Told that `object`, which this object refers to, cannot update.
    virtual void OnReferencedObjectCannotUpdate(tag_t object) = 0;

    // Tells every object that refers to `object` and listens: each referring
    // object and each owner of a referring sub-object, once each, in the order the
    // references were made (a referrer before its owner). Nothing for tag 0 or a
    // tag that names no loaded object.
    static void ForAllReferencingObjects(tag_t object);
};

}  // namespace Orvo::ModlUtils::SmartObject
