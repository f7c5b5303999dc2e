// Curve entities from evaluator curves: without a maker nothing is made, and a
// maker's failure leaves no tag behind.
#include "docutools/docutools.h"

#include <gtest/gtest.h>

#include "calculus/evaluator.h"

namespace {

int g_calls = 0;
int FailingMaker(CALC_CURVE_struct_s*, tag_t* entity) {
    ++g_calls;
    *entity = 77;  // half made: the caller must not see it
    return PX_ERROR_bad_value;
}
int Maker(CALC_CURVE_struct_s*, tag_t* entity) {
    ++g_calls;
    *entity = 42;
    return 0;
}

TEST(CurveEntities, MadeThroughTheInstalledMakerOnly) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    CALC_CURVE_struct_s* line = ev03p1(ev03p0(a, b));
    tag_t entity = 5;
    int status = -1;
    PX_set_curve_entity_maker(nullptr);
    kcrvev(line, &entity, &status);
    EXPECT_EQ(status, PX_ERROR_wrong_type);
    EXPECT_EQ(entity, NULL_TAG);

    PX_set_curve_entity_maker(&FailingMaker);
    kcrvev(line, &entity, &status);
    EXPECT_EQ(status, PX_ERROR_bad_value);
    EXPECT_EQ(entity, NULL_TAG);
    kcrvev(nullptr, &entity, &status);
    EXPECT_EQ(status, PX_ERROR_bad_value);
    EXPECT_EQ(g_calls, 1);  // a null curve never reaches the maker

    PX_set_curve_entity_maker(&Maker);
    kcrvev(line, &entity, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(entity, 42u);
    PX_set_curve_entity_maker(nullptr);
    evcrvf(line);
}

}  // namespace
