// Whether edges lie in one plane: the edges of one face of a block do, edges
// of two faces across a corner do not, and a single straight edge has no
// plane of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/planar_edges.h"
#include "tvkernel/tvkernel.h"

namespace {

TEST(PlanarEdges, EdgesOfOneFaceLieInItsPlane) {
    testsupport::ScratchPart part("timeline_planar_edges");
    const int body = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part.Tag(), body);
    // The edges on the plane x = 10 and one edge that leaves it.
    std::vector<tag_t> onPlane;
    tag_t leaving = NULL_TAG;
    for (int e : testsupport::EdgesOf(body)) {
        const TK_BOX_s b = testsupport::BoxOf(e);
        if (std::fabs(b.coord[0] - 0.01) < 1e-12 && std::fabs(b.coord[3] - 0.01) < 1e-12)
            onPlane.push_back(pxlook(e));
        else if (leaving == NULL_TAG)
            leaving = pxlook(e);
    }
    ASSERT_EQ(onPlane.size(), 4u);
    double normal[3], point[3];
    ASSERT_TRUE(CMP_find_planar_normal(4, onPlane.data(), normal, point));
    EXPECT_NEAR(std::fabs(normal[0]), 1, 1e-12);
    EXPECT_NEAR(point[0], 10, 1e-9);  // part units: millimetres

    std::vector<tag_t> across = onPlane;
    across.push_back(leaving);
    EXPECT_FALSE(CMP_find_planar_normal(5, across.data(), normal, point));
    EXPECT_FALSE(CMP_find_planar_normal(1, onPlane.data(), normal, point));  // one line: no plane
    EXPECT_FALSE(CMP_find_planar_normal(0, nullptr, normal, point));
    const tag_t none[1] = {NULL_TAG};
    EXPECT_FALSE(CMP_find_planar_normal(1, none, normal, point));
}

}  // namespace
