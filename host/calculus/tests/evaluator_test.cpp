// Curve evaluators: each kind against its closed form or OpenCASCADE, closest
// points (inside, at ends, on the extension, with and without a guess), arc
// lengths and their inverse, transforms, reversal and portions.
#include "calculus/evaluator.h"

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include <cmath>
#include <limits>

#include "bedrock/memory.h"
#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;

const double kO[3] = {1, 2, 3};
const double kFrame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

Evaluator Line() {
    const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
    return Evaluator(ev03p1(ev03p0(a, b)));
}
Evaluator Arc(double a0 = 0, double a1 = M_PI) {
    return Evaluator(ev05p1(ev05p0(a0, a1, kO, 2.0, kFrame, kFrame + 3)));
}
Evaluator Conic(int kind, double l0, double l1, double k1 = 3, double k2 = 1) {
    const double lim[2] = {l0, l1};
    return Evaluator(ev06p1(ev06p0(kind, lim, kO, k1, k2, kFrame)));
}
Evaluator BCurve() { return Evaluator(ev09p1(RationalCubic())); }

// Central differences of position agree with the derivatives the evaluator gives.
void CheckDerivatives(CALC_CURVE_struct_s* c, double t) {
    double e[12], a[12], b[12];
    ASSERT_EQ(evcrve(c, 3, t, e), 0);
    const double h = 1e-5;
    ASSERT_EQ(evcrve(c, 2, t - h, a), 0);
    ASSERT_EQ(evcrve(c, 2, t + h, b), 0);
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 3; ++d) {
            const double fd = (b[3 * k + d] - a[3 * k + d]) / (2 * h);
            EXPECT_NEAR(e[3 * (k + 1) + d], fd, 1e-5 * (1 + std::fabs(fd))) << "kind " << c->type << " t " << t;
        }
}

TEST(Evaluators, KindsRangesAndDerivatives) {
    Evaluator line = Line(), arc = Arc(), ell = Conic(EVC_CONIC_ELLIPSE, -1, 2), par = Conic(EVC_CONIC_PARABOLA, -2, 3),
              hyp = Conic(EVC_CONIC_HYPERBOLA, -1, 1.5), bc = BCurve();
    struct Case {
        CALC_CURVE_struct_s* c;
        int kind;
        double lo, hi;
    } cases[] = {{line.get(), EVC_line, 0, 1},     {arc.get(), EVC_arc, 0, M_PI},       {ell.get(), EVC_ellipse, -1, 2},
                 {par.get(), EVC_parabola, -2, 3}, {hyp.get(), EVC_hyperbola, -1, 1.5}, {bc.get(), EVC_bcurve, 0, 2}};
    for (const Case& cs : cases) {
        ASSERT_NE(cs.c, nullptr);
        EXPECT_EQ(EVC_ask_curve_type(cs.c), cs.kind);
        double r[2];
        evcrvp(cs.c, r);
        EXPECT_DOUBLE_EQ(r[0], cs.lo);
        EXPECT_DOUBLE_EQ(r[1], cs.hi);
        for (double f : {0.13, 0.5, 0.77}) {
            if (cs.kind == EVC_bcurve && f == 0.5) continue;  // 1.0 is no knot, but stay off the double knot at 0.5
            CheckDerivatives(cs.c, cs.lo + f * (cs.hi - cs.lo));
        }
        double out[3];
        EXPECT_EQ(evcrve(cs.c, 0, std::numeric_limits<double>::quiet_NaN(), out), 1);
        EXPECT_EQ(evcrve(cs.c, 4, 0.5, out), 1);
    }
    // Hand values.
    double p[3];
    evcrve(arc.get(), 0, M_PI / 2, p);
    EXPECT_NEAR(p[0], 1, 1e-15);
    EXPECT_NEAR(p[1], 4, 1e-15);
    evcrve(par.get(), 0, 2, p);  // vertex + t^2/(4f) X + t Y with f = 3
    EXPECT_NEAR(p[0], 1 + 4.0 / 12, 1e-15);
    EXPECT_NEAR(p[1], 4, 1e-15);
    evcrve(hyp.get(), 0, 0, p);
    EXPECT_NEAR(p[0], 4, 1e-15);
    EVC_line_data_s ld;
    ASSERT_EQ(EVC_ask_line_data(line.get(), &ld), 0);
    EXPECT_DOUBLE_EQ(ld.length, 5);
    EXPECT_DOUBLE_EQ(ld.direction[1], 0.8);
    EVC_arc_s ad;
    EXPECT_EQ(EVC_ask_arc_data(line.get(), &ad), 1);
    ASSERT_EQ(EVC_ask_arc_data(arc.get(), &ad), 0);
    EXPECT_EQ(ad.radius, 2.0);
    EXPECT_EQ(EVC_ask_bcurve_data(bc.get())->order, 4);
}

