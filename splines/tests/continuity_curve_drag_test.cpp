// Continuity-preserving pole drags at the ends of B-curves: after each drag
// the orders kept are measured on the moved curve itself (position, tangent
// direction, curvature vector, curvature derivative along the arc), and the
// poles that may move, and those that may not, are checked; the end pole's
// neighbours carried along, the factors asked with the kept orders, targets
// along the end leg, the curve quadruples,
// the begin-drag data, a closed curve's seam measured through OpenCASCADE, and
// the drag validation by edge types.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>
#include <utility>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "numerics/ffu_pole_move.h"
#include "show/datum_view.h"
#include "show/view_clipping.h"
#include "show/work_view.h"
#include "solidops/edit_data.h"
#include "splines/ModlUtils_ContinuityEvaluator.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "continuity_drag_fixture.h"

using namespace Orvo;
using ModlUtils::ContinuityEvaluator;
using ModlUtils::ContinuityEvaluatorFactory;
using Orvo::Math::Point3;
using namespace continuitydragfixture;

TEST(ContinuityDrag, KeptOrdersHoldOnTheMovedCurve) {
    struct Case {
        const char* what;
        bool quintic;
        int edge, from_edge;  // dragged pole counted from the edge
        bool g1, g2, g3;
        std::vector<bool> moved;
    } cases[] = {
        {"cubic start, q1, G1", false, 1, 1, true, false, false, {false, true, false, false}},
        {"cubic end, q1, G2", false, 2, 1, true, true, false, {false, true, true, false}},
        {"cubic start, q2, G2", false, 1, 2, true, true, false, {false, false, true, false}},
        {"cubic end, q2, G3", false, 2, 2, true, true, true, {false, false, true, true}},
        {"quintic start, q1, G3", true, 1, 1, true, true, true, {false, true, true, true}},
        {"quintic end, q1, G3", true, 2, 1, true, true, true, {false, true, true, true}},
        {"quintic end, q2, G3", true, 2, 2, true, true, true, {false, false, true, true}},
        {"quintic start, q3, G3", true, 1, 3, true, true, true, {false, false, false, true}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        testsupport::Curve curve = t.quintic ? Quintic() : Cubic();
        const int n = curve->pole_count;
        const int pole = t.edge == 1 ? t.from_edge : n - 1 - t.from_edge;
        double range[2];
        BCEV_ask_range(curve.get(), range);
        const double at = t.edge == 1 ? range[0] : range[1];
        const Local before = Measure(curve.get(), at);
        const Point3 old = PoleOf(curve.get(), pole);
        // Off the line of the end leg, so that the projection matters.
        const double target[3] = {old.x + 0.35, old.y - 0.2, old.z + 0.25};
        bool moved[4];
        RunDrag(curve.get(), t.edge, pole, t.g1, t.g2, t.g3, target, nullptr, moved);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), t.moved);
        EXPECT_GT(Math::Distance(PoleOf(curve.get(), pole).data(), old.data()), 0.01);

        const Local after = Measure(curve.get(), at);
        EXPECT_LT(Gap(after.position, before.position), kKept);
        EXPECT_LT(Gap(after.tangent, before.tangent), kKept);
        if (t.g2 || t.g3) {
            EXPECT_LT(Gap(after.curvature, before.curvature), kKept);
        }
        if (t.g3) {
            EXPECT_NEAR(after.curvature_rate, before.curvature_rate, kKept);
        }
    }
}

