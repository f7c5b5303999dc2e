// The by-pole models of the general spline, checked as properties of the curve
// they build: the end derivatives meet the direction, speed, curvature and
// curvature derivative; the sampled form keeps the pole curve's speed and, at a
// symmetric end, its curvature with no curvature derivative; and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "docu/so.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/spline_errors.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"
#include "testsupport/log.h"

using Orvo::BCURVE_general_parms;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Vector3;
using testsupport::Gap;
using testsupport::GeneralPoint;
using testsupport::NormalPart;
using testsupport::Point3;

namespace {

constexpr double kTol = 1e-9;

class ByPoles : public testsupport::GeneralSplineTest {
protected:
    // Six poles of a plane zigzag lifted in z, so that every leg pair spans a plane.
    std::vector<GeneralPoint> Zigzag(int n = 6) {
        std::vector<GeneralPoint> g(n);
        for (int i = 0; i < n; ++i) g[i].at = {double(i), (i % 2) ? 1.0 : 0.0, 0.1 * i * i};
        return g;
    }
    // The curve of one evaluation of the spline's definition, as a new entity.
    tag_t Evaluate(tag_t spline) {
        tag_t result = NULL_TAG;
        EXPECT_EQ(Parms(spline)->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);
        return result;
    }
};

const Vector3 kD0 = {1, 0, 0}, kK0 = {0, 0.5, 0}, kKd0 = {0, 0.2, 0.3};
const Vector3 kD1 = {0, 1, 0}, kK1 = {0.4, 0, 0}, kKd1 = {0, 0, -0.25};

struct KnotCase {
    const char* name;
    int startLevel, endLevel;
    double startMag, endMag;
};

// Knot model: the end derivatives meet every stated condition exactly (speed,
// tangent direction, curvature vector and the normal part of its arc-length
// derivative; the tangential part of dK/ds is -|K|^2, fixed by the others).
TEST_F(ByPoles, KnotModelMeetsEndConditions) {
    const KnotCase cases[] = {
        {"G1 both with magnitudes", 1, 1, 2.0, 3.0},
        {"G2 start, G1 end", 2, 1, 1.5, 2.5},
        {"G3 start, G2 end", 3, 2, 4.0, 1.0},
        {"G3 both", 3, 3, 2.0, 2.0},
    };
    for (const KnotCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GeneralPoint> g = Zigzag(8);
        g.front() = {g.front().at, c.startLevel, kD0, c.startMag, kK0, kKd0};
        g.back() = {g.back().at, c.endLevel, kD1, c.endMag, kK1, kKd1};
        const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &Record(g, 1, 3));
        const Curve curve(spline);
        ASSERT_NE(curve.record, nullptr);
        const testsupport::CurveGeometry s = curve.At(curve.Start()), e = curve.At(curve.End());
        EXPECT_LT(Gap(s.p, Vector3{g[0].at.x, g[0].at.y, g[0].at.z}), kTol);
        EXPECT_LT(Gap(s.d1, c.startMag * kD0), kTol);
        EXPECT_LT(Gap(e.d1, c.endMag * kD1), kTol);
        if (c.startLevel >= 2) {
            EXPECT_LT(Gap(s.curvature, kK0), kTol);
        }
        if (c.endLevel >= 2) {
            EXPECT_LT(Gap(e.curvature, kK1), kTol);
        }
        if (c.startLevel >= 3) {
            EXPECT_LT(Gap(NormalPart(s.curvatureDerivative, kD0), NormalPart(kKd0, kD0)), 1e-8);
        }
        if (c.endLevel >= 3) {
            EXPECT_LT(Gap(NormalPart(e.curvatureDerivative, kD1), NormalPart(kKd1, kD1)), 1e-8);
        }
        EXPECT_EQ(curve.record->pole_count, 8);
    }
}