// A null curve is refused and has no range. An open curve is evaluated past its range as it
// stands (a line runs on, a B-curve follows its end polynomial): only a
// periodic curve wraps. Each kind's record goes with its handle.
TEST(Evaluators, NoCurveNoWrapOfOpenCurvesAndRecordsFreedWithTheirHandles) {
    double p[3];
    EXPECT_EQ(evcrve(nullptr, 0, 0.5, p), 1);
    double range[2] = {7, 8};
    evcrvp(nullptr, range);  // no range, the array as it was
    EXPECT_EQ(range[0], 7.0);
    EXPECT_EQ(range[1], 8.0);
    {
        testsupport::EvaluatorMemoryBalance balance;
        Evaluator line = Line(), arc = Arc(), ell = Conic(EVC_CONIC_ELLIPSE, -1, 2), bc = BCurve();
        evcrvp(line.get(), nullptr);  // nowhere to write the range: nothing written
        EXPECT_EQ(evcrve(line.get(), -1, 1.5, p), 1);  // no derivative count below 0
        EXPECT_EQ(evcrve(line.get(), 0, 1.5, nullptr), 1);
        ASSERT_EQ(evcrve(line.get(), 0, 1.5, p), 0);
        EXPECT_DOUBLE_EQ(p[0], 4.5);
        EXPECT_DOUBLE_EQ(p[1], 6.0);
        double past[3];
        ASSERT_EQ(evcrve(bc.get(), 0, 2.5, p), 0);
        ASSERT_EQ(BCEV_evaluate(EVC_ask_bcurve_data(bc.get()), 2.5, 0, past), 0);
        EXPECT_LT(Distance(p, past), 1e-12);
    }
}

// A cubic B-curve handle keeps its last span's polynomial between calls; a
// record edited in place (callers write records directly) is followed at once.
TEST(Evaluators, ACubicHandleFollowsItsRecordEditedInPlace) {
    std::vector<double> U = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    std::vector<P4> pts;
    for (int i = 0; i < 6; ++i) pts.push_back({double(i), std::sin(i), 0.5 * i, 1.0 + 0.2 * (i % 2)});
    Evaluator h(ev09p1(MakeCurve(4, U, pts)));
    ASSERT_TRUE(h);
    BCURVE_DATA* rec = EVC_ask_bcurve_data(h.get());
    // The point alone (its own short path through the cache) and with three derivatives.
    auto same = [&](double t) {
        int status = 0;
        for (int nd : {0, 3}) {
            double a[12], b[12];
            const int sa = evcrve(h.get(), nd, t, a), sb = BCEV_evaluate(rec, t, nd, b);
            EXPECT_EQ(sa, sb) << t << " " << nd;
            if (sa == 0) {
                for (int i = 0; i < 3 * (nd + 1); ++i) EXPECT_NEAR(a[i], b[i], 1e-12 * (1 + std::fabs(b[i]))) << t;
            }
            if (nd > 0) {
                EXPECT_EQ(sa, status) << "the point and its derivatives at " << t;
            }
            status = sa;
        }
        return status;
    };
    for (double t = 1.1; t < 1.9; t += 0.1) EXPECT_EQ(same(t), 0);
    rec->poles[4 * 3 + 1] += 0.5;  // a pole of the cached span moves
    EXPECT_EQ(same(1.5), 0);
    rec->poles[4 * 3 + 3] = 1.0;  // its weight too
    EXPECT_EQ(same(1.6), 0);
    std::swap(rec->knots[4], rec->knots[5]);  // knots of the span put out of order
    EXPECT_EQ(same(1.5), 2);
}

TEST(Evaluators, BadRecordsAreRefused) {
    const double c[3] = {0, 0, 0}, nan3[3] = {NAN, 0, 0};
    EXPECT_EQ(ev05p0(0, 2 * M_PI + 1e-9, c, 1, kFrame, kFrame + 3), nullptr);
    EXPECT_NE(Evaluator(ev05p1(ev05p0(0, 2 * M_PI, c, 1, kFrame, kFrame + 3))), nullptr);
    EXPECT_EQ(ev05p0(0, 1, c, 0, kFrame, kFrame + 3), nullptr);
    EXPECT_EQ(ev03p0(c, nan3), nullptr);
    const double lim[2] = {0, 1};
    EXPECT_EQ(ev06p0(EVC_CONIC_ELLIPSE, lim, c, 1, 2, kFrame), nullptr);  // minor above major
    EXPECT_EQ(ev06p0(99, lim, c, 1, 1, kFrame), nullptr);
    // Degenerate or skewed axes would turn the circle or conic into another curve.
    const double x[3] = {1, 0, 0}, zero[3] = {0, 0, 0}, skew[3] = {0.6, 0.8, 0}, longer[3] = {0, 2, 0};
    for (const double* y : {x, zero, skew, longer, nan3}) {
        EXPECT_EQ(ev05p0(0, 1, c, 1, x, y), nullptr);
        double frame[9] = {1, 0, 0, y[0], y[1], y[2], 0, 0, 1};
        EXPECT_EQ(ev06p0(EVC_CONIC_ELLIPSE, lim, c, 2, 1, frame), nullptr);
        EXPECT_EQ(ev06p0(EVC_CONIC_PARABOLA, lim, c, 2, 0, frame), nullptr);
    }
    EXPECT_EQ(ev09p1(nullptr), nullptr);
    EXPECT_EQ(ev03p1(nullptr), nullptr);
}

