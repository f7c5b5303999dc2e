// Layout of text outlines in a frame and on placements, and their master curves.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "show/display_changes.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "text/ttg.h"
#include "ttg_fixture.h"

namespace {

using Orvo::Math::Point3;
using testsupport::CodeOf;
using testsupport::kInf;
using testsupport::kNaN;
using ttgtest::ClientOwner;
using ttgtest::Segments;

// Tangent of 30 degrees to double precision. Every expected slant in these tests comes from it: a
// shear of -30 or of 150 degrees has the same tangent with the sign turned.
constexpr double kTan30 = 0.57735026918962573;

// A frame at `origin` with the absolute axes.
TTG_update_data_t Frame(Point3 origin, int anchor, double length, double height, double shear) {
    TTG_update_data_t data;
    TTG_init_update_data(&data);
    data.origin = origin;
    data.orientation = MTX3_s{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    data.anchor_type = anchor;
    data.length = length;
    data.height = height;
    data.shear_angle = shear;
    return data;
}

// The default tolerance suits points that come straight from arithmetic on the records. Several
// checks that read an end or a pole back from a curve pass 1e-9 instead. A coordinate that is not
// a number fails, since no comparison with it holds.
void ExpectPoint(const Point3& actual, const Point3& expected, const char* what, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The four poles of a Bezier master as points.
std::vector<Point3> Poles(tag_t curve) {
    BCURVE_DATA* record = ev091u(curve);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one. The loop condition then keeps a null record from being read, and the
    // caller gets an empty vector.
    EXPECT_NE(record, nullptr);
    std::vector<Point3> poles;
    for (int i = 0; record != nullptr && i < record->pole_count; ++i) {
        // Poles are stored as four doubles each, with the weight last and the coordinates
        // multiplied by it, so each is divided by p[3]. Stored as (2, 4, 0, 2), a pole is the
        // point (1, 2, 0).
        const double* p = record->poles + 4 * i;
        poles.push_back({p[0] / p[3], p[1] / p[3], p[2] / p[3]});
    }
    ev0952(record);
    return poles;
}

// The laid-out points of every segment, for checking that a refused layout
// wrote nothing.
std::vector<double> CurvePoints(const TTG_client_data_t& client) {
    // Gives 13 numbers per segment: three coordinates for each of four points, then the master's
    // tag. With the tag in the list, a curve made or replaced shows up as a difference even where
    // no point has moved.
    std::vector<double> values;
    for (const auto& ref : Segments(client)) {
        const TTG_segment_data_t& d = *ref.segment->data;
        for (const Point3* p : {&d.curve_start, &d.curve_mid1, &d.curve_mid2, &d.curve_end})
            values.insert(values.end(), {p->x, p->y, p->z});
        values.push_back(ref.segment->master_curve);
    }
    return values;
}

class TextLayout : public testsupport::LibraryPartTest {};

// The expected corner is the origin less the position of the anchor inside the box. For anchor 2
// with a shear of 30 degrees the anchor is the far top corner, at (10 + 2 * 0.57735, 2) from the
// start, so the corner lies at (1 - 11.1547, 2 - 2) = (-10.1547, 0). Anchors -1 and 0 give the
// origin itself. Anchors 5, 7 and 8 sit at half height, so they take only half of the slant.
TEST_F(TextLayout, TheAnchorTypeSaysWhichPointOfTheBoxIsTheOrigin) {
    const Point3 o{1, 2, 3};
    const double l = 10, h = 2;
    const struct {
        int anchor;
        double shear;
        Point3 corner;
    } cases[] = {
        {-1, 0, o},
        {0, 0, o},
        {1, 0, {o.x - l, o.y, o.z}},
        {2, 0, {o.x - l, o.y - h, o.z}},
        {3, 0, {o.x, o.y - h, o.z}},
        {4, 0, {o.x - l / 2, o.y, o.z}},  // with length 10 the text starts 5 before the origin
        {5, 0, {o.x - l, o.y - h / 2, o.z}},
        {6, 0, {o.x - l / 2, o.y - h, o.z}},
        {7, 0, {o.x, o.y - h / 2, o.z}},
        {8, 0, {o.x - l / 2, o.y - h / 2, o.z}},
        // Slanted: the top lies H tan(shear) further along X.
        {2, 30, {o.x - l - h * kTan30, o.y - h, o.z}},
        {7, -30, {o.x + h / 2 * kTan30, o.y - h / 2, o.z}},
        // Only a cosine of no size is refused: at 150 degrees the top leans back.
        {3, 150, {o.x + h * kTan30, o.y - h, o.z}},
    };
    for (const auto& c : cases) {
        const TTG_update_data_t data = Frame(o, c.anchor, l, h, c.shear);
        Point3 r;
        TTG__get_reference_origin(&data, &r);
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str() stays valid throughout the call.
        ExpectPoint(r, c.corner, ("anchor " + std::to_string(c.anchor)).c_str());
    }
}

// Two layouts of one client: the first makes the master curves, the second must find them through
// the tags kept in the segments and move them. Equal tags and equal entity counts together show
// that nothing was made twice.
TEST_F(TextLayout, AFrameLayoutScalesSlantsAndPlacesEveryPointAndASecondLayoutMovesTheSameCurves) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    client.characters[0].segments[0]->data->start.z = 0.5;  // off the plane of the text: along Z
    // String length 3 into length 6: x doubles; font height 1 into height 2: y doubles.
    const Point3 o{1, 1, 0};
    TTG_update_data_t data = Frame(o, 0, 6, 2, 30);
    TTG_update_the_text_in_frame(&data, &client);
    // The expected place of a natural point. The height scales y first, and the slant is taken
    // from the scaled y. With height 2 the point (1, 1, 0) gives v = 2 and lands at (1 + 2 +
    // 1.1547, 1 + 2, 0) = (4.1547, 3, 0). z is carried over without scaling.
    auto laid = [&](const Point3& p, double height) {
        const double v = p.y * height;
        return Point3{o.x + 2 * p.x + kTan30 * v, o.y + v, o.z + p.z};
    };
    // The refs hold pointers to the client's own segments, so this one list also shows what the
    // second layout writes.
    const auto segments = Segments(client);
    // ASSERT, because segments 4 and 5 are indexed below and a shorter list must end the test
    // here.
    ASSERT_EQ(segments.size(), 6u);
    for (const auto& ref : segments) {
        const TTG_segment_data_t& d = *ref.segment->data;
        ExpectPoint(d.curve_start, laid(d.start, 2), "start");
        ExpectPoint(d.curve_end, laid(d.end, 2), "end");
        ASSERT_NE(ref.segment->master_curve, NULL_TAG);
        // By default the output list is not a separate array: it points at the segment's own
        // master_curve field, with a count of one.
        EXPECT_EQ(ref.segment->output_curves, &ref.segment->master_curve);
        EXPECT_EQ(ref.segment->num_output_curves, 1);
    }
    const TTG_segment_t& bezier = *segments[5].segment;
    ASSERT_EQ(bezier.type, TTG_SEGMENT_BEZIER);
    // Pole 1 of the curve is the segment's mid1 and pole 2 is its mid2, both laid by the same rule
    // as the ends.
    ExpectPoint(Poles(bezier.master_curve)[1], laid(bezier.data->mid1, 2), "first control");

    std::vector<tag_t> masters;
    for (const auto& ref : segments) masters.push_back(ref.segment->master_curve);
    const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
    const int bcurves = testsupport::CountOfType(part, ES_BCURVE_TYPE);
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(bcurves, 1);

    // A segment with an output list of its own (a projection's) keeps it.
    TTG_segment_t& projected = *segments[4].segment;
    auto* own = static_cast<tag_t*>(SM_alloc_persistent(sizeof(tag_t)));
    // The list holds another segment's master, so it cannot be mistaken for the default list of
    // this segment. The second layout has to leave both the pointer and the count as they are.
    own[0] = masters[0];
    projected.output_curves = own;

    // Only the height changes: y is now scaled by 4 while x still doubles, so the second layout
    // has to give new points to every segment that rises above the base line.
    data.height = 4;
    TTG_update_the_text_in_frame(&data, &client);
    EXPECT_EQ(projected.output_curves, own);
    EXPECT_EQ(projected.num_output_curves, 1);
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines);
    EXPECT_EQ(testsupport::CountOfType(part, ES_BCURVE_TYPE), bcurves);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const TTG_segment_t& s = *segments[i].segment;
        EXPECT_EQ(s.master_curve, masters[i]);
        ExpectPoint(ttgtest::CurveEnd(s.master_curve, 1), laid(s.data->end, 4), "moved end", 1e-9);
    }
    const std::vector<Point3> poles = Poles(bezier.master_curve);
    ASSERT_EQ(poles.size(), 4u);
    ExpectPoint(poles[2], laid(bezier.data->mid2, 4), "moved control");
}

