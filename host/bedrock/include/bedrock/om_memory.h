// Memory that the object manager holds for its objects. Objects live in slabs of
// slots of one instance size each (no allocator header per object, freed slots
// taken again, a slab whose objects are all gone given back to the system but
// for one per size); objects larger than 2 KiB, and every object in a build with
// AddressSanitizer, are blocks of the system allocator of their own.
#pragma once

#include <cstddef>

struct OM_object_memory_s {
    std::size_t held;   // bytes taken from the system allocator for objects
    std::size_t inUse;  // bytes of the objects that exist (kept for undo included)
};

OM_object_memory_s OM_ask_object_memory();
