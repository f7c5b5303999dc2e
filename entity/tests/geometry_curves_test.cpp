// The curve interfaces over evaluator curves: construction and its refusals for
// each kind, the type-specific queries, the shared evaluation, closest point,
// copies, portions and reversal, rational B-curves under a transform against the
// exact circle, kernel curves on a surface and where two surfaces meet, callback
// curves, and no evaluator memory left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "calculus/records.h"
#include "core/geometry_options.h"
#include "entity/geometry_context.h"
#include "entity/geometry_curves.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "testsupport/curve_part.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo::Geometry;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

using testsupport::ExpectNear3;

constexpr double kTol = 1e-12;
const double kHalfRoot2 = std::sqrt(0.5);


std::vector<Point3> Eval(const ICurve& curve, int derivatives, double t) {
    const CurveEvaluationOptions options = OptionsFactory::GetCurveEvaluationOptions(NULL_TAG, nullptr);
    std::vector<Point3> out{Point3{9, 9, 9}};
    curve.Eval(derivatives, t, options, out);
    return out;
}

// A quarter turn about Z, then a move by (10, 20, 30): not symmetric, with a translation.
MTX4_s TurnAndMove() { return MTX4_s{{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1}}; }

class EvcCurves : public testsupport::LibraryPartTest {
protected:
    void SetUp() override {
        LibraryPartTest::SetUp();
        liveBlocks = ev_ask_live_blocks();
    }
    void TearDown() override {
        // Every curve made, refused or copied gave its evaluator memory back.
        EXPECT_EQ(ev_ask_live_blocks(), liveBlocks);
        LibraryPartTest::TearDown();
    }
    std::size_t liveBlocks = 0;
};

TEST_F(EvcCurves, BCurveConstructionAndQueries) {
    const std::vector<Point3> four = {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}};
    const EvcBCurve cubic(3, false, {0, 0, 0, 0, 1, 1, 1, 1}, four, {});
    EXPECT_EQ(cubic.GetCurveType(), ICurve::kBCurve);
    EXPECT_EQ(cubic.GetOrder(), 4);
    EXPECT_EQ(cubic.GetNumCP(), 4);
    EXPECT_FALSE(cubic.IsRational());
    std::vector<Point3> poles;
    std::vector<double> weights{1};
    cubic.GetCntrlPnts(poles, weights);
    ASSERT_EQ(poles.size(), 4u);
    EXPECT_TRUE(weights.empty());
    ExpectNear3(poles[2], 2, -1, 0, kTol);

    // Seven knots for degree 3 and four poles, weights of the wrong count, degree 0,
    // and knots the evaluator refuses (decreasing): no curve, the values for none,
    // and no evaluator memory kept.
    const EvcBCurve shortKnots(3, false, {0, 0, 0, 0, 1, 1, 1}, four, {});
    const EvcBCurve longKnots(3, false, {0, 0, 0, 0, 1, 1, 1, 1, 1}, four, {});
    const EvcBCurve badWeights(3, false, {0, 0, 0, 0, 1, 1, 1, 1}, four, {1, 1});
    const EvcBCurve degreeZero(0, false, {0, 1, 2, 3, 4}, four, {});
    const EvcBCurve decreasing(3, false, {1, 1, 1, 1, 0, 0, 0, 0}, four, {});
    for (const EvcBCurve* none : {&shortKnots, &longKnots, &badWeights, &degreeZero, &decreasing}) {
        EXPECT_EQ(none->GetOrder(), -1);
        EXPECT_EQ(none->GetNumCP(), -1);
        std::vector<double> knots{1};
        none->GetKnots(knots);
        EXPECT_TRUE(knots.empty());
        std::vector<Point3> noPoles{Point3{1, 2, 3}};
        std::vector<double> noWeights{1};
        none->GetCntrlPnts(noPoles, noWeights);
        EXPECT_TRUE(noPoles.empty());
        EXPECT_TRUE(noWeights.empty());
        EXPECT_EQ(none->GetCurveData(), nullptr);
        EXPECT_EQ(none->GetLength(), 0.0);
        EXPECT_EQ(none->NormalizeParameter(0.7), 0.7);
    }

    // Range (0, 2): the middle knot normalises to 0.5.
    const std::vector<Point3> five = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}};
    const EvcBCurve twoSpans(3, false, {0, 0, 0, 0, 1, 2, 2, 2, 2}, five, {});
    double t0 = -1, t1 = -1;
    twoSpans.AskParameterRange(&t0, &t1);
    EXPECT_EQ(t0, 0.0);
    EXPECT_EQ(t1, 2.0);
    EXPECT_EQ(twoSpans.NormalizeParameter(1), 0.5);
    EXPECT_EQ(twoSpans.NormalizeParameter(0.5), 0.25);  // (t - t0) / (t1 - t0), not from the far end
    std::vector<double> knots;
    twoSpans.GetKnots(knots);
    EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 0, 1, 2, 2, 2, 2}));

    // Unclamped knots: the range runs from knot d to knot n (pole count), (3, 4).
    const EvcBCurve unclamped(3, false, {0, 1, 2, 3, 4, 5, 6, 7}, four, {});
    unclamped.AskParameterRange(&t0, &t1);
    EXPECT_EQ(t0, 3.0);
    EXPECT_EQ(t1, 4.0);
}

