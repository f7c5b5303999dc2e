// B-spline algorithms: basis functions against a reference Cox-de Boor,
// evaluation against OpenCASCADE, and the shape-preserving edits (insertion,
// refinement, removal, elevation, splitting, joining, reversal).
#include "calculus/bspline.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>


namespace {

using namespace testsupport;
using Orvo::Math::Distance;

TEST(Basis, MatchesCoxDeBoorIncludingKnotsAndDomainEnd) {
    const std::vector<double> U = {0, 0, 0, 0, 0.25, 0.5, 0.5, 0.75, 1, 1, 1, 1};
    const int order = 4, p = 3, nk = static_cast<int>(U.size());
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.6, 0.75, 0.99, 1.0}) {
        double N[4], dN[4];
        double* out[2] = {N, dN};
        const int s = compute_bsplines(t, 1, 1, order, nk, U.data(), out);
        ASSERT_GE(s, p);
        double sum = 0.0;
        for (int j = 0; j <= p; ++j) {
            EXPECT_NEAR(N[j], CoxDeBoor(U, s - p + j, p, t, 1.0), 1e-14) << t;
            sum += N[j];
            // Derivative by the recursion N' = p (N(i,p-1)/(u_{i+p}-u_i) - N(i+1,p-1)/(u_{i+p+1}-u_{i+1})).
            const int i = s - p + j;
            double ref = 0.0;
            if (U[i + p] > U[i]) ref += p * CoxDeBoor(U, i, p - 1, t, 1.0) / (U[i + p] - U[i]);
            if (U[i + p + 1] > U[i + 1]) ref -= p * CoxDeBoor(U, i + 1, p - 1, t, 1.0) / (U[i + p + 1] - U[i + 1]);
            EXPECT_NEAR(dN[j], ref, 1e-12) << t;
        }
        EXPECT_NEAR(sum, 1.0, 1e-14);
    }
    // Side 0 takes the span to the left of an interior knot.
    double N[4];
    double* out[1] = {N};
    EXPECT_EQ(compute_bsplines(0.25, 0, 1, order, nk, U.data(), out), 4);
    EXPECT_EQ(compute_bsplines(0.25, 0, 0, order, nk, U.data(), out), 3);
    EXPECT_EQ(compute_bsplines(std::nan(""), 0, 1, order, nk, U.data(), out), -1);
}

TEST(Basis, SideZeroAtAMultipleKnotGivesTheLeftLimits) {
    // A triple knot of a cubic: the curve is only C0 there, so the two sides differ.
    const std::vector<double> U = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    const int order = 4, nk = static_cast<int>(U.size());
    for (int side : {0, 1}) {
        double N[4], dN[4], rN[4], rdN[4];
        double* out[2] = {N, dN};
        double* ref[2] = {rN, rdN};
        const double near = side == 0 ? 0.5 - 1e-9 : 0.5 + 1e-9;
        const int s = compute_bsplines(0.5, 1, side, order, nk, U.data(), out);
        EXPECT_EQ(s, side == 0 ? 3 : 6);
        ASSERT_EQ(compute_bsplines(near, 1, 1, order, nk, U.data(), ref), s);
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(N[j], rN[j], 1e-7) << side << " " << j;
            EXPECT_NEAR(dN[j], rdN[j], 1e-5) << side << " " << j;
        }
    }
    // The domain start has no span to its left: side 0 keeps the first one.
    double N[4];
    double* out[1] = {N};
    EXPECT_EQ(compute_bsplines(0.0, 0, 0, order, nk, U.data(), out), 3);
    EXPECT_DOUBLE_EQ(N[0], 1.0);
}

