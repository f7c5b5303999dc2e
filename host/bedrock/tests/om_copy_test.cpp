// Object copies: every kind of saved value, present optional values, owned
// sub-objects copied deeply (not shared), references recorded for the copy,
// transient values left out, and the copy undone with its mark.
#include <gtest/gtest.h>

#include "bedrock/error.h"
#include "bedrock/om_copy.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"

using namespace omtest;

namespace {

// Builds the source object the tests copy. The caller owns the result and deletes it before
// target, so that nothing still refers to target when it goes.
Thing* FilledThing(Thing* target) {
    Thing* t = NewThing();
    OM_set_logical(t, Thing::flagAttId, true);
    OM_set_int(t, Thing::countAttId, 42);
    OM_set_short(t, Thing::smallAttId, -7);
    OM_set_char(t, Thing::chAttId, 'q');
    OM_set_double(t, Thing::valueAttId, 1.25);
    const double coords[3] = {1, 2, 3};
    OM_set_reals(t, Thing::coordsAttId, 0, 3, coords);
    OM_set_string(t, Thing::nameAttId, "source");
    OM_set_tag(t, Thing::otherAttId, OM_ask_object_tag(target));
    Parms* p = NewParms();
    OM_set_subobject(t, Thing::parmsAttId, p);
    OM_set_real(p, Parms::weightAttId, 9.5);
    // This is the second reference to target, this time from the owned sub-object. The counts
    // checked below are per top object, so t adds one and not two, and a copy of t brings the
    // count to 2.
    OM_set_tag(p, Parms::targetAttId, OM_ask_object_tag(target));
    // Only element 1 of each two-element array is written. Element 0 keeps its initial value, so a
    // copy has to carry the length and the unset slot as well as the written value.
    OM_set_array_length(t, Thing::valuesAttId, 2);
    OM_set_real_elem(t, Thing::valuesAttId, 1, -4.0);
    OM_set_array_length(t, Thing::childrenAttId, 2);
    OM_set_pointer_elem(t, Thing::childrenAttId, 1, NewParms());
    // Pointing at t itself makes the value non-null, so a copy that carried it over would show up.
    OM_set_pointer(t, Thing::scratchAttId, t);
    // Of the optional values, this one is made present and the label is left absent, so a copy can
    // be checked for both states.
    OM_set_int(t, Thing::noteAttId, 5);
    return t;
}

TEST(OmCopy, EverySavedValueIsCopiedAndSubObjectsAreNotShared) {
    Thing* target = NewThing();
    Thing* t = FilledThing(target);
    auto* c = static_cast<Thing*>(OM_copy_object(t));
    ASSERT_NE(c, t);
    EXPECT_EQ(c->GetClassId(), ThingClassId);
    EXPECT_TRUE(OM_ask_logical(c, Thing::flagAttId));
    EXPECT_EQ(OM_ask_int(c, Thing::countAttId), 42);
    EXPECT_EQ(OM_ask_short(c, Thing::smallAttId), -7);
    EXPECT_EQ(OM_ask_char(c, Thing::chAttId), 'q');
    EXPECT_EQ(OM_ask_double(c, Thing::valueAttId), 1.25);
    // Index 2 is the last of the three reals written, so the run must have been copied to its end.
    EXPECT_EQ(OM_ask_real_elem(c, Thing::coordsAttId, 2), 3.0);
    EXPECT_STREQ(OM_ask_string(c, Thing::nameAttId), "source");
    // This compares addresses, not text: the copy needs its own string to outlive the source.
    EXPECT_NE(OM_ask_string(c, Thing::nameAttId), OM_ask_string(t, Thing::nameAttId));
    EXPECT_EQ(OM_ask_tag(c, Thing::otherAttId), OM_ask_object_tag(target));
    // Both the source and the copy (and both definitions) now refer to the target.
    EXPECT_EQ(OM_count_referencing_top_objects(target, ThingClassId), 2);
    auto* cp = static_cast<Parms*>(OM_ask_subobject(c, Thing::parmsAttId));
    ASSERT_NE(cp, nullptr);
    EXPECT_NE(cp, OM_ask_subobject(t, Thing::parmsAttId));
    EXPECT_EQ(OM_ask_subobject_owner(cp), c);
    EXPECT_EQ(OM_ask_real(cp, Parms::weightAttId), 9.5);
    EXPECT_EQ(OM_ask_array_length(c, Thing::valuesAttId), 2);
    EXPECT_EQ(OM_ask_real_elem(c, Thing::valuesAttId, 1), -4.0);
    ASSERT_EQ(OM_ask_array_length(c, Thing::childrenAttId), 2);
    EXPECT_EQ(OM_ask_pointer_elem(c, Thing::childrenAttId, 0), nullptr);
    auto* child = static_cast<Object*>(OM_ask_pointer_elem(c, Thing::childrenAttId, 1));
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child, OM_ask_pointer_elem(t, Thing::childrenAttId, 1));
    EXPECT_EQ(OM_ask_subobject_owner(child), c);
    EXPECT_EQ(OM_ask_pointer(c, Thing::scratchAttId), nullptr);  // transient: not copied
    EXPECT_TRUE(OM_is_opt_att_present(c, Thing::noteAttId));
    EXPECT_EQ(OM_ask_int(c, Thing::noteAttId), 5);
    EXPECT_FALSE(OM_is_opt_att_present(c, Thing::labelAttId));
    // The copy joins no group, so the test has to delete it itself.
    EXPECT_EQ(OM_ask_root_object_group(c), 0u);

