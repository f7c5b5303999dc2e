// Vectors, orientation matrices and transforms: the conventions of the library
// pinned with non-commuting transforms, and the handling of bad input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "bedrock/error.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "testsupport/expect.h"

namespace {
constexpr double kPi = 3.141592653589793;
// NaN compares unequal to everything, itself included, so the tests below recognise its handling
// by return codes, zeroed outputs, exceptions or a byte comparison.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Builds the translation by hand so the element layout itself is pinned: sixteen values in row
// order, with the offset in the last column at indices 3, 7 and 11. Index 15 keeps the 1 that the
// identity put there.
MTX4_s translation(double x, double y, double z) {
    MTX4_s m;
    MTX4_identity(&m);
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}
}  // namespace

TEST(Vec3, UnitizeReportsShortZeroAndNonFiniteVectors) {
    const double v[3] = {3, 0, 4};
    double len = 0, u[3];
    EXPECT_EQ(VEC3_unitize(v, 1e-10, &len, u), 1);
    EXPECT_DOUBLE_EQ(len, 5.0);
    testsupport::ExpectNear3(u, 0.6, 0, 0.8, 1e-12);

    // The length is |v| for a short vector and 0 for a non-finite one; a zero
    // vector is refused whatever the tolerance (no division by its length).
    struct Case {
        // The two zero vectors with tolerances 0.0 and -1.0 matter most: a plain test of length
        // below tolerance lets both through (0 < 0 and 0 < -1 are false), and the division that
        // follows would give NaN.
        double v[3];
        double tolerance, length;
    } bad[] = {{{0, 0, 0}, 1e-10, 0},    {{1e-11, 0, 0}, 1e-10, 1e-11}, {{kNaN, 0, 0}, 1e-10, 0},
               {{kInf, 1, 0}, 1e-10, 0}, {{0, 0, 0}, 0.0, 0},           {{0, 0, 0}, -1.0, 0}};
    for (const auto& c : bad) {
        // The sevens show that a refusal still writes both outputs: the vector becomes zero and
        // the length is replaced, for instance by 1e-11 in the second case.
        double out[3] = {7, 7, 7};
        len = 7;
        EXPECT_EQ(VEC3_unitize(c.v, c.tolerance, &len, out), 0);
        testsupport::ExpectNear3(out, 0, 0, 0, 0);
        EXPECT_EQ(len, c.length);
    }
    // In place.
    double w[3] = {0, 2, 0};
    // The output may be the input array, and a null length pointer means the caller does not want
    // the length.
    EXPECT_EQ(VEC3_unitize(w, 1e-10, nullptr, w), 1);
    testsupport::ExpectNear3(w, 0, 1, 0, 1e-12);
}

// Below mode 90 the plain dot product; from 90 on that of the unit vectors, a
// vector shorter than 1e-10 counting as zero. The length and unit vector flag a
// vector shorter than 1e-10.
TEST(Vec3, DotInModeAndLengthWithUnit) {
    const double a[3] = {2, 0, 0}, b[3] = {3, 4, 0}, tiny[3] = {1e-11, 0, 0};
    // Plain product: 2 * 3 + 0 * 4 = 6. From mode 90 on, (1, 0, 0) . (0.6, 0.8, 0) = 0.6.
    EXPECT_EQ(VEC3_dot_in_mode(a, b, 89), 6.0);
    EXPECT_DOUBLE_EQ(VEC3_dot_in_mode(a, b, 90), 0.6);
    EXPECT_EQ(VEC3_dot_in_mode(tiny, a, 89), 2e-11);
    EXPECT_EQ(VEC3_dot_in_mode(tiny, a, 90), 0.0);
    double unit[3];
    int failed = -1;
    EXPECT_EQ(VEC3_length_and_unit(b, unit, &failed), 5.0);
    EXPECT_EQ(failed, 0);
    EXPECT_DOUBLE_EQ(unit[0], 0.6);
    EXPECT_DOUBLE_EQ(unit[1], 0.8);
    // The true length comes back even when the vector is too short, while the unit vector is
    // zeroed. The flag runs opposite to the result of VEC3_unitize: here 1 means failure.
    EXPECT_EQ(VEC3_length_and_unit(tiny, unit, &failed), 1e-11);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(unit[0], 0.0);
}