TEST(Evaluators, FullCircleIsClosedAndWraps) {
    const double c[3] = {0, 0, 0};
    Evaluator circle(ev05p1(ev05p0(0, 2 * M_PI, c, 1, kFrame, kFrame + 3)));
    EXPECT_EQ(circle->closure, 1);
    double a[3], b[3];
    evcrve(circle.get(), 0, 0.5, a);
    evcrve(circle.get(), 0, 0.5 + 4 * M_PI, b);
    EXPECT_LT(Distance(a, b), 1e-12);
}

TEST(ClosestPoint, MatchesOpenCascadeOnABCurve) {
    Evaluator bc = BCurve();
    Handle(Geom_BSplineCurve) occ = ToOcc(EVC_ask_bcurve_data(bc.get()));
    const double pts[][3] = {{2, 3, 1}, {4.5, 0.5, -1}, {0, 5, 5}, {7, 2, 3}, {3, 1.2, 0.9}};
    for (const auto& P : pts) {
        double t, q[3];
        const int st = em015c(P, bc.get(), 0, 0.0, 0, &t, q);
        ASSERT_GE(st, 1);
        ASSERT_LE(st, 2);
        GeomAPI_ProjectPointOnCurve proj(gp_Pnt(P[0], P[1], P[2]), occ);
        // OpenCASCADE reports perpendicular feet only; ends compete on our side.
        double best = INFINITY;
        if (proj.NbPoints() > 0) best = proj.LowerDistance();
        for (double te : {0.0, 2.0}) {
            gp_Pnt e = occ->Value(te);
            best = std::min(best, e.Distance(gp_Pnt(P[0], P[1], P[2])));
        }
        const double d[3] = {P[0] - q[0], P[1] - q[1], P[2] - q[2]};
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), best, 1e-9);
    }
}

TEST(ClosestPoint, ClosedCurvesAnswerAParameterInsideTheRange) {
    // A guess on the other side of the seam: the search crosses it.
    const std::vector<double> pts = {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 2, 1, 0, 1, 0};
    int status = -1;
    Evaluator spline(ev09p1(BCEV_interpolate_points_periodic(5, pts.data(), 4, BCEV_PARAM_CHORD, nullptr, &status)));
    const double c0[3] = {0, 0, 0};
    Evaluator circle(ev05p1(ev05p0(0, 2 * M_PI, c0, 1, kFrame, kFrame + 3)));
    for (CALC_CURVE_struct_s* c : {spline.get(), circle.get()}) {
        ASSERT_NE(c, nullptr);
        double r[2];
        evcrvp(c, r);
        const double span = r[1] - r[0];
        for (double f : {0.002, 0.998}) {
            double p[3];
            ASSERT_EQ(evcrve(c, 0, r[0] + f * span, p), 0);
            p[2] += 0.01;
            const double guess = r[0] + (1.0 - f) * span;
            double t = -1, q[3], on[3];
            ASSERT_EQ(em015a(p, c, 1, guess, 0, &t, q), 1) << f;
            EXPECT_GE(t, r[0]);
            EXPECT_LT(t, r[1]);
            EXPECT_NEAR(t, r[0] + f * span, 1e-3 * span);
            ASSERT_EQ(evcrve(c, 0, t, on), 0);
            EXPECT_LT(Distance(on, q), 1e-12);
        }
    }
}

TEST(ClosestPoint, NeverFartherThanOpenCascadeOverACloud) {
    Evaluator bc = BCurve();
    Handle(Geom_BSplineCurve) occ = ToOcc(EVC_ask_bcurve_data(bc.get()));
    for (int i = 0; i < 300; ++i) {
        const double P[3] = {-2 + 11 * std::fmod(i * 0.618034, 1.0), -2 + 6 * std::fmod(i * 0.414214, 1.0),
                             -3 + 6 * std::fmod(i * 0.732051, 1.0)};
        double t, q[3];
        ASSERT_GE(em015c(P, bc.get(), 0, 0.0, 0, &t, q), 1);
        const gp_Pnt gp(P[0], P[1], P[2]);
        double best = std::min(gp.Distance(occ->Value(0.0)), gp.Distance(occ->Value(2.0)));
        GeomAPI_ProjectPointOnCurve proj(gp, occ);
        if (proj.NbPoints() > 0) best = std::min(best, proj.LowerDistance());
        EXPECT_LE(std::hypot(q[0] - P[0], q[1] - P[1], q[2] - P[2]), best + 1e-9) << i;
    }
}

