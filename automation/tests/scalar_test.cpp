// The automation classes Scalar and ScalarCollection: scalars made from numbers,
// expressions, other scalars and reciprocals; values read and written (a smart
// scalar refused), names read; a refused creation leaves nothing behind; the walk over the
// scalars of a part; the collection found by class name; a session of scalars and
// points on them replays into a fresh part as recorded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_scalar.h"
#include "automation/ja_scalar_collection.h"
#include "bedrock/memory.h"
#include "core/es_line.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "docu/update.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"
#include "testsupport/occurrences.h"

namespace {

using testsupport::Journaled;

constexpr auto kDontUpdate = JA_SMART_OBJECT_update_option_DontUpdate;
constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

class ScalarAutomation : public testsupport::AutomationTest {};

TEST_F(ScalarAutomation, MadeReadAndWritten) {
    tag_t plain = NULL_TAG;
    ASSERT_EQ(
        X0JA_SCALAR_COLLECTION_create_scalar(part, 2.5, JA_SCALAR_dimensionality_type_Length, kDontUpdate, &plain), 0);
    double value = 0;
    JA_SCALAR_dimensionality_type dimensionality = JA_SCALAR_dimensionality_type_None;
    EXPECT_EQ(XJA_SCALAR_get_value(plain, &value), 0);
    EXPECT_EQ(XJA_SCALAR_get_dimensionality(plain, &dimensionality), 0);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(dimensionality, JA_SCALAR_dimensionality_type_Length);

    // A plain scalar takes a new value and is logged, so that its dependants follow.
    UPDATE_clear_log();
    EXPECT_EQ(XJA_SCALAR_set_value(plain, 4.0), 0);
    EXPECT_EQ(SCALAR_ask_double(plain), 4.0);
    EXPECT_TRUE(UPDATE_is_entity_logged(plain));
    // Through an occurrence it is never written: the prototype is shared.
    const tag_t assembly = testsupport::NewPart("scalar_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, plain, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_SCALAR_set_value(occurrence, 7.0), JA_ERR_OCCURRENCE);
    EXPECT_EQ(SCALAR_ask_double(plain), 4.0);
    PART_close(assembly);

    // The reciprocal follows its scalar; one driven by an expression refuses a value.
    tag_t reciprocal = NULL_TAG, driven = NULL_TAG;
    EXPECT_EQ(XJA_SCALAR_COLLECTION_create_scalar_reciprocal_value(part, plain, JA_SCALAR_dimensionality_type_None,
                                                                   kWithin, &reciprocal),
              0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(reciprocal), 0.25);
    const tag_t expression = EXP_create_exp_tag(part, "u = 0.75");
    EXPECT_EQ(XJA_SCALAR_COLLECTION_create_scalar_expression(part, expression, JA_SCALAR_dimensionality_type_None,
                                                             kWithin, &driven),
              0);
    EXPECT_EQ(SCALAR_ask_exp(driven), expression);
    for (tag_t smart : {reciprocal, driven}) {
        const double before = SCALAR_ask_double(smart);
        EXPECT_EQ(XJA_SCALAR_set_value(smart, 9.0), JA_ERR_SMART_OBJECT);
        EXPECT_EQ(SCALAR_ask_double(smart), before);
    }

    // An extract of another scalar takes its value.
    tag_t extract = NULL_TAG;
    EXPECT_EQ(X1JA_SCALAR_COLLECTION_create_scalar_extract(part, driven, NULL_TAG, JA_SCALAR_dimensionality_type_None,
                                                           kWithin, &extract),
              0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(extract), 0.75);

    // The name is a new copy for the caller; a null tag or a line is no scalar.
    Orvo::OM::TagToPointer<Orvo::SCALAR>(plain)->SetString("wall \"thickness\"");
    char* name = nullptr;
    EXPECT_EQ(XJA_SCALAR_get_measurement_name(plain, &name), 0);
    EXPECT_STREQ(name, "wall \"thickness\"");
    SM_free(name);
    EXPECT_EQ(XJA_SCALAR_get_measurement_name(NULL_TAG, &name), SCALAR_ERR_WRONG_CLASS);
    EXPECT_EQ(
        testsupport::RaisedText(SCALAR_ERR_WRONG_CLASS, [&] { JAX_SCALAR_get_measurement_name(NULL_TAG, &name); }),
        "0 is not a SCALAR");
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const int wrongClass = XJA_SCALAR_get_measurement_name(line, &name);
    EXPECT_NE(wrongClass, 0);
    EXPECT_NE(wrongClass, JA_ENTRY_EXCEPTION);

    // The walk visits the part's scalars, and nothing else.
    JAUTL_enum_state_s state{};
    std::vector<tag_t> walked;
    for (tag_t t = NULL_TAG; XJA_ScalarCollection_enumerate(part, &t, &state) == 0 && t != NULL_TAG;)
        walked.push_back(t);
    EXPECT_EQ(walked, (std::vector<tag_t>{plain, reciprocal, driven, extract}));
}

// An expression of another part is refused with its code; nothing is left in the
// part and the result is null.
TEST_F(ScalarAutomation, ARefusedCreationLeavesNothing) {
    const tag_t other = testsupport::NewPart("scalar_other");
    const tag_t foreign = EXP_create_exp_tag(other, "f = 1");
    CONTEXT_set_work_part(part);
    auto* collection = static_cast<Orvo::SCRIPTOR::ScalarCollection_Interface*>(
        Orvo::SCRIPTOR::ClassInitializer::GetJournalledInterface("ScalarCollection"));
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetInterfaceConstant(), Orvo::SCRIPTOR::kScalarCollectionInterfaceConstant);
    const std::size_t before = OM_ask_object_count();
    tag_t scalar = 77;
    EXPECT_EQ(collection->CreateScalarExpression(part, foreign, JA_SCALAR_dimensionality_type_None, kWithin, &scalar),
              SCALAR_ERR_INTERPART_EXP);
    EXPECT_EQ(scalar, NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), before);
    PART_close(other);
}

