// Interpart services over the test support's linked objects (a smart object whose
// definition names up to two sources with their transforms) and test transforms
// whose assembly contexts the test controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "instances/occ.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/interpart.h"
#include "testsupport/log.h"
#include "testsupport/memory.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ScratchPart;

namespace {

using testsupport::NewLinked;
using Thing = testsupport::TypedEntity<906>;

class Interpart : public ::testing::Test {
protected:
    void SetUp() override {
        UPDATE_clear_log();
        DUC_set_delayed_update(false);
    }
    void TearDown() override {
        UPDATE_clear_log();
        DUC_set_delayed_update(false);
    }
    // A transform of this part whose context's source part is `sourcePart`.
    tag_t NewXform(tag_t sourcePart) { return xforms.NewXform(part, sourcePart); }
    testsupport::TestTransforms xforms;
    ScratchPart scratch{"ip_work.prt"};
    ScratchPart source{"ip_source.prt"};
    const tag_t part = scratch.Tag();
};

TEST_F(Interpart, OnlyTheDefinitionSetReasonLetsALoggedObjectUpdate) {
    const tag_t object = NewLinked(part, {{Thing::Create(source.Tag()), NULL_TAG}});
    EXPECT_FALSE(IP_logged_for_change(object));
    IP_log_for_change(object);
    EXPECT_TRUE(IP_logged_for_change(object));
    EXPECT_FALSE(IP_can_ip_so_update(object, NULL_TAG, true));
    IP_log_definition_set(object);
    EXPECT_TRUE(IP_can_ip_so_update(object, NULL_TAG, false));
    EXPECT_NE(IP_definition_set_reason(), IP_definition_changed_reason());

    // Logged because the assembly context of a transform of its data is.
    const tag_t xform = NewXform(source.Tag());
    const tag_t linked = NewLinked(part, {{Thing::Create(source.Tag()), xform}});
    UPDATE_log_entity_changed(linked);
    EXPECT_FALSE(IP_logged_for_change(linked));
    UPDATE_log_entity_changed(xforms[xform].context);
    EXPECT_TRUE(IP_logged_for_change(linked));
}

TEST_F(Interpart, UpdatePermissionByTransformAndOption) {
    const tag_t xform = NewXform(source.Tag());
    const tag_t object = NewLinked(part, {{Thing::Create(source.Tag()), xform}});
    EXPECT_TRUE(IP_can_ip_so_update(object, xform, true));  // after modelling: the default
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, false));
    xforms[xform].delta = true;
    UPDATE_log_entity_changed(xform);
    EXPECT_TRUE(IP_can_ip_so_update(object, xform, false));  // the transform brings a delta
    xforms[xform].suppressed = true;
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, true));
    xforms[xform].suppressed = false;
    xforms[xform].dumb = true;
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, true));
    // Within modelling, with no parent features to wait for.
    const tag_t now = NewLinked(part, {{Thing::Create(source.Tag()), NULL_TAG}}, SO_update_within_modeling);
    EXPECT_TRUE(IP_can_ip_so_update(now, NULL_TAG, false));
}

// A transform through an alternate instance waits for the alternate to be active,
// and then no longer asks about suppression.
TEST_F(Interpart, UpdatePermissionThroughAlternatesAndUnloadedPaths) {
    const tag_t xform = NewXform(source.Tag());
    const tag_t object = NewLinked(part, {{Thing::Create(source.Tag()), xform}});
    const tag_t alternates = Thing::Create(part);
    xforms[xform].alternateSet = alternates;
    xforms[xform].suppressed = true;
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, true));  // the alternate is not active
    xforms[xform].alternateActive = true;
    EXPECT_TRUE(IP_can_ip_so_update(object, xform, true));
    // With the debug flag, above checking level 0 only, the alternate is written out.
    RDEBUG_set_flag("ALT_debug", 1);
    const std::string written = testsupport::LogAt(1, [&] { IP_can_ip_so_update(object, xform, true); });
    const std::string quiet = testsupport::LogAt(0, [&] { IP_can_ip_so_update(object, xform, true); });
    RDEBUG_set_flag("ALT_debug", 0);
    EXPECT_NE(written.find("IP_can_ip_so_update: xform = " + std::to_string(xform) +
                           ", active = TRUE, altset = " + std::to_string(alternates)),
              std::string::npos)
        << written;
    EXPECT_EQ(quiet.find("IP_can_ip_so_update"), std::string::npos) << quiet;

    xforms[xform].alternateSet = NULL_TAG;
    xforms[xform].suppressed = false;
    // An unloaded path holds back only a deferred object, and deferred objects are
    // held back before any transform is asked.
    xforms[xform].pathUnloaded = true;
    EXPECT_TRUE(IP_can_ip_so_update(object, xform, true));
    DUC_defer_object(object);
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, true));
    DUC_undefer_object(object);
}

