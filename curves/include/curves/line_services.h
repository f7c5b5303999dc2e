// Services of line entities (entity type 3): the start-up mapping of type 3 to
// the line classes and the writers of a line's end points.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

// Maps entity type 3: subtype 101 to LineReference, subtypes 0 and 1 and every
// other subtype to Line.
void LINE_init_module();

// Writes both end points of a plain line (or of a smart line that is a drafting
// edge); a smart line is left unchanged without an error, since its definition
// owns its geometry. A tag that is no line raises 660008 "%s %u is not of class LINE_c".
void LINE_set_end_points(tag_t line, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end);
// The writer of definition updates: both end points whatever the line's state.
void LINE__set_end_points(tag_t line, const Orvo::Math::Point3& start, const Orvo::Math::Point3& end);
