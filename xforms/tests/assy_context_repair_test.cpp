// Assembly contexts repaired onto the paths a caller requests: the requested
// up path and the configuration of its new top, the versions of the loaded
// entries, a shorter up path holding a stub, the down path cut back where the
// requested top starts, the stop at an unloaded entry, the mended context
// updated once, and a mend under the same parent; a new context over a stub,
// and one through a transient part, which is warned about.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <utility>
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

// A broken context mended by a request takes the requested up path whole, here
// shorter than its own: the up path and its versions take its length, each
// version the entry's position version. Its configuration follows its new top
// instance, whose parent is another part (A's default instead of S2's).
TEST_F(AssyContexts, RepairTakesTheRequestedUpPathAndTheConfigurationOfItsNewTop) {
    XFORM_assy_context* q = Context({l1InS1, s1InA}, {l2InS2});
    EXPECT_EQ(q->ask_used_config(), CONFG_ask_default_configuration(s2));
    q->SetNthInstanceInPath(1, NULL_TAG);
    OCC_instance_path_ptr up(OCC_build_ipath_of_instances(1, &s1InA));
    const Path requested{l2InS2, s2InA};
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(2, requested.data()));
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, up.get(), down.get(), NULL_TAG), q);
    EXPECT_EQ(Entries(q), (Path{s1InA, l2InS2, s2InA}));
    ASSERT_EQ(q->GetUpVersionStoredLength(), 1);
    EXPECT_EQ(q->GetUpVersionStoredElem(0), OCC_ask_instance_position_version(s1InA));
    EXPECT_EQ(q->GetDownVersionStoredLength(), 2);
    EXPECT_EQ(q->ask_used_config(), CONFG_ask_default_configuration(a));
}

// A mended context whose new path cannot be evaluated yet (an entry is a stub)
// keeps what the rewrite stored: each loaded entry's position version at its
// index, 0 for the stub.
TEST_F(AssyContexts, RepairStoresTheVersionsOfTheLoadedEntries) {
    XFORM_assy_context* q = Context({l1InS1, s1InA}, {l2InS2});
    q->SetNthInstanceInPath(1, NULL_TAG);
    // Distinct versions (S2 moved twice), so that no entry can pass for another.
    for (const tag_t instance : {s1InA, l2InS2, s2InA, s2InA}) OCC_bump_instance_position_version(instance);
    PART_save(s1, files[1].c_str());
    PART_close(s1);
    const tag_t stub = q->GetNthInstanceInPath(0);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub) && !TAG_ask_tag_loaded(stub));
    const Path requestedUp{stub, s1InA}, requestedDown{l2InS2, s2InA};
    OCC_instance_path up{requestedUp}, down{requestedDown};
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, &up, &down, NULL_TAG), q);
    EXPECT_EQ(Entries(q), (Path{stub, s1InA, l2InS2, s2InA}));
    ASSERT_EQ(q->GetUpVersionStoredLength(), 2);
    ASSERT_EQ(q->GetDownVersionStoredLength(), 2);
    EXPECT_EQ(q->GetUpVersionStoredElem(0), 0);
    EXPECT_EQ(q->GetUpVersionStoredElem(1), OCC_ask_instance_position_version(s1InA));
    EXPECT_EQ(q->GetDownVersionStoredElem(0), OCC_ask_instance_position_version(l2InS2));
    EXPECT_EQ(q->GetDownVersionStoredElem(1), OCC_ask_instance_position_version(s2InA));
    EXPECT_NE(OCC_ask_instance_position_version(s2InA), OCC_ask_instance_position_version(l2InS2));
}

