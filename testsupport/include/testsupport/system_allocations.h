// Counts the calls that reach the system allocator, for tests that show a repeated
// call takes no memory from the system. The header replaces malloc, calloc,
// realloc and free for the whole test executable (every library it loads
// included), forwarding to the C library's own: include it in exactly one source
// of a test executable. Under AddressSanitizer, which replaces them itself,
// nothing is replaced and SystemAllocationsCounted() is false.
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

constexpr bool SystemAllocationsCounted() { return TESTSUPPORT_ALLOCATIONS_COUNTED != 0; }

// Counts the system allocations (malloc, calloc, realloc) made while it lives.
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

}  // namespace testsupport

#if TESTSUPPORT_ALLOCATIONS_COUNTED
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t bytes) {
    if (testsupport::g_countingSystemAllocations) ++testsupport::g_systemAllocations;
    return __libc_malloc(bytes);
}
void* calloc(std::size_t count, std::size_t size) {
    if (testsupport::g_countingSystemAllocations) ++testsupport::g_systemAllocations;
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t bytes) {
    if (testsupport::g_countingSystemAllocations) ++testsupport::g_systemAllocations;
    return __libc_realloc(block, bytes);
}
void free(void* block) { __libc_free(block); }
}
#endif
