// Assembly-context frames after the assembly changes: an unloaded component and a
// deleted instance, requests that mend broken contexts, repair, rehashing of the
// context set on resolve and reopen, frames of extracted objects, a deleted
// configuration, dependents told of a deleted instance, rule links, pasted copies.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_refcache.h"
#include "core/interpart.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/so.h"
#include "docu/stub_link_hooks.h"
#include "docu/update.h"
#include "docusolid/section_loops.h"
#include "docusolid/sorted_collector.h"
#include "instances/component_pattern.h"
#include "instances/link_context.h"
#include "instances/assembly_paths.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "rulelink/klink.h"
#include "testsupport/assembly.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/expect.h"
#include "timeline/assembly_cuts.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/refs.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/link_context_factory.h"
#include "xforms/xform.h"
#include "xforms/xform_extract.h"
#include "assy_context_fixture.h"

using namespace Orvo;
using Orvo::Assy::Core::InterPartLinkContextFactory;
using testsupport::CodedRefusalCase;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::RaisedText;

namespace {

using namespace assy_context_fixture;
constexpr double kClose = 1e-9;

// An unloaded component leaves the frame smart but not fully loaded; a deleted
// instance of the path breaks the link (its entry becomes 0, the context is
// logged for an interpart change), so the frame turns dumb instead of following
// a deleted instance.
TEST_F(AssyContextFrames, UnloadedComponentAndDeletedInstance) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(xform);
    PART_save(s2, files[2].c_str());
    PART_close(s2);
    ASSERT_FALSE(TAG_ask_tag_loaded(l2InS2));
    EXPECT_FALSE(XFORM_assy_context_is_fully_loaded(xform));
    EXPECT_FALSE(XFORM_is_xform_dumb(xform));
    EXPECT_TRUE(XFORM_is_smart_assy_context_xform(xform));
    EXPECT_FALSE(context->IsUpdatePossible());
    // A new context over the unloaded instance needs a transform to start from:
    // without one it is refused before anything is made.
    const std::size_t objects = OM_ask_object_count();
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(0, nullptr));
    down->instances = {l2InS2, s2InA};
    const std::string text = RaisedText(XFORM_ERR_UNLOADED_OBJECT,
                                        [&] { XFORM_assy_context_create(a, nullptr, down.get(), NULL_TAG); });
    EXPECT_NE(text.find("Cannot cope with stubs"), std::string::npos) << text;
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_EQ(ContextsOfA(), 1);

    UPDATE_clear_log();
    OM_delete_object(TAG_ask_pointer_of_tag(s1InA));
    EXPECT_EQ(context->GetNthInstanceInPath(1), NULL_TAG);
    EXPECT_TRUE(XFORM_is_xform_dumb(xform));
    EXPECT_TRUE(UPDATE_is_object_logged(context));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(context->ask_tag(), IP_definition_changed_reason()));
}

