// Interpart services over the test support's linked objects (a smart object whose
// definition names up to two sources with their transforms) and test transforms
// whose assembly contexts the test controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/class_services.h"
#include "core/interpart.h"
#include "core/interpart_transforms.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/so.h"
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
    DUC_set_delayed_update(true);  // the host delays the object: its log entry does not decide
    EXPECT_TRUE(IP_can_ip_so_update(object, NULL_TAG, true));
    DUC_set_delayed_update(false);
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

// While installed, the test support's linked objects answer as transforms of the
// context `context`; only `transform` is an assembly-context transform.
struct LinkedObjectsAsTransforms {
    static inline tag_t transform = NULL_TAG;
    static inline tag_t context = NULL_TAG;
    LinkedObjectsAsTransforms() {
        testsupport::Linked::Register();
        static const IP_transform_queries_s queries = [] {
            IP_transform_queries_s q{};
            q.is_assy_context_xform = [](tag_t t) { return t == transform; };
            q.ask_assy_context_of_xform = [](tag_t) { return context; };
            return q;
        }();
        CLASS_services_s services{};
        services.transform_queries = &queries;
        EXPECT_EQ(CLASS_register_services(testsupport::Linked::classId, services), 0);
    }
    ~LinkedObjectsAsTransforms() { CLASS_unregister_services(testsupport::Linked::classId); }
};

// Logged for change: a logged entity with either reason; otherwise a logged smart
// object whose own assembly context is logged or, when it is no assembly-context
// transform, the context of an assembly-context transform of its defining data.
TEST_F(Interpart, LoggedForChangeByReasonOrByALoggedContext) {
    const tag_t set = NewLinked(part, {{Thing::Create(source.Tag()), NULL_TAG}});
    IP_log_definition_set(set);
    EXPECT_TRUE(IP_logged_for_change(set));  // the definition-set reason alone

    const tag_t xform = NewXform(source.Tag());
    const tag_t linked = NewLinked(part, {{Thing::Create(source.Tag()), xform}});
    UPDATE_log_entity_changed(xforms[xform].context);
    EXPECT_FALSE(IP_logged_for_change(linked));  // its context is logged, the object is not
    UPDATE_log_entity_changed(xform);
    EXPECT_FALSE(IP_logged_for_change(xform));  // a transform that is no smart object
    UPDATE_clear_log();

    LinkedObjectsAsTransforms asTransforms;
    const tag_t self = NewLinked(part, {});
    LinkedObjectsAsTransforms::transform = self;
    LinkedObjectsAsTransforms::context = Thing::Create(part);
    const tag_t through = NewLinked(part, {{Thing::Create(source.Tag()), self}});
    const tag_t notThrough = NewLinked(part, {{Thing::Create(source.Tag()), NewLinked(part, {})}});
    for (tag_t object : {self, through, notThrough}) UPDATE_log_entity_changed(object);
    EXPECT_FALSE(IP_logged_for_change(self));
    EXPECT_FALSE(IP_logged_for_change(through));
    UPDATE_log_entity_changed(LinkedObjectsAsTransforms::context);
    EXPECT_TRUE(IP_logged_for_change(self));
    EXPECT_TRUE(IP_logged_for_change(through));
    EXPECT_FALSE(IP_logged_for_change(notThrough));  // its transform is no assembly-context transform
}

TEST_F(Interpart, UpdatePermissionByTransformAndOption) {
    const tag_t xform = NewXform(source.Tag());
    const tag_t object = NewLinked(part, {{Thing::Create(source.Tag()), xform}});
    EXPECT_TRUE(IP_can_ip_so_update(object, xform, true));  // after modelling: the default
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, false));
    UPDATE_log_entity_changed(xform);
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, false));  // logged, but without a delta
    xforms[xform].delta = true;
    EXPECT_TRUE(IP_can_ip_so_update(object, xform, false));  // the transform brings a delta
    UPDATE_clear_log();
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, false));  // a delta, but the transform is not logged
    UPDATE_log_entity_changed(xform);
    xforms[xform].suppressed = true;
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, true));
    xforms[xform].suppressed = false;
    xforms[xform].dumb = true;
    EXPECT_FALSE(IP_can_ip_so_update(object, xform, true));
    // Within modelling, with no parent features to wait for.
    const tag_t now = NewLinked(part, {{Thing::Create(source.Tag()), NULL_TAG}}, SO_update_within_modeling);
    EXPECT_TRUE(IP_can_ip_so_update(now, NULL_TAG, false));
}

