// Frames that links go through: an assembly-context frame takes its context's
// transform and offers the context's change as its delta; whether it is a smart
// one; its copy for a new dependent object; the per-part identity frame; the
// shadow promotion query; the anchor of extracted objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/interpart.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/component_link.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"

using namespace Orvo;
using testsupport::ExpectNear3;
using testsupport::ScratchPart;

namespace {

constexpr double kClose = 1e-12;

// The component's placement: a quarter turn about Z, then a move by (10, 20, 30).
constexpr double kPlacement[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};

class LinkFrames : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        XFORM_init_module();
        instance = OCC_create_instance(assembly.Tag(), component.Tag(), kPlacement, "C");
        CONTEXT_set_work_part(assembly.Tag());
        CONTEXT_set_root_part_quiet(assembly.Tag());
        link.emplace(assembly.Tag(), instance);
        context = link->Context();
    }
    tag_t LinkFrame() { return link->NewFrame(); }

    ScratchPart component{"xlink_component.prt"};
    ScratchPart assembly{"xlink_assembly.prt"};
    tag_t instance = NULL_TAG;
    std::optional<testsupport::ComponentLink> link;
    XFORM_assy_context* context = nullptr;
};

}  // namespace

// The frame is the context's transform; after the component moves, its delta is
// the move, and the frame follows at its update.
TEST_F(LinkFrames, AssemblyContextFrameFollowsItsContext) {
    const tag_t xform = LinkFrame();
    const MTX4_s m = XFORM_ask_xform(xform);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], kPlacement[i], kClose) << i;
    EXPECT_TRUE(XFORM_has_update_delta(xform));

    double moved[16];
    std::copy(kPlacement, kPlacement + 16, moved);
    moved[3] += 100;
    OCC_set_instance_transform(instance, moved);
    context->UpdateTransformation();
    UPDATE_log_object_to_update(context);
    UPDATE_log_entity_to_update(xform);
    const MTX4_s delta = XFORM_ask_delta(xform);
    double p[3] = {1, 2, 3}, q[3];
    MTX4_transform_point(&delta, p, q);
    ExpectNear3(q, 101, 2, 3, kClose);
    UPDATE_do_update();
    ExpectNear3(XFORM_ask_point(xform), 110, 20, 30, kClose);
}

