// The scalar entity and its definition base: value, dimensionality and unit type
// through the class-tested and raw functions, the update rule around 1e-10 and
// its failures, the transform of plain scalars, names and the measurement rule
// set, copy and paste, undo, and a save and load of the part.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/units.h"
#include "docu/update.h"
#include "numera/types.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "scalars/SCALAR.h"
#include "scalars/measure_names.h"
#include "scalars/scalar.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::RaisedText;

namespace {

class Scalars : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        SCALAR_init_module();
    }
    tag_t Plain(double value, int dimensionality = SCALAR_dim_none) {
        return SCALAR_create_double(part.Tag(), SO_update_within_modeling, value, dimensionality);
    }
    tag_t FromExpression(const char* text, int dimensionality = SCALAR_dim_none) {
        return SCALAR_create_exp(part.Tag(), SO_update_within_modeling, EXP_create_exp_tag(part.Tag(), text),
                                 dimensionality);
    }
    testsupport::ScratchPart part{"scalars.prt"};
};

}  // namespace

TEST_F(Scalars, PlainScalarsHoldValueDimensionalityAndUnit) {
    const tag_t s = Plain(2.5, SCALAR_dim_length);
    EXPECT_EQ(RM_ask_entity_type(s), 215);
    EXPECT_EQ(RM_ask_entity_subtype(s), 0);
    EXPECT_TRUE(SCALAR_is_scalar(s));
    EXPECT_FALSE(SO_is_so(s));
    EXPECT_TRUE(RM_ask_alive_state(s));  // made condemned, alive once created
    EXPECT_FALSE(RM_ask_condemned_state(s));
    EXPECT_FALSE(RM_ask_condemned_state(s));
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 2.5);
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_length);
    EXPECT_EQ(SCALAR_ask_unit_type(s), nullptr);
    SCALAR_set_double(s, 4.0);
    EXPECT_DOUBLE_EQ(SCALAR__ask_double(s), 4.0);

    // The unit is the part's unit object, held by reference and not owned.
    UNIT_type* inch = UNITS_get_unit_type_by_untranslated_name(part.Tag(), UNIT_measure_length, "Inch");
    SCALAR_set_unit_type(s, inch);
    EXPECT_EQ(SCALAR_ask_unit_type(s), inch);
    EXPECT_EQ(OM_ask_subobject_owner(inch), nullptr);
    EXPECT_DOUBLE_EQ(UNIT_get_zw_base_unit_value(SCALAR_ask_unit_type(s), SCALAR_ask_double(s)), 101.6);

    auto* object = OM::TagToPointer<SCALAR>(s);
    const char* const labels[] = {"", "Length", "Area", "Volume", "Mass", "Angle", "Force"};
    for (int code = 0; code <= 6; ++code) {
        SCALAR__set_dimensionality(s, code);
        EXPECT_STREQ(object->GetMeasureName().utf8_str(), labels[code]) << code;
    }
    SCALAR_set_dimensionality(s, SCALAR_dim_area);
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_area);
    SCALAR__set_dimensionality(s, SCALAR_dim_length);
    // Codes outside 0 to 6 are refused by the public writer; the raw one stores them.
    EXPECT_EQ(CodeOf([&] { SCALAR_set_dimensionality(s, 7); }), SCALAR_ERR_INVALID_INPUT);
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_length);
    for (int code : {0, 7, -1}) {
        SCALAR__set_dimensionality(s, code);
        EXPECT_TRUE(object->GetMeasureName().empty()) << code;
    }
    char* journal = object->ask_journal_class_name();
    EXPECT_STREQ(journal, "Scalar");
    SM_free(journal);
    EXPECT_FALSE(object->is_displayable());
    double value = 0.0;
    object->ask_value(&value);
    EXPECT_EQ(value, 4.0);
    char* rule = nullptr;
    object->ask_rule_text("unused", &rule);
    ASSERT_NE(rule, nullptr);
    // The rule text of the object within its own part (no file name).
    char* pointer = KQ_get_hostpointer_rule_text(s, false);
    EXPECT_EQ(std::string(rule), std::string("zw_so_askScalarNumber(") + pointer + ")");
    SM_free(pointer);
    SM_free(rule);
}

