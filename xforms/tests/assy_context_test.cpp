// Assembly contexts in a two-level assembly whose placements do not commute and
// whose parts differ in units: the composed transform in the right order and
// units, the edge cases of the path (only a down path, overrides, configurations,
// explosions), mapping part occurrences both ways, compression of broken paths,
// guarded indices, the update's old and new transforms, save and load, undo, the
// set of a part and the names of the ancestor's part.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_check.h"
#include "bedrock/om_resolve_rule.h"
#include "bedrock/om_undo.h"
#include "core/interpart.h"
#include "core/interpart_transforms.h"
#include "docu/interpart_load.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/qk_reference.h"
#include "docu/so.h"
#include "docu/stub_links.h"
#include "docu/update.h"
#include "instances/assembly_paths.h"
#include "instances/link_context.h"
#include "instances/occ.h"
#include "instances/positions.h"
#include "numera/mtx.h"
#include "testsupport/assembly.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "testsupport/om_classes.h"
#include "testsupport/paths.h"
#include "xforms/XFORM.h"
#include "xforms/XFORM_RESOLVE_RULE.h"
#include "xforms/assy_context.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"
#include "docu/xfer.h"
#include "assy_context_fixture.h"

using namespace Orvo;
using Orvo::Assy::Core::InterPartLinkContextKey;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::Move;
using testsupport::TempPath;
using testsupport::TurnX;
using testsupport::TurnZ;

namespace {

using assy_context_fixture::AssyContexts;
using assy_context_fixture::ExpectNear;
using assy_context_fixture::Map;
using assy_context_fixture::P3;
using assy_context_fixture::Path;

TEST_F(AssyContexts, ComposesDownThenUpInTheRightOrderAndUnits) {
    // From L2 (inches) into L1 (mm) through A. By hand: (1, 2, 3) in L2 is
    // (2, -3, 2) in in S2, (50.8, 23.8, 50.8) mm in A, (23.8, -40.8, 50.8) in S1
    // and (18.8, -40.8, 50.8) in L1; the point goes in scaled into L1's units.
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    const MTX4_s t = Transform(context);
    ExpectNear(Map(t, 25.4, 50.8, 76.2), {18.8, -40.8, 50.8});
    EXPECT_DOUBLE_EQ(t.m[15], 1.0);
    // The same as carrying the point up to A by one occurrence and down by the other.
    double up[16], down[16], inverse[16];
    OCC_ask_transform_of_part_occ(l2Occ, up);
    OCC_ask_transform_of_part_occ(l1Occ, down);
    OCC_invert_transform(down, inverse);
    double p[3] = {25.4, 50.8, 76.2}, q[3];
    OCC_apply_transform_to_pt(up, p, q);
    OCC_apply_transform_to_pt(inverse, q, q);
    ExpectNear3(q, 18.8, -40.8, 50.8, 1e-12);

    // The other way round, into the inch part: the inverse map, in inches.
    XFORM_assy_context* back = Context({l2InS2, s2InA}, {l1InS1, s1InA});
    ExpectNear(Map(Transform(back), 18.8 / 25.4, -40.8 / 25.4, 50.8 / 25.4), {1, 2, 3}, 1e-12);

    // The stored transforms are the evaluated one; the versions are filled.
    double stored[16];
    context->GetTransform(stored);
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(stored[i], t.m[i]) << i;
    EXPECT_EQ(context->GetNthVersionInPath(3), OCC_ask_instance_position_version(s2InA));
    EXPECT_EQ(context->GetReferenceCount(), 1);
}

TEST_F(AssyContexts, OnlyADownPathAndOneEntryEachSide) {
    // No up path: the ancestor is the top down entry and only down transforms count.
    XFORM_assy_context* down = Context({}, {l1InS1, s1InA});
    EXPECT_EQ(down->GetLowestCommonAncestor(), s1InA);
    ExpectNear(Map(Transform(down), 0, 0, 0), {10, 5, 0});  // L1's origin in A
    // One up entry and one down entry: identity, raw(d), then inverse of raw(u).
    XFORM_assy_context* pair = Context({s1InA}, {s2InA});
    ExpectNear(Map(Transform(pair), 0, 0, 0), {100, 10, 0});  // (0, 100) less (10, 0), turned back
    EXPECT_EQ(pair->GetLowestCommonAncestor(), s1InA);
    EXPECT_EQ(pair->GetSourceInstance(), s2InA);
    EXPECT_FALSE(pair->IsLinkBroken());
    // An override of a down entry is read and written at its index after the up
    // path's entries; a down path of one entry with its override answers it.
    pair->SetNthOverrideInstanceInPath(1, l2InS2);
    EXPECT_EQ(pair->GetNthOverrideInstanceInPath(1), l2InS2);
    EXPECT_EQ(pair->GetNthOverrideInstanceInPath(0), NULL_TAG);
    pair->SetNthOverrideInstanceInPath(1, NULL_TAG);
    // Index 0 is the up path's first entry; beyond the path is an internal error.
    pair->SetNthOverrideInstanceInPath(0, s2InA);
    EXPECT_EQ(pair->GetNthOverrideInstanceInPath(0), s2InA);
    pair->SetNthOverrideInstanceInPath(0, NULL_TAG);
    for (int index : {-1, 2})
        EXPECT_NE(testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                          [&] { pair->SetNthOverrideInstanceInPath(index, s2InA); })
                      .find("Attempt to write instance beyond end of path"),
                  std::string::npos)
            << index;
    EXPECT_TRUE(Context({}, {})->IsLinkBroken());
}

TEST_F(AssyContexts, OverridesAndConfigurationsPlaceTheirEntries) {
    // An override in A of L2: moved 2 inches along Z in S2 instead of its own placement.
    const tag_t path[2] = {l2InS2, s2InA};
    double m[16];
    Move(0, 0, 2, m);
    const tag_t override = OCC_create_override(a, 2, path, m);
    XFORM_assy_context* context = Context({}, {l2InS2, s2InA});
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(0), override);
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(1), NULL_TAG);
    ExpectNear(Map(Transform(context), 0, 0, 0), {0, 100, 50.8});
    // A position of the configuration in use wins over the override.
    Move(0, 0, 3, m);
    CONFG_set_position(CONFG_ask_default_configuration(a), 2, path, m);
    context->UpdateUsedConfigValue();
    EXPECT_EQ(context->ask_used_config(), CONFG_ask_default_configuration(a));
    EXPECT_TRUE(context->uses_config_on_path(CONFG_ask_default_configuration(a)));
    ExpectNear(Map(Transform(context), 0, 0, 0), {0, 100, 76.2});
}

