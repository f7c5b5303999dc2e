// The box of a kernel entity through the kernel interface.
#pragma once

// The axis-aligned box of a kernel body, face or edge, in kernel lengths: minimum
// x, y, z, then maximum x, y, z. KI_ERROR_none, or KI_ERROR_bad_argument (null
// box) or KI_ERROR_wrong_entity (no live topology), raised unless on the hit list.
int KI_enbxen(int entity, double box[6]);
