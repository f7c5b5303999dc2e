// The loft's refinement step on deviations set by hand: the section error of
// each criterion, the worst segment between active sections, the section
// nearest its weighted centre, and the sections kept out next to the ends.
#include <gtest/gtest.h>

#include <vector>

#include "../src/loft_internal.h"

namespace {

namespace L = Orvo::Numerics::Loft;

// count sections at v = i / (count - 1), every deviation 0.
L::LOFT_INFO Info(int count, const std::vector<int>& active, int version, int degree, int samples = 2) {
    L::LOFT_INFO info;
    info.section_count = count;
    info.fit_version = version;
    info.degree = degree;
    info.sample_count = samples;
    info.active_sections.assign(active.begin(), active.end());
    info.section_params.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) info.section_params[i] = i / (count - 1.0);
    info.position_dev.assign(2 * static_cast<std::size_t>(count), 0.0);
    info.angle_dev.assign(2 * static_cast<std::size_t>(count), 0.0);
    info.curvature_dev.assign(2 * static_cast<std::size_t>(count), 0.0);
    info.interior_dev.assign(static_cast<std::size_t>(count) * samples, 0.0);
    info.added_sections.assign(static_cast<std::size_t>(count), -1);
    return info;
}

std::vector<int> Active(const L::LOFT_INFO& info) {
    return std::vector<int>(info.active_sections.begin(), info.active_sections.end());
}

TEST(LoftRefinement, EachCriterionReadsItsOwnDeviations) {
    // Eight sections, only the ends active, degree 3: one segment, no exclusions.
    // Position: section 2's start deviation 0.5, section 5's start -0.3 and end
    // 0.3 (magnitudes: E(5) = 0.6): centre (2/7 x 0.5 + 5/7 x 0.6) / 1.1 = 0.519,
    // nearest section 4 (a signed sum would give section 2, the start alone 3).
    // The other kinds hold errors elsewhere, which the position step ignores.
    L::LOFT_INFO info = Info(8, {0, 7}, 100, 3);
    info.position_dev[2] = 0.5;
    info.position_dev[5] = -0.3;
    info.position_dev[8 + 5] = 0.3;
    info.angle_dev[8 + 6] = -2.0;         // an end deviation only: section 6
    info.curvature_dev[1] = -1.0;         // section 1
    info.interior_dev[2 * 3 + 1] = -1.0;  // section 3's second sample
    info.interior_dev[2 * 3] = 0.5;       // and its first
    const struct {
        L::Criterion criterion;
        int chosen;
    } cases[] = {{L::kPosition, 4}, {L::kTangent, 6}, {L::kCurvature, 1}, {L::kInterior, 3}};
    for (const auto& c : cases) {
        L::LOFT_INFO at = Info(8, {0, 7}, 100, 3);
        at.position_dev = info.position_dev;
        at.angle_dev = info.angle_dev;
        at.curvature_dev = info.curvature_dev;
        at.interior_dev = info.interior_dev;
        ASSERT_TRUE(L::loft_add_section(at, 1, c.criterion)) << c.criterion;
        EXPECT_EQ(Active(at), (std::vector<int>{0, c.chosen, 7})) << c.criterion;
        EXPECT_EQ(at.added_sections[1], c.chosen) << c.criterion;
        EXPECT_EQ(at.added_sections[0], -1) << c.criterion;
    }
    // Interior errors of two sections: the sum of each one's sample magnitudes
    // weighs the centre (section 1: 1 + 1 = 2, section 6: 1).
    L::LOFT_INFO two = Info(8, {0, 7}, 100, 3);
    two.interior_dev[2 * 1] = -1.0;
    two.interior_dev[2 * 1 + 1] = 1.0;
    two.interior_dev[2 * 6] = 1.0;
    // W = 3, centre (1/7 x 2 + 6/7 x 1) / 3 = 8/21 = 0.381: section 3 (0.429), not
    // 2 (0.286); with signed samples section 6 alone would win.
    ASSERT_TRUE(L::loft_add_section(two, 0, L::kInterior));
    EXPECT_EQ(Active(two), (std::vector<int>{0, 3, 7}));
}