// The knot model moves only the poles the end's level needs (P1; P1, P2; P1 to
// P3) and leaves the other end, without a condition, as its points; without a
// magnitude a first leg already along D keeps its speed. Any degree.
TEST_F(ByPoles, KnotModelMovesOnlyThePolesItsLevelNeeds) {
    auto at = [](const GeneralPoint& p) { return Vector3{p.at.x, p.at.y, p.at.z}; };
    for (int level : {1, 2, 3}) {
        std::vector<GeneralPoint> g = Zigzag(9);
        g.front() = {g.front().at, level, kD0, 2.0, kK0, kKd0};
        const Curve curve(BCURVE_create_general(SO_update_within_modeling, &Record(g, 1, 3)));
        ASSERT_NE(curve.record, nullptr);
        for (int i = level + 1; i < 9; ++i) EXPECT_LT(Gap(curve.Pole(i), at(g[i])), 1e-15) << level << " " << i;
    }
    std::vector<GeneralPoint> g = Zigzag(6);
    const Vector3 leg = at(g[1]) - at(g[0]);
    g.front() = {g.front().at, 1, (1.0 / Norm(leg)) * leg};
    const Curve kept(BCURVE_create_general(SO_update_within_modeling, &Record(g, 1, 3)));
    ASSERT_NE(kept.record, nullptr);
    EXPECT_LT(Gap(kept.Pole(1), at(g[1])), 1e-12);

    std::vector<GeneralPoint> quintic = Zigzag(8);
    quintic.front() = {quintic.front().at, 2, kD0, 1.5, kK0};
    const Curve five(BCURVE_create_general(SO_update_within_modeling, &Record(quintic, 1, 5)));
    ASSERT_NE(five.record, nullptr);
    const testsupport::CurveGeometry s = five.At(five.Start());
    EXPECT_LT(Gap(s.d1, 1.5 * kD0), kTol);
    EXPECT_LT(Gap(s.curvature, kK0), kTol);
}

// Without a magnitude the knot model keeps the current speed along D, and never
// less than 0.1: a first leg pointing away from D gives P1 = P0 + (0.1 / a1) D.
TEST_F(ByPoles, KnotModelSpeedFloor) {
    std::vector<GeneralPoint> g = Zigzag(5);
    g.front().level = 1;
    g.front().dir = {-1, 0, 0};  // the first leg runs along +x
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &Record(g, 1, 3));
    const Curve curve(spline);
    const testsupport::CurveGeometry s = curve.At(curve.Start());
    EXPECT_LT(Gap(s.d1, Vector3{-0.1, 0, 0}), kTol);
    // Default knots: uniform and clamped on [0, 1] with two spans, a1 = 3 / 0.5.
    EXPECT_LT(Gap(curve.Pole(1), Vector3{-0.1 / 6.0, 0, 0}), kTol);
}

// Sampled model (version 49): the speed stays that of the pole curve (or becomes
// the magnitude), the direction and curvature are met.
TEST_F(ByPoles, SampledModelMeetsEndConditions) {
    std::vector<GeneralPoint> g = Zigzag(7);
    BCURVE_GENERAL_data_s& plain = Record(g, 1, 3);
    const Curve before(BCURVE_create_general(SO_update_within_modeling, &plain));
    const double speed = before.At(before.Start()).speed;
    const testsupport::CurveGeometry poleEnd = before.At(before.End());

    g.front() = {g.front().at, 2, kD0, 0.0, kK0};
    g.back() = {g.back().at, 2, kD1, 2.0, kK1};
    BCURVE_GENERAL_data_s& d = Record(g, 1, 3);
    d.version = 49;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    const testsupport::CurveGeometry s = curve.At(curve.Start()), e = curve.At(curve.End());
    EXPECT_LT(Gap(s.d1, speed * kD0), kTol);
    EXPECT_LT(Gap(e.d1, 2.0 * kD1), kTol);
    EXPECT_LT(Gap(s.curvature, kK0), kTol);
    EXPECT_LT(Gap(e.curvature, kK1), kTol);
    // With the magnitude the tangential second derivative scales by the square
    // of the speed's ratio.
    const double ratio = 2.0 / poleEnd.speed;
    EXPECT_NEAR(Orvo::Math::Dot(e.d2, kD1),
                Orvo::Math::Dot(poleEnd.d2, (1.0 / poleEnd.speed) * poleEnd.d1) * ratio * ratio, 1e-9);

    // An end without a condition is not sampled: its legs may be degenerate.
    std::vector<GeneralPoint> loose = Zigzag(7);
    loose.front() = {loose.front().at, 1, kD0};
    loose[5].at = loose[6].at;
    BCURVE_GENERAL_data_s& l = Record(loose, 1, 3);
    l.version = 49;
    EXPECT_NE(BCURVE_create_general(SO_update_within_modeling, &l), NULL_TAG);
    // As many poles as the order: enough.
    EXPECT_NE(BCURVE_create_general(SO_update_within_modeling, &Record(Zigzag(4), 1, 3)), NULL_TAG);
}