// A broken context of the part (its up path lost one instance) is mended by a
// request whose down path extends its own above its old top: rewritten in place
// with the requested up path and logged for an interpart change when no context
// has the mended paths; otherwise its frames move to that context, one count
// each, and the broken one stays in the set.
TEST_F(AssyContextFrames, RequestsMendBrokenContexts) {
    auto brokenContext = [&] {
        OCC_instance_path_ptr up(OCC_build_ipath_of_instances(2, std::array<tag_t, 2>{l1InS1, s1InA}.data()));
        OCC_instance_path_ptr down(OCC_build_ipath_of_instances(1, &l2InS2));
        XFORM_assy_context* q = XFORM_assy_contextFactory::Object(a, up.get(), down.get(), NULL_TAG, nullptr);
        q->SetNthInstanceInPath(1, NULL_TAG);
        return q;
    };
    XFORM_assy_context* q = brokenContext();
    UPDATE_clear_log();
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    EXPECT_EQ(ContextOf(xform), q);
    EXPECT_EQ(q->GetReferenceCount(), 2);
    EXPECT_EQ(PathEntries(q->GetUpPath()), (Path{l1InS1, s1InA}));
    EXPECT_EQ(PathEntries(q->GetDownPath()), (Path{l2InS2, s2InA}));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(q->ask_tag(), IP_definition_changed_reason()));
    ExpectNear3(Map(XFORM_ask_xform(xform), {25.4, 50.8, 76.2}).data(), 18.8, -40.8, 50.8, kClose);

    // Now the mended paths have a context: a broken one's frame moves to it.
    XFORM_assy_context* broken = brokenContext();
    const tag_t oldFrame = XFORM__create(a, XFORM_assy_context_parmsClassId);
    XFORM__set_assy_context(oldFrame, broken->ask_tag());
    broken->IncrementReferenceCount();
    const tag_t again = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    EXPECT_EQ(ContextOf(again), q);
    EXPECT_EQ(ContextOf(oldFrame), q);
    EXPECT_EQ(q->GetReferenceCount(), 4);
    EXPECT_EQ(broken->GetReferenceCount(), 1);
    EXPECT_TRUE(broken->GetOwningSet()->Contains(broken));

    // A request with an empty down path mends nothing.
    OM_delete_object(broken);
    XFORM_assy_context* untouched = brokenContext();
    XFORM_assy_context_parms_create(s1Occ, DumbFrame(a), SO_update_within_modeling);
    EXPECT_EQ(untouched->GetNthInstanceInPath(1), NULL_TAG);
    EXPECT_EQ(PathEntries(untouched->GetDownPath()), (Path{l2InS2}));
}

// The repair's rewrite stores the requested up path whole: an entry whose part
// is closed stays a reference to load later, not a null entry (a broken link).
TEST_F(AssyContextFrames, RepairKeepsAnUnloadedEntryOfTheNewPath) {
    OCC_instance_path_ptr up(OCC_build_ipath_of_instances(2, std::array<tag_t, 2>{l1InS1, s1InA}.data()));
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(1, &l2InS2));
    XFORM_assy_context* q = XFORM_assy_contextFactory::Object(a, up.get(), down.get(), NULL_TAG, nullptr);
    q->SetNthInstanceInPath(1, NULL_TAG);
    PART_save(s1, files[1].c_str());
    PART_close(s1);
    // The entry now names the closed instance through its stub.
    const tag_t stub = q->GetNthInstanceInPath(0);
    ASSERT_NE(stub, NULL_TAG);
    ASSERT_FALSE(TAG_ask_tag_loaded(stub));

    OCC_instance_path_ptr requestedUp(OCC_build_ipath_of_instances(0, nullptr));
    requestedUp->instances = {stub, s1InA};
    OCC_instance_path_ptr requestedDown(OCC_build_ipath_of_instances(2, std::array<tag_t, 2>{l2InS2, s2InA}.data()));
    UPDATE_clear_log();
    const tag_t context = XFORM_assy_context_create(a, requestedUp.get(), requestedDown.get(), NULL_TAG);
    EXPECT_EQ(context, q->ask_tag());
    EXPECT_EQ(q->GetReferenceCount(), 2);
    EXPECT_EQ(PathEntries(q->GetUpPath()), (Path{stub, s1InA}));
    EXPECT_EQ(PathEntries(q->GetDownPath()), (Path{l2InS2, s2InA}));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(q->ask_tag(), IP_definition_changed_reason()));
    // Not updatable until the part is back; the link is not broken.
    EXPECT_FALSE(q->IsUpdatePossible());
    EXPECT_FALSE(q->IsLinkBroken());
}

