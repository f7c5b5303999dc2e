// Undo marks: every kind of write comes back on rollback, created objects go,
// deleted objects return with their tags, and discarding keeps the changes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "bedrock/om_group_classes.h"
#include "om_test_classes.h"
#include "testsupport/system_allocations.h"

using namespace omtest;

TEST(OmUndo, RollbackRestoresEveryKindOfValue) {
    OM_rog_t g = OM_create_root_object_group("undo-values");
    Thing* t = NewThing();
    Thing* target = NewThing();
    Parms* p = NewParms();
    OM_add_to_root_object_group(g, t);
    OM_set_int(t, Thing::countAttId, 5);
    OM_set_string(t, Thing::nameAttId, "before");
    OM_set_array_length(t, Thing::valuesAttId, 2);
    OM_set_real_elem(t, Thing::valuesAttId, 1, 7.0);
    OM_set_tag(t, Thing::otherAttId, OM_ask_object_tag(target));
    OM_set_subobject(t, Thing::parmsAttId, p);
    OM_set_int(t, Thing::noteAttId, 3);

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_int(t, Thing::countAttId, 6);
    EXPECT_NE(t->GetOmFlags() & kOmFlagLogged, 0u);
    OM_set_int(t, Thing::countAttId, 7);  // second write in the mark: no second record
    OM_set_string(t, Thing::nameAttId, "after");
    OM_set_array_length(t, Thing::valuesAttId, 4);
    OM_set_real_elem(t, Thing::valuesAttId, 1, -1.0);
    OM_set_tag(t, Thing::otherAttId, NULL_TAG);
    Parms* q = NewParms();
    OM_set_subobject(t, Thing::parmsAttId, q);
    OM_set_real(q, Parms::weightAttId, 9.0);
    OM_set_int(t, Thing::noteAttId, 4);
    OM_set_string(t, Thing::labelAttId, "new optional");
    OM_remove_from_root_object_group(t);
    tag_t qt = OM_ask_object_tag(q);

    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_undo_mark_count(), 0);
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 5);
    EXPECT_STREQ(OM_ask_string(t, Thing::nameAttId), "before");
    EXPECT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 2);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 1), 7.0);
    EXPECT_EQ(OM_ask_tag(t, Thing::otherAttId), OM_ask_object_tag(target));
    EXPECT_EQ(OM_count_referencing_top_objects(target, ObjectClassId), 1);  // the reference index too
    EXPECT_EQ(OM_ask_subobject(t, Thing::parmsAttId), p);
    EXPECT_EQ(OM_ask_subobject_owner(p), t);
    EXPECT_EQ(TAG_ask_pointer_of_tag(qt), nullptr);  // created since the mark
    EXPECT_EQ(OM_ask_int(t, Thing::noteAttId), 3);
    EXPECT_FALSE(OM_is_opt_att_present(t, Thing::labelAttId));
    EXPECT_EQ(OM_ask_root_object_group(t), g);
    EXPECT_EQ(t->GetOmFlags() & kOmFlagLogged, 0u);

    // An array emptied before the mark comes back empty and grows like any other.
    OM_set_array_length(t, Thing::valuesAttId, 0);
    mark = OM_set_undo_mark();
    OM_set_int(t, Thing::countAttId, 8);
    OM_rollback_to_mark(mark);
    OM_set_array_length(t, Thing::valuesAttId, 1);
    OM_set_real_elem(t, Thing::valuesAttId, 0, 2.0);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 0), 2.0);
    OM_delete_root_object_group(g);
    OM_delete_object(target);
}

