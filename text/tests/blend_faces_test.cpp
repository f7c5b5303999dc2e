// Classification of the faces around a blend face, on filleted kernel bodies:
// construction faces through blends built on blends, radius, closed, corner,
// character and connected blends.
#include "text/blend_faces.h"

#include "../src/blend_topology.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>
#include <BRep_Builder.hxx>
#include <TopTools_ListOfShape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <gp.hxx>
#include <gp_Ax3.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "solidops/find_utils.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/shape_body.h"
#include "blend_fixture.h"
#include "text/virtual_blend_errors.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::WireFrame::BlendFaces;
using namespace blendfixture;
using BlendFacesTest = BlendPartTest;
using testsupport::FacesOf;
using testsupport::TakeKernelArray;

TEST_F(BlendFacesTest, FilletBetweenTwoPlanesStandsOnThemAndIsAnOrdinaryBlend) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const std::vector<tag_t> blends = HostFacesOfClass(block, TK_CLASS_cyl);
    ASSERT_EQ(blends.size(), 1u);
    const tag_t blend = blends[0];
    const tag_t top = BlockFace(block, 2, 10), side = BlockFace(block, 1, 10);
    ASSERT_NE(top, NULL_TAG);
    ASSERT_NE(side, NULL_TAG);

    EXPECT_TRUE(BlendFaces::IsBlendFace(blend));
    EXPECT_FALSE(BlendFaces::IsBlendFace(top));
    std::vector<tag_t> unders;
    BlendFaces::FindBlendUnders(blend, unders);
    EXPECT_EQ(unders.size(), 2u);
    const std::vector<tag_t> construction = BlendFaces::FindConstructionFaceCandidates(blend);
    ASSERT_EQ(construction.size(), 2u);
    EXPECT_TRUE((construction[0] == top && construction[1] == side) ||
                (construction[0] == side && construction[1] == top));

    EXPECT_NEAR(BlendFaces::FindBlendRadius(blend), 2 * kMm, 1e-12);
    EXPECT_EQ(BlendFaces::FindBlendRadius(top), 0.0);  // a plane has no blend radius
    EXPECT_FALSE(BlendFaces::IsBlendPeriodic(blend));
    EXPECT_FALSE(BlendFaces::IsBlendPeriodic(top));     // no blend at all
    EXPECT_FALSE(BlendFaces::IsCharacterBlend(blend));  // planes: no boundary to check
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(blend));
    // Only two blends are connected: the fillet runs on smoothly into the top,
    // which is no blend.
    const std::vector<tag_t> onTop = BlendFaces::CommonEdges(blend, top);
    ASSERT_EQ(onTop.size(), 1u);
    TK_LOGICAL_t smooth = 0;
    ASSERT_EQ(TK_EDGE_is_smooth(ES_solid_ask_tavrid_tag(onTop[0]), 0.01, &smooth), TK_ERROR_no_errors);
    ASSERT_TRUE(smooth);
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(blend, top));
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(top, blend));

    bool isBlend = false;
    EXPECT_FALSE(BlendFaces::IsCornerBlend(blend, &isBlend));
    EXPECT_TRUE(isBlend);
    EXPECT_FALSE(BlendFaces::IsCornerBlend(top, &isBlend));
    EXPECT_FALSE(isBlend);
    EXPECT_FALSE(BlendFaces::IsCornerBlend(NULL_TAG, &isBlend));
    EXPECT_FALSE(isBlend);

    // The blend's edges on the two planes are its construction edges; its end
    // edges on the block's sides are not.
    Orvo::OM::Set* common = OM_create_tag_set();
    BlendFaces::AddCommonEdges(blend, top, common);
    ASSERT_EQ(OM_ask_set_size(common), 1);
    EXPECT_TRUE(BlendFaces::EdgeIsConstructionEdge(common->Member(0), blend));
    OM_delete_object(common);
    common = OM_create_tag_set();
    BlendFaces::AddCommonEdges(blend, BlockFace(block, 0, 0), common);
    ASSERT_EQ(OM_ask_set_size(common), 1);
    EXPECT_FALSE(BlendFaces::EdgeIsConstructionEdge(common->Member(0), blend));
    OM_delete_object(common);

    // Three candidates on two surfaces (the top met twice) are no corner: only
    // more than two surfaces are.
    Orvo::WireFrame::TopologyMemo memo;
    GiveUnders(memo, blend, {top, side, top});
    EXPECT_EQ(BlendFaces::FindConstructionFaceCandidates(blend).size(), 3u);
}