TEST(Vec3, AngleBetweenIsRightHandedAboutTheAxisInZeroToTwoPi) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, mz[3] = {0, 0, -1};
    // From x to y is a quarter turn seen along +z. Reversing the axis or swapping the vectors
    // gives the rest of the full turn, 2 pi - pi/2 = 3 pi/2.
    EXPECT_NEAR(VEC3_angle_between(x, y, z), kPi / 2, 1e-15);
    EXPECT_NEAR(VEC3_angle_between(x, y, mz), 3 * kPi / 2, 1e-15);
    EXPECT_NEAR(VEC3_angle_between(y, x, z), 3 * kPi / 2, 1e-15);
    const double mx[3] = {-1, 0, 0};
    EXPECT_NEAR(VEC3_angle_between(x, mx, z), kPi, 1e-15);
    EXPECT_EQ(VEC3_angle_between(x, x, z), 0.0);
    // The angle is about -1e-17. Adding 2 pi to bring it into range would round to 2 pi itself,
    // since doubles near 6.28 lie about 9e-16 apart, so the upper bound has to be checked as
    // strictly below.
    const double tiny[3] = {1, -1e-17, 0};
    const double a = VEC3_angle_between(x, tiny, z);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * kPi);
    const double zero[3] = {0, 0, 0}, nan3[3] = {kNaN, 0, 0};
    // A zero or non-finite vector has no direction; the answer is 0 rather than NaN or an
    // exception.
    EXPECT_EQ(VEC3_angle_between(zero, y, z), 0.0);
    EXPECT_EQ(VEC3_angle_between(nan3, y, z), 0.0);
    // An axis along neither side, zero or not finite, gives the unsigned angle
    // whichever way round a and b are.
    const double in_plane[3] = {1, 1, 0};
    // The vector (1, 1, 0) lies in the plane of x and y, so its dot product with x cross y is 0
    // and it cannot tell one turning sense from the other.
    for (const double* axis : {zero, nan3, in_plane}) {
        EXPECT_NEAR(VEC3_angle_between(x, y, axis), kPi / 2, 1e-15);
        EXPECT_NEAR(VEC3_angle_between(y, x, axis), kPi / 2, 1e-15);
    }
}

TEST(Vec3, PerpendicularIsDeterministicUnitAndPerpendicular) {
    // The rule: v x e_k, k the axis of v's smallest absolute component.
    const double z[3] = {0, 0, 1};
    double p[3];
    ASSERT_EQ(VEC3_ask_perpendicular(z, p), 1);
    // The x and y components of z tie at 0, so the earlier axis, x, is used.
    testsupport::ExpectNear3(p, 0, 1, 0, 1e-12);  // z x e_x
    const double v[3] = {0.3, -2.0, 5.0};
    ASSERT_EQ(VEC3_ask_perpendicular(v, p), 1);
    EXPECT_NEAR(VEC3_mag(p), 1.0, 1e-15);
    EXPECT_NEAR(VEC3_dot(p, v), 0.0, 1e-14);
    double q[3];
    VEC3_ask_perpendicular(v, q);
    // Zero tolerance: a second call with the same input must give exactly the same vector, so that
    // frames built on it are repeatable.
    testsupport::ExpectNear3(q, p[0], p[1], p[2], 0);
    const double zero[3] = {0, 0, 0}, inf3[3] = {kInf, 0, 0};
    EXPECT_EQ(VEC3_ask_perpendicular(zero, p), 0);
    testsupport::ExpectNear3(p, 0, 0, 0, 0);
    EXPECT_EQ(VEC3_ask_perpendicular(inf3, p), 0);
    // The axis is chosen by absolute size, whatever the signs; ties go to the
    // earlier axis.
    struct Case {
        // In the first three cases the smallest signed component sits on another axis than the
        // smallest absolute one: in (-3, 0.5, 2) a signed comparison would pick index 0 instead of
        // 1. The last case ties 1 with -1 and expects the earlier index.
        double v[3];
        int k;
    } cases[] = {{{-3, 0.5, 2}, 1}, {{1, -3, 2}, 0}, {{2, -5, 0.1}, 2}, {{2, 1, -1}, 1}};
    for (const Case& c : cases) {
        double e[3] = {0, 0, 0}, want[3];
        e[c.k] = 1;
        VEC3_cross(c.v, e, want);
        const double n = VEC3_mag(want);
        ASSERT_EQ(VEC3_ask_perpendicular(c.v, p), 1);
        testsupport::ExpectNear3(p, want[0] / n, want[1] / n, want[2] / n, 1e-15);
    }
}

