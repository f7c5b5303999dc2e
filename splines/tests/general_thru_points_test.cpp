// The through-points and symmetric models of the general spline, checked as
// properties of the curve: it passes through its points at their parameters and
// meets each condition (tangent direction or derivative, curvature vector, the
// normal part of its arc-length derivative); the symmetric half joins its mirror
// image smoothly; and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bedrock/error.h"
#include "calculus/fitting.h"
#include "docu/so.h"
#include "docu/update.h"
#include "points/point.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "splines/spline_errors.h"
#include "testsupport/errors.h"
#include "testsupport/general_splines.h"

using Orvo::BCURVE_general_parms;
using Orvo::Math::Dot;
using Orvo::Math::Norm;
using Orvo::Math::Vector3;
using testsupport::Gap;
using testsupport::GeneralPoint;
using testsupport::NormalPart;

namespace {

constexpr double kTol = 1e-8;

Vector3 V(const Orvo::Math::Point3& p) { return {p.x, p.y, p.z}; }
Vector3 Unit(const Vector3& v) { return (1.0 / Norm(v)) * v; }

class ThroughPoints : public testsupport::GeneralSplineTest {
protected:
    std::vector<GeneralPoint> Wave(int n) {
        std::vector<GeneralPoint> g(n);
        for (int i = 0; i < n; ++i) g[i].at = {1.3 * i, std::sin(0.9 * i), 0.2 * i * i};
        return g;
    }
    // Chord-length parameters on [0, 1] (closed with the last leg when periodic).
    static std::vector<double> Chords(const std::vector<GeneralPoint>& g, bool periodic) {
        const int n = static_cast<int>(g.size());
        std::vector<double> t(n + 1, 0.0);
        for (int i = 1; i < n; ++i) t[i] = t[i - 1] + Norm(V(g[i].at) - V(g[i - 1].at));
        const double total = periodic ? t[n - 1] + Norm(V(g[0].at) - V(g[n - 1].at)) : t[n - 1];
        for (int i = 1; i < n; ++i) t[i] /= total;
        t[n] = 1.0;
        return t;
    }
    std::string FailureOf(tag_t spline) {
        tag_t result = NULL_TAG;
        return testsupport::RaisedText(
            kSplineErrorCode, [&] { Parms(spline)->evaluate_curve_parms(SO_update_mode_initial, spline, &result); });
    }
    // Every point on the curve at its parameter and every condition met.
    void ExpectConditions(const Curve& curve, const std::vector<GeneralPoint>& g, const std::vector<double>& t) {
        for (size_t i = 0; i < g.size(); ++i) {
            SCOPED_TRACE(i);
            const testsupport::CurveGeometry c = curve.At(t[i]);
            EXPECT_LT(Gap(c.p, V(g[i].at)), kTol);
            if (g[i].level == 0) continue;
            if (g[i].mag != 0.0)
                EXPECT_LT(Gap(c.d1, g[i].mag * Unit(g[i].dir)), kTol);
            else
                EXPECT_LT(Gap(Unit(c.d1), Unit(g[i].dir)), kTol);
            const Vector3 T = Unit(c.d1);
            if (g[i].level >= 2) {
                EXPECT_LT(Gap(c.curvature, NormalPart(g[i].cvtr, T)), 1e-7);
            }
            if (g[i].level >= 3) {
                EXPECT_LT(Gap(NormalPart(c.curvatureDerivative, T), NormalPart(g[i].dcvtr, T)), 1e-6);
            }
        }
    }
};

TEST_F(ThroughPoints, OpenCurveMeetsEveryCondition) {
    std::vector<GeneralPoint> g = Wave(7);
    g[0].level = 1, g[0].dir = {1, 0.5, 0};
    g[2].level = 2, g[2].dir = {1, 0, 0.5}, g[2].mag = 2.5, g[2].cvtr = {0, 0.4, 0};
    g[4].level = 3, g[4].dir = {1, -0.2, 1.5}, g[4].cvtr = {-0.3, 0.2, 0.2}, g[4].dcvtr = {0.1, 0.3, -0.1};
    g[6].level = 1, g[6].dir = {0, 0, 1}, g[6].mag = 4.0;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &Record(g)));
    ASSERT_NE(curve.record, nullptr);
    EXPECT_EQ(curve.record->order, 4);
    EXPECT_DOUBLE_EQ(curve.Start(), 0.0);
    EXPECT_DOUBLE_EQ(curve.End(), 1.0);
    ExpectConditions(curve, g, Chords(g, false));
}

