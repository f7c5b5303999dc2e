// Frames on lines and curves of entities.
#include "docutools/curve_frames.h"

#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "docutools/docutools.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"

namespace Math = Orvo::Math;

// The origin is the foot of the perpendicular from the point to the unbounded line; z runs from
// first to second, x from the foot to the point, and y is z cross x. Only x and y go into axes.
// With first (0,0,0), second (0,0,2) and point (3,0,5), the origin is (0,0,5), x (1,0,0) and y
// (0,1,0).
void v6068(const double first[3], const double second[3], const double point[3], double axes[6], double origin[3]) {
    if (!Math::AllFinite(first, 3) || !Math::AllFinite(second, 3) || !Math::AllFinite(point, 3))
        ERROR_raise(__FILE__, __LINE__, PX_ERROR_bad_value, "v6068: line or point not finite");
    const double line[3] = {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
    double z[3], length = 0.0;
    if (VEC3_unitize(line, Orvo::Numera::kZeroVectorTolerance, &length, z) == 0)
        ERROR_raise(__FILE__, __LINE__, PX_ERROR_bad_value, "v6068: line of length %g", length);
    const double offset[3] = {point[0] - first[0], point[1] - first[1], point[2] - first[2]};
    const double along = Math::Dot(offset, z);
    double foot[3], x[3], y[3];
    for (int k = 0; k < 3; ++k) foot[k] = first[k] + along * z[k];
    const double away[3] = {point[0] - foot[0], point[1] - foot[1], point[2] - foot[2]};
    double distance = 0.0;
    // A point on the line within the length tolerance gives no direction for x, so a perpendicular
    // of z takes its place.
    if (Math::Norm(away) <= EQ_ask_length_tolerance() ||
        VEC3_unitize(away, Orvo::Numera::kZeroVectorTolerance, &distance, x) == 0)
        VEC3_ask_perpendicular(z, x);
    Math::Cross(z, x, y);
    for (int k = 0; k < 3; ++k) {
        axes[k] = x[k];
        axes[3 + k] = y[k];
        origin[k] = foot[k];
    }
}

// A curve obtained here is released with evcrvf, as es0814 does.
CALC_CURVE_struct_s* eu42(tag_t curve) { return curve == NULL_TAG ? nullptr : evcrvu(curve); }