// Entries whose parts were closed are stubs. When a stub resolves to a loaded
// instance the context's set finds the context by its new paths, and the
// context goes to the update only when the instance moved since its version
// was stored.
TEST_F(AssyContextFrames, ResolvedEntriesRehashTheSetAndLogOnlyAMove) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(xform);
    PART_save(s1, files[1].c_str());
    PART_save(s2, files[2].c_str());
    PART_close(s1);
    PART_close(s2);
    const tag_t upStub = context->GetNthUpPathInstance(0), downStub = context->GetNthDownPathInstance(0);
    ASSERT_FALSE(TAG_ask_tag_loaded(upStub));
    ASSERT_FALSE(TAG_ask_tag_loaded(downStub));
    // Told of its stubs as the parts closed, the set finds the context by them.
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    EXPECT_EQ(set->Lookup(Assy::Core::InterPartLinkContextKey{Path{upStub, s1InA}, Path{downStub, s2InA}, NULL_TAG}),
              context);

    // Instances loaded anew stand for them, as a reopened part's would; the one
    // standing for the down entry has moved.
    double m[16];
    testsupport::Move(0, 0, 0, m);
    const tag_t upNew = OCC_create_instance(a, l1, m, "L1 again");
    const tag_t downNew = OCC_create_instance(a, l2, m, "L2 again");
    OCC_bump_instance_position_version(downNew);
    UPDATE_clear_log();
    // The stubs carry link ids (their parts were saved): each is said to the
    // context before it resolves, as the part's opening says it.
    ASSERT_TRUE(PART_stub_has_link_id(upStub));
    // A stub with a link id said unresolved rehashes the set and clears the flag.
    context->SetDoOwningSetRehash(true);
    context->on_reference_unresolved(context, XFORM_assy_context::up_pathAttId, TAG_ask_pointer_of_tag(upStub));
    EXPECT_FALSE(context->GetDoOwningSetRehashFlag());
    std::vector<OM::Object*> toLog;
    context->on_pre_reference_resolved(context, XFORM_assy_context::up_pathAttId, TAG_ask_pointer_of_tag(upStub));
    EXPECT_TRUE(context->GetDoOwningSetRehashFlag());
    OM_resolve_stub(TAG_ask_pointer_of_tag(upStub), TAG_ask_pointer_of_tag(upNew), OM::ReferenceChangeData::kChanged,
                    &toLog);
    EXPECT_TRUE(toLog.empty());
    EXPECT_FALSE(context->GetDoOwningSetRehashFlag());
    context->on_pre_reference_resolved(context, XFORM_assy_context::down_pathAttId, TAG_ask_pointer_of_tag(downStub));
    OM_resolve_stub(TAG_ask_pointer_of_tag(downStub), TAG_ask_pointer_of_tag(downNew),
                    OM::ReferenceChangeData::kChanged, &toLog);
    EXPECT_EQ(toLog, (std::vector<OM::Object*>{context}));

    const Assy::Core::InterPartLinkContextKey key{Path{upNew, s1InA}, Path{downNew, s2InA}, NULL_TAG};
    EXPECT_EQ(set->Lookup(key), context);
}

// A closed subassembly opened again: its instance takes the place of the stub
// in the context's path, and the set, told before the stub resolved, finds the
// context by its new path.
TEST_F(AssyContextFrames, AReopenedPartsInstanceRehashesTheSet) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(xform);
    PART_save(s1, files[1].c_str());
    PART_close(s1);
    ASSERT_FALSE(TAG_ask_tag_loaded(context->GetNthUpPathInstance(0)));
    s1 = PART_open(files[1].c_str());
    PART_resolve_stubs();
    const tag_t reopened = context->GetNthUpPathInstance(0);
    ASSERT_TRUE(TAG_ask_tag_loaded(reopened));
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    EXPECT_EQ(set->Lookup(Assy::Core::InterPartLinkContextKey{Path{reopened, s1InA}, Path{l2InS2, s2InA}, NULL_TAG}),
              context);
}

