// Facets of drawing member views: the drafting application draws the faceted
// bodies of a drawing view as facet annotations (entities of type 25, subtype 41,
// each with its orientation matrix) and answers the point of a facet closest to a
// position. This host has no faceted views: tests describe the region of a facet
// here, as an axis-aligned box in the facet's own frame (a flat box for a flat
// facet), kept for the session.
#pragma once

#include "bedrock/om.h"

// Entity type and subtype of drawing member view facets.
inline constexpr int DMV_FACET_TYPE = 25;
inline constexpr int DMV_FACET_SUBTYPE = 41;

// Sets the region of a facet: the box [low, high] in the facet's frame. Refuses
// (false, changing nothing) a null tag, values that are not finite, or a box with
// low above high in any coordinate.
bool DMV_set_facet_region(tag_t facet, const double low[3], const double high[3]);
// Forgets every facet region.
void DMV_clear_facet_regions();

// The point of the facet's region closest to `position` (both in the facet's
// frame); false (nothing written) for a facet without a region.
bool DMV_ask_closest_point_on_dmv_facet(tag_t facet, const double position[3], double closest[3]);