// The radius is read from the face's surface, by its class: a sphere's radius,
// a cylinder's; a plane (a class not handled) has none.
TEST_F(BlendFacesTest, TheRadiusIsThatOfTheFacesSurfaceByItsClass) {
    const int sphere = testsupport::SolidSphereMm(3);
    const int rim = RoundedRimCylinder();
    MakeHostEntities(sphere);
    MakeHostEntities(rim);
    struct Case {
        const char* what;
        tag_t face;
        double radius_mm;
    };
    const Case cases[] = {
        {"a sphere", HostFacesOfClass(sphere, TK_CLASS_sphere).at(0), 3},
        {"a cylinder", HostFacesOfClass(rim, TK_CLASS_cyl).at(0), 4},
        {"a torus", HostFacesOfClass(rim, TK_CLASS_torus).at(0), 1},
        {"a plane", HostFacesOfClass(rim, TK_CLASS_plane).at(0), 0},
        {"no face", NULL_TAG, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(BlendFaces::FindBlendRadius(c.face), c.radius_mm * kMm, 1e-12) << c.what;
}

TEST_F(BlendFacesTest, FaceThatIsNoBlendHasNoConstructionFaces) {
    const int block = testsupport::SolidBlockMm(10);
    MakeHostEntities(block);
    const tag_t top = BlockFace(block, 2, 10);
    std::vector<tag_t> unders;
    BlendFaces::FindBlendUnders(top, unders);
    BlendFaces::FindBlendUnders(NULL_TAG, unders);
    EXPECT_TRUE(unders.empty());
    // Nor does the walk through blends built on blends take it in.
    std::vector<tag_t> walked, beneath;
    BlendFaces::FindNonBlendUnders(top, walked, beneath);
    EXPECT_TRUE(walked.empty());
    EXPECT_TRUE(beneath.empty());
    const std::string text = testsupport::RaisedText(Orvo::WireFrame::kVirtualBlendNotTangent,
                                                     [&] { BlendFaces::FindConstructionFaceCandidates(top); });
    EXPECT_NE(text.find("not tangent to two faces"), std::string::npos) << text;
    EXPECT_FALSE(Orvo::ModlDirect::FindUtils::IsBlend(0));
    EXPECT_FALSE(Orvo::ModlDirect::FindUtils::IsBlend(ES_solid_ask_tavrid_tag(top)));
}

// A second fillet over the first: its walk goes down through the first blend
// to the three planes, and the first blend is the under that reaches the
// planes the second fillet does not touch.
TEST_F(BlendFacesTest, BlendBuiltOnABlendWalksDownToThePlanes) {
    const int block = RoundedBlock(3);
    // The edge where the first blend meets the end face x = 10 runs along a
    // quarter circle; round it.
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
    ASSERT_NE(arcEdge, 0);
    ASSERT_EQ(TK_BODY_blend_edges(block, 1, &arcEdge, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(block);

    // The fillet runs on along the tangent chain: two straight end edges get
    // cylinders, the arc a torus built on the first blend and the end face.
    tag_t first = NULL_TAG;
    for (int f : FacesOf(block))
        if (SurfaceClass(f) == TK_CLASS_cyl && Near(BoxOf(f).coord[0], 0)) first = pxlook(f);
    ASSERT_NE(first, NULL_TAG);
    const std::vector<tag_t> tori = HostFacesOfClass(block, TK_CLASS_torus);
    ASSERT_EQ(tori.size(), 1u);
    const tag_t second = tori[0];
    std::vector<tag_t> blends, nonBlends;
    BlendFaces::FindNonBlendUnders(second, blends, nonBlends);
    ASSERT_EQ(blends.size(), 2u);
    EXPECT_EQ(blends[0], second);
    EXPECT_EQ(blends[1], first);
    const tag_t end = BlockFace(block, 0, 10), top = BlockFace(block, 2, 10), side = BlockFace(block, 1, 10);
    std::vector<tag_t> expected{end, top, side};
    std::vector<tag_t> sorted = nonBlends;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    // Three planes under the second fillet: a corner blend.
    bool isBlend = false;
    EXPECT_TRUE(BlendFaces::IsCornerBlend(second, &isBlend));
    EXPECT_TRUE(isBlend);
    EXPECT_EQ(Orvo::WireFrame::kVirtualBlendCorner,
              testsupport::CodeOf([&] { BlendFaces::FindConstructionFaceCandidates(second); }));

    EXPECT_EQ(BlendFaces::FindUnderForConstructionFace(second, top), first);
    EXPECT_EQ(BlendFaces::FindUnderForConstructionFace(second, BlockFace(block, 1, 0)), NULL_TAG);
    // The two blends meet along a smooth edge: connected; the first blend and
    // the end face meet at a sharp one.
    EXPECT_TRUE(BlendFaces::IsConnectedBlend(second, first));
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(first, end));
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(first, BlockFace(block, 2, 0)));  // no shared edge
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(first, NULL_TAG));
    // A face whose kernel face is gone is no blend, whatever it was.
    // Rounding the first fillet's arc at x = 0 replaces its kernel face.
    int again = 0;
    TK_BODY_ask_edges(block, &n, &a);
    for (int e : TakeKernelArray(a, n)) {
        const TK_BOX_s b = BoxOf(e);
        if (Near(b.coord[0], 0) && Near(b.coord[3], 0) && Near(b.coord[1], 7 * kMm) && Near(b.coord[2], 7 * kMm))
            again = e;
    }
    ASSERT_NE(again, 0);
    ASSERT_EQ(TK_BODY_blend_edges(block, 1, &again, 1 * kMm), TK_ERROR_no_errors);
    ASSERT_EQ(ES_solid_ask_tavrid_tag(first), 0);
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(first, second));
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(second, first));
}

// Two fillets of a block's top edges that meet at its corner, filleted together,
// meet each other along a sharp edge: not connected.
TEST_F(BlendFacesTest, FilletsMeetingAtASharpEdgeAreNotConnected) {
    const int block = testsupport::SolidBlockMm(10);
    int edges[2] = {KernelEdge(block, 0, 10, 10, 10, 10, 10), KernelEdge(block, 10, 0, 10, 10, 10, 10)};
    ASSERT_NE(edges[0], 0);
    ASSERT_NE(edges[1], 0);
    ASSERT_EQ(TK_BODY_blend_edges(block, 2, edges, 2 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(block);
    const std::vector<tag_t> fillets = HostFacesOfClass(block, TK_CLASS_cyl);
    ASSERT_EQ(fillets.size(), 2u);
    const std::vector<tag_t> shared = BlendFaces::CommonEdges(fillets[0], fillets[1]);
    ASSERT_FALSE(shared.empty());
    TK_LOGICAL_t smooth = 1;
    ASSERT_EQ(TK_EDGE_is_smooth(ES_solid_ask_tavrid_tag(shared[0]), 0.01, &smooth), TK_ERROR_no_errors);
    ASSERT_FALSE(smooth);
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(fillets[0], fillets[1]));
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(fillets[1], fillets[0]));
    // Each runs on into the other across an edge that is no construction edge
    // of the other: as a blend alone, each is a connected blend.
    EXPECT_TRUE(BlendFaces::IsConnectedBlend(fillets[0]));
    EXPECT_TRUE(BlendFaces::IsConnectedBlend(fillets[1]));
    EXPECT_FALSE(BlendFaces::IsConnectedBlend(NULL_TAG));
}

