// Arc services: the creator that definitions fill, the conversion of arcs stored
// in the old record form, turning an arc onto new axes, the rule-language
// attributes and the arc of a rule-language link, boxes in views and the tag
// placement of arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "core/es_arc.h"
#include "startup/klink_geom.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "docu/errors.h"
#include "docu/es.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "show/show.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"

using Orvo::ARC;
using Orvo::Math::Point3;

namespace {

constexpr double kPi = 3.141592653589793;
// Rows X = (0, 1, 0), Y = (0, 0, 1): Z = (1, 0, 0).
const double kX[3] = {0, 1, 0};
const double kY[3] = {0, 0, 1};

class ArcServices : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() {
        CurvePartTest::SetUpTestSuite();
        KLINK_geom_init();
    }
    void SetUp() override {
        CurvePartTest::SetUp();
        matrix = testsupport::NewMatrix(part, kX, kY);
    }

    tag_t NewArc(double a0 = 0.25, double a1 = 2.0, double r = 3.0) {
        return OM_ask_object_tag(Orvo::ARCFactory::object(part, a0, a1, r, {1, 2, 4}, matrix, false, true));
    }
    static ARC* Arc(tag_t tag) { return Orvo::OM::TagToPointer<ARC>(tag); }
    static std::vector<double> Record(tag_t tag) {
        double d[6];
        ES_ask_data_of_arc(tag, d);
        return {d, d + 6};
    }
    static MTX3_s Rows(tag_t tag) {
        MTX3_s m;
        ES_ask_matrix_values_of_entity(tag, m.m);
        return m;
    }

    tag_t matrix = NULL_TAG;
};

