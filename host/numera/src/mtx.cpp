// 3x3 orientation matrices and 4x4 homogeneous transforms.
#include "numera/mtx.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "errors.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "unitize.h"

namespace {
using Orvo::Math::AllFinite;
using Orvo::Numera::kMatrixTolerance;
using Orvo::Numera::kMinHomogeneousW;
using Orvo::Numera::kZeroVectorTolerance;
using Orvo::Numera::Unitize3;

// A 4x4 matrix whose pivots fall below this fraction of its largest one is
// singular: its inverse would amplify rounding by more than 1e14.
constexpr double kSingularPivotRatio = 1e-14;
// Singular values below this fraction of the largest carry no direction of
// their own: the frame they belong to has collapsed.
constexpr double kRankRatio = 1e-12;

// Builds, combines and applies row-major 3x3 orientations and 4x4 transforms. Matrices act on
// column vectors, and an orientation's rows are its frame's axes, so multiplying by it gives
// coordinates along those axes and multiplying by its transpose goes back. The MTX3 builders that
// check their input return 1, or 0 with an identity matrix in the output. The 4x4 builders rest on
// them and add a translation in the fourth column. Ortho-normalising a 3x3 matrix and mapping
// through a 4x4 one raise errors instead of returning a code.
void set_rows(MTX3_s* m, const double x[3], const double y[3], const double z[3]) {
    for (int i = 0; i < 3; ++i) {
        m->m[i] = x[i];
        m->m[3 + i] = y[i];
        m->m[6 + i] = z[i];
    }
}

// Leaves a usable identity in the output and supplies the 0 that the refusing builder returns, so
// a caller that ignores the result still reads defined values.
int refuse(MTX3_s* m) {
    MTX3_identity(m);
    return 0;
}

// Keeps w away from zero, preserving its sign (0 counts as positive).
double clamp_w(double w) {
    if (w >= 0.0 && w < kMinHomogeneousW) return kMinHomogeneousW;
    if (w < 0.0 && w > -kMinHomogeneousW) return -kMinHomogeneousW;
    // Values already far enough from zero pass through unchanged, and so does NaN, which fails
    // both comparisons.
    return w;
}
// Mapping a non-finite point, or by a non-finite matrix, is refused rather
// than answered with NaN coordinates.
void check_mappable(const MTX4_s* m, const double p[3]) {
    // All sixteen elements must be finite, even for a vector, whose mapping reads only the upper
    // left 3x3 block.
    if (!AllFinite(m->m, 16) || !VEC3_is_finite(p))
        ERROR_raise(__FILE__, __LINE__, Orvo::Numera::kBadArgumentCode,
                    "Cannot map (%g, %g, %g) by a transform: coordinates or matrix not finite", p[0], p[1], p[2]);
}
}  // namespace

// --- 3x3 -------------------------------------------------------------------

void MTX3_identity(MTX3_s* m) {
    static const MTX3_s kIdentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    *m = kIdentity;
}

// X keeps its direction and Y only chooses the side: Z is X cross Y, and Y is then rebuilt from Z
// and X. With x = (2, 0, 0) and y = (1, 1, 0), the rows become (1, 0, 0), (0, 1, 0) and (0, 0, 1).
int MTX3_init(const double x[3], const double y[3], MTX3_s* m) {
    double ux[3], z[3], uz[3], uy[3];
    if (!VEC3_is_finite(y) || !Unitize3(x, kZeroVectorTolerance, nullptr, ux))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init", "X (%g, %g, %g) zero or not finite, or Y not finite", x[0], x[1],
                             x[2]);
    // Y is scaled to unit length before the cross product so that the length of z is the sine of
    // the angle, whatever the lengths of the inputs.
    double uyin[3];
    if (!Unitize3(y, kZeroVectorTolerance, nullptr, uyin))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init", "Y (%g, %g, %g) zero", y[0], y[1], y[2]);
    VEC3_cross(ux, uyin, z);
    // Relative test: the sine of the angle between x and y.
    if (!Unitize3(z, kZeroVectorTolerance, nullptr, uz))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init", "X (%g, %g, %g) and Y (%g, %g, %g) parallel", x[0], x[1], x[2],
                             y[0], y[1], y[2]);
    // Both factors are unit and perpendicular, so the product needs no scaling of its own.
    VEC3_cross(uz, ux, uy);
    set_rows(m, ux, uy, uz);
    return 1;
}

