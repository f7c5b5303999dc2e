// What a definition answers about its parents: the defining data it hands to an
// extraction, and its update permission against the sleep state of one parent.
#pragma once

#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/rm.h"
#include "docu/so.h"

namespace testsupport {

// The defining data: exactly one parent with its transform (NULL_TAG for none).
inline void ExpectDefiningData(Orvo::SO_parms* parms, tag_t parent, tag_t transform) {
    tag_t* parents = nullptr;
    tag_t* transforms = nullptr;
    EXPECT_EQ(parms->ask_extract_defining_data(&parents, &transforms), 1);
    if (parents && transforms) {
        EXPECT_EQ(parents[0], parent);
        EXPECT_EQ(transforms[0], transform);
    }
    SM_free(parents);
    SM_free(transforms);
}

// Granted while `parent` is awake; refused while it sleeps, with the parent handed
// back as the one blocking object and nothing pending. The parent is woken again.
inline void ExpectBlockedOnlyWhileAsleep(Orvo::SO_parms* parms, tag_t parent) {
    Orvo::OM::Set* blocking = OM_create_tag_set();
    Orvo::OM::Set* pending = OM_create_tag_set();
    EXPECT_TRUE(parms->can_so_update(blocking, pending));
    RM_set_sleep_state(parent, true);
    EXPECT_FALSE(parms->can_so_update(blocking, pending));
    EXPECT_EQ(blocking->Size(), 1);
    if (blocking->Size() == 1) {
        EXPECT_EQ(blocking->Member(0), parent);
    }
    EXPECT_EQ(pending->Size(), 0);
    RM_set_sleep_state(parent, false);
    OM_delete_object(blocking);
    OM_delete_object(pending);
}

}  // namespace testsupport
