// "Ellipse" and "EllipseCollection": an ellipse's radii and the angles of its
// end points seen from the centre, read and written; the ellipses of a part.
// The radii are taken as given: which one is larger is not tested, so nothing
// here relies on the first being the major one.
#include <cmath>

#include "automation/ja_curve_collection.h"
#include "automation/ja_ellipse.h"
#include "automation/ja_ellipse_collection.h"
#include "automation/jax_common.h"
#include "core/entity_types.h"
#include "curves/conic_services.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "docu/update.h"
#include "numera/tol.h"

namespace {

constexpr int kEllipseSubtype = 2;

int CheckRadii(double a, double b) { return JA__check_conic_sizes(a, b, JA_ERR_ELLIPSE_MAJOR, JA_ERR_ELLIPSE_MINOR); }

void Sizes(tag_t ellipse, double sizes[2]) { es0615(&ellipse, sizes); }

void Angles(tag_t ellipse, double angles[2]) {
    double limits[2], sizes[2];
    es0611(&ellipse, limits);
    Sizes(ellipse, sizes);
    JA__ellipse_parameters_to_angles(sizes[0], sizes[1], limits, angles);
}

}  // namespace

int JAX_ELLIPSE_get_major_radius(tag_t object, double* majorRadius) {
    double sizes[2];
    Sizes(object, sizes);
    *majorRadius = sizes[0];
    return 0;
}

int JAX_ELLIPSE_get_minor_radius(tag_t object, double* minorRadius) {
    double sizes[2];
    Sizes(object, sizes);
    *minorRadius = sizes[1];
    return 0;
}

int JAX_ELLIPSE_get_start_angle(tag_t object, double* startAngle) {
    double angles[2];
    Angles(object, angles);
    *startAngle = angles[0];
    return 0;
}

int JAX_ELLIPSE_get_end_angle(tag_t object, double* endAngle) {
    double angles[2];
    Angles(object, angles);
    *endAngle = angles[1];
    return 0;
}

int JAX_ELLIPSE_get_angles(tag_t object, double* startAngle, double* endAngle) {
    double angles[2];
    Angles(object, angles);
    *startAngle = angles[0];
    *endAngle = angles[1];
    return 0;
}

// Equal angles are taken: the end goes one turn on, a full ellipse. Angles
// that are no finite numbers are refused.
int JAX_ELLIPSE_set_angles(tag_t object, double startAngle, double endAngle) {
    JA__begin_conic_size_write(object);
    if (const int refused = JA__check_ellipse_angles(startAngle, endAngle)) return refused;
    double sizes[2], parameters[2];
    const double angles[2] = {startAngle, endAngle};
    Sizes(object, sizes);
    JA__ellipse_angles_to_parameters(sizes[0], sizes[1], angles, parameters);
    es0621(&object, parameters);
    JA__end_conic_size_write(object);
    return 0;
}

int JAX_ELLIPSE_get_radii(tag_t object, double* majorRadius, double* minorRadius) {
    double sizes[2];
    Sizes(object, sizes);
    *majorRadius = sizes[0];
    *minorRadius = sizes[1];
    return 0;
}

// Signs are dropped; a radius below the length tolerance (or not finite) is refused.
int JAX_ELLIPSE_set_radii(tag_t object, double majorRadius, double minorRadius) {
    JA__begin_conic_size_write(object);
    const double sizes[2] = {std::fabs(majorRadius), std::fabs(minorRadius)};
    if (const int refused = CheckRadii(sizes[0], sizes[1])) return refused;
    es0625(&object, sizes);
    JA__end_conic_size_write(object);
    return 0;
}

int JAX_ELLIPSE_COLLECTION_enumerate(tag_t part, tag_t* tag, JAUTL_enum_state_s* state) {
    return JAUTL_PART__subtype_enumerate(part, ES_CONIC_TYPE, kEllipseSubtype, tag, state);
}

namespace {

// The ellipse's record from the radii and the angles of its end points.
int Ellipse(tag_t part, const Orvo::Math::Point3& center, double a, double b, double startAngle, double endAngle,
            double rotation, tag_t matrix, tag_t* ellipse) {
    if (const int refused = CheckRadii(a, b)) return refused;
    if (const int refused = JA__check_ellipse_angles(startAngle, endAngle)) return refused;
    const double sizes[2] = {std::fabs(a), std::fabs(b)}, angles[2] = {startAngle, endAngle};
    double parameters[2];
    JA__ellipse_angles_to_parameters(sizes[0], sizes[1], angles, parameters);
    return JA__create_conic(part, kEllipseSubtype, center, sizes, parameters, rotation, matrix, ellipse);
}

}  // namespace

int JAX_CURVES_create_ellipse(tag_t object, const Orvo::Math::Point3* center, double majorRadius, double minorRadius,
                              double startAngle, double endAngle, double rotationAngle, tag_t matrix, tag_t* ellipse) {
    *ellipse = NULL_TAG;
    if (matrix == NULL_TAG) return JA_ERR_NULL_MATRIX;
    return Ellipse(PART_ask_part_of_object(object), *center, majorRadius, minorRadius, startAngle, endAngle,
                   rotationAngle, matrix, ellipse);
}

// The values are tested before the matrix is made.
int JAX_CURVES_create_ellipse(tag_t object, const Orvo::Math::Point3* center, const Orvo::Math::Vector3* xDirection,
                              const Orvo::Math::Vector3* yDirection, double majorRadius, double minorRadius,
                              double startAngle, double endAngle, tag_t* ellipse) {
    *ellipse = NULL_TAG;
    if (const int refused = CheckRadii(majorRadius, minorRadius)) return refused;
    if (const int refused = JA__check_ellipse_angles(startAngle, endAngle)) return refused;
    const tag_t part = PART_ask_part_of_object(object);
    tag_t matrix = NULL_TAG;
    if (const int refused = JA__matrix_of_directions(part, *xDirection, *yDirection, &matrix)) return refused;
    return Ellipse(part, *center, majorRadius, minorRadius, startAngle, endAngle, 0.0, matrix, ellipse);
}