TEST(OmUndo, DeletedObjectsReviveWithTheirTagsAndSubObjects) {
    Thing* target = NewThing();
    Thing* t = NewThing();
    Parms* p = NewParms();
    OM_set_subobject(t, Thing::parmsAttId, p);
    OM_set_tag(p, Parms::targetAttId, OM_ask_object_tag(target));
    Thing* referent = NewThing();
    OM_set_tag(t, Thing::ownedAttId, OM_ask_object_tag(referent));
    tag_t tt = OM_ask_object_tag(t), pt = OM_ask_object_tag(p), rt = OM_ask_object_tag(referent);
    std::size_t count = OM_ask_object_count();

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(t);
    EXPECT_EQ(TAG_ask_pointer_of_tag(tt), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(pt), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(rt), nullptr);
    EXPECT_EQ(OM_count_referencing_top_objects(target, ObjectClassId), 0);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(TAG_ask_pointer_of_tag(tt), t);
    EXPECT_EQ(TAG_ask_pointer_of_tag(pt), p);
    EXPECT_EQ(TAG_ask_pointer_of_tag(rt), referent);
    EXPECT_EQ(OM_ask_object_count(), count);
    EXPECT_EQ(OM_ask_subobject(t, Thing::parmsAttId), p);
    Object** list = nullptr;
    ASSERT_EQ(OM_ask_referencing_top_objects(target, ObjectClassId, &list), 1);
    EXPECT_EQ(list[0], t);
    SM_free(list);
    OM_delete_object(t);
    OM_delete_object(target);
}

TEST(OmUndo, DirectSubObjectDeletionAndReplacementRollBack) {
    Thing* t = NewThing();
    Parms* p = NewParms();
    OM_set_subobject(t, Thing::parmsAttId, p);
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(p);  // clears the owner's attribute, logged
    EXPECT_EQ(OM_ask_subobject(t, Thing::parmsAttId), nullptr);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(OM_ask_subobject(t, Thing::parmsAttId), p);
    EXPECT_EQ(OM_ask_subobject_owner(p), t);
    OM_delete_object(t);
}

TEST(OmUndo, NestedMarksAndDiscard) {
    Thing* t = NewThing();
    OM_set_int(t, Thing::countAttId, 1);
    OM_undo_mark_t outer = OM_set_undo_mark();
    OM_set_int(t, Thing::countAttId, 2);
    OM_undo_mark_t inner = OM_set_undo_mark();
    EXPECT_EQ(t->GetOmFlags() & kOmFlagLogged, 0u);  // must be logged again in the new mark
    OM_set_int(t, Thing::countAttId, 3);
    Thing* made = NewThing();
    tag_t madeTag = OM_ask_object_tag(made);
    OM_rollback_to_mark(inner);
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 2);
    EXPECT_EQ(TAG_ask_pointer_of_tag(madeTag), nullptr);
    EXPECT_EQ(OM_ask_current_undo_mark(), outer);

    inner = OM_set_undo_mark();
    OM_set_int(t, Thing::countAttId, 4);
    Thing* kept = NewThing();
    OM_discard_undo_mark(inner);  // joins the outer mark
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 4);
    OM_rollback_to_mark(outer);  // ... and goes with it
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 1);
    EXPECT_EQ(TAG_ask_pointer_of_tag(OM_ask_object_tag(t)), t);
    (void)kept;

    OM_undo_mark_t only = OM_set_undo_mark();
    OM_set_int(t, Thing::countAttId, 8);
    Thing* gone = NewThing();
    tag_t goneTag = OM_ask_object_tag(gone);
    OM_delete_object(gone);
    OM_discard_undo_mark(only);  // the changes become permanent
    EXPECT_EQ(OM_ask_undo_mark_count(), 0);
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 8);
    EXPECT_EQ(TAG_ask_pointer_of_tag(goneTag), nullptr);
    try {
        OM_rollback_to_mark(only);
        FAIL();
    } catch (const Orvo::Error::Severe& e) {
        EXPECT_EQ(e.Code(), kUndoMarkError);
    }
    OM_delete_object(t);
}