TEST_F(ThroughPoints, PeriodicCurveClosesAndMeetsConditions) {
    std::vector<GeneralPoint> g(6);
    for (int i = 0; i < 6; ++i) g[i].at = {3 * std::cos(i * M_PI / 3), 2 * std::sin(i * M_PI / 3), 0.3 * (i % 2)};
    g[1].level = 2, g[1].dir = {-1, 0.3, 0}, g[1].cvtr = {0.1, -0.5, 0};
    g[4].level = 1, g[4].dir = {1, -0.2, 0}, g[4].mag = 3.0;
    BCURVE_GENERAL_data_s& d = Record(g);
    d.periodic = 1;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    ASSERT_NE(curve.record, nullptr);
    EXPECT_EQ(curve.record->closure, 1);
    ExpectConditions(curve, g, Chords(g, true));
    const testsupport::CurveGeometry a = curve.At(curve.Start()), b = curve.At(curve.End());
    EXPECT_LT(Gap(a.p, b.p), 1e-10);
    EXPECT_LT(Gap(a.d1, b.d1), 1e-8);
    EXPECT_LT(Gap(a.d2, b.d2), 1e-6);
    EXPECT_DOUBLE_EQ(curve.End() - curve.Start(), 1.0);  // the closing parameter is 1
}

// A curvature at the first point and a curvature derivative at the last.
TEST_F(ThroughPoints, ConditionsAtTheEndPoints) {
    std::vector<GeneralPoint> g = Wave(6);
    g[0].level = 2, g[0].dir = {1, 0.5, 0}, g[0].cvtr = {0, 0.3, -0.1};
    g[5].level = 3, g[5].dir = {0.5, -0.1, 1}, g[5].cvtr = {0.2, 0.1, -0.1}, g[5].dcvtr = {0.05, 0.1, 0};
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &Record(g)));
    ASSERT_NE(curve.record, nullptr);
    ExpectConditions(curve, g, Chords(g, false));
}

// Stored parameters off [0, 1] are taken as they stand, the first one too; a
// degree equal to the number of unknowns is fitted lower and raised back; fit
// mode 1 asks the general fit for natural ends (no second derivative where an
// end has no slope).
TEST_F(ThroughPoints, StoredParametersFullDegreeAndNaturalEnds) {
    std::vector<GeneralPoint> g = Wave(4);
    BCURVE_GENERAL_data_s& stored = Record(g);
    const double pars[4] = {0.5, 0.6, 1.2, 1.5};
    stored.pars = static_cast<double*>(SM_alloc(sizeof pars));
    std::copy(pars, pars + 4, stored.pars);
    const Curve shifted(BCURVE_create_general(SO_update_within_modeling, &stored));
    ASSERT_NE(shifted.record, nullptr);
    EXPECT_DOUBLE_EQ(shifted.Start(), 0.5);
    ExpectConditions(shifted, g, {pars, pars + 4});

    const Curve full(BCURVE_create_general(SO_update_within_modeling, &Record(g, 0, 4)));
    ASSERT_NE(full.record, nullptr);
    EXPECT_EQ(full.record->order, 5);
    ExpectConditions(full, g, Chords(g, false));

    std::vector<GeneralPoint> five = Wave(5);
    BCURVE_GENERAL_data_s& natural = Record(five);
    natural.mflags = 1;
    const Curve ends(BCURVE_create_general(SO_update_within_modeling, &natural));
    ASSERT_NE(ends.record, nullptr);
    ExpectConditions(ends, five, Chords(five, false));
    EXPECT_LT(Norm(ends.At(ends.Start()).d2), 1e-8);
    EXPECT_LT(Norm(ends.At(ends.End()).d2), 1e-8);
}

