// Chains of connected edges, on the edges of a 10 mm block.
#include "text/blend_edge_sets.h"

#include "../src/blend_topology.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BinTools.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <sstream>
#include <array>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "blend_fixture.h"
#include "core/es_point.h"
#include "testsupport/errors.h"
#include "testsupport/shape_body.h"
#include "text/blend_faces.h"
#include "text/virtual_blend_errors.h"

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

// A lone edge is one chain from its first vertex to its second. An edge
// without vertices (a cylinder's full circle) has no end to start a walk
// from, so beside an open edge only the open edge makes a chain; an entity
// without a kernel edge makes none.
TEST_F(BlendEdgeSetsTest, OnlyEdgesWithVerticesMakeChains) {
    const int block = testsupport::SolidBlockMm(10);
    MakeHostEntities(block);
    int cylinder = 0;
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 6 * kMm, &frame, &cylinder), TK_ERROR_no_errors);
    MakeHostEntities(cylinder);
    int circle = 0;
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(cylinder, &n, &a);
    for (int e : TakeKernelArray(a, n)) {
        int v[2] = {1, 1};
        if (TK_EDGE_ask_vertices(e, v) == TK_ERROR_no_errors && v[0] == 0 && v[1] == 0) circle = e;
    }
    ASSERT_NE(circle, 0);
    const int back = KernelEdge(block, 0, 10, 10, 10, 10, 10);
    ASSERT_NE(back, 0);
    int vertices[2] = {0, 0};
    ASSERT_EQ(TK_EDGE_ask_vertices(back, vertices), TK_ERROR_no_errors);
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);

    const struct {
        const char* name;
        std::vector<tag_t> edges;
        int chains;
    } cases[] = {
        {"a lone edge", {pxlook(back)}, 1},
        {"a circle beside an open edge", {pxlook(circle), pxlook(back)}, 1},
        {"an open edge beside a circle", {pxlook(back), pxlook(circle)}, 1},
        {"a point alone", {point}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orvo::OM::Set* set = OM_create_tag_set();
        for (tag_t e : c.edges) OM_insert_into_tag_set(set, e);
        int count = -1;
        Orvo::OM::Set** chains = nullptr;
        int* ends = nullptr;
        BlendEdgeSets::FindSetsOfConnectedEdges(set, &count, &chains, &ends);
        ASSERT_EQ(count, c.chains);
        if (count == 1) {
            ASSERT_EQ(chains[0]->Size(), 1);
            EXPECT_EQ(chains[0]->Member(0), pxlook(back));
            EXPECT_EQ(ends[0], vertices[0]);
            EXPECT_EQ(ends[1], vertices[1]);
        }
        for (int i = 0; i < count; ++i) OM_delete_object(chains[i]);
        SM_free(chains);
        SM_free(ends);
        // The ends may be omitted.
        BlendEdgeSets::FindSetsOfConnectedEdges(set, &count, &chains, nullptr);
        EXPECT_EQ(count, c.chains);
        for (int i = 0; i < count; ++i) OM_delete_object(chains[i]);
        SM_free(chains);
        OM_delete_object(set);
    }
    // No set holds no edges: no chain and no arrays.
    int count = -1;
    Orvo::OM::Set** chains = nullptr;
    int* ends = nullptr;
    BlendEdgeSets::FindSetsOfConnectedEdges(nullptr, &count, &chains, &ends);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(chains, nullptr);
    EXPECT_EQ(ends, nullptr);
    // An entity without a kernel face has no edges, so no end chains either:
    // nothing is raised for it.
    BlendEdgeSets::FindBoundingEdgeSets(point, 0, nullptr, false, &count, &chains);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(chains, nullptr);
}

}  // namespace

namespace {

using Orvo::WireFrame::BlendFaces;

void DeleteSets(int count, Orvo::OM::Set** sets) {
    for (int i = 0; i < count; ++i) OM_delete_object(sets[i]);
    SM_free(sets);
}

// The fillet of one block edge: it meets its two planes along one edge each,
// ends in one arc at each end face, and those end faces trim it.
TEST_F(BlendEdgeSetsTest, FilletMeetsItsPlanesAndEndsAtTheEndFaces) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const std::vector<tag_t> construction = BlendFaces::FindConstructionFaceCandidates(blend);
    const int n = static_cast<int>(construction.size());