TEST(ContinuityDrag, FactorsAreAskedWithTheKeptOrders) {
    // A q1 drag of the quintic's start: the factors are those of the pole-move
    // numerics asked with G2 kept when G2 or G3 is, and G3 only when G3 is.
    // With G2 alone the fitted factor of q2 is not the G3 one of q3.
    struct Case {
        const char* what;
        bool g2, g3;
    } cases[] = {{"G2", true, false}, {"G3 without the G2 flag", false, true}, {"G1", false, false}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        testsupport::Curve curve = Quintic();
        ModlCurve::BCurveData* data = ModlCurve::BCurveData::Create();
        data->SetBCurveRecord(curve.get());
        ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBCurveData(data);
        e->SetEdgeIndex(1);
        e->SetContinuity(true, true, t.g2, t.g3);
        e->InitializeMovePoleCoefficients(nullptr, curve.get());
        e->SetupCurveG1G2G3BeginDragData(1, curve.get());
        const Point3 old = PoleOf(curve.get(), 1);
        const double target[3] = {old.x + 0.35, old.y - 0.2, old.z + 0.25};
        e->SetProjectedPoleDragPosition(target);
        bool moved[4];
        double poles[12];
        e->ComputeCurveG1G2G3Poles(1, 0.0, curve.get(), moved, poles);
        double got[3];
        e->GetPoleFactors(got);

        Point3 p[4];
        e->GetC0Poles(0, &p[0]);
        e->GetC1Poles(0, &p[1]);
        e->GetC2Poles(0, &p[2]);
        e->GetC3Poles(0, &p[3]);
        double c[4][4];
        e->GetCoefficients(c);
        const Point3 s{target[0], target[1], target[2]};
        double want[3];
        FFU_move_pole_calc_factors(1, 6, t.g2 || t.g3, t.g3, 1, &p[0], &p[1], &p[2], &p[3], c, e->GetBetaFactor(),
                                   e->GetGammaFactor(), -1.0, &s, true, want);
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(got[k], want[k]) << k;
        if (t.g2 || t.g3) {
            EXPECT_NE(got[1], 0.0);  // q2 fitted
        }
        EXPECT_EQ(got[2] != 0.0, t.g3);  // q3 fitted only with G3
        OM_delete_object(e);
        OM_delete_object(data);
    }
}

TEST(ContinuityDrag, EndPoleDragCarriesItsNeighboursAlong) {
    // q0 dragged by V with G1 (G2, G3) kept: q0, q1 (q2, q3) move by V, so the
    // end moves by V and its tangent (curvature, curvature rate) stay. A pole
    // is carried only where the order can hold it: q3 from order 4, q2 from
    // order 3.
    struct Case {
        const char* what;
        int order;  // 2, 3, 4 or 6
        int kept;   // highest order kept
        std::vector<bool> moved;
    } cases[] = {
        {"quintic, G1", 6, 1, {true, true, false, false}},  {"quintic, G2", 6, 2, {true, true, true, false}},
        {"quintic, G3", 6, 3, {true, true, true, true}},    {"cubic, G3", 4, 3, {true, true, true, true}},
        {"quadratic, G3", 3, 3, {true, true, true, false}}, {"polyline, G2", 2, 2, {true, true, false, false}},
        {"polyline, G3", 2, 3, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Curve curve;
        if (c.order == 6) curve = Quintic();
        if (c.order == 4) curve = Cubic();
        if (c.order == 3)
            curve.reset(testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 2, 2, 2},
                                                         {{0, 0, 0}, {1, 0.5, 0.2}, {2, -0.3, 0.5}, {3, 1, 0}}));
        if (c.order == 2)
            curve.reset(testsupport::MakePolynomialCurve(2, {0, 0, 1, 2, 3, 3},
                                                         {{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0.5}, {3, 1, 0}}));
        const Local before = Measure(curve.get(), 0.0);
        const double v[3] = {0.1, -0.3, 0.2};
        const double target[3] = {0, 0, 0};
        bool moved[4];
        RunDrag(curve.get(), 1, 0, true, c.kept >= 2, c.kept >= 3, target, v, moved);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), c.moved);
        if (c.kept > c.order - 1) continue;  // an order the curve cannot show
        const Local after = Measure(curve.get(), 0.0);
        EXPECT_LT(Gap(after.position, {before.position.x + v[0], before.position.y + v[1], before.position.z + v[2]}),
                  kKept);
        EXPECT_LT(Gap(after.tangent, before.tangent), kKept);
        if (c.kept >= 2) { EXPECT_LT(Gap(after.curvature, before.curvature), kKept); }
        if (c.kept >= 3) { EXPECT_NEAR(after.curvature_rate, before.curvature_rate, kKept); }
    }
}

