// Fitting B-curves to curves known by a point function: deviation from the
// source measured through OpenCASCADE, C0 breaks, closed curves, sub-ranges,
// refusals and the sampling rule.
#include <gtest/gtest.h>

#include <Geom_TrimmedCurve.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "calculus/evaluator.h"
#include "splines/bcurve_fit.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "testsupport/curve_part.h"

using Orvo::Math::Point3;
using testsupport::Curve;
using testsupport::Evaluator;

namespace {

constexpr double kTol = 1e-4;

// The point function of evaluator curves.
void EvaluatorPoint(void*, CALC_CURVE_struct_s* curve, double t, Point3* p) {
    double e[3];
    ASSERT_EQ(evcrve(curve, 0, t, e), 0);
    *p = {e[0], e[1], e[2]};
}

struct Fit {
    Curve curve;
    double errors[2] = {-1.0, -1.0};
    int status = -1;
};

Fit FitEvaluator(CALC_CURVE_struct_s* source, double t0, double t1, int kinds = BSRF_END_TANGENT) {
    Fit f;
    BCURVE_DATA* out = nullptr;
    const double range[2] = {t0, t1}, tol[2] = {kTol, 0.1};
    BCURVE_fit_from_curve(nullptr, source, EvaluatorPoint, range, tol, kinds, nullptr, kinds, nullptr, 0, &out,
                          f.errors, &f.status);
    f.curve.reset(out);
    return f;
}

// Range of a record.
std::pair<double, double> RangeOf(const BCURVE_DATA* c) { return {c->knots[c->order - 1], c->knots[c->pole_count]}; }

// Largest distance, measured by OpenCASCADE, from samples of `from` on
// [t0, t1] to `to`, whose smooth spans end at `ends` (closest points are
// searched span by span, the span ends included: a projection finds no foot
// at a corner).
double LargestDistance(const Handle(Geom_Curve) & from, double t0, double t1, const Handle(Geom_Curve) & to,
                       const std::vector<double>& ends) {
    constexpr int kSamples = 600;
    double worst = 0.0;
    for (int i = 0; i <= kSamples; ++i) {
        const gp_Pnt p = from->Value(t0 + (t1 - t0) * i / kSamples);
        double d = INFINITY;
        for (size_t k = 0; k + 1 < ends.size(); ++k) {
            d = std::min({d, p.Distance(to->Value(ends[k])), p.Distance(to->Value(ends[k + 1]))});
            GeomAPI_ProjectPointOnCurve project(p, to, ends[k], ends[k + 1]);
            if (project.NbPoints() > 0) d = std::min(d, project.LowerDistance());
        }
        worst = std::max(worst, d);
    }
    return worst;
}

// Hausdorff distance both ways between the fit and the source on [t0, t1]
// (corners of both at `corners`), and the same-parameter distance (the fit
// keeps the source's parameter).
void ExpectFollows(const BCURVE_DATA* fit, const Handle(Geom_Curve) & source, double t0, double t1,
                   const std::vector<double>& corners = {}) {
    const auto [f0, f1] = RangeOf(fit);
    EXPECT_NEAR(f0, t0, 1e-12);
    EXPECT_NEAR(f1, t1, 1e-12);
    std::vector<double> ends{t0};
    ends.insert(ends.end(), corners.begin(), corners.end());
    ends.push_back(t1);
    const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(fit);
    EXPECT_LE(LargestDistance(twin, t0, t1, source, ends), kTol);
    EXPECT_LE(LargestDistance(source, t0, t1, twin, ends), kTol);
    double worst = 0.0;
    for (int i = 0; i <= 600; ++i) {
        const double t = t0 + (t1 - t0) * i / 600;
        worst = std::max(worst, twin->Value(t).Distance(source->Value(t)));
    }
    EXPECT_LE(worst, kTol);
}

// Multiplicity of the knot value v in a record.
int Multiplicity(const BCURVE_DATA* c, double v) {
    int m = 0;
    for (int i = 0; i < c->pole_count + c->order; ++i)
        if (std::fabs(c->knots[i] - v) < 1e-12) ++m;
    return m;
}

// A kinked cubic: a triple knot at 0.5 with a corner there.
BCURVE_DATA* KinkedCubic() {
    return testsupport::MakePolynomialCurve(
        4, {0, 0, 0, 0, 0.25, 0.5, 0.5, 0.5, 0.75, 1, 1, 1, 1},
        {{0, 0, 0}, {1, 2, 0}, {2, 3, 1}, {3, 1, 0}, {4, 0, 0}, {5, 2, -1}, {6, 3, 0}, {7, 0, 2}, {8, 1, 0}});
}

// A 3D polyline as a degree-1 B-curve: every interior knot is a corner.
BCURVE_DATA* Polyline() {
    return testsupport::MakePolynomialCurve(2, {0, 0, 1, 2, 3, 4, 4},
                                            {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 1}, {1, 1, 2}});
}

