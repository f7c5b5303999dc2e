// The tolerancing application's module root, as parts see it: it places the
// attachment point of a feature control frame and answers the positions of datum
// targets. This host has no tolerancing application: the root is absent unless a
// test installs one.
#pragma once

#include "bedrock/om.h"

namespace Orvo::TolFeat {

// What the library asks of the tolerancing application.
class ModuleRoot {
public:
    virtual ~ModuleRoot() = default;
    // Moves `point` (in and out) to where a feature control frame attached to
    // `annotation` at that point sits.
    virtual void AdjustFcfAttachment(tag_t annotation, double point[3]) = 0;
    // The position of a datum target; false (nothing written) when the object is
    // no datum target or it has no position now.
    virtual bool AskDatumTargetPosition(tag_t feature, double point[3]) = 0;
};

}  // namespace Orvo::TolFeat

// The tolerancing application's module root of a part; null when no tolerancing
// application is present (always, unless a test installed one).
Orvo::TolFeat::ModuleRoot* PART_ask_tol_feat_module_root(tag_t part);
// Installs a module root for every part (not owned; null removes it). For tests.
void PART_set_tol_feat_module_root(Orvo::TolFeat::ModuleRoot* root);
