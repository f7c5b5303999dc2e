// Line services and the line class: lines that definitions fill, the one-point
// and direction writers, the direction record and the direction (a line of no
// length, occurrences), the conversion of old records, the rule language, boxes
// of segments, area selection, attention points and names, and blanking a line
// of an annotation's frame bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_user_class.h"
#include "core/KLINK_geom.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/line_definitions.h"
#include "curves/line_services.h"
#include "core/es_point.h"
#include "startup/klink_geom.h"
#include "testsupport/errors.h"
#include "curves/WireFrame_Line.h"
#include "docu/blank.h"
#include "docu/errors.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "notes/annotations.h"
#include "numera/mtx.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "show/show.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/occurrences.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::WireFrame::Line;

namespace {

class LineServices : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() {
        CurvePartTest::SetUpTestSuite();
        KLINK_geom_init();
    }
    tag_t NewLine(Point3 a, Point3 b) {
        return OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, a, b));
    }
    static Line* Of(tag_t tag) { return Orvo::OM::TagToPointer<Line>(tag); }
    static void ExpectEnds(tag_t line, Point3 a, Point3 b) {
        Point3 s, e;
        Of(line)->ask_end_points(s, e);
        testsupport::ExpectNear3(s.data(), a.x, a.y, a.z, 1e-15);
        testsupport::ExpectNear3(e.data(), b.x, b.y, b.z, 1e-15);
    }
};

TEST_F(LineServices, CreatedLinesAreCondemnedAndTakeTheirDefinition) {
    const double ends[6] = {1, 2, 3, 4, 5, 6};
    const tag_t plain = LINE__create(part, -1, ends);
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    EXPECT_FALSE(SO_is_so(plain));
    ExpectEnds(plain, {1, 2, 3}, {4, 5, 6});
    testsupport::RegisterFixedCurveParms();
    const tag_t smart = LINE__create(part, testsupport::FixedCurveParms::classId, ends);
    EXPECT_TRUE(SO_is_so(smart));
    // Subtype 101 is a line reference.
    EXPECT_EQ(RM_ask_class_of_type(3, 101), Orvo::WireFrame::LineReferenceClassId);
    EXPECT_EQ(RM_ask_class_of_type(3, 7), Orvo::WireFrame::LineClassId);
}

TEST_F(LineServices, OnePointAndDirectionWritersFollowTheSmartObjectRule) {
    const tag_t line = NewLine({0, 0, 0}, {3, 0, 0});
    LINE_set_start_point(line, {1, 0, 0});
    LINE_set_end_point(line, {1, 4, 0});
    ExpectEnds(line, {1, 0, 0}, {1, 4, 0});
    // The direction keeps the start and the length.
    LINE_set_direction(line, {0, 0, 2});
    ExpectEnds(line, {1, 0, 0}, {1, 0, 4});
    const tag_t point = NewLine({2, 2, 2}, {2, 2, 2});
    LINE_set_direction(point, {1, 0, 0});
    ExpectEnds(point, {2, 2, 2}, {2, 2, 2});
    // Writes to a smart line are ignored, silently.
    testsupport::MakeSmart(line);
    LINE_set_start_point(line, {9, 9, 9});
    LINE_set_end_point(line, {9, 9, 9});
    LINE_set_direction(line, {1, 0, 0});
    ExpectEnds(line, {1, 0, 0}, {1, 0, 4});
    testsupport::RaisedText(660008, [&] { LINE_set_start_point(point + 1000, {0, 0, 0}); });
    // The direction writer leaves any smart object alone before it checks for a
    // line; the point writers check first.
    const double arcData[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 2.0};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, arcData, NULL_TAG, &arc);
    testsupport::MakeSmart(arc);
    LINE_set_direction(arc, {1, 0, 0});
    testsupport::RaisedText(660008, [&] { LINE_set_start_point(arc, {0, 0, 0}); });
}