TEST(Vec3, ParallelAndPerpendicularTests) {
    // Vector b points against a with a sideways part of only 1e-12 in 5, so opposite directions
    // count as parallel. Vector c leans by 1e-5, far over the tolerance of 1e-10.
    const double a[3] = {1, 0, 0}, b[3] = {-5, 1e-12, 0}, c[3] = {1, 1e-5, 0}, zero[3] = {0, 0, 0};
    EXPECT_TRUE(VEC3_is_parallel(a, b, 1e-10));
    EXPECT_FALSE(VEC3_is_parallel(a, c, 1e-10));
    // The zero vector is asymmetric by convention: parallel to anything tested here, yet not
    // perpendicular, although its dot product is 0.
    EXPECT_TRUE(VEC3_is_parallel(a, zero, 1e-10));
    const double d[3] = {0, 3, 1e-12};
    EXPECT_TRUE(VEC3_is_perpendicular(a, d, 1e-10));
    EXPECT_FALSE(VEC3_is_perpendicular(a, c, 1e-10));
    EXPECT_FALSE(VEC3_is_perpendicular(a, zero, 1e-10));
}

TEST(Mtx3, InitHoldsAxesAsRowsAndMapsIntoTheFrame) {
    const double x[3] = {0, 2, 0}, y[3] = {-1, 1, 0};
    MTX3_s m;
    ASSERT_EQ(MTX3_init(x, y, &m), 1);
    testsupport::ExpectNear3(m.m, 0, 1, 0, 1e-12);       // X row
    testsupport::ExpectNear3(m.m + 3, -1, 0, 0, 1e-12);  // Y row: y without its part along x
    testsupport::ExpectNear3(m.m + 6, 0, 0, 1, 1e-12);   // Z = X x Y
    EXPECT_TRUE(MTX3_is_ortho_normal(&m));
    const double p[3] = {1, 2, 3};
    double local[3], back[3];
    // Each local coordinate is the dot product of one row with p: (0, 1, 0) . (1, 2, 3) = 2, then
    // -1 and 3. Because the rows are orthonormal, the transpose undoes the mapping.
    MTX3_vec_multiply(&m, p, local);
    testsupport::ExpectNear3(local, 2, -1, 3, 1e-12);
    MTX3_vec_multiply_t(&m, local, back);
    testsupport::ExpectNear3(back, 1, 2, 3, 1e-12);

    // This y runs exactly against x, so nothing is left of it once its part along x is removed.
    const double par[3] = {0, -3, 0}, zero[3] = {0, 0, 0}, nan3[3] = {kNaN, 1, 0};
    EXPECT_EQ(MTX3_init(x, par, &m), 0);
    // The matrix still held the frame built above, so finding the identity shows that the refusal
    // overwrites it.
    EXPECT_TRUE(MTX3_is_identity(&m, 0));
    EXPECT_EQ(MTX3_init(zero, y, &m), 0);
    EXPECT_EQ(MTX3_init(x, nan3, &m), 0);
}

