// The references of displayed entities: an edge entity gives its edge reference,
// a face entity its face reference, anything else none; and back.
#include <gtest/gtest.h>

#include "docusolid/mod_ui.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

TEST(ModUi, ReferencesOfDisplayedEntities) {
    testsupport::ScratchPart part("mod_ui_refs");
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &frame, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part.Tag(), body);
    const tag_t edge = pxlook(testsupport::EdgesOf(body)[0]), bare = pxlook(testsupport::EdgesOf(body)[1]);
    const tag_t face = pxlook(testsupport::FacesOf(body)[0]);
    const tag_t record = FREC_create(part.Tag(), 1);
    const tag_t eref = EREF_create(edge, record, NULL_TAG), fref = FREF_create(face, record);
    EXPECT_EQ(MOD_UI_ask_ref_of_disp_entity(edge), eref);
    EXPECT_EQ(MOD_UI_ask_ref_of_disp_entity(face), fref);
    EXPECT_EQ(MOD_UI_ask_fref_of_disp_entity(face), fref);
    for (tag_t none : {bare, record, NULL_TAG}) EXPECT_EQ(MOD_UI_ask_ref_of_disp_entity(none), NULL_TAG);

    // Back from the references: the entities they are shown as; anything else is
    // shown as itself. A face reference's face on the top target is its face
    // entity's kernel face.
    EXPECT_EQ(MOD_UI_disp_entity_of_ref(eref), edge);
    EXPECT_EQ(MOD_UI_disp_entity_of_ref(fref), face);
    EXPECT_EQ(FREF_ask_zw_eid_of_fref(fref), face);
    EXPECT_EQ(FREF_ask_face_on_top_target(fref), testsupport::FacesOf(body)[0]);
    for (tag_t itself : {bare, record}) EXPECT_EQ(MOD_UI_disp_entity_of_ref(itself), itself);
    EXPECT_EQ(MOD_UI_disp_entity_of_ref(NULL_TAG), NULL_TAG);
    EXPECT_EQ(FREF_ask_zw_eid_of_fref(eref), NULL_TAG);
    EXPECT_EQ(FREF_ask_face_on_top_target(eref), 0);
}