TEST_F(AssyContexts, ExplodedContextStartsFromTheShadowOccurrence) {
    const tag_t explosion = OCC_create_explosion(a, "Apart");
    double m[16];
    Move(0, 0, 1000, m);
    OCC_set_exploded_position(explosion, l1Occ, m);
    // Target S2, source L1 exploded 1000 up: L1's origin (10, 5, 0) in A rises to
    // (10, 5, 1000), then S2's placement is undone (in inches).
    XFORM_assy_context* context = Context({s2InA}, {l1InS1, s1InA}, explosion);
    // With an up path no source is reached from the root of A: the shadow
    // occurrence is given.
    EXPECT_EQ(context->ask_shadow_part_occ(), NULL_TAG);
    context->SetShadowPartOcc(OCC_ask_shadow_part_occ(explosion, l1Occ));
    EXPECT_EQ(context->ask_shadow_part_occ(), OCC_ask_shadow_part_occ(explosion, l1Occ));
    EXPECT_EQ(context->ask_used_config(), OCC_ask_configuration_of_shadow_part(explosion));
    // Its own configuration is left alone (none).
    context->UpdateUsedConfigValue();
    context->establish_used_config();
    EXPECT_EQ(context->GetUsedConfig(), NULL_TAG);
    ExpectNear(Map(Transform(context), 0, 0, 0), {10 / 25.4, -95 / 25.4, 1000 / 25.4});
}

TEST_F(AssyContexts, ParentConfigurationOfAnAncestorShownTwice) {
    // S1 shown twice in A: the configuration comes from the occurrence that holds
    // the work occurrence, at any depth below it; with none, checking builds stop
    // at an assertion and others take S1's default configuration.
    AddFourthLevel("ctx");
    double m[16];
    Move(0, 0, 50, m);
    const tag_t again = OCC_create_instance(a, s1, m, "S1 again");
    const tag_t otherOcc = OCC_find_child_part_occ_of_instance(root, again);
    const tag_t open = CONFG_create_configuration(s1, "Open");
    CONFG_set_configuration(otherOcc, open);
    if (MACH__checking_level > 0)
        EXPECT_EQ(CodeOf([&] { Context({}, {l1InS1}); }), Orvo::Error::kAssertionFailedCode);
    else
        EXPECT_EQ(Context({}, {l1InS1})->ask_used_config(), CONFG_ask_default_configuration(s1));
    CONTEXT_set_work_occ(OCC_find_child_part_occ_of_instance(otherOcc, l1InS1));
    EXPECT_EQ(Context({}, {l1InS1})->GetParentConfig(), open);
    CONTEXT_set_work_occ(otherOcc);
    EXPECT_EQ(Context({}, {l1InS1})->GetParentConfig(), open);
    const tag_t otherL1 = OCC_find_child_part_occ_of_instance(otherOcc, l1InS1);
    CONTEXT_set_work_occ(OCC_find_child_part_occ_of_instance(otherL1, k1InL1));
    EXPECT_EQ(Context({}, {l1InS1})->GetParentConfig(), open);
    CONTEXT_set_work_occ(NULL_TAG);
}

TEST_F(AssyContexts, UpdateKeepsTheFirstOldTransformWhileLoggedForAnInterpartChange) {
    XFORM_assy_context* context = Context({s1InA}, {s2InA});
    auto originOf = [](const double t[16]) { return P3{t[3], t[7], t[11]}; };
    double old[16], now[16], m[16];
    Move(0, 200, 0, m);
    OCC_set_instance_transform(s2InA, m);
    MTX4_s delta;
    ASSERT_TRUE(context->EvaluateNextDelta(&delta));
    context->GetNewTransform(now);
    ExpectNear(originOf(now), {100, 10, 0});  // nothing stored by the delta
    ExpectNear(Map(delta, 100, 10, 0), {200, 10, 0});

    // Not logged: each update makes the last new transform the old one.
    for (double y : {150.0, 200.0}) {
        Move(0, y, 0, m);
        OCC_set_instance_transform(s2InA, m);
        context->UpdateTransformation();
    }
    context->GetOldTransform(old);
    context->GetNewTransform(now);
    ExpectNear(originOf(old), {150, 10, 0});
    ExpectNear(originOf(now), {200, 10, 0});

    UPDATE_log_object_to_update(context);
    UPDATE_log_ptr_app_data(context, IP_definition_changed_reason());
    for (double y : {300.0, 400.0}) {
        Move(0, y, 0, m);
        OCC_set_instance_transform(s2InA, m);
        context->UpdateTransformation();
        context->GetOldTransform(old);
        context->GetNewTransform(now);
        ExpectNear(originOf(old), {150, 10, 0});
        ExpectNear(originOf(now), {y, 10, 0});
    }
    double d[16];
    context->GetDeltaTransform(d);
    ExpectNear(originOf(d), {250, 0, 0});  // old undone, new applied: 250 further along
    EXPECT_EQ(context->update(), OM::kUpdateResultDone);

    // A path with a missing entry cannot be evaluated: the next delta is the
    // identity and the answer no.
    context->SetNthInstanceInPath(0, NULL_TAG);
    for (double& v : delta.m) v = 7.0;
    EXPECT_FALSE(context->EvaluateNextDelta(&delta));
    EXPECT_TRUE(MTX4_is_identity(&delta, 0.0));
}

TEST_F(AssyContexts, SavedAndLoadedWithItsPart) {
    // A context whose path lies in A alone (this host reloads a part on its own:
    // its instances then name their child parts through stubs).
    XFORM_assy_context* context = Context({}, {s2InA});
    double saved[16];
    context->GetNewTransform(saved);
    PART_save(a, files[0].c_str());
    PART_close(a);
    a = PART_open(files[0].c_str());
    tag_t loaded = NULL_TAG;
    tag_t* members = nullptr;
    const int n = OM_ask_root_object_group_members(OM_ask_root_object_group(TAG_ask_pointer_of_tag(a)), &members);
    for (int i = 0; i < n; ++i)
        if (XFORM_is_assy_context(members[i])) loaded = members[i];
    SM_free(members);
    ASSERT_NE(loaded, NULL_TAG);
    auto* again = OM::TagToPointer<XFORM_assy_context>(loaded);
    const std::vector<tag_t> instances = OCC_ask_instances_of_part(a);
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(Entries(again), (Path{instances[1]}));
    EXPECT_EQ(again->GetNthVersionInPath(0), OCC_ask_instance_position_version(instances[1]));
    EXPECT_EQ(again->GetReferenceCount(), 1);
    again->EnsurePathIsLoaded();
    EXPECT_FALSE(again->IsPathUnloaded());
    double stored[16];
    again->GetNewTransform(stored);
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(stored[i], saved[i]) << i;
    // The set of the part finds it by its key again; it evaluates as before.
    EXPECT_EQ(again->GetOwningSet()->Lookup({{}, {instances[1]}, NULL_TAG}), again);
    EXPECT_TRUE(again->IsUpdatePossible());
    ExpectNear(Map(Transform(again), 0, 0, 0), {0, 100, 0});
}