// A symmetric end keeps the curvature the pole curve has there, in the plane of D,
// and has no curvature derivative across: mirrored, the curve joins in G3.
TEST_F(ByPoles, SampledModelSymmetricEnd) {
    std::vector<GeneralPoint> g = Zigzag(7);
    const Curve before(BCURVE_create_general(SO_update_within_modeling, &Record(g, 1, 3)));
    const double kappa = Norm(before.At(before.End()).curvature);

    g.back().level = 1;
    g.back().dir = {1, 0, 0.5};
    BCURVE_GENERAL_data_s& d = Record(g, 1, 3);
    d.sflags[1] = 1;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    const testsupport::CurveGeometry e = curve.At(curve.End());
    const Vector3 t = (1.0 / Norm(e.d1)) * e.d1;
    EXPECT_LT(Gap(t, (1.0 / Norm(Vector3{1, 0, 0.5})) * Vector3{1, 0, 0.5}), kTol);
    EXPECT_NEAR(Norm(e.curvature), kappa, 1e-9);
    EXPECT_LT(Norm(NormalPart(e.curvatureDerivative, t)), 1e-8);
    // Along D the third derivative is the pole curve's tangential one.
    const testsupport::CurveGeometry b = before.At(before.End());
    EXPECT_NEAR(Orvo::Math::Dot(e.d3, t), Orvo::Math::Dot(b.d3, (1.0 / b.speed) * b.d1), 1e-8);
    // The curvature vector lies along B x D, B the pole curve's binormal there.
    const Vector3 B = Orvo::Math::Cross(b.d1, b.d2), M = Orvo::Math::Cross((1.0 / Norm(B)) * B, t);
    EXPECT_LT(Gap(e.curvature, (kappa / Norm(M)) * M), 1e-8);

    // With a magnitude A the tangential third derivative scales by (A / |C'|)^3.
    g.back().mag = 2.0;
    BCURVE_GENERAL_data_s& m = Record(g, 1, 3);
    m.sflags[1] = 1;
    const Curve scaled(BCURVE_create_general(SO_update_within_modeling, &m));
    ASSERT_NE(scaled.record, nullptr);
    const double ratio = 2.0 / b.speed;
    EXPECT_NEAR(Orvo::Math::Dot(scaled.At(scaled.End()).d3, t),
                Orvo::Math::Dot(b.d3, (1.0 / b.speed) * b.d1) * ratio * ratio * ratio, 1e-8);

    // A straight pole run at the end, or D along the binormal of a plane pole
    // curve, leaves no curvature to keep: the end is made flat.
    std::vector<GeneralPoint> straight = Zigzag(7);
    straight[4].at = {4.0, 0.0, 0.0};
    straight[5].at = {5.0, 0.0, 0.0};
    straight[6].at = {6.0, 0.0, 0.0};
    straight.back().level = 1;
    straight.back().dir = {1, 0, 0.5};
    std::vector<GeneralPoint> plane = Zigzag(7);
    for (GeneralPoint& p : plane) p.at.z = 0.0;
    plane.back().level = 1;
    plane.back().dir = {0, 0, 1};
    for (const auto* points : {&straight, &plane}) {
        BCURVE_GENERAL_data_s& f = Record(*points, 1, 3);
        f.sflags[1] = 1;
        const Curve flat(BCURVE_create_general(SO_update_within_modeling, &f));
        ASSERT_NE(flat.record, nullptr);
        EXPECT_LT(Norm(flat.At(flat.End()).curvature), 1e-9);
    }

    // The same at a symmetric start.
    std::vector<GeneralPoint> h = Zigzag(7);
    h.front().level = 1;
    h.front().dir = {1, 0.2, 0};
    BCURVE_GENERAL_data_s& f = Record(h, 1, 3);
    f.sflags[0] = 1;
    const Curve start(BCURVE_create_general(SO_update_within_modeling, &f));
    ASSERT_NE(start.record, nullptr);
    const testsupport::CurveGeometry s = start.At(start.Start()), bs = before.At(before.Start());
    const Vector3 ts = (1.0 / Norm(s.d1)) * s.d1;
    EXPECT_NEAR(Norm(s.curvature), Norm(bs.curvature), 1e-9);
    EXPECT_LT(Norm(NormalPart(s.curvatureDerivative, ts)), 1e-8);
}

