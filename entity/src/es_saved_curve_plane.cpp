// The plane of a saved curve as a frame.
#include "core/es_saved_curve_plane.h"

#include "calculus/evaluator.h"
#include "docutools/docutools.h"
#include "numera/numbered.h"
#include "numera/vector.h"

namespace {

// X, Y completing the unit vector `z` to a right-handed frame (X x Y = z).
void CompleteFrame(const double z[3], double x[3], double y[3]) {
    double matrix[9];
    h099(z, matrix);
    for (int c = 0; c < 3; ++c) {
        x[c] = matrix[c];
        y[c] = matrix[3 + c];
    }
}

}  // namespace

// The returned status tells whether frame was filled: with ES_CURVE_STRAIGHT or ES_CURVE_PLANAR it
// holds a point in 0-2 and two axes spanning the plane in 3-5 and 6-8; otherwise it is left
// untouched.
int s1700(const ES_saved_curve_s* record, double frame[9]) {
    int status = ES_CURVE_NOT_EVALUABLE;
    double normal[3];
    em51(record, &status, normal);
    // em51 sets no normal for a straight curve, so one of the many planes through it is picked
    // from its end points.
    if (status == ES_CURVE_STRAIGHT) {
        double ends[6], direction[3];
        if (evcrve(record->evaluator, 0, record->range[0], ends) != 0 ||
            evcrve(record->evaluator, 0, record->range[1], ends + 3) != 0)
            return ES_CURVE_NOT_EVALUABLE;
        const double along[3] = {ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]};
        if (!Orvo::Math::Unit(along, 0.0, direction)) return ES_CURVE_NOT_EVALUABLE;
        double perpendicular[3], unused[3];
        // With the line as z, direction x perpendicular equals the dropped Y, which is therefore
        // the normal of the picked plane.
        CompleteFrame(direction, perpendicular, unused);
        for (int c = 0; c < 3; ++c) {
            frame[c] = ends[c];
            frame[3 + c] = direction[c];
            frame[6 + c] = perpendicular[c];
        }
    } else if (status == ES_CURVE_PLANAR) {
        double point[3], plane_normal[3];
        // em51 keeps its plane point to itself, so the plane is computed again to get one.
        if (CRV_PROPS_calc_plane_of_curve(record->evaluator, plane_normal, point) != 0) return ES_CURVE_NOT_EVALUABLE;
        for (int c = 0; c < 3; ++c) frame[c] = point[c];
        CompleteFrame(normal, frame + 3, frame + 6);
    }
    return status;
}
