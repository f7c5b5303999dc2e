// Coordinates that are no finite numbers given to the creators and writers of
// points and of the origins of coordinate systems: each raises its refusal code
// and leaves the part as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "core/es_csys.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "numera/mtx.h"
#include "points/point.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class NonFinitePoints : public testsupport::CurvePartTest {
protected:
    // Runs once before the suite's tests, so the coordinate system type is registered by the time
    // a test creates one.
    static void SetUpTestSuite() {
        LIBFIGUR_init_zwufun();
        testsupport::TypedEntity<ES_CSYS_TYPE>::Register();  // this host has no class of coordinate systems
    }
};

TEST_F(NonFinitePoints, CreatorsAndWritersChangeNothing) {
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t csys = NULL_TAG;
    ES_create_csys(at, identity, &csys);
    // The two pointers pick the first two rows of the identity: (1, 0, 0) and, three entries on,
    // (0, 1, 0).
    const tag_t matrix = testsupport::NewMatrix(part, identity, identity + 3);

    // Reads the point afresh at each call, so a reading taken after a refused call would show a
    // changed coordinate.
    const auto pointState = [&] {
        std::vector<double> p(3);
        ES_ask_coordinates_of_point(point, p.data());
        return p;
    };
    const auto csysState = [&] {
        std::vector<double> p(3);
        ES_ask_csys_origin(csys, p.data());
        return p;
    };
    // The bad value sits in y here, in z below and in x in the "coordinates" case, so a check of a
    // single component would not pass them all.
    const double nanXyz[3] = {0, kNaN, 0};
    const double infXyz[3] = {0, 0, -kInf};
    // Finite, but the image of (1, 2, 3) overflows: its x is 6e308.
    MTX4_s blowUp;
    // Must come before the next line, which overwrites only three entries and relies on the
    // identity for the rest.
    MTX4_identity(&blowUp);
    // 1e308 * (1 + 2 + 3) exceeds the largest double, about 1.8e308, so x becomes infinite
    // although each matrix entry is finite. Testing the entries alone would not catch it.
    blowUp.m[0] = blowUp.m[1] = blowUp.m[2] = 1e308;
    using Case = testsupport::RefusalCase;
    // The lambdas capture by reference and run only when called, so the locals above must outlive
    // the table.
    const Case cases[] = {
        {"point in a part",
         [&] {
             tag_t made = NULL_TAG;
             ES_create_point_in_part(part, nanXyz, &made);
         },
         pointState},
        {"condemned point",
         [&] {
             tag_t made = NULL_TAG;
             ES_create_point_in_part_condemn(part, infXyz, &made);
         },
         pointState},
        {"coordinates",
         [&] {
             POINT_set_coordinates(point, {kInf, 0, 0});
         },
         pointState},
        {"forced transform", [&] { POINT_transform_forced(point, blowUp); }, pointState},
        {"coordinate system",
         [&] {
             tag_t made = NULL_TAG;
             ES_create_csys(nanXyz, identity, &made);
         },
         csysState},
        {"coordinate system on a matrix",
         [&] {
             // Matrix and subtype are ordinary values here, which leaves the origin as the only
             // non-finite input.
             tag_t made = NULL_TAG;
             const int subtype = 0;
             ES_create_csys_in_wkpt(matrix, &subtype, infXyz, false, &made);
         },
         csysState},
        {"origin", [&] { es4520(&csys, nanXyz); }, csysState},
    };
    testsupport::ExpectRefusedChangingNothing(cases, POINT_ERR_INVALID_INPUT);
}

}  // namespace
