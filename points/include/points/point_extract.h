// Extracted points: linked copies of another point (or of a routing object that
// stands for one), carried through a frame, typically an assembly-context frame
// that maps the source from one part into another. The definition is
// Orvo::POINT_extract_parms ("points/POINT.h").
//
// How the point follows its source is decided by the interpart services
// (core/interpart.h): when the definition is used the source's position is read
// and carried through the frame's matrix; otherwise the point keeps its position
// and only follows the frame's change (its delta). Objects with the qv6 version
// gate (every new one) place the source at t + s (R p), older ones at the
// homogeneous image (R p + t) / s (XFORM_carry_extract_anchor).
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

// Errors of extracted points.
inline constexpr int POINT_ERR_NOT_A_POINT_SOURCE =
    1520027;  // "Cannot compute point as %s is not a point or anchor type"
inline constexpr int POINT_ERR_NO_DIRECTION_PART = 641097;  // "Cannot create direction in %u"

// A new extracted point of the part reading `source` through `xform` (0 for
// none), handed to the update with the option. Before the first update the point
// stands at the source's raw coordinates (a point source) or at (0, 0, 0).
// Refuses, creating nothing: a source that is missing, or loaded and neither a
// point (entity type 2) nor a routing object (220, 225), with 1520027; an `xform`
// that is no frame with 660008. With `load` false, a source that is not loaded is not read.
// Every extracted point may update without its source's part loaded
// (SO_parms::SetIpParentCMLoadRequired with false): an interpart update does not
// ask for that part.
tag_t POINT_create_extract(tag_t part, SO_update_option_t option, tag_t source, tag_t xform);
tag_t POINT_create_extract_with_parent_load_option(tag_t part, SO_update_option_t option, tag_t source, tag_t xform,
                                                   bool load);
tag_t POINT_create_extract_without_loading(tag_t part, SO_update_option_t option, tag_t source, tag_t xform);

// True for a smart point whose definition is an extracted point's (or a subclass's).
bool POINT_is_extracted_point(tag_t point);
// The source of an extracted point; 0 for other points.
void POINT_ask_extract_point(tag_t point, tag_t* source);

// Replaces the frame of an extracted point. A former frame that is condemned (a
// frame made for this point alone) and differs from the new one is logged for
// deletion. Refuses a point that is no extracted point and an `xform` that is no
// frame (660008), changing nothing.
void POINT_extract_set_xform(tag_t point, tag_t xform);

// Gives the point (an extracted point, or a plain point, which gets the
// definition) a new source and frame and asks for its update with the option. A
// former condemned frame that no object reads any more is logged for deletion.
// With `delay`, a point whose geometry updates are delayed is only delayed.
// Refuses what the creators refuse, changing nothing.
void POINT_extract_set_definition(tag_t point, SO_update_option_t option, tag_t source, tag_t xform, bool delay);

// The direction creator that extracted points use to extract their source's
// direction (the direction family installs DIRR_create_extract when it starts):
// (part, option, direction, frame) -> new extracted direction.
using POINT_extract_direction_creator_t = tag_t (*)(tag_t part, SO_update_option_t option, tag_t direction,
                                                    tag_t xform);
void POINT_set_extract_direction_creator(POINT_extract_direction_creator_t creator);