// A part stored when the family's schema was older than version 8: its context
// is converted as it loads, every version of its path unknown (-1). (Its path
// reaches into S2, not loaded with A, so nothing evaluates it afterwards.)
TEST_F(AssyContexts, AContextOfAnOlderFileIsConvertedAsItLoads) {
    OCC_bump_instance_position_version(l2InS2);
    OCC_bump_instance_position_version(s2InA);
    Context({}, {l2InS2, s2InA});
    PART_save(a, files[0].c_str());
    PART_close(a);
    {
        std::ifstream in(files[0], std::ios::binary);
        std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = "Orvo::XFORM";
        std::vector<unsigned char> prefixed(4 + name.size());
        const std::uint32_t n = static_cast<std::uint32_t>(name.size()), older = 7;
        std::memcpy(prefixed.data(), &n, 4);
        std::memcpy(prefixed.data() + 4, name.data(), n);
        const auto at = std::search(file.begin(), file.end(), prefixed.begin(), prefixed.end());
        ASSERT_NE(at, file.end());
        std::memcpy(&*at + prefixed.size(), &older, 4);
        testsupport::ResealPartFile(file.data(), file.size());
        std::ofstream out(files[0], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    a = PART_open(files[0].c_str());
    tag_t loaded = NULL_TAG;
    tag_t* members = nullptr;
    const int count = OM_ask_root_object_group_members(OM_ask_root_object_group(TAG_ask_pointer_of_tag(a)), &members);
    for (int i = 0; i < count; ++i)
        if (XFORM_is_assy_context(members[i])) loaded = members[i];
    SM_free(members);
    ASSERT_NE(loaded, NULL_TAG);
    auto* again = OM::TagToPointer<XFORM_assy_context>(loaded);
    ASSERT_EQ(again->GetDownVersionStoredLength(), 2);
    EXPECT_EQ(again->GetDownVersionStoredElem(0), -1);
    EXPECT_EQ(again->GetDownVersionStoredElem(1), -1);
}

TEST_F(AssyContexts, UsersNamesRulesAndDeletion) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    InterPartLinkContextKey key{{l1InS1, s1InA}, {l2InS2, s2InA}, NULL_TAG};
    // Two frames through the context: the count follows them.
    for (int i = 0; i < 2; ++i) {
        tag_t xform = XFORM__create(a, XFORM_assy_context_parmsClassId);
        static_cast<XFORM_assy_context_parms*>(SO_ask_parms(xform))->SetContext(context->ask_tag());
        EXPECT_EQ(XFORM_ask_assy_context_of_xform(xform), context->ask_tag());
        EXPECT_TRUE(XFORM_is_assy_context_xform(xform));
        EXPECT_FALSE(XFORM_is_xform_dumb(xform));
    }
    context->OnPostCopy();
    EXPECT_EQ(context->GetReferenceCount(), 2);

    // Elements in a part: the first path entry stored there.
    tag_t* elements = nullptr;
    EXPECT_EQ(context->ask_up_path_elements_in_part(s1, &elements), 1);
    EXPECT_EQ(elements[0], l1InS1);
    SM_free(elements);

    // The ancestor's part is A, the context's own part: no name to keep.
    context->set_ip_parent_partnames();
    char** names = nullptr;
    EXPECT_EQ(context->ask_ip_parent_partnames(&names), 0);
    // Shown as the ancestor's part without directory and extension, then how much
    // of it is loaded.
    std::string leaf = std::strrchr(files[0].c_str(), '/') + 1;
    leaf.erase(leaf.size() - 4);
    char* shown = context->GetDisplayStringForContextAssembly();
    EXPECT_EQ(std::string(shown), leaf);
    SM_free(shown);
    PART_set_partially_loaded(a, true);
    shown = context->GetDisplayStringForContextAssembly();
    EXPECT_EQ(std::string(shown), leaf + " (Partially Loaded)");
    SM_free(shown);
    PART_set_partially_loaded(a, false);

    // A resolve rule along a path.
    const tag_t path[2] = {l1InS1, s1InA};
    XFORM_ip_resolve_rule* rule = XFORM_ip_resolve_ruleFactory::FromInstances(2, path);
    EXPECT_TRUE(rule->DoesRuleHaveSameIPath(2, path));
    EXPECT_FALSE(rule->DoesRuleHaveSameIPath(1, path));
    OM_delete_object(rule);

    // A deleted context leaves its set; the instances stay.
    auto* set = context->GetOwningSet();
    OM_delete_object(context);
    EXPECT_EQ(set->Lookup(key), nullptr);
    EXPECT_EQ(set->Size(), 0);
    EXPECT_NE(TAG_ask_pointer_of_tag(l1InS1), nullptr);
    EXPECT_NE(TAG_ask_pointer_of_tag(s1InA), nullptr);
}

// When revisions are resolved along instance paths, a stub entry of a path
// resolves along the entries above it: by the family's rule when the context has
// an up path, else by the occurrence rule, each kept in the placeholder of the
// stub's file and shared by the same path; the top entry and the configuration
// by the revision-independent rule. Otherwise every reference keeps the base rule.
TEST_F(AssyContexts, StubEntriesResolveAlongThePathAboveThem) {
    XFORM_assy_context* both = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    XFORM_assy_context* downOnly = Context({}, {l2InS2, s2InA});
    // While S2 is loaded a rule along S2's instance resolves in S2, which it holds.
    XFORM_ip_resolve_rule* inS2 = XFORM_ip_resolve_ruleFactory::FromInstances(1, &s2InA);
    OM::Object* s2Part = TAG_ask_pointer_of_tag(s2);
    EXPECT_EQ(inS2->ask_group_to_resolve_in(l2InS2), OM_ask_root_object_group(s2Part));
    char* held = inS2->ask_debug_object_name();
    EXPECT_NE(std::string(held).find(OM_ask_debug_object_name(s2Part)), std::string::npos) << held;
    SM_free(held);
    OM_delete_object(inS2);
    PART_save(s2, files[2].c_str());
    PART_close(s2);
    // The entry of L2's instance is now the stub that stands for it.
    const tag_t stub = both->GetNthDownPathInstance(0);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub) && !TAG_ask_tag_loaded(stub));
    ASSERT_EQ(downOnly->GetNthDownPathInstance(0), stub);
    const auto& down = XFORM_assy_context::down_pathAttId;

    const OM_stubref_resolve_rule_s off = both->ask_stubref_resolve_rule(down, 0, stub);
    EXPECT_EQ(off.kind, OM_STUBREF_RULE_SAME_FILE);
    EXPECT_EQ(off.ip_rule, nullptr);

    PART_set_resolve_revisions_using_ipath(true);
    struct Restore {
        ~Restore() { PART_set_resolve_revisions_using_ipath(false); }
    } restore;
    const OM_stubref_resolve_rule_s alongUp = both->ask_stubref_resolve_rule(down, 0, stub);
    ASSERT_NE(alongUp.ip_rule, nullptr);
    EXPECT_EQ(alongUp.ip_rule->GetClassId(), XFORM_ip_resolve_ruleClassId);
    auto* rule = static_cast<XFORM_ip_resolve_rule*>(alongUp.ip_rule);
    EXPECT_TRUE(rule->DoesRuleHaveSameIPath(1, &s2InA));
    // The same path of the same file: the same rule, kept by the placeholder.
    EXPECT_EQ(both->ask_stubref_resolve_rule(down, 0, stub).ip_rule, rule);
    const unsigned file = TAG_ask_file_id_of_tag(stub);
    ASSERT_NE(file, 0u);
    OM::FilePlaceholder* placeholder = TAG_ask_placeholder_of_file_id(file);
    const int kept = placeholder->RuleCount();  // this rule among them
    EXPECT_GE(kept, 1);

    // The entries above a stub come bottom first; the rule keeps them top first,
    // and the reverse path is another rule.
    const tag_t above[2] = {l1InS1, s1InA}, reversed[2] = {s1InA, l1InS1};
    XFORM_ip_resolve_rule* longer = XFORM_establish_xform_resolve_rule_from_inverted_ipath(stub, 2, above);
    EXPECT_TRUE(longer->DoesRuleHaveSameIPath(2, reversed));
    EXPECT_EQ(XFORM_establish_xform_resolve_rule_from_inverted_ipath(stub, 2, above), longer);
    EXPECT_NE(XFORM_establish_xform_resolve_rule_from_inverted_ipath(stub, 2, reversed), longer);
    EXPECT_EQ(placeholder->RuleCount(), kept + 2);

    const OM_stubref_resolve_rule_s alongDown = downOnly->ask_stubref_resolve_rule(down, 0, stub);
    ASSERT_NE(alongDown.ip_rule, nullptr);
    EXPECT_EQ(alongDown.ip_rule->GetClassId(), OccurrenceResolveRuleClassId);
    EXPECT_EQ(placeholder->RuleCount(), kept + 3);

    // The top entry, and the configuration: any revision of their part.
    using Ref = std::pair<const OM::AttributeId*, int>;
    for (const auto& [attribute, index] : {Ref{&down, 1}, Ref{&XFORM_assy_context::used_configAttId, 0}}) {
        const OM_stubref_resolve_rule_s top = both->ask_stubref_resolve_rule(*attribute, index, stub);
        EXPECT_EQ(top.kind, OM_STUBREF_RULE_ANY_REVISION);
        EXPECT_EQ(top.ip_rule, nullptr);
    }
    // An up entry resolves along the up entries above it; any other reference keeps
    // the base rule.
    const OM_stubref_resolve_rule_s alongUpPath =
        both->ask_stubref_resolve_rule(XFORM_assy_context::up_pathAttId, 0, stub);
    ASSERT_NE(alongUpPath.ip_rule, nullptr);
    EXPECT_TRUE(static_cast<XFORM_ip_resolve_rule*>(alongUpPath.ip_rule)->DoesRuleHaveSameIPath(1, &s1InA));
    for (const OM::AttributeId* other : {&XFORM_assy_context::explosionAttId, &XFORM_assy_context::shadow_part_occAttId}) {
        const OM_stubref_resolve_rule_s base = both->ask_stubref_resolve_rule(*other, 0, stub);
        EXPECT_EQ(base.kind, OM_STUBREF_RULE_SAME_FILE);
        EXPECT_EQ(base.ip_rule, nullptr);
    }

    // The rule's own references: its top instance resolves in any revision.
    const auto& ipath = Assy::Core::IPathResolveRule::m_ipathAttId;
    EXPECT_EQ(rule->ask_stubref_resolve_rule(ipath, 0, s2InA).kind, OM_STUBREF_RULE_ANY_REVISION);
    EXPECT_EQ(rule->ask_stubref_resolve_rule(ipath, 1, s2InA).kind, OM_STUBREF_RULE_SAME_FILE);
    EXPECT_TRUE(rule->uses_ip_resolve_rule(rule, ipath, 0, s2InA));
    EXPECT_FALSE(rule->uses_ip_resolve_rule(rule, ipath, 1, s2InA));
    // S2 is not loaded: the rule can tell no part to resolve in yet.
    EXPECT_EQ(rule->ask_group_to_resolve_in(stub), 0u);
    char* name = rule->ask_debug_object_name();
    char want[96];
    std::snprintf(want, sizeof want, "XFORM_SRR: &%p: Ipath: [%d] ", static_cast<void*>(rule), static_cast<int>(s2InA));
    EXPECT_STREQ(name, want);
    SM_free(name);
}

