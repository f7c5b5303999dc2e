// What a virtual sharp edge's definition keeps between evaluations, what a
// creation hands back when it cannot be run, and what the queries answer at
// the edges of what they are given.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../src/blend_topology.h"
#include "bedrock/om_class.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "virtual_blend_edge_fixture.h"

namespace {

using namespace blendfixture;
using namespace vbedgefixture;
using namespace Orvo::WireFrame;

// An under without a host face (a face of a body the part does not show) is
// no face to compare: the stored faces stay as they are and nothing is logged.
TEST_F(VirtualBlendEdgeTest, AnUnderWithoutHostFaceLeavesTheStoredFaces) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    VirtualBlendEdgeParms* parms = Definition(curve);
    ASSERT_EQ(parms->GetNumConstructionFaces(), 2);
    const tag_t stored[2] = {parms->GetConstructionFace(0), parms->GetConstructionFace(1)};
    const int loose = testsupport::SolidBlockMm(5);
    TopologyMemo memo;
    const int kernelBlend = ES_solid_ask_tavrid_tag(blend);
    std::vector<int>& unders = memo.IndexOf(kernelBlend)->blendUnders[kernelBlend];
    unders = {ES_solid_ask_tavrid_tag(stored[0]), testsupport::FacesOf(loose).at(0)};
    OM_set_undo_mark();
    EXPECT_EQ(parms->FindConstructionFaces(nullptr), 2);
    EXPECT_EQ(parms->GetConstructionFace(0), stored[0]);
    EXPECT_EQ(parms->GetConstructionFace(1), stored[1]);
    EXPECT_EQ(parms->GetOmFlags() & Orvo::OM::kOmFlagLogged, 0u);
}

// A failure of the creation that is none of the family's travels on as it is:
// an update option the host does not know is refused by the host, no code is
// answered and nothing is left.
TEST_F(VirtualBlendEdgeTest, CreationRaisesAFailureOutsideTheFamily) {
    RoundBlock();
    const std::size_t objects = OM_ask_object_count();
    tag_t curve = 7;
    const int code = testsupport::CodeOf(
        [&] { CreateVirtualBlendCurve(part, static_cast<SO_update_option_t>(7), blend, 0.0, &curve); });
    EXPECT_EQ(code, DOCU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(curve, NULL_TAG);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// In an assembly the curve stands for its occurrence under the work
// occurrence only where it has one; an occurrence asked for is taken as it
// is, also under another instance than the work occurrence.
TEST_F(VirtualBlendEdgeTest, TheBlendFaceInTheWorkOccurrenceOnlyWhereTheCurveHasOne) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    testsupport::ScratchPart assembly("virtual_blend_two_blocks.prt");
    const double here[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double there[16] = {1, 0, 0, 50, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly.Tag(), part, here, "first");
    OCC_create_instance(assembly.Tag(), part, there, "second");
    const std::vector<tag_t> instances = OCC_ask_children_of_part_occ(
        OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly.Tag())));
    ASSERT_EQ(instances.size(), 2u);
    CONTEXT_set_root_part_quiet(assembly.Tag());
    CONTEXT_set_work_occ(instances[0]);
    // Not yet an occurrence under the work occurrence: the curve's own face.
    EXPECT_EQ(OCC_find_occurrence(instances[0], curve), NULL_TAG);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(curve), blend);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(NULL_TAG), NULL_TAG);
    // The occurrence under the other instance answers its own face there, also
    // once the curve has one under the work occurrence.
    const tag_t first = OCC_establish_occurrence(instances[0], curve);
    ASSERT_NE(first, NULL_TAG);
    const tag_t second = OCC_establish_occurrence(instances[1], curve);
    ASSERT_NE(second, NULL_TAG);
    const tag_t faceThere = OCC_map_object(blend, second);
    EXPECT_EQ(VirtualBlendCurveAskBlendFace(second), faceThere);
    EXPECT_NE(OCC_map_object(blend, first), faceThere);
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_root_part_quiet(part);
}

