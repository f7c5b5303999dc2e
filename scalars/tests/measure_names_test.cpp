// Kinds and names of measurement scalars: kinds by definition class or by the
// keywords of a plain scalar's name (the earlier keyword wins), fresh names that
// pass over taken ones, value types from suffixes, and the rebuilt rule set.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "docu/exp.h"
#include "docu/part_names.h"
#include "scalars/SCALAR.h"
#include "scalars/measure_names.h"
#include "scalars/scalar.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/part.h"

using namespace Orvo;

namespace {

class MeasureNames : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        SCALAR_init_module();
    }
    tag_t Named(const char* name) {
        const tag_t s = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 1.0, 0);
        OM::TagToPointer<SCALAR>(s)->SetString(name);
        return s;
    }
    std::string NameOf(tag_t s) {
        char* text = OM::TagToPointer<SCALAR>(s)->ask_string();
        std::string name = text;
        SM_free(text);
        return name;
    }
    testsupport::ScratchPart part{"measure_names.prt"};
};

}  // namespace

TEST_F(MeasureNames, PlainScalarsAreOfTheKindTheFirstKeywordOfTheirNameSays) {
    struct Case {
        const char* name;
        bool (*test)(tag_t);
    };
    const Case cases[] = {
        {"max_dist7", SCALAR_is_max_dist_so},
        {"distance_max_dist", SCALAR_is_distance_so},  // "distance" is tested before "max_dist"
        {"angle_3_points2", SCALAR_is_angle_3_pts_so},
        {"angle9", SCALAR_is_angle_2_obj_so},
        {"body_measurement3.mass", SCALAR_is_mass_property_so},
        {"face_measurement1.area", SCALAR_is_area_property_so},
        {"radius4", SCALAR_is_arc_radius_so},
        {"local_dist3", SCALAR_is_local_dist_so},
    };
    for (const Case& c : cases) {
        const tag_t s = Named(c.name);
        EXPECT_TRUE(c.test(s)) << c.name;
        EXPECT_TRUE(SCALAR__is_measure_so(s)) << c.name;
    }
    EXPECT_FALSE(SCALAR_is_angle_2_obj_so(Named("angle_3_points5")));
    EXPECT_FALSE(SCALAR__is_measure_so(Named("plain")));
    // A name with no keyword names no class.
    EXPECT_EQ(SCALAR__ask_measure_class_of_name(Named("plain")), 0);
    EXPECT_EQ(SCALAR__ask_measure_class_of_name(Named("max_dist7")), SCALAR_max_dist_parmsClassId);
    EXPECT_FALSE(SCALAR_is_distance_so(part.Tag()));
    {
        // The null tag is no scalar, also with checks on.
        testsupport::CheckingLevel checking(1);
        EXPECT_FALSE(SCALAR_is_distance_so(NULL_TAG));
        EXPECT_FALSE(SCALAR__is_measure_so(NULL_TAG));
    }
    // A smart scalar is of its definition's exact class, whatever its name.
    const tag_t smart = SCALAR__create(part.Tag(), SCALAR_max_dist_parmsClassId);
    OM::TagToPointer<SCALAR>(smart)->SetString("distance1");
    EXPECT_TRUE(SCALAR_is_max_dist_so(smart));
    EXPECT_FALSE(SCALAR_is_distance_so(smart));
    // Component sets have no keyword: only their definition tells them.
    const tag_t sets = SCALAR__create(part.Tag(), SCALAR_dist_comp_sets_parmsClassId);
    EXPECT_TRUE(SCALAR_is_dist_btn_comp_sets_so(sets));
    EXPECT_TRUE(SCALAR__is_measure_so(sets));
}