// A target on the end leg's line, off the dragged pole by a multiple of the
// leg q0 -> q1, is where the dragged pole lands: the drag measure is taken
// from the pole's own begin-drag position.
TEST(ContinuityDrag, ATargetAlongTheEndLegIsReached) {
    struct Case {
        const char* what;
        bool quintic;
        int from_edge;
        bool g2, g3;
    } cases[] = {
        {"cubic, q1, G1", false, 1, false, false},
        {"cubic, q2, G2", false, 2, true, false},
        {"quintic, q2, G3", true, 2, true, true},
        {"quintic, q3, G3", true, 3, true, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        testsupport::Curve curve = t.quintic ? Quintic() : Cubic();
        const Point3 q0 = PoleOf(curve.get(), 0), q1 = PoleOf(curve.get(), 1);
        const Point3 old = PoleOf(curve.get(), t.from_edge);
        const double target[3] = {old.x + 0.3 * (q1.x - q0.x), old.y + 0.3 * (q1.y - q0.y),
                                  old.z + 0.3 * (q1.z - q0.z)};
        bool moved[4];
        RunDrag(curve.get(), 1, t.from_edge, true, t.g2, t.g3, target, nullptr, moved);
        ASSERT_TRUE(moved[t.from_edge]);
        EXPECT_LT(Math::Distance(PoleOf(curve.get(), t.from_edge).data(), target), 1e-12);
    }
}

TEST(ContinuityDrag, WhatMayNotMove) {
    struct Case {
        const char* what;
        int order, edge, pole;
        bool g1, g2, g3;
        std::vector<bool> moved;
    } cases[] = {
        // Three poles: q3 does not exist, so G3 moves no fourth pole.
        {"three poles, q1 from the start, G3", 3, 1, 1, true, true, true, {false, true, true, false}},
        // Only G0 kept: the end pole's drag flags nothing (the caller moves it).
        {"end pole, G0 only", 4, 2, 6, false, false, false, {false, false, false, false}},
        // Five places from the end: its own quadruple, nothing moves.
        {"pole five from the end", 4, 2, 1, true, true, true, {false, false, false, false}},
        // A curve has no third edge: nothing moves rather than poles from wrong coefficients.
        {"edge 3 of a curve", 4, 3, 1, true, true, false, {false, false, false, false}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        testsupport::Curve curve = t.order == 3 ? testsupport::Curve(testsupport::MakePolynomialCurve(
                                                      3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}))
                                                : Cubic();
        const double target[3] = {0.5, 0.9, -0.4};
        bool moved[4];
        RunDrag(curve.get(), t.edge, t.pole, t.g1, t.g2, t.g3, target, nullptr, moved);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), t.moved);
    }
}

TEST(ContinuityDrag, TangentDragWithG1OnlySlidesQ1AlongItsLeg) {
    testsupport::Curve curve = Cubic();
    const Point3 q0 = PoleOf(curve.get(), 0), q1 = PoleOf(curve.get(), 1), q2 = PoleOf(curve.get(), 2);
    const double target[3] = {q1.x + 0.5, q1.y + 0.4, q1.z - 0.3};
    bool moved[4];
    RunDrag(curve.get(), 1, 1, true, false, false, target, nullptr, moved);
    const Point3 now = PoleOf(curve.get(), 1);
    // On the line q0 -> q1, at the target's projection onto it.
    const double leg[3] = {q1.x - q0.x, q1.y - q0.y, q1.z - q0.z};
    const double to_target[3] = {target[0] - q0.x, target[1] - q0.y, target[2] - q0.z};
    const double f = Math::Dot(to_target, leg) / Math::Dot(leg, leg);
    EXPECT_NEAR(now.x, q0.x + f * leg[0], 1e-12);
    EXPECT_NEAR(now.y, q0.y + f * leg[1], 1e-12);
    EXPECT_NEAR(now.z, q0.z + f * leg[2], 1e-12);
    EXPECT_EQ(Math::Distance(PoleOf(curve.get(), 2).data(), q2.data()), 0.0);
}

TEST(ContinuityDrag, NoCoefficientsMoveNothing) {
    // A drag set up without its coefficients (no record was given to them)
    // moves nothing instead of dividing by their zeros.
    testsupport::Curve curve = Quintic();
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    e->SetEdgeIndex(1);
    e->SetContinuity(true, true, true, true);
    e->InitializeMovePoleCoefficients(nullptr, nullptr);
    e->SetupCurveG1G2G3BeginDragData(1, curve.get());
    const double target[3] = {1, 1, 1};
    e->SetProjectedPoleDragPosition(target);
    bool moved[4] = {true, true, true, true};
    double poles[12];
    e->ComputeCurveG1G2G3Poles(1, 0.0, curve.get(), moved, poles);
    EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    for (double p : poles) EXPECT_TRUE(std::isfinite(p));
    OM_delete_object(e);
}

