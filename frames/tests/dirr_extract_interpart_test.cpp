// Extracted directions across parts: their defining data, when a save-as of the
// parent's part is seen, which references may move to the source instance of the
// transform's context, and what a copy of a linked direction reads.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "core/interpart.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "testsupport/entities.h"
#include "testsupport/expect.h"
#include "testsupport/interpart.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "xforms/xform.h"

using namespace Orvo;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;

class InterpartDirections : public ::testing::Test, protected testsupport::InterpartParts {
protected:
    InterpartDirections() : InterpartParts("ip_dirs") {}
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }

    // An extracted direction of the assembly, not evaluated (the test transforms
    // carry no matrix).
    tag_t Extracted(tag_t parent, tag_t xform) {
        const tag_t dirr = DIRR__create(assembly.Tag(), DIRR_extract_parmsClassId);
        auto* parms = Parms(dirr);
        parms->SetDir(parent);
        parms->SetXform(xform);
        SO_update_called_from_create(dirr, SO_update_dont_update);
        return dirr;
    }
    static DIRR_extract_parms* Parms(tag_t dirr) { return static_cast<DIRR_extract_parms*>(SO_ask_parms(dirr)); }
    static tag_t Plain(tag_t part, Math::Point3 p, Math::Vector3 d) {
        return DIRR_create_doubles(part, SO_update_within_modeling, p, d);
    }
};

}  // namespace

TEST_F(InterpartDirections, DefiningDataIsTheParentWithItsTransform) {
    const tag_t parent = Plain(source.Tag(), {}, {1, 0, 0});
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    tag_t* parents = nullptr;
    tag_t* transforms = nullptr;
    ASSERT_EQ(Parms(Extracted(parent, xform))->ask_extract_defining_data(&parents, &transforms), 1);
    EXPECT_EQ(parents[0], parent);
    EXPECT_EQ(transforms[0], xform);
    SM_free(parents);
    SM_free(transforms);
    // The interpart services read it: the defining entity and its transform.
    const tag_t linked = Extracted(parent, xform);
    tag_t entity = NULL_TAG, through = NULL_TAG;
    IP_ask_data_of_extract_so(linked, &entity, &through);
    EXPECT_EQ(entity, parent);
    EXPECT_EQ(through, xform);
}

TEST_F(InterpartDirections, SaveAsOfTheParentsPart) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t inSource = Plain(source.Tag(), {}, {1, 0, 0});
    const tag_t moved = Plain(elsewhere.Tag(), {}, {1, 0, 0});

    const tag_t linked = Extracted(moved, xform);
    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(Parms(Extracted(inSource, xform)), Parms(linked), moved, instance);
    int count = 0;
    tag_t* objects = nullptr;
    tag_t* instances = nullptr;

    // A transform held in the parent's own part ends the question (an extracted
    // axis asks the interpart services even then).
    const tag_t local = xforms.NewXform(elsewhere.Tag(), source.Tag());
    count = 0;
    objects = instances = nullptr;
    EXPECT_FALSE(Parms(Extracted(moved, local))->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 0);

    // Tombstone references, or a parent that is itself defined, leave the base's answer.
    RM_set_tombstone_refs_state(linked, true);
    EXPECT_FALSE(Parms(linked)->detect_save_as(&objects, &instances, &count));
    const tag_t definedParent = Extracted(moved, NULL_TAG);
    EXPECT_FALSE(Parms(Extracted(definedParent, xform))->detect_save_as(&objects, &instances, &count));
    // So does one defined in the moved part itself.
    const tag_t definedElsewhere = DIRR_create_extract(elsewhere.Tag(), SO_update_within_modeling, moved, NULL_TAG);
    EXPECT_FALSE(Parms(Extracted(definedElsewhere, xform))->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(objects, nullptr);
}

TEST_F(InterpartDirections, OnlyTheOwnParentReferenceMovesToTheSourceInstance) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t parent = Plain(elsewhere.Tag(), {}, {1, 0, 0});
    DIRR_extract_parms* parms = Parms(Extracted(parent, xform));
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, 56, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 56, false, xform));
    // Other askers, and other references, get the base's answer: an object of the
    // class referred to now.
    OM::Object* other = TAG_ask_pointer_of_tag(instance);
    EXPECT_FALSE(parms->can_reference_be_reassociated(other, 56, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 0, false, instance));
    const tag_t anotherDirection = Plain(elsewhere.Tag(), {}, {0, 1, 0});
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, false, anotherDirection));
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, true, anotherDirection));  // the flag plays no part
}

// A copy of a linked direction keeps reading the parent of the other part, and
// through the copy of its transform when the paste made one.
TEST_F(InterpartDirections, CopyOfALinkedDirectionReadsTheTransformsCopy) {
    CONTEXT_set_root_part_quiet(assembly.Tag());
    CONTEXT_set_work_part(assembly.Tag());
    const Math::Point3 origin{0, 0, 0};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const Math::Point3 moved{5, 0, 0};
    const Math::Vector3 yx{0, 1, 0}, ymx{-1, 0, 0};
    const tag_t parent = Plain(source.Tag(), {1, 0, 0}, {1, 0, 0});
    const tag_t frame = XFORM_create_doubles(assembly.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    const tag_t turned = XFORM_create_doubles(assembly.Tag(), SO_update_within_modeling, &moved, &yx, &ymx, 1.0);
    const tag_t linked = DIRR_create_extract(assembly.Tag(), SO_update_within_modeling, parent, frame);
    ExpectNear3(DIRR_ask_point(linked), 1, 0, 0, kClose);

    CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), frame, turned);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, linked, &copy), 0);
    EXPECT_TRUE(CMCP_ask_paste_failures(closure).empty());
    CMCP_delete_closure(closure);
    ASSERT_TRUE(DIRR_is_of_subclass(copy, DIRR_extract_parmsClassId));
    EXPECT_EQ(Parms(copy)->ask_direction(), parent);
    EXPECT_EQ(Parms(copy)->GetXform(), turned);
    SO_update_called_from_create(copy, SO_update_within_modeling);
    // The copied frame at (5, 0, 0) with rows X (0, 1, 0) and Y (-1, 0, 0) takes a
    // vector v to (X.v, Y.v, Z.v): x becomes -y.
    ExpectNear3(DIRR_ask_point(copy), 5, -1, 0, kClose);
    ExpectNear3(DIRR_ask_direction(copy), 0, -1, 0, kClose);
}
