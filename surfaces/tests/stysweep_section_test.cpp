// The section sweep path of the styled sweep (split, reversed and closed
// guides, a split sweep's smooth joint, auxiliary guides that keep the frame,
// orientation curves, the blend codes of two sections, swapped roles, the
// second section's breaks). The clay sweep: stysweep_clay_test.cpp; the touch
// variant's section, contact search and Newton solver:
// stysweep_touch_contact_test.cpp.
#include "surfaces/stysweep.h"
#include "surfaces/sweep_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "calculus/bspline.h"
#include "calculus/fitting.h"
#include "calculus/interpolation.h"
#include "calculus/intersect.h"
#include "calculus/surface.h"
#include "numera/vector.h"
#include "sweep_fixtures.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/fitting.h"
#include "testsupport/records.h"
#include "stysweep_fixture.h"

namespace {

using Orvo::Math::Distance;
using stysweep_fixture::Input;
using stysweep_fixture::Record;
using stysweep_fixture::SectionBump;
using stysweep_fixture::SectionsYRange;
using stysweep_fixture::Sweep;
using sweep_fixtures::Adopt;
using sweep_fixtures::Cubic;
using sweep_fixtures::CurveToSurface;
using sweep_fixtures::Line;
using sweep_fixtures::Quadratic;
using testsupport::Curve;
using testsupport::Evaluator;
using testsupport::P4;
using testsupport::Surface;

// The section sweep path (version 40, one guide) of `in` on the guide and
// records; a failure is reported and gives null.
Surface SectionSweep(Input& in, CALC_CURVE_struct_s* guide, std::vector<STYSWEEP_section_t> records) {
    in.d.version = 40;
    in.d.sweep_mode = 1;
    in.d.guide1 = guide;
    in.Sections(std::move(records));
    int st = -1;
    Surface s = Sweep(in, &st);
    EXPECT_EQ(st, 0);
    return st == 0 ? std::move(s) : Surface();
}

TEST(SectionSweep, SplitReversedAndClosedGuides) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Cubic({0, 0, 0, 1}, {3, 2, 1, 1}, {6, -2, 2, 1}, {9, 0, 0, 1});  // spatial
    Evaluator section = Quadratic({4.5, 0, 0.9, 1}, {4.5, 1, 2.5, 1}, {4.5, 0.2, 3.2, 1});
    struct Case {
        const char* what;
        double at;
        int version, fit_code;
    };
    for (const Case& c : {Case{"inside: two pieces", 0.5, 40, 0}, Case{"at the end: reversed", 1.0, 40, 10},
                          Case{"one guide from version 50", 0.5, 55, 10}}) {
        SCOPED_TRACE(c.what);
        // the section put where the guide is at the fraction c.at
        double p[3];
        ASSERT_EQ(evcrve(guide.get(), 0, c.at, p), 0);
        const double to[3] = {p[0] - 4.5, p[1], p[2] - 0.9};
        const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        Evaluator placed(evcrvx(section.get(), id, to));
        Input in;
        in.d.version = c.version;
        in.d.sweep_mode = 1;
        in.d.sweep_sub_mode = 0;
        in.d.fit_code = c.fit_code;  // non-zero: the spatial guide's parts are refitted on their arc length
        in.d.guide1 = guide.get();
        in.Sections({Record(placed.get(), c.at)});
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_LT(CurveToSurface(placed.get(), s.get()), 2e-3);
        // the section starts on the guide, so the guide is an edge of the surface
        EXPECT_LT(CurveToSurface(guide.get(), s.get()), 2e-3);
    }
    // a closed guide with the section at its start: the surface closes
    std::vector<double> pts;
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * M_PI * k / 8;
        pts.insert(pts.end(), {5 * std::cos(a), 5 * std::sin(a), 0.3 * std::sin(2 * a)});
    }
    int st = 0;
    Evaluator periodic(ev09p1(BCEV_interpolate_points_periodic(8, pts.data(), 4, 1, nullptr, &st)));
    ASSERT_TRUE(periodic);
    double r[2], start[3];
    evcrvp(periodic.get(), r);
    // The same loop as an open record: closed by its ends and end tangents.
    Curve loop(BCEV_copy_bcurve_data(static_cast<BCURVE_DATA*>(periodic->data)));
    ASSERT_TRUE(loop);
    Curve opened(em0941(loop.get(), r));
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->closure, 0);
    Evaluator open_loop(ev09p1(opened.release()));
    for (CALC_CURVE_struct_s* guide_curve : {periodic.get(), open_loop.get()}) {
        SCOPED_TRACE(guide_curve == periodic.get() ? "periodic" : "open record");
        CALC_CURVE_struct_s* ring = guide_curve;
        evcrvp(ring, r);
        ASSERT_EQ(evcrve(ring, 0, r[0], start), 0);
        Evaluator profile = Quadratic({start[0], start[1], start[2], 1}, {start[0] + 1, start[1], start[2] + 1, 1},
                                      {start[0] + 2, start[1], start[2], 1});
        Input in;
        in.d.version = 40;
        in.d.sweep_mode = 1;
        in.d.guide1 = ring;
        in.Sections({Record(profile.get(), 0.0)});
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_LT(CurveToSurface(ring, s.get()), 2e-3);
        // closed along the guide, smoothly: the loft through the sections is periodic
        EXPECT_EQ(s->closure_v, 1);
        {
            double box[4];
            BSRF_ask_box(s.get(), box);
            SRF_VALUE a, b;
            const double uv0[2] = {0.5 * (box[0] + box[1]), box[2]}, uv1[2] = {uv0[0], box[3]};
            ASSERT_EQ(ev4300(s.get(), 0x38, uv0, &a), 0);
            ASSERT_EQ(ev4300(s.get(), 0x38, uv1, &b), 0);
            EXPECT_LT(Distance(a.sv, b.sv), 1e-9 * (1 + Orvo::Math::Norm(a.sv)));
        }
        Evaluator first(ev09p1(em0918(s.get(), 2, 0.0))), last(ev09p1(em0918(s.get(), 2, 1.0)));
        for (double f : {0.0, 0.5, 1.0}) {
            double a[3], b[3];
            ASSERT_EQ(evcrve(first.get(), 0, f, a), 0);
            ASSERT_EQ(evcrve(last.get(), 0, f, b), 0);
            EXPECT_LT(Distance(a, b), 2e-3);
        }
    }
    // The open record moved from its start to its end along x or z (a shift
    // linear in its parameter, so the end tangents stay equal): its ends differ
    // in that coordinate alone. It counts as closed only when they agree to
    // within half the distance tolerance (1e-3) in every coordinate.
    // Likewise its start tangent turned (its second pole moved) by `turn`
    // degrees: the end tangents must agree to 1 - cos(0.5 degree).
    struct Gap {
        int axis;
        double gap;
        bool closed;
        double turn = 0;
    };
    for (const Gap& c : {Gap{0, 0.1, false}, Gap{2, 0.1, false}, Gap{0, 4e-4, true}, Gap{2, 4.9e-4, true},
                         Gap{0, 6e-4, false}, Gap{2, 1e-3, false}, Gap{0, 0, true, 0.3}, Gap{0, 0, false, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.gap << " " << c.turn);
        Curve lifted(BCEV_copy_bcurve_data(static_cast<BCURVE_DATA*>(open_loop->data)));
        ASSERT_TRUE(lifted);
        double span[2];
        BCEV_ask_range(lifted.get(), span);
        const int degree = lifted->order - 1;
        for (int i = 0; i < lifted->pole_count; ++i) {
            double greville = 0;
            for (int k = 1; k <= degree; ++k) greville += lifted->knots[i + k] / degree;
            lifted->poles[4 * i + c.axis] += c.gap * (greville - span[0]) / (span[1] - span[0]) *
                                             lifted->poles[4 * i + 3];
        }
        if (c.turn != 0) {
            // t = P1 - P0 turned about n = unit(t x z): t cos a + (n x t) sin a
            double* p0 = lifted->poles;
            double* p1 = lifted->poles + 4;
            double t[3], n[3], nt[3];
            for (int k = 0; k < 3; ++k) t[k] = p1[k] / p1[3] - p0[k] / p0[3];
            const double z[3] = {0, 0, 1};
            Orvo::Math::Cross(t, z, n);
            Orvo::Math::Unit(n, 0.0, n);
            Orvo::Math::Cross(n, t, nt);
            const double a = c.turn * M_PI / 180;
            for (int k = 0; k < 3; ++k) p1[k] = (p0[k] / p0[3] + t[k] * std::cos(a) + nt[k] * std::sin(a)) * p1[3];
        }
        Evaluator rising(ev09p1(lifted.release()));
        evcrvp(rising.get(), r);
        double end[3];
        ASSERT_EQ(evcrve(rising.get(), 0, r[0], start), 0);
        ASSERT_EQ(evcrve(rising.get(), 0, r[1], end), 0);
        ASSERT_NEAR(end[c.axis] - start[c.axis], c.gap, 1e-12);
        ASSERT_LT(Distance(end, start), c.gap + 1e-12);
        Evaluator profile = Quadratic({start[0], start[1], start[2], 1}, {start[0] + 1, start[1], start[2] + 1, 1},
                                      {start[0] + 2, start[1], start[2], 1});
        Input in;
        in.d.version = 40;
        in.d.sweep_mode = 1;
        in.d.guide1 = rising.get();
        in.Sections({Record(profile.get(), 0.0)});
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->closure_v, c.closed ? 1 : 0);
    }
}

