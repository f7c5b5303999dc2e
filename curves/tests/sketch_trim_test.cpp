// Trimming curves of the active sketch with their symmetric twins: a mirrored
// pair trimmed at the mirrored place (twins drawn either way round, in a turned
// view), a loop of symmetries visited once, one boundary, the trim outside the
// sketch, obsolete constraints, and failed trims leaving the sketch as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/conic_services.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "curves/sketch_trim.h"
#include "instances/occ.h"
#include "numera/vector.h"
#include "planar/cs2.h"
#include "planar/sketch.h"
#include "show/views.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/block_entities.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occurrences.h"

namespace {

// End points are compared rounded to this (they are exact up to rounding).
constexpr double kGrid = 1e-7;

using Segment = std::pair<std::vector<long>, std::vector<long>>;  // ends, rounded, lower first

std::vector<long> Rounded(const double p[3]) {
    return {std::lround(p[0] / kGrid), std::lround(p[1] / kGrid), std::lround(p[2] / kGrid)};
}

Segment SegmentOf(tag_t curve) {
    double s[3], e[3];
    EXPECT_EQ(em20(curve, s, e), 0);
    Segment seg{Rounded(s), Rounded(e)};
    if (seg.second < seg.first) std::swap(seg.first, seg.second);
    return seg;
}

Segment Seg(double x0, double y0, double x1, double y1) {
    const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
    Segment seg{Rounded(a), Rounded(b)};
    if (seg.second < seg.first) std::swap(seg.first, seg.second);
    return seg;
}

struct Outcome {
    tag_t trimmed = 9;
    tag_t piece = 9;
    int error = -1;
};

// What a failed trim must leave as it was.
struct SketchState {
    std::vector<tag_t> members;
    std::vector<Segment> segments;
    std::vector<std::vector<tag_t>> constraints;
    int updates = 0;
    bool operator==(const SketchState&) const = default;
};

class SketchTrim : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
        sketch = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
        SKET_set_active_sketch(sketch);
    }
    void TearDown() override {
        SKET_set_active_sketch(NULL_TAG);
        CS2_deactivate_cs();
        DSS_VIEW_close_all();
        LibraryPartTest::TearDown();
    }
    tag_t Line(double x0, double y0, double x1, double y1, tag_t in = ~0u) {
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        SKET_add_new_curve(in == ~0u ? sketch : in, line);
        return line;
    }
    void Symmetric(tag_t a, tag_t line, tag_t b) {
        const tag_t g[3] = {a, line, b};
        SKET_create_con(sketch, SKET_CON_CLASS_pairing, SKET_CON_symmetric, 3, g);
    }
    // Picks the curve at `pick`; each boundary at a point of it with a help point
    // beside it.
    Outcome Trim(tag_t curve, const double pick[2], std::vector<std::pair<tag_t, std::array<double, 2>>> boundaries,
                 unsigned char flag = 0) {
        CRVTRM_info_s info[3] = {};
        info[0].curve = curve;
        info[0].pick[0] = pick[0], info[0].pick[1] = pick[1];
        for (std::size_t i = 0; i < boundaries.size(); ++i) {
            info[i + 1].curve = boundaries[i].first;
            info[i + 1].pick[0] = boundaries[i].second[0], info[i + 1].pick[1] = boundaries[i].second[1];
            info[i + 1].help_point[0] = boundaries[i].second[0],
                     info[i + 1].help_point[1] = boundaries[i].second[1] + 0.25;
            info[i + 1].flag = flag;
        }
        Outcome o;
        CRVTRM_trim_sketch_curves(&info[0], static_cast<int>(boundaries.size()), &info[1], &info[2], 0, 0, &o.trimmed,
                                  &o.piece, &o.error);
        return o;
    }
    std::multiset<Segment> Segments(tag_t of = ~0u) const {
        std::multiset<Segment> all;
        for (tag_t m : SKET_ask_members(of == ~0u ? sketch : of)) all.insert(SegmentOf(m));
        return all;
    }
    SketchState State() const {
        SketchState s;
        s.members = SKET_ask_members(sketch);
        for (tag_t m : s.members) s.segments.push_back(SegmentOf(m));
        for (tag_t con : SKET_ask_constraints(sketch)) {
            int n = 0;
            tag_t* g = nullptr;
            SKET_ask_geom_of_con(con, &n, &g);
            s.constraints.emplace_back(g, g + n);
            s.constraints.back().push_back(con);
            SM_free(g);
        }
        s.updates = SKET_ask_update_count(sketch);
        return s;
    }
    bool Joined(tag_t a, tag_t line, tag_t b) const {
        for (tag_t con : SKET_ask_constraints(sketch)) {
            int n = 0, cls = 0, type = 0;
            tag_t* g = nullptr;
            SKET_ask_con_type(con, &cls, &type);
            SKET_ask_geom_of_con(con, &n, &g);
            const bool joined = type == SKET_CON_symmetric && n == 3 && g[1] == line &&
                                ((g[0] == a && g[2] == b) || (g[0] == b && g[2] == a));
            SM_free(g);
            if (joined) return true;
        }
        return false;
    }

    tag_t sketch = NULL_TAG;
};

