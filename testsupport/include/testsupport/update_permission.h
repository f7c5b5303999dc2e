// The update permission of a definition against the sleep state of one parent.
#pragma once

#include <gtest/gtest.h>

#include "bedrock/om.h"
#include "docu/rm.h"
#include "docu/so.h"

namespace testsupport {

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
