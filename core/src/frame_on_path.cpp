// Frames along a path: the hand-written members of the frame data classes.
#include "ModlUtils_FrameOnPath.h"

namespace Orvo::ModlUtils {

// A new data object starts with its three boundary placements, left, centre and right.
void FrameOnPathData::InitCreate() {
    SetLeftPlacement(FrameOnPathPlacementFactory::Create());
    SetCenterPlacement(FrameOnPathPlacementFactory::Create());
    SetRightPlacement(FrameOnPathPlacementFactory::Create());
}

}  // namespace Orvo::ModlUtils
