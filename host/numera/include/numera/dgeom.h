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

// Curvature vector of the normal section of a surface along the tangent
// direction `tangent` (projected onto the tangent plane, any length), and its
// derivative with respect to arc length: with C(s) the section curve through
// the point in the plane of the tangent and the normal N = unit(Su x Sv),
// second = C''(0) = kn N and third = C'''(0) = kn' N - kn^2 t. Arguments are the
// surface derivatives Su, Sv, Suu, Suv, Svv, Suuu, Suuv, Suvv, Svvv. `order`
// 1 computes the second-order vector only (third left zero), 2 both. Returns 0,
// or 1 (both zero) for a singular surface point, a tangent without a tangent
// part or non-finite input.
int DGEOM_compute_sectional_G2G3_vectors(const double su[3], const double sv[3], const double suu[3],
                                         const double suv[3], const double svv[3], const double suuu[3],
                                         const double suuv[3], const double suvv[3], const double svvv[3],
                                         const double tangent[3], int order, double second[3], double third[3]);