// Two sections on one guide: each lies on the surface where it was put
// (the piece runs between them, the sections at its two ends); an
// orientation curve steers the sweep.
TEST(SectionSweep, TwoSectionsAndAnOrientationCurveOnOneGuide) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Cubic({0, 0, 0, 1}, {3, 2, 1, 1}, {6, -2, 2, 1}, {9, 0, 0, 1});
    Evaluator section = Quadratic({4.5, 0, 0.9, 1}, {4.5, 1, 2.5, 1}, {4.5, 0.2, 3.2, 1});
    std::vector<Evaluator> placed;
    for (double at : {0.2, 0.8}) {
        double p[3];
        ASSERT_EQ(evcrve(guide.get(), 0, at, p), 0);
        const double to[3] = {p[0] - 4.5, p[1], p[2] - 0.9};
        const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        placed.emplace_back(evcrvx(section.get(), id, to));
    }
    Input in;
    Surface s = SectionSweep(in, guide.get(), {Record(placed[0].get(), 0.2), Record(placed[1].get(), 0.8)});
    ASSERT_TRUE(s);
    for (const Evaluator& e : placed) EXPECT_LT(CurveToSurface(e.get(), s.get()), 2e-3);
    // ... at the two ends of the piece: the surface's first and last sections.
    Evaluator first(ev09p1(em0918(s.get(), 2, 0.0))), last(ev09p1(em0918(s.get(), 2, 1.0)));
    ASSERT_TRUE(first && last);
    for (double f : {0.0, 0.5, 1.0}) {
        double a[3], b[3], p0[3], p1[3], r[2];
        evcrvp(placed[0].get(), r);
        ASSERT_EQ(evcrve(placed[0].get(), 0, r[0] + f * (r[1] - r[0]), p0), 0);
        evcrvp(placed[1].get(), r);
        ASSERT_EQ(evcrve(placed[1].get(), 0, r[0] + f * (r[1] - r[0]), p1), 0);
        evcrvp(first.get(), r);
        ASSERT_EQ(evcrve(first.get(), 0, r[0] + f * (r[1] - r[0]), a), 0);
        evcrvp(last.get(), r);
        ASSERT_EQ(evcrve(last.get(), 0, r[0] + f * (r[1] - r[0]), b), 0);
        EXPECT_LT(std::min(Distance(a, p0) + Distance(b, p1), Distance(a, p1) + Distance(b, p0)), 4e-3) << f;
    }

    Evaluator straight = Line(0, 0, 0, 10, 0, 0), steer = Line(0, 0, 5, 10, 0, 5);
    Evaluator upright = Quadratic({0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 0, 1});
    Input oriented;
    oriented.d.orientation_curve = steer.get();
    Surface o = SectionSweep(oriented, straight.get(), {Record(upright.get(), 0.0)});
    ASSERT_TRUE(o);
    for (double x : {0.0, 5.0, 10.0}) {
        const double to[3] = {x, 0, 0}, id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        Evaluator moved(evcrvx(upright.get(), id, to));
        EXPECT_LT(CurveToSurface(moved.get(), o.get()), 2e-3) << x;
    }
    // A bent orientation curve is handed to the sweep whole.
    Evaluator bent = Quadratic({0, 0, 5, 1}, {5, 2, 5, 1}, {10, 0, 5, 1});
    Input curved;
    curved.d.orientation_curve = bent.get();
    Surface b = SectionSweep(curved, straight.get(), {Record(upright.get(), 0.0)});
    ASSERT_TRUE(b);
    EXPECT_LT(CurveToSurface(upright.get(), b.get()), 2e-3);
    EXPECT_LT(CurveToSurface(straight.get(), b.get()), 2e-3);
}

