// The virtual sharp edge of a blend found from the edge it rounded: through the
// edge's reference and the face references of the blend feature that use it, to
// the first blend face; edges without a used reference and faces that are no
// blend give none.
#include <gtest/gtest.h>

#include "blend_fixture.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/virtual_blend_curves.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "testsupport/entities.h"
#include "text/blend_faces.h"
#include "text/edge_virtual_blend.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using namespace blendfixture;
using namespace Orvo::WireFrame;

class EdgeVirtualBlendTest : public BlendPartTest {
protected:
    // A 10 mm block whose top edge along x was referenced by the block's feature
    // and then rounded with 2 mm by a blend feature.
    void SetUp() override {
        BlendPartTest::SetUp();
        block = testsupport::SolidBlockMm(10);
        MakeHostEntities(block);
        int kernelEdge = KernelEdge(block, 0, 10, 10, 10, 10, 10);
        ASSERT_NE(kernelEdge, 0);
        edge = pxlook(kernelEdge);
        eref = EREF_create(edge, FREC_create(part, 1), NULL_TAG);
        ASSERT_EQ(TK_BODY_blend_edges(block, 1, &kernelEdge, 2 * kMm), TK_ERROR_no_errors);
        MakeHostEntities(block);
        blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
        top = BlockFace(block, 2, 10);
        blendFeature = FREC_create(part, 2);
    }
    tag_t Uses(tag_t face) {
        const tag_t fref = FREF_create(face, blendFeature);
        EREF_add_used_by_fref(eref, fref);
        return fref;
    }
    int block = 0;
    tag_t edge = NULL_TAG, eref = NULL_TAG, blend = NULL_TAG, top = NULL_TAG, blendFeature = NULL_TAG;
};

// Faces that are no blend are passed over; the blend's sharp edge is made in the
// work part and runs where the rounded edge ran.
TEST_F(EdgeVirtualBlendTest, TheFirstBlendFaceThatUsesTheEdgeGetsASharpEdge) {
    Uses(top);
    Uses(blend);
    const tag_t curve = EdgeFindVirtualBlendCurve(edge);
    ASSERT_NE(curve, NULL_TAG);
    EXPECT_TRUE(CurveIsVirtualBlendCurve(curve));
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), blend);
    EXPECT_EQ(RM_ask_rm_part_of_entity(curve), CONTEXT_ask_work_part());
    EXPECT_EQ(SO_ask_update_option(curve), SO_update_within_modeling);
    ExpectAlongSegment(curve, {0, 10, 10}, {10, 10, 10});

    // A second call makes a second curve on the same blend, without looking for
    // the first.
    const tag_t again = EdgeFindVirtualBlendCurve(edge);
    ASSERT_NE(again, NULL_TAG);
    EXPECT_NE(again, curve);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(again), blend);
}

// No edge, an edge without a reference, a reference no face uses (or whose users
// are gone), and users none of which is a blend: no curve, nothing made.
TEST_F(EdgeVirtualBlendTest, NoCurveWithoutAUsedReferenceOrABlendFace) {
    const int curves = testsupport::CountOfType(part, 3);
    EXPECT_EQ(EdgeFindVirtualBlendCurve(NULL_TAG), NULL_TAG);
    EXPECT_EQ(EdgeFindVirtualBlendCurve(pxlook(KernelEdge(block, 0, 0, 0, 10, 0, 0))), NULL_TAG);
    EXPECT_EQ(EdgeFindVirtualBlendCurve(edge), NULL_TAG);  // referenced, not used
    const tag_t gone = Uses(blend);
    OM_delete_object_of_tag(gone);
    EXPECT_EQ(EdgeFindVirtualBlendCurve(edge), NULL_TAG);
    Uses(top);
    Uses(BlockFace(block, 1, 10));
    EXPECT_EQ(EdgeFindVirtualBlendCurve(edge), NULL_TAG);
    EXPECT_EQ(EdgeFindVirtualBlendCurve(top), NULL_TAG);  // a face: its reference is no edge reference
    EXPECT_EQ(testsupport::CountOfType(part, 3), curves);
}


// A character blend is passed over: the larger of two fillets of another block
// shown as built on each other (the radii 3 and 1 mm) uses the edge first, the
// block's own fillet after it; the sharp edge stands on the latter.
TEST_F(EdgeVirtualBlendTest, ACharacterBlendIsPassedOver) {
    const double radii[2] = {3, 1};
    tag_t fillets[2];
    const int other = TwoFillets(radii, fillets);
    ASSERT_TRUE(fillets[0] != NULL_TAG && fillets[1] != NULL_TAG);
    TopologyMemo memo;
    GiveUnders(memo, fillets[0], {BlockFace(other, 2, 10), fillets[1]});
    GiveUnders(memo, fillets[1], {BlockFace(other, 2, 0), fillets[0]});
    ASSERT_TRUE(BlendFaces::IsCharacterBlend(fillets[0]));
    Uses(fillets[0]);
    Uses(blend);
    const tag_t curve = EdgeFindVirtualBlendCurve(edge);
    ASSERT_NE(curve, NULL_TAG);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), blend);
}

// A corner blend is passed over: the quarter-circle edge where a first fillet
// meets an end face, rounded by a second fillet that stands on three planes, is
// used by the second fillet's torus (a corner blend) and by the first fillet.
TEST_F(EdgeVirtualBlendTest, ACornerBlendIsPassedOver) {
    const int body = RoundedBlock(3);
    MakeHostEntities(body);
    int n = 0;
    int* a = nullptr;
    TK_BODY_ask_edges(body, &n, &a);
    int arc = 0;
    for (int e : TakeKernelArray(a, n)) {
        const TK_BOX_s b = BoxOf(e);
        if (Near(b.coord[0], 10 * kMm) && Near(b.coord[3], 10 * kMm) && Near(b.coord[1], 7 * kMm) &&
            Near(b.coord[2], 7 * kMm))
            arc = e;
    }
    ASSERT_NE(arc, 0);
    const tag_t arcEdge = pxlook(arc);
    const tag_t arcRef = EREF_create(arcEdge, FREC_create(part, 3), NULL_TAG);
    ASSERT_EQ(TK_BODY_blend_edges(body, 1, &arc, 1 * kMm), TK_ERROR_no_errors);
    MakeHostEntities(body);
    const std::vector<tag_t> tori = HostFacesOfClass(body, TK_CLASS_torus);
    ASSERT_EQ(tori.size(), 1u);
    tag_t first = NULL_TAG;
    for (int f : FacesOf(body))
        if (SurfaceClass(f) == TK_CLASS_cyl && Near(BoxOf(f).coord[0], 0)) first = pxlook(f);
    ASSERT_NE(first, NULL_TAG);
    for (tag_t face : {tori[0], first}) EREF_add_used_by_fref(arcRef, FREF_create(face, blendFeature));
    const tag_t curve = EdgeFindVirtualBlendCurve(arcEdge);
    ASSERT_NE(curve, NULL_TAG);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), first);
}

}  // namespace