TEST_F(AssyContexts, TheAncestorsPartNameIsKeptForAContextInAnotherPart) {
    // A context kept in S1 that reaches up into A: A's file name is kept, in a map
    // the context owns and replaces.
    OCC_instance_path_ptr up(OCC_build_ipath_of_instances(1, &s1InA));
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(1, &s2InA));
    XFORM_assy_context* context = XFORM_assy_contextFactory::Object(s1, up.get(), down.get(), NULL_TAG, nullptr);
    // A's file cannot be found before A is saved: no name.
    context->set_ip_parent_partnames();
    EXPECT_EQ(context->GetIpParentPartnameSet(), nullptr);
    PART_save(a, files[0].c_str());
    const std::size_t before = OM_ask_object_count();
    for (int i = 0; i < 2; ++i) {
        context->set_ip_parent_partnames();
        char** names = nullptr;
        ASSERT_EQ(context->ask_ip_parent_partnames(&names), 1);
        EXPECT_EQ(std::string(names[0]), files[0]);
        SM_free(names[0]);
        SM_free(names);
    }
    EXPECT_EQ(OM_ask_object_count(), before + 1);  // one map, the replaced one deleted
    OM_delete_object(context);
    EXPECT_EQ(OM_ask_object_count(), before - 1);
    // No name once the link is broken, nor for an ancestor in the context's own part;
    // a context without an ancestor shows as nothing.
    XFORM_assy_context* broken = XFORM_assy_contextFactory::Object(s1, up.get(), down.get(), NULL_TAG, nullptr);
    broken->SetNthInstanceInPath(1, NULL_TAG);
    XFORM_assy_context* inA = Context({s1InA}, {s2InA});
    for (XFORM_assy_context* c : {broken, inA}) {
        c->set_ip_parent_partnames();
        EXPECT_EQ(c->GetIpParentPartnameSet(), nullptr);
    }
    char* shown = Context({}, {})->GetDisplayStringForContextAssembly();
    EXPECT_STREQ(shown, "");
    SM_free(shown);
}

