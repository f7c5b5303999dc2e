// The update of an assembly context as the object manager runs it: the
// ancestor's part kept by name only under the data manager, an update that
// cannot run reported as not done, a moved top instance that logs no context
// whose down path is broken below it; the compression of the down path that runs
// before every update, and the homogeneous scale of the evaluated transform; how
// the context takes changed, resolved and deleted references of each attribute.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_check.h"
#include "bedrock/om_class.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/qk_reference.h"
#include "docu/update.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "testsupport/assembly.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/paths.h"
#include "vaultmgr/vaultmgr.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/xform.h"
#include "assy_context_fixture.h"

using namespace Orvo;

namespace {

using assy_context_fixture::AssyContexts;
using assy_context_fixture::ExpectNear;
using assy_context_fixture::Map;
using assy_context_fixture::Path;

// A context kept in S1 that reaches up into A (saved, so its file is known): an
// update leaves the name map alone without the data manager, and keeps A's file
// name with it.
TEST_F(AssyContexts, AnUpdateKeepsTheAncestorsPartNameOnlyUnderTheDataManager) {
    OCC_instance_path_ptr up(OCC_build_ipath_of_instances(1, &s1InA));
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(1, &s2InA));
    XFORM_assy_context* context = XFORM_assy_contextFactory::Object(s1, up.get(), down.get(), NULL_TAG, nullptr);
    PART_save(a, files[0].c_str());

    EXPECT_EQ(context->update(), OM::kUpdateResultDone);
    EXPECT_EQ(context->GetIpParentPartnameSet(), nullptr);

    ZWMGR_set_active(true);
    const OM::UpdateResult managed = context->update();
    ZWMGR_set_active(false);
    EXPECT_EQ(managed, OM::kUpdateResultDone);
    char** names = nullptr;
    ASSERT_EQ(context->ask_ip_parent_partnames(&names), 1);
    EXPECT_EQ(std::string(names[0]), files[0]);
    SM_free(names[0]);
    SM_free(names);
}

// A path with a missing entry cannot be evaluated: the update says it did
// nothing, and both transforms stay.
TEST_F(AssyContexts, AnUpdateThatCannotRunIsNotReportedAsDone) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    double oldBefore[16], newBefore[16], oldAfter[16], newAfter[16];
    context->GetOldTransform(oldBefore);
    context->GetNewTransform(newBefore);
    context->SetNthInstanceInPath(3, NULL_TAG);
    EXPECT_EQ(context->update(), OM::kUpdateResultNone);
    context->GetOldTransform(oldAfter);
    context->GetNewTransform(newAfter);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(oldAfter[i], oldBefore[i]) << i;
        EXPECT_EQ(newAfter[i], newBefore[i]) << i;
    }
}

// The top of the down path moved since the last evaluation: the context is
// logged only while the rest of its down path is whole.
TEST_F(AssyContexts, AMovedTopLogsNoContextWithAMissingEntryBelowIt) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    double m[16];
    testsupport::Move(0, 300, 0, m);
    OCC_set_instance_transform(s2InA, m);
    context->SetNthInstanceInPath(2, NULL_TAG);  // down entry 0
    UPDATE_clear_log();
    context->FixupOutOfSynchPath();
    EXPECT_FALSE(UPDATE_is_object_logged(context));
    context->SetNthInstanceInPath(2, l2InS2);
    context->FixupOutOfSynchPath();
    EXPECT_TRUE(UPDATE_is_object_logged(context));
}

// The part the down path starts from is the one that holds the top up entry: a
// leading run of nulls goes when the next entry lies in it.
TEST_F(AssyContexts, CompressionStartsFromThePartOfTheTopUpEntry) {
    double m[16];
    testsupport::Move(0, 7, 0, m);
    const tag_t l1bInS1 = OCC_create_instance(s1, l1, m, "L1B");
    XFORM_assy_context* context = Context({l1InS1}, {l2InS2, l1bInS1});
    context->SetNthInstanceInPath(1, NULL_TAG);  // down [0, y], y beside the up top in S1
    context->CompressPath();
    EXPECT_EQ(Entries(context), (Path{l1InS1, l1bInS1}));
}