TEST(Evaluate, MatchesReferenceAndOpenCascadeUpToThirdDerivative) {
    for (auto make : {RationalCubic, PolynomialQuintic, QuarterCircle}) {
        Curve c(make());
        ASSERT_TRUE(c);
        Handle(Geom_BSplineCurve) occ = ToOcc(c.get());
        double r[2];
        BCEV_ask_range(c.get(), r);
        for (int i = 0; i <= 40; ++i) {
            const double t = r[0] + (r[1] - r[0]) * i / 40.0;
            double out[12];
            ASSERT_EQ(BCEV_evaluate(c.get(), t, 3, out), 0);
            const auto ref = ReferencePoint(c.get(), t);
            EXPECT_NEAR(Distance(out, ref.data()), 0.0, 1e-12) << t;
            gp_Pnt P;
            gp_Vec V1, V2, V3;
            occ->D3(t, P, V1, V2, V3);
            const double o[12] = {P.X(),  P.Y(),  P.Z(),  V1.X(), V1.Y(), V1.Z(),
                                  V2.X(), V2.Y(), V2.Z(), V3.X(), V3.Y(), V3.Z()};
            for (int k = 0; k < 4; ++k) {
                const double scale = 1.0 + std::hypot(o[3 * k], o[3 * k + 1], o[3 * k + 2]);
                EXPECT_LT(Distance(out + 3 * k, o + 3 * k) / scale, 1e-10) << "t=" << t << " order " << k;
            }
            double pos[3];
            ASSERT_EQ(BCEV_evaluate(c.get(), t, 0, pos), 0);
            EXPECT_LT(Distance(pos, out), 1e-13);
        }
    }
    // The quarter circle stays on the unit circle.
    Curve q(QuarterCircle());
    for (double t : {0.0, 0.3, 0.7, 1.0}) {
        double p[3];
        BCEV_evaluate(q.get(), t, 0, p);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-14);
    }
}

TEST(Evaluate, PeriodicCurveWrapsAndBadInputIsRefused) {
    // Uniform periodic cubic: 5 distinct poles with the first three repeated.
    std::vector<P4> pts = {{1, 0, 0, 1}, {0, 1, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {1, 1, 1, 1}};
    const int n = 5, k = 4;
    for (int i = 0; i < k - 1; ++i) pts.push_back(pts[i]);
    std::vector<double> U;
    for (int i = 0; i < n + 2 * k - 1; ++i) U.push_back(double(i - (k - 1)) / n);
    Curve c(MakeCurve(k, U, pts, 1));
    ASSERT_TRUE(c);
    double r[2];
    BCEV_ask_range(c.get(), r);
    EXPECT_DOUBLE_EQ(r[0], 0.0);
    EXPECT_DOUBLE_EQ(r[1], 1.0);
    double a[9], b[9];
    ASSERT_EQ(BCEV_evaluate(c.get(), 0.0, 2, a), 0);
    ASSERT_EQ(BCEV_evaluate(c.get(), 1.0, 2, b), 0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], 1e-12);  // closed with C2 continuity
    ASSERT_EQ(BCEV_evaluate(c.get(), 0.3, 1, a), 0);
    ASSERT_EQ(BCEV_evaluate(c.get(), 2.3, 1, b), 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], 1e-12);
    ASSERT_EQ(BCEV_evaluate(c.get(), -0.7, 0, b), 0);
    EXPECT_LT(Distance(a, b), 1e-12);

    double out[3];
    EXPECT_EQ(BCEV_evaluate(c.get(), std::numeric_limits<double>::quiet_NaN(), 0, out), 1);
    EXPECT_EQ(BCEV_evaluate(c.get(), std::numeric_limits<double>::infinity(), 0, out), 1);
    EXPECT_EQ(BCEV_evaluate(nullptr, 0.5, 0, out), 1);
    EXPECT_EQ(BCEV_evaluate(c.get(), 0.5, 4, out), 1);
    // A record whose knots were spoilt after construction is reported, not evaluated.
    Curve bad(RationalCubic());
    bad->knots[bad->pole_count] = bad->knots[bad->order - 1];
    for (int i = bad->order; i < bad->pole_count + bad->order; ++i) bad->knots[i] = bad->knots[0];
    EXPECT_EQ(BCEV_evaluate(bad.get(), 0.5, 0, out), 2);
    EXPECT_EQ(BCEV_check_bcurve_data(bad.get()), 2);
}

TEST(Evaluate, SpoiltRecordsGiveAStatusNeverNaN) {
    Curve c(RationalCubic());
    c->poles[4 * 3 + 1] = std::numeric_limits<double>::quiet_NaN();
    double out[12];
    EXPECT_EQ(BCEV_evaluate(c.get(), 0.9, 0, out), 2);
    EXPECT_EQ(BCEV_evaluate(c.get(), 0.9, 3, out), 2);
}

