// Splines of the rule language: splines by poles (with and without knots,
// periodic ones keeping their flag on both paths) and through points made by rule
// instances, read back through their attribute tables and updated when the rules
// change; writes that are accepted and change nothing; and the refusals, which
// make no spline and give back every rule value and array they read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "startup/startup.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "docutools/bcurve_makers.h"
#include "docutools/docutools.h"
#include "instances/context.h"
#include "numera/bcdf.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "rulelink/klink_lists.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/bcurve_rules.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"

using namespace Orvo;

namespace {

// Type number that Curves() counts in the scratch part, so that a refused update can be shown to
// have added no spline.
constexpr int kBcurveType = 9;

// Weighted points (x, y, z, w) of a rational cubic arch.
const std::vector<double> kPoles = {0, 0, 0, 1, 1, 2, 0, 2, 3, 2, 0, 1, 4, 0, 1, 1, 5, 1, 0, 0.5};

// Shared steps of the tests below. ByPoles() or Through() fills a rule instance, Made() turns it
// into a spline by updating its link, and Integer(), Boolean(), List() and the helpers built on
// them read the spline's attributes back. Reading goes through the spline's attribute table rather
// than the instance, so a test compares what the curve holds with what the rules said.
class RuleSplines : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, while SetUp() runs before each one.
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    // Root and work part are settings outside the fixture, and each test has a fixture object with
    // a scratch part of its own, so both must be pointed at the new part every time. The part is a
    // member and therefore exists before this runs.
    void SetUp() override {
        CONTEXT_set_root_part_quiet(part.Tag());
        CONTEXT_set_work_part(part.Tag());
    }

