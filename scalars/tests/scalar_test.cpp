// Scalars as the point family uses them: plain and expression-driven scalars,
// extracted scalars, the update rule around 1e-10, the class errors and copy.
#include <gtest/gtest.h>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "testsupport/errors.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::RaisedText;

namespace {

class Scalars : public ::testing::Test {
protected:
    void SetUp() override
    {
        SO_init_modules();
        SCALAR_init_module();
    }
    testsupport::ScratchPart part{"scalars.prt"};
};

}  // namespace

TEST_F(Scalars, PlainScalarsHoldTheirValue)
{
    tag_t s = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 2.5, SCALAR_dim_length);
    EXPECT_EQ(RM_ask_entity_type(s), 215);
    EXPECT_TRUE(SCALAR_is_scalar(s));
    EXPECT_FALSE(SO_is_so(s));
    EXPECT_TRUE(RM_ask_alive_state(s));  // made condemned, alive once created
    EXPECT_FALSE(RM_ask_condemned_state(s));
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 2.5);
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_length);
    SCALAR_set_double(s, 4.0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 4.0);
    EXPECT_STREQ(OM::TagToPointer<SCALAR>(s)->GetMeasureName(), "Length");
    SCALAR_set_dimensionality(s, 9);
    EXPECT_STREQ(OM::TagToPointer<SCALAR>(s)->GetMeasureName(), "");

    std::string text = RaisedText(SCALAR_ERR_WRONG_CLASS, [&] { SCALAR_ask_double(part.Tag()); });
    EXPECT_NE(text.find("is not of class SCALAR_c"), std::string::npos) << text;
    EXPECT_FALSE(SCALAR_is_scalar(part.Tag()));
    RaisedText(SCALAR_ERR_WRONG_CLASS, [&] { SCALAR_ask_exp(s); });
}

TEST_F(Scalars, ExpressionScalarFollowsItsExpression)
{
    tag_t exp = EXP_create_exp_tag(part.Tag(), "len = 10");
    tag_t s = SCALAR_create_exp(part.Tag(), SO_update_within_modeling, exp, SCALAR_dim_length);
    EXPECT_TRUE(SO_is_so(s));
    EXPECT_FALSE(RM_ask_condemned_state(s));
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 10.0);
    EXPECT_EQ(SCALAR_ask_exp(s), exp);
    EXPECT_EQ(EXP_edit_exp_tag(exp, "12"), 0);
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 12.0);

    // A smart scalar takes no plain write when checks are on; the blind write always works.
    if (MACH__checking_level > 0)
        EXPECT_EQ(CodeOf([&] { SCALAR_set_double(s, 1.0); }), Error::kAssertionFailedCode);
    SCALAR_set_double_blindly(s, 3.0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 3.0);

    testsupport::ScratchPart other("scalars_other.prt");
    tag_t foreign = EXP_create_exp_tag(other.Tag(), "f = 1");
    RaisedText(SCALAR_ERR_INTERPART_EXP, [&] { SCALAR_create_exp(part.Tag(), SO_update_within_modeling, foreign, 0); });
}

TEST_F(Scalars, UpdateWritesOnlyAChangeAboveTheValueTolerance)
{
    tag_t exp = EXP_create_exp_tag(part.Tag(), "v = 0");
    tag_t s = SCALAR_create_exp(part.Tag(), SO_update_within_modeling, exp, 0);
    auto* parms = static_cast<SCALAR_parms*>(SO_ask_parms(s));
    EXP_edit_exp_no_update(exp, "1e-10");
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_unchanged);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 0.0);
    EXP_edit_exp_no_update(exp, "1.0000001e-10");
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 1.0000001e-10);
    // The first evaluation writes even an equal value.
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    double value = 1.0;
    EXPECT_EQ(parms->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_EQ(value, 0.0);
}

TEST_F(Scalars, ExtractedScalarCopiesItsSourceTimesTheScale)
{
    tag_t source = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 6.0, 0);
    tag_t s = SCALAR__create(part.Tag(), SCALAR_extract_parmsClassId);
    auto* parms = static_cast<SCALAR_extract_parms*>(SO_ask_parms(s));
    parms->SetSourceScalar(source);
    SO_update_called_from_create(s, SO_update_within_modeling);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 6.0);
    EXPECT_EQ(parms->ask_scalar(), source);

    tag_t zero = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 0.0, 0);
    parms->SetScale(zero);
    EXPECT_EQ(SO_evaluate(s), SO_update_changed);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 0.0);

    tag_t exp = EXP_create_exp_tag(part.Tag(), "w = 1");
    parms->SetScale(exp);
    RaisedText(1520038, [&] { SO_evaluate(s); });
}

TEST_F(Scalars, CopyIsAPlainScalarWithValueDimensionalityAndState)
{
    tag_t exp = EXP_create_exp_tag(part.Tag(), "c = 7");
    tag_t s = SCALAR_create_exp(part.Tag(), SO_update_within_modeling, exp, SCALAR_dim_angle);
    RM_set_layer(s, 12);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(OM::TagToPointer<SCALAR>(s)->copy_so(closure, &copy), 0);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), s), copy);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(copy), 7.0);
    EXPECT_EQ(SCALAR_ask_dimensionality(copy), SCALAR_dim_angle);
    EXPECT_EQ(RM_ask_layer(copy), 12);
    EXPECT_EQ(RM_ask_entity_state(copy), RM_ask_entity_state(s));
    CMCP_delete_closure(closure);
}
