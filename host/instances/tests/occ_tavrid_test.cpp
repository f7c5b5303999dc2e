// Kernel-unit points carried into an assembly: through the part-unit transform
// of the occurrence, and refused for a unit factor that cannot divide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "docu/errors.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "instances/occ_tavrid.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

namespace {

class TavridPoint : public ::testing::Test {
protected:
    void SetUp() override {
        assy = PART_create_part(testsupport::TempPath("tavrid_assy.prt").c_str(), PART_UNITS_MM, nullptr);
        child = PART_create_part(testsupport::TempPath("tavrid_child.prt").c_str(), PART_UNITS_MM, nullptr);
        // A quarter turn about Z, then a move by (10, 20, 30) millimetres.
        const double m[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
        OCC_create_instance(assy, child, m, "CHILD");
        const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assy));
        childOcc = OCC_ask_children_of_part_occ(root).at(0);
    }
    void TearDown() override {
        for (tag_t p : {assy, child})
            if (PART_is_part_loaded(p)) PART_close(p);
    }
    tag_t assy = 0, child = 0, childOcc = 0;
};

TEST_F(TavridPoint, TranslationStaysInPartUnitsWhileThePointIsInKernelUnits) {
    // (1, 2, 3) mm is (0.001, 0.002, 0.003) m; it lands at (8, 21, 33) mm.
    const double point[3] = {0.001, 0.002, 0.003};
    double out[3];
    OCC_transform_tavrid_point(point, childOcc, 0.001, out);
    EXPECT_NEAR(out[0], 0.008, 1e-15);
    EXPECT_NEAR(out[1], 0.021, 1e-15);
    EXPECT_NEAR(out[2], 0.033, 1e-15);

    // The part occurrence's prototype itself is no occurrence: unchanged.
    OCC_transform_tavrid_point(point, child, 0.001, out);
    EXPECT_DOUBLE_EQ(out[1], 0.002);
}

TEST_F(TavridPoint, RefusesFactorsThatCannotDivideAndPointsNotFinite) {
    const double point[3] = {1, 2, 3};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[3] = {1, nan, 3};
    double out[3] = {7, 7, 7};
    EXPECT_EQ(testsupport::CodeOf([&] { OCC_transform_tavrid_point(point, childOcc, 0.0, out); }), DOCU_ERR_OCC);
    EXPECT_EQ(testsupport::CodeOf([&] { OCC_transform_tavrid_point(point, childOcc, nan, out); }), DOCU_ERR_OCC);
    EXPECT_EQ(testsupport::CodeOf([&] { OCC_transform_tavrid_point(bad, childOcc, 1.0, out); }), DOCU_ERR_OCC);
    EXPECT_EQ(out[0], 7.0);
}

}  // namespace