// The raw creator makes a condemned entity (its creator hands it to the creation
// update), with a definition of the class asked for or none; the raw writers mark
// the entity modified before they write.
TEST_F(Scalars, RawCreationIsCondemnedAndRawWritesMarkTheEntityModified) {
    const tag_t bare = SCALAR__create(part.Tag(), -1);
    EXPECT_TRUE(RM_ask_condemned_state(bare));
    EXPECT_FALSE(SO_is_so(bare));
    const tag_t defined = SCALAR__create(part.Tag(), SCALAR_exp_parmsClassId);
    EXPECT_TRUE(RM_ask_condemned_state(defined));
    EXPECT_TRUE(SO_is_so(defined));
    // A class that is no scalar definition is refused before anything is made.
    EXPECT_EQ(CodeOf([&] { SCALAR__create(part.Tag(), SCALARClassId); }), Error::kInternalErrorCode);
    auto* object = OM::TagToPointer<SCALAR>(bare);
    auto Unmark = [&] {
        testsupport::ClearModified(object);
        ASSERT_FALSE(RM_ask_modified_state(bare));
    };
    Unmark();
    SCALAR__set_double(bare, 2.0);
    EXPECT_TRUE(RM_ask_modified_state(bare)) << "value";
    Unmark();
    SCALAR__set_dimensionality(bare, SCALAR_dim_angle);
    EXPECT_TRUE(RM_ask_modified_state(bare)) << "dimensionality";
    Unmark();
    SCALAR__set_unit_type(bare, UNITS_get_unit_type_by_untranslated_name(part.Tag(), UNIT_measure_length, "Inch"));
    EXPECT_TRUE(RM_ask_modified_state(bare)) << "unit type";
}

TEST_F(Scalars, ClassTestsRaiseForOtherObjectsAndTheNullTag) {
    const tag_t exp = EXP_create_exp_tag(part.Tag(), "e = 1");
    for (tag_t other : {part.Tag(), exp}) {
        std::string text = RaisedText(SCALAR_ERR_WRONG_CLASS, [&] { SCALAR_ask_double(other); });
        EXPECT_NE(text.find("is not of class SCALAR_c"), std::string::npos) << text;
        EXPECT_EQ(CodeOf([&] { SCALAR_set_dimensionality(other, 1); }), SCALAR_ERR_WRONG_CLASS);
        EXPECT_EQ(CodeOf([&] { SCALAR_set_unit_type(other, nullptr); }), SCALAR_ERR_WRONG_CLASS);
        EXPECT_EQ(CodeOf([&] { SCALAR_transform(other, nullptr); }), SCALAR_ERR_WRONG_CLASS);
        EXPECT_FALSE(SCALAR_is_scalar(other));
        // The raw accessors verify the class at every checking level, also with checks
        // off (where reading another object as a scalar would be undefined).
        for (int level : {1, 0}) {
            testsupport::CheckingLevel checking(level);
            EXPECT_EQ(CodeOf([&] { SCALAR__ask_double(other); }), OM::kBadObjectError) << level;
            EXPECT_EQ(CodeOf([&] { SCALAR__set_dimensionality(other, 1); }), OM::kBadObjectError) << level;
        }
    }
    const std::string text = RaisedText(SCALAR_ERR_WRONG_CLASS, [&] { SCALAR_ask_exp(Plain(1.0)); });
    EXPECT_NE(text.find("is not of class SCALAR_exp_parms_c"), std::string::npos) << text;
    // The null tag: an assertion when checks are on, else simply no scalar.
    {
        testsupport::CheckingLevel checking(1);
        EXPECT_EQ(CodeOf([] { SCALAR_is_scalar(NULL_TAG); }), Error::kAssertionFailedCode);
        // Only the null tag is asserted: other tags are answered.
        EXPECT_TRUE(SCALAR_is_scalar(Plain(1.0)));
        EXPECT_FALSE(SCALAR_is_scalar(part.Tag()));
    }
    {
        testsupport::CheckingLevel checking(0);
        EXPECT_FALSE(SCALAR_is_scalar(NULL_TAG));
    }
    EXPECT_EQ(CodeOf([] { SCALAR_ask_double(NULL_TAG); }), SCALAR_ERR_WRONG_CLASS);
}

