// Section frames and the clay orientation of the styled sweep, by geometry:
// frames orthonormal, classifications at their thresholds, a placed section
// through both guide points (either flip, either sign of the local x), the
// end-tangent extension for far guide points, refused sections, and a clay
// sweep between two guides that holds both guides and its sections.
#include "surfaces/stysweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "sweep_fixtures.h"

namespace {

using Orvo::Math::Cross;
using Orvo::Math::Distance;
using Orvo::Math::Dot;
using testsupport::Curve;
using testsupport::Evaluator;
using testsupport::P4;
using testsupport::Surface;

using sweep_fixtures::Adopt;
using sweep_fixtures::CurveToSurface;
using sweep_fixtures::Line;
using sweep_fixtures::Quadratic;

void ExpectOrthonormal(const double f[9]) {
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(Dot(f + 3 * r, f + 3 * r), 1.0, 1e-12);
    EXPECT_NEAR(Dot(f, f + 3), 0.0, 1e-12);
    EXPECT_NEAR(Dot(f + 3, f + 6), 0.0, 1e-12);
    double z[3];
    Cross(f, f + 3, z);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(z[c], f[6 + c], 1e-12);
}

// Distance from p to the curve record (whole range).
double DistanceTo(BCURVE_DATA* c, const double p[3]) {
    Evaluator h(ev09p1(BCEV_copy_bcurve_data(c)));
    double t, q[3];
    EXPECT_GE(em015c(p, h.get(), 0, 0.0, 0, &t, q), 1);
    return Distance(p, q);
}

TEST(SectionFrames, ClassifiesCurvesAtTheirThresholds) {
    struct Case {
        const char* what;
        Evaluator curve;
        int kind, horizontal;
    };
    std::vector<Case> cases;
    cases.push_back({"horizontal line", Line(0, 0, 0, 3, 4, 0), 1, 1});
    cases.push_back({"line rising 1e-8", Line(0, 0, 0, 1, 0, 1e-8), 1, 0});
    cases.push_back({"planar arc in z = 2", Quadratic({0, 0, 2, 1}, {1, 2, 2, 1}, {2, 0, 2, 1}), 2, 1});
    // a third extent of a few percent of the second: planar, in a tilted plane
    cases.push_back({"nearly planar",
                     Adopt(testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                  {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 0.02, 1}, {3, 0, 0, 1}})),
                     2, 0});
    cases.push_back({"spatial",
                     Adopt(testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                  {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 1, 1}, {3, 1, 2, 1}})),
                     3, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        int kind = -1, horizontal = -1, st = -1;
        double frame[9];
        STYSWEEP__get_cv_ref(c.curve.get(), 0, &kind, &horizontal, frame, &st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(horizontal, c.horizontal);
        ExpectOrthonormal(frame);
    }
    Evaluator point = Line(1, 1, 1, 1, 1, 1 + 1e-12);
    int kind, horizontal, st;
    double frame[9];
    STYSWEEP__get_cv_ref(point.get(), 0, &kind, &horizontal, frame, &st);
    EXPECT_EQ(st, 1);
    // Without a curve: kind 0 and horizontal 1, as every classification starts.
    kind = horizontal = -1;
    STYSWEEP__get_cv_ref(nullptr, 0, &kind, &horizontal, frame, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(horizontal, 1);
}

TEST(SectionFrames, StraightAndCurvedSectionFrames) {
    // X = (x, 0, z) with |x| >= |z| gives Y along +y
    Evaluator straight = Line(1, 1, 1, 1.8, 1, 1.6);
    double f[9];
    ASSERT_EQ(STYSWEEP__section_frame(straight.get(), f), 0);
    ExpectOrthonormal(f);
    EXPECT_NEAR(f[0], 0.8, 1e-12);
    EXPECT_NEAR(f[4], 1.0, 1e-12);
    // a curved section: X along the chord, Z normal to its plane
    Evaluator arc = Quadratic({0, 0, 0, 1}, {1, 0, 1, 1}, {2, 0, 0, 1});
    ASSERT_EQ(STYSWEEP__section_frame(arc.get(), f), 0);
    ExpectOrthonormal(f);
    EXPECT_NEAR(std::fabs(f[7]), 1.0, 1e-12);  // the plane y = 0
}

