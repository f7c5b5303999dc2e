// The routing application's module root: none unless a test installs one.
#include "docu/routing.h"

namespace {

Orvo::Routing::ModuleRoot* g_routing_root = nullptr;

}  // namespace

namespace Orvo::Part {

Routing::ModuleRoot* AskRoutingModuleRoot() { return g_routing_root; }

void SetRoutingModuleRoot(Routing::ModuleRoot* root) { g_routing_root = root; }

}  // namespace Orvo::Part
