// Objects live in slabs of their instance size: many made, deleted, revived by
// undo and reloaded keep their values and their slots apart; a slot freed is
// taken again; a part deleted whole gives its slabs back.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bedrock/om_memory.h"
#include "bedrock/om_persist.h"
#include "bedrock/om_undo.h"
#include "om_test_classes.h"
#include "testsupport/paths.h"
#include "testsupport/system_allocations.h"

using namespace omtest;

namespace {

// What each object holds, to tell whether another object's slot overlapped it.
struct Expected {
    tag_t tag;
    int count;
    double weight;  // of its definition
};

Thing* MakeThing(int count) {
    Thing* t = NewThing();
    OM_set_int(t, Thing::countAttId, count);
    Parms* p = NewParms();
    OM_set_real(p, Parms::weightAttId, count + 0.5);
    OM_set_subobject(t, Thing::parmsAttId, p);
    return t;
}

void ExpectIntact(const std::vector<Expected>& live) {
    for (const Expected& e : live) {
        Object* o = TAG_ask_pointer_of_tag(e.tag);
        ASSERT_NE(o, nullptr) << e.tag;
        ASSERT_EQ(OM_ask_int(o, Thing::countAttId), e.count);
        Object* p = OM_ask_subobject(o, Thing::parmsAttId);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(OM_ask_real(p, Parms::weightAttId), e.weight);
        ASSERT_EQ(OM_ask_subobject_owner(p), o);
        // a slot is aligned as its size allows (up to 64 bytes)
        for (const auto& [object, size] : {std::pair<Object*, std::size_t>{o, sizeof(Thing)}, {p, sizeof(Parms)}}) {
            const std::size_t alignment = std::min<std::size_t>(size & (~size + 1), 64);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(object) % alignment, 0u);
        }
    }
}

}  // namespace

TEST(OmObjectPool, ObjectsKeepTheirValuesThroughChurnUndoAndRollback) {
    const OM_object_memory_s start = OM_ask_object_memory();
    std::mt19937 random(37);
    std::vector<Expected> live;
    int next = 0;
    auto make = [&] {
        Thing* t = MakeThing(next);
        live.push_back({OM_ask_object_tag(t), next, next + 0.5});
        ++next;
    };
    auto removeSome = [&](std::size_t n) {
        for (std::size_t i = 0; i < n && !live.empty(); ++i) {
            const std::size_t k = random() % live.size();
            OM_delete_object(TAG_ask_pointer_of_tag(live[k].tag));
            live[k] = live.back();
            live.pop_back();
        }
    };
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 3000; ++i) make();
        removeSome(2000);
        ExpectIntact(live);
        // a mark that deletes and makes, rolled back: the deleted come back whole,
        // the slots of the made ones are not theirs
        const std::vector<Expected> before = live;
        const int nextBefore = next;
        const OM_undo_mark_t mark = OM_set_undo_mark();
        removeSome(1500);
        for (int i = 0; i < 2500; ++i) make();
        ExpectIntact(live);
        if (round % 2 == 0) {
            OM_rollback_to_mark(mark);
            live = before;
            next = nextBefore;
        } else {
            OM_discard_undo_mark(mark);  // the deleted ones' memory is freed now
        }
        ExpectIntact(live);
    }
    for (const Expected& e : live) OM_delete_object(TAG_ask_pointer_of_tag(e.tag));
    const OM_object_memory_s end = OM_ask_object_memory();
    EXPECT_EQ(end.inUse, start.inUse);
    // one empty slab per size kept at most: the two sizes' largest
    EXPECT_LE(end.held, start.held + 2 * 65536);
}

TEST(OmObjectPool, APartDeletedWholeGivesItsMemoryBackAndReloadsTheSame) {
    const std::string path = testsupport::TempPath("om_object_pool_many.prt");
    const OM_object_memory_s start = OM_ask_object_memory();
    constexpr int kCount = 20000;

    OM_rog_t g = OM_create_root_object_group("many");
    for (int i = 0; i < kCount; ++i) OM_add_to_root_object_group(g, MakeThing(i));
    const OM_object_memory_s full = OM_ask_object_memory();
    EXPECT_GE(full.inUse - start.inUse, kCount * (sizeof(Thing) + sizeof(Parms)));
    if (testsupport::SystemAllocationsCounted()) {
        // packed: the slabs' headers and last slabs' unused slots are all that is added
        EXPECT_LE(static_cast<double>(full.held - start.held),
                  1.02 * static_cast<double>(full.inUse - start.inUse) + 2 * 65536);
    }
    OM_save_root_object_group(g, path.c_str());
    OM_delete_root_object_group(g);
    const OM_object_memory_s closed = OM_ask_object_memory();
    EXPECT_EQ(closed.inUse, start.inUse);
    EXPECT_LE(closed.held, start.held + 2 * 65536);

    OM_rog_t loaded = OM_load_root_object_group(path.c_str(), "many again");
    EXPECT_EQ(OM_ask_root_object_group_size(loaded), kCount);
    std::vector<int> seen(kCount, 0);
    for (tag_t t = OM_cycle_root_object_group(loaded, NULL_TAG); t; t = OM_cycle_root_object_group(loaded, t)) {
        Object* o = TAG_ask_pointer_of_tag(t);
        const int count = OM_ask_int(o, Thing::countAttId);
        ASSERT_TRUE(count >= 0 && count < kCount);
        ++seen[static_cast<std::size_t>(count)];
        ASSERT_EQ(OM_ask_real(OM_ask_subobject(o, Thing::parmsAttId), Parms::weightAttId), count + 0.5);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount);
    OM_delete_root_object_group(loaded);
    EXPECT_EQ(OM_ask_object_memory().inUse, start.inUse);
    EXPECT_LE(OM_ask_object_memory().held, start.held + 2 * 65536);
    std::remove(path.c_str());
}

TEST(OmObjectPool, AnObjectMadeAndDeletedAgainTakesNoNewSlab) {
    // the slab left empty by the deletion stays for the next object of its size
    OM_delete_object(MakeThing(0));
    const OM_object_memory_s before = OM_ask_object_memory();
    for (int i = 0; i < 20; ++i) OM_delete_object(MakeThing(i));
    EXPECT_EQ(OM_ask_object_memory().held, before.held);
}