TEST(SectionFrames, AnchorModesSetTheLocalOrigin) {
    testsupport::MemoryBalance balance;
    // a section in z = 0 from (1, 0) bulging towards +y to (3, 0)
    Evaluator section = Quadratic({1, 0, 0, 1}, {2, 1, 0, 1}, {3, 0, 0, 1});
    struct Case {
        int anchor_mode;
        double first_radius, max_radius;
    };
    // 0: as drawn (about the world's z axis); 1: about the anchor point; 2:
    // about the point 1.0 beside it, along derivative x Z
    for (const Case& c : {Case{0, 1.0, 3.0}, Case{1, 0.0, 2.0}, Case{2, 1.0, -1.0}}) {
        SCOPED_TRACE(c.anchor_mode);
        int st = -1;
        STYSWEEP_section_info_t* info = STYSWEEP__prepare_section(section.get(), 0, c.anchor_mode, 0.0, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->sample_count, 10);
        EXPECT_NEAR(info->first_radius, c.first_radius, 1e-12);
        if (c.max_radius > 0) {
            EXPECT_NEAR(info->max_radius, c.max_radius, 1e-12);
        }
        EXPECT_EQ(info->sample_params[9], info->end_param);
        STYSWEEP__free_section_info(info);
    }
    // the chord frame of the classification is the section frame
    int kind = -1, horizontal = -1, st = -1;
    double frame[9], expected[9];
    STYSWEEP__get_cv_ref(section.get(), 1, &kind, &horizontal, frame, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(horizontal, 0);
    ASSERT_EQ(STYSWEEP__section_frame(section.get(), expected), 0);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(frame[k], expected[k]);
}

struct ClayCase {
    const char* what;
    P4 a, m, b;  // the section
    int anchor_mode, flip;
};

TEST(ClayOrientation, PlacedSectionPassesThroughBothGuidePoints) {
    const ClayCase cases[] = {
        {"anchored at its start", {0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}, 1, 0},
        {"flipped", {0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}, 1, 1},
        // as drawn, running towards negative x: the turn needs atan2
        {"as drawn, negative x", {0, 0, 0, 1}, {-1, 1, 0, 1}, {-2, 0.2, 0, 1}, 0, 0},
        {"as drawn, flipped", {0, 0, 0, 1}, {-1, 1, 0, 1}, {-2, 0.2, 0, 1}, 0, 1},
    };
    double guide_points[6] = {5, 5, 5, 5.3, 6.4, 5.2};
    const double target = Distance(guide_points, guide_points + 3);
    ASSERT_LT(target, 1.9);
    double mids[2][3] = {};
    for (const ClayCase& c : cases) {
        SCOPED_TRACE(c.what);
        Evaluator section = Quadratic(c.a, c.m, c.b);
        double tol = 1e-4;
        int st = -1;
        Curve placed(STYSWEEP_clay_orient_cv_sec(section.get(), 0.0, c.flip, c.anchor_mode, nullptr, nullptr,
                                                 guide_points, &tol, &st));
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(placed);
        double start[3];
        ASSERT_EQ(BCEV_evaluate(placed.get(), 0.0, 0, start), 0);
        EXPECT_LT(Distance(start, guide_points), 1e-12);  // anchor on the first point
        EXPECT_LT(DistanceTo(placed.get(), guide_points + 3), 2e-6);
        // the section stays congruent: its end is as far from its start as drawn
        double end[3];
        ASSERT_EQ(BCEV_evaluate(placed.get(), 1.0, 0, end), 0);
        const double a[3] = {c.a.x, c.a.y, c.a.z}, b[3] = {c.b.x, c.b.y, c.b.z};
        EXPECT_NEAR(Distance(start, end), Distance(a, b), 1e-12);
        if (c.anchor_mode == 1) {
            ASSERT_EQ(BCEV_evaluate(placed.get(), 0.5, 0, mids[c.flip]), 0);
        }
    }
    // flip mirrors the placed section across the guide-point line
    double u[3], foot[3];
    for (int c = 0; c < 3; ++c) u[c] = (guide_points[3 + c] - guide_points[c]) / target;
    double along = 0;
    for (int c = 0; c < 3; ++c) along += (mids[0][c] - guide_points[c]) * u[c];
    for (int c = 0; c < 3; ++c) foot[c] = guide_points[c] + along * u[c];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mids[1][c], 2 * foot[c] - mids[0][c], 1e-6);
    EXPECT_GT(Distance(mids[0], mids[1]), 0.1);
}