// A blend whose unders lie on three surfaces is a corner blend, even where the
// faces beneath them lie on two: the back fillet of a block is given the top, the
// back and the front fillet (itself on the top and the back) as its unders.
TEST_F(BlendFacesTest, UndersOnThreeSurfacesMakeACornerBlend) {
    const double radii[2] = {2, 2};
    tag_t blends[2];
    const int block = TwoFillets(radii, blends);
    ASSERT_TRUE(blends[0] != NULL_TAG && blends[1] != NULL_TAG);
    const tag_t top = BlockFace(block, 2, 10), back = BlockFace(block, 1, 10);
    Orvo::WireFrame::TopologyMemo memo;
    GiveUnders(memo, blends[0], {top, back, blends[1]});
    GiveUnders(memo, blends[1], {top, back});
    std::vector<tag_t> walked, beneath;
    BlendFaces::FindNonBlendUnders(blends[0], walked, beneath);
    EXPECT_EQ(beneath, (std::vector<tag_t>{top, back, top, back}));
    bool isBlend = false;
    EXPECT_TRUE(BlendFaces::IsCornerBlend(blends[0], &isBlend));
    EXPECT_TRUE(isBlend);
    EXPECT_FALSE(BlendFaces::IsCornerBlend(blends[1], &isBlend));
    EXPECT_TRUE(isBlend);
}

// Two blends built on each other list each other among their blend unders. The
// kernel here records a blend's unders when it makes the blend, so the two
// fillets of a block (on edges far apart) are given each other, with a plane
// each, through the index of the body's topology. The larger is the
// character blend (of two equal ones, both are), and a character blend under
// the other blend is one of that blend's construction faces.
TEST_F(BlendFacesTest, OfTwoBlendsBuiltOnEachOtherTheLargerIsTheCharacterBlend) {
    struct Case {
        double radii[2];  // mm
        bool character[2];
    };
    for (const Case& c : {Case{{3, 2}, {true, false}}, Case{{2, 3}, {false, true}}, Case{{2, 2}, {true, true}}}) {
        SCOPED_TRACE(std::to_string(c.radii[0]) + " and " + std::to_string(c.radii[1]));
        tag_t blends[2];
        const int block = TwoFillets(c.radii, blends);
        ASSERT_TRUE(blends[0] != NULL_TAG && blends[1] != NULL_TAG);
        const tag_t top = BlockFace(block, 2, 10), bottom = BlockFace(block, 2, 0);
        Orvo::WireFrame::TopologyMemo memo;
        GiveUnders(memo, blends[0], {blends[1], top});
        GiveUnders(memo, blends[1], {blends[0], bottom});
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(BlendFaces::IsCharacterBlend(blends[i]), c.character[i]) << i;
            // The centerline's test, without the boundary test, answers alike.
            EXPECT_EQ(BlendFaces::IsCharacterBlend(blends[i], BlendFaces::CharacterTest::WithoutBoundary),
                      c.character[i])
                << i;
            if (c.character[i]) {
                // A character blend is a face of its own: the walk stops at it.
                std::vector<tag_t> walked, beneath;
                BlendFaces::FindNonBlendUnders(blends[i], walked, beneath);
                EXPECT_TRUE(walked.empty()) << i;
                EXPECT_EQ(beneath, (std::vector<tag_t>{blends[i]})) << i;
                continue;
            }
            const std::vector<tag_t> construction = BlendFaces::FindConstructionFaceCandidates(blends[i]);
            EXPECT_EQ(construction, (std::vector<tag_t>{blends[1 - i], i == 0 ? top : bottom})) << i;
        }
    }

    // Unders on three surfaces make no character blend, even of the larger of
    // two blends built on each other.
    const double radii[2] = {3, 2};
    tag_t blends[2];
    const int block = TwoFillets(radii, blends);
    ASSERT_TRUE(blends[0] != NULL_TAG && blends[1] != NULL_TAG);
    Orvo::WireFrame::TopologyMemo memo;
    GiveUnders(memo, blends[0], {blends[1], BlockFace(block, 2, 10), BlockFace(block, 1, 10)});
    GiveUnders(memo, blends[1], {blends[0], BlockFace(block, 2, 0)});
    EXPECT_FALSE(BlendFaces::IsCharacterBlend(blends[0]));
    EXPECT_FALSE(BlendFaces::IsCharacterBlend(blends[0], BlendFaces::CharacterTest::WithoutBoundary));
    // Built on a blend that does not name it back, the larger is no pair with
    // it: without the boundary test, no character blend.
    GiveUnders(memo, blends[0], {blends[1], BlockFace(block, 2, 10)});
    GiveUnders(memo, blends[1], {BlockFace(block, 2, 0), BlockFace(block, 1, 0)});
    EXPECT_FALSE(BlendFaces::IsCharacterBlend(blends[0], BlendFaces::CharacterTest::WithoutBoundary));
}

