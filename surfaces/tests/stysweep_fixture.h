// The input of the styled sweep tests: the entry's data record with its
// tolerances, range and version, its section records (some of them null), one
// section record, and the sweep of an input through the entry.
#pragma once

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace stysweep_fixture