// Paths for two part occurrences: without overrides from their lowest common
// ancestor; with an override on the way (held at any level) both run from the
// common root, and part occurrences of two trees have none (650004).
TEST_F(AssyContextFrames, PathsOfTwoPartOccurrencesWithAnOverrideRunFromTheirRoot) {
    OCC_instance_path* up = nullptr;
    OCC_instance_path* down = nullptr;
    EXPECT_EQ(XFORM_find_assy_context_paths(l2Occ, s2Occ, &up, &down), s2Occ);
    EXPECT_EQ(PathEntries(up), (Path{l2InS2}));
    EXPECT_EQ(PathEntries(down), Path{});
    // An override held by the subassembly S2 counts as well as one of the root.
    double m[16];
    testsupport::Move(0, 0, 2, m);
    OCC_create_override(s2, 1, &l2InS2, m);
    EXPECT_EQ(XFORM_find_assy_context_paths(l2Occ, s2Occ, &up, &down), root);
    EXPECT_EQ(PathEntries(up), (Path{l2InS2, s2InA}));
    EXPECT_EQ(PathEntries(down), (Path{s2InA}));
    EXPECT_EQ(XFORM_find_assy_context_paths(s2Occ, l2Occ, &up, &down), root);  // the override on the far side
    EXPECT_EQ(PathEntries(up), (Path{s2InA}));
    EXPECT_EQ(PathEntries(down), (Path{l2InS2, s2InA}));
    // L1 in S1 shown on its own lies in another tree.
    const tag_t alone = OCC_find_child_part_occ_of_instance(OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(s1)),
                                                            l1InS1);
    ASSERT_NE(OCC_ask_root_part_of_part_occ(alone), OCC_ask_root_part_of_part_occ(l2Occ));
    EXPECT_EQ(CodeOf([&] { XFORM_find_assy_context_paths(l2Occ, alone, &up, &down); }), 650004);
}

// Frames of extracted objects: an occurrence outside the work part is carried in
// from its positioning part occurrence (with a work occurrence, through both);
// in an explosion its exploded context is used. The features of a context are
// the records of the objects that use its frames, else the records that refer to
// its frames and to the sections of their sorted collectors.
TEST_F(AssyContextFrames, FramesOfExtractedObjects) {
    const tag_t ofL2 = DumbFrame(l2), ofA = DumbFrame(a);
    const tag_t occ = OCC_establish_occurrence(l2Occ, ofL2);
    tag_t prototype = NULL_TAG;
    const tag_t fromRoot = XFORM_create_extract_xform(occ, SO_update_within_modeling, &prototype, false);
    EXPECT_EQ(prototype, ofL2);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(fromRoot)), Path{});
    EXPECT_EQ(PathEntries(XFORM_ask_down_ipath(fromRoot)), (Path{l2InS2, s2InA}));
    EXPECT_EQ(XFORM_create_extract_xform(ofA, SO_update_within_modeling, &prototype, false), NULL_TAG);
    CONTEXT_set_work_occ(l1Occ);
    const tag_t fromWork = XFORM_create_extract_xform(occ, SO_update_within_modeling, &prototype, false);
    EXPECT_EQ(PathEntries(XFORM_ask_up_ipath(fromWork)), (Path{l1InS1, s1InA}));
    CONTEXT_set_work_occ(NULL_TAG);

    const tag_t explosion = OCC_create_explosion(a, "E");
    const tag_t exploded = XFORM_create_extract_xform_with_explosion(occ, explosion, SO_update_within_modeling);
    EXPECT_EQ(XFORM_ask_explosion(exploded), explosion);
    EXPECT_EQ(XFORM_assy_context_parms_create_with_explosion(NULL_TAG, explosion, SO_update_within_modeling), NULL_TAG);
    EXPECT_EQ(OCC_ask_real_occurrence(XFORM_ask_shadow_part_occ(exploded)), l2Occ);
    EXPECT_EQ(XFORM_create_extract_xform_with_explosion(ofA, explosion, SO_update_within_modeling), NULL_TAG);

    const tag_t feature = LINKED_FEATURE_create(a, 1, LINKED_FEATURE_extract_point, "linked point");
    LINKED_FEATURE_add_source(feature, ofL2, fromRoot);
    int count = -1;
    tag_t* features = nullptr;
    const tag_t context = XFORM_ask_assy_context_of_xform(fromRoot);
    EXPECT_TRUE(XFORM_ask_features_of_assy_context(context, &count, &features));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(features[0], feature);
    SM_free(features);
    EXPECT_TRUE(XFORM_ask_features_of_assy_context(context, &count, nullptr));
    EXPECT_EQ(count, 1);

    // Frames that smart objects of the part use give those objects' records, each
    // once, and none for a user without one; a record referring to such a frame
    // itself is then not asked for.
    const tag_t used = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    std::vector<tag_t> users;
    for (int i = 0; i < 3; ++i) {
        users.push_back(XFORM__create(a, XFORM_extract_parmsClassId));
        static_cast<XFORM_extract_parms*>(SO_ask_parms(users.back()))->SetXform1(used);
    }
    const tag_t shared = FREC_create(a, 1);
    ListAsOutputs(shared, {users[0], users[1]});
    ListAsOutputs(FREC_create(a, 2), {used});
    EXPECT_TRUE(XFORM_ask_features_of_assy_context(XFORM_ask_assy_context_of_xform(used), &count, &features));
    EXPECT_EQ(std::vector<tag_t>(features, features + count), std::vector<tag_t>{shared});
    SM_free(features);

    // A frame that no object uses: for a sorted collector of it, the first record
    // that refers to the collector's section (none for a section without one).
    const tag_t collected = XFORM_assy_context_parms_create(s1Occ, l2Occ, SO_update_within_modeling);
    tag_t section = NULL_TAG, bare = NULL_TAG, collector = NULL_TAG;
    ASSERT_EQ(SC_create_empty_section(a, 0.01, 0.01, 0.5, &section), 0);
    ASSERT_EQ(SC_create_empty_section(a, 0.01, 0.01, 0.5, &bare), 0);
    ASSERT_EQ(SC_create_sorted_collector(section, 1, &collected, &collector), 0);
    ASSERT_EQ(SC_create_sorted_collector(bare, 1, &collected, &collector), 0);
    const tag_t first = FREC_create(a, 3);
    ListAsOutputs(first, {section});
    ListAsOutputs(FREC_create(a, 4), {section});
    EXPECT_TRUE(XFORM_ask_features_of_assy_context(XFORM_ask_assy_context_of_xform(collected), &count, &features));
    EXPECT_EQ(std::vector<tag_t>(features, features + count), std::vector<tag_t>{first});
    SM_free(features);

    // No part's features are being replayed here: the application never takes
    // the update of a frame over (asked as the update engine asks, through the
    // base definition).
    EXPECT_FALSE(SO_ask_parms(fromRoot)->IsUpdateHandledByApplication());
}