TEST(Mtx3, FrameBuildersFromOneOrTwoAxes) {
    MTX3_s m;
    const double z[3] = {0, 0, 3};
    ASSERT_EQ(MTX3_init_z(z, &m), 1);
    EXPECT_TRUE(MTX3_is_ortho_normal(&m));
    // Only the Z row is fixed by the input. X and Y are a free choice, so they are checked through
    // orthonormality alone.
    testsupport::ExpectNear3(m.m + 6, 0, 0, 1, 1e-12);
    // Z has priority: y loses its part along z2, (1, 1, 5) becoming (1, 1, 0), and is then scaled
    // to length 1.
    const double y[3] = {1, 1, 5}, z2[3] = {0, 0, 2};
    ASSERT_EQ(MTX3_init_y_z(y, z2, &m), 1);
    EXPECT_TRUE(MTX3_is_ortho_normal(&m));
    testsupport::ExpectNear3(m.m + 3, std::sqrt(0.5), std::sqrt(0.5), 0, 1e-12);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(MTX3_init_z(zero, &m), 0);
    EXPECT_EQ(MTX3_init_y_z(z2, z2, &m), 0);
    // Lengths 2, 3 and 4 are dropped; only the directions enter the frame.
    const double a[3] = {2, 0, 0}, b[3] = {0, 3, 0}, c[3] = {0, 0, 4};
    ASSERT_EQ(MTX3_init_x_y_z(a, b, c, &m), 1);
    EXPECT_TRUE(MTX3_is_identity(&m, 1e-15));
    EXPECT_EQ(MTX3_init_x_y_z(a, zero, c, &m), 0);
}

TEST(Mtx3, OrthoNormalCheckAndRepair) {
    MTX3_s left = {{1, 0, 0, 0, 1, 0, 0, 0, -1}};
    EXPECT_FALSE(MTX3_is_ortho_normal(&left));  // left-handed
    // Repair by rows: (2, 0, 0) becomes x; (1, 1, 0) without its x part becomes y; the third row
    // becomes z. The first row keeps its direction rather than sharing the correction with the
    // second.
    MTX3_s skew = {{2, 0, 0, 1, 1, 0, 0, 0, 7}};
    EXPECT_FALSE(MTX3_is_ortho_normal(&skew));
    EXPECT_TRUE(MTX3_ortho_normalize(&skew));
    EXPECT_TRUE(MTX3_is_identity(&skew, 1e-15));
    // The result tells whether the matrix was changed, not whether it is good. A matrix that
    // cannot be repaired throws instead, unlike MTX4_ortho_normalize, which reports that by
    // returning 0.
    EXPECT_FALSE(MTX3_ortho_normalize(&skew));  // already orthonormal: unchanged
    MTX3_s nanm = {{kNaN, 0, 0, 0, 1, 0, 0, 0, 1}};
    EXPECT_FALSE(MTX3_is_ortho_normal(&nanm));
    EXPECT_THROW(MTX3_ortho_normalize(&nanm), Orvo::Error::Severe);
    MTX3_s flat = {{1, 0, 0, 2, 0, 0, 0, 0, 1}};
    EXPECT_THROW(MTX3_ortho_normalize(&flat), Orvo::Error::Severe);
}

TEST(Mtx3, RotationIsRightHandedAndMultiplyAppliesFirstThenSecond) {
    const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    MTX3_s rz, rx, both;
    // Angles are in radians here, whereas MTX4_rotation takes degrees.
    ASSERT_EQ(MTX3_rot_about_axis(kPi / 2, z, &rz), 1);
    ASSERT_EQ(MTX3_rot_about_axis(kPi / 2, x, &rx), 1);
    double v[3];
    MTX3_vec_multiply(&rz, x, v);
    testsupport::ExpectNear3(v, 0, 1, 0, 1e-12);  // right-handed about +z: x turns to y

    // Apply rz, then rx: x -> y -> z. The other order leaves x -> x -> y.
    MTX3_multiply(&rz, &rx, &both);
    MTX3_vec_multiply(&both, x, v);
    testsupport::ExpectNear3(v, 0, 0, 1, 1e-12);
    MTX3_multiply(&rx, &rz, &both);
    MTX3_vec_multiply(&both, x, v);
    testsupport::ExpectNear3(v, 0, 1, 0, 1e-12);

    // multiply_t(a, b) = b a^T: rotating a frame's rows' first axis.
    MTX3_s f;
    const double du[3] = {0, 1, 0}, n[3] = {0, 0, 1}, nxdu[3] = {-1, 0, 0};
    ASSERT_EQ(MTX3_init_x_y_z(du, nxdu, n, &f), 1);
    MTX3_s r;
    MTX3_multiply_t(&f, &rz, &r);
    // The transpose of f has du, nxdu and n as columns, so column 0 of the product, at indices 0,
    // 3 and 6, is rz applied to du: (0, 1, 0) turns to (-1, 0, 0).
    testsupport::ExpectNear3(std::array<double, 3>{r.m[0], r.m[3], r.m[6]}, -1, 0, 0,
                             1e-12);  // du turned a quarter about n

    // In place.
    MTX3_multiply(&rz, &rz, &rz);
    MTX3_vec_multiply(&rz, x, v);
    testsupport::ExpectNear3(v, -1, 0, 0, 1e-12);

    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(MTX3_rot_about_axis(1.0, zero, &r), 0);
    EXPECT_EQ(MTX3_rot_about_axis(kNaN, z, &r), 0);
}