// Two runs of nulls, each followed by an entry of the part before it: both go.
TEST_F(AssyContexts, CompressionDropsEveryRun) {
    double m[16];
    testsupport::Move(0, 7, 0, m);
    const tag_t y = OCC_create_instance(s1, l1, m, "Y");
    const tag_t z = OCC_create_instance(s1, l1, m, "Z");
    XFORM_assy_context* context = Context({}, {l1InS1, s1InA, y, s2InA, z});
    context->SetNthInstanceInPath(1, NULL_TAG);
    context->SetNthInstanceInPath(3, NULL_TAG);  // [x, 0, y, 0, z], all in S1
    context->CompressPath();
    EXPECT_EQ(Entries(context), (Path{l1InS1, y, z}));
}

// The translation is divided by the homogeneous scale, which becomes 1.
TEST_F(AssyContexts, TheEvaluatedTransformHasAUnitHomogeneousScale) {
    double m[16];
    testsupport::Move(10, 20, 40, m);
    m[15] = 2.0;
    OCC_set_instance_transform(s2InA, m);
    const MTX4_s t = Transform(Context({}, {s2InA}));
    EXPECT_DOUBLE_EQ(t.m[3], 5.0);
    EXPECT_DOUBLE_EQ(t.m[7], 10.0);
    EXPECT_DOUBLE_EQ(t.m[11], 20.0);
    EXPECT_EQ(t.m[15], 1.0);
}

// Placements that leave no transform are refused (3885002) and not stored: an up
// path whose composed placement cannot be inverted (two scales of 1e-8 make one
// of 1e-16), and a projective placement whose homogeneous scale comes out 0.
TEST_F(AssyContexts, AnEvaluationWithoutATransformIsRefused) {
    XFORM_assy_context* upward = Context({l1InS1, s1InA}, {s2InA});
    XFORM_assy_context* projective = Context({}, {s2InA});
    double tiny[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-8};
    OCC_set_instance_transform(l1InS1, tiny);
    OCC_set_instance_transform(s1InA, tiny);
    const double swapXW[16] = {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    OCC_set_instance_transform(s2InA, swapXW);
    for (XFORM_assy_context* context : {upward, projective}) {
        double before[16], after[16];
        context->GetNewTransform(before);
        MTX4_s t;
        EXPECT_EQ(testsupport::CodeOf([&] { context->EvaluateTransformOfPath(&t); }), XFORM_ERR_INVALID_INPUT);
        EXPECT_EQ(testsupport::CodeOf([&] { context->UpdateTransformation(); }), XFORM_ERR_INVALID_INPUT);
        context->GetNewTransform(after);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
    }
}

// The override paths follow the path: the override of an up entry is taken and
// places it, and an override that no longer positions an entry of a rewritten
// path leaves the override path rather than go on placing the new entry.
TEST_F(AssyContexts, OverridePathsFollowThePath) {
    double m[16];
    testsupport::Move(0, 0, 2, m);
    const tag_t overL1 = OCC_create_override(a, 2, std::vector<tag_t>{l1InS1, s1InA}.data(), m);
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(0), overL1);
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(2), NULL_TAG);
    // L1 placed at (0, 0, 2) in S1 instead of (5, 0, 0): the point of L2 that lies
    // at (23.8, -40.8, 50.8) in S1 is (23.8, -40.8, 48.8) in L1.
    ExpectNear(Map(Transform(context), 25.4, 50.8, 76.2), {23.8, -40.8, 48.8});

    const tag_t overL2 = OCC_create_override(a, 2, std::vector<tag_t>{l2InS2, s2InA}.data(), m);
    testsupport::Move(0, 9, 0, m);
    const tag_t l2b = OCC_create_instance(s2, l2, m, "L2B");
    XFORM_assy_context* down = Context({}, {l2InS2, s2InA});
    ASSERT_EQ(down->GetNthOverrideInstanceInPath(0), overL2);
    down->SetNthInstanceInPath(0, l2b);
    down->PopulateOverridePaths();
    EXPECT_EQ(down->GetNthOverrideInstanceInPath(0), NULL_TAG);
    EXPECT_EQ(down->GetNthOverrideInstanceInPath(1), NULL_TAG);
    ExpectNear(Map(Transform(down), 0, 0, 0), Map(Transform(Context({}, {l2b, s2InA})), 0, 0, 0));
}