// A write of plain values to an object not yet logged in the mark keeps only
// what it changes; the object's next write keeps the rest. Any mix of such
// writes, with other writes and nested marks, rolls back to the values at the mark.
TEST(OmUndo, WritesLoggedByWhatTheyChangeRollBack) {
    Thing* t = NewThing();
    OM_set_int(t, Thing::countAttId, 1);
    OM_set_short(t, Thing::smallAttId, 2);
    OM_set_logical(t, Thing::flagAttId, true);
    const double coords[3] = {1, 2, 3};
    OM_set_reals(t, Thing::coordsAttId, 0, 3, coords);
    OM_set_array_length(t, Thing::valuesAttId, 5);
    for (int i = 0; i < 5; ++i) OM_set_real_elem(t, Thing::valuesAttId, i, i + 0.5);
    OM_set_string(t, Thing::nameAttId, "kept");
    auto expectAsAtFirst = [&] {
        EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 1);
        EXPECT_EQ(OM_ask_short(t, Thing::smallAttId), 2);
        EXPECT_TRUE(OM_ask_logical(t, Thing::flagAttId));
        double c[3];
        OM_ask_reals(t, Thing::coordsAttId, 0, 3, c);
        EXPECT_EQ(c[0], 1);
        EXPECT_EQ(c[1], 2);
        EXPECT_EQ(c[2], 3);
        ASSERT_EQ(OM_ask_array_length(t, Thing::valuesAttId), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, i), i + 0.5) << i;
        EXPECT_STREQ(OM_ask_string(t, Thing::nameAttId), "kept");
    };
    struct Case {
        const char* what;
        std::function<void()> writes;
    };
    const double run[2] = {-7, -8};
    const Case cases[] = {
        {"one run of a variable array", [&] { OM_set_reals(t, Thing::valuesAttId, 2, 2, run); }},
        {"a run, then another",
         [&] {
             OM_set_reals(t, Thing::valuesAttId, 1, 2, run);
             OM_set_reals(t, Thing::valuesAttId, 3, 2, run);
         }},
        {"a run, then a longer array",
         [&] {
             OM_set_real_elem(t, Thing::valuesAttId, 4, 9);
             OM_set_array_length(t, Thing::valuesAttId, 9);
             OM_set_reals(t, Thing::valuesAttId, 6, 2, run);
         }},
        {"a shorter array, then a run",
         [&] {
             OM_set_array_length(t, Thing::valuesAttId, 2);
             OM_set_reals(t, Thing::valuesAttId, 0, 2, run);
         }},
        {"an element of a fixed array, then values of every type",
         [&] {
             OM_set_real_elem(t, Thing::coordsAttId, 1, -2);
             OM_set_int(t, Thing::countAttId, 5);
             OM_set_short(t, Thing::smallAttId, 6);
             OM_set_logical(t, Thing::flagAttId, false);
             OM_set_string(t, Thing::nameAttId, "changed");
         }},
        {"a run, then a string",
         [&] {
             OM_set_reals(t, Thing::valuesAttId, 0, 2, run);
             OM_set_string(t, Thing::nameAttId, "changed");
         }},
        {"a run in an inner mark that is kept, then more",
         [&] {
             const OM_undo_mark_t inner = OM_set_undo_mark();
             OM_set_reals(t, Thing::coordsAttId, 0, 2, run);
             OM_discard_undo_mark(inner);
             OM_set_int(t, Thing::countAttId, 11);
             OM_set_real_elem(t, Thing::valuesAttId, 0, 12);
         }},
        {"a run in an inner mark rolled back, then more",
         [&] {
             OM_set_int(t, Thing::countAttId, 21);
             const OM_undo_mark_t inner = OM_set_undo_mark();
             OM_set_reals(t, Thing::coordsAttId, 1, 2, run);
             OM_set_int(t, Thing::countAttId, 22);
             OM_rollback_to_mark(inner);
             EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 21);
             EXPECT_EQ(OM_ask_real_elem(t, Thing::coordsAttId, 1), 2);
             OM_set_real_elem(t, Thing::coordsAttId, 2, 23);
             OM_set_short(t, Thing::smallAttId, 24);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OM_undo_mark_t mark = OM_set_undo_mark();
        c.writes();
        OM_rollback_to_mark(mark);
        expectAsAtFirst();
        EXPECT_EQ(t->GetOmFlags() & kOmFlagLogged, 0u);
    }

    // One run keeps only its own values: the object reads as not logged (a write
    // in place logs it first) until its next write, whatever that writes, also
    // after an inner mark that logged it in part is kept; a kept change stays.
    Thing* u = NewThing();
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_reals(t, Thing::valuesAttId, 0, 2, run);
    EXPECT_EQ(t->GetOmFlags() & kOmFlagLogged, 0u);
    OM_set_int(t, Thing::countAttId, 3);
    EXPECT_NE(t->GetOmFlags() & kOmFlagLogged, 0u);
    const OM_undo_mark_t inner = OM_set_undo_mark();
    OM_set_real_elem(u, Thing::coordsAttId, 0, 4);
    OM_discard_undo_mark(inner);
    EXPECT_EQ(u->GetOmFlags() & kOmFlagLogged, 0u);  // logged in part in the outer mark now
    OM_set_real_elem(u, Thing::coordsAttId, 0, 5);
    EXPECT_NE(u->GetOmFlags() & kOmFlagLogged, 0u);
    OM_discard_undo_mark(mark);
    EXPECT_EQ(OM_ask_real_elem(u, Thing::coordsAttId, 0), 5);
    OM_delete_object(u);
    EXPECT_EQ(OM_ask_real_elem(t, Thing::valuesAttId, 1), -8);
    EXPECT_EQ(OM_ask_int(t, Thing::countAttId), 3);
    OM_delete_object(t);
}

