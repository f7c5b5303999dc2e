// Terminal objects of virtual blend curves (curves/WireFrame_VirtualBlendEdgeParms.h):
// where a sharp edge or centerline of a blend meets other geometry, and the kind
// of intersection, whose values the virtual blend curves assign.
#pragma once

#include "bedrock/om.h"

namespace Orvo::WireFrame {

// The kind of an intersection; stored and returned unchanged here.
enum IntersectionType_e : int {};

class TerminalObject;

// A new terminal object of the entity met, the kind, the parameter on the curve
// and the distance (1e10 when there is none).
TerminalObject* CreateTerminalObject(tag_t entity, IntersectionType_e type, double param, double distance);

}  // namespace Orvo::WireFrame