// A configuration that was deleted (the tombstone stands in its place) positions
// nothing: the path is evaluated from the instances' own placements.
TEST_F(AssyContexts, ADeletedConfigurationPositionsNothing) {
    const tag_t path[2] = {l2InS2, s2InA};
    double m[16];
    testsupport::Move(0, 0, 3, m);
    CONFG_set_position(CONFG_ask_default_configuration(a), 2, path, m);
    XFORM_assy_context* context = Context({}, {l2InS2, s2InA});
    ExpectNear(Map(Transform(context), 0, 0, 0), {0, 100, 76.2});
    context->SetUsedConfig(OM_ask_tombstone_tag());
    ExpectNear(Map(Transform(context), 0, 0, 0), {25.4, 100, 0});  // L2 at 1 inch along X
}

// The shadow part occurrence and the explosion: a change of either updates the
// context and a deleted one leaves the tombstone; a changed configuration does
// not update it; only the paths take a resolved reference.
TEST_F(AssyContexts, ReferencesOfEachAttribute) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    auto* other = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(l1));
    for (const OM::AttributeId* attribute :
         {&XFORM_assy_context::shadow_part_occAttId, &XFORM_assy_context::explosionAttId}) {
        EXPECT_TRUE(context->ShouldContextUpdateForReference(l1, *attribute, true));
        OM_deleted_ref_action_t action = OM_deleted_ref_keep;
        context->on_reference_deleted(context, *attribute, other, &action);
        EXPECT_EQ(action, OM_deleted_ref_tombstone);
    }
    EXPECT_FALSE(context->ShouldContextUpdateForReference(l1, XFORM_assy_context::used_configAttId, true));
    OM::ReferenceChangeData change;
    change.type = OM::ReferenceChangeData::kChanged;
    change.object = other;
    OM::ReferenceResolvedResult result = OM::ReferenceResolvedResult::LogToUpdate;
    context->OnReferenceResolved(context, XFORM_assy_context::used_configAttId, change, &result);
    EXPECT_EQ(result, OM::ReferenceResolvedResult::LogToUpdate);  // untouched

    // A resolved entry is judged as outside an update: an instance logged only for
    // changed overrides, and not moved, does not log the context.
    OM::Object* instance = TAG_ask_pointer_of_tag(s2InA);
    UPDATE_log_object_to_update(instance);
    UPDATE_log_ptr_app_data(instance, OCC_ask_override_changed_reason());
    change.object = instance;
    context->OnReferenceResolved(context, XFORM_assy_context::down_pathAttId, change, &result);
    EXPECT_EQ(result, OM::ReferenceResolvedResult::DoNotLog);
    EXPECT_FALSE(context->GetOverridesUnknown());
    UPDATE_clear_log();
}