// The inputs are stored as they come. The result is orthonormal only if x and y are already unit
// and perpendicular.
void MTX3_init_no_check(const double x[3], const double y[3], MTX3_s* m) {
    double z[3];
    VEC3_cross(x, y, z);
    set_rows(m, x, y, z);
}

// Scales each axis separately and tests neither perpendicularity nor handedness; a caller that
// depends on these must supply them or ask MTX3_is_ortho_normal afterwards.
int MTX3_init_x_y_z(const double x[3], const double y[3], const double z[3], MTX3_s* m) {
    double ux[3], uy[3], uz[3];
    if (!Unitize3(x, kZeroVectorTolerance, nullptr, ux) || !Unitize3(y, kZeroVectorTolerance, nullptr, uy) ||
        !Unitize3(z, kZeroVectorTolerance, nullptr, uz))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init_x_y_z",
                             "an axis of X (%g, %g, %g), Y (%g, %g, %g), Z (%g, %g, %g) zero or not finite", x[0], x[1],
                             x[2], y[0], y[1], y[2], z[0], z[1], z[2]);
    set_rows(m, ux, uy, uz);
    return 1;
}

// Only Z is given, so the turn about it is whatever VEC3_ask_perpendicular picks. Code that needs
// a particular X direction should use another builder.
int MTX3_init_z(const double z[3], MTX3_s* m) {
    double uz[3], ux[3], uy[3];
    if (!Unitize3(z, kZeroVectorTolerance, nullptr, uz))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init_z", "Z (%g, %g, %g) zero or not finite", z[0], z[1], z[2]);
    VEC3_ask_perpendicular(uz, ux);
    VEC3_cross(uz, ux, uy);
    set_rows(m, ux, uy, uz);
    return 1;
}

// Here Z has priority and Y gives way. For z = (0, 0, 5) and y = (0, 1, 1), removing the part of Y
// along Z leaves (0, 0.707, 0), so Y becomes (0, 1, 0) and X (1, 0, 0).
int MTX3_init_y_z(const double y[3], const double z[3], MTX3_s* m) {
    double uz[3], uy[3], ux[3], yin[3];
    if (!Unitize3(z, kZeroVectorTolerance, nullptr, uz))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init_y_z", "Z (%g, %g, %g) zero or not finite", z[0], z[1], z[2]);
    if (!Unitize3(y, kZeroVectorTolerance, nullptr, yin))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init_y_z", "Y (%g, %g, %g) zero or not finite", y[0], y[1], y[2]);
    const double along = VEC3_dot(yin, uz);
    double perp[3];
    for (int i = 0; i < 3; ++i) perp[i] = yin[i] - along * uz[i];
    // Since yin and uz are unit vectors, the remainder's length is the sine of their angle, and a
    // tiny one means parallel axes.
    if (!Unitize3(perp, kZeroVectorTolerance, nullptr, uy))
        return RDEBUG_REFUSE(refuse(m), "MTX3_init_y_z", "Y (%g, %g, %g) parallel to Z (%g, %g, %g)", y[0], y[1], y[2],
                             z[0], z[1], z[2]);
    VEC3_cross(uy, uz, ux);
    set_rows(m, ux, uy, uz);
    return 1;
}

bool MTX3_is_ortho_normal(const MTX3_s* m) {
    // Must come first: a NaN would make the greater-than tests below false and so count as a
    // match.
    if (!AllFinite(m->m, 9)) return false;
    const double* r[3] = {m->m, m->m + 3, m->m + 6};
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            const double expected = i == j ? 1.0 : 0.0;
            if (std::fabs(VEC3_dot(r[i], r[j]) - expected) > kMatrixTolerance) return false;
        }
    // The dot products cannot tell a mirrored frame from a proper one. Rows X, Y and -Z pass them,
    // but here X cross Y differs from the third row by 2.
    double z[3];
    VEC3_cross(r[0], r[1], z);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(z[i] - r[2][i]) > kMatrixTolerance) return false;
    return true;
}

