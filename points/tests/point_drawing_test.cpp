// Points that serve drawings: the crossing of two curves as a view shows them
// (choosing among crossings by the start position, following the curves through
// update, undo, save and load, the update option of drawing member views, the
// creator's refusals), the draft point projected onto a frame's plane, and the
// extracted point with its own display marker, and the note origin of a section
// line segment with the evaluation mode it is made in.
#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/interpart.h"
#include "curves/line_definitions.h"
#include "docu/es_attribute_cache.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_drawing.h"
#include "points/point_extract.h"
#include "points/point_on_curve.h"
#include "numera/tol.h"
#include "sheet/drawings.h"
#include "sheet/section_lines.h"
#include "show/model_views.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "xforms/xform.h"

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::PositionOf;

namespace {

constexpr double kTol = 1e-9;
// Crossings found by the curve search stand within its meeting tolerance.
constexpr double kSearchTol = 1e-6;
constexpr SO_update_option_t kNow = SO_update_within_modeling;
constexpr SO_update_option_t kLate = SO_update_after_modeling;

class DrawingPoints : public testsupport::LibraryPartTest {
protected:
    tag_t Point(double x, double y, double z) {
        const double at[3] = {x, y, z};
        tag_t p = NULL_TAG;
        ES_create_point_in_part(part, at, &p);
        return p;
    }
    tag_t Line(Math::Point3 a, Math::Point3 b) {
        const double c[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, c, &line);
        return line;
    }
    // A circle of radius r about the origin in the XY plane.
    tag_t Circle(double r) {
        const double data[6] = {0, 2 * std::numbers::pi, 0, 0, 0, r};
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, testsupport::NewMatrix(part, x, y), &arc);
        return arc;
    }
    tag_t View(const double rows[9]) {
        const double origin[3] = {0, 0, 0}, reference[3] = {0, 0, 0};
        return VIEW_create_model_view(part, rows, origin, 1.0, reference);
    }
    tag_t Frame(Math::Point3 origin) {
        const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
        return XFORM_create_doubles(part, kNow, &origin, &x, &y, 1.0);
    }
    void Update(tag_t object) {
        UPDATE_log_entity_to_update(object);
        ASSERT_EQ(UPDATE_do_update(), 0);
    }
};

