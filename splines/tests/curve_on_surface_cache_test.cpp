// The face cache of a curve on surface gives back its evaluator surface and its
// sample points however it goes: deleted with the cascade, or destroyed when undo
// takes back its creation (the destructor alone).
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "calculus/surface.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "testsupport/splines.h"

namespace {

using Orvo::ModlCurve::CurveOnSurfaceCacheData;

// A cache holding a B-surface's evaluator surface and ten sample points.
CurveOnSurfaceCacheData* FilledCache() {
    auto* cache = static_cast<CurveOnSurfaceCacheData*>(
        OM_create_object(Orvo::ModlCurve::CurveOnSurfaceCacheDataClassId));
    auto* surface = static_cast<SURF*>(evallo(sizeof(SURF), "ev"));
    surface->type = SURF_TYPE_BSURFACE;
    surface->bsurf = testsupport::RationalPatch({0, 0, 0, 0, 0.2, 0.5, 0.9, 1, 1, 1});
    OM_set_pointer(cache, CurveOnSurfaceCacheData::m_surfaceAttId, surface);
    OM_set_pointer(cache, CurveOnSurfaceCacheData::m_surfacePointsAttId, SM_alloc(10 * 3 * sizeof(double)));
    OM_set_int(cache, CurveOnSurfaceCacheData::m_numSurfacePointsAttId, 10);
    return cache;
}

TEST(CurveOnSurfaceCache, GivesItsMemoryBackHoweverItGoes) {
    testsupport::StartSplines();
    {
        testsupport::MemoryBalance balance;
        OM_delete_object(FilledCache());
    }
    {
        testsupport::MemoryBalance balance;
        const OM_undo_mark_t mark = OM_set_undo_mark();
        FilledCache();
        OM_rollback_to_mark(mark);
    }
}

}  // namespace
