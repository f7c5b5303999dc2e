// Boundary records of the rebuild tests: a list's nodes in order, the plane
// square whose sides they follow, and records built over given side curves.
#pragma once

#include <utility>
#include <vector>

#include "bedrock/memory.h"
#include "numerics/ffm_records.h"
#include "numerics/rebuild_bndry.h"
#include "testsupport/records.h"

namespace bndryfixture {

inline std::vector<DATA_PNT_LINK_LIST*> Nodes(DATA_PNT_LINK_LIST* head) {
    std::vector<DATA_PNT_LINK_LIST*> out;
    for (; head; head = head->next) out.push_back(head);
    return out;
}

// The plane P(u, v) = (10 u, 10 v, 0) as a bilinear surface on [0, 1]².
inline BSURF_DATA* Square() {
    return testsupport::MakeSurface(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                    {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}});
}

// A boundary record (no walls, no constraint parameters) of straight side
// curves from start to end, each running on its own parameter range [2, 4],
// which is not the surface's. Null when the construction fails.
inline SRF_BNDRY_INFO* SidesRecord(const std::vector<std::pair<Orvo::Math::Point3, Orvo::Math::Point3>>& sides) {
    std::vector<testsupport::Curve> owned;
    std::vector<BCURVE_DATA*> curves;
    for (const auto& [p, q] : sides) {
        owned.emplace_back(testsupport::MakePolynomialCurve(2, {2, 2, 4, 4}, {p, q}));
        curves.push_back(owned.back().get());
    }
    std::vector<int> counts(sides.size(), 0);
    std::vector<double*> constraints(sides.size(), nullptr);
    SRF_BNDRY_INFO* info = nullptr;
    if (REBUILD_construct_srf_bndry_info(curves.data(), static_cast<int>(sides.size()), counts.data(),
                                         constraints.data(), REBUILD_eval_crv_cb, nullptr, nullptr, &info) != 0) {
        REBUILD_destruct_srf_bndry_info(info);
        SM_free(info);
        return nullptr;
    }
    return info;
}

// A layout of one span each way over [0, 1] x [0, v_end]: the knots the fit's
// sets are placed against.
struct OneSpanLayout {
    double ku[2] = {0, 1}, kv[2] = {0, 1};
    SRF_LAYOUT_INFO layout{};
    explicit OneSpanLayout(double v_end = 1.0) {
        kv[1] = v_end;
        layout.num_knots_u = layout.num_knots_v = 2;
        layout.knots_u = ku, layout.knots_v = kv;
    }
    OneSpanLayout(const OneSpanLayout&) = delete;
    OneSpanLayout& operator=(const OneSpanLayout&) = delete;
};

inline void FreeRecord(SRF_BNDRY_INFO* info) {
    REBUILD_destruct_srf_bndry_info(info);
    SM_free(info);
}

}  // namespace bndryfixture
