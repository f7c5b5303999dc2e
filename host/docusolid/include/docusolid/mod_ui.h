// Face and edge references of displayed entities.
#pragma once

#include "bedrock/om.h"

// The face reference (timeline/refs.h) that names the face entity; 0 when none.
tag_t MOD_UI_ask_fref_of_disp_entity(tag_t entity);
// The reference (timeline/edge_refs.h, timeline/refs.h) that names a displayed
// edge or face entity: its edge reference, else its face reference; 0 when none.
tag_t MOD_UI_ask_ref_of_disp_entity(tag_t entity);
// The entity a reference is displayed as: an edge reference's edge entity (or
// curve), a face reference's face entity; any other object is displayed as
// itself. 0 for 0, or for a reference whose entity is gone.
tag_t MOD_UI_disp_entity_of_ref(tag_t reference);
