// From drawn paths to outline records, on paths made by hand: the cutting into
// lines and Beziers and the normalisation of the string.
#include "../src/ttg_outline.h"

#include <gtest/gtest.h>

#include "testsupport/memory.h"
#include "text/ttg.h"
#include "ttg_fixture.h"

namespace {

using Orvo::Math::Point2;
using Orvo::Math::Point3;
using namespace Orvo::Text;

constexpr double kN = 100;  // the nominal height of these runs

// A path item from points in the string's plane (y up): device y = N - y.
GlyphPath Item(std::vector<std::pair<Point2, std::uint8_t>> points, double centre, double width) {
    GlyphPath item;
    for (const auto& [p, type] : points) {
        item.points.push_back({p.x, kN - p.y});
        item.types.push_back(type);
    }
    item.cell_centre = centre;
    item.width = width;
    return item;
}

// The run laid at scale 1: bottom 0, top 1, height 1.
ttgtest::ClientOwner Build(std::vector<GlyphPath> items) {
    GlyphRun run{std::move(items), kN};
    ttgtest::ClientOwner owner{};
    BuildClient(run, 0, 1, 1, &owner.client);
    return owner;
}

void ExpectPoint(const Point3& a, Point2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_EQ(a.z, 0.0) << what;
}

constexpr std::uint8_t M = kPathMoveTo, L = kPathLineTo, B = kPathBezierTo, BC = kPathBezierTo | kPathCloseFigure,
                       LC = kPathLineTo | kPathCloseFigure;

TEST(TextOutline, CubicPiecesBecomeBeziersLinesOrNothing) {
    const Point2 c{0, 0}, end{3, 0};
    const struct {
        const char* what;
        Point2 p1, p2;
        Point3 end;  // of the piece: p3, always `end`
        int type;    // -1: no segment
        Point2 m1, m2;
    } cases[] = {
        {"plain", {1, 1}, {2, 1}, {}, TTG_SEGMENT_BEZIER, {1, 1}, {2, 1}},
        {"first control on the start", c, {2, 1}, {}, TTG_SEGMENT_BEZIER, {0.02, 0.01}, {2.01, 0.99}},
        {"second control on the end", {1, 1}, end, {}, TTG_SEGMENT_BEZIER, {0.99, 0.99}, {2.98, 0.01}},
        {"both controls on their ends", c, end, {}, TTG_SEGMENT_LINE, {}, {}},
        {"start and controls together", c, c, {}, TTG_SEGMENT_LINE, {}, {}},
        {"controls and end together", end, end, {}, TTG_SEGMENT_LINE, {}, {}},
    };
    for (const auto& k : cases) {
        // The piece, then a line back to the start, which closes the contour.
        auto owner = Build({Item({{c, M}, {k.p1, B}, {k.p2, B}, {end, B}, {c, LC}}, 1.5, 3)});
        const TTG_character_t& ch = owner.client.characters[0];
        ASSERT_EQ(ch.num_segments, 2) << k.what;
        const TTG_segment_t& piece = *ch.segments[0];
        EXPECT_EQ(piece.type, k.type) << k.what;
        EXPECT_EQ(piece.data->point_types[0], TTG_POINT_CONTOUR_START) << k.what;
        ExpectPoint(piece.data->end, end, k.what);
        if (k.type == TTG_SEGMENT_BEZIER) {
            ExpectPoint(piece.data->mid1, k.m1, k.what);
            ExpectPoint(piece.data->mid2, k.m2, k.what);
            EXPECT_EQ(piece.data->point_types[3], TTG_POINT_BEZIER);
        } else {
            ExpectPoint(piece.data->mid1, {0, 0}, k.what);
            EXPECT_EQ(piece.data->point_types[3], TTG_POINT_LINE_END);
        }
        EXPECT_EQ(ch.segments[1]->data->point_types[0], TTG_POINT_CONTOUR_NEXT) << k.what;
    }

    // Away from the origin the moved control point is still 1 % of the way from
    // its end point (4, 2) to the other control (6, 3); shifted by the smallest x, 4.
    auto away = Build({Item({{{4, 2}, M}, {{4, 2}, B}, {{6, 3}, B}, {{7, 2}, B}, {{4, 2}, LC}}, 5.5, 3)});
    ExpectPoint(away.client.characters[0].segments[0]->data->mid1, {0.02, 2.01}, "moved first control");
    ExpectPoint(away.client.characters[0].segments[0]->data->mid2, {2.01, 2.99}, "moved second control");

    // A piece without extent adds nothing; the next segment still opens the contour.
    auto none = Build({Item({{c, M}, {c, B}, {c, B}, {c, B}, {end, L}, {{3, 3}, LC}}, 1.5, 3)});
    const TTG_character_t& ch = none.client.characters[0];
    ASSERT_EQ(ch.num_segments, 3);
    EXPECT_EQ(ch.segments[0]->type, TTG_SEGMENT_LINE);
    EXPECT_EQ(ch.segments[0]->data->point_types[0], TTG_POINT_CONTOUR_START);
}

TEST(TextOutline, ContoursCloseOnlyWhereTheyHaveNotReturned) {
    // First contour: back at its start by a Bezier; second: open, closed by a
    // line; a line to where the pen already is adds nothing.
    auto owner = Build({Item({{{0, 0}, M},
                              {{2, 0}, L},
                              {{2, 0}, L},
                              {{2, 2}, B},
                              {{0, 2}, B},
                              {{0, 0}, BC},
                              {{5, 0}, M},
                              {{6, 0}, L},
                              {{6, 1}, LC}},
                             3, 6)});
    const TTG_character_t& ch = owner.client.characters[0];
    ASSERT_EQ(ch.num_segments, 5);
    const int firstTypes[] = {1, 8, 1, 8, 8};
    const int kinds[] = {TTG_SEGMENT_LINE, TTG_SEGMENT_BEZIER, TTG_SEGMENT_LINE, TTG_SEGMENT_LINE, TTG_SEGMENT_LINE};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(ch.segments[s]->data->point_types[0], firstTypes[s]) << s;
        EXPECT_EQ(ch.segments[s]->type, kinds[s]) << s;
        // Curve points start as copies of the outline points; no curves yet.
        EXPECT_EQ(ch.segments[s]->data->curve_end.x, ch.segments[s]->data->end.x);
        EXPECT_EQ(ch.segments[s]->master_curve, NULL_TAG);
        EXPECT_EQ(ch.segments[s]->num_output_curves, 0);
    }
    ExpectPoint(ch.segments[4]->data->start, {6, 1}, "closing line");
    ExpectPoint(ch.segments[4]->data->end, {5, 0}, "closing line");
}