    // Takes over the value: it is deleted as soon as the rule has been set, so callers pass a
    // freshly made value and must not touch it afterwards.
    static void Set(IM::Instance* instance, const char* rule, IM::InstanceValue* value) {
        IM_set_rule_value(instance, rule, value);
        OM_delete_object(value);
    }
    // The caller owns the returned list; handing it to Set() disposes of it.
    static IM::InstanceValue* Numbers(const std::vector<double>& numbers) {
        IM::ListInstanceValue* list = IM_create_list_value();
        EXPECT_EQ(KLINK_set_numbers_of_list(list, static_cast<int>(numbers.size()), numbers.data()), 0);
        return list;
    }
    // Takes four numbers per point, so the 20 numbers of kPoles make 5 points. The size must be a
    // multiple of 4, since the division drops a remainder. The list is the caller's, as with
    // Numbers().
    static IM::InstanceValue* Weighted(const std::vector<double>& points) {
        IM::ListInstanceValue* list = IM_create_list_value();
        EXPECT_EQ(KLINK_set_weighted_points_of_list(list, static_cast<int>(points.size() / 4), points.data()), 0);
        return list;
    }
    // Builds a "zw_spline_cntl" instance and makes no spline yet. Empty knots mean that the
    // "Knots" rule is left without a value, which is a different case from a rule holding an empty
    // list: the spline then gets default knots.
    IM::Instance* ByPoles(int degree, bool periodic, const std::vector<double>& poles,
                          const std::vector<double>& knots = {}) {
        IM::Instance* instance = IM_create_instance(part.Tag(), "zw_spline_cntl");
        Set(instance, "Degree", IM_create_integer_value(degree));
        Set(instance, "Periodic?", IM_create_boolean_value(periodic));
        Set(instance, "Points", Weighted(poles));
        if (!knots.empty()) Set(instance, "Knots", Numbers(knots));
        return instance;
    }
    // Points with a slope vector at `slopeAt` (-1 for none).
    IM::Instance* Through(int degree, bool periodic, const std::vector<double>& points, int slopeAt,
                          const double slope[3] = nullptr) {
        // Like ByPoles(), this fills the instance and makes no spline yet.
        IM::Instance* instance = IM_create_instance(part.Tag(), "zw_spline_thru");
        Set(instance, "Degree", IM_create_integer_value(degree));
        Set(instance, "Periodic?", IM_create_boolean_value(periodic));
        // Three numbers per point: 12 numbers give n = 4. An empty vector gives n = 0 and a list
        // without points, which one of the refusal cases relies on.
        const int n = static_cast<int>(points.size() / 3);
        // Slopes and flags run parallel to the points, and a zero flag marks a point without a
        // slope. With slopeAt = 1 the flag has[1] is set and slopes[3] to slopes[5] are filled.
        std::vector<double> slopes(points.size(), 0.0);
        std::vector<int> has(static_cast<std::size_t>(n), 0);
        // A slopeAt of 0 or more needs a slope that is not null and an index below n, as neither
        // is checked here.
        if (slopeAt >= 0) {
            has[slopeAt] = 1;
            for (int d = 0; d < 3; ++d) slopes[3 * slopeAt + d] = slope[d];
        }
        IM::ListInstanceValue* list = IM_create_list_value();
        EXPECT_EQ(KLINK_set_point_data_of_list(list, n, points.data(), slopes.data(), has.data()), 0);
        Set(instance, "Points", list);
        return instance;
    }
    // The update is what makes the spline; the object is then fetched from the link. The cast is
    // unchecked and passes a null object on as null, so tests assert on the result before using
    // it.
    static BCURVE* Made(IM::Instance* instance) {
        KLINK_bcurve* link = KLINK_bcurveFactory::klink_bcurve(instance, nullptr);
        link->klink_update();
        return static_cast<BCURVE*>(link->ask_zw_object_no_update());
    }
    static int Token(const char* name) { return DFK_get_token(name); }
    // The value passed in must be of the attribute's own kind, because the table refuses others.
    // It starts at -1, a number no test expects, so an attribute that was never written cannot
    // pass for a right one.
    static int Integer(BCURVE* curve, const char* name) {
        IM::IntegerInstanceValue* v = IM_create_integer_value(-1);
        // EXPECT rather than ASSERT, so that the value is still deleted after a failed read.
        EXPECT_EQ(curve->ask_kbe_attribute_value(Token(name), v), 0);
        const int out = v->GetValue();
        OM_delete_object(v);
        return out;
    }
    // A value that was not written would come out as false, the same as a real answer; the check
    // of the return code tells the two apart.
    static bool Boolean(BCURVE* curve, const char* name) {
        IM::BooleanInstanceValue* v = IM_create_boolean_value(false);
        EXPECT_EQ(curve->ask_kbe_attribute_value(Token(name), v), 0);
        const bool out = v->GetValue();
        OM_delete_object(v);
        return out;
    }
    // A list attribute read through `read`.
    template <class Read>
    static void List(BCURVE* curve, const char* name, Read read) {
        // The list lives only for the duration of `read`, which has to copy out whatever it wants
        // to keep.
        IM::ListInstanceValue* v = IM_create_list_value();
        EXPECT_EQ(curve->ask_kbe_attribute_value(Token(name), v), 0);
        read(v);
        OM_delete_object(v);
    }
    static std::vector<double> WeightedOf(BCURVE* curve) {
        std::vector<double> out;
        List(curve, "Points", [&](IM::InstanceValue* v) {
            int n = 0;
            double* p = nullptr;
            EXPECT_EQ(KLINK_ask_weighted_points_of_rule(v, &n, &p), 0);
            // The array belongs to this side after the call, so its 4 * n numbers are copied
            // before it is freed.
            out.assign(p, p + 4 * n);
            SM_free(p);
        });
        return out;
    }
    static std::vector<double> KnotsOf(BCURVE* curve) {
        std::vector<double> out;
        List(curve, "Knots", [&](IM::InstanceValue* v) {
            int n = 0;
            double* k = nullptr;
            EXPECT_EQ(KLINK_ask_numbers_of_rule(v, &n, &k), 0);
            out.assign(k, k + n);
            SM_free(k);
        });
        return out;
    }
    // The name is handed over to the caller, so it is copied into a string before being freed.
    static std::string ClassName(BCURVE* curve) {
        char* name = curve->ask_kbe_class_name();
        std::string out = name;
        SM_free(name);
        return out;
    }
    // Both arrays come back allocated and must be freed, even though just the count is wanted.
    static int AttributeCount(BCURVE* curve) {
        int count = 0;
        int *tokens = nullptr, *kinds = nullptr;
        curve->ask_kbe_attributes(&count, &tokens, &kinds);
        SM_free(tokens);
        SM_free(kinds);
        return count;
    }
    // The size check guards the indexing of `want`. Being an ASSERT, it leaves this helper and not
    // the test that called it. A tolerance of 0.0 asks for equal numbers.
    static void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
    }
    int Curves() { return testsupport::CountOfType(part.Tag(), kBcurveType); }

    testsupport::ScratchPart part{"bcurve_rules.prt"};
};