TEST_F(Interpart, UpdateUsingDefinition) {
    const tag_t sourceThing = Thing::Create(source.Tag());
    const tag_t xform = NewXform(source.Tag());
    const tag_t object = NewLinked(part, {{sourceThing, xform}});
    EXPECT_FALSE(IP_update_using_definition(object, NULL_TAG, xform, SO_update_mode_initial));
    EXPECT_TRUE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_initial));
    EXPECT_TRUE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_normal));
    EXPECT_TRUE(IP_update_using_definition(object, Thing::Create(part), xform, SO_update_mode_late));
    EXPECT_FALSE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_late));  // not delayed
    DUC_set_delayed_update(true);
    EXPECT_TRUE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_late));  // no delta
    xforms[xform].delta = true;
    EXPECT_FALSE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_late));
    // An object logged with either definition reason or the host's undelay reason
    // evaluates from its definition.
    for (const void* reason : {IP_definition_changed_reason(), IP_definition_set_reason(), DUC_ask_undelay_reason()}) {
        UPDATE_log_entity_changed(object);
        UPDATE_log_entity_ptr_app_data(object, reason);
        EXPECT_TRUE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_late));
        UPDATE_clear_log();
    }
    EXPECT_FALSE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_late));
    UPDATE_log_entity_changed(sourceThing);
    EXPECT_TRUE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_late));
}

TEST_F(Interpart, DefiningDataQueries) {
    const tag_t a = Thing::Create(source.Tag()), b = Thing::Create(source.Tag());
    const tag_t x1 = NewXform(source.Tag()), x2 = NewXform(source.Tag());
    const tag_t one = NewLinked(part, {{a, x1}});
    const tag_t two = NewLinked(part, {{b, NULL_TAG}, {a, x2}});
    // The queries give the host's lists back.
    testsupport::HostMemoryBalance memory;
    tag_t entity = 5, xform = 5;
    IP_ask_data_of_extract_so(one, &entity, &xform);
    EXPECT_EQ(entity, a);
    EXPECT_EQ(xform, x1);
    EXPECT_EQ(IP_ask_defining_entity_of_so(two), b);
    EXPECT_EQ(IP_ask_defining_entity_of_so(a), NULL_TAG);                    // no smart object
    EXPECT_EQ(IP_ask_defining_entity_of_so(NewLinked(part, {})), NULL_TAG);  // no defining data
    // Above checking level 0 the number of pairs is asserted: at most one for an
    // extract, two for the first defining entity.
    {
        testsupport::CheckingLevel checking(1);
        EXPECT_EQ(CodeOf([&] { IP_ask_data_of_extract_so(two, &entity, &xform); }), Orvo::Error::kAssertionFailedCode);
        EXPECT_EQ(IP_ask_defining_entity_of_so(two), b);
        const tag_t three = NewLinked(part, {{Thing::Create(source.Tag()), x1}, {Thing::Create(source.Tag()), x2}});
        OM_set_int(SO_ask_parms(three), testsupport::LinkParms::countAttId, 3);  // a definition reporting three pairs
        EXPECT_EQ(CodeOf([&] { IP_ask_defining_entity_of_so(three); }), Orvo::Error::kAssertionFailedCode);
    }
    {
        testsupport::CheckingLevel checking(0);
        IP_ask_data_of_extract_so(two, &entity, &xform);
        EXPECT_EQ(entity + xform, NULL_TAG);
    }
    // The transform paired with `a` in the last object that refers to it.
    EXPECT_EQ(IP_ask_xform_of_point_parms(a), x2);
    EXPECT_EQ(IP_ask_xform_of_point_parms(b), NULL_TAG);
    const tag_t c = Thing::Create(source.Tag());
    NewLinked(part, {{c, x1}, {b, x2}});  // the entity in the first pair
    EXPECT_EQ(IP_ask_xform_of_point_parms(c), x1);
    RM_set_tombstone_refs_state(a, true);
    EXPECT_EQ(IP_ask_xform_of_point_parms(a), NULL_TAG);
}