// Stored parameters are used as they stand; a degree the data cannot carry is
// fitted lower and raised back; the fitting version is set for the fit only.
TEST_F(ThroughPoints, ParametersDegreeAndVersion) {
    std::vector<GeneralPoint> g = Wave(4);
    BCURVE_GENERAL_data_s& d = Record(g, 0, 5);
    const double pars[4] = {0, 0.1, 0.7, 1};
    d.pars = static_cast<double*>(SM_alloc(sizeof pars));
    std::copy(pars, pars + 4, d.pars);
    d.version = 95;
    int before = 0;
    BSRF_crvfit_qur_vers(&before);
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    int after = 0;
    BSRF_crvfit_qur_vers(&after);
    EXPECT_EQ(after, before);
    ASSERT_NE(curve.record, nullptr);
    EXPECT_EQ(curve.record->order, 6);
    ExpectConditions(curve, g, {pars, pars + 4});
}

// A word with the magnitude bit but no level (an automatic point lowered to 0)
// owns the magnitude entry it was packed with; the next point keeps its own.
TEST_F(ThroughPoints, MagnitudesStayWithTheirPoints) {
    std::vector<GeneralPoint> g = Wave(5);
    g[1].level = 1, g[1].dir = {1, 0, 0}, g[1].mag = 7.0;
    g[3].level = 1, g[3].dir = {1, 0.2, 0.4}, g[3].mag = 2.0;
    const tag_t spline = Unevaluated(Record(g));
    BCURVE_general_parms* parms = Parms(spline);
    parms->SetNthCType(1, 0x08);  // level 0, magnitude bit kept
    parms->SetNthDir(0, parms->GetNthDir(1));
    parms->SetNumberOfDirs(1);
    tag_t result = NULL_TAG;
    ASSERT_EQ(parms->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);
    g[1].level = 0;
    const Curve curve(result);
    ExpectConditions(curve, g, Chords(g, false));
}

