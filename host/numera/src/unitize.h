// The unitising inside numera. A short or non-finite vector is an answer to the
// calls built on it (they refuse in their own words, or answer "parallel"), so
// these forms say nothing; VEC3_unitize and VEC2_unitize are them plus the
// refusal diagnostic.
#pragma once

namespace Orvo::Numera {

// VEC3_unitize without a diagnostic.
int Unitize3(const double v[3], double tolerance, double* length, double unit[3]);
// VEC2_unitize without a diagnostic.
int Unitize2(const double v[2], double tolerance, double* length, double unit[2]);

}  // namespace Orvo::Numera