TEST(OmUndo, FailedCreatorLeavesNothingBehind) {
    std::size_t count = OM_ask_object_count();
    Thing* existing = NewThing();
    OM_undo_mark_t mark = OM_set_undo_mark();
    try {
        Thing* t = NewThing();
        OM_set_subobject(t, Thing::parmsAttId, NewParms());
        OM_set_tag(existing, Thing::otherAttId, OM_ask_object_tag(t));
        OM_set_real_elem(t, Thing::coordsAttId, 3, 1.0);  // fails half-way
        FAIL();
    } catch (const Orvo::Error::Severe&) {
        OM_rollback_to_mark(mark);
    }
    EXPECT_EQ(OM_ask_object_count(), count + 1);
    EXPECT_EQ(OM_ask_tag(existing, Thing::otherAttId), NULL_TAG);
    OM_delete_object(existing);
    EXPECT_EQ(OM_ask_object_count(), count);
}

TEST(OmUndo, LargeSetsAnswerMembershipAfterRollback) {
    Set* s = OM_create_tag_set();
    for (tag_t t = 100; t < 140; ++t) OM_insert_into_tag_set(s, t);
    EXPECT_TRUE(OM_is_in_set(s, 120));
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_remove_from_set(s, 120);
    OM_insert_into_tag_set(s, 500);
    EXPECT_FALSE(OM_is_in_set(s, 120));
    EXPECT_TRUE(OM_is_in_set(s, 500));
    OM_rollback_to_mark(mark);
    EXPECT_TRUE(OM_is_in_set(s, 120));
    EXPECT_FALSE(OM_is_in_set(s, 500));
    EXPECT_EQ(OM_ask_set_size(s), 40);
    OM_delete_object(s);
}

// Enough objects for their snapshots to fill several chunks of snapshot memory,
// through nested marks: every level comes back exactly, strings and arrays too.
TEST(OmUndo, ManySnapshotsThroughNestedMarks) {
    constexpr int kCount = 20000;
    std::vector<Thing*> things(kCount);
    for (int i = 0; i < kCount; ++i) {
        things[i] = NewThing();
        OM_set_int(things[i], Thing::countAttId, i);
        OM_set_string(things[i], Thing::nameAttId, "zero");
        OM_set_array_length(things[i], Thing::valuesAttId, 1);
        OM_set_real_elem(things[i], Thing::valuesAttId, 0, i * 0.5);
    }
    auto setAll = [&](int delta, const char* name, int length) {
        for (int i = 0; i < kCount; ++i) {
            OM_set_int(things[i], Thing::countAttId, i + delta);
            OM_set_string(things[i], Thing::nameAttId, name);
            OM_set_array_length(things[i], Thing::valuesAttId, length);
        }
    };
    auto expectAll = [&](int delta, const char* name, int length) {
        for (int i = 0; i < kCount; i += 997) {
            EXPECT_EQ(OM_ask_int(things[i], Thing::countAttId), i + delta);
            EXPECT_STREQ(OM_ask_string(things[i], Thing::nameAttId), name);
            ASSERT_EQ(OM_ask_array_length(things[i], Thing::valuesAttId), length);
            EXPECT_EQ(OM_ask_real_elem(things[i], Thing::valuesAttId, 0), i * 0.5);
        }
    };
    OM_undo_mark_t outer = OM_set_undo_mark();
    setAll(1, "one", 2);
    OM_undo_mark_t inner = OM_set_undo_mark();
    setAll(2, "two", 3);
    OM_rollback_to_mark(inner);
    expectAll(1, "one", 2);
    inner = OM_set_undo_mark();
    setAll(3, "three", 4);
    OM_discard_undo_mark(inner);
    expectAll(3, "three", 4);
    OM_rollback_to_mark(outer);
    expectAll(0, "zero", 1);
    for (Thing* t : things) EXPECT_EQ(t->GetOmFlags() & kOmFlagLogged, 0u);

    OM_undo_mark_t again = OM_set_undo_mark();  // the memory given back serves again
    setAll(4, "four", 5);
    OM_discard_undo_mark(again);
    expectAll(4, "four", 5);
    for (Thing* t : things) OM_delete_object(t);
}