TEST_F(ArcServices, CreatorMakesACondemnedUnitArcWithAnEmptyDefinition) {
    const tag_t plain = ARC__create(part, -1);
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    EXPECT_FALSE(SO_is_so(plain));
    EXPECT_EQ(Record(plain), (std::vector<double>{0, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(MTX3_is_identity(&(const MTX3_s&)Rows(plain), 0.0));
    testsupport::RegisterFixedCurveParms();
    const tag_t smart = ARC__create(part, testsupport::FixedCurveParms::classId);
    EXPECT_TRUE(SO_is_so(smart));
}

TEST_F(ArcServices, OldRecordsConvertIntoAttributesAndTheirMatrixIntoTheLink) {
    const int realRecord = RM__record_type_codes[1], matrixRecord = RM__record_type_codes[3];
    // The first arc's record holds a value that is not finite: it moves as it is, and
    // the arcs after it still convert.
    const tag_t odd = NewArc();
    const tag_t full = NewArc(), partial = NewArc();
    const tag_t other = testsupport::NewMatrix(part, kY, kX);
    const double old[6] = {-1, 1, 5, 6, 7, 0.5}, oddOld[6] = {-1, 1, 5, 6, 7, std::nan("")};
    rm203(odd, realRecord, 6, oddOld);
    rm203(full, realRecord, 6, old);
    rm203(partial, realRecord, 5, old);  // too short: the attributes stay
    for (tag_t arc : {full, partial}) {
        RM_add_link(arc, matrixRecord, other, RM__record_type_codes[4]);
        rm202(arc, 0x40010061, 1, &realRecord);
    }
    const std::vector<double> kept = Record(partial);
    ARC_convert_v9_to_v10();
    const std::vector<double> moved = Record(odd);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(moved[i], old[i]) << i;
    EXPECT_TRUE(std::isnan(moved[5]));
    EXPECT_EQ(rm503(odd, realRecord), 0);
    EXPECT_EQ(Arc(odd)->ask_matrix_tag(), matrix);  // it had no old matrix record
    EXPECT_EQ(Record(full), (std::vector<double>(old, old + 6)));
    EXPECT_EQ(rm503(full, realRecord), 0);
    EXPECT_EQ(Record(partial), kept);
    EXPECT_EQ(rm503(partial, realRecord), 5);
    for (tag_t arc : {full, partial}) {
        EXPECT_EQ(Arc(arc)->ask_matrix_tag(), other);
        EXPECT_EQ(rm503(arc, 0x40010061), 0);
    }
}

TEST_F(ArcServices, TurningAnArcKeepsItsCentreRadiusAndAnglesOnTheNewAxes) {
    const tag_t arc = NewArc();
    const Point3 centre = Arc(arc)->ask_center();
    // R: X = (1, 0, 0), Y = (0, 0.6, 0.8).
    const double x[3] = {1, 0, 0}, y[3] = {0, 0.6, 0.8};
    MTX3_s r;
    ASSERT_TRUE(MTX3_init(x, y, &r));
    EXPECT_EQ(ARC_transform_arc(Arc(arc), r), 0);
    const MTX3_s m = Rows(arc);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], r.m[i], 1e-15) << i;
    const Point3 moved = Arc(arc)->ask_center();
    testsupport::ExpectNear3(moved.data(), centre.x, centre.y, centre.z, 1e-13);
    const std::vector<double> data = Record(arc);
    EXPECT_EQ(data[0], 0.25);
    EXPECT_EQ(data[1], 2.0);
    EXPECT_EQ(data[5], 3.0);
    // A half turn about the Z axis is no identity, though it moves no entry up.
    const tag_t turned = NewArc();
    const double back[3] = {-1, 0, 0}, down[3] = {0, -1, 0};
    MTX3_s half;
    ASSERT_TRUE(MTX3_init(back, down, &half));
    ARC_transform_arc(Arc(turned), half);
    const MTX3_s h = Rows(turned);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(h.m[i], half.m[i], 1e-15) << i;
    // Only the whole transform, turn and shift together, may count as the
    // identity: an arc about the absolute origin is shifted by no turn, and a turn
    // too small to count alone still shifts a far centre beyond the tolerance.
    const double tiny = 5e-11;
    const double tinyX[3] = {std::cos(tiny), std::sin(tiny), 0}, tinyY[3] = {-std::sin(tiny), std::cos(tiny), 0};
    const struct {
        const char* what;
        Point3 centre;
        const double *x, *y;
    } noIdentities[] = {
        {"other axes about the origin", {0, 0, 0}, y, x},
        {"a half turn about the origin", {0, 0, 0}, back, down},
        {"a turn of 5e-11 at 1e6 from the origin", {1e6, 0, 0}, tinyX, tinyY},
    };
    for (const auto& c : noIdentities) {
        SCOPED_TRACE(c.what);
        const tag_t plain =
            OM_ask_object_tag(Orvo::ARCFactory::object(part, 0.25, 2.0, 3.0, c.centre, NULL_TAG, false, true));
        MTX3_s axes;
        ASSERT_TRUE(MTX3_init(c.x, c.y, &axes));
        ARC_transform_arc(Arc(plain), axes);
        const MTX3_s t = Rows(plain);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(t.m[i], axes.m[i], 1e-15) << i;
    }
    // The same axes again change nothing; a smart arc is left alone.
    const tag_t now = Arc(arc)->ask_matrix_tag();
    ARC_transform_arc(Arc(arc), r);
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), now);
    testsupport::MakeSmart(arc);
    MTX3_s identity;
    MTX3_identity(&identity);
    ARC_transform_arc(Arc(arc), identity);
    EXPECT_EQ(Arc(arc)->ask_matrix_tag(), now);
}