TEST(ClosestPoint, StatusesGuessesAndExtension) {
    Evaluator line = Line();
    double t, q[3];
    const double mid[3] = {1.5, 2, 7}, beyond[3] = {6, 8, 0};
    EXPECT_EQ(em015c(mid, line.get(), 0, 0, 0, &t, q), 1);
    EXPECT_NEAR(t, 0.5, 1e-15);
    EXPECT_EQ(em015c(beyond, line.get(), 0, 0, 0, &t, q), 2);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(em015c(beyond, line.get(), 0, 0, 1, &t, q), 3);
    EXPECT_NEAR(t, 2.0, 1e-15);

    Evaluator arc = Arc(0, M_PI / 2);  // centre (1, 2, 3), radius 2
    const double below[3] = {1, -5, 3}, side[3] = {5, 6, 3};
    EXPECT_EQ(em015c(side, arc.get(), 0, 0, 0, &t, q), 1);
    EXPECT_NEAR(t, M_PI / 4, 1e-12);
    EXPECT_EQ(em015c(side, arc.get(), 1, 1.2, 0, &t, q), 1);  // from a guess
    EXPECT_NEAR(t, M_PI / 4, 1e-12);
    EXPECT_EQ(em015c(below, arc.get(), 0, 0, 0, &t, q), 2);
    EXPECT_NEAR(t, 0, 1e-12);
    EXPECT_EQ(em015c(below, arc.get(), 0, 0, 1, &t, q), 3);  // on the rest of the circle
    EXPECT_NEAR(t, -M_PI / 2, 1e-9);

    Evaluator bc = BCurve();
    double e[6];
    evcrve(bc.get(), 1, 2.0, e);
    const double ahead[3] = {e[0] + 0.01 * e[3], e[1] + 0.01 * e[4], e[2] + 0.01 * e[5]};
    EXPECT_EQ(em015c(ahead, bc.get(), 0, 0, 0, &t, q), 2);
    EXPECT_EQ(em015c(ahead, bc.get(), 0, 0, 1, &t, q), 3);
    EXPECT_GT(t, 2.0);
    const double nanp[3] = {NAN, 0, 0};
    EXPECT_EQ(em015c(nanp, bc.get(), 0, 0, 0, &t, q), -1);
    EXPECT_EQ(EVC_ask_closest_point(bc.get(), ahead, &t, q), 0);
    EXPECT_EQ(EVC_ask_closest_point(bc.get(), ahead, 1, &t, q), 0);
}

// A corner (an interior knot of full multiplicity) is a candidate of its own
// and answers its own status: it is neither a foot nor an end.
TEST(ClosestPoint, CornersCompeteAndSayWhatTheyAre) {
    // The polyline (0,0,0)-(10,0,0)-(10,10,0), and a rational cubic valley with a
    // triple knot at its bottom (3, 0, 0).
    Evaluator polyline(ev09p1(MakeCurve(2, {0, 0, 0.5, 1, 1}, {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}})));
    Evaluator cubic(ev09p1(MakeCurve(
        4, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2},
        {{0, 3, 0, 1}, {1, 1.5, 0, 1}, {2, 0.5, 0, 1}, {3, 0, 0, 1}, {4, 0.5, 0, 2}, {5, 1.5, 0, 1}, {6, 3, 0, 1}})));
    struct Case {
        const char* what;
        CALC_CURVE_struct_s* curve;
        double probe[3];
        int status;
        double t;
        double distance;
    } cases[] = {
        {"outside the polyline's corner", polyline.get(), {11, -1, 0}, EVC_CLOSEST_CORNER, 0.5, std::sqrt(2.0)},
        {"inside the polyline's corner: a foot", polyline.get(), {9, 1, 0}, 1, 0.45, 1.0},
        {"below the cubic's valley", cubic.get(), {3, -2, 0}, EVC_CLOSEST_CORNER, 1.0, 2.0},
        {"on the polyline's corner", polyline.get(), {10, 0, 0}, 1, 0.5, 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.curve) << c.what;
        double t, q[3];
        EXPECT_EQ(em015a(c.probe, c.curve, 0, 0, 0, &t, q), c.status) << c.what;
        EXPECT_NEAR(t, c.t, 1e-9) << c.what;
        EXPECT_NEAR(std::hypot(q[0] - c.probe[0], q[1] - c.probe[1], q[2] - c.probe[2]), c.distance, 1e-9) << c.what;
        EXPECT_EQ(EVC_ask_closest_point(c.curve, c.probe, &t, q), 0) << c.what;
    }
}