    int count = 0;
    Orvo::OM::Set** chains = nullptr;
    BlendEdgeSets::FindConstructionEdgeSets(blend, n, construction.data(), &count, &chains);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(chains[i]->Size(), 1);
        Orvo::OM::Set* common = OM_create_tag_set();
        BlendFaces::AddCommonEdges(blend, construction[i], common);
        EXPECT_EQ(chains[i]->Member(0), common->Member(0));
        OM_delete_object(common);
    }
    DeleteSets(count, chains);

    BlendEdgeSets::FindBoundingEdgeSets(blend, n, construction.data(), false, &count, &chains);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(chains[i]->Size(), 1);
        const TK_BOX_s b = BoxOf(ES_solid_ask_tavrid_tag(chains[i]->Member(0)));
        EXPECT_NEAR(b.coord[0], b.coord[3], 1e-12);  // an arc in an end face
    }
    DeleteSets(count, chains);

    int faceSetCount = 0, edgeSetCount = 0;
    Orvo::OM::Set** faceSets = nullptr;
    Orvo::OM::Set** edgeSets = nullptr;
    ASSERT_TRUE(BlendEdgeSets::FindBlendNeighbors(blend, n, construction.data(), false, &faceSetCount, &faceSets,
                                                  &edgeSetCount, &edgeSets));
    EXPECT_EQ(edgeSetCount, 0);
    ASSERT_EQ(faceSetCount, 2);
    std::vector<tag_t> ends{faceSets[0]->Member(0), faceSets[1]->Member(0)};
    std::sort(ends.begin(), ends.end());
    std::vector<tag_t> expected{BlockFace(block, 0, 0), BlockFace(block, 0, 10)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ends, expected);
    EXPECT_EQ(faceSets[0]->Size(), 1);
    EXPECT_EQ(faceSets[1]->Size(), 1);
    DeleteSets(faceSetCount, faceSets);

    // A closed blend is not searched.
    EXPECT_FALSE(BlendEdgeSets::FindBlendNeighbors(blend, n, construction.data(), true, &faceSetCount, &faceSets,
                                                   &edgeSetCount, &edgeSets));
    EXPECT_EQ(faceSetCount + edgeSetCount, 0);
    BlendEdgeSets::FindBoundingEdgeSets(blend, n, construction.data(), true, &count, &chains);
    EXPECT_EQ(count, 0);

    // Taken as standing on all four faces around it, the blend has no end.
    const tag_t around[4] = {construction[0], construction[1], BlockFace(block, 0, 0), BlockFace(block, 0, 10)};
    EXPECT_EQ(
        testsupport::CodeOf([&] { BlendEdgeSets::FindBoundingEdgeSets(blend, 4, around, false, &count, &chains); }),
        Orvo::WireFrame::kVirtualBlendTwoEdges);

    // Shown with both end edges lying between the blend and a face it stands
    // on, the blend has nothing beyond its ends: neither trim faces nor trim
    // edges, which the host hears as 1520021 with the text of 3190138.
    Orvo::WireFrame::TopologyMemo memo;
    BlendEdgeSets::FindBoundingEdgeSets(blend, n, construction.data(), false, &count, &chains);
    ASSERT_EQ(count, 2);
    const int kernelBlend = ES_solid_ask_tavrid_tag(blend);
    const int kernelStandsOn = ES_solid_ask_tavrid_tag(construction[0]);
    for (int i = 0; i < count; ++i) {
        const int end = ES_solid_ask_tavrid_tag(chains[i]->Member(0));
        memo.IndexOf(end)->edgeFaces[end] = {kernelBlend, kernelStandsOn};
    }
    DeleteSets(count, chains);
    const std::string text = testsupport::RaisedText(1520021, [&] {
        BlendEdgeSets::FindBlendNeighbors(blend, n, construction.data(), false, &faceSetCount, &faceSets, &edgeSetCount,
                                          &edgeSets);
    });
    EXPECT_NE(text.find(ERROR_decode(Orvo::WireFrame::kVirtualBlendNoTrimObject)), std::string::npos) << text;
    EXPECT_EQ(faceSetCount + edgeSetCount, 0);
}


