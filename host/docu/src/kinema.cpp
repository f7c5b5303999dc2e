// The motion application's module root: none unless a test installs one.
#include "docu/kinema.h"

namespace {

Orvo::Kinema::ModuleRoot* g_kinema_root = nullptr;

}  // namespace

Orvo::Kinema::ModuleRoot* Part_AskKinemaModuleRoot() { return g_kinema_root; }

void Part_SetKinemaModuleRoot(Orvo::Kinema::ModuleRoot* root) { g_kinema_root = root; }