TEST_F(TextLayout, AStringWithoutLengthKeepsItsNaturalWidth) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    // With its length of 3 the string would be stretched to 6 / 3 = 2 and its end would lie at x =
    // 6. With length 0 no quotient can be formed, the factor is 1 and the end stays at x = 3.
    owner.client.string_length = 0;
    owner.client.font_height = 2;  // height 1 for font height 2: y halves
    TTG_update_data_t data = Frame({0, 0, 0}, 0, 6, 1, 0);
    TTG_update_the_text_in_frame(&data, &owner.client);
    ExpectPoint(owner.client.characters[1].segments[0]->data->curve_end, {3, 0, 0}, "scale 1");
    ExpectPoint(owner.client.characters[0].segments[1]->data->curve_end, {1, 0.5, 0}, "height over font height");
}

// Only a font height or string length of no size (up to 1e-10) is refused or
// left unscaled: negative ones scale, mirrored.
TEST_F(TextLayout, NegativeNaturalSizesScaleTheText) {
    // The factors are 6 / -3 = -2 along and 1 / -2 = -0.5 up. The end of the string at (3, 0) goes
    // to (-6, 0), and the point (1, 1) goes to (-2, -0.5).
    ClientOwner owner{ttgtest::TwoCharacters()};
    owner.client.string_length = -3;
    owner.client.font_height = -2;
    TTG_update_data_t data = Frame({0, 0, 0}, 0, 6, 1, 0);
    TTG_update_the_text_in_frame(&data, &owner.client);  // scales -2 and -0.5
    ExpectPoint(owner.client.characters[1].segments[0]->data->curve_end, {-6, 0, 0}, "frame, along");
    ExpectPoint(owner.client.characters[0].segments[1]->data->curve_end, {-2, -0.5, 0}, "frame, up");
    TTG_PL_placement_t at[2] = {{0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, {5, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    // Value initialisation leaves the start arc length at 0, so the arc runs over 6 and the factor
    // along it is -2 again.
    TTG_PL_char_placement_t placements{};
    placements.end_arc_length = 6;
    placements.num_placements = 2;
    placements.placements = at;
    TTG_update_the_text_on_placements(&data, &placements, &owner.client);
    // The end of the string, x = 3, lies 0.5 past the centre of character 1. Times -2 that is one
    // unit back from the placement at 5, which gives 4.
    ExpectPoint(owner.client.characters[1].segments[0]->data->curve_end, {4, 0, 0}, "placements");
}

// The frame layout leaves the display alone; the layout on placements redraws
// the masters. Without characters or placements nothing is laid.
TEST_F(TextLayout, OnlyTheLayoutOnPlacementsRedrawsAndNeitherRunsWithoutItsRecords) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_update_data_t data = Frame({0, 0, 0}, 0, 6, 1, 0);
    // Counts the regeneration calls in the display log since it was last cleared; each matching
    // comparison adds 1.
    const auto redraws = [] {
        int n = 0;
        for (const Orvo::Show::DisplayChange& change : Orvo::Show::DisplayChanges())
            n += change.call == "DSS_REGEN_regen_objs_in_views";
        return n;
    };
    Orvo::Show::ClearDisplayChanges();
    TTG_update_the_text_in_frame(&data, &owner.client);
    EXPECT_EQ(redraws(), 0);
    TTG_PL_placement_t at[2] = {{0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, {5, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    TTG_PL_char_placement_t placements{};
    placements.end_arc_length = 6;
    placements.num_placements = 2;
    placements.placements = at;
    TTG_update_the_text_on_placements(&data, &placements, &owner.client);
    // The log is not cleared between the two layouts, so this count of 1 covers both and belongs
    // wholly to the one on placements.
    EXPECT_EQ(redraws(), 1);

    const std::vector<double> before = CurvePoints(owner.client);
    TTG_client_data_t empty{};
    // The copy keeps num_placements at 2 and loses only the array, so the null pointer alone has
    // to stop the layout.
    TTG_PL_char_placement_t none = placements;
    none.placements = nullptr;
    data.origin = {7, 7, 7};
    TTG_update_the_text_in_frame(&data, nullptr);
    TTG_update_the_text_in_frame(&data, &empty);
    TTG_update_the_text_on_placements(&data, nullptr, &owner.client);
    TTG_update_the_text_on_placements(&data, &none, &owner.client);
    TTG_update_the_text_on_placements(&data, &placements, nullptr);
    TTG_update_the_text_on_placements(&data, &placements, &empty);
    // The comparison bears on the two calls that were given the filled client with no placements.
    // The four calls with a null or empty client have to return without raising an error.
    EXPECT_EQ(CurvePoints(owner.client), before);
}

// Each case departs from a valid input in one respect, so the expected code can come only from
// that. No layout has succeeded on the client beforehand, so a written point or a new master would
// show in the state.
TEST_F(TextLayout, RefusedLayoutsWriteNothingAndMakeNoCurve) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    TTG_client_data_t flat = client;
    flat.font_height = 0;
    // Starts from a valid frame and lets the caller spoil one field through the reference. The
    // record is returned by value, so no case sees another's change.
    auto frame = [&](auto change) {
        TTG_update_data_t data = Frame({0, 0, 0}, 0, 6, 2, 0);
        change(data);
        return data;
    };
    TTG_PL_placement_t at[2] = {{0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, {5, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    TTG_PL_char_placement_t placements{};
    placements.start_arc_length = 0;
    placements.end_arc_length = 6;
    placements.num_placements = 2;
    placements.placements = at;
    // The bad tangent is on the second placement. Character 0 has a good one and must still not be
    // laid, so the placements have to be checked before the first point is written. The case with
    // a point that is not finite is built the same way.
    TTG_PL_placement_t noTangent[2] = {at[0], {1, {5, 0, 0}, {0, 0, 0}, {0, 1, 0}}};
    TTG_PL_char_placement_t badPlacements = placements;
    badPlacements.placements = noTangent;
    TTG_PL_char_placement_t tooFew = placements;
    // One placement for two characters: the count is checked against the characters before the
    // array is walked.
    tooFew.num_placements = 1;
    const TTG_update_data_t plain = frame([](TTG_update_data_t&) {});

    const auto state = [&] { return CurvePoints(client); };
    // The cases capture the locals above by reference, so those have to outlive the call at the
    // end of the test that runs them.
    const std::vector<testsupport::CodedRefusalCase> cases = {
        {"shear of 90 degrees", TTG_ERR_SHEAR_ANGLE,
         [&] {
             const auto d = frame([](TTG_update_data_t& d) { d.shear_angle = 90; });
             TTG_update_the_text_in_frame(&d, &client);
         },
         state},
        {"shear of -270 degrees, bounding box", TTG_ERR_SHEAR_ANGLE,
         [&] {
             // -270 degrees is the same direction as 90, so its cosine vanishes as well. The
             // bounding box leans by the same tangent and has to refuse with the same code as the
             // layout.
             const auto d = frame([](TTG_update_data_t& d) { d.shear_angle = -270; });
             tag_t lines[4];
             TTG_create_bounding_box(&d, lines);
         },
         state},
        {"anchor type 9", TTG_ERR_INVALID_INPUT,
         [&] {
             // The accepted anchors run from -1 to 8, as the first test shows; 9 and -2 are the
             // nearest values outside on either side.
             const auto d = frame([](TTG_update_data_t& d) { d.anchor_type = 9; });
             TTG_update_the_text_in_frame(&d, &client);
         },
         state},
        {"anchor type -2", TTG_ERR_INVALID_INPUT,
         [&] {
             const auto d = frame([](TTG_update_data_t& d) { d.anchor_type = -2; });
             TTG_update_the_text_in_frame(&d, &client);
         },
         state},
        {"origin not finite", TTG_ERR_INVALID_INPUT,
         [&] {
             const auto d = frame([](TTG_update_data_t& d) { d.origin.y = kNaN; });
             TTG_update_the_text_in_frame(&d, &client);
         },
         state},
        {"length not finite", TTG_ERR_INVALID_INPUT,
         [&] {
             const auto d = frame([](TTG_update_data_t& d) { d.length = kInf; });
             TTG_update_the_text_in_frame(&d, &client);
         },
         state},
        {"orientation not finite", TTG_ERR_INVALID_INPUT,
         [&] {
             // Element 4 is the middle one of the nine, a 1 in the matrix that Frame sets, so a
             // single bad element is enough for a refusal.
             const auto d = frame([](TTG_update_data_t& d) { d.orientation.m[4] = kNaN; });
             TTG_update_the_text_in_frame(&d, &client);
         },
         state},
        {"zero font height in the frame", TTG_ERR_ZERO_FONT_HEIGHT,
         [&] { TTG_update_the_text_in_frame(&plain, &flat); }, state},
        {"zero font height on placements", TTG_ERR_ZERO_FONT_HEIGHT,
         [&] { TTG_update_the_text_on_placements(&plain, &placements, &flat); }, state},
        {"a placement without tangent", TTG_ERR_INVALID_INPUT,
         [&] { TTG_update_the_text_on_placements(&plain, &badPlacements, &client); }, state},
        {"a placement point not finite", TTG_ERR_INVALID_INPUT,
         [&] {
             TTG_PL_placement_t lost[2] = {at[0], {1, {5, kNaN, 0}, {1, 0, 0}, {0, 1, 0}}};
             TTG_PL_char_placement_t p = placements;
             p.placements = lost;
             TTG_update_the_text_on_placements(&plain, &p, &client);
         },
         state},
        {"fewer placements than characters", TTG_ERR_INVALID_INPUT,
         [&] { TTG_update_the_text_on_placements(&plain, &tooFew, &client); }, state},
        {"height not finite on placements", TTG_ERR_INVALID_INPUT,
         [&] {
             const auto d = frame([](TTG_update_data_t& d) { d.height = kNaN; });
             TTG_update_the_text_on_placements(&d, &placements, &client);
         },
         state},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

// The expected points use unit axes although the placements carry vectors of length 3 and 2. Were
// these used as they are, the text would be stretched by 3 along the curve and by 2 across it.
TEST_F(TextLayout, OnPlacementsEachCharacterIsCentredOnItsPlacementAlongUnitAxes) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    client.characters[0].segments[0]->data->start.z = 0.5;  // off the plane of the text: along Z
    // Raw derivatives as tangent and up: lengths 3 and 2. The characters take
    // the unit axes X = (0, 1, 0), Y = (-1, 0, 0), Z = (0, 0, 1).
    TTG_PL_placement_t at[2] = {{0.2, {10, 0, 0}, {0, 3, 0}, {-2, 0, 0}}, {0.8, {20, 0, 0}, {0, 3, 0}, {-2, 0, 0}}};
    TTG_PL_char_placement_t placements{};
    // Only the difference of the two arc lengths scales the text. A start other than 0 shows that
    // the end alone is not taken for the length.
    placements.start_arc_length = 3;
    placements.end_arc_length = 9;  // arc length 6 for string length 3: x doubles
    placements.num_placements = 2;
    placements.placements = at;
    TTG_update_data_t data = Frame({0, 0, 0}, 0, 6, 2, 0);  // height 2 for font height 1: y doubles
    data.offset = 0.5;

    Orvo::Show::ClearDisplayChanges();
    TTG_update_the_text_on_placements(&data, &placements, &client);
    // Character 0, centre 0.5: its point (x, y) lies at P + 0.5 Y + 2 (x - 0.5) X + 2 y Y.
    auto laid = [](const Point3& p, double cx, double centre, double y0) {
        return Point3{cx - 0.5 - 2 * p.y, y0 + 2 * (p.x - centre), p.z};
    };
    for (const auto& ref : Segments(client)) {
        const double px = ref.character == 0 ? 10 : 20;
        const double centre = client.characters[ref.character].natural_reference_position;
        ExpectPoint(ref.segment->data->curve_start, laid(ref.segment->data->start, px, centre, 0), "start");
        ExpectPoint(ref.segment->data->curve_end, laid(ref.segment->data->end, px, centre, 0), "end");
        ExpectPoint(ttgtest::CurveEnd(ref.segment->master_curve, 1), ref.segment->data->curve_end, "curve", 1e-9);
    }

    // A string of no length keeps its natural width on placements too.
    client.string_length = 0;
    TTG_update_the_text_on_placements(&data, &placements, &client);
    const TTG_segment_data_t& first = *client.characters[0].segments[0]->data;
    // Along the curve the factor drops to 1, so the distance from the centre 0.5 counts once.
    // Across it the height still doubles y.
    ExpectPoint(first.curve_end, {10 - 0.5 - 2 * first.end.y, first.end.x - 0.5, 0}, "scale 1");
    client.string_length = 3;
    // Cleared again because the two layouts above have logged their own calls; the list below must
    // hold those of one layout only.
    Orvo::Show::ClearDisplayChanges();
    TTG_update_the_text_on_placements(&data, &placements, &client);

    // The curves are redrawn under deferred display updates, which end again.
    std::vector<std::string> calls;
    for (const auto& change : Orvo::Show::DisplayChanges()) calls.push_back(change.call);
    EXPECT_EQ(calls, (std::vector<std::string>{"DISP_OBJ_defer_display_updates", "DSS_REGEN_regen_objs_in_views",
                                               "DISP_OBJ_defer_display_updates"}));
    // Entry 1 is the regeneration: one call carries all six masters, rather than one call for each
    // curve.
    EXPECT_EQ(Orvo::Show::DisplayChanges()[1].tags.size(), 6u);
    EXPECT_FALSE(Orvo::Show::DisplayUpdatesDeferred());
    // Deferred already: the deferral stays.
    DISP_OBJ_defer_display_updates(true);
    TTG_update_the_text_on_placements(&data, &placements, &client);
    EXPECT_TRUE(Orvo::Show::DisplayUpdatesDeferred());
    // The deferral is display state outside this test's locals, so it is ended here and not left
    // for whatever runs next.
    DISP_OBJ_defer_display_updates(false);
}

TEST_F(TextLayout, TheBoundingBoxRunsRoundTheSlantedFrame) {
    const TTG_update_data_t data = Frame({0, 0, 0}, 0, 10, 2, 30);
    tag_t lines[4];
    TTG_create_bounding_box(&data, lines);
    // The corners run along the base, up the slanted side and back, and the first is repeated at
    // the end. Line i therefore goes from corner i to corner i + 1 without a special case for the
    // last one. The top is shifted by 2 * 0.57735 = 1.1547.
    const Point3 corners[5] = {{0, 0, 0}, {10, 0, 0}, {10 + 2 * kTan30, 2, 0}, {2 * kTan30, 2, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(RM_ask_rm_part_of_entity(lines[i]), part);
        ExpectPoint(ttgtest::CurveEnd(lines[i], 0), corners[i], "from", 1e-9);
        ExpectPoint(ttgtest::CurveEnd(lines[i], 1), corners[i + 1], "to", 1e-9);
    }
}

// The curves go into the work part, whichever part asks for the text.
TEST_F(TextLayout, CurvesAreMadeInTheWorkPart) {
    const tag_t other = testsupport::NewPart("text_layout_other");
    CONTEXT_set_work_part(other);
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_update_data_t data = Frame({0, 0, 0}, 0, 3, 1, 0);
    TTG_update_the_text_in_frame(&data, &owner.client);
    for (const auto& ref : Segments(owner.client))
        EXPECT_EQ(RM_ask_rm_part_of_entity(ref.segment->master_curve), other);
    // The fixture's part becomes the work part again before the other is closed, so the part being
    // closed is not the current one.
    CONTEXT_set_work_part(part);
    PART_close(other);
}

// A master curve deleted behind the text's back stops the second layout where
// it is met: the curves before it have moved, those after it have not.
// A record whose first segment holds a point that is not finite (the records
// are the caller's) gives no line or Bezier curve: each kind is refused in its
// own words and the segment keeps no master.
TEST_F(TextLayout, SegmentsThatCannotBeMadeAreRefusedByTheirKind) {
    const ttgtest::CharacterShape bezier{{{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true}}, 0.5, 1.0};
    struct Case {
        const char* text;
        TTG_client_data_t client;
    };
    // The first segment of the first character is spoiled in both cases: a line in the
    // two-character client, and in the other a Bezier curve, which is its only segment.
    Case cases[] = {{"Unable to create Line segment.", ttgtest::TwoCharacters()},
                    {"Unable to create Bezier segment.", ttgtest::MakeClient({bezier}, 1.0, 1.0)}};
    for (Case& c : cases) {
        ClientOwner owner{c.client};
        TTG_segment_t& first = *owner.client.characters[0].segments[0];
        // The bad number sits in the natural outline and not in the frame. The frame passes its
        // own checks, and the refusal comes only when the curve is to be made, with the code for
        // segment creation.
        first.data->end.x = std::nan("");
        const TTG_update_data_t data = Frame({0, 0, 0}, 0, 3, 1, 0);
        EXPECT_EQ(testsupport::RaisedText(TTG_ERR_SEGMENT_CREATION,
                                          [&] { TTG_update_the_text_in_frame(&data, &owner.client); }),
                  c.text);
        EXPECT_EQ(first.master_curve, NULL_TAG) << c.text;
    }
}

// The segments are laid and their curves moved one after another, with no undoing when one fails.
// After an error the text is therefore partly at the new height and partly at the old one.
TEST_F(TextLayout, ADeletedMasterStopsTheUpdateHalfWay) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    TTG_update_data_t data = Frame({0, 0, 0}, 0, 3, 1, 0);
    TTG_update_the_text_in_frame(&data, &client);
    const auto segments = Segments(client);
    Orvo::OM::Object* doomed = TAG_ask_pointer_of_tag(segments[2].segment->master_curve);
    // Deleting the curve does not clear the tag in the segment, so the next layout takes the
    // segment as already having a master and tries to move it instead of making a new one.
    UPDATE_delete_objects_immediately(1, &doomed);
    const Point3 lastBefore = ttgtest::CurveEnd(segments[4].segment->master_curve, 1);

    data.height = 3;
    // Any code other than 0 will do here: the test fixes where the update stops, not which error a
    // vanished line gives.
    EXPECT_NE(CodeOf([&] { TTG_update_the_text_in_frame(&data, &client); }), 0);
    ExpectPoint(ttgtest::CurveEnd(segments[1].segment->master_curve, 1), {1, 3, 0}, "moved", 1e-9);
    ExpectPoint(ttgtest::CurveEnd(segments[4].segment->master_curve, 1), lastBefore, "not reached", 1e-9);

    // A Bezier master gone cannot take its new poles: refused in its own words.
    ClientOwner other{ttgtest::TwoCharacters()};
    // The record still holds height 3 from above. It goes back to 1 for the first layout, so that
    // the later change to 3 asks the Bezier curve for new poles.
    data.height = 1;
    TTG_update_the_text_in_frame(&data, &other.client);
    TTG_segment_t& bezier = *Segments(other.client)[5].segment;
    ASSERT_EQ(bezier.type, TTG_SEGMENT_BEZIER);
    Orvo::OM::Object* gone = TAG_ask_pointer_of_tag(bezier.master_curve);
    UPDATE_delete_objects_immediately(1, &gone);
    data.height = 3;
    const std::string text = testsupport::TextOf([&] { TTG_update_the_text_in_frame(&data, &other.client); });
    // Searches for the sentence instead of comparing the whole text, so the message may carry more
    // around it.
    EXPECT_NE(text.find("Unable to create Bezier segment."), std::string::npos) << text;
}

// A master made associative belongs to its definition: a second layout leaves
// it where it was without a word and moves the others.
TEST_F(TextLayout, ASmartMasterIsLeftAloneByTheUpdate) {
    ClientOwner owner{ttgtest::TwoCharacters()};
    TTG_client_data_t& client = owner.client;
    TTG_update_data_t data = Frame({0, 0, 0}, 0, 3, 1, 0);
    TTG_update_the_text_in_frame(&data, &client);
    const auto segments = Segments(client);
    testsupport::MakeSmart(segments[1].segment->master_curve);
    const Point3 before = ttgtest::CurveEnd(segments[1].segment->master_curve, 1);

    data.height = 3;
    TTG_update_the_text_in_frame(&data, &client);
    ExpectPoint(ttgtest::CurveEnd(segments[1].segment->master_curve, 1), before, "left alone", 1e-9);
    // The record takes the new point although the curve stays behind. After such an update
    // curve_end says where the text was laid, which is not where this master ends.
    ExpectPoint(segments[1].segment->data->curve_end, {1, 3, 0}, "its laid point", 1e-9);
    ExpectPoint(ttgtest::CurveEnd(segments[2].segment->master_curve, 1), {0, 3, 0}, "moved", 1e-9);
}

}  // namespace