// A curve from x = 1 to 9 on y = 0 with boundaries at x = 4 and 6, all mirrored
// about the y axis; the pick between the boundaries.
TEST_F(SketchTrim, MirroredPairIsTrimmedAtTheMirroredPlace) {
    struct Case {
        const char* name;
        bool twinReversed;  // the twin drawn from its inner end outwards
        bool turnedView;
    };
    for (const Case c : {Case{"twin drawn as the mirror", false, false}, Case{"twin drawn the other way", true, false},
                         Case{"in a turned view", false, true}}) {
        SCOPED_TRACE(c.name);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
        sketch = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
        SKET_set_active_sketch(sketch);
        const tag_t axis = Line(0, -10, 0, 10);
        const tag_t a = Line(1, 0, 9, 0);
        const tag_t twin = c.twinReversed ? Line(-9, 0, -1, 0) : Line(-1, 0, -9, 0);
        const tag_t b1 = Line(4, -2, 4, 2), b1Twin = Line(-4, -2, -4, 2);
        const tag_t b2 = Line(6, -2, 6, 2), b2Twin = Line(-6, -2, -6, 2);
        Symmetric(a, axis, twin);
        Symmetric(b1, axis, b1Twin);
        Symmetric(b2Twin, axis, b2);
        if (c.turnedView) {
            // Turned and tilted: a pick mirrored in view coordinates, as if they
            // were the model's, would land outside the twin's piece.
            const double t = 1.0, cs = std::cos(t), sn = std::sin(t);
            const double turned[9] = {cs, sn, 0, -sn * 0.6, cs * 0.6, 0.8, sn * 0.8, -cs * 0.8, 0.6};
            DSS_VIEW_open("turned")->SetMatrix(turned);
        }
        const double pick[2] = {5, 0};
        testsupport::MemoryBalance balance;
        UPDATE_clear_log();
        const Outcome o = Trim(a, pick, {{b1, {4, 1}}, {b2, {6, 1}}});
        ASSERT_EQ(o.error, 0);
        EXPECT_EQ(o.trimmed, a);
        ASSERT_NE(o.piece, NULL_TAG);
        EXPECT_EQ(SegmentOf(a), Seg(1, 0, 4, 0));
        EXPECT_EQ(SegmentOf(o.piece), Seg(6, 0, 9, 0));
        // The twin keeps the mirror of the curve, and a new piece mirrors the piece.
        EXPECT_EQ(SegmentOf(twin), Seg(-1, 0, -4, 0));
        tag_t twinPiece = NULL_TAG;
        for (tag_t m : SKET_ask_members(sketch))
            if (m != o.piece && SegmentOf(m) == Seg(-6, 0, -9, 0)) twinPiece = m;
        ASSERT_NE(twinPiece, NULL_TAG);
        EXPECT_TRUE(Joined(o.piece, axis, twinPiece));
        EXPECT_TRUE(Joined(a, axis, twin));
        // Each trimmed curve and new piece is regenerated (logged for update); the
        // boundaries, which the trim left as they were, are not.
        // Each is logged with the sketch edit's datum 3.
        for (const tag_t changed : {a, twin, o.piece, twinPiece}) {
            int datum = -1;
            EXPECT_TRUE(UPDATE_is_entity_logged(changed));
            EXPECT_TRUE(UPDATE_ask_app_data(changed, 3, &datum));
        }
        for (const tag_t kept : {b1, b2, b1Twin, b2Twin}) EXPECT_FALSE(UPDATE_is_entity_logged(kept));
        EXPECT_EQ(SKET_ask_members(sketch).size(), 9u);
        EXPECT_EQ(SKET_ask_update_count(sketch), 1);
        DSS_VIEW_close_all();
    }
}

