// The C library's allocation functions replaced for the whole executable, counted
// (testsupport/system_allocations.h); linked once into each executable that counts.
#include "testsupport/system_allocations.h"

// Puts counting wrappers in front of glibc's allocator, forwarding to the __libc_ entry points so
// that a wrapper does not call itself. Blocks handed out pass through Taken, and free passes them
// to Given; both measure with malloc_usable_size, so what is added matches what is later
// subtracted. With the macro at 0 only this query is compiled, answering false.
bool testsupport::detail::Replaced() { return TESTSUPPORT_ALLOCATIONS_COUNTED != 0; }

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
    // Counts calls, failed ones included, and only while the flag is on; the byte totals below are
    // kept regardless.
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
    // Read before the call, because the old block may no longer exist after it.
    const std::size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, bytes);
    // Subtracting before Taken adds the new size keeps the peak from counting both blocks at once.
    if (moved || bytes == 0) testsupport::g_heapBytesInUse -= before;  // a failed realloc keeps the block
    return testsupport::detail::Taken(moved);
}
void free(void* block) {
    // The size must be read while the block is still allocated.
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
    // Rounds up to whole 4096-byte pages: 1 gives 4096, 4097 gives 8192.
    return testsupport::detail::Taken(__libc_memalign(4096, (bytes + 4095) & ~std::size_t(4095)));
}
}
#endif