// A rational quarter circle carried by a turn and a move lies on the carried
// circle everywhere (each pole carried as a point, then weighted), and hands
// out its poles homogeneous, w P, with their weights: the middle pole (1, 1) of
// weight 0.707 comes back (0.707, 0.707), carried or not.
TEST_F(EvcCurves, RationalBCurveUnderATransform) {
    const std::vector<Point3> poles = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<double> weights = {1, kHalfRoot2, 1};
    const MTX4_s m = TurnAndMove();
    const EvcBCurve arc(2, false, {0, 0, 0, 1, 1, 1}, poles, weights, &m);
    ASSERT_TRUE(arc.IsRational());
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
        const Point3 p = Eval(arc, 0, t)[0];
        EXPECT_NEAR(std::hypot(p.x - 10, p.y - 20), 1.0, kTol) << "t = " << t;
        EXPECT_NEAR(p.z, 30, kTol);
    }
    ExpectNear3(Eval(arc, 0, 0.5)[0], 10 - kHalfRoot2, 20 + kHalfRoot2, 30, kTol);

    const EvcBCurve plain(2, false, {0, 0, 0, 1, 1, 1}, poles, weights);
    std::vector<Point3> back;
    std::vector<double> backWeights;
    plain.GetCntrlPnts(back, backWeights);
    ASSERT_EQ(back.size(), 3u);
    ExpectNear3(back[0], 1, 0, 0, kTol);
    ExpectNear3(back[1], kHalfRoot2, kHalfRoot2, 0, kTol);
    ExpectNear3(back[2], 0, 1, 0, kTol);
    EXPECT_EQ(backWeights, weights);

    // Carried: (1, 1, 0) goes to (9, 21, 30), handed out times 0.707.
    arc.GetCntrlPnts(back, backWeights);
    ASSERT_EQ(back.size(), 3u);
    ExpectNear3(back[0], 10, 21, 30, kTol);
    ExpectNear3(back[1], 9 * kHalfRoot2, 21 * kHalfRoot2, 30 * kHalfRoot2, kTol);
    ExpectNear3(back[2], 9, 20, 30, kTol);
    EXPECT_EQ(backWeights, weights);
}

TEST_F(EvcCurves, EvaluationRangeAndDerivatives) {
    const EvcLine line(Point3{1, 2, 3}, Point3{4, 6, 3});
    const std::vector<Point3> six = Eval(line, 5, 0.5);
    ASSERT_EQ(six.size(), 6u);
    ExpectNear3(six[0], 2.5, 4, 3, kTol);
    ExpectNear3(six[1], 3, 4, 0, kTol);
    for (int i = 2; i < 6; ++i) ExpectNear3(six[i], 0, 0, 0, 0.0);
    EXPECT_TRUE(Eval(line, 1, 1.5).empty());
    EXPECT_TRUE(Eval(line, 1, std::nan("")).empty());
    EXPECT_TRUE(Eval(line, -1, 0.5).empty());

    Point3 a, b;
    line.GetEndPoints(&a, &b);
    ExpectNear3(b, 4, 6, 3, kTol);
    EXPECT_NEAR(line.GetLength(), 5, kTol);
    ExpectNear3(line.GetLocation(), 1, 2, 3, kTol);
    ExpectNear3(line.GetDirection(), 3, 4, 0, kTol);

    // Points closer than the length tolerance make no line; a carried line.
    const double tol = EQ_ask_length_tolerance();
    const EvcLine tooShort(Point3{0, 0, 0}, Point3{tol / 2, 0, 0});
    EXPECT_EQ(tooShort.GetCurveData(), nullptr);
    ExpectNear3(tooShort.GetDirection(), 0, 0, 0, 0.0);
    const MTX4_s m = TurnAndMove();
    const EvcLine carried(Point3{1, 0, 0}, Point3{2, 0, 0}, &m);
    ExpectNear3(carried.GetLocation(), 10, 21, 30, kTol);
    ExpectNear3(carried.GetDirection(), 0, 1, 0, kTol);
}