// Gram-Schmidt with X leading: X is only scaled, Y loses its part along X, and the old Z row is
// replaced by X cross Y, which also turns a mirrored matrix right-handed. Bad input raises an
// error, and the steps after each check rely on the raise not returning.
bool MTX3_ortho_normalize(MTX3_s* m) {
    double x[3], y[3], z[3];
    if (!AllFinite(m->m, 9) || !Unitize3(m->m, kZeroVectorTolerance, nullptr, x))
        ERROR_raise(__FILE__, __LINE__, Orvo::Numera::kDegenerateMatrixCode,
                    "Cannot ortho-normalize a matrix whose X row is zero or not finite");
    const double along = VEC3_dot(m->m + 3, x);
    double perp[3];
    for (int i = 0; i < 3; ++i) perp[i] = m->m[3 + i] - along * x[i];
    if (!Unitize3(perp, kZeroVectorTolerance, nullptr, y))
        ERROR_raise(__FILE__, __LINE__, Orvo::Numera::kDegenerateMatrixCode,
                    "Cannot ortho-normalize a matrix whose Y row is zero or parallel to its X row");
    VEC3_cross(x, y, z);
    MTX3_s result;
    set_rows(&result, x, y, z);
    // The comparison has to precede the assignment, which overwrites the old values. The new
    // matrix is stored even when the difference is within tolerance and the answer is false.
    const bool changed = !MTX3_is_equal(&result, m, kMatrixTolerance);
    *m = result;
    return changed;
}

bool MTX3_is_equal(const MTX3_s* a, const MTX3_s* b, double tolerance) {
    // The negated comparison makes a NaN in either matrix count as unequal.
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a->m[i] - b->m[i]) <= tolerance)) return false;
    return true;
}

bool MTX3_is_identity(const MTX3_s* m, double tolerance) {
    MTX3_s id;
    MTX3_identity(&id);
    return MTX3_is_equal(m, &id, tolerance);
}

// The product is b times a, so applying the result to a vector applies a first and b second. The
// local copy allows out to be the same matrix as a or b.
void MTX3_multiply(const MTX3_s* a, const MTX3_s* b, MTX3_s* out) {
    MTX3_s r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = b->m[3 * i] * a->m[j] + b->m[3 * i + 1] * a->m[3 + j] + b->m[3 * i + 2] * a->m[6 + j];
    *out = r;
}

// Gives b times the transpose of a. For an orthonormal a this undoes a first and then applies b.
void MTX3_multiply_t(const MTX3_s* a, const MTX3_s* b, MTX3_s* out) {
    MTX3_s at;
    MTX3_transpose(a, &at);
    MTX3_multiply(&at, b, out);
}

// For an orthonormal matrix the transpose is also the inverse.
void MTX3_transpose(const MTX3_s* m, MTX3_s* out) {
    MTX3_s r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[3 * i + j] = m->m[3 * j + i];
    *out = r;
}

