// Raw blocks by size class for the host's memory managers. A freed block waits in
// the list of its class for the next request of that class, so that code which
// allocates and frees the same sizes on every call (scratch arrays, records)
// takes memory from the system once, not on every call: the system allocator
// would otherwise shrink and grow its heap around each call.
//
// Classes: multiples of 16 bytes up to 1 KiB, then four per power of two (a
// block holds at most a quarter more than asked). Blocks beyond kLargestPooled
// come from and go back to the system directly, and the lists together hold at
// most kRetainedLimit bytes: memory beyond that goes back too. Blocks above
// kLargeBlock are kept to at most kLargeRetainedLimit bytes in all, the oldest
// going back first: a computation that grows (a fit refined again and again)
// frees large blocks of ever new sizes that nothing would take again, and they
// would otherwise stay held as the process's peak. The lists live outside the
// blocks, which keep the signatures their managers wrote in them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bedrock/error.h"
#include "bedrock/memory.h"

namespace {

constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kSmallLimit = 1024;
constexpr std::size_t kSmallClasses = kSmallLimit / kSmallStep;  // 16, 32, ... 1024
constexpr int kLargeShiftFirst = 10;                             // classes above 2^10
constexpr std::size_t kLargestPooled = std::size_t(1) << 27;     // 128 MiB
constexpr std::size_t kRetainedLimit = std::size_t(1) << 28;     // 256 MiB
constexpr std::size_t kClasses = kSmallClasses + 4 * (27 - kLargeShiftFirst);
constexpr std::size_t kLargeBlock = std::size_t(1) << 20;          // 1 MiB
constexpr std::size_t kLargeRetainedLimit = std::size_t(1) << 25;  // 32 MiB

struct Pool {
    std::vector<void*> free[kClasses];
    std::size_t retained = 0;
    // the waiting blocks above kLargeBlock, oldest first
    struct Large {
        std::size_t cls, capacity;
        void* block;
    };
    std::vector<Large> large;
    std::size_t retained_large = 0;
};

// Never destroyed: blocks may be freed by static destructors of any library.
Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

// The class of a request of `bytes` (1 to kLargestPooled) and its capacity.
std::size_t ClassOf(std::size_t bytes, std::size_t* capacity) {
    if (bytes <= kSmallLimit) {
        const std::size_t c = (bytes + kSmallStep - 1) / kSmallStep;
        *capacity = c * kSmallStep;
        return c - 1;
    }
    // 2^k <= bytes - 1 < 2^(k+1); quarter steps of 2^(k-2) above 2^k
    const std::size_t b = bytes - 1;
    const int k = std::bit_width(b) - 1;
    const std::size_t quarter = std::size_t(1) << (k - 2);
    const std::size_t sub = (b >> (k - 2)) & 3;
    *capacity = (std::size_t(1) << k) + (sub + 1) * quarter;
    return kSmallClasses + 4 * static_cast<std::size_t>(k - kLargeShiftFirst) + sub;
}

// The memory the machine has for this process: physical memory, lowered by the
// process's limits of address space and data and by its control group's limit.
std::size_t MachineMemory() {
    std::size_t bytes = std::numeric_limits<std::size_t>::max();
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) bytes = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            bytes = std::min<std::size_t>(bytes, static_cast<std::size_t>(limit.rlim_cur));
    }
    std::ifstream group("/sys/fs/cgroup/memory.max");
    std::string text;
    if (group >> text && !text.empty() && text != "max") {
        char* end = nullptr;
        const unsigned long long limit = std::strtoull(text.c_str(), &end, 10);
        if (end && *end == '\0' && limit > 0) bytes = std::min<std::size_t>(bytes, static_cast<std::size_t>(limit));
    }
    return bytes;
}

}  // namespace

namespace Orvo::Memory {

std::size_t LargestMeantBlock() {
    static const std::size_t largest = MachineMemory() / 2;
    return largest;
}

bool SizeCanBeMeant(std::size_t count, std::size_t size) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return false;
    return count * size <= LargestMeantBlock();
}

std::size_t PoolCapacity(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kLargestPooled) return bytes;
    std::size_t capacity;
    ClassOf(bytes, &capacity);
    return capacity;
}

void* PoolTake(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (!SizeCanBeMeant(bytes, 1)) throw Orvo::Error::OutOfMemory(bytes);
    if (bytes > kLargestPooled) {
        void* block = std::malloc(bytes);
        if (!block) throw Orvo::Error::OutOfMemory(bytes);
        return block;
    }
    std::size_t capacity;
    Pool& pool = ThePool();
    const std::size_t c = ClassOf(bytes, &capacity);
    std::vector<void*>& list = pool.free[c];
    if (!list.empty()) {
        void* block = list.back();
        list.pop_back();
        pool.retained -= capacity;
        if (capacity > kLargeBlock) {
            pool.large.erase(std::find_if(pool.large.begin(), pool.large.end(),
                                          [block](const Pool::Large& l) { return l.block == block; }));
            pool.retained_large -= capacity;
        }
        return block;
    }
    void* block = std::malloc(capacity);
    if (!block) throw Orvo::Error::OutOfMemory(bytes);
    return block;
}

void PoolGive(void* block, std::size_t bytes) {
    if (!block) return;
    if (bytes == 0) bytes = 1;
    Pool& pool = ThePool();
    std::size_t capacity;
    if (bytes > kLargestPooled || pool.retained + PoolCapacity(bytes) > kRetainedLimit) {
        std::free(block);
        return;
    }
    const std::size_t c = ClassOf(bytes, &capacity);
    std::vector<void*>& list = pool.free[c];
    const bool large = capacity > kLargeBlock;
    if (large) {
        if (capacity > kLargeRetainedLimit) {
            std::free(block);
            return;
        }
        // the oldest large blocks make room
        std::size_t evicted = 0;
        while (pool.retained_large + capacity > kLargeRetainedLimit) {
            const Pool::Large old = pool.large[evicted++];
            std::vector<void*>& from = pool.free[old.cls];
            from.erase(std::find(from.begin(), from.end(), old.block));
            pool.retained -= old.capacity;
            pool.retained_large -= old.capacity;
            std::free(old.block);
        }
        pool.large.erase(pool.large.begin(), pool.large.begin() + static_cast<std::ptrdiff_t>(evicted));
    }
    try {
        list.push_back(block);
        if (large) pool.large.push_back({c, capacity, block});
    } catch (const std::bad_alloc&) {
        if (large && !list.empty() && list.back() == block) list.pop_back();
        std::free(block);  // no room to keep it: it goes back
        return;
    }
    pool.retained += capacity;
    if (large) pool.retained_large += capacity;
}

}  // namespace Orvo::Memory
