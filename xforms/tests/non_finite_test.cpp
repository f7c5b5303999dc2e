// Values that are no finite numbers given to the creator and the setters of
// frames: each raises its refusal code and leaves the part as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "startup/startup.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "xforms/xform.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

using testsupport::kInf;
using testsupport::kNaN;

// Passes NaN and infinity to the frame creator and three setters, one bad argument per call, and
// compares the raised code with the expected one. A single valid frame, made first, serves all
// eight cases. Its 16 matrix values and the object count are read before each call and compared
// afterwards, so a half-finished change or a leftover object shows up under the name of its case.
class NonFiniteXforms : public testsupport::LibraryPartTest {};

TEST_F(NonFiniteXforms, CreatorAndSettersChangeNothing) {
    const Point3 origin{1, 2, 3}, nanOrigin{0, kNaN, 0};
    const Vector3 x{1, 0, 0}, y{0, 1, 0}, infX{kInf, 0, 0}, nanY{0, kNaN, 0};
    const tag_t xform = XFORM_create_doubles(part, SO_update_within_modeling, &origin, &x, &y, 1.0);
    const auto state = [&] {
        const MTX4_s m = XFORM_ask_xform(xform);
        return std::vector<double>(m.m, m.m + 16);
    };
    struct Case {
        const char* what;
        int code;
        std::function<void()> call;
    };
    const auto create = [&](const Point3& o, const Vector3& a, const Vector3& b, double s) {
        XFORM_create_doubles(part, SO_update_within_modeling, &o, &a, &b, s);
    };
    // The code depends on the argument: a direction that is not finite gets the zero-direction
    // code, while an origin or scale gets the invalid-input code.
    const Case cases[] = {
        {"origin", XFORM_ERR_INVALID_INPUT, [&] { create(nanOrigin, x, y, 1.0); }},
        {"x direction", XFORM_ERR_ZERO_DIRECTION, [&] { create(origin, infX, y, 1.0); }},
        {"y direction", XFORM_ERR_ZERO_DIRECTION, [&] { create(origin, x, nanY, 1.0); }},
        {"infinite scale", XFORM_ERR_INVALID_INPUT, [&] { create(origin, x, y, kInf); }},
        {"NaN scale", XFORM_ERR_INVALID_INPUT, [&] { create(origin, x, y, kNaN); }},
        {"set origin", XFORM_ERR_INVALID_INPUT, [&] { XFORM_set_point(xform, &nanOrigin); }},
        {"set directions", XFORM_ERR_ZERO_DIRECTION, [&] { XFORM_set_xy_directions(xform, &x, &nanY); }},
        {"set scale", XFORM_ERR_INVALID_INPUT, [&] { XFORM_set_scale(xform, -kInf); }},
    };
    for (const Case& c : cases) {
        const std::vector<double> before = state();
        const std::size_t objects = OM_ask_object_count();
        EXPECT_EQ(testsupport::CodeOf(c.call), c.code) << c.what;
        // The comparison is exact. A NaN that reached the frame fails it too, because NaN is
        // unequal even to itself.
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(OM_ask_object_count(), objects) << c.what << ": something was left behind";
    }
}

}  // namespace
