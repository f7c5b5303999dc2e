// Writing a context's path: each entry takes its instance's position version, an
// override keeps its side parallel to its path, and whether the path is loaded
// follows the parts its entries live in and place; part occurrences mapped along
// the paths.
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
using testsupport::Move;

namespace {

using assy_context_fixture::AssyContexts;
using assy_context_fixture::Path;

// A written entry takes the instance's current position version at its own index
// (0 for a null one); a written override keeps its side's array parallel to its path.
TEST_F(AssyContexts, WrittenEntriesTakeTheirPositionVersions) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    // Versions well apart from the indices, so that neither passes for the other.
    for (int i = 0; i < 7; ++i) OCC_bump_instance_position_version(s1InA);
    for (int i = 0; i < 9; ++i) OCC_bump_instance_position_version(l2InS2);
    for (const auto& [index, instance] : std::vector<std::pair<int, tag_t>>{{1, s1InA}, {2, l2InS2}, {0, NULL_TAG}}) {
        context->SetNthInstanceInPath(index, instance);
        EXPECT_EQ(context->GetNthInstanceInPath(index), instance) << index;
        EXPECT_EQ(context->GetNthVersionInPath(index),
                  instance == NULL_TAG ? 0 : OCC_ask_instance_position_version(instance))
            << index;
    }
    // The root object groups of a path: each part's once (S1, A, S2; A holds two entries).
    context->SetNthInstanceInPath(0, l1InS1);
    std::vector<OM_rog_t> groups;
    context->GetRootObjectGroupsOfPath(groups);
    EXPECT_EQ(groups.size(), 3u);
    for (int side : {0, 2}) {
        context->SetNthOverrideInstanceInPath(side, s2InA);
        EXPECT_EQ(context->GetNthOverrideInstanceInPath(side), s2InA) << side;
        EXPECT_EQ(context->GetNthOverrideInstanceInPath(side + 1), NULL_TAG) << side;
    }
}

// Load state of a path: an entry whose part is closed is unloaded, and the bottom
// entry of either side needs the part it places; a null entry is a broken link,
// not an unloaded one.
TEST_F(AssyContexts, LoadStateOfThePathFollowsItsParts) {
    XFORM_assy_context* upBottom = Context({s1InA}, {s2InA});
    XFORM_assy_context* downBottom = Context({}, {s1InA});
    XFORM_assy_context* inS1 = Context({}, {l1InS1, s1InA});
    for (XFORM_assy_context* c : {upBottom, downBottom, inS1}) {
        EXPECT_TRUE(c->IsFullyLoaded());
        EXPECT_FALSE(c->IsPathUnloaded());
    }
    XFORM_assy_context* broken = Context({}, {l2InS2, s2InA});
    broken->SetNthInstanceInPath(0, NULL_TAG);
    EXPECT_FALSE(broken->IsPathUnloaded());
    EXPECT_FALSE(broken->IsFullyLoaded());
    EXPECT_EQ(broken->GetSourceInstance(), NULL_TAG);

    PART_save(s1, files[1].c_str());
    PART_close(s1);
    EXPECT_FALSE(upBottom->IsPathUnloaded());  // S1 is gone, s1InA lives in A
    EXPECT_FALSE(upBottom->IsFullyLoaded());
    EXPECT_FALSE(downBottom->IsFullyLoaded());
    EXPECT_EQ(downBottom->GetSourceInstance(), s1InA);
    EXPECT_TRUE(inS1->IsPathUnloaded());
    EXPECT_FALSE(inS1->IsFullyLoaded());
    EXPECT_EQ(inS1->GetSourceInstance(), NULL_TAG);  // a stub is no source
}

TEST_F(AssyContexts, IndicesAreCheckedBeforeThePathOrItsSetChange) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    const InterPartLinkContextKey key{{l1InS1, s1InA}, {l2InS2, s2InA}, NULL_TAG};
    ASSERT_EQ(context->GetOwningSet()->Lookup(key), context);
    for (int index : {-1, 4, 5})
        EXPECT_NE(testsupport::RaisedText(Orvo::Error::kInternalErrorCode,
                                          [&] { context->SetNthInstanceInPath(index, l1InS1); })
                      .find("Attempt to read instance beyond end of path"),
                  std::string::npos)
            << index;
    // A version index just past the end (or below 0) is the arrays' index error; one
    // further on is the internal error.
    for (int index : {-1, 4}) EXPECT_EQ(CodeOf([&] { context->GetNthVersionInPath(index); }), OM::kIndexOutOfRangeError);
    EXPECT_NE(testsupport::RaisedText(Orvo::Error::kInternalErrorCode, [&] { context->GetNthVersionInPath(5); })
                  .find("Attempt to read instance beyond end of path"),
              std::string::npos);
    EXPECT_EQ(context->GetOwningSet()->Lookup(key), context);
    EXPECT_EQ(Entries(context), (Path{l1InS1, s1InA, l2InS2, s2InA}));
    EXPECT_EQ(CodeOf([&] { context->GetNthInstanceInPath(4); }), OM::kIndexOutOfRangeError);

    // A written entry keeps the context in its set under its new key; undone, the old
    // key finds it again.
    OM_undo_mark_t mark = OM_set_undo_mark();
    context->SetNthInstanceInPath(3, NULL_TAG);
    EXPECT_TRUE(context->IsLinkBroken());
    EXPECT_EQ(context->GetOwningSet()->Lookup({{l1InS1, s1InA}, {l2InS2, 0}, NULL_TAG}), context);
    EXPECT_EQ(context->GetNthVersionInPath(3), 0);
    // A broken path is refused by the evaluation, not read.
    MTX4_s t;
    EXPECT_EQ(CodeOf([&] { context->EvaluateTransformOfPath(&t); }), XFORM_ERR_UNLOADED_OBJECT);
    EXPECT_FALSE(context->IsUpdatePossible());
    std::vector<OM_rog_t> groups;
    context->GetRootObjectGroupsOfPath(groups);
    EXPECT_EQ(groups.size(), 3u);  // S1, A and S2; the null entry has none
    OM_rollback_to_mark(mark);
    EXPECT_EQ(context->GetOwningSet()->Lookup(key), context);
    EXPECT_FALSE(context->IsLinkBroken());
}

