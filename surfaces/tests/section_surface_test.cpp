// The section-surface builder: the degree across the sections that its caller
// asks for (0 for none, 3 and 5 as the sweeps ask, an even and a higher one), with every
// section it placed, stations and tested middles alike, on the surface within
// the tolerance (measured by OpenCASCADE's projection), and the degrees it
// refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calculus/evaluator.h"
#include "surfaces/sweep_engine.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "sweep_fixtures.h"

namespace {

using testsupport::Curve;
using testsupport::Surface;

// Places a quarter circle about the path point whose radius swells and
// shrinks along the path (no polynomial of low degree across the sections),
// and keeps a copy of each section it places.
struct Placer {
    std::vector<Curve> placed;
    static void Place(void* context, double s, const double* path, const double*, int, const double*,
                      BCURVE_DATA** result, int* status) {
        auto* self = static_cast<Placer*>(context);
        const double r = 1.0 + 0.5 * std::sin(M_PI * s) + 0.3 * s * s, h = std::sqrt(0.5);
        const double x = path[0], y = path[1], z = path[2];
        *result = testsupport::MakeCurve(3, {0, 0, 0, 1, 1, 1},
                                         {{x + r, y, z, 1}, {x + r, y + r, z, h}, {x, y + r, z, 1}});
        self->placed.emplace_back(BCEV_copy_bcurve_data(*result));
        *status = 0;
    }
};

TEST(SectionSurface, DegreeAcrossTheSectionsIsTheOneAskedFor) {
    testsupport::MemoryBalance balance;
    testsupport::Evaluator path = sweep_fixtures::Line(0, 0, 0, 0, 0, 10);
    const double tolerance = 1e-4, tolerances[3] = {tolerance, 0.5, 0.5}, values[2] = {1.0, 1.0};
    const int options[8] = {};
    struct Case {
        int degree, order_v;
    };
    for (const Case c : {Case{0, 4}, Case{2, 3}, Case{3, 4}, Case{5, 6}, Case{7, 8}}) {
        SCOPED_TRACE(c.degree);
        Placer placer;
        int status = -1;
        Surface s(BSRF_cre_sec_bsurf(&placer, &Placer::Place, path.get(), 0, nullptr, tolerances, options, c.degree,
                                     values, &status));
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->order_v, c.order_v);
        EXPECT_EQ(s->order_u, 3);  // the sections' own order along u
        std::vector<BCURVE_DATA*> sections;
        for (const Curve& p : placer.placed) sections.push_back(p.get());
        ASSERT_GE(sections.size(), 4u);
        EXPECT_LT(testsupport::LargestDistance(sections, testsupport::ToOcc(s.get()), 16), tolerance);
    }
    // Degrees the loft through the stations cannot have are refused before a
    // section is placed.
    for (int degree : {-1, BSRF_SECTION_SURFACE_MAX_DEGREE + 1}) {
        SCOPED_TRACE(degree);
        Placer placer;
        int status = -1;
        EXPECT_EQ(BSRF_cre_sec_bsurf(&placer, &Placer::Place, path.get(), 0, nullptr, tolerances, options, degree,
                                     values, &status),
                  nullptr);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(placer.placed.empty());
    }
}

}  // namespace
