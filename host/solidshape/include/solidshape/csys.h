// Local coordinate systems of the sweeps: a 3x3 frame (nine doubles, rows X,
// Y, Z) turned about one of its own axes.
#pragma once

// Turns the frame about its axis k (1 X, 2 Y, 3 Z) by `degrees`, right-handed
// about that axis: for k = 3, X' = cos a X + sin a Y and Y' = -sin a X + cos a Y,
// Z kept (likewise Y, Z about X and Z, X about Y). `rotated` may be `frame`.
// *status 0, or 1 for bad input (k outside 1..3, an angle not finite).
void STYSWEEP_rot_local_csys(const double frame[9], int k, double degrees, double rotated[9], int* status);
