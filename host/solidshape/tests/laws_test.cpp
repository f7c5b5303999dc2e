// Law functions: values and slopes of each type, their boxes and refusals.
#include "solidshape/laws.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Laws, ValuesSlopesAndBoxes) {
    struct Case {
        const char* what;
        int law;
        int type;
        double t, value, slope;
        double low, high;
    };
    // Expected numbers by hand: the linear law at 0.25 gives 1 + 2 * 0.25 = 1.5 with slope 2. The
    // cubic at 0.5 is halfway between 1 and 3, and its slope 3 is 1.5 times the linear one. At 25
    // the point law is midway between 5 and 3, with slope (3 - 5) / 10 = -0.2; at 40, past its
    // last point, it holds 5 with slope 0.
    const Case cases[] = {
        {"constant", MODL_law_create_constant(2.0), 1, 0.3, 2.0, 0.0, 2.0, 2.0},
        {"linear", MODL_law_create_linear(1.0, 3.0), 2, 0.25, 1.5, 2.0, 1.0, 3.0},
        {"cubic", MODL_law_create_cubic(1.0, 3.0), 3, 0.5, 2.0, 3.0, 1.0, 3.0},
        {"points inside", MODL_law_create_points({10, 20, 30}, {1, 5, 3}), 4, 25.0, 4.0, -0.2, 1.0, 5.0},
        {"points beyond the end", MODL_law_create_points({10, 20}, {1, 5}), 4, 40.0, 5.0, 0.0, 1.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.law, 0);
        EXPECT_EQ(MODL_law_id_type(c.law), c.type);
        double value = -1.0, box[2] = {0, 0};
        EXPECT_EQ(MODL_law_ev_e(c.law, 0, c.t, &value), 0);
        EXPECT_NEAR(value, c.value, 1e-14);
        EXPECT_EQ(MODL_law_ev_e(c.law, 1, c.t, &value), 0);
        EXPECT_NEAR(value, c.slope, 1e-14);
        EXPECT_EQ(MODL_law_f_val_box(c.law, box), 0);
        EXPECT_EQ(box[0], c.low);
        EXPECT_EQ(box[1], c.high);
    }
    MODL_law_delete(0);
}

TEST(Laws, Refusals) {
    EXPECT_EQ(MODL_law_create_constant(NAN), 0);
    EXPECT_EQ(MODL_law_create_linear(0.0, INFINITY), 0);
    // A point law needs at least two points, and the next case shows that their parameters may not
    // coincide.
    EXPECT_EQ(MODL_law_create_points({1.0}, {1.0}), 0);
    EXPECT_EQ(MODL_law_create_points({1.0, 1.0}, {1.0, 2.0}), 0);
    const int law = MODL_law_create_constant(1.0);
    double value = 7.0;
    EXPECT_EQ(MODL_law_ev_e(law, 2, 0.0, &value), 2);
    EXPECT_EQ(MODL_law_ev_e(law, 0, NAN, &value), 2);
    // The refused call overwrote the 7 with 0, so a caller never reads a stale value.
    EXPECT_EQ(value, 0.0);
    MODL_law_delete(law);
    EXPECT_EQ(MODL_law_ev_e(law, 0, 0.0, &value), 1);
    EXPECT_EQ(MODL_law_id_type(law), 0);
}

}  // namespace