TEST_F(LineServices, DirectionRecordAndDirection) {
    const tag_t line = NewLine({0, 0, 0}, {0, 3, 4});
    EXPECT_FALSE(LINE_has_direction_data(line));
    const Vector3 d = LINE_ask_direction(line);
    testsupport::ExpectNear3(d.data(), 0, 0.6, 0.8, 1e-15);
    LINE_add_direction_data(line);
    EXPECT_TRUE(LINE_has_direction_data(line));
    // The ends meet: the recorded direction stays the line's.
    LINE_set_end_points(line, {1, 1, 1}, {1, 1, 1});
    testsupport::ExpectNear3(LINE_ask_direction(line).data(), 0, 0.6, 0.8, 1e-15);
    // Written as given, not made unit; refused on a line without the record and on
    // another object.
    LINE_set_direction_data(line, {0, 0, 2});
    testsupport::ExpectNear3(LINE_ask_direction(line).data(), 0, 0, 2, 0);
    // A line that has the record keeps it as it is: it is neither written nor added to.
    const int record = RM__record_type_codes[57];
    LINE_add_direction_data(line);
    testsupport::ExpectNear3(LINE_ask_direction(line).data(), 0, 0, 2, 0);
    EXPECT_EQ(rm503(line, record), 3);
    const tag_t bare = NewLine({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(testsupport::CodeOf([&] { LINE_set_direction_data(bare, {1, 0, 0}); }), DOCU_ERR_NO_RECORD);
    EXPECT_FALSE(LINE_has_direction_data(bare));
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const tag_t matrix = testsupport::NewMatrix(part, x, y);
    testsupport::RaisedText(660008, [&] { LINE_set_direction_data(matrix, {1, 0, 0}); });
    testsupport::RaisedText(660008, [&] { LINE_has_direction_data(matrix); });
    // A line of no length without record has no direction: the zero vector.
    testsupport::ExpectNear3(LINE_ask_direction(bare).data(), 0, 0, 0, 0);
    LINE_remove_direction_data(line);
    EXPECT_FALSE(LINE_has_direction_data(line));
    // A smart line gets no record and keeps its own.
    LINE_add_direction_data(line);
    testsupport::MakeSmart(line);
    LINE_remove_direction_data(line);
    EXPECT_TRUE(LINE_has_direction_data(line));
    const tag_t smart = NewLine({0, 0, 0}, {1, 0, 0});
    testsupport::MakeSmart(smart);
    LINE_add_direction_data(smart);
    EXPECT_FALSE(LINE_has_direction_data(smart));
}

TEST_F(LineServices, AnOccurrenceAnswersItsPrototypesDirectionTurnedIntoTheAssembly) {
    const tag_t line = NewLine({0, 0, 0}, {1, 0, 0});
    LINE_add_direction_data(line);
    const tag_t assembly = testsupport::NewPart("line_direction_assembly");
    // A quarter turn about Z: X becomes Y.
    const double turn[16] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, part, turn, "child");
    const tag_t occurrence = OCC_establish_occurrence(partOcc, line);
    EXPECT_TRUE(LINE_has_direction_data(occurrence));
    testsupport::ExpectNear3(LINE_ask_direction(occurrence).data(), 0, 1, 0, 1e-15);
    PART_close(assembly);
}

TEST_F(LineServices, OldEndPointRecordsOfSixItemsConvert) {
    const int oldEnds = RM__record_type_codes[1];
    // The first line's record holds a value that is not finite: it moves as it is,
    // and the lines after it still convert.
    const tag_t odd = NewLine({0, 0, 0}, {1, 0, 0});
    const tag_t converted = NewLine({0, 0, 0}, {1, 0, 0}), untouched = NewLine({0, 0, 0}, {1, 0, 0});
    const double six[6] = {1, 2, 3, 4, 5, 6}, nan = std::nan(""), oddSix[6] = {7, 8, 9, nan, 11, 12};
    rm203(odd, oldEnds, 6, oddSix);
    rm203(converted, oldEnds, 6, six);
    rm203(untouched, oldEnds, 5, six);
    LINE_convert_v9_to_v10();
    Point3 s, e;
    Of(odd)->ask_end_points(s, e);
    EXPECT_EQ(std::vector<double>(s.data(), s.data() + 3), (std::vector<double>{7, 8, 9}));
    EXPECT_TRUE(std::isnan(e.x) && e.y == 11 && e.z == 12);
    EXPECT_EQ(rm503(odd, oldEnds), 0);
    ExpectEnds(converted, {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(rm503(converted, oldEnds), 0);
    ExpectEnds(untouched, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(rm503(untouched, oldEnds), 5);
    LINE_convert_v9_to_v10();  // nothing left to convert
    ExpectEnds(converted, {1, 2, 3}, {4, 5, 6});
}

TEST_F(LineServices, TheRuleLanguageReadsWritesAndMakesLines) {
    Orvo::IM::Instance* instance = IM_create_instance(part, "zw_line");
    auto set = [&](const char* rule, Orvo::IM::InstanceValue* value) {
        IM_set_rule_value(instance, rule, value);
        OM_delete_object(value);
    };
    set("Start_Point", IM_create_point_value({1, 2, 3}));
    set("End_Point", IM_create_point_value({4, 5, 6}));
    auto* link = Orvo::KLINK_lineFactory::klink_line(instance, nullptr);
    const tag_t line = OM_ask_object_tag(link->ask_zw_object());
    ExpectEnds(line, {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(PART_ask_part_of_object(line), part);
    char* name = Of(line)->ask_kbe_class_name();
    EXPECT_STREQ(name, "zw_line");
    SM_free(name);

    auto* point = IM_create_point_value({0, 0, 0});
    ASSERT_EQ(Of(line)->ask_kbe_attribute_value(DFK_get_token("Start_Point"), point), 0);
    testsupport::ExpectNear3(point->GetPoint().data(), 1, 2, 3, 0);
    ASSERT_EQ(Of(line)->ask_kbe_attribute_value(DFK_get_token("End_Point"), point), 0);
    testsupport::ExpectNear3(point->GetPoint().data(), 4, 5, 6, 0);
    // An attribute the line's own table does not hold is the displayed entity's.
    RM_set_layer(line, 12);
    auto* layer = IM_create_number_value(0);
    ASSERT_EQ(Of(line)->ask_kbe_attribute_value(DFK_get_token("Layer"), layer), 0);
    EXPECT_EQ(layer->GetValue(), 12.0);
    layer->SetValue(30);
    ASSERT_EQ(Of(line)->set_kbe_attribute_value(DFK_get_token("Layer"), layer), 0);
    EXPECT_EQ(RM_ask_layer(line), 30);
    OM_delete_object(layer);
    point->SetPoint({7, 7, 7});
    ASSERT_EQ(Of(line)->set_kbe_attribute_value(DFK_get_token("Start_Point"), point), 0);
    ExpectEnds(line, {7, 7, 7}, {4, 5, 6});
    // A smart line ignores the write and says nothing.
    testsupport::MakeSmart(line);
    point->SetPoint({8, 8, 8});
    EXPECT_EQ(Of(line)->set_kbe_attribute_value(DFK_get_token("Start_Point"), point), 0);
    ExpectEnds(line, {7, 7, 7}, {4, 5, 6});
    OM_delete_object(point);

    // The instance's values of the displayed entity's attributes go to the new line,
    // and the copies of the rule values read to make it are deleted: it leaves as
    // many new objects as the same line made directly.
    Orvo::IM::Instance* layered = IM_create_instance(part, "zw_line");
    IM_set_rule_value(layered, "Start_Point", instance->ask_rule(DFK_get_token("Start_Point")));
    IM_set_rule_value(layered, "End_Point", instance->ask_rule(DFK_get_token("End_Point")));
    auto* seven = IM_create_number_value(7);
    IM_set_rule_value(layered, "Layer", seven);
    OM_delete_object(seven);
    auto* layeredLink = Orvo::KLINK_lineFactory::klink_line(layered, nullptr);
    std::size_t before = OM_ask_object_count();
    tag_t direct = NULL_TAG;
    const double directEnds[6] = {1, 2, 3, 4, 5, 6};
    ES_create_line_in_part(part, directEnds, &direct);
    const std::size_t lineObjects = OM_ask_object_count() - before;
    before = OM_ask_object_count();
    const tag_t fromRules = OM_ask_object_tag(layeredLink->ask_zw_object());
    EXPECT_EQ(OM_ask_object_count() - before, lineObjects);
    ExpectEnds(fromRules, {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(RM_ask_layer(fromRules), 7);

    // A rule value of another class is refused at every checking level.
    Orvo::IM::Instance* wrong = IM_create_instance(part, "zw_line");
    IM_set_rule_value(wrong, "Start_Point", instance->ask_rule(DFK_get_token("Start_Point")));
    auto* vector = IM_create_vector_value({1, 0, 0});
    IM_set_rule_value(wrong, "End_Point", vector);
    OM_delete_object(vector);
    auto* bad = Orvo::KLINK_lineFactory::klink_line(wrong, nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { bad->ask_zw_object(); }), KLINK_ERR_wrong_kind);
    // A link without a rule instance makes no line (the link itself asks for none;
    // the maker refuses it at every checking level).
    auto* orphan = Orvo::KLINK_lineFactory::klink_line(nullptr, nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { LINE_create_line_for_klink(orphan); }), KLINK_ERR_bad_argument);
    // An instance without the point rules makes no line.
    Orvo::IM::Instance* empty = IM_create_instance(part, "zw_line");
    auto* none = Orvo::KLINK_lineFactory::klink_line(empty, nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] { none->ask_zw_object(); }), KLINK_ERR_no_value);
}

TEST_F(LineServices, SegmentBoxesSelectionAndAttention) {
    const tag_t line = NewLine({0, 0, 0}, {4, 8, 0});
    MTX4_s view;
    MTX4_identity(&view);
    BOX3_s box;
    BOX3_init_empty(&box);
    ASSERT_TRUE(Of(line)->ask_box_in_view(nullptr, &view, &box));
    EXPECT_EQ(box.max_x, 4.0);
    EXPECT_EQ(box.max_y, 8.0);
    const double middle[2] = {0.25, 0.75};
    BOX3_init_empty(&box);
    ASSERT_TRUE(Of(line)->ask_box_of_segment_in_view(middle, nullptr, &view, &box));
    EXPECT_EQ(box.min_x, 1.0);
    EXPECT_EQ(box.max_y, 6.0);
    // The range runs from the start: its first half is the half at the start.
    const double firstHalf[2] = {0.0, 0.5};
    BOX3_init_empty(&box);
    ASSERT_TRUE(Of(line)->ask_box_of_segment_in_view(firstHalf, nullptr, &view, &box));
    EXPECT_EQ(box.min_x, 0.0);
    EXPECT_EQ(box.max_x, 2.0);
    EXPECT_EQ(box.max_y, 4.0);
    // Every writer refuses ends that are not finite, the writer of definition updates
    // too, before either end is written; a line whose record holds one (as a part file
    // may) has no box.
    const tag_t bad = NewLine({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(testsupport::CodeOf([&] {
                  LINE__set_end_points(bad, {2, 0, 0}, {std::nan(""), 0, 0});
              }),
              Orvo::OM::kBadValueError);
    EXPECT_EQ(Of(bad)->GetStartPointElem(0), 0.0);
    for (const auto& attribute : {Orvo::WireFrame::Line::end_pointAttId, Orvo::WireFrame::Line::start_pointAttId}) {
        const tag_t stored = NewLine({0, 0, 0}, {1, 0, 0});
        OM_set_real_elem(Of(stored), attribute, 0, std::nan(""));
        BOX3_init_empty(&box);
        EXPECT_FALSE(Of(stored)->ask_box_in_view(nullptr, &view, &box));
    }

    SEL_rectangle_area_s area{};
    MTX4_identity(&area.view);
    area.low[0] = 1, area.low[1] = 0, area.high[0] = 2, area.high[1] = 10;  // crossed by the line
    SEL_area_test_context_s context;
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_CROSSING);
    EXPECT_TRUE(Of(line)->ask_in_selection_area(&context));
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_INSIDE);
    EXPECT_FALSE(Of(line)->ask_in_selection_area(&context));

    const double cursor[3] = {0, 5, 0};
    DSS_attention_point_context_s attention;
    DSS_init_attention_point_context(&attention, cursor);
    ASSERT_TRUE(Of(line)->ask_attention_point(&attention));
    testsupport::ExpectNear3(attention.point, 2, 4, 0, 1e-15);

    // A range of a segment off the plane z = 0 takes each point's z from its own place.
    const tag_t raised = NewLine({2, 0, 2}, {6, 8, 10});
    BOX3_init_empty(&box);
    ASSERT_TRUE(Of(raised)->ask_box_of_segment_in_view(middle, nullptr, &view, &box));
    EXPECT_EQ(box.min_x, 3.0);
    EXPECT_EQ(box.max_x, 5.0);
    EXPECT_EQ(box.min_z, 4.0);
    EXPECT_EQ(box.max_z, 8.0);

    char* icon = Of(line)->ask_icon_name();
    char* journal = Of(line)->ask_journal_class_name();
    EXPECT_STREQ(icon, "line_wendpts");
    EXPECT_STREQ(journal, "Line");
    SM_free(icon);
    SM_free(journal);
}

// What the routines of a selection or attention-point context were handed, and
// what they answer.
struct SegmentProbe {
    int segmentAnswer = SEL_AREA_UNDECIDED;
    bool closingAnswer = false;
    double start[3] = {}, end[3] = {};
    bool closingAsked = false;
    int closingReserved = -1, closingMode = -1;

    static SegmentProbe& Of(void* data) { return *static_cast<SegmentProbe*>(data); }
    void Saw(const double s[3], const double e[3]) {
        std::copy(s, s + 3, start);
        std::copy(e, e + 3, end);
    }
};

TEST_F(LineServices, SelectionAndAttentionTakeTheSegmentFromStartToEnd) {
    const tag_t line = NewLine({1, 2, 3}, {4, 5, 6});
    SegmentProbe probe;
    SEL_area_test_context_s context{};
    context.data = &probe;
    context.mode = 7;
    context.segment_test = [](SEL_area_test_context_s* c, const double s[3], const double e[3],
                              SEL_segment_scratch_s*) {
        SegmentProbe::Of(c->data).Saw(s, e);
        return SegmentProbe::Of(c->data).segmentAnswer;
    };
    context.closing_test = [](SEL_area_test_context_s* c, int reserved, int mode) {
        SegmentProbe& p = SegmentProbe::Of(c->data);
        p.closingAsked = true;
        p.closingReserved = reserved;
        p.closingMode = mode;
        return p.closingAnswer;
    };
    // The segment test's 2 is yes and any other decided answer no; undecided (0)
    // leaves the answer to the fallback, asked with 0 and the context's mode.
    struct Row {
        int segment;
        bool fallback, want, fallbackAsked;
    };
    for (const Row& r : {Row{SEL_AREA_IN, false, true, false}, Row{1, true, false, false},
                         Row{SEL_AREA_UNDECIDED, true, true, true}, Row{SEL_AREA_UNDECIDED, false, false, true}}) {
        probe = SegmentProbe{};
        probe.segmentAnswer = r.segment;
        probe.closingAnswer = r.fallback;
        EXPECT_EQ(Of(line)->ask_in_selection_area(&context), r.want) << r.segment << " " << r.fallback;
        EXPECT_EQ(probe.closingAsked, r.fallbackAsked) << r.segment;
        testsupport::ExpectNear3(probe.start, 1, 2, 3, 0);
        testsupport::ExpectNear3(probe.end, 4, 5, 6, 0);
        if (r.fallbackAsked) {
            EXPECT_EQ(probe.closingReserved, 0);
            EXPECT_EQ(probe.closingMode, 7);
        }
    }

    DSS_attention_point_context_s attention{};
    attention.data = &probe;
    attention.segment = [](const double s[3], const double e[3], DSS_attention_point_context_s* c) {
        SegmentProbe::Of(c->data).Saw(s, e);
        return true;
    };
    probe = SegmentProbe{};
    EXPECT_TRUE(Of(line)->ask_attention_point(&attention));
    testsupport::ExpectNear3(probe.start, 1, 2, 3, 0);
    testsupport::ExpectNear3(probe.end, 4, 5, 6, 0);
}

TEST_F(LineServices, RuleAttributesNamesAndSubtypes) {
    const tag_t line = NewLine({0, 0, 0}, {1, 0, 0});
    // The line's two rule attributes, both points, then the displayed entity's
    // "Color" and "Layer".
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    Of(line)->ask_kbe_attributes(&count, &tokens, &kinds);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(tokens[0], DFK_get_token("Start_Point"));
    EXPECT_EQ(tokens[1], DFK_get_token("End_Point"));
    EXPECT_EQ(tokens[2], DFK_get_token("Color"));
    EXPECT_EQ(tokens[3], DFK_get_token("Layer"));
    EXPECT_EQ(kinds[0], Orvo::IM::kKindPoint);
    EXPECT_EQ(kinds[1], Orvo::IM::kKindPoint);
    SM_free(tokens);
    SM_free(kinds);

    // A plain line, and a smart line whose definition is no line definition, are
    // named as curves are.
    auto name = [&](tag_t tag) {
        char* text = Of(tag)->ask_user_class_name();
        const std::string copy = text ? text : "";
        SM_free(text);
        return copy;
    };
    const std::string plain = name(line);
    EXPECT_EQ(plain, OM_ask_user_class_name_of_tag(line));
    testsupport::MakeSmart(line);
    EXPECT_EQ(name(line), plain);
    // So is a line of a line definition that gives no name of its own.
    tag_t a = NULL_TAG, b = NULL_TAG;
    const double pa[3] = {0, 0, 0}, pb[3] = {0, 0, 5};
    ES_create_point_in_part(part, pa, &a);
    ES_create_point_in_part(part, pb, &b);
    const tag_t between = LINE_create_two_points(part, SO_update_within_modeling, a, b);
    EXPECT_EQ(name(between), OM_ask_user_class_name_of_tag(between));

    // The subtype is stored as given; -1 given to a line of subtype -1 stores 0.
    const tag_t other = NewLine({0, 0, 0}, {0, 1, 0});
    Of(other)->set_entity_subtype(1);
    EXPECT_EQ(RM_ask_entity_subtype(other), 1);
    Of(other)->set_entity_subtype(-1);
    EXPECT_EQ(RM_ask_entity_subtype(other), -1);
    Of(other)->set_entity_subtype(-1);
    EXPECT_EQ(RM_ask_entity_subtype(other), 0);
    // A subtype beyond what the entity stores is refused.
    EXPECT_EQ(testsupport::CodeOf([&] { Of(other)->set_entity_subtype(40000); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(testsupport::CodeOf([&] { Of(other)->set_entity_subtype(-40000); }), DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(RM_ask_entity_subtype(other), 0);
}

}  // namespace

// Hiding or showing a line of an annotation's base frame bar writes its blank
// status and logs the line itself for update, so that the next update evaluates
// it; a line of no frame bar is blanked as any entity and not logged.
TEST_F(LineServices, BlankingALineOfABaseFrameBarLogsItForUpdate) {
    tag_t ends[3] = {};
    const double at[3][3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    for (int i = 0; i < 3; ++i) ES_create_point_in_part(part, at[i], &ends[i]);
    const tag_t framed = LINE_create_two_points(part, SO_update_within_modeling, ends[0], ends[1]);
    const tag_t loose = LINE_create_two_points(part, SO_update_within_modeling, ends[0], ends[2]);
    const double corner[3] = {0, 0, 0}, width[3] = {1, 0, 0}, height[3] = {0, 1, 0};
    const tag_t note = ANNOT_create_annotation(part, corner, width, height);
    ANNOT_set_base_frame_bar(note, 1, &framed);
    UPDATE_do_update();
    for (bool blank : {true, false}) {
        SCOPED_TRACE(blank ? "blank" : "unblank");
        ASSERT_EQ(ES_write_blank_status(framed, blank), 0);
        ASSERT_EQ(ES_write_blank_status(loose, blank), 0);
        EXPECT_EQ(ES_ask_blank_status(framed), blank);
        EXPECT_EQ(ES_ask_blank_status(loose), blank);
        EXPECT_TRUE(UPDATE_is_entity_logged(framed));
        EXPECT_FALSE(UPDATE_is_entity_logged(loose));
        UPDATE_do_update();
        EXPECT_EQ(UPDATE_ask_last_order(), std::vector<tag_t>{framed});
    }
    // Once the annotation is gone the line is blanked as any other.
    OM_delete_object_of_tag(note);
    ASSERT_EQ(ES_write_blank_status(framed, true), 0);
    EXPECT_TRUE(ES_ask_blank_status(framed));
    EXPECT_FALSE(UPDATE_is_entity_logged(framed));
}