// A broken context mended onto a requested up path shorter than its own that
// holds a stub: the new path cannot be evaluated yet, so the lengths the rewrite
// sets are what stays: the up path and its versions both take the requested
// length, each loaded entry with its position version and the stub with 0.
TEST_F(AssyContexts, RepairOntoAShorterUpPathWithAStubTakesItsLength) {
    AddFourthLevel("ctx");
    // K1's instance in L1 is deleted: the context seen from K1 is broken.
    XFORM_assy_context* q = Context({k1InL1, l1InS1, s1InA}, {l2InS2});
    ASSERT_EQ(q->GetUpVersionStoredLength(), 3);
    q->SetNthInstanceInPath(0, NULL_TAG);
    PART_save(s1, files[1].c_str());
    PART_close(s1);
    const tag_t stub = q->GetNthInstanceInPath(1);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub) && !TAG_ask_tag_loaded(stub));
    // Now asked from L1, whose instance in S1 is not loaded.
    const Path requestedUp{stub, s1InA}, requestedDown{l2InS2, s2InA};
    OCC_instance_path up{requestedUp}, down{requestedDown};
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, &up, &down, NULL_TAG), q);
    EXPECT_FALSE(q->IsUpdatePossible());
    EXPECT_EQ(Entries(q), (Path{stub, s1InA, l2InS2, s2InA}));
    ASSERT_EQ(q->GetUpVersionStoredLength(), 2);
    EXPECT_EQ(q->GetUpVersionStoredElem(0), 0);
    EXPECT_EQ(q->GetUpVersionStoredElem(1), OCC_ask_instance_position_version(s1InA));
    ASSERT_EQ(q->GetDownVersionStoredLength(), 2);
}

// A request whose top starts lower than the broken context's down path: no
// requested entry sits in the broken top's parent, so the down path is cut back
// to its entry whose parent is the requested top's parent. First S2 was deleted
// from A and L2 placed in S1, so L2 sees K1 within S1: the down path loses its
// top only. Then S1 was deleted from A and L1 placed in S2 instead, so K1 now
// sees L2 within S2: the down path loses S2's instance in A. With K1's instance
// a stub that rewrite is not evaluated: the lengths it sets are what stays, on
// both sides.
TEST_F(AssyContexts, RepairCutsTheDownPathBackWhereTheRequestedTopStarts) {
    AddFourthLevel("ctx");
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    double m[16];
    Move(0, 0, 1, m);
    {
        XFORM_assy_context* q = Context({l2InS2, s2InA}, {k1InL1, l1InS1, s1InA});
        q->SetNthInstanceInPath(1, NULL_TAG);
        const tag_t l2InS1 = OCC_create_instance(s1, l2, m, "L2");
        const Path requestedUp{l2InS1}, requestedDown{k1InL1, l1InS1};
        OCC_instance_path up{requestedUp}, down{requestedDown};
        EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, &up, &down, NULL_TAG), q);
        EXPECT_EQ(Entries(q), (Path{l2InS1, k1InL1, l1InS1}));
        EXPECT_EQ(q->GetDownVersionStoredLength(), 2);
        EXPECT_EQ(q->ask_used_config(), CONFG_ask_default_configuration(s1));
    }
    XFORM_assy_context* q = Context({k1InL1, l1InS1, s1InA}, {l2InS2, s2InA});
    EXPECT_EQ(q->ask_used_config(), CONFG_ask_default_configuration(a));
    q->SetNthInstanceInPath(2, NULL_TAG);
    const tag_t l1InS2 = OCC_create_instance(s2, l1, m, "L1");
    PART_save(l1, files[3].c_str());
    PART_close(l1);
    const tag_t stub = q->GetNthInstanceInPath(0);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub) && !TAG_ask_tag_loaded(stub));
    const Path requestedUp{stub, l1InS2}, requestedDown{l2InS2};
    OCC_instance_path up{requestedUp}, down{requestedDown};
    UPDATE_clear_log();
    EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, &up, &down, NULL_TAG), q);
    EXPECT_FALSE(q->IsUpdatePossible());
    EXPECT_EQ(Entries(q), (Path{stub, l1InS2, l2InS2}));
    ASSERT_EQ(q->GetUpVersionStoredLength(), 2);
    EXPECT_EQ(q->GetUpVersionStoredElem(0), 0);
    EXPECT_EQ(q->GetUpVersionStoredElem(1), OCC_ask_instance_position_version(l1InS2));
    ASSERT_EQ(q->GetDownVersionStoredLength(), 1);
    EXPECT_EQ(q->GetDownVersionStoredElem(0), OCC_ask_instance_position_version(l2InS2));
    // The new top instance sits in S2, not in A: S2's configuration.
    EXPECT_EQ(q->ask_used_config(), CONFG_ask_default_configuration(s2));
    EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(q->ask_tag(), IP_definition_changed_reason()));
}