// The sampled model reads its factors off a copy of the poles whose degenerate
// legs are opened: collinear first legs under a curvature (the third pole moves
// across them, along x when they run along z), and coplanar legs at a symmetric
// end (the fourth pole moves off their plane). The curve itself keeps its poles'
// tangential second derivative and meets every condition.
TEST_F(ByPoles, SampledModelOpensDegenerateLegs) {
    struct Case {
        const char* name;
        std::vector<Point3> poles;
        Vector3 dir, cvtr;
        bool symmetric;
    } cases[] = {
        {"collinear along x",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0.3}, {4, 0, 0.8}, {5, 1, 1.5}},
         {1, 0, 0},
         {0, 0.5, 0},
         false},
        {"collinear along z",
         {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0.3, 3}, {0, 1, 4}, {1, 1, 5}},
         {0, 0, 1},
         {0.5, 0, 0},
         false},
        {"collinear along -x",
         {{0, 0, 0}, {-1, 0, 0}, {-2, 0, 0}, {-3, 1, 0.3}, {-4, 0, 0.8}, {-5, 1, 1.5}},
         {-1, 0, 0},
         {0, 0.5, 0},
         false},
        {"a first leg of 1e-6",
         {{0, 0, 0}, {1e-6, 0, 0}, {1, 1, 0.2}, {2, 0, 0.5}, {3, 1, 1}, {4, 0, 1.2}},
         {1, 0, 0},
         {0, 0.5, 0},
         false},
        {"coplanar at a symmetric start",
         {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}, {6, 0, 0}},
         {1, 0.2, 0},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GeneralPoint> g;
        for (const Point3& p : c.poles) g.push_back({p});
        const Curve before(BCURVE_create_general(SO_update_within_modeling, &Record(g, 1, 3)));
        const testsupport::CurveGeometry b = before.At(before.Start());
        g.front().level = c.symmetric ? 1 : 2;
        g.front().dir = c.dir;
        g.front().cvtr = c.cvtr;
        BCURVE_GENERAL_data_s& d = Record(g, 1, 3);
        d.version = 49;
        if (c.symmetric) d.sflags[0] = 1;
        const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);
        ASSERT_NE(spline, NULL_TAG);
        const Curve curve(spline);
        const testsupport::CurveGeometry s = curve.At(curve.Start());
        const Vector3 t = (1.0 / Norm(s.d1)) * s.d1;
        EXPECT_LT(Gap(t, (1.0 / Norm(c.dir)) * c.dir), kTol);
        EXPECT_NEAR(Dot(s.d2, t), Dot(b.d2, (1.0 / b.speed) * b.d1), 1e-8);
        if (c.symmetric) {
            EXPECT_NEAR(Norm(s.curvature), Norm(b.curvature), 1e-9);
            EXPECT_LT(Norm(NormalPart(s.curvatureDerivative, t)), 1e-8);
        } else {
            EXPECT_LT(Gap(s.curvature, c.cvtr), kTol);
        }
    }
}

// A periodic by-pole spline without knots: the record holds the n poles and the
// degree wrapped ones, and closes.
TEST_F(ByPoles, PeriodicWithoutKnotsWrapsPoles) {
    BCURVE_GENERAL_data_s& d = Record(Zigzag(6), 1, 3);
    d.periodic = 1;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    ASSERT_NE(curve.record, nullptr);
    EXPECT_EQ(curve.record->pole_count, 9);
    for (int i = 0; i < 3; ++i) EXPECT_LT(Gap(curve.Pole(i), curve.Pole(6 + i)), 0.0 + 1e-15);
    EXPECT_LT(Gap(curve.At(curve.Start()).p, curve.At(curve.End()).p), 1e-12);
    EXPECT_LT(Gap(curve.At(curve.Start()).d2, curve.At(curve.End()).d2), 1e-9);

    // Stored knots of a closed curve may hold the wrapped poles as well.
    BCURVE_GENERAL_data_s& k = Record(Zigzag(6), 1, 3);
    k.periodic = 1;
    k.num_knots = 13;
    k.knots = static_cast<double*>(SM_alloc(sizeof(double) * 13));
    for (int i = 0; i < 13; ++i) k.knots[i] = i;
    const Curve stored(BCURVE_create_general(SO_update_within_modeling, &k));
    ASSERT_NE(stored.record, nullptr);
    EXPECT_EQ(stored.record->pole_count, 9);
    EXPECT_LT(Gap(stored.At(stored.Start()).p, stored.At(stored.End()).p), 1e-12);
}

