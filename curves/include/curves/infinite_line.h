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
