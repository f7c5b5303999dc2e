// The section-list class of the display: registered at load as a displayable
// entity class, so that entities of its type can be made in a part.
#include "show/section_list.h"

#include <gtest/gtest.h>

#include "bedrock/om.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "testsupport/part.h"

TEST(SectionList, IsARegisteredDisplayableEntityClass) {
    ASSERT_NE(Orvo::Display::SectionListClassId, 0);
    EXPECT_TRUE(Orvo::OM::IsSubClass(Orvo::Display::SectionListClassId, RM_displayable_entityClassId));
    testsupport::ScratchPart scratch("section_list.prt");
    RM_set_type_class_mapping(53, 71, Orvo::Display::SectionListClassId);
    const tag_t list = RM_init_entity(OM_create_object(Orvo::Display::SectionListClassId), scratch.Tag());
    EXPECT_EQ(RM_ask_entity_type(list), 53);
    EXPECT_EQ(RM_ask_entity_subtype(list), 71);
}