TEST_F(ThroughPoints, Refusals) {
    std::vector<GeneralPoint> close = Wave(4);
    close[2].at = close[1].at;
    EXPECT_NE(FailureOf(Unevaluated(Record(close))).find("Cannot compute bcurve"), std::string::npos);
    // With stored parameters the coincident points need no chord: they reach the fit.
    BCURVE_GENERAL_data_s& stored = Record(close);
    const double pars[4] = {0, 0.3, 0.6, 1};
    stored.pars = static_cast<double*>(SM_alloc(sizeof pars));
    std::copy(pars, pars + 4, stored.pars);
    const tag_t fitted = Unevaluated(stored);
    tag_t result = NULL_TAG;
    EXPECT_EQ(Parms(fitted)->evaluate_curve_parms(SO_update_mode_initial, fitted, &result), SO_evaluate_ok);
    // Points closer than 1e-10 have no chord to parametrise by, even apart.
    std::vector<GeneralPoint> near = Wave(4);
    near[2].at = {near[1].at.x + 1e-11, near[1].at.y, near[1].at.z};
    EXPECT_NE(FailureOf(Unevaluated(Record(near))).find("Cannot compute bcurve"), std::string::npos);
    // One point makes no curve (and no chord to divide by).
    EXPECT_NE(FailureOf(Unevaluated(Record(Wave(1)))).find("Invalid number of points"), std::string::npos);

    const tag_t spline = Unevaluated(Record(Wave(4)));
    Parms(spline)->SetNthCType(2, 0x0C);
    EXPECT_NE(FailureOf(spline).find("Invalid constraint type"), std::string::npos);
    Parms(spline)->SetNthCType(2, 1);
    EXPECT_NE(FailureOf(spline).find("Invalid number of tangencies"), std::string::npos);
    Parms(spline)->SetNthCType(2, 0x08);  // a magnitude bit whose entry is missing
    EXPECT_NE(FailureOf(spline).find("Invalid number of tangencies"), std::string::npos);
    Parms(spline)->SetNthCType(2, 0);
    Parms(spline)->SetNumberOfCvtrs(1);
    EXPECT_NE(FailureOf(spline).find("Invalid number of curvatures"), std::string::npos);
    Parms(spline)->SetNumberOfCvtrs(0);
    Parms(spline)->SetNumberOfDCvtrs(1);
    EXPECT_NE(FailureOf(spline).find("Invalid number of curvature derivatives"), std::string::npos);
    // A model's error leaves the model with its place noted.
    try {
        tag_t result = NULL_TAG;
        Parms(spline)->EvaluateThroughPoints(&result);
        ADD_FAILURE() << "no error";
    } catch (const Orvo::Error::Exception& error) {
        EXPECT_NE(std::string(error.CatchFile()).find("bcurve_general_thru_points"), std::string::npos)
            << error.CatchFile();
    }

    // Fewer words than points: the evaluation says so (the inference pass before
    // the model reads the missing words as none).
    const tag_t shortWords = Unevaluated(Record(Wave(4)));
    Parms(shortWords)->SetNumberOfCTypes(3);
    EXPECT_NE(FailureOf(shortWords).find("Invalid number of points"), std::string::npos);
    // A fit that fails (two distinct points at one stored parameter) fails the
    // evaluation, in the general fit and in the fit at given knots.
    for (int mode : {0, 2}) {
        BCURVE_GENERAL_data_s& repeated = Record(Wave(4));
        const double same[4] = {0, 0.5, 0.5, 1};
        repeated.pars = static_cast<double*>(SM_alloc(sizeof same));
        std::copy(same, same + 4, repeated.pars);
        repeated.mflags = mode;
        EXPECT_NE(FailureOf(Unevaluated(repeated)).find("Cannot compute bcurve"), std::string::npos) << mode;
    }
    // A degree the fitted curve cannot be raised back to fails the evaluation.
    EXPECT_NE(FailureOf(Unevaluated(Record(Wave(4), 0, 32))).find("Cannot compute bcurve"), std::string::npos);
    // A condition given by hand whose entry holds no object is refused as corrupt,
    // whichever list the entry is in.
    std::vector<GeneralPoint> full = Wave(4);
    full[1] = {full[1].at, 3, {1, 0, 0}, 2.0, {0, 0.3, 0}, {0, 0.1, 0.1}};
    const struct {
        const char* list;
        void (BCURVE_general_parms::*empty)(int, tag_t);
    } entries[] = {{"direction", &BCURVE_general_parms::SetNthDir},
                   {"magnitude", &BCURVE_general_parms::SetNthMag},
                   {"curvature", &BCURVE_general_parms::SetNthCvtr},
                   {"curvature derivative", &BCURVE_general_parms::SetNthDCvtr}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.list);
        const tag_t emptied = Unevaluated(Record(full));
        (Parms(emptied)->*e.empty)(0, NULL_TAG);
        EXPECT_NE(FailureOf(emptied).find("Input data is corrupt"), std::string::npos);
    }
}

// ---- Symmetric model ----

// End symmetry: the kept half runs through the real points over [0, 0.5] and
// ends at S along d; mirrored, it joins smoothly (the second derivative lies in
// the mirror plane and the third along d).
TEST_F(ThroughPoints, SymmetricEnd) {
    std::vector<GeneralPoint> g = Wave(4);
    g[1].level = 2, g[1].dir = {1, 0.3, 0.2}, g[1].cvtr = {0, 0.3, -0.1};
    g[3].level = 1, g[3].dir = {0.2, 0.1, 1};
    BCURVE_GENERAL_data_s& d = Record(g);
    d.sflags[1] = 1;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    ASSERT_NE(curve.record, nullptr);
    EXPECT_NEAR(curve.End(), 0.5, 1e-12);
    std::vector<double> t = Chords(g, false);
    for (double& x : t) x *= 0.5;
    g[3].dir = Unit(g[3].dir);
    ExpectConditions(curve, g, t);
    const testsupport::CurveGeometry s = curve.At(0.5);
    EXPECT_LT(std::fabs(Dot(s.d2, g[3].dir)), 1e-7);
    EXPECT_LT(Norm(NormalPart(s.d3, g[3].dir)), 1e-6);
}

