// The system allocator, counted: the calls that reach it (for tests that show a
// repeated call takes no memory from the system) and the bytes of heap in use
// with their highest level (for benchmarks that measure memory per object). The
// C library's allocation functions (malloc, calloc, realloc, free and the aligned
// ones) are replaced for the whole executable, every library it loads included,
// forwarding to the C library's own, by src/system_allocations.cpp, linked once into
// the executable: every test executable links it (cmake/Figur.cmake), a benchmark
// that counts links `testsupport_system_allocations` (else its link fails, on
// detail::Replaced). Bytes are counted by the allocator's usable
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

namespace detail {
// Defined with the replaced functions: a count read in an executable that does not
// replace them fails to link rather than counting nothing.
bool Replaced();
}  // namespace detail

inline std::size_t g_systemAllocations = 0;
inline bool g_countingSystemAllocations = false;
inline std::size_t g_heapBytesInUse = 0;
inline std::size_t g_heapBytesPeak = 0;

constexpr bool SystemAllocationsCounted() { return TESTSUPPORT_ALLOCATIONS_COUNTED != 0; }

// Counts the system allocations (every call that takes a block) made while it lives.
class SystemAllocations {
public:
    SystemAllocations() {
        detail::Replaced();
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
inline std::size_t HeapBytesInUse() { return detail::Replaced(), g_heapBytesInUse; }
inline std::size_t HeapBytesPeak() { return detail::Replaced(), g_heapBytesPeak; }
// Starts a new peak from the bytes in use now.
inline void ResetHeapPeak() { g_heapBytesPeak = HeapBytesInUse(); }

}  // namespace testsupport
