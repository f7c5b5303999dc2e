// Values that are no finite numbers given to the creators and writers of
// directions, axes, datum planes and datum axes: each raises its refusal code and
// leaves the part as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "core/es_matrix.h"
#include "startup/startup.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

using testsupport::kInf;
using testsupport::kNaN;

class NonFiniteFrames : public testsupport::LibraryPartTest {};

// Four valid objects are built first, then each table entry tries one bad value and names a
// function that reads an object's state. The entries share these objects, so a refusal that did
// write something would also change what the later entries start from.
TEST_F(NonFiniteFrames, CreatorsAndWritersChangeNothing) {
    const MTX3_s identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const tag_t dirr = DIRR_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, {0, 0, 1});
    const tag_t plane = DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 1}, identity);
    // The two triples here are end points, (0, 0, 0) and (0, 0, 5), whereas the axis line below
    // takes a point and a direction. That is why equal triples are a refusal case for this
    // creator.
    const tag_t axis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 5});
    const tag_t line = AXIS_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, {0, 1, 0});

    // Reads the object anew at each call, so results taken before and after an attempt can be
    // compared. Point and vector are both included: a writer of one that disturbed the other would
    // show.
    const auto dirrState = [&] {
        const Point3 p = DIRR_ask_point(dirr);
        const Vector3 v = DIRR_ask_direction(dirr);
        return std::vector<double>{p.x, p.y, p.z, v.x, v.y, v.z};
    };
    const auto lineState = [&] {
        const Point3 p = AXIS_ask_point(line);
        const Vector3 d = AXIS_ask_direction(line);
        return std::vector<double>{p.x, p.y, p.z, d.x, d.y, d.z};
    };
    // Gathers 28 numbers: point, normal, display scale, four corners and matrix. A plane writer
    // that is refused after updating just one of these would leave a difference.
    const auto planeState = [&] {
        const Point3 p = DPLANE_ask_point(plane);
        const Vector3 n = DPLANE_ask_direction(plane);
        double corners[4][3];
        DPLANE_ask_end_points(plane, corners);
        std::vector<double> s{p.x, p.y, p.z, n.x, n.y, n.z, DPLANE_ask_display_scale_factor(plane)};
        // The four corners of three doubles lie one after another, so 12 values from the first row
        // take in all of them.
        s.insert(s.end(), corners[0], corners[0] + 12);
        const MTX3_s m = DPLANE_ask_matrix(plane);
        s.insert(s.end(), m.m, m.m + 9);
        return s;
    };
    // Nine numbers: both ends, the display scale and the two resized distances, since each of
    // these has a writer in the table.
    const auto axisState = [&] {
        double s[3], e[3];
        DAXIS_ask_end_points(axis, s, e);
        return std::vector<double>{s[0],
                                   s[1],
                                   s[2],
                                   e[0],
                                   e[1],
                                   e[2],
                                   DAXIS_ask_display_scale_factor(axis),
                                   DAXIS_ask_resized_distance_at_start(axis),
                                   DAXIS_ask_resized_distance_at_end(axis)};
    };
    // The identity except for its last entry, so the NaN alone can be the reason for the refusal.
    const MTX3_s nanMatrix = {{1, 0, 0, 0, 1, 0, 0, 0, kNaN}};
    // A unit square in the plane z = 0 with one bad coordinate, the y of the third corner; a check
    // of the first corner alone would let it through.
    double nanCorners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, kNaN, 0}, {0, 1, 0}};
    // Finite, but the images of the direction's point, the plane's corners and the
    // axis's end overflow in x (a matrix that is not finite is refused before).
    MTX4_s blowUp;
    MTX4_identity(&blowUp);
    // The point (1, 2, 3) gets x = 1e308 * (1 + 2 + 3) = 6e308 and the axis end (0, 0, 5) gets
    // 5e308, both above the largest double, about 1.8e308. The plane's own point (0, 0, 1) only
    // reaches 1e308 and stays finite, so for the plane it is the corners that matter.
    blowUp.m[0] = blowUp.m[1] = blowUp.m[2] = 1e308;
    // An axis through the origin keeps a finite point under `widen`, whose x row
    // sends its direction (0.6, 0.8, 0) past the largest double.
    const tag_t origin = AXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0.6, 0.8, 0});
    // The entry that applies `widen` writes to this axis and not to `line`, so it needs a reader
    // of its own; `lineState` would see no change.
    const auto originState = [&] {
        const Point3 p = AXIS_ask_point(origin);
        const Vector3 d = AXIS_ask_direction(origin);
        return std::vector<double>{p.x, p.y, p.z, d.x, d.y, d.z};
    };
    MTX4_s widen;
    MTX4_identity(&widen);
    // The direction's x becomes 0.9e308 + 1.2e308 = 2.1e308: each term is finite, the sum is not.
    // The point at the origin stays at zero, so the refusal comes from the vector and carries the
    // vector's code.
    widen.m[0] = widen.m[1] = 1.5e308;
    const tag_t dirrAtOrigin = DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0.6, 0.8, 0});
    const auto dirrAtOriginState = [&] {
        const Point3 p = DIRR_ask_point(dirrAtOrigin);
        const Vector3 v = DIRR_ask_direction(dirrAtOrigin);
        return std::vector<double>{p.x, p.y, p.z, v.x, v.y, v.z};
    };
    using Case = testsupport::CodedRefusalCase;
    // Each entry holds a label, the expected code, the attempt and the state to compare. For
    // directions and axis lines a bad point gives the invalid input code and a bad vector the zero
    // vector code; planes and datum axes answer invalid input throughout, except that a bad plane
    // matrix is reported as not orthonormal.
    const Case cases[] = {
        {"direction, point", DIRR_ERR_INVALID_INPUT,
         [&] {
             DIRR_create_doubles(part, SO_update_within_modeling, {kNaN, 0, 0}, {1, 0, 0});
         },
         dirrState},
        {"direction, vector", DIRR_ERR_ZERO_VECTOR,
         [&] {
             // An infinite vector is expected under the same code as a zero one, so callers can't
             // tell the two apart by code.
             DIRR_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {kInf, 0, 0});
         },
         dirrState},
        {"direction point", DIRR_ERR_INVALID_INPUT,
         [&] {
             DIRR_set_point(dirr, {0, kInf, 0});
         },
         dirrState},
        {"direction vector", DIRR_ERR_ZERO_VECTOR,
         [&] {
             DIRR_set_direction(dirr, {0, kNaN, 1});
         },
         dirrState},
        {"direction moved", DIRR_ERR_INVALID_INPUT, [&] { DIRR_transform_forced(dirr, &blowUp); }, dirrState},
        {"direction vector moved", DIRR_ERR_ZERO_VECTOR, [&] { DIRR_transform_forced(dirrAtOrigin, &widen); },
         dirrAtOriginState},
        {"direction along a view normal, view", DIRR_ERR_INVALID_INPUT,
         [&] {
             // Nine finite values but for the last. A bad view counts as invalid input, unlike a
             // bad plane matrix.
             const double view[9] = {1, 0, 0, 0, 1, 0, 0, 0, kInf};
             Orvo::DirrProjectedAlongViewNormalParms::Create(part, SO_update_within_modeling, NULL_TAG, view);
         },
         dirrState},
        {"axis line, point", AXIS_ERR_INVALID_INPUT,
         [&] {
             AXIS_create_doubles(part, SO_update_within_modeling, {0, kNaN, 0}, {1, 0, 0});
         },
         lineState},
        {"axis line, direction", AXIS_ERR_ZERO_VECTOR,
         [&] {
             // Negative infinity, which a test against an upper bound alone would miss.
             AXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, -kInf});
         },
         lineState},
        {"axis line point", AXIS_ERR_INVALID_INPUT,
         [&] {
             AXIS_set_point(line, {kInf, 0, 0});
         },
         lineState},
        {"axis line direction", AXIS_ERR_ZERO_VECTOR,
         [&] {
             AXIS_set_direction(line, {kNaN, 1, 0});
         },
         lineState},
        {"axis line moved", AXIS_ERR_INVALID_INPUT, [&] { AXIS_transform_forced(line, &blowUp); }, lineState},
        {"axis line direction moved", AXIS_ERR_ZERO_VECTOR, [&] { AXIS_transform_forced(origin, &widen); },
         originState},
        {"plane, point", DPLANE_ERR_INVALID_INPUT,
         [&] {
             DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, kNaN}, identity);
         },
         planeState},
        {"plane, matrix", ES_ERR_NOT_ORTHONORMAL,
         [&] {
             DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, nanMatrix);
         },
         planeState},
        {"plane point", DPLANE_ERR_INVALID_INPUT,
         [&] {
             DPLANE_set_point(plane, {kInf, 0, 0});
         },
         planeState},
        {"plane normal", DPLANE_ERR_INVALID_INPUT,
         [&] {
             // The plane's normal is refused as invalid input, not with a zero vector code as the
             // vector of a direction is.
             DPLANE_set_direction(plane, {0, 0, kNaN});
         },
         planeState},
        {"plane matrix", ES_ERR_NOT_ORTHONORMAL, [&] { DPLANE_set_matrix(plane, nanMatrix); }, planeState},
        {"plane corners", DPLANE_ERR_INVALID_INPUT, [&] { DPLANE_set_end_points(plane, nanCorners); }, planeState},
        {"plane display scale", DPLANE_ERR_INVALID_INPUT, [&] { DPLANE_set_display_scale_factor(plane, kInf); },
         planeState},
        {"plane moved", DPLANE_ERR_INVALID_INPUT, [&] { DPLANE_transform(plane, &blowUp); }, planeState},
        {"axis", DAXIS_ERR_INVALID_INPUT,
         [&] {
             DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, kNaN, 1});
         },
         axisState},
        {"axis ends", DAXIS_ERR_INVALID_INPUT,
         [&] {
             DAXIS_set_end_points(axis, {-kInf, 0, 0}, {0, 0, 1});
         },
         axisState},
        // Coincident ends give no direction.
        {"axis of coincident ends", DAXIS_ERR_INVALID_INPUT,
         [&] {
             // All values are finite here; it is their difference, (0, 0, 0), that can't be used.
             DAXIS_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, {1, 2, 3});
         },
         axisState},
        {"axis ends made coincident", DAXIS_ERR_INVALID_INPUT,
         [&] {
             DAXIS_set_end_points(axis, {0, 0, 5}, {0, 0, 5});
         },
         axisState},
        {"axis display scale", DAXIS_ERR_INVALID_INPUT, [&] { DAXIS_set_display_scale_factor(axis, kNaN); }, axisState},
        {"axis resized start", DAXIS_ERR_INVALID_INPUT, [&] { DAXIS_set_resized_distance_at_start(axis, kInf); },
         axisState},
        {"axis resized end", DAXIS_ERR_INVALID_INPUT, [&] { DAXIS_set_resized_distance_at_end(axis, kNaN); },
         axisState},
        {"axis moved", DAXIS_ERR_INVALID_INPUT, [&] { DAXIS_transform(axis, &blowUp); }, axisState},
    };
    // The entries capture the locals above by reference, so the table has to be run before this
    // body ends.
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