// Deleting the configuration a context uses: in a part loaded whole the features
// that link through the context lose their link data at once; in a partly loaded
// part the context keeps the tombstone, is deferred, and its next update clears
// the link data (each kind of feature through its own link data).
TEST_F(AssyContextFrames, DeletedConfigurationClearsTheLinkDataOfItsFeatures) {
    const tag_t ofL2 = DumbFrame(l2);
    const tag_t occ = OCC_establish_occurrence(l2Occ, ofL2);
    tag_t prototype = NULL_TAG;
    const tag_t xform = XFORM_create_extract_xform(occ, SO_update_within_modeling, &prototype, false);
    XFORM_assy_context* context = ContextOf(xform);
    const tag_t point = LINKED_FEATURE_create(a, 1, LINKED_FEATURE_extract_point, "linked point");
    LINKED_FEATURE_add_source(point, ofL2, xform);
    const tag_t mirror = LINKED_FEATURE_create(a, 2, LINKED_FEATURE_mirror_body, "mirror");
    LINKED_FEATURE_add_source(mirror, ofL2, xform);
    LINKED_FEATURE_set_tag(mirror, LINKED_FEATURE_PARMS::mirror_plane_xformAttId, xform);
    auto linked = [](tag_t record) {
        const LINKED_FEATURE_PARMS* p = LINKED_FEATURE_ask_parms(record);
        return OM_ask_array_length(p, LINKED_FEATURE_PARMS::sourcesAttId) + (p->m_mirrorPlaneXform ? 1 : 0);
    };
    // A region extract (with its seed face) and a feature of another kind.
    const tag_t region = LINKED_FEATURE_create(a, 4, LINKED_FEATURE_extract_region, "region");
    LINKED_FEATURE_add_source(region, ofL2, xform);
    LINKED_FEATURE_set_tag(region, LINKED_FEATURE_PARMS::seed_faceAttId, ofL2);
    const tag_t curve = LINKED_FEATURE_create(a, 5, LINKED_FEATURE_extract_curve, "curve");
    LINKED_FEATURE_add_source(curve, ofL2, xform);
    ASSERT_EQ(linked(point), 1);
    ASSERT_EQ(linked(mirror), 2);

    // Partly loaded: the tombstone, deferred, link data kept until the update.
    PART_set_partially_loaded(a, true);
    const tag_t open = CONFG_create_configuration(a, "Open");
    context->SetUsedConfig(open);
    OM_delete_object(TAG_ask_pointer_of_tag(open));
    EXPECT_EQ(context->GetUsedConfig(), OM_ask_tombstone_tag());
    EXPECT_TRUE(DUC_is_object_deferred(context->ask_tag()));
    EXPECT_EQ(linked(point), 1);
    EXPECT_EQ(context->update(), OM::kUpdateResultDone);
    EXPECT_EQ(linked(point), 0);
    EXPECT_EQ(linked(mirror), 1);  // its mirror data went; the general sources are not its link data
    EXPECT_EQ(LINKED_FEATURE_ask_parms(mirror)->m_mirrorPlaneXform, NULL_TAG);
    EXPECT_EQ(linked(region), 0);
    EXPECT_EQ(LINKED_FEATURE_ask_parms(region)->m_seedFace, NULL_TAG);  // region data: the seed face too
    EXPECT_EQ(linked(curve), 0);

    // Loaded whole: cleared at the deletion itself, and the features leave the
    // assembly cuts they are members of (another member stays).
    PART_set_partially_loaded(a, false);
    LINKED_FEATURE_add_source(point, ofL2, xform);
    const tag_t other = FREC_create(a, 3);
    const std::vector<tag_t> members{point, other};
    const tag_t cut = ACUT_create(a, 2, members.data());
    ASSERT_TRUE(ACUT_is_frec_an_acut_member(point));
    const tag_t closed = CONFG_create_configuration(a, "Closed");
    context->SetUsedConfig(closed);
    OM_delete_object(TAG_ask_pointer_of_tag(closed));
    EXPECT_EQ(linked(point), 0);
    EXPECT_FALSE(ACUT_is_frec_an_acut_member(point));
    EXPECT_EQ(ACUT_ask_members(cut), std::vector<tag_t>{other});
}

