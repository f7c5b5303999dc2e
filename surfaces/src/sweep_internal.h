// Services of the sweep engines shared by the styled sweep's paths.
#pragma once

#include <vector>

#include "calculus/records.h"

namespace Orvo::Surfaces::Sweep {

// Lofts placed sections (made compatible in place) through BSRF_loft_curves
// with the position checks of the sections' ends and the interior: of the
// given degree across the sections (3 unless asked), or count - 1 with fewer
// sections than that degree needs; close non-zero closes the loft
// periodically. tolerances: end position and interior position (a value of 0
// or less is 1e-6). With params (one per section, rising) each section stays
// at its own parameter of v, mapped onto [0, 1]; without them the loft chooses
// (BSRF_loft_curves_at and BSRF_loft_curves). With fixed (one flag per
// section) the sections flagged non-zero are knots of v from the first fit on,
// and the refinement adds to them. 0 with *out, or 4 (no surface: a loft that
// failed its own checks gives none).
inline constexpr int kLoftDegree = 3;
int Loft(std::vector<BCURVE_DATA*>& sections, const double tolerances[2], BSURF_DATA** out, int close = 0,
         const double* params = nullptr, int* fixed = nullptr, int degree = kLoftDegree);

// A copy of a record moved by p -> to + M^T (from_m (p - from_o)) with its
// local x scaled by sx and its local y and z by s (frames as rows X, Y, Z).
BCURVE_DATA* Carry(const BCURVE_DATA* section, const double from_o[3], const double from_m[9], const double to_o[3],
                   const double to_m[9], double sx = 1.0, double s = 1.0);

// Owner of placed sections.
struct Sections {
    std::vector<BCURVE_DATA*> list;
    Sections() = default;
    Sections(const Sections&) = delete;
    Sections& operator=(const Sections&) = delete;
    ~Sections();
};

}  // namespace Orvo::Surfaces::Sweep