TEST_F(Scalars, PlainWritesOfSmartScalarsAreAssertionsWhenChecksAreOn) {
    const tag_t s = FromExpression("len = 10");
    {
        testsupport::CheckingLevel checking(1);
        EXPECT_EQ(CodeOf([&] { SCALAR_set_double(s, 1.0); }), Error::kAssertionFailedCode);
        EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 10.0);
        // A plain scalar is written with checks on as well.
        const tag_t plain = Plain(2.0);
        SCALAR_set_double(plain, 5.0);
        EXPECT_DOUBLE_EQ(SCALAR_ask_double(plain), 5.0);
    }
    {
        testsupport::CheckingLevel checking(0);
        // Written, and taken back by the next update.
        SCALAR_set_double(s, 1.0);
        EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 1.0);
        EXPECT_EQ(SO_evaluate(s), SO_update_changed);
        EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 10.0);
    }
    SCALAR_set_double_blindly(s, 3.0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 3.0);
}

TEST_F(Scalars, UpdateWritesOnlyAChangeAboveTheValueTolerance) {
    const tag_t exp = EXP_create_exp_tag(part.Tag(), "v = 0");
    const tag_t s = SCALAR_create_exp(part.Tag(), SO_update_within_modeling, exp, 0);
    auto* parms = static_cast<SCALAR_parms*>(SO_ask_parms(s));
    EXP_edit_exp_no_update(exp, "1e-10");
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_unchanged);
    EXPECT_EQ(SCALAR_ask_double(s), 0.0);
    EXP_edit_exp_no_update(exp, "1.0000001e-10");
    EXPECT_EQ(parms->update_so(SO_update_mode_normal), SO_update_changed);
    EXPECT_EQ(SCALAR_ask_double(s), 1.0000001e-10);
    // The first evaluation writes even an equal value.
    OM_undo_mark_t mark = OM_set_undo_mark();
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    EXPECT_TRUE(OM::TagToPointer<SCALAR>(s)->GetOmFlags() & 0x4);  // written: logged in the mark
    OM_discard_undo_mark(mark);
    double value = 1.0;
    EXPECT_EQ(parms->EvalParmsOnly(&value), SO_evaluate_failed);
    EXPECT_EQ(value, 0.0);
}

TEST_F(Scalars, EvaluationsWithoutAFiniteValueFailAndKeepTheValue) {
    // An extracted scalar copies whatever its source holds, not-a-number included
    // (as a part file may hold it: every writer refuses it).
    const tag_t source = Plain(2.0);
    const tag_t s = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG, 0);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 2.0);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(testsupport::CodeOf([&] { SCALAR__set_double(source, bad); }), Orvo::OM::kBadValueError);
        OM_set_real(TAG_ask_pointer_of_tag(source), SCALAR::dblAttId, bad);
        auto* parms = static_cast<SCALAR_parms*>(SO_ask_parms(s));
        for (SO_update_mode_t mode : {SO_update_mode_initial, SO_update_mode_normal})
            EXPECT_EQ(parms->update_so(mode), SO_update_failed) << bad;
        EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 2.0);
    }
}

