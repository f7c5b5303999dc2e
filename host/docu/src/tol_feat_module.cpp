// The tolerancing application's module root: absent unless a test installs one.
#include "docu/tol_feat_module.h"

namespace {
Orvo::TolFeat::ModuleRoot* g_root = nullptr;
}  // namespace

Orvo::TolFeat::ModuleRoot* PART_ask_tol_feat_module_root(tag_t) { return g_root; }

void PART_set_tol_feat_module_root(Orvo::TolFeat::ModuleRoot* root) { g_root = root; }