// A construction face the blend does not touch is reached through the blend
// under it that stands on it: its chain is the blend's edges with that under.
// The fillet shown standing on the top and on its side, the side shown as a
// blend standing on the bottom.
TEST_F(BlendEdgeSetsTest, AConstructionFaceBeneathAnUnderGivesTheEdgesWithThatUnder) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
    const tag_t top = BlockFace(block, 2, 10), side = BlockFace(block, 1, 10), bottom = BlockFace(block, 2, 0);
    Orvo::WireFrame::TopologyMemo memo;
    GiveUnders(memo, blend, {top, side});
    ShowAsBlend(memo, side);
    GiveUnders(memo, side, {bottom});
    ASSERT_EQ(BlendFaces::FindUnderForConstructionFace(blend, bottom), side);
    const std::vector<tag_t> onTop = BlendFaces::CommonEdges(blend, top);
    const std::vector<tag_t> onSide = BlendFaces::CommonEdges(blend, side);
    ASSERT_EQ(onTop.size(), 1u);
    ASSERT_EQ(onSide.size(), 1u);
    const tag_t construction[2] = {top, bottom};
    int count = 0;
    Orvo::OM::Set** chains = nullptr;
    BlendEdgeSets::FindConstructionEdgeSets(blend, 2, construction, &count, &chains);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(chains[0]->Size(), 1);
    ASSERT_EQ(chains[1]->Size(), 1);
    EXPECT_EQ(chains[0]->Member(0), onTop[0]);
    EXPECT_EQ(chains[1]->Member(0), onSide[0]);
    DeleteSets(count, chains);
}

// A 4 mm fillet of the block's top edge with a blind hole (radius 1 mm) drilled
// into it from the middle of its face along its normal: the hole's rim is an
// inner loop of the blend face (two edges), which is no end of the blend; the
// blend still ends at the end faces x = 0 and x = 10 alone.
TEST_F(BlendEdgeSetsTest, AHoleThroughTheBlendIsNoEndOfIt) {
    const int rounded = RoundedBlock(4);
    int size = 0;
    char* form = nullptr;
    ASSERT_EQ(TK_BODY_write_to_memory(rounded, &size, &form), TK_ERROR_no_errors);
    TopoDS_Shape shape;
    {
        std::istringstream in(std::string(form, size), std::ios::in | std::ios::binary);
        BinTools::Read(shape, in);
    }
    TK_MEMORY_free(form);
    const gp_Ax2 axis(gp_Pnt(5 * kMm, 6 * kMm, 6 * kMm), gp_Dir(0, 1, 1));
    const TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(axis, 1 * kMm, 10 * kMm).Shape();
    const int body = testsupport::BodyOfShape(BRepAlgoAPI_Cut(shape, drill).Shape());
    ASSERT_NE(body, 0);
    MakeHostEntities(body);
    tag_t blend = NULL_TAG;
    for (tag_t f : HostFacesOfClass(body, TK_CLASS_cyl))
        if (BoxOf(ES_solid_ask_tavrid_tag(f)).coord[3] > 9 * kMm) blend = f;  // not the hole's side
    ASSERT_NE(blend, NULL_TAG);
    const tag_t construction[2] = {BlockFace(body, 2, 10), BlockFace(body, 1, 10)};

    int count = 0;
    Orvo::OM::Set** chains = nullptr;
    BlendEdgeSets::FindBoundingEdgeSets(blend, 2, construction, false, &count, &chains);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(chains[i]->Size(), 1);
        const TK_BOX_s b = BoxOf(ES_solid_ask_tavrid_tag(chains[i]->Member(0)));
        EXPECT_NEAR(b.coord[0], b.coord[3], 1e-12);  // an arc in an end face
    }
    DeleteSets(count, chains);

    int faceSetCount = 0, edgeSetCount = 0;
    Orvo::OM::Set** faceSets = nullptr;
    Orvo::OM::Set** edgeSets = nullptr;
    ASSERT_TRUE(BlendEdgeSets::FindBlendNeighbors(blend, 2, construction, false, &faceSetCount, &faceSets,
                                                  &edgeSetCount, &edgeSets));
    EXPECT_EQ(edgeSetCount, 0);
    ASSERT_EQ(faceSetCount, 2);
    std::vector<tag_t> ends{faceSets[0]->Member(0), faceSets[1]->Member(0)};
    std::sort(ends.begin(), ends.end());
    std::vector<tag_t> expected{BlockFace(body, 0, 0), BlockFace(body, 0, 10)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ends, expected);
    DeleteSets(faceSetCount, faceSets);
}

}  // namespace

