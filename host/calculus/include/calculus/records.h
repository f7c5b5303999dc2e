// B-curve and B-surface records of the evaluator library, the evaluator memory
// they live in, and the constructors and destructors that own them.
//
// Poles are homogeneous: (x*w, y*w, z*w, w); a pole's position is its first three
// values divided by the fourth. The parameter range of a curve is
// [knots[order - 1], knots[pole_count]]; clamped curves have knots[0] there too.
#pragma once

#include <cstddef>
#include <cstdint>

// Highest order the records accept (degree 31).
inline constexpr int BCEV_MAX_ORDER = 32;

// A B-spline curve.
struct BCURVE_DATA {
    double* poles;  // pole_count poles of four doubles (x*w, y*w, z*w, w)
    double* knots;  // pole_count + order knots, non-decreasing
    int32_t pole_count;
    int32_t order;         // degree + 1
    int32_t span_cache;    // last span found by evaluation; -1 when nothing cached
    int32_t closure;       // 0 open, 1 periodic (parameters wrap around the range)
    int32_t non_rational;  // 1 when every weight was 1 at construction, else 0
};

// One entry of a surface's evaluation cache.
struct BSURF_EVAL_CACHE_ENTRY {
    double parameter;  // last parameter looked up through this entry
    int32_t span_u;    // cached span indices, -1 when none
    int32_t span_v;
    int32_t filled;  // 0 when the entry holds nothing
    int32_t reserved;
};

// A B-spline (tensor-product) surface.
struct BSURF_DATA {
    int32_t num_poles_u;
    int32_t num_poles_v;
    int32_t order_u;
    int32_t order_v;
    int32_t closure_u;
    int32_t closure_v;
    int32_t num_knots_u;  // order_u + num_poles_u
    int32_t num_knots_v;  // order_v + num_poles_v
    double* knots_u;
    double* knots_v;
    double** poles;  // num_poles_v rows; row j holds num_poles_u poles of four doubles
    int32_t eval_cache_count;
    BSURF_EVAL_CACHE_ENTRY* eval_cache;
};

// Evaluator surface record. Type 43 is a B-surface whose record is `bsurf`;
// type 70 a kernel surface whose tag is `reserved` (0 for every other type).
struct SURF {
    int32_t type;
    BSURF_DATA* bsurf;
    double range[6];  // u start, u end, v start, v end, u scale, v scale
    int32_t closure_u;
    int32_t closure_v;
    int64_t reserved;
};

inline constexpr int32_t SURF_TYPE_BSURFACE = 43;
inline constexpr int32_t SURF_TYPE_KERNEL = 70;

// Evaluator memory. Every array inside the records comes from here, with owner
// text "ev". Blocks carry their own signature: a block given to the wrong
// allocator (evfree on SM_alloc memory or SM_free on evaluator memory), freed
// twice or freed under another owner is an internal error; the library's own
// owner "ev" may free a block of any owner (the record destructors free arrays
// that callers allocated under their own texts). Memory is zeroed.
// Raises Orvo::Error::OutOfMemory when it cannot allocate.
void* evallo(std::size_t bytes, const char* owner);
void evfree(void* block, const char* owner);
// Live evaluator blocks (for leak checks in tests).
std::size_t ev_ask_live_blocks();

// New curve over a header (pole count, order, closure) that takes over `knots`
// (pole count + order doubles) and `poles` (pole count x 4 doubles), both from
// evallo. Null when refused (order < 2 or above BCEV_MAX_ORDER, pole count <
// order, null arrays, knots out of order or not finite); the arrays then stay
// the caller's.
BCURVE_DATA* ev091p(const int header[3], double* knots, double* poles);
// Frees a curve with its arrays (null accepted).
void ev0952(BCURVE_DATA* curve);

// New surface over a header (poles u, poles v, order u, order v, closure u,
// closure v) that takes over both knot vectors and the row-pointer array, whose
// rows point into one block of poles u x poles v x 4 doubles starting at row 0.
// Null when refused (as ev091p in each direction, or rows not laid out so);
// the arrays then stay the caller's.
BSURF_DATA* ev43p0(const int header[6], double* knots_u, double* knots_v, double** pole_rows);
// Frees a surface with its arrays and cache (null accepted).
void ev4350(BSURF_DATA* surface);
