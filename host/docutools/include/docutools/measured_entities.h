// The host entities the distance measure s392 reads besides those linked to
// kernel topology: curve entities (lines, arcs, conics, B-curves, through their
// evaluators) and point entities. Point entities are the library's objects: its
// class table installs the reader of their positions when it loads.
#pragma once

#include "bedrock/om.h"

// The position of a point entity (part units): true with the coordinates, false
// for a tag that is no point.
using PX_point_reader_t = bool (*)(tag_t point, double position[3]);
void PX_set_point_reader(PX_point_reader_t reader);