// A context whose path evaluates to its stored transform is left alone at load; one
// whose placement changed while it was away is logged for update, or delayed when
// delayed update is on (the update's answer 1 means "delay").
TEST_F(AssyContexts, PostLoadHandsAChangedContextToTheUpdate) {
    auto reload = [&](bool changed, bool delayed) {
        XFORM_assy_context* context = Context({}, {s2InA});
        if (changed) {
            double stored[16];
            context->GetNewTransform(stored);
            stored[3] += 5;
            context->SetNewTransform(stored);
        }
        PART_save(a, files[0].c_str());
        PART_close(a);
        UPDATE_clear_log();
        DUC_set_delayed_update(delayed);
        a = PART_open(files[0].c_str());
        tag_t loaded = NULL_TAG;
        tag_t* members = nullptr;
        const int n = OM_ask_root_object_group_members(OM_ask_root_object_group(TAG_ask_pointer_of_tag(a)), &members);
        for (int i = 0; i < n; ++i)
            if (XFORM_is_assy_context(members[i])) loaded = members[i];
        SM_free(members);
        const bool logged = UPDATE_is_object_logged(TAG_ask_pointer_of_tag(loaded));
        const bool isDelayed = DUC_is_object_delayed(loaded);
        CONTEXT_set_work_part(a);
        CONTEXT_set_root_part_quiet(a);
        // The end of the delay hands the context to the update.
        EXPECT_EQ(CodeOf([] { DUC_set_delayed_update(false); }), 0);
        OM_delete_object(TAG_ask_pointer_of_tag(loaded));
        s2InA = OCC_ask_instances_of_part(a)[1];
        return std::pair{logged, isDelayed};
    };
    EXPECT_EQ(reload(false, false), std::pair(false, false));
    EXPECT_EQ(reload(true, false), std::pair(true, false));
    EXPECT_EQ(reload(true, true), std::pair(false, true));
}

// An instance whose placement changed since the context's last evaluation: the
// context is logged for update by the instance's post load and by the check of
// its top down instance; unchanged, neither logs it.
TEST_F(AssyContexts, OutOfSynchPathsAreLogged) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    UPDATE_clear_log();
    XFORM_assy_context::OnInstancePostLoad(s2InA);
    context->FixupOutOfSynchPath();
    EXPECT_FALSE(UPDATE_is_object_logged(context));
    double m[16];
    Move(0, 300, 0, m);
    OCC_set_instance_transform(s2InA, m);
    UPDATE_clear_log();
    XFORM_fixup_out_of_synch_assy_context(nullptr);  // no set: nothing to do
    XFORM_fixup_out_of_synch_assy_context(context->GetOwningSet());
    EXPECT_TRUE(UPDATE_is_object_logged(context));
    UPDATE_clear_log();
    XFORM_assy_context::OnInstancePostLoad(s2InA);
    EXPECT_TRUE(UPDATE_is_object_logged(context));
    // Neither looks at a context without a down path or with a missing top down
    // entry, nor evaluates one that cannot be updated.
    XFORM_assy_context* upOnly = Context({l1InS1, s1InA}, {});
    XFORM_assy_context* noTop = Context({}, {l2InS2, s2InA});
    noTop->SetNthInstanceInPath(1, NULL_TAG);
    UPDATE_clear_log();
    for (XFORM_assy_context* c : {upOnly, noTop}) c->FixupOutOfSynchPath();
    XFORM_assy_context::OnInstancePostLoad(l2InS2);
    EXPECT_FALSE(UPDATE_is_object_logged(upOnly) || UPDATE_is_object_logged(noTop));

    // Versions that do not match the down path: a note, and nothing logged.
    UPDATE_clear_log();
    context->SetDownVersionStoredLength(1);
    testsupport::LogCapture log;
    context->FixupOutOfSynchPath();
    EXPECT_FALSE(UPDATE_is_object_logged(context));
    char note[128];
    std::snprintf(note, sizeof note,
                  "xform %u : the number %d of down_path is not equal to the number %d of down_version",
                  context->ask_tag(), 2, 1);
    EXPECT_NE(log.Text().find(note), std::string::npos) << log.Text();
}

// A deleted first entry of a path becomes 0 and the context is logged for an
// interpart change; an object that is no entry of the path is no reference the
// context handles.
TEST_F(AssyContexts, ADeletedFirstEntryBecomesNull) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    OM_deleted_ref_action_t action = OM_deleted_ref_keep;
    UPDATE_clear_log();
    context->on_reference_deleted(context, XFORM_assy_context::down_pathAttId,
                                  static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(l2InS2)), &action);
    EXPECT_EQ(action, OM_deleted_ref_handled);
    EXPECT_EQ(context->GetNthDownPathInstance(0), NULL_TAG);
    EXPECT_EQ(context->GetNthDownPathInstance(1), s2InA);
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(context->ask_tag(), IP_definition_changed_reason()));
    action = OM_deleted_ref_keep;
    EXPECT_EQ(testsupport::CodeOf([&] {
                  context->on_reference_deleted(context, XFORM_assy_context::up_pathAttId,
                                                static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(s2InA)),
                                                &action);
              }),
              Orvo::Error::kInternalErrorCode);
    EXPECT_EQ(context->GetNthInstanceInPath(0), l1InS1);
}

// A deleted override of the down path: its entry, counted after the up path's,
// becomes 0 and the overrides are no longer known.
TEST_F(AssyContexts, ADeletedOverrideOfTheDownPathBecomesNull) {
    double m[16];
    Move(0, 0, 2, m);
    const tag_t override = OCC_create_override(a, 1, &s2InA, m);
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    ASSERT_EQ(context->GetNthOverrideInstanceInPath(3), override);
    UPDATE_clear_log();
    OM_deleted_ref_action_t action = OM_deleted_ref_keep;
    context->on_reference_deleted(context, XFORM_assy_context::down_override_pathAttId,
                                  static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(override)), &action);
    EXPECT_EQ(action, OM_deleted_ref_handled);
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(3), NULL_TAG);
    EXPECT_TRUE(context->GetOverridesUnknown());
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(context->ask_tag(), IP_definition_changed_reason()));
}

