// A section carried along one guide curve, and the closed form of a periodic
// B-curve record: what the conic sweep needs to make a second guide from its
// first (curves/conic_sections.h).
#pragma once

#include "calculus/records.h"

// A periodic record made clamped in place over the same domain (the shape
// kept; its first and last poles then coincide up to rounding, closure 0). A
// record that is not periodic is left as it is. 0 success; 1 a null or invalid
// record, or one that cannot be clamped.
int em0943(BCURVE_DATA* curve);

// The surface swept by `section` carried rigidly along `guide` with a frame of
// fixed orientation: at guide parameter t the frame's Z row is the guide's unit
// tangent, its X row the unit part of `orientation` across that tangent and Y
// = Z x X, placed at the guide's point; the section keeps its coordinates in
// the frame it has at the guide's start. u runs along the section (its own
// parameter and knots), v along the guide (its parameters): the iso-curve
// em0918(surface, 1, u) is the path of the section's point at u. The sections
// are skinned at stations of the guide, added at interval middles until the
// carried section there lies within `tolerance` of the surface (at most
// bs_kSweepMaxStations). *status: 0 success; 1 bad input (null or invalid
// records, an orientation or tolerance not finite or not positive), or a
// frame that cannot be made (the guide without tangent, or its tangent along
// the orientation); 2 the skin fails or misses the tolerance at the most
// stations. Null unless 0; the caller frees the surface with ev4350.
inline constexpr int bs_kSweepMaxStations = 1025;
BSURF_DATA* bs_swp_smp_guide(const BCURVE_DATA* section, const BCURVE_DATA* guide, const double orientation[3],
                             double tolerance, int* status);