// Each output is the dot product of one row with v, so an orientation matrix turns absolute
// components into frame components.
void MTX3_vec_multiply(const MTX3_s* m, const double v[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = VEC3_dot(m->m + 3 * i, v);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// Sums the rows weighted by the components of v, taking frame components back to absolute ones. It
// undoes MTX3_vec_multiply only when the matrix is orthonormal.
void MTX3_vec_multiply_t(const MTX3_s* m, const double v[3], double out[3]) {
    double r[3];
    for (int j = 0; j < 3; ++j) r[j] = m->m[j] * v[0] + m->m[3 + j] * v[1] + m->m[6 + j] * v[2];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// Triple product of the rows: 1 for a right-handed orthonormal frame, -1 for a mirrored one.
double MTX3_determinant(const MTX3_s* m) {
    double c[3];
    VEC3_cross(m->m + 3, m->m + 6, c);
    return VEC3_dot(m->m, c);
}

int MTX3_rot_about_axis(double angle, const double axis[3], MTX3_s* out) {
    double u[3];
    if (!std::isfinite(angle)) return RDEBUG_REFUSE(refuse(out), "MTX3_rot_about_axis", "angle %g not finite", angle);
    if (!Unitize3(axis, kZeroVectorTolerance, nullptr, u))
        return RDEBUG_REFUSE(refuse(out), "MTX3_rot_about_axis", "axis (%g, %g, %g) zero or not finite", axis[0],
                             axis[1], axis[2]);
    // Rodrigues: R = cos a I + sin a [u]x + (1 - cos a) u u^T.
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = u[0], y = u[1], z = u[2];
    // A quarter turn about Z has c = 0, s = 1 and t = 1, giving rows (0, -1, 0), (1, 0, 0), (0, 0,
    // 1), which take X to Y. The images of the axes are thus the columns here, not the rows.
    const MTX3_s r = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                       t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    *out = r;
    return 1;
}

// --- 4x4 -------------------------------------------------------------------

void MTX4_identity(MTX4_s* m) {
    static const MTX4_s kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    *m = kIdentity;
}

// Same order as MTX3_multiply: the result applies a first, then b.
void MTX4_multiply(const MTX4_s* a, const MTX4_s* b, MTX4_s* out) {
    MTX4_s r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += b->m[4 * i + k] * a->m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    *out = r;
}

int MTX4_invert(const MTX4_s* m, MTX4_s* out) {
    if (!AllFinite(m->m, 16)) return RDEBUG_REFUSE(0, "MTX4_invert", "matrix not finite");
    // The row-major maps here and at the end match the storage order of MTX4_s; Eigen's default is
    // column-major, which would read the matrix transposed.
    const Eigen::Map<const Eigen::Matrix<double, 4, 4, Eigen::RowMajor>> a(m->m);
    Eigen::FullPivLU<Eigen::Matrix4d> lu(a);
    // Singular relative to the matrix's own size: the pivots' ratio decides.
    lu.setThreshold(kSingularPivotRatio);
    // The threshold has to be set before this call, because both isInvertible and rank count
    // pivots against it.
    if (!lu.isInvertible())
        return RDEBUG_REFUSE(0, "MTX4_invert", "singular: rank %d, pivots below %g of the largest",
                             static_cast<int>(lu.rank()), kSingularPivotRatio);
    const Eigen::Matrix4d inv = lu.inverse();
    // The pivot ratio ignores absolute size, so a uniformly tiny matrix can pass it and still
    // overflow when inverted. On any refusal out keeps its previous content.
    if (!inv.allFinite()) return RDEBUG_REFUSE(0, "MTX4_invert", "inverse not finite");
    Eigen::Map<Eigen::Matrix<double, 4, 4, Eigen::RowMajor>>(out->m) = inv;
    return 1;
}

bool MTX4_is_equal(const MTX4_s* a, const MTX4_s* b, double tolerance) {
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a->m[i] - b->m[i]) <= tolerance)) return false;
    return true;
}

bool MTX4_is_identity(const MTX4_s* m, double tolerance) {
    MTX4_s id;
    MTX4_identity(&id);
    return MTX4_is_equal(m, &id, tolerance);
}

// Copies the upper left block unchanged, so any scale or shear in the transform is carried into
// the result.
void MTX4_ask_rotation(const MTX4_s* m, MTX3_s* out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->m[3 * i + j] = m->m[4 * i + j];
}

void MTX4_init_from_mtx3(const MTX3_s* rotation, const double translation[3], MTX4_s* out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out->m[4 * i + j] = rotation->m[3 * i + j];
        out->m[4 * i + 3] = translation[i];
    }
    // This bottom row makes w equal to 1 for every finite point, so the transform involves no
    // perspective division.
    out->m[12] = out->m[13] = out->m[14] = 0.0;
    out->m[15] = 1.0;
}

// Builds the rigid motion that carries the first frame onto the second. On refusal out becomes the
// identity and the return value is 0.
int MTX4_csys_to_csys(const double origin1[3], const double x1[3], const double y1[3], const double origin2[3],
                      const double x2[3], const double y2[3], MTX4_s* out) {
    MTX3_s f1, f2;
    if (!VEC3_is_finite(origin1) || !VEC3_is_finite(origin2)) {
        MTX4_identity(out);
        return RDEBUG_REFUSE(0, "MTX4_csys_to_csys", "an origin not finite");
    }
    // MTX3_init says what is wrong with the axes.
    const bool first = MTX3_init(x1, y1, &f1);
    // The second frame is built only if the first succeeded, which is also how the message knows
    // which one to name.
    if (!first || !MTX3_init(x2, y2, &f2)) {
        MTX4_identity(out);
        return RDEBUG_REFUSE(0, "MTX4_csys_to_csys", "axes of frame %d refused", first ? 2 : 1);
    }
    // A frame's rows are its axes, so F1 takes absolute to frame-1 coordinates
    // and F2^T takes frame-2 coordinates back: L = F2^T F1 maps X1 to X2.
    MTX3_s linear;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            linear.m[3 * i + j] = f2.m[i] * f1.m[j] + f2.m[3 + i] * f1.m[3 + j] + f2.m[6 + i] * f1.m[6 + j];
    double moved[3], translation[3];
    MTX3_vec_multiply(&linear, origin1, moved);
    // The translation makes origin1 land on origin2. With equal axes, origin1 = (1, 0, 0) and
    // origin2 = (0, 0, 5), it is (-1, 0, 5).
    VEC3_sub(origin2, moved, translation);
    MTX4_init_from_mtx3(&linear, translation, out);
    return 1;
}