// Knots edited out of order after construction (callers write records
// directly): every evaluation that reads a spoilt knot refuses with the
// record check's status; spans whose knots are all sound still evaluate
// exactly as before, so no answer is ever a point off the curve.
TEST(Evaluate, KnotsSpoiltAfterConstructionAreRefusedWhereTheyAreRead) {
    // A cubic of 12 uniform spans on [0, 12].
    std::vector<double> U = {0, 0, 0};
    for (int i = 0; i <= 12; ++i) U.push_back(i);
    U.insert(U.end(), {12, 12, 12});
    std::vector<P4> pts;
    for (int i = 0; i < 15; ++i) pts.push_back({double(i), std::sin(i), std::cos(0.5 * i), 1.0 + 0.1 * (i % 3)});
    Curve good(MakeCurve(4, U, pts));
    ASSERT_TRUE(good);
    struct Spoil {
        const char* what;
        int index;  // knot written
        double value;
        int swap_with;  // -1: write `value`
    } spoils[] = {
        {"two interior knots swapped", 8, 0, 10},              // values 5 and 7
        {"a knot lowered below its predecessor", 9, 2.5, -1},  // 6 -> 2.5
        {"a knot raised past its successor", 9, 11.5, -1},
        {"a knot not finite", 9, std::numeric_limits<double>::quiet_NaN(), -1},
    };
    for (const Spoil& sp : spoils) {
        Curve bad(BCEV_copy_bcurve_data(good.get()));
        if (sp.swap_with >= 0)
            std::swap(bad->knots[sp.index], bad->knots[sp.swap_with]);
        else
            bad->knots[sp.index] = sp.value;
        EXPECT_EQ(BCEV_check_bcurve_data(bad.get()), 2) << sp.what;
        // Evaluation on span s reads knots s - 2 .. s + 3 (and checks them against
        // one neighbour more on each side): reading a spoilt knot refuses. Elsewhere
        // it answers the sound curve's value, or refuses where the span search
        // itself went astray, never anything else.
        bool answered = false;
        const int lo = std::min(sp.index, sp.swap_with < 0 ? sp.index : sp.swap_with);
        const int hi = std::max(sp.index, sp.swap_with);
        for (double t = 0.05; t < 12; t += 0.25) {
            const int span = 3 + static_cast<int>(t);  // U[span] <= t < U[span + 1] in the sound record
            const bool reads = span - 2 <= hi && span + 3 >= lo;
            for (int nd : {0, 3}) {
                double ours[12], ref[12];
                const int st = BCEV_evaluate(bad.get(), t, nd, ours);
                ASSERT_EQ(BCEV_evaluate(good.get(), t, nd, ref), 0);
                if (reads) {
                    EXPECT_EQ(st, 2) << sp.what << " t " << t;
                } else if (st != 2) {
                    ASSERT_EQ(st, 0) << sp.what << " t " << t;
                    answered = true;
                    for (int i = 0; i < 3 * (nd + 1); ++i) EXPECT_EQ(ours[i], ref[i]) << sp.what << " t " << t;
                }
            }
        }
        EXPECT_TRUE(answered) << sp.what;
    }
}

TEST(Evaluate, OutsideTheRangeFollowsTheEndPolynomial) {
    Curve c(PolynomialQuintic());
    Handle(Geom_BSplineCurve) occ = ToOcc(c.get());
    // The polynomial of the last span continued: compare with a degree-5 Taylor expansion.
    double e[12];
    ASSERT_EQ(BCEV_evaluate(c.get(), 3.0, 3, e), 0);
    double beyond[3];
    ASSERT_EQ(BCEV_evaluate(c.get(), 3.001, 0, beyond), 0);
    const double h = 0.001;
    for (int d = 0; d < 3; ++d) {
        const double taylor = e[d] + h * e[3 + d] + h * h / 2 * e[6 + d] + h * h * h / 6 * e[9 + d];
        EXPECT_NEAR(beyond[d], taylor, 1e-9);
    }
}