// A parabola (vertex (3, 0), focal length 1, opening along +x, y from -4 to 4)
// and its mirror about the y axis, cut by the line y = 1 and its mirror: the
// pick above the line removes the top of both; each stays a parabola.
TEST_F(SketchTrim, MirroredParabolasAreTrimmedAtTheMirroredPlace) {
    const tag_t axis = Line(0, -10, 0, 10);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const auto parabola = [&](double vertexX, double cosine) {
        const double values[13] = {-4, 4, 0, 0, 0, 0, 0, vertexX, 0, 1, 0, 0, cosine};
        tag_t made = NULL_TAG;
        CONIC_create_in_part(part, 3, values, testsupport::NewMatrix(part, x, y), &made);
        SKET_add_new_curve(sketch, made);
        return made;
    };
    const tag_t a = parabola(3, 1), twin = parabola(-3, -1);
    const tag_t b = Line(1, 1, 10, 1), bTwin = Line(-1, 1, -10, 1);
    Symmetric(a, axis, twin);
    Symmetric(b, axis, bTwin);
    const double pick[2] = {3 + 9.0 / 4, 3};
    testsupport::MemoryBalance balance;
    const Outcome o = Trim(a, pick, {{b, {5, 1}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(o.piece, NULL_TAG);
    EXPECT_EQ(SegmentOf(a), Seg(7, -4, 3.25, 1));
    EXPECT_EQ(SegmentOf(twin), Seg(-7, -4, -3.25, 1));
    EXPECT_EQ(RM_ask_entity_subtype(a), 3);
    EXPECT_EQ(RM_ask_entity_subtype(twin), 3);
}

// Four copies of a curve and its boundaries, one per quadrant, each tied to the
// next by a symmetry about an axis, the last to the first: trimming one trims
// every copy once.
TEST_F(SketchTrim, LoopOfSymmetriesVisitsEachCurveOnce) {
    const tag_t yAxis = Line(0, -10, 0, 10), xAxis = Line(-10, 0, 10, 0);
    const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    tag_t curves[4], b1[4], b2[4];
    for (int q = 0; q < 4; ++q) {
        curves[q] = Line(sx[q] * 1, sy[q] * 2, sx[q] * 9, sy[q] * 2);
        b1[q] = Line(sx[q] * 4, sy[q] * 0.5, sx[q] * 4, sy[q] * 4);
        b2[q] = Line(sx[q] * 6, sy[q] * 0.5, sx[q] * 6, sy[q] * 4);
    }
    for (tag_t* family : {curves, b1, b2})
        for (int q = 0; q < 4; ++q) Symmetric(family[q], q % 2 == 0 ? yAxis : xAxis, family[(q + 1) % 4]);
    const double pick[2] = {5, 2};
    const Outcome o = Trim(curves[0], pick, {{b1[0], {4, 3}}, {b2[0], {6, 3}}});
    ASSERT_EQ(o.error, 0);
    std::multiset<Segment> expected;
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(SegmentOf(curves[q]), Seg(sx[q] * 1, sy[q] * 2, sx[q] * 4, sy[q] * 2)) << "quadrant " << q;
        expected.insert(Seg(sx[q] * 1, sy[q] * 2, sx[q] * 4, sy[q] * 2));
        expected.insert(Seg(sx[q] * 6, sy[q] * 2, sx[q] * 9, sy[q] * 2));
        expected.insert(SegmentOf(b1[q]));
        expected.insert(SegmentOf(b2[q]));
    }
    expected.insert(SegmentOf(yAxis));
    expected.insert(SegmentOf(xAxis));
    // Exactly one new piece per copy: none twice, none missing.
    EXPECT_EQ(Segments(), expected);

    // With one boundary: each copy is trimmed against its own quadrant's boundary
    // (two boundary copies lie about each axis; the help point picks the one).
    tag_t far[4], c1[4];
    for (int q = 0; q < 4; ++q) {
        far[q] = Line(sx[q] * 1, sy[q] * 6, sx[q] * 9, sy[q] * 6);
        c1[q] = Line(sx[q] * 4, sy[q] * 4.5, sx[q] * 4, sy[q] * 8);
    }
    for (tag_t* family : {far, c1})
        for (int q = 0; q < 4; ++q) Symmetric(family[q], q % 2 == 0 ? yAxis : xAxis, family[(q + 1) % 4]);
    const double pickFar[2] = {7, 6};
    ASSERT_EQ(Trim(far[0], pickFar, {{c1[0], {4, 7}}}).error, 0);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(SegmentOf(far[q]), Seg(sx[q] * 1, sy[q] * 6, sx[q] * 4, sy[q] * 6)) << "quadrant " << q;
}

// A curve also in an older sketch, symmetric there to a curve of that sketch
// only: that partner, met first, is outside the active sketch and has no
// partners, which ends the walk as one without symmetry. The curve is trimmed
// alone; its twin in the active sketch is not reached.
TEST_F(SketchTrim, WalkEndsAtAPartnerOutsideTheActiveSketch) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t older = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t a = Line(1, 0, 9, 0, older);
    const tag_t axisThere = Line(0, -10, 0, 10, older), aThere = Line(-1, 0, -9, 0, older);
    const tag_t there[3] = {a, axisThere, aThere};
    SKET_create_con(older, SKET_CON_CLASS_pairing, SKET_CON_symmetric, 3, there);
    sketch = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    SKET_set_active_sketch(sketch);
    SKET_add_new_curve(sketch, a);
    const tag_t axis = Line(0, -10, 0, 10);
    const tag_t twin = Line(-1, 0, -9, 0);
    const tag_t b1 = Line(4, -2, 4, 2), b1Twin = Line(-4, -2, -4, 2);
    const tag_t b2 = Line(6, -2, 6, 2), b2Twin = Line(-6, -2, -6, 2);
    Symmetric(a, axis, twin);
    Symmetric(b1, axis, b1Twin);
    Symmetric(b2, axis, b2Twin);
    const double pick[2] = {5, 0};
    const Outcome o = Trim(a, pick, {{b1, {4, 1}}, {b2, {6, 1}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(SegmentOf(a), Seg(1, 0, 4, 0));
    EXPECT_EQ(SegmentOf(twin), Seg(-1, 0, -9, 0));
    EXPECT_EQ(SegmentOf(aThere), Seg(-1, 0, -9, 0));
}

TEST_F(SketchTrim, TwinsAreTrimmedAgainstTheirOwnBoundaryTwins) {
    const tag_t axis = Line(0, -10, 0, 10);
    const tag_t a = Line(1, 0, 9, 0), twin = Line(-1, 0, -9, 0);
    const tag_t b = Line(4, -2, 4, 2), bTwin = Line(-4, -2, -4, 2);
    Symmetric(a, axis, twin);
    Symmetric(b, axis, bTwin);
    const double pick[2] = {7, 0};
    const Outcome o = Trim(a, pick, {{b, {4, 1}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(o.piece, NULL_TAG);
    EXPECT_EQ(SegmentOf(a), Seg(1, 0, 4, 0));
    EXPECT_EQ(SegmentOf(twin), Seg(-1, 0, -4, 0));
    EXPECT_EQ(SegmentOf(b), Seg(4, -2, 4, 2));

    // A twin whose boundary has a partner about another line only is not matched:
    // it stays, and the user's trim is done.
    const tag_t xAxis = Line(-10, -5, 10, -5);
    const tag_t c = Line(1, 3, 9, 3), cTwin = Line(-1, 3, -9, 3);
    const tag_t d = Line(5, 2, 5, 4), dOther = Line(5, -12, 5, -14);
    Symmetric(c, axis, cTwin);
    Symmetric(d, xAxis, dOther);
    const double pickC[2] = {8, 3};
    UPDATE_clear_log();
    const Outcome oc = Trim(c, pickC, {{d, {5, 3.5}}});
    EXPECT_EQ(oc.error, 0);
    EXPECT_EQ(SegmentOf(c), Seg(1, 3, 5, 3));
    EXPECT_EQ(SegmentOf(cTwin), Seg(-1, 3, -9, 3));
    // The twin left as it was is not regenerated either.
    EXPECT_TRUE(UPDATE_is_entity_logged(c));
    EXPECT_FALSE(UPDATE_is_entity_logged(cTwin));
    UPDATE_clear_log();

    // So with two boundaries: the twin, matched with no boundary twin, is left
    // as it was, and the user's trim is done.
    const tag_t e = Line(1, 7, 9, 7), eTwin = Line(-1, 7, -9, 7);
    const tag_t f1 = Line(4, 6, 4, 8), f1Other = Line(4, -16, 4, -18);
    const tag_t f2 = Line(6, 6, 6, 8), f2Other = Line(6, -16, 6, -18);
    Symmetric(e, axis, eTwin);
    Symmetric(f1, xAxis, f1Other);
    Symmetric(f2, xAxis, f2Other);
    const double pickE[2] = {5, 7};
    const Outcome oe = Trim(e, pickE, {{f1, {4, 7.5}}, {f2, {6, 7.5}}});
    EXPECT_EQ(oe.error, 0);
    EXPECT_EQ(SegmentOf(e), Seg(1, 7, 4, 7));
    EXPECT_EQ(SegmentOf(eTwin), Seg(-1, 7, -9, 7));
}

// Only the symmetries of the curve make twins: a pairing constraint of another
// kind, with the same three entries, ties nothing to the trim.
TEST_F(SketchTrim, PairingsThatAreNoSymmetryMakeNoTwin) {
    const tag_t axis = Line(0, -10, 0, 10);
    const tag_t a = Line(1, 0, 9, 0), other = Line(-1, 0, -9, 0);
    const tag_t b = Line(4, -2, 4, 2), bTwin = Line(-4, -2, -4, 2);
    const tag_t g[3] = {a, axis, other};
    SKET_create_con(sketch, SKET_CON_CLASS_pairing, SKET_CON_equal_length, 3, g);
    Symmetric(b, axis, bTwin);
    const double pick[2] = {7, 0};
    const Outcome o = Trim(a, pick, {{b, {4, 1}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(SegmentOf(a), Seg(1, 0, 4, 0));
    EXPECT_EQ(SegmentOf(other), Seg(-1, 0, -9, 0));
}

TEST_F(SketchTrim, CurveWithoutSymmetryLosesItsObsoleteConstraints) {
    const tag_t a = Line(0, 0, 10, 0);
    const tag_t b = Line(4, 0, 4, 3);
    const tag_t other = Line(0, 0, 0, 5);
    const tag_t one[1] = {a}, pair[2] = {a, other};
    const tag_t length = SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_length, 1, one);
    const tag_t horizontal = SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_horizontal, 1, one);
    const tag_t corner = SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_coincident, 2, pair);
    const double pick[2] = {8, 0};
    const Outcome o = Trim(a, pick, {{b, {4, 1}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(SegmentOf(a), Seg(0, 0, 4, 0));
    const std::vector<tag_t> left = SKET_ask_constraints(sketch);
    EXPECT_EQ(std::count(left.begin(), left.end(), length), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), corner), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), horizontal), 1);
    // The new end meets the boundary's end and the old corner again: coincidences.
    int coincident = 0;
    for (tag_t con : left) {
        int cls = 0, type = 0;
        SKET_ask_con_type(con, &cls, &type);
        coincident += type == SKET_CON_coincident;
    }
    EXPECT_EQ(coincident, 2);
    EXPECT_EQ(SKET_ask_update_count(sketch), 1);
    EXPECT_EQ(CS2_ask_active_cs(), NULL_TAG);
    // The trimmed curve re-reads into the sketch plane; a curve that left it does not.
    EXPECT_EQ(CS2_reread_geom(sketch, a), 0);
    const double lifted[6] = {0, 0, 0, 1, 1, 1};
    tag_t slanted = NULL_TAG;
    ES_create_line_in_part(part, lifted, &slanted);
    EXPECT_EQ(CS2_reread_geom(sketch, slanted), 1);
    SKET_add_new_curve(sketch, slanted);
    EXPECT_EQ(CS2_reread_geom(sketch, slanted), 2);
}

// A boundary loses its trim-obsolete constraints when the caller's flag says it
// is edited by the trim; the boundaries of mirrored twins count as flagged.
TEST_F(SketchTrim, FlaggedBoundariesLoseTheirObsoleteConstraints) {
    const auto lengthOn = [&](tag_t geometry) {
        const tag_t one[1] = {geometry};
        return SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_length, 1, one);
    };
    const auto kept = [&](tag_t con) {
        const std::vector<tag_t> left = SKET_ask_constraints(sketch);
        return std::count(left.begin(), left.end(), con) == 1;
    };
    for (const unsigned char flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        const tag_t a = Line(0, 10 * flag, 10, 10 * flag);
        const tag_t b = Line(4, 10 * flag - 3, 4, 10 * flag + 3);
        const tag_t onB = lengthOn(b);
        const double pick[2] = {8, 10.0 * flag};
        const Outcome o = Trim(a, pick, {{b, {4, 10.0 * flag + 1}}}, flag);
        ASSERT_EQ(o.error, 0);
        EXPECT_EQ(kept(onB), flag == 0);
    }

    const tag_t axis = Line(0, -30, 0, -10);
    const tag_t a = Line(1, -20, 9, -20), twin = Line(-1, -20, -9, -20);
    const tag_t b1 = Line(4, -22, 4, -18), b1Twin = Line(-4, -22, -4, -18);
    const tag_t b2 = Line(6, -22, 6, -18), b2Twin = Line(-6, -22, -6, -18);
    Symmetric(a, axis, twin);
    Symmetric(b1, axis, b1Twin);
    Symmetric(b2, axis, b2Twin);
    const tag_t onB1 = lengthOn(b1), onB1Twin = lengthOn(b1Twin), onB2Twin = lengthOn(b2Twin);
    const double pick[2] = {5, -20};
    const Outcome o = Trim(a, pick, {{b1, {4, -19}}, {b2, {6, -19}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(SegmentOf(twin), Seg(-1, -20, -4, -20));
    EXPECT_TRUE(kept(onB1));
    EXPECT_FALSE(kept(onB1Twin));
    EXPECT_FALSE(kept(onB2Twin));
    EXPECT_EQ(CS2_ask_active_cs(), NULL_TAG) << "the sketch's coordinate system is deactivated";

    // With one boundary every twin takes the caller's flag: unset, the twin's
    // boundary keeps its constraints.
    const tag_t axis2 = Line(0, -50, 0, -30);
    const tag_t p = Line(1, -40, 9, -40), pTwin = Line(-1, -40, -9, -40);
    const tag_t q = Line(4, -42, 4, -38), qTwin = Line(-4, -42, -4, -38);
    Symmetric(p, axis2, pTwin);
    Symmetric(q, axis2, qTwin);
    const tag_t onQTwin = lengthOn(qTwin);
    const double pickP[2] = {7, -40};
    ASSERT_EQ(Trim(p, pickP, {{q, {4, -39}}}, 0).error, 0);
    EXPECT_EQ(SegmentOf(pTwin), Seg(-1, -40, -4, -40));
    EXPECT_TRUE(kept(onQTwin));
}

// Coincidences are added for the boundaries too: a line that meets the
// boundary's far end, away from the trimmed curve, is tied to it afterwards.
TEST_F(SketchTrim, BoundariesGetTheirCoincidences) {
    const tag_t a = Line(0, 0, 10, 0);
    const tag_t b = Line(4, -3, 4, 3), c = Line(4, 3, 7, 5);
    const double pick[2] = {8, 0};
    const Outcome o = Trim(a, pick, {{b, {4, 1}}});
    ASSERT_EQ(o.error, 0);
    bool tied = false;
    for (tag_t con : SKET_ask_constraints(sketch)) {
        int n = 0, cls = 0, type = 0;
        tag_t* g = nullptr;
        SKET_ask_con_type(con, &cls, &type);
        SKET_ask_geom_of_con(con, &n, &g);
        tied |= type == SKET_CON_coincident && n == 2 && ((g[0] == b && g[1] == c) || (g[0] == c && g[1] == b));
        SM_free(g);
    }
    EXPECT_TRUE(tied);
}

// A boundary the caller lets change, short of the curve, is extended to it in
// the sketch and regenerated (logged for update); with two boundaries, either
// one, while the other, left as it was, is not.
TEST_F(SketchTrim, ABoundaryExtendedInTheSketchIsRegenerated) {
    const tag_t a = Line(0, 0, 10, 0);
    const tag_t b = Line(4, 1, 4, 3);
    const double pick[2] = {8, 0};
    // Without the caller's flag the boundary is fixed for the trim: it is not
    // extended, so it does not reach the curve and nothing is trimmed.
    const Outcome fixed = Trim(a, pick, {{b, {4, 2}}}, 0);
    EXPECT_EQ(fixed.error, 671320);
    EXPECT_EQ(SegmentOf(a), Seg(0, 0, 10, 0));
    EXPECT_EQ(SegmentOf(b), Seg(4, 1, 4, 3));
    UPDATE_clear_log();
    const Outcome o = Trim(a, pick, {{b, {4, 2}}}, 1);
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(SegmentOf(b), Seg(4, 0, 4, 3));
    EXPECT_TRUE(UPDATE_is_entity_logged(b));
    for (const bool firstShort : {false, true}) {
        SCOPED_TRACE(firstShort);
        const double y = firstShort ? 30 : 20;
        const tag_t c = Line(0, y, 10, y);
        const tag_t e1 = firstShort ? Line(3, y + 1, 3, y + 2) : Line(3, y - 1, 3, y + 1);
        const tag_t e2 = firstShort ? Line(7, y - 1, 7, y + 1) : Line(7, y + 1, 7, y + 2);
        const double pickC[2] = {5, y};
        UPDATE_clear_log();
        const Outcome oc = Trim(c, pickC, {{e1, {3, y + 1.5}}, {e2, {7, y + 1.5}}}, 1);
        ASSERT_EQ(oc.error, 0);
        const tag_t extended = firstShort ? e1 : e2, kept = firstShort ? e2 : e1;
        EXPECT_EQ(SegmentOf(extended), firstShort ? Seg(3, y, 3, y + 2) : Seg(7, y, 7, y + 2));
        EXPECT_TRUE(UPDATE_is_entity_logged(extended));
        EXPECT_FALSE(UPDATE_is_entity_logged(kept));
    }
    UPDATE_clear_log();
}

// A curve outside the active sketch held by two sketches: its new piece joins
// neither.
TEST_F(SketchTrim, PieceOfACurveInTwoSketchesJoinsNeither) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t one = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t two = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t a = Line(0, 0, 10, 0, one);
    SKET_add_new_curve(two, a);
    const tag_t b1 = Line(3, -1, 3, 1, one), b2 = Line(7, -1, 7, 1, one);
    const double pick[2] = {5, 0};
    const Outcome o = Trim(a, pick, {{b1, {3, 0.5}}, {b2, {7, 0.5}}});
    ASSERT_EQ(o.error, 0);
    ASSERT_NE(o.piece, NULL_TAG);
    EXPECT_EQ(SegmentOf(o.piece), Seg(7, 0, 10, 0));
    EXPECT_FALSE(SKET_ask_is_member_of_sketch(one, o.piece));
    EXPECT_FALSE(SKET_ask_is_member_of_sketch(two, o.piece));
}

TEST_F(SketchTrim, CurveOutsideTheActiveSketchIsTrimmedDirectly) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t other = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t a = Line(0, 0, 10, 0, other);
    const tag_t b1 = Line(3, -1, 3, 1, other), b2 = Line(7, -1, 7, 1, other);
    const double pick[2] = {5, 0};
    const Outcome o = Trim(a, pick, {{b1, {3, 0.5}}, {b2, {7, 0.5}}});
    ASSERT_EQ(o.error, 0);
    ASSERT_NE(o.piece, NULL_TAG);
    EXPECT_TRUE(SKET_ask_is_member_of_sketch(other, o.piece));
    EXPECT_FALSE(SKET_ask_is_member_of_sketch(sketch, o.piece));
    EXPECT_EQ(SegmentOf(o.piece), Seg(7, 0, 10, 0));

    // A curve of no sketch: its piece joins none.
    const double ends[6] = {0, 5, 0, 10, 5, 0};
    tag_t loose = NULL_TAG;
    ES_create_line_in_part(part, ends, &loose);
    const tag_t c1 = Line(3, 4, 3, 6, other), c2 = Line(7, 4, 7, 6, other);
    const double pickLoose[2] = {5, 5};
    const Outcome ol = Trim(loose, pickLoose, {{c1, {3, 4.5}}, {c2, {7, 4.5}}});
    ASSERT_EQ(ol.error, 0);
    ASSERT_NE(ol.piece, NULL_TAG);
    EXPECT_TRUE(SKET_ask_sketches_of_member(ol.piece).empty());

    // Boundaries the caller lets change: one short of the curve is extended to it
    // and regenerated (logged as changed); the other, which the trim leaves as it
    // is, is not. So is the new piece.
    for (const bool firstShort : {false, true}) {
        SCOPED_TRACE(firstShort);
        const double y = firstShort ? 30 : 20;
        const double farEnds[6] = {0, y, 0, 10, y, 0};
        tag_t far = NULL_TAG;
        ES_create_line_in_part(part, farEnds, &far);
        const tag_t e1 = firstShort ? Line(3, y + 1, 3, y + 2, other) : Line(3, y - 1, 3, y + 1, other);
        const tag_t e2 = firstShort ? Line(7, y - 1, 7, y + 1, other) : Line(7, y + 1, 7, y + 2, other);
        const double pickFar[2] = {5, y};
        UPDATE_clear_log();
        const Outcome of = Trim(far, pickFar, {{e1, {3, y + 1.5}}, {e2, {7, y + 1.5}}}, 1);
        ASSERT_EQ(of.error, 0);
        const tag_t extended = firstShort ? e1 : e2, kept = firstShort ? e2 : e1;
        EXPECT_EQ(SegmentOf(extended), firstShort ? Seg(3, y, 3, y + 2) : Seg(7, y, 7, y + 2));
        EXPECT_TRUE(UPDATE_is_entity_logged(extended));
        EXPECT_FALSE(UPDATE_is_entity_logged(kept));
        ASSERT_NE(of.piece, NULL_TAG);
        EXPECT_TRUE(UPDATE_is_entity_logged(of.piece));
        UPDATE_clear_log();
    }

    // The active sketch of another type holds geometry only: its curves are
    // trimmed directly, their twins are not.
    const tag_t plain = SKET_create_sketch(part, SKET_TYPE_solved + 1, identity, origin);
    SKET_set_active_sketch(plain);
    const tag_t axis = Line(0, -10, 0, 10, plain);
    const tag_t c = Line(1, 8, 9, 8, plain), cTwin = Line(-1, 8, -9, 8, plain);
    const tag_t d = Line(4, 7, 4, 9, plain), dTwin = Line(-4, 7, -4, 9, plain);
    for (const auto& [x, y] : {std::pair{c, cTwin}, std::pair{d, dTwin}}) {
        const tag_t g[3] = {x, axis, y};
        SKET_create_con(plain, SKET_CON_CLASS_pairing, SKET_CON_symmetric, 3, g);
    }
    const double pickC[2] = {7, 8};
    const Outcome oc = Trim(c, pickC, {{d, {4, 8.5}}});
    ASSERT_EQ(oc.error, 0);
    EXPECT_EQ(SegmentOf(c), Seg(1, 8, 4, 8));
    EXPECT_EQ(SegmentOf(cTwin), Seg(-1, 8, -9, 8));
}

// An occurrence of a sketch curve of the part, seen in an assembly, is trimmed
// in its prototype and its new piece joins the prototype's sketch; a smart
// curve is refused with the trim's failure code and left as it was.
TEST_F(SketchTrim, OccurrenceAndSmartCurveOutsideTheActiveSketch) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t other = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t a = Line(0, 0, 10, 0, other);
    const tag_t assembly = testsupport::NewPart("sketch_trim_assembly");
    const double move[16] = {1, 0, 0, 0, 0, 1, 0, 20, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, part, move, "child");
    const tag_t aOcc = OCC_establish_occurrence(partOcc, a);
    CONTEXT_set_work_part(assembly);
    tag_t b[2] = {NULL_TAG, NULL_TAG};
    for (int i = 0; i < 2; ++i) {
        const double ends[6] = {3.0 + 4 * i, 19, 0, 3.0 + 4 * i, 21, 0};
        ES_create_line_in_part(assembly, ends, &b[i]);
    }
    const double pick[2] = {5, 20};
    const Outcome o = Trim(aOcc, pick, {{b[0], {3, 20.5}}, {b[1], {7, 20.5}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(o.trimmed, aOcc);
    ASSERT_NE(o.piece, NULL_TAG);
    ASSERT_TRUE(OCC_is_entity_occurrence(o.piece));
    const tag_t piece = OCC_ask_prototype_of_occ(o.piece);
    EXPECT_TRUE(SKET_ask_is_member_of_sketch(other, piece));
    EXPECT_EQ(SegmentOf(a), Seg(0, 0, 3, 0));
    EXPECT_EQ(SegmentOf(piece), Seg(7, 0, 10, 0));
    CONTEXT_set_work_part(part);
    PART_close(assembly);

    const tag_t smart = Line(0, 5, 10, 5, other);
    const tag_t c1 = Line(3, 4, 3, 6, other), c2 = Line(7, 4, 7, 6, other);
    testsupport::MakeSmart(smart);
    const auto members = SKET_ask_members(other);
    const double pickSmart[2] = {5, 5};
    const Outcome os = Trim(smart, pickSmart, {{c1, {3, 4.5}}, {c2, {7, 4.5}}});
    EXPECT_EQ(os.error, 671322);
    EXPECT_EQ(os.trimmed, NULL_TAG);
    EXPECT_EQ(os.piece, NULL_TAG);
    EXPECT_EQ(SegmentOf(smart), Seg(0, 5, 10, 5));
    EXPECT_EQ(SKET_ask_members(other), members);
}

// A kernel edge, which is no curve entity, serves as a boundary (never changed)
// and is trimmed itself by a new curve along its kept piece, the edge left as it
// was.
TEST_F(SketchTrim, KernelEdgeAsBoundaryAndAsTheCurve) {
    const int body = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, body);
    tag_t edge = NULL_TAG;  // the edge on the X axis
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s box = testsupport::BoxOf(e);
        if (box.coord[4] < 1e-9 && box.coord[5] < 1e-9) edge = pxlook(e);
    }
    ASSERT_NE(edge, NULL_TAG);
    const tag_t a = Line(5, -5, 5, 5);
    const double pick[2] = {5, -3};
    testsupport::MemoryBalance balance;
    Outcome o = Trim(a, pick, {{edge, {2, 0}}}, 1);
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(o.trimmed, a);
    EXPECT_EQ(SegmentOf(a), Seg(5, 0, 5, 5));
    EXPECT_EQ(SegmentOf(edge), Seg(0, 0, 10, 0));

    const tag_t b1 = Line(3, -1, 3, 1), b2 = Line(7, -1, 7, 1);
    const double pickEdge[2] = {5, 0};
    o = Trim(edge, pickEdge, {{b1, {3, 0.5}}, {b2, {7, 0.5}}});
    ASSERT_EQ(o.error, 0);
    ASSERT_NE(o.trimmed, edge);
    ASSERT_NE(o.piece, NULL_TAG);
    const std::multiset<Segment> made = {SegmentOf(o.trimmed), SegmentOf(o.piece)};
    EXPECT_EQ(made, (std::multiset<Segment>{Seg(0, 0, 3, 0), Seg(7, 0, 10, 0)}));
    EXPECT_EQ(SegmentOf(edge), Seg(0, 0, 10, 0));
}

// Failed trims give their codes and leave the sketch, its constraints and its
// curves as they were; a symmetric curve whose boundary has no partner is not
// trimmed at all.
TEST_F(SketchTrim, FailedTrimLeavesTheSketchAsItWas) {
    const tag_t axis = Line(0, -10, 0, 10);
    const tag_t a = Line(1, 0, 9, 0), twin = Line(-1, 0, -9, 0);
    const tag_t b1 = Line(4, -2, 4, 2), b2 = Line(6, -2, 6, 2), far = Line(20, -2, 20, 2);
    Symmetric(a, axis, twin);
    const tag_t one[1] = {a};
    SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_length, 1, one);
    const tag_t alone = Line(1, 5, 9, 5);
    const tag_t onAlone[1] = {alone};
    SKET_create_con(sketch, SKET_CON_CLASS_ordinary, SKET_CON_fixed, 1, onAlone);
    // Boundaries of another sketch, symmetric there: outside the active sketch
    // they have no partner.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    const tag_t elsewhere = SKET_create_sketch(part, SKET_TYPE_solved, identity, origin);
    const tag_t axisThere = Line(0, -10, 0, 10, elsewhere);
    tag_t there[2];
    for (int i = 0; i < 2; ++i) {
        there[i] = Line(4 + 2 * i, -2, 4 + 2 * i, 2, elsewhere);
        const tag_t g[3] = {there[i], axisThere, Line(-4 - 2 * i, -2, -4 - 2 * i, 2, elsewhere)};
        SKET_create_con(elsewhere, SKET_CON_CLASS_pairing, SKET_CON_symmetric, 3, g);
    }

    struct Case {
        const char* name;
        tag_t curve;
        double pick[2];
        std::vector<std::pair<tag_t, std::array<double, 2>>> boundaries;
        int error;
    };
    const Case cases[] = {
        {"boundary without a symmetric partner", a, {5, 0}, {{b1, {4, 1}}, {b2, {6, 1}}}, 671320},
        {"one boundary without a partner", a, {5, 0}, {{b1, {4, 1}}}, 671320},
        {"boundaries whose partners are in another sketch", a, {5, 0}, {{there[0], {4, 1}}, {there[1], {6, 1}}},
         671320},
        {"no crossing at the pick", alone, {5, 5}, {{far, {20, 1}}}, 671320},
        {"boundary that is no curve", alone, {5, 5}, {{NULL_TAG, {0, 0}}}, 671321},
        {"symmetric curve, a boundary that is no curve", a, {5, 0}, {{NULL_TAG, {0, 0}}}, 671321},
        {"symmetric curve, boundary 1 that is no curve", a, {5, 0}, {{NULL_TAG, {0, 0}}, {b2, {6, 1}}}, 671321},
        {"pick that is not finite", alone, {testsupport::kNaN, 5}, {{b1, {4, 1}}}, 671322},
        {"boundary pick that is not finite", alone, {5, 5}, {{b1, {testsupport::kNaN, 1}}}, 671322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SketchState before = State();
        testsupport::MemoryBalance balance;
        const Outcome o = Trim(c.curve, c.pick, c.boundaries, 1);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.trimmed, NULL_TAG);
        EXPECT_EQ(o.piece, NULL_TAG);
        EXPECT_TRUE(State() == before);
    }
    // Counts and records that are missing.
    CRVTRM_info_s info{};
    info.curve = a;
    Outcome o;
    CRVTRM_trim_sketch_curves(&info, 3, &info, &info, 0, 0, &o.trimmed, &o.piece, &o.error);
    EXPECT_EQ(o.error, 671322);
    CRVTRM_trim_sketch_curves(&info, 2, &info, nullptr, 0, 0, &o.trimmed, &o.piece, &o.error);
    EXPECT_EQ(o.error, 671321);
    CRVTRM_trim_sketch_curves(&info, 1, nullptr, nullptr, 0, 0, &o.trimmed, &o.piece, &o.error);
    EXPECT_EQ(o.error, 671321);
    // A failure status of 0 or below from crvtrm (here: an option it does not
    // know, handed on unchanged) is a failure, not a success.
    const tag_t cut = Line(4, 4, 4, 6);
    const SketchState before = State();
    CRVTRM_info_s aloneInfo{}, bInfo{};
    aloneInfo.curve = alone;
    aloneInfo.pick[0] = 5, aloneInfo.pick[1] = 5;
    bInfo.curve = cut;
    bInfo.pick[0] = 4, bInfo.pick[1] = 5;
    // Boundary 2's points are checked when it is read.
    CRVTRM_info_s b2Info = bInfo;
    b2Info.help_point[1] = testsupport::kNaN;
    CRVTRM_trim_sketch_curves(&aloneInfo, 2, &bInfo, &b2Info, 0, 0, &o.trimmed, &o.piece, &o.error);
    EXPECT_EQ(o.error, 671322);
    for (const auto& [option1, option2] : {std::pair{1, 0}, std::pair{0, 1}}) {
        CRVTRM_trim_sketch_curves(&aloneInfo, 1, &bInfo, nullptr, option1, option2, &o.trimmed, &o.piece, &o.error);
        EXPECT_EQ(o.error, 671322) << option1 << " " << option2;
        EXPECT_TRUE(State() == before);
    }
    // Outputs the caller does not want, and boundary 2 not given for one boundary.
    CRVTRM_trim_sketch_curves(&aloneInfo, 1, &bInfo, nullptr, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(SegmentOf(alone), Seg(1, 5, 4, 5));
    CRVTRM_trim_sketch_curves(nullptr, 1, &bInfo, nullptr, 0, 0, nullptr, nullptr, nullptr);  // refused
}

// A walk that raises (a symmetry whose line is an arc) rolls the call back and
// leaves no visited curve behind: the next walk reaches the same twin.
TEST_F(SketchTrim, WalkThatRaisesLeavesNothingForTheNextCall) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const double data[6] = {0, 1, 0, 0, 0, 3};
    tag_t arc = NULL_TAG;
    ES_create_arc_in_part(part, data, testsupport::NewMatrix(part, x, y), &arc);
    SKET_add_new_curve(sketch, arc);
    const tag_t axis = Line(0, -10, 0, 10);
    const tag_t a = Line(1, 0, 9, 0), twin = Line(-1, 0, -9, 0);
    const tag_t b1 = Line(4, -2, 4, 2), b1Twin = Line(-4, -2, -4, 2);
    const tag_t b2 = Line(6, -2, 6, 2), b2Twin = Line(-6, -2, -6, 2);
    const tag_t g[3] = {a, arc, twin};
    const tag_t bad = SKET_create_con(sketch, SKET_CON_CLASS_pairing, SKET_CON_symmetric, 3, g);
    Symmetric(b1, axis, b1Twin);
    Symmetric(b2, axis, b2Twin);
    const double pick[2] = {5, 0};
    const SketchState before = State();
    EXPECT_THROW(Trim(a, pick, {{b1, {4, 1}}, {b2, {6, 1}}}), Orvo::Error::Severe);
    EXPECT_TRUE(State() == before);

    SKET_delete_con_tag(bad);
    Symmetric(a, axis, twin);
    const Outcome o = Trim(a, pick, {{b1, {4, 1}}, {b2, {6, 1}}});
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(SegmentOf(twin), Seg(-1, 0, -4, 0));
}

}  // namespace