// Which changed references update the context: any override of either side; no
// configuration; an instance logged for changed overrides only (its one datum
// that reason); no object outside the path and no stub.
TEST_F(AssyContexts, WhichChangedReferencesUpdateTheContext) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    const auto& down = XFORM_assy_context::down_pathAttId;
    EXPECT_TRUE(context->ShouldContextUpdateForReference(l1, XFORM_assy_context::down_override_pathAttId, true));
    EXPECT_FALSE(context->ShouldContextUpdateForReference(l1, down, true));  // no entry
    UPDATE_log_entity_ptr_app_data(s2InA, IP_definition_changed_reason());
    EXPECT_FALSE(context->ShouldContextUpdateForReference(s2InA, down, true));  // another datum
    UPDATE_log_entity_ptr_app_data(s2InA, OCC_ask_override_changed_reason());
    EXPECT_FALSE(context->ShouldContextUpdateForReference(s2InA, down, true));  // two data
    EXPECT_FALSE(context->GetOverridesUnknown());
    UPDATE_clear_log();

    const tag_t transient = PART_build_transient_part(
        testsupport::TempPath("ctx_changed.prt").c_str(), PART_UNITS_MM, "ds-changed", 0, [](tag_t, void*) {}, nullptr);
    double m[16];
    testsupport::Move(0, 0, 50, m);
    const tag_t transientInA = OCC_create_instance(a, transient, m, "T");
    XFORM_assy_context* throughTransient = Context({l1InS1, s1InA}, {transientInA});
    // A configuration of the part that was transient from the start, deleted
    // with it, goes (the tombstone).
    OM_deleted_ref_action_t action = OM_deleted_ref_keep;
    const tag_t config = CONFG_create_configuration(transient, "T config");
    throughTransient->on_reference_deleted(throughTransient, XFORM_assy_context::used_configAttId,
                                           static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(config)), &action);
    EXPECT_EQ(action, OM_deleted_ref_tombstone);

    // An instance of a transient part held in a transient part: outside an update
    // its change updates the context though it did not move; during one it does not.
    const tag_t inner = PART_build_transient_part(
        testsupport::TempPath("ctx_inner.prt").c_str(), PART_UNITS_MM, "ds-inner", 0, [](tag_t, void*) {}, nullptr);
    const tag_t innerInTransient = OCC_create_instance(transient, inner, m, "I");
    XFORM_assy_context* throughBoth = Context({l1InS1, s1InA}, {innerInTransient, transientInA});
    EXPECT_TRUE(throughBoth->ShouldContextUpdateForReference(innerInTransient, down, false));
    EXPECT_FALSE(throughBoth->ShouldContextUpdateForReference(innerInTransient, down, true));
    PART_close(inner);
    PART_close(transient);
}

// A resolved entry whose instance moved: only a changed resolution counts, and
// while updates are delayed the context's update is delayed rather than logged.
TEST_F(AssyContexts, AResolvedMovedEntryIsLoggedOrDelayed) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    double m[16];
    testsupport::Move(0, 300, 0, m);
    OCC_set_instance_transform(s2InA, m);
    OM::ReferenceChangeData change;
    change.object = TAG_ask_pointer_of_tag(s2InA);
    const auto& down = XFORM_assy_context::down_pathAttId;
    for (const auto type : {OM::ReferenceChangeData::kUnchanged, OM::ReferenceChangeData::kNone}) {
        change.type = type;
        OM::ReferenceResolvedResult result = OM::ReferenceResolvedResult::LogToUpdate;
        context->OnReferenceResolved(context, down, change, &result);
        EXPECT_EQ(result, OM::ReferenceResolvedResult::DoNotLog) << type;
    }
    change.type = OM::ReferenceChangeData::kChanged;
    OM::ReferenceResolvedResult result = OM::ReferenceResolvedResult::DoNotLog;
    context->OnReferenceResolved(context, down, change, &result);
    EXPECT_EQ(result, OM::ReferenceResolvedResult::LogToUpdate);
    DUC_set_delayed_update(true);
    result = OM::ReferenceResolvedResult::DoNotLog;
    context->OnReferenceResolved(context, down, change, &result);
    EXPECT_EQ(result, OM::ReferenceResolvedResult::DoNotLog);
    EXPECT_TRUE(DUC_is_object_delayed(context->ask_tag()));
    DUC_set_delayed_update(false);
    UPDATE_clear_log();
}