// The face queries: a blend face keeps its curve also without a kernel face;
// a construction face, which the definition refers to as well, has none.
TEST_F(VirtualBlendEdgeTest, OnlyTheBlendFaceHasTheCurve) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(top), NULL_TAG);
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(side), NULL_TAG);
    const int kernelBlend = ES_solid_ask_tavrid_tag(blend);
    PX_set_ptag_of_zw_eid(blend, 0);
    EXPECT_TRUE(VirtualBlendEdgeParms::FaceHasVirtualBlendCurve(blend));
    EXPECT_EQ(VirtualBlendEdgeParms::FaceAskVirtualBlendCurve(blend), curve);
    PX_set_ptag_of_zw_eid(blend, kernelBlend);
}

// Curves that are no virtual sharp edge: a line is not asked for its type, no
// edge array is handed out (whatever the pointer held), and a tag without a
// curve projects nothing.
TEST_F(VirtualBlendEdgeTest, OtherCurvesAnswerNothing) {
    RoundBlock();
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    EXPECT_TRUE(VirtualBlendEdgeParms::VirtualBlendCurveIsLine(curve));
    const double ends[6] = {0, 0, 0, 5, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_FALSE(VirtualBlendEdgeParms::VirtualBlendCurveIsLine(line));
    tag_t held = 5;
    for (tag_t asked : {line, curve}) {
        int n = 7;
        tag_t* edges = &held;
        VirtualBlendEdgeParms::VirtualBlendCurveFindEdges(asked, &n, &edges);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(edges, nullptr);
    }
    // A sharp edge not evaluated yet has no construction faces: none, no array.
    const tag_t unevaluated = Create(SO_update_dont_update);
    tag_t* faces = &held;
    EXPECT_EQ(VirtualBlendEdgeParms::VirtualBlendCurveAskFaces(unevaluated, &faces), 0);
    EXPECT_EQ(faces, nullptr);
    // Nor any trim object: near any point, no face and no end met.
    int n = 0;
    VirtualBlendEdgeParms::VirtualBlendCurveFindFacesNearPoint(unevaluated, Orvo::Math::Point3{0, 0, 0}, &n, &faces);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(faces[0], NULL_TAG);
    SM_free(faces);
    double t = 3;
    Orvo::Math::Point3 foot{1, 2, 3};
    VirtualBlendEdgeParms::PointProjToVirtualBlendCurve(Orvo::Math::Point3{4, 12, 13}, top, &t, &foot);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(foot.z, 3);
}

// The closest point of a curve that turns: the rim's circle (radius 4 at
// height 6) under a point off its plane, on the radius through the point.
TEST_F(VirtualBlendEdgeTest, APointProjectsOntoTheCircleAlongItsRadius) {
    const int body = RoundedRimCylinder();
    MakeHostEntities(body);
    blend = HostFacesOfClass(body, TK_CLASS_torus).at(0);
    const tag_t curve = Create();
    ASSERT_NE(curve, NULL_TAG);
    double t = 0;
    Orvo::Math::Point3 foot{};
    VirtualBlendEdgeParms::PointProjToVirtualBlendCurve(Orvo::Math::Point3{4, 1, 9}, curve, &t, &foot);
    const double r = 4 / std::hypot(4.0, 1.0);
    EXPECT_NEAR(foot.x, 4 * r, 1e-6);
    EXPECT_NEAR(foot.y, 1 * r, 1e-6);
    EXPECT_NEAR(foot.z, 6, 1e-6);
    // A point entity there projects from its coordinates.
    const double at[3] = {4, 1, 9};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    foot = Orvo::Math::Point3{};
    VirtualBlendEdgeParms::PointProjToVirtualBlendCurve(point, curve, &t, &foot);
    EXPECT_NEAR(foot.x, 4 * r, 1e-6);
    EXPECT_NEAR(foot.y, 1 * r, 1e-6);
    EXPECT_NEAR(foot.z, 6, 1e-6);
}

}  // namespace