// A property measurement's fresh name takes its suffix from its definition's value
// type, or, without a definition, from the suffix its present name holds.
TEST_F(MeasureNames, PropertyNamesKeepTheSuffixOfTheirValue) {
    const auto renamed = [&](tag_t s) {
        MEASURE_create_scalar_name(OM::TagToPointer<SCALAR>(s));
        return NameOf(s);
    };
    const auto has = [](const std::string& name, const char* prefix, const std::string& suffix) {
        return name.rfind(prefix, 0) == 0 && name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
               name.find('.') == (suffix.empty() ? std::string::npos : name.size() - suffix.size());
    };
    const struct {
        const char* name;
        const char* prefix;
        const char* suffix;
    } plain[] = {
        {"face_measurement1.area", "face_measurement", ".area"},
        {"face_measurement1.perimeter", "face_measurement", ".perimeter"},
        {"face_measurement1", "face_measurement", ""},
        {"body_measurement1.weight", "body_measurement", ".weight"},
        {"body_measurement1.centroidY", "body_measurement", ".centroidY"},
        {"body_measurement1", "body_measurement", ""},
    };
    for (const auto& c : plain) {
        const std::string name = renamed(Named(c.name));
        EXPECT_TRUE(has(name, c.prefix, c.suffix)) << c.name << " -> " << name;
    }
    const struct {
        int classId;
        int valueType;
        const char* prefix;
        const char* suffix;
    } defined[] = {
        {SCALAR_area_property_parmsClassId, 0, "face_measurement", ".area"},
        {SCALAR_area_property_parmsClassId, 1, "face_measurement", ".perimeter"},
        {SCALAR_mass_property_parmsClassId, 0, "body_measurement", ".surface_area"},
        {SCALAR_mass_property_parmsClassId, 41, "body_measurement", ".weight"},
    };
    for (const auto& c : defined) {
        const tag_t s = SCALAR__create(part.Tag(), c.classId);
        static_cast<MEASURE_obj_parms*>(SO_ask_parms(s))->SetValueType(c.valueType);
        OM::TagToPointer<SCALAR>(s)->SetString("face_measurement7.perimeter");
        const std::string name = renamed(s);
        EXPECT_TRUE(has(name, c.prefix, c.suffix)) << c.valueType << " -> " << name;
    }
}

TEST_F(MeasureNames, FreshNamesPassOverNamesTakenInTheRuleSet) {
    const tag_t distance = SCALAR__create(part.Tag(), SCALAR_distance_parmsClassId);
    // The part proposes system names in turn: the next two proposals are taken.
    const int n = std::stoi(EXP_create_system_name(part.Tag()).substr(1));
    Named(("distance" + std::to_string(n + 1)).c_str());
    Named(("distance" + std::to_string(n + 2)).c_str());
    EXPECT_EQ(MEASURE_create_scalar_name(OM::TagToPointer<SCALAR>(distance)), 0);
    const std::string given = NameOf(distance);
    EXPECT_EQ(given, "distance" + std::to_string(n + 3));
    EXPECT_EQ(MEASURE_ask_so_of_name(part.Tag(), given.c_str()), OM::TagToPointer<SO>(distance));

    // Property measurements take the suffix of their value type.
    const tag_t mass = SCALAR__create(part.Tag(), SCALAR_mass_property_parmsClassId);
    static_cast<MEASURE_obj_parms*>(SO_ask_parms(mass))->SetValueType(41);
    MEASURE_create_scalar_name(OM::TagToPointer<SCALAR>(mass));
    const std::string weight = NameOf(mass);
    EXPECT_EQ(weight.rfind("body_measurement", 0), 0u) << weight;
    EXPECT_EQ(weight.substr(weight.size() - 7), ".weight");
    EXPECT_EQ(MASS__ask_so_value_type(mass), 41);
    const tag_t area = SCALAR__create(part.Tag(), SCALAR_area_property_parmsClassId);
    static_cast<MEASURE_obj_parms*>(SO_ask_parms(area))->SetValueType(1);
    MEASURE_create_scalar_name(OM::TagToPointer<SCALAR>(area));
    EXPECT_EQ(AREA__ask_so_value_type(area), 1);
}

