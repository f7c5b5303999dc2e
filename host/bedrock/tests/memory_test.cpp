// Host memory: blocks come back from the size-class pool, so that a call that
// allocates and frees sizes it used before takes nothing from the system; block
// signatures still catch a block freed twice, and the live-block balance holds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "testsupport/system_allocations.h"

namespace {

// The scratch pattern of a numerical routine: small and large blocks, a zeroed
// array, one grown twice (within its size class and beyond it), freed out of order.
void ScratchCall() {
    auto* small = static_cast<char*>(SM_alloc(24));
    auto* zeroed = static_cast<double*>(SM_calloc(1000, sizeof(double)));
    auto* grown = static_cast<double*>(SM_alloc(3 << 20));
    grown = static_cast<double*>(SM_realloc(grown, (3 << 20) + 64));
    grown = static_cast<double*>(SM_realloc(grown, 5 << 20));
    char* text = SM_string_copy("scratch");
    SM_free(zeroed);
    SM_free(small);
    SM_free(text);
    SM_free(grown);
}

// Whether the allocation is refused as out of memory.
template <class F>
bool RefusedForMemory(F allocate) {
    try {
        allocate();
    } catch (const Orvo::Error::Severe& e) {
        return e.IsOutOfMemory();
    }
    return false;
}

}  // namespace

TEST(HostMemory, ARepeatedCallTakesNothingFromTheSystem) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    const std::size_t live = SM_ask_live_blocks();
    EXPECT_EQ(testsupport::SystemAllocationsOfRepeatedCalls(ScratchCall), 0u);
    EXPECT_EQ(SM_ask_live_blocks(), live);
}

TEST(HostMemory, PooledBlocksKeepContentsZeroingAndSignatures) {
    const std::size_t live = SM_ask_live_blocks();
    // a block used before comes back zeroed from SM_calloc
    auto* dirty = static_cast<unsigned char*>(SM_alloc(4000));
    std::memset(dirty, 0xAB, 4000);
    SM_free(dirty);
    auto* clean = static_cast<unsigned char*>(SM_calloc(500, 8));
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(clean[i], 0) << i;
    // growing and shrinking across size classes keeps the contents
    for (int i = 0; i < 4000; ++i) clean[i] = static_cast<unsigned char>(i % 251);
    clean = static_cast<unsigned char*>(SM_realloc(clean, 100000));
    clean = static_cast<unsigned char*>(SM_realloc(clean, 3000));
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(clean[i], i % 251) << i;
    SM_free(clean);
    // a block freed twice is caught while it waits in its pool
    void* block = SM_alloc(100);
    SM_free(block);
    EXPECT_THROW(SM_free(block), Orvo::Error::Severe);
    EXPECT_EQ(SM_ask_live_blocks(), live);
}

// A computation that grows (a fit refined again and again) frees large blocks
// of ever new sizes: the pool keeps only the newest of them, which the next
// call of the same sizes takes again.
TEST(HostMemory, GrowingLargeBlocksAreNotAllHeld) {
    if (!testsupport::SystemAllocationsCounted()) GTEST_SKIP() << "the sanitizer owns the system allocator";
    auto pair_of = [](std::size_t mib) {
        return [mib] {
            void* a = SM_alloc(mib << 20);
            void* b = SM_alloc((mib << 20) + (mib << 19));
            SM_free(a);
            SM_free(b);
        };
    };
    const auto before = static_cast<long long>(testsupport::HeapBytesInUse());
    for (std::size_t mib = 2; mib <= 10; ++mib) pair_of(mib)();
    // 2 + 3 + ... + 15 MiB were freed; the pool holds at most 32 MiB of them
    EXPECT_LE(static_cast<long long>(testsupport::HeapBytesInUse()) - before, 33ll << 20);
    EXPECT_EQ(testsupport::SystemAllocationsOfRepeatedCalls(pair_of(10)), 0u);
}