// A deleted object that a path or override attribute does not hold is no
// reference the context handles: an internal error naming it.
TEST_F(AssyContexts, ADeletedObjectNotHeldIsAnInternalError) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    context->SetNthOverrideInstanceInPath(2, s1InA);
    auto* notHeld = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(l2InS2));
    const std::string want = "Unsupported reference " + std::to_string(l2InS2) + " ";
    for (const OM::AttributeId* attribute :
         {&XFORM_assy_context::up_pathAttId, &XFORM_assy_context::down_override_pathAttId}) {
        OM_deleted_ref_action_t action = OM_deleted_ref_keep;
        const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, [&] {
            context->on_reference_deleted(context, *attribute, notHeld, &action);
        });
        EXPECT_EQ(text.rfind(want, 0), 0u) << text;
        EXPECT_EQ(action, OM_deleted_ref_keep);
    }
    EXPECT_EQ(Entries(context), (Path{l1InS1, s1InA, l2InS2, s2InA}));
    // An override of the up path that is held becomes 0.
    context->SetNthOverrideInstanceInPath(0, l2InS2);
    OM_deleted_ref_action_t action = OM_deleted_ref_keep;
    context->on_reference_deleted(context, XFORM_assy_context::up_override_pathAttId, notHeld, &action);
    EXPECT_EQ(action, OM_deleted_ref_handled);
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(0), NULL_TAG);
}

// A context without a down path takes its configuration from the parent of its
// top up entry; one that has a configuration keeps it when it is established.
TEST_F(AssyContexts, TheUsedConfigurationComesFromTheTopEntry) {
    XFORM_assy_context* upOnly = Context({l1InS1, s1InA}, {});
    upOnly->SetUsedConfig(NULL_TAG);
    upOnly->UpdateUsedConfigValue();
    EXPECT_EQ(upOnly->GetUsedConfig(), CONFG_ask_default_configuration(a));
    upOnly->SetUsedConfig(NULL_TAG);
    EXPECT_EQ(upOnly->establish_used_config(), CONFG_ask_default_configuration(a));

    XFORM_assy_context* context = Context({}, {l2InS2, s2InA});
    context->SetUsedConfig(NULL_TAG);
    EXPECT_EQ(context->establish_used_config(), CONFG_ask_default_configuration(a));
    const tag_t open = CONFG_create_configuration(a, "Open");
    context->SetUsedConfig(open);
    EXPECT_EQ(context->establish_used_config(), open);
    EXPECT_EQ(context->GetUsedConfig(), open);
    // A context without entries has no configuration to establish.
    XFORM_assy_context* empty = Context({}, {});
    empty->SetUsedConfig(NULL_TAG);
    EXPECT_EQ(empty->establish_used_config(), NULL_TAG);
}

// The explosion of a context is a shadow part: anything else is refused when
// the context's configuration is asked.
TEST_F(AssyContexts, TheExplosionIsCheckedAsAShadowPart) {
    XFORM_assy_context* context = Context({}, {l2InS2, s2InA});
    context->SetExplosion(l1);
    const int code = testsupport::CodeOf([&] { context->ask_used_config(); });
    if (MACH__checking_level == 0)
        EXPECT_EQ(code, OM::kBadObjectError);
    else
        EXPECT_NE(code, 0);
}

// Whether a context's paths use a configuration: both paths must lead up to the
// part of the used configuration, so a path with a missing entry uses none, not
// even the one in use; a deleted configuration in use is used by no path.
TEST_F(AssyContexts, APathThatDoesNotLeadUpUsesNoConfiguration) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    const tag_t used = context->establish_used_config();
    ASSERT_EQ(used, CONFG_ask_default_configuration(a));
    EXPECT_TRUE(context->uses_config_on_path(used));
    for (const auto& [index, instance] : {std::pair<int, tag_t>{0, l1InS1}, {2, l2InS2}}) {
        context->SetNthInstanceInPath(index, NULL_TAG);
        EXPECT_FALSE(context->uses_config_on_path(used)) << index;
        context->SetNthInstanceInPath(index, instance);
    }
    context->SetUsedConfig(OM_ask_tombstone_tag());
    EXPECT_FALSE(context->uses_config_on_path(used));
}

