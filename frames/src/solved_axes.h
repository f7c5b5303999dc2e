// The axes a constraint plane's solver built for the normal it answered, handed
// on to the plane's update, which takes the axes of that same normal: the frame
// is built once per update instead of twice.
#pragma once

#include "numera/types.h"

namespace Orvo::Frames {

// Keeps the axes built for `normal` (the frame of MTX3_init_z).
void KeepSolvedAxes(const Math::Vector3& normal, const MTX3_s& axes);
// The axes kept for exactly this normal (bit for bit), which are the frame
// MTX3_init_z builds for it; false, and nothing written, when none are kept.
// What is kept is taken once.
bool TakeSolvedAxes(const Math::Vector3& normal, MTX3_s* axes);

}  // namespace Orvo::Frames
