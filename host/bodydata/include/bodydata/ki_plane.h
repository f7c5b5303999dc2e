// Plane surfaces through the kernel interface.
#pragma once

// A new kernel plane surface through `point` with the normal `normal` (kernel
// lengths; the normal need not be unit). The caller deletes it with KI_delent.
// KI_ERROR_none with the plane in *plane; KI_ERROR_bad_argument for a null
// argument, KI_ERROR_bad_point for values that are not finite, and
// KI_ERROR_no_geometry for a normal too short to give a direction (*plane 0),
// raised unless on the hit list.
int KI_crplsu(const double point[3], const double normal[3], int* plane);