// The undo storage that an outermost mark leaves behind when it ends, rolled back
// or discarded, stays within a fixed bound however much it logged (the log, the
// snapshots and the list of snapshots owning memory keep at most 512 KiB each),
// and a mark as large again takes what it needs anew.
TEST(OmUndo, StorageKeptAfterALargeMarkIsBounded) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    constexpr int kCount = 40000;  // about 8 MB of snapshots and entries
    constexpr std::size_t kBound = 3 * (std::size_t(512) << 10);
    std::vector<Thing*> things(kCount);
    for (int i = 0; i < kCount; ++i) {
        things[i] = NewThing();
        OM_set_int(things[i], Thing::countAttId, i);
    }
    auto setAll = [&](int delta) {
        for (int i = 0; i < kCount; ++i) OM_set_int(things[i], Thing::countAttId, i + delta);
    };
    auto expectAll = [&](int delta) {
        int wrong = 0;
        for (int i = 0; i < kCount; ++i) wrong += OM_ask_int(things[i], Thing::countAttId) != i + delta;
        EXPECT_EQ(wrong, 0);
    };
    const std::size_t before = testsupport::HeapBytesInUse();
    for (bool rollBack : {false, true, false}) {
        OM_undo_mark_t mark = OM_set_undo_mark();
        setAll(rollBack ? 7 : 1);
        EXPECT_GT(testsupport::HeapBytesInUse(), before + 2 * kBound);  // the mark needs more than is kept
        if (rollBack) {
            OM_rollback_to_mark(mark);
        } else {
            OM_discard_undo_mark(mark);
        }
        expectAll(1);
        EXPECT_LE(testsupport::HeapBytesInUse(), before + kBound) << (rollBack ? "rolled back" : "discarded");
    }
    for (Thing* t : things) OM_delete_object(t);
}

// Objects written, moved between groups (more than once), taken out of a group,
// deleted and made inside nested marks come back, on each rollback, to the
// places in their groups they had when the mark was set.
TEST(OmUndo, MovesBetweenGroupsRollBackToTheirPlaces) {
    OM_rog_t g = OM_create_root_object_group("undo-moves-1");
    OM_rog_t h = OM_create_root_object_group("undo-moves-2");
    std::vector<Thing*> t(6);
    for (Thing*& o : t) o = NewThing();
    for (int i = 0; i < 4; ++i) OM_add_to_root_object_group(g, t[i]);
    OM_add_to_root_object_group(h, t[4]);
    const std::vector<Object*> g0 = MembersOf(g), h0 = MembersOf(h);

    OM_undo_mark_t outer = OM_set_undo_mark();
    OM_set_int(t[1], Thing::countAttId, 7);  // logged before it moves
    OM_add_to_root_object_group(h, t[1]);
    OM_add_to_root_object_group(g, t[1]);  // back, but last
    OM_remove_from_root_object_group(t[2]);
    OM_add_to_root_object_group(g, t[5]);
    const std::vector<Object*> g1 = MembersOf(g), h1 = MembersOf(h);
    EXPECT_EQ(g1, (std::vector<Object*>{t[0], t[3], t[1], t[5]}));

    OM_undo_mark_t inner = OM_set_undo_mark();
    OM_add_to_root_object_group(h, t[1]);
    OM_delete_object(t[3]);
    Thing* made = NewThing();
    OM_add_to_root_object_group(g, made);
    OM_add_to_root_object_group(h, made);
    OM_add_to_root_object_group(g, t[2]);
    OM_rollback_to_mark(inner);
    EXPECT_EQ(MembersOf(g), g1);
    EXPECT_EQ(MembersOf(h), h1);

    inner = OM_set_undo_mark();
    OM_add_to_root_object_group(g, t[4]);
    OM_discard_undo_mark(inner);  // its moves join the outer mark
    OM_rollback_to_mark(outer);
    EXPECT_EQ(MembersOf(g), g0);
    EXPECT_EQ(MembersOf(h), h0);
    EXPECT_EQ(OM_ask_root_object_group(t[5]), 0u);
    EXPECT_EQ(OM_ask_int(t[1], Thing::countAttId), 0);
    OM_delete_root_object_group(g);
    OM_delete_root_object_group(h);
    OM_delete_object(t[5]);
}

