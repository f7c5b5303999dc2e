// The routing definitions' test fixture: a part with the general splines'
// helpers, ports made along a vector, points' coordinates and near checks.
#pragma once

#include <gtest/gtest.h>

#include "core/es_point.h"
#include "docu/update.h"
#include "numera/vector.h"
#include "piping/route_objects.h"
#include "testsupport/general_splines.h"

namespace routingtest {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

// Absolute, not relative: it suits coordinates of a few units, but near 10000 the spacing of
// doubles already exceeds it, so larger values would need a looser bound.
inline constexpr double kExact = 1e-12;

// The align vector is stored as given, without normalizing. The engaged point is one unit along +x
// from the position whatever align is: the default (1, 2, 3) gives (2, 2, 3). Fields not set here
// stay zero through the empty braces.
inline ROUTE_port_data_s PortAlong(const Vector3& align, const Point3& at = {1, 2, 3}) {
    ROUTE_port_data_s d{};
    d.position[0] = at.x, d.position[1] = at.y, d.position[2] = at.z;
    d.align[0] = align.x, d.align[1] = align.y, d.align[2] = align.z;
    d.engaged[0] = at.x + 1, d.engaged[1] = at.y, d.engaged[2] = at.z;
    d.extension = 25;
    d.back_extension = 7;
    return d;
}

inline Point3 Coordinates(tag_t point) {
    Point3 p;
    ES_ask_coordinates_of_point(point, p.data());
    return p;
}

inline void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, kExact) << what;
    EXPECT_NEAR(a.y, b.y, kExact) << what;
    EXPECT_NEAR(a.z, b.z, kExact) << what;
}
// Goes through the vector overload so that points and vectors share one tolerance.
inline void ExpectNear(const Point3& a, const Point3& b, const char* what) {
    ExpectNear(Vector3{a.x, a.y, a.z}, Vector3{b.x, b.y, b.z}, what);
}

class RoutingDefinitions : public testsupport::GeneralSplineTest {
protected:
    // The log is cleared first, while the base fixture is still set up, so entries don't carry
    // over into the next test.
    void TearDown() override {
        ROUTE_clear_post_update_log();
        GeneralSplineTest::TearDown();
    }
    tag_t Port(const ROUTE_port_data_s& d) { return ROUTE_create_port(part, d); }
    // Runs the update right after the change, so a test's next line sees the state after the
    // update.
    void Edit(tag_t port, const ROUTE_port_data_s& d) {
        ROUTE_set_port(port, d);
        UPDATE_do_update();
    }
};

}  // namespace routingtest
