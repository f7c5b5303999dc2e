// The clay sweep of the section sweep path: two sections between two
// guides, its range widened and sorted, each section anchored at its own
// parameter, and the extra flag's fit code.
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

// The clay sweep (version 45, mode 3, sections placed by their roles) between two guides.
void Clay(Input& in, const Evaluator& g1, const Evaluator& g2) {
    in.d.version = 45;
    in.d.sweep_mode = 3;
    in.d.role_option = 1;
    in.d.guide1 = g1.get();
    in.d.guide2 = g2.get();
}

TEST(SectionSweep, ClayRangeIsWidenedAndSortedBetweenTwoSections) {
    testsupport::MemoryBalance balance;
    Evaluator g1 = Line(0, 0, 0, 0, 10, 0), g2 = Line(3, 0, 0, 3, 10, 0);
    // sections drawn in local coordinates from the origin along +x
    Evaluator s1 = Quadratic({0, 0, 0, 1}, {1.6, 1, 0, 1}, {3.4, 0, 0, 1});
    Evaluator s2 = Quadratic({0, 0, 0, 1}, {1.6, 1.5, 0, 1}, {3.4, 0, 0, 1});
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Input in;
        Clay(in, g1, g2);
        if (reversed)
            in.Sections({Record(s2.get(), 0.504), Record(s1.get(), 0.5)});
        else
            in.Sections({Record(s1.get(), 0.5), Record(s2.get(), 0.504)});
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        // the sweep runs over y in [4.99, 5.04]: 0.005 of the guide, ending at the second section
        const auto [lo, hi] = SectionsYRange(s, {0.0, 0.5, 1.0});
        EXPECT_NEAR(lo, 4.99, 1e-6);
        EXPECT_NEAR(hi, 5.04, 1e-6);
        // whichever order they are given in, the first section (bump 1) starts
        // the sweep and the second (bump 1.5) ends it
        EXPECT_GT(SectionBump(s, 0.0), 0.1);
        EXPECT_NEAR(SectionBump(s, 1.0) / SectionBump(s, 0.0), 1.5, 0.01);  // the iso-curves at 0.5 are near the bumps
    }
    // Sections 0.002 apart at the guide's start: the range cannot start 0.005
    // before its end, so it ends 0.005 after its start; an end exactly 0.005
    // from the guide's start still starts 0.005 before it; a range of 0.4 stays.
    const double places[][4] = {{0.0, 0.002, 0.0, 0.05}, {0.004, 0.005, 0.0, 0.05}, {0.2, 0.6, 2.0, 6.0}};
    for (const auto& c : places) {
        SCOPED_TRACE(c[1]);
        Input in;
        Clay(in, g1, g2);
        in.Sections({Record(s1.get(), c[0]), Record(s2.get(), c[1])});
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        const auto [lo, hi] = SectionsYRange(s, {0.0});
        EXPECT_NEAR(lo, c[2], 1e-6);
        EXPECT_NEAR(hi, c[3], 1e-6);
    }
}

// Each section's own parameter 1 is its anchor in the clay sweep: the
// section's radius is measured from there, so an anchor whose radius (3.05 at
// 0.9) already exceeds the guides' distance (3) fails the sweep with status 2;
// own parameter 2 is not an anchor.
TEST(SectionSweep, ClaySweepAnchorsEachSectionAtItsOwnParameter) {
    testsupport::MemoryBalance balance;
    Evaluator g1 = Line(0, 0, 0, 0, 10, 0), g2 = Line(3, 0, 0, 3, 10, 0);
    Evaluator s1 = Quadratic({0, 0, 0, 1}, {1.6, 1, 0, 1}, {3.4, 0, 0, 1});
    Evaluator s2 = Quadratic({0, 0, 0, 1}, {1.6, 1.5, 0, 1}, {3.4, 0, 0, 1});
    // own parameters 1 and 2 of the first and second section, expected status
    const double cases[][5] = {{0, 0, 0.9, 0, 2}, {0.9, 0, 0, 0, 2}, {0, 0.9, 0, 0.9, 0}, {0, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + 10 * c[1] + 100 * c[2] + 1000 * c[3]);
        Input in;
        Clay(in, g1, g2);
        STYSWEEP_section_t a = Record(s1.get(), 0.2, 0, c[0]), b = Record(s2.get(), 0.6, 0, c[2]);
        a.own_param_2 = c[1];
        b.own_param_2 = c[3];
        in.Sections({a, b});
        int st = -1;
        Surface s = Sweep(in, &st);
        EXPECT_EQ(st, static_cast<int>(c[4]));
        EXPECT_EQ(s != nullptr, c[4] == 0);
    }
}

TEST(SectionSweep, ExtraFlagTurnsFitCode11Into10ForTheClaySweep) {
    testsupport::MemoryBalance balance;
    Evaluator g1 = Line(0, 0, 0, 0, 10, 0), g2 = Line(3, 0, 0, 3, 10, 0);
    Evaluator s1 = Quadratic({0, 0, 0, 1}, {1.6, 1, 0, 1}, {3.4, 0, 0, 1});
    Evaluator s2 = Quadratic({0, 0, 0, 1}, {1.6, 1.5, 0, 1}, {3.4, 0, 0, 1});
    // fit code 10 lofts the clay sections as a cubic, codes above 10 (from
    // version 40) as a quintic
    struct Case {
        int version, fit_code;
        bool extra;
        int flag, order_across;
    };
    for (const Case& c : {Case{45, 11, false, 0, 6}, Case{45, 11, true, 0, 6}, Case{45, 11, true, 1, 4},
                          Case{45, 10, false, 0, 4}, Case{45, 12, true, 1, 6}}) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.fit_code << " " << c.extra << " " << c.flag);
        Input in;
        in.d.version = c.version;
        in.d.sweep_mode = 3;
        in.d.role_option = 1;
        in.d.fit_code = c.fit_code;
        STYSWEEP_extra_t extra{c.flag};
        in.d.extra = c.extra ? &extra : nullptr;
        in.d.guide1 = g1.get();
        in.d.guide2 = g2.get();
        in.Sections({Record(s1.get(), 0.2), Record(s2.get(), 0.8)});
        int st = -1;
        Surface s = Sweep(in, &st);
        ASSERT_EQ(st, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->order_v, c.order_across);
    }
}

}  // namespace