// Start symmetry: the kept half is [0.5, 1]; a tangent magnitude is taken per
// half range: a magnitude of 4 over stored parameters 0 .. 1 gives a derivative
// of length 2 on the kept half (as stored symmetric splines were made).
TEST_F(ThroughPoints, SymmetricStartAndMagnitudeScale) {
    std::vector<GeneralPoint> g = Wave(4);
    g[0].level = 1, g[0].dir = {1, 0, 0};
    g[2].level = 1, g[2].dir = {1, 0.5, 1}, g[2].mag = 4.0;
    BCURVE_GENERAL_data_s& d = Record(g);
    d.sflags[0] = 1;
    const double pars[4] = {0, 0.3, 0.6, 1};
    d.pars = static_cast<double*>(SM_alloc(sizeof pars));
    std::copy(pars, pars + 4, d.pars);
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    ASSERT_NE(curve.record, nullptr);
    EXPECT_NEAR(curve.Start(), 0.5, 1e-12);
    for (int i = 0; i < 4; ++i) EXPECT_LT(Gap(curve.At(0.5 + 0.5 * pars[i]).p, V(g[i].at)), kTol);
    EXPECT_LT(Gap(curve.At(0.8).d1, 2.0 * Unit(g[2].dir)), kTol);
    EXPECT_LT(Gap(Unit(curve.At(0.5).d1), g[0].dir), kTol);
}

TEST_F(ThroughPoints, SymmetricRefusals) {
    std::vector<GeneralPoint> g = Wave(4);
    g[0].level = 1, g[0].dir = {1, 0, 0};
    g[3].level = 1, g[3].dir = {1, 0, 0};
    BCURVE_GENERAL_data_s& both = Record(g);
    both.sflags[0] = both.sflags[1] = 1;
    EXPECT_NE(FailureOf(Unevaluated(both)).find("Cannot create symmetric model"), std::string::npos);
    BCURVE_GENERAL_data_s& periodic = Record(g);
    periodic.sflags[0] = 1, periodic.periodic = 1;
    EXPECT_NE(FailureOf(Unevaluated(periodic)).find("Cannot create symmetric model"), std::string::npos);
    // Stored parameters whose real half has no length cannot be halved.
    BCURVE_GENERAL_data_s& flat = Record(g);
    flat.sflags[1] = 1;
    flat.pars = static_cast<double*>(SM_calloc(4, sizeof(double)));
    EXPECT_NE(FailureOf(Unevaluated(flat)).find("Cannot create symmetric model"), std::string::npos);
    // An end whose word has other bits but no level has no tangent to mirror across.
    BCURVE_GENERAL_data_s& noLevel = Record(Wave(4));
    noLevel.sflags[1] = 1;
    const tag_t spline = Unevaluated(noLevel);
    Parms(spline)->SetNthCType(3, 0x110);
    EXPECT_NE(FailureOf(spline).find("Cannot create symmetric model"), std::string::npos);
    // The lists must number as the words ask.
    BCURVE_GENERAL_data_s& counted = Record(g);
    counted.sflags[1] = 1;
    const tag_t lists = Unevaluated(counted);
    Parms(lists)->SetNthCType(1, 1);
    EXPECT_NE(FailureOf(lists).find("Invalid number of tangencies"), std::string::npos);
    Parms(lists)->SetNthCType(1, 0x08);  // a magnitude bit whose entry is missing
    EXPECT_NE(FailureOf(lists).find("Invalid number of tangencies"), std::string::npos);
    Parms(lists)->SetNthCType(1, 0);
    Parms(lists)->SetNumberOfCvtrs(1);
    EXPECT_NE(FailureOf(lists).find("Invalid number of curvatures"), std::string::npos);
    // Fewer words than points (the symmetric start keeps its word).
    BCURVE_GENERAL_data_s& fewer = Record(g);
    fewer.sflags[0] = 1;
    const tag_t shortWords = Unevaluated(fewer);
    Parms(shortWords)->SetNumberOfCTypes(3);
    EXPECT_NE(FailureOf(shortWords).find("Invalid number of points"), std::string::npos);
}

