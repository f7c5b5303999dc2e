// Terminal objects and their lists: the initialisers the factories run.
#include "curves/terminal_objects.h"

#include "bedrock/om_class.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"

namespace Orvo::WireFrame {

void TerminalObject::InitObject(tag_t entity, int intersectionType, double param, double distance) {
    // The setters refuse a parameter or distance that is not finite (it would be
    // carried into every trim of the blend curve); the factory takes the object
    // back on refusal.
    StoreIntersectionTypeValue(intersectionType);
    SetEntity(entity);
    SetParam(param);
    SetDistance(distance);
}

void IntersectObjects::InitObject(int count, TerminalObject* const* objects) {
    SetNumTerminalObjects(count);
    for (int i = 0; i < count; ++i) SetTerminalObject(i, objects[i]);
}

TerminalObject* CreateTerminalObject(tag_t entity, IntersectionType_e type, double param, double distance) {
    return TerminalObjectFactory::Object(entity, static_cast<int>(type), param, distance);
}

}  // namespace Orvo::WireFrame
