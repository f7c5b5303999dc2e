// The Gordon surface of a large, uneven network checked by an independent
// evaluator: every network curve, sampled through its OpenCASCADE twin, is
// projected onto the OpenCASCADE twin of the surface.
#include <GeomAPI_ProjectPointOnSurf.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/surface.h"
#include "surfaces/gordon.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using testsupport::Curve;
using testsupport::P4;
using testsupport::Surface;

// Quintic in u, cubic in v, many uneven knots (a double knot in u), rough poles.
BSURF_DATA* RoughSurface() {
    const std::vector<double> ku = {0, 0, 0, 0, 0, 0, 0.1, 0.15, 0.4, 0.4, 0.55, 0.8, 0.93, 1, 1, 1, 1, 1, 1};
    const std::vector<double> kv = {0, 0, 0, 0, 0.05, 0.2, 0.21, 0.5, 0.77, 0.9, 1, 1, 1, 1};
    const int nu = static_cast<int>(ku.size()) - 6, nv = static_cast<int>(kv.size()) - 4;
    std::vector<P4> pts;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            pts.push_back({i * 1.0 + 0.3 * std::sin(2.1 * j), j * 1.2 + 0.4 * std::cos(1.7 * i),
                           2.0 * std::sin(0.9 * i + 0.4 * j) * std::cos(1.1 * j - 0.3 * i), 1});
    return testsupport::MakeSurface(6, 4, ku, kv, pts);
}

TEST(GordonReference, TwelveByTwelveNetworkInterpolatedAsSeenByAnotherEvaluator) {
    testsupport::MemoryBalance balance;
    Surface rough(RoughSurface());
    // Crossings on knots, next to knots and between them.
    const std::vector<double> us = {0, 0.03, 0.1, 0.1000004, 0.22, 0.4, 0.47, 0.55, 0.7, 0.85, 0.93, 1};
    const std::vector<double> vs = {0, 0.05, 0.12, 0.2, 0.205, 0.21, 0.35, 0.5, 0.64, 0.77, 0.9, 1};
    std::vector<Curve> columns, rows;
    for (double u : us) columns.emplace_back(em0918(rough.get(), 1, u));
    for (double v : vs) rows.emplace_back(em0918(rough.get(), 2, v));
    BCURVE_DATA* boundaries[4] = {columns.front().get(), rows.front().get(), columns.back().get(), rows.back().get()};
    std::vector<BCURVE_DATA*> ic, ir;
    for (std::size_t k = 1; k + 1 < columns.size(); ++k) ic.push_back(columns[k].get());
    for (std::size_t l = 1; l + 1 < rows.size(); ++l) ir.push_back(rows[l].get());
    std::vector<int> flags(10, 1);
    CRV_NETWORK_INFO info{};
    const int built = M_RAIL_build_crv_network_info(boundaries, 10, ic.data(), flags.data(), us.data() + 1, 10,
                                                    ir.data(), flags.data(), vs.data() + 1, &info);
    BSURF_DATA* g = nullptr;
    const int status = built == 0 ? M_RAIL_construct_gordon_surface(&info, true, &g) : built;
    M_RAIL_free_crv_network_info(&info, false);
    Surface gordon(g);
    ASSERT_EQ(status, 0);

    const Handle(Geom_BSplineSurface) surface = testsupport::ToOcc(gordon.get());
    double worst = 0;
    for (const auto* family : {&columns, &rows})
        for (const Curve& c : *family) {
            const Handle(Geom_BSplineCurve) curve = testsupport::ToOcc(c.get());
            for (int i = 0; i <= 60; ++i) {
                const double t = curve->FirstParameter() + (curve->LastParameter() - curve->FirstParameter()) * i / 60;
                GeomAPI_ProjectPointOnSurf projection(curve->Value(t), surface);
                ASSERT_GT(projection.NbPoints(), 0);
                worst = std::max(worst, projection.LowerDistance());
            }
        }
    // The column 4e-7 beside the rows' knot at 0.1 puts a knot there in the
    // column skin that the compatibility step counts as the rows' knot (knots
    // within 1e-6 are one); the sum is exact only to that order.
    EXPECT_LT(worst, 1e-6);
}

}  // namespace
