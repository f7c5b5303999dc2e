// What an update leaves behind once it has ended: the memory kept only for the
// next updates (the object manager's undo storage, the engine's scratch, the
// log's spare storage) stays within a fixed bound however large the update, while
// what callers ask afterwards (the last statuses and order) stays; rolling back
// to marks set before large updates still restores every object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/om_undo.h"
#include "docu/part.h"
#include "docu/update.h"
#include "test_family.h"
#include "testsupport/paths.h"
#include "testsupport/system_allocations.h"

using namespace TestFamily;

namespace {

// Undo log, snapshots and the list of snapshots to drop (512 KiB each), the
// engine's scratch (256 KiB), the log's spare entries and index (4096 entries of
// 24 bytes, 64 KiB).
constexpr std::size_t kKeptBound = 3 * (std::size_t(512) << 10) + (std::size_t(256) << 10) + 4096 * 24 +
                                   (std::size_t(64) << 10);

// A root and a chain of sums from it, each the one before plus 1, made without
// an update; their first update is left to the test.
struct Chain {
    explicit Chain(int size, const char* name) {
        Init();
        g_trivial = true;  // nothing recorded per evaluation: the heap holds only the engine's own
        path = testsupport::TempPath(name);
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        root = CreatePlain(part, 0.0);
        tag_t previous = root;
        objects.reserve(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            previous = CreateSum(part, {previous}, 1.0, SO_update_dont_update);
            objects.push_back(previous);
        }
    }
    ~Chain() {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) OM_delete_object(TAG_ask_pointer_of_tag(*it));
        PART_close(part);
        g_trivial = false;
    }
    // The objects whose value is not root + their place in the chain.
    int Wrong(double root) const {
        int wrong = 0;
        for (std::size_t i = 0; i < objects.size(); ++i) wrong += ValueOf(objects[i]) != root + double(i + 1);
        return wrong;
    }
    std::string path;
    tag_t part = NULL_TAG;
    tag_t root = NULL_TAG;
    std::vector<tag_t> objects;
};

}  // namespace

// A first update of 10^5 objects and a second one after the root moved: each
// leaves the heap at most the bound above plus what must stay (a status byte per
// tag and the order, 4 bytes per object evaluated); the old engine kept about
// 100 bytes per object.
TEST(UpdateMemory, ALargeUpdateLeavesOnlyABoundBehind) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    constexpr int kSize = 100000;
    Chain chain(kSize, "update_memory_large.prt");
    const std::size_t mustStay = 2 * sizeof(tag_t) * kSize + 2 * kSize;  // order, statuses of objects and definitions
    const std::size_t built = testsupport::HeapBytesInUse();
    for (tag_t t : chain.objects) UPDATE_log_entity_to_update(t);
    testsupport::ResetHeapPeak();
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_GT(testsupport::HeapBytesPeak(), built + 4 * kKeptBound);  // the update needed far more
    EXPECT_LE(testsupport::HeapBytesInUse(), built + kKeptBound + mustStay);
    EXPECT_EQ(chain.Wrong(0.0), 0);
    EXPECT_EQ(UPDATE_ask_last_order().size(), static_cast<std::size_t>(kSize));

    const std::size_t first = testsupport::HeapBytesInUse();
    SetPlain(chain.root, 1.0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_LE(testsupport::HeapBytesInUse(), first + kKeptBound);
    EXPECT_EQ(chain.Wrong(1.0), 0);
    EXPECT_EQ(SO_ask_last_update_status(chain.objects.back()), SO_update_changed);
    EXPECT_EQ(UPDATE_ask_last_order().back(), chain.objects.back());
}

// Large updates under marks set before them: rolling back an inner mark brings
// every object to the update between, the outer mark to the start; the log comes
// back with them, and the next update runs the whole chain again.
TEST(UpdateMemory, LargeUpdatesRollBackThroughNestedMarks) {
    constexpr int kSize = 30000;
    Chain chain(kSize, "update_memory_marks.prt");
    for (tag_t t : chain.objects) UPDATE_log_entity_to_update(t);
    ASSERT_EQ(UPDATE_do_update(), 0);

    const OM_undo_mark_t outer = OM_set_undo_mark();
    SetPlain(chain.root, 1.0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    const OM_undo_mark_t inner = OM_set_undo_mark();
    SetPlain(chain.root, 2.0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(chain.Wrong(2.0), 0);
    OM_rollback_to_mark(inner);
    EXPECT_EQ(chain.Wrong(1.0), 0);
    EXPECT_FALSE(UPDATE_is_entity_logged(chain.root));  // logged and updated before the inner mark

    const OM_undo_mark_t again = OM_set_undo_mark();
    SetPlain(chain.root, 3.0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    OM_discard_undo_mark(again);  // its changes join the outer mark
    EXPECT_EQ(chain.Wrong(3.0), 0);
    OM_rollback_to_mark(outer);
    EXPECT_EQ(chain.Wrong(0.0), 0);
    EXPECT_EQ(ValueOf(chain.root), 0.0);
    EXPECT_EQ(OM_ask_undo_mark_count(), 0);

    SetPlain(chain.root, 4.0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(chain.Wrong(4.0), 0);
    EXPECT_EQ(UPDATE_ask_last_statistics().evaluated, kSize);
}

// A run of medium updates keeps reusing what the first ones took: from one to the
// next, the heap neither grows nor rises above where it settled (what is kept
// for reuse is there before each update starts).
TEST(UpdateMemory, MediumUpdatesReuseTheirStorage) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    constexpr int kSize = 2000;
    Chain chain(kSize, "update_memory_medium.prt");
    for (tag_t t : chain.objects) UPDATE_log_entity_to_update(t);
    ASSERT_EQ(UPDATE_do_update(), 0);
    double value = 0.0;
    auto update = [&] {
        SetPlain(chain.root, value += 1.0);
        ASSERT_EQ(UPDATE_do_update(), 0);
    };
    for (int i = 0; i < 5; ++i) update();  // as many as the undo storage remembers
    const std::size_t settled = testsupport::HeapBytesInUse();
    testsupport::ResetHeapPeak();
    for (int i = 0; i < 5; ++i) update();
    EXPECT_EQ(testsupport::HeapBytesInUse(), settled);
    EXPECT_LE(testsupport::HeapBytesPeak(), settled + (std::size_t(16) << 10));
    EXPECT_EQ(chain.Wrong(value), 0);
}
