// The inverse of a 4x4 matrix under the host's numbered name.
#pragma once

// inverse = m⁻¹ (both sixteen values in row order; they may be the same array).
// 0 success, 1 for a singular or non-finite matrix (inverse untouched).
int invert44(const double m[16], double inverse[16]);