// An orientation curve steers whenever one is given: its tangent is the
// sections' normal. A straight one along the section's long axis makes no
// auxiliary guide, and with two guides the second fixes the section's X
// (towards it) while the orientation curve fixes its normal. A straight line
// along x keeps every frame, so the start section only moves along the guide;
// without the orientation curve the frames turn with the guide.
TEST(SectionSweep, AnOrientationCurveSteersAlsoWhenStraightOrWithTwoGuides) {
    testsupport::MemoryBalance balance;
    Evaluator spatial = Cubic({0, 0, 0, 1}, {3, 2, 1, 1}, {6, -2, 2, 1}, {9, 0, 0, 1});
    Evaluator planar = Quadratic({0, 0, 0, 1}, {5, 5, 0, 1}, {10, 0, 0, 1});
    Evaluator above = Quadratic({0, 0, 2, 1}, {5, 5, 2, 1}, {10, 0, 2, 1});
    Evaluator along_x = Line(-20, 30, 0, 40, 30, 0);
    // long along x (its first principal axis), in the plane z = 0
    Evaluator flat = Quadratic({0, 0, 0, 1}, {1, 0.3, 0, 1}, {2, 0, 0, 1});
    // from the first guide's start to the second's, in the plane x = 0
    Evaluator upright = Quadratic({0, 0, 0, 1}, {0, 1, 1, 1}, {0, 0, 2, 1});
    struct Case {
        const char* what;
        CALC_CURVE_struct_s* guide;
        CALC_CURVE_struct_s* second;
        CALC_CURVE_struct_s* section;
    };
    for (const Case& c : {Case{"straight, one guide", spatial.get(), nullptr, flat.get()},
                          Case{"two guides", planar.get(), above.get(), upright.get()}}) {
        for (bool oriented : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (oriented ? "" : ", no orientation curve"));
            Input in;
            in.d.orientation_curve = oriented ? along_x.get() : nullptr;
            in.d.guide2 = c.second;
            Surface s = SectionSweep(in, c.guide, {Record(c.section, 0.0)});
            ASSERT_TRUE(s);
            double worst = 0;
            for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                double g[3];
                ASSERT_EQ(evcrve(c.guide, 0, t, g), 0);
                const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                Evaluator moved(evcrvx(c.section, id, g));
                worst = std::max(worst, CurveToSurface(moved.get(), s.get()));
            }
            if (oriented)
                EXPECT_LT(worst, 2e-3);
            else
                EXPECT_GT(worst, 0.05);
        }
    }
}

