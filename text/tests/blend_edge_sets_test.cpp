// Chains of connected edges, on the edges of a 10 mm block.
#include "text/blend_edge_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "bedrock/memory.h"
#include "blend_fixture.h"

namespace {

using namespace blendfixture;
using Orvo::WireFrame::BlendEdgeSets;

// An edge of the block by the corners of its box, in millimetres.
using EdgeBox = std::array<double, 6>;

// The top loop (z = 10), three edges at the corner (10, 10, 10), and others.
const EdgeBox kTopBack{0, 10, 10, 10, 10, 10};   // along x at y = z = 10
const EdgeBox kTopRight{10, 0, 10, 10, 10, 10};  // along y at x = 10, z = 10
const EdgeBox kTopLeft{0, 0, 10, 0, 10, 10};     // along y at x = 0, z = 10
const EdgeBox kTopFront{0, 0, 10, 10, 0, 10};    // along x at y = 0, z = 10
const EdgeBox kUpRight{10, 10, 0, 10, 10, 10};   // along z at x = y = 10
const EdgeBox kBottomFront{0, 0, 0, 10, 0, 0};   // along x at y = z = 0

struct Case {
    const char* name;
    std::vector<EdgeBox> edges;
    int chains;
    std::vector<int> chainSizes;  // sorted
};

class BlendEdgeSetsTest : public BlendPartTest {};

TEST_F(BlendEdgeSetsTest, EdgesSplitIntoChainsEachEdgeOnce) {
    const int block = testsupport::SolidBlockMm(10);
    MakeHostEntities(block);
    const std::vector<Case> cases = {
        {"no edges", {}, 0, {}},
        {"one edge", {kTopBack}, 1, {1}},
        {"two apart", {kTopBack, kBottomFront}, 2, {1, 1}},
        {"open path of three", {kTopRight, kTopLeft, kTopBack}, 1, {3}},
        // Three edges at one vertex: three ends, two walks. Counting chains as
        // half the ends would give one chain for two walks.
        {"branch at a corner", {kTopBack, kTopRight, kUpRight}, 2, {1, 2}},
        // A closed loop has no end to start from: no chain.
        {"closed loop", {kTopBack, kTopRight, kTopLeft, kTopFront}, 0, {}},
        {"closed loop and an edge apart", {kTopBack, kTopRight, kTopLeft, kTopFront, kBottomFront}, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orvo::OM::Set* set = OM_create_tag_set();
        for (const EdgeBox& b : c.edges) {
            const int e = KernelEdge(block, b[0], b[1], b[2], b[3], b[4], b[5]);
            ASSERT_NE(e, 0);
            OM_insert_into_tag_set(set, pxlook(e));
        }
        int count = -1;
        Orvo::OM::Set** chains = nullptr;
        int* ends = nullptr;
        BlendEdgeSets::FindSetsOfConnectedEdges(set, &count, &chains, &ends);
        ASSERT_EQ(count, c.chains);
        std::vector<int> sizes;
        std::vector<tag_t> seen;
        for (int i = 0; i < count; ++i) {
            sizes.push_back(chains[i]->Size());
            for (int k = 0; k < chains[i]->Size(); ++k) {
                const tag_t e = chains[i]->Member(k);
                EXPECT_TRUE(set->Contains(e));
                EXPECT_EQ(std::count(seen.begin(), seen.end(), e), 0);
                seen.push_back(e);
            }
            // Each chain runs between two distinct vertices of its edges.
            EXPECT_NE(ends[2 * i], 0);
            EXPECT_NE(ends[2 * i + 1], 0);
            EXPECT_NE(ends[2 * i], ends[2 * i + 1]);
            OM_delete_object(chains[i]);
        }
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, c.chainSizes);
        SM_free(chains);
        SM_free(ends);
        OM_delete_object(set);
    }
}

TEST_F(BlendEdgeSetsTest, PathEndsAreWhereItsWalkStartedAndStopped) {
    const int block = testsupport::SolidBlockMm(10);
    MakeHostEntities(block);
    Orvo::OM::Set* set = OM_create_tag_set();
    for (const EdgeBox& b : {kTopRight, kTopLeft, kTopBack})
        OM_insert_into_tag_set(set, pxlook(KernelEdge(block, b[0], b[1], b[2], b[3], b[4], b[5])));
    int count = 0;
    Orvo::OM::Set** chains = nullptr;
    int* ends = nullptr;
    BlendEdgeSets::FindSetsOfConnectedEdges(set, &count, &chains, &ends);
    ASSERT_EQ(count, 1);
    // The open ends of the path: (10, 0, 10) and (0, 0, 10), in either order.
    std::vector<double> xs;
    for (int i = 0; i < 2; ++i) {
        TK_VECTOR_s p{};
        ASSERT_EQ(TK_VERTEX_ask_position(ends[i], &p), TK_ERROR_no_errors);
        EXPECT_NEAR(p.coord[1], 0, 1e-12);
        EXPECT_NEAR(p.coord[2], 10 * kMm, 1e-12);
        xs.push_back(p.coord[0] / kMm);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 0, 1e-9);
    EXPECT_NEAR(xs[1], 10, 1e-9);
    OM_delete_object(chains[0]);
    SM_free(chains);
    SM_free(ends);
    OM_delete_object(set);
}

}  // namespace