TEST_F(BlendFacesTest, UniqueSurfacesKeepTheFirstFaceOfEach) {
    const int block = RoundedBlock(2);
    MakeHostEntities(block);
    const tag_t top = BlockFace(block, 2, 10), side = BlockFace(block, 1, 10);
    const tag_t faces[5] = {top, NULL_TAG, side, top, side};
    tag_t* unique = nullptr;
    EXPECT_EQ(BlendFaces::FindFacesUniquePkSurfs(5, faces, &unique), 2);
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(unique[0], top);
    EXPECT_EQ(unique[1], side);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(unique[i], NULL_TAG);
    SM_free(unique);
    EXPECT_EQ(BlendFaces::FindFacesUniquePkSurfs(0, nullptr, nullptr), 0);
}

// A rounded rim of a cylinder: a torus that closes on itself, its minor
// radius the blend radius; it stands on the cylinder (periodic) and the top
// plane and follows their sharp edge, so it is no character blend.
TEST_F(BlendFacesTest, RoundedRimIsAClosedTorusBlendThatFollowsItsSharpEdge) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(4 * kMm, 6 * kMm, &frame, &body), TK_ERROR_no_errors);
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(body, &n, &a);
    int top = 0;
    for (int e : TakeKernelArray(a, n))
        if (BoxOf(e).coord[2] > 5 * kMm) top = e;
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &top, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(body);
    const std::vector<tag_t> tori = HostFacesOfClass(body, TK_CLASS_torus);
    ASSERT_EQ(tori.size(), 1u);
    EXPECT_TRUE(BlendFaces::IsBlendPeriodic(tori[0]));
    EXPECT_NEAR(BlendFaces::FindBlendRadius(tori[0]), 1 * kMm, 1e-12);
    EXPECT_FALSE(BlendFaces::IsCharacterBlend(tori[0]));
    EXPECT_EQ(BlendFaces::FindConstructionFaceCandidates(tori[0]).size(), 2u);
}

// A free-form blend between a lofted side and the top plane: the larger of
// the blend surface's two radii (a body of metres: the kernel's own units).
TEST_F(BlendFacesTest, FreeFormBlendGivesItsBlendSurfaceRadius) {
    int rim = 0;
    const int body = testsupport::LoftedBodyOfThreeCircles(&rim);
    ASSERT_NE(body, 0);
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &rim, 0.2), TK_ERROR_no_errors);
    MakeHostEntities(body);
    const std::vector<tag_t> blends = HostFacesOfClass(body, TK_CLASS_blend);
    ASSERT_EQ(blends.size(), 1u);
    const int entities = TK_SESSION_ask_entity_count();
    EXPECT_NEAR(BlendFaces::FindBlendRadius(blends[0]), 0.2, 1e-12);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);  // the spine the query makes goes again
    EXPECT_TRUE(BlendFaces::IsBlendPeriodic(blends[0]));
}

// A blend face that closes on itself by its loops alone: a ring of a
// cylinder whose lower rim is one circle and whose upper rim is two arcs (two
// half rings sewn on above it) has three edges, two with vertices, and two
// winding loops, so it is periodic; a half ring (four edges, one outer loop) is
// not, by either rule, nor is a half disk of two edges with vertices.
TEST_F(BlendFacesTest, RingWhoseRimIsTwoArcsClosesByItsWindingLoops) {
    TK_CYL_sf_s cylinder{testsupport::Frame(), 4 * kMm};
    auto sheet = [&](double u0, double u1, double v0, double v1) {
        int surface = 0, body = 0;
        EXPECT_EQ(TK_CYL_create(&cylinder, &surface), TK_ERROR_no_errors);
        EXPECT_EQ(TK_SURF_make_sheet_body(surface, TK_UVBOX_s{{u0, v0, u1, v1}}, &body), TK_ERROR_no_errors);
        return FacesOf(body).front();
    };
    const int pieces[3] = {sheet(0, 2 * M_PI, 0, 1 * kMm), sheet(0, M_PI, 1 * kMm, 2 * kMm),
                           sheet(M_PI, 2 * M_PI, 1 * kMm, 2 * kMm)};
    int body = 0, sheets = 0;
    ASSERT_EQ(TK_FACE_sew(3, pieces, 1e-7, &body, &sheets), TK_ERROR_no_errors);
    MakeHostEntities(body);
    tag_t ring = NULL_TAG, half = NULL_TAG;
    for (int f : FacesOf(body)) (BoxOf(f).coord[5] < 1.5 * kMm ? ring : half) = pxlook(f);
    ASSERT_NE(ring, NULL_TAG);
    ASSERT_NE(half, NULL_TAG);
    // The fixture's own shape: the rule on edges does not hold for the ring.
    const int kernelRing = ES_solid_ask_tavrid_tag(ring);
    int n = 0;
    int* edges = nullptr;
    TK_FACE_ask_edges(kernelRing, &n, &edges);
    int withVertices = 0;
    for (int e : TakeKernelArray(edges, n)) {
        int v[2] = {0, 0};
        TK_EDGE_ask_vertices(e, v);
        withVertices += v[0] || v[1];
    }
    ASSERT_EQ(n, 3);
    ASSERT_EQ(withVertices, 2);

    // Two edges are not enough: they must both be free of vertices. A half
    // disk (an arc and a line, cut from a cylinder's top by a plane through
    // its axis) has two edges with vertices and one outer loop.
    const int solid = CutCylinder(4, 6, {TK_PLANE_sf_s{testsupport::Frame(0, 0, 0, {{1, 0, 0}}, {{0, 1, 0}})}});
    tag_t halfDisk = NULL_TAG;
    for (tag_t f : HostFacesOfClass(solid, TK_CLASS_plane))
        if (BoxOf(ES_solid_ask_tavrid_tag(f)).coord[2] > 5 * kMm) halfDisk = f;
    ASSERT_NE(halfDisk, NULL_TAG);
    TK_FACE_ask_edges(ES_solid_ask_tavrid_tag(halfDisk), &n, &edges);
    ASSERT_EQ(TakeKernelArray(edges, n).size(), 2u);

    Orvo::WireFrame::TopologyMemo memo;
    for (tag_t f : {ring, half, halfDisk}) ShowAsBlend(memo, f);
    EXPECT_TRUE(BlendFaces::IsBlendPeriodic(ring));
    EXPECT_FALSE(BlendFaces::IsBlendPeriodic(half));
    EXPECT_FALSE(BlendFaces::IsBlendPeriodic(halfDisk));
}