// An update rebuilds override paths marked unknown (and clears the mark), and
// establishes a configuration when the context has none (as after an import):
// both then place the entries.
TEST_F(AssyContexts, AnUpdateRebuildsStaleOverridesAndEstablishesTheConfiguration) {
    XFORM_assy_context* context = Context({}, {l2InS2, s2InA});
    const tag_t path[2] = {l2InS2, s2InA};
    double m[16];
    testsupport::Move(0, 0, 2, m);
    const tag_t override = OCC_create_override(a, 2, path, m);
    ASSERT_EQ(context->GetNthOverrideInstanceInPath(0), NULL_TAG);
    context->SetOverridesUnknown(true);
    context->UpdateTransformation();
    EXPECT_FALSE(context->GetOverridesUnknown());
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(0), override);
    double now[16];
    context->GetNewTransform(now);
    ExpectNear({now[3], now[7], now[11]}, {0, 100, 50.8});

    testsupport::Move(0, 0, 3, m);
    CONFG_set_position(CONFG_ask_default_configuration(a), 2, path, m);
    context->SetUsedConfig(NULL_TAG);
    context->UpdateTransformation();
    EXPECT_EQ(context->GetUsedConfig(), CONFG_ask_default_configuration(a));
    context->GetNewTransform(now);
    ExpectNear({now[3], now[7], now[11]}, {0, 100, 76.2});
}

// Checking builds assert only where the top down entry would be reported: a
// lower entry in another part is reported with the entry above it.
TEST_F(AssyContexts, SaveAsAssertsOnlyForTheTopEntry) {
    testsupport::CheckingLevel checking(1);
    OCC_instance_path_ptr up(OCC_build_ipath_of_instances(1, &s1InA));
    const tag_t downs[2] = {l1InS1, s2InA};
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(2, downs));
    XFORM_assy_context* context = XFORM_assy_contextFactory::Object(s1, up.get(), down.get(), NULL_TAG, nullptr);
    tag_t *higher = nullptr, *entries = nullptr;
    int count = 0;
    EXPECT_TRUE(context->detect_save_as(&higher, &entries, &count));
    EXPECT_EQ(count, 1);
    SM_free(higher);
    SM_free(entries);
    // The top entry itself: the assertion.
    OCC_instance_path_ptr none(OCC_build_ipath_of_instances(0, nullptr));
    OCC_instance_path_ptr top(OCC_build_ipath_of_instances(1, &l2InS2));
    XFORM_assy_context* topOnly = XFORM_assy_contextFactory::Object(s1, none.get(), top.get(), NULL_TAG, nullptr);
    higher = entries = nullptr;
    count = 0;
    EXPECT_EQ(testsupport::CodeOf([&] { topOnly->detect_save_as(&higher, &entries, &count); }),
              Orvo::Error::kAssertionFailedCode);
    SM_free(higher);
    SM_free(entries);
}

// Save-as detection skips an entry that is no instance (here a part); checking
// builds assert. Skipped in the down path, it reports nothing; skipped in the up
// path, the top down entry is compared with the context's own part (S1), which
// does not hold it.
TEST_F(AssyContexts, SaveAsSkipsAnEntryThatIsNoInstance) {
    auto inS1 = [&](const Path& ups, const Path& downs) {
        OCC_instance_path_ptr up(OCC_build_ipath_of_instances(static_cast<int>(ups.size()), ups.data()));
        OCC_instance_path_ptr down(OCC_build_ipath_of_instances(static_cast<int>(downs.size()), downs.data()));
        return XFORM_assy_contextFactory::Object(s1, up.get(), down.get(), NULL_TAG, nullptr);
    };
    XFORM_assy_context* downPart = inS1({s1InA}, {l1InS1, s2InA});
    downPart->SetDownPathStoredElem(0, l1);
    XFORM_assy_context* upPart = inS1({s1InA}, {s2InA});
    upPart->SetUpPathStoredElem(0, a);
    for (const auto& [context, reported] : {std::pair{downPart, 0}, std::pair{upPart, 1}})
        for (int level : {0, 1}) {
            testsupport::CheckingLevel checking(level);
            tag_t *higher = nullptr, *entries = nullptr;
            int count = 0;
            const int code = testsupport::CodeOf([&] { context->detect_save_as(&higher, &entries, &count); });
            EXPECT_EQ(code, level == 0 ? 0 : Orvo::Error::kAssertionFailedCode) << level;
            if (level == 0) {
                ASSERT_EQ(count, reported);
                if (reported) {
                    EXPECT_EQ(entries[0], s2InA);
                }
            }
            SM_free(higher);
            SM_free(entries);
        }
    downPart->SetDownPathStoredElem(0, l1InS1);
    upPart->SetUpPathStoredElem(0, s1InA);
}