TEST_F(ArcServices, RuleLanguageAttributesReadAndWriteTheArc) {
    const tag_t arc = NewArc();
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    Arc(arc)->ask_kbe_attributes(&count, &tokens, &kinds);
    ASSERT_EQ(count, 8);  // the arc's six, then the displayed entity's "Color" and "Layer"
    EXPECT_STREQ(DFK_ask_token_name(tokens[0]), "Radius");
    EXPECT_EQ(kinds[3], Orvo::IM::kKindPoint);
    EXPECT_STREQ(DFK_ask_token_name(tokens[6]), "Color");
    SM_free(tokens);
    SM_free(kinds);

    auto* number = IM_create_number_value(0);
    auto* point = IM_create_point_value({0, 0, 0});
    ASSERT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("End_Angle"), number), 0);
    EXPECT_NEAR(number->GetValue(), 2.0 * 57.29577951308235, 1e-12);
    ASSERT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("Start_Angle"), number), 0);
    EXPECT_NEAR(number->GetValue(), 0.25 * 57.29577951308235, 1e-12);
    ASSERT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("Radius"), number), 0);
    EXPECT_EQ(number->GetValue(), 3.0);
    // The axes are the rows X = (0, 1, 0) and Y = (0, 0, 1) of the arc's matrix.
    auto* axis = IM_create_vector_value({0, 0, 0});
    ASSERT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("X_Axis"), axis), 0);
    testsupport::ExpectNear3(axis->GetVector().data(), 0, 1, 0, 0);
    ASSERT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("Y_Axis"), axis), 0);
    testsupport::ExpectNear3(axis->GetVector().data(), 0, 0, 1, 0);
    OM_delete_object(axis);
    ASSERT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("Center"), point), 0);
    testsupport::ExpectNear3(point->GetPoint().data(), 4, 1, 2, 1e-15);
    // A value of the wrong kind, an attribute no table knows.
    EXPECT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("Radius"), point), KLINK_ERR_wrong_kind);
    EXPECT_EQ(Arc(arc)->ask_kbe_attribute_value(DFK_get_token("Colour"), number), DOCU_ERR_KBE_ATTRIBUTE);

    // Without a link the one angle written takes the place of its own.
    number->SetValue(90.0);
    ASSERT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("End_Angle"), number), 0);
    EXPECT_NEAR(Record(arc)[1], kPi / 2, 1e-14);  // the rule language's own radian factor
    EXPECT_EQ(Record(arc)[0], 0.25);
    number->SetValue(45.0);
    ASSERT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("Start_Angle"), number), 0);
    EXPECT_NEAR(Record(arc)[0], kPi / 4, 1e-14);
    EXPECT_NEAR(Record(arc)[1], kPi / 2, 1e-14);
    point->SetPoint({10, 1, 2});  // absolute: relative centre (1, 2, 10)
    ASSERT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("Center"), point), 0);
    EXPECT_EQ(Record(arc)[4], 10.0);
    number->SetValue(2.5);
    ASSERT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("Radius"), number), 0);
    EXPECT_EQ(Record(arc)[5], 2.5);
    // Without a link an axis written replaces its own row and keeps the other; the
    // arc turns about its centre.
    const Point3 centre = Arc(arc)->ask_center();
    auto* written = IM_create_vector_value({1, 0, 0});
    ASSERT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("X_Axis"), written), 0);
    const double turnedX[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(Rows(arc).m[i], turnedX[i], 1e-15) << i;
    written->SetVector({0, 1, 0});
    ASSERT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("Y_Axis"), written), 0);
    const double turnedY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(Rows(arc).m[i], turnedY[i], 1e-15) << i;
    testsupport::ExpectNear3(Arc(arc)->ask_center().data(), centre.x, centre.y, centre.z, 1e-14);
    // An axis along the one kept makes no frame: refused, the arc stays.
    written->SetVector({0, 2, 0});
    EXPECT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("X_Axis"), written), KLINK_ERR_degenerate);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(Rows(arc).m[i], turnedY[i], 1e-15) << i;
    OM_delete_object(written);
    // Writes to a smart arc are ignored without an error, like its setters.
    testsupport::MakeSmart(arc);
    number->SetValue(5.0);
    EXPECT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("Radius"), number), 0);
    EXPECT_EQ(Record(arc)[5], 2.5);
    OM_delete_object(number);
    OM_delete_object(point);
    char* name = Arc(arc)->ask_kbe_class_name();
    EXPECT_STREQ(name, "zw_arc");
    SM_free(name);
}