// The boundary test goes on when one of the two unders lies on a periodic
// surface, whichever comes first: the upper band of a cylinder's side (cut off
// by a plane halfway up), shown as a blend over the lower band and the top, has
// its edges 50 mm and 0 mm from the rim where those two meet (far apart beside
// the distance tolerance), so it does not follow their sharp edge and is a
// character blend.
TEST_F(BlendFacesTest, BlendOverOnePeriodicFaceOffItsSharpEdgeIsACharacterBlend) {
    const int solid = CutCylinder(100, 100, {TK_PLANE_sf_s{testsupport::Frame(0, 0, 50 * kMm)}});
    tag_t lower = NULL_TAG, upper = NULL_TAG;
    for (tag_t f : HostFacesOfClass(solid, TK_CLASS_cyl))
        (BoxOf(ES_solid_ask_tavrid_tag(f)).coord[2] > 40 * kMm ? upper : lower) = f;
    const tag_t top = BlockFace(solid, 2, 100);
    ASSERT_NE(lower, NULL_TAG);
    ASSERT_NE(upper, NULL_TAG);
    ASSERT_NE(top, NULL_TAG);
    for (const std::vector<tag_t>& unders : {std::vector<tag_t>{lower, top}, std::vector<tag_t>{top, lower}}) {
        Orvo::WireFrame::TopologyMemo memo;
        ShowAsBlend(memo, upper);
        GiveUnders(memo, upper, unders);
        EXPECT_TRUE(BlendFaces::IsCharacterBlend(upper)) << (unders[0] == top ? "plane first" : "cylinder first");
    }
    // Over the lower band and the bottom, whose rim is the sharp edge, the
    // band has no edge on the bottom: the test fails and it is a character
    // blend as well.
    const tag_t bottom = BlockFace(solid, 2, 0);
    ASSERT_NE(bottom, NULL_TAG);
    {
        Orvo::WireFrame::TopologyMemo memo;
        ShowAsBlend(memo, upper);
        GiveUnders(memo, upper, {lower, bottom});
        EXPECT_TRUE(BlendFaces::IsCharacterBlend(upper));
    }
    // Unders on one surface only (the lower band twice): the second face is
    // missing, there is nothing to intersect, and it is a character blend.
    Orvo::WireFrame::TopologyMemo memo;
    ShowAsBlend(memo, upper);
    GiveUnders(memo, upper, {lower, lower});
    EXPECT_TRUE(BlendFaces::IsCharacterBlend(upper));
}

// A connected blend is no character blend, also over a periodic under. The
// side of a 100 mm cylinder cut at 50 mm and 75 mm: the middle band, shown as
// a blend over the lower band and the top, has no edge on the top, so by its
// boundary it would be a character blend; but its upper edge runs on smoothly
// into the upper band. Shown as a blend of its own, the upper band makes the
// middle one a connected blend (no character blend), unless that edge is one
// the upper band shares with its own unders.
TEST_F(BlendFacesTest, BlendRunningOnIntoANeighbouringBlendOverAPeriodicFaceIsNoCharacterBlend) {
    const int solid = CutCylinder(
        100, 100,
        {TK_PLANE_sf_s{testsupport::Frame(0, 0, 50 * kMm)}, TK_PLANE_sf_s{testsupport::Frame(0, 0, 75 * kMm)}});
    tag_t lower = NULL_TAG, middle = NULL_TAG, upper = NULL_TAG;
    for (tag_t f : HostFacesOfClass(solid, TK_CLASS_cyl)) {
        const double zMin = BoxOf(ES_solid_ask_tavrid_tag(f)).coord[2];
        (zMin < 40 * kMm ? lower : zMin < 60 * kMm ? middle : upper) = f;
    }
    const tag_t top = BlockFace(solid, 2, 100);
    ASSERT_NE(lower, NULL_TAG);
    ASSERT_NE(middle, NULL_TAG);
    ASSERT_NE(upper, NULL_TAG);
    ASSERT_NE(top, NULL_TAG);

    enum class Upper { Plain, BlendWithoutUnders, BlendOverMiddle };
    struct Row {
        Upper upper;
        bool connected;
    };
    for (const Row row :
         {Row{Upper::Plain, false}, Row{Upper::BlendWithoutUnders, true}, Row{Upper::BlendOverMiddle, false}}) {
        Orvo::WireFrame::TopologyMemo memo;
        ShowAsBlend(memo, middle);
        GiveUnders(memo, middle, {lower, top});
        if (row.upper != Upper::Plain) ShowAsBlend(memo, upper);
        if (row.upper == Upper::BlendOverMiddle) GiveUnders(memo, upper, {middle, top});
        const int k = static_cast<int>(row.upper);
        EXPECT_EQ(BlendFaces::IsConnectedBlend(middle), row.connected) << k;
        EXPECT_EQ(BlendFaces::IsCharacterBlend(middle), !row.connected) << k;
        // The upper band built on the middle one does not run on into it: the
        // edge they share is one of its own construction edges.
        if (row.upper == Upper::BlendOverMiddle) { EXPECT_FALSE(BlendFaces::IsConnectedBlend(upper)); }
    }
}

