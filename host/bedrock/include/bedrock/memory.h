// Host memory manager: the allocation functions every library uses for scratch
// memory, and the class-level allocator that operator new and delete forward to.
#pragma once

#include <cstddef>
#include <cstdarg>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "bedrock/error_pass_on.h"

// Allocates `bytes` bytes; raises Orvo::Error::OutOfMemory when it cannot.
void* SM_alloc(std::size_t bytes);
// Allocates `count` zeroed elements of `size` bytes; raises on overflow or exhaustion.
void* SM_calloc(std::size_t count, std::size_t size);
// Resizes a block from SM_alloc (null allowed: behaves as SM_alloc).
void* SM_realloc(void* block, std::size_t bytes);
// Frees a block from SM_alloc, SM_calloc, SM_realloc or SM_sprintf; null is allowed.
void SM_free(void* block);
// Formats into a new string that the caller frees with SM_free.
char* SM_sprintf(const char* format, ...);
// A copy of a string (null gives null) that the caller frees with SM_free.
char* SM_string_copy(const char* text);

// Persistent memory: blocks that outlive the operation that made them. This memory
// manager frees nothing by itself, so they are ordinary blocks, freed with SM_free.
void* SM_alloc_persistent(std::size_t bytes);
void* SM_calloc_persistent(std::size_t count, std::size_t size);
void* SM_realloc_persistent(void* block, std::size_t bytes);
char* SM_string_copy_persistent(const char* text);

// Live blocks and bytes of the manager: lets tests catch leaks and blocks freed twice.
std::size_t SM_ask_live_blocks();
// Limit of live bytes (0 = none); an allocation beyond it fails as if memory ran out.
void SM_set_limit(std::size_t bytes);

namespace Orvo::Memory {

// Raw blocks by size class, shared by the host's memory managers (this one and
// the evaluator memory): a freed block is kept for the next request of its
// class, so that a size asked for before takes no memory from the system. A
// block is given back with the size it was taken for. Blocks are aligned for
// any scalar; PoolTake raises Orvo::Error::OutOfMemory. Host thread only.
void* PoolTake(std::size_t bytes);
void PoolGive(void* block, std::size_t bytes);
// The bytes a block taken for `bytes` holds (its size class).
std::size_t PoolCapacity(std::size_t bytes);

// The largest block a caller can mean: half the memory the machine has (its
// physical memory, or the process's address-space, data or control-group limit
// when lower), the rest being what the process and the system need beside it.
// Read once.
std::size_t LargestMeantBlock();
// Whether `count` elements of `size` bytes make a block a caller can mean: the
// product does not overflow and is at most LargestMeantBlock(). Sizes that come
// from input are checked with it before anything is allocated or cleared, so that
// an absurd size is refused at once rather than allocated (and cleared) first.
// PoolTake refuses larger blocks with Orvo::Error::OutOfMemory.
bool SizeCanBeMeant(std::size_t count, std::size_t size);

// Class-level allocator: classes forward their operator new and delete here.
struct CppMemory {
    static void* allocate(std::size_t bytes) { return SM_alloc(bytes); }
    static void free(void* block) { SM_free(block); }
};

// Standard allocator over the host memory manager, for containers.
template <class T>
struct SMAlloc {
    using value_type = T;
    SMAlloc() noexcept = default;
    template <class U>
    SMAlloc(const SMAlloc<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(SM_alloc(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { SM_free(p); }
    template <class U>
    bool operator==(const SMAlloc<U>&) const noexcept {
        return true;
    }
};

// Count record of shared pointers: a use count and a weak count (both 1 when the first
// shared pointer is made), and how to delete the object as the type it was made with.
struct SharedCount {
    long use;
    long weak;
    void* object;
    void (*destroy)(void* object);
};

// Shared ownership of an object made with new. When the use count reaches 0 the
// object is deleted as the type the first shared pointer was made from (through its
// virtual destructor); when the weak count reaches 0 the count record is freed. A
// shared pointer converted to a base class points at the base part but keeps the
// original count record, so the object is still deleted whole. A shared pointer to
// no object still owns a count record. When the count record cannot be allocated the
// object is deleted and the memory manager's error is raised again with the shared
// pointer's location noted as where it was caught. Host thread only: the counts are plain.
template <class T>
class SharedPtr {
public:
    SharedPtr() : SharedPtr(static_cast<T*>(nullptr)) {}
    explicit SharedPtr(T* object) : m_object(object) {
        try {
            m_count = static_cast<SharedCount*>(SM_alloc(sizeof(SharedCount)));
        } catch (...) {
            // The object was handed over: it is deleted whole, and the error travels
            // on with this place noted on it.
            delete object;
            ERROR_pass_on_caught(__FILE__, __LINE__);
        }
        *m_count = SharedCount{1, 1, object, [](void* p) { delete static_cast<T*>(p); }};
    }
    SharedPtr(const SharedPtr& other) noexcept : m_object(other.m_object), m_count(other.m_count) { ++m_count->use; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(const SharedPtr<U>& other) noexcept : m_object(other.m_object), m_count(other.m_count) {
        ++m_count->use;
    }
    SharedPtr(SharedPtr&& other) noexcept : SharedPtr(other) {}
    SharedPtr& operator=(const SharedPtr& other) noexcept {
        SharedPtr copy(other);
        Swap(copy);
        return *this;
    }
    ~SharedPtr() { Release(); }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    long use_count() const noexcept { return m_count->use; }

private:
    template <class U>
    friend class SharedPtr;
    void Swap(SharedPtr& other) noexcept {
        std::swap(m_object, other.m_object);
        std::swap(m_count, other.m_count);
    }
    void Release() noexcept {
        if (--m_count->use == 0) {
            if (m_count->object) m_count->destroy(m_count->object);
            if (--m_count->weak == 0) SM_free(m_count);
        }
    }

    T* m_object;
    SharedCount* m_count;
};

}  // namespace Orvo::Memory