// The class counts of groups follow every way a member joins or leaves: creation
// into a group, moves, deletion, and the rollback of each.
TEST(OmUndo, GroupClassCountsFollowMovesDeletionsAndRollback) {
    OM_rog_t g = OM_create_root_object_group("class-counts-1");
    OM_rog_t h = OM_create_root_object_group("class-counts-2");
    auto counts = [&](OM_rog_t group) {
        return std::pair{OM_ask_root_object_group_class_count(group, ThingClassId),
                         OM_ask_root_object_group_class_count(group, DerivedClassId)};
    };
    Thing* a = NewThing();
    Thing* b = NewThing();
    auto* d = static_cast<Thing*>(OM_create_object(DerivedClassId));
    for (Object* o : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(d)})
        OM_add_to_root_object_group(g, o);
    EXPECT_EQ(counts(g), std::pair(2, 1));  // a subclass is counted as its own class only
    EXPECT_EQ(counts(h), std::pair(0, 0));

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_add_to_root_object_group(h, d);
    OM_delete_object(a);
    OM_remove_from_root_object_group(b);
    Thing* made = NewThing();
    OM_add_to_root_object_group(h, made);
    EXPECT_EQ(counts(g), std::pair(0, 0));
    EXPECT_EQ(counts(h), std::pair(1, 1));
    OM_rollback_to_mark(mark);
    EXPECT_EQ(counts(g), std::pair(2, 1));
    EXPECT_EQ(counts(h), std::pair(0, 0));

    EXPECT_EQ(OM_ask_root_object_group_class_count(g, 0), 0);
    EXPECT_EQ(OM_ask_root_object_group_class_count(g, 1 << 20), 0);
    OM_delete_root_object_group(h);
    EXPECT_ANY_THROW(OM_ask_root_object_group_class_count(h, ThingClassId));
    OM_delete_root_object_group(g);
}

// Every mark takes a new undo stamp; when the stamps run out they are numbered
// again, and objects stay logged in the marks they were logged in.
TEST(OmUndo, ObjectsStayLoggedWhenStampsAreNumberedAgain) {
    Thing* early = NewThing();
    Thing* late = NewThing();
    OM_undo_mark_t outer = OM_set_undo_mark();
    OM_set_int(early, Thing::countAttId, 1);
    OM_undo_mark_t middle = OM_set_undo_mark();
    OM_set_int(late, Thing::countAttId, 1);
    // more marks than there are stamps
    for (unsigned i = 0; i <= (kOmStampMask / kOmStampStep); ++i) OM_discard_undo_mark(OM_set_undo_mark());
    EXPECT_NE(late->GetOmFlags() & kOmFlagLogged, 0u);
    EXPECT_EQ(early->GetOmFlags() & kOmFlagLogged, 0u);  // logged in the outer mark only
    OM_set_int(late, Thing::countAttId, 2);
    OM_rollback_to_mark(middle);
    EXPECT_EQ(OM_ask_int(late, Thing::countAttId), 0);
    EXPECT_NE(early->GetOmFlags() & kOmFlagLogged, 0u);
    OM_set_int(early, Thing::countAttId, 2);
    OM_rollback_to_mark(outer);
    EXPECT_EQ(OM_ask_int(early, Thing::countAttId), 0);
    EXPECT_EQ(early->GetOmFlags() & kOmFlagLogged, 0u);
    OM_delete_object(early);
    OM_delete_object(late);
}