TEST(Length, ExactCurvesOpenCascadeAndInverse) {
    Evaluator line = Line(), arc = Arc(), ell = Conic(EVC_CONIC_ELLIPSE, 0, 2 * M_PI), bc = BCurve();
    const double r01[2] = {0, 1}, rarc[2] = {0, M_PI}, rell[2] = {0, 2 * M_PI}, rbc[2] = {0, 2};
    EXPECT_NEAR(ev_crv_length(line.get(), r01, 0), 5.0, 1e-14);
    EXPECT_NEAR(ev_crv_length(arc.get(), rarc, 0), 2 * M_PI, 1e-14);
    // Ellipse a = 3, b = 1: perimeter 13.3648932205553 (complete elliptic integral).
    EXPECT_NEAR(ev_crv_length(ell.get(), rell, 0), 13.364893220555259, 1e-9);
    Handle(Geom_BSplineCurve) occ = ToOcc(EVC_ask_bcurve_data(bc.get()));
    GeomAdaptor_Curve ad(occ);
    const double occLen = GCPnts_AbscissaPoint::Length(ad, 0, 2, 1e-12);
    const double ours = ev_crv_length(bc.get(), rbc, 0);
    EXPECT_NEAR(ours, occLen, 1e-8 * occLen);
    const double rev[2] = {2, 0};
    EXPECT_DOUBLE_EQ(ev_crv_length(bc.get(), rev, 0), ours);

    // A polynomial cubic (its lengths come from its spans' polynomials), over
    // the whole range and over ends inside spans.
    Evaluator poly(ev09p1(MakeCurve(4, {0, 0, 0, 0, 0.3, 0.5, 0.5, 1.2, 2, 2, 2, 2},
                                    {{0, 0, 0, 1}, {1, 2, 0, 1}, {2, 2.5, 1, 1}, {3, 1, 1, 1}, {4, 0, -1, 1},
                                     {5, 1, 0, 1}, {6, 3, 1, 1}, {7, 2, 2, 1}})));
    GeomAdaptor_Curve polyOcc(ToOcc(EVC_ask_bcurve_data(poly.get())));
    for (const auto& range : {std::array<double, 2>{0, 2}, {0.4, 1.5}, {0.31, 0.49}}) {
        const double reference = GCPnts_AbscissaPoint::Length(polyOcc, range[0], range[1], 1e-12);
        EXPECT_NEAR(ev_crv_length(poly.get(), range.data(), 1e-10), reference, 1e-9 * reference) << range[0];
    }

    // Inverse: the parameter at a third of the length gives a third of the length back.
    double t;
    ASSERT_EQ(ev_cv_par_by_arcl(bc.get(), 0.0, ours / 3, &t), 0);
    const double part[2] = {0, t};
    EXPECT_NEAR(ev_crv_length(bc.get(), part, 0), ours / 3, 1e-9 * ours);
    double back;
    ASSERT_EQ(ev_cv_par_by_arcl(bc.get(), t, -ours / 3, &back), 0);
    EXPECT_NEAR(back, 0.0, 1e-9);
    EXPECT_EQ(ev_cv_par_by_arcl(bc.get(), 0.0, 2 * ours, &t), 2);
    EXPECT_EQ(t, 2.0);

    ArclRepar rp{bc.get(), 0, 0, nullptr, nullptr};
    ASSERT_EQ(ev_fill_arclrepar(&rp), 0);
    EXPECT_NEAR(rp.lengths[rp.count - 1], ours, 1e-9 * ours);
    double t2;
    ASSERT_EQ(ev_cv_par_by_arcl2(&rp, 0.0, ours / 3, &t2), 0);
    double t1;  // the table and the direct inversion agree
    ev_cv_par_by_arcl(bc.get(), 0.0, ours / 3, &t1);
    EXPECT_NEAR(t2, t1, 1e-10);
    SM_free(rp.params);
    SM_free(rp.lengths);
}

TEST(Editing, TransformReverseCopyPortionAndEquivalence) {
    Evaluator arc = Arc(0.2, 2.0), bc = BCurve(), hyp = Conic(EVC_CONIC_HYPERBOLA, -1, 1.5);
    const double rot[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}, tr[3] = {10, 0, 0};
    for (CALC_CURVE_struct_s* c : {arc.get(), bc.get(), hyp.get()}) {
        Evaluator moved(evcrvx(c, rot, tr));
        ASSERT_TRUE(moved);
        double a[6], b[6];
        evcrve(c, 1, c->start + 0.3 * c->span, a);
        evcrve(moved.get(), 1, c->start + 0.3 * c->span, b);
        EXPECT_NEAR(b[0], -a[1] + 10, 1e-12);
        EXPECT_NEAR(b[1], a[0], 1e-12);
        EXPECT_NEAR(b[3], -a[4], 1e-12);

        CALC_CURVE_struct_s* rev = nullptr;
        ASSERT_EQ(ev_rev_dir(c, &rev), 0);
        Evaluator r(rev);
        double rr[2];
        evcrvp(r.get(), rr);
        EXPECT_NEAR(rr[1] - rr[0], c->span, 1e-15);
        evcrve(r.get(), 0, rr[0], b);
        evcrve(c, 0, c->start + c->span, a);
        EXPECT_LT(Distance(a, b), 1e-12);

        Evaluator copy(ev_copy_curve(c));
        EXPECT_TRUE(EVC_is_equivalent(c, copy.get()));
        EXPECT_FALSE(EVC_is_equivalent(c, moved.get()));

        Evaluator part(kpart_cv(c, c->start + 0.25 * c->span, c->start + 0.5 * c->span));
        ASSERT_TRUE(part);
        evcrve(part.get(), 0, part->start, a);
        evcrve(c, 0, c->start + 0.25 * c->span, b);
        EXPECT_LT(Distance(a, b), 1e-12);
    }
    Evaluator more(BCEV_add_knot(bc.get(), 1.7));
    ASSERT_TRUE(more);
    EXPECT_EQ(EVC_ask_bcurve_data(more.get())->pole_count, EVC_ask_bcurve_data(bc.get())->pole_count + 1);
    EXPECT_EQ(ev_crv_is_g1_continous(bc.get(), 1.0), 1);
}

