// Host memory manager. Every block carries a small header with a signature and
// its size, so that a block freed twice or given back to the wrong allocator
// (for example evaluator memory passed to SM_free) is caught, not corrupted.
// Blocks come from the size-class pool (block_pool.cpp): freed ones are kept,
// with their freed signature, for the next request of their class.
#include "bedrock/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bedrock/error.h"

namespace {

constexpr std::uint64_t kLiveSignature = 0x534d5f4c49564521ull;   // "SM_LIVE!"
constexpr std::uint64_t kFreedSignature = 0x534d5f4652454544ull;  // "SM_FREED"

struct alignas(16) BlockHeader {
    std::uint64_t signature;
    std::size_t bytes;
};

std::size_t g_live_blocks = 0;
std::size_t g_live_bytes = 0;
std::size_t g_limit = 0;

BlockHeader* HeaderOf(void* block) {
    auto* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
    if (h->signature == kFreedSignature) {
        ERROR_internal(__FILE__, __LINE__, "SM_free: block %p freed twice", block);
    }
    if (h->signature != kLiveSignature) {
        ERROR_internal(__FILE__, __LINE__, "SM_free: block %p was not allocated by the host memory manager", block);
    }
    return h;
}

// What a block of `bytes` takes from the pool: its header and its bytes, and one byte
// for a block of none, so that the pointer handed out points into the block.
std::size_t Footprint(std::size_t bytes) { return sizeof(BlockHeader) + (bytes ? bytes : 1); }

void* Allocate(std::size_t bytes, bool zero) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader) || (g_limit && g_live_bytes + bytes > g_limit)) {
        throw Orvo::Error::OutOfMemory(bytes);
    }
    auto* h = static_cast<BlockHeader*>(Orvo::Memory::PoolTake(Footprint(bytes)));
    if (zero) std::memset(h + 1, 0, bytes);
    h->signature = kLiveSignature;
    h->bytes = bytes;
    ++g_live_blocks;
    g_live_bytes += bytes;
    return h + 1;
}

}  // namespace

void* SM_alloc(std::size_t bytes) { return Allocate(bytes, false); }

void* SM_calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) throw Orvo::Error::OutOfMemory(SIZE_MAX);
    return Allocate(count * size, true);
}

void* SM_realloc(void* block, std::size_t bytes) {
    if (!block) return SM_alloc(bytes);
    BlockHeader* h = HeaderOf(block);
    if (bytes > SIZE_MAX - sizeof(BlockHeader) || (g_limit && g_live_bytes - h->bytes + bytes > g_limit)) {
        throw Orvo::Error::OutOfMemory(bytes);
    }
    const std::size_t old = h->bytes;
    if (Orvo::Memory::PoolCapacity(Footprint(bytes)) !=
        Orvo::Memory::PoolCapacity(Footprint(old))) {
        // another size class: the contents move; the old block stays valid if this fails
        auto* moved = static_cast<BlockHeader*>(Orvo::Memory::PoolTake(Footprint(bytes)));
        std::memcpy(moved + 1, h + 1, old < bytes ? old : bytes);
        moved->signature = kLiveSignature;
        h->signature = kFreedSignature;
        Orvo::Memory::PoolGive(h, Footprint(old));
        h = moved;
    }
    h->bytes = bytes;
    g_live_bytes = g_live_bytes - old + bytes;
    return h + 1;
}

void SM_free(void* block) {
    if (!block) return;
    BlockHeader* h = HeaderOf(block);
    h->signature = kFreedSignature;
    --g_live_blocks;
    g_live_bytes -= h->bytes;
    Orvo::Memory::PoolGive(h, Footprint(h->bytes));
}

char* SM_sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ERROR_vformat(format, args);
    va_end(args);
    auto* out = static_cast<char*>(SM_alloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

char* SM_string_copy(const char* text) {
    if (!text) return nullptr;
    std::size_t n = std::strlen(text) + 1;
    auto* out = static_cast<char*>(SM_alloc(n));
    std::memcpy(out, text, n);
    return out;
}

void* SM_alloc_persistent(std::size_t bytes) { return SM_alloc(bytes); }
void* SM_calloc_persistent(std::size_t count, std::size_t size) { return SM_calloc(count, size); }
void* SM_realloc_persistent(void* block, std::size_t bytes) { return SM_realloc(block, bytes); }
char* SM_string_copy_persistent(const char* text) { return SM_string_copy(text); }

std::size_t SM_ask_live_blocks() { return g_live_blocks; }

void SM_set_limit(std::size_t bytes) { g_limit = bytes; }
