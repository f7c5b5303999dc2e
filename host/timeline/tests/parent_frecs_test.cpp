// Feature records among the parents of a smart object: a record whose outputs
// hold a parent counts, directly or through the ancestors.
#include <gtest/gtest.h>

#include "copy_family.h"
#include "docu/so.h"
#include "docu/so_frecs.h"
#include "docu/update.h"
#include "testsupport/part.h"
#include "timeline/frec.h"
#include "timeline/face_features.h"
#include "timeline/refs.h"

namespace {

TEST(ParentFeatureRecords, FoundThroughTheOutputsOfAParentOrOfAnAncestor) {
    testsupport::ScratchPart part("parent_frecs.prt");
    const tag_t made = CopyFamily::CreatePlain(part.Tag(), 1.0);
    const tag_t loose = CopyFamily::CreatePlain(part.Tag(), 2.0);
    const tag_t record = FREC_create(part.Tag(), 1);
    OM_set_array_length(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(TAG_ask_pointer_of_tag(record), Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &made);

    const tag_t child = CopyFamily::CreateOffset(part.Tag(), made, 1.0, "child");
    const tag_t grandchild = CopyFamily::CreateOffset(part.Tag(), child, 1.0, "grandchild");
    const tag_t unrelated = CopyFamily::CreateOffset(part.Tag(), loose, 1.0, "unrelated");

    EXPECT_TRUE(SO_has_parent_frecs(child, false));
    EXPECT_TRUE(SO_has_parent_frecs(child, true));
    // The grandchild's own parent came from no feature; its grandparent did.
    EXPECT_FALSE(SO_has_parent_frecs(grandchild, false));
    EXPECT_TRUE(SO_has_parent_frecs(grandchild, true));
    EXPECT_FALSE(SO_has_parent_frecs(unrelated, true));

    // Asking for the update of the parent records logs the record of a direct
    // parent only.
    UPDATE_clear_log();
    SO_update_parent_frecs(grandchild);
    EXPECT_FALSE(UPDATE_is_entity_logged(record));
    SO_update_parent_frecs(child);
    EXPECT_TRUE(UPDATE_is_entity_logged(record));
    UPDATE_clear_log();
}

}  // namespace

namespace {

// A parent that is itself a feature record counts, whatever class of record it is.
TEST(ParentFeatureRecords, AParentThatIsItselfARecordCounts) {
    testsupport::ScratchPart part("parent_frecs_record.prt");
    const tag_t child = CopyFamily::CreateOffset(part.Tag(), CopyFamily::CreatePlain(part.Tag(), 1.0), 1.0, "child");
    const tag_t record = FREC_create_typed(part.Tag(), 1, "EXTRUDE");  // a subclass of the record class
    OM_set_tag(CopyFamily::ParmsOf(child), CopyFamily::CopyParms::parentAttId, record);
    Orvo::OM::Set* set = OM_create_tag_set();
    EXPECT_EQ(SO_ask_parent_frecs(child, false, set), 1);
    EXPECT_TRUE(set->Contains(record));
    OM_delete_object(set);
}

}  // namespace
