// The modelling library's manual refit of a B-surface: a tensor-product
// least-squares approximation at given degrees and segment counts.
#pragma once

#include "calculus/records.h"

// The set-up of a manual refit: degree and segment count per direction, four
// flags and the algorithm version.
struct REFIT_CORE_data_t {
    int degree_u;
    int segments_u;
    int degree_v;
    int segments_v;
    int flags[4];  // set by the callers (1); not read by this refit
    int version;   // set by the callers (90); not read by this refit
};

// New record (ev4350) of degree_u x degree_v with degree + segments poles per
// direction on the surface's own ranges, fitted by least squares to a grid of
// samples (ten per pole and direction, at least 30) through the four corners'
// rows and columns (the curve fits hold their end points): each sample row is
// fitted along u on one knot vector, then each column of those poles along v,
// which is the tensor-product least-squares fit of gridded data (NURBS Book
// 9.4.1). `mode` and `passes` are the call form's (1 and 1, 1); refused
// otherwise. 0 with *out, or 1 bad input, 2 a fit failed (*out null).
int REFITSRF_manual(int mode, const BSURF_DATA* surface, const REFIT_CORE_data_t* setup, const int passes[2],
                    BSURF_DATA** out);