// The surface runs along the guide from the first section: v = 0 at the
// guide's start for a section there or inside (the piece before the section
// turned back and joined), at the guide's end for a section at the end (the
// guide reversed); two sections bound the piece, also when given against the
// guide (the piece then runs backwards from the first); two at one place
// leave no piece (status 3).
TEST(SectionSweep, PiecesRunFromTheFirstSectionAlongTheGuide) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Quadratic({0, 0, 0, 1}, {5, 5, 0, 1}, {10, 0, 0, 1});
    // a section from the guide's point at t, up and aside
    auto upright = [&](double t) {
        double g[3];
        EXPECT_EQ(evcrve(guide.get(), 0, t, g), 0);
        return Quadratic({g[0], g[1], g[2], 1}, {g[0], g[1] + 0.5, g[2] + 1, 1}, {g[0], g[1] + 1, g[2], 1});
    };
    struct Case {
        std::vector<double> at;  // the sections' guide parameters
        double first, last;      // the guide's parameters at v = 0 and v = 1
    };
    for (const Case& c : {Case{{0.0}, 0, 1}, Case{{0.5}, 0, 1}, Case{{1.0}, 1, 0}, Case{{0.2, 0.8}, 0.2, 0.8},
                          Case{{0.8, 0.2}, 0.8, 0.2}}) {
        SCOPED_TRACE(testing::Message() << c.at.front() << " " << c.at.back());
        std::vector<Evaluator> sections;
        std::vector<STYSWEEP_section_t> records;
        for (double at : c.at) {
            sections.push_back(upright(at));
            records.push_back(Record(sections.back().get(), at));
        }
        Input in;
        Surface s = SectionSweep(in, guide.get(), records);
        ASSERT_TRUE(s);
        for (const Evaluator& e : sections) EXPECT_LT(CurveToSurface(e.get(), s.get()), 2e-3);
        // the sections start on the guide: its stretch between them is the
        // edge u = 0, from the first section's end at v = 0 to the last's
        // (and further along it as v grows)
        double box[4], along = -1;
        BSRF_ask_box(s.get(), box);
        for (int k = 0; k <= 8; ++k) {
            SRF_VALUE v;
            const double uv[2] = {box[0], box[2] + k / 8.0 * (box[3] - box[2])};
            ASSERT_EQ(ev4300(s.get(), 0, uv, &v), 0);
            double nearest = 1e9, g[3], at = 0;
            for (int i = 0; i <= 1000; ++i) {
                const double t = c.first + i / 1000.0 * (c.last - c.first);
                ASSERT_EQ(evcrve(guide.get(), 0, t, g), 0);
                if (Distance(v.position, g) < nearest) nearest = Distance(v.position, g), at = i / 1000.0;
            }
            EXPECT_LT(nearest, 0.02) << k;  // the joined pieces are refitted
            EXPECT_GT(at, along) << k;
            along = at;
            if (k % 8 == 0) {
                ASSERT_EQ(evcrve(guide.get(), 0, k == 0 ? c.first : c.last, g), 0);
                EXPECT_LT(Distance(v.position, g), 1e-6) << k;
            }
        }
    }
    Evaluator a = upright(0.5), b = upright(0.5);
    Input in;
    in.d.version = 40;
    in.d.sweep_mode = 1;
    in.d.guide1 = guide.get();
    in.Sections({Record(a.get(), 0.5), Record(b.get(), 0.5 + 5e-8)});
    int st = -1;
    Surface none = Sweep(in, &st);
    EXPECT_EQ(st, 3);
    EXPECT_FALSE(none);
}

// A spatial guide swept alone with a non-zero fit code is first refitted on
// its arc length: the surface's v is then the guide's arc-length fraction,
// not its parameter fraction. Not so with blend code 2's interpolation, a fit
// code 0, an orientation curve, a fixed vector or an auxiliary guide (a
// planar guide).
TEST(SectionSweep, ASpatialGuideAloneIsRefittedOnItsArcLength) {
    testsupport::MemoryBalance balance;
    // run very unevenly: most of its length in its last third
    Evaluator spatial = Cubic({0, 0, 0, 1}, {1, 0.5, 0.3, 1}, {2, -0.5, 0.8, 1}, {9, 1, 0, 1});
    Evaluator planar = Cubic({0, 0, 0, 1}, {1, 0.5, 0, 1}, {2, -0.5, 0, 1}, {9, 1, 0, 1});
    Evaluator bent = Quadratic({0, 0, 5, 1}, {5, 2, 5, 1}, {10, 0, 5, 1});
    // the arc-length fraction of the guide point nearest p
    auto arc_fraction = [](CALC_CURVE_struct_s* g, const double p[3]) {
        constexpr int n = 20000;
        double prev[3], total = 0, at = 0, best = 1e9;
        for (int i = 0; i <= n; ++i) {
            double q[3];
            EXPECT_EQ(evcrve(g, 0, double(i) / n, q), 0);
            if (i > 0) total += Distance(prev, q);
            if (Distance(p, q) < best) best = Distance(p, q), at = total;
            std::copy(q, q + 3, prev);
        }
        EXPECT_LT(best, 2e-3);
        return at / total;
    };
    double middle[3];
    ASSERT_EQ(evcrve(spatial.get(), 0, 0.5, middle), 0);
    const double param_half = arc_fraction(spatial.get(), middle);
    ASSERT_LT(param_half, 0.35);  // the parameter's middle is far from the length's
    struct Case {
        const char* what;
        CALC_CURVE_struct_s* guide;
        int fit_code, interpolation, orientation_type;
        CALC_CURVE_struct_s* orientation;
        bool by_length;
    };
    for (const Case& c : {Case{"refitted", spatial.get(), 10, 0, 0, nullptr, true},
                          Case{"fit code 0", spatial.get(), 0, 0, 0, nullptr, false},
                          Case{"interpolation 2", spatial.get(), 10, 2, 0, nullptr, false},
                          Case{"an orientation curve", spatial.get(), 10, 0, 0, bent.get(), false},
                          Case{"a fixed vector", spatial.get(), 10, 0, 2, nullptr, false},
                          Case{"a planar guide", planar.get(), 10, 0, 0, nullptr, false}}) {
        SCOPED_TRACE(c.what);
        // a short section from the guide's start, across it
        Evaluator section = Line(0, 0, 0, 0, 0.3, 0.4);
        Input in;
        in.d.fit_code = c.fit_code;
        in.d.section_interpolation = c.interpolation;
        in.d.orientation_type = c.orientation_type;
        in.d.orientation_vector[2] = 1;
        in.d.orientation_curve = c.orientation;
        Surface s = SectionSweep(in, c.guide, {Record(section.get(), 0.0)});
        ASSERT_TRUE(s);
        double box[4];
        BSRF_ask_box(s.get(), box);
        // the section's end on the guide, halfway along v
        double on_guide[3], best = 1e9;
        for (double u : {box[0], box[1]}) {
            SRF_VALUE v;
            const double uv[2] = {u, 0.5 * (box[2] + box[3])};
            ASSERT_EQ(ev4300(s.get(), 0, uv, &v), 0);
            double r[2], q[3];
            evcrvp(c.guide, r);
            double nearest = 1e9;
            for (int i = 0; i <= 2000; ++i) {
                ASSERT_EQ(evcrve(c.guide, 0, r[0] + (r[1] - r[0]) * i / 2000, q), 0);
                nearest = std::min(nearest, Distance(v.position, q));
            }
            if (nearest < best) best = nearest, std::copy(v.position, v.position + 3, on_guide);
        }
        const double f = arc_fraction(c.guide, on_guide);
        double halfway[3];  // the guide at its parameter's middle
        ASSERT_EQ(evcrve(c.guide, 0, 0.5, halfway), 0);
        EXPECT_NEAR(f, c.by_length ? 0.5 : arc_fraction(c.guide, halfway), 0.01);
    }
}

