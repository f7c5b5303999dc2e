// A sub-object's owner and a top object's group links share the same bytes of
// the object header: owners stay right while their owners move between groups,
// group walks stay right through deletions and their undo, and an object that
// goes from a group to an owner (or back, on rollback) hands the bytes over.
#include <gtest/gtest.h>

#include <vector>

#include "bedrock/om_undo.h"
#include "om_test_classes.h"

using namespace omtest;

static_assert(sizeof(Object) == 32);

namespace {

// A class flagged as a sub-object class but built on a top object's base (the
// movable's layout), whose objects may join groups and still be taken by owners.
int LooseClassId = 0;
AttributeId looseLevelAttId;

Movable* NewLoose() {
    static ClassAttributeStruct atts[] = {
        Att(&LooseClassId, &looseLevelAttId, "level", 501, OM_FIELD_OFFSET(Movable, level), kTypeInt, 0, 0),
    };
    static ClassRegistrant r("Test::Loose", 0, nullptr, &LooseClassId, 500, kClassSubObject, 1, atts,
                             "Orvo::OM::TaggedObject", "Test::Things", 0, nullptr, 3, Movable::Create, Movable::Size,
                             nullptr, nullptr);
    return static_cast<Movable*>(OM_create_object(LooseClassId));
}

// A thing with a parms sub-object and two children, in group `g`.
struct Owned {
    Thing* thing;
    Parms* parms;
    Parms* children[2];
};
Owned NewOwned(OM_rog_t g) {
    Owned o{NewThing(), NewParms(), {NewParms(), NewParms()}};
    OM_set_subobject(o.thing, Thing::parmsAttId, o.parms);
    OM_set_array_length(o.thing, Thing::childrenAttId, 2);
    for (int i = 0; i < 2; ++i) OM_set_pointer_elem(o.thing, Thing::childrenAttId, i, o.children[i]);
    if (g) OM_add_to_root_object_group(g, o.thing);
    return o;
}

// Owners of the thing's sub-objects, and the group each reports.
void ExpectOwnedBy(const Owned& o, OM_rog_t g) {
    for (Object* sub : {static_cast<Object*>(o.parms), static_cast<Object*>(o.children[0]),
                        static_cast<Object*>(o.children[1])}) {
        EXPECT_EQ(OM_ask_subobject_owner(sub), o.thing);
        EXPECT_EQ(OM_ask_top_object(sub), o.thing);
        EXPECT_EQ(OM_ask_root_object_group(sub), g);
    }
    EXPECT_EQ(OM_ask_subobject_owner(o.thing), nullptr);
    EXPECT_EQ(OM_ask_subobject(o.thing, Thing::parmsAttId), o.parms);
}

}  // namespace

// Owners moving between groups (and out of all groups) keep their sub-objects,
// and the walks of both groups see only the top objects, in order, also after
// the moves are rolled back.
TEST(OmOwnerAndGroup, SubObjectsKeepTheirOwnersWhileOwnersMoveGroups) {
    OM_rog_t g = OM_create_root_object_group("owner-moves-1");
    OM_rog_t h = OM_create_root_object_group("owner-moves-2");
    std::vector<Owned> o;
    for (int i = 0; i < 3; ++i) o.push_back(NewOwned(g));
    const std::vector<Object*> g0 = MembersOf(g);

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_add_to_root_object_group(h, o[1].thing);
    ExpectOwnedBy(o[1], h);
    OM_remove_from_root_object_group(o[0].thing);
    ExpectOwnedBy(o[0], 0);
    OM_add_to_root_object_group(h, o[0].thing);
    EXPECT_EQ(MembersOf(g), (std::vector<Object*>{o[2].thing}));
    EXPECT_EQ(MembersOf(h), (std::vector<Object*>{o[1].thing, o[0].thing}));
    // a new sub-object given to a moved owner
    Parms* late = NewParms();
    OM_set_subobject(o[0].thing, Thing::parmsAttId, late);
    EXPECT_EQ(OM_ask_subobject_owner(late), o[0].thing);
    EXPECT_EQ(OM_ask_subobject_owner(o[0].parms), nullptr);
    EXPECT_EQ(OM_ask_root_object_group(late), h);
    OM_rollback_to_mark(mark);

    EXPECT_EQ(MembersOf(g), g0);
    EXPECT_TRUE(MembersOf(h).empty());
    for (const Owned& x : o) ExpectOwnedBy(x, g);
    OM_delete_root_object_group(g);
    OM_delete_root_object_group(h);
}

// Deleting top objects (with their sub-objects) and sub-objects alone, then
// undoing it, gives back the group's walk in its order and every owner.
TEST(OmOwnerAndGroup, GroupWalksAndOwnersAfterDeletionsAndUndo) {
    OM_rog_t g = OM_create_root_object_group("owner-deletions");
    std::vector<Owned> o;
    for (int i = 0; i < 5; ++i) o.push_back(NewOwned(g));
    const std::vector<Object*> g0 = MembersOf(g);

    for (bool nested : {false, true}) {
        OM_undo_mark_t mark = OM_set_undo_mark();
        OM_delete_object(o[0].thing);
        OM_delete_object(o[3].parms);
        OM_delete_object(o[2].children[1]);
        OM_undo_mark_t inner = nested ? OM_set_undo_mark() : 0;
        OM_delete_object(o[4].thing);
        Owned made = NewOwned(g);
        OM_delete_object(made.children[0]);
        if (nested) OM_discard_undo_mark(inner);
        EXPECT_EQ(MembersOf(g), (std::vector<Object*>{o[1].thing, o[2].thing, o[3].thing, made.thing}));
        EXPECT_EQ(OM_ask_subobject(o[3].thing, Thing::parmsAttId), nullptr);
        EXPECT_EQ(OM_ask_root_object_group(made.parms), g);
        OM_rollback_to_mark(mark);

        EXPECT_EQ(MembersOf(g), g0) << nested;
        for (const Owned& x : o) ExpectOwnedBy(x, g);
        EXPECT_EQ(OM_ask_pointer_elem(o[2].thing, Thing::childrenAttId, 1), o[2].children[1]);
    }
    // deleted for good: the rest of the walk and the owners stay
    OM_delete_object(o[2].thing);
    EXPECT_EQ(MembersOf(g), (std::vector<Object*>{o[0].thing, o[1].thing, o[3].thing, o[4].thing}));
    ExpectOwnedBy(o[3], g);
    OM_delete_root_object_group(g);
}