TEST_F(EvcCurves, CirclesAndEllipses) {
    const double turn = 6.283185307179586;
    const EvcCircle full(Point3{1, 1, 0}, Vector3{0, 0, 2}, Vector3{3, 0, 0}, 2, 0, turn);
    ASSERT_NE(full.GetCurveData(), nullptr);
    EXPECT_EQ(full.GetCurveType(), ICurve::kCircle);
    EXPECT_EQ(full.GetRadius(), 2);
    ExpectNear3(full.GetNormal(), 0, 0, 1, kTol);
    ExpectNear3(full.GetReferenceDirection(), 1, 0, 0, kTol);
    ExpectNear3(Eval(full, 0, M_PI / 2)[0], 1, 3, 0, kTol);

    const EvcCircle overTurn(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 2, 0, turn + 1e-9);
    const EvcCircle alongNormal(Point3{}, Vector3{0, 0, 1}, Vector3{0, 0, 5}, 2, 0, 1);
    const EvcCircle tiny(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, EQ_ask_length_tolerance() / 2, 0, 1);
    for (const EvcCircle* none : {&overTurn, &alongNormal, &tiny}) {
        EXPECT_EQ(none->GetRadius(), -1);
        ExpectNear3(none->GetNormal(), 0, 0, 0, 0.0);
    }

    // Carried: centre by the point transform, axes by the linear part, the radius
    // divided by element 15 (a transform of weight 0.5 doubles every length).
    MTX4_s half = TurnAndMove();
    half.m[15] = 0.5;
    const EvcCircle carried(Point3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 2, 0, 1, &half);
    EXPECT_EQ(carried.GetRadius(), 4);
    ExpectNear3(carried.GetCenter(), 20, 42, 60, kTol);
    ExpectNear3(carried.GetReferenceDirection(), 0, 1, 0, kTol);

    const EvcEllipse ellipse(Point3{0, 0, 1}, Vector3{0, 0, 1}, Vector3{0, 1, 0}, 3, 2, 0, turn);
    EXPECT_EQ(ellipse.GetCurveType(), ICurve::kEllipse);
    EXPECT_EQ(ellipse.GetMajorRadius(), 3);
    EXPECT_EQ(ellipse.GetMinorRadius(), 2);
    ExpectNear3(ellipse.GetReferenceDirection(), 0, 1, 0, kTol);
    ExpectNear3(ellipse.GetNormal(), 0, 0, 1, kTol);
    ExpectNear3(Eval(ellipse, 0, 0)[0], 0, 3, 1, kTol);
    // Carried: the centre by the point transform, both radii divided by element 15.
    const EvcEllipse carriedEllipse(Point3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 3, 2, 0, 1, &half);
    EXPECT_EQ(carriedEllipse.GetMajorRadius(), 6);
    EXPECT_EQ(carriedEllipse.GetMinorRadius(), 4);
    ExpectNear3(carriedEllipse.GetCenter(), 20, 42, 60, kTol);
    ExpectNear3(carriedEllipse.GetReferenceDirection(), 0, 1, 0, kTol);
    const EvcEllipse minorLarger(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 2, 3, 0, 1);
    EXPECT_EQ(minorLarger.GetMajorRadius(), -1);
    ExpectNear3(minorLarger.GetCenter(), 0, 0, 0, 0.0);

    // The frame's rows are carried by the linear part and not normalised again:
    // a linear part that scales leaves rows the evaluator refuses, so no curve,
    // where the circle normalises its axes and is made.
    const MTX4_s scale{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
    const EvcEllipse scaled(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 3, 2, 0, 1, &scale);
    EXPECT_EQ(scaled.GetCurveData(), nullptr);
    // Refused by the evaluator, it holds no wrapper either: no output at all.
    const std::vector<Point3> untouched = Eval(scaled, 0, 0.5);
    ASSERT_EQ(untouched.size(), 1u);
    ExpectNear3(untouched[0], 9, 9, 9, 0.0);
    const EvcCircle scaledCircle(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 2, 0, 1, &scale);
    EXPECT_NE(scaledCircle.GetCurveData(), nullptr);
}

// Each condition of a valid circle or ellipse on its own: a row breaks one of
// them and keeps the others. A curve refused answers the values for none.
TEST_F(EvcCurves, CirclesAndEllipsesRefuseEachInvalidInputOnItsOwn) {
    const double turn = 6.283185307179586;
    const double tol = EQ_ask_length_tolerance();
    struct Row {
        const char* what;
        Vector3 normal, reference;
        double major, minor, start, end;
    };
    const Row rows[] = {
        {"radius below the length tolerance", {0, 0, 1}, {1, 0, 0}, tol * 0.9, tol * 0.9, 0, 1},
        {"more than a full turn", {0, 0, 1}, {1, 0, 0}, 3, 2, 0, turn + 1e-9},
        {"normal shorter than 1e-10", {0, 0, 9e-11}, {1e12, 0, 0}, 3, 2, 0, 1},
        {"reference shorter than 1e-10", {0, 0, 1e12}, {9e-11, 0, 0}, 3, 2, 0, 1},
        {"normal and reference nearly parallel", {0, 0, 1}, {1e-11, 0, 1}, 3, 2, 0, 1},
    };
    for (const Row& r : rows) {
        const EvcCircle circle(Point3{1, 2, 3}, r.normal, r.reference, r.major, r.start, r.end);
        EXPECT_EQ(circle.GetCurveData(), nullptr) << r.what;
        const EvcEllipse ellipse(Point3{1, 2, 3}, r.normal, r.reference, r.major, r.minor, r.start, r.end);
        EXPECT_EQ(ellipse.GetCurveData(), nullptr) << r.what;
    }
    // The ellipse's own conditions: the minor radius at the length tolerance, and not above the major.
    const EvcEllipse thinMinor(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 3, tol * 0.9, 0, 1);
    const EvcEllipse minorLarger(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 2, 3, 0, 1);
    for (const EvcEllipse* none : {&thinMinor, &minorLarger}) {
        EXPECT_EQ(none->GetCurveData(), nullptr);
        EXPECT_EQ(none->GetMinorRadius(), -1);
        ExpectNear3(none->GetNormal(), 0, 0, 0, 0.0);
        ExpectNear3(none->GetReferenceDirection(), 0, 0, 0, 0.0);
    }

    // A tilted frame: the normal is X x Y of the frame, whatever the axes' components.
    const Vector3 tilted{1, 0, 0};
    const Vector3 reference{0, 1, 2};
    const EvcCircle circle(Point3{}, tilted, reference, 2, 0, 1);
    ExpectNear3(circle.GetNormal(), 1, 0, 0, kTol);
    ExpectNear3(circle.GetReferenceDirection(), 0, 1 / std::sqrt(5.0), 2 / std::sqrt(5.0), kTol);
    const EvcEllipse ellipse(Point3{}, tilted, reference, 3, 2, 0, 1);
    ExpectNear3(ellipse.GetNormal(), 1, 0, 0, kTol);
    ExpectNear3(ellipse.GetReferenceDirection(), 0, 1 / std::sqrt(5.0), 2 / std::sqrt(5.0), kTol);
}

TEST_F(EvcCurves, ClosestPointClonesAndConstructCurve) {
    const CurveClosestPointAndParameterOptions options = OptionsFactory::GetCurveClosestPointAndParameterOptions(
        NULL_TAG, nullptr);
    const EvcCircle circle(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 2, 0, M_PI);
    Point3 closest{7, 7, 7};
    double t = -1;
    ASSERT_EQ(circle.GetClosestPointAndParameter(Point3{0, 5, 3}, options, &closest, &t), 0);
    ExpectNear3(closest, 0, 2, 0, kTol);
    EXPECT_NEAR(t, M_PI / 2, 1e-10);

    const EvcCircle none(Point3{}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, -2, 0, 1);
    closest = Point3{7, 7, 7};
    EXPECT_EQ(none.GetClosestPointAndParameter(Point3{0, 5, 3}, options, &closest, &t), -1);
    ExpectNear3(closest, 7, 7, 7, 0.0);
    // Without a curve the forwarding operations write nothing.
    Point3 a{7, 7, 7}, b{8, 8, 8};
    none.GetEndPoints(&a, &b);
    ExpectNear3(a, 7, 7, 7, 0.0);
    ExpectNear3(b, 8, 8, 8, 0.0);
    double t0 = 5, t1 = 6;
    none.AskParameterRange(&t0, &t1);
    EXPECT_EQ(t0, 5);
    EXPECT_EQ(t1, 6);
    const std::vector<Point3> untouched = Eval(none, 1, 0.5);
    ASSERT_EQ(untouched.size(), 1u);
    ExpectNear3(untouched[0], 9, 9, 9, 0.0);
    const std::unique_ptr<ICurve> noneCopy(none.Clone());
    EXPECT_EQ(noneCopy->GetCurveData(), nullptr);
    EXPECT_EQ(static_cast<ICircle*>(noneCopy.get())->GetRadius(), -1);

    // A clone is independent of its source; assignment copies and self-assignment keeps.
    auto* source = new EvcCircle(Point3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{1, 0, 0}, 3, 0, 1);
    const std::unique_ptr<ICurve> copy(source->Clone());
    EvcCircle assigned = none;
    assigned = *source;
    assigned = assigned;
    delete source;
    EXPECT_EQ(static_cast<ICircle*>(copy.get())->GetRadius(), 3);
    EXPECT_EQ(assigned.GetRadius(), 3);
    EXPECT_NE(copy->GetCurveData(), assigned.GetCurveData());
    EXPECT_EQ(assigned.ConstructCurve(), 0u);
}

TEST_F(EvcCurves, WrapperPortionsReversalAndContinuity) {
    // A polyline with a corner at t = 1 (degree 1, three poles).
    const EvcBCurve corner(1, false, {0, 0, 1, 2, 2}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {});
    const CurveWrapper wrapper(ev_copy_curve(corner.GetCurveData()));
    EXPECT_FALSE(wrapper.IsG1Continuous(1.0));
    EXPECT_TRUE(wrapper.IsG1Continuous(0.5));

    CurveWrapper* portion = reinterpret_cast<CurveWrapper*>(1);
    wrapper.ExtractPortion(0.5, 1.5, &portion);
    ASSERT_NE(portion, nullptr);
    Point3 a, b;
    portion->GetEndPoints(a, b);
    ExpectNear3(a, 0.5, 0, 0, kTol);
    ExpectNear3(b, 1, 0.5, 0, kTol);
    delete portion;
    wrapper.ExtractPortion(1.5, 0.5, &portion);
    EXPECT_EQ(portion, nullptr);

    CurveWrapper* reversed = nullptr;
    ASSERT_EQ(wrapper.Reverse(&reversed), 0);
    reversed->GetEndPoints(a, b);
    ExpectNear3(a, 1, 1, 0, kTol);
    ExpectNear3(b, 0, 0, 0, kTol);
    delete reversed;

    const CurveWrapper empty(nullptr);
    const CurveClosestPointAndParameterOptions options = OptionsFactory::GetCurveClosestPointAndParameterOptions(
        NULL_TAG, nullptr);
    Point3 closest{7, 7, 7};
    double t = -1;
    EXPECT_EQ(empty.FindClosestPoint(Point3{1, 2, 3}, closest, options, t), -1);
    ExpectNear3(closest, 7, 7, 7, 0.0);
    // Outside the polyline's corner the corner itself is the closest point found.
    EXPECT_EQ(wrapper.FindClosestPoint(Point3{1.1, -0.1, 0}, closest, options, t), 0);
    ExpectNear3(closest, 1, 0, 0, kTol);
    EXPECT_NEAR(t, 1.0, kTol);
    // A point that is not a number: the closest-point routine fails, -1, closest untouched.
    closest = Point3{7, 7, 7};
    EXPECT_EQ(wrapper.FindClosestPoint(Point3{std::nan(""), 0, 0}, closest, options, t), -1);
    ExpectNear3(closest, 7, 7, 7, 0.0);
    EXPECT_EQ(empty.Reverse(&reversed), -1);
    EXPECT_EQ(reversed, nullptr);
    EXPECT_EQ(empty.GetLength(), 0.0);
    EXPECT_FALSE(empty.IsClosed());
    double s = 5, e = 6;
    empty.AskParameterRange(s, e);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 6);
    // Without a handle: no end points; at t = 0 (inside the range (0, 0) of no
    // handle) the output stays as it was, elsewhere it is cleared.
    a = Point3{7, 7, 7};
    b = Point3{8, 8, 8};
    empty.GetEndPoints(a, b);
    ExpectNear3(a, 7, 7, 7, 0.0);
    ExpectNear3(b, 8, 8, 8, 0.0);
    const CurveEvaluationOptions evaluation = OptionsFactory::GetCurveEvaluationOptions(NULL_TAG, nullptr);
    std::vector<Point3> out{Point3{9, 9, 9}};
    empty.Evaluate(1, 0.0, evaluation, out);
    ASSERT_EQ(out.size(), 1u);
    ExpectNear3(out[0], 9, 9, 9, 0.0);
    empty.Evaluate(1, 0.5, evaluation, out);
    EXPECT_TRUE(out.empty());
}

