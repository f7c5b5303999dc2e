// Evaluator memory and the constructors and destructors of the B-curve and
// B-surface records.
#include "calculus/records.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "numera/bspline_basis.h"

namespace {

// The block header is 32 bytes; its signature sits 16 bytes before the user
// pointer, where the host allocator keeps its own, so that either allocator can
// read the other's signature without touching memory outside the block.
constexpr std::uint64_t kEvLive = 0x45565f4c49564521ull;   // "EV_LIVE!"
constexpr std::uint64_t kEvFreed = 0x45565f4652454544ull;  // "EV_FREED"
constexpr std::uint64_t kSmLive = 0x534d5f4c49564521ull;   // the host allocator's live signature

struct alignas(16) EvHeader {
    std::uint64_t bytes;
    char owner[8];
    std::uint64_t signature;
    std::uint64_t reserved;
};
static_assert(sizeof(EvHeader) == 32);

std::size_t g_live_blocks = 0;

void CopyOwner(char dst[8], const char* owner) {
    std::memset(dst, 0, 8);
    for (int i = 0; owner && i < 8 && owner[i]; ++i) dst[i] = owner[i];
}

// Counts an array of `a` x `b` x `c` doubles may hold without overflow.
bool SizeOk(long long a, long long b, long long c) { return a > 0 && b > 0 && c > 0 && a * b * c < (1ll << 31); }

}  // namespace

void* evallo(std::size_t bytes, const char* owner) {
    if (bytes > SIZE_MAX - sizeof(EvHeader)) throw Orvo::Error::OutOfMemory(bytes);
    // from the host's size-class pool, as host memory is: a size freed before comes back
    auto* h = static_cast<EvHeader*>(Orvo::Memory::PoolTake(sizeof(EvHeader) + bytes));
    std::memset(h, 0, sizeof(EvHeader) + bytes);
    h->bytes = bytes;
    CopyOwner(h->owner, owner);
    h->signature = kEvLive;
    ++g_live_blocks;
    return h + 1;
}

void evfree(void* block, const char* owner) {
    if (!block) return;
    auto* sig = reinterpret_cast<std::uint64_t*>(static_cast<char*>(block) - 16);
    if (*sig == kEvFreed) ERROR_internal(__FILE__, __LINE__, "evfree: block %p freed twice", block);
    if (*sig == kSmLive)
        ERROR_internal(__FILE__, __LINE__, "evfree: block %p belongs to the host memory manager (SM_alloc)", block);
    if (*sig != kEvLive) ERROR_internal(__FILE__, __LINE__, "evfree: block %p is not evaluator memory", block);
    auto* h = reinterpret_cast<EvHeader*>(static_cast<char*>(block) - sizeof(EvHeader));
    // The library's own owner "ev" frees any evaluator block: records take over
    // arrays that their builders labelled with texts of their own, and the record
    // destructors give them back as "ev".
    char expected[8], library[8];
    CopyOwner(expected, owner);
    CopyOwner(library, "ev");
    if (std::memcmp(expected, library, 8) != 0 && std::memcmp(expected, h->owner, 8) != 0)
        ERROR_internal(__FILE__, __LINE__, "evfree: block %p of owner \"%.8s\" freed as \"%.8s\"", block, h->owner,
                       expected);
    h->signature = kEvFreed;
    --g_live_blocks;
    Orvo::Memory::PoolGive(h, sizeof(EvHeader) + h->bytes);
}

std::size_t ev_ask_live_blocks() { return g_live_blocks; }

BCURVE_DATA* ev091p(const int header[3], double* knots, double* poles) {
    if (!header || !knots || !poles) return RDEBUG_REFUSE(nullptr, __func__, "no header, knots or poles");
    const int n = header[0], k = header[1];
    if (k < 2 || k > BCEV_MAX_ORDER || n < k || !SizeOk(n + k, 4, 1))
        return RDEBUG_REFUSE(nullptr, __func__, "%d poles of order %d (orders 2 to %d, at least as many poles)", n, k,
                             BCEV_MAX_ORDER);
    if (!Orvo::Math::KnotsNonDecreasing(knots, n + k, __func__)) return nullptr;
    auto* c = static_cast<BCURVE_DATA*>(evallo(sizeof(BCURVE_DATA), "ev"));
    c->poles = poles;
    c->knots = knots;
    c->pole_count = n;
    c->order = k;
    c->span_cache = -1;
    c->closure = header[2];
    c->non_rational = 1;
    for (int i = 0; i < n; ++i)
        if (poles[4 * i + 3] != 1.0) c->non_rational = 0;
    return c;
}

void ev0952(BCURVE_DATA* curve) {
    if (!curve) return;
    evfree(curve->poles, "ev");
    evfree(curve->knots, "ev");
    evfree(curve, "ev");
}

BSURF_DATA* ev43p0(const int header[6], double* knots_u, double* knots_v, double** pole_rows) {
    if (!header || !knots_u || !knots_v || !pole_rows)
        return RDEBUG_REFUSE(nullptr, __func__, "no header, knots or pole rows");
    const int nu = header[0], nv = header[1], ku = header[2], kv = header[3];
    if (ku < 2 || kv < 2 || ku > BCEV_MAX_ORDER || kv > BCEV_MAX_ORDER || nu < ku || nv < kv || !SizeOk(nu, nv, 4))
        return RDEBUG_REFUSE(nullptr, __func__,
                             "%d x %d poles of orders %d, %d (orders 2 to %d, at least as many poles)", nu, nv, ku, kv,
                             BCEV_MAX_ORDER);
    if (!Orvo::Math::KnotsNonDecreasing(knots_u, nu + ku, __func__) ||
        !Orvo::Math::KnotsNonDecreasing(knots_v, nv + kv, __func__))
        return nullptr;
    for (int j = 0; j < nv; ++j)
        if (!pole_rows[j] || pole_rows[j] != pole_rows[0] + static_cast<std::ptrdiff_t>(j) * nu * 4)
            return RDEBUG_REFUSE(nullptr, __func__, "pole row %d missing or not after row %d in one block", j, j - 1);
    auto* s = static_cast<BSURF_DATA*>(evallo(sizeof(BSURF_DATA), "ev"));
    s->num_poles_u = nu;
    s->num_poles_v = nv;
    s->order_u = ku;
    s->order_v = kv;
    s->closure_u = header[4];
    s->closure_v = header[5];
    s->num_knots_u = nu + ku;
    s->num_knots_v = nv + kv;
    s->knots_u = knots_u;
    s->knots_v = knots_v;
    s->poles = pole_rows;
    // One cache entry is enough for the sequential look-ups of our evaluators.
    s->eval_cache_count = 1;
    s->eval_cache = static_cast<BSURF_EVAL_CACHE_ENTRY*>(evallo(sizeof(BSURF_EVAL_CACHE_ENTRY), "ev"));
    s->eval_cache[0].span_u = -1;
    s->eval_cache[0].span_v = -1;
    s->eval_cache[0].filled = 0;
    return s;
}

void ev4350(BSURF_DATA* surface) {
    if (!surface) return;
    if (surface->poles) {
        evfree(surface->poles[0], "ev");
        evfree(surface->poles, "ev");
    }
    evfree(surface->knots_u, "ev");
    evfree(surface->knots_v, "ev");
    evfree(surface->eval_cache, "ev");
    evfree(surface, "ev");
}