TEST(Mtx4, PointMappingUsesColumnsAndClampsW) {
    MTX4_s m = translation(1, 2, 3);
    const double p[3] = {1, 1, 1};
    double out[3];
    MTX4_transform_point(&m, p, out);
    testsupport::ExpectNear3(out, 2, 3, 4, 1e-12);
    // A vector is a direction, so the translation does not touch it.
    MTX4_transform_vector(&m, p, out);
    testsupport::ExpectNear3(out, 1, 1, 1, 1e-12);
    // Projective row giving w = 0 and a tiny negative w: kept at +-1e-19.
    MTX4_s proj = translation(0, 0, 0);
    // With the rest of the bottom row zero, w equals element 15. The clamp divides by 1e-19
    // instead of 0, giving 1e-11 here; a tiny negative w keeps its sign and gives -1e-11.
    proj.m[15] = 0.0;
    const double q[3] = {1e-30, 0, 0};
    MTX4_transform_point(&proj, q, out);
    EXPECT_DOUBLE_EQ(out[0], 1e-30 / 1e-19);
    proj.m[15] = -1e-25;
    MTX4_transform_point(&proj, q, out);
    EXPECT_DOUBLE_EQ(out[0], -1e-30 / 1e-19);
    // An ordinary w is divided out: (4, 6, 8) / 2 = (2, 3, 4).
    proj.m[15] = 2.0;
    const double r[3] = {4, 6, 8};
    MTX4_transform_point(&proj, r, out);
    testsupport::ExpectNear3(out, 2, 3, 4, 1e-12);
    const double bad[3] = {kNaN, 0, 0};
    // Mapping has no status to return, so non-finite input or a non-finite matrix element raises
    // an error.
    EXPECT_THROW(MTX4_transform_point(&proj, bad, out), Orvo::Error::Severe);
    proj.m[5] = kInf;
    EXPECT_THROW(MTX4_transform_vector(&proj, r, out), Orvo::Error::Severe);
}

TEST(Box3, FieldsRunMinMaxPerAxis) {
    // The initialiser fills the fields in declaration order, axis by axis, so the fourth value is
    // max_y. Grouping all minima before the maxima would break code that reads the box as six
    // consecutive doubles.
    const BOX3_s b = {1, 2, 3, 4, 5, 6};
    const double* d = &b.min_x;
    EXPECT_EQ(offsetof(BOX3_s, max_x), sizeof(double));
    EXPECT_EQ(offsetof(BOX3_s, min_y), 2 * sizeof(double));
    EXPECT_EQ(offsetof(BOX3_s, max_z), 5 * sizeof(double));
    EXPECT_EQ(b.max_y, 4.0);
    EXPECT_EQ(d[0], 1.0);
}

TEST(Mtx4, MultiplyAppliesFirstThenSecond) {
    MTX4_s t = translation(1, 0, 0), r, tr, rt;
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    ASSERT_EQ(MTX4_rotation(o, z, 90.0, &r), 1);
    const double p[3] = {0, 0, 0};
    double out[3];
    // The origin moves to (1, 0, 0) and the quarter turn takes it to (0, 1, 0). In the other order
    // the turn leaves the origin alone and only the translation shows.
    MTX4_multiply(&t, &r, &tr);  // translate, then rotate
    MTX4_transform_point(&tr, p, out);
    testsupport::ExpectNear3(out, 0, 1, 0, 1e-12);
    MTX4_multiply(&r, &t, &rt);  // rotate, then translate
    MTX4_transform_point(&rt, p, out);
    testsupport::ExpectNear3(out, 1, 0, 0, 1e-12);
    MTX4_multiply(&t, &r, &t);  // in place
    EXPECT_TRUE(MTX4_is_equal(&t, &tr, 0));
}