TEST(BcurveFitFromCurve, BrokenCurvesAreFittedPieceByPieceAndFollowEveryCorner) {
    struct Case {
        const char* name;
        BCURVE_DATA* (*make)();
        double t0, t1;
        std::vector<double> corners;  // breaks inside [t0, t1]
    };
    const Case cases[] = {
        {"kinked cubic, whole range", KinkedCubic, 0.0, 1.0, {0.5}},
        {"kinked cubic, sub-range across the corner", KinkedCubic, 0.3, 0.8, {0.5}},
        {"polyline, whole range", Polyline, 0.0, 4.0, {1, 2, 3}},
        {"polyline, sub-range", Polyline, 0.5, 2.5, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::MemoryBalance balance;
        Curve source(c.make());
        ASSERT_TRUE(source);
        BCURVE_DATA* record = source.get();
        Evaluator ev(ev09p1(record));
        source.release();  // the evaluator owns the record
        const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(record);
        Fit f = FitEvaluator(ev.get(), c.t0, c.t1);
        ASSERT_TRUE(f.curve);
        EXPECT_EQ(f.status, 0);
        EXPECT_LE(f.errors[0], kTol);
        ExpectFollows(f.curve.get(), twin, c.t0, c.t1, c.corners);
        // A corner of the fit at each break: the pieces meet there with C0 knots.
        for (double b : c.corners) EXPECT_GE(Multiplicity(f.curve.get(), b), f.curve->order - 1) << b;
    }
}

// The caller's end derivatives hold at the ends of the whole curve only: the
// fit starts and ends with them, and the pieces meet at the corner with the
// source's own derivatives there.
TEST(BcurveFitFromCurve, EndConditionsHoldAtTheWholeCurvesEndsOnly) {
    Curve source(KinkedCubic());
    ASSERT_TRUE(source);
    const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(source.get());
    Evaluator ev(ev09p1(source.release()));
    const gp_Vec d0 = twin->DN(0.0, 1), d1 = twin->DN(1.0, 1);
    const double start[3] = {d0.X(), d0.Y(), d0.Z()}, end[3] = {d1.X(), d1.Y(), d1.Z()};
    const double range[2] = {0.0, 1.0}, tol[2] = {kTol, 0.1};
    BCURVE_DATA* out = nullptr;
    double errors[2];
    int status = -1;
    BCURVE_fit_from_curve(nullptr, ev.get(), EvaluatorPoint, range, tol, BSRF_END_DERIVATIVE, start,
                          BSRF_END_DERIVATIVE, end, 0, &out, errors, &status);
    Curve fit(out);
    ASSERT_TRUE(fit);
    EXPECT_EQ(status, 0);
    const Handle(Geom_BSplineCurve) fitted = testsupport::ToOcc(fit.get());
    EXPECT_LT((fitted->DN(0.0, 1) - d0).Magnitude(), 1e-8 * d0.Magnitude());
    EXPECT_LT((fitted->DN(1.0, 1) - d1).Magnitude(), 1e-8 * d1.Magnitude());
    // Either side of the corner: the source's one-sided derivatives, not the
    // caller's end conditions (which differ from them by 12 and more).
    for (const double t : {0.5 - 1e-7, 0.5 + 1e-7}) {
        const gp_Vec want = twin->DN(t, 1), got = fitted->DN(t, 1);
        EXPECT_LT((got - want).Magnitude(), 1.0) << t;
        EXPECT_GT((got - (t < 0.5 ? d1 : d0)).Magnitude(), 5.0) << t;
    }
}

TEST(BcurveFitFromCurve, OnlyPositionBreaksSplitTheCurve) {
    // A double knot of a cubic keeps the tangent continuous: no break, one piece.
    Curve source(testsupport::MakePolynomialCurve(4, {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1},
                                                  {{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 0, 0}, {4, 1, 0}, {5, 0, 0}}));
    const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(source.get());
    Evaluator ev(ev09p1(source.get()));
    Fit f = FitEvaluator(ev.get(), 0.0, 1.0);
    ASSERT_TRUE(f.curve);
    EXPECT_EQ(f.status, 0);
    EXPECT_LT(Multiplicity(f.curve.get(), 0.5), f.curve->order - 1);
    ExpectFollows(f.curve.get(), twin, 0.0, 1.0);
    // Its only breaks are its two ends: over a range reaching past them (the
    // curve continues beyond its knots) it is still fitted in one piece.
    Fit wide = FitEvaluator(ev.get(), -0.25, 1.25);
    ASSERT_TRUE(wide.curve);
    EXPECT_EQ(wide.status, 0);
    for (const double end : {0.0, 1.0}) EXPECT_LT(Multiplicity(wide.curve.get(), end), wide.curve->order - 1) << end;
    ev0951(ev.release());
}

TEST(BcurveFitFromCurve, ClosedCurveIsFittedOverItsWholeRange) {
    const double centre[3] = {1, 2, 3}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    constexpr double kRadius = 5.0;
    Evaluator arc(ev05p1(ev05p0(0.0, 2 * std::numbers::pi, centre, kRadius, x, y)));
    ASSERT_TRUE(arc);
    Fit f = FitEvaluator(arc.get(), 0.0, 2 * std::numbers::pi);
    ASSERT_TRUE(f.curve);
    EXPECT_EQ(f.status, 0);
    const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(f.curve.get());
    EXPECT_LE(twin->Value(0.0).Distance(twin->Value(2 * std::numbers::pi)), 1e-12);
    // Distance to the exact circle at dense samples of the fit.
    double worst = 0.0;
    for (int i = 0; i <= 1000; ++i) {
        const gp_Pnt p = twin->Value(2 * std::numbers::pi * i / 1000);
        const double radial = std::hypot(p.X() - centre[0], p.Y() - centre[1]) - kRadius;
        worst = std::max(worst, std::hypot(radial, p.Z() - centre[2]));
    }
    EXPECT_LE(worst, kTol);
}

TEST(BcurveFitFromCurve, PeriodicBcurveIsFittedAsOneClosedPiece) {
    const double pts[] = {4, 0, 0, 2, 3, 1, -2, 3, 0, -4, 0, -1, -2, -3, 0, 2, -3, 1};
    int st = 0;
    Curve source(BCEV_interpolate_points_periodic(6, pts, 4, BCEV_PARAM_CHORD, nullptr, &st));
    ASSERT_TRUE(source);
    double range[2];
    Evaluator ev(ev09p1(source.get()));
    evcrvp(ev.get(), range);
    Fit f = FitEvaluator(ev.get(), range[0], range[1]);
    ASSERT_TRUE(f.curve);
    EXPECT_EQ(f.status, 0);
    // The reference is the source's own evaluation, compared on the fit's samples.
    const Handle(Geom_BSplineCurve) twin = testsupport::ToOcc(f.curve.get());
    double worst = 0.0;
    for (int i = 0; i <= 600; ++i) {
        const double t = range[0] + (range[1] - range[0]) * i / 600;
        double e[3];
        ASSERT_EQ(evcrve(ev.get(), 0, t, e), 0);
        worst = std::max(worst, twin->Value(t).Distance(gp_Pnt(e[0], e[1], e[2])));
    }
    EXPECT_LE(worst, kTol);
    EXPECT_LE(twin->Value(range[0]).Distance(twin->Value(range[1])), 1e-9);
    ev0951(ev.release());
}

// A point function that fails (not finite) beyond a parameter.
void FailsBeyondOne(void*, CALC_CURVE_struct_s* curve, double t, Point3* p) {
    if (t > 1.5) {
        *p = {testsupport::kNaN, 0, 0};
        return;
    }
    EvaluatorPoint(nullptr, curve, t, p);
}

TEST(BcurveFitFromCurve, FailedPieceFailsTheWholeFitAndFreesTheOthers) {
    testsupport::MemoryBalance balance;
    Evaluator ev(ev09p1(Polyline()));
    BCURVE_DATA* out = nullptr;
    const double range[2] = {0.0, 4.0}, tol[2] = {kTol, 0.1};
    double errors[2] = {-1, -1};
    int status = -1;
    BCURVE_fit_from_curve(nullptr, ev.get(), FailsBeyondOne, range, tol, 0, nullptr, 0, nullptr, 0, &out, errors,
                          &status);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(status, 2);
    // The errors are the caller's to take or not, on either outcome.
    status = -1;
    BCURVE_fit_from_curve(nullptr, ev.get(), FailsBeyondOne, range, tol, 0, nullptr, 0, nullptr, 0, &out, nullptr,
                          &status);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(status, 2);
    BCURVE_fit_from_curve(nullptr, ev.get(), EvaluatorPoint, range, tol, 0, nullptr, 0, nullptr, 0, &out, nullptr,
                          &status);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(status, 0);
    ev0952(out);
}

// The polyline with smooth bumps across z on some of its spans, zero with a
// zero slope at the span ends (so the pieces still meet), and optionally a
// jump inside the second span that no fit can follow.
struct Bumps {
    double height[4];  // on the spans [0, 1], [1, 2], [2, 3], [3, 4]
    bool jump;         // a step of 1 in z at t = 1.5
};

void BumpedPolyline(void* user, CALC_CURVE_struct_s* curve, double t, Point3* p) {
    const Bumps& b = *static_cast<const Bumps*>(user);
    EvaluatorPoint(nullptr, curve, t, p);
    const int span = std::clamp(static_cast<int>(std::floor(t)), 0, 3);
    const double s = std::sin(std::numbers::pi * (t - span));
    p->z += b.height[span] * s * s;
    if (b.jump && t > 1.5 && t < 2.0) p->z += 1.0;
}

// The bumped polyline failing (not finite) beyond t = 1.5.
void BumpedThenFails(void* user, CALC_CURVE_struct_s* curve, double t, Point3* p) {
    BumpedPolyline(user, curve, t, p);
    if (t > 1.5) p->z = testsupport::kNaN;
}

// A fit that fails on its second piece hands back no curve and no errors, not
// those of the first piece, which was fitted with errors of its own.
TEST(BcurveFitFromCurve, FailedFitReportsNoErrors) {
    Evaluator ev(ev09p1(Polyline()));
    Bumps bumps{{0.4, 0.0, 0.0, 0.0}, false};
    const double range[2] = {0.0, 4.0}, tol[2] = {kTol, 0.1};
    BCURVE_fit_context_s context{&bumps, ev.get(), BumpedThenFails};
    double first[2] = {0, 0};
    int st = -1;
    const double interval[2] = {0.0, 1.0};
    Curve piece(
        BSRF_crvfit_b(BCURVE_fit_sample, &context, interval, 0, nullptr, tol, 0, nullptr, 0, nullptr, 0, first, &st));
    ASSERT_TRUE(piece);
    ASSERT_GT(first[0], 0.0);
    ASSERT_GT(first[1], 0.0);

    BCURVE_DATA* out = nullptr;
    double errors[2] = {-1, -1};
    int status = -1;
    BCURVE_fit_from_curve(&bumps, ev.get(), BumpedThenFails, range, tol, 0, nullptr, 0, nullptr, 0, &out, errors,
                          &status);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(status, 0);
    EXPECT_EQ(errors[0], 0.0);
    EXPECT_EQ(errors[1], 0.0);
}

// Over a broken curve, the errors handed back are the largest position error
// and the largest angle error over the pieces, and the status is the pieces'
// (the first that is not met): each piece is fitted here on its own, with the
// caller's end conditions on the whole curve's ends only, as the reference.
TEST(BcurveFitFromCurve, BrokenCurveReportsTheLargestErrorsAndThePiecesStatus) {
    struct Case {
        const char* name;
        Bumps bumps;
        int status;
    };
    const Case cases[] = {
        {"bumps on the second and the last span", {{0.0, 0.4, 0.0, 0.002}, false}, 0},
        {"the second span cannot be met", {{0.0, 0.0, 0.0, 0.002}, true}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::MemoryBalance balance;
        Evaluator ev(ev09p1(Polyline()));
        Bumps bumps = c.bumps;
        const double tol[2] = {kTol, 0.1};
        const int kind = BSRF_END_TANGENT;

        // Reference: the pieces [k, k + 1] fitted one by one.
        BCURVE_fit_context_s context{&bumps, ev.get(), BumpedPolyline};
        double piece[4][2];
        int pieceStatus[4];
        for (int k = 0; k < 4; ++k) {
            const double interval[2] = {double(k), double(k + 1)};
            Curve fit(BSRF_crvfit_b(BCURVE_fit_sample, &context, interval, 0, nullptr, tol, k == 0 ? kind : 0,
                                    nullptr, k == 3 ? kind : 0, nullptr, 0, piece[k], &pieceStatus[k]));
            ASSERT_TRUE(fit) << k;
        }
        double largest[2] = {0.0, 0.0};
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < 2; ++e) largest[e] = std::max(largest[e], piece[k][e]);
        // The fixture tells the largest from the first, the last and the sum.
        for (int e = 0; e < 2; ++e) {
            ASSERT_GT(largest[e], piece[0][e] + piece[3][e]) << e;
            ASSERT_GT(piece[3][e], 0.0) << e;
        }
        ASSERT_EQ(pieceStatus[1], c.status);
        ASSERT_EQ(pieceStatus[3], 0);

        BCURVE_DATA* out = nullptr;
        const double range[2] = {0.0, 4.0};
        double errors[2] = {1e9, 1e9};  // the largest starts from 0, not from what was there
        int status = -1;
        BCURVE_fit_from_curve(&bumps, ev.get(), BumpedPolyline, range, tol, kind, nullptr, kind, nullptr, 0, &out,
                              errors, &status);
        Curve fit(out);
        ASSERT_TRUE(fit);
        EXPECT_EQ(status, c.status);
        EXPECT_DOUBLE_EQ(errors[0], largest[0]);
        EXPECT_DOUBLE_EQ(errors[1], largest[1]);
        const auto [f0, f1] = RangeOf(fit.get());
        EXPECT_NEAR(f0, 0.0, 1e-12);
        EXPECT_NEAR(f1, 4.0, 1e-12);
    }
}

TEST(BcurveFitFromCurve, RefusesBadInputBeforeSampling) {
    static int calls;
    auto counting = [](void*, CALC_CURVE_struct_s*, double t, Point3* p) {
        ++calls;
        *p = {t, 0, 0};
    };
    const double good[3] = {1, 0, 0}, bad[3] = {testsupport::kNaN, 0, 0};
    struct Case {
        const char* name;
        double r0, r1, tol;
        int start_kind;
        const double* start_data;
        int degree;
    };
    const Case cases[] = {
        {"tolerance NaN", 0, 1, testsupport::kNaN, 0, nullptr, 0},
        {"tolerance infinite", 0, 1, testsupport::kInf, 0, nullptr, 0},
        {"tolerance zero", 0, 1, 0.0, 0, nullptr, 0},
        {"range reversed", 1, 0, kTol, 0, nullptr, 0},
        {"range empty", 1, 1, kTol, 0, nullptr, 0},
        {"range not finite", 0, testsupport::kInf, kTol, 0, nullptr, 0},
        {"kind unknown", 0, 1, kTol, 3, good, 0},
        {"kind negative", 0, 1, kTol, -1, good, 0},
        {"derivative without data", 0, 1, kTol, BSRF_END_DERIVATIVE, nullptr, 0},
        {"derivative not finite", 0, 1, kTol, BSRF_END_DERIVATIVE, bad, 0},
        {"degree negative", 0, 1, kTol, 0, nullptr, -1},
        {"degree too high", 0, 1, kTol, 0, nullptr, BCEV_MAX_ORDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::MemoryBalance balance;
        calls = 0;
        BCURVE_DATA* out = reinterpret_cast<BCURVE_DATA*>(&calls);  // must be cleared
        const double range[2] = {c.r0, c.r1}, tol[2] = {c.tol, 0.1};
        double errors[2] = {-1, -1};
        int status = -1;
        BCURVE_fit_from_curve(nullptr, nullptr, counting, range, tol, c.start_kind, c.start_data, 0, nullptr, c.degree,
                              &out, errors, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(calls, 0);
    }
    // No point function, result, range or tolerances.
    BCURVE_DATA* out = nullptr;
    const double range[2] = {0, 1}, tol[2] = {kTol, 0.1};
    int status = -1;
    BCURVE_fit_from_curve(nullptr, nullptr, nullptr, range, tol, 0, nullptr, 0, nullptr, 0, &out, nullptr, &status);
    EXPECT_EQ(status, 1);
    status = -1;
    BCURVE_fit_from_curve(nullptr, nullptr, counting, range, tol, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &status);
    EXPECT_EQ(status, 1);
    status = -1;
    BCURVE_fit_from_curve(nullptr, nullptr, counting, nullptr, tol, 0, nullptr, 0, nullptr, 0, &out, nullptr, &status);
    EXPECT_EQ(status, 1);
    status = -1;
    BCURVE_fit_from_curve(nullptr, nullptr, counting, range, nullptr, 0, nullptr, 0, nullptr, 0, &out, nullptr, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, nullptr);
    // A caller that takes no status is refused all the same.
    const double reversed[2] = {1, 0};
    out = reinterpret_cast<BCURVE_DATA*>(&calls);
    BCURVE_fit_from_curve(nullptr, nullptr, counting, reversed, tol, 0, nullptr, 0, nullptr, 0, &out, nullptr, nullptr);
    EXPECT_EQ(out, nullptr);
}

// p(t) = (t², t, 0): a forward difference of step h gives 2t + h in x, a
// backward one 2t - h, so the derivatives show the step and its direction.
void Parabola(void*, CALC_CURVE_struct_s*, double t, Point3* p) { *p = {t * t, t, 0}; }

TEST(BcurveFitSample, DifferencesFollowTheSamplingRule) {
    BCURVE_fit_context_s context{nullptr, nullptr, Parabola};
    struct Case {
        const char* name;
        double a, b;
        int count, kind;
        std::vector<double> sample_t;  // parameters of the samples
        std::vector<double> deriv_x;   // x of the derivatives, packed
    };
    const double h = 1e-4;
    const double tiny = 1e-5;  // interval with steps of 5e-6: h = 5e-7
    const Case cases[] = {
        {"kind 2: forward, the last backward", 0, 1, 3, 2, {0, 0.5, 1}, {h, 1 + h, 2 - h}},
        {"kind 1: the ends only", 0, 1, 3, 1, {0, 0.5, 1}, {h, 2 - h}},
        {"kind 0: none", 0, 1, 3, 0, {0, 0.5, 1}, {}},
        {"one sample: b, with a backward derivative", 0, 1, 1, 1, {1}, {2 - h}},
        {"short steps: a tenth of the step",
         1,
         1 + tiny,
         3,
         2,
         {1, 1 + tiny / 2, 1 + tiny},
         {2 + tiny / 20, 2 + tiny + tiny / 20, 2 + 2 * tiny - tiny / 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double interval[2] = {c.a, c.b};
        std::vector<double> pts(3 * c.count, -1.0), ders(3 * c.count, -7.0);
        int status = -1;
        BCURVE_fit_sample(&context, interval, c.count, c.kind, pts.data(), ders.data(), &status);
        EXPECT_EQ(status, 0);
        for (int i = 0; i < c.count; ++i) EXPECT_NEAR(pts[3 * i + 1], c.sample_t[i], 1e-15) << i;
        for (size_t i = 0; i < c.deriv_x.size(); ++i) {
            EXPECT_NEAR(ders[3 * i], c.deriv_x[i], 1e-8) << i;
            EXPECT_NEAR(ders[3 * i + 1], 1.0, 1e-6) << i;
        }
        // Nothing written beyond the derivatives asked for.
        for (size_t i = 3 * c.deriv_x.size(); i < ders.size(); ++i) EXPECT_EQ(ders[i], -7.0);
    }
}

}  // namespace