// A sub-object taken from its owner and given to another, in another group, or
// given back, reports the owner that holds it; rollback gives it back to the first.
TEST(OmOwnerAndGroup, SubObjectDetachedAndAttachedAgain) {
    OM_rog_t g = OM_create_root_object_group("owner-detach-1");
    OM_rog_t h = OM_create_root_object_group("owner-detach-2");
    Owned a = NewOwned(g), b = NewOwned(h);
    Thing* c = NewThing();
    OM_add_to_root_object_group(h, c);

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_set_subobject(a.thing, Thing::parmsAttId, nullptr);
    EXPECT_EQ(OM_ask_subobject_owner(a.parms), nullptr);
    EXPECT_EQ(OM_ask_root_object_group(a.parms), 0u);
    // a detached sub-object joins no group, and keeps none of a group's links
    EXPECT_ANY_THROW(OM_add_to_root_object_group(g, a.parms));
    OM_set_subobject(c, Thing::parmsAttId, a.parms);
    EXPECT_EQ(OM_ask_subobject_owner(a.parms), c);
    EXPECT_EQ(OM_ask_root_object_group(a.parms), h);
    EXPECT_ANY_THROW(OM_set_subobject(b.thing, Thing::parmsAttId, a.parms));  // owned twice
    EXPECT_EQ(MembersOf(g), (std::vector<Object*>{a.thing}));
    EXPECT_EQ(MembersOf(h), (std::vector<Object*>{b.thing, c}));
    OM_rollback_to_mark(mark);

    ExpectOwnedBy(a, g);
    ExpectOwnedBy(b, h);
    EXPECT_EQ(OM_ask_subobject(c, Thing::parmsAttId), nullptr);

    // the same without a mark, then back to its first owner
    OM_set_subobject(a.thing, Thing::parmsAttId, nullptr);
    OM_set_subobject(c, Thing::parmsAttId, a.parms);
    OM_set_subobject(c, Thing::parmsAttId, nullptr);
    OM_set_subobject(a.thing, Thing::parmsAttId, a.parms);
    ExpectOwnedBy(a, g);
    EXPECT_EQ(MembersOf(h), (std::vector<Object*>{b.thing, c}));
    OM_delete_root_object_group(g);
    OM_delete_root_object_group(h);
}

// An object of a class marked as a sub-object but built on a top object's base
// may be a group member, and leaves the group when an owner takes it: the bytes
// that held its links then hold the owner, and rollback hands them back.
TEST(OmOwnerAndGroup, GroupMemberTakenAsSubObjectHandsOverItsLinks) {
    OM_rog_t g = OM_create_root_object_group("owner-taken");
    Thing* before = NewThing();
    Movable* loose = NewLoose();
    Thing* after = NewThing();
    Thing* owner = NewThing();
    for (Object* o : {static_cast<Object*>(before), static_cast<Object*>(loose), static_cast<Object*>(after)})
        OM_add_to_root_object_group(g, o);
    const std::vector<Object*> g0 = MembersOf(g);

    for (bool rollBack : {true, false}) {
        OM_undo_mark_t mark = OM_set_undo_mark();
        OM_set_int(loose, looseLevelAttId, 4);  // its snapshot is taken while it is a member
        OM_set_subobject(owner, Thing::parmsAttId, loose);
        EXPECT_EQ(OM_ask_subobject_owner(loose), owner);
        EXPECT_EQ(OM_ask_root_object_group(loose), 0u);
        EXPECT_EQ(MembersOf(g), (std::vector<Object*>{before, after}));
        EXPECT_ANY_THROW(OM_add_to_root_object_group(g, loose));  // owned: no group
        if (!rollBack) {
            OM_discard_undo_mark(mark);
            break;
        }
        OM_rollback_to_mark(mark);
        EXPECT_EQ(MembersOf(g), g0);
        EXPECT_EQ(OM_ask_subobject_owner(loose), nullptr);
        EXPECT_EQ(OM_ask_root_object_group(loose), g);
        EXPECT_EQ(OM_ask_subobject(owner, Thing::parmsAttId), nullptr);
        EXPECT_EQ(OM_ask_int(loose, looseLevelAttId), 0);
    }
    // taken for good; given up again it is a detached object of no group
    OM_set_subobject(owner, Thing::parmsAttId, nullptr);
    EXPECT_EQ(OM_ask_subobject_owner(loose), nullptr);
    EXPECT_EQ(OM_ask_root_object_group(loose), 0u);
    OM_add_to_root_object_group(g, loose);
    EXPECT_EQ(MembersOf(g), (std::vector<Object*>{before, after, loose}));
    OM_delete_object(owner);
    OM_delete_root_object_group(g);
}
