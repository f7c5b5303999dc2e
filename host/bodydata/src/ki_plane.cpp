// Plane surfaces through the kernel interface.
#include "bodydata/ki_plane.h"

#include "bodydata/ki.h"
#include "ki_internal.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

// Checks the arguments, scales the normal to unit length, completes a basis around it and has the
// kernel create the plane. Failures leave through KiResult, which returns those on the caller's
// hit list and raises the others.
int KI_crplsu(const double point[3], const double normal[3], int* plane) {
    using Orvo::BodyData::KiResult;
    // Cleared before the checks, so that a refused call leaves 0 here even when its failure is
    // raised.
    if (plane) *plane = 0;
    if (!point || !normal || !plane) return KiResult("KI_crplsu", KI_ERROR_bad_argument);
    if (!Orvo::Math::AllFinite(point, 3) || !Orvo::Math::AllFinite(normal, 3))
        return KiResult("KI_crplsu", KI_ERROR_bad_point);
    TK_PLANE_sf_s sf{};
    for (int i = 0; i < 3; ++i) sf.basis_set.location.coord[i] = point[i];
    // Only the normal's direction counts: (0, 3, 4) is stored as (0, 0.6, 0.8).
    if (!Orvo::Math::Unit(normal, Orvo::Numera::kZeroVectorTolerance, sf.basis_set.axis.coord))
        return KiResult("KI_crplsu", KI_ERROR_no_geometry);
    // Any direction across the normal serves as the plane's reference direction.
    if (TK_VECTOR_perpendicular(&sf.basis_set.axis, nullptr, &sf.basis_set.ref_direction) != TK_ERROR_no_errors)
        return KiResult("KI_crplsu", KI_ERROR_no_geometry);
    TK_ENTITY_t made = 0;
    if (TK_PLANE_create(&sf, &made) != TK_ERROR_no_errors) return KiResult("KI_crplsu", KI_ERROR_no_geometry);
    *plane = made;
    return KiResult("KI_crplsu", KI_ERROR_none);
}