// The caller's distance tolerance sets how closely the radius search meets
// the guide points: with the target 0.004 beyond a sample's radius, a
// tolerance of 1 (clay tolerance 0.01) accepts that sample at once, so the
// sample lands on the guide-point line at its own radius; a tolerance of 1e-4
// solves on to the second guide point.
TEST(ClayOrientation, TheCallersToleranceEndsTheRadiusSearch) {
    Evaluator section = Quadratic({0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1});
    int st = -1;
    STYSWEEP_section_info_t* info = STYSWEEP__prepare_section(section.get(), 0, 1, 0.0, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(info);
    const double p5 = info->sample_params[5], r5 = info->sample_radii[5];
    ASSERT_GT(info->sample_radii[6] - r5, 0.05);
    ASSERT_GT(r5 - info->sample_radii[4], 0.05);
    STYSWEEP__free_section_info(info);
    const double u[3] = {0.6, 0.8, 0}, target = r5 + 0.004;
    double guide_points[6] = {5, 5, 5, 5 + target * u[0], 5 + target * u[1], 5};
    const double at_sample[3] = {5 + r5 * u[0], 5 + r5 * u[1], 5};
    for (double tol : {1.0, 1e-4, 1.0}) {
        SCOPED_TRACE(tol);
        Curve placed(STYSWEEP_clay_orient_cv_sec(section.get(), 0.0, 0, 1, nullptr, nullptr, guide_points, &tol, &st));
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(placed);
        double q[3];
        ASSERT_EQ(BCEV_evaluate(placed.get(), p5, 0, q), 0);
        if (tol == 1.0) {
            EXPECT_LT(Distance(q, at_sample), 1e-9);
        } else {
            EXPECT_GT(Distance(q, at_sample), 1e-3);
            EXPECT_LT(DistanceTo(placed.get(), guide_points + 3), 2e-6);
        }
    }
}

// A radius search that does not come within the clay tolerance of the target
// (here 1e-302, below the rounding of the radii) fails after its scan and its
// Newton steps: no parameter for the target radius, status 3.
TEST(ClayOrientation, ARadiusSearchThatNeverMeetsItsToleranceFails) {
    testsupport::MemoryBalance balance;
    Evaluator section = Quadratic({0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1});
    double guide_points[6] = {5, 5, 5, 5.6, 5.8, 5}, tol = 1e-300;
    int st = -1;
    EXPECT_EQ(STYSWEEP_clay_orient_cv_sec(section.get(), 0.0, 0, 1, nullptr, nullptr, guide_points, &tol, &st),
              nullptr);
    EXPECT_EQ(st, 3);
}

TEST(ClayOrientation, FarGuidePointsExtendAlongTheEndTangent) {
    Evaluator section = Quadratic({0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1});
    double guide_points[6] = {0, 0, 0, 0, 0, 3};  // 3 apart: beyond the section's reach of 2
    double tol = 1e-4;
    int st = -1;
    Curve placed(STYSWEEP_clay_orient_cv_sec(section.get(), 0.0, 0, 1, nullptr, nullptr, guide_points, &tol, &st));
    ASSERT_EQ(st, 0);
    double e[6];
    ASSERT_EQ(BCEV_evaluate(placed.get(), 1.0, 1, e), 0);
    // the end tangent's line passes through the second point
    const double d[3] = {guide_points[3] - e[0], guide_points[4] - e[1], guide_points[5] - e[2]};
    double c[3];
    Cross(d, e + 3, c);
    EXPECT_LT(Orvo::Math::Norm(c) / Orvo::Math::Norm(e + 3), 1e-6);
    EXPECT_GT(Dot(d, e + 3), 0.0);
}

TEST(ClayOrientation, RefusesWhatCannotBePlaced) {
    testsupport::MemoryBalance balance;  // a refusal frees what it made
    double tol = 1e-4;
    int st = 0;
    // a section that runs back along its chord
    Evaluator back = Adopt(testsupport::MakeCurve(3, {0, 0, 0, 0.5, 1, 1, 1},
                                                  {{0, 0, 0, 1}, {3, 1, 0, 1}, {-1, 2, 0, 1}, {2, 2.5, 0, 1}}));
    double pts[6] = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(STYSWEEP_clay_orient_cv_sec(back.get(), 0.0, 0, 1, nullptr, nullptr, pts, &tol, &st), nullptr);
    EXPECT_EQ(st, 7);
    Evaluator section = Quadratic({0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1});
    double same[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(STYSWEEP_clay_orient_cv_sec(section.get(), 0.0, 0, 1, nullptr, nullptr, same, &tol, &st), nullptr);
    EXPECT_EQ(st, 1);
    // anchored at its middle, guide points closer than its first radius (0)... none;
    // as drawn from a far origin: the target is below the first radius
    Evaluator far = Quadratic({5, 0, 0, 1}, {6, 1, 0, 1}, {7, 0, 0, 1});
    EXPECT_EQ(STYSWEEP_clay_orient_cv_sec(far.get(), 0.0, 0, 0, nullptr, nullptr, pts, &tol, &st), nullptr);
    EXPECT_EQ(st, 2);
}

TEST(ClaySweep, HoldsBothGuidesBetweenTwoSections) {
    testsupport::MemoryBalance balance;
    // guide 1 straight along y, guide 2 a curve drifting away from it
    Evaluator g1 = Line(0, 0, 0, 0, 10, 0);
    Evaluator g2 = Adopt(testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                {{3, 0, 0, 1}, {3.5, 3, 0.5, 1}, {3.2, 7, 1, 1}, {4, 10, 0.5, 1}}));
    // sections reaching beyond guide 2, as clay sections do: each is turned
    // about its anchor until it meets guide 2
    Evaluator s1 = Quadratic({0, 0, 0, 1}, {1.5, 0, 1.5, 1}, {3.4, 0, 0, 1});
    Evaluator s2 = Quadratic({0, 10, 0, 1}, {2, 10, 2.5, 1}, {4.5, 10, 0.5, 1});
    CALC_CURVE_struct_s* curves[4] = {g1.get(), g2.get(), s1.get(), s2.get()};
    const double values[4] = {1e-3, 0.5, 0.0, 0.0};
    // fit code 10 asks the engine for a cubic across the sections, codes above
    // it for a quintic
    for (int fit : {10, 11}) {
        SCOPED_TRACE(fit);
        const STYSWEEP_clay_options_t options{50, fit, 0, 1};
        int st = -1;
        Surface s(STYSWEEP__clay_sweep_two_sections(curves, nullptr, &options, values, &st));
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->order_v, fit == 10 ? 4 : 6);
        EXPECT_LT(CurveToSurface(g1.get(), s.get()), 1e-3);
        EXPECT_LT(CurveToSurface(g2.get(), s.get()), 1e-3);
        // the end edges are the sections moved rigidly: same length
        double box[4];
        BSRF_ask_box(s.get(), box);
        for (int end = 0; end < 2; ++end) {
            Evaluator edge(ev09p1(em0918(s.get(), 2, box[2 + end])));
            double r[2], re[2];
            evcrvp(end ? s2.get() : s1.get(), r);
            evcrvp(edge.get(), re);
            EXPECT_NEAR(ev_crv_length(edge.get(), re, 0), ev_crv_length(end ? s2.get() : s1.get(), r, 0), 1e-3);
        }
    }
}

}  // namespace