// What the path cannot sweep: no section array (1), no section curve (1), no
// first guide (2). A null record is passed over: the next record's section
// is the first.
TEST(SectionSweep, MissingSectionsAndGuidesAndNullRecords) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0);
    Evaluator upright = Quadratic({0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 0, 1});
    struct Case {
        const char* what;
        bool sections, curve, guide;
        int status;
    };
    for (const Case& c : {Case{"no section array", false, true, true, 1},
                          Case{"no section curve", true, false, true, 1}, Case{"no guide", true, true, false, 2}}) {
        SCOPED_TRACE(c.what);
        Input in;
        in.d.version = 40;
        in.d.sweep_mode = 1;
        in.d.guide1 = c.guide ? guide.get() : nullptr;
        in.Sections({Record(c.curve ? upright.get() : nullptr, 0.0)});
        if (!c.sections) in.d.sections = nullptr;
        int st = -1;
        Surface s = Sweep(in, &st);
        EXPECT_EQ(st, c.status);
        EXPECT_FALSE(s);
    }
    Evaluator other = Quadratic({0, 0, 0, 1}, {0, 3, 3, 1}, {0, 6, 0, 1});
    Input in;
    in.d.version = 40;
    in.d.sweep_mode = 1;
    in.d.guide1 = guide.get();
    in.Sections({Record(other.get(), 0.0), Record(upright.get(), 0.0)}, {true, false});
    int st = -1;
    Surface s = Sweep(in, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(s);
    EXPECT_LT(CurveToSurface(upright.get(), s.get()), 2e-3);
    EXPECT_GT(CurveToSurface(other.get(), s.get()), 0.5);
}

// Two sections whose corners lie 0.0004 apart in their parameters are swept
// with the second's corner moved onto the first's: the surface has one knot
// there across its sections, not two.
TEST(SectionSweep, SecondSectionsBreaksAreAlignedBeforeTheSweep) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0);
    Evaluator first = Adopt(testsupport::MakeCurve(2, {0, 0, 0.5, 1, 1}, {{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 0, 1}}));
    Evaluator second = Adopt(
        testsupport::MakeCurve(2, {0, 0, 0.5004, 1, 1}, {{10, 0, 0, 1}, {10, 1, 1.5, 1}, {10, 2, 0, 1}}));
    Input in;
    Surface s = SectionSweep(in, guide.get(), {Record(first.get(), 0.0), Record(second.get(), 1.0)});
    ASSERT_TRUE(s);
    EXPECT_LT(CurveToSurface(first.get(), s.get()), 2e-3);
    int near_corner = 0;
    const double lo = s->knots_u[s->order_u - 1], hi = s->knots_u[s->num_poles_u];
    for (int i = 0; i < s->num_knots_u; ++i) {
        const double f = (s->knots_u[i] - lo) / (hi - lo);
        near_corner += f > 0.499 && f < 0.501;
    }
    EXPECT_EQ(near_corner, 1);
}

// A bent orientation curve turns the sections with its tangent: along the
// straight guide the section's plane stays normal to the curve's tangent at
// the point nearest the guide, so the start section comes back turned about z
// by the angle between the tangents there and at the start.
TEST(SectionSweep, ABentOrientationCurveTurnsTheSections) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0);
    // (10 s, 4 s (1 - s), 5): nearest the guide's start at s = 0, tangent
    // (10, 4, 0); nearest the guide's middle at s = 0.5, tangent (10, 0, 0)
    Evaluator bent = Quadratic({0, 0, 5, 1}, {5, 2, 5, 1}, {10, 0, 5, 1});
    Evaluator upright = Quadratic({0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 0, 1});
    Input in;
    in.d.orientation_curve = bent.get();
    Surface s = SectionSweep(in, guide.get(), {Record(upright.get(), 0.0)});
    ASSERT_TRUE(s);
    // the turn about z from (10, 4, 0) to (10, 0, 0), applied as p -> M p
    const double a = -std::atan2(4.0, 10.0), c = std::cos(a), sn = std::sin(a);
    const double rows[9] = {c, -sn, 0, sn, c, 0, 0, 0, 1};
    const double to[3] = {5, 0, 0};
    Evaluator turned(evcrvx(upright.get(), rows, to));
    EXPECT_LT(CurveToSurface(turned.get(), s.get()), 2e-3);
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Evaluator moved(evcrvx(upright.get(), id, to));
    EXPECT_GT(CurveToSurface(moved.get(), s.get()), 0.05);
}

TEST(SectionSweep, StraightHorizontalGuideKeepsItsSectionsUpright) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Line(0, 0, 0, 10, 0, 0);
    Evaluator section = Quadratic({0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 0, 1});
    Input in;
    Surface s = SectionSweep(in, guide.get(), {Record(section.get(), 0.0)});
    ASSERT_TRUE(s);
    // an extrusion: the section moved along x lies on the surface everywhere
    for (double x : {0.0, 3.3, 10.0}) {
        const double to[3] = {x, 0, 0}, id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        Evaluator moved(evcrvx(section.get(), id, to));
        EXPECT_LT(CurveToSurface(moved.get(), s.get()), 2e-3);
    }
}