void Spiral(void* data, double* interval, int, int nderiv, double* points, double* ders, int* status) {
    const double t = interval[0], k = *static_cast<double*>(data);
    points[0] = std::cos(t);
    points[1] = std::sin(t);
    points[2] = k * t;
    if (nderiv >= 1) {
        ders[0] = -std::sin(t);
        ders[1] = std::cos(t);
        ders[2] = k;
    }
    for (int i = 2; i <= nderiv; ++i) ders[3 * (i - 1)] = ders[3 * (i - 1) + 1] = ders[3 * (i - 1) + 2] = 0;
    *status = 0;
}

TEST(Evaluators, CallbackCurveAsTheLibraryBuildsIt) {
    double pitch = 0.5;
    auto* rec = static_cast<PROC_CV_DATA*>(evallo(sizeof(PROC_CV_DATA), "ev"));
    rec->data = &pitch;
    rec->callback = Spiral;
    rec->first = 0;
    rec->last = 2 * M_PI;
    auto* h = static_cast<CALC_CURVE_struct_s*>(evallo(sizeof(CALC_CURVE_struct_s), "ev"));
    h->data = rec;
    h->type = CALC_CURVE_CALLBACK;
    h->start = 0;
    h->span = 2 * M_PI;
    Evaluator c(h);
    EXPECT_EQ(EVC_ask_curve_type(h), EVC_callback);
    const double r[2] = {0, 2 * M_PI};
    EXPECT_NEAR(ev_crv_length(h, r, 0), 2 * M_PI * std::sqrt(1 + pitch * pitch), 1e-9);
    const double up[3] = {0, 0, 10};
    Evaluator moved(evcrvx(h, kFrame, up));
    double p[3];
    evcrve(moved.get(), 0, 0, p);
    EXPECT_DOUBLE_EQ(p[2], 10);

    // A value that is not a number is no answer; nor is a handle without a curve.
    pitch = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(evcrve(h, 0, 1.0, p), 2);
    auto* empty = static_cast<CALC_CURVE_struct_s*>(evallo(sizeof(CALC_CURVE_struct_s), "ev"));
    empty->type = CALC_CURVE_LINE;
    EXPECT_EQ(evcrve(empty, 0, 0.0, p), 2);
    evfree(empty, "ev");
}

}  // namespace

namespace {

TEST(Sampling, LimitsAndBudget) {
    const double c[3] = {0, 0, 0};
    const double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Evaluator circle(ev05p1(ev05p0(0, 2 * M_PI, c, 10, frame, frame + 3)));
    // Turn of at most 3 degrees: 120 pieces around the circle.
    const double limits[3] = {0.0, 3.0, 0.0};
    int count = 500;
    double* params = nullptr;
    ASSERT_EQ(em0152_with_chord_angle_arclen_num(circle.get(), limits, &count, &params), 0);
    EXPECT_GE(count, 121);
    EXPECT_EQ(params[0], 0.0);
    EXPECT_EQ(params[count - 1], 1.0);
    for (int i = 1; i < count; ++i) {
        EXPECT_GT(params[i], params[i - 1]);
        EXPECT_LE((params[i] - params[i - 1]) * 360.0, 3.0 + 1e-9);
    }
    SM_free(params);
    // A budget below what the limits ask for is respected.
    count = 20;
    ASSERT_EQ(em0152_with_chord_angle_arclen_num(circle.get(), limits, &count, &params), 0);
    EXPECT_EQ(count, 20);
    SM_free(params);
    count = 1;
    EXPECT_EQ(em0152_with_chord_angle_arclen_num(circle.get(), limits, &count, &params), 1);
    count = INT_MAX;  // a budget beyond any use, with limits that would spend it
    const double tiny[3] = {1e-300, 0.0, 0.0};
    EXPECT_EQ(em0152_with_chord_angle_arclen_num(circle.get(), tiny, &count, &params), 1);

    Evaluator bc(ev09p1(RationalCubic()));
    int n = 0;
    CURVE_PTS* table = em0152(bc.get(), &n);
    ASSERT_TRUE(table);
    EXPECT_GT(n, 8);
    double p[3];
    evcrve(bc.get(), 0, table[n / 2].parameter, p);
    EXPECT_LT(Distance(p, table[n / 2].point), 1e-15);
    SM_free(table);
}

}  // namespace