TEST_F(AssyContexts, CompressionDropsRunsOfNullsKeepingVersionsAndOverridesParallel) {
    double m[16];
    Move(0, 7, 0, m);
    const tag_t l1bInS1 = OCC_create_instance(s1, l1, m, "L1B");
    XFORM_assy_context* context = Context({}, {l1InS1, s1InA, l1bInS1});
    const unsigned hash = context->GetHashValue();
    context->SetNthInstanceInPath(1, NULL_TAG);  // [x, 0, y], y beside x in S1
    const tag_t marker = s2InA;                  // any tag, to follow the override's position
    context->SetNthOverrideInstanceInPath(2, marker);
    OCC_bump_instance_position_version(l1bInS1);
    context->SetNthInstanceInPath(2, l1bInS1);
    const int version = context->GetNthVersionInPath(2);
    EXPECT_EQ(context->GetHashValue(), hash ^ TAG_ask_sub_file_id_of_tag(s1InA));
    context->EnsurePathIsLoaded();  // the null entry has no part to load
    context->CompressPath();
    EXPECT_EQ(Entries(context), (Path{l1InS1, l1bInS1}));
    EXPECT_EQ(context->GetNthVersionInPath(1), version);
    EXPECT_EQ(context->GetNthOverrideInstanceInPath(1), marker);
    EXPECT_EQ(context->GetHashValue(), hash ^ TAG_ask_sub_file_id_of_tag(s1InA));  // nulls count for nothing
    EXPECT_EQ(context->GetOwningSet()->Lookup({{}, {l1InS1, l1bInS1}, NULL_TAG}), context);

    // A run whose next entry lies in another part stays.
    XFORM_assy_context* kept = Context({}, {l1InS1, l1bInS1, s1InA});
    kept->SetNthInstanceInPath(1, NULL_TAG);
    kept->CompressPath();
    EXPECT_EQ(Entries(kept), (Path{l1InS1, NULL_TAG, s1InA}));
}

// Part occurrences mapped from the target to the source and back along the
// paths, and the source part's root object group.
TEST_F(AssyContexts, MapsPartOccurrencesBothWays) {
    XFORM_assy_context* context = Context({l1InS1, s1InA}, {l2InS2, s2InA});
    EXPECT_EQ(context->GetSourcePartOccurrenceFromTarget(l1Occ), l2Occ);
    EXPECT_EQ(context->GetTargetPartOccurrenceFromSource(l2Occ), l1Occ);
    EXPECT_EQ(context->GetPartOccurrenceOfSource(l1Occ), l2Occ);
    // Part occurrences that are not those of the paths map to nothing.
    EXPECT_EQ(context->GetTargetPartOccurrenceFromSource(l1Occ), NULL_TAG);
    EXPECT_EQ(context->GetSourcePartOccurrenceFromTarget(s1Occ), NULL_TAG);
    EXPECT_EQ(context->GetSourcePartOccurrenceFromTarget(NULL_TAG), NULL_TAG);
    // Nor do a tag that is no part occurrence and a walk that leaves the assembly
    // half-way down (S2's instance is no child of S1's occurrence).
    XFORM_assy_context* downOnly = Context({}, {l2InS2, s2InA});
    for (XFORM_assy_context* c : {context, downOnly}) EXPECT_EQ(c->GetSourcePartOccurrenceFromTarget(a), NULL_TAG);
    EXPECT_EQ(downOnly->GetSourcePartOccurrenceFromTarget(s1Occ), NULL_TAG);
    // Without a target the up path must be empty; from the root of A then.
    EXPECT_EQ(context->GetPartOccurrenceOfSource(NULL_TAG), NULL_TAG);
    EXPECT_EQ(Context({}, {l2InS2, s2InA})->GetPartOccurrenceOfSource(NULL_TAG), l2Occ);
    EXPECT_EQ(context->GetRootObjectGroupOfSourcePart(), OM_ask_root_object_group(TAG_ask_pointer_of_tag(l2)));
    // Without a down path the top up entry's own group (it lies in A); no source
    // part without a path, or with a missing top or bottom entry.
    EXPECT_EQ(Context({l1InS1, s1InA}, {})->GetRootObjectGroupOfSourcePart(),
              OM_ask_root_object_group(TAG_ask_pointer_of_tag(a)));
    EXPECT_EQ(Context({}, {})->GetRootObjectGroupOfSourcePart(), 0u);
    for (int index : {0, 1}) {
        XFORM_assy_context* broken = Context({}, {l2InS2, s2InA});
        broken->SetNthInstanceInPath(index, NULL_TAG);
        EXPECT_EQ(broken->GetRootObjectGroupOfSourcePart(), 0u) << index;
    }
}

}  // namespace
