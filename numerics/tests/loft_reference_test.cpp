// A rational loft checked by OpenCASCADE: sections whose weights jump from one
// to the next, lofted by us. OpenCASCADE's B-spline surface refuses weights
// that are not positive, so building the twin of our surface is itself a
// check; OpenCASCADE's projection then measures the distance from the
// sections, and its evaluation of the twin must agree with ours.
#include <Geom_BSplineSurface.hxx>

#include <gtest/gtest.h>

#include <vector>

#include "calculus/surface.h"
#include "numerics/loft.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

TEST(LoftReference, JumpingWeightsAgainstOpenCascade) {
    testsupport::MemoryBalance balance;
    const double place[4] = {0, 3, 3.6, 9}, middle[4] = {1, 20, 1, 20};
    std::vector<testsupport::Curve> owned;
    std::vector<BCURVE_DATA*> sections;
    for (int i = 0; i < 4; ++i) {
        owned.emplace_back(testsupport::MakeCurve(
            3, {0, 0, 0, 1, 1, 1}, {{place[i], 0, 0, 1}, {place[i], 1, 1, middle[i]}, {place[i], 2, 0, 1}}));
        sections.push_back(owned.back().get());
    }
    int flags[7] = {1, 1, 0, 0, 0, 0, 1};
    double tol[4] = {1e-6, 1.0, 0.0, 1e-6};
    BSURF_DATA* out = nullptr;
    ASSERT_EQ(BSRF_loft_curves(sections.data(), 4, nullptr, flags, tol, 3, nullptr, 0, &out), 0);
    testsupport::Surface ours(out);

    Handle(Geom_BSplineSurface) twin;
    ASSERT_NO_THROW(twin = testsupport::ToOcc(ours.get()));
    EXPECT_LT(testsupport::LargestDistance(sections, twin, 50), 1e-7);
    for (double u : {0.0, 0.25, 0.8})
        for (double v : {0.0, 0.1, 0.37, 0.5, 0.93, 1.0}) {
            SRF_VALUE value;
            const double uv[2] = {u, v};
            ASSERT_EQ(ev4300(ours.get(), 0, uv, &value), 0);
            EXPECT_LT(testsupport::Gap(value.position, twin->Value(u, v)), 1e-9) << u << " " << v;
        }
}