// A feature record of part A with parameters, listing `outputs` among its
// outputs (so that it refers to them).
tag_t RecordWithOutputs(tag_t part, int stamp, const std::vector<tag_t>& outputs) {
    const tag_t record = LINKED_FEATURE_create(part, stamp, LINKED_FEATURE_other, "feature");
    ListAsOutputs(record, outputs);
    return record;
}

// What depends on a context when an instance of its path goes: with no smart
// object using its frame, the records that refer to the frame and those that
// refer to the owning section of a sorted collector of the frame; with users,
// the feature of a user, or else the records that refer to the user, and a user
// that drives a component pattern loses its definition. Deleting an instance
// of the path tells them before the entry becomes 0.
TEST_F(AssyContextFrames, DependentsOfAContextAreToldOfADeletedInstance) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(xform);
    tag_t section = NULL_TAG, collector = NULL_TAG;
    ASSERT_EQ(SC_create_empty_section(a, 0.01, 0.01, 0.5, &section), 0);
    ASSERT_EQ(SC_create_sorted_collector(section, 1, &xform, &collector), 0);
    const tag_t ofFrame = RecordWithOutputs(a, 1, {xform});
    const tag_t ofSection = RecordWithOutputs(a, 2, {section});
    const tag_t unrelated = RecordWithOutputs(a, 3, {});
    auto logged = [](tag_t record) { return UPDATE_is_object_logged(TAG_ask_pointer_of_tag(record)); };

    UPDATE_clear_log();
    context->InvalidateContextDependents();
    EXPECT_TRUE(logged(ofFrame));
    EXPECT_TRUE(logged(ofSection));
    EXPECT_FALSE(logged(unrelated));

    // Smart objects of A use the frame: the frame's own records are not told.
    auto user = [&] {
        const tag_t so = XFORM__create(a, XFORM_extract_parmsClassId);
        static_cast<XFORM_extract_parms*>(SO_ask_parms(so))->SetXform1(xform);
        return so;
    };
    const tag_t made = user(), referred = user(), patterned = user(), madeAndPatterned = user();
    const tag_t maker = RecordWithOutputs(a, 4, {made});
    const tag_t referring = LINKED_FEATURE_create(a, 5, LINKED_FEATURE_other, "referring");
    OM_set_tag(TAG_ask_pointer_of_tag(referring), FEATURE_RECORD::tool_bodyAttId, referred);
    // A user with its own feature is told through that feature alone, also when
    // a component pattern refers to it.
    const tag_t patternMaker = RecordWithOutputs(a, 6, {madeAndPatterned});
    const tag_t laidOut[2] = {patterned, madeAndPatterned};
    COMPONENT_PATTERN_create(a, 0, nullptr, 2, laidOut);
    UPDATE_clear_log();
    context->InvalidateContextDependents();
    EXPECT_TRUE(logged(maker));
    EXPECT_TRUE(logged(referring));
    EXPECT_TRUE(logged(patternMaker));
    EXPECT_NE(SO_ask_parms(madeAndPatterned), nullptr);
    EXPECT_FALSE(logged(ofFrame));
    EXPECT_FALSE(logged(ofSection));
    EXPECT_EQ(SO_ask_parms(patterned), nullptr);
    EXPECT_NE(SO_ask_parms(referred), nullptr);
    EXPECT_NE(SO_ask_parms(made), nullptr);

    // The deletion of an instance of the path goes through it.
    UPDATE_clear_log();
    OM_delete_object(TAG_ask_pointer_of_tag(s2InA));
    EXPECT_TRUE(logged(maker));
    EXPECT_TRUE(logged(referring));
    EXPECT_EQ(context->GetNthInstanceInPath(context->GetLengthOfPath() - 1), NULL_TAG);
}

