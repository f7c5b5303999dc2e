// The motion application's module root, as parts see it: it answers the frames
// of its joints and markers. This host has no motion application: the root is
// absent unless a test installs one.
#pragma once

#include "bedrock/om.h"

namespace Orvo::Kinema {

class ModuleRoot {
public:
    virtual ~ModuleRoot() = default;
    // The frame of a motion joint (entity type 86) or marker (type 97): its
    // orientation (nine doubles, rows X, Y, Z) and origin, absolute.
    virtual void AskJointFrame(tag_t joint, double matrix[9], double origin[3]) = 0;
    virtual void AskMarkerFrame(tag_t marker, double matrix[9], double origin[3]) = 0;
};

}  // namespace Orvo::Kinema

// The motion application's module root; null when no motion application is
// present (always, unless a test installed one).
Orvo::Kinema::ModuleRoot* Part_AskKinemaModuleRoot();
// Installs a module root (not owned; null removes it). For tests.
void Part_SetKinemaModuleRoot(Orvo::Kinema::ModuleRoot* root);