TEST(KnotInsertion, KeepsTheShapeAndMatchesOpenCascade) {
    for (auto make : {RationalCubic, PolynomialQuintic}) {
        Curve c(make());
        Curve ref(make());
        struct Case {
            double u;
            int times;
        } cases[] = {{1.7, 1}, {1.7, 2}, {2.2, 1}, {2.2, 9}, {0.5, 1}};
        for (const Case& cs : cases) {
            double r[2];
            BCEV_ask_range(c.get(), r);
            if (cs.u <= r[0] || cs.u >= r[1]) continue;
            Handle(Geom_BSplineCurve) occ = ToOcc(c.get());
            const int before = c->pole_count;
            ASSERT_EQ(bc_add_m_knot(c.get(), cs.u, cs.times), 0);
            occ->InsertKnot(cs.u, cs.times, 0.0, Standard_True);
            EXPECT_EQ(c->pole_count, occ->NbPoles());
            EXPECT_GE(c->pole_count, before);
            for (int i = 1; i <= occ->NbPoles(); ++i) {
                const double* q = c->poles + 4 * (i - 1);
                const gp_Pnt P = occ->Pole(i);
                const double w = occ->Weight(i);
                // OpenCASCADE keeps the scale of the weights; compare positions and weight ratios.
                const double pos[3] = {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
                const double o[3] = {P.X(), P.Y(), P.Z()};
                EXPECT_LT(Distance(pos, o), 1e-12);
                EXPECT_NEAR(q[3] / c->poles[3], w / occ->Weight(1), 1e-12);
            }
            EXPECT_LT(MaxDeviation(c.get(), ref.get()), 1e-12);
        }
    }
    Curve c(RationalCubic());
    EXPECT_EQ(bc_add_m_knot(c.get(), 5.0, 1), 1);  // outside the range
    EXPECT_EQ(bc_add_m_knot(c.get(), std::nan(""), 1), 1);
    EXPECT_EQ(BCEV_add_knot_to_bcurve_data(c.get(), 1.0), 0);
    EXPECT_EQ(c->pole_count, 9);
}

TEST(KnotRefinementAndRemoval, RoundTripRestoresTheCurve) {
    Curve c(RationalCubic());
    Curve ref(RationalCubic());
    const double x[] = {0.1, 0.1, 0.4, 0.9, 1.5, 1.5, 1.5, 1.5};  // the last 1.5 passes the degree: dropped
    ASSERT_EQ(BCEV_refine_knots(c.get(), x, 8), 0);
    EXPECT_EQ(c->pole_count, 8 + 7);
    EXPECT_LT(MaxDeviation(c.get(), ref.get()), 1e-12);
    int removed = 0;
    EXPECT_EQ(BCEV_remove_knot(c.get(), 1.5, 3, 1e-9, &removed), 0);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(BCEV_remove_knot(c.get(), 0.1, 2, 1e-9, &removed), 0);
    EXPECT_EQ(BCEV_remove_knot(c.get(), 0.4, 1, 1e-9, &removed), 0);
    EXPECT_EQ(BCEV_remove_knot(c.get(), 0.9, 1, 1e-9, &removed), 0);
    EXPECT_EQ(c->pole_count, ref->pole_count);
    EXPECT_LT(MaxDeviation(c.get(), ref.get()), 1e-9);
    // An original knot of a general curve cannot go without moving it.
    EXPECT_EQ(BCEV_remove_knot(c.get(), 1.2, 1, 1e-9, &removed), 3);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(c->pole_count, ref->pole_count);
    const double unsorted[] = {0.9, 0.2};
    EXPECT_EQ(BCEV_refine_knots(c.get(), unsorted, 2), 1);
}

TEST(DegreeElevation, MatchesOpenCascadeAndKeepsTheShape) {
    for (auto make : {RationalCubic, PolynomialQuintic, QuarterCircle}) {
        Curve c(make());
        for (int t : {0, 1, 3}) {
            Curve up(BCEV_elevate_degree(c.get(), t));
            ASSERT_TRUE(up);
            EXPECT_EQ(up->order, c->order + t);
            Handle(Geom_BSplineCurve) occ = ToOcc(c.get());
            occ->IncreaseDegree(c->order - 1 + t);
            EXPECT_EQ(up->pole_count, occ->NbPoles());
            EXPECT_LT(MaxDeviation(c.get(), up.get()), 1e-12);
        }
    }
    Curve c(QuarterCircle());
    EXPECT_EQ(BCEV_elevate_degree(c.get(), -1), nullptr);
    EXPECT_EQ(BCEV_elevate_degree(c.get(), BCEV_MAX_ORDER), nullptr);
    EXPECT_EQ(BCEV_elevate_degree(c.get(), INT_MAX), nullptr);  // the new order would overflow
    // a record whose pole count leaves no room for its arrays' sizes is refused
    BCURVE_DATA huge = *c;
    huge.pole_count = INT_MAX - 1;
    EXPECT_EQ(BCEV_check_bcurve_data(&huge), 2);
}

// A knot of multiplicity p + 1 inside the range breaks the curve into pieces
// that share no pole: raising the degree of such a record, alone, to join it
// or to make it compatible, is refused (the elevation once wrote before its
// buffers there). Multiplicity p (a corner) still raises, keeping the shape.
TEST(DegreeElevation, AKnotThatBreaksTheCurveIsRefused) {
    const std::vector<P4> poles = {{0, 0, 0, 1}, {1, 1, 0, 2},   {2, 0, 0, 1},
                                   {3, 2, 1, 1}, {4, 0, 0, 0.5}, {5, 1, 1, 1}};
    Curve broken(MakeCurve(3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, poles));
    Curve corner(MakeCurve(3, {0, 0, 0, 0.5, 1, 1, 2, 2, 2}, poles));
    ASSERT_TRUE(broken && corner);
    Curve same(BCEV_elevate_degree(broken.get(), 0));
    ASSERT_TRUE(same);
    EXPECT_LT(MaxDeviation(broken.get(), same.get()), 1e-15);
    EXPECT_EQ(BCEV_elevate_degree(broken.get(), 1), nullptr);
    int status = -1;
    EXPECT_EQ(em0950(broken.get(), 4, &status), nullptr);
    EXPECT_EQ(status, 2);

    Curve up(BCEV_elevate_degree(corner.get(), 2));
    ASSERT_TRUE(up);
    EXPECT_LT(MaxDeviation(corner.get(), up.get()), 1e-12);

    // Joined to a cubic that starts where it ends, the broken curve would be raised.
    Curve cubic(MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1}, {{5, 1, 1, 1}, {6, 2, 1, 1}, {7, 0, 1, 1}, {8, 1, 0, 1}}));
    BCURVE_DATA* pair[2] = {broken.get(), cubic.get()};
    EXPECT_EQ(BSRF_join_bcs(2, pair, 0, 0, 1e-9, 0, nullptr, 0, &status), nullptr);
    EXPECT_EQ(status, 3);
    BCURVE_DATA* cornerPair[2] = {corner.get(), cubic.get()};
    Curve joined(BSRF_join_bcs(2, cornerPair, 0, 0, 1e-9, 0, nullptr, 0, &status));
    EXPECT_TRUE(joined);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(BCEV_make_bcs_compatible(2, pair), 2);
}

