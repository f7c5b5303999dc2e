// The face cache of a curve on surface: what it holds outside the object manager
// (the face's evaluator surface and its sample points) goes with it, whether it is
// destroyed through the cascade of its owner's deletion or only by its destructor
// (undo taking back its creation, a closing part).
#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"

namespace Orvo::ModlCurve {

// The box of a cache without a face: everything.
constexpr double kEmptyBoxHalfSize = 1e10;

// Idempotent: the fields are cleared as they are freed, and the cache forgets its
// face (the empty box, trimmed). They are written in place, not through the
// object manager: all are transient, and the object may be on its way out.
void CurveOnSurfaceCacheData::FreeCacheData() noexcept {
    if (m_surface) evsrff(static_cast<SURF*>(m_surface));
    m_surface = nullptr;
    if (m_surfacePoints) SM_free(m_surfacePoints);
    m_surfacePoints = nullptr;
    m_numSurfacePoints = 0;
    m_faceTag = NULL_TAG;
    m_tkFace = 0;
    for (int i = 0; i < 3; ++i) {
        m_box[i] = -kEmptyBoxHalfSize;
        m_box[i + 3] = kEmptyBoxHalfSize;
    }
    m_isTrimmed = true;
}

void CurveOnSurfaceCacheData::ImplementCascadeDestroy() { FreeCacheData(); }

}  // namespace Orvo::ModlCurve
