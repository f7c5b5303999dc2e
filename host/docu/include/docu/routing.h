// The routing application's module root, as parts see it. This host has no
// routing application: the root is absent unless a test installs one.
#pragma once

#include "bedrock/om.h"

namespace Orvo::Routing {

// What the library asks of the routing application.
class ModuleRoot {
public:
    virtual ~ModuleRoot() = default;
    // Whether the curve is a guide curve of a route (routes join their guide
    // curves end to end whatever else meets there).
    virtual bool IsGuideCurve(tag_t curve) const = 0;
};

}  // namespace Orvo::Routing

namespace Orvo::Part {

// The routing application's module root; null when no routing application is
// present (always, unless a test installed one).
Routing::ModuleRoot* AskRoutingModuleRoot();
// Installs a module root (not owned; null removes it). For tests.
void SetRoutingModuleRoot(Routing::ModuleRoot* root);

}  // namespace Orvo::Part
