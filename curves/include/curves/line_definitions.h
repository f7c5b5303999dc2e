// Smart lines: a line between two point entities, a line where two planes meet
// (two datum planes, or a datum plane and a planar face) and a line along a datum
// axis. Each creator makes the line at provisional ends (0, 0, 0) to (1, 0, 0),
// stores its parents and hands it to its first update with the option. A line
// definition writes the line's own end points at each update: a failed update
// leaves the line where it was, with its tag.
//
// Failures of the evaluation: 1520009 "Length of line between points %u %u is zero"
// and "Length of line would be zero" for a line within the length tolerance of
// no length; 1520021 "Cannot intersect planes %u and %u"; a point parent that is
// out of date fails the update quietly (update status 2).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// The creators refuse a parent that is missing or of another kind (660008)
// before anything is made, and a first update that raises takes the new line back.
// Equal points are an internal error "Point %u used for both start/end point".
tag_t LINE_create_two_points(tag_t part, SO_update_option_t option, tag_t start, tag_t end);
// The start and end point of a line between points; both 0 for any other line.
void LINE_ask_two_points(tag_t line, tag_t* start, tag_t* end);

// Unless the second plane is asleep, the caller's six doubles are overwritten with
// the provisional ends (0, 0, 0) and (1, 0, 0) before they become the line's.
tag_t LINE_create_two_plane(tag_t part, SO_update_option_t option, tag_t plane0, tag_t plane1, double ends[6]);
// The planes of a line of two planes; any other line, smart or plain, is refused
// (OM kBadObjectError).
void LINE_ask_two_planes(tag_t line, tag_t* plane0, tag_t* plane1);

tag_t LINE_create_daxis(tag_t part, SO_update_option_t option, tag_t daxis);

// After a datum axis (plane) was resized: the lines along the axis (on the plane)
// that a sketch feature uses are evaluated at once.
void LINE_daxis_line_update_after_resize(tag_t daxis);
void LINE_two_plane_line_update_after_resize(tag_t plane);