// Within modelling a linked object waits for the features of its own parents, not
// for those of its parents' parents.
TEST_F(Interpart, WithinModellingTheParentFeaturesMustBeLoaded) {
    testsupport::Linked::Register();
    SO_declare_parent_attribute(testsupport::LinkParms::classId, &testsupport::LinkParms::sourcesAttId, true);
    ScratchPart features("ip_features.prt");
    const tag_t feature = LINKED_FEATURE_create(features.Tag(), 1, LINKED_FEATURE_extract_point, "EXTRACT_POINT(1)");
    const tag_t near = NewLinked(part, {{feature, NULL_TAG}}, SO_update_within_modeling);
    const tag_t far = NewLinked(part, {{near, NULL_TAG}}, SO_update_within_modeling);
    EXPECT_TRUE(IP_can_ip_so_update(near, NULL_TAG, false));
    PART_save(features.Tag(), nullptr);
    PART_close(features.Tag());  // the feature is an unloaded stub now
    EXPECT_FALSE(IP_can_ip_so_update(near, NULL_TAG, true));
    EXPECT_TRUE(IP_can_ip_so_update(far, NULL_TAG, false));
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
    const std::string unflagged = testsupport::LogAt(1, [&] { IP_can_ip_so_update(object, xform, true); });
    EXPECT_EQ(unflagged.find("IP_can_ip_so_update"), std::string::npos) << unflagged;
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
    EXPECT_FALSE(IP_can_ip_so_update(object, NULL_TAG, true));  // deferred, with or without a transform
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
    RM_set_sleep_state(sourceThing, true);
    EXPECT_FALSE(IP_update_using_definition(object, sourceThing, xform, SO_update_mode_late));  // an asleep source
    RM_set_sleep_state(sourceThing, false);
    ScratchPart closed("ip_closed.prt");
    const tag_t far = NewLinked(part, {{Thing::Create(closed.Tag()), NULL_TAG}});
    PART_save(closed.Tag(), nullptr);
    PART_close(closed.Tag());
    const tag_t stub = OM_ask_tag_elem(SO_ask_parms(far), testsupport::LinkParms::sourcesAttId, 0);
    ASSERT_TRUE(OM_is_stub(TAG_ask_pointer_of_tag(stub)));
    EXPECT_FALSE(IP_update_using_definition(object, stub, xform, SO_update_mode_late));  // a source not loaded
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
    const tag_t twice = Thing::Create(source.Tag());
    NewLinked(part, {{twice, x2}, {twice, x1}});  // the entity's first pair in the object
    EXPECT_EQ(IP_ask_xform_of_point_parms(twice), x2);
    EXPECT_EQ(IP_ask_xform_of_point_parms(NULL_TAG), NULL_TAG);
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
    const tag_t empty = NewLinked(part, {});
    RM_set_tombstone_refs_state(empty, true);
    EXPECT_TRUE(IP_is_extract_so_dumb(empty));  // without any defining pair
    // A pair without a source entity is not asked about its transform.
    const tag_t dumbXform = NewXform(source.Tag());
    xforms[dumbXform].dumb = true;
    EXPECT_FALSE(IP_is_extract_so_dumb(NewLinked(part, {{NULL_TAG, dumbXform}})));
}