// The transform queries the family installs for its frames and contexts: each
// side of a context's path, the root object groups along it, its configuration,
// source instance and loaded state; asked of a frame that is no context, none of
// them finds anything (the lists empty, for the caller to free all the same).
TEST_F(AssyContexts, TransformQueriesOfTheInterpartServices) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {s2InA});
    const tag_t tag = context->ask_tag();
    const IP_transform_queries_s& q = IP_ask_transform_queries(tag);
    ASSERT_NE(q.ask_path_instances, nullptr);
    const Math::Point3 o{0, 0, 0};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t frame = XFORM_create_doubles(a, SO_update_within_modeling, &o, &x, &y, 1.0);
    for (const tag_t asked : {tag, frame}) {
        SCOPED_TRACE(asked == tag ? "context" : "frame");
        for (int which : {0, 1}) {
            tag_t* instances = nullptr;
            const int n = q.ask_path_instances(asked, which, &instances);
            ASSERT_NE(instances, nullptr);
            const Path expected = asked == frame ? Path{} : which == 0 ? Path{l1InS1, s1InA} : Path{s2InA};
            EXPECT_EQ(Path(instances, instances + n), expected) << which;
            SM_free(instances);
        }
        OM_rog_t* groups = nullptr;
        const int n = q.ask_path_groups(asked, &groups);
        ASSERT_NE(groups, nullptr);
        std::vector<OM_rog_t> expected;
        if (asked == tag) context->GetRootObjectGroupsOfPath(expected);
        EXPECT_EQ(std::vector<OM_rog_t>(groups, groups + n), expected);
        SM_free(groups);
    }
    EXPECT_EQ(q.ask_used_config(tag), CONFG_ask_default_configuration(a));
    EXPECT_EQ(q.ask_source_instance(tag), context->GetSourceInstance());
    EXPECT_NE(q.ask_source_instance(tag), NULL_TAG);
    EXPECT_FALSE(q.is_path_unloaded(tag));
    EXPECT_EQ(q.ask_used_config(frame), NULL_TAG);
    EXPECT_EQ(q.ask_source_instance(frame), NULL_TAG);
    EXPECT_FALSE(q.is_path_unloaded(frame));
    // The frame queries asked of a context: it is no frame.
    int reason = 0;
    bool active = true;
    tag_t alternate = NULL_TAG;
    EXPECT_FALSE(q.is_xform_inactive(tag, &reason));
    EXPECT_FALSE(q.has_update_delta(tag));
    EXPECT_FALSE(q.references_alternate_instance(tag, &active, &alternate));
    // The context's own answer clears both of its outputs.
    alternate = s1InA;
    EXPECT_FALSE(context->references_alternate_instance(&active, &alternate));
    EXPECT_FALSE(active);
    EXPECT_EQ(alternate, NULL_TAG);
    EXPECT_FALSE(q.is_assy_context_dumb(frame));
    // A context that is not broken is not dumb. A dumb frame is dumb and has no
    // update delta; an assembly-context frame has one, is not dumb, and no instance
    // of its path is suppressed.
    EXPECT_FALSE(q.is_assy_context_dumb(tag));
    EXPECT_TRUE(q.is_xform_dumb(frame));
    EXPECT_FALSE(q.has_update_delta(frame));
    const tag_t linked = XFORM_assy_context_parms_create(l1Occ, l2Occ, SO_update_within_modeling);
    const IP_transform_queries_s& ofLinked = IP_ask_transform_queries(linked);
    EXPECT_TRUE(ofLinked.has_update_delta(linked));
    EXPECT_FALSE(ofLinked.references_suppressed_instance(linked));
    EXPECT_FALSE(ofLinked.is_xform_dumb(linked));
}

// A frame that is not loaded (the stub a reference into a closed part leaves) is
// not taken for a dumb one.
TEST_F(AssyContexts, AFrameNotLoadedIsNotDumb) {
    const Math::Point3 o{0, 0, 0};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t inL2 = XFORM_create_doubles(l2, SO_update_within_modeling, &o, &x, &y, 1.0);
    ASSERT_TRUE(XFORM_is_xform_dumb(inL2));
    const tag_t user = XFORM__create(a, XFORM_extract_parmsClassId);
    auto* parms = static_cast<XFORM_extract_parms*>(SO_ask_parms(user));
    parms->SetXform1(inL2);
    PART_close(l2);
    const tag_t stub = parms->GetXform1();
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub) && !TAG_ask_tag_loaded(stub));
    EXPECT_FALSE(XFORM_is_xform_dumb(stub));
}

// Checking builds assert what the context may never be told: a change of an
// override path outside an update, and an unresolved reference that is no stub;
// with checking off neither asserts.
TEST_F(AssyContexts, CheckingBuildsAssertReferencesNeverExpected) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    auto* instance = TAG_ask_pointer_of_tag(l1InS1);
    {
        testsupport::CheckingLevel off(0);
        EXPECT_TRUE(context->ShouldContextUpdateForReference(l1InS1, XFORM_assy_context::up_override_pathAttId, false));
        EXPECT_EQ(
            CodeOf([&] { context->on_reference_unresolved(context, XFORM_assy_context::up_pathAttId, instance); }), 0);
    }
    testsupport::CheckingLevel checking(1);
    EXPECT_NE(
        testsupport::RaisedText(
            Orvo::Error::kAssertionFailedCode,
            [&] { context->ShouldContextUpdateForReference(l1InS1, XFORM_assy_context::up_override_pathAttId, false); })
            .find("on_update"),
        std::string::npos);
    EXPECT_TRUE(context->ShouldContextUpdateForReference(l1InS1, XFORM_assy_context::up_override_pathAttId, true));
    EXPECT_NE(testsupport::RaisedText(
                  Orvo::Error::kAssertionFailedCode,
                  [&] { context->on_reference_unresolved(context, XFORM_assy_context::up_pathAttId, instance); })
                  .find("received something other than a stub"),
              std::string::npos);
}

// A deleted object the context refers to through an attribute it keeps no
// instances in is an internal error naming the object.
TEST_F(AssyContexts, AnUnsupportedDeletedReferenceIsAnInternalError) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    auto* deleted = static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(l1));
    OM_deleted_ref_action_t action = OM_deleted_ref_keep;
    const std::string text = testsupport::RaisedText(Orvo::Error::kInternalErrorCode, [&] {
        context->on_reference_deleted(context, XFORM_assy_context::ip_parent_partname_setAttId, deleted, &action);
    });
    char want[64];
    std::snprintf(want, sizeof want, "Unsupported reference %u ", l1);
    EXPECT_NE(text.find(want), std::string::npos) << text;
}