// The sharp-edge test lets the blend's edges run within three angular
// tolerances of the sharp edge. A cylinder's side cut by a plane tilted by
// 0.02 rad about x: the upper part, shown as a blend over the lower part and
// the top, meets the top at the rim itself and the lower part along an ellipse
// whose middle (x = -4 mm) climbs at the plane's slope, 0.02 rad off the rim.
// With an angular tolerance of 0.02 / 3.15 rad the edge is not within three
// of them and the face is a character blend; with 0.02 / 2.85 rad it is, and
// the face is not. Either order of the unders gives the same.
TEST_F(BlendFacesTest, EdgesWithinThreeAngularTolerancesOfTheSharpEdgeFollowIt) {
    constexpr double kTilt = 0.02;
    const int solid = CutCylinder(
        4, 6, {TK_PLANE_sf_s{testsupport::Frame(0, 0, 5 * kMm, {{0, std::sin(kTilt), std::cos(kTilt)}}, {{1, 0, 0}})}});
    tag_t lower = NULL_TAG, upper = NULL_TAG;
    for (tag_t f : HostFacesOfClass(solid, TK_CLASS_cyl))
        (BoxOf(ES_solid_ask_tavrid_tag(f)).coord[5] > 5.5 * kMm ? upper : lower) = f;
    const tag_t top = BlockFace(solid, 2, 6);
    ASSERT_NE(lower, NULL_TAG);
    ASSERT_NE(upper, NULL_TAG);
    ASSERT_NE(top, NULL_TAG);

    const double keptTolerance = srfc1.angular_tolerance;
    struct Row {
        double divisor;
        bool character;
    };
    for (const Row row : {Row{3.15, true}, Row{2.85, false}}) {
        srfc1.angular_tolerance = kTilt / row.divisor / Orvo::Math::kRadiansPerDegree;
        for (const std::vector<tag_t>& unders : {std::vector<tag_t>{lower, top}, std::vector<tag_t>{top, lower}}) {
            Orvo::WireFrame::TopologyMemo memo;
            ShowAsBlend(memo, upper);
            GiveUnders(memo, upper, unders);
            EXPECT_EQ(BlendFaces::IsCharacterBlend(upper), row.character)
                << "tolerance 0.02 / " << row.divisor << (unders[0] == top ? ", plane first" : ", cylinder first");
        }
    }
    srfc1.angular_tolerance = keptTolerance;

    // Over the lower part and a plane the cylinder does not reach (a block's
    // face at x = 10 mm) there is no sharp edge at all: a character blend.
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, block);
    const tag_t away = BlockFace(block, 0, 10);
    ASSERT_NE(away, NULL_TAG);
    Orvo::WireFrame::TopologyMemo memo;
    ShowAsBlend(memo, upper);
    GiveUnders(memo, upper, {lower, away});
    EXPECT_TRUE(BlendFaces::IsCharacterBlend(upper));
}

// The walk for a construction face runs through the blend's unders that are
// blends: a face beneath both the blend and a blend under it is reached
// through that under, though the blend stands on it too. The two fillets of a
// block are given the unders (the kernel records them only as it makes a blend).
TEST_F(BlendFacesTest, AFaceBeneathTheBlendAndItsUnderIsReachedThroughTheUnder) {
    const double radii[2] = {2, 2};
    tag_t blends[2];
    const int block = TwoFillets(radii, blends);
    ASSERT_TRUE(blends[0] != NULL_TAG && blends[1] != NULL_TAG);
    const tag_t top = BlockFace(block, 2, 10), bottom = BlockFace(block, 2, 0);
    Orvo::WireFrame::TopologyMemo memo;
    GiveUnders(memo, blends[0], {top, blends[1]});
    GiveUnders(memo, blends[1], {top, bottom});
    EXPECT_EQ(BlendFaces::FindUnderForConstructionFace(blends[0], top), blends[1]);
    EXPECT_EQ(BlendFaces::FindUnderForConstructionFace(blends[0], bottom), blends[1]);
}

namespace {

// The kernel body of a solid cylinder (radius and height in mm, on the z axis)
// with the through holes (centre x, y and radius in mm) cut out of it.
int CylinderWithHoles(double r_mm, double h_mm, const std::vector<std::array<double, 3>>& holes) {
    TopoDS_Shape shape = BRepPrimAPI_MakeCylinder(r_mm * kMm, h_mm * kMm).Shape();
    for (const std::array<double, 3>& h : holes) {
        const gp_Ax2 axis(gp_Pnt(h[0] * kMm, h[1] * kMm, -1 * kMm), gp_Dir(0, 0, 1));
        shape = BRepAlgoAPI_Cut(shape, BRepPrimAPI_MakeCylinder(axis, h[2] * kMm, (h_mm + 2) * kMm).Shape()).Shape();
    }
    return testsupport::BodyOfShape(shape);
}

int LoopsOfType(tag_t face, int type) {
    int n = 0;
    int* loops = nullptr;
    TK_FACE_ask_loops(ES_solid_ask_tavrid_tag(face), &n, &loops);
    int count = 0;
    for (int l : TakeKernelArray(loops, n)) {
        int t = 0;
        TK_LOOP_ask_type(l, &t);
        count += t == type;
    }
    return count;
}

}  // namespace

