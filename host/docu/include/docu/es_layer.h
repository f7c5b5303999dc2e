// Layers of entities as the entity services ask and set them, and the corners of
// a box by index.
#pragma once

#include "bedrock/om.h"

// The layer of an entity (1 to 256, or the hidden layer) into *layer.
void ES_ask_entity_layer(tag_t entity, int* layer);
// Puts an entity on a layer (logged for undo, as RM_set_layer).
void ES_set_layer(tag_t entity, int layer);

// Corner `index` (0 to 7) of a box given as six doubles in the order of BOX3_s
// (min x, max x, min y, max y, min z, max z): bit 0 of the index picks max x,
// bit 1 max y, bit 2 max z. An index outside 0 to 7 raises DOCU_ERR_BAD_ARGUMENT.
void BOX3_get_corner_pt3(const double box[6], int index, double corner[3]);