TEST_F(RuleSplines, ByPolesIsMadeReadAndUpdatedWithAndWithoutKnots) {
    BCURVE* plain = Made(ByPoles(3, false, kPoles));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ClassName(plain), "zw_spline_cntl");
    EXPECT_EQ(AttributeCount(plain), 6);  // four, then the displayed entity's two
    EXPECT_EQ(Integer(plain, "Degree"), 3);
    EXPECT_FALSE(Boolean(plain, "Periodic?"));
    ExpectNear(WeightedOf(plain), kPoles, 1e-14);
    const std::vector<double> defaults = KnotsOf(plain);
    // Default knots for 5 poles of order 4 (degree 3): 5 + 4 = 9.
    EXPECT_EQ(defaults.size(), 9u);

    // Explicit, non-uniform knots are the curve's knots.
    const std::vector<double> knots = {0, 0, 0, 0, 0.2, 1, 1, 1, 1};
    BCURVE* withKnots = Made(ByPoles(3, false, kPoles, knots));
    ASSERT_NE(withKnots, nullptr);
    // Knots are compared exactly, with no tolerance: the curve must hold the very numbers of the
    // rule.
    EXPECT_EQ(KnotsOf(withKnots), knots);
    ExpectNear(WeightedOf(withKnots), kPoles, 1e-14);

    // The rules change: the same curve (tag) takes the new poles.
    IM::Instance* instance = ByPoles(2, false, kPoles);
    // The link is kept here instead of calling Made(), because the second update has to go through
    // the same link to reach the same curve.
    KLINK_bcurve* link = KLINK_bcurveFactory::klink_bcurve(instance, nullptr);
    link->klink_update();
    // The tag is remembered rather than the pointer, as it identifies the curve across the update.
    const tag_t curve = OM_ask_object_tag(link->ask_zw_object_no_update());
    std::vector<double> moved = kPoles;
    // Index 5 is 4 * 1 + 1, the y of the second pole, which goes from 2 to 7.
    moved[5] = 7.0;
    // Setting the rule comes before the link's update, which carries the new value over to the
    // curve; the model update follows, and the poles are read after both.
    Set(instance, "Points", Weighted(moved));
    link->klink_update();
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(OM_ask_object_tag(link->ask_zw_object_no_update()), curve);
    // The pointer is looked up again from the tag, so the reading does not depend on one obtained
    // before the update.
    ExpectNear(WeightedOf(OM::TagToPointer<BCURVE>(curve)), moved, 1e-14);
}

// The two attribute tables, as exported and as a spline of each kind lists them
// (then the displayed entity's colour and layer): names and value kinds in order.
TEST_F(RuleSplines, AttributeTablesListTheirNamesAndKinds) {
    using Row = std::pair<std::string, int>;
    const std::vector<Row> cntl = {{"Degree", 2}, {"Periodic?", 1}, {"Points", 0}, {"Knots", 0}};
    const std::vector<Row> thru = {{"Degree", 2}, {"Periodic?", 1}, {"Points", 0}};
    // Turns a table into comparable rows and frees both arrays. The tokens and kinds passed in are
    // dangling afterwards, hence the resets before each further call.
    auto rows = [](int count, int* tokens, int* kinds) {
        std::vector<Row> out;
        for (int i = 0; i < count; ++i) out.emplace_back(DFK_ask_token_name(tokens[i]), kinds[i]);
        SM_free(tokens);
        SM_free(kinds);
        return out;
    };
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    BCURVE_ask_kbe_attributes_cntl(&count, &tokens, &kinds);
    EXPECT_EQ(rows(count, tokens, kinds), cntl);
    count = 0;
    tokens = kinds = nullptr;
    BCURVE_ask_kbe_attributes_thru(&count, &tokens, &kinds);
    EXPECT_EQ(rows(count, tokens, kinds), thru);

    const std::vector<Row> display = {{"Color", IM::kKindNumber}, {"Layer", IM::kKindNumber}};
    const std::vector<double> points = {0, 0, 0, 2, 1, 0, 4, 0, 0, 6, 1, 1};
    // The splines are made while this array is built, so a failed one shows up as null in the loop
    // and is caught there.
    const std::pair<BCURVE*, std::vector<Row>> splines[] = {{Made(ByPoles(3, false, kPoles)), cntl},
                                                            {Made(Through(3, false, points, -1)), thru}};
    for (const auto& [curve, table] : splines) {
        ASSERT_NE(curve, nullptr);
        count = 0;
        tokens = kinds = nullptr;
        curve->ask_kbe_attributes(&count, &tokens, &kinds);
        std::vector<Row> want = table;
        // The display rows go at the end, since the comparison is by order too: 4 + 2 rows for a
        // spline by poles, 3 + 2 for one through points.
        want.insert(want.end(), display.begin(), display.end());
        EXPECT_EQ(rows(count, tokens, kinds), want);
    }
}