// The search down the broken context's down path for the requested top's
// parent ends at an unloaded entry: the context is left as it is. A stub has no
// parent to match: one in the requested down path, or on top of a broken
// context's down path, mends nothing.
TEST_F(AssyContexts, RepairStopsAtAnUnloadedEntryOfTheDownPath) {
    AddFourthLevel("ctx");
    XFORM_assy_context* q = Context({l2InS2, s2InA}, {k1InL1, l1InS1, s1InA});
    q->SetNthInstanceInPath(1, NULL_TAG);
    // A broken context whose top down entry will be a stub is no candidate.
    XFORM_assy_context* stubTop = Context({s2InA}, {k1InL1, l1InS1});
    stubTop->SetNthInstanceInPath(0, NULL_TAG);
    PART_save(s1, files[1].c_str());
    PART_close(s1);
    const Path before = Entries(q), stubTopBefore = Entries(stubTop);
    ASSERT_FALSE(TAG_ask_tag_loaded(before[3]));
    ASSERT_TRUE(TAG_ask_tag_loaded(k1InL1));
    // L2 now seen from L1: K1 is the requested down path, its parent L1 lies
    // below the unloaded entry.
    const Path requestedDown{k1InL1};
    OCC_instance_path up{Path{}}, down{requestedDown};
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    UPDATE_clear_log();
    EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, &up, &down, NULL_TAG), nullptr);
    // A requested down path holding a stub (on top): it has no parent to match.
    OCC_instance_path withStub{Path{k1InL1, before[3]}};
    EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, &up, &withStub, NULL_TAG), nullptr);
    EXPECT_EQ(Entries(q), before);
    EXPECT_EQ(Entries(stubTop), stubTopBefore);
    EXPECT_FALSE(UPDATE_is_object_logged(q) || UPDATE_is_object_logged(stubTop));
}

// A broken context whose mended paths already have a context: that context is
// brought up to date and logged for an interpart change, unless it is logged
// so already; the broken one stays as it is.
TEST_F(AssyContexts, RepairUpdatesTheContextOfTheMendedPathsOnce) {
    XFORM_assy_context* p = Context({s1InA}, {l2InS2, s2InA});
    XFORM_assy_context* q = Context({l1InS1, s1InA}, {l2InS2});
    q->SetNthInstanceInPath(1, NULL_TAG);
    const Path broken = Entries(q);
    OCC_instance_path_ptr up(OCC_build_ipath_of_instances(1, &s1InA));
    const Path requested{l2InS2, s2InA};
    OCC_instance_path_ptr down(OCC_build_ipath_of_instances(2, requested.data()));
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    auto originOf = [](XFORM_assy_context* c) {
        double t[16];
        c->GetNewTransform(t);
        return P3{t[3], t[7], t[11]};
    };
    const P3 first = originOf(p);
    P3 updated{};
    double m[16];
    for (const double y : {200.0, 300.0}) {
        // S2 moves along A's Y; the transform p stores is that of before.
        Move(0, y, 0, m);
        OCC_set_instance_transform(s2InA, m);
        if (y == 200.0) UPDATE_clear_log();
        EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, up.get(), down.get(), NULL_TAG),
                  p);
        EXPECT_TRUE(UPDATE_ask_entity_ptr_app_data(p->ask_tag(), IP_definition_changed_reason()));
        EXPECT_EQ(Entries(q), broken);
        const MTX4_s t = Transform(p);
        if (y == 200.0) {
            updated = originOf(p);
            ExpectNear(updated, {t.m[3], t.m[7], t.m[11]});
            ExpectNear(updated, {first[0] + 100, first[1], first[2]});  // A's Y is S1's X
        } else {
            // Logged already: its transform is left for its update.
            ExpectNear(originOf(p), updated);
        }
    }
}

