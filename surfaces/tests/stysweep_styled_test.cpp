// The styled sweep through its entry: the skin path's work record (methods,
// scale flag, packed sections, swapped roles), swept surfaces that hold their
// guides and sections, where the section interpolation lets the shape change
// crease, the scale curve, the window and its two surfaces, the fitting
// version put back on every way out, and the path chosen by version, mode and
// sub-mode.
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
using sweep_fixtures::Adopt;
using sweep_fixtures::Cubic;
using sweep_fixtures::CurveToSurface;
using sweep_fixtures::Line;
using sweep_fixtures::Quadratic;
using testsupport::Curve;
using testsupport::Evaluator;
using testsupport::P4;
using testsupport::Surface;
using stysweep_fixture::Input;
using stysweep_fixture::Record;
using stysweep_fixture::Sweep;

struct Work {
    SKIN_WORK* w = nullptr;
    ~Work() { BSRF_swept_init_api_data(1, &w); }
};

TEST(SkinWork, MethodsScaleFlagAndPackedSections) {
    testsupport::MemoryBalance balance;
    Evaluator g1 = Cubic({0, 0, 0, 1}, {3, 1, 1, 1}, {6, -1, 2, 1}, {9, 0, 0, 1});
    Evaluator g2 = Cubic({0, 4, 0, 1}, {3, 5, 1, 1}, {6, 3, 2, 1}, {9, 4, 0, 1});
    Evaluator flat = Quadratic({0, 0, 0, 1}, {4, 3, 0, 1}, {8, 0, 0, 1});
    Evaluator s1 = Line(0, 0, 0, 0, 4, 0), s2 = Line(9, 0, 0, 9, 4, 0);
    struct Case {
        const char* what;
        int mode, sub_mode, source, scale_option, role;
        bool second, two_sections, planar_guide, fixed_vector;
        int method, scale_flag;
        bool orientation_curve;  // one is set (a copy of the guide here)
    };
    const Case cases[] = {
        {"two guides, scaling off", 3, 1, 0, 1, 0, true, false, false, false, 0, 0, true},
        {"two guides, other scale option", 3, 1, 0, 5, 0, true, false, false, false, 0, 1, true},
        {"two guides, two sections", 3, 1, 0, 0, 0, true, true, false, false, 0, 1, false},
        {"two guides, two sections, clay sub-mode 2", 3, 2, 0, 0, 1, true, true, false, false, 0, 1, true},
        {"two guides, no orientation kind", 3, 0, 0, 0, 0, true, false, false, false, 0, 1, false},
        {"steering curve", 2, 1, 0, 0, 0, true, false, false, false, 3, 1, true},
        {"steering curve, guide as orientation", 2, 1, 1, 0, 0, true, true, false, false, 3, 1, true},
        {"one section, no orientation", 1, 0, 1, 0, 0, false, false, false, false, 8, 1, false},
        {"two sections, no orientation", 1, 0, 1, 0, 0, false, true, false, false, 4, 1, false},
        {"planar guide, frame", 1, 1, 0, 0, 0, false, false, true, false, 2, 1, false},
        {"spatial guide keeps the default", 1, 1, 0, 0, 0, false, false, false, false, 4, 1, false},
        {"fixed vector", 1, 1, 0, 0, 0, false, false, false, true, 7, 1, false},
        {"guide as orientation curve", 1, 2, 1, 0, 0, false, true, false, false, 4, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        in.d.sweep_mode = c.mode;
        in.d.sweep_sub_mode = c.sub_mode;
        in.d.orientation_source = c.source;
        in.d.scale_option = c.scale_option;
        in.d.role_option = c.role;
        in.d.guide1 = c.planar_guide ? flat.get() : g1.get();
        in.d.guide2 = c.second ? g2.get() : nullptr;
        if (c.fixed_vector) {
            in.d.vector_kind = in.d.use_vector = 1;
            in.d.orientation_vector[0] = 0.6, in.d.orientation_vector[1] = 0.8;
        }
        if (c.two_sections)
            in.Sections({Record(s1.get(), 0), Record(s2.get(), 1)});
        else
            in.Sections({Record(s1.get(), 0)});
        Work w;
        int st = -1;
        STYSWEEP__init_skin_work(&in.d, &w.w, &st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(w.w->orientation_method, c.method);
        EXPECT_EQ(w.w->scale_flag, c.scale_flag);
        EXPECT_EQ(w.w->orientation_curve != nullptr, c.orientation_curve);
        if (c.orientation_curve) {
            EXPECT_TRUE(EVC_is_equivalent(w.w->orientation_curve, g1.get(), 1e-9));
        }
        if (c.planar_guide) {  // the plane's normal
            EXPECT_NEAR(std::fabs(w.w->orientation_vector[2]), 1.0, 1e-12);
        }
        if (c.fixed_vector) {
            EXPECT_EQ(w.w->orientation_vector[0], 0.6);
            EXPECT_EQ(w.w->orientation_vector[1], 0.8);
        }
    }
    // interpolation kinds: 3 for one record, else the section interpolation
    // + 1 with codes 3, or each record's own code for interpolation 2
    for (int interpolation : {0, 1, 2}) {
        SCOPED_TRACE(interpolation);
        Input in;
        in.d.sweep_mode = 3;
        in.d.guide1 = g1.get();
        in.d.guide2 = g2.get();
        in.d.section_interpolation = interpolation;
        in.Sections({Record(s1.get(), 0, 0), Record(s2.get(), 1, 1)});
        in.records[0].continuity = 7, in.records[1].continuity = 9;
        Work w;
        int st = -1;
        STYSWEEP__init_skin_work(&in.d, &w.w, &st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(w.w->interpolation, interpolation + 1);
        ASSERT_TRUE(w.w->section_codes);
        EXPECT_EQ(w.w->section_codes[0], interpolation == 2 ? 7 : 3);
        EXPECT_EQ(w.w->section_codes[1], interpolation == 2 ? 9 : 3);
        EXPECT_EQ(w.w->tolerances[0], in.d.distance_tolerance);
        EXPECT_EQ(w.w->tolerances[1], in.d.angle_tolerance);
        EXPECT_EQ(w.w->version, in.d.version);
    }
    // null records are skipped and the guide parameters follow the packed order
    Input in;
    in.d.sweep_mode = 3;
    in.d.guide1 = g1.get();
    in.d.guide2 = g2.get();
    in.Sections({Record(s1.get(), 0.1, 0.2), Record(nullptr, 9, 9), Record(s2.get(), 0.7, 0.8)}, {false, true, false});
    Work w;
    int st = -1;
    STYSWEEP__init_skin_work(&in.d, &w.w, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(w.w->section_count, 2);
    EXPECT_EQ(w.w->guide_params[0], 0.1);
    EXPECT_EQ(w.w->guide_params[1], 0.7);
    EXPECT_EQ(w.w->guide_params[2], 0.2);
    EXPECT_EQ(w.w->guide_params[3], 0.8);
    // swapped roles: the first record's curve is the only guide
    Input swap;
    swap.d.sweep_mode = 2;
    swap.d.role_option = 2;
    swap.d.guide1 = s1.get();
    swap.Sections({Record(g1.get(), 0.0, 0.0, 0.25), Record(g2.get(), 0.0)});
    Work sw;
    STYSWEEP__init_skin_work(&swap.d, &sw.w, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(sw.w->guide_count, 1);
    EXPECT_EQ(sw.w->section_count, 1);
    EXPECT_EQ(sw.w->guide_params[0], 0.25);
    EXPECT_TRUE(EVC_is_equivalent(sw.w->sections[0], s1.get(), 1e-12) ||
                ev_crv_length(sw.w->sections[0], std::array<double, 2>{0, 1}.data(), 0) > 3.99);
    // swapped roles with two guides: the second guide goes too
    Input swap2;
    swap2.d.sweep_mode = 3;
    swap2.d.role_option = 2;
    swap2.d.guide1 = s1.get();
    swap2.d.guide2 = s2.get();
    swap2.Sections({Record(g1.get(), 0.0, 0.0, 0.25)});
    Work sw2;
    STYSWEEP__init_skin_work(&swap2.d, &sw2.w, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(sw2.w->guide_count, 1);
    EXPECT_EQ(sw2.w->guides[1], nullptr);
    // one section record: interpolation kind 3 and no per-section codes
    Input one;
    one.d.sweep_mode = 3;
    one.d.guide1 = g1.get();
    one.d.guide2 = g2.get();
    one.d.section_interpolation = 1;
    one.Sections({Record(s1.get(), 0, 0)});
    Work ow;
    STYSWEEP__init_skin_work(&one.d, &ow.w, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(ow.w->interpolation, 3);
    EXPECT_EQ(ow.w->section_codes, nullptr);
    // the orientation line runs through the mean of the guides' box centres:
    // two parallel straight guides centred at (4.5, 0, 0) and (4.5, 4, 0)
    Evaluator l1 = Line(0, 0, 0, 9, 0, 0), l2 = Line(0, 4, 0, 9, 4, 0);
    Input mid;
    mid.d.sweep_mode = 3;
    mid.d.orientation_source = 2;
    mid.d.orientation_vector[2] = 1.0;
    mid.d.guide1 = l1.get();
    mid.d.guide2 = l2.get();
    mid.Sections({Record(s1.get(), 0, 0)});
    Work mw;
    STYSWEEP__init_skin_work(&mid.d, &mw.w, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(mw.w->orientation_curve);
    {
        double r[2], a[3], b[3];
        evcrvp(mw.w->orientation_curve, r);
        ASSERT_EQ(evcrve(mw.w->orientation_curve, 0, r[0], a), 0);
        ASSERT_EQ(evcrve(mw.w->orientation_curve, 0, r[1], b), 0);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(0.5 * (a[c] + b[c]), (std::array<double, 3>{4.5, 2, 0})[c], 1e-9) << c;
    }
    // a straight orientation line along the vector, through the guides' middle
    // and longer than they are wide
    Input line;
    line.d.sweep_mode = 3;
    line.d.orientation_source = 2;
    line.d.orientation_vector[2] = 2.0;
    line.d.guide1 = g1.get();
    line.d.guide2 = g2.get();
    line.Sections({Record(s1.get(), 0, 0)});
    Work lw;
    STYSWEEP__init_skin_work(&line.d, &lw.w, &st);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(lw.w->orientation_curve);
    double ends[2][3], range[2];
    evcrvp(lw.w->orientation_curve, range);
    ASSERT_EQ(evcrve(lw.w->orientation_curve, 0, range[0], ends[0]), 0);
    ASSERT_EQ(evcrve(lw.w->orientation_curve, 0, range[1], ends[1]), 0);
    EXPECT_NEAR(ends[0][0], ends[1][0], 1e-12);
    EXPECT_NEAR(ends[0][1], ends[1][1], 1e-12);
    EXPECT_GT(ends[1][2] - ends[0][2], 2 * 9.0);         // longer than the guides' span
    EXPECT_NEAR(ends[0][2] + ends[1][2], 2 * 0.6, 1.0);  // centred near the guides' mean height
    // refusals: a second curve in mode 1, a zero orientation vector
    Input bad;
    bad.d.sweep_mode = 1;
    bad.d.guide1 = g1.get();
    bad.d.guide2 = g2.get();
    bad.Sections({Record(s1.get(), 0)});
    Work bw;
    STYSWEEP__init_skin_work(&bad.d, &bw.w, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(bw.w, nullptr);
    bad.d.guide2 = nullptr;
    bad.d.orientation_source = 2;
    STYSWEEP__init_skin_work(&bad.d, &bw.w, &st);
    EXPECT_EQ(st, 1);
}

TEST(StyledSweep, TwoGuidesHoldGuidesAndSectionsAndTheWindow) {
    testsupport::MemoryBalance balance;
    // a section meeting both guides at their starts, a second at their ends
    Evaluator g1 = Cubic({0, 0, 0, 1}, {0, 3, 1, 1}, {0.5, 6, 0.5, 1}, {0, 10, 0, 1});
    Evaluator g2 = Cubic({4, 0, 0, 1}, {5, 3, 0.5, 1}, {5.5, 7, 1, 1}, {6, 10, 0, 1});
    Evaluator s1 = Quadratic({0, 0, 0, 1}, {2, 0, 2, 1}, {4, 0, 0, 1});
    Evaluator s2 = Quadratic({0, 10, 0, 1}, {3, 10, 1, 1}, {6, 10, 0, 1});
    for (int scale_option : {0, 1}) {
        SCOPED_TRACE(scale_option);
        Input in;
        in.d.sweep_mode = 3;
        in.d.scale_option = scale_option;
        in.d.guide1 = g1.get();
        in.d.guide2 = g2.get();
        in.Sections({Record(s1.get(), 0, 0), Record(s2.get(), 1, 1)});
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        for (CALC_CURVE_struct_s* c : {g1.get(), g2.get(), s1.get(), s2.get()})
            EXPECT_LT(CurveToSurface(c, s.get()), 2e-3);
    }
    // the window: near (0, 1) is exactly (0, 1); otherwise applied as given
    struct Window {
        double u0, u1, v0, v1, box[4];
    };
    for (const Window& win : {Window{0.0005, 0.9995, 0, 1, {0, 1, 0, 1}}, Window{0, 0.998, 0, 1, {0, 0.998, 0, 1}}}) {
        Input in;
        in.d.sweep_mode = 3;
        in.d.guide1 = g1.get();
        in.d.guide2 = g2.get();
        in.Sections({Record(s1.get(), 0, 0)});
        in.d.u_min = win.u0, in.d.u_max = win.u1, in.d.v_min = win.v0, in.d.v_max = win.v1;
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_TRUE(s);
        double box[4];
        BSRF_ask_box(s.get(), box);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(box[k], win.box[k]);
    }
}

// The point of the surface's edge u = u1 at which it reaches x (found by
// bisection on v: x rises along v in these sweeps).
std::array<double, 3> EdgeAtX(const BSURF_DATA* s, double x) {
    double box[4];
    BSRF_ask_box(s, box);
    double lo = box[2], hi = box[3];
    SRF_VALUE val{};
    for (int it = 0; it < 60; ++it) {
        const double uv[2] = {box[1], 0.5 * (lo + hi)};
        EXPECT_EQ(ev4300(s, 0, uv, &val), 0);
        (val.position[0] < x ? lo : hi) = uv[1];
    }
    return {val.position[0], val.position[1], val.position[2]};
}

TEST(StyledSweep, SectionInterpolationCreasesOnlyWhereAllowed) {
    testsupport::MemoryBalance balance;
    // a straight guide along x, steered by a parallel line above it: every
    // section keeps its plane x = const; four sections of different widths,
    // their far ends at y = width
    Evaluator guide = Line(0, 0, 0, 9, 0, 0), steer = Line(0, 0, 5, 9, 0, 5);
    const double width[4] = {1, 3, 1.5, 2.5};
    std::vector<Evaluator> sections;
    for (int i = 0; i < 4; ++i)
        sections.push_back(Quadratic({3.0 * i, 0, 0, 1}, {3.0 * i, width[i] / 2, 1, 1}, {3.0 * i, width[i], 0, 1}));
    struct Case {
        const char* what;
        int interpolation;
        std::array<int, 4> codes;
        std::array<bool, 2> crease;  // at the interior sections x = 3 and 6
    };
    const Case cases[] = {
        {"kind 1: linear", 0, {3, 3, 3, 3}, {true, true}},
        {"kind 2: smooth", 1, {0, 0, 0, 0}, {false, false}},  // the records' codes count with kind 3 only
        {"kind 3: per-section codes", 2, {3, 0, 3, 3}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        in.d.sweep_mode = 2;
        in.d.guide1 = guide.get();
        in.d.guide2 = steer.get();
        in.d.section_interpolation = c.interpolation;
        // records against the guide's order: the codes must follow their sections
        std::vector<STYSWEEP_section_t> records;
        for (int i = 3; i >= 0; --i) {
            records.push_back(Record(sections[i].get(), i / 3.0));
            records.back().continuity = c.codes[i];
        }
        in.Sections(records);
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        for (auto& e : sections) EXPECT_LT(CurveToSurface(e.get(), s.get()), 2e-3);
        // the far edge's slope dy/dx just before and after each interior
        // section (over a fifteenth of the span, wider than the loft rounds a
        // crease): a crease changes it by about as much as the chords' slopes
        // change there, a smooth shape change by a small part of that
        for (int i : {1, 2}) {
            SCOPED_TRACE(i);
            const double x = 3.0 * i, d = 0.2;
            const auto a = EdgeAtX(s.get(), x - d), b = EdgeAtX(s.get(), x), e = EdgeAtX(s.get(), x + d);
            EXPECT_NEAR(b[1], width[i], 2e-3);
            const double jump = (e[1] - b[1]) / (e[0] - b[0]) - (b[1] - a[1]) / (b[0] - a[0]);
            const double chords = (width[i + 1] - width[i]) / 3 - (width[i] - width[i - 1]) / 3;
            if (c.crease[i - 1])
                EXPECT_GT(jump / chords, 0.6);
            else
                EXPECT_LT(std::fabs(jump / chords), 0.3);
        }
    }
}

TEST(StyledSweep, SmoothInterpolationKeepsRationalWeightsPositive) {
    testsupport::MemoryBalance balance;
    // rational arcs whose middle weights alternate 1, m, 1, m at uneven
    // places: the smooth slope at the close pair of sections overshoots the
    // weights of the long span after them, so a blend of the homogeneous
    // poles would reach zero weight there; with m = 20 the loft's own cubic
    // fit of the weights overshoots too
    for (double m : {4.0, 20.0})
        for (int interpolation : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "middle weight " << m << ", interpolation " << interpolation);
            Evaluator guide = Line(0, 0, 0, 9, 0, 0), steer = Line(0, 0, 5, 9, 0, 5);
            const double place[4] = {0, 3, 3.6, 9}, middle_weight[4] = {1, m, 1, m};
            std::vector<Evaluator> sections;
            for (int i = 0; i < 4; ++i)
                sections.push_back(
                    Quadratic({place[i], 0, 0, 1}, {place[i], 1, 1, middle_weight[i]}, {place[i], 2, 0, 1}));
            Input in;
            in.d.sweep_mode = 2;
            in.d.guide1 = guide.get();
            in.d.guide2 = steer.get();
            in.d.section_interpolation = interpolation;
            std::vector<STYSWEEP_section_t> records;
            for (int i = 0; i < 4; ++i) records.push_back(Record(sections[i].get(), place[i] / 9));
            in.Sections(records);
            int st = -1;
            Surface s = Sweep(in, &st);
            ASSERT_EQ(st, 0);
            double lightest = 1e300;
            for (int j = 0; j < s->num_poles_v; ++j)
                for (int i = 0; i < s->num_poles_u; ++i) lightest = std::min(lightest, s->poles[j][4 * i + 3]);
            EXPECT_GT(lightest, 0.01);
            for (auto& e : sections) EXPECT_LT(CurveToSurface(e.get(), s.get()), 2e-3);
        }
}

// One section at the guide's start, swept along the guide with a steering
// curve (mode 2) and scaled along a scale curve.
void SteeredAndScaled(Input& in, CALC_CURVE_struct_s* guide, CALC_CURVE_struct_s* steer, CALC_CURVE_struct_s* section,
                      CALC_CURVE_struct_s* scale) {
    in.d.sweep_mode = 2;
    in.d.guide1 = guide;
    in.d.guide2 = steer;
    in.d.scale_curve = scale;
    in.Sections({Record(section, 0)});
}

TEST(StyledSweep, ScaleCurveSetsTheFarEdgeDistance) {
    testsupport::MemoryBalance balance;
    Evaluator guide = Cubic({0, 0, 0, 1}, {3, 1, 0, 1}, {6, -1, 0, 1}, {9, 0, 0, 1});
    Evaluator steer = Cubic({0, 0, 5, 1}, {3, 1, 5, 1}, {6, -1, 5, 1}, {9, 0, 5, 1});
    Evaluator section = Line(0, 0, 0, 0, 0, 2);  // from the guide up
    // the far edge should rise from 2 to 4 above the guide
    Evaluator scale = Line(0, 0, 2, 9, 0, 4);
    Input in;
    SteeredAndScaled(in, guide.get(), steer.get(), section.get(), scale.get());
    int st = -1;
    Surface s = Sweep(in, &st);
    ASSERT_EQ(st, 0);
    for (double f : {0.0, 0.3, 0.7, 1.0}) {
        SRF_VALUE a, b;
        const double u0[2] = {0, f}, u1[2] = {1, f};
        ASSERT_EQ(ev4300(s.get(), 0, u0, &a), 0);
        ASSERT_EQ(ev4300(s.get(), 0, u1, &b), 0);
        double c[3];
        ASSERT_EQ(evcrve(scale.get(), 0, f, c), 0);
        EXPECT_NEAR(Distance(a.position, b.position), Distance(a.position, c), 2e-3);
    }
}

// Between the stations too, and whatever the guide's parametrisation: the
// section through the guide's point at each fraction of its range reaches as
// far as the scale curve's point at that fraction. The scale curves are the
// guides' poles lifted (so their fractions match the guide's); the first guide
// runs slowly at its start, so the fraction of its arc length (where a loft's
// own parametrisation puts its sections) is far from its parameter's.
// A scale curve with a corner: the rescale adds sections towards the corner
// until the far edge follows it within the tolerance.
TEST(StyledSweep, ScaleCurveWithACornerIsFollowed) {
    testsupport::MemoryBalance balance;
    BCURVE_DATA* g = testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                            {{0, 0, 0, 1}, {3, 1, 0, 1}, {6, -1, 0, 1}, {9, 0, 0, 1}});
    BCURVE_DATA* steer = BCEV_copy_bcurve_data(g);
    for (int p = 0; p < 4; ++p) steer->poles[4 * p + 2] += 3;
    Evaluator guide = sweep_fixtures::Adopt(g), steering = sweep_fixtures::Adopt(steer);
    Evaluator section = sweep_fixtures::Adopt(testsupport::MakeCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {0, 0, 2, 1}}));
    for (double corner : {4.0, 8.0}) {
        SCOPED_TRACE(corner);
        Evaluator scale = sweep_fixtures::Adopt(
            testsupport::MakeCurve(2, {0, 0, 0.5, 1, 1}, {{0, 0, 2, 1}, {4.5, 0, corner, 1}, {9, 0, 2, 1}}));
        Input in;
        SteeredAndScaled(in, guide.get(), steering.get(), section.get(), scale.get());
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        // the midpoints between sections are checked; between them a little more
        EXPECT_LT(testsupport::ScaleCurveDeviation(s.get(), guide.get(), scale.get(), 200),
                  1.5 * in.d.distance_tolerance);
    }
}

TEST(StyledSweep, ScaleCurveHoldsAtEveryGuideFraction) {
    testsupport::MemoryBalance balance;
    struct Case {
        const char* what;
        BCURVE_DATA* guide;
        BCURVE_DATA* section;
        double rise[2];  // lift of the scale curve at the guide's start and end
    };
    const double h = std::sqrt(0.5);
    for (const Case& c :
         {Case{"uneven plane cubic, a line up",
               testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                      {{0, 0, 0, 1}, {0.5, 1, 0, 1}, {1.5, -1, 0, 1}, {9, 0, 0, 1}}),
               testsupport::MakeCurve(2, {0, 0, 1, 1}, {{0, 0, 0, 1}, {0, 0, 2, 1}}),
               {2, 4}},
          Case{"spatial B-spline, an arc",
               testsupport::MakeCurve(
                   4, {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1},
                   {{0, 0, 0, 1}, {4, 0, 1, 1}, {6, 4, -1, 1}, {3, 7, 2, 1}, {6, 10, 3, 1}, {10, 11, 2, 1}}),
               testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0, 1}, {0, -0.8, 0.8, h}, {0, 0, 1.6, 1}}),
               {1.6, 2.4}}}) {
        SCOPED_TRACE(c.what);
        // the steering curve 3 above the guide, the scale curve from rise[0] to rise[1] above it
        BCURVE_DATA* steer = BCEV_copy_bcurve_data(c.guide);
        BCURVE_DATA* lifted = BCEV_copy_bcurve_data(c.guide);
        for (int p = 0; p < c.guide->pole_count; ++p) {
            steer->poles[4 * p + 2] += 3;
            lifted->poles[4 * p + 2] += c.rise[0] + (c.rise[1] - c.rise[0]) * p / (c.guide->pole_count - 1);
        }
        Evaluator guide = sweep_fixtures::Adopt(c.guide), steering = sweep_fixtures::Adopt(steer);
        Evaluator section = sweep_fixtures::Adopt(c.section), scale = sweep_fixtures::Adopt(lifted);
        Input in;
        SteeredAndScaled(in, guide.get(), steering.get(), section.get(), scale.get());
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        EXPECT_LT(testsupport::ScaleCurveDeviation(s.get(), guide.get(), scale.get(), 50), in.d.distance_tolerance);
        EXPECT_LT(CurveToSurface(guide.get(), s.get(), 50), in.d.distance_tolerance);
    }
}

// A scale curve that asks every section for the reach it has: the rescale
// gives the surface back, on its own knots along v (the loft starts from them
// and they suffice).
TEST(StyledSweep, RescaleToTheReachAlreadyThereKeepsTheSurface) {
    testsupport::MemoryBalance balance;
    const std::vector<double> kv = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    const std::vector<P4> edge = {{0, 0, 0, 1}, {4, 0, 1, 1},  {6, 4, -1, 1},
                                  {3, 7, 2, 1}, {6, 10, 3, 1}, {10, 11, 2, 1}};
    std::vector<P4> far, poles;
    for (std::size_t j = 0; j < edge.size(); ++j) {
        far.push_back({edge[j].x, edge[j].y, edge[j].z + 1.5 + 0.1 * static_cast<double>(j), 1});
        poles.insert(poles.end(), {edge[j], far.back()});
    }
    Surface in(testsupport::MakeSurface(2, 4, {0, 0, 1, 1}, kv, poles));
    Evaluator scale = sweep_fixtures::Adopt(testsupport::MakeCurve(4, kv, far));
    ASSERT_TRUE(in && scale);
    const double tolerance = 1e-4;
    const int codes[2] = {11, 60};
    int st = -1;
    Surface out(STYSWEEP_match_scale_cv(in.get(), 1, scale.get(), codes, &tolerance, &st));
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->num_poles_v, in->num_poles_v);
    for (int k = 0; k < in->num_knots_v; ++k) EXPECT_NEAR(out->knots_v[k], in->knots_v[k], 1e-12) << k;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 50; ++j) {
            const double uv[2] = {i / 4.0, j / 50.0};
            SRF_VALUE a, b;
            ASSERT_EQ(ev4300(in.get(), 0, uv, &a), 0);
            ASSERT_EQ(ev4300(out.get(), 0, uv, &b), 0);
            EXPECT_LT(Distance(a.position, b.position), tolerance) << uv[0] << " " << uv[1];
        }
}