// Stored knots on another range than [0, 1]: the ends are the record's.
TEST_F(ByPoles, StoredKnotsOnAnyRange) {
    std::vector<GeneralPoint> g = Zigzag(5);
    g.front() = {g.front().at, 2, kD0, 1.0, kK0};
    BCURVE_GENERAL_data_s& d = Record(g, 1, 3);
    double knots[] = {2, 2, 2, 2, 5, 9, 9, 9, 9};
    d.knots = static_cast<double*>(SM_alloc(sizeof knots));
    std::copy(knots, knots + 9, d.knots);
    d.num_knots = 9;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    EXPECT_DOUBLE_EQ(curve.Start(), 2.0);
    const testsupport::CurveGeometry s = curve.At(2.0);
    EXPECT_LT(Gap(s.d1, kD0), kTol);
    EXPECT_LT(Gap(s.curvature, kK0), kTol);

    // Stored knots that do not hold the poles, and an unclamped end under a
    // condition (the knot model's formulas are a clamped end's), are refused.
    const struct {
        const char* name;
        std::vector<double> knots;
        const char* message;
    } refused[] = {
        {"ten knots for five poles", {2, 2, 2, 2, 4, 5, 9, 9, 9, 9}, "Cannot compute bcurve"},
        {"an unclamped start", {0, 1, 2, 3, 4, 5, 5, 5, 5}, "Cannot compute bcurve with constraint"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        BCURVE_GENERAL_data_s& r = Record(g, 1, 3);
        r.num_knots = static_cast<int>(c.knots.size());
        r.knots = static_cast<double*>(SM_alloc(sizeof(double) * c.knots.size()));
        std::copy(c.knots.begin(), c.knots.end(), r.knots);
        const tag_t spline = Unevaluated(r);
        const std::string text = testsupport::RaisedText(kSplineErrorCode, [&] { Evaluate(spline); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

// Refusals, each with its message; a degree too low for the end's level and a
// symmetric flag above 1 are refused instead of dividing by zero or reading
// poles that do not exist.
TEST_F(ByPoles, Refusals) {
    struct Case {
        const char* message;
        int n, degree;
        std::function<void(std::vector<GeneralPoint>&, BCURVE_GENERAL_data_s*)> before, after;
    };
    const auto level = [](int start, int end) {
        return [=](std::vector<GeneralPoint>& g, BCURVE_GENERAL_data_s*) {
            g.front() = {g.front().at, start, kD0, 0.0, kK0, kKd0};
            g.back() = {g.back().at, end, kD1, 0.0, kK1, kKd1};
        };
    };
    const auto none = [](std::vector<GeneralPoint>&, BCURVE_GENERAL_data_s*) {};
    const Case cases[] = {
        {"Not enough poles for desired degree", 3, 3, none, none},
        {"Invalid number of poles", 1, 1, none, none},
        {"Not enough poles for desired constraint", 5, 3, level(3, 1), none},
        {"Cannot have end constraint on periodic curve", 6, 3, level(1, 0),
         [](auto&, BCURVE_GENERAL_data_s* d) { d->periodic = 1; }},
        {"No direction for symmetric model", 6, 3, none, [](auto&, BCURVE_GENERAL_data_s* d) { d->sflags[0] = 1; }},
        {"Cannot compute bcurve with constraint", 5, 1, level(2, 0), none},
        {"Cannot compute bcurve with constraint", 5, 2, level(0, 1),
         [](auto&, BCURVE_GENERAL_data_s* d) { d->sflags[1] = 2; }},
        {"Not enough poles for desired constraint", 4, 2, level(0, 1),
         [](auto&, BCURVE_GENERAL_data_s* d) { d->sflags[1] = 2; }},
        // The sampled model: a curvature on a degree-1 curve, and a first leg of
        // length 0, give the end no factor to solve with.
        {"Cannot compute bcurve with constraint", 5, 1, level(2, 0),
         [](auto&, BCURVE_GENERAL_data_s* d) { d->version = 49; }},
        {"Cannot compute bcurve with constraint", 5, 3,
         [](std::vector<GeneralPoint>& g, BCURVE_GENERAL_data_s*) {
             g[1].at = g[0].at;
             g.front() = {g.front().at, 1, kD0};
         },
         [](auto&, BCURVE_GENERAL_data_s* d) { d->version = 49; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<GeneralPoint> g = Zigzag(c.n);
        c.before(g, nullptr);
        BCURVE_GENERAL_data_s& d = Record(g, 1, c.degree);
        c.after(g, &d);
        const tag_t spline = Unevaluated(d);
        const std::string text = testsupport::RaisedText(kSplineErrorCode, [&] { Evaluate(spline); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

// A model that cannot compute its curve raises the same text at every checking
// level; above level 0 the host log says why first.
TEST_F(ByPoles, CannotComputeSaysWhyAboveLevelZero) {
    const tag_t spline = Unevaluated(Record(Zigzag(4), 1, 0));
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        std::string text;
        const std::string log = testsupport::LogAt(
            level, [&] { text = testsupport::RaisedText(kSplineErrorCode, [&] { Evaluate(spline); }); });
        EXPECT_NE(text.find("Cannot compute bcurve"), std::string::npos) << text;
        EXPECT_EQ(log.find("degree 0 below 1") != std::string::npos, level > 0) << log;
    }
}

// An end word whose level has bit value 4 set, and lists that do not match the
// end words, are refused (the by-pole models read the end words only).
TEST_F(ByPoles, CorruptDefinitions) {
    std::vector<GeneralPoint> g = Zigzag(6);
    g.front().level = 1;
    g.front().dir = kD0;
    const tag_t spline = Unevaluated(Record(g, 1, 3));
    BCURVE_general_parms* parms = Parms(spline);
    parms->SetNthCType(1, 0x0C);
    EXPECT_EQ(testsupport::CodeOf([&] { Evaluate(spline); }), 0);
    parms->SetNthCType(5, 0x0C);
    EXPECT_NE(testsupport::TextOf([&] { Evaluate(spline); }).find("Invalid constraint type"), std::string::npos);
    parms->SetNthCType(5, 0);
    parms->SetNthCType(0, 0x0C);  // the start's word is read too
    EXPECT_NE(testsupport::TextOf([&] { Evaluate(spline); }).find("Invalid constraint type"), std::string::npos);
    parms->SetNthCType(0, 1);
    parms->SetNthDir(0, NULL_TAG);  // the start's entry holds no object
    EXPECT_NE(testsupport::TextOf([&] { Evaluate(spline); }).find("Input data is corrupt"), std::string::npos);
    parms->SetNumberOfDirs(0);
    EXPECT_NE(testsupport::TextOf([&] { Evaluate(spline); }).find("Invalid number of constraints"), std::string::npos);
    // A list of another length than the end words ask, whichever list it is.
    using Setter = void (BCURVE_general_parms::*)(int);
    for (Setter shorten : {&BCURVE_general_parms::SetNumberOfMags, &BCURVE_general_parms::SetNumberOfCvtrs,
                           &BCURVE_general_parms::SetNumberOfDCvtrs}) {
        std::vector<GeneralPoint> full = Zigzag(8);
        full.front() = {full.front().at, 3, kD0, 1.5, kK0, kKd0};
        const tag_t listed = Unevaluated(Record(full, 1, 3));
        (Parms(listed)->*shorten)(0);
        EXPECT_NE(testsupport::TextOf([&] { Evaluate(listed); }).find("Invalid number of constraints"),
                  std::string::npos);
    }
    // Without end conditions the poles are the curve: a condition at an inner
    // point is not read.
    std::vector<GeneralPoint> inner = Zigzag(6);
    inner[2] = {inner[2].at, 1, kD1};
    const tag_t plain = Unevaluated(Record(inner, 1, 3));
    EXPECT_EQ(testsupport::CodeOf([&] { Evaluate(plain); }), 0);
    // Fewer points than words.
    const tag_t fewer = Unevaluated(Record(Zigzag(6), 1, 3));
    Parms(fewer)->SetNumberOfPoss(5);
    EXPECT_NE(testsupport::TextOf([&] { Evaluate(fewer); }).find("Invalid number of poles"), std::string::npos);
}

}  // namespace
