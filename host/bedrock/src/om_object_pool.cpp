// Memory of managed objects: slabs of slots of one instance size each.
//
// Every class's instances have one size (its size callback's answer), and a
// session holds many objects of few sizes, so the object manager keeps, per
// size, slabs of slots laid end to end: an object costs its instance size, with
// no allocator header and no rounding to the allocator's steps (a 136-byte
// object takes 144 bytes of the system allocator's heap on its own, 136 here).
//
// A slab is one block of the system allocator: a header, then its slots at 64
// bytes from the start, each `size` bytes (a multiple of the instance's
// alignment, since sizeof is; 64 is a multiple of any alignment an object has,
// so every slot is aligned). The first slab of a size holds 4 KiB, each next
// one twice the last, up to kLargestSlab, so that a size of which a session
// makes few objects holds little. A freed slot joins its slab's list of free
// slots and is taken again before any never used slot; a slab whose slots are
// all free goes back to the system, except one per size kept for the next
// objects (so that creating and deleting one object repeatedly takes nothing
// from the system). Deleting a whole part thus gives its objects' memory back.
//
// Objects larger than kLargestPooled come from the system allocator one by one.
// Under AddressSanitizer every object does, so that its checks of freed and
// leaked memory keep seeing each object. Host thread only, as the object
// manager is.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_memory.h"
#include "om_internal.h"

// Under the sanitizer every object is a block of its own, so that it checks each.
#define OM_OBJECTS_ONE_BY_ONE OM_ADDRESS_SANITIZER

