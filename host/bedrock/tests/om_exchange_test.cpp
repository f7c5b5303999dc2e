// Exchanging the tags of two objects: references, sets, tag maps and the group
// order follow the tags; undo swaps them back; refusals change and log nothing;
// a saved group keeps the exchanged meaning of its references.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"
#include "testsupport/errors.h"
#include "testsupport/memory.h"

using namespace omtest;
namespace fs = std::filesystem;
using testsupport::CodeOf;

namespace {

Movable* NewMovable(int level) {
    auto* m = static_cast<Movable*>(OM_create_object(MovableClassId));
    OM_set_int(m, Movable::levelAttId, level);
    return m;
}

std::vector<tag_t> Members(OM_rog_t g) {
    std::vector<tag_t> out;
    for (tag_t t = OM_cycle_root_object_group(g, 0); t; t = OM_cycle_root_object_group(g, t)) out.push_back(t);
    return out;
}

std::vector<Object*> Referrers(const Object* o) {
    Object** list = nullptr;
    int n = OM_ask_referencing_objects(o, nullptr, &list);
    return testsupport::TakeHostArray(list, n);
}

// A group of: first, line (a Thing with a sub-object that refers to `first`),
// middle, arc (a Movable), last; `user` refers to line and owns a set naming it.
struct Fixture {
    OM_rog_t g = 0;
    Thing* first = nullptr;
    Thing* line = nullptr;
    Thing* middle = nullptr;
    Movable* arc = nullptr;
    Thing* last = nullptr;
    Thing* user = nullptr;
    Set* set = nullptr;
    tag_t lineTag = 0, arcTag = 0;

    explicit Fixture(const char* name) {
        g = OM_create_root_object_group(name);
        first = NewThing();
        line = NewThing();
        middle = NewThing();
        arc = NewMovable(7);
        last = NewThing();
        user = NewThing();
        for (Object* o : std::initializer_list<Object*>{first, line, middle, arc, last, user})
            OM_add_to_root_object_group(g, o);
        lineTag = OM_ask_object_tag(line);
        arcTag = OM_ask_object_tag(arc);
        OM_set_int(line, Thing::countAttId, 11);
        Parms* p = NewParms();
        OM_set_subobject(line, Thing::parmsAttId, p);
        OM_set_tag(p, Parms::targetAttId, OM_ask_object_tag(first));
        OM_set_tag(user, Thing::otherAttId, lineTag);
        set = OM_create_set();
        OM_set_subobject(user, Thing::parmsAttId, set);
        OM_insert_into_set(set, line);
    }
};

TEST(OmExchange, ReferencesSetsAndOrderFollowTheTags) {
    Fixture f("exchange-follow");
    Object* sub = OM_ask_subobject(f.line, Thing::parmsAttId);
    tag_t subTag = OM_ask_object_tag(sub);
    std::vector<tag_t> before = Members(f.g);
    OM_tag_map* map = OM_create_tag_map();
    OM_insert_into_tag_map(map, OM_ask_object_tag(f.first), f.lineTag);

    OM_exchange_tags(f.line, f.arc);

    EXPECT_EQ(OM_ask_object_tag(f.arc), f.lineTag);
    EXPECT_EQ(OM_ask_object_tag(f.line), f.arcTag);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.lineTag), f.arc);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.arcTag), f.line);
    EXPECT_EQ(f.arc->ask_tag(), f.lineTag);
    // The user's reference, its set and the tag map hold the old tag: they now name the arc.
    EXPECT_EQ(TagToPointer<Movable>(OM_ask_tag(f.user, Thing::otherAttId)), f.arc);
    EXPECT_EQ(Referrers(f.arc), std::vector<Object*>{f.user});
    EXPECT_TRUE(Referrers(f.line).empty());
    EXPECT_EQ(OM_count_referencing_top_objects(f.arc, ThingClassId), 1);
    EXPECT_TRUE(OM_is_in_set(f.set, OM_ask_object_tag(f.arc)));
    EXPECT_FALSE(OM_is_in_set(f.set, OM_ask_object_tag(f.line)));
    EXPECT_EQ(TAG_ask_pointer_of_tag(OM_lookup_in_tag_map(map, OM_ask_object_tag(f.first))), f.arc);
    // What the objects hold stays theirs: the line keeps its values, its sub-object
    // and that sub-object's reference.
    EXPECT_EQ(OM_ask_int(f.line, Thing::countAttId), 11);
    EXPECT_EQ(OM_ask_int(f.arc, Movable::levelAttId), 7);
    EXPECT_EQ(OM_ask_subobject(f.line, Thing::parmsAttId), sub);
    EXPECT_EQ(OM_ask_object_tag(sub), subTag);
    EXPECT_EQ(OM_ask_top_object(sub), f.line);
    EXPECT_EQ(OM_count_referencing_top_objects(f.first, ThingClassId), 1);
    EXPECT_EQ(OM_count_referencing_top_objects(f.first, MovableClassId), 0);
    // Same group, and the order by tag is unchanged: each took the other's place.
    EXPECT_EQ(OM_ask_root_object_group(f.arc), f.g);
    EXPECT_EQ(Members(f.g), before);
    EXPECT_EQ(OM_ask_root_object_group_size(f.g), 6);

    // Exchanging again restores everything.
    OM_exchange_tags(f.arc, f.line);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.lineTag), f.line);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.arcTag), f.arc);
    EXPECT_EQ(Members(f.g), before);
    OM_delete_tag_map(map);
    OM_delete_root_object_group(f.g);
}