namespace {
// A definition whose evaluation answers a status that is neither success nor failure.
int OddStatusParmsClassId = 0;
class OddStatusParms : public SCALAR_parms {
public:
    static int& ThisClassId;
    static OM::Object* Create(void* m, int c, void* d) { return m ? new (m) OddStatusParms(c, d) : nullptr; }
    static std::size_t Size(void*) { return sizeof(OddStatusParms); }
    SO_evaluate_status_t evaluate_scalar_parms(SO_update_mode_t, double, double* value) override {
        *value = 5.0;
        return static_cast<SO_evaluate_status_t>(3);
    }

protected:
    OddStatusParms(int c, void* d) : SCALAR_parms(c, d) {}
};
int& OddStatusParms::ThisClassId = OddStatusParmsClassId;
OM::ClassRegistrant g_oddStatusParms("Test::ScalarOddStatusParms", 0, nullptr, &OddStatusParmsClassId, 100,
                                     OM::kClassSubObject, 0, nullptr, "Orvo::SCALAR_parms", "Test::SCALAR_TEST", 0,
                                     nullptr, 1, OddStatusParms::Create, OddStatusParms::Size, nullptr, nullptr);
}  // namespace

TEST_F(Scalars, AbstractEvaluationAndUnexpectedStatusesAreRefused) {
    // A status other than success or failure is an internal error naming it and
    // the scalar; the value is not written.
    const tag_t odd = SCALAR__create(part.Tag(), OddStatusParmsClassId);
    auto* oddParms = static_cast<SCALAR_parms*>(SO_ask_parms(odd));
    char want[96];
    std::snprintf(want, sizeof want, "Unexpected evaluate status 3 encountered for scalar %u", odd);
    EXPECT_NE(
        RaisedText(Orvo::Error::kInternalErrorCode, [&] { oddParms->update_so(SO_update_mode_normal); }).find(want),
        std::string::npos);
    EXPECT_NE(SCALAR_ask_double(odd), 5.0);

    // The base's abstract body raises and names the definition's class.
    const tag_t s = SCALAR__create(part.Tag(), SCALAR_angle_2_obj_parmsClassId);
    auto* parms = static_cast<SCALAR_parms*>(SO_ask_parms(s));
    double out = 0.0;
    const std::string text = RaisedText(
        580203, [&] { parms->SCALAR_parms::evaluate_scalar_parms(SO_update_mode_normal, 0.0, &out); });
    EXPECT_NE(text.find("Attempt to invoke abstract method SCALAR_parms::evaluate_scalar_parms on &"),
              std::string::npos);
    EXPECT_NE(text.find("of class Orvo::SCALAR_angle_2_obj_parms"), std::string::npos) << text;
}

TEST_F(Scalars, TransformScalesPlainScalarsByTheirDimensionality) {
    MTX4_s m{};
    m.m[0] = m.m[5] = m.m[10] = 1.0;
    m.m[15] = 2.0;
    struct Case {
        int dimensionality;
        double expected;
    };
    const Case cases[] = {{SCALAR_dim_none, 3},  {SCALAR_dim_length, 6}, {SCALAR_dim_area, 12}, {SCALAR_dim_volume, 24},
                          {SCALAR_dim_mass, 24}, {SCALAR_dim_angle, 3},  {SCALAR_dim_force, 24}};
    for (const Case& c : cases) {
        const tag_t s = Plain(3.0, c.dimensionality);
        OM_undo_mark_t mark = OM_set_undo_mark();
        SCALAR_transform(s, &m);
        EXPECT_TRUE(OM::TagToPointer<SCALAR>(s)->GetOmFlags() & 0x4) << c.dimensionality;  // written even when x1
        OM_discard_undo_mark(mark);
        EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), c.expected) << c.dimensionality;
    }
    const tag_t odd = Plain(3.0);
    SCALAR__set_dimensionality(odd, 7);
    EXPECT_EQ(CodeOf([&] { SCALAR_transform(odd, &m); }), Error::kInternalErrorCode);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(odd), 3.0);
    const tag_t smart = FromExpression("t = 3", SCALAR_dim_length);
    SCALAR_transform(smart, &m);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(smart), 3.0);
}

