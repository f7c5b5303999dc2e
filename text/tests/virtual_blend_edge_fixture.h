// The fixture of the virtual sharp edge tests: a part whose 10 mm block has its
// top edge rounded (the blend face and the planes under it), the sharp edge
// made on that blend, and the definition of such a curve.
#pragma once

#include <gtest/gtest.h>

#include "blend_fixture.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/virtual_blend_curves.h"
#include "docu/so.h"
#include "testsupport/part.h"

namespace vbedgefixture {

using namespace blendfixture;
using namespace Orvo::WireFrame;

inline VirtualBlendEdgeParms* Definition(tag_t curve) { return static_cast<VirtualBlendEdgeParms*>(SO_ask_parms(curve)); }

class VirtualBlendEdgeTest : public BlendPartTest {
protected:
    // The rounded block, its blend face and the planes under it.
    void RoundBlock(double size_mm = 10, double r_mm = 2) {
        block = testsupport::SolidBlockMm(size_mm);
        int edge = KernelEdge(block, 0, size_mm, size_mm, size_mm, size_mm, size_mm);
        ASSERT_EQ(TK_BODY_blend_edges(block, 1, &edge, r_mm * kMm), TK_ERROR_no_errors);
        MakeHostEntities(block);
        blend = HostFacesOfClass(block, TK_CLASS_cyl).at(0);
        top = BlockFace(block, 2, size_mm);
        side = BlockFace(block, 1, size_mm);
    }
    tag_t Create(SO_update_option_t option = SO_update_within_modeling) {
        tag_t curve = 7;
        EXPECT_EQ(CreateVirtualBlendCurve(part, option, blend, 0.0, &curve), 0);
        return curve;
    }
    int block = 0;
    tag_t blend = NULL_TAG, top = NULL_TAG, side = NULL_TAG;
};

}  // namespace vbedgefixture