TEST(StyledSweep, FittingVersionIsPutBackOnEveryWayOut) {
    testsupport::FittingVersion base(45);
    Evaluator g1 = Cubic({0, 0, 0, 1}, {3, 1, 1, 1}, {6, -1, 2, 1}, {9, 0, 0, 1});
    Input in;
    in.d.sweep_mode = 1;  // a second curve in mode 1 fails the skin path...
    in.d.sweep_sub_mode = 0;
    in.d.guide1 = g1.get();
    for (int version : {39, 40, 60}) {
        in.d.version = version;
        // The surface slot is cleared first, whatever the caller left in it.
        BSURF_DATA* before = reinterpret_cast<BSURF_DATA*>(&in);
        int st = 0;
        EXPECT_EQ(STYSWEEP_create_bsrf(&in.d, &before, &st), nullptr);  // no section
        EXPECT_NE(st, 0);
        EXPECT_EQ(before, nullptr);
        int now = 0;
        BSRF_crvfit_qur_vers(&now);
        EXPECT_EQ(now, 45);
    }
}

// Largest distance between two surfaces at the same parameters of their
// boxes (both over the same window).
double SurfaceGap(const BSURF_DATA* a, const BSURF_DATA* b) {
    double box[4], worst = 0;
    BSRF_ask_box(a, box);
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j) {
            const double uv[2] = {box[0] + (box[1] - box[0]) * i / 6, box[2] + (box[3] - box[2]) * j / 6};
            SRF_VALUE va, vb;
            EXPECT_EQ(ev4300(a, 0, uv, &va), 0);
            EXPECT_EQ(ev4300(b, 0, uv, &vb), 0);
            worst = std::max(worst, Distance(va.position, vb.position));
        }
    return worst;
}