// End symmetry with curvatures at the first two points: each is met on the kept
// half (their mirror images are listed in doubled order with them). The fit at
// given knots is asked for only from version 90: at version 50 fit mode 2 gives
// the general fit's curve; at 90 it fits at given knots and keeps the half too.
TEST_F(ThroughPoints, SymmetricCurvaturesAndFitAtGivenKnots) {
    std::vector<GeneralPoint> g = Wave(4);
    g[0].level = 2, g[0].dir = {1, 0.2, 0}, g[0].cvtr = {0, 0.2, 0.1};
    g[1].level = 2, g[1].dir = {1, 0.3, 0.2}, g[1].cvtr = {0, 0.3, -0.1};
    g[3].level = 1, g[3].dir = {0.2, 0.1, 1};
    BCURVE_GENERAL_data_s& d = Record(g);
    d.sflags[1] = 1;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    ASSERT_NE(curve.record, nullptr);
    std::vector<double> t = Chords(g, false);
    for (double& x : t) x *= 0.5;
    std::vector<GeneralPoint> unit = g;
    for (GeneralPoint& p : unit) p.dir = Unit(p.dir);
    ExpectConditions(curve, unit, t);

    std::vector<GeneralPoint> plain = Wave(4);
    plain[3].level = 1, plain[3].dir = {0.2, 0.1, 1};
    auto symmetric = [&](int mflags, int version) -> BCURVE_GENERAL_data_s& {
        BCURVE_GENERAL_data_s& r = Record(plain, 0, 5);
        r.sflags[1] = 1;
        r.mflags = mflags;
        r.version = version;
        return r;
    };
    const Curve general(BCURVE_create_general(SO_update_within_modeling, &symmetric(0, 50)));
    const Curve mode2(BCURVE_create_general(SO_update_within_modeling, &symmetric(2, 50)));
    ASSERT_NE(general.record, nullptr);
    ASSERT_NE(mode2.record, nullptr);
    for (double x : {0.05, 0.15, 0.3, 0.45}) EXPECT_LT(Gap(general.At(x).p, mode2.At(x).p), 1e-12) << x;
    const Curve knots(BCURVE_create_general(SO_update_within_modeling, &symmetric(2, 90)));
    ASSERT_NE(knots.record, nullptr);
    EXPECT_NEAR(knots.End(), 0.5, 1e-12);
    EXPECT_EQ(knots.record->order, 6);
    std::vector<double> half = Chords(plain, false);
    for (double& x : half) x *= 0.5;
    for (int i = 0; i < 4; ++i) EXPECT_LT(Gap(knots.At(half[i]).p, V(plain[i].at)), kTol) << i;

    // From version 90 the mode's bit 1 fits at given knots and bit 0 asks for
    // natural ends; before 90 neither changes the curve.
    auto farthest = [](const Curve& a, const Curve& b) {
        double gap = 0.0;
        for (double x : {0.05, 0.15, 0.3, 0.45}) gap = std::max(gap, Gap(a.At(x).p, b.At(x).p));
        return gap;
    };
    const Curve general90(BCURVE_create_general(SO_update_within_modeling, &symmetric(0, 90)));
    const Curve natural90(BCURVE_create_general(SO_update_within_modeling, &symmetric(1, 90)));
    const Curve natural50(BCURVE_create_general(SO_update_within_modeling, &symmetric(1, 50)));
    EXPECT_GT(farthest(knots, general90), 1e-9);
    EXPECT_GT(farthest(natural90, general90), 1e-9);
    EXPECT_LT(farthest(natural50, general), 1e-12);

    // The fit at given knots meets the curvatures too.
    BCURVE_GENERAL_data_s& atKnots = Record(g);
    atKnots.sflags[1] = 1, atKnots.mflags = 2, atKnots.version = 90;
    const Curve given(BCURVE_create_general(SO_update_within_modeling, &atKnots));
    ASSERT_NE(given.record, nullptr);
    ExpectConditions(given, unit, t);

    // A curvature at the symmetric point is not imposed: the mirror gives it.
    std::vector<GeneralPoint> curved = g;
    curved[3].level = 2, curved[3].cvtr = {0.5, 0, 0};
    BCURVE_GENERAL_data_s& atS = Record(curved);
    atS.sflags[1] = 1;
    const Curve withCurvatureAtS(BCURVE_create_general(SO_update_within_modeling, &atS));
    ASSERT_NE(withCurvatureAtS.record, nullptr);
    EXPECT_LT(farthest(withCurvatureAtS, curve), 1e-12);

    // A word with the magnitude bit but no level takes no tangent: its magnitude
    // entry is passed over.
    std::vector<GeneralPoint> bare = plain;
    bare[1].level = 1, bare[1].dir = {1, 0, 0}, bare[1].mag = 2.0;
    BCURVE_GENERAL_data_s& levelless = Record(bare);
    levelless.sflags[1] = 1;
    const tag_t spline = Unevaluated(levelless);
    Parms(spline)->SetNthCType(1, 0x08);
    Parms(spline)->SetNthDir(0, Parms(spline)->GetNthDir(1));
    Parms(spline)->SetNumberOfDirs(1);
    tag_t result = NULL_TAG;
    ASSERT_EQ(Parms(spline)->evaluate_curve_parms(SO_update_mode_initial, spline, &result), SO_evaluate_ok);
    BCURVE_GENERAL_data_s& same = Record(plain);
    same.sflags[1] = 1;
    const Curve expected(BCURVE_create_general(SO_update_within_modeling, &same));
    const Curve passedOver(result);
    ASSERT_NE(passedOver.record, nullptr);
    EXPECT_LT(farthest(passedOver, expected), 1e-12);
}

}  // namespace

