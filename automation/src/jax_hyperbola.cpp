// "Hyperbola" and "HyperbolaCollection": a hyperbola's semi-axis lengths and its
// y extent, read and written; the hyperbolas of a part.
#include <cmath>

#include "automation/ja_curve_collection.h"
#include "automation/ja_hyperbola.h"
#include "automation/ja_hyperbola_collection.h"
#include "automation/jax_common.h"
#include "core/entity_types.h"
#include "curves/conic_services.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/update.h"
#include "numera/tol.h"

namespace {

// Creation and enumeration both use this value, so a hyperbola made here is one the collection
// finds; the two uses must stay the same.
constexpr int kHyperbolaSubtype = 4;

// Fills both slots in one call: the semi-transverse length in slot 0, the semi-conjugate length in
// slot 1. The getters and es0625 in the setter depend on that order.
void Sizes(tag_t hyperbola, double sizes[2]) { es0615(&hyperbola, sizes); }
// Slot 0 is the minimum, slot 1 the maximum. Unlike the ellipse's limits, these are handed on as
// read, with no conversion that needs the sizes.
void Limits(tag_t hyperbola, double limits[2]) { es0611(&hyperbola, limits); }

}  // namespace

// Returns 0 when both limits are finite, each is further from zero than the length tolerance, and
// they differ by more than the number tolerance; otherwise JA_ERR_HYPERBOLA_DY. With tolerances
// well below 1, -5 and 5 pass, while 0 and 10 are refused for the zero and 5 and 5 for being
// equal.
int JA__check_hyperbola_d_y(double minimumDY, double maximumDY) {
    const double tolerance = EQ_ask_length_tolerance();
    const bool apart = std::fabs(minimumDY - maximumDY) > EQ_ask_number_tolerance();
    // An infinite limit beside an ordinary one would pass the distance tests, so finiteness needs
    // its own test.
    const bool finite = std::isfinite(minimumDY) && std::isfinite(maximumDY);
    return finite && std::fabs(minimumDY) > tolerance && std::fabs(maximumDY) > tolerance && apart ? 0 : JA_ERR_HYPERBOLA_DY;
}

int JAX_HYPERBOLA_get_semi_transverse_length(tag_t object, double* semiTransverseLength) {
    double sizes[2];
    Sizes(object, sizes);
    *semiTransverseLength = sizes[0];
    return 0;
}

int JAX_HYPERBOLA_get_semi_conjugate_length(tag_t object, double* semiConjugateLength) {
    double sizes[2];
    Sizes(object, sizes);
    *semiConjugateLength = sizes[1];
    return 0;
}

int JAX_HYPERBOLA_get_minimum_d_y(tag_t object, double* minimumDY) {
    double limits[2];
    Limits(object, limits);
    *minimumDY = limits[0];
    return 0;
}

int JAX_HYPERBOLA_get_maximum_d_y(tag_t object, double* maximumDY) {
    double limits[2];
    Limits(object, limits);
    *maximumDY = limits[1];
    return 0;
}

int JAX_HYPERBOLA_get_semi_lengths(tag_t object, double* semiTransverseLength, double* semiConjugateLength) {
    double sizes[2];
    Sizes(object, sizes);
    *semiTransverseLength = sizes[0];
    *semiConjugateLength = sizes[1];
    return 0;
}

// Signs are dropped; a length below the length tolerance (or not finite) is refused.
int JAX_HYPERBOLA_set_semi_lengths(tag_t object, double semiTransverseLength, double semiConjugateLength) {
    JA__begin_conic_size_write(object);
    // The signs go before the test, so -3 is tested and stored as 3.
    const double sizes[2] = {std::fabs(semiTransverseLength), std::fabs(semiConjugateLength)};
    if (const int refused =
            JA__check_conic_sizes(sizes[0], sizes[1], JA_ERR_HYPERBOLA_TRANSVERSE, JA_ERR_HYPERBOLA_CONJUGATE))
        return refused;
    es0625(&object, sizes);
    JA__end_conic_size_write(object);
    return 0;
}