TEST_F(ArcServices, ARuleInstanceMakesItsArcAndWritesThroughItsLink) {
    Orvo::IM::Instance* instance = IM_create_instance(part, "zw_arc");
    auto set = [&](const char* rule, Orvo::IM::InstanceValue* value) {
        IM_set_rule_value(instance, rule, value);
        OM_delete_object(value);
    };
    set("Radius", IM_create_number_value(2.0));
    set("Start_Angle", IM_create_number_value(0.0));
    set("End_Angle", IM_create_number_value(180.0));
    set("Center", IM_create_point_value({1, 1, 1}));
    // Axes neither unit nor perpendicular: X along the rule, Y in the plane of both.
    set("X_Axis", IM_create_vector_value({2, 0, 0}));
    set("Y_Axis", IM_create_vector_value({1, 3, 0}));
    auto* link = Orvo::KLINK_arcFactory::klink_arc(instance, nullptr);
    Orvo::OM::Object* made = link->ask_zw_object();
    ASSERT_NE(made, nullptr);
    const tag_t arc = OM_ask_object_tag(made);
    EXPECT_EQ(PART_ask_part_of_object(arc), part);
    const std::vector<double> data = Record(arc);
    EXPECT_NEAR(data[1], kPi, 1e-14);
    EXPECT_EQ(data[5], 2.0);
    testsupport::ExpectNear3(Arc(arc)->ask_center().data(), 1, 1, 1, 1e-15);
    const MTX3_s m = Rows(arc);
    const double want[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-15) << i;
    EXPECT_EQ(KLINK_ask_klink_of_object(arc), link);

    // Through the link, writing one angle takes both angle rules of the instance.
    set("Start_Angle", IM_create_number_value(90.0));
    auto* number = IM_create_number_value(45.0);
    ASSERT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("End_Angle"), number), 0);
    EXPECT_NEAR(Record(arc)[0], kPi / 2, 1e-14);
    EXPECT_NEAR(Record(arc)[1], kPi, 1e-14);
    OM_delete_object(number);

    // Axes that make no frame are refused as a matrix that is not orthonormal.
    Orvo::IM::Instance* flat = IM_create_instance(part, "zw_arc");
    for (const char* rule : {"Radius", "Start_Angle", "End_Angle", "Center", "X_Axis"})
        IM_set_rule_value(flat, rule, instance->ask_rule(DFK_get_token(rule)));
    IM_set_rule_value(flat, "Y_Axis", instance->ask_rule(DFK_get_token("X_Axis")));
    auto* bad = Orvo::KLINK_arcFactory::klink_arc(flat, nullptr);
    testsupport::RaisedText(660015, [&] { bad->ask_zw_object(); });

    // A radius that is no number is refused, and the matrix made for the arc goes too.
    Orvo::IM::Instance* notANumber = IM_create_instance(part, "zw_arc");
    for (const char* rule : {"Start_Angle", "End_Angle", "Center", "X_Axis", "Y_Axis"})
        IM_set_rule_value(notANumber, rule, instance->ask_rule(DFK_get_token(rule)));
    auto* radius = IM_create_number_value(std::nan(""));
    IM_set_rule_value(notANumber, "Radius", radius);
    OM_delete_object(radius);
    auto* refused = Orvo::KLINK_arcFactory::klink_arc(notANumber, nullptr);
    const std::size_t objects = OM_ask_object_count();
    testsupport::RaisedText(ARC_ERR_RADIUS, [&] { refused->ask_zw_object(); });
    EXPECT_EQ(OM_ask_object_count(), objects);
}