namespace {

// End to end: a spline through points with G1, G2 and G3 conditions follows its
// parents through the update: a moved point, a turned direction, a new curvature
// and a new magnitude.
TEST_F(ThroughPoints, FollowsMovedParents) {
    std::vector<GeneralPoint> g = Wave(6);
    g[1].level = 1, g[1].dir = {1, 0.2, 0};
    g[2].level = 2, g[2].dir = {1, 0, 0.5}, g[2].mag = 2.0, g[2].cvtr = {0, 0.4, 0};
    g[4].level = 3, g[4].dir = {1, -0.2, 1.5}, g[4].cvtr = {-0.3, 0.2, 0.2}, g[4].dcvtr = {0.1, 0.3, -0.1};
    BCURVE_GENERAL_data_s& d = Record(g);
    const tag_t spline = BCURVE_create_general(SO_update_within_modeling, &d);

    g[3].at = {4.0, 2.0, 1.5};
    POINT_set_coordinates(d.poss[3], g[3].at);
    UPDATE_log_entity_changed(d.poss[3]);
    g[1].dir = {0.5, 1, 0.3};
    DIRR_set_direction(d.dirs[1], g[1].dir);
    UPDATE_log_entity_changed(d.dirs[1]);
    g[2].cvtr = {0.1, -0.6, 0.2};
    OFFSET_set_offset(d.cvtrs[2], &g[2].cvtr);
    UPDATE_log_entity_changed(d.cvtrs[2]);
    g[2].mag = 3.5;
    SCALAR_set_double(d.mags[2], g[2].mag);
    UPDATE_log_entity_changed(d.mags[2]);
    ASSERT_EQ(UPDATE_do_update(), 0);

    const Curve curve(spline);
    ExpectConditions(curve, g, Chords(g, false));
}

}  // namespace

namespace {

// Fit mode 2 fits at knots placed at the parameters and keeps the stored degree,
// whatever the number of points.
TEST_F(ThroughPoints, FitAtGivenKnotsKeepsTheDegree) {
    std::vector<GeneralPoint> g = Wave(3);
    g[1].level = 2, g[1].dir = {1, 0.5, 0.5}, g[1].cvtr = {0, 0.2, -0.2};
    BCURVE_GENERAL_data_s& d = Record(g, 0, 7);
    d.mflags = 2;
    const Curve curve(BCURVE_create_general(SO_update_within_modeling, &d));
    ASSERT_NE(curve.record, nullptr);
    EXPECT_EQ(curve.record->order, 8);
    const std::vector<double> t = Chords(g, false);
    ExpectConditions(curve, g, t);
    // The middle point's parameter is a knot of the curve.
    const int knots = curve.record->pole_count + curve.record->order;
    EXPECT_TRUE(std::any_of(curve.record->knots, curve.record->knots + knots,
                            [&](double k) { return std::abs(k - t[1]) < 1e-12; }));
}

}  // namespace
