// "Parabola" and "ParabolaCollection": a parabola's focal length (a quarter of
// its first size) and its y extent, read and written; the parabolas of a part.
#include <cmath>

#include "automation/ja_curve_collection.h"
#include "automation/ja_parabola.h"
#include "automation/ja_parabola_collection.h"
#include "automation/jax_common.h"
#include "core/entity_types.h"
#include "curves/conic_services.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/update.h"
#include "numera/numbered.h"
#include "numera/tol.h"

namespace {

constexpr int kParabolaSubtype = 3;
// The first size of a parabola is four times its focal length.
constexpr double kSizePerFocalLength = 4.0;

void Limits(tag_t parabola, double limits[2]) { es0611(&parabola, limits); }

// The y extent: two finite values apart beyond the number tolerance.
int CheckWidths(double minimumDY, double maximumDY) {
    const bool finite = std::isfinite(minimumDY) && std::isfinite(maximumDY);
    return finite && std::fabs(minimumDY - maximumDY) > EQ_ask_number_tolerance() ? 0 : JA_ERR_PARABOLA_DY;
}

}  // namespace

int JAX_PARABOLA_get_focal_length(tag_t object, double* focalLength) {
    double sizes[2];
    es0615(&object, sizes);
    *focalLength = sizes[0] / kSizePerFocalLength;
    return 0;
}

int JAX_PARABOLA_get_minimum_d_y(tag_t object, double* minimumDY) {
    double limits[2];
    Limits(object, limits);
    *minimumDY = limits[0];
    return 0;
}

int JAX_PARABOLA_get_maximum_d_y(tag_t object, double* maximumDY) {
    double limits[2];
    Limits(object, limits);
    *maximumDY = limits[1];
    return 0;
}

// The sign is dropped; a focal length of zero is refused (so is one that is no
// number).
int JAX_PARABOLA_set_focal_length(tag_t object, double focalLength) {
    JA__begin_conic_size_write(object);
    const double f = std::fabs(focalLength);
    int zero = 0;
    if (!std::isfinite(f) || h805(f, 0.0, 0, &zero)) return JA_ERR_FOCAL_LENGTH;
    double sizes[2];
    es0615(&object, sizes);
    sizes[0] = kSizePerFocalLength * f;
    es0625(&object, sizes);
    JA__end_conic_size_write(object);
    return 0;
}

int JAX_PARABOLA_get_d_y_widths(tag_t object, double* minimumDY, double* maximumDY) {
    double limits[2];
    Limits(object, limits);
    *minimumDY = limits[0];
    *maximumDY = limits[1];
    return 0;
}

// The two values must be finite and differ beyond the number tolerance; either
// order is taken.
int JAX_PARABOLA_set_d_y_widths(tag_t object, double minimumDY, double maximumDY) {
    JA__begin_conic_size_write(object);
    if (const int refused = CheckWidths(minimumDY, maximumDY)) return refused;
    const double limits[2] = {minimumDY, maximumDY};
    es0621(&object, limits);
    JA__end_conic_size_write(object);
    return 0;
}

int JAX_PARABOLA_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__subtype_enumerate(part, ES_CONIC_TYPE, kParabolaSubtype, tag, state);
}

namespace {

int CheckParabola(double focalLength, double minimumDY, double maximumDY) {
    int zero = 0;
    if (!std::isfinite(focalLength) || h805(std::fabs(focalLength), 0.0, 0, &zero)) return JA_ERR_FOCAL_LENGTH;
    return CheckWidths(minimumDY, maximumDY);
}

int Parabola(tag_t part, const Orvo::Math::Point3& center, double f, double minimumDY, double maximumDY,
             double rotation, tag_t matrix, tag_t* parabola) {
    if (const int refused = CheckParabola(f, minimumDY, maximumDY)) return refused;
    const double sizes[2] = {kSizePerFocalLength * std::fabs(f), 0.0}, limits[2] = {minimumDY, maximumDY};
    return JA__create_conic(part, kParabolaSubtype, center, sizes, limits, rotation, matrix, parabola);
}

}  // namespace

int JAX_CURVES_create_parabola(tag_t object, const Orvo::Math::Point3* center, double focalLength, double minimumDY,
                               double maximumDY, double rotationAngle, tag_t matrix, tag_t* parabola) {
    *parabola = NULL_TAG;
    if (matrix == NULL_TAG) return JA_ERR_NULL_MATRIX;
    return Parabola(PART_ask_part_of_object(object), *center, focalLength, minimumDY, maximumDY, rotationAngle, matrix,
                    parabola);
}

// The values are tested before the matrix is made.
int JAX_CURVES_create_parabola(tag_t object, const Orvo::Math::Point3* center, const Orvo::Math::Vector3* xDirection,
                               const Orvo::Math::Vector3* yDirection, double focalLength, double minimumDY,
                               double maximumDY, tag_t* parabola) {
    *parabola = NULL_TAG;
    if (const int refused = CheckParabola(focalLength, minimumDY, maximumDY)) return refused;
    const tag_t part = PART_ask_part_of_object(object);
    tag_t matrix = NULL_TAG;
    if (const int refused = JA__matrix_of_directions(part, *xDirection, *yDirection, &matrix)) return refused;
    return Parabola(part, *center, focalLength, minimumDY, maximumDY, 0.0, matrix, parabola);
}