int JAX_HYPERBOLA_get_d_y_widths(tag_t object, double* minimumDY, double* maximumDY) {
    double limits[2];
    Limits(object, limits);
    *minimumDY = limits[0];
    *maximumDY = limits[1];
    return 0;
}

// Signs are kept here, unlike those of the semi-axis lengths: a limit of -5 is stored as -5. Both
// limits are replaced together, since the check needs the pair.
int JAX_HYPERBOLA_set_d_y_widths(tag_t object, double minimumDY, double maximumDY) {
    JA__begin_conic_size_write(object);
    if (const int refused = JA__check_hyperbola_d_y(minimumDY, maximumDY)) return refused;
    const double limits[2] = {minimumDY, maximumDY};
    es0621(&object, limits);
    JA__end_conic_size_write(object);
    return 0;
}

int JAX_HYPERBOLA_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__subtype_enumerate(part, ES_CONIC_TYPE, kHyperbolaSubtype, tag, state);
}

namespace {

// The lengths are tested first, so when both pairs are bad the caller gets the length error.
int CheckHyperbola(double a, double b, double minimumDY, double maximumDY) {
    if (const int refused = JA__check_conic_sizes(a, b, JA_ERR_HYPERBOLA_TRANSVERSE, JA_ERR_HYPERBOLA_CONJUGATE))
        return refused;
    return JA__check_hyperbola_d_y(minimumDY, maximumDY);
}

// Both create functions end here. The lengths are stored without sign, the limits as given, and
// nothing is created unless the checks pass.
int Hyperbola(tag_t part, const Orvo::Math::Point3& center, double a, double b, double minimumDY, double maximumDY,
              double rotation, tag_t matrix, tag_t* hyperbola) {
    if (const int refused = CheckHyperbola(a, b, minimumDY, maximumDY)) return refused;
    const double sizes[2] = {std::fabs(a), std::fabs(b)}, limits[2] = {minimumDY, maximumDY};
    return JA__create_conic(part, kHyperbolaSubtype, center, sizes, limits, rotation, matrix, hyperbola);
}

}  // namespace

int JAX_CURVES_create_hyperbola(tag_t object, const Orvo::Math::Point3* center, double semiTransverseLength,
                                double semiConjugateLength, double minimumDY, double maximumDY, double rotationAngle,
                                tag_t matrix, tag_t* hyperbola) {
    *hyperbola = NULL_TAG;
    // Tested before the part is looked up; the caller's tag is already null by then.
    if (matrix == NULL_TAG) return JA_ERR_NULL_MATRIX;
    return Hyperbola(PART_ask_part_of_object(object), *center, semiTransverseLength, semiConjugateLength, minimumDY,
                     maximumDY, rotationAngle, matrix, hyperbola);
}

// The values are tested before the matrix is made.
int JAX_CURVES_create_hyperbola(tag_t object, const Orvo::Math::Point3* center, const Orvo::Math::Vector3* xDirection,
                                const Orvo::Math::Vector3* yDirection, double semiTransverseLength,
                                double semiConjugateLength, double minimumDY, double maximumDY, tag_t* hyperbola) {
    *hyperbola = NULL_TAG;
    // A refusal here leaves the part without a matrix that no hyperbola would use.
    if (const int refused = CheckHyperbola(semiTransverseLength, semiConjugateLength, minimumDY, maximumDY))
        return refused;
    const tag_t part = PART_ask_part_of_object(object);
    tag_t matrix = NULL_TAG;
    if (const int refused = JA__matrix_of_directions(part, *xDirection, *yDirection, &matrix)) return refused;
    // The rotation is 0.0 because the directions already set the orientation through the matrix.
    // The checks run again inside on the same values.
    return Hyperbola(part, *center, semiTransverseLength, semiConjugateLength, minimumDY, maximumDY, 0.0, matrix,
                     hyperbola);
}