TEST(StyledSweep, PathChosenByVersionModeAndSubMode) {
    testsupport::MemoryBalance balance;
    Evaluator g1 = Cubic({0, 0, 0, 1}, {0, 3, 1, 1}, {0.5, 6, 0.5, 1}, {0, 10, 0, 1});
    Evaluator g2 = Cubic({4, 0, 0, 1}, {5, 3, 0.5, 1}, {5.5, 7, 1, 1}, {6, 10, 0, 1});
    Evaluator s1 = Quadratic({0, 0, 0, 1}, {2, 0, 2, 1}, {4, 0, 0, 1});
    // one guide mode with a second curve and no touch sub-mode: the section
    // sweep path takes it as a second guide (the skin path refuses a second
    // curve in mode 1 with status 1, the touch variant with 670961)
    for (int version : {45, 50, 60}) {
        SCOPED_TRACE(version);
        Input in;
        in.d.version = version;
        in.d.sweep_mode = 1;
        in.d.sweep_sub_mode = 0;
        in.d.guide1 = g1.get();
        in.d.guide2 = g2.get();
        in.Sections({Record(s1.get(), 0, 0)});
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        // swept along the first guide, the second steering
        for (CALC_CURVE_struct_s* c : {g1.get(), s1.get()}) EXPECT_LT(CurveToSurface(c, s.get()), 2e-3);
    }
    // a scale curve is read by the skin path only: below version 50 the
    // steered sweep is the same with and without it
    Evaluator guide = Cubic({0, 0, 0, 1}, {3, 1, 0, 1}, {6, -1, 0, 1}, {9, 0, 0, 1});
    Evaluator steer = Cubic({0, 0, 5, 1}, {3, 1, 5, 1}, {6, -1, 5, 1}, {9, 0, 5, 1});
    Evaluator section = Line(0, 0, 0, 0, 0, 2);
    Evaluator scale = Line(0, 0, 2, 9, 0, 4);
    for (int version : {45, 49, 50, 60}) {
        SCOPED_TRACE(version);
        Surface with, without;
        for (CALC_CURVE_struct_s* sc : {scale.get(), static_cast<CALC_CURVE_struct_s*>(nullptr)}) {
            Input in;
            in.d.version = version;
            SteeredAndScaled(in, guide.get(), steer.get(), section.get(), sc);
            int st = -1;
            (sc ? with : without) = Sweep(in, &st);
            ASSERT_EQ(st, 0);
        }
        ASSERT_TRUE(with && without);
        if (version < 50)
            EXPECT_LT(SurfaceGap(with.get(), without.get()), 1e-9);
        else
            EXPECT_GT(SurfaceGap(with.get(), without.get()), 0.5);  // the far edge rises to 4
    }
}

}  // namespace