// Only a loaded assembly-context frame with a sound context is smart; it names the
// group of its source part; a copy goes through the same context, which counts one
// more user.
TEST_F(LinkFrames, SmartQueryAndCopy) {
    const tag_t xform = LinkFrame();
    const Math::Point3 origin{};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t dumb = XFORM_create_doubles(assembly.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    EXPECT_TRUE(XFORM_is_smart_assy_context_xform(xform));
    EXPECT_FALSE(XFORM_is_smart_assy_context_xform(dumb));
    EXPECT_FALSE(XFORM_is_smart_assy_context_xform(NULL_TAG));
    EXPECT_FALSE(XFORM_is_smart_assy_context_xform(OM_ask_tombstone_tag()));
    // The group the context's source part belongs to; none for a frame without context.
    EXPECT_EQ(XFORM_assy_context_ask_to_part(xform), OM_ask_root_object_group(TAG_ask_pointer_of_tag(component.Tag())));
    EXPECT_NE(XFORM_assy_context_ask_to_part(xform), OM_ask_root_object_group(TAG_ask_pointer_of_tag(assembly.Tag())));
    EXPECT_EQ(XFORM_assy_context_ask_to_part(dumb), 0);

    const int users = context->GetReferenceCount();
    const tag_t copy = XFORM_copy_assy_context_xform(xform, SO_update_within_modeling);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(XFORM_ask_assy_context_of_xform(copy), context->ask_tag());
    EXPECT_EQ(context->GetReferenceCount(), users + 1);
    ExpectNear3(XFORM_ask_point(copy), 10, 20, 30, kClose);
    EXPECT_EQ(XFORM_copy_assy_context_xform(dumb, SO_update_within_modeling), NULL_TAG);
    EXPECT_EQ(XFORM_copy_assy_context_xform(NULL_TAG, SO_update_within_modeling), NULL_TAG);
    // Not while the frame's part is loaded only in part.
    const tag_t holder = PART_ask_part_of_object(xform);
    PART_set_partially_loaded(holder, true);
    EXPECT_EQ(XFORM_copy_assy_context_xform(xform, SO_update_within_modeling), NULL_TAG);
    PART_set_partially_loaded(holder, false);
    EXPECT_EQ(context->GetReferenceCount(), users + 1);
    // A user let go of when none is counted leaves the count at 0.
    context->SetReferenceCount(0);
    context->OnReferenceDeleted();
    EXPECT_EQ(context->GetReferenceCount(), 0);
    context->SetReferenceCount(users + 1);

    // A broken context (a null path entry) is no smart one.
    context->SetNthInstanceInPath(0, NULL_TAG);
    EXPECT_FALSE(XFORM_is_smart_assy_context_xform(xform));
    // A frame whose definition names no context any more copies to nothing.
    static_cast<XFORM_assy_context_parms*>(SO_ask_parms(copy))->SetContext(NULL_TAG);
    EXPECT_EQ(XFORM_copy_assy_context_xform(copy, SO_update_within_modeling), NULL_TAG);
}

// A per-part frame is the absolute frame whatever it was made with, and has no
// change to offer; neither it nor an assembly-context frame is a shadow promotion.
TEST_F(LinkFrames, PerPartFrameAndShadowPromotionQuery) {
    const tag_t pilo = XFORM__create(assembly.Tag(), XFORM_pilo_parmsClassId);
    const Math::Point3 origin{5, 6, 7};
    XFORM__set_point(pilo, &origin);
    SO_update_called_from_create(pilo, SO_update_within_modeling);
    ExpectNear3(XFORM_ask_point(pilo), 0, 0, 0, 0.0);
    ExpectNear3(XFORM_ask_x_direction(pilo), 1, 0, 0, 0.0);
    EXPECT_TRUE(XFORM_is_pilo_xform(pilo));
    EXPECT_FALSE(XFORM_is_xform_dumb(pilo));
    EXPECT_FALSE(XFORM_has_update_delta(pilo));

    const tag_t prom = XFORM__create(assembly.Tag(), XFORM_shadow_prom_parmsClassId);
    EXPECT_TRUE(XFORM_is_shadow_prom_xform(prom));
    EXPECT_FALSE(XFORM_is_shadow_prom_xform(pilo));
    EXPECT_FALSE(XFORM_is_shadow_prom_xform(LinkFrame()));
    EXPECT_FALSE(XFORM_is_shadow_prom_xform(NULL_TAG));
}

// The anchor of an extracted object through a matrix of scale 2 (last row
// 0, 0, 0, 2): the gated form scales the rotated point before adding the origin,
// the older form divides the homogeneous image by 2.
TEST(ExtractAnchor, TwoFormulasBehindTheGate) {
    MTX4_s m;
    MTX4_identity(&m);
    m.m[0] = 0, m.m[1] = -1, m.m[4] = 1, m.m[5] = 0;  // R p = (-y, x, z)
    m.m[3] = 10, m.m[7] = 20, m.m[11] = 30, m.m[15] = 2;
    const Math::Point3 p{1, 2, 3};
    ExpectNear3(XFORM_carry_extract_anchor(m, p, true), 10 - 4, 20 + 2, 30 + 6, 0.0);
    ExpectNear3(XFORM_carry_extract_anchor(m, p, false), (10 - 2) / 2.0, (20 + 1) / 2.0, (30 + 3) / 2.0, 0.0);
    m.m[15] = 1;
    ExpectNear3(XFORM_carry_extract_anchor(m, p, true), 8, 21, 33, 0.0);
    ExpectNear3(XFORM_carry_extract_anchor(m, p, false), 8, 21, 33, 0.0);
}