// The fixed vector steers the sections (their Y axis is the vector made normal
// to the guide's tangent) when no orientation curve is given, or, before
// version 40, even with one; from version 40 an orientation curve wins.
TEST(SectionSweep, FixedVectorSteersWithoutAnOrientationCurveOrBeforeVersion40) {
    testsupport::MemoryBalance balance;
    using Orvo::Math::Dot;
    Evaluator guide = Quadratic({0, 0, 0, 1}, {5, 5, 0, 1}, {10, 0, 0, 1});
    // the guide moved straight down: its foot points keep the guide's tangents
    Evaluator below = Quadratic({0, 0, -20, 1}, {5, 5, -20, 1}, {10, 0, -20, 1});
    const double s = std::sqrt(0.5), V[3] = {0, s, s};
    // the segment of length 1 along the vector made normal to the tangent at t
    auto across = [&](double t) {
        double e[6], Y[3];
        EXPECT_EQ(evcrve(guide.get(), 1, t, e), 0);
        double T[3];
        Orvo::Math::Unit(e + 3, 1e-12, T);
        for (int k = 0; k < 3; ++k) Y[k] = V[k] - Dot(V, T) * T[k];
        Orvo::Math::Unit(Y, 1e-12, Y);
        return Line(e[0] - 0.5 * Y[0], e[1] - 0.5 * Y[1], e[2] - 0.5 * Y[2], e[0] + 0.5 * Y[0], e[1] + 0.5 * Y[1],
                    e[2] + 0.5 * Y[2]);
    };
    Evaluator section = across(0.0);
    struct Case {
        int version;
        CALC_CURVE_struct_s* orientation;
        bool fixed;
    };
    for (const Case& c : {Case{40, nullptr, true}, Case{39, below.get(), true}, Case{40, below.get(), false}}) {
        SCOPED_TRACE(c.version * 10 + (c.orientation != nullptr));
        Input in;
        in.d.orientation_type = 2;
        std::copy(V, V + 3, in.d.orientation_vector);
        in.d.orientation_curve = c.orientation;
        in.d.version = c.version;
        in.d.sweep_mode = 1;
        in.d.guide1 = guide.get();
        in.Sections({Record(section.get(), 0.0)});
        int st = -1;
        Surface sw = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(sw);
        double worst = 0;
        for (double t : {0.25, 0.5, 0.75, 1.0}) worst = std::max(worst, CurveToSurface(across(t).get(), sw.get()));
        if (c.fixed)
            EXPECT_LT(worst, 2e-3);
        else
            EXPECT_GT(worst, 0.05);
    }
}

// A copy of a curve moved by v.
Evaluator Moved(CALC_CURVE_struct_s* c, const double v[3]) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return Evaluator(evcrvx(c, id, v));
}

TEST(SectionSweep, TwoAuxiliaryGuidesTranslateTheSection) {
    testsupport::MemoryBalance balance;
    // a straight guide gets two auxiliary guides from its own frame; a curved
    // guide with a straight orientation curve gets two from the line and the
    // section: either way the frame is fixed and the section only moves
    Evaluator straight = Line(0, 0, 0, 10, 0, 0);
    Evaluator spatial = Cubic({0, 0, 0, 1}, {3, 2, 1, 1}, {6, -2, 2, 1}, {9, 0, 0, 1});
    Evaluator upright = Line(0, 0, -5, 0, 0, 5);
    // a spatial section from the guide's start, off every plane
    Evaluator section = Cubic({0, 0, 0, 1}, {0.3, 1, 0.5, 1}, {-0.2, 2, 1.5, 1}, {0.4, 2.5, 0.2, 1});
    struct Case {
        const char* what;
        CALC_CURVE_struct_s* guide;
        CALC_CURVE_struct_s* orientation;
    };
    for (const Case& c :
         {Case{"straight guide", straight.get(), nullptr}, Case{"orientation line", spatial.get(), upright.get()}}) {
        SCOPED_TRACE(c.what);
        Input in;
        in.d.orientation_curve = c.orientation;
        Surface s = SectionSweep(in, c.guide, {Record(section.get(), 0.0)});
        ASSERT_TRUE(s);
        for (double t : {0.0, 0.2, 0.45, 0.7, 1.0}) {
            double g[3];
            ASSERT_EQ(evcrve(c.guide, 0, t, g), 0);
            Evaluator moved = Moved(section.get(), g);
            EXPECT_LT(CurveToSurface(moved.get(), s.get()), 2e-3) << "at " << t;
        }
    }
}

TEST(SectionSweep, PlanarGuideKeepsTheSectionNormalToItsTangentAndUpright) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Cubic({0, 0, 0, 1}, {3, 4, 0, 1}, {7, -3, 0, 1}, {10, 1, 0, 1});
    // the section in the plane normal to the guide's start tangent (3, 4, 0) / 5:
    // across the guide along side = z x tangent and up along z
    const double side0[3] = {-0.8, 0.6, 0};
    auto at = [&](double a, double b) -> P4 { return {a * side0[0], a * side0[1], b, 1}; };
    Evaluator section = Quadratic(at(0, 0), at(1, 1.2), at(2, 0.5));
    Input in;
    Surface s = SectionSweep(in, guide.get(), {Record(section.get(), 0.0)});
    ASSERT_TRUE(s);
    double box[4];
    BSRF_ask_box(s.get(), box);
    // every section of the surface: in the plane normal to the guide where it
    // starts, with the drawn offsets across (side) and up (z) kept
    for (int k = 0; k <= 10; ++k) {
        SCOPED_TRACE(k);
        Evaluator iso = sweep_fixtures::Adopt(em0918(s.get(), 2, box[2] + (box[3] - box[2]) * k / 10));
        ASSERT_TRUE(iso);
        double r[2], p0[3], t = 0, foot[3], e[6];
        evcrvp(iso.get(), r);
        ASSERT_EQ(evcrve(iso.get(), 0, r[0], p0), 0);
        ASSERT_EQ(EVC_ask_closest_point(guide.get(), p0, &t, foot), 0);
        EXPECT_LT(Distance(p0, foot), 2e-3);
        ASSERT_EQ(evcrve(guide.get(), 1, t, e), 0);
        double T[3], side[3];
        ASSERT_TRUE(Orvo::Math::Unit(e + 3, 0.0, T));
        const double up[3] = {0, 0, 1};
        Orvo::Math::Cross(up, T, side);
        for (double f : {0.25, 0.5, 0.75, 1.0}) {
            double p[3], q[3];
            ASSERT_EQ(evcrve(iso.get(), 0, r[0] + f * (r[1] - r[0]), p), 0);
            ASSERT_EQ(evcrve(section.get(), 0, f, q), 0);
            const double a = Orvo::Math::Dot(q, side0), b = q[2];
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c] - p0[c], a * side[c] + b * up[c], 2e-3) << "f " << f;
        }
    }
}

