#include "band_store.h"

#include <bedrock/debug.h>
#include <bedrock/error.h>
#include <bedrock/memory.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Orvo::Numerics::BandStore {

namespace {

// Blocks below this many bytes are the host memory manager's: its pool keeps
// them by size class already, and they cost little to clear.
constexpr std::size_t kLargeBytes = std::size_t(1) << 20;
// Bytes of blocks kept after the outermost scope closes, for the next rebuild
// (a 40 x 40-pole rebuild with tangent continuity keeps two bands of 12 MB).
constexpr std::size_t kRetainedBytes = std::size_t(1) << 25;

struct Block {
    double* data;
    std::size_t capacity;  // doubles
    bool taken;
};

struct Store {
    int depth = 0;
    std::vector<Block> blocks;
    ~Store() {
        for (const Block& b : blocks)
            if (!b.taken) std::free(b.data);
    }
};

Store& TheStore() {
    thread_local Store store;
    return store;
}

void FreeUntaken(Store& s, std::size_t below) {
    auto keep = std::remove_if(s.blocks.begin(), s.blocks.end(), [below](const Block& b) {
        if (b.taken || b.capacity >= below) return false;
        std::free(b.data);
        return true;
    });
    s.blocks.erase(keep, s.blocks.end());
}

}  // namespace

Scope::Scope() { ++TheStore().depth; }

Scope::~Scope() {
    Store& s = TheStore();
    if (--s.depth > 0) return;
    // The largest untaken blocks stay up to kRetainedBytes; the others go.
    std::sort(s.blocks.begin(), s.blocks.end(), [](const Block& a, const Block& b) { return a.capacity > b.capacity; });
    std::size_t kept = 0;
    auto last = std::remove_if(s.blocks.begin(), s.blocks.end(), [&kept](const Block& b) {
        if (b.taken) return false;
        if (kept + b.capacity * sizeof(double) <= kRetainedBytes) {
            kept += b.capacity * sizeof(double);
            return false;
        }
        std::free(b.data);
        return true;
    });
    s.blocks.erase(last, s.blocks.end());
}

double* Take(std::size_t count, bool clear) {
    Store& s = TheStore();
    if (count == 0) count = 1;
    if (s.depth == 0 || count > SIZE_MAX / sizeof(double) || count * sizeof(double) < kLargeBytes)
        return static_cast<double*>(clear ? SM_calloc(count, sizeof(double)) : SM_alloc(count * sizeof(double)));
    Block* best = nullptr;
    for (Block& b : s.blocks) {
        if (!b.taken && b.capacity >= count && (!best || b.capacity < best->capacity)) best = &b;
    }
    if (best) {
        best->taken = true;
        if (clear) std::memset(best->data, 0, count * sizeof(double));
        return best->data;
    }
    // Nothing kept holds it: the largest kept block grows to it exactly (no
    // slack beyond the request; its contents need not survive, the request is
    // cleared below), the smaller ones go first.
    Block* largest = nullptr;
    for (Block& b : s.blocks)
        if (!b.taken && (!largest || b.capacity > largest->capacity)) largest = &b;
    if (largest) {
        double* const keep = largest->data;
        largest->taken = true;  // spared by the freeing below
        FreeUntaken(s, count);
        auto it = std::find_if(s.blocks.begin(), s.blocks.end(), [keep](const Block& b) { return b.data == keep; });
        auto* data = static_cast<double*>(std::realloc(keep, count * sizeof(double)));
        if (!data) {
            it->taken = false;  // still the block it was
            throw Orvo::Error::OutOfMemory(count * sizeof(double));
        }
        it->data = data;
        it->capacity = count;
        if (clear) std::memset(data, 0, count * sizeof(double));
        return data;
    }
    // Fresh pages from the system are zero already.
    auto* data = static_cast<double*>(clear ? std::calloc(count, sizeof(double)) : std::malloc(count * sizeof(double)));
    if (!data) throw Orvo::Error::OutOfMemory(count * sizeof(double));
    try {
        s.blocks.push_back({data, count, true});
    } catch (...) {
        std::free(data);
        throw Orvo::Error::OutOfMemory(sizeof(Block));
    }
    return data;
}

void Give(double* block) {
    if (!block) return;
    Store& s = TheStore();
    auto it = std::find_if(s.blocks.begin(), s.blocks.end(), [block](const Block& b) { return b.data == block; });
    if (it == s.blocks.end()) {
        SM_free(block);
        return;
    }
    if (s.depth > 0) {
        it->taken = false;
        return;
    }
    std::free(it->data);
    s.blocks.erase(it);
}

double** Matrix(int rows, int columns) {
    if (rows < 1 || columns < 1) return RDEBUG_REFUSE(nullptr, __func__, "%d rows of %d columns", rows, columns);
    double** matrix = nullptr;
    try {
        matrix = static_cast<double**>(SM_calloc(static_cast<std::size_t>(rows), sizeof(double*)));
        double* block = Take(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), true);
        for (int i = 0; i < rows; ++i) matrix[i] = block + static_cast<std::size_t>(i) * columns;
        return matrix;
    } catch (const Orvo::Error::Severe& e) {
        SM_free(matrix);
        if (!e.IsOutOfMemory()) throw;
        return RDEBUG_REFUSE(nullptr, __func__, "no memory for %d rows of %d columns", rows, columns);
    }
}

LINEAR_SYSTEM_INFO* System(int rows, int columns, int num_rhs) {
    // One column first: the record and its right-hand sides as the records'
    // constructor makes them, then the matrix from here.
    if (rows < 1 || columns <= 1 || num_rhs < 1) return FFU_construct_linear_system(rows, columns, num_rhs);
    LINEAR_SYSTEM_INFO* system = FFU_construct_linear_system(rows, 1, num_rhs);
    if (!system) return nullptr;
    double** matrix = Matrix(rows, columns);
    if (!matrix) {
        FFU_destruct_linear_system(system);
        return nullptr;
    }
    FFU_destruct_matrix_ff(system->matrix);
    system->matrix = matrix;
    system->num_columns = columns;
    return system;
}

void ReleaseKept() {
    Store& s = TheStore();
    if (s.depth == 0) FreeUntaken(s, static_cast<std::size_t>(-1));
}

std::size_t KeptBlocks() { return TheStore().blocks.size(); }

}  // namespace Orvo::Numerics::BandStore