TEST(Mtx4, RotationAboutALineInDegrees) {
    const double c[3] = {1, 1, 0}, z[3] = {0, 0, 2};
    MTX4_s m;
    ASSERT_EQ(MTX4_rotation(c, z, 90.0, &m), 1);
    // Relative to the centre, p is (1, 0, 5); the quarter turn makes it (0, 1, 5), and adding the
    // centre back gives (1, 2, 5). The axis has length 2 and need not be a unit vector.
    const double p[3] = {2, 1, 5};
    double out[3];
    MTX4_transform_point(&m, p, out);
    testsupport::ExpectNear3(out, 1, 2, 5, 1e-12);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(MTX4_rotation(c, zero, 90.0, &m), 0);
    // A refused rotation replaces the previous matrix with the identity.
    EXPECT_TRUE(MTX4_is_identity(&m, 0));
}

TEST(Mtx4, InvertRoundTripsAndRefusesSingular) {
    MTX4_s r, t = translation(3, -2, 1), m, inv, prod;
    const double c[3] = {1, 2, 3}, a[3] = {1, 1, 0};
    MTX4_rotation(c, a, 33.0, &r);
    MTX4_multiply(&r, &t, &m);
    // Element 15 divides every mapped point, so 2 halves the result. The inverse has to handle it
    // instead of assuming a rigid motion.
    m.m[15] = 2.0;  // a scale
    ASSERT_EQ(MTX4_invert(&m, &inv), 1);
    MTX4_multiply(&m, &inv, &prod);
    EXPECT_TRUE(MTX4_is_identity(&prod, 1e-12));
    MTX4_s sing = translation(0, 0, 0);
    sing.m[5] = 0.0;
    // A refused inversion leaves the output alone, unlike MTX4_rotation and MTX4_csys_to_csys,
    // which write the identity.
    MTX4_s untouched = translation(9, 9, 9);
    EXPECT_EQ(MTX4_invert(&sing, &untouched), 0);
    EXPECT_EQ(untouched.m[3], 9.0);
    sing.m[5] = kNaN;
    EXPECT_EQ(MTX4_invert(&sing, &untouched), 0);
}

TEST(Mtx4, CsysToCsysCarriesFrameOneOntoFrameTwo) {
    const double o1[3] = {1, 0, 0}, x1[3] = {1, 0, 0}, y1[3] = {0, 1, 0};
    const double o2[3] = {0, 0, 5}, x2[3] = {0, 1, 0}, y2[3] = {0, 0, 1};
    MTX4_s m;
    ASSERT_EQ(MTX4_csys_to_csys(o1, x1, y1, o2, x2, y2, &m), 1);
    double out[3];
    MTX4_transform_point(&m, o1, out);
    testsupport::ExpectNear3(out, 0, 0, 5, 1e-12);
    const double p[3] = {2, 3, 4};  // o1 + 1 X1 + 3 Y1 + 4 Z1
    MTX4_transform_point(&m, p, out);
    testsupport::ExpectNear3(out, 4, 1, 8, 1e-12);  // o2 + 1 X2 + 3 Y2 + 4 Z2, Z2 = (1, 0, 0)
    // A degenerate frame, by its axes or by a non-finite origin of either
    // frame, answers 0 and the identity.
    const double bad[3] = {0, 0, 0}, far[3] = {kInf, 0, 0}, nan3[3] = {0, kNaN, 0};
    MTX4_s identity;
    MTX4_identity(&identity);
    struct Case {
        // Each case spoils one argument; y1 and x2 stay good throughout.
        const double *o1, *x1, *o2, *y2;
    } cases[] = {{o1, bad, o2, y2}, {far, x1, o2, y2}, {o1, x1, nan3, y2}, {o1, x1, o2, bad}};
    for (const Case& c : cases) {
        m = translation(7, 7, 7);
        EXPECT_EQ(MTX4_csys_to_csys(c.o1, c.x1, y1, c.o2, x2, c.y2, &m), 0);
        EXPECT_TRUE(MTX4_is_equal(&m, &identity, 0.0));
    }
}