// The extract takes its inputs off the delete log; the reciprocal and the
// expression scalar leave theirs on it, as they always have.
TEST_F(ScalarAutomation, OnlyTheExtractTakesItsInputsOffTheDeleteLog) {
    const tag_t source = SCALAR_create_double(part, SO_update_within_modeling, 2.0, 0);
    const tag_t expression = EXP_create_exp_tag(part, "w = 3");
    tag_t made = NULL_TAG;
    UPDATE_log_entity_to_delete(source);
    UPDATE_log_entity_to_delete(expression);
    ASSERT_EQ(XJA_SCALAR_COLLECTION_create_scalar_reciprocal_value(part, source, JA_SCALAR_dimensionality_type_None,
                                                                   kDontUpdate, &made),
              0);
    ASSERT_EQ(XJA_SCALAR_COLLECTION_create_scalar_expression(part, expression, JA_SCALAR_dimensionality_type_None,
                                                             kDontUpdate, &made),
              0);
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(source));
    EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(expression));
    const tag_t optional = SCALAR_create_double(part, SO_update_within_modeling, 1.0, 0);
    UPDATE_log_entity_to_delete(optional);
    ASSERT_EQ(X1JA_SCALAR_COLLECTION_create_scalar_extract(part, source, optional, JA_SCALAR_dimensionality_type_None,
                                                           kDontUpdate, &made),
              0);
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(source));
    EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(optional));
    UPDATE_unlog_entity_from_delete(expression);
}

// In a partly loaded part only the extract asks for update protection, on its
// source (the optional scalar, null here, is not needed); the other creators ask
// for none, and in a fully loaded part no creator asks.
TEST_F(ScalarAutomation, OnlyTheExtractAsksForUpdateProtection) {
    const tag_t source = SCALAR_create_double(part, SO_update_within_modeling, 2.0, 0);
    const tag_t expression = EXP_create_exp_tag(part, "w = 3");
    ASSERT_EQ(UPDATE_do_update(), 0);
    const auto none = JA_SCALAR_dimensionality_type_None;
    tag_t made = NULL_TAG;
    const std::vector<std::pair<std::function<int()>, std::string>> cases = {
        {[&] { return X0JA_SCALAR_COLLECTION_create_scalar(part, 1.0, none, kDontUpdate, &made); }, "none"},
        {[&] { return X1JA_SCALAR_COLLECTION_create_scalar_extract(part, source, NULL_TAG, none, kDontUpdate, &made); },
         "JAX_SCALAR_COLLECTION_create_scalar_extract"},
        {[&] { return XJA_SCALAR_COLLECTION_create_scalar_expression(part, expression, none, kDontUpdate, &made); },
         "none"},
        {[&] { return XJA_SCALAR_COLLECTION_create_scalar_reciprocal_value(part, source, none, kDontUpdate, &made); },
         "none"},
    };
    testsupport::ExpectUpdateProtection(part, source, cases);

    // When the source's part needs none, the optional scalar's part is asked.
    const tag_t other = testsupport::NewPart("scalar_other");
    const tag_t optional = SCALAR_create_double(other, SO_update_within_modeling, 1.0, 0);
    PART_set_partially_loaded(other, true);
    X1JA_SCALAR_COLLECTION_create_scalar_extract(part, source, optional, none, kDontUpdate, &made);
    EXPECT_EQ(testsupport::UpdateProtectionName(), "JAX_SCALAR_COLLECTION_create_scalar_extract");
    PART_set_partially_loaded(other, false);
    PART_close(other);
}

TEST_F(ScalarAutomation, ASessionOfScalarsAndPointsReplaysAsRecorded) {
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    const std::string original = Journaled([&] {
        tag_t t = NULL_TAG, point = NULL_TAG;
        X0JA_SCALAR_COLLECTION_create_scalar(part, 40.0, JA_SCALAR_dimensionality_type_None, kWithin, &t);
        X5JA_POINT_COLLECTION_create_point_on_curve(
            part, line, t, JA_POINT_COLLECTION_on_curve_location_option_PercentArcLength, kWithin, &point);
        XJA_SCALAR_set_value(t, 60.0);
        double v;
        XJA_SCALAR_get_value(t, &v);
        char* name = nullptr;
        XJA_SCALAR_get_measurement_name(t, &name);
        SM_free(name);
    });
    EXPECT_NE(original.find("ref o3 o1 \"LINE(1)\""), std::string::npos) << original;
    EXPECT_NE(original.find("result measurementName string \"\""), std::string::npos) << original;
    const tag_t fresh = testsupport::NewPart("scalar_fresh");
    ES_create_line_in_part(fresh, ends, &line);
    const auto [result, replayed] = testsupport::ReplayRecorded(original, fresh);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
    PART_close(fresh);
}

}  // namespace
