// "QVMatrix", an orientation-matrix entity, and the static maths of "MathUtils".
#include <cmath>

#include "automation/ja_math_utils.h"
#include "automation/ja_protocol.h"
#include "automation/ja_qvmatrix.h"
#include "automation/jax_common.h"
#include "core/matrix.h"
#include "numera/mtx.h"
#include "numera/vector.h"

namespace {

// A matrix whose determinant is not above this in magnitude is singular. The
// bound is absolute, as the host's callers know it: a uniformly small matrix
// (1e-4 times the identity, determinant 1e-12) is singular too.
constexpr double kSingularDeterminant = 1e-10;

double Determinant(const MTX3_s& m) {
    const double* a = m.m;
    // Expansion along the first column.
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[3] * (a[1] * a[8] - a[2] * a[7]) + a[6] * (a[1] * a[5] - a[2] * a[4]);
}

}  // namespace

int JAX_MATRIX_get_element(tag_t object, MTX3_s* orientation) {
    MATRIX_ask_matrix(object, orientation);
    return 0;
}

// A matrix that is not finite has no orthonormal form (an infinite entry
// gives an infinite determinant): refused like a singular one.
int JAX_MATH_UTILS_orthonormalize(const MTX3_s* original, MTX3_s* orthoMatrix) {
    if (!Orvo::Math::AllFinite(original->m, 9) || !(std::fabs(Determinant(*original)) > kSingularDeterminant))
        return JA_ERR_GENERAL;
    *orthoMatrix = *original;
    MTX3_ortho_normalize(orthoMatrix);
    return 0;
}

// A matrix or an input that is not finite has no product: refused, the result
// left as it was.
int JAX_MATH_UTILS_multiply_matrix_and_vector(const MTX3_s* matrix, const Orvo::Math::Vector3* originalVector,
                                              Orvo::Math::Vector3* transformedVector) {
    if (!Orvo::Math::AllFinite(matrix->m, 9) || !Orvo::Math::AllFinite(originalVector->data(), 3))
        return JA_ERR_GENERAL;
    JA__in_matrix_axes(*matrix, originalVector->data(), transformedVector->data());
    return 0;
}

int JAX_MATH_UTILS_multiply_matrix_and_point(const MTX3_s* matrix, const Orvo::Math::Point3* originalPoint,
                                             Orvo::Math::Point3* transformedPoint) {
    if (!Orvo::Math::AllFinite(matrix->m, 9) || !Orvo::Math::AllFinite(originalPoint->data(), 3))
        return JA_ERR_GENERAL;
    JA__in_matrix_axes(*matrix, originalPoint->data(), transformedPoint->data());
    return 0;
}
