// Allocation functions that count the bytes in use (by the allocator's usable
// size of each block) and pass every call on to the C library's own functions.
// Defining them in the executable puts them in front of the C library's for the
// whole process, shared libraries included.
#include "heap_count.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t);
void __libc_free(void*);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

std::size_t g_inUse = 0;
std::size_t g_peak = 0;

void* Counted(void* p)
{
    if (p) {
        g_inUse += malloc_usable_size(p);
        if (g_inUse > g_peak)
            g_peak = g_inUse;
    }
    return p;
}

void Uncount(void* p)
{
    if (p)
        g_inUse -= malloc_usable_size(p);
}

}  // namespace

namespace HeapCount {

std::size_t InUse()
{
    return g_inUse;
}

std::size_t Peak()
{
    return g_peak;
}

void ResetPeak()
{
    g_peak = g_inUse;
}

}  // namespace HeapCount

extern "C" {

void* malloc(std::size_t size)
{
    return Counted(__libc_malloc(size));
}

void free(void* p)
{
    Uncount(p);
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t size)
{
    return Counted(__libc_calloc(count, size));
}

void* realloc(void* p, std::size_t size)
{
    std::size_t before = p ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    if (q || size == 0) {
        g_inUse -= before;
        Counted(q);
    }
    return q;
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = Counted(__libc_memalign(alignment, size));
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(std::size_t size)
{
    return Counted(__libc_memalign(4096, size));
}

void* pvalloc(std::size_t size)
{
    return Counted(__libc_memalign(4096, (size + 4095) & ~std::size_t(4095)));
}

}  // extern "C"