// The quadruple of a curve pole: the four poles from the end when the pole is
// one of them, its own four otherwise (seven poles, n - i = 4 the last of the
// end's own).
TEST(ContinuityDrag, CurveQuadruplesFollowTheEnd) {
    testsupport::Curve curve = Cubic();
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    struct Case {
        int edge, i;
        std::vector<int> index;
        int dragged;
    } cases[] = {{1, 0, {0, 1, 2, 3}, 0}, {1, 3, {0, 1, 2, 3}, 3}, {1, 4, {4, 5, 6, -1}, 4},
                 {2, 6, {6, 5, 4, 3}, 0}, {2, 3, {6, 5, 4, 3}, 3}, {2, 2, {2, 1, 0, -1}, 4}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << t.edge << " pole " << t.i);
        e->SetEdgeIndex(t.edge);
        e->GetCurveQuadruplePoles(t.i, curve.get());
        int index[4];
        e->GetQuadruplePoleIndex(index);
        EXPECT_EQ(std::vector<int>(index, index + 4), t.index);
        EXPECT_EQ(e->GetPoleDraggedIndex(), t.dragged);
    }
    OM_delete_object(e);
}

TEST(ContinuityDrag, BeginDragDataAndColumnArrays) {
    DSS_VIEW_close_all();
    VIEW_base* view = DSS_VIEW_open("Front");
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    view->SetMatrix(front);
    testsupport::Curve curve(
        testsupport::MakePolynomialCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}));
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    e->SetEdgeIndex(2);
    e->SetupCurveG1G2G3BeginDragData(1, curve.get());
    double m[9];
    e->GetViewPlaneMatrix(m);
    EXPECT_EQ(std::vector<double>(m, m + 9), std::vector<double>(front, front + 9));
    int index[4];
    e->GetQuadruplePoleIndex(index);
    EXPECT_EQ(std::vector<int>(index, index + 4), (std::vector<int>{2, 1, 0, -1}));
    EXPECT_EQ(e->GetPoleDraggedIndex(), 1);
    EXPECT_EQ(e->GetConstraintColumnIndex(), 1);
    Point3 p{7, 7, 7};
    e->GetC0Poles(0, &p);
    EXPECT_EQ(p.x, 2.0);
    e->GetC0Poles(1, &p);  // beyond the points held: untouched
    EXPECT_EQ(p.x, 2.0);
    e->SetC3PolesArraySize(3);
    const Point3 q{4, 5, 6};
    e->SetC3Poles(2, &q);
    e->SetC3Poles(3, &q);  // beyond: nothing written
    Point3 r;
    e->GetC3Poles(2, &r);
    EXPECT_EQ(r.z, 6.0);
    // Before the first point, or no point given: nothing read or written.
    Point3 before{8, 8, 8};
    e->GetC3Poles(-1, &before);
    EXPECT_EQ(before.x, 8.0);
    e->SetC3Poles(-1, &q);
    e->GetC3Poles(0, nullptr);
    e->SetC3Poles(0, nullptr);
    Point3 first{1, 1, 1};
    e->GetC3Poles(0, &first);
    EXPECT_EQ(first.x, 0.0);  // as sized, never written
    e->CleanUpSurfaceG1G2G3DragData();
    Point3 s{9, 9, 9};
    e->GetC3Poles(0, &s);
    EXPECT_EQ(s.x, 9.0);
    OM_delete_object(e);
    DSS_VIEW_close_all();
}

// ---- Closed and wrapping curves and surfaces, measured through OpenCASCADE ------------

