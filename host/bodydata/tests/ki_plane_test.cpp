// Plane surfaces through the kernel interface.
#include "bodydata/ki_plane.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bodydata/ki.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

namespace {

using testsupport::CodeOf;

// Makes a plane through KI_crplsu and reads it back from the kernel, then passes arguments that
// must be refused, once with the failure raised and once with it returned.
TEST(KiPlane, APlaneThroughThePointWithTheUnitNormal) {
    // The normal has length 5, so the axis read back must be (0, 3/5, 4/5).
    const double point[3] = {0.1, -0.2, 0.3}, normal[3] = {0, 3, 4};
    int plane = 0;
    ASSERT_EQ(KI_crplsu(point, normal, &plane), KI_ERROR_none);
    TK_PLANE_sf_s sf{};
    ASSERT_EQ(TK_PLANE_ask(plane, &sf), TK_ERROR_no_errors);
    testsupport::ExpectNear3(sf.basis_set.location, 0.1, -0.2, 0.3, 1e-15);
    testsupport::ExpectNear3(sf.basis_set.axis, 0, 0.6, 0.8, 1e-15);
    int type = 0;
    double location[3], axis[3];
    ASSERT_EQ(KI_outsur(plane, &type, location, axis), KI_ERROR_none);
    EXPECT_EQ(type, TK_CLASS_plane);
    EXPECT_EQ(KI_delent(1, &plane), KI_ERROR_none);
}

TEST(KiPlane, RefusalsMakeNothing) {
    const double point[3] = {0, 0, 0}, zero[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    const double nan[3] = {std::nan(""), 0, 0};
    const struct {
        const char* what;
        const double* point;
        const double* normal;
        int code;
    } cases[] = {
        {"zero normal", point, zero, KI_ERROR_no_geometry},
        {"point not a number", nan, z, KI_ERROR_bad_point},
        {"normal not a number", point, nan, KI_ERROR_bad_point},
        {"no point", nullptr, z, KI_ERROR_bad_argument},
    };
    const int entities = TK_SESSION_ask_entity_count();
    for (const auto& c : cases) {
        int plane = 5;
        // Raised unless on the hit list, answered when on it.
        EXPECT_EQ(CodeOf([&] { KI_crplsu(c.point, c.normal, &plane); }), c.code) << c.what;
        // A hit list lasts for one call, so each case sets its own just before the call that
        // should return the code.
        KI_error_vset_hit_list(1, &c.code);
        EXPECT_EQ(KI_crplsu(c.point, c.normal, &plane), c.code) << c.what;
        // The 5 that plane started with must be gone although the call failed.
        EXPECT_EQ(plane, 0) << c.what;
    }
    // Four cases of two calls each: an equal count shows that none of the eight left an entity
    // behind.
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);
}

}  // namespace