TEST_F(Interpart, SourceOfALinkedPointOutsideThePart) {
    const tag_t far = Thing::Create(source.Tag());
    const tag_t inPart = NewLinked(part, {{far, NULL_TAG}});
    const tag_t linked = NewLinked(part, {{inPart, NULL_TAG}});
    EXPECT_EQ(IP_ask_source_entity_of_smart_point(linked, part), far);  // through the source in the part
    EXPECT_EQ(IP_ask_source_entity_of_smart_point(inPart, part), far);
    const tag_t near = NewLinked(part, {{Thing::Create(part), NULL_TAG}});
    EXPECT_EQ(IP_ask_source_entity_of_smart_point(NewLinked(part, {{near, NULL_TAG}}), part), NULL_TAG);
}

TEST_F(Interpart, DumbAndInactiveLinks) {
    const tag_t sourceThing = Thing::Create(source.Tag());
    const tag_t xform = NewXform(source.Tag());
    const tag_t object = NewLinked(part, {{sourceThing, xform}});
    EXPECT_TRUE(IP_is_extract_so_dumb(sourceThing));  // not a smart object
    EXPECT_FALSE(IP_is_extract_so_dumb(object));
    int reason = 9;
    EXPECT_FALSE(IP_is_extract_so_inactive(object, &reason));
    EXPECT_EQ(reason, 0);
    xforms[xform].inactiveBits = 4;
    EXPECT_TRUE(IP_is_extract_so_inactive(object, &reason));
    EXPECT_EQ(reason, 4);
    // A transform whose source part is another than the source's.
    ScratchPart third("ip_third.prt");
    xforms[xform].sourceGroup = OM_ask_root_object_group(TAG_ask_pointer_of_tag(third.Tag()));
    EXPECT_TRUE(IP_is_extract_so_dumb(object));
    // Still dumb when the context's source instance places that part, loaded.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    xforms[xform].sourceInstance = OCC_create_instance(part, third.Tag(), identity, "THIRD");
    EXPECT_TRUE(IP_is_extract_so_dumb(object));
    EXPECT_FALSE(IP_is_extract_so_inactive(object, &reason));
    EXPECT_EQ(reason, 0);

    // A smart object with tombstone references or a deleted parent is dumb whatever
    // its sources.
    const tag_t plain = NewLinked(part, {{sourceThing, NULL_TAG}});
    EXPECT_FALSE(IP_is_extract_so_dumb(plain));
    RM_set_tombstone_refs_state(plain, true);
    EXPECT_TRUE(IP_is_extract_so_dumb(plain));
    RM_set_tombstone_refs_state(plain, false);
    RM_set_deleted_parent_state(plain, true);
    EXPECT_TRUE(IP_is_extract_so_dumb(plain));
}