namespace {

// Position, tangent and curvature of a curve as OpenCASCADE evaluates it.
Local OccLocal(const Handle(Geom_BSplineCurve) & c, double t) {
    gp_Pnt p;
    gp_Vec d1, d2, d3;
    c->D3(t, p, d1, d2, d3);
    const double d[12] = {p.X(), p.Y(), p.Z(), d1.X(), d1.Y(), d1.Z(), d2.X(), d2.Y(), d2.Z(), d3.X(), d3.Y(), d3.Z()};
    return LocalOf(d);
}

// A closed cubic on clamped knots whose ends meet with C2 at the seam: a
// wrapping cubic of seven poles written with clamped ends.
testsupport::Curve ClosedCubic() {
    TColgp_Array1OfPnt poles(1, 7);
    for (int i = 0; i < 7; ++i) {
        const double a = 2.0 * M_PI * i / 7.0;
        poles.SetValue(i + 1,
                       gp_Pnt((3.0 + 0.5 * std::sin(2 * i)) * std::cos(a), 2.0 * std::sin(a), 0.4 * std::cos(3 * i)));
    }
    TColStd_Array1OfReal knots(1, 8);
    TColStd_Array1OfInteger mults(1, 8);
    for (int k = 0; k < 8; ++k) {
        knots.SetValue(k + 1, k + 0.2 * std::sin(k));
        mults.SetValue(k + 1, 1);
    }
    Handle(Geom_BSplineCurve) wrapping = new Geom_BSplineCurve(poles, knots, mults, 3, true);
    wrapping->SetNotPeriodic();
    wrapping->Segment(wrapping->FirstParameter(), wrapping->LastParameter());  // clamped ends
    std::vector<Point3> p;
    for (int i = 1; i <= wrapping->NbPoles(); ++i) {
        const gp_Pnt q = wrapping->Pole(i);
        p.push_back({q.X(), q.Y(), q.Z()});
    }
    TColStd_Array1OfReal flat(1, wrapping->NbPoles() + 4);
    wrapping->KnotSequence(flat);
    std::vector<double> k(flat.begin(), flat.end());
    return testsupport::Curve(testsupport::MakePolynomialCurve(4, k, p, /*closure=*/1));
}

}  // namespace

TEST(ContinuityDrag, ClosedCurveKeepsItsSeam) {
    // A closed curve on clamped knots has two ends, and each is the other's
    // neighbour: a drag that keeps G2 at one end keeps the curve closed and
    // its seam C2-smooth in position, tangent and curvature.
    struct Case {
        int edge, from_edge;
        bool g3;
        std::vector<bool> moved;
    } cases[] = {{1, 1, false, {false, true, true, false}},
                 {2, 1, false, {false, true, true, false}},
                 {1, 2, true, {false, false, true, true}},
                 {2, 3, true, {false, false, false, true}}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << t.edge << ", q" << t.from_edge);
        testsupport::Curve curve = ClosedCubic();
        ASSERT_TRUE(curve);
        ASSERT_EQ(em0928(curve->pole_count, curve->order, curve->knots), 0);
        const int n = curve->pole_count;
        Handle(Geom_BSplineCurve) reference = testsupport::ToOcc(curve.get());
        const double t0 = reference->FirstParameter(), t1 = reference->LastParameter();
        const Local seam = OccLocal(reference, t0);

        ModlCurve::BCurveData* data = ModlCurve::BCurveData::Create();
        data->SetBCurveRecord(curve.get());
        ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBCurveData(data);
        e->SetEdgeIndex(t.edge);
        e->SetContinuity(true, true, true, t.g3);
        const int kept = t.g3 ? 3 : 2;
        const int types[4] = {kept, kept, 4, 4};
        e->SetAllContinuityTypes(types);
        const int pole = t.edge == 1 ? t.from_edge : n - 1 - t.from_edge;
        EXPECT_TRUE(e->KeepContinuityDragValidation(true, pole));
        OM_delete_object(e);
        OM_delete_object(data);

        const Point3 old = PoleOf(curve.get(), pole);
        const double target[3] = {old.x + 0.4, old.y - 0.3, old.z + 0.2};
        bool moved[4];
        RunDrag(curve.get(), t.edge, pole, true, true, t.g3, target, nullptr, moved);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), t.moved);
        EXPECT_GT(Math::Distance(PoleOf(curve.get(), pole).data(), old.data()), 0.01);

        reference = testsupport::ToOcc(curve.get());
        const Local start = OccLocal(reference, t0), end = OccLocal(reference, t1);
        for (const Local* at : {&start, &end}) {
            EXPECT_LT(Gap(at->position, seam.position), kKept);
            EXPECT_LT(Gap(at->tangent, seam.tangent), kKept);
            EXPECT_LT(Gap(at->curvature, seam.curvature), kKept);
        }
    }
}