// Sizes no memory can hold (an overflowing product, or more than can be meant on
// this machine) are refused before anything is taken, by both allocators.
TEST(HostMemory, SizesNoMemoryCanHoldAreRefusedAtOnce) {
    const std::size_t largest = Orvo::Memory::LargestMeantBlock();
    ASSERT_GT(largest, std::size_t(1) << 24);
    struct Case {
        std::size_t count, size;
        bool meant;
    };
    const Case cases[] = {
        {0, 8, true},
        {1 << 20, 8, true},
        {largest, 1, true},
        {largest + 1, 1, false},
        {largest / 8 + 1, 8, false},
        {SIZE_MAX / 4, 8, false},  // the product overflows
        {std::size_t(INT_MAX) * INT_MAX, 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orvo::Memory::SizeCanBeMeant(c.count, c.size), c.meant) << c.count << " x " << c.size;

    const std::size_t live = SM_ask_live_blocks();
    EXPECT_TRUE(RefusedForMemory([&] { SM_alloc(largest + 1); }));
    EXPECT_TRUE(RefusedForMemory([&] { SM_calloc(std::size_t(INT_MAX), std::size_t(INT_MAX)); }));
    EXPECT_TRUE(RefusedForMemory([&] { Orvo::Memory::PoolTake(largest + 1); }));
    void* block = SM_alloc(64);
    EXPECT_TRUE(RefusedForMemory([&] { SM_realloc(block, largest + 1); }));
    SM_free(block);
    EXPECT_EQ(SM_ask_live_blocks(), live);
}

// What callers rely on at the edges: null is a valid block to free and to grow,
// a null text copies to null, a zero-sized element gives an ordinary block, and a
// size whose header or product wraps around is refused instead of handing out a
// block smaller than asked for.
TEST(HostMemory, NullAndWrappingSizesAtTheEdges) {
    const std::size_t live = SM_ask_live_blocks();
    SM_free(nullptr);
    EXPECT_EQ(SM_string_copy(nullptr), nullptr);
    char* copy = SM_string_copy("edge");
    EXPECT_STREQ(copy, "edge");
    SM_free(copy);
    auto* grown = static_cast<char*>(SM_realloc(nullptr, 32));
    ASSERT_NE(grown, nullptr);
    std::memset(grown, 7, 32);
    SM_free(grown);
    void* none = SM_calloc(5, 0);
    ASSERT_NE(none, nullptr);
    SM_free(none);

    EXPECT_TRUE(RefusedForMemory([] { SM_alloc(SIZE_MAX - 8); }));           // the header would wrap
    EXPECT_TRUE(RefusedForMemory([] { SM_calloc(SIZE_MAX / 2 + 2, 2); }));   // the product wraps to 2
    void* block = SM_alloc(64);
    EXPECT_TRUE(RefusedForMemory([&] { SM_realloc(block, SIZE_MAX - 8); }));
    SM_free(block);
    EXPECT_EQ(SM_ask_live_blocks(), live);
}

// A block the manager never handed out, and the old address of a block that
// grew into another size class, are refused when given back.
TEST(HostMemory, BlocksItDidNotHandOutAreRefused) {
    const std::size_t live = SM_ask_live_blocks();
    alignas(16) unsigned char foreign[64] = {};
    EXPECT_THROW(SM_free(foreign + 32), Orvo::Error::Severe);
    EXPECT_THROW(SM_realloc(foreign + 32, 8), Orvo::Error::Severe);

    void* old = SM_alloc(100);
    void* moved = SM_realloc(old, 100000);
    ASSERT_NE(moved, old);
    EXPECT_THROW(SM_free(old), Orvo::Error::Severe);
    SM_free(moved);
    EXPECT_EQ(SM_ask_live_blocks(), live);
}

// A block grown a byte at a time keeps every byte it was given, also at the
// capacity of its size class, where the block must move rather than overrun.
TEST(HostMemory, AGrowingBlockNeverOverrunsItsClass) {
    auto* block = static_cast<unsigned char*>(SM_alloc(1));
    block[0] = 1;
    for (std::size_t n = 2; n <= 2048; ++n) {
        block = static_cast<unsigned char*>(SM_realloc(block, n));
        block[n - 1] = static_cast<unsigned char>(n % 251);
        auto* neighbour = static_cast<unsigned char*>(SM_alloc(n));
        std::memset(neighbour, 0xEE, n);
        SM_free(neighbour);
    }
    for (std::size_t n = 2; n <= 2048; ++n) ASSERT_EQ(block[n - 1], n % 251) << n;
    SM_free(block);
}

// The bytes live in the process: the smallest limit under which an empty block
// is still handed out (the manager refuses a request that would pass its limit).
static std::size_t LiveBytes() {
    std::size_t low = 1, high = std::size_t(1) << 40;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        SM_set_limit(mid);
        try {
            SM_free(SM_alloc(0));
            high = mid;
        } catch (const Orvo::Error::Severe&) {
            low = mid + 1;
        }
    }
    SM_set_limit(0);
    return low;
}

// The limit a test sets counts the bytes that are live: freeing and shrinking
// give room back, and growing past the limit is refused with the block kept.
TEST(HostMemory, TheLimitCountsLiveBytes) {
    auto* first = static_cast<char*>(SM_alloc(600));
    const std::size_t base = LiveBytes();
    SM_set_limit(base + 1000);
    void* second = SM_alloc(600);
    EXPECT_TRUE(RefusedForMemory([] { SM_alloc(600); }));
    SM_free(second);
    second = SM_alloc(600);
    EXPECT_TRUE(RefusedForMemory([&] { SM_realloc(second, 1100); }));
    second = SM_realloc(second, 100);
    void* third = SM_alloc(800);
    EXPECT_TRUE(RefusedForMemory([] { SM_alloc(200); }));
    SM_set_limit(0);
    SM_free(third);
    SM_free(second);
    SM_free(first);
}
