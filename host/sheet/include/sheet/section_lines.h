// Section lines of drawings: a section line is made of segments, each drawn by
// a curve of the part, and places notes at origins measured from its segments.
// This host makes no section lines of its own: tests describe them, giving each
// segment's curve and its drawn ends. Section lines live for the session.
#pragma once

#include "bedrock/om_class.h"

// A new section line; its handle (never 0) names it to the calls below only.
tag_t SX_create_section_line();
// Makes `curve` a segment of the section line, drawn from `start` to `end`
// (model coordinates); a curve is a segment of one line at most (a later call
// moves it). Answers the segment's handle (never 0), 0 for an unknown line or a
// null curve.
tag_t SX_add_section_segment(tag_t sxline, tag_t curve, const double start[3], const double end[3]);
// Moves the drawn ends of the segment of `curve`; false when it is no segment.
bool SX_set_section_segment_ends(tag_t curve, const double start[3], const double end[3]);
// Forgets every section line.
void SX_clear_section_lines();

// The segment that `curve` draws; 0 when none.
tag_t SX_ask_sxseg_of_curve(tag_t curve);
// The section line of a segment; 0 for an unknown segment.
tag_t SX_ask_sxline_of_sxseg(tag_t sxseg);
// The note origin of the segment of `curve1` next to that of `curve2`: from the
// end of curve1's segment, `distance` along the direction that lies at `angle`
// (radians) from the segment's own direction, turned about the model Z axis.
// False, writing nothing, when either curve is no segment, the two lie on
// different section lines, curve1's segment has no length, or a value is not
// finite.
bool SX__line_ask_note_origin(tag_t curve1, tag_t curve2, double distance, double angle, double origin[3]);