// A major change of a context names to the update the rule-language links of the
// features that link through it (with the reason 0x200000), flexed features
// aside; the update takes them in as changed with the context.
TEST_F(AssyContextFrames, RuleLinksOfItsFeaturesFollowAContext) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(xform);
    const tag_t kept = RecordWithOutputs(a, 1, {xform}), flexed = RecordWithOutputs(a, 2, {xform});
    FLEX_set_flexed_frec(flexed, true);
    EXPECT_TRUE(FLEX_is_flexed_frec(flexed));
    const tag_t link = OM_ask_object_tag(KLINK_create_feature_link(nullptr, kept));
    KLINK_create_feature_link(nullptr, flexed);

    std::vector<std::pair<tag_t, int>> named;
    auto collect = [](OM::MethodicObject* dependent, int reason, void* data) {
        static_cast<std::vector<std::pair<tag_t, int>>*>(data)->emplace_back(OM_ask_object_tag(dependent), reason);
        return false;
    };
    context->ask_more_dependents(OM::ChangedFlags(OM::ChangedFlags::kData), collect, &named);
    EXPECT_EQ(named, (std::vector<std::pair<tag_t, int>>{{link, 0x200000}}));
    named.clear();
    context->ask_more_dependents(OM::ChangedFlags(OM::ChangedFlags::kUserAttributes), collect, &named);
    EXPECT_TRUE(named.empty());

    // The update engine asks a changed context.
    UPDATE_clear_log();
    UPDATE_log_object_to_update(context);
    UPDATE_do_update();
    EXPECT_EQ(UPDATE_ask_last_more_dependents(), (std::vector<std::pair<tag_t, int>>{{link, 0x200000}}));
}

// A pasted copy of a frame goes through the same context: the definition's copy
// counts one more user when the base copy left the context and its count as they
// were.
TEST_F(AssyContextFrames, PastedCopySharesTheContext) {
    const tag_t xform = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    XFORM_assy_context* context = ContextOf(xform);
    CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(OM::TagToPointer<XFORM>(xform)->copy_so(closure, &copy), 0);
    CMCP_delete_closure(closure);
    EXPECT_NE(copy, xform);
    EXPECT_EQ(ContextOf(copy), context);
    EXPECT_EQ(context->GetReferenceCount(), 2);
}

}  // namespace
