// 3x3 orientation matrices and 4x4 homogeneous transforms (layouts in
// numera/types.h).
//
// Conventions:
//  - A 3x3 orientation matrix holds the frame's X, Y and Z axes as rows; as a
//    linear map, M * v (v a column) gives v in the frame's coordinates and
//    M^T * c takes frame coordinates c back.
//  - A rotation matrix (MTX3_rot_about_axis) acts on columns: v' = R * v.
//  - *_multiply(a, b) means "apply a, then b": the product b * a.
//  - Angles are right-handed about their axis (counter-clockwise seen from the
//    axis tip), in radians unless the name says degrees; any real angle is accepted.
//  - 4x4 points map as columns p' = M * (x, y, z, 1) / w, w from the last row,
//    with 0 <= w < 1e-19 taken as 1e-19 and -1e-19 < w < 0 as -1e-19
//    (kMinHomogeneousW, numera/tol.h);
//    directions take the upper 3x3 block alone, not renormalised.
// Status-returning builders answer 1 on success and 0 when they refuse their
// input (zero, parallel or non-finite vectors), and then write the identity.
#pragma once

#include "numera/types.h"

// --- 3x3 -------------------------------------------------------------------
void MTX3_identity(MTX3_s* m);
// Rows X = unit(x), Z = unit(x X y), Y = Z X X: the right-handed frame whose
// X axis is x and whose XY plane holds y. 0 when x is zero or y parallel to x.
int MTX3_init(const double x[3], const double y[3], MTX3_s* m);
// Rows x, y and x X y as given, without normalising or checking.
void MTX3_init_no_check(const double x[3], const double y[3], MTX3_s* m);
// Rows unit(x), unit(y), unit(z) in that order; each is normalised but the
// three are not made perpendicular. 0 when any of them is zero or non-finite.
int MTX3_init_x_y_z(const double x[3], const double y[3], const double z[3], MTX3_s* m);
// Z = unit(z); X = VEC3_ask_perpendicular(Z); Y = Z X X. 0 for a zero z.
int MTX3_init_z(const double z[3], MTX3_s* m);
// Z = unit(z); Y = unit(y without its part along Z); X = Y X Z.
// 0 for a zero z or a y parallel to z.
int MTX3_init_y_z(const double y[3], const double z[3], MTX3_s* m);
// True when the rows are unit and mutually perpendicular within 1e-10
// (kMatrixTolerance, numera/tol.h) and
// form a right-handed frame (Z = X x Y); false for non-finite elements.
bool MTX3_is_ortho_normal(const MTX3_s* m);
// Makes the matrix a right-handed orthonormal frame in place, keeping the X
// row's direction and the XY plane: X = unit(X), Y = unit(Y - (Y.X) X),
// Z = X x Y. Answers true when some element changed by more than 1e-10
// (kMatrixTolerance).
// Raises when X is zero or Y parallel to X (the frame is undetermined).
bool MTX3_ortho_normalize(MTX3_s* m);
// Every element differs by at most `tolerance`.
bool MTX3_is_equal(const MTX3_s* a, const MTX3_s* b, double tolerance);
bool MTX3_is_identity(const MTX3_s* m, double tolerance);
// out = b * a ("apply a, then b"); out may be a or b.
void MTX3_multiply(const MTX3_s* a, const MTX3_s* b, MTX3_s* out);
// out = b * a^T ("apply a's transpose, then b"); out may be a or b.
void MTX3_multiply_t(const MTX3_s* a, const MTX3_s* b, MTX3_s* out);
void MTX3_transpose(const MTX3_s* m, MTX3_s* out);
// out = M * v (v in the frame's coordinates when M is an orientation matrix).
void MTX3_vec_multiply(const MTX3_s* m, const double v[3], double out[3]);
// out = M^T * v (frame coordinates back to absolute).
void MTX3_vec_multiply_t(const MTX3_s* m, const double v[3], double out[3]);
double MTX3_determinant(const MTX3_s* m);
// The rotation by `angle` radians about `axis` (right-handed, axis need not be
// unit), acting on columns. 0 (identity) for a zero or non-finite axis.
int MTX3_rot_about_axis(double angle, const double axis[3], MTX3_s* out);

// --- 4x4 -------------------------------------------------------------------
void MTX4_identity(MTX4_s* m);
// out = b * a ("apply a, then b"); out may be a or b.
void MTX4_multiply(const MTX4_s* a, const MTX4_s* b, MTX4_s* out);
// The inverse; 1, or 0 (out untouched) for a singular or non-finite matrix.
int MTX4_invert(const MTX4_s* m, MTX4_s* out);
bool MTX4_is_identity(const MTX4_s* m, double tolerance);
bool MTX4_is_equal(const MTX4_s* a, const MTX4_s* b, double tolerance);
// The rigid transform that carries frame 1 (origin, X, Y) onto frame 2:
// origin 1 to origin 2, and X1, Y1, Z1 to X2, Y2, Z2 (each frame completed as
// MTX3_init does). 0 (identity) when either frame is degenerate.
int MTX4_csys_to_csys(const double origin1[3], const double x1[3], const double y1[3], const double origin2[3],
                      const double x2[3], const double y2[3], MTX4_s* out);
// Makes the upper 3x3 block the nearest orthonormal matrix (polar factor, so
// rows and columns alike end up orthonormal and the handedness is kept); the
// translation and the last row are left. 1, or 0 (unchanged) when the block
// has rank below 2 or is not finite.
int MTX4_ortho_normalize(MTX4_s* m);
// The rotation by `angle_degrees` about the line through `point` along `axis`
// (right-handed). 0 (identity) for a zero or non-finite axis.
int MTX4_rotation(const double point[3], const double axis[3], double angle_degrees, MTX4_s* out);
// The homogeneous point mapping (w clamped as above); out may be p. Both
// mappings raise for a non-finite point or matrix.
void MTX4_transform_point(const MTX4_s* m, const double p[3], double out[3]);
// The w of the homogeneous point mapping kept away from zero as the mapping
// keeps it (see above): what a length divided by a transform's scale divides by.
double MTX4_clamp_w(double w);
// The upper 3x3 block applied to v; out may be v.
void MTX4_transform_vector(const MTX4_s* m, const double v[3], double out[3]);
// The upper 3x3 block, and a 4x4 from a 3x3 block and a translation column.
void MTX4_ask_rotation(const MTX4_s* m, MTX3_s* out);
void MTX4_init_from_mtx3(const MTX3_s* rotation, const double translation[3], MTX4_s* out);
