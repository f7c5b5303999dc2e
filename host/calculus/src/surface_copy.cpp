// Deep copy of a B-surface record.
#include "calculus/surface_copy.h"

#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"

// Duplicates a B-surface record so that the copy shares no knot or pole memory with its source.
// The inputs are checked first, then four evaluator blocks are allocated, filled and handed with
// the header to ev43p0, which makes the record. Until that call succeeds the blocks belong to this
// function, and both failure paths free them and return null.
BSURF_DATA* BSEV_copy_bsurf_data(const BSURF_DATA* surface) {
    if (!surface || !surface->knots_u || !surface->knots_v || !surface->poles || surface->num_poles_u < 1 ||
        surface->num_poles_v < 1 || surface->num_knots_u < 1 || surface->num_knots_v < 1)
        return RDEBUG_REFUSE(nullptr, __func__, "no surface, knots or poles, or no poles or knots in a direction");
    const int nu = surface->num_poles_u, nv = surface->num_poles_v;
    const int header[6] = {nu, nv, surface->order_u, surface->order_v, surface->closure_u, surface->closure_v};
    double* knots_u = nullptr;
    double* knots_v = nullptr;
    double* block = nullptr;
    double** rows = nullptr;
    try {
        knots_u = static_cast<double*>(evallo(sizeof(double) * surface->num_knots_u, "ev"));
        knots_v = static_cast<double*>(evallo(sizeof(double) * surface->num_knots_v, "ev"));
        // One block holds all poles at four doubles each, and rows only points into it.
        block = static_cast<double*>(evallo(sizeof(double) * 4 * nu * nv, "ev"));
        rows = static_cast<double**>(evallo(sizeof(double*) * nv, "ev"));
    } catch (const Orvo::Error::Severe&) {
        // The pointers start as null, so this frees just those allocated before the throw.
        for (void* p : {static_cast<void*>(knots_u), static_cast<void*>(knots_v), static_cast<void*>(block),
                        static_cast<void*>(rows)})
            if (p) evfree(p, "ev");
        return RDEBUG_REFUSE(nullptr, __func__, "no evaluator memory for %d x %d poles", nu, nv);
    }
    std::memcpy(knots_u, surface->knots_u, sizeof(double) * surface->num_knots_u);
    std::memcpy(knots_v, surface->knots_v, sizeof(double) * surface->num_knots_v);
    for (int j = 0; j < nv; ++j) {
        // Row j starts 4 * nu doubles after row j - 1: with nu = 5, row 2 begins at double 40.
        rows[j] = block + static_cast<std::ptrdiff_t>(j) * nu * 4;
        std::memcpy(rows[j], surface->poles[j], sizeof(double) * 4 * nu);
    }
    BSURF_DATA* copy = ev43p0(header, knots_u, knots_v, rows);
    if (!copy) {
        evfree(knots_u, "ev");
        evfree(knots_v, "ev");
        evfree(block, "ev");
        evfree(rows, "ev");
    }
    return copy;
}