TEST_F(ArcServices, BoxesEncloseTheArcAndCutItByItsSweep) {
    MTX4_s view;
    MTX4_identity(&view);
    // Matrix rows: X = (1, 0, 0), Y = (0, 1, 0); centre at the origin, radius 1.
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    matrix = testsupport::NewMatrix(part, x, y);
    auto box = [&](double a0, double a1) {
        const tag_t arc = OM_ask_object_tag(
            Orvo::ARCFactory::object(part, a0, a1, 1.0, {0, 0, 0}, matrix, false, true));
        BOX3_s b;
        BOX3_init_empty(&b);
        EXPECT_TRUE(Arc(arc)->ask_box_in_view(nullptr, &view, &b));
        return b;
    };
    // Equal angles: the whole circle.
    const BOX3_s circle = box(1.0, 1.0);
    EXPECT_LE(circle.min_x, -1.0);
    EXPECT_GE(circle.max_y, 1.0);
    EXPECT_LE(circle.min_y, -1.0);
    EXPECT_EQ(circle.min_z, 0.0);  // the polygon around it lies in its plane
    EXPECT_EQ(circle.max_z, 0.0);
    // A sweep of a quarter turn starting at -pi/16 is cut in two: the corner where
    // the first piece's end tangent meets its middle tangent lies on the X axis at
    // 1 / cos(pi/16). Just beyond a quarter turn it is cut in four, tighter.
    const double quarter = kPi / 2;
    EXPECT_NEAR(box(-kPi / 16, -kPi / 16 + quarter).max_x, 1.0 / std::cos(kPi / 16), 1e-12);
    // A sweep of exactly one, two or three quarter turns is cut into two pieces per
    // quarter (a quarter turn each): the corner of the first piece, and that of
    // the last one, lies on the X axis at 1 / cos(pi/16).
    for (const int quarters : {1, 2, 3}) {
        const double sweep = quarters * quarter;
        EXPECT_NEAR(box(-kPi / 16, -kPi / 16 + sweep).max_x, 1.0 / std::cos(kPi / 16), 1e-12) << quarters;
        EXPECT_NEAR(box(kPi / 16 - sweep, kPi / 16).max_x, 1.0 / std::cos(kPi / 16), 1e-12) << quarters;
    }
    // Equal angles make the whole circle of eight pieces: started at -pi/16, the
    // first corner again lies on the X axis.
    EXPECT_NEAR(box(-kPi / 16, -kPi / 16).max_x, 1.0 / std::cos(kPi / 16), 1e-12);
    const double beyond = box(-kPi / 16, -kPi / 16 + quarter + 3e-10).max_x;
    EXPECT_LT(beyond, 1.0 / std::cos(kPi / 32) + 1e-12);
    // A sweep of exactly a quarter, half or three-quarter turn plus the number
    // tolerance does not exceed its bound: it keeps its pieces. The view turns the
    // arc from 0 by -pi/16, so that the first corner again lies on the X axis.
    const double tolerance = EQ_ask_number_tolerance();
    {
        MTX4_s turned;
        MTX4_identity(&turned);
        turned.m[0] = turned.m[5] = std::cos(kPi / 16);
        turned.m[1] = std::sin(kPi / 16);
        turned.m[4] = -std::sin(kPi / 16);
        const struct {
            double bound;
            int quarters;
        } bounds[] = {{1.5707963267948966, 1}, {3.141592653589793, 2}, {4.71238898038469, 3}};
        for (const auto& b : bounds) {
            const tag_t arc = OM_ask_object_tag(
                Orvo::ARCFactory::object(part, 0.0, b.bound + tolerance, 1.0, {0, 0, 0}, matrix, false, true));
            BOX3_s at;
            BOX3_init_empty(&at);
            ASSERT_TRUE(Arc(arc)->ask_box_in_view(nullptr, &turned, &at));
            EXPECT_NEAR(at.max_x, 1.0 / std::cos(kPi / 16), 1e-9) << b.quarters;
        }
    }
    // Angles exactly the number tolerance apart are equal: the whole circle.
    EXPECT_LE(box(0.0, tolerance).min_x, -1.0);
    // Every point of an arc lies in its box.
    const BOX3_s some = box(0.3, 4.0);
    for (int i = 0; i <= 100; ++i) {
        const double t = 0.3 + 3.7 * i / 100.0;
        EXPECT_GE(std::cos(t), some.min_x - 1e-15);
        EXPECT_LE(std::cos(t), some.max_x + 1e-15);
        EXPECT_GE(std::sin(t), some.min_y - 1e-15);
        EXPECT_LE(std::sin(t), some.max_y + 1e-15);
    }
    // Only angles within the number tolerance of each other add a turn: a segment
    // whose end lies below its start is the sweep from the start back to the end.
    {
        const tag_t whole =
            OM_ask_object_tag(Orvo::ARCFactory::object(part, 0.0, 1.0, 1.0, {0, 0, 0}, matrix, false, true));
        const double back[2] = {1.0, 0.5};
        BOX3_s b;
        BOX3_init_empty(&b);
        ASSERT_TRUE(Arc(whole)->ask_box_of_segment_in_view(back, nullptr, &view, &b));
        EXPECT_GT(b.min_x, std::cos(1.0) - 1e-2);
        EXPECT_GT(b.min_y, std::sin(0.5) - 1e-2);
        EXPECT_LT(b.max_x, std::cos(0.5) + 1e-2);
        EXPECT_LT(b.max_y, std::sin(1.0) + 1e-2);
    }
    // The selection box takes the centre in; a bad view or radius gives no box.
    const tag_t arc = OM_ask_object_tag(Orvo::ARCFactory::object(part, 0, 0.1, 1.0, {5, 0, 0}, matrix, false, true));
    BOX3_s b;
    BOX3_init_empty(&b);
    ASSERT_TRUE(Arc(arc)->ask_selection_box_in_view(nullptr, &view, &b));
    EXPECT_EQ(b.min_x, 5.0);
    view.m[3] = std::nan("");
    EXPECT_FALSE(Arc(arc)->ask_box_in_view(nullptr, &view, &b));
    // The bad view is noted above checking level 0 only, and at most ten times in
    // a process (earlier tests of the process may have had some of the ten).
    EXPECT_EQ(testsupport::LogAt(0, [&] { Arc(arc)->ask_box_in_view(nullptr, &view, &b); }), "");
    const std::string notes = testsupport::LogAt(1, [&] {
        for (int i = 0; i < 12; ++i) EXPECT_FALSE(Arc(arc)->ask_box_in_view(nullptr, &view, &b));
    });
    const std::string note = "Matrix of arc " + std::to_string(arc) + " is invalid\n";
    std::size_t count = 0;
    for (std::size_t at = notes.find(note); at != std::string::npos; at = notes.find(note, at + 1)) ++count;
    EXPECT_EQ(notes.size(), count * note.size()) << notes;
    EXPECT_LE(count, 10u);
    EXPECT_GE(count, 1u);
    MTX4_identity(&view);
    // A radius that is not finite is refused by the arc's writers; a record that holds
    // one (as a part file may) is drawn nowhere.
    OM_set_real(Arc(arc), Orvo::ARC::radiusAttId, std::nan(""));
    EXPECT_FALSE(Arc(arc)->ask_box_in_view(nullptr, &view, &b));
    EXPECT_FALSE(Arc(arc)->ask_selection_box_in_view(nullptr, &view, &b)) << "no box, though the centre is finite";
    // So is one with a centre coordinate or a stored angle that is no number, and
    // a segment asked for with such an angle; each is found before any point is
    // made and noted as an invalid double above checking level 0.
    {
        const double nan = std::nan("");
        const double goodCentre[3] = {5, 0, 0}, goodAngles[2] = {0, 0.1};
        const std::string note = "Found invalid double\n";
        const auto refused = [&](const double* segment) {
            bool answer = true;
            const std::string log = testsupport::LogAt(
                1, [&] { answer = Arc(arc)->ask_box_of_segment_in_view(segment, nullptr, &view, &b); });
            EXPECT_FALSE(answer);
            return log;
        };
        Arc(arc)->SetRadius(1.0);
        for (int k = 0; k < 3; ++k) {
            double centre[3] = {5, 0, 0};
            centre[k] = nan;
            OM_set_reals(Arc(arc), Orvo::ARC::centreAttId, 0, 3, centre);
            EXPECT_EQ(refused(nullptr), note) << "centre " << k;
        }
        Arc(arc)->SetCentre(goodCentre);
        for (int k = 0; k < 2; ++k) {
            double angles[2] = {0, 0.1};
            angles[k] = nan;
            OM_set_reals(Arc(arc), Orvo::ARC::parametersAttId, 0, 2, angles);
            EXPECT_EQ(refused(nullptr), note) << "stored angle " << k;
            EXPECT_EQ(refused(goodAngles), note) << "stored angle " << k << " under a segment";
            Arc(arc)->SetParameters(goodAngles);
            EXPECT_EQ(refused(angles), note) << "segment angle " << k;
        }
        EXPECT_TRUE(Arc(arc)->ask_box_in_view(nullptr, &view, &b));
        OM_set_real(Arc(arc), Orvo::ARC::radiusAttId, nan);
    }
    // The invalid double is noted above checking level 0 only.
    EXPECT_EQ(testsupport::LogAt(0, [&] { Arc(arc)->ask_box_in_view(nullptr, &view, &b); }), "");
    EXPECT_EQ(testsupport::LogAt(1, [&] { Arc(arc)->ask_box_in_view(nullptr, &view, &b); }), "Found invalid double\n");
    // A finite record whose enclosing corners overflow gives no box either.
    Arc(arc)->SetRadius(1e308);
    EXPECT_FALSE(Arc(arc)->ask_box_in_view(nullptr, &view, &b));
}

