// The input of the styled sweep tests: the entry's data record with its
// tolerances, range and version, its section records (some of them null), one
// section record, and the sweep of an input through the entry.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "calculus/surface.h"
#include "surfaces/stysweep.h"
#include "testsupport/records.h"

namespace stysweep_fixture {

using testsupport::Surface;

struct Input {
    STYSWEEP_data_t d{};
    std::vector<STYSWEEP_section_t> records;
    std::vector<STYSWEEP_section_t*> pointers;
    Input() {
        d.distance_tolerance = 1e-3;
        d.angle_tolerance = 0.5;
        d.u_max = d.v_max = 1.0;
        d.version = 60;
        d.sweep_sub_mode = 1;
    }
    // records with null entries where curve is null and `skip` is set
    void Sections(std::vector<STYSWEEP_section_t> r, std::vector<bool> null = {}) {
        records = std::move(r);
        pointers.clear();
        for (std::size_t i = 0; i < records.size(); ++i)
            pointers.push_back(i < null.size() && null[i] ? nullptr : &records[i]);
        d.sections = pointers.data();
        d.section_count = static_cast<int>(pointers.size());
    }
};

inline STYSWEEP_section_t Record(CALC_CURVE_struct_s* c, double g1, double g2 = 0, double own1 = 0) {
    STYSWEEP_section_t r{};
    r.curve = c;
    r.guide_param_1 = g1;
    r.guide_param_2 = g2;
    r.own_param_1 = own1;
    return r;
}

// The sweep of an input: the windowed surface; the one before the window (a
// second record on success, nothing on failure) is checked and freed.
inline Surface Sweep(Input& in, int* st) {
    BSURF_DATA* before = nullptr;
    Surface s(STYSWEEP_create_bsrf(&in.d, &before, st));
    Surface owned_before(before);
    EXPECT_EQ(s != nullptr, before != nullptr);
    if (s) {
        EXPECT_NE(before, s.get());
    }
    return s;
}

// The lowest and highest y of a swept surface's first and last sections
// (v = 0 and 1) at the given u.
inline std::pair<double, double> SectionsYRange(const Surface& s, std::initializer_list<double> us) {
    double lo = 1e9, hi = -1e9;
    for (double v : {0.0, 1.0})
        for (double u : us) {
            SRF_VALUE value;
            const double uv[2] = {u, v};
            EXPECT_EQ(ev4300(s.get(), 0, uv, &value), 0);
            lo = std::min(lo, value.position[1]);
            hi = std::max(hi, value.position[1]);
        }
    return {lo, hi};
}

// How far the iso-curve v of a swept surface bulges at u = 0.5 from the
// middle of its ends (u = 0 and 1): the size of a section's bump.
inline double SectionBump(const Surface& s, double v) {
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
        SRF_VALUE value;
        const double uv[2] = {0.5 * k, v};
        EXPECT_EQ(ev4300(s.get(), 0, uv, &value), 0);
        std::copy(value.position, value.position + 3, p[k]);
    }
    return std::hypot(p[1][0] - 0.5 * (p[0][0] + p[2][0]), p[1][1] - 0.5 * (p[0][1] + p[2][1]),
                      p[1][2] - 0.5 * (p[0][2] + p[2][2]));
}

}  // namespace stysweep_fixture