TEST(LoftRefinement, TheWorstSegmentAndItsCentre) {
    const struct {
        const char* what;
        int count, version;
        std::vector<int> active;
        std::vector<double> error;  // start position deviations
        std::vector<int> after;
    } cases[] = {
        // Equal segment errors (1 and 0.5 + 0.5): the earlier segment keeps its place.
        {"tie", 8, 100, {0, 3, 7}, {0, 1, 0, 0.5, 0, 0.5, 0, 0}, {0, 1, 3, 7}},
        // A segment counts its own first section (v(p) <= v(i) < v(q)): 0.5 + 0.6
        // beats 1, and the centre 0.584 picks section 4.
        {"first counts", 8, 100, {0, 3, 7}, {0, 1, 0, 0.5, 0, 0.6, 0, 0}, {0, 3, 4, 7}},
        // The centre weighs only the chosen segment's sections: section 1's error
        // (segment (0, 3), smaller) does not pull the centre 5/7 towards it.
        {"centre of its segment", 8, 100, {0, 3, 7}, {0, 1, 0, 0, 0, 1.5, 0, 0}, {0, 3, 5, 7}},
        // ... but not its last: section 7's error weighs no segment.
        {"last does not", 8, 100, {0, 3, 7}, {0, 1, 0, 0, 0, 0.5, 0, 5}, {0, 1, 3, 7}},
        // Two sections equally near the centre (0.25 and 0.5 around 0.375): the lower index.
        {"nearest tie", 5, 40, {0, 3, 4}, {0, 1, 1, 0, 0}, {0, 1, 3, 4}},
        // The centre lies nearest an active section: the nearest strictly inside wins.
        {"inside only", 5, 40, {0, 4}, {5, 0, 0, 0, 0}, {0, 1, 4}},
    };
    for (const auto& c : cases) {
        L::LOFT_INFO info = Info(c.count, c.active, c.version, 3);
        for (int i = 0; i < c.count; ++i) info.position_dev[i] = c.error[i];
        ASSERT_TRUE(L::loft_add_section(info, 0, L::kPosition)) << c.what;
        EXPECT_EQ(Active(info), c.after) << c.what;
    }
}

TEST(LoftRefinement, NothingToAddFails) {
    // Every section active: no segment holds a section.
    L::LOFT_INFO full = Info(4, {0, 1, 2, 3}, 100, 3);
    full.position_dev[1] = 1.0;
    EXPECT_FALSE(L::loft_add_section(full, 0, L::kPosition));
    EXPECT_EQ(Active(full), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(full.added_sections[0], -1);
    // A segment whose error stays below 1e-10 has no centre; 2e-10 has one.
    for (double e : {0.0, 5e-11, 2e-10}) {
        L::LOFT_INFO info = Info(5, {0, 4}, 100, 3);
        info.position_dev[2] = e;
        EXPECT_EQ(L::loft_add_section(info, 0, L::kPosition), e > 1e-10) << e;
        EXPECT_EQ(info.active_sections.size(), e > 1e-10 ? 3u : 2u) << e;
    }
}

TEST(LoftRefinement, SectionsNextToTheEndsStayOutWhileOthersCanBeAdded) {
    const struct {
        const char* what;
        int count, version, degree, periodic;
        std::vector<int> active;
        std::vector<double> error;
        std::vector<int> after;
    } cases[] = {
        // Degree 3, section 1 the one inactive section among 1 .. 2: its lone
        // segment (0, 2) is passed over for the other, smaller one.
        {"start exclusion", 8, 41, 3, 0, {0, 2, 7}, {0, 10, 0, 0, 1, 0, 0, 0}, {0, 2, 4, 7}},
        {"up to version 40 none", 8, 40, 3, 0, {0, 2, 7}, {0, 10, 0, 0, 1, 0, 0, 0}, {0, 1, 2, 7}},
        {"periodic from 44 none", 8, 44, 3, 1, {0, 2, 7}, {0, 10, 0, 0, 1, 0, 0, 0}, {0, 1, 2, 7}},
        {"periodic before 44", 8, 43, 3, 1, {0, 2, 7}, {0, 10, 0, 0, 1, 0, 0, 0}, {0, 2, 4, 7}},
        // Two inactive sections among 1 .. 2: no exclusion.
        {"two inactive", 8, 41, 3, 0, {0, 3, 7}, {0, 0, 10, 0, 1, 0, 0, 0}, {0, 2, 3, 7}},
        // The end: section 6 the one inactive among 6 .. 5.
        {"end exclusion", 8, 41, 3, 0, {0, 5, 7}, {0, 0, 1, 0, 0, 0, 10, 0}, {0, 2, 5, 7}},
        // Degree 2: sections 1 and 4 excluded inside a wider segment; the centre
        // sits on section 1 (v 0.2) and the nearest other section, 2, is taken.
        {"inside a segment", 6, 41, 2, 0, {0, 5}, {0, 10, 0, 0, 0, 0}, {0, 2, 5}},
        {"inside, version 40", 6, 40, 2, 0, {0, 5}, {0, 10, 0, 0, 0, 0}, {0, 1, 5}},
        // Nothing else left: the excluded section is taken after all.
        {"only an exclusion left",
         8,
         41,
         3,
         0,
         {0, 2, 3, 4, 5, 6, 7},
         {0, 10, 0, 0, 0, 0, 0, 0},
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"both exclusions side by side", 4, 41, 2, 0, {0, 3}, {0, 1, 0, 0}, {0, 1, 3}},
    };
    for (const auto& c : cases) {
        L::LOFT_INFO info = Info(c.count, c.active, c.version, c.degree);
        info.periodic = c.periodic;
        for (int i = 0; i < c.count; ++i) info.position_dev[c.count + i] = c.error[i];
        ASSERT_TRUE(L::loft_add_section(info, 2, L::kPosition)) << c.what;
        EXPECT_EQ(Active(info), c.after) << c.what;
    }
}

}  // namespace