TEST(Pieces, SplitReverseReparameteriseAndJoin) {
    Curve c(RationalCubic());
    const double r1[2] = {0.0, 0.5}, r2[2] = {0.5, 1.7}, r3[2] = {1.7, 2.0};
    Curve a(em0941(c.get(), r1)), b(em0941(c.get(), r2)), d(em0941(c.get(), r3));
    ASSERT_TRUE(a && b && d);
    for (BCURVE_DATA* piece : {a.get(), b.get(), d.get()}) {
        double r[2];
        BCEV_ask_range(piece, r);
        EXPECT_LT(MaxDeviation(piece, c.get()), 1e-12);
        EXPECT_EQ(piece->knots[0], r[0]);  // clamped
    }
    double r[2];
    BCEV_ask_range(b.get(), r);
    EXPECT_DOUBLE_EQ(r[0], 0.5);
    EXPECT_DOUBLE_EQ(r[1], 1.7);

    BCURVE_DATA* parts[3] = {a.get(), b.get(), d.get()};
    int status = -1;
    Curve joined(BSRF_join_bcs(3, parts, 0, 0, 1e-7, 0.5, nullptr, 0, &status));
    ASSERT_TRUE(joined);
    EXPECT_EQ(status, 0);
    EXPECT_LT(MaxDeviation(joined.get(), c.get()), 1e-12);
    // Joined on given breaks, the pieces are reparameterised linearly.
    const double breaks[3] = {1, 3, 4};
    Curve placed(BSRF_join_bcs(3, parts, 1, 0, 1e-7, 0.5, breaks, 0, &status));
    ASSERT_TRUE(placed);
    double p1[3], p2[3];
    BCEV_evaluate(placed.get(), 2.0, 0, p1);
    BCEV_evaluate(c.get(), 1.1, 0, p2);  // the middle of [0.5, 1.7]
    EXPECT_LT(Distance(p1, p2), 1e-12);
    // Pieces that do not meet are not joined.
    BCURVE_DATA* gap[2] = {a.get(), d.get()};
    EXPECT_EQ(BSRF_join_bcs(2, gap, 0, 0, 1e-7, 0.5, nullptr, 0, &status), nullptr);
    EXPECT_EQ(status, 3);

    Curve rev(BCEV_copy_bcurve_data(c.get()));
    ASSERT_EQ(bc_rev_dir(rev.get()), 0);
    EXPECT_LT(MaxDeviation(c.get(), rev.get(), [](double t) { return 2.0 - t; }), 1e-12);
    ASSERT_EQ(BCEV_reparameterise(rev.get(), 10, 11), 0);
    EXPECT_LT(MaxDeviation(c.get(), rev.get(), [](double t) { return 10 + (2.0 - t) / 2; }), 1e-12);
    // Pieces over ranges whose scale rounds: the clamped ends stay equal and
    // the record stays valid.
    const double ranges[3][2] = {{0.1, 0.7}, {0.3, 1.9}, {0.17, 0.53}};
    for (const double* range : ranges) {
        Curve piece(em0941(c.get(), range));
        ASSERT_TRUE(piece);
        ASSERT_EQ(BCEV_reparameterise(piece.get(), 0, 1), 0);
        EXPECT_EQ(BCEV_check_bcurve_data(piece.get()), 0) << range[0] << " " << range[1];
        const std::vector<double> k = KnotsOf(piece.get());
        for (int i = 0; i < piece->order; ++i) {
            EXPECT_EQ(k[i], 0.0);
            EXPECT_EQ(k[k.size() - 1 - i], 1.0);
        }
    }

    const double outside[2] = {-1.0, 0.5}, empty[2] = {0.7, 0.7};
    EXPECT_EQ(em0941(c.get(), outside), nullptr);
    EXPECT_EQ(em0941(c.get(), empty), nullptr);
}