// A missing or unloaded up entry stops the compression before the down path.
TEST_F(AssyContexts, CompressionStopsAtAMissingUpEntry) {
    double m[16];
    testsupport::Move(0, 7, 0, m);
    const tag_t l1bInS1 = OCC_create_instance(s1, l1, m, "L1B");
    XFORM_assy_context* context = Context({l2InS2, l1InS1}, {s2InA, l1bInS1});
    context->SetNthInstanceInPath(0, NULL_TAG);  // up [0, u], u in S1
    context->SetNthInstanceInPath(2, NULL_TAG);  // down [0, y], y in S1
    context->CompressPath();
    EXPECT_EQ(Entries(context), (Path{NULL_TAG, l1InS1, NULL_TAG, l1bInS1}));
}

// Entries of a closed part: an unloaded up entry stops the compression before
// the down path, and so does an unloaded down entry after a run of nulls; the
// evaluation refuses the stub, a stub written takes version 0, and a stub on top
// gives no configuration, of the parent or established, and no source part.
TEST_F(AssyContexts, UnloadedEntriesStopTheCompressionAndTheEvaluation) {
    AddFourthLevel("ctx");
    XFORM_assy_context* upStub = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    upStub->SetNthInstanceInPath(2, NULL_TAG);  // down [0, s2InA], s2InA beside s1InA in A
    XFORM_assy_context* downStub = Context({}, {k1InL1, s2InA, l1InS1, s1InA});
    downStub->SetNthInstanceInPath(1, NULL_TAG);  // [k1, 0, l1InS1, s1InA]
    XFORM_assy_context* topStub = Context({}, {l1InS1});
    XFORM_assy_context* upOnlyStub = Context({l1InS1}, {});
    PART_save(s1, files[1].c_str());
    PART_close(s1);
    ASSERT_TRUE(TAG_ask_tag_loaded(k1InL1));
    for (XFORM_assy_context* context : {upStub, downStub}) {
        const Path before = Entries(context);
        context->CompressPath();
        EXPECT_EQ(Entries(context), before);
    }
    // Unloaded with its part, an instance is kept as its stub (not a missing entry).
    const tag_t stub = downStub->GetNthInstanceInPath(2);
    ASSERT_NE(stub, NULL_TAG);
    ASSERT_FALSE(TAG_ask_tag_loaded(stub));
    EXPECT_FALSE(topStub->IsLinkBroken());
    EXPECT_FALSE(downStub->ShouldContextUpdateForReference(stub, XFORM_assy_context::down_pathAttId, true));
    downStub->SetNthInstanceInPath(2, stub);  // a stub written has no position: version 0
    EXPECT_EQ(downStub->GetNthVersionInPath(2), 0);
    downStub->SetNthInstanceInPath(1, s2InA);
    MTX4_s t;
    EXPECT_EQ(testsupport::CodeOf([&] { downStub->EvaluateTransformOfPath(&t); }), XFORM_ERR_UNLOADED_OBJECT);
    EXPECT_EQ(topStub->GetParentConfig(), NULL_TAG);
    topStub->SetUsedConfig(NULL_TAG);
    EXPECT_EQ(topStub->establish_used_config(), NULL_TAG);
    UPDATE_clear_log();
    topStub->FixupOutOfSynchPath();  // no position to compare
    EXPECT_FALSE(UPDATE_is_object_logged(topStub));
    EXPECT_EQ(OM_check_object(topStub).status, 0);  // a stub is a valid entry
    // Nor a source part: the bottom down entry, or the top up one, is a stub.
    for (XFORM_assy_context* context : {topStub, upOnlyStub}) EXPECT_EQ(context->GetRootObjectGroupOfSourcePart(), 0u);
}

}  // namespace