TEST_F(MeasureNames, ValueTypesFromNames) {
    struct Case {
        const char* name;
        int mass;
        int area;
    };
    const Case cases[] = {
        {"body_measurement1", 1, 0},           {"body_measurement1.surface_area", 0, 0},
        {"body_measurement1.volume", 1, 0},    {"body_measurement1.centroidZ", 5, 0},
        {"body_measurement1.centroidx", 3, 0}, {"face_measurement1.perimeter", 1, 1},
        {"face_measurement1.area", 1, 0},
    };
    for (const Case& c : cases) {
        const tag_t s = Named(c.name);
        EXPECT_EQ(MASS__ask_so_value_type(s), c.mass) << c.name;
        EXPECT_EQ(AREA__ask_so_value_type(s), c.area) << c.name;
    }
    // A tag of no scalar has no name: the value types of an empty name.
    for (const tag_t none : {NULL_TAG, part.Tag()}) {
        EXPECT_EQ(MASS__ask_so_value_type(none), 1) << none;
        EXPECT_EQ(AREA__ask_so_value_type(none), 0) << none;
    }
}

TEST_F(MeasureNames, TheRuleSetIsRebuiltFromThePartsMeasurementScalars) {
    const tag_t length = Named("length3");
    const tag_t plain = Named("plain3");
    // Emptied by hand, then rebuilt: measurement scalars only.
    EXP__delete_from_measurement_kq_set(length, length);
    EXP__delete_from_measurement_kq_set(plain, plain);
    // Any object of the part names the part.
    MEASURE_build_measurement_kq_set(plain);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "length3"), length);
    EXPECT_EQ(EXP__lookup_in_measurement_kq_set(part.Tag(), "plain3"), NULL_TAG);
    EXPECT_EQ(MEASURE_get_so_of_name(part.Tag(), UString("length3")), OM::TagToPointer<SO>(length));
    EXPECT_EQ(MEASURE_ask_so_of_name(part.Tag(), "none"), nullptr);

    // A part not fully loaded: the rebuild is an internal error, the lookups and
    // the formula test find nothing.
    PART_set_partially_loaded(part.Tag(), true);
    const std::string text =
        testsupport::RaisedText(Error::kInternalErrorCode, [&] { MEASURE_build_measurement_kq_set(length); });
    const std::string expected =
        "Cannot build measurement KQ set. Part " + std::to_string(part.Tag()) + " is partially loaded.";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(MEASURE_get_so_of_name(part.Tag(), UString("length3")), nullptr);
    EXPECT_EQ(MEASURE_ask_so_of_name(part.Tag(), "length3"), nullptr);
    EXPECT_FALSE(MEASURE_ask_so_in_formula(part.Tag(), "2*length3"));
    PART_set_partially_loaded(part.Tag(), false);
    EXPECT_TRUE(MEASURE_ask_so_in_formula(part.Tag(), "2*length3"));
}

// Formulas naming scalars: any named scalar of the part counts for the formula
// test; a typed text names a measurement scalar only through the names it uses as
// a formula, and never when it is an expression's own variable.
TEST_F(MeasureNames, FormulasAndTypedTextsNamingScalars) {
    const tag_t length = Named("length7");
    Named("offset_a");
    // A scalar without a name names nothing.
    SCALAR_create_double(part.Tag(), SO_update_within_modeling, 1.0, 0);
    EXPECT_TRUE(MEASURE_ask_so_in_formula(length, "2*length7+1"));
    EXPECT_TRUE(MEASURE_ask_so_in_formula(part.Tag(), "offset_a/2"));  // not a measurement: counts too
    EXPECT_FALSE(MEASURE_ask_so_in_formula(part.Tag(), "2*width+1"));
    EXPECT_FALSE(MEASURE_ask_so_in_formula(part.Tag(), nullptr));

    EXPECT_TRUE(SCALAR_is_string_used_embedded_measure_scalar(UString("length7*2")));
    EXPECT_TRUE(SCALAR_is_string_used_embedded_measure_scalar(UString("length7")));
    EXPECT_FALSE(SCALAR_is_string_used_embedded_measure_scalar(UString("offset_a*2")));
    EXPECT_FALSE(SCALAR_is_string_used_embedded_measure_scalar(UString("3*4")));
    EXPECT_FALSE(SCALAR_is_string_used_embedded_measure_scalar(UString("length7*(")));  // no formula
    // The variable of an expression of the work part is that expression's.
    EXP_create_exp_tag(part.Tag(), "length7=5");
    EXPECT_FALSE(SCALAR_is_string_used_embedded_measure_scalar(UString("length7")));
}
