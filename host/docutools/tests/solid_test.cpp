// Solid entities: the host entities of a kernel body, its faces and edges, made
// once each, linked both ways and told apart by kind.
#include <gtest/gtest.h>

#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"

TEST(SolidEntities, BodyFacesAndEdgesGetLinkedEntitiesOfTheirKind)
{
    testsupport::ScratchPart part("solid_entities.prt");
    TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, &body), TK_ERROR_no_errors);
    tag_t host = PX_create_body_entities(part.Tag(), body);
    EXPECT_TRUE(ES_solid_is_a_body(host));
    EXPECT_EQ(RM_ask_entity_type(host), PX_SOLID_TYPE);
    EXPECT_EQ(PX_ask_ptag_of_zw_eid(host), body);
    for (int edge : testsupport::EdgesOf(body)) {
        tag_t e = pxlook(edge);
        EXPECT_TRUE(ES_solid_is_a_edge(e));
        EXPECT_FALSE(ES_solid_is_a_face(e));
        EXPECT_EQ(RM_ask_entity_subtype(e), PX_SOLID_EDGE);
        EXPECT_EQ(RM_ask_rm_part_of_entity(e), part.Tag());
        EXPECT_EQ(es7010(&e), edge);
        // Asked again, the same entity.
        EXPECT_EQ(PX_create_solid_entity(part.Tag(), edge), e);
    }
    for (int face : testsupport::FacesOf(body)) {
        EXPECT_TRUE(ES_solid_is_a_face(pxlook(face)));
        EXPECT_EQ(RM_ask_entity_subtype(pxlook(face)), PX_SOLID_FACE);
    }
    EXPECT_FALSE(ES_solid_is_a_edge(NULL_TAG));
    EXPECT_FALSE(ES_solid_is_a_edge(part.Tag()));

    int line = testsupport::Line({{0, 0, 0}}, {{1, 0, 0}});
    EXPECT_EQ(testsupport::CodeOf([&] { PX_create_solid_entity(part.Tag(), line); }), PX_ERROR_wrong_type);
    TK_ENTITY_delete(1, &line);
    TK_ENTITY_delete(1, &body);
    EXPECT_EQ(testsupport::CodeOf([&] { PX_create_solid_entity(part.Tag(), body); }), PX_ERROR_no_kernel_entity);
}