// A broken context mended with its top under the same parent keeps its
// configuration, though the parent's configuration has changed since: here the
// request comes from A itself (no up path), and the down path stays whole.
TEST_F(AssyContexts, RepairUnderTheSameParentKeepsTheConfiguration) {
    XFORM_assy_context* q = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    const tag_t before = q->ask_used_config();
    EXPECT_EQ(before, CONFG_ask_default_configuration(a));
    q->SetNthInstanceInPath(1, NULL_TAG);
    const tag_t open = CONFG_create_configuration(a, "Open");
    CONFG_set_configuration(root, open);
    ASSERT_EQ(q->GetParentConfig(), open);
    const Path requested{l2InS2, s2InA};
    OCC_instance_path up{Path{}}, down{requested};
    auto* set = OCC_establish_link_context_set(OCC_ask_occ_part_of_part(a));
    EXPECT_EQ(XFORM_assy_context::LookupContextAndFixBrokenLinksIfNecessary(set, &up, &down, NULL_TAG), q);
    EXPECT_EQ(Entries(q), requested);
    EXPECT_EQ(q->ask_used_config(), before);
}


// A new context over a stub starts from the transform it is given (as both its old
// and new transform) and leaves its overrides to be found once the stub loads, the
// stub up or down; without a down path nothing is made.
TEST_F(AssyContexts, ANewContextOverAStubStartsFromTheGivenTransform) {
    XFORM_assy_context* before = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    PART_save(s1, files[1].c_str());
    PART_close(s1);
    const tag_t stub = before->GetNthInstanceInPath(0);
    ASSERT_TRUE(TAG_ask_pointer_of_tag(stub) && !TAG_ask_tag_loaded(stub));
    MTX4_s given;
    MTX4_identity(&given);
    given.m[3] = 42.0;
    given.m[7] = -6.0;
    const std::vector<std::pair<Path, Path>> cases{{{stub, s1InA}, {s2InA}}, {{s2InA}, {stub, s1InA}}};
    for (const auto& [upEntries, downEntries] : cases) {
        OCC_instance_path up{upEntries}, down{downEntries};
        XFORM_assy_context* context = XFORM_assy_contextFactory::Object(a, &up, &down, NULL_TAG, &given);
        EXPECT_EQ(Entries(context).size(), 3u);
        EXPECT_TRUE(context->GetOverridesUnknown());
        double old[16], now[16];
        context->GetOldTransform(old);
        context->GetNewTransform(now);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(old[i], given.m[i]) << i;
            EXPECT_EQ(now[i], given.m[i]) << i;
        }
    }
    const std::size_t objects = OM_ask_object_count();
    OCC_instance_path up{Path{s1InA}};
    EXPECT_EQ(CodeOf([&] { XFORM_assy_contextFactory::Object(a, &up, nullptr, NULL_TAG, &given); }),
              XFORM_ERR_INVALID_INPUT);
    EXPECT_EQ(OM_ask_object_count(), objects);
}

// A context through an instance of a transient part is made, with a warning that
// the link will not outlive the part's next build; other contexts warn nothing.
TEST_F(AssyContexts, ContextsThroughTransientPartsAreWarnedAbout) {
    const tag_t transient = PART_build_transient_part(
        testsupport::TempPath("ctx_transient.prt").c_str(), PART_UNITS_MM, "ds-ctx", 0, [](tag_t, void*) {}, nullptr);
    double m[16];
    testsupport::Move(0, 0, 50, m);
    const tag_t transientInA = OCC_create_instance(a, transient, m, "T");
    XFORM_assy_context* context = nullptr;
    const std::string warned = testsupport::LogAt(0, [&] { context = Context({l1InS1, s1InA}, {transientInA}); });
    ASSERT_NE(context, nullptr);
    EXPECT_NE(warned.find("refers to the transient part"), std::string::npos) << warned;
    EXPECT_NE(warned.find("down path"), std::string::npos) << warned;
    const std::string quiet = testsupport::LogAt(0, [&] { Context({l1InS1, s1InA}, {l2InS2, s2InA}); });
    EXPECT_EQ(quiet.find("transient"), std::string::npos) << quiet;
    EXPECT_EQ(PART_warn_transient_part_reference(a, 1, 1, &transientInA, nullptr), 1);
    PART_close(transient);
}

}  // namespace
