// Helpers shared by the curve sources: class-checked access to line and arc
// entities, and the arc reversal that CURVE_reverse calls.
#pragma once

#include "bedrock/om.h"

namespace Orvo {
class ARC;
namespace WireFrame {
class Line;
}
}  // namespace Orvo

namespace curves {

// The line or arc of a tag; 660008 "%s %u is not of class LINE_c" (ARC_c) for
// any other object or a dead tag.
Orvo::WireFrame::Line* LineOf(tag_t tag);
Orvo::ARC* ArcOf(tag_t tag);

// Reverses a plain arc in place (see CURVE_reverse).
void ReverseArc(tag_t arc);

}  // namespace curves
