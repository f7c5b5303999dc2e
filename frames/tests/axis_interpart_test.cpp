// Extracted axes and datum axes across parts: when a save-as of the parent's
// part is seen, and which references may move to the source instance of the
// transform's context.
#include <gtest/gtest.h>

#include "bedrock/memory.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/AXIS.h"
#include "frames/DAXIS.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "testsupport/entities.h"
#include "testsupport/interpart.h"
#include "testsupport/part.h"

using namespace Orvo;

namespace {

class InterpartAxes : public ::testing::Test, protected testsupport::InterpartParts {
protected:
    InterpartAxes() : InterpartParts("ip_axes") {}
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }

    // An extracted axis of the assembly, not evaluated (the test transforms carry
    // no matrix).
    tag_t Extracted(tag_t parent, tag_t xform) {
        const tag_t axis = AXIS__create(assembly.Tag(), AXIS_extract_parmsClassId);
        auto* parms = Parms(axis);
        parms->SetAxis(parent);
        parms->SetXform(xform);
        SO_update_called_from_create(axis, SO_update_dont_update);
        return axis;
    }
    static AXIS_extract_parms* Parms(tag_t axis) { return static_cast<AXIS_extract_parms*>(SO_ask_parms(axis)); }
    // An extracted datum axis of the assembly, likewise not evaluated.
    tag_t ExtractedDatumAxis(tag_t parent, tag_t xform) {
        const tag_t daxis = DAXIS__create(assembly.Tag(), DAXIS_extract_parmsClassId);
        auto* parms = DatumAxisParms(daxis);
        parms->SetDaxis(parent);
        parms->SetXform(xform);
        SO_update_called_from_create(daxis, SO_update_dont_update);
        return daxis;
    }
    static DAXIS_extract_parms* DatumAxisParms(tag_t daxis) {
        return static_cast<DAXIS_extract_parms*>(SO_ask_parms(daxis));
    }
};

}  // namespace

TEST_F(InterpartAxes, SaveAsOfTheParentsPart) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t inSource = AXIS_create_doubles(source.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    const tag_t moved = AXIS_create_doubles(elsewhere.Tag(), SO_update_within_modeling, {}, {1, 0, 0});

    const tag_t linked = Extracted(moved, xform);
    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(Parms(Extracted(inSource, xform)), Parms(linked), moved, instance);
    int count = 0;
    tag_t* objects = nullptr;
    tag_t* instances = nullptr;

    // A transform held in the parent's own part does not end the question (as it
    // does for an extracted direction): the interpart services still see the save-as.
    const tag_t local = xforms.NewXform(elsewhere.Tag(), source.Tag());
    count = 0;
    objects = instances = nullptr;
    EXPECT_TRUE(Parms(Extracted(moved, local))->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 1);
    SM_free(objects);
    SM_free(instances);

    // Tombstone references, or a parent that is itself defined, leave the base's answer.
    count = 0;
    objects = instances = nullptr;
    RM_set_tombstone_refs_state(linked, true);
    EXPECT_FALSE(Parms(linked)->detect_save_as(&objects, &instances, &count));
    const tag_t definedParent = Extracted(moved, NULL_TAG);
    EXPECT_FALSE(Parms(Extracted(definedParent, xform))->detect_save_as(&objects, &instances, &count));
    EXPECT_EQ(count, 0);
}

TEST_F(InterpartAxes, OnlyTheOwnParentReferenceMovesToTheSourceInstance) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t parent = AXIS_create_doubles(elsewhere.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    const tag_t axis = Extracted(parent, xform);
    AXIS_extract_parms* parms = Parms(axis);
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, 56, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 56, false, xform));
    // Other askers, and other references, get the base's answer: an object of the
    // class referred to now.
    OM::Object* other = TAG_ask_pointer_of_tag(instance);
    EXPECT_FALSE(parms->can_reference_be_reassociated(other, 56, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 0, false, instance));
    const tag_t anotherAxis = AXIS_create_doubles(elsewhere.Tag(), SO_update_within_modeling, {}, {0, 1, 0});
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, false, anotherAxis));
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, true, anotherAxis));  // the flag plays no part
}

// A datum axis linked the same way: the save-as names only the moved source, and
// only its own source reference (the first) may move to the source instance.
TEST_F(InterpartAxes, ADatumAxisLinkSeesTheSaveAsAndMovesOnlyItsSource) {
    const tag_t instance = testsupport::TypedEntity<906>::Create(assembly.Tag());
    const tag_t xform = xforms.NewXform(assembly.Tag(), source.Tag());
    xforms[xform].sourceInstance = instance;
    const tag_t inSource = DAXIS_create_doubles(source.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    const tag_t moved = DAXIS_create_doubles(elsewhere.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    const tag_t linked = ExtractedDatumAxis(moved, xform);
    testsupport::ExpectSaveAsNamesOnlyTheMovedParent(DatumAxisParms(ExtractedDatumAxis(inSource, xform)),
                                                     DatumAxisParms(linked), moved, instance);

    DAXIS_extract_parms* parms = DatumAxisParms(linked);
    EXPECT_TRUE(parms->can_reference_be_reassociated(parms, 0, false, instance));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 0, false, xform));
    EXPECT_FALSE(parms->can_reference_be_reassociated(parms, 1, false, instance));
    OM::Object* other = TAG_ask_pointer_of_tag(instance);
    EXPECT_FALSE(parms->can_reference_be_reassociated(other, 0, false, instance));
    const tag_t another = DAXIS_create_doubles(elsewhere.Tag(), SO_update_within_modeling, {}, {0, 1, 0});
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, false, another));
    EXPECT_TRUE(parms->can_reference_be_reassociated(other, 0, true, another));  // the flag plays no part
}