    // Deleting the source leaves the copy whole.
    OM_delete_object(t);
    EXPECT_EQ(OM_ask_real(cp, Parms::weightAttId), 9.5);
    OM_delete_object(c);
    OM_delete_object(target);
}

// The destination starts out different from the source in both attributes: it has another
// sub-object, and a label where the source has none. Copying must therefore replace the one and
// remove the other.
TEST(OmCopy, AttributeCopyReplacesSubObjectsAndRemovesAbsentOptionalValues) {
    Thing* target = NewThing();
    Thing* from = FilledThing(target);
    Thing* to = NewThing();
    Parms* old = NewParms();
    OM_set_subobject(to, Thing::parmsAttId, old);
    // The tag is taken while the sub-object still exists. Afterwards it can be looked up without
    // touching a pointer to a deleted object.
    tag_t oldTag = OM_ask_object_tag(old);
    OM_set_string(to, Thing::labelAttId, "stale");
    OM_copy_attribute(to, from, Thing::parmsAttId);
    OM_copy_attribute(to, from, Thing::labelAttId);
    EXPECT_EQ(TAG_ask_pointer_of_tag(oldTag), nullptr);  // the former sub-object is gone
    EXPECT_EQ(OM_ask_real(OM_ask_subobject(to, Thing::parmsAttId), Parms::weightAttId), 9.5);
    EXPECT_FALSE(OM_is_opt_att_present(to, Thing::labelAttId));
    // A default-made id names no attribute, and the copy throws instead of doing nothing.
    EXPECT_THROW(OM_copy_attribute(to, from, AttributeId{}), Orvo::Error::Severe);
    OM_delete_object(from);
    OM_delete_object(to);
    OM_delete_object(target);
}

TEST(OmCopy, ACopyMadeUnderAMarkGoesWithTheRollback) {
    Thing* target = NewThing();
    Thing* t = FilledThing(target);
    // Counted once the source is complete, so returning to this number shows that the copy's
    // sub-objects went along with it.
    std::size_t before = OM_ask_object_count();
    OM_undo_mark_t mark = OM_set_undo_mark();
    tag_t copy = OM_ask_object_tag(OM_copy_object(t));
    EXPECT_GT(OM_ask_object_count(), before);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(TAG_ask_pointer_of_tag(copy), nullptr);
    EXPECT_EQ(OM_ask_object_count(), before);
    // The one referrer left is t; the references recorded for the copy were withdrawn with it.
    EXPECT_EQ(OM_count_referencing_top_objects(target, ThingClassId), 1);
    OM_delete_object(t);
    OM_delete_object(target);
}

}  // namespace
