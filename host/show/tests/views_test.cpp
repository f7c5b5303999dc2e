// Views of the display: their order and numbers, objects hidden in them, a visit
// that stops, and the temporary display recorded per view.
#include "show/views.h"

#include <gtest/gtest.h>

#include <cmath>

#include "show/datum_view.h"
#include "show/entity_display.h"
#include "show/layouts.h"

namespace {

// Notes the number of each view visited and returns false at index 1, which ends the visit: of the
// three open views only 1 and 2 are noted.
bool StopAtSecond(VIEW_base*, DSS_VIEW_cycle_data_s* data) {
    static_cast<std::vector<int>*>(data->user_data)->push_back(data->temp_view_number);
    return data->index < 1;
}

TEST(Views, VisitsHiddenObjectsAndTemporaryDisplay) {
    DSS_VIEW_close_all();
    VIEW_base* a = DSS_VIEW_open("Top");
    VIEW_base* b = DSS_VIEW_open("Front");
    DSS_VIEW_open("Right");
    EXPECT_EQ(a->Number(), 1);
    EXPECT_EQ(b->Name(), "Front");
    DSS_VIEW_hide_object(b, 42);
    EXPECT_TRUE(DSS_VIEW_is_object_hidden(42, b));
    EXPECT_FALSE(DSS_VIEW_is_object_hidden(42, a));
    std::vector<int> seen;
    DSS_VIEW_for_all_views(1, StopAtSecond, &seen);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    DSS_TEMP_view_s view{};
    EXPECT_EQ(DSS_TEMP_get_view_spec_from_opt(3, &view), 0);
    EXPECT_EQ(view.view_number, 3);
    EXPECT_EQ(DSS_TEMP_get_view_spec_from_opt(9, &view), 1);
    DSS_TEMP_erase_temp_display();
    const double points[6] = {0, 0, 0, 1, 2, 3};
    DSS_TEMP_display_markers(2, 4, 0, CONTEXT_GEOMETRY_ROOT, 2, points);
    // Set again so that the polyline's view does not depend on what the failed lookup of view 9
    // left in the record.
    view.view_number = 3;
    DSS_TEMP_display_polyline(&view, CONTEXT_GEOMETRY_WORK, 2, points, 0, 1, 0);
    ASSERT_EQ(DSS_TEMP_ask_items().size(), 2u);
    // Two markers of three coordinates each make 6 values in a single item.
    EXPECT_EQ(DSS_TEMP_ask_items()[0].points.size(), 6u);
    EXPECT_EQ(DSS_TEMP_ask_items()[1].view_number, 3);
    DSS_TEMP_erase_temp_display();
    EXPECT_TRUE(DSS_TEMP_ask_items().empty());
    DSS_VIEW_close_all();
}

// A view's saved scale stands in for the current one once saved; a layout is
// shown by name, persistent or not.
TEST(Views, SavedScalesAndTheLayoutShown) {
    ASSERT_TRUE(DISP_set_active_view_scale(4.0));
    VIEW_base* view = DSS_VIEW_open("FRONT");
    // With nothing saved, the answer is the reciprocal of the active scale, 1 / 4 = 0.25; a null
    // view gets the same.
    EXPECT_EQ(DISPLAY_ask_saved_scale(view), 0.25);
    EXPECT_EQ(DISPLAY_ask_saved_scale(nullptr), 0.25);
    for (const double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) EXPECT_FALSE(view->SaveScale(bad)) << bad;
    // Zero stands for "nothing saved", which stays unambiguous because SaveScale refuses zero.
    EXPECT_EQ(view->SavedScale(), 0.0);
    ASSERT_TRUE(view->SaveScale(3.0));
    EXPECT_EQ(DISPLAY_ask_saved_scale(view), 3.0);
    // The length follows the active scale and not the saved one: 1.05 * 4 = 4.2, where the saved
    // 3.0 would give 3.15. Multiplying by a power of two is exact, so the equality can be strict.
    EXPECT_EQ(DSS_ask_length_in_view(view, 1.05), 4.2);
    DSS_VIEW_close_all();
    // The active scale outlives the views, so it is put back to 1 for the tests that follow.
    DISP_set_active_view_scale(1.0);

    EXPECT_EQ(DISPLAY_ask_current_layout(), nullptr);
    EXPECT_EQ(LAYOUT_ask_persistent(nullptr), 0);
    ASSERT_TRUE(DISPLAY_show_layout("L1", true));
    EXPECT_FALSE(DISPLAY_show_layout("", false));
    EXPECT_FALSE(DISPLAY_show_layout(nullptr, false));
    ASSERT_NE(DISPLAY_ask_current_layout(), nullptr);
    // The two refused names, empty and null, have left the layout shown before them in place.
    EXPECT_EQ(DISPLAY_ask_current_layout()->name, "L1");
    EXPECT_EQ(LAYOUT_ask_persistent(DISPLAY_ask_current_layout()), 1);
    ASSERT_TRUE(DISPLAY_show_layout("L2", false));
    EXPECT_EQ(LAYOUT_ask_persistent(DISPLAY_ask_current_layout()), 0);
    DISPLAY_clear_layout();
    EXPECT_EQ(DISPLAY_ask_current_layout(), nullptr);
}

}  // namespace