// Replaces the 3x3 block by the orthogonal matrix nearest to it, favouring no axis, unlike
// MTX3_ortho_normalize. Translation and bottom row stay as they are, and a mirrored block of full
// rank stays mirrored.
int MTX4_ortho_normalize(MTX4_s* m) {
    if (!AllFinite(m->m, 16)) return RDEBUG_REFUSE(0, "MTX4_ortho_normalize", "matrix not finite");
    Eigen::Matrix3d a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a(i, j) = m->m[4 * i + j];
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Vector3d s = svd.singularValues();
    // Eigen sorts singular values in decreasing order, so testing the second against the first is
    // enough to establish rank 2.
    if (!(s(0) > 0.0) || s(1) <= kRankRatio * s(0))
        return RDEBUG_REFUSE(0, "MTX4_ortho_normalize", "rotation block of rank below 2: singular values %g, %g, %g",
                             s(0), s(1), s(2));
    // Polar factor U V^T. A block of rank 2 (its third singular value below the
    // ratio, of either sign) has no handedness of its own: its third direction is
    // completed right-handed from the other two.
    Eigen::Matrix3d q = svd.matrixU() * svd.matrixV().transpose();
    if (s(2) <= kRankRatio * s(0)) {
        Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
        // Flips only the direction of the smallest singular value, so the two directions the block
        // really determines are untouched.
        if (q.determinant() < 0.0) d(2, 2) = -1.0;
        q = svd.matrixU() * d * svd.matrixV().transpose();
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m->m[4 * i + j] = q(i, j);
    return 1;
}

int MTX4_rotation(const double point[3], const double axis[3], double angle_degrees, MTX4_s* out) {
    MTX3_s r;
    if (!VEC3_is_finite(point)) {
        MTX4_identity(out);
        return RDEBUG_REFUSE(0, "MTX4_rotation", "point (%g, %g, %g) not finite", point[0], point[1], point[2]);
    }
    // MTX3_rot_about_axis says what is wrong with the axis or angle.
    if (!MTX3_rot_about_axis(angle_degrees * Orvo::Math::kRadiansPerDegree, axis, &r)) {
        MTX4_identity(out);
        return RDEBUG_REFUSE(0, "MTX4_rotation", "axis or angle %g degrees refused", angle_degrees);
    }
    // p' = R (p - c) + c.
    double rc[3], t[3];
    MTX3_vec_multiply(&r, point, rc);
    // Choosing the translation as c - R c keeps the point fixed. For c = (1, 0, 0) and 90 degrees
    // about Z, R c is (0, 1, 0) and the translation (1, -1, 0).
    VEC3_sub(point, rc, t);
    MTX4_init_from_mtx3(&r, t, out);
    return 1;
}

double MTX4_clamp_w(double w) { return clamp_w(w); }

void MTX4_transform_point(const MTX4_s* m, const double p[3], double out[3]) {
    check_mappable(m, p);
    const double* a = m->m;
    // The clamp keeps the division below defined for points on or near the plane where w vanishes;
    // such points land far away instead of at infinity.
    const double w = clamp_w(a[12] * p[0] + a[13] * p[1] + a[14] * p[2] + a[15]);
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = (a[4 * i] * p[0] + a[4 * i + 1] * p[1] + a[4 * i + 2] * p[2] + a[4 * i + 3]) / w;
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// A direction has no position, so the translation, the bottom row and the division by w play no
// part. Any scale in the 3x3 block does change its length.
void MTX4_transform_vector(const MTX4_s* m, const double v[3], double out[3]) {
    check_mappable(m, v);
    const double* a = m->m;
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = a[4 * i] * v[0] + a[4 * i + 1] * v[1] + a[4 * i + 2] * v[2];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}