// Only while geometry is being delayed: the object waits, and so does the feature
// that made it, whose link is no longer marked broken or inactive.
TEST_F(Interpart, ANewDefinitionDelaysTheObjectAndItsFeature) {
    const tag_t object = NewLinked(part, {{Thing::Create(source.Tag()), NULL_TAG}});
    const tag_t feature = LINKED_FEATURE_create(part, 1, LINKED_FEATURE_extract_point, "EXTRACT_POINT(1)");
    OM::Object* record = TAG_ask_pointer_of_tag(feature);
    OM_set_array_length(record, FEATURE_RECORD::outputsAttId, 1);
    OM_set_tags(record, FEATURE_RECORD::outputsAttId, 0, 1, &object);
    ASSERT_EQ(MODL_ask_feature_of_rm_entity(object), feature);
    LINKED_FEATURE_set_state(feature, LINKED_FEATURE_linked | LINKED_FEATURE_broken | LINKED_FEATURE_inactive, 3);

    EXPECT_FALSE(IP_delay_so_and_its_owner_after_defining_data_change(object));
    EXPECT_FALSE(DUC_is_object_delayed(object));
    EXPECT_TRUE(RIPL_is_link_broken(feature));

    DUC_set_delayed_update(true);
    EXPECT_TRUE(IP_delay_so_and_its_owner_after_defining_data_change(object));
    EXPECT_TRUE(DUC_is_object_delayed(object));
    EXPECT_TRUE(DUC_is_object_delayed(feature));
    int reason = 0;
    EXPECT_FALSE(LINKED_FEATURE_ask_parms(feature)->IsInactive(&reason));
    EXPECT_EQ(reason, 0);
    EXPECT_FALSE(RIPL_is_link_broken(feature));
    EXPECT_TRUE(LINKED_FEATURE_ask_parms(feature)->IsLinked());
}

// A feature of a settled part holds no delayable event only while something
// holds it back: here, its suppression.
TEST_F(Interpart, ASuppressedFeatureOfASettledPartHasNoDelayableEvent) {
    const tag_t feature = LINKED_FEATURE_create(part, 1, LINKED_FEATURE_extract_point, "EXTRACT_POINT(1)");
    EXPECT_TRUE(IP_linked_feature_has_delayable_update_event(feature));
    OM_set_logical(TAG_ask_pointer_of_tag(feature), FEATURE_RECORD::suppressedAttId, true);
    ASSERT_TRUE(SUP_is_feature_suppressed(feature));
    EXPECT_FALSE(IP_linked_feature_has_delayable_update_event(feature));
}

// An object outside the work context, for plain objects by their part and the
// root part, for occurrences by their prototype's part and positioning occurrence.
TEST_F(Interpart, WhetherAnObjectLiesOutsideTheWorkContext) {
    ScratchPart assembly("ip_assembly.prt");
    const tag_t object = Thing::Create(source.Tag());
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), source.Tag(), object, 1.0);
    ASSERT_NE(occurrence, NULL_TAG);
    tag_t prototypePart = NULL_TAG, positioning = NULL_TAG;
    OCC_ask_prototype_part_and_positioning_part_occ(occurrence, &prototypePart, &positioning);
    ASSERT_NE(positioning, NULL_TAG);
    CONTEXT_set_root_part_quiet(assembly.Tag());
    CONTEXT_set_work_occ(NULL_TAG);
    const auto outside = [](tag_t tag, tag_t expectedPrototype, tag_t expectedPlace) {
        tag_t prototype = 5, place = 5;
        const bool result = IP_is_object_not_in_work_context(tag, &prototype, &place);
        EXPECT_EQ(prototype, expectedPrototype);
        EXPECT_EQ(place, expectedPlace);
        return result;
    };
    CONTEXT_set_work_part(assembly.Tag());  // the root part
    EXPECT_TRUE(outside(object, object, object));
    const tag_t inRoot = Thing::Create(assembly.Tag());
    EXPECT_FALSE(outside(inRoot, inRoot, inRoot));  // in the work part itself
    EXPECT_TRUE(outside(occurrence, object, positioning));  // the prototype's part is not the work part
    CONTEXT_set_work_part(source.Tag());
    EXPECT_FALSE(outside(object, object, object));
    // The right part, but no work occurrence to be positioned by.
    EXPECT_TRUE(outside(occurrence, object, positioning));
    CONTEXT_set_work_occ(positioning);
    EXPECT_FALSE(outside(occurrence, object, positioning));
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_work_part(part);  // neither the root part nor a work occurrence
    EXPECT_FALSE(outside(object, object, object));
    CONTEXT_set_work_part(assembly.Tag());
}

