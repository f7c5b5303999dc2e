// An entity occurrence remapped into another part occurrence.
#pragma once

#include "bedrock/om.h"

// The object, an entity occurrence in the occurrence tree whose root is `root`,
// as seen under the part occurrence `workOcc`: the occurrence of its prototype
// at the part occurrence that the object's instance path (from `root` down to
// the part occurrence that positions it) reaches from `workOcc`, made when
// missing. 0 when the object is no entity occurrence of that tree, or when the
// path leaves the tree below `workOcc`.
tag_t OCC_remap_occurrence(tag_t workOcc, tag_t root, tag_t object);
