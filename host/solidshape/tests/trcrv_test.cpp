// Curve lengths, parameters at arc lengths and trims of B-curve entities, and the
// boxes of points and curves that curve ends are extended towards.
#include "solidshape/trcrv.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calculus/evaluator.h"
#include "docutools/bcurve_entities.h"
#include "solidshape/features.h"
#include "testsupport/entities.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/refs.h"

namespace {

// Gives null for a tag without a B-curve record, so the evaluator calls see such a tag as no
// curve.
CALC_CURVE_struct_s* BCurves(unsigned int tag) {
    BCURVE_DATA* record = PX_ask_bcurve_of_entity(tag);
    return record ? ev09p1(record) : nullptr;
}

// Point entities of the test: type 2, at x = their tag.
bool Points(tag_t point, double position[3]) {
    if (!RM_is_entity(point) || RM_ask_entity_type(point) != 2) return false;
    position[0] = point;
    position[1] = position[2] = 0.0;
    return true;
}

class Trcrv : public ::testing::Test {
protected:
    // The resolver and the point reader are set for the whole process, not per fixture, so
    // TearDown has to clear both or later tests would still reach these functions.
    void SetUp() override {
        testsupport::TypedEntity<9>::Register();
        EVC_set_curve_resolver(BCurves);
        TRCRV_set_point_reader(Points);
    }
    void TearDown() override {
        EVC_set_curve_resolver(nullptr);
        TRCRV_set_point_reader(nullptr);
    }
    // A straight cubic from (0, 0, 0) to (10, 0, 0) with unevenly spaced poles, so
    // that arc length and parameter differ.
    tag_t Line() {
        const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        // Poles are x, y, z and weight. With x at 0, 1, 2 and 10 the curve is at x = 0.375 + 0.75
        // + 1.25 = 2.375 for t = 0.5, not at 5, so code that took the parameter for a length
        // fraction would fail.
        const double poles[16] = {0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 10, 0, 0, 1};
        tag_t curve = NULL_TAG;
        EXPECT_EQ(es0900(4, 4, 0, knots, poles, &curve), 0);
        return curve;
    }
    // The line runs from the origin along x without turning back, so until it is trimmed the x at
    // a parameter is also the arc length up to it.
    static double X(tag_t curve, double t) {
        testsupport::Evaluator e(evcrvu(curve));
        double p[3];
        evcrve(e.get(), 0, t, p);
        return p[0];
    }
    testsupport::ScratchPart part{"solidshape_trcrv.prt"};
};

TEST_F(Trcrv, LengthsParametersAndTrims) {
    const tag_t curve = Line();
    EXPECT_NEAR(TRCRV_length(curve), 10.0, 1e-9);
    EXPECT_EQ(TRCRV_length(NULL_TAG), -1.0);
    double t = -1;
    ASSERT_EQ(TRCRV_parm_at_length(curve, 7.0, &t), 0);
    EXPECT_NEAR(X(curve, t), 7.0, 1e-8);
    ASSERT_EQ(TRCRV_parm_at_length(curve, 0.0, &t), 0);
    EXPECT_EQ(t, 0.0);
    // Length 11 lies beyond the curve's 10 and is refused, not clamped to the end.
    EXPECT_EQ(TRCRV_parm_at_length(curve, 11.0, &t), TRCRV_ERR_BAD_VALUE);
    EXPECT_EQ(TRCRV_parm_at_length(NULL_TAG, 1.0, &t), TRCRV_ERR_NO_CURVE);

    // Keep after 2 along the curve, then before 6 of what is left: from x 2 to 8.
    ASSERT_EQ(TRCRV_parm_at_length(curve, 2.0, &t), 0);
    ASSERT_EQ(TRCRV_trim_curves_to_one_parm(curve, t, true), 0);
    EXPECT_NEAR(TRCRV_length(curve), 8.0, 1e-9);
    // The parameter is asked anew because lengths now count from the trimmed start: 6 from x = 2
    // is x = 8.
    ASSERT_EQ(TRCRV_parm_at_length(curve, 6.0, &t), 0);
    ASSERT_EQ(TRCRV_trim_curves_to_one_parm(curve, t, false), 0);
    EXPECT_NEAR(TRCRV_length(curve), 6.0, 1e-9);
    // Made after both trims, so that the range read here is the one the entity has now.
    testsupport::Evaluator e(evcrvu(curve));
    double range[2];
    evcrvp(e.get(), range);
    EXPECT_NEAR(X(curve, range[0]), 2.0, 1e-8);
    EXPECT_NEAR(X(curve, range[1]), 8.0, 1e-8);
    // The far end of the kept part keeps everything; outside the range is refused.
    ASSERT_EQ(TRCRV_trim_curves_to_one_parm(curve, range[0], true), 0);
    EXPECT_NEAR(TRCRV_length(curve), 6.0, 1e-9);
    EXPECT_EQ(TRCRV_trim_curves_to_one_parm(curve, range[1] + 1, true), TRCRV_ERR_BAD_VALUE);
    EXPECT_EQ(TRCRV_trim_curves_to_one_parm(testsupport::TypedEntity<3>::Create(part.Tag()), 0.5, true),
              TRCRV_ERR_WRONG_TYPE);
}

TEST_F(Trcrv, BoxesOfPointsAndCurves) {
    const double along[3] = {1, 0, 0};
    const tag_t point = testsupport::TypedEntity<2>::Create(part.Tag());
    double box[6];
    int flag = -1;
    // The first two box values are the low and high ends along x. A point has both at its own x,
    // which the reader Points sets to its tag, and the flag is 1 for a point and 0 for a curve.
    ASSERT_EQ(TRCRV_get_ent_bound_box(point, along, box, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(box[0], double(point));
    EXPECT_EQ(box[1], double(point));
    ASSERT_EQ(TRCRV_get_ent_bound_box(Line(), along, box, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(box[0], 0.0, 1e-12);
    EXPECT_NEAR(box[1], 10.0, 1e-12);
    EXPECT_EQ(box[2], 0.0);
    EXPECT_EQ(TRCRV_get_ent_bound_box(testsupport::TypedEntity<3>::Create(part.Tag()), along, box, &flag),
              TRCRV_ERR_WRONG_TYPE);
}

TEST(CurveFeatures, ParametersClassesAreFeatureParameters) {
    for (int cls : {SPLINE_LAW_feature_parmsClassId, HELIX_feature_parmsClassId}) {
        // Checked first, since the id goes on to the subclass test and to object creation.
        ASSERT_NE(cls, 0);
        EXPECT_TRUE(Orvo::OM::IsSubClass(cls, Orvo::FEATURE_PARMSClassId));
        Orvo::OM::Object* parms = OM_create_object(cls);
        OM_delete_object(parms);
    }
}

}  // namespace
