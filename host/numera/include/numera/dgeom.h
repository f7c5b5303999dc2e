// Differential geometry of curves and surfaces from their derivatives.
// Derivatives are taken with respect to the curve's (or surface's) own
// parameters; vectors are double[3].
#pragma once

// Curvature |C' x C''| / |C'|^3; 0 when |C'| is negligible or input non-finite.
double DGEOM_crv_curvature(const double d1[3], const double d2[3]);
// Torsion ((C' x C'') . C''') / |C' x C''|^2; 0 when C' x C'' is negligible.
double DGEOM_crv_torsion(const double d1[3], const double d2[3], const double d3[3]);
// Derivative of the curvature vector K = (C' x C'') x C' / |C'|^4 with respect
// to arc length. Returns 0, or 1 (out zero) when |C'| is negligible.
int DGEOM_crv_curvature_variation(const double d1[3], const double d2[3], const double d3[3], double out[3]);
// Normal curvature of a surface in the tangent direction `direction` (any
// length, projected onto the tangent plane), from Su, Sv, Suu, Suv, Svv and the
// unit normal: II(D, D) / I(D, D). Returns 0, or 1 (curvature 0) when the
// first fundamental form is singular or the direction has no tangent part.
int DGEOM_srf_normal_curvature(const double su[3], const double sv[3], const double suu[3], const double suv[3],
                               const double svv[3], const double normal[3], const double direction[3],
                               double* curvature);