namespace {

// A fillet whose end runs into a second fillet over it: beyond that end lies
// the second fillet, and the trim face in its place is the face beneath it
// that the first fillet does not stand on.
TEST_F(BlendEdgeSetsTest, BlendBeyondAnEndIsReplacedByTheFacesBeneathIt) {
    const int block = RoundedBlock(3);
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(block, &n, &a);
    int arcEdge = 0;
    for (int e : TakeKernelArray(a, n)) {
        const TK_BOX_s b = BoxOf(e);
        if (Near(b.coord[0], 10 * kMm) && Near(b.coord[3], 10 * kMm) && Near(b.coord[1], 7 * kMm) &&
            Near(b.coord[2], 7 * kMm))
            arcEdge = e;
    }
    ASSERT_EQ(TK_BODY_blend_edges(block, 1, &arcEdge, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(block);
    tag_t first = NULL_TAG;
    for (int f : FacesOf(block))
        if (SurfaceClass(f) == TK_CLASS_cyl && Near(BoxOf(f).coord[0], 0)) first = pxlook(f);
    ASSERT_NE(first, NULL_TAG);
    const tag_t second = HostFacesOfClass(block, TK_CLASS_torus).at(0);
    const std::vector<tag_t> construction = Orvo::WireFrame::BlendFaces::FindConstructionFaceCandidates(first);

    int faceSetCount = 0, edgeSetCount = 0;
    Orvo::OM::Set** faceSets = nullptr;
    Orvo::OM::Set** edgeSets = nullptr;
    ASSERT_TRUE(BlendEdgeSets::FindBlendNeighbors(first, 2, construction.data(), false, &faceSetCount, &faceSets,
                                                  &edgeSetCount, &edgeSets));
    EXPECT_EQ(edgeSetCount, 0);
    ASSERT_EQ(faceSetCount, 2);
    // The end at x = 10 meets the second fillet, a blend over three planes.
    int atSecond = -1;
    for (int j = 0; j < 2; ++j)
        if (faceSets[j]->Contains(second)) atSecond = j;
    ASSERT_GE(atSecond, 0);
    std::vector<tag_t> trim;
    BlendEdgeSets::FindTrimFaceSet(first, 2, construction.data(), faceSets[atSecond], trim);
    EXPECT_EQ(trim, std::vector<tag_t>{BlockFace(block, 0, 10)});
    // The other end's plane stays itself.
    trim.clear();
    BlendEdgeSets::FindTrimFaceSet(first, 2, construction.data(), faceSets[1 - atSecond], trim);
    EXPECT_EQ(trim, std::vector<tag_t>{BlockFace(block, 0, 0)});
    DeleteSets(faceSetCount, faceSets);
}

// The faces beneath a blend beyond an end leave out the faces the blend itself
// stands on: the front fillet of a block, given the top and the front as its
// unders, stands beyond the back fillet (on the top and the back) for the top
// only through the front.
TEST_F(BlendEdgeSetsTest, FacesBeneathABlendBeyondAnEndLeaveOutTheConstructionFaces) {
    const double radii[2] = {2, 2};
    tag_t blends[2];
    const int block = TwoFillets(radii, blends);
    ASSERT_TRUE(blends[0] != NULL_TAG && blends[1] != NULL_TAG);
    const tag_t top = BlockFace(block, 2, 10), back = BlockFace(block, 1, 10), front = BlockFace(block, 1, 0);
    Orvo::WireFrame::TopologyMemo memo;
    GiveUnders(memo, blends[1], {top, front});
    const tag_t construction[2] = {top, back};
    Orvo::OM::Set* beyond = OM_create_tag_set();
    OM_insert_into_tag_set(beyond, blends[1]);
    std::vector<tag_t> trim;
    BlendEdgeSets::FindTrimFaceSet(blends[0], 2, construction, beyond, trim);
    EXPECT_EQ(trim, std::vector<tag_t>{front});

    // Nor is the blend itself walked through when the blend beyond stands on
    // it: the front fillet shown built on the back fillet, the front and the
    // bottom leaves the front and the bottom, whatever the back fillet stands
    // on (shown: the top, the back and the bottom).
    const tag_t bottom = BlockFace(block, 2, 0);
    GiveUnders(memo, blends[0], {top, back, bottom});
    GiveUnders(memo, blends[1], {blends[0], front, bottom});
    trim.clear();
    BlendEdgeSets::FindTrimFaceSet(blends[0], 2, construction, beyond, trim);
    EXPECT_EQ(trim, (std::vector<tag_t>{front, bottom}));
    OM_delete_object(beyond);
}

}  // namespace