TEST(OmExchange, GroupOrderHoldsForNeighboursAndEnds) {
    // Pairs by position in a group of four: neighbours both ways, the ends, first and last.
    const int pairs[][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {0, 3}, {3, 0}, {0, 2}};
    for (const auto& pair : pairs) {
        OM_rog_t g = OM_create_root_object_group("exchange-order");
        std::vector<Object*> objects;
        for (int i = 0; i < 4; ++i) {
            objects.push_back(i % 2 ? static_cast<Object*>(NewMovable(i)) : NewThing());
            OM_add_to_root_object_group(g, objects.back());
        }
        std::vector<tag_t> before = Members(g);
        OM_exchange_tags(objects[pair[0]], objects[pair[1]]);
        EXPECT_EQ(Members(g), before) << pair[0] << "," << pair[1];
        std::vector<Object*> order;
        for (tag_t t : Members(g)) order.push_back(TAG_ask_pointer_of_tag(t));
        std::swap(objects[pair[0]], objects[pair[1]]);
        EXPECT_EQ(order, objects) << pair[0] << "," << pair[1];
        // the backward links agree with the forward ones
        tag_t* members = nullptr;
        EXPECT_EQ(OM_ask_root_object_group_members(g, &members), 4);
        SM_free(members);
        OM_delete_object(objects[3]);
        OM_delete_object(objects[0]);
        EXPECT_EQ(Members(g), (std::vector<tag_t>{OM_ask_object_tag(objects[1]), OM_ask_object_tag(objects[2])}));
        OM_delete_root_object_group(g);
    }
}

TEST(OmExchange, RollbackSwapsBackExactly) {
    Fixture f("exchange-undo");
    std::vector<tag_t> before = Members(f.g);
    std::size_t count = OM_ask_object_count();

    // The pattern of a replacement: a new object takes an old one's tag, the old
    // one goes, and later marks write to the new one.
    OM_undo_mark_t outer = OM_set_undo_mark();
    Movable* fresh = NewMovable(3);
    OM_add_to_root_object_group(f.g, fresh);
    tag_t freshTag = OM_ask_object_tag(fresh);
    OM_set_int(f.line, Thing::countAttId, 12);  // logged before the exchange
    OM_exchange_tags(f.line, fresh);
    OM_delete_object(f.line);
    EXPECT_EQ(TAG_ask_pointer_of_tag(freshTag), nullptr);
    OM_undo_mark_t inner = OM_set_undo_mark();
    OM_set_int(fresh, Movable::levelAttId, 4);
    OM_exchange_tags(fresh, f.arc);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.lineTag), f.arc);
    OM_rollback_to_mark(inner);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.lineTag), fresh);
    EXPECT_EQ(OM_ask_int(fresh, Movable::levelAttId), 3);
    // Discarding into the outer mark keeps the exchange in its record.
    inner = OM_set_undo_mark();
    OM_exchange_tags(fresh, f.first);
    OM_discard_undo_mark(inner);
    OM_rollback_to_mark(outer);

    EXPECT_EQ(TAG_ask_pointer_of_tag(f.lineTag), f.line);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.arcTag), f.arc);
    EXPECT_EQ(TAG_ask_pointer_of_tag(freshTag), nullptr);
    EXPECT_EQ(OM_ask_int(f.line, Thing::countAttId), 11);
    EXPECT_EQ(TagToPointer<Thing>(OM_ask_tag(f.user, Thing::otherAttId)), f.line);
    EXPECT_EQ(Referrers(f.line), std::vector<Object*>{f.user});
    EXPECT_EQ(Members(f.g), before);
    EXPECT_EQ(OM_ask_object_count(), count);

    // Discarding the outermost mark makes an exchange permanent.
    outer = OM_set_undo_mark();
    OM_exchange_tags(f.line, f.arc);
    OM_discard_undo_mark(outer);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.lineTag), f.arc);
    OM_delete_root_object_group(f.g);
}