namespace Orvo::OM {
namespace {

constexpr std::size_t kSlotsStart = 64;                    // the header's room, and the slots' alignment
constexpr std::size_t kFirstSlab = std::size_t(1) << 12;   // 4 KiB
constexpr std::size_t kLargestSlab = std::size_t(1) << 16;  // 64 KiB
constexpr std::size_t kLargestPooled = 2048;

struct FreeSlot {
    FreeSlot* next;
};

struct SizeClass;

struct Slab {
    SizeClass* owner;
    Slab* prevWithRoom;  // the size's slabs with a free slot, linked
    Slab* nextWithRoom;
    FreeSlot* freeSlots;
    std::uint32_t slots;     // how many the slab holds
    std::uint32_t fresh;     // slots never used: those from this index on
    std::uint32_t live;      // slots holding an object
    std::uint32_t bytes;     // of the whole block
    bool withRoom;
    unsigned char* Slot(std::size_t i, std::size_t size) {
        return reinterpret_cast<unsigned char*>(this) + kSlotsStart + i * size;
    }
};
static_assert(sizeof(Slab) <= kSlotsStart);

struct SizeClass {
    std::size_t size = 0;
    std::vector<Slab*> slabs;  // by address, to find the slab of a slot
    Slab* withRoom = nullptr;  // first of the slabs with a free slot
    Slab* empty = nullptr;     // the one slab without objects kept, if any
    std::size_t nextSlabBytes = kFirstSlab;
};

struct Pool {
    std::vector<SizeClass*> classes;  // by size / 8
    std::size_t held = 0;             // bytes of slabs and of objects held one by one
    std::size_t inUse = 0;            // bytes of live objects
};

// Never destroyed: objects may be freed by static destructors of any library.
Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

void LinkWithRoom(SizeClass& c, Slab* s) {
    s->withRoom = true;
    s->prevWithRoom = nullptr;
    s->nextWithRoom = c.withRoom;
    if (c.withRoom) c.withRoom->prevWithRoom = s;
    c.withRoom = s;
}

void UnlinkWithRoom(SizeClass& c, Slab* s) {
    if (s->prevWithRoom)
        s->prevWithRoom->nextWithRoom = s->nextWithRoom;
    else
        c.withRoom = s->nextWithRoom;
    if (s->nextWithRoom) s->nextWithRoom->prevWithRoom = s->prevWithRoom;
    s->prevWithRoom = s->nextWithRoom = nullptr;
    s->withRoom = false;
}

Slab* NewSlab(Pool& pool, SizeClass& c) {
    std::size_t bytes = c.nextSlabBytes;
    while (bytes < kSlotsStart + 4 * c.size) bytes *= 2;  // at least a few slots
    // keep the slots' pointers of the list in memory before taking the block
    c.slabs.reserve(c.slabs.size() + 1);
    void* block = std::aligned_alloc(kSlotsStart, bytes);
    if (!block) throw Orvo::Error::OutOfMemory(bytes);
    auto* s = static_cast<Slab*>(block);
    s->owner = &c;
    s->prevWithRoom = s->nextWithRoom = nullptr;
    s->freeSlots = nullptr;
    s->slots = static_cast<std::uint32_t>((bytes - kSlotsStart) / c.size);
    s->fresh = 0;
    s->live = 0;
    s->bytes = static_cast<std::uint32_t>(bytes);
    s->withRoom = false;
    c.slabs.insert(std::upper_bound(c.slabs.begin(), c.slabs.end(), s), s);
    if (c.nextSlabBytes < kLargestSlab) c.nextSlabBytes *= 2;
    pool.held += bytes;
    LinkWithRoom(c, s);
    return s;
}

void ReleaseSlab(Pool& pool, SizeClass& c, Slab* s) {
    if (s->withRoom) UnlinkWithRoom(c, s);
    c.slabs.erase(std::lower_bound(c.slabs.begin(), c.slabs.end(), s));
    pool.held -= s->bytes;
    std::free(s);
}

SizeClass& ClassOfSize(Pool& pool, std::size_t size) {
    const std::size_t k = size / 8;
    if (pool.classes.size() <= k) pool.classes.resize(k + 1, nullptr);
    if (!pool.classes[k]) {
        pool.classes[k] = new SizeClass();
        pool.classes[k]->size = size;
    }
    return *pool.classes[k];
}

bool Pooled(std::size_t size) { return !OM_OBJECTS_ONE_BY_ONE && size <= kLargestPooled && size % 8 == 0; }

}  // namespace

void* TakeObjectMemory(std::size_t size) {
    Pool& pool = ThePool();
    if (!Pooled(size)) {
        void* memory = std::calloc(1, size);
        if (!memory) throw Orvo::Error::OutOfMemory(size);
        pool.held += size;
        pool.inUse += size;
        return memory;
    }
    SizeClass& c = ClassOfSize(pool, size);
    Slab* s = c.withRoom ? c.withRoom : NewSlab(pool, c);
    unsigned char* slot;
    if (s->freeSlots) {
        slot = reinterpret_cast<unsigned char*>(s->freeSlots);
        s->freeSlots = s->freeSlots->next;
    } else {
        slot = s->Slot(s->fresh++, size);
    }
    if (s->live++ == 0 && c.empty == s) c.empty = nullptr;
    if (!s->freeSlots && s->fresh == s->slots) UnlinkWithRoom(c, s);
    pool.inUse += size;
    std::memset(slot, 0, size);
    return slot;
}

void GiveObjectMemory(void* memory, std::size_t size) {
    if (!memory) return;
    Pool& pool = ThePool();
    pool.inUse -= size;
    if (!Pooled(size)) {
        pool.held -= size;
        std::free(memory);
        return;
    }
    SizeClass& c = ClassOfSize(pool, size);
    // the slab of the slot: the last that starts before it
    auto at = std::upper_bound(c.slabs.begin(), c.slabs.end(), memory,
                               [](const void* m, const Slab* s) { return m < static_cast<const void*>(s); });
    Slab* s = at == c.slabs.begin() ? nullptr : *(at - 1);
    const std::size_t offset = s ? static_cast<std::size_t>(static_cast<unsigned char*>(memory) - s->Slot(0, size)) : 0;
    if (!s || offset >= std::size_t(s->slots) * size || offset % size != 0)
        ERROR_internal(__FILE__, __LINE__, "Object memory %p of size %zu was not taken from the object pool", memory, size);
    auto* slot = static_cast<FreeSlot*>(memory);
    slot->next = s->freeSlots;
    s->freeSlots = slot;
    if (!s->withRoom) LinkWithRoom(c, s);
    if (--s->live == 0) {
        // all its slots are free: kept as the size's one empty slab, or given back
        if (c.empty && c.empty != s) ReleaseSlab(pool, c, c.empty);
        c.empty = s;
    }
}

}  // namespace Orvo::OM

OM_object_memory_s OM_ask_object_memory() {
    const Orvo::OM::Pool& pool = Orvo::OM::ThePool();
    return {pool.held, pool.inUse};
}