TEST_F(RuleSplines, APeriodicSplineByPolesStaysPeriodicWithItsKnots) {
    // Made without knots, so this curve supplies a matching set of poles and knots for the second
    // one.
    BCURVE* first = Made(ByPoles(3, true, kPoles));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Boolean(first, "Periodic?"));
    // Its own poles and knots as rules, with the flag: the same periodic curve.
    const std::vector<double> poles = WeightedOf(first), knots = KnotsOf(first);
    BCURVE* again = Made(ByPoles(3, true, poles, knots));
    ASSERT_NE(again, nullptr);
    int count = 0, order = 0, periodic = 0;
    // Asks the curve itself, independently of the "Periodic?" attribute. Its order is the degree
    // plus one, 3 + 1 = 4.
    ASSERT_EQ(es0911(OM_ask_object_tag(again), &count, &order, &periodic), 0);
    EXPECT_EQ(periodic, 1);
    EXPECT_EQ(order, 4);
    EXPECT_EQ(KnotsOf(again), knots);
    ExpectNear(WeightedOf(again), poles, 1e-14);
}

TEST_F(RuleSplines, ThroughPointsIsMadeAndReadWithItsSlopes) {
    const std::vector<double> points = {0, 0, 0, 2, 1, 0, 4, 0, 0, 6, 1, 1};
    const double slope[3] = {1, 1, 0};
    BCURVE* open = Made(Through(3, false, points, 1, slope));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(ClassName(open), "zw_spline_thru");
    {
        // Every point's curvature is free: the data hold no curvature condition.
        BCDF_s* data = BC_read_df_data(OM_ask_object_tag(open));
        ASSERT_NE(data, nullptr);
        int curvatures = -1;
        BCDF_return_crvatr_array(data, &curvatures);
        EXPECT_EQ(curvatures, 0);
        BCDF_free_structure(data);
    }
    // Three attributes of the table for splines through points and two of the displayed entity.
    EXPECT_EQ(AttributeCount(open), 5);
    EXPECT_EQ(Integer(open, "Degree"), 3);
    EXPECT_FALSE(Boolean(open, "Periodic?"));
    List(open, "Points", [&](IM::InstanceValue* v) {
        int n = 0;
        double *p = nullptr, *s = nullptr;
        int* has = nullptr;
        // An ASSERT in this lambda returns from the lambda alone, so List() still deletes its
        // value.
        ASSERT_EQ(KLINK_ask_point_data_of_rule(v, &n, &p, &s, &has), 0);
        ASSERT_EQ(n, 4);
        ExpectNear(std::vector<double>(p, p + 12), points, 0.0);
        EXPECT_EQ(has[1], 1);
        // Slopes take three numbers per point, so the second point's are at 3 to 5.
        ExpectNear(std::vector<double>(s + 3, s + 6), {1, 1, 0}, 0.0);
        SM_free(p);
        SM_free(s);
        SM_free(has);
    });

    // A slope at the first point reads back at the first point (the open cubic's
    // data add the slope its last point needs).
    BCURVE* first = Made(Through(3, false, points, 0, slope));
    ASSERT_NE(first, nullptr);
    List(first, "Points", [&](IM::InstanceValue* v) {
        int n = 0;
        double *p = nullptr, *s = nullptr;
        int* has = nullptr;
        ASSERT_EQ(KLINK_ask_point_data_of_rule(v, &n, &p, &s, &has), 0);
        ASSERT_EQ(n, 4);
        EXPECT_EQ(std::vector<int>(has, has + 4), (std::vector<int>{1, 0, 0, 1}));
        ExpectNear(std::vector<double>(s, s + 3), {1, 1, 0}, 0.0);
        SM_free(p);
        SM_free(s);
        SM_free(has);
    });

    // A periodic spline repeats its first point as its last: "Points" leaves it out.
    BCURVE* closed = Made(Through(3, true, points, -1));
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(Boolean(closed, "Periodic?"));
    List(closed, "Points", [&](IM::InstanceValue* v) {
        int n = 0;
        double *p = nullptr, *s = nullptr;
        int* has = nullptr;
        ASSERT_EQ(KLINK_ask_point_data_of_rule(v, &n, &p, &s, &has), 0);
        // Four points were given and four come back; counting the repeated one would give five.
        EXPECT_EQ(n, 4);
        SM_free(p);
        SM_free(s);
        SM_free(has);
    });
}

