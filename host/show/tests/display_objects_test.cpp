// Display objects: groups and polylines, what is refused, deleting a group with
// its children, and the vertex record read back.
#include <gtest/gtest.h>

#include "show/display_objects.h"

namespace {

TEST(DisplayObjects, GroupsPolylinesAndWhatIsRefused) {
    const int owner = DISP_OBJ_allocate_owner();
    EXPECT_NE(DISP_OBJ_allocate_owner(), owner);
    // Compared again at the end: the count returns to this value only if the refused creations
    // left nothing behind and deleting the group took its polyline along.
    const int before = DISP_OBJ_ask_object_count();
    double points[6] = {0, 0, 0, 1, 2, 3};
    // `two` must outlive the polyline, because the object keeps this address and the attribute
    // query below hands the same pointer back.
    const DISP_OBJ_vertices_s two{2, points}, one{1, points};
    const int group = DISP_OBJ_create_object(2, DISP_OBJ_KIND_GROUP, owner, 9, 0, 0, nullptr, 0);
    ASSERT_NE(group, 0);
    const int line = DISP_OBJ_create_object(2, DISP_OBJ_KIND_POLYLINE, owner, 9, DISP_OBJ_ask_handle_color(), 796192,
                                            &two, group);
    ASSERT_NE(line, 0);
    // A refused creation answers 0, which is why the handles above are checked against 0 before
    // use.
    EXPECT_EQ(DISP_OBJ_create_object(2, DISP_OBJ_KIND_POLYLINE, owner, 9, 0, 0, &one, group), 0) << "one vertex";
    EXPECT_EQ(DISP_OBJ_create_object(2, 3, owner, 9, 0, 0, &two, group), 0) << "an unknown kind";
    EXPECT_EQ(DISP_OBJ_create_object(2, DISP_OBJ_KIND_POLYLINE, owner, 9, 0, 0, &two, line), 0) << "parent no group";
    DISP_OBJ_record_s record{};
    ASSERT_TRUE(DISP_OBJ_ask_object(line, &record));
    EXPECT_EQ(record.parent, group);
    EXPECT_EQ(record.flags, 796192u);
    const DISP_OBJ_vertices_s* read = nullptr;
    ASSERT_EQ(DISP_OBJ_ask_object_attr(line, DISP_OBJ_ATTR_VERTICES, &read), 0);
    EXPECT_EQ(read, &two);
    // The query answers 0 on success and 1 for an attribute it does not give.
    EXPECT_EQ(DISP_OBJ_ask_object_attr(line, 1, &read), 1);
    DISP_OBJ_delete_object(group);
    EXPECT_FALSE(DISP_OBJ_ask_object(line, nullptr)) << "the group's polyline stayed";
    EXPECT_EQ(DISP_OBJ_ask_object_count(), before);
}

}  // namespace
