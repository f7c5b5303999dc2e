/*
 * Checks the log that display calls leave, with a name, tags and a count in its entries, along
 * with the nesting of change series and the switch that defers updates. The log is shared, so each
 * test clears it first.
 */
#include "show/display_changes.h"
#include "show/view_removal.h"

#include <gtest/gtest.h>

namespace {

using Orvo::Show::DisplayChanges;

TEST(DisplayChanges, SeriesNestAndAnUnmatchedEndIsIgnored) {
    Orvo::Show::ClearDisplayChanges();
    DSS_ATTR_end_series_of_changes();
    EXPECT_TRUE(DisplayChanges().empty());
    DSS_ATTR_begin_series_of_changes(3);
    DSS_ATTR_begin_series_of_changes(1);
    EXPECT_EQ(Orvo::Show::OpenSeriesOfChanges(), 2);
    gt316(7);
    DSS_ATTR_end_series_of_changes();
    DSS_ATTR_end_series_of_changes();
    EXPECT_EQ(Orvo::Show::OpenSeriesOfChanges(), 0);
    // Two begins, one gt316 and two ends make five entries, which puts gt316 at index 2; the
    // unmatched end left none.
    ASSERT_EQ(DisplayChanges().size(), 5u);
    EXPECT_EQ(DisplayChanges()[0].count, 3);
    EXPECT_EQ(DisplayChanges()[2].call, "gt316");
    EXPECT_EQ(DisplayChanges()[2].tags, std::vector<tag_t>{7});
}

TEST(DisplayChanges, DeferralAnswersThePreviousStateAndRegenSkipsNullTags) {
    Orvo::Show::ClearDisplayChanges();
    EXPECT_FALSE(DISP_OBJ_defer_display_updates(true));
    EXPECT_TRUE(DISP_OBJ_defer_display_updates(true));
    EXPECT_TRUE(DISP_OBJ_defer_display_updates(false));
    EXPECT_FALSE(Orvo::Show::DisplayUpdatesDeferred());
    const tag_t objects[] = {4, NULL_TAG, 9};
    DSS_REGEN_regen_objs_in_views(3, objects);
    EXPECT_EQ(DisplayChanges().back().tags, (std::vector<tag_t>{4, 9}));
    // The count stays at the 3 passed in, although the null tag was dropped from the list.
    EXPECT_EQ(DisplayChanges().back().count, 3);
    DSS_DEL_remove_object_from_all_views(12, true);
    EXPECT_EQ(DisplayChanges().back().call, "DSS_DEL_remove_object_from_all_views");
    EXPECT_EQ(DisplayChanges().back().tags, std::vector<tag_t>{12});
    EXPECT_EQ(DisplayChanges().back().count, 1);
}

}  // namespace