// A blend closes on itself when it has exactly two edges, both without
// vertices, whatever its loops; otherwise when exactly two of its loops wind
// round it. Flat faces shown as blends: a ring between two circles (an outer
// and an inner loop) is closed; a disk with two round holes (three circles)
// and a square with one round hole (an outer and an inner loop) are not. A
// cylinder's side that is no blend is not, though it has two such edges.
TEST_F(BlendFacesTest, TwoEdgesWithoutVerticesCloseABlendWhateverItsLoops) {
    const int tube = CylinderWithHoles(4, 6, {{0, 0, 2}});
    const int disk = CylinderWithHoles(4, 6, {{2, 0, 1}, {-2, 0, 1}});
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10 * kMm, 10 * kMm, 10 * kMm).Shape();
    const TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5 * kMm, 5 * kMm, -1 * kMm), gp_Dir(0, 0, 1)),
                                                        1 * kMm, 12 * kMm)
                                   .Shape();
    const int square = testsupport::BodyOfShape(BRepAlgoAPI_Cut(box, drill).Shape());
    ASSERT_TRUE(tube && disk && square);
    for (int body : {tube, disk, square}) MakeHostEntities(body);
    const tag_t ring = BlockFace(tube, 2, 6), holed = BlockFace(disk, 2, 6), framed = BlockFace(square, 2, 10);
    ASSERT_TRUE(ring && holed && framed);
    // The fixtures' own shape.
    ASSERT_EQ(BlendFaces::CommonEdges(ring, ring).size(), 2u);
    ASSERT_EQ(LoopsOfType(ring, TK_LOOP_type_winding), 0);
    ASSERT_EQ(LoopsOfType(framed, TK_LOOP_type_inner), 1);
    ASSERT_EQ(LoopsOfType(framed, TK_LOOP_type_winding), 0);
    tag_t side = NULL_TAG;
    for (tag_t f : HostFacesOfClass(tube, TK_CLASS_cyl))
        if (BoxOf(ES_solid_ask_tavrid_tag(f)).coord[3] > 3 * kMm) side = f;
    ASSERT_NE(side, NULL_TAG);

    Orvo::WireFrame::TopologyMemo memo;
    for (tag_t f : {ring, holed, framed}) ShowAsBlend(memo, f);
    EXPECT_TRUE(BlendFaces::IsBlendPeriodic(ring));
    EXPECT_FALSE(BlendFaces::IsBlendPeriodic(holed));
    EXPECT_FALSE(BlendFaces::IsBlendPeriodic(framed));
    EXPECT_FALSE(BlendFaces::IsBlendPeriodic(side));
}

// Faces count by their kernel surfaces: the two bands of a cylinder's side
// cut by a plane lie on one surface.
TEST_F(BlendFacesTest, FacesOnOneSurfaceCountOnce) {
    const int solid = CutCylinder(4, 6, {TK_PLANE_sf_s{testsupport::Frame(0, 0, 3 * kMm)}});
    const std::vector<tag_t> bands = HostFacesOfClass(solid, TK_CLASS_cyl);
    ASSERT_EQ(bands.size(), 2u);
    int surfaces[2] = {0, 0};
    for (int i = 0; i < 2; ++i) TK_FACE_ask_surf(ES_solid_ask_tavrid_tag(bands[i]), &surfaces[i]);
    ASSERT_EQ(surfaces[0], surfaces[1]);
    tag_t* unique = nullptr;
    EXPECT_EQ(BlendFaces::FindFacesUniquePkSurfs(2, bands.data(), &unique), 1);
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(unique[0], bands[0]);
    EXPECT_EQ(unique[1], NULL_TAG);
    SM_free(unique);
}

// A surface closed but not periodic counts as periodic for the boundary test:
// a face shown as a blend over a sheet on a B-surface closed round its axis
// (a cylinder made a B-surface) and a plane, with no edge on either, does not
// follow their sharp edge and is a character blend.
TEST_F(BlendFacesTest, AnUnderOnAClosedSurfaceLetsTheBoundaryTestGoOn) {
    const Handle(Geom_Surface) cylinder = new Geom_RectangularTrimmedSurface(
        new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 4 * kMm), 0, 2 * M_PI, 0, 6 * kMm);
    const Handle(Geom_BSplineSurface) closed = GeomConvert::SurfaceToBSplineSurface(cylinder);
    closed->SetUNotPeriodic();
    const int sheet = testsupport::BodyOfShape(BRepBuilderAPI_MakeFace(closed, 1e-7).Shape());
    ASSERT_NE(sheet, 0);
    MakeHostEntities(sheet);
    const tag_t side = pxlook(FacesOf(sheet).at(0));
    int surface = 0;
    TK_SURF_params_s params{};
    ASSERT_EQ(TK_FACE_ask_surf(ES_solid_ask_tavrid_tag(side), &surface), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_ask_params(surface, &params), TK_ERROR_no_errors);
    ASSERT_TRUE(params.periodic[0] == TK_PARAM_periodic_closed || params.periodic[1] == TK_PARAM_periodic_closed)
        << params.periodic[0] << " " << params.periodic[1];
    ASSERT_TRUE(params.periodic[0] != TK_PARAM_periodic_yes && params.periodic[1] != TK_PARAM_periodic_yes);

    const int block = testsupport::SolidBlockMm(10);
    MakeHostEntities(block);
    const tag_t away = BlockFace(block, 2, 10), plane = BlockFace(block, 2, 0);
    Orvo::WireFrame::TopologyMemo memo;
    ShowAsBlend(memo, away);
    GiveUnders(memo, away, {side, plane});
    EXPECT_TRUE(BlendFaces::IsCharacterBlend(away));
}