TEST_F(Scalars, NamesKeepThePartsMeasurementSetKeyed) {
    const tag_t s = Plain(1.0);
    auto* object = OM::TagToPointer<SCALAR>(s);
    object->SetString("distance7");
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance7"), s);
    char* name = object->ask_string();
    EXPECT_STREQ(name, "distance7");
    SM_free(name);
    object->SetString("distance8");
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance7"), NULL_TAG);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance8"), s);
    // A deleted scalar leaves the set; undoing the deletion brings its entry back.
    OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object(object);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance8"), NULL_TAG);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance8"), s);

    // A transferred scalar of the same part with the same name gets a new name;
    // another name, or another part, keeps it.
    const tag_t twin = Plain(2.0);
    auto* twinObject = OM::TagToPointer<SCALAR>(twin);
    twinObject->SetString("distance8");
    twinObject->init_xfered_object(object, nullptr);
    char* renamed = twinObject->ask_string();
    // A plain scalar is of the kind its name says: a distance, by the keyword.
    EXPECT_STRNE(renamed, "distance8");
    EXPECT_EQ(std::string(renamed).rfind("distance", 0), 0u) << renamed;
    SM_free(renamed);
    twinObject->SetString("length1");
    twinObject->init_xfered_object(object, nullptr);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "length1"), twin);
    testsupport::ScratchPart elsewhere("scalars_transfer.prt");
    auto* away = OM::TagToPointer<SCALAR>(SCALAR_create_double(elsewhere.Tag(), SO_update_within_modeling, 3.0, 0));
    away->SetString("distance8");
    away->init_xfered_object(object, nullptr);
    char* kept = away->ask_string();
    EXPECT_STREQ(kept, "distance8");
    SM_free(kept);
    // An empty name takes the scalar out of the set.
    twinObject->SetString("");
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "length1"), NULL_TAG);
}

TEST_F(Scalars, CopyLandsInThePasteTargetWithValueStateLayerAndAFreshName) {
    const tag_t exp = EXP_create_exp_tag(part.Tag(), "c = 7");
    const tag_t s = SCALAR_create_exp(part.Tag(), SO_update_within_modeling, exp, SCALAR_dim_angle);
    const tag_t plain = Plain(5.0, SCALAR_dim_length);
    RM_set_layer(s, 12);
    OM::TagToPointer<SCALAR>(s)->SetString("angle4");

    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, s, &copy), 0);
    EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), s), copy);
    EXPECT_EQ(PART_ask_part_of_object(copy), part.Tag());
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(copy), 7.0);
    EXPECT_EQ(SCALAR_ask_dimensionality(copy), SCALAR_dim_angle);
    EXPECT_EQ(RM_ask_layer(copy), 12);
    EXPECT_EQ(RM_ask_entity_state(copy), RM_ask_entity_state(s));
    // The base copy carried the definition over: the copy follows the same expression.
    EXPECT_EQ(SCALAR_ask_exp(copy), exp);
    // A fresh name of its kind (a plain scalar's without keyword): "measure_so<n>".
    char* name = OM::TagToPointer<SCALAR>(copy)->ask_string();
    EXPECT_EQ(std::string(name).rfind("measure_so", 0), 0u) << name;
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), name), copy);
    SM_free(name);

    // The paste target is the work part: a copy made while another part is the
    // work part lands there.
    testsupport::ScratchPart target("scalars_target.prt");
    CONTEXT_set_work_part(target.Tag());
    tag_t other = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, plain, &other), 0);
    EXPECT_EQ(PART_ask_part_of_object(other), target.Tag());
    EXPECT_FALSE(SO_is_so(other));
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(other), 5.0);
    CONTEXT_set_work_part(part.Tag());
    CMCP_delete_closure(closure);
}