TEST(SectionSweep, BlendCodesFollowTheirBlendFunctions) {
    testsupport::MemoryBalance balance;
    // a straight guide along x run unevenly: x(t) = 5t + 5t^2
    Evaluator guide = Quadratic({0, 0, 0, 1}, {2.5, 0, 0, 1}, {10, 0, 0, 1});
    // the far end goes from y = 1 to y = 2, the middle rises from z = 0 to 0.5
    Evaluator a = Quadratic({0, 0, 0, 1}, {0, 0.5, 0, 1}, {0, 1, 0, 1});
    Evaluator b = Quadratic({10, 0, 0, 1}, {10, 1, 1, 1}, {10, 2, 0, 1});
    struct Case {
        const char* what;
        int interpolation, fit_code;
        bool step, along_length;
    };
    const Case cases[] = {
        {"1: linear in the parameter", 0, 0, false, false},
        {"2: cubic step in the parameter", 2, 1, true, false},
        {"3: cubic step along the length", 2, 0, true, true},
    };
    // the weight of the second section where the sweep is at x
    auto weight = [](const Case& c, double x) {
        const double share = c.along_length ? x / 10 : (-5 + std::sqrt(25 + 20 * x)) / 10;
        return c.step ? share * share * (3 - 2 * share) : share;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        in.d.section_interpolation = c.interpolation;
        in.d.fit_code = c.fit_code;
        Surface s = SectionSweep(in, guide.get(), {Record(a.get(), 0.0), Record(b.get(), 1.0)});
        ASSERT_TRUE(s);
        double box[4];
        BSRF_ask_box(s.get(), box);
        for (int k = 0; k <= 20; ++k) {
            const double v = box[2] + (box[3] - box[2]) * k / 20;
            SRF_VALUE far, mid;
            const double uv_far[2] = {box[1], v}, uv_mid[2] = {0.5 * (box[0] + box[1]), v};
            ASSERT_EQ(ev4300(s.get(), 0, uv_far, &far), 0);
            ASSERT_EQ(ev4300(s.get(), 0, uv_mid, &mid), 0);
            // where the section lies along x, the blend its far end and middle show
            const double w = weight(c, far.position[0]);
            EXPECT_NEAR(far.position[1], 1 + w, 1e-3) << "x " << far.position[0];
            EXPECT_NEAR(mid.position[2], 0.5 * weight(c, mid.position[0]), 1e-3) << "x " << mid.position[0];
        }
    }
}

TEST(SectionSweep, SplitSweepJoinsSmoothlyAtItsSection) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Cubic({0, 0, 0, 1}, {3, 4, 0, 1}, {7, -3, 0, 1}, {10, 1, 0, 1});
    double g[6];
    ASSERT_EQ(evcrve(guide.get(), 1, 0.5, g), 0);
    // a section across the guide's middle, normal to its tangent there
    double T[3], side[3];
    ASSERT_TRUE(Orvo::Math::Unit(g + 3, 0.0, T));
    const double up[3] = {0, 0, 1};
    Orvo::Math::Cross(up, T, side);
    auto at = [&](double a, double b) -> P4 { return {g[0] + a * side[0], g[1] + a * side[1], g[2] + b, 1}; };
    Evaluator section = Quadratic(at(0, 0), at(1, 1.2), at(2, 0.5));
    Input in;
    in.d.section_interpolation = 2;
    Surface s = SectionSweep(in, guide.get(), {Record(section.get(), 0.5)});
    ASSERT_TRUE(s);
    EXPECT_LT(CurveToSurface(section.get(), s.get()), 2e-3);
    EXPECT_LT(CurveToSurface(guide.get(), s.get()), 2e-3);
    // along the guide the surface turns smoothly everywhere, the joint
    // included: the turn of the tangent along v and the change of its length
    // from one step to the next vary slowly (a crease shows as a lone jump;
    // the smooth surface here varies by up to 0.06 degrees and 0.006)
    double box[4];
    BSRF_ask_box(s.get(), box);
    constexpr int kSteps = 400;
    for (double u : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(u);
        std::vector<std::array<double, 3>> sv;
        for (int k = 0; k <= kSteps; ++k) {
            SRF_VALUE val;
            const double uv[2] = {box[0] + u * (box[1] - box[0]), box[2] + (box[3] - box[2]) * k / kSteps};
            ASSERT_EQ(ev4300(s.get(), SRF_REQ_SV, uv, &val), 0);
            sv.push_back({val.sv[0], val.sv[1], val.sv[2]});
        }
        double last_turn = 0, last_ratio = 1;
        for (int k = 1; k <= kSteps; ++k) {
            const double n0 = Orvo::Math::Norm(sv[k - 1].data()), n1 = Orvo::Math::Norm(sv[k].data());
            const double turn = std::acos(std::min(1.0, Orvo::Math::Dot(sv[k - 1].data(), sv[k].data()) / (n0 * n1)));
            const double ratio = n1 / n0;
            if (k > 1) {
                EXPECT_LT(std::fabs(turn - last_turn), 0.2 * M_PI / 180) << "k " << k;
                EXPECT_LT(std::fabs(ratio - last_ratio), 0.02) << "k " << k;
            }
            last_turn = turn, last_ratio = ratio;
        }
    }
}