// Save-as along the path of a context kept in S1: an up entry whose child part
// is not the part the path comes from is broken (and logged); a down entry in
// another part than the path expects is reported with the next higher entry,
// and for the top entry with 0 (never read past the path; an assertion when
// checking).
TEST_F(AssyContexts, SaveAsAlongThePath) {
    auto inS1 = [&](const Path& up, const Path& down) {
        OCC_instance_path_ptr u(OCC_build_ipath_of_instances(static_cast<int>(up.size()), up.data()));
        OCC_instance_path_ptr d(OCC_build_ipath_of_instances(static_cast<int>(down.size()), down.data()));
        return XFORM_assy_contextFactory::Object(s1, u.get(), d.get(), NULL_TAG, nullptr);
    };
    tag_t *higher = nullptr, *entries = nullptr;
    int count = 0;
    EXPECT_FALSE(inS1({s1InA}, {s2InA})->detect_save_as(&higher, &entries, &count));
    EXPECT_TRUE(inS1({s1InA}, {l1InS1, s2InA})->detect_save_as(&higher, &entries, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(higher[0], s2InA);
    EXPECT_EQ(entries[0], l1InS1);

    // A missing entry leaves nothing to compare the entry below it with.
    {
        tag_t *noHigher = nullptr, *noEntries = nullptr;
        int none = 0;
        XFORM_assy_context* gap = inS1({s1InA}, {l2InS2, s2InA});
        EXPECT_FALSE(gap->detect_save_as(&noHigher, &noEntries, &none));
        gap->SetNthInstanceInPath(2, NULL_TAG);
        EXPECT_FALSE(gap->detect_save_as(&noHigher, &noEntries, &none));
        EXPECT_EQ(none, 0);
        // Nor the up entry above it: S2InA, which places S2 and not S1, stays.
        XFORM_assy_context* upGap = inS1({l2InS2, s2InA}, {s1InA});
        upGap->SetNthInstanceInPath(0, NULL_TAG);
        UPDATE_clear_log();
        EXPECT_FALSE(upGap->detect_save_as(&noHigher, &noEntries, &none));
        EXPECT_EQ(upGap->GetNthInstanceInPath(1), s2InA);
        EXPECT_FALSE(UPDATE_is_object_logged(upGap));
    }

    XFORM_assy_context* top = inS1({}, {l2InS2});
    if (MACH__checking_level == 0) {
        EXPECT_TRUE(top->detect_save_as(&higher, &entries, &count));
        ASSERT_EQ(count, 2);
        EXPECT_EQ(higher[1], NULL_TAG);
        EXPECT_EQ(entries[1], l2InS2);
    } else {
        EXPECT_EQ(CodeOf([&] { top->detect_save_as(&higher, &entries, &count); }), Orvo::Error::kAssertionFailedCode);
    }
    SM_free(higher);
    SM_free(entries);

    XFORM_assy_context* up = inS1({l1InS1}, {s2InA});
    UPDATE_clear_log();
    up->CheckForSaveAs(&higher, &entries, &count);
    EXPECT_EQ(up->GetNthInstanceInPath(0), NULL_TAG);
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(up->ask_tag(), IP_definition_changed_reason()));
    EXPECT_TRUE(up->can_reference_be_reassociated(NULL_TAG, 0, true, s2InA));
    EXPECT_FALSE(up->can_reference_be_reassociated(NULL_TAG, 0, false, s2InA));
    EXPECT_FALSE(up->can_reference_be_reassociated(NULL_TAG, 0, true, s1InA));
}

// Import of S1's contexts into A: a context without an up path moves into A's
// set; one that reaches up from S1 goes with its frames' definitions, and the
// source set goes too, leaving nothing behind. The configurations of the moved
// contexts are set for the importing part.
TEST_F(AssyContexts, ImportMovesOnlyContextsWithoutAnUpPath) {
    OCC_instance_path_ptr none(OCC_build_ipath_of_instances(0, nullptr));
    OCC_instance_path_ptr upS1(OCC_build_ipath_of_instances(1, &s1InA));
    OCC_instance_path_ptr downL1(OCC_build_ipath_of_instances(1, &l1InS1));
    OCC_instance_path_ptr downS2(OCC_build_ipath_of_instances(1, &s2InA));
    XFORM_assy_context* stays = XFORM_assy_contextFactory::Object(s1, none.get(), downL1.get(), NULL_TAG, nullptr);
    XFORM_assy_context* goes = XFORM_assy_contextFactory::Object(s1, upS1.get(), downS2.get(), NULL_TAG, nullptr);
    const tag_t frame = XFORM__create(s1, XFORM_assy_context_parmsClassId);
    static_cast<XFORM_assy_context_parms*>(SO_ask_parms(frame))->SetContext(goes->ask_tag());
    auto* sourceSet = stays->GetOwningSet();
    const tag_t staysTag = stays->ask_tag(), goesTag = goes->ask_tag(), setTag = sourceSet->ask_tag();
    auto* destination = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    const std::size_t objects = OM_ask_object_count();

    XFORM_assy_context::ImportAssyContextSets(a, s1);
    EXPECT_EQ(TAG_ask_pointer_of_tag(goesTag), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(setTag), nullptr);
    EXPECT_FALSE(XFORM_is_assy_context_xform(frame));
    EXPECT_EQ(OM_ask_object_count(), objects - 3);  // the context, the set, the definition
    EXPECT_TRUE(destination->Contains(OM::TagToPointer<XFORM_assy_context>(staysTag)));

    const tag_t config = CONFG_ask_default_configuration(a);
    XFORM_assy_context* upward = Context({l1InS1, s1InA}, {s2InA});
    XFORM_assy_context* exploded = Context({}, {l1InS1, s1InA}, OCC_create_explosion(a, "Apart"));
    XFORM_assy_context::FixupConfigsForImport(a, a);
    EXPECT_EQ(OM::TagToPointer<XFORM_assy_context>(staysTag)->GetUsedConfig(), config);
    EXPECT_EQ(upward->GetUsedConfig(), NULL_TAG);
    EXPECT_EQ(exploded->GetUsedConfig(), NULL_TAG);  // an exploded context is left alone
    // A part without contexts has nothing to fix or import.
    XFORM_assy_context::FixupConfigsForImport(a, l2);
    XFORM_assy_context::ImportAssyContextSets(a, l2);
    EXPECT_EQ(OM::TagToPointer<OCC_part>(OCC_ask_occ_part_of_part(l2))->FindInterPartLinkContextSet(), nullptr);
}

// The object manager's validity check of a context: identical up and down paths
// and loaded entries that are no instances are bad (5), each with its message;
// null entries and unloaded ones pass.
TEST_F(AssyContexts, ValidityOfThePaths) {
    const OM_check_result_s good = OM_check_object(Context({l1InS1, s1InA}, {l2InS2, s2InA}));
    EXPECT_EQ(good.status, 0);
    EXPECT_TRUE(good.messages.empty());

    XFORM_assy_context* same = Context({l1InS1, s1InA}, {l1InS1, s1InA});
    const OM_check_result_s identical = OM_check_object(same);
    EXPECT_EQ(identical.status, 5);
    ASSERT_EQ(identical.messages.size(), 1u);
    char want[128];
    std::snprintf(want, sizeof want, "XFORM_assy_context &%p has identical up and down paths",
                  static_cast<const void*>(same));
    EXPECT_EQ(identical.messages[0], want);
    // Paths equal only in holding nothing but missing entries are not reported.
    XFORM_assy_context* nulls = Context({s1InA}, {s2InA});
    for (int index : {0, 1}) nulls->SetNthInstanceInPath(index, NULL_TAG);
    EXPECT_EQ(OM_check_object(nulls).status, 0);

    // A part in the up path and in the down path is no instance.
    XFORM_assy_context* odd = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    odd->SetUpPathStoredElem(1, a);
    odd->SetDownPathStoredElem(0, s1);
    const OM_check_result_s invalid = OM_check_object(odd);
    EXPECT_EQ(invalid.status, 5);
    ASSERT_EQ(invalid.messages.size(), 2u);
    std::snprintf(want, sizeof want, "XFORM_assy_context &%p has invalid instance %u at element %d of up path\n",
                  static_cast<const void*>(odd), a, 1);
    EXPECT_EQ(invalid.messages[0], want);
    std::snprintf(want, sizeof want, "XFORM_assy_context &%p has invalid instance %u at element %d of down path\n",
                  static_cast<const void*>(odd), s1, 0);
    EXPECT_EQ(invalid.messages[1], want);
    // The part's check finds the bad contexts among its objects.
    EXPECT_EQ(OM_check_root_object_group(OM_ask_root_object_group(same)).status, 5);
    odd->SetUpPathStoredElem(1, s1InA);
    odd->SetDownPathStoredElem(0, l2InS2);
}

// A context of a partly loaded part waits for the rest of its part: it is not
// undeferred and does not update (4, "not yet") unless the interpart update
// under way takes on that load, which then has the part loaded whole; in a
// part loaded whole it may do both. A released delay logs it with the event.
TEST_F(AssyContexts, DeferralWaitsForThePartsLoad) {
    XFORM_assy_context* context = Context({}, {s2InA});
    EXPECT_TRUE(context->can_undefer());
    EXPECT_EQ(context->can_update(), 0);
    PART_set_partially_loaded(a, true);
    EXPECT_FALSE(context->can_undefer());
    EXPECT_EQ(context->can_update(), 0);
    auto* controller = Part::InterpartUpdateLoadController::Start(0);
    EXPECT_TRUE(context->can_undefer());
    EXPECT_EQ(context->can_update(), 4);
    EXPECT_EQ(controller->PartsForLoad(), std::vector<tag_t>{a});
    const OM_rog_t group = OM_ask_root_object_group(TAG_ask_pointer_of_tag(a));
    controller->AddToFailedToLoadRogsSet(1, &group);
    EXPECT_FALSE(context->can_undefer());
    EXPECT_EQ(context->can_update(), 0);
    Part::InterpartUpdateLoadController::Finish();
    PART_set_partially_loaded(a, false);

    UPDATE_clear_log();
    static const char event = 0;
    context->do_undelay_action(&event, 0);
    EXPECT_TRUE(UPDATE_is_object_logged(context));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(context->ask_tag(), &event));
    UPDATE_clear_log();
    context->do_undelay_action(nullptr, 0);  // no event: logged without data
    EXPECT_TRUE(UPDATE_is_object_logged(context) && UPDATE_ask_entity_app_data_count(context->ask_tag()) == 0);
}