// A cut within rounding of a knot or of the range's end is that knot or end:
// the piece ends there exactly, with no sliver span beside it. A cut past the
// end by more than rounding gives no piece, however far from 0 the range lies.
TEST(Pieces, CutsWithinRoundingLandOnTheKnotAndCutsBeyondTheRangeAreRefused) {
    Curve c(RationalCubic());  // interior knots 0.3, 0.5 (double), 1.2 on [0, 2]
    struct Cut {
        double range[2];
        double start, end;  // the piece's range
    };
    const Cut cuts[] = {
        {{0.3, 1.2 + 1e-14}, 0.3, 1.2}, {{0.3, 1.2 - 1e-14}, 0.3, 1.2}, {{1.2 + 1e-14, 2.0}, 1.2, 2.0},
        {{1.2 - 1e-14, 2.0}, 1.2, 2.0}, {{0.3, 2.0 + 1e-13}, 0.3, 2.0},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(testing::Message() << cut.range[0] << ", " << cut.range[1]);
        Curve piece(em0941(c.get(), cut.range));
        ASSERT_TRUE(piece);
        double r[2];
        BCEV_ask_range(piece.get(), r);
        EXPECT_EQ(r[0], cut.start);
        EXPECT_EQ(r[1], cut.end);
        const std::vector<double> k = KnotsOf(piece.get());
        for (std::size_t i = 1; i < k.size(); ++i) EXPECT_TRUE(k[i] == k[i - 1] || k[i] - k[i - 1] > 1e-9) << i;
        EXPECT_LT(MaxDeviation(piece.get(), c.get()), 1e-12);
    }

    // The same curve on [1000, 1001]: rounding past the end is the end, a
    // millionth of the range past it is outside.
    Curve far(BCEV_copy_bcurve_data(c.get()));
    ASSERT_EQ(BCEV_reparameterise(far.get(), 1000, 1001), 0);
    const double rounding[2] = {1000.5, 1001 + 1e-12}, beyond[2] = {1000.5, 1001 + 1e-6},
                 before[2] = {1000 - 1e-6, 1000.5};
    Curve piece(em0941(far.get(), rounding));
    ASSERT_TRUE(piece);
    double r[2];
    BCEV_ask_range(piece.get(), r);
    EXPECT_EQ(r[1], 1001.0);
    EXPECT_EQ(em0941(far.get(), beyond), nullptr);
    EXPECT_EQ(em0941(far.get(), before), nullptr);
    // Rounding before the start is the start.
    const double early[2] = {1000 - 1e-10, 1000.5};
    Curve first(em0941(far.get(), early));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->knots[0], 1000.0);
    EXPECT_LT(MaxDeviation(first.get(), far.get()), 1e-12);

    // No piece of a range that is missing, reversed, not finite, or shorter than
    // the rounding of its parameters (measured on their size, either sign).
    EXPECT_EQ(em0941(far.get(), nullptr), nullptr);
    EXPECT_EQ(em0941(nullptr, rounding), nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double bad[][2] = {{1000.7, 1000.3}, {nan, 1000.5}, {1000.5, nan}, {1000.2, inf}};
    for (const auto& range : bad) EXPECT_EQ(em0941(far.get(), range), nullptr) << range[0] << " " << range[1];
    Curve below(BCEV_copy_bcurve_data(c.get()));
    ASSERT_EQ(BCEV_reparameterise(below.get(), -1001, -1000), 0);
    const double sliver[2] = {-1000.5, -1000.5 + 1e-11};
    EXPECT_EQ(em0941(below.get(), sliver), nullptr);
}

