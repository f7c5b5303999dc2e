// Face and edge references of displayed entities (see the header).
#include "docusolid/mod_ui.h"

#include "bedrock/om_cast.h"
#include "timeline/edge_refs.h"
#include "timeline/refs.h"

// Translates between displayed entities and their edge or face references; asking for a reference
// tries the edge reference first, then the entity map, so NULL_TAG means that neither has one.
tag_t MOD_UI_ask_fref_of_disp_entity(tag_t entity) { return entity ? ASSO_lookup_into_eid_ref_map(entity) : NULL_TAG; }

tag_t MOD_UI_ask_ref_of_disp_entity(tag_t entity) {
    if (entity == NULL_TAG) return NULL_TAG;
    const tag_t edge = EREF_ask_eref_of_entity(entity);
    return edge != NULL_TAG ? edge : ASSO_lookup_into_eid_ref_map(entity);
}

tag_t MOD_UI_disp_entity_of_ref(tag_t reference) {
    const Orvo::OM::Object* o = Orvo::OM::TagIfLoaded(reference);
    if (o && o->IsOfClass(EDGE_REFERENCEClassId)) return EREF_ask_zw_eid_of_eref(reference);
    if (o && o->IsOfClass(FACE_REFERENCEClassId)) return FREF_ask_zw_eid_of_fref(reference);
    // A tag that is not loaded or is neither kind of reference comes back unchanged.
    return reference;
}