// A major change of an instance of the path logs the context when the instance
// moved since the context stored its position; a minor change, an unmoved
// instance, or a deferred context does not.
TEST_F(AssyContexts, NotifiedOfMovedInstances) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    auto notified = [&](tag_t instance, std::uint32_t flags) {
        bool logged = false;
        context->notify_on_update(context, XFORM_assy_context::down_pathAttId,
                                  static_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(instance)),
                                  OM::ChangedFlags(flags), &logged);
        return logged;
    };
    EXPECT_FALSE(notified(s2InA, OM::ChangedFlags::kData));
    OCC_bump_instance_position_version(s2InA);
    EXPECT_TRUE(notified(s2InA, OM::ChangedFlags::kData));
    EXPECT_FALSE(notified(s2InA, OM::ChangedFlags::kUserAttributes));
    UPDATE_defer_entity(context->ask_tag());
    EXPECT_FALSE(notified(s2InA, OM::ChangedFlags::kData));
    DUC_undefer_object(context->ask_tag());

    // A new override of a path through an instance logs the instance with the
    // override-changed reason: when that is its one datum, the context's override
    // paths are stale; with another datum beside it, they are not judged so.
    UPDATE_clear_log();
    const tag_t path[2] = {l2InS2, s2InA};
    double m[16];
    Move(0, 0, 50.8, m);
    OCC_create_override(a, 2, path, m);
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(l2InS2, OCC_ask_override_changed_reason()));
    EXPECT_FALSE(context->GetOverridesUnknown());
    EXPECT_TRUE(notified(l2InS2, OM::ChangedFlags::kData));
    EXPECT_TRUE(context->GetOverridesUnknown());
    context->SetOverridesUnknown(false);
    UPDATE_log_entity_int_app_data(l2InS2, 7, 1);
    EXPECT_TRUE(notified(l2InS2, OM::ChangedFlags::kData));  // it moved all the same
    EXPECT_FALSE(context->GetOverridesUnknown());
}

// A context of an older stored form: below version 8 its positions are unknown
// (-1); up to version 45 the users and transforms it kept itself move into the
// link context and its own set is dropped; a current one is left as it is. A
// transferred context drops its copy of the ancestor's part names.
TEST_F(AssyContexts, OlderFormsAndTransfers) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    const int version = context->GetNthVersionInPath(0);
    context->implement_initialize_converted_object(46);
    EXPECT_EQ(context->GetNthVersionInPath(0), version);
    context->implement_initialize_converted_object(7);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(context->GetNthVersionInPath(i), -1) << i;
    // A path of one entry each side is converted alike.
    XFORM_assy_context* single = Context({s1InA}, {s2InA});
    single->implement_initialize_converted_object(7);
    EXPECT_EQ(single->GetNthVersionInPath(0), -1);
    EXPECT_EQ(single->GetNthVersionInPath(1), -1);

    double moved[16];
    MTX4_s identity;
    MTX4_identity(&identity);
    for (int i = 0; i < 16; ++i) moved[i] = identity.m[i];
    moved[3] = 7;
    double older[16];
    for (int i = 0; i < 16; ++i) older[i] = identity.m[i];
    older[7] = 9;
    context->SetLegacyReferenceCount(3);
    context->SetLegacyOldTransform(older);
    context->SetLegacyNewTransform(moved);
    context->SetLegacyOwningSet(OM_create_object(OM::AutoSetClassId));
    const std::size_t before = OM_ask_object_count();
    context->implement_initialize_converted_object(45);
    EXPECT_EQ(context->GetReferenceCount(), 3);
    double got[16], kept[16];
    context->GetNewTransform(got);
    EXPECT_EQ(got[3], 7);
    context->GetOldTransform(got);
    EXPECT_EQ(got[7], 9);
    EXPECT_FALSE(context->HasLegacyReferenceCount() || context->HasLegacyOldTransform() ||
                 context->HasLegacyNewTransform() || context->HasLegacyOwningSet());
    EXPECT_EQ(OM_ask_object_count(), before - 1);
    context->SetReferenceCount(2);  // converted again without the older attributes: nothing changes
    context->implement_initialize_converted_object(45);
    context->GetOldTransform(got);
    context->GetNewTransform(kept);
    EXPECT_EQ(std::make_tuple(context->GetReferenceCount(), got[7], kept[3]), std::make_tuple(2, 9.0, 7.0));

    OCC_instance_path_ptr up(OCC_build_ipath_of_instances(1, &s1InA));
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(1, &s2InA));
    XFORM_assy_context* other = XFORM_assy_contextFactory::Object(s1, up.get(), down.get(), NULL_TAG, nullptr);
    PART_save(a, files[0].c_str());
    other->set_ip_parent_partnames();
    const std::size_t withMap = OM_ask_object_count();
    OM_xfer_data_s transfer{s1, nullptr};
    other->fixup_xfered_object(context, &transfer);
    EXPECT_EQ(other->GetIpParentPartnameSet(), nullptr);
    EXPECT_EQ(OM_ask_object_count(), withMap - 1);
}

}  // namespace
