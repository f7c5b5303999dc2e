// Class-level memory operators of the geometry query classes (options, query
// context, curve, surface and topology interfaces, the topology factory): every
// form of operator new and delete the library uses, forwarded to the host's
// memory manager, so that these objects come from and go back to the same pool
// whichever library makes or deletes them. Derived classes inherit them.
#pragma once

#include <cstddef>

#include "bedrock/memory.h"

// Plain and array forms, the forms that carry the caller's file and line (and an
// extra flag the caller may pass), and placement, each with its matching delete.
#define ORVO_GEOMETRY_CPP_MEMORY_OPERATORS                                                                            \
    static void* operator new(std::size_t bytes) { return ::Orvo::Memory::CppMemory::allocate(bytes); }               \
    static void* operator new[](std::size_t bytes) { return ::Orvo::Memory::CppMemory::allocate(bytes); }             \
    static void* operator new(std::size_t bytes, const char*, int) {                                                  \
        return ::Orvo::Memory::CppMemory::allocate(bytes);                                                            \
    }                                                                                                                 \
    static void* operator new[](std::size_t bytes, const char*, int) {                                                \
        return ::Orvo::Memory::CppMemory::allocate(bytes);                                                            \
    }                                                                                                                 \
    static void* operator new(std::size_t bytes, const char*, int, int) {                                             \
        return ::Orvo::Memory::CppMemory::allocate(bytes);                                                            \
    }                                                                                                                 \
    static void* operator new[](std::size_t bytes, const char*, int, int) {                                           \
        return ::Orvo::Memory::CppMemory::allocate(bytes);                                                            \
    }                                                                                                                 \
    static void* operator new(std::size_t, void* place) noexcept { return place; }                                    \
    static void* operator new[](std::size_t, void* place) noexcept { return place; }                                  \
    static void operator delete(void* block) noexcept { ::Orvo::Memory::CppMemory::free(block); }                     \
    static void operator delete[](void* block) noexcept { ::Orvo::Memory::CppMemory::free(block); }                   \
    static void operator delete(void* block, const char*, int) noexcept { ::Orvo::Memory::CppMemory::free(block); }   \
    static void operator delete[](void* block, const char*, int) noexcept { ::Orvo::Memory::CppMemory::free(block); } \
    static void operator delete(void* block, const char*, int, int) noexcept {                                        \
        ::Orvo::Memory::CppMemory::free(block);                                                                       \
    }                                                                                                                 \
    static void operator delete[](void* block, const char*, int, int) noexcept {                                      \
        ::Orvo::Memory::CppMemory::free(block);                                                                       \
    }                                                                                                                 \
    static void operator delete(void*, void*) noexcept {}                                                             \
    static void operator delete[](void*, void*) noexcept {}
