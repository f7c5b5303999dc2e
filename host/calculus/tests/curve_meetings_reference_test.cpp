// Curve/curve meetings against two independent references, SISL's curve
// intersection and OpenCASCADE's intersection of edges (fixed seeds):
// overlaps where one curve is a piece of the other (rational and polynomial,
// open and closed, the piece at the start, in the middle, at the end and
// through the seam, either way round and either curve first) give both ends
// of the piece; and a table of random meetings (crossings, tangencies,
// overlaps, and overlaps whose curves part at a corner) in which every meeting
// a reference finds is ours and every one of ours is a meeting, found once.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <IntTools_CommonPrt.hxx>
#include <IntTools_EdgeEdge.hxx>
#include <TopoDS_Edge.hxx>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/intersect.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "testsupport/sisl.h"

namespace {

using namespace testsupport;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using Orvo::Math::Norm;

using Point = std::array<double, 3>;

// Where a reference's meetings of a and b lie on a: isolated meetings, and the
// two ends of each stretch of overlap, with the parameters on b of those ends.
struct Found {
    std::vector<double> points;                    // parameters on a
    std::vector<std::array<double, 4>> stretches;  // a0, a1, b0, b1
};

// SISL's meetings (on clamped copies: it takes no periodic records).
Found Sisl(const BCURVE_DATA* a, const BCURVE_DATA* b) {
    Curve ca(BCEV_copy_bcurve_data(a)), cb(BCEV_copy_bcurve_data(b));
    if (ca->closure == 1) BCEV_clamp(ca.get());
    if (cb->closure == 1) BCEV_clamp(cb.get());
    const SislCurve sa(ca.get()), sb(cb.get());
    const SislCrossings found = SislCurveCurve(sa.c, sb.c, 1e-7);
    return {found.first, found.stretches};
}

// OpenCASCADE's meetings of the curves as edges: vertices and common edges.
Found Occ(const BCURVE_DATA* a, const BCURVE_DATA* b) {
    const TopoDS_Edge ea = BRepBuilderAPI_MakeEdge(ToOcc(a)).Edge(), eb = BRepBuilderAPI_MakeEdge(ToOcc(b)).Edge();
    IntTools_EdgeEdge inter(ea, eb);
    inter.Perform();
    Found out;
    if (!inter.IsDone()) return out;
    for (int i = 1; i <= inter.CommonParts().Length(); ++i) {
        const IntTools_CommonPrt& part = inter.CommonParts()(i);
        if (part.Type() == TopAbs_VERTEX) {
            out.points.push_back(part.VertexParameter1());
        } else if (part.Type() == TopAbs_EDGE && part.Ranges2().Length() > 0) {
            double a0, a1;
            part.Range1(a0, a1);
            out.stretches.push_back({a0, a1, part.Ranges2()(1).First(), part.Ranges2()(1).Last()});
        }
    }
    return out;
}

Point At(const BCURVE_DATA* c, double t) {
    Point p;
    BCEV_evaluate(const_cast<BCURVE_DATA*>(c), t, 0, p.data());
    return p;
}

// Our meetings of the records' evaluators: parameters and points.
struct Ours {
    int n = 0;
    double ta[64], tb[64], p[192];
    double Nearest(const Point& x) const {
        double d = INFINITY;
        for (int i = 0; i < n; ++i) d = std::min(d, Distance(p + 3 * i, x.data()));
        return d;
    }
};

Ours Intersect(const BCURVE_DATA* a, const BCURVE_DATA* b) {
    Evaluator ea(ev09p1(BCEV_copy_bcurve_data(a))), eb(ev09p1(BCEV_copy_bcurve_data(b)));
    Ours o;
    o.n = EVC_intersect_curves(ea.get(), eb.get(), 64, o.ta, o.tb, o.p);
    return o;
}

// The gap between the curves at each of our meetings, the largest.
double WorstGap(const BCURVE_DATA* a, const BCURVE_DATA* b, const Ours& o) {
    double worst = 0.0;
    for (int i = 0; i < o.n; ++i) worst = std::max(worst, Distance(At(a, o.ta[i]).data(), At(b, o.tb[i]).data()));
    return worst;
}

// ---- A curve and a piece of it --------------------------------------------------

// Reported ends lie on both curves to rounding; SISL places the ends of
// stretches to rounding here too, OpenCASCADE to a few times its edges'
// tolerance (1e-7).
constexpr double kEndExact = 1e-9;
constexpr double kSislEnd = 1e-7;
constexpr double kOccEnd = 1e-6;

TEST(CurveOverlap, APieceMeetsItsCurveAtBothEndsOfThePiece) {
    std::vector<P4> ring;
    for (int i = 0; i < 7; ++i) {
        const double angle = 2 * M_PI * i / 7;
        ring.push_back({3 * std::cos(angle) + 0.3 * (i % 3), 2 * std::sin(angle), 0.2 * (i % 2), 1.0 + 0.3 * (i % 2)});
    }
    struct Whole {
        const char* what;
        Curve curve;
    };
    Whole wholes[] = {{"rational cubic", Curve(RationalCubic())},
                      {"polynomial quintic", Curve(PolynomialQuintic())},
                      {"closed rational cubic", Curve(PeriodicCurve(4, ring))}};
    int cases = 0;
    for (Whole& w : wholes) {
        const BCURVE_DATA* whole = w.curve.get();
        const bool closed = whole->closure == 1;
        double r[2];
        BCEV_ask_range(whole, r);
        const double len = r[1] - r[0];
        for (int place = 0; place < 3; ++place) {
            // Open: the piece at the start, in the middle, at the end. Closed: inside
            // the range, through the seam, and the whole curve with its seam moved.
            Curve piece;
            std::vector<Point> ends;
            if (!closed) {
                const double cut[3][2] = {{0.0, 0.57}, {0.21, 0.83}, {0.37, 1.0}};
                const double range[2] = {r[0] + cut[place][0] * len, r[0] + cut[place][1] * len};
                piece.reset(em0941(whole, range));
                ends = {At(whole, range[0]), At(whole, range[1])};
            } else if (place == 0) {
                const double range[2] = {0.2, 0.7};
                piece.reset(em0941(whole, range));
                ends = {At(whole, 0.2), At(whole, 0.7)};
            } else if (place == 1) {
                const double before[2] = {0.8, 1.0}, after[2] = {0.0, 0.3};
                Curve p0(em0941(whole, before)), p1(em0941(whole, after));
                BCURVE_DATA* both[2] = {p0.get(), p1.get()};
                int status = -1;
                piece.reset(BSRF_join_bcs(2, both, 0, 0, 1e-9, 0, nullptr, 0, &status));
                ends = {At(whole, 0.8), At(whole, 0.3)};
            } else {
                piece.reset(PeriodicCurve(4, ring, 3));
                ends = {};  // no ends: one point of it, the first curve's start
            }
            ASSERT_TRUE(piece) << w.what << " place " << place;
            for (int reversed = 0; reversed < 2; ++reversed) {
                if (reversed) {
                    ASSERT_EQ(bc_rev_dir(piece.get()), 0);
                }
                for (int swap = 0; swap < 2; ++swap) {
                    const BCURVE_DATA* a = swap ? piece.get() : whole;
                    const BCURVE_DATA* b = swap ? whole : piece.get();
                    const std::string what = std::string(w.what) + " place " + std::to_string(place) + " reversed " +
                                             std::to_string(reversed) + " swap " + std::to_string(swap);
                    const Ours ours = Intersect(a, b);
                    ++cases;
                    std::vector<Point> expected = ends;
                    if (expected.empty()) expected.push_back(At(a, r[0]));
                    ASSERT_EQ(ours.n, static_cast<int>(expected.size())) << what;
                    EXPECT_LT(WorstGap(a, b, ours), kEndExact) << what;
                    // Where there are two, the whole curve's first, ordered along a.
                    if (ours.n == 2 && !closed) {
                        EXPECT_LT(ours.ta[0], ours.ta[1]) << what;
                    }
                    for (const Point& e : expected) EXPECT_LT(ours.Nearest(e), kEndExact) << what;
                    // SISL's stretch ends (but the seams of closed curves, ends of their
                    // clamped copies) and OpenCASCADE's (open curves) are ours.
                    const Point seams[2] = {At(a, r[0]), At(b, r[0])};
                    const Found sisl = Sisl(a, b);
                    EXPECT_FALSE(sisl.stretches.empty()) << what;
                    for (const auto& st : sisl.stretches)
                        for (double t : {st[0], st[1]}) {
                            const Point x = At(a, t);
                            bool seam = false;
                            for (int k = 0; k < 2; ++k)
                                seam = seam ||
                                       ((k ? b : a)->closure == 1 && Distance(x.data(), seams[k].data()) < kSislEnd);
                            if (!seam) {
                                EXPECT_LT(ours.Nearest(x), kSislEnd) << what << " SISL's end " << t;
                            }
                        }
                    if (!closed) {
                        const Found occ = Occ(a, b);
                        EXPECT_EQ(occ.stretches.size(), 1u) << what;
                        for (const auto& st : occ.stretches)
                            for (double t : {st[0], st[1]})
                                EXPECT_LT(ours.Nearest(At(a, t)), kOccEnd) << what << " OpenCASCADE's end " << t;
                    }
                }
            }
        }
    }
    RecordProperty("cases", cases);
}

// ---- A table of random meetings -------------------------------------------------

// A random clamped curve: uniform interior knots, coordinates in [-5, 5] (z 0
// when planar), weights in [0.5, 2] when rational.
BCURVE_DATA* RandomCurve(std::mt19937& rng, int order, int n, bool rational, bool planar) {
    std::uniform_real_distribution<double> coord(-5.0, 5.0), weight(0.5, 2.0);
    std::vector<double> K(order, 0.0);
    for (int i = 1; i < n - order + 1; ++i) K.push_back(double(i) / (n - order + 1));
    K.insert(K.end(), order, 1.0);
    std::vector<P4> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({coord(rng), coord(rng), planar ? 0.0 : coord(rng), rational ? weight(rng) : 1.0});
    return MakeCurve(order, K, pts);
}

// How far along the curves a reference may place an isolated meeting from
// ours: the tolerance's reach at the crossing angle (shallow crossings and
// touches are placed anywhere the curves stay within the tolerance of each
// other), at most kTouchReach.
constexpr double kTouchReach = 1e-2;
// How far a reference's end of a stretch may lie from ours: an end where the
// curves part at a corner is placed where their gap leaves the overlap's band
// (an eighth of the tolerance) by us, where it leaves SISL's tolerance by SISL.
constexpr double kStretchEndReach = 1e-6;

// The gap at the end of an overlap where the curves part: an eighth of the
// tolerance beyond the gap inside it.
constexpr double kPartingGap = 0.13 * CALC_INTERSECT_TOLERANCE;

enum Kind { kCrossing, kTangency, kOverlap, kParting, kKinds };

TEST(CurveMeetings, SeededTableAgreesWithSislAndOpenCascade) {
    constexpr int kTrials = 48;
    std::mt19937 rng(5407);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int ours = 0, referenced = 0, unreferenced = 0, sislTotal = 0, occTotal = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const Kind kind = static_cast<Kind>(trial % kKinds);
        const int order = 3 + trial / kKinds % 3;
        const bool rational = trial / (3 * kKinds) % 2;
        Curve a(RandomCurve(rng, order, order + 2 + trial % 2, rational, kind != kOverlap)), b;
        // A curve joined of parts (the parting kind's b): the references (which
        // lose overlaps with a curve that has a corner) meet each part, placed on
        // the joined curve's parameter by adding its shift.
        struct Part {
            Curve curve;
            double shift;
        };
        std::vector<Part> parts;
        const std::string what = "trial " + std::to_string(trial) + " kind " + std::to_string(kind);
        switch (kind) {
        case kCrossing: b.reset(RandomCurve(rng, order, order + 2, !rational, true)); break;
        case kTangency: {
            // A quadratic touching a at a random point, bending away from it.
            double e[9];
            ASSERT_EQ(BCEV_evaluate(a.get(), 0.2 + 0.6 * unit(rng), 2, e), 0);
            const double speed = Norm(e + 3);
            const double T[3] = {e[3] / speed, e[4] / speed, 0}, N[3] = {-T[1], T[0], 0};
            b.reset(TouchingQuadratic(e, T, N, Dot(e + 6, N) / (speed * speed) + 1.0 + 2.0 * unit(rng), 0.3));
            break;
        }
        case kOverlap: {
            // A piece at the start, in the middle or at the end, either way round.
            const int place = static_cast<int>(3 * unit(rng));
            const double t0 = place == 0 ? 0.0 : 0.1 + 0.3 * unit(rng);
            const double range[2] = {t0, place == 2 ? 1.0 : t0 + (1.0 - t0) * (0.3 + 0.6 * unit(rng))};
            b.reset(em0941(a.get(), range));
            if (unit(rng) < 0.5) bc_rev_dir(b.get());
            break;
        }
        case kParting: {
            // A piece of a that leaves it at a corner along a straight line.
            const double range[2] = {0.1 + 0.3 * unit(rng), 0.6 + 0.3 * unit(rng)};
            Curve piece(em0941(a.get(), range));
            double e[6];
            ASSERT_EQ(BCEV_evaluate(a.get(), range[1], 1, e), 0);
            const double turn = (unit(rng) < 0.5 ? 1 : -1) * (0.4 + 2.0 * unit(rng)), speed = Norm(e + 3);
            const double c = std::cos(turn), s = std::sin(turn), L = 2.0 / speed;
            Curve line(MakeCurve(
                2, {0, 0, 1, 1},
                {{e[0], e[1], 0, 1}, {e[0] + L * (c * e[3] - s * e[4]), e[1] + L * (s * e[3] + c * e[4]), 0, 1}}));
            BCURVE_DATA* both[2] = {piece.get(), line.get()};
            int status = -1;
            b.reset(BSRF_join_bcs(2, both, 0, 0, 1e-9, 0, nullptr, 0, &status));
            ASSERT_TRUE(b) << what;
            double joined[2];
            BCEV_ask_range(b.get(), joined);
            const double corner = joined[0] + (range[1] - range[0]);
            parts.push_back({std::move(piece), joined[0] - range[0]});
            parts.push_back({std::move(line), corner});
            break;
        }
        default: break;
        }
        ASSERT_TRUE(a && b) << what;
        const bool swapped = unit(rng) < 0.5;
        if (swapped) std::swap(a, b);
        const Ours o = Intersect(a.get(), b.get());
        ASSERT_GE(o.n, 0) << what;
        ASSERT_LT(o.n, 64) << what;
        // Ours are meetings (crossings and overlap ends to rounding), each once.
        const double gap = kind == kTangency ? CALC_INTERSECT_TOLERANCE : kind == kParting ? kPartingGap : kEndExact;
        EXPECT_LT(WorstGap(a.get(), b.get(), o), gap) << what;
        for (int i = 0; i < o.n; ++i)
            for (int j = 0; j < i; ++j) EXPECT_GT(Distance(o.p + 3 * i, o.p + 3 * j), CALC_INTERSECT_TOLERANCE) << what;
        std::vector<double> reach(o.n);
        for (int i = 0; i < o.n; ++i) {
            double da[6], db[6], cross[3];
            BCEV_evaluate(a.get(), o.ta[i], 1, da);
            BCEV_evaluate(b.get(), o.tb[i], 1, db);
            Orvo::Math::Cross(da + 3, db + 3, cross);
            const double sine = Norm(cross) / (Norm(da + 3) * Norm(db + 3));
            reach[i] = std::min(kTouchReach, 1e-5 + 4e-6 / std::max(sine, 1e-12));
        }
        auto isOurs = [&](const Point& x, double within) {
            for (int i = 0; i < o.n; ++i)
                if (Distance(o.p + 3 * i, x.data()) < std::max(within, reach[i])) return true;
            return false;
        };
        // Every meeting a reference finds is ours: its isolated meetings and the
        // ends of its stretches. SISL's stretches are exact: none of ours lies
        // inside one on both curves (an overlap gives its ends only).
        // OpenCASCADE widens a stretch's range on one of the curves by up to its
        // tolerance over the curve's speed (the other's is exact), and now and
        // then gives an overlap as one point of it: its stretch ends are ours
        // on either curve, and its points inside SISL's stretches are no
        // meetings of their own.
        std::vector<bool> referencedOurs(o.n, false);
        auto insideStretch = [](const std::array<double, 4>& st, double ta, double tb) {
            constexpr double margin = 1e-6;
            return ta > std::min(st[0], st[1]) + margin && ta < std::max(st[0], st[1]) - margin &&
                   tb > std::min(st[2], st[3]) + margin && tb < std::max(st[2], st[3]) - margin;
        };
        // `sisl` is null when f is SISL's own finding, else SISL's beside OpenCASCADE's f.
        auto check = [&](const Found& f, const char* who, const Found* sisl) {
            for (double t : f.points) {
                const Point x = At(a.get(), t);
                bool onSislStretch = false;
                if (sisl)
                    for (const auto& st : sisl->stretches)
                        onSislStretch = onSislStretch || (t > std::min(st[0], st[1]) && t < std::max(st[0], st[1]));
                if (onSislStretch) continue;
                EXPECT_TRUE(isOurs(x, 0.0)) << what << " " << who << "'s meeting at " << t;
                for (int i = 0; i < o.n; ++i)
                    referencedOurs[i] = referencedOurs[i] || Distance(o.p + 3 * i, x.data()) < reach[i];
            }
            for (const auto& st : f.stretches) {
                double miss[2] = {0.0, 0.0};
                for (int side = 0; side < (sisl ? 2 : 1); ++side) {
                    for (int k = 2 * side; k < 2 * side + 2; ++k) {
                        const Point x = At(side ? b.get() : a.get(), st[k]);
                        miss[side] = std::max(miss[side], o.Nearest(x));
                        for (int i = 0; i < o.n; ++i)
                            referencedOurs[i] = referencedOurs[i] || Distance(o.p + 3 * i, x.data()) < kStretchEndReach;
                    }
                }
                EXPECT_LT(sisl ? std::min(miss[0], miss[1]) : miss[0], kStretchEndReach)
                    << what << " " << who << "'s stretch " << st[0] << " " << st[1];
                if (sisl) continue;
                for (int i = 0; i < o.n; ++i) {
                    EXPECT_FALSE(insideStretch(st, o.ta[i], o.tb[i]))
                        << what << " ours at " << o.ta[i] << " inside " << who << "'s stretch";
                }
            }
        };
        auto reference = [&](Found (*meet)(const BCURVE_DATA*, const BCURVE_DATA*)) {
            if (parts.empty()) return meet(a.get(), b.get());
            Found all;
            for (const Part& part : parts) {
                Found f = swapped ? meet(part.curve.get(), b.get()) : meet(a.get(), part.curve.get());
                for (double t : f.points) all.points.push_back(swapped ? t + part.shift : t);
                for (auto st : f.stretches) {
                    for (int k = swapped ? 0 : 2, e = k + 2; k < e; ++k) st[k] += part.shift;
                    all.stretches.push_back(st);
                }
            }
            return all;
        };
        const Found sisl = reference(Sisl), occ = reference(Occ);
        check(sisl, "SISL", nullptr);
        check(occ, "OpenCASCADE", &sisl);
        if (kind == kOverlap || kind == kParting) {
            EXPECT_FALSE(sisl.stretches.empty()) << what;
        }
        ours += o.n;
        sislTotal += static_cast<int>(sisl.points.size() + 2 * sisl.stretches.size());
        occTotal += static_cast<int>(occ.points.size() + 2 * occ.stretches.size());
        for (bool r : referencedOurs) (r ? referenced : unreferenced) += 1;
    }
    RecordProperty("ours", ours);
    RecordProperty("found_by_a_reference", referenced);
    RecordProperty("found_by_neither", unreferenced);
    RecordProperty("sisl", sislTotal);
    RecordProperty("opencascade", occTotal);
}

}  // namespace
