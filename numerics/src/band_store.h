// Large blocks of the least-squares bands, kept across the fits of one
// rebuild.
//
// A rebuild runs one constrained fit after another on a layout that grows a
// little each time, and every fit assembles its terms into bands of a few
// megabytes and factors a copy. Taken afresh, each such band costs new pages
// from the system (faulted in and cleared by the kernel) besides its own
// clearing: most of a fit's time. While a `BandStore::Scope` is open on the
// host thread, large blocks taken here are kept when given back and serve the
// next request that fits; when none fits, the largest kept block grows to
// the request exactly, reallocated (blocks this large the C library remaps
// rather than copies, so a growing layout faults in little more than what it
// adds and holds no slack), and the other kept blocks, all smaller, are freed
// first. Only the part a request asks
// for is cleared. When the outermost scope closes, the largest kept blocks
// stay, to at most 32 MiB in all, for the next rebuild (the host memory
// manager's pool keeps its large blocks the same way). Outside a scope, and
// for small blocks, the host memory manager serves as usual.
//
// Kept blocks come from the system directly, not from the host memory
// manager's pool, whose kept large blocks would otherwise add to the peak;
// they are given back only through `Give` (`FFU_destruct_matrix_ff` does so),
// and a block still taken when the scope closes stays known until it is.
// Host thread only.
#pragma once

#include <cstddef>

#include "numerics/ffm_records.h"

namespace Orvo::Numerics::BandStore {

// Opens a scope of kept blocks; scopes nest, the outermost one frees, when it
// closes, what is kept beyond the blocks retained for the next scope.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// `count` doubles, the first `count` cleared when `clear`. Raises
// Orvo::Error::OutOfMemory when memory runs out.
double* Take(std::size_t count, bool clear);
// Gives back a block of Take or of the host memory manager.
void Give(double* block);

// A row-pointer matrix of `rows` x `columns` zeros over a block of Take,
// freed by FFU_destruct_matrix_ff; null when memory runs out.
double** Matrix(int rows, int columns);
// A linear system of zeros as FFU_construct_linear_system makes it, its
// matrix from Matrix; freed by FFU_destruct_linear_system; null when refused.
LINEAR_SYSTEM_INFO* System(int rows, int columns, int num_rhs);

// Frees the blocks kept for the next scope (nothing while a scope is open).
void ReleaseKept();
// Blocks of the store, kept or taken, now (for tests).
std::size_t KeptBlocks();

}  // namespace Orvo::Numerics::BandStore