TEST(Mtx4, OrthoNormalizeKeepsARotationAndRepairsNoise) {
    MTX4_s r;
    const double c[3] = {1, 2, 3}, a[3] = {0.2, 1, -0.4};
    MTX4_rotation(c, a, 71.0, &r);
    MTX4_s noisy = r;
    noisy.m[0] += 1e-6;
    noisy.m[6] -= 2e-6;
    ASSERT_EQ(MTX4_ortho_normalize(&noisy), 1);
    MTX3_s q;
    MTX4_ask_rotation(&noisy, &q);
    EXPECT_TRUE(MTX3_is_ortho_normal(&q));
    EXPECT_TRUE(MTX4_is_equal(&noisy, &r, 1e-5));
    // Only the 3 by 3 block is corrected; the translation must survive exactly.
    EXPECT_EQ(noisy.m[3], r.m[3]);
    MTX4_s flat = translation(0, 0, 0);
    // One independent row remains, too few to define a frame.
    flat.m[5] = flat.m[10] = 0.0;
    EXPECT_EQ(MTX4_ortho_normalize(&flat), 0);
}

// A reflection stays a reflection; a block of rank 2 is completed to a
// right-handed frame (third row = first x second); a block not finite or of
// rank below 2, within 1e-12 of its largest singular value, is left as it was.
TEST(Mtx4, OrthoNormalizeKeepsHandednessCompletesRankTwoAndRefusesTheRest) {
    MTX4_s mirror = translation(1, 2, 3);
    // Reverses z, making the determinant -1. The small term in element 1 gives the routine
    // something to correct.
    mirror.m[10] = -1.0;
    mirror.m[1] = 1e-7;
    ASSERT_EQ(MTX4_ortho_normalize(&mirror), 1);
    MTX3_s q;
    MTX4_ask_rotation(&mirror, &q);
    // The rows are checked by their dot products because MTX3_is_ortho_normal rejects every
    // left-handed matrix.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(VEC3_dot(q.m + 3 * i, q.m + 3 * j), i == j ? 1.0 : 0.0, 1e-12);
    EXPECT_NEAR(MTX3_determinant(&q), -1.0, 1e-12);

    // The last block's third row is noise pointing the left-handed way: still rank 2.
    const double blocks[][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 0},
                                {0, 1, 0, 1, 0, 0, 0, 0, 0},
                                {0, 2, 0, 0, 0, 3, 0, 0, 0},
                                {1, 0, 0, 0, 1, 0, 0, 0, -1e-14}};
    for (const auto& b : blocks) {
        MTX4_s m = translation(4, 5, 6);
        // Copies nine packed values into rows of four, stepping over the translation column.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m.m[4 * i + j] = b[3 * i + j];
        ASSERT_EQ(MTX4_ortho_normalize(&m), 1);
        MTX4_ask_rotation(&m, &q);
        EXPECT_TRUE(MTX3_is_ortho_normal(&q));
        double third[3];
        VEC3_cross(q.m, q.m + 3, third);
        testsupport::ExpectNear3(q.m + 6, third[0], third[1], third[2], 1e-12);
        // The two independent rows keep their directions.
        for (int i = 0; i < 2; ++i) {
            const double n = VEC3_mag(b + 3 * i);
            testsupport::ExpectNear3(q.m + 3 * i, b[3 * i] / n, b[3 * i + 1] / n, b[3 * i + 2] / n, 1e-12);
        }
        EXPECT_EQ(m.m[3], 4.0);
    }

    for (double bad : {kNaN, kInf}) {
        MTX4_s m = translation(1, 2, 3);
        m.m[5] = bad;
        MTX4_s before = m;
        EXPECT_EQ(MTX4_ortho_normalize(&m), 0);
        // Compared as bytes, since an element comparison would fail on the NaN even when nothing
        // changed.
        EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    }
    MTX4_s thin = translation(0, 0, 0);
    // The singular values are 1, 1e-14 and 0. The second falls under the 1e-12 threshold, so the
    // rank counts as 1.
    thin.m[5] = 1e-14;
    thin.m[10] = 0.0;
    const MTX4_s before = thin;
    EXPECT_EQ(MTX4_ortho_normalize(&thin), 0);
    EXPECT_EQ(std::memcmp(&thin, &before, sizeof thin), 0);
}