// The rule instance's display attributes go to the spline it makes, by poles
// or through points; those it has no value for stay as a new spline has them.
TEST_F(RuleSplines, TheInstancesDisplayAttributesAreApplied) {
    const std::vector<double> points = {0, 0, 0, 2, 1, 0, 4, 0, 0, 6, 1, 1};
    // Functions rather than instances, because each pass needs two fresh ones: one with display
    // attributes and one without.
    const std::function<IM::Instance*()> instances[] = {[&] { return ByPoles(3, false, kPoles); },
                                                        [&] { return Through(3, false, points, -1); }};
    for (const auto& instance : instances) {
        IM::Instance* coloured = instance();
        // Set before the spline is made, since making it is what applies them. They are number
        // values, the kind the attribute table lists for both.
        Set(coloured, "Color", IM_create_number_value(6));
        Set(coloured, "Layer", IM_create_number_value(12));
        BCURVE* made = Made(coloured);
        ASSERT_NE(made, nullptr);
        RM_display_data_s data{};
        RM_ask_display_data(OM_ask_object_tag(made), &data);
        EXPECT_EQ(data.color, 6);
        EXPECT_EQ(RM_ask_layer(OM_ask_object_tag(made)), 12);
        BCURVE* plain = Made(instance());
        ASSERT_NE(plain, nullptr);
        RM_ask_display_data(OM_ask_object_tag(plain), &data);
        // The counterpart to the checks above: if a new spline had colour 6 or layer 12 anyway,
        // those checks would prove nothing.
        EXPECT_NE(data.color, 6);
        EXPECT_NE(RM_ask_layer(OM_ask_object_tag(plain)), 12);
    }
}

TEST_F(RuleSplines, SettingAnAttributeIsAcceptedAndChangesNothing) {
    BCURVE* curve = Made(ByPoles(3, false, kPoles));
    ASSERT_NE(curve, nullptr);
    IM::IntegerInstanceValue* five = IM_create_integer_value(5);
    EXPECT_EQ(curve->set_kbe_attribute_value(Token("Degree"), five), 0);
    OM_delete_object(five);
    // The write returned 0, yet the degree is 3 as before and not 5.
    EXPECT_EQ(Integer(curve, "Degree"), 3);
    ExpectNear(WeightedOf(curve), kPoles, 0.0);
    // A value of the wrong kind is refused by the table, written or read; a
    // token the table does not hold goes to the displayable entity.
    IM::NumberInstanceValue* number = IM_create_number_value(5);
    // The number 5 would do as a degree; it is the kind of the value that is refused, as "Degree"
    // takes an integer value.
    EXPECT_EQ(curve->set_kbe_attribute_value(Token("Degree"), number), KLINK_ERR_wrong_kind);
    EXPECT_EQ(curve->ask_kbe_attribute_value(Token("Degree"), number), KLINK_ERR_wrong_kind);
    EXPECT_EQ(curve->ask_kbe_attribute_value(Token("Not a spline attribute"), number), DOCU_ERR_KBE_ATTRIBUTE);
    // The table's refusal of no value at all is the answer.
    EXPECT_EQ(curve->ask_kbe_attribute_value(Token("Degree"), nullptr), KLINK_ERR_bad_argument);
    EXPECT_EQ(curve->set_kbe_attribute_value(Token("Degree"), nullptr), KLINK_ERR_bad_argument);
    EXPECT_EQ(curve->set_kbe_attribute_value(Token("Not a spline attribute"), number), DOCU_ERR_KBE_ATTRIBUTE);
    OM_delete_object(number);
}

