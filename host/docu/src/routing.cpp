// The routing application's module root: none unless a test installs one.
#include "docu/routing.h"

namespace {

// Holds one pointer to the routing module root, which SetRoutingModuleRoot replaces and
// AskRoutingModuleRoot hands out, null until one is set. The default methods of the root answer
// that nothing was made or found. The root is not copied or owned, so it must outlive its
// installation.
Orvo::Routing::ModuleRoot* g_routing_root = nullptr;

}  // namespace

namespace Orvo::Routing {

tag_t ModuleRoot::CreateDirectionFromPortAlign(tag_t, int, tag_t, bool) { return NULL_TAG; }
tag_t ModuleRoot::CreatePointAtRoutePosition(tag_t, int, tag_t, tag_t) { return NULL_TAG; }
tag_t ModuleRoot::CreateStockOffsetPoint(tag_t, int, tag_t, tag_t, const char*) { return NULL_TAG; }
int ModuleRoot::FindExtractedPort(tag_t, tag_t* extracted) {
    *extracted = NULL_TAG;
    return 0;
}
tag_t ModuleRoot::CreatePointOnExtractedPortAlign(tag_t, int, tag_t, tag_t) { return NULL_TAG; }
bool ModuleRoot::AskPosition(tag_t, double*) const { return false; }

}  // namespace Orvo::Routing

namespace Orvo::Part {

Routing::ModuleRoot* AskRoutingModuleRoot() { return g_routing_root; }

void SetRoutingModuleRoot(Routing::ModuleRoot* root) { g_routing_root = root; }

}  // namespace Orvo::Part