// A link without a rule instance, or an instance without a value of a rule that
// the creation or a write reads, is refused with the rule language's code; nothing
// is made or written.
TEST_F(ArcServices, ARuleWithoutValueIsRefused) {
    auto* lone = Orvo::KLINK_arcFactory::klink_arc(nullptr, nullptr);
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::RaisedText(KLINK_ERR_bad_argument, [&] { ARC_create_arc_for_klink(lone); }),
              "Link " + std::to_string(OM_ask_object_tag(lone)) + " has no rule instance");
    EXPECT_EQ(OM_ask_object_count(), objects);
    OM_delete_object(lone);

    const auto instance = [&](const std::string& missing) {
        Orvo::IM::Instance* made = IM_create_instance(part, "zw_arc");
        const auto set = [&](const char* rule, Orvo::IM::InstanceValue* value) {
            if (rule != missing) IM_set_rule_value(made, rule, value);
            OM_delete_object(value);
        };
        set("Radius", IM_create_number_value(2.0));
        set("Start_Angle", IM_create_number_value(0.0));
        set("End_Angle", IM_create_number_value(90.0));
        set("Center", IM_create_point_value({1, 1, 1}));
        set("X_Axis", IM_create_vector_value({1, 0, 0}));
        set("Y_Axis", IM_create_vector_value({0, 1, 0}));
        return made;
    };
    Orvo::IM::Instance* noRadius = instance("Radius");
    Orvo::IM::Instance* noEnd = instance("End_Angle");
    auto* radiusLink = Orvo::KLINK_arcFactory::klink_arc(noRadius, nullptr);
    auto* endLink = Orvo::KLINK_arcFactory::klink_arc(noEnd, nullptr);
    const std::size_t before = OM_ask_object_count();
    EXPECT_EQ(testsupport::RaisedText(KLINK_ERR_no_value, [&] { radiusLink->ask_zw_object(); }),
              "Rule instance " + std::to_string(OM_ask_object_tag(noRadius)) + " has no usable value of \"Radius\"");
    EXPECT_EQ(testsupport::RaisedText(KLINK_ERR_no_value, [&] { endLink->ask_zw_object(); }),
              "Rule instance " + std::to_string(OM_ask_object_tag(noEnd)) + " has no usable angles");
    EXPECT_EQ(OM_ask_object_count(), before);

    // A linked arc whose instance lacks an angle rule refuses an angle write.
    const tag_t arc = NewArc();
    Orvo::KLINK_arcFactory::klink_arc(noEnd, Arc(arc));
    const std::vector<double> was = Record(arc);
    auto* number = IM_create_number_value(45.0);
    EXPECT_EQ(Arc(arc)->set_kbe_attribute_value(DFK_get_token("Start_Angle"), number), KLINK_ERR_no_value);
    EXPECT_EQ(Record(arc), was);
    OM_delete_object(number);
}