// A copied or assigned wrapper holds a handle of its own with the same curve; an
// empty one copies as empty; the handle held before an assignment is freed (the
// fixture counts the evaluator's blocks); assigning a wrapper to itself keeps it.
TEST_F(EvcCurves, WrapperCopiesAndAssignmentsHoldTheirOwnHandle) {
    const EvcLine line(Point3{1, 2, 3}, Point3{4, 6, 3});
    const EvcLine other(Point3{0, 0, 0}, Point3{0, 0, 1});
    const CurveWrapper source(ev_copy_curve(line.GetCurveData()));
    CurveWrapper target(ev_copy_curve(other.GetCurveData()));
    target = source;
    const CurveWrapper copy(source);
    for (const CurveWrapper* w : {static_cast<const CurveWrapper*>(&target), &copy}) {
        ASSERT_NE(w->GetCurve(), nullptr);
        EXPECT_NE(w->GetCurve(), source.GetCurve());
        Point3 a, b;
        w->GetEndPoints(a, b);
        ExpectNear3(a, 1, 2, 3, kTol);
        ExpectNear3(b, 4, 6, 3, kTol);
    }
    CurveWrapper& same = target;
    target = same;
    EXPECT_NEAR(target.GetLength(), 5, kTol);
    const CurveWrapper empty(nullptr);
    target = empty;
    EXPECT_EQ(target.GetCurve(), nullptr);
    EXPECT_EQ(CurveWrapper(empty).GetCurve(), nullptr);
}

