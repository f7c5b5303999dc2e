// Face references of displayed entities (see the header).
#include "docusolid/mod_ui.h"

#include "timeline/refs.h"

tag_t MOD_UI_ask_fref_of_disp_entity(tag_t entity) { return entity ? ASSO_lookup_into_eid_ref_map(entity) : NULL_TAG; }