TEST(Pieces, ClosedCurveRestartsWhereAsked) {
    // A closed cubic on [0, 1]: cut at t and joined the other way round on the
    // breaks (1 - t, 1), it starts at the old point of t and runs through the old start.
    Curve c(MakeCurve(
        4, {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1},
        {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 2, 0, 1}, {-1, 1, 0, 2}, {-1, -1, 0, 1}, {0, -1, 0, 1}, {1, 0, 0, 1}}));
    const double t = 0.3;
    const double first[2] = {t, 1.0}, second[2] = {0.0, t};
    Curve a(em0941(c.get(), first)), b(em0941(c.get(), second));
    BCURVE_DATA* parts[2] = {a.get(), b.get()};
    const double breaks[2] = {1 - t, 1};
    int status = -1;
    Curve joined(BSRF_join_bcs(2, parts, 1, 0, 1e-7, 0.5, breaks, 0, &status));
    ASSERT_TRUE(joined);
    EXPECT_EQ(status, 0);
    double r[2];
    BCEV_ask_range(joined.get(), r);
    EXPECT_DOUBLE_EQ(r[0], 0.0);
    EXPECT_DOUBLE_EQ(r[1], 1.0);
    EXPECT_LT(MaxDeviation(joined.get(), c.get(), [t](double s) { return s < 1 - t ? s + t : s - (1 - t); }), 1e-12);
}

TEST(Pieces, PeriodicCurveClampsAndSplits) {
    BCURVE_DATA* raw = BCEV_alloc_bcurve_data(6, 4, 1);
    ASSERT_TRUE(raw);
    std::vector<double> pw;
    for (int i = 0; i < 6; ++i) {
        const double a = 2 * M_PI * i / 6;
        pw.insert(pw.end(), {std::cos(a), std::sin(a), 0.1 * i, 1.0});
    }
    ASSERT_EQ(em0952(pw.data(), raw), 0);
    raw->pole_count = 6 + 3;
    Curve c(raw);
    ASSERT_EQ(BCEV_check_bcurve_data(c.get()), 0);
    Curve clamped(BCEV_copy_bcurve_data(c.get()));
    ASSERT_EQ(BCEV_clamp(clamped.get()), 0);
    EXPECT_LT(MaxDeviation(c.get(), clamped.get()), 1e-12);
    // Pieces inside the range and at either end of it.
    const double pieces[][2] = {{0.25, 0.75}, {0.0, 0.4}, {0.6, 1.0}};
    for (const auto& range : pieces) {
        Curve piece(em0941(c.get(), range));
        ASSERT_TRUE(piece);
        double r[2];
        BCEV_ask_range(piece.get(), r);
        EXPECT_EQ(r[0], range[0]);
        EXPECT_EQ(r[1], range[1]);
        EXPECT_LT(MaxDeviation(piece.get(), c.get()), 1e-12) << range[0];
    }
}