TEST_F(Scalars, AWrittenValueTellsTheRootRuleInstanceOfTheExpressionsReadingIt) {
    IM::Instance* root = IM_create_instance(part.Tag(), "root_class", "root");
    const tag_t exp = EXP_create_exp_tag(part.Tag(), "base = 1");
    const tag_t s = SCALAR_create_exp(part.Tag(), SO_update_within_modeling, exp, 0);
    // An expression that refers to the scalar (as measurement expressions do).
    const tag_t reader = EXP_create_exp_tag(part.Tag(), "reader = 0");
    auto* readerObject = OM::TagToPointer<EXP_expression>(reader);
    OM_set_array_length(readerObject, EXP_expression::refsAttId, 1);
    OM_set_tag_elem(readerObject, EXP_expression::refsAttId, 0, s);
    int count = 0;
    EXP_expression** list = nullptr;
    MEASURE_get_expressions_of_so(s, &count, &list);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], readerObject);
    SM_free(list);

    EXP_edit_exp_tag(exp, "2");
    UPDATE_do_update();
    EXPECT_EQ(root->ask_changed_attributes(), std::vector<int>{DFK_get_token("reader")});
    // An update that writes nothing tells nothing.
    EXPECT_EQ(SO_evaluate(s), SO_update_unchanged);
    EXPECT_EQ(root->ask_changed_attributes().size(), 1u);
}

TEST_F(Scalars, CreationsAndWritesGoBackWithUndo) {
    const tag_t s = Plain(1.0);
    OM_undo_mark_t mark = OM_set_undo_mark();
    SCALAR_set_double(s, 9.0);
    SCALAR_set_dimensionality(s, SCALAR_dim_mass);
    SCALAR_set_unit_type(s, UNITS_get_unit_type_by_untranslated_name(part.Tag(), UNIT_measure_mass, "Kilogram"));
    const tag_t made = FromExpression("u = 4");
    OM_rollback_to_mark(mark);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(s), 1.0);
    EXPECT_EQ(SCALAR_ask_dimensionality(s), SCALAR_dim_none);
    EXPECT_EQ(SCALAR_ask_unit_type(s), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(made), nullptr);
}

TEST_F(Scalars, ValueDimensionalityUnitNameAndDefinitionSurviveSaveAndLoad) {
    const tag_t plain = Plain(0.1 + 0.2, SCALAR_dim_force);
    SCALAR_set_unit_type(plain, UNITS_get_unit_type_by_untranslated_name(part.Tag(), UNIT_measure_force, "Newton"));
    OM::TagToPointer<SCALAR>(plain)->SetString("angle_3_points2");
    const tag_t smart = FromExpression("w = 2.5", SCALAR_dim_length);
    // An expression scalar is no measurement, whatever its name says.
    OM::TagToPointer<SCALAR>(smart)->SetString("distance4");
    UPDATE_clear_log();
    part.SaveAndReopen();

    tag_t loadedPlain = NULL_TAG, loadedSmart = NULL_TAG;
    OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(part.Tag()));
    for (tag_t t = OM_cycle_root_object_group(group, NULL_TAG); t; t = OM_cycle_root_object_group(group, t)) {
        if (!SCALAR_is_scalar(t)) continue;
        (SO_is_so(t) ? loadedSmart : loadedPlain) = t;
    }
    ASSERT_NE(loadedPlain, NULL_TAG);
    ASSERT_NE(loadedSmart, NULL_TAG);
    EXPECT_EQ(SCALAR_ask_double(loadedPlain), 0.1 + 0.2);
    EXPECT_EQ(SCALAR_ask_dimensionality(loadedPlain), SCALAR_dim_force);
    UNIT_type* unit = SCALAR_ask_unit_type(loadedPlain);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(UNIT_ask_name(unit), "Newton");
    EXPECT_EQ(PART_ask_part_of_object_p(unit), part.Tag());
    // A loaded measurement scalar is back in its part's rule set.
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "angle_3_points2"), loadedPlain);
    EXPECT_TRUE(SCALAR_is_angle_3_pts_so(loadedPlain));
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "distance4"), NULL_TAG);

    // The loaded expression scalar still follows its expression.
    const tag_t exp = SCALAR_ask_exp(loadedSmart);
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(loadedSmart), 2.5);
    EXP_edit_exp_tag(exp, "4");
    UPDATE_do_update();
    EXPECT_DOUBLE_EQ(SCALAR_ask_double(loadedSmart), 4.0);
}
