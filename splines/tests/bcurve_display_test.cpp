// What the display asks of B-spline curves: boxes in a view (the whole curve, a
// segment, the fast box of analysed curves, points too large to show, a cusp)
// against dense samples of the curve, and the area-selection test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "calculus/evaluator.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "numera/mtx.h"
#include "show/show.h"
#include "splines/BCURVE.h"
#include "testsupport/curve_part.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "testsupport/splines.h"

namespace {

class BCurveDisplay : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() { testsupport::StartSplines(); }
    // A cubic B-spline of the points' poles over the knots (weights 1).
    tag_t Spline(const std::vector<double>& knots, const std::vector<Orvo::Math::Point3>& poles) {
        testsupport::Curve record(testsupport::MakePolynomialCurve(4, knots, poles));
        tag_t tag = NULL_TAG;
        EXPECT_EQ(k0990c(record.get(), &tag), 0);
        return tag;
    }
    // A spline of the record's weighted points; `first` (when given) replaces the
    // first homogeneous pole as it stands (x·w, y·w, z·w, w).
    static tag_t Weighted(int order, const std::vector<double>& knots, const std::vector<testsupport::P4>& points,
                          int closure = 0, const double* first = nullptr) {
        testsupport::Curve record(testsupport::MakeCurve(order, knots, points, closure));
        if (first)
            for (int k = 0; k < 4; ++k) record->poles[k] = first[k];
        tag_t tag = NULL_TAG;
        EXPECT_EQ(k0990c(record.get(), &tag), 0);
        return tag;
    }
    static void MarkAnalysed(tag_t curve) {
        const int sap[1] = {1}, analysis[2] = {0, 1};
        rm202(curve, RM__record_type_codes[PX_SAP_RECORD_ENTRY], 1, sap);
        rm202(curve, RM__record_type_codes[PX_CURVE_ANALYSIS_RECORD_ENTRY], 2, analysis);
    }
    static Orvo::BCURVE* Of(tag_t tag) { return Orvo::OM::TagToPointer<Orvo::BCURVE>(tag); }
    static BOX3_s Box(tag_t curve, const double* segment = nullptr, double scale = 1.0) {
        MTX4_s view;
        MTX4_identity(&view);
        for (int k = 0; k < 3; ++k) view.m[5 * k] = scale;
        BOX3_s box;
        BOX3_init_empty(&box);
        EXPECT_TRUE(Of(curve)->ask_box_of_segment_in_view(segment, nullptr, &view, &box));
        return box;
    }
    // Largest distance by which samples of [t0, t1] stand outside the box (0 when
    // all are inside), and the largest margin of the box beyond the samples.
    static void Compare(tag_t curve, double t0, double t1, const BOX3_s& box, double* outside, double* slack) {
        testsupport::Evaluator e(evcrvu(curve));
        BOX3_s tight;
        BOX3_init_empty(&tight);
        *outside = 0.0;
        for (int i = 0; i <= 4000; ++i) {
            double p[3];
            evcrve(e.get(), 0, t0 + (t1 - t0) * i / 4000.0, p);
            BOX3_expand_in_displayed_part(&tight, p);
        }
        const double lows[3] = {box.min_x, box.min_y, box.min_z}, highs[3] = {box.max_x, box.max_y, box.max_z};
        const double tl[3] = {tight.min_x, tight.min_y, tight.min_z}, th[3] = {tight.max_x, tight.max_y, tight.max_z};
        *slack = 0.0;
        for (int k = 0; k < 3; ++k) {
            *outside = std::max({*outside, lows[k] - tl[k], th[k] - highs[k]});
            *slack = std::max({*slack, tl[k] - lows[k], highs[k] - th[k]});
        }
    }
};