TEST(ContinuityDrag, CurveDragValidationByEdgeTypes) {
    // Ten poles: the first half asks the start edge's type, the second half
    // the end edge's.
    std::vector<double> knots(4, 0.0);
    std::vector<Point3> poles;
    for (int i = 1; i <= 6; ++i) knots.push_back(i);
    knots.insert(knots.end(), 4, 7.0);
    for (int i = 0; i < 10; ++i) poles.push_back({double(i), std::sin(0.9 * i), 0.0});
    testsupport::Curve curve(testsupport::MakePolynomialCurve(4, knots, poles));
    ModlCurve::BCurveData* data = ModlCurve::BCurveData::Create();
    data->SetBCurveRecord(curve.get());
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBCurveData(data);
    e->SetEdgeIndex(1);
    struct Case {
        int start, end;
        std::vector<bool> answers;  // poles 0 .. 9
    } cases[] = {
        {2, 0, {true, true, true, false, false, false, false, false, false, true}},
        {3, 1, {true, true, true, true, false, false, false, false, true, true}},
        {0, 3, {true, false, false, false, false, false, true, true, true, true}},
        {1, 2, {true, true, false, false, false, false, false, true, true, true}},
        {4, 4, std::vector<bool>(10, false)},
    };
    for (const Case& t : cases) {
        const int types[4] = {t.start, t.end, 0, 0};
        e->SetAllContinuityTypes(types);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(e->KeepContinuityDragValidation(true, i), t.answers[i]) << t.start << t.end << " pole " << i;
    }
    OM_delete_object(e);
    OM_delete_object(data);
}

TEST(ContinuityDrag, SetUpWithoutARecordChangesNothing) {
    testsupport::Curve curve = Cubic();
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    e->SetEdgeIndex(1);
    e->SetupCurveG1G2G3BeginDragData(1, curve.get());
    const double marked[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    e->SetViewPlaneMatrix(marked);
    e->SetC2PolesArraySize(5);
    e->SetupCurveG1G2G3BeginDragData(1, nullptr);
    const int first[1] = {1}, second[1] = {1};
    e->SetupSurfaceG1G2G3BeginDragData(first, second, 1, nullptr);
    double m[9];
    e->GetViewPlaneMatrix(m);
    EXPECT_EQ(std::vector<double>(m, m + 9), std::vector<double>(marked, marked + 9));
    Point3 q{9, 9, 9};
    e->GetC2Poles(4, &q);  // still five points
    EXPECT_NE(q.x, 9.0);
    int index[4];
    e->GetQuadruplePoleIndex(index);
    e->GetSurfaceQuadruplePoles(5, 5, nullptr);
    e->GetCurveQuadruplePoles(5, nullptr);
    int again[4];
    e->GetQuadruplePoleIndex(again);
    EXPECT_EQ(std::vector<int>(index, index + 4), std::vector<int>(again, again + 4));
    // Neither record: the coefficients set up before stay.
    e->InitializeMovePoleCoefficients(nullptr, curve.get());
    double before[4][4], after[4][4];
    e->GetCoefficients(before);
    ASSERT_EQ(before[0][0], 1.0);
    e->InitializeMovePoleCoefficients(nullptr, nullptr);
    e->GetCoefficients(after);
    EXPECT_EQ(std::vector<double>(&after[0][0], &after[0][0] + 16),
              std::vector<double>(&before[0][0], &before[0][0] + 16));
    // No record: a drag step moves nothing, on a curve or a surface, and a
    // polyline's begin-drag points are zero.
    bool moved[4] = {true, true, true, true};
    double poles[12] = {};
    e->SetContinuity(true, true, false, false);
    e->ComputeCurveG1G2G3Poles(1, 0.0, nullptr, moved, poles);
    EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    moved[0] = true;
    e->ComputeSurfaceG1G2G3Poles(1, 1, -1.0, false, nullptr, moved, poles);
    EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    moved[0] = true;
    e->UpdateSurfacePolesOnG1G2G3Drag(1, 1, false, nullptr, moved, poles);
    EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    const double marks[6] = {1, 2, 3, 4, 5, 6};
    e->SetPolylineBeginDragPoints(marks);
    e->ComputePolylineBeginDragPoints(0, 0, 1, 0, nullptr);
    double points[6];
    e->GetPolylineBeginDragPoints(points);
    EXPECT_EQ(std::vector<double>(points, points + 6), std::vector<double>(6, 0.0));
    // A curve has two ends only: with the coefficients of its start in place,
    // a drag on any other edge moves nothing.
    const int nearEnd = curve->pole_count - 2;  // q1 from the end, where any edge but 1 looks
    e->SetEdgeIndex(3);
    e->SetupCurveG1G2G3BeginDragData(nearEnd, curve.get());
    const double target[3] = {1, 2, 3};
    e->SetProjectedPoleDragPosition(target);
    e->ComputeCurveG1G2G3Poles(nearEnd, 0.0, curve.get(), moved, poles);
    EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    OM_delete_object(e);
}