TEST(TextOutline, EachCharacterIsShiftedByTheLeftmostXSeenSoFar) {
    // The second character reaches further left than the first: it is shifted
    // by its own smallest x, the first by its own.
    auto owner = Build({Item({{{10, 0}, M}, {{20, 0}, L}, {{20, 5}, LC}}, 15, 12),
                        Item({{{5, 0}, M}, {{8, 0}, L}, {{8, 5}, LC}}, 27, 4)});
    const TTG_client_data_t& client = owner.client;
    ASSERT_EQ(client.num_characters, 2);
    ExpectPoint(client.characters[0].segments[0]->data->start, {0, 0}, "first");
    ExpectPoint(client.characters[1].segments[0]->data->start, {0, 0}, "second");
    EXPECT_EQ(client.characters[0].natural_reference_position, 5);
    EXPECT_EQ(client.characters[1].natural_reference_position, 22);
    EXPECT_EQ(client.characters[1].natural_cell_width, 4);
    EXPECT_EQ(client.string_length, 10);

    // A path that does not start at its leftmost point is shifted by that point.
    auto other = Build({Item({{{20, 0}, M}, {{10, 0}, L}, {{20, 5}, LC}}, 15, 12)});
    ExpectPoint(other.client.characters[0].segments[0]->data->start, {10, 0}, "first point, 10 right of the leftmost");
    EXPECT_EQ(other.client.characters[0].natural_reference_position, 5);
}

TEST(TextOutline, BlankItemsAreDroppedAndALoneEmptyCellTakesItsOutlinesWidth) {
    // A leading blank: nothing drawn, the origin stays 0 and the box holds 0.
    auto owner = Build({Item({}, 2, 4), Item({{{5, 0}, M}, {{8, 0}, L}, {{8, 5}, LC}}, 6.5, 3)});
    ASSERT_EQ(owner.client.num_characters, 1);
    ExpectPoint(owner.client.characters[0].segments[0]->data->start, {5, 0}, "not shifted");
    EXPECT_EQ(owner.client.string_length, 8);
    // The box of such a text starts at 0 however little the later outlines reach.
    auto narrow = Build({Item({}, 2, 4), Item({{{0.25, 0}, M}, {{0.75, 0}, L}, {{0.75, 0.5}, LC}}, 0.5, 1)});
    EXPECT_EQ(narrow.client.string_length, 0.75);

    auto lone = Build({Item({{{1, 0}, M}, {{4, 0}, L}, {{4, 5}, LC}}, 0, 0)});
    EXPECT_EQ(lone.client.characters[0].natural_cell_width, 3);
    EXPECT_EQ(lone.client.characters[0].natural_reference_position, 1.5);
}

TEST(TextOutline, TheReferenceHeightNeedsAnOutlineWithHeight) {
    double bottom = 0, top = 0;
    EXPECT_FALSE(ReferenceHeight(GlyphRun{{Item({}, 0, 1)}, kN}, &bottom, &top));
    EXPECT_FALSE(ReferenceHeight(GlyphRun{{Item({{{0, 3}, M}, {{4, 3}, LC}}, 2, 4)}, kN}, &bottom, &top));
    ASSERT_TRUE(ReferenceHeight(GlyphRun{{Item({{{0, -1}, M}, {{4, 7}, LC}}, 2, 4)}, kN}, &bottom, &top));
    EXPECT_EQ(bottom, -1);
    EXPECT_EQ(top, 7);
    // Scaled so that the reference is `height` high, from its bottom.
    ttgtest::ClientOwner owner{};
    BuildClient(GlyphRun{{Item({{{0, -1}, M}, {{4, 7}, LC}}, 2, 4)}, kN}, bottom, top, 2, &owner.client);
    ExpectPoint(owner.client.characters[0].segments[0]->data->end, {1, 2}, "scaled");
    EXPECT_EQ(owner.client.font_height, 2);
    // The cell scales with the outline: centre 2 and width 4 at a quarter.
    EXPECT_EQ(owner.client.characters[0].natural_reference_position, 0.5);
    EXPECT_EQ(owner.client.characters[0].natural_cell_width, 1);
}

}  // namespace