// One reference of an extract: dumb when the object is loaded but no smart object,
// has tombstone references, or has a transform that is dumb or of another part.
TEST_F(Interpart, DumbExtractReferences) {
    const tag_t sourceThing = Thing::Create(source.Tag());
    const tag_t linked = NewLinked(part, {{sourceThing, NULL_TAG}});
    const tag_t gone = Thing::Create(part);
    OM_delete_object_of_tag(gone);
    EXPECT_TRUE(IP_is_extract_ref_dumb(Thing::Create(part), sourceThing, NULL_TAG));
    EXPECT_FALSE(IP_is_extract_ref_dumb(gone, sourceThing, NULL_TAG));  // not loaded
    EXPECT_FALSE(IP_is_extract_ref_dumb(linked, sourceThing, NULL_TAG));
    RM_set_tombstone_refs_state(linked, true);
    EXPECT_TRUE(IP_is_extract_ref_dumb(linked, sourceThing, NULL_TAG));
}

// A transform agrees with its prototype's part when there is no prototype (0 or the
// tombstone), when its context names no source part or the prototype's own; for
// another part, only while the context's loaded source instance places a part that
// is not loaded.
TEST_F(Interpart, TransformAndPrototypeAgreeOnThePart) {
    const tag_t xform = NewXform(source.Tag());
    const tag_t elsewhere = Thing::Create(part), gone = Thing::Create(part);
    OM_delete_object_of_tag(gone);
    EXPECT_TRUE(IP_xform_and_proto_same_part(xform, NULL_TAG));
    EXPECT_TRUE(IP_xform_and_proto_same_part(xform, OM_ask_tombstone_tag()));
    EXPECT_TRUE(IP_xform_and_proto_same_part(xform, Thing::Create(source.Tag())));
    EXPECT_FALSE(IP_xform_and_proto_same_part(xform, elsewhere));  // no source instance
    const tag_t noSource = NewXform(source.Tag());
    xforms[noSource].sourceGroup = 0;
    EXPECT_TRUE(IP_xform_and_proto_same_part(noSource, elsewhere));

    xforms[xform].sourceInstance = gone;  // an instance that is not loaded
    EXPECT_FALSE(IP_xform_and_proto_same_part(xform, elsewhere));
    ScratchPart placed("ip_placed.prt");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    xforms[xform].sourceInstance = OCC_create_instance(part, placed.Tag(), identity, "PLACED");
    EXPECT_FALSE(IP_xform_and_proto_same_part(xform, elsewhere));  // the placed part is loaded
    PART_save(placed.Tag(), nullptr);
    PART_close(placed.Tag());
    EXPECT_TRUE(IP_xform_and_proto_same_part(xform, elsewhere));
    EXPECT_FALSE(IP_xform_and_proto_same_part(xform, gone));  // a prototype that is gone has no part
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
    PART_set_partially_loaded(part, true);  // its timeline data are not loaded: not settled
    EXPECT_TRUE(IP_linked_feature_has_delayable_update_event(feature));
    PART_set_partially_loaded(part, false);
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
    // An object that is gone, or a context without a source part: nothing to record.
    const tag_t gone = Thing::Create(part);
    OM_delete_object_of_tag(gone);
    EXPECT_FALSE(IP_detect_save_as(gone, xform, &count, &instances, &objects));
    const tag_t noSource = NewXform(source.Tag());
    xforms[noSource].sourceGroup = 0;
    EXPECT_FALSE(IP_detect_save_as(moved, noSource, &count, &instances, &objects));
    EXPECT_EQ(count, 2);
    SM_free(instances);
    SM_free(objects);
    EXPECT_TRUE(IP_can_be_reassociated(xform, instance));
    EXPECT_FALSE(IP_can_be_reassociated(1, xform, instance, 2));
    EXPECT_TRUE(IP_can_be_reassociated(2, xform, instance, 2));
    EXPECT_FALSE(IP_can_be_reassociated(NULL_TAG, instance));
    EXPECT_FALSE(IP_can_be_reassociated(Thing::Create(part), NULL_TAG));  // no assembly-context transform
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
