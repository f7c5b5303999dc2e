// The system allocator, counted: the calls that reach it (for tests that show a
// repeated call takes no memory from the system) and the bytes of heap in use
// with their highest level (for benchmarks that measure memory per object). The
// header replaces the C library's allocation functions (malloc, calloc, realloc,
// free and the aligned ones) for the whole executable, every library it loads
// included, forwarding to the C library's own: include it in exactly one source
// of a test or benchmark executable. Bytes are counted by the allocator's usable
// size of each block. Under AddressSanitizer, which replaces these functions
// itself, nothing is replaced and SystemAllocationsCounted() is false.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_ALLOCATIONS_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_ALLOCATIONS_COUNTED 0
#endif
#endif
#ifndef TESTSUPPORT_ALLOCATIONS_COUNTED
#define TESTSUPPORT_ALLOCATIONS_COUNTED 1
#endif

namespace testsupport {

inline std::size_t g_systemAllocations = 0;
inline bool g_countingSystemAllocations = false;
inline std::size_t g_heapBytesInUse = 0;
inline std::size_t g_heapBytesPeak = 0;

constexpr bool SystemAllocationsCounted() { return TESTSUPPORT_ALLOCATIONS_COUNTED != 0; }

// Counts the system allocations (every call that takes a block) made while it lives.
class SystemAllocations {
public:
    SystemAllocations() {
        g_systemAllocations = 0;
        g_countingSystemAllocations = true;
    }
    ~SystemAllocations() { g_countingSystemAllocations = false; }
    SystemAllocations(const SystemAllocations&) = delete;
    SystemAllocations& operator=(const SystemAllocations&) = delete;
    std::size_t Count() const { return g_systemAllocations; }
};

// The system allocations of `repeats` further calls of `call`, after a first call
// that may take what it needs.
template <class Call>
std::size_t SystemAllocationsOfRepeatedCalls(Call&& call, int repeats = 3) {
    call();
    SystemAllocations counted;
    for (int i = 0; i < repeats; ++i) call();
    return counted.Count();
}

// Bytes of heap in use now, and the highest level since the last ResetHeapPeak.
inline std::size_t HeapBytesInUse() { return g_heapBytesInUse; }
inline std::size_t HeapBytesPeak() { return g_heapBytesPeak; }
// Starts a new peak from the bytes in use now.
inline void ResetHeapPeak() { g_heapBytesPeak = g_heapBytesInUse; }

}  // namespace testsupport

#if TESTSUPPORT_ALLOCATIONS_COUNTED
#include <cerrno>
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace testsupport::detail {
// A block the C library gave: one call, and its bytes in use.
inline void* Taken(void* block) {
    if (g_countingSystemAllocations) ++g_systemAllocations;
    if (block) {
        g_heapBytesInUse += malloc_usable_size(block);
        if (g_heapBytesInUse > g_heapBytesPeak) g_heapBytesPeak = g_heapBytesInUse;
    }
    return block;
}
inline void Given(void* block) {
    if (block) g_heapBytesInUse -= malloc_usable_size(block);
}
}  // namespace testsupport::detail

extern "C" {
void* malloc(std::size_t bytes) { return testsupport::detail::Taken(__libc_malloc(bytes)); }
void* calloc(std::size_t count, std::size_t size) { return testsupport::detail::Taken(__libc_calloc(count, size)); }
void* realloc(void* block, std::size_t bytes) {
    const std::size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, bytes);
    if (moved || bytes == 0) testsupport::g_heapBytesInUse -= before;  // a failed realloc keeps the block
    return testsupport::detail::Taken(moved);
}
void free(void* block) {
    testsupport::detail::Given(block);
    __libc_free(block);
}
void* memalign(std::size_t alignment, std::size_t bytes) {
    return testsupport::detail::Taken(__libc_memalign(alignment, bytes));
}
void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
    return testsupport::detail::Taken(__libc_memalign(alignment, bytes));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t bytes) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = testsupport::detail::Taken(__libc_memalign(alignment, bytes));
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
void* valloc(std::size_t bytes) { return testsupport::detail::Taken(__libc_memalign(4096, bytes)); }
void* pvalloc(std::size_t bytes) {
    return testsupport::detail::Taken(__libc_memalign(4096, (bytes + 4095) & ~std::size_t(4095)));
}
}
#endif
