// Infinite lines (Orvo::WireFrame::InfiniteLine, curves/WireFrame_Line.h): lines
// drawn and selected as unbounded. Such a line keeps its two defining points and
// stores as its geometry a long segment through them; its display and selection
// never show the segment's ends.
#pragma once

// The entity subtype an infinite line reports (entity type 3, a line).
inline constexpr int kInfiniteLineSubtype = 2;
// Lengths in part units: half the stored segment (each way from the defining
// points' midpoint), and half the extent a view's box takes of it.
inline constexpr double kInfiniteLineHalfLength = 19685.0;
inline constexpr double kInfiniteLineViewBoxHalfLength = 4921.25;
// The length of the line drawn through the middle of the stored segment.
inline constexpr double kInfiniteLineDrawnLength = 39370.0;
// How far each end of the line clipped to a drawing's view is pushed outwards.
inline constexpr double kInfiniteLineClipPush = 300.0;
// The type of view, besides drawing member views, that shows infinite lines.
inline constexpr int kInfiniteLineViewType = 10;

#include "docu/rm.h"

namespace Orvo::WireFrame {
// Sets the work part's creation display data of lines from the display table's
// entry of infinite lines (entity type 3, subtype 2).
void SetInfiniteLineCreationDisplayDefaults();
}  // namespace Orvo::WireFrame

// The entity check of lines (type 3): an infinite line answers its own check
// (InfiniteLine::check_validity), other lines pass.
OM_check_status_t INFINITE_LINE_check_entity(tag_t line, OM_check_control_s* control, void* clientData);
