// The closest point of a kernel face to a point, with the face's surface normal
// there.
#pragma once

// Status of em700p when no closest point can be found.
inline constexpr int EM700P_NOT_FOUND = 3;

// The point of the kernel face (its boundaries included) closest to `point`,
// both in part units (converted through pxsfac), and the unit normal of the
// face's surface there, in the surface's own sense (not the face's). 0, or
// EM700P_NOT_FOUND for an entity that is no face, a point that is not finite or
// a search without result (outputs untouched).
int em700p(int kernel_face, const double point[3], double closest[3], double normal[3]);