// The tolerances, length factors and the cu0007 setting are shared state, so this test puts back
// what it changes. It uses EXPECT checks, which carry on after a failure and so still reach the
// restoring calls.
TEST(Tolerances, DefaultsSettersAndRefusals) {
    // The length factors: model (millimetres) to kernel (metres) first, then back.
    EXPECT_DOUBLE_EQ(pxsfac.part_to_kernel, 0.001);
    EXPECT_DOUBLE_EQ(pxsfac.kernel_to_part, 1000.0);
    EXPECT_DOUBLE_EQ(EQ_ask_length_squared_tolerance(), EQ_ask_length_tolerance() * EQ_ask_length_tolerance());
    EQ_set_length_tolerance(1e-3);
    EXPECT_DOUBLE_EQ(EQ_ask_length_tolerance(), 1e-3);
    EXPECT_THROW(EQ_set_length_tolerance(0.0), Orvo::Error::Severe);
    EXPECT_THROW(EQ_set_number_tolerance(kNaN), Orvo::Error::Severe);
    EQ_reset_tolerances();
    EXPECT_DOUBLE_EQ(EQ_ask_length_tolerance(), 1e-5);
    EXPECT_DOUBLE_EQ(EQ_ask_number_tolerance(), 1e-10);
    EXPECT_FALSE(EQ_is_equal(kNaN, kNaN, 1.0));
    // The difference is -1, which would pass a comparison with 1e-3 made without taking its
    // absolute value.
    EXPECT_FALSE(EQ_is_equal(0.0, 1.0, 1e-3));  // a difference of either sign counts
    EXPECT_TRUE(EQ_is_equal(1.0, 1.0 + 1e-4, 1e-3));
    EQ_set_number_tolerance(1e-8);
    EXPECT_DOUBLE_EQ(EQ_ask_number_tolerance(), 1e-8);
    EQ_reset_tolerances();
    EXPECT_DOUBLE_EQ(EQ_ask_number_tolerance(), 1e-10);
    // One setter call updates both factors, keeping them reciprocal: 0.0254 one way and about
    // 39.37 the other.
    PXSFAC_set_part_to_kernel(0.0254);
    EXPECT_DOUBLE_EQ(pxsfac.part_to_kernel, 0.0254);
    EXPECT_DOUBLE_EQ(pxsfac.kernel_to_part, 1 / 0.0254);
    EXPECT_DOUBLE_EQ(txsfac_read_tvzw(), 1 / 0.0254);
    EXPECT_THROW(PXSFAC_set_part_to_kernel(-1), Orvo::Error::Severe);
    PXSFAC_set_part_to_kernel(0.001);
    const int saved = cu0007();
    cu0008(1);
    EXPECT_EQ(cu0007(), 1);
    cu0008(saved);
}

TEST(Mtx3, IsEqualComparesEveryElementWithinTheTolerance) {
    MTX3_s a;
    MTX3_identity(&a);
    for (int i = 0; i < 9; ++i) {
        MTX3_s b = a;
        // The steps of 0.9e-10 and 1.1e-10 bracket the tolerance instead of landing on it, where
        // rounding of 1 + 1e-10 could decide the result.
        b.m[i] += 0.9e-10;
        EXPECT_TRUE(MTX3_is_equal(&a, &b, 1e-10)) << i;
        // Restarts from a's element so the first step does not add to this one, and goes downwards
        // so that negative differences are covered too.
        b.m[i] = a.m[i] - 1.1e-10;
        EXPECT_FALSE(MTX3_is_equal(&a, &b, 1e-10)) << i;
        // Every ordering comparison with NaN is false, so a check that only looks for a difference
        // above the tolerance would call these matrices equal.
        b.m[i] = kNaN;
        EXPECT_FALSE(MTX3_is_equal(&a, &b, 1e-10)) << i;
    }
}