// A helix on a cylinder as a kernel curve on a surface (kernel metres, part
// millimetres); a curve where two cylinders meet; curves of the wrong kernel
// class make none.
TEST_F(EvcCurves, KernelCurves) {
    const testsupport::QuarterHelix quarter = testsupport::QuarterHelixOnCylinder();
    const int cyl = quarter.cylinder, pc = quarter.parameterCurve, sp = quarter.curve;
    ASSERT_NE(sp, 0);

    const EvcSPCurve helix(sp);
    ASSERT_NE(helix.GetCurveData(), nullptr);
    // The handle this library fills: kernel type, the kernel interval as start and
    // span, open; its record holds the tag, both ends and the periodic flag.
    TK_INTERVAL_s interval{};
    ASSERT_EQ(TK_CURVE_ask_interval(sp, &interval), TK_ERROR_no_errors);
    const CALC_CURVE_struct_s* handle = helix.GetCurveData();
    EXPECT_EQ(handle->type, CALC_CURVE_KERNEL);
    EXPECT_EQ(handle->start, interval.value[0]);
    EXPECT_EQ(handle->span, interval.value[1] - interval.value[0]);
    EXPECT_EQ(handle->closure, 0);
    const auto* record = static_cast<const TV_CV_DATA*>(handle->data);
    EXPECT_EQ(record->tag, sp);
    EXPECT_EQ(record->first, interval.value[0]);
    EXPECT_EQ(record->last, interval.value[1]);
    EXPECT_EQ(record->periodic, 0);
    EXPECT_EQ(helix.GetCurveType(), ICurve::kSurfaceCurve);
    EXPECT_FALSE(helix.IsClosed());
    EXPECT_NEAR(helix.GetLength(), 1000 * std::sqrt(M_PI * M_PI + 1), 1e-5);
    ExpectNear3(Eval(helix, 0, 1)[0], 0, 2000, 1000, 1e-9);
    int surface = 0, curve = 0;
    helix.GetOriginalSurfaceAndCurve(&surface, &curve);
    TK_CLASS_t cls = TK_CLASS_null;
    TK_ENTITY_ask_class(surface, &cls);
    EXPECT_EQ(cls, TK_CLASS_cyl);
    const int copies[2] = {surface, curve};
    EXPECT_EQ(TK_ENTITY_delete(2, copies), TK_ERROR_no_errors);
    const MTX4_s m = TurnAndMove();
    const EvcSPCurve carried(sp, &m);
    ExpectNear3(Eval(carried, 0, 1)[0], 10 - 2000, 20, 1030, 1e-9);
    // A turn about a skew axis, every element of its linear part its own: each
    // point of the carried curve is the carried point.
    MTX3_s r;
    ASSERT_EQ(MTX3_rot_about_axis(0.7, Vector3{1, 2, 3}.data(), &r), 1);
    const MTX4_s skew{{r.m[0], r.m[1], r.m[2], 5, r.m[3], r.m[4], r.m[5], -7, r.m[6], r.m[7], r.m[8], 11, 0, 0, 0, 1}};
    const EvcSPCurve turned(sp, &skew);
    for (double t : {0.3, 1.0}) {
        const Point3 expected = TransformPointHomogeneous(skew, Eval(helix, 0, t)[0]);
        ExpectNear3(Eval(turned, 0, t)[0], expected.x, expected.y, expected.z, 1e-8);
    }

    // A closed loop on the cylinder whose parameter-space curve is periodic and
    // starts at 1: the handle and the record carry the start, and the periodic
    // code makes the curve closed.
    double loopPoles[] = {1, 0, 0, 2, 1, 0, 1, 2, 0, 0, 1, 0};
    int loopMult[] = {1, 1, 1, 1, 1};
    double loopKnots[] = {1, 2, 3, 4, 5};
    TK_BCURVE_sf_s loopSf{2, 4, 3, 0, loopPoles, 5, loopMult, loopKnots, 1, 0};
    int loopUv = 0, loopCurve = 0;
    ASSERT_EQ(TK_BCURVE_create(&loopSf, &loopUv), TK_ERROR_no_errors);
    TK_SPCURVE_sf_s loopSp{cyl, loopUv};
    ASSERT_EQ(TK_SPCURVE_create(&loopSp, &loopCurve), TK_ERROR_no_errors);
    TK_CURVE_param_s param{};
    ASSERT_EQ(TK_CURVE_ask_param(loopCurve, &param), TK_ERROR_no_errors);
    ASSERT_EQ(param.periodic, TK_PARAM_periodic_yes);
    ASSERT_NE(param.interval.value[0], 0.0);
    {
        const EvcSPCurve loop(loopCurve);
        const CALC_CURVE_struct_s* h = loop.GetCurveData();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->start, param.interval.value[0]);
        EXPECT_EQ(h->span, param.interval.value[1] - param.interval.value[0]);
        EXPECT_EQ(h->closure, 1);
        EXPECT_TRUE(loop.IsClosed());
        const auto* r = static_cast<const TV_CV_DATA*>(h->data);
        EXPECT_EQ(r->first, param.interval.value[0]);
        EXPECT_EQ(r->last, param.interval.value[1]);
        EXPECT_EQ(r->periodic, 1);
    }
    const int loopParts[2] = {loopCurve, loopUv};
    EXPECT_EQ(TK_ENTITY_delete(2, loopParts), TK_ERROR_no_errors);

    // Two cylinders, radius 2 about Z and radius 1 about X, meet in closed curves.
    TK_CYL_sf_s xsf{testsupport::Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}}), 1.0};
    int xcyl = 0;
    ASSERT_EQ(TK_CYL_create(&xsf, &xcyl), TK_ERROR_no_errors);
    int nv = 0, nc = 0;
    TK_VECTOR_s* vectors = nullptr;
    TK_ENTITY_t* curves = nullptr;
    TK_SURF_intersect_surf_o_s options{1, 0, {}};
    ASSERT_EQ(TK_SURF_intersect_surf(cyl, xcyl, &options, &nv, &vectors, &nc, &curves), TK_ERROR_no_errors);
    ASSERT_GE(nc, 1);
    const EvcIntersectCurve meet(curves[0]);
    ASSERT_NE(meet.GetCurveData(), nullptr);
    EXPECT_EQ(meet.GetCurveType(), ICurve::kIntersection);
    double t0 = 0, t1 = 0;
    meet.AskParameterRange(&t0, &t1);
    for (int i = 0; i <= 8; ++i) {
        const Point3 p = Eval(meet, 0, t0 + (t1 - t0) * i / 8)[0];
        // The kernel's intersection curves are fitted to its precision (1e-8 m).
        EXPECT_NEAR(std::hypot(p.x, p.y), 2000, 1e-4);
        EXPECT_NEAR(std::hypot(p.y, p.z), 1000, 1e-4);
    }
    const EvcSPCurve wrongClass(curves[0]);
    const EvcIntersectCurve wrongClass2(sp);
    const EvcIntersectCurve noTag(0);
    EXPECT_EQ(wrongClass.GetCurveData(), nullptr);
    EXPECT_EQ(wrongClass.GetLength(), 0.0);
    int noSurface = 5, noCurve = 6;
    wrongClass.GetOriginalSurfaceAndCurve(&noSurface, &noCurve);
    EXPECT_EQ(noSurface, 0);
    EXPECT_EQ(noCurve, 0);
    EXPECT_EQ(wrongClass2.GetCurveData(), nullptr);
    EXPECT_EQ(noTag.GetCurveData(), nullptr);

    std::vector<int> all(curves, curves + nc);
    all.insert(all.end(), {cyl, xcyl, pc, sp});
    TK_MEMORY_free(vectors);
    TK_MEMORY_free(curves);
    EXPECT_EQ(TK_ENTITY_delete(static_cast<int>(all.size()), all.data()), TK_ERROR_no_errors);
}

