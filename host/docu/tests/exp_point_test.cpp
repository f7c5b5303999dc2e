// Point expressions: edits logged only when the value changes and undone with the
// part; values that are no finite numbers refused, changing nothing; a point
// expression is no vector expression and the other way round.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bedrock/om_undo.h"
#include "docu/errors.h"
#include "docu/exp_point.h"
#include "docu/exp_vector.h"
#include "docu/part.h"
#include "docu/update.h"
#include "testsupport/errors.h"
#include "testsupport/paths.h"

using testsupport::CodeOf;

TEST(ExpPoint, EditsAreLoggedUndoneAndRefusedWhenNotFinite) {
    const std::string name = testsupport::TempPath("exp_point.prt");
    const tag_t part = PART_create_part(name.c_str(), PART_UNITS_MM, nullptr);
    UPDATE_clear_log();
    const double p[3] = {1, -2, 0.5};
    const tag_t exp = OM_ask_object_tag(EXP_kq_create_point_exp(part, p));
    EXPECT_EQ(EXP_kq_ask_value_of_generic_exp(EXP_kq_ask_point_exp(exp)), 0);
    EXPECT_EQ(EXP_kq_ask_vector_exp(exp), nullptr);

    ASSERT_EQ(EXP_kq_edit_point_exp(exp, p), 0);  // the same value: nothing to log
    EXPECT_FALSE(UPDATE_is_entity_logged(exp));
    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double q[3] = {0, 0, 7};
    ASSERT_EQ(EXP_kq_edit_point_exp(exp, q), 0);
    EXPECT_TRUE(UPDATE_is_entity_logged(exp));
    OM_rollback_to_mark(mark);
    EXPECT_EQ(EXP_kq_ask_point_exp(exp)->Point()[1], -2);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[3] = {0, nan, 0};
    EXPECT_EQ(EXP_kq_edit_point_exp(exp, bad), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(EXP_kq_ask_point_exp(exp)->Point()[1], -2);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(CodeOf([&] { EXP_kq_create_point_exp(part, bad); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(OM_ask_object_count(), objects);
    const tag_t vector = OM_ask_object_tag(EXP_kq_create_vector_exp(part, p));
    EXPECT_EQ(EXP_kq_ask_point_exp(vector), nullptr);
    EXPECT_EQ(CodeOf([&] { EXP_kq_edit_point_exp(vector, q); }), DOCU_ERR_WRONG_CLASS);
    EXPECT_EQ(EXP_kq_ask_value_of_generic_exp(static_cast<const Orvo::ExpKq::ExpPoint*>(nullptr)),
              DOCU_ERR_BAD_ARGUMENT);
    PART_close(part);
}