namespace {

// A resolver over two made-up entities: tag 7 a B-curve, tag 8 a line.
CALC_CURVE_struct_s* Resolve(unsigned int tag) {
    if (tag == 7) return ev09p1(RationalCubic());
    if (tag == 8) {
        const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
        return ev03p1(ev03p0(a, b));
    }
    return nullptr;
}

TEST(EntityCurves, ThroughTheInstalledResolver) {
    EXPECT_EQ(evcrvu(7), nullptr);  // nothing installed
    EVC_set_curve_resolver(Resolve);
    Evaluator c(EVC_initialize(7));
    ASSERT_TRUE(c);
    EXPECT_EQ(EVC_ask_curve_type(c.get()), EVC_bcurve);
    BCURVE_DATA* rec = ev091u(7);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->order, 4);
    ev0952(rec);
    EXPECT_EQ(ev091u(8), nullptr);
    EXPECT_EQ(BC_validate_bcurve_entity(7, nullptr), 0);
    EXPECT_EQ(BC_validate_bcurve_entity(8, nullptr), 1);
    EXPECT_EQ(evcrvu(9), nullptr);
    double s[3], e[3];
    ASSERT_EQ(em20(8, s, e), 0);
    EXPECT_EQ(e[0], 1.0);
    EXPECT_EQ(em20(9, s, e), 1);
    const unsigned int line = 8;
    const double beyond[3] = {3, 1, 0};
    double near[3], t;
    ASSERT_EQ(em36(&line, beyond, near, &t), 0);  // on the extension
    EXPECT_DOUBLE_EQ(t, 3.0);
    ASSERT_EQ(em38(&line, beyond, &t), 0);  // on the line itself
    EXPECT_DOUBLE_EQ(t, 1.0);
    EVC_set_curve_resolver(nullptr);
}

}  // namespace

namespace {

TEST(Sampling, ModesOfSampleParameters) {
    Evaluator bc(ev09p1(RationalCubic()));
    for (int mode : {0, 1, 2}) {
        int n = 41;
        double* t = nullptr;
        ASSERT_EQ(BCEV_sample_parameters(bc.get(), mode, &n, &t), 0) << mode;
        EXPECT_EQ(n, 41);
        EXPECT_EQ(t[0], 0.0);
        EXPECT_EQ(t[n - 1], 2.0);
        for (int i = 1; i < n; ++i) EXPECT_GT(t[i], t[i - 1]) << mode;
        if (mode == 2) {
            // Equal arc lengths between neighbours.
            const double r01[2] = {t[0], t[1]}, r23[2] = {t[20], t[21]};
            EXPECT_NEAR(ev_crv_length(bc.get(), r01, 0), ev_crv_length(bc.get(), r23, 0), 1e-8);
        }
        SM_free(t);
    }
    // counts below two or beyond any use are refused, not allocated
    for (int bad : {1, INT_MAX}) {
        int n = bad;
        double* t = nullptr;
        EXPECT_EQ(BCEV_sample_parameters(bc.get(), 0, &n, &t), 1) << bad;
        EXPECT_EQ(t, nullptr);
    }
}

}  // namespace

namespace {

TEST(Evaluators, FrenetFrameAndControlPoints) {
    const double c[3] = {0, 0, 0};
    const double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Evaluator arc(ev05p1(ev05p0(0, M_PI, c, 2, frame, frame + 3)));
    double p[3], t[3], n[3], b[3];
    ASSERT_EQ(EVC_evaluate_unit_vectors(arc.get(), M_PI / 2, p, t, n, b), 0);
    EXPECT_NEAR(t[0], -1, 1e-15);
    EXPECT_NEAR(n[1], -1, 1e-15);  // towards the centre
    EXPECT_NEAR(b[2], 1, 1e-15);
    const double a0[3] = {0, 0, 0}, a1[3] = {1, 1, 0};
    Evaluator line(ev03p1(ev03p0(a0, a1)));
    EXPECT_EQ(EVC_evaluate_unit_vectors(line.get(), 0.5, p, t, n, b), 3);
    EXPECT_NEAR(t[0], std::sqrt(0.5), 1e-15);
    EXPECT_EQ(n[0], 0.0);

    Evaluator q(ev09p1(QuarterCircle()));
    double c3[9], c4[12];
    ASSERT_EQ(EVC_ask_bcurve_control_3(q.get(), c3), 0);
    ASSERT_EQ(EVC_ask_bcurve_control_4(q.get(), c4), 0);
    EXPECT_DOUBLE_EQ(c3[3], 1.0);
    EXPECT_DOUBLE_EQ(c3[4], 1.0);
    EXPECT_DOUBLE_EQ(c4[7], std::sqrt(0.5));
    EXPECT_EQ(EVC_ask_bcurve_control_3(arc.get(), c3), 1);
}

}  // namespace