constexpr double kTop[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Seen from the front: view X = model X, view Y = model Z, looking along +Y.
constexpr double kFront[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};

// Two lines that pass each other at different heights cross where the view
// sees them meet; the point lies on the first curve. A circle and a line seen
// from the top cross twice (at x = +-sqrt(r^2 - h^2)): the start position picks
// the crossing, and from the front, where the line runs behind the circle's
// edge-on image, they cross where the line's height meets it.
TEST_F(DrawingPoints, ViewTwoCurvesCrossWhereTheViewSeesThem) {
    const tag_t low = Line({-5, 0, 0}, {5, 0, 0}), high = Line({2, -5, 3}, {2, 5, 3});
    const Math::Point3 origin{0, 0, 0};
    const tag_t top = View(kTop);
    ExpectNear3(PositionOf(POINT_create_view_two_curves(part, kNow, low, high, top, &origin)), 2, 0, 0, kSearchTol);
    ExpectNear3(PositionOf(POINT_create_view_two_curves(part, kNow, high, low, top, &origin)), 2, 0, 3, kSearchTol);

    const tag_t circle = Circle(3), chord = Line({-5, 1, 4}, {5, 1, 4});
    const double x = std::sqrt(8.0);
    const Math::Point3 right{3, 1, -20}, left{-3, 1, 50};
    ExpectNear3(PositionOf(POINT_create_view_two_curves(part, kNow, circle, chord, top, &right)), x, 1, 0, kSearchTol);
    ExpectNear3(PositionOf(POINT_create_view_two_curves(part, kNow, circle, chord, top, &left)), -x, 1, 0, kSearchTol);

    // From the front the circle is the segment z = 0, x in [-3, 3]; a line
    // falling from (-4, 9, 2) to (4, 9, -2) meets it at x = 0.
    const tag_t falling = Line({-4, 9, 2}, {4, 9, -2});
    const tag_t front = View(kFront);
    const tag_t seen = POINT_create_view_two_curves(part, kNow, falling, circle, front, &origin);
    ExpectNear3(PositionOf(seen), 0, 9, 0, kSearchTol);
    tag_t view = NULL_TAG, c1 = NULL_TAG, c2 = NULL_TAG;
    POINT_ask_view_two_curves(seen, &view, &c1, &c2);
    EXPECT_EQ(view, front);
    EXPECT_EQ(c1, falling);
    EXPECT_EQ(c2, circle);
    POINT_ask_view_two_curves(low, &view, &c1, &c2);
    EXPECT_EQ(view + c1 + c2, NULL_TAG);

    auto* parms = static_cast<POINT_view_two_curves_parms*>(SO_ask_parms(seen));
    tag_t* parents = nullptr;
    tag_t* xforms = nullptr;
    ASSERT_EQ(parms->ask_extract_defining_data(&parents, &xforms), 2);
    EXPECT_EQ(parents[0], falling);
    EXPECT_EQ(parents[1], circle);
    EXPECT_EQ(xforms[0], NULL_TAG);
    EXPECT_EQ(xforms[1], NULL_TAG);
    SM_free(parents);
    SM_free(xforms);
}

// Curves that the view shows apart raise 1520021 when the point evaluates.
TEST_F(DrawingPoints, ViewTwoCurvesThatDoNotCrossFailTheUpdate) {
    const tag_t a = Line({0, 0, 0}, {5, 0, 0}), b = Line({0, 1, 7}, {5, 1, 7});
    const Math::Point3 origin{0, 0, 0};
    const tag_t top = View(kTop);
    // Created for a later update, then updated: the evaluation raises.
    const tag_t point = POINT_create_view_two_curves(part, kLate, a, b, top, &origin);
    auto* parms = static_cast<POINT_view_two_curves_parms*>(SO_ask_parms(point));
    Math::Point3 at{0, 0, 0};
    const std::string text = testsupport::RaisedText(
        POINT_ERR_NO_VIEW_INTERSECTION, [&] { parms->evaluate_point_parms(SO_update_mode_normal, at, &at); });
    const std::string expected = "No intersection of curves " + std::to_string(a) + " and " + std::to_string(b) +
                                 " in view " + std::to_string(top);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// A point whose curve is gone (0 or the tombstone) fails its update and keeps its
// place, and so does one whose view is gone (there is no frame to see the curves
// in), or whose start the view cannot see as a finite position; none raises.
TEST_F(DrawingPoints, ViewTwoCurvesWithoutACurveOrTheViewFailTheUpdate) {
    const tag_t a = Line({0, 0, 0}, {5, 0, 0}), b = Line({2, -1, 0}, {2, 1, 0});
    const Math::Point3 origin{0, 0, 0};
    const tag_t point = POINT_create_view_two_curves(part, SO_update_dont_update, a, b, View(kTop), &origin);
    auto* parms = static_cast<POINT_view_two_curves_parms*>(SO_ask_parms(point));
    struct Case {
        const char* name;
        std::function<void()> lose;
    };
    const Case cases[] = {
        {"first curve 0", [&] { parms->SetCurve1(NULL_TAG); }},
        {"second curve the tombstone", [&] { parms->SetCurve2(OM_ask_tombstone_tag()); }},
        {"view 0", [&] { parms->SetView(NULL_TAG); }},
        // A finite start that a view turned by 45 degrees takes beyond the largest double.
        {"start seen out of range",
         [&] {
             const double r = std::sqrt(0.5), turned[9] = {r, r, 0, -r, r, 0, 0, 0, 1};
             const double far[3] = {1.5e308, 1.5e308, 0};
             parms->SetView(View(turned));
             parms->SetStartPoint(far);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OM_undo_mark_t mark = OM_set_undo_mark();
        Math::Point3 at{7, 8, 9};
        ASSERT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_ok);
        ExpectNear3(at, 2, 0, 0, kSearchTol);
        at = {7, 8, 9};
        c.lose();
        EXPECT_EQ(testsupport::CodeOf([&] {
                      EXPECT_EQ(parms->evaluate_point_parms(SO_update_mode_normal, at, &at), SO_evaluate_failed);
                  }),
                  0);
        ExpectNear3(at, 7, 8, 9, 0.0);
        OM_rollback_to_mark(mark);
    }
}

// The point follows its curves (a line through two points that move) through
// update and undo, and after save and load.
TEST_F(DrawingPoints, ViewTwoCurvesFollowTheirCurves) {
    const tag_t fixturePart = part;
    testsupport::ScratchPart file("view_two_curves_follow");
    part = file.Tag();
    const tag_t start = Point(3, -5, 2), end = Point(3, 5, 2);
    const tag_t moving = LINE_create_two_points(part, kNow, start, end);
    const tag_t fixed = Line({-5, 0, 0}, {5, 0, 0});
    const Math::Point3 origin{0, 0, 0};
    const tag_t point = POINT_create_view_two_curves(part, kNow, fixed, moving, View(kTop), &origin);
    ExpectNear3(PositionOf(point), 3, 0, 0, kSearchTol);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    POINT_set_coordinates(start, {-1, -5, 2});
    POINT_set_coordinates(end, {-1, 5, 2});
    Update(start);
    ExpectNear3(PositionOf(point), -1, 0, 0, kSearchTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 3, 0, 0, kSearchTol);

    const tag_t loaded = file.SaveAndReopen();
    part = loaded;
    CONTEXT_set_work_part(loaded);
    tag_t state = NULL_TAG, reopened = NULL_TAG;
    RM_cycle_entities_by_type(loaded, 2, &state);
    while (tag_t t = RM_next_entity_of_type(loaded, 2, &state))
        if (SO_is_so(t) && SO_ask_parms(t)->GetClassId() == POINT_view_two_curves_parmsClassId) reopened = t;
    ASSERT_NE(reopened, NULL_TAG);
    tag_t view = NULL_TAG, c1 = NULL_TAG, c2 = NULL_TAG;
    POINT_ask_view_two_curves(reopened, &view, &c1, &c2);
    ASSERT_TRUE(VIEW_is_model_view(view));
    Update(c2);
    ExpectNear3(PositionOf(reopened), 3, 0, 0, kSearchTol);
    part = fixturePart;
    CONTEXT_set_work_part(part);
}

// In a view placed on a drawing only the update after modelling is accepted;
// a refused point leaves nothing behind. Views on no drawing take any option.
// Every refusal of the creator changes nothing.
TEST_F(DrawingPoints, ViewTwoCurvesRefusals) {
    const tag_t a = Line({-5, 0, 0}, {5, 0, 0}), b = Line({0, -5, 1}, {0, 5, 1});
    const Math::Point3 origin{0, 0, 0}, notANumber{testsupport::kNaN, 0, 0};
    const tag_t loose = View(kTop), member = View(kTop);
    const double reference[2] = {10, 10};
    DMV_add_view_to_drawing(DWG_create_drawing(part, 1.0), member, reference);

    const tag_t late = POINT_create_view_two_curves(part, kLate, a, b, member, &origin);
    Update(late);
    ExpectNear3(PositionOf(late), 0, 0, 0, kSearchTol);
    for (SO_update_option_t option : {SO_update_dont_update, kNow, kLate})
        EXPECT_NE(POINT_create_view_two_curves(part, option, a, b, loose, &origin), NULL_TAG);

    const tag_t point = Point(1, 1, 1);
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"member view, within modelling", Error::kInternalErrorCode,
         [&] { POINT_create_view_two_curves(part, kNow, a, b, member, &origin); }, nothing},
        {"member view, no update", Error::kInternalErrorCode,
         [&] { POINT_create_view_two_curves(part, SO_update_dont_update, a, b, member, &origin); }, nothing},
        {"one curve twice", Error::kInternalErrorCode,
         [&] { POINT_create_view_two_curves(part, kNow, a, a, loose, &origin); }, nothing},
        {"no start", POINT_ERR_INVALID_INPUT, [&] { POINT_create_view_two_curves(part, kNow, a, b, loose, nullptr); },
         nothing},
        {"start no number", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_view_two_curves(part, kNow, a, b, loose, &notANumber); }, nothing},
        {"no view", VIEW_ERR_NOT_A_VIEW, [&] { POINT_create_view_two_curves(part, kNow, a, b, a, &origin); }, nothing},
        {"no curve", POINT_ERR_ON_CURVE, [&] { POINT_create_view_two_curves(part, kNow, NULL_TAG, b, loose, &origin); },
         nothing},
        {"a point as curve", POINT_ERR_ON_CURVE,
         [&] { POINT_create_view_two_curves(part, kNow, a, point, loose, &origin); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// Without a projection frame a draft point is its extracted point; with one it
// is projected along the frame's Z axis onto the frame's XY plane, and follows
// its source and the frame through update (on an interpart change, as every
// extracted point) and undo. A late update fails whatever update_allowed holds;
// a failed extraction still projects the position the point had.
TEST_F(DrawingPoints, DraftPointsProjectTheirExtractedPoint) {
    const tag_t source = Point(1, 2, 3);
    const tag_t plain = POINT_create_draft(part, kNow, true, source, NULL_TAG, NULL_TAG);
    ExpectNear3(PositionOf(plain), 1, 2, 3, kTol);
    EXPECT_TRUE(POINT_is_extracted_point(plain));

    const tag_t frame = Frame({0, 0, 5});
    const tag_t draft = POINT_create_draft(part, kNow, false, source, NULL_TAG, frame);
    ExpectNear3(PositionOf(draft), 1, 2, 5, kTol);
    // A frame whose Z axis is model -Y (X along X, Y along Z) through (0, 5, 0):
    // the point goes along -Y onto the plane y = 5.
    const Math::Point3 upright{0, 5, 0};
    const Math::Vector3 x{1, 0, 0}, y{0, 0, 1};
    const tag_t standing = POINT_create_draft(part, kNow, false, source, NULL_TAG,
                                              XFORM_create_doubles(part, kNow, &upright, &x, &y, 1.0));
    ExpectNear3(PositionOf(standing), 1, 5, 3, kTol);
    auto* parms = static_cast<POINT_draft_parms*>(SO_ask_parms(draft));
    EXPECT_EQ(parms->GetUpdateAllowed(), 0);
    EXPECT_EQ(static_cast<POINT_draft_parms*>(SO_ask_parms(plain))->GetUpdateAllowed(), 1);
    // The debug flag "draft_dmv_bound" prints the projection's four rows, above
    // checking level 0 only; without the flag nothing is printed.
    EXPECT_EQ(testsupport::LogAt(1,
                                 [&] {
                                     Math::Point3 at{0, 0, 0};
                                     parms->evaluate_point_parms(SO_update_mode_normal, at, &at);
                                 })
                  .find("draft:"),
              std::string::npos);
    RDEBUG_set_flag("draft_dmv_bound", 1);
    std::string printed[2];
    for (const int checking : {0, 1}) {
        testsupport::CheckingLevel level(checking);
        testsupport::LogCapture log;
        Math::Point3 at{0, 0, 0};
        parms->evaluate_point_parms(SO_update_mode_normal, at, &at);
        printed[checking] = log.Text();
    }
    RDEBUG_set_flag("draft_dmv_bound", 0);
    EXPECT_EQ(printed[0].find("draft:"), std::string::npos) << printed[0];
    EXPECT_NE(printed[1].find("draft: matrix4 = (1.000000, 0.000000, 0.000000, 0.000000)\n"
                              "draft: matrix4 = (0.000000, 1.000000, 0.000000, 0.000000)\n"
                              "draft: matrix4 = (0.000000, 0.000000, 1.000000, 5.000000)\n"
                              "draft: matrix4 = (0.000000, 0.000000, 0.000000, 1.000000)\n"),
              std::string::npos)
        << printed[1];

    const OM_undo_mark_t mark = OM_set_undo_mark();
    POINT_set_coordinates(source, {4, 5, 6});
    Update(source);
    // As every extracted point, it follows an interpart change only.
    ExpectNear3(PositionOf(draft), 1, 2, 5, kTol);
    IP_log_for_change(draft);
    Update(source);
    ExpectNear3(PositionOf(draft), 4, 5, 5, kTol);
    const Math::Point3 lower{0, 0, -1};
    XFORM_set_point(frame, &lower);
    IP_log_for_change(draft);
    Update(frame);
    ExpectNear3(PositionOf(draft), 4, 5, -1, kTol);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(draft), 1, 2, 5, kTol);

    for (tag_t point : {plain, draft}) {
        Math::Point3 at{0, 0, 0};
        auto* p = static_cast<POINT_draft_parms*>(SO_ask_parms(point));
        EXPECT_EQ(p->evaluate_point_parms(SO_update_mode_late, at, &at), SO_evaluate_failed);
    }

    // The extraction of a source that is gone fails; the position handed in is
    // projected all the same.
    const tag_t gone = POINT_create_draft(part, kNow, true, Point(0, 0, 0), NULL_TAG, frame);
    static_cast<POINT_draft_parms*>(SO_ask_parms(gone))->SetPoint(OM_ask_tombstone_tag());
    Math::Point3 at{7, 8, 9};
    EXPECT_EQ(static_cast<POINT_draft_parms*>(SO_ask_parms(gone))
                  ->evaluate_point_parms(SO_update_mode_normal, Math::Point3{7, 8, 9}, &at),
              SO_evaluate_ok);
    ExpectNear3(at, 7, 8, 5, kTol);

    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"a point as projection frame", 660008, [&] { POINT_create_draft(part, kNow, true, source, NULL_TAG, source); },
         nothing},
        {"a frame as source", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_create_draft(part, kNow, true, frame, NULL_TAG, frame); }, nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// A marker outside 1 to 114 is stored as 1; the point draws its own marker,
// extracts its source (following it through update and undo) and carries the
// source's attributes, also when made without an update.
TEST_F(DrawingPoints, ExtractedPointsWithTheirOwnMarker) {
    const tag_t source = Point(1, 2, 3);
    const struct {
        POINT_marker_t given, stored;
    } markers[] = {{0, 1}, {-3, 1}, {115, 1}, {1, 1}, {114, 114}, {58, 58}};
    for (const auto& m : markers) {
        const tag_t point = POINT_create_extract_with_display_marker(part, kNow, source, NULL_TAG, m.given);
        EXPECT_EQ(POINT_ask_display_marker(point), m.stored) << m.given;
        EXPECT_EQ(static_cast<POINT_disp_marker_parms*>(SO_ask_parms(point))->GetDisplayMarker(), m.stored);
        ExpectNear3(PositionOf(point), 1, 2, 3, kTol);
        EXPECT_EQ(ES_ask_cached_attribute_source(point), source);
    }
    // Made without an update, it carries them all the same.
    const tag_t unevaluated = POINT_create_extract_with_display_marker(part, SO_update_dont_update, source, NULL_TAG,
                                                                       5);
    EXPECT_EQ(ES_ask_cached_attribute_source(unevaluated), source);
    const tag_t point = POINT_create_extract_with_display_marker(part, kNow, source, NULL_TAG, 5);
    POINT_set_display_marker(point, 7);
    EXPECT_EQ(static_cast<POINT_disp_marker_parms*>(SO_ask_parms(point))->GetDisplayMarker(), 7);

    // As every extracted point it follows its source on an interpart change,
    // keeping its marker, and goes back with undo.
    const OM_undo_mark_t mark = OM_set_undo_mark();
    POINT_set_coordinates(source, {4, 5, 6});
    IP_log_for_change(point);
    Update(source);
    ExpectNear3(PositionOf(point), 4, 5, 6, kTol);
    EXPECT_EQ(POINT_ask_display_marker(point), 7);
    OM_rollback_to_mark(mark);
    ExpectNear3(PositionOf(point), 1, 2, 3, kTol);

    const tag_t frame = Frame({0, 0, 0});
    const auto nothing = [] { return std::vector<double>{}; };
    const testsupport::CodedRefusalCase cases[] = {
        {"a frame as source", POINT_ERR_NOT_A_POINT_SOURCE,
         [&] { POINT_create_extract_with_display_marker(part, kNow, frame, NULL_TAG, 3); }, nothing},
        {"a point as frame", 660008, [&] { POINT_create_extract_with_display_marker(part, kNow, source, source, 3); },
         nothing},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// The note origin lies at the distance from the end of the first curve's
// segment, turned by the angle; it follows the section line through update and
// undo and fails while its curves lie on no common section line.
TEST_F(DrawingPoints, SectionLineNoteOrigins) {
    const tag_t a = Line({0, 0, 0}, {4, 0, 0}), b = Line({4, 0, 0}, {4, 3, 0}), stray = Line({9, 9, 0}, {9, 8, 0});
    const tag_t sxline = SX_create_section_line();
    const double o[3] = {0, 0, 0}, e[3] = {4, 0, 0}, f[3] = {4, 3, 0};
    const tag_t segment = SX_add_section_segment(sxline, a, o, e);
    SX_add_section_segment(sxline, b, e, f);
    SX_add_section_segment(SX_create_section_line(), stray, f, e);
    EXPECT_EQ(SX_ask_sxseg_of_curve(a), segment);
    EXPECT_EQ(SX_ask_sxline_of_sxseg(segment), sxline);

    const double quarter = std::numbers::pi / 2;
    const tag_t point = POINT_create_on_sxseg(part, kNow, a, b, quarter, 2.0);
    ExpectNear3(PositionOf(point), 4, 2, 0, kTol);
    const tag_t ahead = POINT_create_on_sxseg(part, kNow, a, b, 0.0, 1.0);
    ExpectNear3(PositionOf(ahead), 5, 0, 0, kTol);

    const OM_undo_mark_t mark = OM_set_undo_mark();
    const double farEnd[3] = {10, 0, 0};
    SX_set_section_segment_ends(a, o, farEnd);
    auto* parms = static_cast<POINT_on_sxseg_parms*>(SO_ask_parms(point));
    parms->SetDistance(3.0);
    Update(point);
    ExpectNear3(PositionOf(point), 10, 3, 0, kTol);
    OM_rollback_to_mark(mark);
    EXPECT_EQ(parms->GetDistance(), 2.0);
    ExpectNear3(PositionOf(point), 4, 2, 0, kTol);
    SX_set_section_segment_ends(a, o, e);

    // Curves of two section lines have no common note origin: the point stays.
    const tag_t apart = POINT_create_on_sxseg(part, SO_update_dont_update, a, stray, 0.0, 1.0);
    Math::Point3 at{0, 0, 0};
    EXPECT_EQ(
        static_cast<POINT_on_sxseg_parms*>(SO_ask_parms(apart))->evaluate_point_parms(SO_update_mode_normal, at, &at),
        SO_evaluate_failed);
    SX_clear_section_lines();
}

// The evaluation mode is 1 while the point is made, and the mode found before is
// restored afterwards, also when the creation raises. Curves that are missing or
// no curves, and values that are not finite, are refused before anything is made.
TEST_F(DrawingPoints, SectionLinePointsRestoreTheEvaluationMode) {
    const tag_t a = Line({0, 0, 0}, {4, 0, 0}), b = Line({4, 0, 0}, {4, 3, 0});
    const int before = cu0007();
    for (int found : {0, 1, 3}) {
        cu0008(found);
        POINT_create_on_sxseg(part, kNow, a, b, 0.0, 1.0);
        EXPECT_EQ(cu0007(), found);
        // A deleted part: the point cannot be made, and the creation raises.
        EXPECT_NE(testsupport::CodeOf([&] { POINT_create_on_sxseg(OM_ask_tombstone_tag(), kNow, a, b, 0.0, 1.0); }), 0);
        EXPECT_EQ(cu0007(), found);
    }
    cu0008(before);

    const auto points = [&] { return std::vector<double>{static_cast<double>(testsupport::CountOfType(part, 2))}; };
    const tag_t deleted = Line({0, 0, 0}, {1, 0, 0}), notACurve = Point(0, 0, 0);
    OM_delete_object(TAG_ask_pointer_of_tag(deleted));
    const testsupport::CodedRefusalCase cases[] = {
        {"first curve missing", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_on_sxseg(part, kNow, NULL_TAG, b, 0.0, 1.0); }, points},
        {"second curve deleted", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_on_sxseg(part, kNow, a, deleted, 0.0, 1.0); }, points},
        {"second curve the tombstone", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_on_sxseg(part, kNow, a, OM_ask_tombstone_tag(), 0.0, 1.0); }, points},
        {"first curve no curve", POINT_ERR_NOT_A_POINT,
         [&] { POINT_create_on_sxseg(part, kNow, notACurve, b, 0.0, 1.0); }, points},
        {"angle no number", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_sxseg(part, kNow, a, b, testsupport::kNaN, 1.0); }, points},
        {"distance infinite", POINT_ERR_INVALID_INPUT,
         [&] { POINT_create_on_sxseg(part, kNow, a, b, 0.0, testsupport::kInf); }, points},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