// The kernel body of a solid cylinder (radius 4 mm, height 6 mm, on the z
// axis) whose side is imprinted by a step: the plane z = 5 mm where y > 1 mm,
// the plane z = 3 mm + x / 10 where y < 1 mm, and the wall y = 1 mm between
// them. The side falls into two faces that meet along two upright lines, the
// arc at z = 5 and the tilted arc, which the side's seam (at x = 4 mm) cuts
// into a short piece and a long one.
int SteppedCylinder() {
    const TopoDS_Shape solid = BRepPrimAPI_MakeCylinder(4 * kMm, 6 * kMm).Shape();
    const auto at = [](double x, double y, double z) { return gp_Pnt(x * kMm, y * kMm, z * kMm); };
    const auto quad = [](const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c, const gp_Pnt& d) {
        return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakePolygon(a, b, c, d, Standard_True).Wire()).Face();
    };
    TopoDS_Compound step;
    BRep_Builder builder;
    builder.MakeCompound(step);
    builder.Add(step, quad(at(-10, 1, 5), at(10, 1, 5), at(10, 10, 5), at(-10, 10, 5)));
    builder.Add(step, quad(at(-10, 1, 2), at(10, 1, 4), at(10, 1, 5), at(-10, 1, 5)));
    builder.Add(step, quad(at(-10, -10, 2), at(10, -10, 4), at(10, 1, 4), at(-10, 1, 2)));
    BRepAlgoAPI_Section section(solid, step, Standard_False);
    section.ComputePCurveOn1(Standard_True);
    section.Approximation(Standard_True);
    section.Build();
    TopTools_ListOfShape arguments, tools;
    arguments.Append(solid);
    for (TopExp_Explorer ex(section.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) tools.Append(ex.Current());
    BRepAlgoAPI_Splitter split;
    split.SetArguments(arguments);
    split.SetTools(tools);
    split.Build();
    return split.IsDone() ? testsupport::BodyOfShape(split.Shape()) : 0;
}

// The common edges of two faces are the second face's edges that the first
// has too, in the second face's order. The two faces of a stepped cylinder's
// side share five edges, which each face lists in an order of its own: the
// lower face begins with the long piece of the tilted arc, the upper face with
// the short piece. Only the first common edge of a blend with each under is put
// to the sharp-edge test: the upper face, shown as a blend over the lower face
// and the top, is tried at the long piece, whose middle climbs 0.1 rad off the
// rim where those two meet (the short piece's middle, 0.013 rad, would be within
// three angular tolerances), so it does not follow the rim and is a character
// blend.
TEST_F(BlendFacesTest, CommonEdgesComeInTheSecondFacesOrderAndTheFirstIsTriedForTheSharpEdge) {
    const int solid = SteppedCylinder();
    ASSERT_NE(solid, 0);
    MakeHostEntities(solid);
    tag_t lower = NULL_TAG, upper = NULL_TAG;
    for (tag_t f : HostFacesOfClass(solid, TK_CLASS_cyl))
        (BoxOf(ES_solid_ask_tavrid_tag(f)).coord[5] > 5.5 * kMm ? upper : lower) = f;
    const tag_t top = BlockFace(solid, 2, 6);
    ASSERT_TRUE(lower && upper && top);
    const auto sharedInOrderOf = [](tag_t face, tag_t other) {
        std::vector<tag_t> edges;
        const std::vector<tag_t> theirs = Orvo::WireFrame::HostEdgesOfFace(other);
        for (tag_t e : Orvo::WireFrame::HostEdgesOfFace(face))
            if (std::find(theirs.begin(), theirs.end(), e) != theirs.end()) edges.push_back(e);
        return edges;
    };
    const std::vector<tag_t> lowerOrder = sharedInOrderOf(lower, upper), upperOrder = sharedInOrderOf(upper, lower);
    // The fixture's own shape: five shared edges, the lists starting with the
    // long and the short piece of the tilted arc.
    ASSERT_EQ(lowerOrder.size(), 5u);
    const auto box = [](tag_t edge) { return BoxOf(ES_solid_ask_tavrid_tag(edge)); };
    const auto xSpan = [&](tag_t edge) { return (box(edge).coord[3] - box(edge).coord[0]) / kMm; };
    ASSERT_LT(box(lowerOrder.front()).coord[5], 4 * kMm);
    ASSERT_LT(box(upperOrder.front()).coord[5], 4 * kMm);
    ASSERT_GT(xSpan(lowerOrder.front()), 7.9);
    ASSERT_LT(xSpan(upperOrder.front()), 0.2);

    EXPECT_EQ(BlendFaces::CommonEdges(upper, lower), lowerOrder);
    EXPECT_EQ(BlendFaces::CommonEdges(lower, upper), upperOrder);
    Orvo::OM::Set* common = OM_create_tag_set();
    BlendFaces::AddCommonEdges(upper, lower, common);
    std::vector<tag_t> members;
    for (int i = 0; i < OM_ask_set_size(common); ++i) members.push_back(common->Member(i));
    OM_delete_object(common);
    EXPECT_EQ(members, lowerOrder);

    Orvo::WireFrame::TopologyMemo memo;
    ShowAsBlend(memo, upper);
    GiveUnders(memo, upper, {lower, top});
    EXPECT_TRUE(BlendFaces::IsCharacterBlend(upper));
}

}  // namespace