// With the roles swapped the sections are the two guide slots and the guides
// the records' curves: a record's own parameter places its section on the
// guides. One section in the first slot sweeps along the one record's guide;
// two sections make a clay sweep from the first to the second.
TEST(SectionSweep, SwappedRolesTakeTheSectionsFromTheGuideSlots) {
    testsupport::MemoryBalance balance;
    Evaluator straight = Line(0, 0, 0, 10, 0, 0);
    Evaluator upright = Quadratic({0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 0, 1});
    {
        Input in;
        in.d.version = 40;
        in.d.sweep_mode = 1;
        in.d.role_option = 2;
        in.d.guide1 = upright.get();
        in.Sections({Record(straight.get(), 0.0)});
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_LT(CurveToSurface(upright.get(), s.get()), 2e-3);
        EXPECT_LT(CurveToSurface(straight.get(), s.get()), 2e-3);
    }
    Evaluator g1 = Line(0, 0, 0, 0, 10, 0), g2 = Line(3, 0, 0, 3, 10, 0);
    // sections drawn in local coordinates from the origin along +x
    Evaluator s1 = Quadratic({0, 0, 0, 1}, {1.6, 1, 0, 1}, {3.4, 0, 0, 1});
    Evaluator s2 = Quadratic({0, 0, 0, 1}, {1.6, 1.5, 0, 1}, {3.4, 0, 0, 1});
    Input in;
    in.d.version = 45;
    in.d.sweep_mode = 3;
    in.d.role_option = 2;
    in.d.guide1 = s1.get();
    in.d.guide2 = s2.get();
    // the records' own parameters 0.2 and 0.6 place the sections on the guides
    in.Sections({Record(g1.get(), 0.0, 0, 0.2), Record(g2.get(), 0.0, 0, 0.6)});
    int st = -1;
    Surface s = Sweep(in, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(s);
    const auto [lo, hi] = SectionsYRange(s, {0.0});
    EXPECT_NEAR(lo, 2.0, 1e-6);
    EXPECT_NEAR(hi, 6.0, 1e-6);
    // the first section (bump 1) starts the sweep, the second (bump 1.5) ends it
    EXPECT_GT(SectionBump(s, 0.0), 0.1);
    EXPECT_NEAR(SectionBump(s, 1.0) / SectionBump(s, 0.0), 1.5, 0.01);
    // a record's guide parameter 1 is its section's anchor: at 0.9 the second
    // section's radius (3.05) exceeds the guides' distance, so the sweep fails
    in.Sections({Record(g1.get(), 0.0, 0, 0.2), Record(g2.get(), 0.9, 0, 0.6)});
    Surface anchored = Sweep(in, &st);
    EXPECT_EQ(st, 2);
    EXPECT_FALSE(anchored);
}

TEST(SectionSweep, SecondSectionBreaksMoveOntoTheFirstsWhenClose) {
    testsupport::MemoryBalance balance;
    // polylines: every interior knot of an order-2 curve is a C0 break
    Evaluator first = Adopt(testsupport::MakeCurve(2, {0, 0, 0.5, 1, 1}, {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}}));
    Evaluator near = Adopt(
        testsupport::MakeCurve(2, {0, 0, 0.5004, 1, 1}, {{0, 0, 1, 1}, {1, 1.5, 1, 1}, {2, 0, 1, 1}}));
    CALC_CURVE_struct_s* aligned = nullptr;
    ASSERT_EQ(STYSWEEP__align_section_breaks(first.get(), near.get(), &aligned), 0);
    ASSERT_NE(aligned, nullptr);
    Evaluator kept(aligned);
    double r[2], corner[3];
    evcrvp(kept.get(), r);
    EXPECT_DOUBLE_EQ(r[0], 0.0);
    EXPECT_DOUBLE_EQ(r[1], 1.0);
    // the corner now sits at the first section's break; the shape is kept
    ASSERT_EQ(evcrve(kept.get(), 0, 0.5, corner), 0);
    EXPECT_NEAR(corner[0], 1.0, 1e-9);
    EXPECT_NEAR(corner[1], 1.5, 1e-9);
    // the caller's curve is not changed
    double own[3];
    ASSERT_EQ(evcrve(near.get(), 0, 0.5004, own), 0);
    EXPECT_NEAR(own[1], 1.5, 1e-9);

    struct Case {
        const char* what;
        std::vector<double> knots;
        std::vector<P4> poles;
        int status;
        bool moved;
    };
    const Case cases[] = {
        {"breaks farther than 0.001 stay", {0, 0, 0.502, 1, 1}, {{0, 0, 1, 1}, {1, 1.5, 1, 1}, {2, 0, 1, 1}}, 0, false},
        {"the same break: nothing to move", {0, 0, 0.5, 1, 1}, {{0, 0, 1, 1}, {1, 1.5, 1, 1}, {2, 0, 1, 1}}, 0, false},
        {"moved breaks no longer 0.001 apart",
         {0, 0, 0.4995, 0.5003, 1, 1},
         {{0, 0, 1, 1}, {1, 1.5, 1, 1}, {1.1, 1.4, 1, 1}, {2, 0, 1, 1}},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Evaluator second = Adopt(testsupport::MakeCurve(2, c.knots, c.poles));
        CALC_CURVE_struct_s* out = nullptr;
        EXPECT_EQ(STYSWEEP__align_section_breaks(first.get(), second.get(), &out), c.status);
        EXPECT_EQ(out != nullptr, c.moved);
        evcrvf(out);
    }
}

}  // namespace