// A curve whose polygon folds back is halved until no piece's polygon does: the
// box holds every sample and stands out by a fraction of the poles' overshoot
// (the polygon of the zigzag stands out by 1 below x = 0); a segment's box holds
// its samples and leaves out a span the segment only touches.
TEST_F(BCurveDisplay, BoxesHoldTheCurveAndHugIt) {
    const tag_t zigzag = Spline({0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                                {{0, 0, 0}, {4, 3, 0}, {-1, 3, 1}, {3, -2, 0}, {5, 1, 0}});
    double outside = 0, slack = 0;
    Compare(zigzag, 0, 1, Box(zigzag), &outside, &slack);
    EXPECT_LE(outside, 1e-12);
    EXPECT_LT(slack, 0.25);

    const double segment[2] = {0.25, 0.5};
    Compare(zigzag, 0.25, 0.5, Box(zigzag, segment), &outside, &slack);
    EXPECT_LE(outside, 1e-12);
    EXPECT_LT(slack, 0.25);
    // [0.5, 1] touches the first span only at its end: that span is left out.
    const double second[2] = {0.5, 1.0};
    Compare(zigzag, 0.5, 1.0, Box(zigzag, second), &outside, &slack);
    EXPECT_LE(outside, 1e-12);
    EXPECT_LT(slack, 0.25);

    // A cusp (three poles on a line going back) is boxed, not halved for ever.
    const tag_t cusp = Spline({0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Compare(cusp, 0, 1, Box(cusp), &outside, &slack);
    EXPECT_LE(outside, 1e-12);
}

// An analysed curve is boxed by its poles; a pole too far out to show is left out
// while the poles after it still count.
TEST_F(BCurveDisplay, FastBoxOfAnalysedCurves) {
    const tag_t curve = Spline({0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 4, 0}, {2e15, 0, 0}, {3, -1, 0}});
    const int sap[1] = {1}, analysis[2] = {0, 1};
    rm202(curve, RM__record_type_codes[PX_SAP_RECORD_ENTRY], 1, sap);
    rm202(curve, RM__record_type_codes[PX_CURVE_ANALYSIS_RECORD_ENTRY], 2, analysis);
    const BOX3_s box = Box(curve);
    EXPECT_EQ(box.min_x, 0.0);
    EXPECT_EQ(box.max_x, 3.0);
    EXPECT_EQ(box.max_y, 4.0);
    EXPECT_EQ(box.min_y, -1.0);

    // Every coordinate counts: a pole too far out in z is left out as well.
    const tag_t deep = Spline({0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 4, 0}, {2, 0, -3e15}, {3, -1, 0}});
    rm202(deep, RM__record_type_codes[PX_SAP_RECORD_ENTRY], 1, sap);
    rm202(deep, RM__record_type_codes[PX_CURVE_ANALYSIS_RECORD_ENTRY], 2, analysis);
    const BOX3_s flat = Box(deep);
    EXPECT_EQ(flat.min_z, 0.0);
    EXPECT_EQ(flat.max_z, 0.0);
    EXPECT_EQ(flat.max_x, 3.0);
}

// The fast box of poles is taken only for the whole curve of a curve that has a SAP
// record and 1 in the analysis record's second field; any other is boxed span by
// span. Told apart by a first pole far out: the fast box passes over it and counts
// (1, 4, 0), the spans leave out the whole first span and that pole with it.
TEST_F(BCurveDisplay, FastBoxOnlyForTheWholeOfAnAnalysedCurve) {
    struct Case {
        const char* name;
        bool sap;
        int field;
        bool segment;
        bool fast;
    };
    const Case cases[] = {{"both records, whole curve", true, 1, false, true},
                          {"no SAP record", false, 1, false, false},
                          {"second field 0", true, 0, false, false},
                          {"a segment", true, 1, true, false}};
    const double whole[2] = {0.0, 1.0};
    for (const Case& c : cases) {
        const tag_t curve =
            Spline({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {{2e15, 0, 0}, {1, 4, 0}, {2, 0, 0}, {3, -1, 0}, {4, 0, 0}});
        const int sap[1] = {1}, analysis[2] = {0, c.field};
        if (c.sap) rm202(curve, RM__record_type_codes[PX_SAP_RECORD_ENTRY], 1, sap);
        rm202(curve, RM__record_type_codes[PX_CURVE_ANALYSIS_RECORD_ENTRY], 2, analysis);
        const BOX3_s box = Box(curve, c.segment ? whole : nullptr);
        if (c.fast)
            EXPECT_EQ(box.max_y, 4.0) << c.name;
        else
            EXPECT_LT(box.max_y, 1.0) << c.name;
    }
}

// Weights divide clamped away from zero on their own side: -0.5 divides as it
// is, -1e-20 as -1e-19; a pole whose division overflows is passed over.
TEST_F(BCurveDisplay, NegativeAndOverflowingWeights) {
    struct Case {
        const char* name;
        testsupport::P4 first, second;  // homogeneous, as stored
        double min_x, max_x;
    };
    const Case cases[] = {{"weight -0.5", {-1, 0, 0, -0.5}, {3, 1, 0, 1}, 2.0, 3.0},
                          {"weight -1e-20", {-5e-6, 0, 0, -1e-20}, {3, 1, 0, 1}, 3.0, 5e13},
                          {"overflow", {1, 1, 0, 1}, {1e300, 0, 0, 0}, 1.0, 1.0}};
    for (const Case& c : cases)
        for (const bool analysed : {false, true}) {
            const double first[4] = {c.first.x, c.first.y, c.first.z, c.first.w};
            testsupport::Curve record(testsupport::MakeCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 0));
            for (int k = 0; k < 4; ++k) record->poles[k] = first[k];
            const double second[4] = {c.second.x, c.second.y, c.second.z, c.second.w};
            for (int k = 0; k < 4; ++k) record->poles[4 + k] = second[k];
            tag_t line = NULL_TAG;
            ASSERT_EQ(k0990c(record.get(), &line), 0) << c.name;
            if (analysed) MarkAnalysed(line);
            const BOX3_s box = Box(line);
            EXPECT_DOUBLE_EQ(box.min_x, c.min_x) << c.name << analysed;
            EXPECT_DOUBLE_EQ(box.max_x, c.max_x) << c.name << analysed;
        }
}

// What must be within 1e14 is the point as the view maps it: a view that scales
// by 1e-3 shows a pole at 2e15 at 2e12, on the fast path and span by span.
TEST_F(BCurveDisplay, ThePointsAsTheViewMapsThemCount) {
    for (const bool analysed : {false, true}) {
        const tag_t line = Weighted(2, {0, 0, 1, 1}, {{1, 1, 0, 1}, {2e15, 2, 0, 1}});
        if (analysed) MarkAnalysed(line);
        const BOX3_s box = Box(line, nullptr, 1e-3);
        EXPECT_DOUBLE_EQ(box.max_x, 2e12) << analysed;
        EXPECT_DOUBLE_EQ(box.min_x, 1e-3) << analysed;
        EXPECT_DOUBLE_EQ(box.max_y, 2e-3) << analysed;

        // A view matrix that is not finite maps nothing: the box stays as it was.
        MTX4_s broken;
        MTX4_identity(&broken);
        broken.m[15] = std::nan("");
        BOX3_s kept;
        BOX3_init_empty(&kept);
        const BOX3_s empty = kept;
        EXPECT_TRUE(Of(line)->ask_box_of_segment_in_view(nullptr, nullptr, &broken, &kept));
        EXPECT_EQ(std::memcmp(&kept, &empty, sizeof kept), 0) << analysed;
    }
}

// Span by span: a piece whose polygon never turns back is boxed by its poles
// exactly; a piece whose first pole cannot be shown is left out whole.
TEST_F(BCurveDisplay, PiecesBoxedByTheirPolesOrLeftOut) {
    const tag_t arch = Spline({0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 3, 0}, {3, 3, 0}, {4, 0, 0}});
    const BOX3_s poles = Box(arch);
    EXPECT_EQ(poles.min_x, 0.0);
    EXPECT_EQ(poles.max_x, 4.0);
    EXPECT_EQ(poles.min_y, 0.0);
    EXPECT_EQ(poles.max_y, 3.0);  // the curve itself rises to 2.25 only

    // The first span starts at a pole far out: only the second span is boxed, and
    // the pole (1, 4, 0), a pole of the first span's piece only, stays out.
    const tag_t far = Spline({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {{2e15, 0, 0}, {1, 4, 0}, {2, 0, 0}, {3, -1, 0}, {4, 0, 0}});
    const BOX3_s box = Box(far);
    EXPECT_LT(box.max_y, 1.0);
    double outside = 0, slack = 0;
    Compare(far, 0.5, 1.0, box, &outside, &slack);
    EXPECT_LE(outside, 1e-12);
}

// Poles count divided by their weights, on both paths: a piece whose polygon
// does not fold back (legs (2, 2) and (2, -1), far from the origin) is boxed by
// its dehomogenised poles, the middle one of weight 0.5 included; a periodic
// record's fast box is that of its distinct poles; the halving stack and the
// curves loaded for the box are let go again.
TEST_F(BCurveDisplay, PolesDividedByTheirWeights) {
    const std::vector<testsupport::P4> bend = {{10, 0, 0, 1}, {12, 2, 0, 0.5}, {14, 1, 0, 1}};
    for (const bool analysed : {false, true}) {
        const tag_t curve = Weighted(3, {0, 0, 0, 1, 1, 1}, bend);
        if (analysed) MarkAnalysed(curve);
        const BOX3_s box = Box(curve);
        EXPECT_EQ(box.min_x, 10.0) << analysed;
        EXPECT_EQ(box.max_x, 14.0) << analysed;
        EXPECT_EQ(box.min_y, 0.0) << analysed;
        EXPECT_EQ(box.max_y, 2.0) << analysed;  // the curve itself rises to 4/3
    }

    const tag_t ring = Weighted(4, testsupport::PeriodicKnots(5, 4),
                                {{0, 0, 0, 1},
                                 {2, -1, 0, 1},
                                 {3, 2, 0, 1},
                                 {1, 3, 1, 1},
                                 {-1, 1, 0, 1},
                                 {0, 0, 0, 1},
                                 {2, -1, 0, 1},
                                 {3, 2, 0, 1}},
                                1);
    MarkAnalysed(ring);
    const BOX3_s box = Box(ring);
    EXPECT_EQ(box.min_x, -1.0);
    EXPECT_EQ(box.max_x, 3.0);
    EXPECT_EQ(box.min_y, -1.0);
    EXPECT_EQ(box.max_y, 3.0);
    EXPECT_EQ(box.max_z, 1.0);

    const tag_t zigzag = Spline({0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                                {{0, 0, 0}, {4, 3, 0}, {-1, 3, 1}, {3, -2, 0}, {5, 1, 0}});
    const tag_t analysed = Weighted(3, {0, 0, 0, 1, 1, 1}, bend);
    MarkAnalysed(analysed);
    testsupport::MemoryBalance balance;
    Box(zigzag);
    Box(analysed);
}

// A weight of 0 divides as 1e-19: a first pole of weight 0 whose coordinates stay
// within 1e-5 lands within 1e14 and is boxed; one beyond 1e-5 cannot be shown, and
// its piece is left out while the next span still counts.
TEST_F(BCurveDisplay, FirstPoleOfWeightZero) {
    const std::vector<double> knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    const std::vector<testsupport::P4> poles = {{0, 0, 0, 1}, {1, 4, 0, 1}, {2, 0, 0, 1}, {3, -1, 0, 1}, {4, 0, 0, 1}};
    const double near[4] = {1e-6, 0, 0, 0}, far[4] = {2e-5, 0, 0, 0};
    const BOX3_s kept = Box(Weighted(4, knots, poles, 0, near));
    EXPECT_DOUBLE_EQ(kept.max_x, 1e13);

    const tag_t skipped = Weighted(4, knots, poles, 0, far);
    const BOX3_s box = Box(skipped);
    EXPECT_LT(box.max_x, 5.0);
    EXPECT_LT(box.max_y, 1.0);  // (1, 4, 0) is a pole of the first span's piece only
    double outside = 0, slack = 0;
    Compare(skipped, 0.5, 1.0, box, &outside, &slack);
    EXPECT_LE(outside, 1e-12);
}

// A point test that counts its calls and decides at the n-th.
// It keeps the sample points and the first argument of the closing test.
struct Counting {
    int calls = 0, decideAt = 0, decision = 0;
    bool closed = false;
    std::vector<Orvo::Math::Point3> points;
    int closingArgument = -1;
};
int CountingPoint(SEL_area_test_context_s* c, const double* p) {
    auto* s = static_cast<Counting*>(c->data);
    s->points.push_back({p[0], p[1], p[2]});
    return ++s->calls == s->decideAt ? s->decision : SEL_AREA_UNDECIDED;
}
bool CountingClose(SEL_area_test_context_s* c, int argument, int) {
    static_cast<Counting*>(c->data)->closed = true;
    static_cast<Counting*>(c->data)->closingArgument = argument;
    return true;
}

TEST_F(BCurveDisplay, AreaSelection) {
    const tag_t curve = Spline({0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}});
    SEL_rectangle_area_s area{};
    MTX4_identity(&area.view);
    area.low[0] = -1, area.low[1] = -1, area.high[0] = 4, area.high[1] = 2;
    SEL_area_test_context_s context;
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_INSIDE);
    EXPECT_TRUE(Of(curve)->ask_in_selection_area(&context));
    area.high[0] = 2;
    EXPECT_FALSE(Of(curve)->ask_in_selection_area(&context));
    SEL_init_rectangle_context(&context, &area, SEL_AREA_MODE_CROSSING);
    EXPECT_TRUE(Of(curve)->ask_in_selection_area(&context));

    // Sampling stops at the first decision: 1 gives false, 2 true; 7 samples of 4
    // poles when nothing decides, and then the closing test answers.
    for (const int decision : {SEL_AREA_OUT, SEL_AREA_IN}) {
        Counting s{0, 3, decision, false, {}, -1};
        SEL_area_test_context_s counting{CountingPoint, nullptr, CountingClose, SEL_AREA_MODE_INSIDE, &s};
        EXPECT_EQ(Of(curve)->ask_in_selection_area(&counting), decision == SEL_AREA_IN);
        EXPECT_EQ(s.calls, 3);
        EXPECT_FALSE(s.closed);
    }
    Counting never{0, 0, 0, false, {}, -1};
    SEL_area_test_context_s undecided{CountingPoint, nullptr, CountingClose, SEL_AREA_MODE_INSIDE, &never};
    EXPECT_TRUE(Of(curve)->ask_in_selection_area(&undecided));
    EXPECT_EQ(never.calls, 7);
    EXPECT_TRUE(never.closed);
    EXPECT_EQ(never.closingArgument, 0);
    // The samples run evenly from the start of the range to its end: i / 6.
    testsupport::Evaluator e(evcrvu(curve));
    for (int i = 0; i < 7; ++i) {
        double p[3];
        evcrve(e.get(), 0, i / 6.0, p);
        EXPECT_NEAR(never.points[i].x, p[0], 1e-12) << i;
        EXPECT_NEAR(never.points[i].y, p[1], 1e-12) << i;
    }
    // The curve loaded for the samples is let go again.
    {
        testsupport::MemoryBalance balance;
        Counting again{0, 0, 0, false, {}, -1};
        SEL_area_test_context_s more{CountingPoint, nullptr, CountingClose, SEL_AREA_MODE_INSIDE, &again};
        Of(curve)->ask_in_selection_area(&more);
    }
}

}  // namespace