TEST_F(RuleSplines, RefusedRulesMakeNothingAndGiveBackWhatTheyRead) {
    // Nine knots fit the 5 poles of order 4. The case "a knot short" drops the last one, leaving
    // eight.
    const std::vector<double> clamped = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    std::vector<double> zeroWeight = kPoles;
    // Index 7 is 4 * 1 + 3, the weight of the second pole.
    zeroWeight[7] = 0.0;
    // One refused rule instance each: the code the update must raise and a piece of its message.
    // The degree cases mark the limit: 25 is refused for being too high, while 24 gets past that
    // test and fails because order 25 needs more than the 5 poles of kPoles.
    const struct {
        const char* what;
        int code;
        // A function, so that each instance is made in its own turn of the loop and not when the
        // table is built.
        std::function<IM::Instance*()> instance;
        const char* text;
    } cases[] = {
        {"degree 25", BCURVE_ERR_RULE_DEGREE_TOO_HIGH, [&] { return ByPoles(25, false, kPoles); },
         "Degree greater than 24"},
        {"degree 0", BCURVE_ERR_RULE_DEGREE_TOO_LOW, [&] { return ByPoles(0, false, kPoles); }, "Degree less than 1"},
        {"degree 24, not too high, with too few poles", BCURVE_ERR_TOO_FEW_POLES,
         [&] { return ByPoles(24, false, kPoles); }, "Unable to create CNTL SPLINE"},
        {"too few poles without knots", BCURVE_ERR_TOO_FEW_POLES,
         [&] { return ByPoles(3, false, std::vector<double>(kPoles.begin(), kPoles.begin() + 12)); },
         "Unable to create CNTL SPLINE"},
        {"a knot short", BCURVE_ERR_BAD_ORDER_COUNT,
         [&] { return ByPoles(3, false, kPoles, std::vector<double>(clamped.begin(), clamped.end() - 1)); },
         "Unable to create CNTL SPLINE"},
        {"decreasing knots", PX_ERROR_bad_value,
         [&] {
             // Nine knots, the right number, so the step down from 0.8 to 0.3 is what gets
             // refused.
             return ByPoles(3, false, kPoles, {0, 0, 0, 0, 0.8, 0.3, 1, 1, 1});
         },
         "Unable to create CNTL SPLINE"},
        {"a weight of zero with knots", BCURVE_ERR_BAD_WEIGHT, [&] { return ByPoles(3, false, zeroWeight, clamped); },
         "Unable to create CNTL SPLINE"},
        {"a weight of zero without knots", BCURVE_ERR_BAD_WEIGHT, [&] { return ByPoles(3, false, zeroWeight); },
         "Unable to create CNTL SPLINE"},
        {"no points to pass through", BCURVE_ERR_RULE_NO_THRU_POINTS, [&] { return Through(3, false, {}, -1); },
         "Unable to create THRU SPLINE"},
        {"no degree", KLINK_ERR_no_value,
         [&] {
             // Built by hand because ByPoles() sets a degree in every case. The points are valid,
             // which leaves the missing degree as the reason for the refusal.
             IM::Instance* instance = IM_create_instance(part.Tag(), "zw_spline_cntl");
             Set(instance, "Points", Weighted(kPoles));
             return instance;
         },
         "Rule instance has no value of \"Degree\""},
        {"a degree that is no integer", KLINK_ERR_wrong_kind,
         [&] {
             // Through() first sets an integer degree, which the next line replaces with a number
             // value of the same size.
             IM::Instance* instance = Through(3, false, {0, 0, 0, 1, 1, 0, 2, 0, 0}, -1);
             Set(instance, "Degree", IM_create_number_value(3));
             return instance;
         },
         "\"Degree\" is not an integer"},
        {"points that coincide", 3 /* BCDF_POINTS_COINCIDE */,
         [&] {
             // The first two points are the same and the third lies apart.
             return Through(2, false, {0, 0, 0, 0, 0, 0, 1, 0, 0}, -1);
         },
         "Unable to create THRU SPLINE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Instance and link are made before the counts below are taken, so that these objects do
        // not show up as something the refused update left behind.
        KLINK_bcurve* link = KLINK_bcurveFactory::klink_bcurve(c.instance(), nullptr);
        const int curves = Curves();
        const std::size_t objects = OM_ask_object_count();
        {
            // This block limits the balance to the refused update. The text is declared after it
            // and so is destroyed first, giving back its memory before the balance ends.
            testsupport::HostMemoryBalance balance;
            const std::string text = testsupport::RaisedText(c.code, [&] { link->klink_update(); });
            // Looks for the expected words anywhere in the message, so the message may hold more
            // than them.
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
        EXPECT_EQ(Curves(), curves);
        // Counts objects of every type, which also catches a leftover rule value that the count of
        // curves would miss.
        EXPECT_EQ(OM_ask_object_count(), objects);
        EXPECT_EQ(link->ask_zw_object_no_update(), nullptr);
    }
    // No link, no rule instance: nothing to make a spline from.
    const int curves = Curves();
    // Calls the maker directly, without a link, so no rule is read before the refusal.
    EXPECT_EQ(testsupport::CodeOf([] { BCURVE_create_bcurve_for_klink(nullptr); }), KLINK_ERR_bad_argument);
    EXPECT_EQ(Curves(), curves);
}

}  // namespace