TEST(OmExchange, RefusalsChangeAndLogNothing) {
    Fixture f("exchange-refused");
    OM_rog_t other = OM_create_root_object_group("exchange-other");
    Thing* elsewhere = NewThing();
    OM_add_to_root_object_group(other, elsewhere);
    Thing* loose = NewThing();  // in no group
    Object* sub = OM_ask_subobject(f.line, Thing::parmsAttId);
    Thing* gone = NewThing();
    OM_add_to_root_object_group(f.g, gone);
    Parms* unowned = NewParms();  // a sub-object is refused even before it has an owner
    std::vector<tag_t> before = Members(f.g);

    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(gone);  // deleted, kept for undo
    struct Case {
        Object* a;
        Object* b;
        int code;
    };
    const Case cases[] = {
        {nullptr, f.arc, kBadValueError}, {f.line, nullptr, kBadValueError}, {f.line, f.line, kBadValueError},
        {f.line, sub, kBadObjectError},   {f.set, f.arc, kBadObjectError},   {f.line, gone, kDeletedTagError},
        {f.line, elsewhere, kGroupError}, {loose, f.arc, kGroupError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf([&] { OM_exchange_tags(c.a, c.b); }), c.code);
    }
    EXPECT_EQ(CodeOf([&] { OM_exchange_tags(f.arc, unowned); }), kBadObjectError);
    // The refusals name the objects refused.
    for (Object* named : {static_cast<Object*>(f.line), sub, static_cast<Object*>(elsewhere)}) {
        const std::string text = testsupport::TextOf([&] { OM_exchange_tags(f.line, named); });
        for (Object* o : {static_cast<Object*>(f.line), named}) {
            if (o == f.line && named == sub) continue;  // the sub-object alone is refused
            EXPECT_NE(text.find(OM_ask_debug_object_name(o)), std::string::npos) << text;
        }
    }
    OM_rollback_to_mark(mark);  // only the deletion was recorded
    OM_delete_object(unowned);
    EXPECT_EQ(Members(f.g), before);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.lineTag), f.line);
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.arcTag), f.arc);
    EXPECT_EQ(OM_ask_object_tag(sub), OM_ask_object_tag(OM_ask_subobject(f.line, Thing::parmsAttId)));

    // An unloaded stub keeps its tag: it names an object stored elsewhere.
    fs::path path = fs::temp_directory_path() / ("om_exchange_stub_" + std::to_string(::getpid()) + ".prt");
    OM_set_tag(f.first, Thing::otherAttId, OM_ask_object_tag(elsewhere));
    OM_set_root_object(f.g, OM_ask_object_tag(f.first));
    OM_save_root_object_group(f.g, path.string().c_str());
    OM_rog_t loaded = OM_load_root_object_group(path.string().c_str(), "exchange-loaded");
    Object* stub = TAG_ask_pointer_of_tag(
        OM_ask_tag(TAG_ask_pointer_of_tag(OM_ask_root_object(loaded)), Thing::otherAttId));
    ASSERT_TRUE(OM_is_stub(stub));
    EXPECT_EQ(CodeOf([&] { OM_exchange_tags(stub, loose); }), kBadObjectError);
    EXPECT_NE(testsupport::TextOf([&] { OM_exchange_tags(stub, loose); }).find(OM_ask_debug_object_name(stub)),
              std::string::npos);
    OM_delete_root_object_group(loaded);
    fs::remove(path);
    OM_delete_object(loose);
    OM_delete_root_object_group(other);
    OM_delete_root_object_group(f.g);
}

TEST(OmExchange, SavedGroupKeepsTheExchangedMeaning) {
    Fixture f("exchange-saved");
    OM_set_root_object(f.g, OM_ask_object_tag(f.user));
    OM_exchange_tags(f.line, f.arc);
    fs::path path = fs::temp_directory_path() / ("om_exchange_saved_" + std::to_string(::getpid()) + ".prt");
    OM_save_root_object_group(f.g, path.string().c_str());
    OM_rog_t loaded = OM_load_root_object_group(path.string().c_str(), "exchange-reloaded");
    fs::remove(path);

    auto* user = TagToPointer<Thing>(OM_ask_root_object(loaded));
    // The user's reference reaches the arc; the set names it too.
    auto* arc = TagToPointer<Movable>(OM_ask_tag(user, Thing::otherAttId));
    EXPECT_EQ(OM_ask_int(arc, Movable::levelAttId), 7);
    auto* set = static_cast<Set*>(OM_ask_subobject(user, Thing::parmsAttId));
    ASSERT_EQ(OM_ask_set_size(set), 1);
    EXPECT_EQ(set->Member(0), OM_ask_object_tag(arc));
    // The line kept its values; the order of the group is that of the tags.
    std::vector<tag_t> order = Members(loaded);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[1], OM_ask_object_tag(arc));
    auto* line = TagToPointer<Thing>(order[3]);
    EXPECT_EQ(OM_ask_int(line, Thing::countAttId), 11);
    EXPECT_EQ(OM_ask_tag(OM_ask_subobject(line, Thing::parmsAttId), Parms::targetAttId), order[0]);
    OM_delete_root_object_group(loaded);
    OM_delete_root_object_group(f.g);
}

}  // namespace