namespace {

// The host's 13-value conic arrays: points at their limits against the closed
// forms of each kind, the conic turned in its plane and placed by a matrix.
TEST(ConicArrays, PointsAtTheLimitsAreTheClosedForms) {
    const double r = 0.3, s = std::sin(r), c = std::cos(r);
    // Rows X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0).
    const double m[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    // The conic's own frame in absolute coordinates.
    auto place = [&](double centre_x, double centre_y, double z, double x, double y, double out[3]) {
        const double u = centre_x + c * x - s * y, v = centre_y + s * x + c * y;  // in the matrix's plane
        for (int d = 0; d < 3; ++d) out[d] = u * m[d] + v * m[3 + d] + z * m[6 + d];
    };
    struct Case {
        int kind;
        double limit;
        double x, y;  // the conic's own coordinates of the point
    };
    const double k1 = 4, k2 = 1.5;
    const Case cases[] = {
        {EVC_CONIC_ELLIPSE, 0.7, k1 * std::cos(0.7), k2 * std::sin(0.7)},
        // A hyperbola's limit is its own y: x = k1 sqrt(1 + (y / k2)^2).
        {EVC_CONIC_HYPERBOLA, -3.0, k1 * std::sqrt(1 + 4.0), -3.0},
        {EVC_CONIC_HYPERBOLA, 3.0, k1 * std::sqrt(1 + 4.0), 3.0},
        // A parabola's limit is its own y: x = y^2 / (4 f).
        {EVC_CONIC_PARABOLA, 2.0, 4.0 / (4 * k1), 2.0},
    };
    for (const Case& k : cases) {
        const double values[13] = {k.limit + 1.0, k.limit, 5.0, 0, 0, 0, 0, 1.0, -2.0, k1, k2, s, c};
        EVC_conic_s* conic = ev06p0_load(k.kind, values, m);
        ASSERT_NE(conic, nullptr) << k.kind;
        EXPECT_LT(conic->limits[0], conic->limits[1]);  // ordered
        double p[3], expected[3];
        ASSERT_EQ(ev0600(conic, k.limit, p), 0);
        place(1.0, -2.0, 5.0, k.x, k.y, expected);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(p[d], expected[d], 1e-12) << "kind " << k.kind << " limit " << k.limit;
        // The record runs through the same points as a handle over it.
        CALC_CURVE_struct_s* handle = ev06p1(conic);
        double q[3];
        ASSERT_EQ(evcrve(handle, 0, handle->start + handle->span, q), 0);
        ASSERT_EQ(ev0600(static_cast<EVC_conic_s*>(handle->data), std::max(k.limit, k.limit + 1.0), p), 0);
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(p[d], q[d], 1e-12);
        evcrvf(handle);
    }
    // Data the evaluator refuses: a flat ellipse the wrong way round, equal limits.
    const double tall[13] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1.0, 2.0, 0, 1};
    EXPECT_EQ(ev06p0_load(EVC_CONIC_ELLIPSE, tall, nullptr), nullptr);
    const double flat[13] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 2.0, 1.0, 0, 1};
    EXPECT_EQ(ev06p0_load(EVC_CONIC_ELLIPSE, flat, nullptr), nullptr);
    EXPECT_EQ(ev0600(nullptr, 0.0, nullptr), 1);
}

TEST(Evaluators, RecordOwnershipOfTheTwoReleases) {
    // ev09p1 evaluates the record itself; ev0951 leaves the record to its
    // caller, evcrvf frees it with the handle.
    const std::size_t before = ev_ask_live_blocks();
    BCURVE_DATA* rec = MakeCurve(4, {0, 0, 0, 0, 1, 2, 2, 2, 2},
                                 {{0, 0, 0, 1}, {1, 2, 0, 1}, {2, 2, 1, 1}, {3, 0, 1, 1}, {4, 1, 0, 1}});
    const std::size_t withRecord = ev_ask_live_blocks();
    CALC_CURVE_struct_s* h = ev09p1(rec);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(EVC_ask_bcurve_data(h), rec);
    double range[2];
    evcrvp(h, range);
    EXPECT_EQ(range[0], 0.0);
    EXPECT_EQ(range[1], 2.0);
    rec->poles[4 * 4] = 6.0;  // the handle sees the record's own poles
    double end[3];
    ASSERT_EQ(evcrve(h, 0, 2.0, end), 0);
    EXPECT_EQ(end[0], 6.0);
    ev0951(h);
    EXPECT_EQ(ev_ask_live_blocks(), withRecord);
    ASSERT_EQ(BCEV_evaluate(rec, 2.0, 0, end), 0);
    EXPECT_EQ(end[0], 6.0);
    evcrvf(ev09p1(rec));
    EXPECT_EQ(ev_ask_live_blocks(), before);
}

}  // namespace
