// Object manager: removing a run of elements from a variable array (the tail moves
// down, removed owned sub-objects go, undo brings everything back) and UTF-8
// string objects.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"
#include "testsupport/errors.h"

using namespace omtest;
using testsupport::CodeOf;

namespace {

// Copies the whole array out so that a test can compare it in one step. An array of length 0 skips
// the read, since data() of an empty vector may be null.
std::vector<double> Values(const Thing* t) {
    std::vector<double> v(OM_ask_array_length(t, Thing::valuesAttId));
    if (!v.empty()) OM_ask_reals(t, Thing::valuesAttId, 0, static_cast<int>(v.size()), v.data());
    return v;
}

}  // namespace

// Works on two arrays of one object, plain reals and owned sub-objects, so that one rollback has
// to restore both kinds.
TEST(OmRemoveElems, TailMovesDownAndRemovedSubObjectsGo) {
    Thing* t = NewThing();
    const double v[5] = {0, 1, 2, 3, 4};
    OM_set_array_length(t, Thing::valuesAttId, 5);
    OM_set_reals(t, Thing::valuesAttId, 0, 5, v);
    OM_set_array_length(t, Thing::childrenAttId, 4);
    tag_t children[4];
    for (int i = 0; i < 4; ++i) {
        Parms* p = NewParms();
        OM_set_pointer_elem(t, Thing::childrenAttId, i, p);
        // Tags are kept rather than pointers, because a tag can still be looked up once its object
        // is gone.
        children[i] = OM_ask_object_tag(p);
    }

    // Set after the arrays are filled, so that rolling back returns to five values and four
    // children, not to empty arrays.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    // Start 1, count 2: the values 1 and 2 go, and 3 and 4 move down to indices 1 and 2.
    OM_remove_elems(t, Thing::valuesAttId, 1, 2);
    EXPECT_EQ(Values(t), (std::vector<double>{0, 3, 4}));
    OM_remove_elems(t, Thing::childrenAttId, 1, 2);
    ASSERT_EQ(OM_ask_array_length(t, Thing::childrenAttId), 2);
    EXPECT_EQ(OM_ask_object_tag(static_cast<Object*>(OM_ask_pointer_elem(t, Thing::childrenAttId, 1))), children[3]);
    EXPECT_EQ(TAG_ask_pointer_of_tag(children[1]), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(children[2]), nullptr);
    // The child that moved from index 3 to index 1 keeps both its tag and its owner.
    EXPECT_EQ(OM_ask_subobject_owner(TAG_ask_pointer_of_tag(children[3])), t);

    // A run outside the array changes nothing; an empty run is no change.
    EXPECT_EQ(CodeOf([&] { OM_remove_elems(t, Thing::valuesAttId, 2, 2); }), kIndexOutOfRangeError);
    // Three values are left here: the run above would need indices 2 and 3, and this one starts
    // below 0.
    EXPECT_EQ(CodeOf([&] { OM_remove_elems(t, Thing::valuesAttId, -1, 1); }), kIndexOutOfRangeError);
    EXPECT_EQ(CodeOf([&] { OM_remove_elems(t, Thing::coordsAttId, 0, 1); }), kAttributeTypeError);
    // Start 3 equals the length, which is accepted because the count is 0.
    OM_remove_elems(t, Thing::valuesAttId, 3, 0);
    EXPECT_EQ(Values(t), (std::vector<double>{0, 3, 4}));

    OM_rollback_to_mark(mark);
    EXPECT_EQ(Values(t), (std::vector<double>{0, 1, 2, 3, 4}));
    ASSERT_EQ(OM_ask_array_length(t, Thing::childrenAttId), 4);
    for (int i = 0; i < 4; ++i) {
        // The old tags must find objects again, each at its former index.
        ASSERT_NE(TAG_ask_pointer_of_tag(children[i]), nullptr) << i;
        EXPECT_EQ(OM_ask_object_tag(static_cast<Object*>(OM_ask_pointer_elem(t, Thing::childrenAttId, i))),
                  children[i]);
    }
    OM_delete_object(t);
}

TEST(OmUtf8String, HoldsItsTextAndRefusesOtherObjects) {
    Object* s = OM_create_utf8_string("Point 3 violates constraint plane");
    EXPECT_STREQ(OM_ask_utf8_string_text(s), "Point 3 violates constraint plane");
    // Null text gives an object with empty text, not an error.
    Object* empty = OM_create_utf8_string(nullptr);
    EXPECT_STREQ(OM_ask_utf8_string_text(empty), "");
    Parms* other = NewParms();
    EXPECT_EQ(CodeOf([&] { OM_ask_utf8_string_text(other); }), kBadObjectError);
    // A refused delete leaves the object alive, so it is still there for OM_delete_object at the
    // end.
    EXPECT_EQ(CodeOf([&] { OM__delete_utf8_string(other); }), kBadObjectError);
    const tag_t tag = OM_ask_object_tag(s);
    OM__delete_utf8_string(s);
    EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr);
    OM__delete_utf8_string(empty);
    OM__delete_utf8_string(nullptr);
    OM_delete_object(other);
}