TEST(Compatibility, CommonKnotsKeepBothShapes) {
    Curve a(RationalCubic());
    Curve b(
        MakeCurve(4, {0, 0, 0, 0, 0.7, 1.2, 1.2, 2, 2, 2, 2},
                  {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 1, 1}, {3, 1, 1, 2}, {4, 0, 0, 1}, {5, 1, 0, 1}, {6, 0, 0, 1}}));
    Curve a0(BCEV_copy_bcurve_data(a.get())), b0(BCEV_copy_bcurve_data(b.get()));
    ASSERT_EQ(BCEV_make_2bcs_compatible(a.get(), b.get()), 0);
    ASSERT_EQ(a->pole_count, b->pole_count);
    for (int i = 0; i < a->pole_count + a->order; ++i) EXPECT_DOUBLE_EQ(a->knots[i], b->knots[i]);
    EXPECT_LT(MaxDeviation(a.get(), a0.get()), 1e-12);
    EXPECT_LT(MaxDeviation(b.get(), b0.get()), 1e-12);

    Curve q(QuarterCircle());  // order 3 against order 4
    EXPECT_EQ(BCEV_make_2bcs_compatible(a.get(), q.get()), 1);
    BCEV_reparameterise(q.get(), 0, 2);
    BCURVE_DATA* all[3] = {a.get(), b.get(), q.get()};
    ASSERT_EQ(BCEV_make_bcs_compatible(3, all), 0);
    EXPECT_EQ(q->order, 4);
    EXPECT_EQ(q->pole_count, a->pole_count);
}

TEST(Records, DefaultKnotsGrevilleAndMultiplicity) {
    Curve c(BCEV_alloc_bcurve_data(5, 3, 0));
    ASSERT_TRUE(c);
    const double expect[] = {0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(c->knots[i], expect[i]);
    EXPECT_DOUBLE_EQ(BCEV_calc_ith_Greville_abscissa(c.get(), 1), 1.0 / 6);
    Curve r(RationalCubic());
    EXPECT_EQ(BCEV_ask_max_multiplicity(r.get()), 2);
    EXPECT_EQ(r->non_rational, 0);
    EXPECT_EQ(BCEV_alloc_bcurve_data(2, 4, 0), nullptr);
    const std::vector<double> kn = {0, 0, 1, 1};
    const std::vector<double> po = {0, 0, 0, 1, 1, 0, 0, 1};
    Curve line(BCEV_alloc_bcurve_data_for_adoption(2, 0, 4, kn.data(), po.data()));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->pole_count, 2);
}

}  // namespace

namespace {

TEST(Records, CountFormsEvaluationCallAndDegreeRaise) {
    // Knot-vector forms of the record queries, as pole editors call them.
    const double knots[] = {0, 0, 0, 0, 0.3, 0.5, 0.5, 1.2, 2, 2, 2, 2};
    EXPECT_EQ(BCEV_ask_max_multiplicity(12, knots, 3, 0), 2);
    EXPECT_DOUBLE_EQ(BCEV_calc_ith_Greville_abscissa(2, 8, 4, knots), (0 + 0.3 + 0.5) / 3);
    EXPECT_EQ(BCEV_calc_ith_Greville_abscissa(8, 8, 4, knots), 0.0);
    const double unordered[] = {0, 0, 0, 0, 0.5, 0.3, 0.5, 1.2, 2, 2, 2, 2};
    EXPECT_EQ(BCEV_ask_max_multiplicity(12, unordered, 3, 0), 0);
    // A periodic knot vector with a double knot at the seam.
    const double seam[] = {-1, -0.5, 0, 0, 0.5, 1, 1, 1.5, 2};
    EXPECT_EQ(BCEV_ask_max_multiplicity(9, seam, 2, 1), 2);
    EXPECT_EQ(BCEV_ask_max_multiplicity(9, seam, 2, 0), 1);  // open: only 0.5 is inside

    Curve c(RationalCubic());
    double a[12], b[12];
    ASSERT_EQ(ev0900(c.get(), 3, 0.7, a), 0);
    ASSERT_EQ(BCEV_evaluate(c.get(), 0.7, 3, b), 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(a[i], b[i]);

    int status = -1;
    Curve e(em0950(c.get(), 5, &status));
    ASSERT_TRUE(e);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e->order, 6);
    EXPECT_LT(MaxDeviation(c.get(), e.get()), 1e-12);
    EXPECT_EQ(em0950(c.get(), 2, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(em0950(c.get(), 40, &status), nullptr);
    EXPECT_EQ(status, 1);
}

}  // namespace