TEST_F(ArcServices, AnOccurrenceAnswersItsPrototypeInTheAssemblysUnits) {
    const tag_t arc = NewArc();
    // An inch assembly holding the millimetre part moved by 10 along X.
    const tag_t assembly = testsupport::NewPart("arc_occurrence_assembly", PART_UNITS_INCHES);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, arc, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    const double inch = 1.0 / 25.4;
    double data[6], centre[3], radius = 0.0;
    ES_ask_data_of_arc(occurrence, data);
    EXPECT_EQ(data[0], 0.25);
    EXPECT_NEAR(data[5], 3.0 * inch, 1e-15);
    ES_ask_radius_of_arc(occurrence, &radius);
    EXPECT_EQ(radius, data[5]);
    // The absolute centre (4, 1, 2) mm, in inches, moved by 10.
    ES_ask_absolute_center_of_arc(occurrence, centre);
    testsupport::ExpectNear3(centre, 4 * inch + 10, inch, 2 * inch, 1e-14);
    PART_close(assembly);
}

TEST_F(ArcServices, TagsPointAwayFromTheCentreAndNamesShowTheArc) {
    const tag_t arc = NewArc();
    VisualTagPlacement placement;
    ASSERT_TRUE(Arc(arc)->AskVisualTagPositioning(&placement));
    // At the middle angle t = 1.125: position centre + 3 (cos t X + sin t Y).
    const Point3 c = Arc(arc)->ask_center();
    const double t = 1.125;
    const Point3 p = placement.GetPosition();
    testsupport::ExpectNear3(p.data(), c.x, c.y + 3 * std::cos(t), c.z + 3 * std::sin(t), 1e-13);
    const Orvo::Math::Vector3 d = placement.Direction(), n = placement.Normal();
    testsupport::ExpectNear3(d.data(), 0, 3 * std::cos(t), 3 * std::sin(t), 1e-13);
    testsupport::ExpectNear3(n.data(), 1, 0, 0, 0);
    // The normal is the matrix's Z row: X = (1, 0, 0), Y = (0, 0.6, 0.8) give Z = (0, -0.8, 0.6).
    const double tiltedX[3] = {1, 0, 0}, tiltedY[3] = {0, 0.6, 0.8};
    matrix = testsupport::NewMatrix(part, tiltedX, tiltedY);
    VisualTagPlacement tilted;
    ASSERT_TRUE(Arc(NewArc())->AskVisualTagPositioning(&tilted));
    testsupport::ExpectNear3(tilted.Normal().data(), 0, -0.8, 0.6, 1e-15);
    VisualTagPlacement other(arc + 1000);
    EXPECT_FALSE(Arc(arc)->AskVisualTagPositioning(&other));
    char* icon = Arc(arc)->ask_icon_name();
    char* journal = Arc(arc)->ask_journal_class_name();
    EXPECT_STREQ(icon, "arc");
    EXPECT_STREQ(journal, "Arc");
    SM_free(icon);
    SM_free(journal);
}

}  // namespace
