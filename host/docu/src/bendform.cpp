// The bend-allowance module root: none unless a test installs one.
#include "docu/bendform.h"

namespace {

Orvo::Bendform::ModuleRoot* g_bendform_root = nullptr;

}  // namespace

Orvo::Bendform::ModuleRoot* PART_ask_bendform_module_root() { return g_bendform_root; }

void PART_set_bendform_module_root(Orvo::Bendform::ModuleRoot* root) { g_bendform_root = root; }