// A callback curve evaluates through its callback, cannot be cloned, and frees
// only what it built.
struct Helix {
    double radius;
    int calls = 0;
};
void HelixPoint(void* data, double* interval, int, int nderiv, double* points, double* derivatives, int* status) {
    auto* helix = static_cast<Helix*>(data);
    ++helix->calls;
    const double t = interval[0], r = helix->radius;
    points[0] = r * std::cos(t), points[1] = r * std::sin(t), points[2] = t;
    if (nderiv >= 1) derivatives[0] = -r * std::sin(t), derivatives[1] = r * std::cos(t), derivatives[2] = 1;
    for (int k = 3; k < 3 * nderiv; ++k) derivatives[k] = 0;
    *status = 0;
}

TEST_F(EvcCurves, CallbackCurves) {
    Helix helix{3};
    const double range[2] = {0, 2 * M_PI};
    {
        const EvcProcCurve curve(&helix, &HelixPoint, range, false);
        EXPECT_EQ(curve.GetCurveType(), ICurve::kProcedural);
        EXPECT_EQ(curve.Clone(), nullptr);
        const std::vector<Point3> out = Eval(curve, 1, M_PI / 2);
        ASSERT_EQ(out.size(), 2u);
        ExpectNear3(out[0], 0, 3, M_PI / 2, kTol);
        ExpectNear3(out[1], -3, 0, 1, kTol);
        EXPECT_GT(helix.calls, 0);
        EXPECT_FALSE(curve.IsClosed());
    }
    EXPECT_EQ(helix.radius, 3);

    // The handle and record this library fills: type 11, start, span and closure;
    // the user data, the callback, both ends and the closed flag.
    const double later[2] = {1, 4};
    {
        const EvcProcCurve closed(&helix, &HelixPoint, later, true);
        const CALC_CURVE_struct_s* handle = closed.GetCurveData();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->type, CALC_CURVE_CALLBACK);
        EXPECT_EQ(handle->start, 1);
        EXPECT_EQ(handle->span, 3);
        EXPECT_EQ(handle->closure, 1);
        EXPECT_TRUE(closed.IsClosed());
        const auto* record = static_cast<const PROC_CV_DATA*>(handle->data);
        EXPECT_EQ(record->data, &helix);
        EXPECT_EQ(record->callback, &HelixPoint);
        EXPECT_EQ(record->first, 1);
        EXPECT_EQ(record->last, 4);
        EXPECT_EQ(record->closed, 1);
        // The evaluator cannot reverse a callback curve: its status comes back as it is.
        const CurveWrapper wrapper(ev_copy_curve(handle));
        CurveWrapper* reversed = reinterpret_cast<CurveWrapper*>(1);
        EXPECT_EQ(wrapper.Reverse(&reversed), 1);
        EXPECT_EQ(reversed, nullptr);
    }

    const double backwards[2] = {1, 0};
    const EvcProcCurve refused(&helix, &HelixPoint, backwards, true);
    const EvcProcCurve noCallback(&helix, nullptr, range, true);
    const EvcProcCurve noData(nullptr, &HelixPoint, range, true);
    const EvcProcCurve noRange(&helix, &HelixPoint, nullptr, true);
    for (const EvcProcCurve* none : {&refused, &noCallback, &noData, &noRange}) {
        EXPECT_EQ(none->GetCurveData(), nullptr);
        EXPECT_FALSE(none->IsClosed());
    }
}

}  // namespace