TEST_F(Interpart, SaveAsIsDetectedOnlyOutsideTheSourcePart) {
    const tag_t xform = NewXform(source.Tag());
    const tag_t instance = Thing::Create(part);
    xforms[xform].sourceInstance = instance;
    int count = 0;
    tag_t* instances = nullptr;
    tag_t* objects = nullptr;
    EXPECT_FALSE(IP_detect_save_as(Thing::Create(source.Tag()), xform, &count, &instances, &objects));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(instances, nullptr);
    const tag_t moved = Thing::Create(part);
    EXPECT_TRUE(IP_detect_save_as(moved, xform, &count, &instances, &objects));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(instances[0], instance);
    EXPECT_EQ(objects[0], moved);
    // An occurrence is recorded as its prototype.
    ScratchPart assembly("ip_save_as_assembly.prt");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part, moved, 1.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_TRUE(IP_detect_save_as(occurrence, xform, &count, &instances, &objects));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(objects[1], moved);
    SM_free(instances);
    SM_free(objects);
    EXPECT_TRUE(IP_can_be_reassociated(xform, instance));
    EXPECT_FALSE(IP_can_be_reassociated(1, xform, instance, 2));
    EXPECT_FALSE(IP_can_be_reassociated(NULL_TAG, instance));
}

TEST_F(Interpart, PointsOfMixedUnitParts) {
    ScratchPart inches("ip_inches.prt", PART_UNITS_INCHES);
    const tag_t mm = Thing::Create(part), in = Thing::Create(inches.Tag());
    double p[3] = {25.4, 0, -50.8};
    IP_scale_point_if_mixed_units(mm, Thing::Create(part), p);
    EXPECT_EQ(p[0], 25.4);
    IP_scale_point_if_mixed_units(in, mm, p);  // millimetres into inches
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(p[2], -2.0, 1e-12);
    IP_scale_point_if_mixed_units(mm, in, p);
    EXPECT_NEAR(p[0], 25.4, 1e-12);
    EXPECT_EQ(IP_ask_mixed_units_scale(mm, Thing::Create(part)), 1.0);
    EXPECT_NEAR(IP_ask_mixed_units_scale(mm, in), 25.4, 1e-12);
    EXPECT_NEAR(IP_ask_mixed_units_scale(in, mm), 1 / 25.4, 1e-15);
    EXPECT_TRUE(IP_are_objects_in_same_part(mm, Thing::Create(part)));
    EXPECT_FALSE(IP_are_objects_in_same_part(mm, in));
    EXPECT_FALSE(IP_are_objects_in_same_part(NULL_TAG, NULL_TAG));  // no part at all
}

TEST_F(Interpart, ReportSwitches) {
    EXPECT_TRUE(IP_report_broken_links());
    RDEBUG_set_flag("IP_DONT_REPORT_BROKEN_LINKS", 1);
    EXPECT_FALSE(IP_report_broken_links());
    RDEBUG_set_flag("IP_DONT_REPORT_BROKEN_LINKS", 0);
    EXPECT_TRUE(IP_report_broken_links());
    // The environment is read once: setting it afterwards changes nothing.
    const bool before = IP_report_ambiguous_update();
    EXPECT_EQ(before, getenv("DONT_REPORT_AMBIGUOUS_UPDATE") == nullptr);
    setenv("DONT_REPORT_AMBIGUOUS_UPDATE", "1", 1);
    EXPECT_EQ(IP_report_ambiguous_update(), before);
    unsetenv("DONT_REPORT_AMBIGUOUS_UPDATE");
    EXPECT_EQ(IP_report_inactive_links(), getenv("KVTR_WARN_INACTIVE_INTERPART_REFS") != nullptr);
}

}  // namespace
